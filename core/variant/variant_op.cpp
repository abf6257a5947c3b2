// Variant::evaluate: the 25 operators. One constant table of 25 rows (one
// per operator) by 27 columns (one per left-operand type) names the handler
// of each pair; a handler looks only at the right operand's type. Pairs
// without a handler, and right operands a handler does not accept, leave
// r_result untouched and set r_valid false (OP_IN writes false, String
// formatting its error text).

#include "core/variant/variant_types.h"

#include "core/templates/pool_vector_compare.h"
#include "core/variant/variant_recursion.h"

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

class VariantOps {
public:
	// Typed read access to a value's payload (boxed types through their box).
	template <class T>
	static QV_FORCE_INLINE const T &val(const Variant &p_v) {
		return *p_v._as<T>();
	}

	static QV_FORCE_INLINE bool b(const Variant &p_v) { return p_v._data._bool; }
	static QV_FORCE_INLINE int64_t i(const Variant &p_v) { return p_v._data._int; }
	static QV_FORCE_INLINE double r(const Variant &p_v) { return p_v._data._real; }
	static QV_FORCE_INLINE const Transform2D &t2d(const Variant &p_v) { return *p_v._data._transform2d; }
	static QV_FORCE_INLINE const ::AABB &aabb(const Variant &p_v) { return *p_v._data._aabb; }
	static QV_FORCE_INLINE const Basis &basis(const Variant &p_v) { return *p_v._data._basis; }
	static QV_FORCE_INLINE const Transform &xform(const Variant &p_v) { return *p_v._data._transform; }
	static QV_FORCE_INLINE Object *obj(const Variant &p_v) { return p_v._get_obj().obj; }
	// The held object if it is still alive; raw pointers are checked against the registry.
	static Object *live_obj(const Variant &p_v) {
		Object *o = p_v._get_obj().obj;
		if (o && !p_v._obj_reference() && !ObjectDB::get_instance(p_v.get_object_instance_id())) {
			return nullptr;
		}
		return o;
	}

	template <int OP, int L>
	static void cell(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid);

	template <int OP, int... L>
	static constexpr std::array<VariantOpCell, Variant::VARIANT_MAX> row(std::integer_sequence<int, L...>) {
		return { { &cell<OP, L>... } };
	}
};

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

static bool _array_eq(const Array &p_l, const Array &p_r) {
	int len = p_l.size();
	if (len != p_r.size()) {
		return false;
	}
	// Arrays that contain themselves: a pair met again adds no difference.
	VariantRecursionGuard guard(p_l._get_identity(), p_r._get_identity());
	if (!guard.ok()) {
		return true;
	}
	for (int i = 0; i < len; i++) {
		if (!(p_l[i] == p_r[i])) {
			return false;
		}
	}
	return true;
}

