// The camera's geometric queries. The ray queries read the viewport's own
// size and map the point by its final canvas transform, as picking hands
// them window points; the others read the visible rectangle and take the
// point as it is. The frustum mode has no matrix of its own here: each query
// borrows the perspective or the orthogonal rule.

#include "scene/3d/camera.h"

#include <cstring>

#include "core/math/camera_matrix.h"
#include "scene/main/viewport.h"

// Builds the projection shared by the queries in this file. The size or fov counts along the kept
// axis and the aspect gives the other: with size 10, KEEP_HEIGHT and 1280 by 720, the view is 10
// high and about 17.78 wide. The near distance is a parameter because project_position passes its
// depth there.
void Camera::_query_matrix(CameraMatrix &r_cm, const Size2 &p_size, bool p_orthogonal, real_t p_near) const {
	const real_t aspect = p_size.x / p_size.y;
	if (p_orthogonal) {
		r_cm.set_orthogonal(size, aspect, p_near, far, keep_aspect == KEEP_WIDTH);
	} else {
		r_cm.set_perspective(fov, aspect, p_near, far, keep_aspect == KEEP_WIDTH);
	}
}

// The basis is orthonormalized before the offsets are added, so v_offset and h_offset count in
// world units whatever the scale of the node. The queries call this virtually and so pick up a
// subclass's shift of the view.
Transform Camera::get_camera_transform() const {
	Transform t = Spatial::get_global_transform();
	t.basis.orthonormalize();
	t.origin += t.basis.get_axis(1) * v_offset;
	t.origin += t.basis.get_axis(0) * h_offset;
	return t;
}

Vector3 Camera::project_local_ray_normal(const Point2 &p_pos) const {
	ERR_FAIL_COND_V(!is_inside_tree(), Vector3());
	const Size2 viewport_size = get_viewport()->get_size();
	if (projection == PROJECTION_ORTHOGONAL) {
		return Vector3(0, 0, -1);
	}
	const Vector2 c = get_viewport()->get_final_transform().xform(p_pos);
	CameraMatrix cm;
	_query_matrix(cm, viewport_size, false, near);
	const Vector2 he = cm.get_viewport_half_extents();
	const float u = c.x / viewport_size.x;
	const float v = c.y / viewport_size.y;
	// Maps the point to -1..1 on both axes, with y flipped because window y grows downwards, then
	// scales by the near plane's half extents. On 1280 by 720, the mapped point (960, 180) gives u
	// 0.75 and v 0.25, which is half of he.x to the right and half of he.y up.
	const Vector3 ray(real_t((double(u) * 2.0 - 1.0) * he.x), real_t(((1.0 - double(v)) * 2.0 - 1.0) * he.y), -near);
	return ray.length() == 0 ? Vector3() : ray.normalized();
}

Vector3 Camera::project_ray_normal(const Point2 &p_pos) const {
	// The local ray first: outside the tree its report comes before the
	// transform's.
	const Vector3 local = project_local_ray_normal(p_pos);
	const Vector3 ray = get_camera_transform().basis.xform(local);
	return ray.length() == 0 ? Vector3() : ray.normalized();
}

Vector3 Camera::project_ray_origin(const Point2 &p_pos) const {
	ERR_FAIL_COND_V(!is_inside_tree(), Vector3());
	const Size2 viewport_size = get_viewport()->get_size();
	ERR_FAIL_COND_V(viewport_size.y == 0, Vector3());
	// Perspective rays all leave from the eye. In the other modes the start slides across the near
	// plane with the point.
	if (projection == PROJECTION_PERSPECTIVE) {
		return get_camera_transform().origin;
	}
	const Vector2 c = get_viewport()->get_final_transform().xform(p_pos);
	const Vector2 q(c.x / viewport_size.x, c.y / viewport_size.y);
	const real_t aspect = viewport_size.x / viewport_size.y;
	const real_t w = keep_aspect == KEEP_WIDTH ? size : size * aspect;
	const real_t h = keep_aspect == KEEP_WIDTH ? size / aspect : size;
	// With size 10, KEEP_HEIGHT and 1280 by 720, q (0.75, 0.25) lands about 4.44 right of the axis
	// and 2.5 above it.
	const Vector3 local(real_t(double(q.x) * w - double(w) * 0.5), real_t((1.0 - double(q.y)) * h - double(h) * 0.5), -near);
	return get_camera_transform().xform(local);
}

// Anything less than near ahead of the node counts as behind: with near 0.05, a point 0.03 in
// front answers true. The distance is taken from the node's own transform, so a shift added by an
// override of get_camera_transform does not count.
bool Camera::is_position_behind(const Vector3 &p_pos) const {
	const Transform t = Spatial::get_global_transform();
	Vector3 eye = -t.basis.get_axis(2);
	eye = eye.length() == 0 ? Vector3() : eye.normalized();
	return eye.dot(p_pos - t.origin) < near;
}

