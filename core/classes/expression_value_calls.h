#ifndef QV_EXPRESSION_VALUE_CALLS_H
#define QV_EXPRESSION_VALUE_CALLS_H

// The two ways an expression reaches the built-in value types: calling a
// method on a value and constructing a value of a type. Both belong to the
// built-in method tables of the variant layer (Variant::call,
// Variant::construct), which serve them whenever the tables are built in.
// Without the tables a stand-in serves the evaluator with the least it
// needs: a call on an Object value goes to the object, a call on any other
// value finds no method; construction accepts no argument (the type's empty
// value) or one value of the type itself. Once the tables are always there,
// remove this pair and call Variant directly.

#include "core/variant/variant.h"

#if __has_include("core/variant/variant_call.h")
#define QV_EXPRESSION_VALUE_TABLES 1
#else
#define QV_EXPRESSION_VALUE_TABLES 0
#endif

namespace ExpressionValueCalls {
// p_base.p_method(args); a failure is reported in r_error only.
Variant call(Variant &p_base, const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error);
// A new value of p_type from the arguments; a failure is reported in r_error only.
Variant construct(Variant::Type p_type, const Variant **p_args, int p_argcount, Variant::CallError &r_error, bool p_strict);
} // namespace ExpressionValueCalls

#endif // QV_EXPRESSION_VALUE_CALLS_H
