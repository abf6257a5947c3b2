#ifndef QV_GEOMETRY_TEST_SUPPORT_H
#define QV_GEOMETRY_TEST_SUPPORT_H

// Small helpers shared by the geometry tests: engine vectors from literals and
// back, for compact tables and readable comparisons.

#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/templates/pool_vector.h"
#include "core/templates/vector.h"

#include <initializer_list>
#include <ostream>
#include <vector>

// Readable values in assertion messages.
inline void PrintTo(const Vector2 &p_v, std::ostream *r_os) {
	*r_os << "(" << p_v.x << ", " << p_v.y << ")";
}
inline void PrintTo(const Vector3 &p_v, std::ostream *r_os) {
	*r_os << "(" << p_v.x << ", " << p_v.y << ", " << p_v.z << ")";
}

template <class T>
Vector<T> vec(std::initializer_list<T> p_items) {
	Vector<T> v;
	for (const T &item : p_items) {
		v.push_back(item);
	}
	return v;
}

template <class T>
std::vector<T> to_std(const Vector<T> &p_v) {
	return std::vector<T>(p_v.ptr(), p_v.ptr() + p_v.size());
}

template <class T>
std::vector<T> to_std(const PoolVector<T> &p_v) {
	typename PoolVector<T>::Read r = p_v.read();
	return std::vector<T>(r.ptr(), r.ptr() + p_v.size());
}

#endif // QV_GEOMETRY_TEST_SUPPORT_H