// The inputs are compared exactly, and a difference in one of them rebuilds both outputs. A new
// setting that affects _query_matrix or get_camera_transform must join the key, or its owner must
// call _camera_transform_changed. The returned reference points at the member, which the next
// rebuild overwrites.
const Camera::UnprojectCache &Camera::_unproject_inputs(const Size2 &p_viewport_size) const {
	UnprojectCache &c = unproject_cache;
	const Transform global = Spatial::get_global_transform();
	if (c.valid && c.viewport_size == p_viewport_size && c.global_transform == global && c.projection == projection &&
			c.fov == fov && c.size == size && c.near == near && c.far == far && c.v_offset == v_offset &&
			c.h_offset == h_offset && c.keep_aspect == keep_aspect) {
		return c;
	}
	CameraMatrix cm;
	_query_matrix(cm, p_viewport_size, projection == PROJECTION_ORTHOGONAL, near);
	// The cache keeps a plain array because the header just forward-declares CameraMatrix, so the
	// two arrays must agree in element type and layout.
	memcpy(c.matrix, cm.matrix, sizeof(c.matrix));
	c.camera_transform = get_camera_transform();
	c.viewport_size = p_viewport_size;
	c.global_transform = global;
	c.projection = projection;
	c.fov = fov;
	c.size = size;
	c.near = near;
	c.far = far;
	c.v_offset = v_offset;
	c.h_offset = h_offset;
	c.keep_aspect = keep_aspect;
	c.valid = true;
	return c;
}

// Takes the world point into camera space, through the projection and then to pixels. Points
// behind the eye are not rejected here; is_position_behind is the test for them.
Point2 Camera::unproject_position(const Vector3 &p_pos) const {
	ERR_FAIL_COND_V(!is_inside_tree(), Vector2());
	const Size2 viewport_size = get_viewport()->get_visible_rect().size;
	const UnprojectCache &c = _unproject_inputs(viewport_size);
	const Transform &t = c.camera_transform;
	const Vector3 p = t.basis.xform_inv(p_pos - t.origin);
	real_t v[4];
	const real_t in[4] = { p.x, p.y, p.z, 1 };
	for (int r = 0; r < 4; r++) {
		v[r] = 0;
		for (int col = 0; col < 4; col++) {
			// The first index of the matrix is the column, so this is the matrix times a column
			// vector.
			v[r] += c.matrix[col][r] * in[col];
		}
	}
	const float nx = v[0] / v[3];
	const float ny = v[1] / v[3];
	// Turns -1..1 into pixels with y flipped back: nx and ny of 0.5 on 1280 by 720 give (960,
	// 180).
	return Point2(real_t((double(nx) * 0.5 + 0.5) * viewport_size.x), real_t((double(-ny) * 0.5 + 0.5) * viewport_size.y));
}

Vector3 Camera::project_position(const Point2 &p_point, float p_z_depth) const {
	ERR_FAIL_COND_V(!is_inside_tree(), Vector3());
	// The depth becomes the near distance below, and a perspective matrix cannot have that at
	// zero. Orthogonal extents do not depend on depth, so that mode goes on.
	if (p_z_depth == 0 && projection != PROJECTION_ORTHOGONAL) {
		return Spatial::get_global_transform().origin;
	}
	const Size2 viewport_size = get_viewport()->get_visible_rect().size;
	CameraMatrix cm;
	// With the near plane put at the wanted depth, the half extents are those of the view at that
	// depth. For a fov of 90 along the height and depth 10, he.y is 10, so a point a quarter of
	// the way down lands 5 above the axis.
	_query_matrix(cm, viewport_size, projection == PROJECTION_ORTHOGONAL, p_z_depth);
	const Vector2 he = cm.get_viewport_half_extents();
	const real_t u = real_t(double(p_point.x / viewport_size.x) * 2.0 - 1.0);
	const real_t v = real_t((1.0 - double(p_point.y / viewport_size.y)) * 2.0 - 1.0);
	return get_camera_transform().xform(Vector3(u * he.x, v * he.y, -p_z_depth));
}

// The planes come out in world space, since the camera transform is passed in. Here the frustum
// mode borrows the orthogonal rule, unlike in get_near_plane_points.
Vector<Plane> Camera::get_frustum() const {
	ERR_FAIL_COND_V(!is_inside_world(), Vector<Plane>());
	const Size2 viewport_size = get_viewport()->get_visible_rect().size;
	CameraMatrix cm;
	_query_matrix(cm, viewport_size, projection != PROJECTION_PERSPECTIVE, near);
	return cm.get_projection_planes(get_camera_transform());
}

Vector<Vector3> Camera::get_near_plane_points() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Vector<Vector3>());
	const Size2 viewport_size = get_viewport()->get_visible_rect().size;
	CameraMatrix cm;
	_query_matrix(cm, viewport_size, projection == PROJECTION_ORTHOGONAL, near);
	Vector3 endpoints[8];
	// The identity transform keeps the corners in camera space; ClippedCamera places them itself
	// when it casts the volume. Entries 4 to 7 are the near corners.
	cm.get_endpoints(Transform(), endpoints);
	Vector<Vector3> points;
	points.push_back(Vector3());
	for (int i = 4; i < 8; i++) {
		points.push_back(endpoints[i]);
	}
	return points;
}
