/*
 * Holds the table of the expression functions, which gives each one its name, argument count and,
 * for most rows, its code. call_shared runs a row that has code and returns false for an override
 * row, which the caller must then compute. It checks the arguments of the plain numeric rows
 * itself, while the other runners look at their own. A row's position is the function's number, so
 * the order of the rows has to match the Func enum. Only failures are written to the call error,
 * so the caller sets CALL_OK beforehand, as exec_func does.
 */
#include "core/classes/expression_builtins_table.h"

#include "core/base/os_core.h"
#include "core/math/math_funcs.h"
#include "core/variant/variant_types.h"
#include "core/string/print_string.h"
#include "core/variant/variant_writer.h"

#include <cfloat>
#include <cmath>

namespace {

// A runner that rejects an argument sets r_error and leaves r_ret alone; one without a result,
// such as print, leaves r_ret alone too.
typedef void (*SharedFuncRunner)(const Variant **p_args, Variant &r_ret, Variant::CallError &r_error);

// At most one of the four is set: a function of one, two or three numbers
// (checked before it runs), or one that looks at its arguments itself.
// None set: an override row.
struct Row {
	const char *name;
	int args; // exact argument count; the unary, binary and ternary rows take 1, 2 and 3
	double (*unary)(double);
	double (*binary)(double, double);
	double (*ternary)(double, double, double);
	SharedFuncRunner other;
};

// Each numeric helper sets the count together with the matching pointer, so the count in the table
// agrees with the number of values call_shared reads. The lambdas in the rows convert to plain
// function pointers because they capture nothing.
constexpr Row unary(const char *p_name, double (*p_func)(double)) {
	return { p_name, 1, p_func, nullptr, nullptr, nullptr };
}
constexpr Row binary(const char *p_name, double (*p_func)(double, double)) {
	return { p_name, 2, nullptr, p_func, nullptr, nullptr };
}
constexpr Row ternary(const char *p_name, double (*p_func)(double, double, double)) {
	return { p_name, 3, nullptr, nullptr, p_func, nullptr };
}
// p_args must equal the number of values the runner reads; nothing compares the two.
constexpr Row shared(const char *p_name, int p_args, SharedFuncRunner p_func) {
	return { p_name, p_args, nullptr, nullptr, nullptr, p_func };
}
// Named and counted here, computed by each user.
constexpr Row override_row(const char *p_name, int p_args) {
	return { p_name, p_args, nullptr, nullptr, nullptr, nullptr };
}

// max, min and clamp: ints stay ints, anything else is compared as 32-bit floats.
Variant shared_pick(int p_count, const Variant **p_args, bool p_max) {
	// One argument that is not an int moves the whole comparison to floats: max(2, 3) is the int
	// 3, max(2, 3.5) is the real 3.5.
	bool all_int = true;
	for (int i = 0; i < p_count; i++) {
		all_int = all_int && p_args[i]->get_type() == Variant::INT;
	}
	if (all_int) {
		int64_t a = *p_args[0], b = *p_args[1];
		if (p_count == 2) {
			return p_max ? MAX(a, b) : MIN(a, b);
		}
		// Three arguments always mean clamp, whatever p_max says. The lower bound is tested first,
		// so with crossed bounds clamp(1, 5, 3) gives 5 and clamp(7, 5, 3) gives 3.
		int64_t c = *p_args[2];
		return a < b ? b : (a > c ? c : a);
	}
	float a = *p_args[0], b = *p_args[1];
	if (p_count == 2) {
		return p_max ? MAX(a, b) : MIN(a, b);
	}
	float c = *p_args[2];
	// A NaN value fails both comparisons and comes back unchanged.
	return a < b ? b : (a > c ? c : a);
}

const Row rows[] = {
	unary("sin", [](double x) { return std::sin(x); }),
	unary("cos", [](double x) { return std::cos(x); }),
	unary("tan", [](double x) { return std::tan(x); }),
	unary("sinh", [](double x) { return std::sinh(x); }),
	unary("cosh", [](double x) { return std::cosh(x); }),
	unary("tanh", [](double x) { return std::tanh(x); }),
	unary("asin", [](double x) { return std::asin(x); }),
	unary("acos", [](double x) { return std::acos(x); }),
	unary("atan", [](double x) { return std::atan(x); }),
	binary("atan2", [](double y, double x) { return std::atan2(y, x); }),
	unary("sqrt", [](double x) { return std::sqrt(x); }),
	binary("fmod", [](double a, double b) { return std::fmod(a, b); }),
	// No "+ 0": a remainder of -0 stays -0 here, as fmod gives it.
	binary("fposmod", [](double a, double b) {
		// The remainder has the sign of a; adding b when the signs differ gives it the sign of b.
		// For (-1, 3) r is -1 and the result 2; for (1, -3) r is 1 and the result -2.
		const double r = Math::fmod(a, b);
		return (r < 0 && b > 0) || (r > 0 && b < 0) ? r + b : r;
	}),
	override_row("posmod", 2),
	unary("floor", [](double x) { return std::floor(x); }),
	unary("ceil", [](double x) { return std::ceil(x); }),
	unary("round", [](double x) { return x >= 0 ? std::floor(x + 0.5) : -std::floor(0.5 - x); }),
	shared("abs", 1, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 // The type is tested here because a unary row works in double and would turn an int into
		 // a real.
		 if (a[0]->get_type() == Variant::INT) {
			 r = Math::abs(int64_t(*a[0]));
		 } else if (a[0]->get_type() == Variant::REAL) {
			 r = Math::abs(float(*a[0]));
		 } else {
			 ExpressionBuiltins::refuse(e, 0, Variant::REAL);
		 }
	 }),
	shared("sign", 1, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (a[0]->get_type() == Variant::INT) {
			 int64_t i = *a[0];
			 r = int64_t(i < 0 ? -1 : (i > 0 ? 1 : 0));
		 } else if (a[0]->get_type() == Variant::REAL) {
			 float f = *a[0];
			 // The result keeps the kind of the argument: sign(-3) is the int -1, sign(-3.0) the
			 // real -1.0. NaN fails both tests and gives 0.0.
			 r = f < 0 ? -1.0 : (f > 0 ? 1.0 : 0.0);
		 } else {
			 ExpressionBuiltins::refuse(e, 0, Variant::REAL);
		 }
	 }),
	binary("pow", [](double a, double b) { return std::pow(a, b); }),
	unary("log", [](double x) { return std::log(x); }),
	unary("exp", [](double x) { return std::exp(x); }),
	shared("is_nan", 1, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionBuiltins::check_numbers(a, 1, e)) {
			 // Not a unary row, since those can only return a double and this result has to be a
			 // bool.
			 r = bool(std::isnan(double(*a[0])));
		 }
	 }),
	shared("is_inf", 1, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionBuiltins::check_numbers(a, 1, e)) {
			 // Only an infinity, of either sign, exceeds the largest finite double. NaN compares
			 // false and so gives false.
			 r = bool(std::fabs(double(*a[0])) > DBL_MAX);
		 }
	 }),
	binary("ease", [](double x, double c) { return Math::ease(x, c); }),
	shared("decimals", 1, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionBuiltins::check_numbers(a, 1, e)) {
			 r = int64_t(Math::step_decimals(*a[0]));
		 }
	 }),
	override_row("step_decimals", 1),
	binary("stepify", [](double v, double step) { return Math::stepify(v, step); }),
	ternary("lerp", [](double a, double b, double c) { return a + (b - a) * c; }),
	ternary("lerp_angle", [](double a, double b, double c) { return Math::lerp_angle(a, b, c); }),
	ternary("inverse_lerp", [](double a, double b, double c) { return (c - a) / (b - a); }),
	shared("range_lerp", 5, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionBuiltins::check_numbers(a, 5, e)) {
			 // Five arguments are more than the numeric rows can carry, so the runner checks and
			 // passes them itself.
			 r = Math::range_lerp(*a[0], *a[1], *a[2], *a[3], *a[4]);
		 }
	 }),
	override_row("smoothstep", 3),
	ternary("move_toward", [](double a, double b, double c) { return Math::move_toward(a, b, c); }),
	ternary("dectime", [](double a, double b, double c) { return Math::dectime(a, b, c); }),
	shared("randomize", 0, [](const Variant **, Variant &, Variant::CallError &) { Math::randomize(); }),
	shared("randi", 0, [](const Variant **, Variant &r, Variant::CallError &) { r = int64_t(Math::rand()); }),
	shared("randf", 0, [](const Variant **, Variant &r, Variant::CallError &) { r = Math::randf(); }),
	binary("rand_range", [](double from, double to) { return Math::random(from, to); }),
	override_row("seed", 1),
	override_row("rand_seed", 1),
	unary("deg2rad", [](double x) { return x * Math_PI / 180.0; }),
	unary("rad2deg", [](double x) { return x * 180.0 / Math_PI; }),
	unary("linear2db", [](double x) { return std::log(x) * 8.685889638065037; }),
	unary("db2linear", [](double x) { return std::exp(x * 0.11512925464970228); }),
	shared("polar2cartesian", 2, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionBuiltins::check_numbers(a, 2, e)) {
			 double radius = *a[0], th = *a[1];
			 // The angle is in radians: radius 2 and angle 0 give (2, 0).
			 r = Vector2(radius * ::cos(th), radius * ::sin(th));
		 }
	 }),
	shared("cartesian2polar", 2, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionBuiltins::check_numbers(a, 2, e)) {
			 double x = *a[0], y = *a[1];
			 // The radius goes into x and the angle into y. Using atan2 keeps the quadrant: (-1,
			 // 0) gives radius 1 and angle pi, where a plain y / x could not tell it from (1, 0).
			 r = Vector2(::sqrt(x * x + y * y), ::atan2(y, x));
		 }
	 }),
	override_row("wrapi", 3),
	override_row("wrapf", 3),
	shared("max", 2, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionBuiltins::check_numbers(a, 2, e)) {
			 // shared_pick converts its arguments without asking what they are, so anything but
			 // numbers must be turned away first.
			 r = shared_pick(2, a, true);
		 }
	 }),
	shared("min", 2, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionBuiltins::check_numbers(a, 2, e)) {
			 r = shared_pick(2, a, false);
		 }
	 }),
	shared("clamp", 3, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionBuiltins::check_numbers(a, 3, e)) {
			 r = shared_pick(3, a, false);
		 }
	 }),
	override_row("nearest_po2", 1),
	override_row("weakref", 1),
	override_row("funcref", 2),
	override_row("convert", 2),
	shared("typeof", 1, [](const Variant **a, Variant &r, Variant::CallError &) { r = int64_t(a[0]->get_type()); }),
	override_row("type_exists", 1),
	override_row("char", 1),
	override_row("ord", 1),
	shared("str", 1, [](const Variant **a, Variant &r, Variant::CallError &) { r = String(*a[0]); }),
	shared("print", 1, [](const Variant **a, Variant &, Variant::CallError &) { print_line(String(*a[0])); }),
	shared("printerr", 1, [](const Variant **a, Variant &, Variant::CallError &) { print_error(String(*a[0])); }),
	shared("printraw", 1, [](const Variant **a, Variant &, Variant::CallError &) {
		 // The text is an argument and not the format, so a percent sign in it is printed as it
		 // stands.
		 OSCore::get_singleton()->print("%s", String(*a[0]).utf8().get_data());
	 }),
	shared("var2str", 1, [](const Variant **a, Variant &r, Variant::CallError &) {
		 String text;
		 VariantWriter::write_to_string(*a[0], text);
		 r = text;
	 }),
	override_row("str2var", 1),
	override_row("var2bytes", 2),
	override_row("bytes2var", 2),
	override_row("color_named", 2),
};
// Compares counts only: two swapped rows would still compile, and each name would then run under
// the other's number. A new function needs its row and its enum entry at the same position.
static_assert(sizeof(rows) / sizeof(rows[0]) == ExpressionBuiltins::FUNC_COUNT, "one row per function, in the enum's order");

