/*
 * Implements the graph node that runs one built-in function, chosen by number: maths, random
 * numbers, logic, object references, type conversion, text, printing and serialisation. The number
 * indexes both the port table and the catalogue table, so both must keep the order of the node's
 * function enum. When a script instance is compiled, the number is copied into a run-time object,
 * whose step passes its inputs to exec_func. That tries the code shared with the expression
 * language first, then a short table of double functions, then a switch. Refused arguments come
 * back through r_error, sometimes with a text in r_error_str. Registration adds one creator per
 * function to the language singleton, which must exist by then.
 */
#include "modules/visual_script/visual_script_builtin_funcs.h"

#include "core/classes/expression_builtins_table.h"
#include "core/io/marshalls.h"
#include "core/math/color.h"
#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "core/object/func_ref.h"
#include "core/templates/pool_vector.h"
#include "core/variant/variant_parser.h"
#include "modules/visual_script/visual_script_function_call.h"

#include <cmath>
#include <limits>

namespace {

struct VSBuiltinPort {
	const char *name;
	Variant::Type type;
};

// The input ports in order (as many as the catalogue's argument count) and
// the type of output port 0.
struct VSBuiltinRow {
	// Five is the widest signature, that of range_lerp. Shorter rows leave the remaining entries
	// zeroed with null names; get_input_value_port_info stays clear of them by checking the index
	// against the catalogue's argument count.
	VSBuiltinPort inputs[5];
	// NIL serves two cases: a result whose type depends on the call, as for convert, and a
	// function with no output port, as for seed. get_output_value_port_count tells them apart.
	Variant::Type output;
};

// Rows are found by position alone. A row left out still compiles, because the array has a fixed
// size and its tail is zero-filled, but every later function would then show its neighbour's
// ports. Insert a new row at the position its function has in the enum.
const VSBuiltinRow vs_builtin_rows[VisualScriptBuiltinFunc::FUNC_MAX] = {
	{ { { "s", Variant::REAL } }, Variant::REAL }, // sin
	{ { { "s", Variant::REAL } }, Variant::REAL }, // cos
	{ { { "s", Variant::REAL } }, Variant::REAL }, // tan
	{ { { "s", Variant::REAL } }, Variant::REAL }, // sinh
	{ { { "s", Variant::REAL } }, Variant::REAL }, // cosh
	{ { { "s", Variant::REAL } }, Variant::REAL }, // tanh
	{ { { "s", Variant::REAL } }, Variant::REAL }, // asin
	{ { { "s", Variant::REAL } }, Variant::REAL }, // acos
	{ { { "s", Variant::REAL } }, Variant::REAL }, // atan
	{ { { "y", Variant::REAL }, { "x", Variant::REAL } }, Variant::REAL }, // atan2
	{ { { "s", Variant::REAL } }, Variant::REAL }, // sqrt
	{ { { "a", Variant::REAL }, { "b", Variant::REAL } }, Variant::REAL }, // fmod
	{ { { "a", Variant::REAL }, { "b", Variant::REAL } }, Variant::REAL }, // fposmod
	{ { { "s", Variant::REAL } }, Variant::REAL }, // floor
	{ { { "s", Variant::REAL } }, Variant::REAL }, // ceil
	{ { { "s", Variant::REAL } }, Variant::REAL }, // round
	{ { { "s", Variant::REAL } }, Variant::NIL }, // abs
	{ { { "s", Variant::REAL } }, Variant::NIL }, // sign
	{ { { "base", Variant::REAL }, { "exp", Variant::REAL } }, Variant::REAL }, // pow
	{ { { "s", Variant::REAL } }, Variant::REAL }, // log
	{ { { "s", Variant::REAL } }, Variant::REAL }, // exp
	{ { { "s", Variant::REAL } }, Variant::BOOL }, // is_nan
	{ { { "s", Variant::REAL } }, Variant::BOOL }, // is_inf
	{ { { "s", Variant::REAL }, { "curve", Variant::REAL } }, Variant::REAL }, // ease
	{ { { "step", Variant::REAL } }, Variant::INT }, // decimals
	{ { { "s", Variant::REAL }, { "steps", Variant::REAL } }, Variant::REAL }, // stepify
	{ { { "from", Variant::REAL }, { "to", Variant::REAL }, { "weight", Variant::REAL } }, Variant::REAL }, // lerp
	{ { { "from", Variant::REAL }, { "to", Variant::REAL }, { "weight", Variant::REAL } }, Variant::REAL }, // inverse_lerp
	{ { { "value", Variant::REAL }, { "istart", Variant::REAL }, { "istop", Variant::REAL }, { "ostart", Variant::REAL }, { "ostop", Variant::REAL } }, Variant::REAL }, // range_lerp
	{ { { "from", Variant::REAL }, { "to", Variant::REAL }, { "delta", Variant::REAL } }, Variant::REAL }, // move_toward
	{ { { "value", Variant::REAL }, { "amount", Variant::REAL }, { "step", Variant::REAL } }, Variant::REAL }, // dectime
	{ {  }, Variant::NIL }, // randomize
	{ {  }, Variant::INT }, // randi
	{ {  }, Variant::REAL }, // randf
	{ { { "from", Variant::REAL }, { "to", Variant::REAL } }, Variant::REAL }, // rand_range
	{ { { "seed", Variant::INT } }, Variant::NIL }, // seed
	{ { { "seed", Variant::INT } }, Variant::INT }, // rand_seed
	{ { { "deg", Variant::REAL } }, Variant::REAL }, // deg2rad
	{ { { "rad", Variant::REAL } }, Variant::REAL }, // rad2deg
	{ { { "nrg", Variant::REAL } }, Variant::REAL }, // linear2db
	{ { { "db", Variant::REAL } }, Variant::REAL }, // db2linear
	{ { { "r", Variant::REAL }, { "th", Variant::REAL } }, Variant::VECTOR2 }, // polar2cartesian
	{ { { "x", Variant::REAL }, { "y", Variant::REAL } }, Variant::VECTOR2 }, // cartesian2polar
	{ { { "value", Variant::INT }, { "min", Variant::INT }, { "max", Variant::INT } }, Variant::INT }, // wrapi
	{ { { "value", Variant::REAL }, { "min", Variant::REAL }, { "max", Variant::REAL } }, Variant::REAL }, // wrapf
	{ { { "a", Variant::REAL }, { "b", Variant::REAL } }, Variant::NIL }, // max
	{ { { "a", Variant::REAL }, { "b", Variant::REAL } }, Variant::NIL }, // min
	{ { { "value", Variant::REAL }, { "min", Variant::REAL }, { "max", Variant::REAL } }, Variant::NIL }, // clamp
	{ { { "value", Variant::INT } }, Variant::NIL }, // nearest_po2
	{ { { "source", Variant::OBJECT } }, Variant::OBJECT }, // weakref
	{ { { "instance", Variant::OBJECT }, { "funcname", Variant::STRING } }, Variant::OBJECT }, // funcref
	{ { { "what", Variant::NIL }, { "type", Variant::INT } }, Variant::NIL }, // convert
	{ { { "what", Variant::NIL } }, Variant::INT }, // typeof
	{ { { "type", Variant::STRING } }, Variant::BOOL }, // type_exists
	{ { { "ascii", Variant::INT } }, Variant::STRING }, // char
	{ { { "value", Variant::NIL } }, Variant::STRING }, // str
	{ { { "value", Variant::NIL } }, Variant::NIL }, // print
	{ { { "value", Variant::NIL } }, Variant::NIL }, // printerr
	{ { { "value", Variant::NIL } }, Variant::NIL }, // printraw
	{ { { "var", Variant::NIL } }, Variant::STRING }, // var2str
	{ { { "string", Variant::STRING } }, Variant::NIL }, // str2var
	{ { { "var", Variant::NIL }, { "full_objects", Variant::BOOL } }, Variant::POOL_BYTE_ARRAY }, // var2bytes
	{ { { "bytes", Variant::POOL_BYTE_ARRAY }, { "allow_objects", Variant::BOOL } }, Variant::NIL }, // bytes2var
	{ { { "name", Variant::STRING }, { "alpha", Variant::REAL } }, Variant::COLOR }, // color_named
	{ { { "from", Variant::REAL }, { "to", Variant::REAL }, { "weight", Variant::REAL } }, Variant::REAL }, // smoothstep
	{ { { "a", Variant::INT }, { "b", Variant::INT } }, Variant::INT }, // posmod
	{ { { "from", Variant::REAL }, { "to", Variant::REAL }, { "weight", Variant::REAL } }, Variant::REAL }, // lerp_angle
	{ { { "character", Variant::STRING } }, Variant::INT }, // ord
};

typedef VisualScriptBuiltinFunc VSB;

// The argument is an int so that a number outside the enum can be tested before it indexes a
// table.
bool vs_builtin_in_range(int p_func) {
	return p_func >= 0 && p_func < VSB::FUNC_MAX;
}

// The functions of doubles computed here rather than shared with the
// expression language: their tolerances are single-precision comparisons.
struct VSBuiltinMath {
	// An apply function may read only as many arguments as the catalogue gives for func, since
	// exec_func fills no more than that.
	VSB::BuiltinFunc func;
	double (*apply)(const double *p_args);
};

const VSBuiltinMath vs_builtin_math[] = {
	// Adds 0, so a remainder of -0 comes out +0 (the expression's keeps it).
	{ VSB::MATH_FPOSMOD, [](const double *a) { return Math::fposmod(a[0], a[1]); } },
	{ VSB::MATH_WRAPF, [](const double *a) {
		 double range = a[2] - a[1];
		 // A range this close to zero would make the division below meaningless, so the lower
		 // bound is the answer.
		 if (::fabsf(float(range)) < 0.00001f) {
			 return a[1];
		 }
		 // floor rounds towards minus infinity, so values below the minimum wrap too. With bounds
		 // 0 and 5, 7 gives 7 - 1 * 5 = 2, and -1 gives -1 - (-1) * 5 = 4.
		 return a[0] - ::floor((a[0] - a[1]) / range) * range;
	 } },
	{ VSB::MATH_SMOOTHSTEP, [](const double *a) {
		 float fa = float(a[0]), fb = float(a[1]);
		 // The tolerance grows with the size of the lower edge but never falls below 0.00001. For
		 // an edge of 1000 it is about 0.01, so 1000 and 1000.005 count as equal.
		 float tolerance = float(::fabsf(fa) * 0.00001);
		 if (tolerance < 0.00001f) {
			 tolerance = 0.00001f;
		 }
		 // The plain equality test is needed beside the tolerance: two equal infinities differ by
		 // NaN, which is not less than anything. Equal edges return the first edge instead of
		 // dividing by zero.
		 if (fa == fb || ::fabsf(fa - fb) < tolerance) {
			 return a[0];
		 }
		 // The position between the edges, clamped to 0..1 on the next line. Edges 0 and 10 with
		 // weight 2.5 give s = 0.25, and the curve then yields 0.0625 * 2.5 = 0.15625.
		 double s = (a[2] - a[0]) / (a[1] - a[0]);
		 s = s < 0 ? 0.0 : (s > 1 ? 1.0 : s);
		 return s * s * (3.0 - 2.0 * s);
	 } },
};

// The catalogue row of each of the node's functions.
const ExpressionBuiltins::Func vs_builtin_catalogue_row[VSB::FUNC_MAX] = {
#define QV_VS_BUILTIN_ROW(m_func) ExpressionBuiltins::m_func,
	QV_VS_BUILTIN_FUNCS(QV_VS_BUILTIN_ROW)
#undef QV_VS_BUILTIN_ROW
};

// Keeps no state between calls: it asks for no working memory and ignores the start mode, so a
// step depends on its inputs and func, apart from what the called function itself reads, such as
// the random generator.
class VisualScriptNodeInstanceBuiltinFunc : public VisualScriptNodeInstance {
public:
	VisualScriptBuiltinFunc *node = nullptr;
	VisualScriptInstance *script_instance = nullptr;
	// A copy taken when the instance is made. A later set_func on the node does not change what an
	// existing run-time object executes.
	VisualScriptBuiltinFunc::BuiltinFunc func = VisualScriptBuiltinFunc::MATH_SIN;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// Every result goes to the first port, rand_seed's pair too: the graph
		// reads the next seed from that array, as an expression does.
		VisualScriptBuiltinFunc::exec_func(func, p_inputs, output_port_count ? p_outputs[0] : nullptr, r_error, r_error_str);
		// Zero sets none of the STEP_ flag bits, and its low bits name sequence output 0, the only
		// one these nodes can have.
		return 0;
	}
};

