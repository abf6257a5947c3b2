// Variant::evaluate: the 25 operators. One constant table of 25 rows (one
// per operator) by 27 columns (one per left-operand type) names the handler
// of each pair; a handler looks only at the right operand's type. Pairs
// without a handler, and right operands a handler does not accept, leave
// r_result untouched and set r_valid false (OP_IN writes false, String
// formatting its error text). The handlers are written once per operator
// (or family of operators) for all left types, over the left type's slot.

#include "core/variant/variant_types.h"

#include "core/templates/pool_vector_compare.h"
#include "core/variant/variant_recursion.h"
#include "core/variant/variant_slot.h"

#include <array>
#include <type_traits>
#include <utility>

static const char *_op_names[Variant::OP_MAX] = {
	"==",
	"!=",
	"<",
	"<=",
	">",
	">=",
	"+",
	"-",
	"*",
	"/",
	"- (negation)",
	"+ (positive)",
	"%",
	"+ (concatenation)",
	"<<",
	">>",
	"&",
	"|",
	"^",
	"~",
	"and",
	"or",
	"xor",
	"not",
	"in"
};

String Variant::get_operator_name(Operator p_op) {
	ERR_FAIL_INDEX_V(p_op, OP_MAX, "");
	return _op_names[p_op];
}

typedef void (*VariantOpCell)(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid);

// The value of a left operand of type L.
template <int L>
static QV_FORCE_INLINE decltype(auto) _val(const Variant &p_v) {
	return VariantSlot<L>::get(p_v);
}

static QV_FORCE_INLINE int64_t _int(const Variant &p_v) {
	return VariantSlot<Variant::INT>::get(p_v);
}
static QV_FORCE_INLINE double _real(const Variant &p_v) {
	return VariantSlot<Variant::REAL>::get(p_v);
}
static QV_FORCE_INLINE Object *_obj(const Variant &p_v) {
	return VariantPayload::obj(p_v);
}

//////////////////// element comparisons used by arrays

// Exact equality of two elements of one pool type (NaN unequal).
template <class T>
static QV_FORCE_INLINE bool _elem_eq(const T &p_a, const T &p_b) {
	return p_a == p_b;
}

// Strict order of two elements of one pool type: numbers and text by value,
// vectors and colors component by component from the first.
template <class T>
static QV_FORCE_INLINE bool _elem_less(const T &p_a, const T &p_b) {
	return p_a < p_b;
}

template <>
QV_FORCE_INLINE bool _elem_less(const Vector2 &p_a, const Vector2 &p_b) {
	return (p_a.x == p_b.x) ? (p_a.y < p_b.y) : (p_a.x < p_b.x);
}

template <>
QV_FORCE_INLINE bool _elem_less(const Vector3 &p_a, const Vector3 &p_b) {
	if (p_a.x == p_b.x) {
		return (p_a.y == p_b.y) ? (p_a.z < p_b.z) : (p_a.y < p_b.y);
	}
	return p_a.x < p_b.x;
}

template <>
QV_FORCE_INLINE bool _elem_less(const Color &p_a, const Color &p_b) {
	if (p_a.r != p_b.r) {
		return p_a.r < p_b.r;
	}
	if (p_a.g != p_b.g) {
		return p_a.g < p_b.g;
	}
	if (p_a.b != p_b.b) {
		return p_a.b < p_b.b;
	}
	return p_a.a < p_b.a;
}

template <class T>
static bool _pool_eq(const PoolVector<T> &p_l, const PoolVector<T> &p_r) {
	return pool_vector_equal(p_l, p_r, [](const T &p_a, const T &p_b) { return _elem_eq(p_a, p_b); });
}

// Whether a pool array holds an element equal to p_sought.
template <class T, class S>
static bool _pool_has(const PoolVector<T> &p_pool, const S &p_sought) {
	typename PoolVector<T>::Read rd = p_pool.read();
	for (int k = 0; k < p_pool.size(); k++) {
		if (rd[k] == p_sought) {
			return true;
		}
	}
	return false;
}

// Lexicographic order of two pool arrays: the first differing element
// decides, and a proper prefix orders first.
template <class T>
static bool _pool_less(const PoolVector<T> &p_l, const PoolVector<T> &p_r) {
	int len = MIN(p_l.size(), p_r.size());
	typename PoolVector<T>::Read lr = p_l.read();
	typename PoolVector<T>::Read rr = p_r.read();
	for (int i = 0; i < len; i++) {
		if (_elem_less(lr[i], rr[i])) {
			return true;
		}
		if (_elem_less(rr[i], lr[i])) {
			return false;
		}
	}
	return p_l.size() < p_r.size();
}

