#include "modules/qvscript/qvscript_functions.h"

#include "core/base/error_macros.h"

#include <atomic>
#include <cstring>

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
	ERR_FAIL_INDEX_V(p_func, FUNC_MAX, String());
	return func_names[p_func];
}

const char *QVScriptFunctions::get_func_name_text(Function p_func) {
	return func_names[p_func];
}

// ---------------------------------------------------------------------------
// Computing the pure built-ins (the built-ins that act on the engine are in
// qvscript_functions_engine.cpp).

#include "core/math/color.h"
#include "core/math/math_funcs.h"
#include "core/math/vector2.h"
#include "core/object/class_db.h"

#include <cmath>

typedef QVScriptFunctions Fns;

bool QVScriptFunctions::is_constant_foldable(Function p_func) {
	switch (p_func) {
		case MATH_ISEQUALAPPROX:
		case MATH_ISZEROAPPROX:
		case MATH_LERP_ANGLE:
			return false;
		default:
			break;
	}
	if (p_func <= LOGIC_NEAREST_PO2) {
		return !(p_func >= MATH_RANDOMIZE && p_func <= MATH_RANDSEED);
	}
	switch (p_func) {
		case TYPE_CONVERT:
		case TYPE_OF:
		case TYPE_EXISTS:
		case TEXT_CHAR:
		case TEXT_ORD:
		case TEXT_STR:
		case COLOR8:
		case LEN:
			return true;
		default:
			return false;
	}
}

// The argument count of a fixed-count pure built-in, -1 for the others.
static int _fixed_count(Fns::Function p_func) {
	switch (p_func) {
		case Fns::MATH_ATAN2:
		case Fns::MATH_FMOD:
		case Fns::MATH_FPOSMOD:
		case Fns::MATH_POSMOD:
		case Fns::MATH_POW:
		case Fns::MATH_ISEQUALAPPROX:
		case Fns::MATH_EASE:
		case Fns::MATH_STEPIFY:
		case Fns::MATH_POLAR2CARTESIAN:
		case Fns::MATH_CARTESIAN2POLAR:
		case Fns::LOGIC_MAX:
		case Fns::LOGIC_MIN:
		case Fns::TYPE_CONVERT:
			return 2;
		case Fns::MATH_LERP:
		case Fns::MATH_LERP_ANGLE:
		case Fns::MATH_INVERSE_LERP:
		case Fns::MATH_SMOOTHSTEP:
		case Fns::MATH_MOVE_TOWARD:
		case Fns::MATH_DECTIME:
		case Fns::MATH_WRAP:
		case Fns::MATH_WRAPF:
		case Fns::LOGIC_CLAMP:
			return 3;
		case Fns::MATH_RANGE_LERP:
			return 5;
		case Fns::TEXT_STR:
		case Fns::COLOR8:
			return -1;
		default:
			return 1;
	}
}

// decimals is step_decimals under its old name: the first call of the
// process says so, later ones say nothing.
static void _warn_decimals_deprecated() {
	static std::atomic<bool> warning_shown(false);
	if (!warning_shown.exchange(true)) {
		_err_print_error("call", __FILE__, __LINE__, "This method has been deprecated and will be removed in the future.", "QVScript method 'decimals' is deprecated and has been renamed to 'step_decimals', please update your code accordingly.", ERROR_TYPE_WARNING);
	}
}

