/*
 * Names, describes, classifies and runs the script language's built-in functions, each identified
 * by its enum number. A lookup goes from that number through the name table; a call goes through
 * one switch that checks the argument count, reads the Variants and stores the result in r_ret, or
 * an error in r_error. Numbers without a case of their own, such as the random and printing
 * built-ins, are passed on to _call_engine. Both the name table and the foldability test depend on
 * the order of the enum, so a new built-in has to be placed with both in mind.
 */
#include "modules/qvscript/qvscript_functions.h"

#include "core/base/error_macros.h"
#include "core/object/property_info.h"

#include <atomic>
#include <cstring>

// Indexed directly by Function, so the entries must stay in enum order; one out of place would
// shift the names after it. A missing entry would leave a null pointer at the end, since the array
// size is fixed by FUNC_MAX.
static const char *const func_names[QVScriptFunctions::FUNC_MAX] = {
	"sin", "cos", "tan", "sinh", "cosh", "tanh", "asin", "acos", "atan", "atan2",
	"sqrt", "fmod", "fposmod", "posmod", "floor", "ceil", "round", "abs", "sign", "pow",
	"log", "exp", "is_nan", "is_inf", "is_equal_approx", "is_zero_approx", "ease", "decimals", "step_decimals", "stepify",
	"lerp", "lerp_angle", "inverse_lerp", "range_lerp", "smoothstep", "move_toward", "dectime", "randomize", "randi", "randf",
	"rand_range", "seed", "rand_seed", "deg2rad", "rad2deg", "linear2db", "db2linear", "polar2cartesian", "cartesian2polar", "wrapi",
	"wrapf", "max", "min", "clamp", "nearest_po2", "weakref", "funcref", "convert", "typeof", "type_exists",
	"char", "ord", "str", "print", "printt", "prints", "printerr", "printraw", "print_debug", "push_error",
	"push_warning", "var2str", "str2var", "var2bytes", "bytes2var", "range", "load", "inst2dict", "dict2inst", "validate_json",
	"parse_json", "to_json", "hash", "Color8", "ColorN", "print_stack", "get_stack", "instance_from_id", "len", "is_instance_valid",
};

String QVScriptFunctions::get_func_name(Function p_func) {
	// A number outside the table is reported and gives an empty String.
	ERR_FAIL_INDEX_V(p_func, FUNC_MAX, String());
	return func_names[p_func];
}

// Unlike get_func_name, this does no range check, so p_func must already be below FUNC_MAX. The
// text is static storage: it needs no freeing and stays valid for the whole run.
const char *QVScriptFunctions::get_func_name_text(Function p_func) {
	return func_names[p_func];
}

MethodInfo QVScriptFunctions::get_function_info(Function p_func) {
	// No built-in carries a signature: their results may be any value.
	MethodInfo mi;
	// The flag is added to the default usage so that a Nil return type reads as "any Variant" and
	// not as "returns nothing".
	mi.return_value.usage = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT;
	return mi;
}

// ---------------------------------------------------------------------------
// Computing the pure built-ins (the built-ins that act on the engine are in
// qvscript_functions_engine.cpp).

#include "core/math/color.h"
#include "core/math/math_funcs.h"
#include "core/math/vector2.h"
#include "core/object/class_db.h"
#include "core/variant/variant_slot.h"

#include <cmath>
#include <cstring>