// The registry stores plain function pointers, which cannot carry a function number. Making the
// number a template argument gives each function its own creator, and the name passed in is not
// needed.
template <VisualScriptBuiltinFunc::BuiltinFunc F>
Ref<VisualScriptNode> vs_create_builtin_func_node(const String &p_name) {
	Ref<VisualScriptBuiltinFunc> node = memnew(VisualScriptBuiltinFunc(F));
	return node;
}

} // namespace

// Holds no strings; each lookup goes through operator[] to the catalogue, so the names have a
// single source.
const VisualScriptBuiltinFunc::FuncNames VisualScriptBuiltinFunc::func_name = {};

const char *VisualScriptBuiltinFunc::FuncNames::operator[](int p_func) const {
	// An index outside the range is reported and yields an empty string, so the result can be used
	// as text without a null check.
	ERR_FAIL_INDEX_V(p_func, int(FUNC_MAX), "");
	return ExpressionBuiltins::get_name(vs_builtin_catalogue_row[p_func]);
}

// An unknown number quietly counts as taking no arguments, whereas get_func_name reports an error
// for it.
int VisualScriptBuiltinFunc::get_func_arg_count(BuiltinFunc p_func) {
	return vs_builtin_in_range(p_func) ? ExpressionBuiltins::get_arg_count(vs_builtin_catalogue_row[p_func]) : 0;
}