// One-argument math on reals: the function by number.
static bool _unary_real(Fns::Function p_func, double x, Variant &r_ret) {
	switch (p_func) {
		case Fns::MATH_SIN: r_ret = std::sin(x); return true;
		case Fns::MATH_COS: r_ret = std::cos(x); return true;
		case Fns::MATH_TAN: r_ret = std::tan(x); return true;
		case Fns::MATH_SINH: r_ret = std::sinh(x); return true;
		case Fns::MATH_COSH: r_ret = std::cosh(x); return true;
		case Fns::MATH_TANH: r_ret = std::tanh(x); return true;
		case Fns::MATH_ASIN: r_ret = std::asin(x); return true;
		case Fns::MATH_ACOS: r_ret = std::acos(x); return true;
		case Fns::MATH_ATAN: r_ret = std::atan(x); return true;
		case Fns::MATH_SQRT: r_ret = std::sqrt(x); return true;
		case Fns::MATH_FLOOR: r_ret = std::floor(x); return true;
		case Fns::MATH_CEIL: r_ret = std::ceil(x); return true;
		case Fns::MATH_ROUND: r_ret = Math::round(x); return true;
		case Fns::MATH_LOG: r_ret = std::log(x); return true;
		case Fns::MATH_EXP: r_ret = std::exp(x); return true;
		case Fns::MATH_ISNAN: r_ret = std::isnan(x); return true;
		case Fns::MATH_ISINF: r_ret = std::fabs(x) > 1.7976931348623157e+308; return true;
		case Fns::MATH_ISZEROAPPROX: r_ret = std::fabs(float(x)) < 1e-05f; return true;
		case Fns::MATH_DECIMALS:
			r_ret = Math::step_decimals(x);
			_warn_decimals_deprecated();
			return true;
		case Fns::MATH_STEP_DECIMALS: r_ret = Math::step_decimals(x); return true;
		case Fns::MATH_DEG2RAD: r_ret = Math::deg2rad(x); return true;
		case Fns::MATH_RAD2DEG: r_ret = Math::rad2deg(x); return true;
		case Fns::MATH_LINEAR2DB: r_ret = Math::linear2db(x); return true;
		case Fns::MATH_DB2LINEAR: r_ret = Math::db2linear(x); return true;
		default: return false;
	}
}

static bool _is_equal_approx(float a, float b) {
	if (a == b) {
		return true;
	}
	float tolerance = float(std::fabs(a) * 1e-05);
	if (tolerance < 1e-05f) {
		tolerance = 1e-05f;
	}
	return std::fabs(a - b) < tolerance;
}

static void _invalid(Variant::CallError &r_error, int p_arg, Variant::Type p_expected, Variant &r_ret) {
	r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
	r_error.arg_index = p_arg;
	r_error.expected_type = p_expected;
	r_ret = Variant();
}

// Two or more arguments, each computed from its reals (or ints).
static bool _multi(Fns::Function p_func, const Variant **a, Variant &r_ret) {
	switch (p_func) {
		case Fns::MATH_ATAN2: r_ret = std::atan2(double(*a[0]), double(*a[1])); return true;
		case Fns::MATH_FMOD: r_ret = std::fmod(double(*a[0]), double(*a[1])); return true;
		case Fns::MATH_FPOSMOD: r_ret = Math::fposmod(double(*a[0]), double(*a[1])); return true;
		case Fns::MATH_POSMOD: r_ret = Math::posmod(int(*a[0]), int(*a[1])); return true;
		case Fns::MATH_POW: r_ret = std::pow(double(*a[0]), double(*a[1])); return true;
		case Fns::MATH_ISEQUALAPPROX: r_ret = _is_equal_approx(float(*a[0]), float(*a[1])); return true;
		case Fns::MATH_EASE: r_ret = Math::ease(double(*a[0]), double(*a[1])); return true;
		case Fns::MATH_STEPIFY: r_ret = Math::stepify(double(*a[0]), double(*a[1])); return true;
		case Fns::MATH_LERP_ANGLE: {
			double from = *a[0], to = *a[1], w = *a[2];
			double d = std::fmod(to - from, Math_TAU);
			r_ret = from + (std::fmod(2.0 * d, Math_TAU) - d) * w;
			return true;
		}
		case Fns::MATH_INVERSE_LERP: r_ret = Math::inverse_lerp(*a[0], *a[1], *a[2]); return true;
		case Fns::MATH_RANGE_LERP: r_ret = Math::range_lerp(*a[0], *a[1], *a[2], *a[3], *a[4]); return true;
		case Fns::MATH_SMOOTHSTEP: {
			double from = *a[0], to = *a[1], s = *a[2];
			if (_is_equal_approx(float(from), float(to))) {
				r_ret = from;
				return true;
			}
			double t = (s - from) / (to - from);
			r_ret = t < 0 ? 0.0 : (t > 1 ? 1.0 : t * t * (3 - 2 * t));
			return true;
		}
		case Fns::MATH_MOVE_TOWARD: r_ret = Math::move_toward(*a[0], *a[1], *a[2]); return true;
		case Fns::MATH_DECTIME: {
			double value = *a[0];
			double v = std::fabs(value) - double(*a[1]) * double(*a[2]);
			r_ret = v < 0 ? std::copysign(0.0, value) : (value < 0 ? -v : v);
			return true;
		}
		case Fns::MATH_POLAR2CARTESIAN: {
			double r = *a[0], th = *a[1];
			r_ret = Vector2(r * std::cos(th), r * std::sin(th));
			return true;
		}
		case Fns::MATH_CARTESIAN2POLAR: {
			double x = *a[0], y = *a[1];
			r_ret = Vector2(std::sqrt(x * x + y * y), std::atan2(y, x));
			return true;
		}
		case Fns::MATH_WRAP: {
			int64_t value = *a[0], mn = *a[1], mx = *a[2];
			int64_t range = int64_t(uint64_t(mx) - uint64_t(mn));
			if (range == 0 || range == -1) {
				r_ret = range == 0 ? mn : mn; // x % -1 is 0 for every x
				return true;
			}
			r_ret = mn + ((value - mn) % range + range) % range;
			return true;
		}
		case Fns::MATH_WRAPF: {
			double value = *a[0], mn = *a[1], mx = *a[2];
			double range = mx - mn;
			r_ret = std::fabs(float(range)) < 1e-05f ? mn : value - range * std::floor((value - mn) / range);
			return true;
		}
		default: return false;
	}
}

