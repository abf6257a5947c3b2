// Iteration over values (ranges, characters, elements, keys) and the blend
// of two values by a weight.

#include "core/string/core_string_names.h"
#include "core/variant/variant_types.h"

// A range component as a 64-bit integer, truncated toward zero, with NaN as
// 0 and the floats past 2^63 as the nearest limit, as the value's own
// float-to-int conversion takes them: a plain cast of those is undefined (on
// x86 it gave the smallest integer, so Vector2(NAN, 3) counted up from -2^63
// for ever).
static QV_FORCE_INLINE int64_t _range_bound(real_t p_component) {
	// NaN fails both comparisons and falls to the last line, where comparing it with itself picks
	// 0. The upper test is strict because 2^63 itself does not fit in int64_t. Exactly -2^63 also
	// takes the last line, which gives the same number. In-range values lose their fraction toward
	// zero, so 2.9 becomes 2 and -2.9 becomes -2.
	if (likely(p_component > -9223372036854775808.0f && p_component < 9223372036854775808.0f)) {
		return (int64_t)p_component;
	}
	return p_component != p_component ? 0 : (p_component > 0 ? INT64_MAX : INT64_MIN);
}

// Starts a loop: the caller keeps the position in r_iter and passes it to iter_get and iter_next,
// so the value itself holds no loop state. A false return with r_valid true means there is nothing
// to visit; r_valid false means the value cannot be iterated.
bool Variant::iter_init(Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT: {
			r_iter = 0;
			return _data._int > 0;
		}
		case REAL: {
			r_iter = 0;
			// The limit keeps its fraction: 2.5 gives 0, 1 and 2, because iter_next compares the
			// whole-number position with it as doubles.
			return _data._real > 0.0;
		}
		case VECTOR2: {
			// Both ends are truncated first and the upper one is excluded: Vector2(1.7, 4.2)
			// visits 1, 2 and 3.
			int64_t from = _range_bound(_as<Vector2>()->x);
			int64_t to = _range_bound(_as<Vector2>()->y);
			r_iter = from;
			return from < to;
		}
		case VECTOR3: {
			int64_t from = _range_bound(_as<Vector3>()->x);
			int64_t to = _range_bound(_as<Vector3>()->y);
			int64_t step = _range_bound(_as<Vector3>()->z);
			r_iter = from;
			if (from == to) {
				return false;
			} else if (from < to) {
				// The step must point from start to end. A step that truncates to zero, such as
				// 0.5, is refused in both directions, and it has to be: iter_next has no end test
				// for a zero step and would never finish.
				return step > 0;
			} else {
				return step < 0;
			}
		}
		case STRING: {
			if (_as<String>()->length() == 0) {
				return false;
			}
			r_iter = 0;
			return true;
		}
		case DICTIONARY: {
			const Variant *first = _as<Dictionary>()->next(nullptr);
			if (!first) {
				return false;
			}
			// The iterator of a dictionary is the key itself, not an index.
			r_iter = *first;
			return true;
		}
		case ARRAY: {
			if (_as<Array>()->empty()) {
				return false;
			}
			r_iter = 0;
			return true;
		}
#define POOL_INIT(m_type, m_elem)                       \
	case m_type: {                                      \
		if (_as<PoolVector<m_elem>>()->size() == 0) {   \
			return false;                               \
		}                                               \
		r_iter = 0;                                     \
		return true;                                    \
	}
			POOL_INIT(POOL_BYTE_ARRAY, uint8_t)
			POOL_INIT(POOL_INT_ARRAY, int)
			POOL_INIT(POOL_REAL_ARRAY, real_t)
			POOL_INIT(POOL_STRING_ARRAY, String)
			POOL_INIT(POOL_VECTOR2_ARRAY, Vector2)
			POOL_INIT(POOL_VECTOR3_ARRAY, Vector3)
			POOL_INIT(POOL_COLOR_ARRAY, Color)
#undef POOL_INIT
		default: {
		}
	}

	// Objects reach this through the default case. The callback receives r_iter as the caller left
	// it, since nothing here resets it.
	if (type == OBJECT) {
		return _iter_object_step(CoreStringNames::get_singleton()->_iter_init, r_iter, r_valid);
	}

	r_valid = false;
	return false;
}