String VisualScriptBuiltinFunc::get_func_name(BuiltinFunc p_func) {
	ERR_FAIL_INDEX_V(p_func, FUNC_MAX, String());
	return func_name[p_func];
}

// Works in two stages: the catalogue turns the name into its own row number, then the loop looks
// for the node function that maps to that row. The two numberings differ in kind, so the row must
// not be returned directly.
VisualScriptBuiltinFunc::BuiltinFunc VisualScriptBuiltinFunc::find_func_by_name(const String &p_string) {
	const int row = ExpressionBuiltins::find(p_string);
	for (int i = 0; i < FUNC_MAX; i++) {
		if (row == vs_builtin_catalogue_row[i]) {
			return BuiltinFunc(i);
		}
	}
	// FUNC_MAX means that no function of the node has this name. Test for it before use; set_func
	// refuses it.
	return FUNC_MAX;
}

bool VisualScriptBuiltinFunc::has_input_sequence_port() const {
	// These five are exactly the functions that get_output_value_port_count gives no outputs. Keep
	// the two lists in step: with neither an output to read nor a sequence port, nothing in a
	// graph would cause the node to run.
	switch (func) {
		case MATH_RANDOMIZE:
		case MATH_SEED: // it has no output, so only the flow can run it
		case TEXT_PRINT:
		case TEXT_PRINTERR:
		case TEXT_PRINTRAW:
			return true;
		default:
			return false;
	}
}