static bool _both_int(const Variant **a, int n) {
	for (int i = 0; i < n; i++) {
		if (a[i]->get_type() != Variant::INT) {
			return false;
		}
	}
	return true;
}

static void _logic(Fns::Function p_func, const Variant **a, Variant &r_ret) {
	if (p_func == Fns::LOGIC_CLAMP) {
		if (_both_int(a, 3)) {
			int64_t v = *a[0], lo = *a[1], hi = *a[2];
			r_ret = v < lo ? lo : (v > hi ? hi : v);
		} else {
			float v = *a[0], lo = *a[1], hi = *a[2];
			r_ret = lo > v ? lo : (hi < v ? hi : v);
		}
		return;
	}
	bool is_max = p_func == Fns::LOGIC_MAX;
	if (_both_int(a, 2)) {
		int64_t x = *a[0], y = *a[1];
		r_ret = is_max ? (x > y ? x : y) : (x < y ? x : y);
	} else {
		float x = *a[0], y = *a[1];
		r_ret = is_max ? (x > y ? x : y) : (x < y ? x : y);
	}
}

static void _text_and_types(Fns::Function p_func, const Variant **a, int p_count, Variant &r_ret, Variant::CallError &r_error) {
	switch (p_func) {
		case Fns::TYPE_CONVERT: {
			int64_t type = *a[1];
			if (type < 0 || type >= Variant::VARIANT_MAX) {
				_invalid(r_error, 1, Variant::INT, r_ret);
				r_ret = "Invalid type argument to convert(), use TYPE_* constants.";
				return;
			}
			r_ret = Variant::construct(Variant::Type(type), a, 1, r_error, true);
			return;
		}
		case Fns::TYPE_OF: r_ret = int64_t(a[0]->get_type()); return;
		case Fns::TYPE_EXISTS: r_ret = ClassDB::class_exists(StringName(String(*a[0]))); return;
		case Fns::TEXT_CHAR: {
			uint32_t code = uint32_t(int64_t(*a[0]));
			String s;
			if (code) {
				s += CharType(code);
			}
			r_ret = s;
			return;
		}
		case Fns::TEXT_ORD: {
			if (a[0]->get_type() != Variant::STRING) {
				_invalid(r_error, 0, Variant::STRING, r_ret);
				return;
			}
			String s = *a[0];
			if (s.length() != 1) {
				_invalid(r_error, 0, Variant::STRING, r_ret);
				r_ret = "Expected a string of length 1 (a character).";
				return;
			}
			r_ret = int64_t(s[0]);
			return;
		}
		case Fns::TEXT_STR: {
			String s;
			for (int i = 0; i < p_count; i++) {
				s += String(*a[i]);
			}
			r_ret = s;
			return;
		}
		case Fns::COLOR8: {
			float alpha = p_count == 4 ? float(*a[3]) / 255.0f : 1.0f;
			r_ret = Color(float(*a[0]) / 255.0f, float(*a[1]) / 255.0f, float(*a[2]) / 255.0f, alpha);
			return;
		}
		case Fns::LEN: {
			Variant::Type t = a[0]->get_type();
			if (t == Variant::STRING) {
				r_ret = int64_t(String(*a[0]).length());
			} else if (t == Variant::DICTIONARY || t == Variant::ARRAY || t >= Variant::POOL_BYTE_ARRAY) {
				Variant container = *a[0];
				Variant size = container.call("size", nullptr, 0, r_error);
				r_ret = r_error.error == Variant::CallError::CALL_OK ? size : Variant();
			} else {
				_invalid(r_error, 0, Variant::OBJECT, r_ret);
				r_ret = "Object can't provide a length.";
			}
			return;
		}
		default:
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return;
	}
}