int variant_array_cut(const Array &p_l, const Array &p_r, const VariantRecursionGuard &p_guard) {
	if (p_guard.is_first_too_deep()) {
		ERR_PRINT("Arrays nested more than " + itos(VariantRecursionGuard::MAX_DEPTH) + " deep are compared only to that depth; deeper, only the same array is equal.");
	}
	const uintptr_t l = (uintptr_t)p_l._get_identity();
	const uintptr_t r = (uintptr_t)p_r._get_identity();
	return l < r ? -1 : (l > r ? 1 : 0);
}

static bool _array_eq(const Array &p_l, const Array &p_r) {
	int len = p_l.size();
	if (len != p_r.size()) {
		return false;
	}
	if (len == 0) {
		return true;
	}
	VariantRecursionGuard guard(p_l._get_identity(), p_r._get_identity());
	if (!guard.ok()) {
		// Arrays that contain themselves: a pair met again adds no difference.
		return !guard.is_too_deep() || variant_array_cut(p_l, p_r, guard) == 0;
	}
	for (int i = 0; i < len; i++) {
		if (!(p_l[i] == p_r[i])) {
			return false;
		}
	}
	return true;
}

static int _array_compare(const Array &p_l, const Array &p_r);

// -1, 0 or 1 as p_a orders before, with or after p_b by Variant::operator<;
// arrays in one pass, so that each level of nesting costs one comparison
// per element pair rather than two.
static int _element_compare(const Variant &p_a, const Variant &p_b) {
	if (p_a.get_type() == Variant::ARRAY && p_b.get_type() == Variant::ARRAY) {
		return _array_compare(VariantSlot<Variant::ARRAY>::get(p_a), VariantSlot<Variant::ARRAY>::get(p_b));
	}
	if (p_a < p_b) {
		return -1;
	}
	return (p_b < p_a) ? 1 : 0;
}

// Lexicographic order of two arrays: the first pair of elements that do
// not order alike decides, and a proper prefix orders first.
static int _array_compare(const Array &p_l, const Array &p_r) {
	VariantRecursionGuard guard(p_l._get_identity(), p_r._get_identity());
	if (!guard.ok()) {
		return guard.is_too_deep() ? variant_array_cut(p_l, p_r, guard) : 0;
	}
	int len = MIN(p_l.size(), p_r.size());
	for (int i = 0; i < len; i++) {
		int c = _element_compare(p_l[i], p_r[i]);
		if (c != 0) {
			return c;
		}
	}
	return p_l.size() < p_r.size() ? -1 : (p_l.size() > p_r.size() ? 1 : 0);
}

static bool _array_less(const Array &p_l, const Array &p_r) {
	return _array_compare(p_l, p_r) < 0;
}

//////////////////// wrapping integer arithmetic

static QV_FORCE_INLINE int64_t _wrap_add(int64_t p_a, int64_t p_b) {
	return (int64_t)((uint64_t)p_a + (uint64_t)p_b);
}
static QV_FORCE_INLINE int64_t _wrap_sub(int64_t p_a, int64_t p_b) {
	return (int64_t)((uint64_t)p_a - (uint64_t)p_b);
}
static QV_FORCE_INLINE int64_t _wrap_mul(int64_t p_a, int64_t p_b) {
	return (int64_t)((uint64_t)p_a * (uint64_t)p_b);
}

// A number on the left (L is INT or REAL) with p_b: p_ints on two integers,
// p_reals on both as doubles for any other pair of numbers. False, with
// nothing called, when p_b is no number.
template <int L, class FI, class FR>
static QV_FORCE_INLINE bool _on_numbers(const Variant &p_a, const Variant &p_b, FI p_ints, FR p_reals) {
	const Variant::Type bt = p_b.get_type();
	if (bt != Variant::INT && bt != Variant::REAL) {
		return false;
	}
	if constexpr (L == Variant::INT) {
		if (bt == Variant::INT) {
			p_ints(_int(p_a), _int(p_b));
			return true;
		}
	}
	p_reals(L == Variant::INT ? (double)_int(p_a) : _real(p_a), bt == Variant::INT ? (double)_int(p_b) : _real(p_b));
	return true;
}

