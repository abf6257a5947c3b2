#ifndef QV_TRANSFORM_H
#define QV_TRANSFORM_H

// Transform: a 3D affine transform, a basis followed by an origin; a point p
// maps to basis * p + origin. invert() assumes an orthonormal basis;
// affine_invert() does not test the determinant (a singular basis gives inf
// or NaN).

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"

class String;

struct Transform {
private:
	static QV_FORCE_INLINE Plane _plane_towards(const Vector3 &p_point, const Vector3 &p_point_dir);

public:
	Basis basis;
	Vector3 origin;

	// The inverse of an orthonormal transform (the basis transposed).
	void invert();
	Transform inverse() const;

	// The inverse of any non-singular transform.
	void affine_invert();
	Transform affine_inverse() const;

	// Rotation in the parent frame, about the parent's origin.
	Transform rotated(const Vector3 &p_axis, real_t p_phi) const;
	void rotate(const Vector3 &p_axis, real_t p_phi);
	// Rotation of the basis alone.
	void rotate_basis(const Vector3 &p_axis, real_t p_phi);

	// Basis columns from the view direction (towards -z) and up; origin = eye.
	void set_look_at(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up);
	Transform looking_at(const Vector3 &p_target, const Vector3 &p_up) const;

	// Basis rows and origin multiplied by the scale.
	void scale(const Vector3 &p_scale);
	Transform scaled(const Vector3 &p_scale) const;
	// Basis rows alone multiplied by the scale.
	void scale_basis(const Vector3 &p_scale);
	// Moves along the transform's own axes.
	void translate(real_t p_tx, real_t p_ty, real_t p_tz);
	void translate(const Vector3 &p_translation);
	// The translated copy.
	Transform translated(const Vector3 &p_translation) const;

	// The two parts by name.
	const Basis &get_basis() const { return basis; }
	void set_basis(const Basis &p_basis) { basis = p_basis; }

	const Vector3 &get_origin() const { return origin; }
	void set_origin(const Vector3 &p_origin) { origin = p_origin; }

	// Orthonormalises the basis; the origin is untouched.
	void orthonormalize();
	Transform orthonormalized() const;
	// Basis rows and origin by Vector3::is_equal_approx.
	bool is_equal_approx(const Transform &p_transform) const;

	// Exact equality of all twelve floats.
	bool operator==(const Transform &p_transform) const;
	bool operator!=(const Transform &p_transform) const;

	// basis * p + origin.
	QV_FORCE_INLINE Vector3 xform(const Vector3 &p_vector) const;
	// The inverse mapping for an orthonormal basis.
	QV_FORCE_INLINE Vector3 xform_inv(const Vector3 &p_vector) const;

	// A plane mapped through a point on it and that point moved along the normal.
	QV_FORCE_INLINE Plane xform(const Plane &p_plane) const;
	QV_FORCE_INLINE Plane xform_inv(const Plane &p_plane) const;

	// The bounds of the transformed box.
	QV_FORCE_INLINE AABB xform(const AABB &p_aabb) const;
	QV_FORCE_INLINE AABB xform_inv(const AABB &p_aabb) const;

	// Origin = this applied to t.origin; basis = basis * t.basis.
	void operator*=(const Transform &p_transform);
	Transform operator*(const Transform &p_transform) const;

	// Blends rotation (slerp), scale and origin by p_c.
	Transform interpolate_with(const Transform &p_transform, real_t p_c) const;

	// inverse() * t for an orthonormal basis, without building the inverse.
	QV_FORCE_INLINE Transform inverse_xform(const Transform &t) const {
		Vector3 v = t.origin - origin;
		return Transform(basis.transpose_xform(t.basis),
				basis.xform(v));
	}

	// Basis rows, then the origin.
	void set(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz, real_t tx, real_t ty, real_t tz) {
		basis.set(xx, xy, xz, yx, yy, yz, zx, zy, zz);
		origin.x = tx;
		origin.y = ty;
		origin.z = tz;
	}

	// The basis text, " - ", the origin text.
	operator String() const;