// Tells whether a call with constant arguments may be replaced by its result. The exceptions are
// picked out first, because they lie inside the numeric range that the next test accepts as a
// whole.
bool QVScriptFunctions::is_constant_foldable(Function p_func) {
	switch (p_func) {
		case FUNC_IS_EQUAL_APPROX:
		case FUNC_IS_ZERO_APPROX:
		case FUNC_LERP_ANGLE:
			return false;
		default:
			break;
	}
	// The range tests rely on the numeric built-ins coming first in the enum, up to nearest_po2,
	// with the random ones in one block. That block is left out because its results depend on, or
	// change, the generator's state.
	if (p_func <= FUNC_NEAREST_PO2) {
		return !(p_func >= FUNC_RANDOMIZE && p_func <= FUNC_RAND_SEED);
	}
	// Past the numeric range the default is reversed: a built-in counts as not foldable unless it
	// is listed here, so a newly added one is left to run time.
	switch (p_func) {
		case FUNC_CONVERT:
		case FUNC_TYPEOF:
		case FUNC_TYPE_EXISTS:
		case FUNC_CHAR:
		case FUNC_ORD:
		case FUNC_STR:
		case FUNC_COLOR8:
		case FUNC_LEN:
			return true;
		default:
			return false;
	}
}

// decimals is step_decimals under its old name: the first call of the
// process says so, later ones say nothing.
static void _warn_decimals_deprecated() {
	static std::atomic<bool> warning_shown(false);
	// The exchange reads and sets the flag in one atomic step, so two threads arriving together
	// cannot both find it false and both print.
	if (!warning_shown.exchange(true)) {
		_err_print_error("call", __FILE__, __LINE__, "This method has been deprecated and will be removed in the future.", "QVScript method 'decimals' is deprecated and has been renamed to 'step_decimals', please update your code accordingly.", ERROR_TYPE_WARNING);
	}
}

static bool _is_equal_approx(float a, float b) {
	// Equal infinities have to be caught here: their difference is NaN, which would fail the
	// tolerance test below.
	if (a == b) {
		return true;
	}
	// The tolerance scales with a alone and never falls below 1e-05. For a = 1000 it is 0.01, so
	// 1000.005 matches; for a = 0.5 the scaled 0.000005 is raised to 0.00001.
	float tolerance = float(std::fabs(a) * 1e-05);
	if (tolerance < 1e-05f) {
		tolerance = 1e-05f;
	}
	return std::fabs(a - b) < tolerance;
}

// Records a refused argument and clears r_ret. A caller that wants to return a message must store
// it after this call, or it would be wiped.
static void _invalid(Variant::CallError &r_error, int p_arg, Variant::Type p_expected, Variant &r_ret) {
	r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
	r_error.arg_index = p_arg;
	r_error.expected_type = p_expected;
	r_ret = Variant();
}

// A number as a real (64-bit float), through the conversion that never
// fails; ints and floats, what numeric code passes, are read in place.
static QV_FORCE_INLINE double _real(const Variant &p_v) {
	if (likely(p_v.get_type() == Variant::REAL)) {
		// The payload is read as raw memory, so the type test above must come first; the same
		// bytes mean something else under another type.
		return *(const double *)VariantPayload::mem(p_v);
	}
	if (p_v.get_type() == Variant::INT) {
		return double(*(const int64_t *)VariantPayload::mem(p_v));
	}
	return double(p_v);
}

// Lets min, max and clamp choose exact 64-bit integer comparison; a single non-int among the first
// n arguments sends them to the floating-point branch.
static bool _all_int(const Variant **a, int n) {
	for (int i = 0; i < n; i++) {
		if (a[i]->get_type() != Variant::INT) {
			return false;
		}
	}
	return true;
}

// A value's text, as the String conversion gives it: a String is shared as
// it is and an int written out at once; the rest through the conversion.
static QV_FORCE_INLINE String _text(const Variant &p_v) {
	if (p_v.get_type() == Variant::INT) {
		return itos(*(const int64_t *)VariantPayload::mem(p_v));
	}
	return String(p_v);
}