//////////////////// the handlers

// Stores a bool or number result.
template <class T>
static QV_FORCE_INLINE void _ret(Variant &r_ret, T p_value) {
	VariantPayload::set_scalar(r_ret, p_value);
}

// Refuses the pair: r_result stays as it was.
#define INVALID      \
	r_valid = false; \
	return

#define CELL_ARGS const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid

// ==, != between values of one type (containers by content, dictionaries
// by identity); a number and a number, a String and a NodePath; Nil equals
// only Nil and a null object.
template <class T>
static QV_FORCE_INLINE bool _same_type_eq(const T &p_a, const T &p_b) {
	return p_a == p_b;
}
static QV_FORCE_INLINE bool _same_type_eq(const Dictionary &p_a, const Dictionary &p_b) {
	return p_a._shares(p_b);
}
static QV_FORCE_INLINE bool _same_type_eq(const Array &p_a, const Array &p_b) {
	return _array_eq(p_a, p_b);
}
template <class T>
static QV_FORCE_INLINE bool _same_type_eq(const PoolVector<T> &p_a, const PoolVector<T> &p_b) {
	return _pool_eq(p_a, p_b);
}

template <int OP, int L>
static void _op_equal(CELL_ARGS) {
	const Variant::Type bt = p_b.get_type();
	bool eq = false;
	if constexpr (L == Variant::NIL) {
		eq = bt == Variant::NIL || (bt == Variant::OBJECT && _obj(p_b) == nullptr);
	} else if (bt == Variant::NIL) {
		eq = L == Variant::OBJECT && _obj(p_a) == nullptr;
	} else if constexpr (L == Variant::INT || L == Variant::REAL) {
		auto equal = [&](auto p_l, auto p_r) { eq = p_l == p_r; };
		if (!_on_numbers<L>(p_a, p_b, equal, equal)) {
			INVALID;
		}
	} else if constexpr (L == Variant::STRING) {
		if (bt == Variant::STRING) {
			eq = _val<L>(p_a) == _val<L>(p_b);
		} else if (bt == Variant::NODE_PATH) {
			eq = _val<L>(p_a) == String(_val<Variant::NODE_PATH>(p_b));
		} else {
			INVALID;
		}
	} else if constexpr (L == Variant::NODE_PATH) {
		if (bt == Variant::NODE_PATH) {
			eq = _val<L>(p_a) == _val<L>(p_b);
		} else if (bt == Variant::STRING) {
			eq = _val<L>(p_a) == NodePath(_val<Variant::STRING>(p_b));
		} else {
			INVALID;
		}
	} else {
		if (bt != L) {
			INVALID;
		}
		eq = _same_type_eq(_val<L>(p_a), _val<L>(p_b));
	}
	_ret(r_ret, (OP == Variant::OP_EQUAL) ? eq : !eq);
}

// Lexicographic order of vectors: strict on every component but the last,
// which takes the operator itself.
template <int OP>
static QV_FORCE_INLINE bool _vec_cmp_last(real_t p_a, real_t p_b) {
	switch (OP) {
		case Variant::OP_LESS:
			return p_a < p_b;
		case Variant::OP_LESS_EQUAL:
			return p_a <= p_b;
		case Variant::OP_GREATER:
			return p_a > p_b;
		default:
			return p_a >= p_b;
	}
}

template <int OP>
static QV_FORCE_INLINE bool _vec_cmp_strict(real_t p_a, real_t p_b) {
	return (OP == Variant::OP_LESS || OP == Variant::OP_LESS_EQUAL) ? (p_a < p_b) : (p_a > p_b);
}

template <int OP, class T>
static QV_FORCE_INLINE bool _ordered(const T &p_a, const T &p_b) {
	switch (OP) {
		case Variant::OP_LESS:
			return p_a < p_b;
		case Variant::OP_LESS_EQUAL:
			return p_a <= p_b;
		case Variant::OP_GREATER:
			return p_a > p_b;
		default:
			return p_a >= p_b;
	}
}

