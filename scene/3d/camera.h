#ifndef QV_CAMERA_H
#define QV_CAMERA_H

// Camera: the least of a 3D camera that a viewport needs, until the 3D
// nodes exist: a camera handle on the rendering server, the current flag,
// and the registration with the node's viewport while inside the tree (the
// first camera of a viewport, or one asked to be current, becomes its
// current camera; the current one leaving hands over to the next), and
// the rays that physics picking casts through a viewport point. STAND-IN:
// its transform is set directly (no 3D parent chain), it has no view
// offsets and no frustum.

#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/object/reference.h"
#include "core/templates/vector.h"
#include "core/math/vector2.h"
#include "core/templates/rid.h"
#include "scene/main/node.h"
#include "scene/main/viewport_sides.h"
#include "scene/resources/world.h"

class Camera : public Node, public ViewportCamera, public VisibilityCamera3D {
	QVCLASS(Camera, Node);

public:
	enum Projection {
		PROJECTION_PERSPECTIVE,
		PROJECTION_ORTHOGONAL,
	};
	enum KeepAspect {
		KEEP_WIDTH,
		KEEP_HEIGHT,
	};

private:
	RID camera; // owned
	Transform global_transform; // the stand-in's whole placement
	Projection projection = PROJECTION_PERSPECTIVE;
	KeepAspect keep_aspect = KEEP_HEIGHT;
	real_t fov = 70; // degrees, along the kept axis
	real_t size = 1; // orthogonal view size along the kept axis
	real_t near = 0.05; // > 0
	real_t far = 100;
	bool current = false; // asked to be (or is) its viewport's current camera
	Viewport *registered = nullptr; // the viewport it entered, while inside the tree
	Ref<World> indexed; // the world whose visibility index lists it, while current

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	enum {
		// Sent by the viewport around a change of its 3D world.
		NOTIFICATION_ENTER_WORLD = 41,
		NOTIFICATION_EXIT_WORLD = 42,
	};

	RID get_camera_rid() const override { return camera; }
	void set_global_transform(const Transform &p_transform);
	Transform get_global_transform() const override { return global_transform; }
	void set_perspective(real_t p_fov, real_t p_near, real_t p_far);
	void set_orthogonal(real_t p_size, real_t p_near, real_t p_far);
	void set_keep_aspect_mode(KeepAspect p_aspect) { keep_aspect = p_aspect; }

	// The global transform with an orthonormal basis.
	Transform get_camera_transform() const;
	// The ray through a point of the viewport (its pixels, before the final
	// canvas transform): direction in camera space, in the world, and origin.
	Vector3 project_local_ray_normal(const Point2 &p_pos) const;
	Vector3 project_ray_normal(const Point2 &p_pos) const override;
	Vector3 project_ray_origin(const Point2 &p_pos) const override;
	// The six world-space planes of the view volume (near, far, left, top,
	// right, bottom), for the viewport's visible rectangle.
	Vector<Plane> get_frustum() const override;
	void make_current() override;
	void clear_current(bool p_enable_next = true);
	void set_current(bool p_current);
	bool is_current() const;

	Camera();
	~Camera() override;

private:
	void _index(bool p_current);
};

#endif // QV_CAMERA_H