// Stores a text in r_ret without a count taken and given back on the way:
// the text's handle goes into a String value that holds nothing, and that
// value over r_ret (a Variant's bytes may be moved).
static QV_FORCE_INLINE void _set_text(Variant &r_ret, String &r_text) {
	Variant value = String();
	// The two groups of copies below are swaps made byte by byte. Each handle must end up with
	// exactly one owner, because the destructors of value and of the caller's text still run: the
	// caller's text is left holding the empty String. Dropping one copy would release a handle
	// twice or leak it.
	String &held = *reinterpret_cast<String *>(VariantPayload::mem(value));
	char bytes[sizeof(String)];
	memcpy(bytes, (void *)&held, sizeof(String));
	memcpy((void *)&held, (void *)&r_text, sizeof(String));
	memcpy((void *)&r_text, bytes, sizeof(String));
	char old[sizeof(Variant)];
	memcpy(old, (void *)&r_ret, sizeof(Variant));
	memcpy((void *)&r_ret, (void *)&value, sizeof(Variant));
	memcpy((void *)&value, old, sizeof(Variant)); // r_ret's old value, released here
}

static void _too_few(Variant::CallError &r_error, int p_count, Variant &r_ret) {
	r_error.error = Variant::CallError::CALL_TOO_FEW_ARGUMENTS;
	// For this error arg_index carries the number of arguments required, not the position of a bad
	// one.
	r_error.arg_index = p_count;
	r_ret = Variant();
}

// A fixed-count built-in reads exactly m_count arguments and ignores the
// rest; fewer are refused, as the variable-count built-ins refuse them,
// rather than read past the arguments given.
#define NEEDS(m_count)                           \
	if (unlikely(p_arg_count < (m_count))) {     \
		_too_few(r_error, (m_count), r_ret); \
		return;                                  \
	}