// <, <=, >, >=: numbers, text (a NodePath on the right as its text),
// vectors component by component, RIDs and objects by address; bools,
// arrays and pool arrays for the strict two only.
template <int OP, int L>
static void _op_order(CELL_ARGS) {
	constexpr bool strict = OP == Variant::OP_LESS || OP == Variant::OP_GREATER;
	constexpr bool greater = OP == Variant::OP_GREATER || OP == Variant::OP_GREATER_EQUAL;
	typedef typename VariantSlot<L>::Type T;
	const Variant::Type bt = p_b.get_type();
	if constexpr (L == Variant::INT || L == Variant::REAL) {
		auto order = [&](auto p_l, auto p_r) { _ret(r_ret, _ordered<OP>(p_l, p_r)); };
		if (!_on_numbers<L>(p_a, p_b, order, order)) {
			INVALID;
		}
	} else if constexpr (L == Variant::STRING) {
		String rs;
		if (bt == Variant::STRING) {
			rs = _val<L>(p_b);
		} else if (bt == Variant::NODE_PATH) {
			rs = _val<Variant::NODE_PATH>(p_b);
		} else {
			INVALID;
		}
		const String &ls = _val<L>(p_a);
		r_ret = greater ? (strict ? rs < ls : rs <= ls) : (strict ? ls < rs : ls <= rs);
	} else if constexpr ((L == Variant::BOOL && strict) || L == Variant::VECTOR2 || L == Variant::VECTOR3 || L == Variant::_RID || L == Variant::OBJECT || (L == Variant::ARRAY && strict) || (VariantPoolArray<T>::value && strict)) {
		if (bt != L) {
			INVALID;
		}
		const T &l = _val<L>(p_a);
		const T &rv = _val<L>(p_b);
		if constexpr (L == Variant::BOOL) {
			r_ret = greater ? (l && !rv) : (!l && rv);
		} else if constexpr (L == Variant::VECTOR2) {
			r_ret = (l.x == rv.x) ? _vec_cmp_last<OP>(l.y, rv.y) : _vec_cmp_strict<OP>(l.x, rv.x);
		} else if constexpr (L == Variant::VECTOR3) {
			if (l.x == rv.x) {
				r_ret = (l.y == rv.y) ? _vec_cmp_last<OP>(l.z, rv.z) : _vec_cmp_strict<OP>(l.y, rv.y);
			} else {
				r_ret = _vec_cmp_strict<OP>(l.x, rv.x);
			}
		} else if constexpr (L == Variant::_RID) {
			r_ret = _ordered<OP>((uintptr_t)l.get_data(), (uintptr_t)rv.get_data());
		} else if constexpr (L == Variant::OBJECT) {
			r_ret = _ordered<OP>((uintptr_t)l, (uintptr_t)rv);
		} else if constexpr (L == Variant::ARRAY) {
			r_ret = greater ? _array_less(rv, l) : _array_less(l, rv);
		} else {
			r_ret = greater ? _pool_less(rv, l) : _pool_less(l, rv);
		}
	} else {
		INVALID;
	}
}

// Whether a pool array holds an element equal to the left operand: numbers
// (as int, or as real for the reals) in the number arrays, and each of the
// other element types in its own array.
template <int L, class E>
static void _in_pool(const Variant &p_a, const PoolVector<E> &p_pool, bool &r_found, bool &r_valid) {
	if constexpr (std::is_same<E, uint8_t>::value || std::is_same<E, int>::value) {
		if constexpr (L == Variant::INT || L == Variant::REAL) {
			r_found = _pool_has(p_pool, p_a.operator int());
			return;
		}
	} else if constexpr (std::is_same<E, real_t>::value) {
		if constexpr (L == Variant::INT || L == Variant::REAL) {
			r_found = _pool_has(p_pool, p_a.operator real_t());
			return;
		}
	} else if constexpr (std::is_same<typename VariantSlot<L>::Type, E>::value) {
		r_found = _pool_has(p_pool, _val<L>(p_a));
		return;
	}
	r_valid = false;
}

