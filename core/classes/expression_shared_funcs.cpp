/*
 * Holds the table of built-in expression functions and runs them by number. A caller looks a name
 * up once with find, keeps the index, and passes it to call with an array of argument pointers.
 * The call picks the one function pointer set in that row: number functions have their arguments
 * checked centrally, the rest check for themselves or accept any value. Failures are written to
 * the caller's error record and leave the result as it was. The table is constant, so the only
 * state that changes lies behind the random number calls.
 */
#include "core/classes/expression_shared_funcs.h"

#include "core/base/os_core.h"
#include "core/math/math_funcs.h"
#include "core/variant/variant_types.h"
#include "core/string/print_string.h"
#include "core/variant/variant_writer.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// No argument count is passed, so the caller must supply at least as many pointers as the function
// reads; nothing here can detect a short array.
typedef void (*SharedFuncRunner)(const Variant **p_args, Variant &r_ret, Variant::CallError &r_error);

// Exactly one of the four is set: a function of one, two or three numbers
// (checked before it runs), or one that looks at its arguments itself.
struct SharedFuncRow {
	// Matched exactly, including case, and must be unique, since the search stops at the first
	// match.
	const char *name;
	double (*unary)(double);
	double (*binary)(double, double);
	double (*ternary)(double, double, double);
	SharedFuncRunner other;
};

// max, min and clamp: ints stay ints, anything else is compared as 32-bit floats.
Variant shared_pick(int p_count, const Variant **p_args, bool p_max) {
	// One non-int argument is enough to move the whole call to floats: max(2, 2.5) compares 2.0
	// with 2.5 and gives a real.
	bool all_int = true;
	for (int i = 0; i < p_count; i++) {
		all_int = all_int && p_args[i]->get_type() == Variant::INT;
	}
	if (all_int) {
		int64_t a = *p_args[0], b = *p_args[1];
		if (p_count == 2) {
			return p_max ? MAX(a, b) : MIN(a, b);
		}
		int64_t c = *p_args[2];
		// p_max plays no part with three arguments. The lower bound is tested first, so it wins
		// when the bounds are crossed: clamp(5, 10, 3) finds 5 < 10 and gives 10, without looking
		// at 3.
		return a < b ? b : (a > c ? c : a);
	}
	float a = *p_args[0], b = *p_args[1];
	if (p_count == 2) {
		return p_max ? MAX(a, b) : MIN(a, b);
	}
	float c = *p_args[2];
	return a < b ? b : (a > c ? c : a);
}

