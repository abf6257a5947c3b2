#ifndef QVSCRIPT_FUNCTIONS_H
#define QVSCRIPT_FUNCTIONS_H

// QVScriptFunctions: the numbering and names of the language's 90 built-in
// functions. The number is stored in tokenised scripts (the payload of a
// built-in function token), so the order of the table is a file format and
// must never change. Only the names live here; the functions themselves come
// with the virtual machine.

#include "core/string/ustring.h"
#include "core/variant/variant.h"

struct MethodInfo;

class QVScriptFunctions {
public:
	// Each is FUNC_ and the built-in's script name in upper case; max is
	// FUNC_MAXIMUM, as FUNC_MAX is the count.
	enum Function {
		FUNC_SIN,
		FUNC_COS,
		FUNC_TAN,
		FUNC_SINH,
		FUNC_COSH,
		FUNC_TANH,
		FUNC_ASIN,
		FUNC_ACOS,
		FUNC_ATAN,
		FUNC_ATAN2,
		FUNC_SQRT, // 10
		FUNC_FMOD,
		FUNC_FPOSMOD,
		FUNC_POSMOD,
		FUNC_FLOOR,
		FUNC_CEIL,
		FUNC_ROUND,
		FUNC_ABS,
		FUNC_SIGN,
		FUNC_POW,
		FUNC_LOG, // 20
		FUNC_EXP,
		FUNC_IS_NAN,
		FUNC_IS_INF,
		FUNC_IS_EQUAL_APPROX,
		FUNC_IS_ZERO_APPROX,
		FUNC_EASE,
		FUNC_DECIMALS,
		FUNC_STEP_DECIMALS,
		FUNC_STEPIFY,
		FUNC_LERP, // 30
		FUNC_LERP_ANGLE,
		FUNC_INVERSE_LERP,
		FUNC_RANGE_LERP,
		FUNC_SMOOTHSTEP,
		FUNC_MOVE_TOWARD,
		FUNC_DECTIME,
		FUNC_RANDOMIZE,
		FUNC_RANDI,
		FUNC_RANDF,
		FUNC_RAND_RANGE, // 40
		FUNC_SEED,
		FUNC_RAND_SEED,
		FUNC_DEG2RAD,
		FUNC_RAD2DEG,
		FUNC_LINEAR2DB,
		FUNC_DB2LINEAR,
		FUNC_POLAR2CARTESIAN,
		FUNC_CARTESIAN2POLAR,
		FUNC_WRAPI,
		FUNC_WRAPF, // 50
		FUNC_MAXIMUM,
		FUNC_MIN,
		FUNC_CLAMP,
		FUNC_NEAREST_PO2,
		FUNC_WEAKREF,
		FUNC_FUNCREF,
		FUNC_CONVERT,
		FUNC_TYPEOF,
		FUNC_TYPE_EXISTS,
		FUNC_CHAR, // 60
		FUNC_ORD,
		FUNC_STR,
		FUNC_PRINT,
		FUNC_PRINTT,
		FUNC_PRINTS,
		FUNC_PRINTERR,
		FUNC_PRINTRAW,
		FUNC_PRINT_DEBUG,
		FUNC_PUSH_ERROR,
		FUNC_PUSH_WARNING, // 70
		FUNC_VAR2STR,
		FUNC_STR2VAR,
		FUNC_VAR2BYTES,
		FUNC_BYTES2VAR,
		FUNC_RANGE,
		FUNC_LOAD,
		FUNC_INST2DICT,
		FUNC_DICT2INST,
		FUNC_VALIDATE_JSON,
		FUNC_PARSE_JSON, // 80
		FUNC_TO_JSON,
		FUNC_HASH,
		FUNC_COLOR8,
		FUNC_COLORN,
		FUNC_PRINT_STACK,
		FUNC_GET_STACK,
		FUNC_INSTANCE_FROM_ID,
		FUNC_LEN,
		FUNC_IS_INSTANCE_VALID,
		FUNC_MAX, // 90
	};

	// The script name of a function; an index outside 0..89 is reported and
	// gives an empty text.
	static String get_func_name(Function p_func);
	// The same as a C text (the function must be below FUNC_MAX).
	static const char *get_func_name_text(Function p_func);
	// The record tools are given for a built-in: empty, as a built-in has
	// no signature (its result may be any value).
	static MethodInfo get_function_info(Function p_func);
	// Whether the parser may compute a call with constant arguments.
	static bool is_constant_foldable(Function p_func);
	// Computes a built-in. Fixed-count built-ins refuse too few arguments and
	// ignore extra ones. A failure sets r_error and leaves Nil or the text of
	// the failure in r_ret. Every built-in has read all its arguments before
	// it writes r_ret, so r_ret may be one of them (the interpreter passes
	// its destination, often the temporary of the first argument).
	static void call(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);

private:
	// The built-ins that act on the engine (printing, random numbers,
	// objects, serialisation); none of them folds.
	static void _call_engine(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);
};

#endif // QVSCRIPT_FUNCTIONS_H
