/*
 * Looks the target up by its id again on every call and check, so no pointer is held that could
 * dangle. Target and method name are set separately, in either order, and are tested together only
 * on use.
 */
#include "core/object/func_ref.h"

#include "core/object/class_db.h"

Variant FuncRef::call_func(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	Object *obj = id ? ObjectDB::get_instance(id) : nullptr;
	if (!obj) {
		// A missing target is told to the caller through r_error alone, while call_funcv raises an
		// error report.
		r_error.error = Variant::CallError::CALL_NULL_INSTANCE;
		return Variant();
	}
	return obj->call(function, p_args, p_argcount, r_error);
}

Variant FuncRef::call_funcv(const Array &p_args) {
	ERR_FAIL_COND_V(id == 0, Variant());
	Object *obj = ObjectDB::get_instance(id);
	ERR_FAIL_COND_V(!obj, Variant());
	return obj->callv(function, p_args);
}

void FuncRef::set_instance(Object *p_obj) {
	// A null is refused and the earlier target stays, so this cannot clear the reference.
	ERR_FAIL_NULL(p_obj);
	id = p_obj->get_instance_id();
}

void FuncRef::set_function(const StringName &p_func) {
	function = p_func;
}

StringName FuncRef::get_function() {
	return function;
}

bool FuncRef::is_valid() const {
	if (id == 0) {
		return false;
	}
	Object *obj = ObjectDB::get_instance(id);
	if (!obj) {
		return false;
	}
	return obj->has_method(function);
}

void FuncRef::_bind_methods() {
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call_func", &FuncRef::call_func, MethodInfo("call_func"));
	ClassDB::bind_method("call_funcv", &FuncRef::call_funcv);
	ClassDB::bind_method("set_instance", &FuncRef::set_instance);
	ClassDB::bind_method("is_valid", &FuncRef::is_valid);
	ClassDB::bind_method("set_function", &FuncRef::set_function);
	ClassDB::bind_method("get_function", &FuncRef::get_function);
	// Must follow the binds of both accessors, since their binds are looked up when the property
	// is declared.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "function"), "set_function", "get_function");
}
