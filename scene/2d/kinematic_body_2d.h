#ifndef QV_KINEMATIC_BODY_2D_H
#define QV_KINEMATIC_BODY_2D_H

// KinematicBody2D: a body the simulation never moves; game code moves it by
// motion tests against the world (one test, a slide along every surface met
// with floor/ceiling/wall classification and a carrying floor, or a slide
// plus a snap to the floor). In sync-to-physics mode the node's transform is
// sent to the body instead and the node shows what the server reports.
// KinematicCollision2D: a script's view of one contact of such a body.

#include "scene/2d/physics_body_2d.h"

class KinematicCollision2D;

class KinematicBody2D : public PhysicsBody2D {
	QVCLASS(KinematicBody2D, PhysicsBody2D);

public:
	// One contact. A fresh record is all zero.
	struct Collision {
		Vector2 position; // global contact point
		Vector2 normal; // from the collider's surface towards this body
		Vector2 collider_velocity; // at the contact point
		ObjectID collider_id = 0; // 0: none
		RID collider_rid;
		int collider_shape_index = 0; // in the collider's server object
		Variant collider_metadata;
		Vector2 remainder; // motion not made
		Vector2 travel; // motion made
		int local_shape_index = 0; // our server shape that touched
	};

private:
	float safe_margin = 0.08; // margin of every motion test and ray separation
	Vector2 floor_normal; // of the latest floor contact; kept over tree re-entry
	Vector2 floor_velocity;
	RID floor_body;
	bool on_floor = false;
	bool on_ceiling = false;
	bool on_wall = false;
	bool sync_to_physics = false;
	Vector<Collision> slide_collisions; // contacts of the last slide, in the order met
	Vector<Ref<KinematicCollision2D>> slide_collision_objects; // handed out per index; never shrinks
	Ref<KinematicCollision2D> move_collision_object; // the one handed out by move_and_collide
	Transform2D physics_transform; // what the node shows in sync-to-physics mode

	bool _separate_raycast_shapes(bool p_infinite_inertia, Collision &r_collision);
	bool _is_floor_angle(const Vector2 &p_normal, const Vector2 &p_up, float p_floor_max_angle) const;
	void _set_floor(const Collision &p_collision);
	void _set_global_transform_quietly(const Transform2D &p_transform);
	Ref<KinematicCollision2D> _move(const Vector2 &p_motion, bool p_infinite_inertia = true, bool p_exclude_raycast_shapes = true, bool p_test_only = false);
	Ref<KinematicCollision2D> _get_slide_collision(int p_bounce);
	void _direct_state_changed(Object *p_state);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	bool move_and_collide(const Vector2 &p_motion, bool p_infinite_inertia, Collision &r_collision, bool p_exclude_raycast_shapes = true, bool p_test_only = false);
	bool test_move(const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia = true);
	Vector2 move_and_slide(const Vector2 &p_linear_velocity, const Vector2 &p_up_direction = Vector2(0, 0), bool p_stop_on_slope = false, int p_max_slides = 4, float p_floor_max_angle = Math_PI / 4, bool p_infinite_inertia = true);
	Vector2 move_and_slide_with_snap(const Vector2 &p_linear_velocity, const Vector2 &p_snap, const Vector2 &p_up_direction = Vector2(0, 0), bool p_stop_on_slope = false, int p_max_slides = 4, float p_floor_max_angle = Math_PI / 4, bool p_infinite_inertia = true);

	bool is_on_floor() const { return on_floor; }
	bool is_on_ceiling() const { return on_ceiling; }
	bool is_on_wall() const { return on_wall; }
	Vector2 get_floor_normal() const { return floor_normal; }
	Vector2 get_floor_velocity() const { return floor_velocity; }
	int get_slide_count() const { return slide_collisions.size(); }
	Collision get_slide_collision(int p_index) const;

	void set_safe_margin(float p_margin) { safe_margin = p_margin; }
	float get_safe_margin() const { return safe_margin; }
	void set_sync_to_physics(bool p_enable);
	bool is_sync_to_physics_enabled() const { return sync_to_physics; }

	KinematicBody2D();
	~KinematicBody2D() override;
};

DECLARE_RELOCATABLE(KinematicBody2D::Collision);

class KinematicCollision2D : public Reference {
	QVCLASS(KinematicCollision2D, Reference);

	KinematicBody2D *owner = nullptr; // the body that made the contact; cleared by its destructor
	KinematicBody2D::Collision collision;
	friend class KinematicBody2D;

protected:
	static void _bind_methods();

public:
	Vector2 get_position() const { return collision.position; }
	Vector2 get_normal() const { return collision.normal; }
	Vector2 get_travel() const { return collision.travel; }
	Vector2 get_remainder() const { return collision.remainder; }
	Object *get_local_shape() const;
	Object *get_collider() const;
	ObjectID get_collider_id() const { return collision.collider_id; }
	Object *get_collider_shape() const;
	int get_collider_shape_index() const { return collision.collider_shape_index; }
	Vector2 get_collider_velocity() const { return collision.collider_velocity; }
	Variant get_collider_metadata() const { return collision.collider_metadata; }
};

#endif // QV_KINEMATIC_BODY_2D_H
