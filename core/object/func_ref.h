#ifndef QV_FUNC_REF_H
#define QV_FUNC_REF_H

// FuncRef: one named method of an object kept by instance id, called on
// demand; a freed target is seen as gone, never touched.

#include "core/object/reference.h"
#include "core/variant/variant.h"

class FuncRef : public Reference {
	QVCLASS(FuncRef, Reference);

	ObjectID id = 0; // the target, 0 for none
	StringName function;

protected:
	static void _bind_methods();

public:
	// Calls the method; CALL_NULL_INSTANCE when the target is gone.
	Variant call_func(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// Calls with the elements of p_args; reports a missing target.
	Variant call_funcv(const Array &p_args);
	void set_instance(Object *p_obj);
	void set_function(const StringName &p_func);
	StringName get_function();
	// Whether the target lives and has the method.
	bool is_valid() const;
};

#endif // QV_FUNC_REF_H
