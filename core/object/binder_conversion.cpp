/*
 * Converts Vector<T> to and from the Variant form and the raw slot form, choosing Array or
 * PoolVector by element type at compile time. The template bodies live here and are compiled for
 * the closed list of element types at the end.
 */
#include "core/object/binder_conversion.h"

#include "core/math/color.h"
#include "core/math/plane.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/templates/pool_vector.h"
#include "core/templates/rid.h"
#include "core/templates/vector.h"

// Vectors of Variant, RID and Plane travel as an Array; the others as the
// pool array of their element type.
template <class T>
static constexpr bool _travels_as_array() {
	return std::is_same<T, Variant>::value || std::is_same<T, RID>::value || std::is_same<T, Plane>::value;
}

template <class T>
Vector<T> BinderConvVector<T>::from_variant(const Variant &p_v) {
	return p_v;
}

template <class T>
Variant BinderConvVector<T>::to_variant(const Vector<T> &p_v) {
	// The branch not taken is discarded at compile time, so an element type needs only the
	// conversions of its own container.
	if constexpr (_travels_as_array<T>()) {
		Array a;
		a.resize(p_v.size());
		for (int i = 0; i < p_v.size(); i++) {
			a[i] = Variant(p_v[i]);
		}
		return a;
	} else {
		return Variant(p_v);
	}
}

template <class T>
Vector<T> BinderConvVector<T>::from_ptr(const void *p_ptr) {
	Vector<T> ret;
	if constexpr (_travels_as_array<T>()) {
		// The slot must already hold a constructed Array; it is read in place and its elements are
		// copied out.
		const Array &arr = *reinterpret_cast<const Array *>(p_ptr);
		int len = arr.size();
		ret.resize(len);
		for (int i = 0; i < len; i++) {
			ret.write[i] = arr[i];
		}
	} else {
		const PoolVector<T> &pool = *reinterpret_cast<const PoolVector<T> *>(p_ptr);
		int len = pool.size();
		ret.resize(len);
		typename PoolVector<T>::Read r = pool.read();
		for (int i = 0; i < len; i++) {
			ret.write[i] = r[i];
		}
	}
	return ret;
}

template <class T>
void BinderConvVector<T>::to_ptr(const Vector<T> &p_v, void *p_ptr) {
	int len = p_v.size();
	if constexpr (_travels_as_array<T>()) {
		Array &arr = *reinterpret_cast<Array *>(p_ptr);
		arr.resize(len);
		for (int i = 0; i < len; i++) {
			arr[i] = Variant(p_v[i]);
		}
	} else {
		PoolVector<T> &pool = *reinterpret_cast<PoolVector<T> *>(p_ptr);
		// Resized before write access is taken, so that w covers all len elements.
		pool.resize(len);
		typename PoolVector<T>::Write w = pool.write();
		for (int i = 0; i < len; i++) {
			w[i] = p_v[i];
		}
	}
}

// The header only declares these members. A new BinderConv<Vector<...>> specialisation there needs
// its element type added to this list, or its users fail to link.
template struct BinderConvVector<uint8_t>;
template struct BinderConvVector<int>;
template struct BinderConvVector<real_t>;
template struct BinderConvVector<String>;
template struct BinderConvVector<Vector2>;
template struct BinderConvVector<Vector3>;
template struct BinderConvVector<Color>;
template struct BinderConvVector<Variant>;
template struct BinderConvVector<RID>;
template struct BinderConvVector<Plane>;
