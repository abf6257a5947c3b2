#ifndef QV_EXPRESSION_BUILTINS_TABLE_H
#define QV_EXPRESSION_BUILTINS_TABLE_H

// The one catalogue of built-in functions, for the expression language and
// the visual-script function node: each row gives a function's name, its
// exact argument count and, when both users compute it alike, its code.
//
// Rows are numbered in the expression language's order (Expression's
// function numbers). The visual-script node stores its own numbering in
// saved graphs and maps each of its numbers to a row here, so both take
// names and counts from these rows.
//
// A row without code is an override row: the two users convert, refuse,
// explain or type the result differently (posmod, wrapi, wrapf,
// smoothstep, seed, rand_seed, char, nearest_po2, weakref, funcref,
// convert, type_exists, ord, str2var, var2bytes, bytes2var, color_named,
// and step_decimals, which only expressions have), so each user runs its
// own. Adding a function is one row here, in the enum's place, plus code
// in each user when it is an override row.

#include "core/variant/variant.h"

namespace ExpressionBuiltins {

enum Func {
	MATH_SIN,
	MATH_COS,
	MATH_TAN,
	MATH_SINH,
	MATH_COSH,
	MATH_TANH,
	MATH_ASIN,
	MATH_ACOS,
	MATH_ATAN,
	MATH_ATAN2,
	MATH_SQRT,
	MATH_FMOD,
	MATH_FPOSMOD,
	MATH_POSMOD,
	MATH_FLOOR,
	MATH_CEIL,
	MATH_ROUND,
	MATH_ABS,
	MATH_SIGN,
	MATH_POW,
	MATH_LOG,
	MATH_EXP,
	MATH_ISNAN,
	MATH_ISINF,
	MATH_EASE,
	MATH_DECIMALS,
	MATH_STEP_DECIMALS,
	MATH_STEPIFY,
	MATH_LERP,
	MATH_LERP_ANGLE,
	MATH_INVERSE_LERP,
	MATH_RANGE_LERP,
	MATH_SMOOTHSTEP,
	MATH_MOVE_TOWARD,
	MATH_DECTIME,
	MATH_RANDOMIZE,
	MATH_RAND,
	MATH_RANDF,
	MATH_RANDOM,
	MATH_SEED,
	MATH_RANDSEED,
	MATH_DEG2RAD,
	MATH_RAD2DEG,
	MATH_LINEAR2DB,
	MATH_DB2LINEAR,
	MATH_POLAR2CARTESIAN,
	MATH_CARTESIAN2POLAR,
	MATH_WRAP,
	MATH_WRAPF,
	LOGIC_MAX,
	LOGIC_MIN,
	LOGIC_CLAMP,
	LOGIC_NEAREST_PO2,
	OBJ_WEAKREF,
	FUNC_FUNCREF,
	TYPE_CONVERT,
	TYPE_OF,
	TYPE_EXISTS,
	TEXT_CHAR,
	TEXT_ORD,
	TEXT_STR,
	TEXT_PRINT,
	TEXT_PRINTERR,
	TEXT_PRINTRAW,
	VAR_TO_STR,
	STR_TO_VAR,
	VAR_TO_BYTES,
	BYTES_TO_VAR,
	COLORN,
	FUNC_COUNT
};

// The name of function p_func (in range).
const char *get_name(Func p_func);
// Its exact argument count (in range).
int get_arg_count(Func p_func);
// The function called p_name, or -1.
int find(const String &p_name);
// False for an override row, whose users each compute it.
bool is_shared(Func p_func);

// Runs shared function p_func on its arguments (the caller has checked
// their count) and answers true; false, doing nothing, for an override row.
// A refusal sets r_error only and leaves r_ret alone.
bool call_shared(Func p_func, const Variant **p_args, Variant &r_ret, Variant::CallError &r_error);

// Refuses argument p_arg, which should have been of type p_expected.
void refuse(Variant::CallError &r_error, int p_arg, Variant::Type p_expected);

// True when the first p_count arguments are numbers; otherwise refuses the
// first that is not, expecting a real.
bool check_numbers(const Variant **p_args, int p_count, Variant::CallError &r_error);

} // namespace ExpressionBuiltins

#endif // QV_EXPRESSION_BUILTINS_TABLE_H
