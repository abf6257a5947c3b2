// The 69 built-in functions of the expression language. The parser has
// checked each call's argument count, so a function reads exactly that many
// arguments. A failed check sets the call error (kind, argument index,
// expected type) and leaves the result alone; only convert, ord, var2bytes,
// bytes2var and the integer remainders explain themselves in the error text.
// Names, counts and the functions computed exactly as the visual-script
// function node computes them come from the catalogue
// (expression_builtins_table.h); the override rows are computed here.

#include "core/classes/expression.h"

#include "core/classes/expression_builtins_table.h"
#include "core/classes/expression_value_bytes.h"
#include "core/classes/expression_value_calls.h"
#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "core/object/func_ref.h"
#include "core/variant/variant_parser.h"
#include "core/variant/variant_types.h"

#include <cmath>
#include <limits>

static_assert(ExpressionBuiltins::FUNC_COUNT == Expression::FUNC_MAX, "one number per catalogue row");

using namespace ExpressionBuiltins;

int Expression::find_func(const String &p_name) {
	return ExpressionBuiltins::find(p_name);
}

namespace {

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

} // namespace

void Expression::exec_func(int p_func, const Variant **p_args, Variant &r_ret, Variant::CallError &r_error, String &r_error_str) {
	r_error.error = Variant::CallError::CALL_OK;
	if (p_func < 0 || p_func >= FUNC_MAX) {
		return;
	}

	if (call_shared(Func(p_func), p_args, r_ret, r_error)) {
		return;
	}

	auto fail = [&](int p_arg, Variant::Type p_expected) {
		ExpressionBuiltins::refuse(r_error, p_arg, p_expected);
	};
	auto numbers = [&](int p_count) {
		return ExpressionBuiltins::check_numbers(p_args, p_count, r_error);
	};

	switch (p_func) {
		case MATH_SMOOTHSTEP: {
			if (numbers(3)) {
				r_ret = Math::smoothstep(*p_args[0], *p_args[1], *p_args[2]);
			}
		} break;
		case MATH_WRAPF: {
			if (numbers(3)) {
				r_ret = Math::wrapf(*p_args[0], *p_args[1], *p_args[2]);
			}
		} break;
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
		case MATH_STEP_DECIMALS: {
			if (numbers(1)) {
				r_ret = Math::step_decimals(*p_args[0]);
			}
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
		case STR_TO_VAR: {
			if (p_args[0]->get_type() != Variant::STRING) {
				fail(0, Variant::STRING);
				return;
			}
			VariantParser::StreamString ss;
			ss.text = *p_args[0];
			// The limits of the script's own str2var, for every caller: a base
			// object says nothing of whether the text is trusted.
			VariantParser::ResourceParser outside;
			VariantParser::set_up_outside_text(outside);
			String errs;
			int line = 1;
			Variant value;
			Error err = VariantParser::parse(&ss, value, errs, line, &outside);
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
			// A refusal of the buffer or of the writing (both reported) gives no bytes rather than part of them.
			PoolByteArray barr;
			err = barr.resize(len);
			if (err == OK) {
				PoolByteArray::Write w = barr.write();
				err = ExpressionValueBytes::encode(*p_args[0], w.ptr(), len, full_objects);
			}
			r_ret = err == OK ? barr : PoolByteArray();
		} break;
		case BYTES_TO_VAR: {
			if (p_args[0]->get_type() != Variant::POOL_BYTE_ARRAY) {
				fail(0, Variant::POOL_BYTE_ARRAY);
				return;
			}
			PoolByteArray varr = *p_args[0];
			// The caller's own flag decides, as for the script's bytes2var; the
			// decoder sets no "script" entry, so a decoded object runs no code.
			bool allow_objects = *p_args[1];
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