	// Basis rows, then the origin; or a basis and an origin.
	Transform(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz, real_t ox, real_t oy, real_t oz);
	Transform(const Basis &p_basis, const Vector3 &p_origin = Vector3());
	Transform() {}
};

QV_FORCE_INLINE Vector3 Transform::xform(const Vector3 &p_vector) const {
	return Vector3(
			basis[0].dot(p_vector) + origin.x,
			basis[1].dot(p_vector) + origin.y,
			basis[2].dot(p_vector) + origin.z);
}

QV_FORCE_INLINE Vector3 Transform::xform_inv(const Vector3 &p_vector) const {
	Vector3 v = p_vector - origin;
	return Vector3(
			(basis.elements[0][0] * v.x) + (basis.elements[1][0] * v.y) + (basis.elements[2][0] * v.z),
			(basis.elements[0][1] * v.x) + (basis.elements[1][1] * v.y) + (basis.elements[2][1] * v.z),
			(basis.elements[0][2] * v.x) + (basis.elements[1][2] * v.y) + (basis.elements[2][2] * v.z));
}

// The plane through p_point whose normal points towards p_point_dir.
QV_FORCE_INLINE Plane Transform::_plane_towards(const Vector3 &p_point, const Vector3 &p_point_dir) {
	Vector3 normal = p_point_dir - p_point;
	normal.normalize();
	return Plane(normal, normal.dot(p_point));
}

QV_FORCE_INLINE Plane Transform::xform(const Plane &p_plane) const {
	Vector3 point = p_plane.normal * p_plane.d;
	return _plane_towards(xform(point), xform(point + p_plane.normal));
}

QV_FORCE_INLINE Plane Transform::xform_inv(const Plane &p_plane) const {
	Vector3 point = p_plane.normal * p_plane.d;
	return _plane_towards(xform_inv(point), xform_inv(point + p_plane.normal));
}

QV_FORCE_INLINE AABB Transform::xform(const AABB &p_aabb) const {
	// Per output axis, each input axis adds its smaller and larger extent.
	Vector3 min = p_aabb.position;
	Vector3 max = p_aabb.position + p_aabb.size;
	Vector3 tmin, tmax;
	for (int i = 0; i < 3; i++) {
		tmin[i] = tmax[i] = origin[i];
		for (int j = 0; j < 3; j++) {
			real_t e = basis[i][j] * min[j];
			real_t f = basis[i][j] * max[j];
			if (e < f) {
				tmin[i] += e;
				tmax[i] += f;
			} else {
				tmin[i] += f;
				tmax[i] += e;
			}
		}
	}
	AABB r_aabb;
	r_aabb.position = tmin;
	r_aabb.size = tmax - tmin;
	return r_aabb;
}

QV_FORCE_INLINE AABB Transform::xform_inv(const AABB &p_aabb) const {
	// Corners in a fixed order: end first, position last.
	Vector3 vertices[8] = {
		Vector3(p_aabb.position.x + p_aabb.size.x, p_aabb.position.y + p_aabb.size.y, p_aabb.position.z + p_aabb.size.z),
		Vector3(p_aabb.position.x + p_aabb.size.x, p_aabb.position.y + p_aabb.size.y, p_aabb.position.z),
		Vector3(p_aabb.position.x + p_aabb.size.x, p_aabb.position.y, p_aabb.position.z + p_aabb.size.z),
		Vector3(p_aabb.position.x + p_aabb.size.x, p_aabb.position.y, p_aabb.position.z),
		Vector3(p_aabb.position.x, p_aabb.position.y + p_aabb.size.y, p_aabb.position.z + p_aabb.size.z),
		Vector3(p_aabb.position.x, p_aabb.position.y + p_aabb.size.y, p_aabb.position.z),
		Vector3(p_aabb.position.x, p_aabb.position.y, p_aabb.position.z + p_aabb.size.z),
		Vector3(p_aabb.position.x, p_aabb.position.y, p_aabb.position.z)
	};

	AABB ret;
	ret.position = xform_inv(vertices[0]);
	for (int i = 1; i < 8; i++) {
		ret.expand_to(xform_inv(vertices[i]));
	}
	return ret;
}

#endif // QV_TRANSFORM_H