// Lexicographic order of two arrays with Variant::operator< on the elements.
static bool _array_less(const Array &p_l, const Array &p_r) {
	VariantRecursionGuard guard(p_l._get_identity(), p_r._get_identity());
	if (!guard.ok()) {
		return false;
	}
	int len = MIN(p_l.size(), p_r.size());
	for (int i = 0; i < len; i++) {
		if (p_l[i] < p_r[i]) {
			return true;
		}
		if (p_r[i] < p_l[i]) {
			return false;
		}
	}
	return p_l.size() < p_r.size();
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

//////////////////// the handlers

#define T_(m_t) (Variant::m_t)
#define INVALID     \
	r_valid = false; \
	return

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

template <int OP, int L>
void VariantOps::cell(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Variant::Type bt = p_b.get_type();

	if constexpr (OP == Variant::OP_EQUAL || OP == Variant::OP_NOT_EQUAL) {
		bool eq = false;
		if constexpr (L == Variant::NIL) {
			eq = bt == Variant::NIL || (bt == Variant::OBJECT && obj(p_b) == nullptr);
		} else {
			if (bt == Variant::NIL) {
				if constexpr (L == Variant::OBJECT) {
					eq = obj(p_a) == nullptr;
				} else {
					eq = false;
				}
			} else if constexpr (L == Variant::BOOL) {
				if (bt != Variant::BOOL) {
					INVALID;
				}
				eq = b(p_a) == b(p_b);
			} else if constexpr (L == Variant::INT) {
				if (bt == Variant::INT) {
					eq = i(p_a) == i(p_b);
				} else if (bt == Variant::REAL) {
					eq = (double)i(p_a) == r(p_b);
				} else {
					INVALID;
				}
			} else if constexpr (L == Variant::REAL) {
				if (bt == Variant::REAL) {
					eq = r(p_a) == r(p_b);
				} else if (bt == Variant::INT) {
					eq = r(p_a) == (double)i(p_b);
				} else {
					INVALID;
				}
			} else if constexpr (L == Variant::STRING) {
				if (bt == Variant::STRING) {
					eq = val<String>(p_a) == val<String>(p_b);
				} else if (bt == Variant::NODE_PATH) {
					eq = val<String>(p_a) == String(val<NodePath>(p_b));
				} else {
					INVALID;
				}
			} else if constexpr (L == Variant::NODE_PATH) {
				if (bt == Variant::NODE_PATH) {
					eq = val<NodePath>(p_a) == val<NodePath>(p_b);
				} else if (bt == Variant::STRING) {
					eq = val<NodePath>(p_a) == NodePath(val<String>(p_b));
				} else {
					INVALID;
				}
			} else {
				if (bt != L) {
					INVALID;
				}
				if constexpr (L == Variant::VECTOR2) {
					eq = val<Vector2>(p_a) == val<Vector2>(p_b);
				} else if constexpr (L == Variant::RECT2) {
					eq = val<Rect2>(p_a) == val<Rect2>(p_b);
				} else if constexpr (L == Variant::VECTOR3) {
					eq = val<Vector3>(p_a) == val<Vector3>(p_b);
				} else if constexpr (L == Variant::TRANSFORM2D) {
					eq = t2d(p_a) == t2d(p_b);
				} else if constexpr (L == Variant::PLANE) {
					eq = val<Plane>(p_a) == val<Plane>(p_b);
				} else if constexpr (L == Variant::QUAT) {
					eq = val<Quat>(p_a) == val<Quat>(p_b);
				} else if constexpr (L == Variant::AABB) {
					eq = aabb(p_a) == aabb(p_b);
				} else if constexpr (L == Variant::BASIS) {
					eq = basis(p_a) == basis(p_b);
				} else if constexpr (L == Variant::TRANSFORM) {
					eq = xform(p_a) == xform(p_b);
				} else if constexpr (L == Variant::COLOR) {
					eq = val<Color>(p_a) == val<Color>(p_b);
				} else if constexpr (L == Variant::_RID) {
					eq = val<RID>(p_a) == val<RID>(p_b);
				} else if constexpr (L == Variant::OBJECT) {
					eq = obj(p_a) == obj(p_b);
				} else if constexpr (L == Variant::DICTIONARY) {
					eq = val<Dictionary>(p_a)._shares(val<Dictionary>(p_b));
				} else if constexpr (L == Variant::ARRAY) {
					eq = _array_eq(val<Array>(p_a), val<Array>(p_b));
				} else if constexpr (L == Variant::POOL_BYTE_ARRAY) {
					eq = _pool_eq(val<PoolVector<uint8_t>>(p_a), val<PoolVector<uint8_t>>(p_b));
				} else if constexpr (L == Variant::POOL_INT_ARRAY) {
					eq = _pool_eq(val<PoolVector<int>>(p_a), val<PoolVector<int>>(p_b));
				} else if constexpr (L == Variant::POOL_REAL_ARRAY) {
					eq = _pool_eq(val<PoolVector<real_t>>(p_a), val<PoolVector<real_t>>(p_b));
				} else if constexpr (L == Variant::POOL_STRING_ARRAY) {
					eq = _pool_eq(val<PoolVector<String>>(p_a), val<PoolVector<String>>(p_b));
				} else if constexpr (L == Variant::POOL_VECTOR2_ARRAY) {
					eq = _pool_eq(val<PoolVector<Vector2>>(p_a), val<PoolVector<Vector2>>(p_b));
				} else if constexpr (L == Variant::POOL_VECTOR3_ARRAY) {
					eq = _pool_eq(val<PoolVector<Vector3>>(p_a), val<PoolVector<Vector3>>(p_b));
				} else if constexpr (L == Variant::POOL_COLOR_ARRAY) {
					eq = _pool_eq(val<PoolVector<Color>>(p_a), val<PoolVector<Color>>(p_b));
				}
			}
		}
		r_ret = (OP == Variant::OP_EQUAL) ? eq : !eq;
		return;

	} else if constexpr (OP == Variant::OP_LESS || OP == Variant::OP_GREATER || OP == Variant::OP_LESS_EQUAL || OP == Variant::OP_GREATER_EQUAL) {
		constexpr bool strict = OP == Variant::OP_LESS || OP == Variant::OP_GREATER;
		constexpr bool greater = OP == Variant::OP_GREATER || OP == Variant::OP_GREATER_EQUAL;
		if constexpr (L == Variant::BOOL && strict) {
			if (bt != Variant::BOOL) {
				INVALID;
			}
			r_ret = greater ? (b(p_a) && !b(p_b)) : (!b(p_a) && b(p_b));
		} else if constexpr (L == Variant::INT) {
			if (bt == Variant::INT) {
				r_ret = _ordered<OP>(i(p_a), i(p_b));
			} else if (bt == Variant::REAL) {
				r_ret = _ordered<OP>((double)i(p_a), r(p_b));
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::REAL) {
			if (bt == Variant::REAL) {
				r_ret = _ordered<OP>(r(p_a), r(p_b));
			} else if (bt == Variant::INT) {
				r_ret = _ordered<OP>(r(p_a), (double)i(p_b));
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::STRING) {
			String rs;
			if (bt == Variant::STRING) {
				rs = val<String>(p_b);
			} else if (bt == Variant::NODE_PATH) {
				rs = val<NodePath>(p_b);
			} else {
				INVALID;
			}
			const String &ls = val<String>(p_a);
			switch (OP) {
				case Variant::OP_LESS:
					r_ret = ls < rs;
					break;
				case Variant::OP_LESS_EQUAL:
					r_ret = ls <= rs;
					break;
				case Variant::OP_GREATER:
					r_ret = rs < ls;
					break;
				default:
					r_ret = rs <= ls;
			}
		} else if constexpr (L == Variant::VECTOR2) {
			if (bt != Variant::VECTOR2) {
				INVALID;
			}
			const Vector2 &l = val<Vector2>(p_a);
			const Vector2 &rv = val<Vector2>(p_b);
			r_ret = (l.x == rv.x) ? _vec_cmp_last<OP>(l.y, rv.y) : _vec_cmp_strict<OP>(l.x, rv.x);
		} else if constexpr (L == Variant::VECTOR3) {
			if (bt != Variant::VECTOR3) {
				INVALID;
			}
			const Vector3 &l = val<Vector3>(p_a);
			const Vector3 &rv = val<Vector3>(p_b);
			if (l.x == rv.x) {
				r_ret = (l.y == rv.y) ? _vec_cmp_last<OP>(l.z, rv.z) : _vec_cmp_strict<OP>(l.y, rv.y);
			} else {
				r_ret = _vec_cmp_strict<OP>(l.x, rv.x);
			}
		} else if constexpr (L == Variant::_RID) {
			if (bt != Variant::_RID) {
				INVALID;
			}
			r_ret = _ordered<OP>((uintptr_t)val<RID>(p_a).get_data(), (uintptr_t)val<RID>(p_b).get_data());
		} else if constexpr (L == Variant::OBJECT) {
			if (bt != Variant::OBJECT) {
				INVALID;
			}
			r_ret = _ordered<OP>((uintptr_t)obj(p_a), (uintptr_t)obj(p_b));
		} else if constexpr (L == Variant::ARRAY && strict) {
			if (bt != Variant::ARRAY) {
				INVALID;
			}
			r_ret = greater ? _array_less(val<Array>(p_b), val<Array>(p_a)) : _array_less(val<Array>(p_a), val<Array>(p_b));
		} else if constexpr (L >= Variant::POOL_BYTE_ARRAY && strict) {
			if (bt != L) {
				INVALID;
			}
			const Variant &lo = greater ? p_b : p_a;
			const Variant &hi = greater ? p_a : p_b;
			if constexpr (L == Variant::POOL_BYTE_ARRAY) {
				r_ret = _pool_less(val<PoolVector<uint8_t>>(lo), val<PoolVector<uint8_t>>(hi));
			} else if constexpr (L == Variant::POOL_INT_ARRAY) {
				r_ret = _pool_less(val<PoolVector<int>>(lo), val<PoolVector<int>>(hi));
			} else if constexpr (L == Variant::POOL_REAL_ARRAY) {
				r_ret = _pool_less(val<PoolVector<real_t>>(lo), val<PoolVector<real_t>>(hi));
			} else if constexpr (L == Variant::POOL_STRING_ARRAY) {
				r_ret = _pool_less(val<PoolVector<String>>(lo), val<PoolVector<String>>(hi));
			} else if constexpr (L == Variant::POOL_VECTOR2_ARRAY) {
				r_ret = _pool_less(val<PoolVector<Vector2>>(lo), val<PoolVector<Vector2>>(hi));
			} else if constexpr (L == Variant::POOL_VECTOR3_ARRAY) {
				r_ret = _pool_less(val<PoolVector<Vector3>>(lo), val<PoolVector<Vector3>>(hi));
			} else {
				r_ret = _pool_less(val<PoolVector<Color>>(lo), val<PoolVector<Color>>(hi));
			}
		} else {
			INVALID;
		}
		return;

	} else if constexpr (OP == Variant::OP_IN) {
		// The right operand is the container; the left operand is sought in it.
		bool found = false;
		switch (bt) {
			case Variant::STRING: {
				if constexpr (L != Variant::STRING) {
					r_valid = false;
				} else {
					found = val<String>(p_b).find(val<String>(p_a)) != -1;
				}
			} break;
			case Variant::OBJECT: {
				Object *o = live_obj(p_b);
				if (o) {
					if constexpr (L == Variant::STRING) {
						bool valid = false;
						o->get(StringName(val<String>(p_a)), &valid);
						found = valid;
					} else {
						o->getvar(p_a, &found);
					}
				}
			} break;
			case Variant::DICTIONARY: {
				found = val<Dictionary>(p_b).has(p_a);
			} break;
			case Variant::ARRAY: {
				const Array &arr = val<Array>(p_b);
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
			case Variant::POOL_BYTE_ARRAY: {
				if constexpr (L == Variant::INT || L == Variant::REAL) {
					found = _pool_has(val<PoolVector<uint8_t>>(p_b), p_a.operator int());
				} else {
					r_valid = false;
				}
			} break;
			case Variant::POOL_INT_ARRAY: {
				if constexpr (L == Variant::INT || L == Variant::REAL) {
					found = _pool_has(val<PoolVector<int>>(p_b), p_a.operator int());
				} else {
					r_valid = false;
				}
			} break;
			case Variant::POOL_REAL_ARRAY: {
				if constexpr (L == Variant::INT || L == Variant::REAL) {
					found = _pool_has(val<PoolVector<real_t>>(p_b), p_a.operator real_t());
				} else {
					r_valid = false;
				}
			} break;
			case Variant::POOL_STRING_ARRAY: {
				if constexpr (L == Variant::STRING) {
					found = _pool_has(val<PoolVector<String>>(p_b), val<String>(p_a));
				} else {
					r_valid = false;
				}
			} break;
			case Variant::POOL_VECTOR2_ARRAY: {
				if constexpr (L == Variant::VECTOR2) {
					found = _pool_has(val<PoolVector<Vector2>>(p_b), val<Vector2>(p_a));
				} else {
					r_valid = false;
				}
			} break;
			case Variant::POOL_VECTOR3_ARRAY: {
				if constexpr (L == Variant::VECTOR3) {
					found = _pool_has(val<PoolVector<Vector3>>(p_b), val<Vector3>(p_a));
				} else {
					r_valid = false;
				}
			} break;
			case Variant::POOL_COLOR_ARRAY: {
				if constexpr (L == Variant::COLOR) {
					found = _pool_has(val<PoolVector<Color>>(p_b), val<Color>(p_a));
				} else {
					r_valid = false;
				}
			} break;
			default: {
				r_valid = false;
			}
		}
		// Refusals write false too.
		r_ret = found;
		return;

	} else if constexpr (OP == Variant::OP_AND) {
		r_ret = !p_a.is_zero() && !p_b.is_zero();
	} else if constexpr (OP == Variant::OP_OR) {
		r_ret = !p_a.is_zero() || !p_b.is_zero();
	} else if constexpr (OP == Variant::OP_XOR) {
		r_ret = p_a.is_zero() != p_b.is_zero();
	} else if constexpr (OP == Variant::OP_NOT) {
		r_ret = p_a.is_zero();
	} else if constexpr (OP == Variant::OP_STRING_CONCAT) {
		r_ret = p_a.operator String() + p_b.operator String();

	} else if constexpr (OP == Variant::OP_ADD) {
		if constexpr (L == Variant::INT) {
			if (bt == Variant::INT) {
				r_ret = _wrap_add(i(p_a), i(p_b));
			} else if (bt == Variant::REAL) {
				r_ret = (double)i(p_a) + r(p_b);
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::REAL) {
			if (bt == Variant::REAL) {
				r_ret = r(p_a) + r(p_b);
			} else if (bt == Variant::INT) {
				r_ret = r(p_a) + (double)i(p_b);
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::STRING) {
			if (bt == Variant::STRING) {
				r_ret = val<String>(p_a) + val<String>(p_b);
			} else if (bt == Variant::NODE_PATH) {
				r_ret = val<String>(p_a) + String(val<NodePath>(p_b));
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::VECTOR2 || L == Variant::VECTOR3 || L == Variant::QUAT || L == Variant::COLOR) {
			if (bt != L) {
				INVALID;
			}
			if constexpr (L == Variant::VECTOR2) {
				r_ret = val<Vector2>(p_a) + val<Vector2>(p_b);
			} else if constexpr (L == Variant::VECTOR3) {
				r_ret = val<Vector3>(p_a) + val<Vector3>(p_b);
			} else if constexpr (L == Variant::QUAT) {
				r_ret = val<Quat>(p_a) + val<Quat>(p_b);
			} else {
				r_ret = val<Color>(p_a) + val<Color>(p_b);
			}
		} else if constexpr (L == Variant::ARRAY) {
			if (bt != Variant::ARRAY) {
				INVALID;
			}
			const Array &array_a = val<Array>(p_a);
			const Array &array_b = val<Array>(p_b);
			Array sum;
			int asize = array_a.size();
			int bsize = array_b.size();
			sum.resize(asize + bsize);
			for (int k = 0; k < asize; k++) {
				sum[k] = array_a[k];
			}
			for (int k = 0; k < bsize; k++) {
				sum[k + asize] = array_b[k];
			}
			r_ret = sum;
		} else if constexpr (L >= Variant::POOL_BYTE_ARRAY) {
			if (bt != L) {
				INVALID;
			}
			if constexpr (L == Variant::POOL_BYTE_ARRAY) {
				PoolVector<uint8_t> sum = val<PoolVector<uint8_t>>(p_a);
				sum.append_array(val<PoolVector<uint8_t>>(p_b));
				r_ret = sum;
			} else if constexpr (L == Variant::POOL_INT_ARRAY) {
				PoolVector<int> sum = val<PoolVector<int>>(p_a);
				sum.append_array(val<PoolVector<int>>(p_b));
				r_ret = sum;
			} else if constexpr (L == Variant::POOL_REAL_ARRAY) {
				PoolVector<real_t> sum = val<PoolVector<real_t>>(p_a);
				sum.append_array(val<PoolVector<real_t>>(p_b));
				r_ret = sum;
			} else if constexpr (L == Variant::POOL_STRING_ARRAY) {
				PoolVector<String> sum = val<PoolVector<String>>(p_a);
				sum.append_array(val<PoolVector<String>>(p_b));
				r_ret = sum;
			} else if constexpr (L == Variant::POOL_VECTOR2_ARRAY) {
				PoolVector<Vector2> sum = val<PoolVector<Vector2>>(p_a);
				sum.append_array(val<PoolVector<Vector2>>(p_b));
				r_ret = sum;
			} else if constexpr (L == Variant::POOL_VECTOR3_ARRAY) {
				PoolVector<Vector3> sum = val<PoolVector<Vector3>>(p_a);
				sum.append_array(val<PoolVector<Vector3>>(p_b));
				r_ret = sum;
			} else {
				PoolVector<Color> sum = val<PoolVector<Color>>(p_a);
				sum.append_array(val<PoolVector<Color>>(p_b));
				r_ret = sum;
			}
		} else {
			INVALID;
		}

	} else if constexpr (OP == Variant::OP_SUBTRACT) {
		if constexpr (L == Variant::INT) {
			if (bt == Variant::INT) {
				r_ret = _wrap_sub(i(p_a), i(p_b));
			} else if (bt == Variant::REAL) {
				r_ret = (double)i(p_a) - r(p_b);
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::REAL) {
			if (bt == Variant::REAL) {
				r_ret = r(p_a) - r(p_b);
			} else if (bt == Variant::INT) {
				r_ret = r(p_a) - (double)i(p_b);
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::VECTOR2 || L == Variant::VECTOR3 || L == Variant::QUAT || L == Variant::COLOR) {
			if (bt != L) {
				INVALID;
			}
			if constexpr (L == Variant::VECTOR2) {
				r_ret = val<Vector2>(p_a) - val<Vector2>(p_b);
			} else if constexpr (L == Variant::VECTOR3) {
				r_ret = val<Vector3>(p_a) - val<Vector3>(p_b);
			} else if constexpr (L == Variant::QUAT) {
				r_ret = val<Quat>(p_a) - val<Quat>(p_b);
			} else {
				r_ret = val<Color>(p_a) - val<Color>(p_b);
			}
		} else {
			INVALID;
		}

	} else if constexpr (OP == Variant::OP_MULTIPLY) {
		if constexpr (L == Variant::INT || L == Variant::REAL) {
			if (bt == Variant::INT || bt == Variant::REAL) {
				if (L == Variant::INT && bt == Variant::INT) {
					r_ret = _wrap_mul(i(p_a), i(p_b));
				} else {
					double l = L == Variant::INT ? (double)i(p_a) : r(p_a);
					double rr = bt == Variant::INT ? (double)i(p_b) : r(p_b);
					r_ret = l * rr;
				}
			} else if (bt == Variant::VECTOR2) {
				real_t s = L == Variant::INT ? (real_t)i(p_a) : (real_t)r(p_a);
				r_ret = s * val<Vector2>(p_b);
			} else if (bt == Variant::VECTOR3) {
				real_t s = L == Variant::INT ? (real_t)i(p_a) : (real_t)r(p_a);
				r_ret = s * val<Vector3>(p_b);
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::VECTOR2 || L == Variant::VECTOR3 || L == Variant::COLOR) {
			typedef typename std::conditional<L == Variant::VECTOR2, Vector2, typename std::conditional<L == Variant::VECTOR3, Vector3, Color>::type>::type VT;
			if (bt == L) {
				r_ret = val<VT>(p_a) * val<VT>(p_b);
			} else if (bt == Variant::INT) {
				r_ret = val<VT>(p_a) * (real_t)i(p_b);
			} else if (bt == Variant::REAL) {
				r_ret = val<VT>(p_a) * (real_t)r(p_b);
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::TRANSFORM2D) {
			if (bt == Variant::VECTOR2) {
				r_ret = t2d(p_a).xform(val<Vector2>(p_b));
			} else if (bt == Variant::TRANSFORM2D) {
				Transform2D t = t2d(p_a);
				t *= t2d(p_b);
				r_ret = t;
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::QUAT) {
			if (bt == Variant::VECTOR3) {
				r_ret = val<Quat>(p_a).xform(val<Vector3>(p_b));
			} else if (bt == Variant::QUAT) {
				r_ret = val<Quat>(p_a) * val<Quat>(p_b);
			} else if (bt == Variant::REAL) {
				r_ret = val<Quat>(p_a) * (real_t)r(p_b);
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::BASIS) {
			if (bt == Variant::VECTOR3) {
				r_ret = basis(p_a).xform(val<Vector3>(p_b));
			} else if (bt == Variant::BASIS) {
				r_ret = basis(p_a) * basis(p_b);
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::TRANSFORM) {
			if (bt == Variant::VECTOR3) {
				r_ret = xform(p_a).xform(val<Vector3>(p_b));
			} else if (bt == Variant::TRANSFORM) {
				Transform t = xform(p_a);
				t *= xform(p_b);
				r_ret = t;
			} else {
				INVALID;
			}
		} else {
			INVALID;
		}

	} else if constexpr (OP == Variant::OP_DIVIDE) {
		if constexpr (L == Variant::INT) {
			if (bt == Variant::INT) {
				int64_t d = i(p_b);
				// Division by zero and the one overflowing quotient are
				// refused rather than left to trap the process.
				if (d == 0 || (d == -1 && i(p_a) == INT64_MIN)) {
					INVALID;
				}
				r_ret = i(p_a) / d;
			} else if (bt == Variant::REAL) {
				r_ret = (double)i(p_a) / r(p_b);
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::REAL) {
			if (bt == Variant::REAL) {
				r_ret = r(p_a) / r(p_b);
			} else if (bt == Variant::INT) {
				r_ret = r(p_a) / (double)i(p_b);
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::VECTOR2 || L == Variant::VECTOR3 || L == Variant::COLOR) {
			typedef typename std::conditional<L == Variant::VECTOR2, Vector2, typename std::conditional<L == Variant::VECTOR3, Vector3, Color>::type>::type VT;
			if (bt == L) {
				r_ret = val<VT>(p_a) / val<VT>(p_b);
			} else if (bt == Variant::INT) {
				r_ret = val<VT>(p_a) / (real_t)i(p_b);
			} else if (bt == Variant::REAL) {
				r_ret = val<VT>(p_a) / (real_t)r(p_b);
			} else {
				INVALID;
			}
		} else if constexpr (L == Variant::QUAT) {
			if (bt != Variant::REAL) {
				INVALID;
			}
			r_ret = val<Quat>(p_a) * ((real_t)1 / (real_t)r(p_b));
		} else {
			INVALID;
		}

	} else if constexpr (OP == Variant::OP_MODULE) {
		if constexpr (L == Variant::INT) {
			if (bt != Variant::INT) {
				INVALID;
			}
			int64_t d = i(p_b);
			if (d == 0) {
				INVALID;
			}
			// INT64_MIN % -1 is 0 but traps in hardware.
			r_ret = d == -1 ? (int64_t)0 : i(p_a) % d;
		} else if constexpr (L == Variant::STRING) {
			const String &format = val<String>(p_a);
			Array args;
			if (bt == Variant::ARRAY) {
				args = val<Array>(p_b);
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

	} else if constexpr (OP == Variant::OP_NEGATE) {
		if constexpr (L == Variant::INT) {
			r_ret = (int64_t)(0 - (uint64_t)i(p_a));
		} else if constexpr (L == Variant::REAL) {
			r_ret = -r(p_a);
		} else if constexpr (L == Variant::VECTOR2) {
			r_ret = -val<Vector2>(p_a);
		} else if constexpr (L == Variant::VECTOR3) {
			r_ret = -val<Vector3>(p_a);
		} else if constexpr (L == Variant::PLANE) {
			r_ret = -val<Plane>(p_a);
		} else if constexpr (L == Variant::QUAT) {
			r_ret = -val<Quat>(p_a);
		} else if constexpr (L == Variant::COLOR) {
			r_ret = -val<Color>(p_a);
		} else {
			INVALID;
		}

	} else if constexpr (OP == Variant::OP_POSITIVE) {
		if constexpr (L == Variant::INT || L == Variant::REAL || L == Variant::VECTOR2 || L == Variant::VECTOR3 || L == Variant::PLANE || L == Variant::QUAT) {
			r_ret = p_a;
		} else {
			INVALID;
		}

	} else if constexpr (OP == Variant::OP_BIT_NEGATE) {
		if constexpr (L == Variant::INT) {
			r_ret = ~i(p_a);
		} else {
			INVALID;
		}

	} else if constexpr (OP == Variant::OP_SHIFT_LEFT || OP == Variant::OP_SHIFT_RIGHT || OP == Variant::OP_BIT_AND || OP == Variant::OP_BIT_OR || OP == Variant::OP_BIT_XOR) {
		if constexpr (L == Variant::INT) {
			if (bt != Variant::INT) {
				INVALID;
			}
			int64_t a = i(p_a);
			int64_t bv = i(p_b);
			switch (OP) {
				case Variant::OP_SHIFT_LEFT:
					if ((uint64_t)bv > 63) {
						INVALID;
					}
					r_ret = (int64_t)((uint64_t)a << bv);
					break;
				case Variant::OP_SHIFT_RIGHT:
					if ((uint64_t)bv > 63) {
						INVALID;
					}
					r_ret = a >> bv;
					break;
				case Variant::OP_BIT_AND:
					r_ret = a & bv;
					break;
				case Variant::OP_BIT_OR:
					r_ret = a | bv;
					break;
				default:
					r_ret = a ^ bv;
			}
		} else {
			INVALID;
		}
	} else {
		INVALID;
	}
}

#undef INVALID
#undef T_

template <int... OP>
static constexpr std::array<std::array<VariantOpCell, Variant::VARIANT_MAX>, Variant::OP_MAX> _make_table(std::integer_sequence<int, OP...>) {
	return { { VariantOps::row<OP>(std::make_integer_sequence<int, Variant::VARIANT_MAX>())... } };
}

// switch_table_math[operator][left type]: the handler of every pair.
static constexpr std::array<std::array<VariantOpCell, Variant::VARIANT_MAX>, Variant::OP_MAX> switch_table_math = _make_table(std::make_integer_sequence<int, Variant::OP_MAX>());

void Variant::evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	r_valid = true;
	if (unlikely((unsigned)p_op >= (unsigned)OP_MAX || (unsigned)p_a.type >= (unsigned)VARIANT_MAX)) {
		r_valid = false;
		return;
	}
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
