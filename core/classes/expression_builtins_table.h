#ifndef QV_EXPRESSION_SHARED_FUNCS_H
#define QV_EXPRESSION_SHARED_FUNCS_H

// The built-in functions that the expression language and the visual-script
// function node compute in exactly the same way: math on numbers, the
// int-or-float picks (abs, sign, max, min, clamp), the random generator and
// printing. Each user numbers its functions its own way (the visual-script
// order is stored in saved graphs), so a function is found here by the name
// both tables give it. Functions whose conversions, refusals, error texts or
// result types differ between the two users are not here: each user keeps
// its own.

#include "core/variant/variant.h"

namespace ExpressionSharedFuncs {

// The shared function called p_name, or -1.
int find(const char *p_name);

// Runs shared function p_index on its arguments (the caller has checked
// their count). A refusal sets r_error only and leaves r_ret alone.
void call(int p_index, const Variant **p_args, Variant &r_ret, Variant::CallError &r_error);

// Refuses argument p_arg, which should have been of type p_expected.
void refuse(Variant::CallError &r_error, int p_arg, Variant::Type p_expected);

// True when the first p_count arguments are numbers; otherwise refuses the
// first that is not, expecting a real.
bool check_numbers(const Variant **p_args, int p_count, Variant::CallError &r_error);

} // namespace ExpressionSharedFuncs

#endif // QV_EXPRESSION_SHARED_FUNCS_H
