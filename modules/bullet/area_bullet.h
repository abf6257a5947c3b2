#ifndef QV_AREA_BULLET_H
#define QV_AREA_BULLET_H

// AreaBullet: an area as a Bullet ghost object without contact response.
// The broadphase keeps the ghost's candidates; the space's overlap check at
// the end of a step settles them shape by shape, and the next step's
// dispatch sends the "added" and "removed" callbacks. Its gravity and
// damping are read by the bodies inside, which combine them themselves.

#include "core/object/object.h"
#include "core/string/string_name.h"
#include "modules/bullet/collision_object_bullet.h"
#include "servers/physics_server.h"

class btGhostObject;

class AreaBullet : public RigidCollisionObjectBullet {
public:
	struct OverlappingObjectData {
		enum OverlapState {
			OVERLAP_STATE_DIRTY = 0, // inside at the last check, not found again yet
			OVERLAP_STATE_INSIDE, // callbacks sent
			OVERLAP_STATE_ENTER, // "added" due
			OVERLAP_STATE_EXIT // "removed" due, then the entry goes
		};
		CollisionObjectBullet *object = nullptr;
		OverlapState state = OVERLAP_STATE_ENTER;
	};

	struct InOutEventCallback {
		ObjectID event_callback_id = 0; // 0: none
		StringName event_callback_method;
	};

private:
	Variant eventArguments[5];
	const Variant *eventArgumentsPtr[5];
	btGhostObject *ghostObject; // the bulletObject
	std::vector<OverlappingObjectData> overlaps; // in the order found
	bool monitorable = true;
	PhysicsServer::AreaSpaceOverrideMode overrideMode = PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED;
	bool gravityIsPoint = false;
	real_t gravityDistanceScale = 0;
	real_t gravityPointAttenuation = 1;
	Vector3 gravityVector = Vector3(0, -1, 0);
	real_t gravityMagnitude = 10;
	real_t linearDamp = 0.1;
	real_t angularDamp = 0.1;
	int priority = 0;
	bool eventsPending = false;
	InOutEventCallback monitorCallbacks[2]; // by the other's kind: areas, rigid bodies

	void update_monitoring_bit();

public:
	AreaBullet();
	~AreaBullet() override;

	btGhostObject *get_bt_ghost() const { return ghostObject; }

	void set_monitorable(bool p_monitorable) { monitorable = p_monitorable; }
	bool is_monitorable() const { return monitorable; }
	bool is_monitoring() const;

	void set_spOv_mode(PhysicsServer::AreaSpaceOverrideMode p_mode) { overrideMode = p_mode; }
	PhysicsServer::AreaSpaceOverrideMode get_spOv_mode() const { return overrideMode; }
	bool is_spOv_gravityPoint() const { return gravityIsPoint; }
	real_t get_spOv_gravityPointDistanceScale() const { return gravityDistanceScale; }
	const Vector3 &get_spOv_gravityVec() const { return gravityVector; }
	real_t get_spOv_gravityMag() const { return gravityMagnitude; }
	real_t get_spOv_linearDamp() const { return linearDamp; }
	real_t get_spOv_angularDamp() const { return angularDamp; }
	int get_spOv_priority() const { return priority; }

	void set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value);
	Variant get_param(PhysicsServer::AreaParameter p_param) const;

	void set_event_callback(Type p_kind, ObjectID p_id, const StringName &p_method);

	std::vector<OverlappingObjectData> &get_overlaps() { return overlaps; }
	int find_overlapping_object(CollisionObjectBullet *p_object) const;
	void add_overlap(CollisionObjectBullet *p_object);
	void mark_events_pending() { eventsPending = true; }
	// Drops the object's entry without a callback (the object is going away).
	void forget_overlapping(CollisionObjectBullet *p_object);
	void call_event(CollisionObjectBullet *p_other, PhysicsServer::AreaBodyStatus p_status);

	void on_collision_filters_change() override;
	void reload_body() override;
	void set_space(SpaceBullet *p_space) override;
	void on_collision_checker_start() override {}
	void on_collision_checker_end() override { transformDirty = false; }
	void dispatch_callbacks() override;
	void on_enter_area(AreaBullet *p_area) override {}
	void main_shape_changed() override;
};

#endif // QV_AREA_BULLET_H
