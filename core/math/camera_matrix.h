#ifndef QV_CAMERA_MATRIX_H
#define QV_CAMERA_MATRIX_H

// CameraMatrix: a 4x4 projection matrix of 32-bit floats in the OpenGL
// layout: matrix[c][r] is column c, row r, stored column after column. A
// point (x, y, z, w) maps to the clip vector whose row r is
// sum over c of matrix[c][r] * (x, y, z, w)[c]. The view looks down -z.
//
// Frustum planes are indexed near, far, left, top, right, bottom; their
// normals point out of the frustum.

#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/math/vector2.h"
#include "core/templates/vector.h"

struct CameraMatrix {
	enum Planes {
		PLANE_NEAR,
		PLANE_FAR,
		PLANE_LEFT,
		PLANE_TOP,
		PLANE_RIGHT,
		PLANE_BOTTOM
	};

	real_t matrix[4][4];

	// The identity matrix; all zeros.
	void set_identity();
	void set_zero();
	// Symmetric perspective; far == near, aspect 0 or a zero half angle leave the matrix unchanged.
	void set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov = false);
	// Orthographic projection of a box.
	void set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar);
	// Orthographic projection of a view size high (or wide with p_flip_fov).
	void set_orthogonal(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov = false);
	// Off-axis perspective; empty ranges are reported and change nothing.
	void set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far);

	// The vertical field of view for a horizontal one at an aspect (height / width).
	static real_t get_fovy(real_t p_fovx, real_t p_aspect);

	// Far and near distances read back from the plane rows.
	real_t get_z_far() const;
	real_t get_z_near() const;
	// Horizontal field of view in degrees.
	real_t get_fov() const;

	// The six frustum planes in world space for a camera at p_transform.
	Vector<Plane> get_projection_planes(const Transform &p_transform) const;
	// The same into a caller's array of six, without allocating.
	void get_projection_planes(const Transform &p_transform, Plane r_planes[6]) const;

	// The eight frustum corners (far ones first), transformed; false when
	// three planes do not meet (corners written before stay written).
	bool get_endpoints(const Transform &p_transform, Vector3 *p_8points) const;
	// Half width and height of the near plane in view space.
	Vector2 get_viewport_half_extents() const;

	// Inverts in place. A singular matrix is left unchanged.
	void invert();
	// The inverted copy.
	CameraMatrix inverse() const;

	// this x m: m is applied first.
	CameraMatrix operator*(const CameraMatrix &p_matrix) const;

	// The identity.
	CameraMatrix();
};

#endif // QV_CAMERA_MATRIX_H
