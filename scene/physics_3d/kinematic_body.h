#ifndef QV_KINEMATIC_BODY_H
#define QV_KINEMATIC_BODY_H

// KinematicBody: a 3D body the simulation never moves; game code moves it
// by motion tests against the world (one swept move, a slide along every
// surface met with floor/ceiling/wall classification against an up
// direction and a carrying floor, or a slide plus a snap back onto the
// floor). Movement along locked world axes is dropped from every tested
// displacement. KinematicCollision: a script's view of one contact of
// such a body.

#include "scene/physics_3d/physics_body.h"

class KinematicCollision;

class KinematicBody : public PhysicsBody {
	QVCLASS(KinematicBody, PhysicsBody);

public:
	// One contact. A fresh record is all zero.
	struct Collision {
		Vector3 position; // global contact point
		Vector3 normal; // from the collider's surface towards this body
		Vector3 collider_velocity; // at the contact point
		ObjectID collider_id = 0; // 0: none
		int collider_shape_index = 0; // in the collider's server object
		Vector3 remainder; // motion not made
		Vector3 travel; // motion made
		int local_shape_index = 0; // our server shape that touched
	};

private:
	uint16_t locked_axes = 0; // BodyAxis bits; the linear ones lock movement
	float margin = 0.001; // of every motion test and ray separation; mirrored in the server body
	Vector3 floor_normal; // of the latest floor contact; kept over tree re-entry
	Vector3 floor_velocity; // carries the body on the next slide
	bool on_floor = false;
	bool on_ceiling = false;
	bool on_wall = false;
	Vector<Collision> colliders; // contacts of the last slide, in the order met
	Vector<Ref<KinematicCollision>> slide_colliders; // handed out per index; never shrinks
	Ref<KinematicCollision> motion_cache; // the one handed out by move_and_collide

	Vector3 _locked(const Vector3 &p_vector) const;
	bool _separate_raycast_shapes(bool p_infinite_inertia, Collision &r_collision);
	bool _handle_contact(Collision &r_collision, Vector3 &r_motion, Vector3 &r_velocity, const Vector3 &p_velocity_dir, const Vector3 &p_up, bool p_stop_on_slope, float p_floor_max_angle);
	Ref<KinematicCollision> _move(const Vector3 &p_motion, bool p_infinite_inertia = true, bool p_exclude_raycast_shapes = true, bool p_test_only = false);
	Ref<KinematicCollision> _get_slide_collision(int p_bounce);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	bool move_and_collide(const Vector3 &p_motion, bool p_infinite_inertia, Collision &r_collision, bool p_exclude_raycast_shapes = true, bool p_test_only = false);
	bool test_move(const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia = true);
	Vector3 move_and_slide(const Vector3 &p_linear_velocity, const Vector3 &p_up_direction = Vector3(0, 0, 0), bool p_stop_on_slope = false, int p_max_slides = 4, float p_floor_max_angle = Math_PI / 4, bool p_infinite_inertia = true);
	Vector3 move_and_slide_with_snap(const Vector3 &p_linear_velocity, const Vector3 &p_snap, const Vector3 &p_up_direction = Vector3(0, 0, 0), bool p_stop_on_slope = false, int p_max_slides = 4, float p_floor_max_angle = Math_PI / 4, bool p_infinite_inertia = true);

	bool is_on_floor() const { return on_floor; }
	bool is_on_ceiling() const { return on_ceiling; }
	bool is_on_wall() const { return on_wall; }
	Vector3 get_floor_normal() const { return floor_normal; }
	Vector3 get_floor_velocity() const { return floor_velocity; }

	void set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock);
	bool get_axis_lock(PhysicsServer::BodyAxis p_axis) const;
	void set_safe_margin(float p_margin);
	float get_safe_margin() const { return margin; }

	int get_slide_count() const { return colliders.size(); }
	Collision get_slide_collision(int p_index) const;

	KinematicBody();
	~KinematicBody() override;
};

DECLARE_RELOCATABLE(KinematicBody::Collision);

class KinematicCollision : public Reference {
	QVCLASS(KinematicCollision, Reference);

	KinematicBody *owner = nullptr; // the body that made the contact; cleared by its destructor
	KinematicBody::Collision collision;
	friend class KinematicBody;

protected:
	static void _bind_methods();

public:
	Vector3 get_position() const { return collision.position; }
	Vector3 get_normal() const { return collision.normal; }
	Vector3 get_travel() const { return collision.travel; }
	Vector3 get_remainder() const { return collision.remainder; }
	Object *get_local_shape() const;
	Object *get_collider() const;
	ObjectID get_collider_id() const { return collision.collider_id; }
	Object *get_collider_shape() const;
	int get_collider_shape_index() const { return collision.collider_shape_index; }
	Vector3 get_collider_velocity() const { return collision.collider_velocity; }
	Variant get_collider_metadata() const { return Variant(); }
};

#endif // QV_KINEMATIC_BODY_H
