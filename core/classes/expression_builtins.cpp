// The 69 built-in functions of the expression language. The parser has
// checked each call's argument count, so a function reads exactly that many
// arguments. A failed check sets the call error (kind, argument index,
// expected type) and leaves the result alone; only convert, ord, var2bytes,
// bytes2var and the integer remainders explain themselves in the error text.

#include "core/classes/expression.h"

#include "core/classes/expression_value_bytes.h"
#include "core/classes/expression_value_calls.h"
#include "core/base/os_core.h"
#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "core/object/func_ref.h"
#include "core/string/print_string.h"
#include "core/variant/variant_parser.h"

#include <cfloat>
#include <cmath>
#include <limits>

enum {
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
static_assert(FUNC_COUNT == Expression::FUNC_MAX, "one number per function name");

const char *const Expression::func_name[Expression::FUNC_MAX] = {
	"sin",
	"cos",
	"tan",
	"sinh",
	"cosh",
	"tanh",
	"asin",
	"acos",
	"atan",
	"atan2",
	"sqrt",
	"fmod",
	"fposmod",
	"posmod",
	"floor",
	"ceil",
	"round",
	"abs",
	"sign",
	"pow",
	"log",
	"exp",
	"is_nan",
	"is_inf",
	"ease",
	"decimals",
	"step_decimals",
	"stepify",
	"lerp",
	"lerp_angle",
	"inverse_lerp",
	"range_lerp",
	"smoothstep",
	"move_toward",
	"dectime",
	"randomize",
	"randi",
	"randf",
	"rand_range",
	"seed",
	"rand_seed",
	"deg2rad",
	"rad2deg",
	"linear2db",
	"db2linear",
	"polar2cartesian",
	"cartesian2polar",
	"wrapi",
	"wrapf",
	"max",
	"min",
	"clamp",
	"nearest_po2",
	"weakref",
	"funcref",
	"convert",
	"typeof",
	"type_exists",
	"char",
	"ord",
	"str",
	"print",
	"printerr",
	"printraw",
	"var2str",
	"str2var",
	"var2bytes",
	"bytes2var",
	"color_named",
};

const int Expression::func_arg_count[Expression::FUNC_MAX] = {
	1, 1, 1, 1, 1, 1, 1, 1, 1, 2, // sin .. atan2
	1, 2, 2, 2, 1, 1, 1, 1, 1, 2, // sqrt .. pow
	1, 1, 1, 1, 2, 1, 1, 2, 3, 3, // log .. lerp_angle
	3, 5, 3, 3, 3, 0, 0, 0, 2, 1, // inverse_lerp .. seed
	1, 1, 1, 1, 1, 2, 2, 3, 3, 2, // rand_seed .. max
	2, 3, 1, 1, 2, 2, 1, 1, 1, 1, // min .. ord
	1, 1, 1, 1, 1, 1, 2, 2, 2, // str .. color_named
};

int Expression::find_func(const String &p_name) {
	for (int i = 0; i < FUNC_MAX; i++) {
		if (p_name == func_name[i]) {
			return i;
		}
	}
	return -1;
}

namespace {

// Functions that apply one C library function to numbers.
struct UnaryMath {
	int func;
	double (*apply)(double);
};
const UnaryMath unary_math[] = {
	{ MATH_SIN, [](double x) { return std::sin(x); } },
	{ MATH_COS, [](double x) { return std::cos(x); } },
	{ MATH_TAN, [](double x) { return std::tan(x); } },
	{ MATH_SINH, [](double x) { return std::sinh(x); } },
	{ MATH_COSH, [](double x) { return std::cosh(x); } },
	{ MATH_TANH, [](double x) { return std::tanh(x); } },
	{ MATH_ASIN, [](double x) { return std::asin(x); } },
	{ MATH_ACOS, [](double x) { return std::acos(x); } },
	{ MATH_ATAN, [](double x) { return std::atan(x); } },
	{ MATH_SQRT, [](double x) { return std::sqrt(x); } },
	{ MATH_FLOOR, [](double x) { return std::floor(x); } },
	{ MATH_CEIL, [](double x) { return std::ceil(x); } },
	{ MATH_LOG, [](double x) { return std::log(x); } },
	{ MATH_EXP, [](double x) { return std::exp(x); } },
	{ MATH_ROUND, [](double x) { return x >= 0 ? std::floor(x + 0.5) : -std::floor(0.5 - x); } },
	{ MATH_DEG2RAD, [](double x) { return x * Math_PI / 180.0; } },
	{ MATH_RAD2DEG, [](double x) { return x * 180.0 / Math_PI; } },
	{ MATH_LINEAR2DB, [](double x) { return std::log(x) * 8.685889638065037; } },
	{ MATH_DB2LINEAR, [](double x) { return std::exp(x * 0.11512925464970228); } },
};

struct BinaryMath {
	int func;
	double (*apply)(double, double);
};
const BinaryMath binary_math[] = {
	{ MATH_ATAN2, [](double y, double x) { return std::atan2(y, x); } },
	{ MATH_FMOD, [](double a, double b) { return std::fmod(a, b); } },
	{ MATH_POW, [](double a, double b) { return std::pow(a, b); } },
	{ MATH_FPOSMOD, [](double a, double b) { return Math::fposmod(a, b); } },
	{ MATH_EASE, [](double x, double c) { return Math::ease(x, c); } },
	{ MATH_STEPIFY, [](double v, double step) { return Math::stepify(v, step); } },
	{ MATH_RANDOM, [](double from, double to) { return Math::random(from, to); } },
};

struct TernaryMath {
	int func;
	double (*apply)(double, double, double);
};
const TernaryMath ternary_math[] = {
	{ MATH_LERP, [](double a, double b, double c) { return a + (b - a) * c; } },
	{ MATH_LERP_ANGLE, [](double a, double b, double c) { return Math::lerp_angle(a, b, c); } },
	{ MATH_INVERSE_LERP, [](double a, double b, double c) { return (c - a) / (b - a); } },
	{ MATH_SMOOTHSTEP, [](double a, double b, double c) { return Math::smoothstep(a, b, c); } },
	{ MATH_MOVE_TOWARD, [](double a, double b, double c) { return Math::move_toward(a, b, c); } },
	{ MATH_DECTIME, [](double a, double b, double c) { return Math::dectime(a, b, c); } },
	{ MATH_WRAPF, [](double a, double b, double c) { return Math::wrapf(a, b, c); } },
};

// The remainder of two integers, truncating; false with the error text for
// the two divisions the hardware traps on.
template <class T>
bool checked_rem(T p_a, T p_b, T &r_rem, String &r_error_str) {
	if (p_b == 0) {
		r_error_str = RTR("Modulo by zero.");
		return false;
	}
	if (p_b == -1) {
		if (p_a == std::numeric_limits<T>::min()) {
			r_error_str = RTR("Modulo of the smallest integer by -1 overflows.");
			return false;
		}
		r_rem = 0;
		return true;
	}
	r_rem = p_a % p_b;
	return true;
}

// Two's complement arithmetic without the undefined overflow of int64_t.
int64_t wrap_add(int64_t p_a, int64_t p_b) {
	return (int64_t)((uint64_t)p_a + (uint64_t)p_b);
}
int64_t wrap_sub(int64_t p_a, int64_t p_b) {
	return (int64_t)((uint64_t)p_a - (uint64_t)p_b);
}

// max, min and clamp: ints stay ints, anything else is compared as 32-bit floats.
Variant pick_number(int p_func, const Variant **p_args) {
	bool all_int = true;
	for (int i = 0; i < Expression::func_arg_count[p_func]; i++) {
		all_int = all_int && p_args[i]->get_type() == Variant::INT;
	}
	if (all_int) {
		int64_t a = *p_args[0], b = *p_args[1];
		if (p_func == LOGIC_MAX) {
			return MAX(a, b);
		} else if (p_func == LOGIC_MIN) {
			return MIN(a, b);
		}
		int64_t c = *p_args[2];
		return a < b ? b : (a > c ? c : a);
	}
	float a = *p_args[0], b = *p_args[1];
	if (p_func == LOGIC_MAX) {
		return MAX(a, b);
	} else if (p_func == LOGIC_MIN) {
		return MIN(a, b);
	}
	float c = *p_args[2];
	return a < b ? b : (a > c ? c : a);
}

} // namespace

void Expression::exec_func(int p_func, const Variant **p_args, Variant &r_ret, Variant::CallError &r_error, String &r_error_str, bool p_allow_objects) {
	r_error.error = Variant::CallError::CALL_OK;
	if (p_func < 0 || p_func >= FUNC_MAX) {
		return;
	}

	auto fail = [&](int p_arg, Variant::Type p_expected) {
		r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
		r_error.arg_index = p_arg;
		r_error.expected_type = p_expected;
	};
	// Checks that the first p_count arguments are numbers, in order.
	auto numbers = [&](int p_count) {
		for (int i = 0; i < p_count; i++) {
			if (!p_args[i]->is_num()) {
				fail(i, Variant::REAL);
				return false;
			}
		}
		return true;
	};

	for (const UnaryMath &m : unary_math) {
		if (m.func == p_func) {
			if (numbers(1)) {
				r_ret = m.apply(*p_args[0]);
			}
			return;
		}
	}
	for (const BinaryMath &m : binary_math) {
		if (m.func == p_func) {
			if (numbers(2)) {
				r_ret = m.apply(*p_args[0], *p_args[1]);
			}
			return;
		}
	}
	for (const TernaryMath &m : ternary_math) {
		if (m.func == p_func) {
			if (numbers(3)) {
				r_ret = m.apply(*p_args[0], *p_args[1], *p_args[2]);
			}
			return;
		}
	}

	switch (p_func) {
		case MATH_POSMOD: {
			if (!numbers(2)) {
				return;
			}
			int a = *p_args[0];
			int b = *p_args[1];
			int r;
			if (!checked_rem(a, b, r, r_error_str)) {
				fail(1, Variant::INT);
				return;
			}
			if ((r < 0 && b > 0) || (r > 0 && b < 0)) {
				r += b;
			}
			r_ret = r;
		} break;
		case MATH_ABS: {
			if (p_args[0]->get_type() == Variant::INT) {
				r_ret = Math::abs(int64_t(*p_args[0]));
			} else if (p_args[0]->get_type() == Variant::REAL) {
				r_ret = Math::abs(float(*p_args[0]));
			} else {
				fail(0, Variant::REAL);
			}
		} break;
		case MATH_SIGN: {
			if (p_args[0]->get_type() == Variant::INT) {
				int64_t i = *p_args[0];
				r_ret = i < 0 ? -1 : (i > 0 ? 1 : 0);
			} else if (p_args[0]->get_type() == Variant::REAL) {
				float f = *p_args[0];
				r_ret = f < 0 ? -1.0 : (f > 0 ? 1.0 : 0.0);
			} else {
				fail(0, Variant::REAL);
			}
		} break;
		case MATH_ISNAN: {
			if (numbers(1)) {
				r_ret = std::isnan(double(*p_args[0]));
			}
		} break;
		case MATH_ISINF: {
			if (numbers(1)) {
				r_ret = std::fabs(double(*p_args[0])) > DBL_MAX;
			}
		} break;
		case MATH_DECIMALS:
		case MATH_STEP_DECIMALS: {
			if (numbers(1)) {
				r_ret = Math::step_decimals(*p_args[0]);
			}
		} break;
		case MATH_RANGE_LERP: {
			if (numbers(5)) {
				r_ret = Math::range_lerp(*p_args[0], *p_args[1], *p_args[2], *p_args[3], *p_args[4]);
			}
		} break;
		case MATH_RANDOMIZE: {
			Math::randomize();
		} break;
		case MATH_RAND: {
			r_ret = (int64_t)Math::rand();
		} break;
		case MATH_RANDF: {
			r_ret = Math::randf();
		} break;
		case MATH_SEED: {
			if (numbers(1)) {
				Math::seed(uint64_t(*p_args[0]));
			}
		} break;
		case MATH_RANDSEED: {
			if (!numbers(1)) {
				return;
			}
			uint64_t seed = *p_args[0];
			int ret = (int)Math::rand_from_seed(&seed);
			Array reta;
			reta.push_back(ret);
			reta.push_back((int64_t)seed);
			r_ret = reta;
		} break;
		case MATH_POLAR2CARTESIAN: {
			if (numbers(2)) {
				double r = *p_args[0];
				double th = *p_args[1];
				r_ret = Vector2(r * ::cos(th), r * ::sin(th));
			}
		} break;
		case MATH_CARTESIAN2POLAR: {
			if (numbers(2)) {
				double x = *p_args[0];
				double y = *p_args[1];
				r_ret = Vector2(::sqrt(x * x + y * y), ::atan2(y, x));
			}
		} break;
		case MATH_WRAP: {
			if (!numbers(3)) {
				return;
			}
			int64_t value = *p_args[0];
			int64_t min = *p_args[1];
			int64_t range = wrap_sub(*p_args[2], min);
			if (range == 0) {
				r_ret = min;
				return;
			}
			int64_t rem;
			if (!checked_rem(wrap_sub(value, min), range, rem, r_error_str)) {
				fail(0, Variant::INT);
				return;
			}
			checked_rem(wrap_add(rem, range), range, rem, r_error_str);
			r_ret = wrap_add(min, rem);
		} break;
		case LOGIC_MAX:
		case LOGIC_MIN:
		case LOGIC_CLAMP: {
			if (numbers(func_arg_count[p_func])) {
				r_ret = pick_number(p_func, p_args);
			}
		} break;
		case LOGIC_NEAREST_PO2: {
			if (numbers(1)) {
				r_ret = (int64_t)Math::nearest_power_of_2(uint32_t(*p_args[0]));
			}
		} break;
		case OBJ_WEAKREF: {
			if (p_args[0]->get_type() != Variant::OBJECT) {
				fail(0, Variant::OBJECT);
				return;
			}
			Object *obj = *p_args[0];
			if (!obj || p_args[0]->is_invalid_object()) {
				return; // no object: no result
			}
			Ref<WeakRef> wref = memnew(WeakRef);
			wref->set_obj(obj);
			r_ret = wref;
		} break;
		case FUNC_FUNCREF: {
			if (p_args[0]->get_type() != Variant::OBJECT) {
				fail(0, Variant::OBJECT);
				return;
			}
			if (p_args[1]->get_type() != Variant::STRING && p_args[1]->get_type() != Variant::NODE_PATH) {
				fail(1, Variant::STRING);
				return;
			}
			Ref<FuncRef> fr = memnew(FuncRef);
			fr->set_instance(*p_args[0]);
			fr->set_function(*p_args[1]);
			r_ret = fr;
		} break;
		case TYPE_CONVERT: {
			if (!p_args[1]->is_num()) {
				fail(1, Variant::INT);
				return;
			}
			int type = *p_args[1];
			if (type < 0 || type >= Variant::VARIANT_MAX) {
				r_error_str = RTR("Invalid type argument to convert(), use TYPE_* constants.");
				fail(0, Variant::INT);
				return;
			}
			r_ret = ExpressionValueCalls::construct(Variant::Type(type), p_args, 1, r_error, true);
		} break;
		case TYPE_OF: {
			r_ret = p_args[0]->get_type();
		} break;
		case TYPE_EXISTS: {
			r_ret = ClassDB::class_exists(*p_args[0]);
		} break;
		case TEXT_CHAR: {
			CharType result[2] = { (CharType)uint32_t(*p_args[0]), 0 };
			r_ret = String(result);
		} break;
		case TEXT_ORD: {
			if (p_args[0]->get_type() != Variant::STRING) {
				fail(0, Variant::STRING);
				return;
			}
			String str = *p_args[0];
			if (str.length() != 1) {
				r_error_str = RTR("Expected a string of length 1 (a character).");
				fail(0, Variant::STRING);
				return;
			}
			r_ret = (int64_t)str[0];
		} break;
		case TEXT_STR: {
			r_ret = String(*p_args[0]);
		} break;
		case TEXT_PRINT: {
			print_line(String(*p_args[0]));
		} break;
		case TEXT_PRINTERR: {
			print_error(String(*p_args[0]));
		} break;
		case TEXT_PRINTRAW: {
			OSCore::get_singleton()->print("%s", String(*p_args[0]).utf8().get_data());
		} break;
		case VAR_TO_STR: {
			String vars;
			VariantWriter::write_to_string(*p_args[0], vars);
			r_ret = vars;
		} break;
		case STR_TO_VAR: {
			if (p_args[0]->get_type() != Variant::STRING) {
				fail(0, Variant::STRING);
				return;
			}
			VariantParser::StreamString ss;
			ss.text = *p_args[0];
			VariantParser::ResourceParser permissions;
			permissions.allow_objects = p_allow_objects;
			String errs;
			int line = 1;
			Variant value;
			Error err = VariantParser::parse(&ss, value, errs, line, &permissions);
			if (err != OK) {
				fail(0, Variant::STRING);
				r_ret = "Parse error at line " + itos(line) + ": " + errs;
				return;
			}
			r_ret = value;
		} break;
		case VAR_TO_BYTES: {
			bool full_objects = *p_args[1];
			int len;
			Error err = ExpressionValueBytes::encode(*p_args[0], nullptr, len, full_objects);
			if (err != OK) {
				r_error_str = "Unexpected error encoding variable to bytes, likely unserializable type found (Object or RID).";
				fail(0, Variant::NIL);
				return;
			}
			PoolByteArray barr;
			barr.resize(len);
			{
				PoolByteArray::Write w = barr.write();
				ExpressionValueBytes::encode(*p_args[0], w.ptr(), len, full_objects);
			}
			r_ret = barr;
		} break;
		case BYTES_TO_VAR: {
			if (p_args[0]->get_type() != Variant::POOL_BYTE_ARRAY) {
				fail(0, Variant::POOL_BYTE_ARRAY);
				return;
			}
			PoolByteArray varr = *p_args[0];
			// Objects are built only for a caller that trusts its text.
			bool allow_objects = bool(*p_args[1]) && p_allow_objects;
			Variant ret;
			{
				PoolByteArray::Read r = varr.read();
				Error err = ExpressionValueBytes::decode(ret, r.ptr(), varr.size(), nullptr, allow_objects);
				if (err != OK) {
					r_error_str = RTR("Not enough bytes for decoding bytes, or invalid format.");
					fail(0, Variant::POOL_BYTE_ARRAY);
					return;
				}
			}
			r_ret = ret;
		} break;
		case COLORN: {
			if (!p_args[1]->is_num()) {
				fail(1, Variant::REAL);
				return;
			}
			Color color = Color::named(*p_args[0]);
			color.a = *p_args[1];
			r_ret = String(color);
		} break;
		default:
			break;
	}
}
