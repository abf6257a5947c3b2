// The built-in methods of Transform2D, Transform, Basis, Quat and Plane
// values. The transforms' xform and xform_inv choose by the argument's type
// and give Nil for a type they do not map; everything else forwards to the
// math type's operation.

#include "core/variant/variant_call.h"

namespace {

// Runs the script methods of the transform, rotation and plane types. A thunk gets its receiver as
// a reference from t2d, t3d, basis, quat or plane and stores the native result in r_ret; set_euler
// and set_axis_angle of Quat change the receiver instead. xform and xform_inv of the two
// transforms share map_2d or map_3d, which look at the argument's type, and point arrays go on
// through map_points. Where a type is not mapped or no intersection exists, r_ret is left
// unassigned or gets an empty Variant, and both read as Nil.
QV_FORCE_INLINE Transform2D &t2d(Variant &p_self) {
	return _VariantCall::self<Transform2D>(p_self);
}
QV_FORCE_INLINE Transform &t3d(Variant &p_self) {
	return _VariantCall::self<Transform>(p_self);
}
QV_FORCE_INLINE Basis &basis(Variant &p_self) {
	return _VariantCall::self<Basis>(p_self);
}
QV_FORCE_INLINE Quat &quat(Variant &p_self) {
	return _VariantCall::self<Quat>(p_self);
}
QV_FORCE_INLINE Plane &plane(Variant &p_self) {
	return _VariantCall::self<Plane>(p_self);
}

// Each point of p_points mapped by p_map (of xform or xform_inv); the argument stays as it was.
template <class T, class M>
PoolVector<T> map_points(const PoolVector<T> &p_points, M p_map) {
	PoolVector<T> ret;
	const int n = p_points.size();
	// An empty list needs no memory access, and a refused resize returns before anything is
	// written.
	if (n == 0 || ret.resize(n) != OK) {
		return ret;
	}
	// Source and result are separate arrays, so a mapped point cannot be read again as a source.
	// Read and Write stay open for the whole loop instead of being taken for each element.
	typename PoolVector<T>::Read r = p_points.read();
	typename PoolVector<T>::Write w = ret.write();
	for (int i = 0; i < n; i++) {
		w[i] = p_map(r[i]);
	}
	return ret;
}

// xform (p_inverse false) or xform_inv of a Vector2, Rect2 or point array; Nil for other types.
Variant map_2d(const Transform2D &p_xform, const Variant &p_value, bool p_inverse) {
	// The switch goes by the stored type and not by what converts: a Vector3 would turn into a
	// Vector2 by dropping z, but here it gives Nil.
	switch (p_value.get_type()) {
		case Variant::VECTOR2: {
			Vector2 v = p_value;
			return p_inverse ? p_xform.xform_inv(v) : p_xform.xform(v);
		}
		case Variant::RECT2: {
			Rect2 r = p_value;
			return p_inverse ? p_xform.xform_inv(r) : p_xform.xform(r);
		}
		case Variant::POOL_VECTOR2_ARRAY:
			// T is named because it cannot be deduced from a Variant. The lambda keeps references
			// to p_xform and p_inverse, which last because map_points has finished with it before
			// this function returns.
			return map_points<Vector2>(p_value, [&](const Vector2 &v) { return p_inverse ? p_xform.xform_inv(v) : p_xform.xform(v); });
		default:
			return Variant();
	}
}

// The same in 3D for a Vector3, Plane, AABB or point array.
Variant map_3d(const Transform &p_xform, const Variant &p_value, bool p_inverse) {
	// A Vector2 is left out here in the same way, though operator Vector3 would accept it with z
	// 0.
	switch (p_value.get_type()) {
		case Variant::VECTOR3: {
			Vector3 v = p_value;
			return p_inverse ? p_xform.xform_inv(v) : p_xform.xform(v);
		}
		case Variant::PLANE: {
			Plane p = p_value;
			return p_inverse ? p_xform.xform_inv(p) : p_xform.xform(p);
		}
		case Variant::AABB: {
			AABB b = p_value;
			return p_inverse ? p_xform.xform_inv(b) : p_xform.xform(b);
		}
		// A general Array of vectors is another type and falls to the default case; in a pool
		// array the elements are known to be Vector3 and need no test.
		case Variant::POOL_VECTOR3_ARRAY:
			return map_points<Vector3>(p_value, [&](const Vector3 &v) { return p_inverse ? p_xform.xform_inv(v) : p_xform.xform(v); });
		default:
			return Variant();
	}
}

} // namespace

// Transform2D

