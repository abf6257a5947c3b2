/*
 * Answers script calls with empty values; the constructor and destructor alone maintain the
 * singleton pointer.
 */
#include "platform/android/api/java_class_wrapper.h"

#include "core/object/class_db.h"

JavaClassWrapper *JavaClassWrapper::singleton = nullptr;

Variant JavaClass::call(const StringName &p_method, const Variant **p_args, int p_argcount, VariantCallError &r_error) {
	return Variant();
}

void JavaClassWrapper::_bind_methods() {
	ClassDB::bind_method("wrap", &JavaClassWrapper::wrap);
}

Ref<JavaClass> JavaClassWrapper::wrap(const String &p_class) {
	return Ref<JavaClass>();
}

JavaClassWrapper::JavaClassWrapper() {
	singleton = this;
}

JavaClassWrapper::~JavaClassWrapper() {
	// With A then B built, deleting A leaves B registered; deleting B leaves null even while A
	// lives.
	if (singleton == this) {
		singleton = nullptr;
	}
}
