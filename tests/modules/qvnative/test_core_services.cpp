// The general services of the core tables, called through the tables
// themselves (from C where a by-value image comes back) and the native
// call types.

#include "core/base/memory.h"
#include "core/string/print_string.h"
#include "modules/qvnative/c_api/api_tables.h"
#include "modules/qvnative/qvnative_call_registry.h"
#include "tests/modules/qvnative/native_fixture.h"

namespace QV_TEST_UNIT {

class QVNativeServicesTest : public NativeFixture {
protected:
	Ref<QVNative> basic;
	void SetUp() override {
		NativeFixture::SetUp();
		basic = native_for(describe("res://libbasic.so"));
		ASSERT_TRUE(basic->initialize());
	}
	void TearDown() override {
		basic->terminate();
		basic.unref();
		NativeFixture::TearDown();
	}
};

TEST_F(QVNativeServicesTest, GlobalConstantsComeBackByValueFromC) {
	quoven_dictionary image;
	symbol<void(quoven_dictionary *)>(basic, "basic_global_constants")(&image);
	Dictionary *constants = reinterpret_cast<Dictionary *>(&image);
	EXPECT_EQ((*constants)["OK"], Variant(0));
	EXPECT_EQ((*constants)["TYPE_NIL"], Variant(0));
	EXPECT_EQ((*constants)["ERR_PRINTER_ON_FIRE"], Variant(48));
	EXPECT_EQ((*constants)["OP_MAX"], Variant(25));
	EXPECT_EQ((*constants)["TYPE_MAX"], Variant(27));
	constants->~Dictionary();
}

TEST_F(QVNativeServicesTest, MemoryIsCountedByTheEngineAllocator) {
	const uint64_t before = Memory::get_alloc_count();
	EXPECT_EQ(symbol<int()>(basic, "basic_alloc_round_trip")(), 1);
	EXPECT_EQ(Memory::get_alloc_count(), before);

	const quoven_core_api_struct &api = qvnative_api_struct;
	ErrorCapture errors;
	EXPECT_EQ(api.quoven_alloc(-1), nullptr);
	EXPECT_EQ(errors.last(), "Condition \"!mem\" is true. Returned: __null");
	api.quoven_free(nullptr);
	EXPECT_EQ(errors.last(), "Condition \"p_ptr == __null\" is true.");
	void *block = api.quoven_alloc(8);
	EXPECT_EQ(api.quoven_realloc(block, -1), nullptr); // refused: the old block stays
	api.quoven_free(block);
	EXPECT_EQ(Memory::get_alloc_count(), before);
}

TEST_F(QVNativeServicesTest, ObjectsClassesAndIds) {
	const quoven_core_api_struct &api = qvnative_api_struct;
	const quoven_core_api_struct_1_2 &api_1_2 = qvnative_api_1_2;

	quoven_class_constructor make_object = api.quoven_get_class_constructor("Object");
	ASSERT_NE(make_object, nullptr);
	EXPECT_EQ(api.quoven_get_class_constructor("NoSuchClass"), nullptr);
	Object *object = reinterpret_cast<Object *>(make_object());
	EXPECT_TRUE(qvnative_api_1_1.quoven_is_instance_valid(object));
	EXPECT_EQ(api_1_2.quoven_instance_from_id((quoven_int)object->get_instance_id()), object);
	EXPECT_EQ(api_1_2.quoven_instance_from_id(-1), nullptr);

	StringName reference_name("Reference");
	StringName missing_name("NoSuchClass");
	void *reference_tag = api_1_2.quoven_get_class_tag(reinterpret_cast<quoven_string_name *>(&reference_name));
	ASSERT_NE(reference_tag, nullptr);
	EXPECT_EQ(api_1_2.quoven_get_class_tag(reinterpret_cast<quoven_string_name *>(&missing_name)), nullptr);
	EXPECT_EQ(api_1_2.quoven_object_cast_to(basic.ptr(), reference_tag), basic.ptr());
	EXPECT_EQ(api_1_2.quoven_object_cast_to(object, reference_tag), nullptr);
	EXPECT_EQ(api_1_2.quoven_object_cast_to(nullptr, reference_tag), nullptr);

	api.quoven_object_destroy(object);
	EXPECT_FALSE(qvnative_api_1_1.quoven_is_instance_valid(object));
	EXPECT_FALSE(qvnative_api_1_1.quoven_is_instance_valid(nullptr));
	EXPECT_EQ(symbol<int()>(basic, "basic_description_is_valid")(), 1);

	ErrorCapture errors;
	char name[] = "NoSuchSingleton";
	EXPECT_EQ(api.quoven_global_get_singleton(name), nullptr);
}

TEST_F(QVNativeServicesTest, MethodBindsCallWithVariantsAndRaw) {
	const quoven_core_api_struct &api = qvnative_api_struct;
	EXPECT_EQ(api.quoven_method_bind_get_method("QVNative", "no_such_method"), nullptr);
	// Found in the nearest ancestor that has it.
	quoven_method_bind *get_class = api.quoven_method_bind_get_method("QVNative", "get_class");
	ASSERT_NE(get_class, nullptr);
	quoven_variant_call_error error = { 99, 99, 99 };
	quoven_variant result = api.quoven_method_bind_call(get_class, basic.ptr(), nullptr, 0, &error);
	EXPECT_EQ(error.error, (uint32_t)QUOVEN_CALL_OK);
	Variant *value = reinterpret_cast<Variant *>(&result);
	EXPECT_EQ(*value, Variant("QVNative"));
	value->~Variant();

	// Bound methods convert what they get: a surplus argument is ignored.
	Variant extra = 1;
	const quoven_variant *args[] = { reinterpret_cast<const quoven_variant *>(&extra) };
	result = api.quoven_method_bind_call(get_class, basic.ptr(), args, 1, nullptr);
	EXPECT_EQ(*value, Variant("QVNative"));
	value->~Variant();

	// Raw call: a bool result is one byte.
	quoven_method_bind *is_reloadable = api.quoven_method_bind_get_method("QVNativeLibrary", "is_reloadable");
	ASSERT_NE(is_reloadable, nullptr);
	bool reloadable = false;
	api.quoven_method_bind_ptrcall(is_reloadable, basic->get_library().ptr(), nullptr, &reloadable);
	EXPECT_TRUE(reloadable);
}

// A call type of this test's own; it counts its calls.
int services_custom_calls = 0;
quoven_variant services_custom_handler(void *p_procedure, quoven_array *p_args) {
	services_custom_calls++;
	return cb_standard_varcall(p_procedure, p_args);
}

TEST_F(QVNativeServicesTest, CallTypesRegisterOnceByName) {
	qvnative_api_struct.quoven_register_native_call_type("counted", cb_standard_varcall);
	qvnative_api_struct.quoven_register_native_call_type("counted", services_custom_handler);
	services_custom_calls = 0;
	EXPECT_EQ(basic->call_native("counted", "basic_description_class", Array()), Variant("QVNativeLibrary"));
	EXPECT_EQ(services_custom_calls, 1);

	// A name of bytes above 127 reads as every C-text entry reads it, so the
	// name a library builds from the same bytes finds the call type.
	qvnative_api_struct.quoven_register_native_call_type("\xe9t", services_custom_handler);
	EXPECT_EQ(QVNativeCallRegistry::singleton->get_handler(StringName("\xe9t")), &services_custom_handler);
}

// A call type a library registered has its handler in that library: once
// the library is closed by its last holder, the call type is gone with it.
TEST_F(QVNativeServicesTest, ACallTypeLeavesWithTheLibraryHoldingItsHandler) {
	EXPECT_EQ(basic->call_native("basic_call", "basic_description_class", Array()), Variant(1));
	Ref<QVNative> second = native_for(describe("res://libbasic.so", false));
	ASSERT_TRUE(second->initialize());
	ASSERT_TRUE(second->terminate());
	EXPECT_EQ(basic->call_native("basic_call", "basic_description_class", Array()), Variant(2));
	ASSERT_TRUE(basic->terminate());
	basic = native_for(describe("res://libplain.so"));
	ASSERT_TRUE(basic->initialize());
	ErrorCapture errors;
	EXPECT_EQ(basic->call_native("basic_call", "quoven_qvnative_init", Array()), Variant());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].error, "No handler for native call type \"basic_call\" found");
}

TEST_F(QVNativeServicesTest, PrintingReachesLinesAndTheErrorReporter) {
	ErrorCapture errors;
	String text = "from the library";
	symbol<void(const quoven_string *)>(basic, "basic_print")(reinterpret_cast<const quoven_string *>(&text));
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.errors[0].error, "native error");
	EXPECT_EQ(errors.errors[0].function, "basic_print");
	EXPECT_EQ(errors.errors[0].file, "basic.c");
	EXPECT_EQ(errors.errors[0].line, 12);
	EXPECT_EQ(errors.errors[0].type, ERROR_TYPE_ERROR);
	EXPECT_EQ(errors.errors[1].type, ERROR_TYPE_WARNING);
}

} // namespace QV_TEST_UNIT