// A row's position is the number that find returns and call takes, so inserting or moving rows
// renumbers the functions after them. The lambdas capture nothing, which is what lets them convert
// to plain function pointers.
const SharedFuncRow shared_funcs[] = {
	{ "sin", [](double x) { return std::sin(x); }, nullptr, nullptr, nullptr },
	{ "cos", [](double x) { return std::cos(x); }, nullptr, nullptr, nullptr },
	{ "tan", [](double x) { return std::tan(x); }, nullptr, nullptr, nullptr },
	{ "sinh", [](double x) { return std::sinh(x); }, nullptr, nullptr, nullptr },
	{ "cosh", [](double x) { return std::cosh(x); }, nullptr, nullptr, nullptr },
	{ "tanh", [](double x) { return std::tanh(x); }, nullptr, nullptr, nullptr },
	{ "asin", [](double x) { return std::asin(x); }, nullptr, nullptr, nullptr },
	{ "acos", [](double x) { return std::acos(x); }, nullptr, nullptr, nullptr },
	{ "atan", [](double x) { return std::atan(x); }, nullptr, nullptr, nullptr },
	{ "sqrt", [](double x) { return std::sqrt(x); }, nullptr, nullptr, nullptr },
	{ "floor", [](double x) { return std::floor(x); }, nullptr, nullptr, nullptr },
	{ "ceil", [](double x) { return std::ceil(x); }, nullptr, nullptr, nullptr },
	{ "round", [](double x) { return x >= 0 ? std::floor(x + 0.5) : -std::floor(0.5 - x); }, nullptr, nullptr, nullptr },
	{ "log", [](double x) { return std::log(x); }, nullptr, nullptr, nullptr },
	{ "exp", [](double x) { return std::exp(x); }, nullptr, nullptr, nullptr },
	{ "deg2rad", [](double x) { return x * Math_PI / 180.0; }, nullptr, nullptr, nullptr },
	{ "rad2deg", [](double x) { return x * 180.0 / Math_PI; }, nullptr, nullptr, nullptr },
	{ "linear2db", [](double x) { return std::log(x) * 8.685889638065037; }, nullptr, nullptr, nullptr },
	{ "db2linear", [](double x) { return std::exp(x * 0.11512925464970228); }, nullptr, nullptr, nullptr },

	{ "atan2", nullptr, [](double y, double x) { return std::atan2(y, x); }, nullptr, nullptr },
	{ "fmod", nullptr, [](double a, double b) { return std::fmod(a, b); }, nullptr, nullptr },
	{ "fposmod", nullptr, [](double a, double b) { return Math::fposmod(a, b); }, nullptr, nullptr },
	{ "pow", nullptr, [](double a, double b) { return std::pow(a, b); }, nullptr, nullptr },
	{ "ease", nullptr, [](double x, double c) { return Math::ease(x, c); }, nullptr, nullptr },
	{ "stepify", nullptr, [](double v, double step) { return Math::stepify(v, step); }, nullptr, nullptr },
	{ "rand_range", nullptr, [](double from, double to) { return Math::random(from, to); }, nullptr, nullptr },

	{ "lerp", nullptr, nullptr, [](double a, double b, double c) { return a + (b - a) * c; }, nullptr },
	{ "lerp_angle", nullptr, nullptr, [](double a, double b, double c) { return Math::lerp_angle(a, b, c); }, nullptr },
	{ "inverse_lerp", nullptr, nullptr, [](double a, double b, double c) { return (c - a) / (b - a); }, nullptr },
	{ "move_toward", nullptr, nullptr, [](double a, double b, double c) { return Math::move_toward(a, b, c); }, nullptr },
	{ "dectime", nullptr, nullptr, [](double a, double b, double c) { return Math::dectime(a, b, c); }, nullptr },

	{ "range_lerp", nullptr, nullptr, nullptr, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 // Five numbers fit none of the three numeric slots, so this row runs its own check before
		 // converting anything.
		 if (ExpressionSharedFuncs::check_numbers(a, 5, e)) {
			 r = Math::range_lerp(*a[0], *a[1], *a[2], *a[3], *a[4]);
		 }
	 } },
	{ "abs", nullptr, nullptr, nullptr, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 // The type is tested here rather than through check_numbers because it also decides the
		 // result: abs(-3) stays the int 3, while abs(-3.0) gives a real.
		 if (a[0]->get_type() == Variant::INT) {
			 r = Math::abs(int64_t(*a[0]));
		 } else if (a[0]->get_type() == Variant::REAL) {
			 r = Math::abs(float(*a[0]));
		 } else {
			 ExpressionSharedFuncs::refuse(e, 0, Variant::REAL);
		 }
	 } },
	{ "sign", nullptr, nullptr, nullptr, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (a[0]->get_type() == Variant::INT) {
			 int64_t i = *a[0];
			 // The cast fixes the result as a 64-bit int, to match the int argument; the branch
			 // below answers with a real instead.
			 r = int64_t(i < 0 ? -1 : (i > 0 ? 1 : 0));
		 } else if (a[0]->get_type() == Variant::REAL) {
			 float f = *a[0];
			 // NaN fails both comparisons and so gives 0.0.
			 r = f < 0 ? -1.0 : (f > 0 ? 1.0 : 0.0);
		 } else {
			 ExpressionSharedFuncs::refuse(e, 0, Variant::REAL);
		 }
	 } },
	{ "is_nan", nullptr, nullptr, nullptr, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionSharedFuncs::check_numbers(a, 1, e)) {
			 r = bool(std::isnan(double(*a[0])));
		 }
	 } },
	{ "is_inf", nullptr, nullptr, nullptr, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionSharedFuncs::check_numbers(a, 1, e)) {
			 // Only an infinity has a magnitude above the largest finite double. NaN compares
			 // false, so it is not reported as infinite.
			 r = bool(std::fabs(double(*a[0])) > DBL_MAX);
		 }
	 } },
	{ "decimals", nullptr, nullptr, nullptr, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionSharedFuncs::check_numbers(a, 1, e)) {
			 r = int64_t(Math::step_decimals(*a[0]));
		 }
	 } },
	{ "max", nullptr, nullptr, nullptr, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionSharedFuncs::check_numbers(a, 2, e)) {
			 r = shared_pick(2, a, true);
		 }
	 } },
	{ "min", nullptr, nullptr, nullptr, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionSharedFuncs::check_numbers(a, 2, e)) {
			 r = shared_pick(2, a, false);
		 }
	 } },
	{ "clamp", nullptr, nullptr, nullptr, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionSharedFuncs::check_numbers(a, 3, e)) {
			 r = shared_pick(3, a, false);
		 }
	 } },
	{ "polar2cartesian", nullptr, nullptr, nullptr, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionSharedFuncs::check_numbers(a, 2, e)) {
			 double radius = *a[0], th = *a[1];
			 // Arguments are the radius and then the angle in radians: (2, 0) gives the vector (2,
			 // 0).
			 r = Vector2(radius * ::cos(th), radius * ::sin(th));
		 }
	 } },
	{ "cartesian2polar", nullptr, nullptr, nullptr, [](const Variant **a, Variant &r, Variant::CallError &e) {
		 if (ExpressionSharedFuncs::check_numbers(a, 2, e)) {
			 double x = *a[0], y = *a[1];
			 // The vector carries the radius in x and the angle in y. atan2 takes y first and uses
			 // both signs to find the quadrant, so (0, 2) gives radius 2 and an angle of a quarter
			 // turn, with no division by x.
			 r = Vector2(::sqrt(x * x + y * y), ::atan2(y, x));
		 }
	 } },
	{ "randomize", nullptr, nullptr, nullptr, [](const Variant **, Variant &, Variant::CallError &) { Math::randomize(); } },
	{ "randi", nullptr, nullptr, nullptr, [](const Variant **, Variant &r, Variant::CallError &) { r = int64_t(Math::rand()); } },
	{ "randf", nullptr, nullptr, nullptr, [](const Variant **, Variant &r, Variant::CallError &) { r = Math::randf(); } },
	{ "typeof", nullptr, nullptr, nullptr, [](const Variant **a, Variant &r, Variant::CallError &) { r = int64_t(a[0]->get_type()); } },
	{ "str", nullptr, nullptr, nullptr, [](const Variant **a, Variant &r, Variant::CallError &) { r = String(*a[0]); } },
	{ "print", nullptr, nullptr, nullptr, [](const Variant **a, Variant &, Variant::CallError &) { print_line(String(*a[0])); } },
	{ "printerr", nullptr, nullptr, nullptr, [](const Variant **a, Variant &, Variant::CallError &) { print_error(String(*a[0])); } },
	{ "printraw", nullptr, nullptr, nullptr, [](const Variant **a, Variant &, Variant::CallError &) {
		 // The text goes in as an argument to "%s", so a percent sign inside it is printed and not
		 // read as a format. The temporary UTF-8 buffer lives until the end of this statement,
		 // long enough for the print.
		 OSCore::get_singleton()->print("%s", String(*a[0]).utf8().get_data());
	 } },
	{ "var2str", nullptr, nullptr, nullptr, [](const Variant **a, Variant &r, Variant::CallError &) {
		 String text;
		 VariantWriter::write_to_string(*a[0], text);
		 r = text;
	 } },
};