void QVScriptFunctions::call(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	if ((unsigned)p_func > (unsigned)FUNC_MAX) {
		return; // no number a script or a tokenised file can give
	}
	if (p_func == FUNC_MAX) {
		ERR_FAIL();
	}
	if (_is_engine_function(p_func)) {
		_call_engine(p_func, p_args, p_arg_count, r_ret, r_error);
		return;
	}
	int needed = _fixed_count(p_func);
	if (p_func == TEXT_STR || p_func == COLOR8) {
		int least = p_func == TEXT_STR ? 1 : 3;
		if (p_arg_count < least) {
			r_error.error = Variant::CallError::CALL_TOO_FEW_ARGUMENTS;
			r_error.arg_index = least;
			r_ret = Variant();
			return;
		}
		if (p_func == COLOR8 && p_arg_count > 4) {
			r_error.error = Variant::CallError::CALL_TOO_MANY_ARGUMENTS;
			r_error.arg_index = 4;
			r_ret = Variant();
			return;
		}
	} else if (p_arg_count < needed) {
		// The count is checked here, not left to reading past the arguments.
		r_error.error = Variant::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.arg_index = needed;
		r_ret = Variant();
		return;
	}
	const Variant &x = *p_args[0];
	switch (p_func) {
		case MATH_ABS:
		case MATH_SIGN:
			if (x.get_type() == Variant::INT) {
				int64_t i = x;
				r_ret = p_func == MATH_ABS ? Math::abs(i) : int64_t(i < 0 ? -1 : (i > 0 ? 1 : 0));
			} else if (x.get_type() == Variant::REAL) {
				double d = x;
				float f = d;
				r_ret = p_func == MATH_ABS ? std::fabs(d) : double(f < 0 ? -1.0f : (f > 0 ? 1.0f : 0.0f));
			} else {
				_invalid(r_error, 0, Variant::REAL, r_ret);
			}
			return;
		case MATH_LERP: {
			double w = *p_args[2];
			Variant::Type t = p_args[0]->get_type();
			if (t == p_args[1]->get_type() && (t == Variant::VECTOR2 || t == Variant::VECTOR3 || t == Variant::COLOR)) {
				r_ret = Variant::evaluate(Variant::OP_ADD, *p_args[0], Variant::evaluate(Variant::OP_MULTIPLY, Variant::evaluate(Variant::OP_SUBTRACT, *p_args[1], *p_args[0]), float(w)));
			} else {
				double from = *p_args[0], to = *p_args[1];
				r_ret = from + (to - from) * w;
			}
			return;
		}
		case LOGIC_MAX:
		case LOGIC_MIN:
		case LOGIC_CLAMP:
			_logic(p_func, p_args, r_ret);
			return;
		case LOGIC_NEAREST_PO2: {
			uint32_t u = uint32_t(int64_t(x));
			if (u == 0) {
				r_ret = int64_t(0);
				return;
			}
			u--;
			u |= u >> 1;
			u |= u >> 2;
			u |= u >> 4;
			u |= u >> 8;
			u |= u >> 16;
			r_ret = int64_t(uint32_t(u + 1));
			return;
		}
		default:
			break;
	}
	if (needed == 1 && _unary_real(p_func, double(x), r_ret)) {
		return;
	}
	if (_multi(p_func, p_args, r_ret)) {
		return;
	}
	_text_and_types(p_func, p_args, p_arg_count, r_ret, r_error);
}