// One step of an object's own iteration: the callback gets the iterator in
// a one-element array, stores the new position there and says whether
// there is one.
bool Variant::_iter_object_step(const StringName &p_callback, Variant &r_iter, bool &r_valid) const {
	Object *obj = _get_obj().obj;
	// A freed object is not called (use after free).
	if (!obj || is_invalid_object()) {
		r_valid = false;
		return false;
	}
	// The array is the way back for the new position: ref and vref share one storage, so what the
	// callback writes to its argument can be read from ref afterwards. A deep copy here would lose
	// it.
	Array ref;
	ref.push_back(r_iter);
	Variant vref = ref;
	const Variant *refp[] = { &vref };
	CallError ce;
	Variant ret = obj->call(p_callback, refp, 1, ce);

	// A failed call, or a callback that changed the length of the array, makes the step invalid
	// and leaves r_iter as it was.
	if (ref.size() != 1 || ce.error != CallError::CALL_OK) {
		r_valid = false;
		return false;
	}

	r_iter = ref[0];
	// The callback's return value, converted to bool, decides whether the loop goes on; r_iter has
	// been updated either way.
	return ret;
}

// The element count of an iterable container, or -1 for other types.
static int _iter_length(const Variant &p_v) {
	switch (p_v.get_type()) {
		case Variant::STRING:
			return ((String)p_v).length();
		case Variant::ARRAY:
			return ((Array)p_v).size();
		default:
			return -1;
	}
}

// Advances r_iter by one position. For the built-in types r_iter is written only when there is a
// next position, and the limit or length is read again on each call, so a container that shrinks
// during the loop ends it early.
bool Variant::iter_next(Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT: {
			int64_t k = (int64_t)r_iter + 1;
			if (k >= _data._int) {
				return false;
			}
			r_iter = k;
			return true;
		}
		case REAL: {
			int64_t k = (int64_t)r_iter + 1;
			if ((double)k >= _data._real) {
				return false;
			}
			r_iter = k;
			return true;
		}
		case VECTOR2: {
			int64_t to = _range_bound(_as<Vector2>()->y);
			int64_t k = (int64_t)r_iter + 1;
			if (k >= to) {
				return false;
			}
			r_iter = k;
			return true;
		}
		case VECTOR3: {
			int64_t to = _range_bound(_as<Vector3>()->y);
			int64_t step = _range_bound(_as<Vector3>()->z);
			// Added as unsigned because overflow of signed integers is undefined.
			int64_t k = (int64_t)((uint64_t)(int64_t)r_iter + (uint64_t)step);
			// The sign of the step picks the end test, and the end is excluded both ways:
			// Vector3(10, 4, -3) visits 10 and 7, then k is 4, which is not past the end but equal
			// to it, and the loop stops.
			if (step < 0 && k <= to) {
				return false;
			}
			if (step > 0 && k >= to) {
				return false;
			}
			r_iter = k;
			return true;
		}
		case STRING:
		case ARRAY: {
			int k = (int)r_iter + 1;
			if (k >= _iter_length(*this)) {
				return false;
			}
			r_iter = k;
			return true;
		}
		case DICTIONARY: {
			// The current key is the only position kept, so the dictionary is asked for the key
			// that follows it.
			const Variant *next = _as<Dictionary>()->next(&r_iter);
			if (!next) {
				return false;
			}
			r_iter = *next;
			return true;
		}
#define POOL_NEXT(m_type, m_elem)                           \
	case m_type: {                                          \
		int k = (int)r_iter + 1;                            \
		if (k >= _as<PoolVector<m_elem>>()->size()) {       \
			return false;                                   \
		}                                                   \
		r_iter = k;                                         \
		return true;                                        \
	}
			POOL_NEXT(POOL_BYTE_ARRAY, uint8_t)
			POOL_NEXT(POOL_INT_ARRAY, int)
			POOL_NEXT(POOL_REAL_ARRAY, real_t)
			POOL_NEXT(POOL_STRING_ARRAY, String)
			POOL_NEXT(POOL_VECTOR2_ARRAY, Vector2)
			POOL_NEXT(POOL_VECTOR3_ARRAY, Vector3)
			POOL_NEXT(POOL_COLOR_ARRAY, Color)
#undef POOL_NEXT
		case OBJECT: {
			return _iter_object_step(CoreStringNames::get_singleton()->_iter_next, r_iter, r_valid);
		}
		default: {
		}
	}

	r_valid = false;
	return false;
}