QV_THUNK(Transform2D, inverse) { r_ret = t2d(p_self).inverse(); }
QV_THUNK(Transform2D, affine_inverse) { r_ret = t2d(p_self).affine_inverse(); }
QV_THUNK(Transform2D, get_rotation) { r_ret = t2d(p_self).get_rotation(); }
QV_THUNK(Transform2D, get_origin) { r_ret = t2d(p_self).get_origin(); }
QV_THUNK(Transform2D, get_scale) { r_ret = t2d(p_self).get_scale(); }
QV_THUNK(Transform2D, orthonormalized) { r_ret = t2d(p_self).orthonormalized(); }
QV_THUNK(Transform2D, rotated) { r_ret = t2d(p_self).rotated(*p_args[0]); }
QV_THUNK(Transform2D, scaled) { r_ret = t2d(p_self).scaled(*p_args[0]); }
QV_THUNK(Transform2D, translated) { r_ret = t2d(p_self).translated(*p_args[0]); }
// The last argument picks the direction, false for xform and true for xform_inv; the two thunks
// differ in nothing else.
QV_THUNK(Transform2D, xform) { r_ret = map_2d(t2d(p_self), *p_args[0], false); }
QV_THUNK(Transform2D, xform_inv) { r_ret = map_2d(t2d(p_self), *p_args[0], true); }
// Only a Vector2 is mapped: any other argument gives Nil, not a converted vector.
QV_THUNK(Transform2D, basis_xform) {
	if (p_args[0]->get_type() == Variant::VECTOR2) {
		r_ret = t2d(p_self).basis_xform(*p_args[0]);
	}
}
QV_THUNK(Transform2D, basis_xform_inv) {
	// Same rule as in basis_xform: without the test a String would be mapped as if it were
	// Vector2().
	if (p_args[0]->get_type() == Variant::VECTOR2) {
		r_ret = t2d(p_self).basis_xform_inv(*p_args[0]);
	}
}
QV_THUNK(Transform2D, interpolate_with) { r_ret = t2d(p_self).interpolate_with(*p_args[0], *p_args[1]); }
QV_THUNK(Transform2D, is_equal_approx) { r_ret = t2d(p_self).is_equal_approx(*p_args[0]); }

// Transform

QV_THUNK(Transform, inverse) { r_ret = t3d(p_self).inverse(); }
QV_THUNK(Transform, affine_inverse) { r_ret = t3d(p_self).affine_inverse(); }
QV_THUNK(Transform, orthonormalized) { r_ret = t3d(p_self).orthonormalized(); }
QV_THUNK(Transform, rotated) { r_ret = t3d(p_self).rotated(*p_args[0], *p_args[1]); }
QV_THUNK(Transform, scaled) { r_ret = t3d(p_self).scaled(*p_args[0]); }
QV_THUNK(Transform, translated) { r_ret = t3d(p_self).translated(*p_args[0]); }
QV_THUNK(Transform, looking_at) { r_ret = t3d(p_self).looking_at(*p_args[0], *p_args[1]); }
QV_THUNK(Transform, interpolate_with) { r_ret = t3d(p_self).interpolate_with(*p_args[0], *p_args[1]); }
QV_THUNK(Transform, is_equal_approx) { r_ret = t3d(p_self).is_equal_approx(*p_args[0]); }
// The argument is handed over as a Variant and not converted, because its type decides the type of
// the result.
QV_THUNK(Transform, xform) { r_ret = map_3d(t3d(p_self), *p_args[0], false); }
QV_THUNK(Transform, xform_inv) { r_ret = map_3d(t3d(p_self), *p_args[0], true); }

// Basis

QV_THUNK(Basis, inverse) { r_ret = basis(p_self).inverse(); }
QV_THUNK(Basis, transposed) { r_ret = basis(p_self).transposed(); }
QV_THUNK(Basis, orthonormalized) { r_ret = basis(p_self).orthonormalized(); }
QV_THUNK(Basis, determinant) { r_ret = basis(p_self).determinant(); }
// The casts settle the argument types before the call, so the conversion does not depend on which
// overload would be chosen.
QV_THUNK(Basis, rotated) { r_ret = basis(p_self).rotated((Vector3)*p_args[0], (real_t)*p_args[1]); }
QV_THUNK(Basis, scaled) { r_ret = basis(p_self).scaled(*p_args[0]); }
QV_THUNK(Basis, get_scale) { r_ret = basis(p_self).get_scale(); }
// The angles are in the YXZ form, the one operator Basis uses to read a Vector3, so angles and
// basis agree in both directions.
QV_THUNK(Basis, get_euler) { r_ret = basis(p_self).get_euler_yxz(); }
QV_THUNK(Basis, tdotx) { r_ret = basis(p_self).tdotx(*p_args[0]); }
QV_THUNK(Basis, tdoty) { r_ret = basis(p_self).tdoty(*p_args[0]); }
QV_THUNK(Basis, tdotz) { r_ret = basis(p_self).tdotz(*p_args[0]); }
// The argument is converted straight to the parameter type with no switch on its own type, so this
// thunk has no Nil answer like that of the transforms' xform.
QV_THUNK(Basis, xform) { r_ret = basis(p_self).xform(*p_args[0]); }
QV_THUNK(Basis, xform_inv) { r_ret = basis(p_self).xform_inv(*p_args[0]); }
QV_THUNK(Basis, get_orthogonal_index) { r_ret = basis(p_self).get_orthogonal_index(); }
QV_THUNK(Basis, slerp) { r_ret = basis(p_self).slerp(*p_args[0], *p_args[1]); }
// Row by row as vectors, each with its own relative tolerance. The epsilon
// argument is taken for the scripts that pass it and not used: scripts
// written for this method get the same answer whatever they pass.
QV_THUNK(Basis, is_equal_approx) {
	// The receiver is only referred to, while the argument is converted to a Basis of its own: a
	// Quat or a Vector3 of Euler angles is compared as the basis it describes.
	const Basis &a = basis(p_self);
	const Basis b = *p_args[0];
	r_ret = a.elements[0].is_equal_approx(b.elements[0]) && a.elements[1].is_equal_approx(b.elements[1]) && a.elements[2].is_equal_approx(b.elements[2]);
}
QV_THUNK(Basis, get_rotation_quat) { r_ret = basis(p_self).get_rotation_quat(); }

