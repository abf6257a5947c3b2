#ifndef QV_TRANSFORM_2D_H
#define QV_TRANSFORM_2D_H

// Transform2D: a 2D affine transform of three Vector2 columns, the x axis,
// the y axis and the origin; a point p maps to x * p.x + y * p.y + origin.
// A singular basis is not detected: inverting it gives inf or NaN.

#include "core/math/rect2.h"
#include "core/math/vector2.h"

struct Transform2D {
private:
	// x = (cos, sin), y = (-sin, cos); the origin is untouched.
	void _set_rotation_axes(real_t p_rot);

public:
	// elements[0] is the x axis, elements[1] the y axis, elements[2] the origin.
	Vector2 elements[3] = {
		Vector2(1, 0),
		Vector2(0, 1),
		Vector2(0, 0)
	};

	// Row 0 and row 1 of the 2x2 basis dotted with v.
	QV_FORCE_INLINE real_t tdotx(const Vector2 &v) const { return elements[0][0] * v.x + elements[1][0] * v.y; }
	QV_FORCE_INLINE real_t tdoty(const Vector2 &v) const { return elements[0][1] * v.x + elements[1][1] * v.y; }

	// Column p_idx: 0 the x axis, 1 the y axis, 2 the origin.
	const Vector2 &operator[](int p_idx) const { return elements[p_idx]; }
	Vector2 &operator[](int p_idx) { return elements[p_idx]; }

	// The same by name.
	QV_FORCE_INLINE Vector2 get_axis(int p_axis) const { return elements[p_axis]; }
	QV_FORCE_INLINE void set_axis(int p_axis, const Vector2 &p_vec) { elements[p_axis] = p_vec; }

	// Transposes the 2x2 basis and moves the origin: the inverse of an orthonormal transform.
	void invert();
	Transform2D inverse() const;

	// The inverse of any non-singular transform.
	void affine_invert();
	Transform2D affine_inverse() const;

	// New rotation, same scale and origin.
	void set_rotation(real_t p_rot);
	// atan2(x.y, x.x).
	real_t get_rotation() const;
	// Rotation and scale at once; the origin is untouched.
	void set_rotation_and_scale(real_t p_rot, const Size2 &p_scale);
	// Rotation about the parent's origin: Transform2D(phi) * this.
	void rotate(real_t p_phi);

	// Axes (and with scale() the origin) multiplied component-wise.
	void scale(const Size2 &p_scale);
	void scale_basis(const Size2 &p_scale);
	// Moves along the transform's own axes.
	void translate(real_t p_tx, real_t p_ty);
	void translate(const Vector2 &p_translation);

	// x.x * y.y - x.y * y.x.
	real_t basis_determinant() const;

	// (|x|, s * |y|), s = -1 for a negative determinant.
	Size2 get_scale() const;

	// The origin column.
	QV_FORCE_INLINE const Vector2 &get_origin() const { return elements[2]; }
	QV_FORCE_INLINE void set_origin(const Vector2 &p_origin) { elements[2] = p_origin; }

	// Copies with the operation of that name applied.
	Transform2D scaled(const Size2 &p_scale) const;
	Transform2D basis_scaled(const Size2 &p_scale) const;
	Transform2D translated(const Vector2 &p_offset) const;
	Transform2D rotated(real_t p_phi) const;

	// The copy with a zero origin.
	Transform2D untranslated() const;

	// x normalised, y made orthogonal to it and normalised (zero stays zero).
	void orthonormalize();
	// The orthonormalised copy.
	Transform2D orthonormalized() const;
	// Each axis and the origin by Vector2::is_equal_approx.
	bool is_equal_approx(const Transform2D &p_transform) const;

	// Exact equality of all six components.
	bool operator==(const Transform2D &p_transform) const;
	bool operator!=(const Transform2D &p_transform) const;

	// Origin = this applied to t.origin; then the axes are combined.
	void operator*=(const Transform2D &p_transform);
	Transform2D operator*(const Transform2D &p_transform) const;

	// Blends rotation (shortest way), scale and origin by p_c.
	Transform2D interpolate_with(const Transform2D &p_transform, real_t p_c) const;

	// The basis applied to v, and its transpose (the inverse for an orthonormal basis).
	QV_FORCE_INLINE Vector2 basis_xform(const Vector2 &p_vec) const;
	QV_FORCE_INLINE Vector2 basis_xform_inv(const Vector2 &p_vec) const;
	// The point mapped, and mapped back (exact for an orthonormal basis).
	QV_FORCE_INLINE Vector2 xform(const Vector2 &p_vec) const;
	QV_FORCE_INLINE Vector2 xform_inv(const Vector2 &p_vec) const;
	// The bounds of the transformed rectangle.
	QV_FORCE_INLINE Rect2 xform(const Rect2 &p_rect) const;
	QV_FORCE_INLINE Rect2 xform_inv(const Rect2 &p_rect) const;

	// x axis, y axis, origin.
	Transform2D(real_t xx, real_t xy, real_t yx, real_t yy, real_t ox, real_t oy) {
		elements[0][0] = xx;
		elements[0][1] = xy;
		elements[1][0] = yx;
		elements[1][1] = yy;
		elements[2][0] = ox;
		elements[2][1] = oy;
	}

	// Rotation by p_rot radians, then the origin.
	Transform2D(real_t p_rot, const Vector2 &p_pos);
	Transform2D() {}
};

Vector2 Transform2D::basis_xform(const Vector2 &p_vec) const {
	return Vector2(
			tdotx(p_vec),
			tdoty(p_vec));
}

Vector2 Transform2D::basis_xform_inv(const Vector2 &p_vec) const {
	return Vector2(
			elements[0].dot(p_vec),
			elements[1].dot(p_vec));
}

Vector2 Transform2D::xform(const Vector2 &p_vec) const {
	return Vector2(
				   tdotx(p_vec),
				   tdoty(p_vec)) +
			elements[2];
}

Vector2 Transform2D::xform_inv(const Vector2 &p_vec) const {
	Vector2 v = p_vec - elements[2];
	return Vector2(
			elements[0].dot(v),
			elements[1].dot(v));
}

Rect2 Transform2D::xform(const Rect2 &p_rect) const {
	Vector2 x = elements[0] * p_rect.size.x;
	Vector2 y = elements[1] * p_rect.size.y;
	Vector2 pos = xform(p_rect.position);

	Rect2 new_rect;
	new_rect.position = pos;
	new_rect.expand_to(pos + x);
	new_rect.expand_to(pos + y);
	new_rect.expand_to(pos + x + y);
	return new_rect;
}

Rect2 Transform2D::xform_inv(const Rect2 &p_rect) const {
	Vector2 ends[4] = {
		xform_inv(p_rect.position),
		xform_inv(Vector2(p_rect.position.x, p_rect.position.y + p_rect.size.y)),
		xform_inv(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y + p_rect.size.y)),
		xform_inv(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y))
	};

	Rect2 new_rect;
	new_rect.position = ends[0];
	new_rect.expand_to(ends[1]);
	new_rect.expand_to(ends[2]);
	new_rect.expand_to(ends[3]);
	return new_rect;
}

#endif // QV_TRANSFORM_2D_H
