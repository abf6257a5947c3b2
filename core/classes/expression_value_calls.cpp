/*
 * Calls methods on values and constructs values by type for expressions, in one of two builds
 * chosen by QV_EXPRESSION_VALUE_TABLES. With it set, both functions forward to Variant; without
 * it, calls reach only objects, and construction covers only default values and same-type copies.
 * Signatures match in both branches, so callers need not know which is built.
 */
#include "core/classes/expression_value_calls.h"

#if QV_EXPRESSION_VALUE_TABLES

Variant ExpressionValueCalls::call(Variant &p_base, const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return p_base.call(p_method, p_args, p_argcount, r_error);
}

Variant ExpressionValueCalls::construct(Variant::Type p_type, const Variant **p_args, int p_argcount, Variant::CallError &r_error, bool p_strict) {
	return Variant::construct(p_type, p_args, p_argcount, r_error, p_strict);
}

#else // the stand-in

Variant ExpressionValueCalls::call(Variant &p_base, const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	// The type is tested before the conversion to an object pointer below, so every other type is
	// answered as having no such method.
	if (p_base.get_type() != Variant::OBJECT) {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		return Variant();
	}
	Object *obj = p_base;
	// A null pointer and an object the Variant reports as invalid give the same error, and neither
	// is dereferenced.
	if (!obj || p_base.is_invalid_object()) {
		r_error.error = Variant::CallError::CALL_NULL_INSTANCE;
		return Variant();
	}
	return obj->call(p_method, p_args, p_argcount, r_error);
}

Variant ExpressionValueCalls::construct(Variant::Type p_type, const Variant **p_args, int p_argcount, Variant::CallError &r_error, bool p_strict) {
	(void)p_strict;
	// Set first, so the successful returns below need not touch it; each refusal overwrites it.
	r_error.error = Variant::CallError::CALL_OK;
	// Must come before the count test, which refuses any argument. A Vector2 built from a Vector2
	// is returned as is, while an int built from a string falls through and is refused.
	if (p_argcount == 1 && p_args[0]->get_type() == p_type) {
		return *p_args[0];
	}
	if (p_argcount != 0) {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		return Variant();
	}
	switch (p_type) {
		case Variant::NIL:
			return Variant();
		case Variant::BOOL:
			return Variant(false);
		case Variant::INT:
			return Variant(0);
		case Variant::REAL:
			return Variant(0.0);
		case Variant::STRING:
			return Variant(String());
		case Variant::VECTOR2:
			return Variant(Vector2());
		case Variant::RECT2:
			return Variant(Rect2());
		case Variant::VECTOR3:
			return Variant(Vector3());
		case Variant::TRANSFORM2D:
			return Variant(Transform2D());
		case Variant::PLANE:
			return Variant(Plane());
		case Variant::QUAT:
			return Variant(Quat());
		case Variant::AABB:
			return Variant(::AABB());
		case Variant::BASIS:
			return Variant(Basis());
		case Variant::TRANSFORM:
			return Variant(Transform());
		case Variant::COLOR:
			return Variant(Color());
		case Variant::NODE_PATH:
			return Variant(NodePath());
		case Variant::_RID:
			return Variant(RID());
		case Variant::OBJECT:
			// The cast selects the object pointer constructor for the null value.
			return Variant((Object *)nullptr);
		case Variant::DICTIONARY:
			return Variant(Dictionary());
		case Variant::ARRAY:
			return Variant(Array());
		case Variant::POOL_BYTE_ARRAY:
			return Variant(PoolByteArray());
		case Variant::POOL_INT_ARRAY:
			return Variant(PoolIntArray());
		case Variant::POOL_REAL_ARRAY:
			return Variant(PoolRealArray());
		case Variant::POOL_STRING_ARRAY:
			return Variant(PoolStringArray());
		case Variant::POOL_VECTOR2_ARRAY:
			return Variant(PoolVector2Array());
		case Variant::POOL_VECTOR3_ARRAY:
			return Variant(PoolVector3Array());
		case Variant::POOL_COLOR_ARRAY:
			return Variant(PoolColorArray());
		// Catches type numbers with no case above, such as VARIANT_MAX, and replaces the OK set at
		// the start.
		default:
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return Variant();
	}
}

#endif