// Reads the element at r_iter without moving it. For ranges and dictionaries the iterator already
// is the element, so a loop over a dictionary yields keys.
Variant Variant::iter_get(const Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT:
		case REAL:
		case VECTOR2:
		case VECTOR3:
		case DICTIONARY:
			return r_iter;
		case STRING:
		case ARRAY:
		case POOL_BYTE_ARRAY:
		case POOL_INT_ARRAY:
		case POOL_REAL_ARRAY:
		case POOL_STRING_ARRAY:
		case POOL_VECTOR2_ARRAY:
		case POOL_VECTOR3_ARRAY:
		case POOL_COLOR_ARRAY: {
			// An iterator outside the current contents (made up, or left
			// over after the container shrank) is refused, not read.
			bool valid = false;
			Variant item = get(r_iter, &valid);
			// Success of get() is not enough: the position must also be a non-negative INT, the
			// only kind iter_init and iter_next produce for these types.
			if (!valid || r_iter.get_type() != INT || (int64_t)r_iter < 0) {
				r_valid = false;
				return Variant();
			}
			return item;
		}
		case OBJECT: {
			Object *obj = _get_obj().obj;
			// A freed object is not called (use after free).
			if (!obj || is_invalid_object()) {
				r_valid = false;
				return Variant();
			}
			CallError ce;
			const Variant *args[] = { &r_iter };
			Variant ret = obj->call(CoreStringNames::get_singleton()->_iter_get, args, 1, ce);
			if (ce.error != CallError::CALL_OK) {
				r_valid = false;
				return Variant();
			}
			return ret;
		}
		default: {
		}
	}

	r_valid = false;
	return Variant();
}

//////////////////// interpolation

// a + (b - a) * c in 32-bit floats.
static QV_FORCE_INLINE float _lerp(float a, float b, float c) {
	// The weight is not clamped, so values outside 0 to 1 extrapolate: from 2 to 6 at 1.5 gives 8.
	return a + (b - a) * c;
}

static int _lerp_int(int64_t a, int64_t b, float c) {
	// The difference is taken as unsigned to avoid signed overflow when the operands are far
	// apart. The blend itself is done in float, so integers beyond 2^24 may be rounded. From 10 to
	// 20 at 0.25 gives 12.5, returned as 12.
	float v = (float)(int64_t)((uint64_t)b - (uint64_t)a) * c + (float)a;
	// Truncation toward zero, with out-of-range and NaN results defined.
	if (v != v) {
		return 0;
	}
	if (v >= 2147483648.0f) {
		return INT32_MAX;
	}
	// Exactly -2^31 fits in an int and goes on to the cast, hence the strict comparison here
	// against the inclusive one above.
	if (v < -2147483648.0f) {
		return INT32_MIN;
	}
	return (int)v;
}

// Views T as N consecutive real_t values and blends each alone. T must consist of nothing but
// real_t, and N must not exceed their number, or the loop runs past the object.
template <class T, int N>
static T _lerp_components(const T &a, const T &b, float c) {
	T r;
	const real_t *pa = reinterpret_cast<const real_t *>(&a);
	const real_t *pb = reinterpret_cast<const real_t *>(&b);
	real_t *pr = reinterpret_cast<real_t *>(&r);
	for (int i = 0; i < N; i++) {
		pr[i] = _lerp(pa[i], pb[i], c);
	}
	return r;
}

template <class T, int N>
static void _lerp_pool(const Variant &a, const Variant &b, float c, Variant &r_dst) {
	PoolVector<T> arr_a = a;
	PoolVector<T> arr_b = b;
	int sz = arr_a.size();
	// Arrays are blended only element by element, so empty or unequal lengths give a back whole,
	// whatever the weight.
	if (sz == 0 || arr_b.size() != sz) {
		r_dst = a;
		return;
	}
	PoolVector<T> v;
	// Refused (reported): the blend would be written through an empty Write.
	if (v.resize(sz) != OK) {
		r_dst = PoolVector<T>();
		ERR_FAIL_MSG("No memory for the interpolated array.");
	}
	{
		// The block ends the Write and Read accesses before v is handed to r_dst.
		typename PoolVector<T>::Write vw = v.write();
		typename PoolVector<T>::Read ar = arr_a.read();
		typename PoolVector<T>::Read br = arr_b.read();
		for (int i = 0; i < sz; i++) {
			vw[i] = _lerp_components<T, N>(ar[i], br[i], c);
		}
	}
	r_dst = v;
}