// in: the right operand is the container, the left one is sought in it. A
// refusal writes false too.
template <int L>
static void _op_in(CELL_ARGS) {
	bool found = false;
	switch (p_b.get_type()) {
		case Variant::STRING: {
			if constexpr (L != Variant::STRING) {
				r_valid = false;
			} else {
				found = _val<Variant::STRING>(p_b).find(_val<L>(p_a)) != -1;
			}
		} break;
		case Variant::OBJECT: {
			// A freed object is not asked (use after free): nothing is in it.
			Object *o = VariantPayload::live_obj(p_b);
			if (o) {
				if constexpr (L == Variant::STRING) {
					bool valid = false;
					o->get(StringName(_val<L>(p_a)), &valid);
					found = valid;
				} else {
					o->getvar(p_a, &found);
				}
			}
		} break;
		case Variant::DICTIONARY: {
			found = _val<Variant::DICTIONARY>(p_b).has(p_a);
		} break;
		case Variant::ARRAY: {
			const Array &arr = _val<Variant::ARRAY>(p_b);
			for (int k = 0; k < arr.size(); k++) {
				bool v;
				Variant res;
				Variant::evaluate(Variant::OP_EQUAL, arr[k], p_a, res, v);
				if (v && res.booleanize()) {
					found = true;
					break;
				}
			}
		} break;
		default: {
			bool in_pool = variant_dispatch(p_b.get_type(), false, [&](auto p_slot) {
				if constexpr (VariantPoolArray<typename decltype(p_slot)::Type>::value) {
					_in_pool<L>(p_a, p_slot.get(p_b), found, r_valid);
					return true;
				} else {
					return false;
				}
			});
			if (!in_pool) {
				r_valid = false;
			}
		}
	}
	r_ret = found;
}

// and, or, xor, not: on the truth values of any types.
template <int OP>
static void _op_logic(CELL_ARGS) {
	switch (OP) {
		case Variant::OP_AND:
			_ret(r_ret, !p_a.is_zero() && !p_b.is_zero());
			break;
		case Variant::OP_OR:
			_ret(r_ret, !p_a.is_zero() || !p_b.is_zero());
			break;
		case Variant::OP_XOR:
			_ret(r_ret, p_a.is_zero() != p_b.is_zero());
			break;
		default:
			_ret(r_ret, p_a.is_zero());
	}
}

// Vectors and colors by a value of their type (component by component) or
// by a number (each component); p_op is * or /. False when p_b is neither.
template <int L, class F>
static QV_FORCE_INLINE bool _componentwise(const Variant &p_a, const Variant &p_b, Variant &r_ret, F p_op) {
	const Variant::Type bt = p_b.get_type();
	if (bt == L) {
		r_ret = p_op(_val<L>(p_a), _val<L>(p_b));
	} else if (bt == Variant::INT) {
		r_ret = p_op(_val<L>(p_a), (real_t)_int(p_b));
	} else if (bt == Variant::REAL) {
		r_ret = p_op(_val<L>(p_a), (real_t)_real(p_b));
	} else {
		return false;
	}
	return true;
}

// The math values that add, subtract and negate component-wise among themselves.
template <int L>
static constexpr bool _is_additive() {
	return L == Variant::VECTOR2 || L == Variant::VECTOR3 || L == Variant::QUAT || L == Variant::COLOR;
}

// +: numbers (integers wrap), text (a NodePath as its text), additive
// math values, and the concatenation of arrays and of pool arrays.
template <int L>
static void _op_add(CELL_ARGS) {
	typedef typename VariantSlot<L>::Type T;
	const Variant::Type bt = p_b.get_type();
	if constexpr (L == Variant::INT || L == Variant::REAL) {
		if (!_on_numbers<L>(
					p_a, p_b, [&](int64_t p_l, int64_t p_r) { _ret(r_ret, _wrap_add(p_l, p_r)); }, [&](double p_l, double p_r) { _ret(r_ret, p_l + p_r); })) {
			INVALID;
		}
	} else if constexpr (L == Variant::STRING) {
		if (bt == Variant::STRING) {
			r_ret = _val<L>(p_a) + _val<L>(p_b);
		} else if (bt == Variant::NODE_PATH) {
			r_ret = _val<L>(p_a) + String(_val<Variant::NODE_PATH>(p_b));
		} else {
			INVALID;
		}
	} else if constexpr (_is_additive<L>()) {
		if (bt != L) {
			INVALID;
		}
		r_ret = _val<L>(p_a) + _val<L>(p_b);
	} else if constexpr (L == Variant::ARRAY) {
		if (bt != Variant::ARRAY) {
			INVALID;
		}
		const Array &array_a = _val<L>(p_a);
		const Array &array_b = _val<L>(p_b);
		Array sum;
		int asize = array_a.size();
		int bsize = array_b.size();
		if (sum.resize(asize + bsize) != OK) {
			r_ret = sum; // refused, and reported by the resize: empty
			return;
		}
		for (int k = 0; k < asize; k++) {
			sum[k] = array_a[k];
		}
		for (int k = 0; k < bsize; k++) {
			sum[k + asize] = array_b[k];
		}
		r_ret = sum;
	} else if constexpr (VariantPoolArray<T>::value) {
		if (bt != L) {
			INVALID;
		}
		T sum = _val<L>(p_a);
		sum.append_array(_val<L>(p_b));
		r_ret = sum;
	} else {
		INVALID;
	}
}