int VisualScriptBuiltinFunc::get_output_sequence_port_count() const {
	return has_input_sequence_port() ? 1 : 0;
}

int VisualScriptBuiltinFunc::get_input_value_port_count() const {
	return get_func_arg_count(func);
}

int VisualScriptBuiltinFunc::get_output_value_port_count() const {
	switch (func) {
		case MATH_RANDOMIZE:
		case MATH_SEED:
		case TEXT_PRINT:
		case TEXT_PRINTERR:
		case TEXT_PRINTRAW:
			return 0;
		case MATH_RANDSEED:
			return 2;
		default:
			return 1;
	}
}

PropertyInfo VisualScriptBuiltinFunc::get_input_value_port_info(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, get_input_value_port_count(), PropertyInfo());
	const VSBuiltinPort &port = vs_builtin_rows[func].inputs[p_idx];
	return PropertyInfo(port.type, port.name);
}

PropertyInfo VisualScriptBuiltinFunc::get_output_value_port_info(int p_idx) const {
	// A row of the port table has room for one output type only, so the function with two output
	// ports is described here.
	if (func == MATH_RANDSEED) {
		return PropertyInfo(Variant::INT, p_idx == 0 ? "rnd" : "seed");
	}
	return PropertyInfo(vs_builtin_rows[func].output, "");
}

void VisualScriptBuiltinFunc::set_func(int p_which) {
	// A refused number leaves the current function in place and sends no notification.
	ERR_FAIL_INDEX(p_which, FUNC_MAX);
	func = BuiltinFunc(p_which);
	// Another function usually means other ports, so holders of the node must be told after func
	// has changed, not before.
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptBuiltinFunc::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceBuiltinFunc *instance = memnew(VisualScriptNodeInstanceBuiltinFunc);
	instance->node = this;
	instance->script_instance = p_instance;
	instance->func = func;
	return instance;
}

