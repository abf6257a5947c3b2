#ifndef QVSCRIPT_FUNCTIONS_H
#define QVSCRIPT_FUNCTIONS_H

// QVScriptFunctions: the numbering and names of the language's 90 built-in
// functions. The number is stored in tokenised scripts (the payload of a
// built-in function token), so the order of the table is a file format and
// must never change. Only the names live here; the functions themselves come
// with the virtual machine.

#include "core/string/ustring.h"
#include "core/variant/variant.h"

class QVScriptFunctions {
public:
	enum Function {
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
		MATH_SQRT, // 10
		MATH_FMOD,
		MATH_FPOSMOD,
		MATH_POSMOD,
		MATH_FLOOR,
		MATH_CEIL,
		MATH_ROUND,
		MATH_ABS,
		MATH_SIGN,
		MATH_POW,
		MATH_LOG, // 20
		MATH_EXP,
		MATH_ISNAN,
		MATH_ISINF,
		MATH_ISEQUALAPPROX,
		MATH_ISZEROAPPROX,
		MATH_EASE,
		MATH_DECIMALS,
		MATH_STEP_DECIMALS,
		MATH_STEPIFY,
		MATH_LERP, // 30
		MATH_LERP_ANGLE,
		MATH_INVERSE_LERP,
		MATH_RANGE_LERP,
		MATH_SMOOTHSTEP,
		MATH_MOVE_TOWARD,
		MATH_DECTIME,
		MATH_RANDOMIZE,
		MATH_RAND,
		MATH_RANDF,
		MATH_RANDOM, // 40
		MATH_SEED,
		MATH_RANDSEED,
		MATH_DEG2RAD,
		MATH_RAD2DEG,
		MATH_LINEAR2DB,
		MATH_DB2LINEAR,
		MATH_POLAR2CARTESIAN,
		MATH_CARTESIAN2POLAR,
		MATH_WRAP,
		MATH_WRAPF, // 50
		LOGIC_MAX,
		LOGIC_MIN,
		LOGIC_CLAMP,
		LOGIC_NEAREST_PO2,
		OBJ_WEAKREF,
		FUNC_FUNCREF,
		TYPE_CONVERT,
		TYPE_OF,
		TYPE_EXISTS,
		TEXT_CHAR, // 60
		TEXT_ORD,
		TEXT_STR,
		TEXT_PRINT,
		TEXT_PRINT_TABBED,
		TEXT_PRINT_SPACED,
		TEXT_PRINTERR,
		TEXT_PRINTRAW,
		TEXT_PRINT_DEBUG,
		PUSH_ERROR,
		PUSH_WARNING, // 70
		VAR_TO_STR,
		STR_TO_VAR,
		VAR_TO_BYTES,
		BYTES_TO_VAR,
		GEN_RANGE,
		RESOURCE_LOAD,
		INST2DICT,
		DICT2INST,
		VALIDATE_JSON,
		PARSE_JSON, // 80
		TO_JSON,
		HASH,
		COLOR8,
		COLORN,
		PRINT_STACK,
		GET_STACK,
		INSTANCE_FROM_ID,
		LEN,
		IS_INSTANCE_VALID,
		FUNC_MAX // 90
	};

	// The script name of a function; an index outside 0..89 is reported and
	// gives an empty text.
	static String get_func_name(Function p_func);
	// The same as a C text (the function must be below FUNC_MAX).
	static const char *get_func_name_text(Function p_func);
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