// Taken from the array itself, so a new row is found and callable without another edit.
const int SHARED_FUNC_COUNT = sizeof(shared_funcs) / sizeof(shared_funcs[0]);

} // namespace

// Linear search by exact name. The -1 for an unknown name is not a valid index for call, so test
// for it first.
int ExpressionSharedFuncs::find(const char *p_name) {
	for (int i = 0; i < SHARED_FUNC_COUNT; i++) {
		if (std::strcmp(shared_funcs[i].name, p_name) == 0) {
			return i;
		}
	}
	return -1;
}

// Only fills in the error; the caller still has to return without running the function.
void ExpressionSharedFuncs::refuse(Variant::CallError &r_error, int p_arg, Variant::Type p_expected) {
	r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
	r_error.arg_index = p_arg;
	r_error.expected_type = p_expected;
}

// Stops at the first argument that is not a number and reports its index. On success r_error is
// not touched, so it must already say OK when the caller passes it in.
bool ExpressionSharedFuncs::check_numbers(const Variant **p_args, int p_count, Variant::CallError &r_error) {
	for (int i = 0; i < p_count; i++) {
		if (!p_args[i]->is_num()) {
			refuse(r_error, i, Variant::REAL);
			return false;
		}
	}
	return true;
}

void ExpressionSharedFuncs::call(int p_index, const Variant **p_args, Variant &r_ret, Variant::CallError &r_error) {
	// An index outside the table, such as the -1 of a failed find, returns here with r_ret and
	// r_error unchanged.
	ERR_FAIL_INDEX(p_index, SHARED_FUNC_COUNT);
	const SharedFuncRow &f = shared_funcs[p_index];
	if (f.unary) {
		if (check_numbers(p_args, 1, r_error)) {
			// The argument is converted to double and the result is a real even for an int:
			// floor(3) gives 3.0.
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
	} else {
		// Reached when the three numeric pointers are null, so the row must have this one set.
		// Functions such as print and randomize write no result, and r_ret then keeps what the
		// caller put there.
		f.other(p_args, r_ret, r_error);
	}
}