// A number outside the enum returns without touching the result or the error. An argument refused
// by one of the type checks here leaves r_return as it was, so callers must look at r_error before
// they use the result.
void VisualScriptBuiltinFunc::exec_func(BuiltinFunc p_func, const Variant **p_inputs, Variant *r_return, Variant::CallError &r_error, String &r_error_str) {
	if (!vs_builtin_in_range(p_func)) {
		return;
	}
	// Only records the refusal, with a 0-based argument index; the calling case must still leave
	// by itself.
	auto fail = [&](int p_arg, Variant::Type p_expected) {
		ExpressionBuiltins::refuse(r_error, p_arg, p_expected);
	};
	// Checks that the first p_count inputs are numbers. On false r_error is already filled in, so
	// callers simply return.
	auto numbers = [&](int p_count) {
		return ExpressionBuiltins::check_numbers(p_inputs, p_count, r_error);
	};
	// Functions without an output port get no slot.
	Variant discard;
	// Binding to a local when there is no slot lets all the code below assign a result without
	// testing for null.
	Variant &ret = r_return ? *r_return : discard;

	// fposmod is held back because the shared version treats a zero remainder differently; the
	// table below computes it. For the rest, true ends the call, so the table and the switch see
	// only functions the shared code did not take.
	if (p_func != MATH_FPOSMOD && ExpressionBuiltins::call_shared(vs_builtin_catalogue_row[p_func], p_inputs, ret, r_error)) {
		return;
	}

	for (const VSBuiltinMath &m : vs_builtin_math) {
		if (m.func == p_func) {
			int n = get_func_arg_count(p_func);
			if (!numbers(n)) {
				return;
			}
			// As large as the widest port row; the functions in this table use three at most.
			double args[5];
			for (int i = 0; i < n; i++) {
				args[i] = *p_inputs[i];
			}
			ret = m.apply(args);
			return;
		}
	}

	switch (p_func) {
		case MATH_SEED: {
			if (numbers(1)) {
				// Going through int64_t keeps the bits of a negative seed: -1 becomes
				// 18446744073709551615. Converting a negative double straight to an unsigned type
				// would be undefined.
				Math::seed(uint64_t(int64_t(*p_inputs[0])));
			}
		} break;
		case MATH_RANDSEED: {
			if (!numbers(1)) {
				return;
			}
			uint64_t seed = uint64_t(int64_t(*p_inputs[0]));
			// rand_from_seed also advances seed through the pointer, so the number must be drawn
			// before the pair is built. The cast makes the draw signed: 4294967295 is delivered as
			// -1.
			int32_t r = int32_t(Math::rand_from_seed(&seed));
			Array pair;
			pair.push_back(int64_t(r));
			pair.push_back(int64_t(seed));
			ret = pair;
		} break;
		case MATH_WRAP: {
			if (!numbers(3)) {
				return;
			}
			// Wrapping arithmetic: no overflow and no trapping division.
			uint64_t value = uint64_t(int64_t(*p_inputs[0]));
			uint64_t min = uint64_t(int64_t(*p_inputs[1]));
			int64_t range = int64_t(uint64_t(int64_t(*p_inputs[2])) - min);
			// Modulo by zero traps, and so can the smallest 64-bit integer modulo -1. Both ranges
			// leave min as the only possible result, so it is returned without dividing.
			if (range == 0 || range == -1) {
				ret = int64_t(min);
				return;
			}
			// In C++ the remainder takes the sign of the dividend, so the range is added and the
			// modulo taken again. With min 0 and max 5, -1 gives -1, then 4 % 5 = 4, while 7 gives
			// 2, then 7 % 5 = 2.
			int64_t rem = int64_t(value - min) % range;
			rem = int64_t(uint64_t(rem) + uint64_t(range)) % range;
			ret = int64_t(min + uint64_t(rem));
		} break;
		case LOGIC_NEAREST_PO2: {
			if (numbers(1)) {
				// Only the low 32 bits of the input take part, so -1 is handled as 4294967295.
				ret = int64_t(Math::nearest_power_of_2(uint32_t(uint64_t(int64_t(*p_inputs[0])))));
			}
		} break;
		case MATH_POSMOD: {
			if (!numbers(2)) {
				return;
			}
			// The operands are cut to 32 bits: 4294967301 acts as 5.
			int32_t a = int32_t(int64_t(*p_inputs[0]));
			int32_t b = int32_t(int64_t(*p_inputs[1]));
			if (b == 0) {
				fail(1, Variant::INT); // no remainder: refused rather than trapping
				return;
			}
			// Every remainder by -1 is 0, and answering so directly avoids the overflow of the
			// smallest int32_t divided by -1.
			int32_t r = b == -1 ? 0 : a % b;
			// Moves the remainder to the sign of the divisor. -7 and 3 give -1, then 2; 7 and -3
			// give 1, then -2.
			if ((r < 0 && b > 0) || (r > 0 && b < 0)) {
				r += b;
			}
			ret = int64_t(r);
		} break;
		case OBJ_WEAKREF: {
			if (p_inputs[0]->get_type() != Variant::OBJECT) {
				fail(0, Variant::OBJECT);
				return;
			}
			// A freed object counts as none.
			Object *obj = visual_script_live_object(*p_inputs[0]);
			if (!obj) {
				return;
			}
			Ref<WeakRef> wref = memnew(WeakRef);
			wref->set_obj(obj);
			ret = wref;
		} break;
		case FUNC_FUNCREF: {
			if (p_inputs[0]->get_type() != Variant::OBJECT) {
				fail(0, Variant::OBJECT);
				return;
			}
			// A node path is accepted beside a string, since the name is taken through a
			// conversion to String below.
			if (p_inputs[1]->get_type() != Variant::STRING && p_inputs[1]->get_type() != Variant::NODE_PATH) {
				fail(1, Variant::STRING);
				return;
			}
			Ref<FuncRef> fr = memnew(FuncRef);
			fr->set_instance(visual_script_live_object(*p_inputs[0]));
			fr->set_function(StringName(String(*p_inputs[1])));
			ret = fr;
		} break;
		case TYPE_CONVERT: {
			if (!p_inputs[1]->is_num()) {
				fail(1, Variant::REAL);
				return;
			}
			int type = int32_t(int64_t(*p_inputs[1]));
			// Must come before the cast to Variant::Type, which would otherwise hold a value that
			// names no type.
			if (!visual_script_is_type(type)) {
				r_error_str = RTR("Invalid type argument to convert(), use TYPE_* constants.");
				fail(1, Variant::INT);
				return;
			}
			// The count of 1 makes the value in port 0 the sole constructor argument; the type
			// number in port 1 is not passed on. construct reports an impossible conversion
			// through r_error itself.
			ret = Variant::construct(Variant::Type(type), p_inputs, 1, r_error, true);
		} break;
		case TYPE_EXISTS: {
			ret = ClassDB::class_exists(StringName(String(*p_inputs[0])));
		} break;
		case TEXT_CHAR: {
			CharType result[2] = { CharType(uint32_t(uint64_t(int64_t(*p_inputs[0])))), 0 };
			ret = String(result);
		} break;
		case STR_TO_VAR: {
			if (p_inputs[0]->get_type() != Variant::STRING) {
				fail(0, Variant::STRING);
				return;
			}
			VariantParser::StreamString ss;
			ss.text = *p_inputs[0];
			// The limits of the script's own str2var: the text could name any
			// class and any path.
			VariantParser::ResourceParser outside;
			VariantParser::set_up_outside_text(outside);
			String errs;
			int line = 1;
			// The parser writes straight into the result slot, so after a failed parse go by
			// r_error and not by what the slot holds.
			Error err = VariantParser::parse(&ss, ret, errs, line, &outside);
			if (err != OK) {
				r_error_str = "Parse error at line " + itos(line) + ": " + errs;
				fail(0, Variant::STRING);
			}
		} break;
		case VAR_TO_BYTES: {
			// The flag must be a real bool: a number such as 1 is refused, not read as true.
			if (p_inputs[1]->get_type() != Variant::BOOL) {
				fail(1, Variant::BOOL);
				return;
			}
			bool full_objects = *p_inputs[1];
			int len = 0;
			// The first pass has no buffer and only measures: it sets len, or finds that the value
			// cannot be encoded. The second pass below must use the same full_objects flag, or the
			// size would not fit.
			if (encode_variant(*p_inputs[0], nullptr, len, full_objects) != OK) {
				r_error_str = "Unexpected error encoding variable to bytes, likely unserializable type found (Object or RID).";
				fail(0, Variant::NIL);
				return;
			}
			// A refusal of the buffer or of the writing (both reported) gives no bytes rather than part of them.
			PoolByteArray bytes;
			Error err = bytes.resize(len);
			if (err == OK) {
				// The write access lives only inside this block, so it has ended before the array
				// is handed to the result.
				PoolByteArray::Write w = bytes.write();
				err = encode_variant(*p_inputs[0], w.ptr(), len, full_objects);
			}
			ret = err == OK ? bytes : PoolByteArray();
		} break;
		case BYTES_TO_VAR: {
			if (p_inputs[0]->get_type() != Variant::POOL_BYTE_ARRAY) {
				fail(0, Variant::POOL_BYTE_ARRAY);
				return;
			}
			if (p_inputs[1]->get_type() != Variant::BOOL) {
				fail(1, Variant::BOOL);
				return;
			}
			PoolByteArray bytes = *p_inputs[0];
			// Decoding into a local keeps a half-decoded value out of the result when the bytes
			// turn out to be invalid.
			Variant value;
			Error err;
			{
				// The inner block ends the read access as soon as decoding is done. An empty array
				// is passed as a null pointer with size 0.
				PoolByteArray::Read r = bytes.read();
				err = decode_variant(value, bytes.size() ? r.ptr() : nullptr, bytes.size(), nullptr, bool(*p_inputs[1]));
			}
			if (err != OK) {
				r_error_str = RTR("Not enough bytes for decoding bytes, or invalid format.");
				fail(0, Variant::POOL_BYTE_ARRAY);
				return;
			}
			ret = value;
		} break;
		case COLORN: {
			if (!p_inputs[1]->is_num()) {
				fail(1, Variant::REAL);
				return;
			}
			Color color = Color::named(*p_inputs[0]);
			// The alpha input replaces whatever alpha the named colour has, and it is not clamped.
			color.a = float(double(*p_inputs[1]));
			ret = color;
		} break;
		case TEXT_ORD: {
			if (p_inputs[0]->get_type() != Variant::STRING) {
				fail(0, Variant::STRING);
				return;
			}
			String str = *p_inputs[0];
			// Empty and longer strings are both refused, so str[0] below always exists. "A" gives
			// 65.
			if (str.length() != 1) {
				r_error_str = "Expected a string of length 1 (a character).";
				fail(0, Variant::STRING);
				return;
			}
			ret = int64_t(str[0]);
		} break;
		default:
			break;
	}
}