// One case per built-in, reached by one jump on the number: a call's fixed
// cost is that jump and the count check of its case.
void QVScriptFunctions::call(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	// Success is assumed from the start, so the cases touch r_error only when they fail.
	r_error.error = Variant::CallError::CALL_OK;
	const Variant **const a = p_args;
	switch (p_func) {
		case FUNC_SIN: NEEDS(1); r_ret = std::sin(_real(*a[0])); return;
		case FUNC_COS: NEEDS(1); r_ret = std::cos(_real(*a[0])); return;
		case FUNC_TAN: NEEDS(1); r_ret = std::tan(_real(*a[0])); return;
		case FUNC_SINH: NEEDS(1); r_ret = std::sinh(_real(*a[0])); return;
		case FUNC_COSH: NEEDS(1); r_ret = std::cosh(_real(*a[0])); return;
		case FUNC_TANH: NEEDS(1); r_ret = std::tanh(_real(*a[0])); return;
		case FUNC_ASIN: NEEDS(1); r_ret = std::asin(_real(*a[0])); return;
		case FUNC_ACOS: NEEDS(1); r_ret = std::acos(_real(*a[0])); return;
		case FUNC_ATAN: NEEDS(1); r_ret = std::atan(_real(*a[0])); return;
		case FUNC_SQRT: NEEDS(1); r_ret = std::sqrt(_real(*a[0])); return;
		case FUNC_FLOOR: NEEDS(1); r_ret = std::floor(_real(*a[0])); return;
		case FUNC_CEIL: NEEDS(1); r_ret = std::ceil(_real(*a[0])); return;
		case FUNC_ROUND: NEEDS(1); r_ret = Math::round(_real(*a[0])); return;
		case FUNC_LOG: NEEDS(1); r_ret = std::log(_real(*a[0])); return;
		case FUNC_EXP: NEEDS(1); r_ret = std::exp(_real(*a[0])); return;
		case FUNC_IS_NAN: NEEDS(1); r_ret = bool(std::isnan(_real(*a[0]))); return;
		// No finite double exceeds this bound, so just the two infinities pass; NaN compares
		// false.
		case FUNC_IS_INF: NEEDS(1); r_ret = std::fabs(_real(*a[0])) > 1.7976931348623157e+308; return;
		case FUNC_IS_ZERO_APPROX:
			// The value in single precision against the 64-bit 1e-05: the
			// single 1e-05 would miss 1e-05 itself, which rounds to it.
			NEEDS(1);
			r_ret = double(std::fabs(float(_real(*a[0])))) < 1e-05;
			return;
		case FUNC_DECIMALS:
			NEEDS(1);
			r_ret = Math::step_decimals(_real(*a[0]));
			_warn_decimals_deprecated();
			return;
		case FUNC_STEP_DECIMALS: NEEDS(1); r_ret = Math::step_decimals(_real(*a[0])); return;
		case FUNC_DEG2RAD: NEEDS(1); r_ret = Math::deg2rad(_real(*a[0])); return;
		case FUNC_RAD2DEG: NEEDS(1); r_ret = Math::rad2deg(_real(*a[0])); return;
		case FUNC_LINEAR2DB: NEEDS(1); r_ret = Math::linear2db(_real(*a[0])); return;
		case FUNC_DB2LINEAR: NEEDS(1); r_ret = Math::db2linear(_real(*a[0])); return;
		case FUNC_ABS:
		// These two keep the argument's type, int in and int out, and refuse anything that is not
		// a number, where the neighbouring cases convert it.
		case FUNC_SIGN: {
			NEEDS(1);
			const Variant &x = *a[0];
			if (x.get_type() == Variant::INT) {
				int64_t i = x;
				r_ret = p_func == FUNC_ABS ? Math::abs(i) : int64_t(i < 0 ? -1 : (i > 0 ? 1 : 0));
			} else if (x.get_type() == Variant::REAL) {
				double d = x;
				float f = d;
				r_ret = p_func == FUNC_ABS ? std::fabs(d) : double(f < 0 ? -1.0f : (f > 0 ? 1.0f : 0.0f));
			} else {
				_invalid(r_error, 0, Variant::REAL, r_ret);
			}
			return;
		}
		case FUNC_ATAN2: NEEDS(2); r_ret = std::atan2(_real(*a[0]), _real(*a[1])); return;
		case FUNC_FMOD: NEEDS(2); r_ret = std::fmod(_real(*a[0]), _real(*a[1])); return;
		case FUNC_FPOSMOD: NEEDS(2); r_ret = Math::fposmod(_real(*a[0]), _real(*a[1])); return;
		// Both operands are narrowed to int first, so this works on 32-bit values, unlike wrapi.
		case FUNC_POSMOD: NEEDS(2); r_ret = Math::posmod(int(*a[0]), int(*a[1])); return;
		case FUNC_POW: NEEDS(2); r_ret = std::pow(_real(*a[0]), _real(*a[1])); return;
		case FUNC_IS_EQUAL_APPROX: NEEDS(2); r_ret = _is_equal_approx(float(*a[0]), float(*a[1])); return;
		case FUNC_EASE: NEEDS(2); r_ret = Math::ease(_real(*a[0]), _real(*a[1])); return;
		case FUNC_STEPIFY: NEEDS(2); r_ret = Math::stepify(_real(*a[0]), _real(*a[1])); return;
		case FUNC_LERP: {
			NEEDS(3);
			double w = _real(*a[2]);
			Variant::Type t = a[0]->get_type();
			// Vectors and colours are blended as a whole only if both ends have the same type; any
			// other pair is treated as two numbers. Both branches compute from + (to - from) * w,
			// so 2, 10 and 0.25 give 4.
			if (t == a[1]->get_type() && (t == Variant::VECTOR2 || t == Variant::VECTOR3 || t == Variant::COLOR)) {
				r_ret = Variant::evaluate(Variant::OP_ADD, *a[0], Variant::evaluate(Variant::OP_MULTIPLY, Variant::evaluate(Variant::OP_SUBTRACT, *a[1], *a[0]), float(w)));
			} else {
				double from = _real(*a[0]), to = _real(*a[1]);
				r_ret = from + (to - from) * w;
			}
			return;
		}
		case FUNC_LERP_ANGLE: {
			NEEDS(3);
			double from = _real(*a[0]), to = _real(*a[1]), w = _real(*a[2]);
			// Takes the shorter way round the circle. From 0 to 4.712 (three quarters of a turn),
			// d is 4.712, 2d wraps to 3.142, and 3.142 - 4.712 = -1.571, a quarter turn backwards.
			// The result is not wrapped back into one turn.
			double d = std::fmod(to - from, Math_TAU);
			r_ret = from + (std::fmod(2.0 * d, Math_TAU) - d) * w;
			return;
		}
		case FUNC_INVERSE_LERP: NEEDS(3); r_ret = Math::inverse_lerp(_real(*a[0]), _real(*a[1]), _real(*a[2])); return;
		case FUNC_RANGE_LERP: NEEDS(5); r_ret = Math::range_lerp(_real(*a[0]), _real(*a[1]), _real(*a[2]), _real(*a[3]), _real(*a[4])); return;
		case FUNC_SMOOTHSTEP: {
			NEEDS(3);
			double from = _real(*a[0]), to = _real(*a[1]), s = _real(*a[2]);
			// Edges that nearly coincide would make the division below blow up, so the lower edge
			// itself is returned.
			if (_is_equal_approx(float(from), float(to))) {
				r_ret = from;
				return;
			}
			double t = (s - from) / (to - from);
			// Outside the edges the result is held at 0 or 1. Between them the cubic flattens both
			// ends: edges 0 and 10 with s = 2.5 give t = 0.25 and 0.0625 * 2.5 = 0.15625.
			r_ret = t < 0 ? 0.0 : (t > 1 ? 1.0 : t * t * (3 - 2 * t));
			return;
		}
		case FUNC_MOVE_TOWARD: NEEDS(3); r_ret = Math::move_toward(_real(*a[0]), _real(*a[1]), _real(*a[2])); return;
		case FUNC_DECTIME: {
			NEEDS(3);
			double value = _real(*a[0]);
			// Shrinks the magnitude by the product of the other two arguments and stops at zero
			// without crossing it, keeping the sign: -5, 2 and 0.5 give -4, while -0.5 with the
			// same amounts gives -0.0.
			double v = std::fabs(value) - _real(*a[1]) * _real(*a[2]);
			r_ret = v < 0 ? std::copysign(0.0, value) : (value < 0 ? -v : v);
			return;
		}
		case FUNC_POLAR2CARTESIAN: {
			NEEDS(2);
			double r = _real(*a[0]), th = _real(*a[1]);
			r_ret = Vector2(r * std::cos(th), r * std::sin(th));
			return;
		}
		case FUNC_CARTESIAN2POLAR: {
			NEEDS(2);
			double x = _real(*a[0]), y = _real(*a[1]);
			// The angle is in radians, and atan2 takes y first so that it can tell the quadrants
			// apart.
			r_ret = Vector2(std::sqrt(x * x + y * y), std::atan2(y, x));
			return;
		}
		case FUNC_WRAPI: {
			NEEDS(3);
			int64_t value = *a[0], mn = *a[1], mx = *a[2];
			// Subtracting as unsigned keeps bounds that lie far apart from overflowing a signed
			// integer.
			int64_t range = int64_t(uint64_t(mx) - uint64_t(mn));
			// A zero range would divide by zero, and the smallest int64 % -1 overflows, so neither
			// may reach the remainder below.
			if (range == 0 || range == -1) {
				r_ret = mn; // x % -1 is 0 for every x
				return;
			}
			// C++ remainders take the sign of the dividend, hence the added range and second
			// remainder. Wrapping -1 into 0..5 gives -1, then 4, then 4. The upper bound is
			// excluded: 5 becomes 0.
			r_ret = mn + ((value - mn) % range + range) % range;
			return;
		}
		case FUNC_WRAPF: {
			NEEDS(3);
			double value = _real(*a[0]), mn = _real(*a[1]), mx = _real(*a[2]);
			double range = mx - mn;
			// A range close to zero gives the minimum instead of a division by it. Otherwise floor
			// counts whole ranges, downwards for negatives too: -1 in 0..5 gives -1 - 5 * -1 = 4.
			r_ret = double(std::fabs(float(range))) < 1e-05 ? mn : value - range * std::floor((value - mn) / range);
			return;
		}
		case FUNC_MAXIMUM:
		case FUNC_MIN: {
			NEEDS(2);
			const bool is_max = p_func == FUNC_MAXIMUM;
			// Integers are compared as they are, since single precision cannot hold them all:
			// 16777217 would become 16777216. With any other type among the two, both are compared
			// as floats and the result is a real.
			if (_all_int(a, 2)) {
				int64_t x = *(const int64_t *)VariantPayload::mem(*a[0]), y = *(const int64_t *)VariantPayload::mem(*a[1]);
				r_ret = is_max ? (x > y ? x : y) : (x < y ? x : y);
			} else {
				float x = *a[0], y = *a[1];
				r_ret = is_max ? (x > y ? x : y) : (x < y ? x : y);
			}
			return;
		}
		case FUNC_CLAMP: {
			NEEDS(3);
			if (_all_int(a, 3)) {
				int64_t v = *(const int64_t *)VariantPayload::mem(*a[0]), lo = *(const int64_t *)VariantPayload::mem(*a[1]), hi = *(const int64_t *)VariantPayload::mem(*a[2]);
				// The lower bound is tested first, here and in the float branch, so with crossed
				// bounds such as 5 between 10 and 0 the result is 10.
				r_ret = v < lo ? lo : (v > hi ? hi : v);
			} else {
				float v = *a[0], lo = *a[1], hi = *a[2];
				r_ret = lo > v ? lo : (hi < v ? hi : v);
			}
			return;
		}
		case FUNC_NEAREST_PO2: {
			NEEDS(1);
			uint32_t u = uint32_t(int64_t(*a[0]));
			// Zero must leave early, because the decrement below would wrap it to the largest
			// 32-bit value.
			if (u == 0) {
				r_ret = int64_t(0);
				return;
			}
			// Decrementing first keeps exact powers unchanged. The shifts then copy the top bit
			// into each lower bit, and adding one gives the next power: 5 becomes 4, 7, then 8,
			// and 8 becomes 7, 7, then 8. Above 2^31 the sum wraps to 0.
			u--;
			u |= u >> 1;
			u |= u >> 2;
			u |= u >> 4;
			u |= u >> 8;
			u |= u >> 16;
			r_ret = int64_t(uint32_t(u + 1));
			return;
		}
		case FUNC_CONVERT: {
			NEEDS(2);
			const int type = *a[1]; // 32-bit, as the other int arguments
			// The range is checked before the cast, so that construct is handed only a real type
			// number.
			if (type < 0 || type >= Variant::VARIANT_MAX) {
				_invalid(r_error, 1, Variant::INT, r_ret);
				r_ret = RTR("Invalid type argument to convert(), use TYPE_* constants.");
				return;
			}
			r_ret = Variant::construct(Variant::Type(type), a, 1, r_error, true);
			return;
		}
		case FUNC_TYPEOF: NEEDS(1); r_ret = int64_t(a[0]->get_type()); return;
		case FUNC_TYPE_EXISTS: NEEDS(1); r_ret = ClassDB::class_exists(StringName(String(*a[0]))); return;
		case FUNC_CHAR: {
			NEEDS(1);
			uint32_t code = uint32_t(int64_t(*a[0]));
			String s;
			// Code 0 gives an empty string, not a string holding a null character.
			if (code) {
				s += CharType(code);
			}
			r_ret = s;
			return;
		}
		case FUNC_ORD: {
			NEEDS(1);
			if (a[0]->get_type() != Variant::STRING) {
				_invalid(r_error, 0, Variant::STRING, r_ret);
				return;
			}
			const String &s = *reinterpret_cast<const String *>(VariantPayload::mem(*a[0]));
			// This failure has the same error code as a wrong type; the message placed in r_ret
			// tells them apart.
			if (s.length() != 1) {
				_invalid(r_error, 0, Variant::STRING, r_ret);
				r_ret = RTR("Expected a string of length 1 (a character).");
				return;
			}
			r_ret = int64_t(s[0]);
			return;
		}
		case FUNC_STR: {
			NEEDS(1);
			String s = _text(*a[0]);
			// Takes as many arguments as are given and joins them with no separator.
			for (int i = 1; i < p_arg_count; i++) {
				s += _text(*a[i]);
			}
			_set_text(r_ret, s);
			return;
		}
		case FUNC_COLOR8: {
			NEEDS(3);
			// Extra arguments are an error here, whereas the fixed-count built-ins ignore them. As
			// with too few, arg_index carries the limit.
			if (p_arg_count > 4) {
				r_error.error = Variant::CallError::CALL_TOO_MANY_ARGUMENTS;
				r_error.arg_index = 4;
				r_ret = Variant();
				return;
			}
			// Channels are scaled from 0..255 to 0..1, so 51 becomes 0.2; a missing alpha means
			// fully opaque.
			float alpha = p_arg_count == 4 ? float(*a[3]) / 255.0f : 1.0f;
			r_ret = Color(float(*a[0]) / 255.0f, float(*a[1]) / 255.0f, float(*a[2]) / 255.0f, alpha);
			return;
		}
		case FUNC_LEN: {
			NEEDS(1);
			// Each container's own count, as its size method gives it.
			const Variant &v = *a[0];
			const void *mem = VariantPayload::mem(v);
			// Each cast is valid only under its own type tag, so a new container type needs its
			// own case with the matching class.
			switch (v.get_type()) {
				case Variant::STRING: r_ret = int64_t(reinterpret_cast<const String *>(mem)->length()); return;
				case Variant::DICTIONARY: r_ret = int64_t(reinterpret_cast<const Dictionary *>(mem)->size()); return;
				case Variant::ARRAY: r_ret = int64_t(reinterpret_cast<const Array *>(mem)->size()); return;
				case Variant::POOL_BYTE_ARRAY: r_ret = int64_t(reinterpret_cast<const PoolByteArray *>(mem)->size()); return;
				case Variant::POOL_INT_ARRAY: r_ret = int64_t(reinterpret_cast<const PoolIntArray *>(mem)->size()); return;
				case Variant::POOL_REAL_ARRAY: r_ret = int64_t(reinterpret_cast<const PoolRealArray *>(mem)->size()); return;
				case Variant::POOL_STRING_ARRAY: r_ret = int64_t(reinterpret_cast<const PoolStringArray *>(mem)->size()); return;
				case Variant::POOL_VECTOR2_ARRAY: r_ret = int64_t(reinterpret_cast<const PoolVector2Array *>(mem)->size()); return;
				case Variant::POOL_VECTOR3_ARRAY: r_ret = int64_t(reinterpret_cast<const PoolVector3Array *>(mem)->size()); return;
				case Variant::POOL_COLOR_ARRAY: r_ret = int64_t(reinterpret_cast<const PoolColorArray *>(mem)->size()); return;
				default:
					_invalid(r_error, 0, Variant::OBJECT, r_ret);
					r_ret = RTR("Object can't provide a length.");
					return;
			}
		}
		// This is the count that ends the enum, not the max built-in, which is FUNC_MAXIMUM. It is
		// reported as an error, with r_ret left untouched.
		case FUNC_MAX:
			ERR_FAIL();
			return;
		default:
			// The unsigned comparison also catches negative numbers. The call then returns with
			// r_error still at CALL_OK and r_ret unchanged.
			if ((unsigned)p_func > (unsigned)FUNC_MAX) {
				return; // no number a script or a tokenised file can give
			}
			_call_engine(p_func, p_args, p_arg_count, r_ret, r_error);
			return;
	}
}

#undef NEEDS