// -: numbers (integers wrap) and additive math values.
template <int L>
static void _op_subtract(CELL_ARGS) {
	const Variant::Type bt = p_b.get_type();
	if constexpr (L == Variant::INT || L == Variant::REAL) {
		if (!_on_numbers<L>(
					p_a, p_b, [&](int64_t p_l, int64_t p_r) { _ret(r_ret, _wrap_sub(p_l, p_r)); }, [&](double p_l, double p_r) { _ret(r_ret, p_l - p_r); })) {
			INVALID;
		}
	} else if constexpr (_is_additive<L>()) {
		if (bt != L) {
			INVALID;
		}
		r_ret = _val<L>(p_a) - _val<L>(p_b);
	} else {
		INVALID;
	}
}

// *: numbers (integers wrap), a number times a vector, vectors and colors
// component-wise or by a number, the transforms of vectors and their
// composition, quaternions by a quaternion, a vector or a real.
template <int L>
static void _op_multiply(CELL_ARGS) {
	typedef typename VariantSlot<L>::Type T;
	const Variant::Type bt = p_b.get_type();
	if constexpr (L == Variant::INT || L == Variant::REAL) {
		if (bt == Variant::VECTOR2 || bt == Variant::VECTOR3) {
			real_t scale = L == Variant::INT ? (real_t)_int(p_a) : (real_t)_real(p_a);
			if (bt == Variant::VECTOR2) {
				r_ret = scale * _val<Variant::VECTOR2>(p_b);
			} else {
				r_ret = scale * _val<Variant::VECTOR3>(p_b);
			}
		} else if (!_on_numbers<L>(
						   p_a, p_b, [&](int64_t p_l, int64_t p_r) { _ret(r_ret, _wrap_mul(p_l, p_r)); }, [&](double p_l, double p_r) { _ret(r_ret, p_l * p_r); })) {
			INVALID;
		}
	} else if constexpr (L == Variant::VECTOR2 || L == Variant::VECTOR3 || L == Variant::COLOR) {
		if (!_componentwise<L>(p_a, p_b, r_ret, [](const auto &p_l, const auto &p_r) { return p_l * p_r; })) {
			INVALID;
		}
	} else if constexpr (L == Variant::TRANSFORM2D || L == Variant::BASIS || L == Variant::TRANSFORM) {
		constexpr Variant::Type vt = L == Variant::TRANSFORM2D ? Variant::VECTOR2 : Variant::VECTOR3;
		if (bt == vt) {
			r_ret = _val<L>(p_a).xform(_val<vt>(p_b));
		} else if (bt == L) {
			if constexpr (L == Variant::BASIS) {
				r_ret = _val<L>(p_a) * _val<L>(p_b);
			} else {
				T t = _val<L>(p_a);
				t *= _val<L>(p_b);
				r_ret = t;
			}
		} else {
			INVALID;
		}
	} else if constexpr (L == Variant::QUAT) {
		if (bt == Variant::VECTOR3) {
			r_ret = _val<L>(p_a).xform(_val<Variant::VECTOR3>(p_b));
		} else if (bt == Variant::QUAT) {
			r_ret = _val<L>(p_a) * _val<L>(p_b);
		} else if (bt == Variant::REAL) {
			r_ret = _val<L>(p_a) * (real_t)_real(p_b);
		} else {
			INVALID;
		}
	} else {
		INVALID;
	}
}