// Quat

QV_THUNK(Quat, length) { r_ret = quat(p_self).length(); }
QV_THUNK(Quat, length_squared) { r_ret = quat(p_self).length_squared(); }
QV_THUNK(Quat, normalized) { r_ret = quat(p_self).normalized(); }
QV_THUNK(Quat, is_normalized) { r_ret = quat(p_self).is_normalized(); }
QV_THUNK(Quat, is_equal_approx) { r_ret = quat(p_self).is_equal_approx(*p_args[0]); }
QV_THUNK(Quat, inverse) { r_ret = quat(p_self).inverse(); }
QV_THUNK(Quat, dot) { r_ret = quat(p_self).dot(*p_args[0]); }
QV_THUNK(Quat, xform) { r_ret = quat(p_self).xform(*p_args[0]); }
QV_THUNK(Quat, slerp) { r_ret = quat(p_self).slerp(*p_args[0], *p_args[1]); }
QV_THUNK(Quat, slerpni) { r_ret = quat(p_self).slerpni(*p_args[0], *p_args[1]); }
QV_THUNK(Quat, cubic_slerp) { r_ret = quat(p_self).cubic_slerp(*p_args[0], *p_args[1], *p_args[2], *p_args[3]); }
// get_euler and set_euler use the same YXZ form; changing one alone would break a round trip
// through a script.
QV_THUNK(Quat, get_euler) { r_ret = quat(p_self).get_euler_yxz(); }
// Writes through the reference into the value itself and gives no result, as does set_axis_angle.
QV_THUNK(Quat, set_euler) { quat(p_self).set_euler_yxz(*p_args[0]); }
QV_THUNK(Quat, set_axis_angle) { quat(p_self).set_axis_angle(*p_args[0], *p_args[1]); }

// Plane

QV_THUNK(Plane, normalized) { r_ret = plane(p_self).normalized(); }
QV_THUNK(Plane, center) { r_ret = plane(p_self).center(); }
QV_THUNK(Plane, get_any_point) { r_ret = plane(p_self).get_any_point(); }
QV_THUNK(Plane, is_equal_approx) { r_ret = plane(p_self).is_equal_approx(*p_args[0]); }
QV_THUNK(Plane, is_point_over) { r_ret = plane(p_self).is_point_over(*p_args[0]); }
QV_THUNK(Plane, distance_to) { r_ret = plane(p_self).distance_to(*p_args[0]); }
QV_THUNK(Plane, has_point) { r_ret = plane(p_self).has_point(*p_args[0], *p_args[1]); }
QV_THUNK(Plane, project) { r_ret = plane(p_self).project(*p_args[0]); }
// The three intersections give Nil where there is no point.
QV_THUNK(Plane, intersect_3) {
	Vector3 point;
	// point is copied to r_ret on success only; on false its content is not a result and r_ret
	// stays as it came in.
	if (plane(p_self).intersect_3(*p_args[0], *p_args[1], &point)) {
		r_ret = point;
	}
}
QV_THUNK(Plane, intersects_ray) {
	Vector3 point;
	if (plane(p_self).intersects_ray(*p_args[0], *p_args[1], &point)) {
		r_ret = point;
	}
}
QV_THUNK(Plane, intersects_segment) {
	Vector3 point;
	// Same pattern as intersect_3: the bool decides, and the out parameter only carries the point.
	if (plane(p_self).intersects_segment(*p_args[0], *p_args[1], &point)) {
		r_ret = point;
	}
}
