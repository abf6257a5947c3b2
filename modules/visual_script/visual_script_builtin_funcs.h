#ifndef QV_VISUAL_SCRIPT_BUILTIN_FUNCS_H
#define QV_VISUAL_SCRIPT_BUILTIN_FUNCS_H

// The built-in function node of visual scripts: one of 68 fixed functions
// (math, interpolation, random numbers, references, conversions, printing,
// serialisation), described by static tables and computed by exec_func,
// which the expression node calls as well.

#include "modules/visual_script/visual_script.h"

class VisualScriptBuiltinFunc : public VisualScriptNode {
	QVCLASS(VisualScriptBuiltinFunc, VisualScriptNode);

public:
	// The order is stored in saved graphs: never reorder.
	enum BuiltinFunc {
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
		MATH_STEPIFY,
		MATH_LERP,
		MATH_INVERSE_LERP,
		MATH_RANGE_LERP,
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
		TEXT_STR,
		TEXT_PRINT,
		TEXT_PRINTERR,
		TEXT_PRINTRAW,
		VAR_TO_STR,
		STR_TO_VAR,
		VAR_TO_BYTES,
		BYTES_TO_VAR,
		COLORN,
		MATH_SMOOTHSTEP,
		MATH_POSMOD,
		MATH_LERP_ANGLE,
		TEXT_ORD,
		FUNC_MAX
	};

	static const char *func_name[FUNC_MAX];

private:
	BuiltinFunc func = MATH_SIN; // always a valid function

protected:
	static void _bind_methods();

public:
	static int get_func_arg_count(BuiltinFunc p_func);
	static String get_func_name(BuiltinFunc p_func);
	static BuiltinFunc find_func_by_name(const String &p_string);
	// Computes p_func on its inputs into r_return; failures fill r_error (and,
	// for a few functions, r_error_str) and leave r_return alone.
	static void exec_func(BuiltinFunc p_func, const Variant **p_inputs, Variant *r_return, Variant::CallError &r_error, String &r_error_str);

	int get_output_sequence_port_count() const override;
	bool has_input_sequence_port() const override;
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override;
	int get_output_value_port_count() const override;
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return get_func_name(func); }
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// Out-of-range values are refused; every accepted call notifies.
	void set_func(int p_which);
	BuiltinFunc get_func() const { return func; }

	explicit VisualScriptBuiltinFunc(BuiltinFunc p_func) :
			func(p_func) {}
	VisualScriptBuiltinFunc() {}
};

void register_visual_script_builtin_func_node();

#endif // QV_VISUAL_SCRIPT_BUILTIN_FUNCS_H