// /: numbers (integer division by zero and INT64_MIN / -1 are refused
// rather than left to trap the process), vectors and colors component-wise
// or by a number, a quaternion by a real.
template <int L>
static void _op_divide(CELL_ARGS) {
	const Variant::Type bt = p_b.get_type();
	if constexpr (L == Variant::INT || L == Variant::REAL) {
		auto ints = [&](int64_t p_l, int64_t p_r) {
			if (p_r == 0 || (p_r == -1 && p_l == INT64_MIN)) {
				r_valid = false;
			} else {
				_ret(r_ret, p_l / p_r);
			}
		};
		if (!_on_numbers<L>(p_a, p_b, ints, [&](double p_l, double p_r) { _ret(r_ret, p_l / p_r); })) {
			INVALID;
		}
	} else if constexpr (L == Variant::VECTOR2 || L == Variant::VECTOR3 || L == Variant::COLOR) {
		if (!_componentwise<L>(p_a, p_b, r_ret, [](const auto &p_l, const auto &p_r) { return p_l / p_r; })) {
			INVALID;
		}
	} else if constexpr (L == Variant::QUAT) {
		if (bt != Variant::REAL) {
			INVALID;
		}
		r_ret = _val<L>(p_a) * ((real_t)1 / (real_t)_real(p_b));
	} else {
		INVALID;
	}
}

// %: the integer remainder (by zero refused), and String formatting (the
// right operand one value or an Array of them; a template that does not
// fit writes its error text and refuses).
template <int L>
static void _op_module(CELL_ARGS) {
	const Variant::Type bt = p_b.get_type();
	if constexpr (L == Variant::INT) {
		if (bt != Variant::INT) {
			INVALID;
		}
		int64_t d = _int(p_b);
		if (d == 0) {
			INVALID;
		}
		// INT64_MIN % -1 is 0 but traps in hardware.
		_ret(r_ret, d == -1 ? (int64_t)0 : _int(p_a) % d);
	} else if constexpr (L == Variant::STRING) {
		const String &format = _val<L>(p_a);
		Array args;
		if (bt == Variant::ARRAY) {
			args = _val<Variant::ARRAY>(p_b);
		} else {
			args.push_back(p_b);
		}
		bool error = false;
		String result = format.sprintf(args, &error);
		r_valid = !error;
		r_ret = result;
	} else {
		INVALID;
	}
}

// Unary -: numbers (integers wrap), vectors, planes, quaternions, colors.
template <int L>
static void _op_negate(CELL_ARGS) {
	if constexpr (L == Variant::INT) {
		_ret(r_ret, (int64_t)(0 - (uint64_t)_int(p_a)));
	} else if constexpr (L == Variant::REAL || L == Variant::VECTOR2 || L == Variant::VECTOR3 || L == Variant::PLANE || L == Variant::QUAT || L == Variant::COLOR) {
		r_ret = -_val<L>(p_a);
	} else {
		INVALID;
	}
}

// Unary +: the value itself, for numbers, vectors, planes and quaternions.
template <int L>
static void _op_positive(CELL_ARGS) {
	if constexpr (L == Variant::INT || L == Variant::REAL || L == Variant::VECTOR2 || L == Variant::VECTOR3 || L == Variant::PLANE || L == Variant::QUAT) {
		r_ret = p_a;
	} else {
		INVALID;
	}
}

// ~ and the binary bit operators: integers only; shifts by 0 to 63.
template <int OP, int L>
static void _op_bits(CELL_ARGS) {
	if constexpr (L != Variant::INT) {
		INVALID;
	} else if constexpr (OP == Variant::OP_BIT_NEGATE) {
		_ret(r_ret, ~_int(p_a));
	} else {
		if (p_b.get_type() != Variant::INT) {
			INVALID;
		}
		int64_t a = _int(p_a);
		int64_t bv = _int(p_b);
		switch (OP) {
			case Variant::OP_SHIFT_LEFT:
				if ((uint64_t)bv > 63) {
					INVALID;
				}
				_ret(r_ret, (int64_t)((uint64_t)a << bv));
				break;
			case Variant::OP_SHIFT_RIGHT:
				if ((uint64_t)bv > 63) {
					INVALID;
				}
				_ret(r_ret, a >> bv);
				break;
			case Variant::OP_BIT_AND:
				_ret(r_ret, a & bv);
				break;
			case Variant::OP_BIT_OR:
				_ret(r_ret, a | bv);
				break;
			default:
				_ret(r_ret, a ^ bv);
		}
	}
}