// Does not check the range, so p_func must lie between 0 and FUNC_COUNT - 1. A -1 from find must
// be caught before it is cast to Func.
const Row &row(ExpressionBuiltins::Func p_func) {
	return rows[p_func];
}

} // namespace

const char *ExpressionBuiltins::get_name(Func p_func) {
	return row(p_func).name;
}

int ExpressionBuiltins::get_arg_count(Func p_func) {
	return row(p_func).args;
}

int ExpressionBuiltins::find(const String &p_name) {
	for (int i = 0; i < FUNC_COUNT; i++) {
		if (p_name == rows[i].name) {
			return i;
		}
	}
	return -1;
}

// Tests the same four pointers as call_shared. A new kind of row has to be added to both, or they
// would disagree on who computes the function.
bool ExpressionBuiltins::is_shared(Func p_func) {
	const Row &f = row(p_func);
	return f.unary || f.binary || f.ternary || f.other;
}

// Only records the failure; the caller still has to stop by itself and leave its result unset.
void ExpressionBuiltins::refuse(Variant::CallError &r_error, int p_arg, Variant::Type p_expected) {
	r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
	r_error.arg_index = p_arg;
	r_error.expected_type = p_expected;
}

// Stops at the first argument that is not a number, so for (1, "a", "b") the error names index 1.
// On success r_error is left as it was.
bool ExpressionBuiltins::check_numbers(const Variant **p_args, int p_count, Variant::CallError &r_error) {
	for (int i = 0; i < p_count; i++) {
		if (!p_args[i]->is_num()) {
			refuse(r_error, i, Variant::REAL);
			return false;
		}
	}
	return true;
}

// The return value says whether the row has code, not whether the call worked: sin("a") returns
// true with r_error set and r_ret unchanged. p_args must hold as many values as get_arg_count
// gives.
bool ExpressionBuiltins::call_shared(Func p_func, const Variant **p_args, Variant &r_ret, Variant::CallError &r_error) {
	const Row &f = row(p_func);
	if (f.unary) {
		if (check_numbers(p_args, 1, r_error)) {
			// The function returns a double, so an int argument gives a real: floor(2) is 2.0.
			r_ret = f.unary(*p_args[0]);
		}
	} else if (f.binary) {
		if (check_numbers(p_args, 2, r_error)) {
			r_ret = f.binary(*p_args[0], *p_args[1]);
		}
	} else if (f.ternary) {
		if (check_numbers(p_args, 3, r_error)) {
			r_ret = f.ternary(*p_args[0], *p_args[1], *p_args[2]);
		}
	} else if (f.other) {
		// No check comes before this call, because some of these functions accept any type, such
		// as typeof, and some take no arguments, such as randi.
		f.other(p_args, r_ret, r_error);
	} else {
		return false;
	}
	return true;
}