void Variant::interpolate(const Variant &a, const Variant &b, float c, Variant &r_dst) {
	if (a.type != b.type) {
		if (a.is_num() && b.is_num()) {
			float va = a;
			float vb = b;
			r_dst = _lerp(va, vb, c);
		} else {
			r_dst = a;
		}
		return;
	}

	switch (a.type) {
		case NIL: {
			r_dst = Variant();
		}
			return;
		case INT: {
			r_dst = _lerp_int(a._data._int, b._data._int, c);
		}
			return;
		case REAL: {
			r_dst = _lerp((float)a._data._real, (float)b._data._real, c);
		}
			return;
		case STRING: {
			//this is pretty funny and bizarre, but artists like to use it for typewritter effects
			const String &sa = *a._as<String>();
			const String &sb = *b._as<String>();
			int sa_len = sa.length();
			int sb_len = sb.length();
			// The length is blended first, then the first half of the result is taken from a and
			// the rest from b, each falling back to the other where it is too short. "ab" to
			// "wxyz" at 0.5 has length 3 and split 1, giving "axy".
			float fcsize = (float)(sb_len - sa_len) * c + (float)sa_len;
			int csize = fcsize != fcsize ? 0 : (fcsize >= 2147483648.0f ? INT32_MAX : (int)fcsize);
			if (csize <= 0) {
				r_dst = String();
				return;
			}
			// Text longer than both operands is padded with spaces.
			String dst;
			int split = csize / 2;
			for (int i = 0; i < csize; i++) {
				CharType chr = ' ';
				if (i < split) {
					if (i < sa_len) {
						chr = sa[i];
					} else if (i < sb_len) {
						chr = sb[i];
					}
				} else {
					if (i < sb_len) {
						chr = sb[i];
					} else if (i < sa_len) {
						chr = sa[i];
					}
				}
				dst += chr;
			}
			r_dst = dst;
		}
			return;
		case VECTOR2: {
			r_dst = _lerp_components<Vector2, 2>(*a._as<Vector2>(), *b._as<Vector2>(), c);
		}
			return;
		case RECT2: {
			r_dst = _lerp_components<Rect2, 4>(*a._as<Rect2>(), *b._as<Rect2>(), c);
		}
			return;
		case VECTOR3: {
			r_dst = _lerp_components<Vector3, 3>(*a._as<Vector3>(), *b._as<Vector3>(), c);
		}
			return;
		case TRANSFORM2D: {
			r_dst = a._data._transform2d->interpolate_with(*b._data._transform2d, c);
		}
			return;
		case QUAT: {
			// Rotations are turned along the arc between them; a plain blend of the components
			// would not keep the quaternion at unit length.
			r_dst = a._as<Quat>()->slerp(*b._as<Quat>(), c);
		}
			return;
		case AABB: {
			// The leading :: is needed because inside Variant the bare name AABB is the type
			// constant used in the case label.
			r_dst = _lerp_components<::AABB, 6>(*a._data._aabb, *b._data._aabb, c);
		}
			return;
		case BASIS: {
			// The bases are wrapped in transforms with a zero origin to reuse the transform blend,
			// and only the basis of the result is kept.
			r_dst = Transform(*a._data._basis, Vector3()).interpolate_with(Transform(*b._data._basis, Vector3()), c).basis;
		}
			return;
		case TRANSFORM: {
			r_dst = a._data._transform->interpolate_with(*b._data._transform, c);
		}
			return;
		case COLOR: {
			r_dst = _lerp_components<Color, 4>(*a._as<Color>(), *b._as<Color>(), c);
		}
			return;
		case DICTIONARY: {
			// Dictionaries are not blended and leave r_dst alone.
		}
			return;
		// Integers need their own loop: _lerp_components would read their bits as real_t.
		// _lerp_int also truncates and limits each element.
		case POOL_INT_ARRAY: {
			PoolVector<int> arr_a = a;
			PoolVector<int> arr_b = b;
			int sz = arr_a.size();
			if (sz == 0 || arr_b.size() != sz) {
				r_dst = a;
				return;
			}
			PoolVector<int> v;
			// Refused (reported), as in _lerp_pool.
			if (v.resize(sz) != OK) {
				r_dst = PoolVector<int>();
				ERR_FAIL_MSG("No memory for the interpolated array.");
			}
			{
				PoolVector<int>::Write vw = v.write();
				PoolVector<int>::Read ar = arr_a.read();
				PoolVector<int>::Read br = arr_b.read();
				for (int i = 0; i < sz; i++) {
					vw[i] = _lerp_int(ar[i], br[i], c);
				}
			}
			r_dst = v;
		}
			return;
		case POOL_REAL_ARRAY: {
			_lerp_pool<real_t, 1>(a, b, c, r_dst);
		}
			return;
		case POOL_VECTOR2_ARRAY: {
			_lerp_pool<Vector2, 2>(a, b, c, r_dst);
		}
			return;
		case POOL_VECTOR3_ARRAY: {
			_lerp_pool<Vector3, 3>(a, b, c, r_dst);
		}
			return;
		case POOL_COLOR_ARRAY: {
			_lerp_pool<Color, 4>(a, b, c, r_dst);
		}
			return;
		default: {
			// Types without a blend, such as arrays, objects and the byte and string pool arrays,
			// give a at every weight, even 1.
			r_dst = a;
		}
	}
}