// The handler of one operator and left type.
template <int OP, int L>
static void _cell(CELL_ARGS) {
	if constexpr (OP == Variant::OP_EQUAL || OP == Variant::OP_NOT_EQUAL) {
		_op_equal<OP, L>(p_a, p_b, r_ret, r_valid);
	} else if constexpr (OP == Variant::OP_LESS || OP == Variant::OP_LESS_EQUAL || OP == Variant::OP_GREATER || OP == Variant::OP_GREATER_EQUAL) {
		_op_order<OP, L>(p_a, p_b, r_ret, r_valid);
	} else if constexpr (OP == Variant::OP_IN) {
		_op_in<L>(p_a, p_b, r_ret, r_valid);
	} else if constexpr (OP == Variant::OP_AND || OP == Variant::OP_OR || OP == Variant::OP_XOR || OP == Variant::OP_NOT) {
		_op_logic<OP>(p_a, p_b, r_ret, r_valid);
	} else if constexpr (OP == Variant::OP_STRING_CONCAT) {
		r_ret = p_a.operator String() + p_b.operator String();
	} else if constexpr (OP == Variant::OP_ADD) {
		_op_add<L>(p_a, p_b, r_ret, r_valid);
	} else if constexpr (OP == Variant::OP_SUBTRACT) {
		_op_subtract<L>(p_a, p_b, r_ret, r_valid);
	} else if constexpr (OP == Variant::OP_MULTIPLY) {
		_op_multiply<L>(p_a, p_b, r_ret, r_valid);
	} else if constexpr (OP == Variant::OP_DIVIDE) {
		_op_divide<L>(p_a, p_b, r_ret, r_valid);
	} else if constexpr (OP == Variant::OP_MODULE) {
		_op_module<L>(p_a, p_b, r_ret, r_valid);
	} else if constexpr (OP == Variant::OP_NEGATE) {
		_op_negate<L>(p_a, p_b, r_ret, r_valid);
	} else if constexpr (OP == Variant::OP_POSITIVE) {
		_op_positive<L>(p_a, p_b, r_ret, r_valid);
	} else {
		_op_bits<OP, L>(p_a, p_b, r_ret, r_valid);
	}
}

#undef CELL_ARGS
#undef INVALID

template <int OP, int... L>
static constexpr std::array<VariantOpCell, Variant::VARIANT_MAX> _make_row(std::integer_sequence<int, L...>) {
	return { { &_cell<OP, L>... } };
}

template <int... OP>
static constexpr std::array<std::array<VariantOpCell, Variant::VARIANT_MAX>, Variant::OP_MAX> _make_table(std::integer_sequence<int, OP...>) {
	return { { _make_row<OP>(std::make_integer_sequence<int, Variant::VARIANT_MAX>())... } };
}

// switch_table_math[operator][left type]: the handler of every pair.
static constexpr std::array<std::array<VariantOpCell, Variant::VARIANT_MAX>, Variant::OP_MAX> switch_table_math = _make_table(std::make_integer_sequence<int, Variant::OP_MAX>());

void Variant::evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	r_valid = true;
	// p_op is one of the table's rows: the callers that take an operator
	// number from outside (the native entry, the visual script setters)
	// refuse the others before they call.
	// Every handler reads its operands in full before it assigns r_ret, so
	// r_ret may be one of them.
	switch_table_math[p_op][p_a.type](p_a, p_b, r_ret, r_valid);
}

//////////////////// native comparisons

bool Variant::operator==(const Variant &p_variant) const {
	if (type != p_variant.type) { //evaluation of operator== needs to be more strict
		return false;
	}
	// The common numeric cases without the table (same results).
	if (type == INT) {
		return _data._int == p_variant._data._int;
	} else if (type == REAL) {
		return _data._real == p_variant._data._real;
	}
	bool v;
	Variant r;
	evaluate(OP_EQUAL, *this, p_variant, r, v);
	return r.booleanize();
}

bool Variant::operator!=(const Variant &p_variant) const {
	if (type != p_variant.type) { //evaluation of operator== needs to be more strict
		return true;
	}
	if (type == INT) {
		return _data._int != p_variant._data._int;
	} else if (type == REAL) {
		return _data._real != p_variant._data._real;
	}
	bool v;
	Variant r;
	evaluate(OP_NOT_EQUAL, *this, p_variant, r, v);
	return r.booleanize();
}

bool Variant::operator<(const Variant &p_variant) const {
	if (type != p_variant.type) { //if types differ, then order by type first
		return type < p_variant.type;
	}
	if (type == INT) {
		return _data._int < p_variant._data._int;
	} else if (type == REAL) {
		return _data._real < p_variant._data._real;
	}
	bool v;
	Variant r;
	evaluate(OP_LESS, *this, p_variant, r, v);
	return r.booleanize();
}
