// The mobile and web bridge classes: what registration makes visible to
// scripts, and the empty answers they give on this platform.

#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "platform/android/api/api.h"
#include "platform/android/api/java_class_wrapper.h"
#include "platform/android/api/jni_singleton.h"
#include "platform/javascript/api/api.h"
#include "platform/javascript/api/javascript_singleton.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// A call by name through the generic entry; r_error shows what it left.
Variant call(Object *p_object, const char *p_method, const Variant &p_arg, VariantCallError &r_error) {
	const Variant *args[1] = { &p_arg };
	return p_object->call(p_method, args, 1, r_error);
}

} // namespace

TEST(BridgeClasses, RegisteredAndEmpty) {
	Engine engine;
	register_android_api();
	register_javascript_api();

	// The engine singletons scripts reach by name.
	ASSERT_TRUE(engine.has_singleton("JavaScript"));
	ASSERT_TRUE(engine.has_singleton("JavaClassWrapper"));
	Object *js = engine.get_singleton_object("JavaScript");
	Object *wrapper = engine.get_singleton_object("JavaClassWrapper");
	EXPECT_EQ(js, JavaScript::get_singleton());
	EXPECT_EQ(wrapper, JavaClassWrapper::get_singleton());
	EXPECT_EQ(js->get_class(), "JavaScript");

	// "eval" answers nil, with or without its flag; "wrap" a null reference.
	VariantCallError err;
	EXPECT_EQ(call(js, "eval", "window.location.href", err).get_type(), Variant::NIL);
	EXPECT_EQ(err.error, VariantCallError::CALL_OK);
	EXPECT_EQ(js->call("eval", "1 + 1", true, Variant(), Variant(), Variant()).get_type(), Variant::NIL);
	const Variant wrapped = call(wrapper, "wrap", "android.os.Build", err);
	EXPECT_EQ(err.error, VariantCallError::CALL_OK);
	EXPECT_EQ(wrapped.operator Object *(), nullptr);

	// By class name: all but JavaScript can be made.
	EXPECT_FALSE(ClassDB::can_instance("JavaScript"));
	{
		ErrorCapture errors;
		EXPECT_EQ(ClassDB::instance("JavaScript"), nullptr);
		EXPECT_EQ(errors.count(), 1u);
	}
	for (const char *name : { "JNISingleton", "JavaClass", "JavaClassWrapper" }) {
		EXPECT_TRUE(ClassDB::can_instance(name)) << name;
	}

	// A JavaClass answers every method with nil, its inherited ones too, and
	// leaves the call error as it was.
	Ref<JavaClass> java_class = Object::cast_to<JavaClass>(ClassDB::instance("JavaClass"));
	ASSERT_TRUE(java_class.is_valid());
	for (const char *method : { "getName", "get_class", "is_class" }) {
		VariantCallError untouched;
		untouched.error = VariantCallError::CALL_TOO_MANY_ARGUMENTS;
		EXPECT_EQ(call(java_class.ptr(), method, "JavaClass", untouched).get_type(), Variant::NIL) << method;
		EXPECT_EQ(untouched.error, VariantCallError::CALL_TOO_MANY_ARGUMENTS);
	}
	// A JNISingleton is a plain object.
	Object *jni = ClassDB::instance("JNISingleton");
	ASSERT_NE(jni, nullptr);
	EXPECT_EQ(call(jni, "is_class", "Object", err), Variant(true));
	memdelete(jni);

	// A second JavaScript is refused as the singleton.
	{
		ErrorCapture errors;
		JavaScript second;
		EXPECT_EQ(errors.last(), "Condition \"singleton != __null\" is true.");
		EXPECT_EQ(JavaScript::get_singleton(), js);
	}
	EXPECT_EQ(JavaScript::get_singleton(), js);

	unregister_android_api();
	unregister_javascript_api();
	EXPECT_EQ(JavaScript::get_singleton(), nullptr);
	EXPECT_EQ(JavaClassWrapper::get_singleton(), nullptr);
}

} // namespace QV_TEST_UNIT