void VisualScriptBuiltinFunc::_bind_methods() {
	ClassDB::bind_method("set_func", &VisualScriptBuiltinFunc::set_func);
	ClassDB::bind_method("get_func", &VisualScriptBuiltinFunc::get_func);

	// The enum hint lists the names in function order, and an entry's position is the stored
	// value: with sin first, cos is 1. Reordering the functions would therefore change the meaning
	// of saved numbers.
	String hint;
	for (int i = 0; i < FUNC_MAX; i++) {
		if (i > 0) {
			hint += ",";
		}
		hint += func_name[i];
	}
	ADD_PROPERTY(PropertyInfo(Variant::INT, "function", PROPERTY_HINT_ENUM, hint), "set_func", "get_func");

	// Built from the same macro list as the catalogue rows, so names and numbers cannot drift
	// apart; each constant's value is its position in this array.
	static const char *constants[FUNC_MAX] = {
#define QV_VS_BUILTIN_CONSTANT(m_func) #m_func,
		QV_VS_BUILTIN_FUNCS(QV_VS_BUILTIN_CONSTANT)
#undef QV_VS_BUILTIN_CONSTANT
	};
	const char *cls = get_class_cstr_static();
	for (int i = 0; i < FUNC_MAX; i++) {
		ClassDB::bind_integer_constant(cls, "", constants[i], i);
	}
	ClassDB::bind_integer_constant(cls, "", "FUNC_MAX", FUNC_MAX);
}

