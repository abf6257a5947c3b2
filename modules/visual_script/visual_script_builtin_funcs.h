#ifndef QV_VISUAL_SCRIPT_BUILTIN_FUNCS_H
#define QV_VISUAL_SCRIPT_BUILTIN_FUNCS_H

// The built-in function node of visual scripts: one of 68 fixed functions
// (math, interpolation, random numbers, references, conversions, printing,
// serialisation) of the core catalogue, with this node's own ports, and
// computed by exec_func, which the expression node calls as well.

#include "modules/visual_script/visual_script.h"

// The node's functions in the order saved graphs store (never reorder);
// each name is also the catalogue row (ExpressionBuiltins) it takes its
// name and argument count from.
#define QV_VS_BUILTIN_FUNCS(X) \
	X(MATH_SIN) /* 0 */ \
	X(MATH_COS) /* 1 */ \
	X(MATH_TAN) /* 2 */ \
	X(MATH_SINH) /* 3 */ \
	X(MATH_COSH) /* 4 */ \
	X(MATH_TANH) /* 5 */ \
	X(MATH_ASIN) /* 6 */ \
	X(MATH_ACOS) /* 7 */ \
	X(MATH_ATAN) /* 8 */ \
	X(MATH_ATAN2) /* 9 */ \
	X(MATH_SQRT) /* 10 */ \
	X(MATH_FMOD) /* 11 */ \
	X(MATH_FPOSMOD) /* 12 */ \
	X(MATH_FLOOR) /* 13 */ \
	X(MATH_CEIL) /* 14 */ \
	X(MATH_ROUND) /* 15 */ \
	X(MATH_ABS) /* 16 */ \
	X(MATH_SIGN) /* 17 */ \
	X(MATH_POW) /* 18 */ \
	X(MATH_LOG) /* 19 */ \
	X(MATH_EXP) /* 20 */ \
	X(MATH_ISNAN) /* 21 */ \
	X(MATH_ISINF) /* 22 */ \
	X(MATH_EASE) /* 23 */ \
	X(MATH_DECIMALS) /* 24 */ \
	X(MATH_STEPIFY) /* 25 */ \
	X(MATH_LERP) /* 26 */ \
	X(MATH_INVERSE_LERP) /* 27 */ \
	X(MATH_RANGE_LERP) /* 28 */ \
	X(MATH_MOVE_TOWARD) /* 29 */ \
	X(MATH_DECTIME) /* 30 */ \
	X(MATH_RANDOMIZE) /* 31 */ \
	X(MATH_RAND) /* 32 */ \
	X(MATH_RANDF) /* 33 */ \
	X(MATH_RANDOM) /* 34 */ \
	X(MATH_SEED) /* 35 */ \
	X(MATH_RANDSEED) /* 36 */ \
	X(MATH_DEG2RAD) /* 37 */ \
	X(MATH_RAD2DEG) /* 38 */ \
	X(MATH_LINEAR2DB) /* 39 */ \
	X(MATH_DB2LINEAR) /* 40 */ \
	X(MATH_POLAR2CARTESIAN) /* 41 */ \
	X(MATH_CARTESIAN2POLAR) /* 42 */ \
	X(MATH_WRAP) /* 43 */ \
	X(MATH_WRAPF) /* 44 */ \
	X(LOGIC_MAX) /* 45 */ \
	X(LOGIC_MIN) /* 46 */ \
	X(LOGIC_CLAMP) /* 47 */ \
	X(LOGIC_NEAREST_PO2) /* 48 */ \
	X(OBJ_WEAKREF) /* 49 */ \
	X(FUNC_FUNCREF) /* 50 */ \
	X(TYPE_CONVERT) /* 51 */ \
	X(TYPE_OF) /* 52 */ \
	X(TYPE_EXISTS) /* 53 */ \
	X(TEXT_CHAR) /* 54 */ \
	X(TEXT_STR) /* 55 */ \
	X(TEXT_PRINT) /* 56 */ \
	X(TEXT_PRINTERR) /* 57 */ \
	X(TEXT_PRINTRAW) /* 58 */ \
	X(VAR_TO_STR) /* 59 */ \
	X(STR_TO_VAR) /* 60 */ \
	X(VAR_TO_BYTES) /* 61 */ \
	X(BYTES_TO_VAR) /* 62 */ \
	X(COLORN) /* 63 */ \
	X(MATH_SMOOTHSTEP) /* 64 */ \
	X(MATH_POSMOD) /* 65 */ \
	X(MATH_LERP_ANGLE) /* 66 */ \
	X(TEXT_ORD) /* 67 */

class VisualScriptBuiltinFunc : public VisualScriptNode {
	QVCLASS(VisualScriptBuiltinFunc, VisualScriptNode);

public:
	enum BuiltinFunc {
#define QV_VS_BUILTIN_ENUM(m_func) m_func,
		QV_VS_BUILTIN_FUNCS(QV_VS_BUILTIN_ENUM)
#undef QV_VS_BUILTIN_ENUM
		FUNC_MAX
	};

	// The catalogue names, by this node's numbers.
	struct FuncNames {
		const char *operator[](int p_func) const;
	};
	static const FuncNames func_name;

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