// These names are the keys that create_node_from_name looks up. They are written out separately
// from the catalogue names that find_func_by_name searches, so a change to one set does not reach
// the other.
void register_visual_script_builtin_func_node() {
	// Names follow the function order, with a few registered beside their relatives.
	struct Entry {
		const char *name;
		VisualScriptNodeRegisterFunc create;
	};
// The prefix and m_name are joined as adjacent string literals, so m_name must be a literal: "sin"
// registers "functions/built_in/sin".
#define VS_BUILTIN(m_name, m_func) { "functions/built_in/" m_name, &vs_create_builtin_func_node<VisualScriptBuiltinFunc::m_func> }
	static const Entry entries[] = {
		VS_BUILTIN("sin", MATH_SIN), VS_BUILTIN("cos", MATH_COS), VS_BUILTIN("tan", MATH_TAN), VS_BUILTIN("sinh", MATH_SINH),
		VS_BUILTIN("cosh", MATH_COSH), VS_BUILTIN("tanh", MATH_TANH), VS_BUILTIN("asin", MATH_ASIN), VS_BUILTIN("acos", MATH_ACOS),
		VS_BUILTIN("atan", MATH_ATAN), VS_BUILTIN("atan2", MATH_ATAN2), VS_BUILTIN("sqrt", MATH_SQRT), VS_BUILTIN("fmod", MATH_FMOD),
		VS_BUILTIN("fposmod", MATH_FPOSMOD), VS_BUILTIN("posmod", MATH_POSMOD), VS_BUILTIN("floor", MATH_FLOOR), VS_BUILTIN("ceil", MATH_CEIL),
		VS_BUILTIN("round", MATH_ROUND), VS_BUILTIN("abs", MATH_ABS), VS_BUILTIN("sign", MATH_SIGN), VS_BUILTIN("pow", MATH_POW),
		VS_BUILTIN("log", MATH_LOG), VS_BUILTIN("exp", MATH_EXP), VS_BUILTIN("isnan", MATH_ISNAN), VS_BUILTIN("isinf", MATH_ISINF),
		VS_BUILTIN("ease", MATH_EASE), VS_BUILTIN("decimals", MATH_DECIMALS), VS_BUILTIN("stepify", MATH_STEPIFY), VS_BUILTIN("lerp", MATH_LERP),
		VS_BUILTIN("lerp_angle", MATH_LERP_ANGLE), VS_BUILTIN("inverse_lerp", MATH_INVERSE_LERP), VS_BUILTIN("range_lerp", MATH_RANGE_LERP), VS_BUILTIN("smoothstep", MATH_SMOOTHSTEP),
		VS_BUILTIN("move_toward", MATH_MOVE_TOWARD), VS_BUILTIN("dectime", MATH_DECTIME), VS_BUILTIN("randomize", MATH_RANDOMIZE), VS_BUILTIN("rand", MATH_RAND),
		VS_BUILTIN("randf", MATH_RANDF), VS_BUILTIN("random", MATH_RANDOM), VS_BUILTIN("seed", MATH_SEED), VS_BUILTIN("randseed", MATH_RANDSEED),
		VS_BUILTIN("deg2rad", MATH_DEG2RAD), VS_BUILTIN("rad2deg", MATH_RAD2DEG), VS_BUILTIN("linear2db", MATH_LINEAR2DB), VS_BUILTIN("db2linear", MATH_DB2LINEAR),
		VS_BUILTIN("polar2cartesian", MATH_POLAR2CARTESIAN), VS_BUILTIN("cartesian2polar", MATH_CARTESIAN2POLAR), VS_BUILTIN("wrapi", MATH_WRAP), VS_BUILTIN("wrapf", MATH_WRAPF),
		VS_BUILTIN("max", LOGIC_MAX), VS_BUILTIN("min", LOGIC_MIN), VS_BUILTIN("clamp", LOGIC_CLAMP), VS_BUILTIN("nearest_po2", LOGIC_NEAREST_PO2),
		VS_BUILTIN("weakref", OBJ_WEAKREF), VS_BUILTIN("funcref", FUNC_FUNCREF), VS_BUILTIN("convert", TYPE_CONVERT), VS_BUILTIN("typeof", TYPE_OF),
		VS_BUILTIN("type_exists", TYPE_EXISTS), VS_BUILTIN("char", TEXT_CHAR), VS_BUILTIN("ord", TEXT_ORD), VS_BUILTIN("str", TEXT_STR),
		VS_BUILTIN("print", TEXT_PRINT), VS_BUILTIN("printerr", TEXT_PRINTERR), VS_BUILTIN("printraw", TEXT_PRINTRAW), VS_BUILTIN("var2str", VAR_TO_STR),
		VS_BUILTIN("str2var", STR_TO_VAR), VS_BUILTIN("var2bytes", VAR_TO_BYTES), VS_BUILTIN("bytes2var", BYTES_TO_VAR), VS_BUILTIN("color_named", COLORN),
	};
#undef VS_BUILTIN
	for (const Entry &e : entries) {
		VisualScriptLanguage::singleton->add_register_func(e.name, e.create);
	}
}
