#ifndef QV_SPACE_BULLET_H
#define QV_SPACE_BULLET_H

// SpaceBullet: one space, one Bullet world (a soft-rigid world when
// "physics/3d/active_soft_world" is on), with the space's default gravity
// and damping, its areas and its direct space state. The world's own
// gravity stays zero: every body combines its gravity itself. Bullet calls
// back twice per internal step: before it, objects deliver what the last
// step found (force integration, area events); after it, bodies collect
// contacts and areas settle their overlaps.
//
// Also here: the motion tests of kinematic bodies and the penetration
// recovery behind them.

#include "core/templates/set.h"
#include "modules/bullet/rid_bullet.h"
#include "servers/physics_server.h"

#include <LinearMath/btTransform.h>

#include <vector>

class AreaBullet;
class BulletPhysicsDirectSpaceState;
class CollisionObjectBullet;
class RigidBodyBullet;
class ShapeBullet;
class SoftBodyBullet;
class SpaceBullet;
class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btConstraintSolver;
class btConvexShape;
class btDiscreteDynamicsWorld;
class btGhostPairCallback;
class btGjkEpaPenetrationDepthSolver;
class btTypedConstraint;
class btVoronoiSimplexSolver;
class QuovenFilterCallback;
struct btSoftBodyWorldInfo;

// The queries of one space, answered against its Bullet world as it is.
class BulletPhysicsDirectSpaceState : public PhysicsDirectSpaceState {
	QVCLASS(BulletPhysicsDirectSpaceState, PhysicsDirectSpaceState);

	SpaceBullet *space;

	// The query's own Bullet shape (the caller deletes it), or null when
	// the shape is not convex (reported). Each query looks its shape up
	// itself, so that a missing one is reported with the query's result.
	ShapeBullet *find_query_shape(const RID &p_shape) const;
	// The query's shape as Bullet takes it; null (reported as p_function, the
	// query it serves) when it is not convex.
	btCollisionShape *make_query_shape(ShapeBullet *p_shape, const Transform &p_xform, real_t p_margin, bool p_signed_scale, const char *p_function);

public:
	explicit BulletPhysicsDirectSpaceState(SpaceBullet *p_space = nullptr) :
			space(p_space) {}

	int intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_ray = false) override;
	int intersect_shape(const RID &p_shape, const Transform &p_xform, real_t p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	bool cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, real_t p_margin, real_t &p_closest_safe, real_t &p_closest_unsafe, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, ShapeRestInfo *r_info = nullptr) override;
	bool collide_shape(RID p_shape, const Transform &p_shape_xform, real_t p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	bool rest_info(RID p_shape, const Transform &p_shape_xform, real_t p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	Vector3 get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const override;
};

class SpaceBullet : public RIDBullet {
public:
	struct RecoverResult {
		bool hasPenetration = false;
		btVector3 normal = btVector3(0, 0, 0); // from the other object toward the body
		btVector3 pointWorld = btVector3(0, 0, 0); // on the other object
		btScalar penetration_distance = 1e20; // the deepest seen (most negative)
		int other_compound_shape_index = 0;
		const btCollisionObject *other_collision_object = nullptr;
		int local_shape_most_recovered = 0;
	};

private:
	btBroadphaseInterface *broadphase = nullptr;
	btCollisionConfiguration *collisionConfiguration = nullptr;
	btCollisionDispatcher *dispatcher = nullptr;
	btConstraintSolver *solver = nullptr;
	btDiscreteDynamicsWorld *dynamicsWorld = nullptr;
	void *world_mem = nullptr; // raw storage the world is built in
	btSoftBodyWorldInfo *soft_body_world_info = nullptr; // only in a soft world
	btGhostPairCallback *ghostPairCallback = nullptr;
	QuovenFilterCallback *quovenFilterCallback = nullptr;
	btGjkEpaPenetrationDepthSolver *gjk_epa_pen_solver = nullptr;
	btVoronoiSimplexSolver *gjk_simplex_solver = nullptr;

	BulletPhysicsDirectSpaceState *direct_access;
	Vector3 gravityDirection = Vector3(0, -1, 0);
	real_t gravityMagnitude = 10;
	real_t linear_damp = 0;
	real_t angular_damp = 0;

	std::vector<AreaBullet *> areas;
	Vector<Vector3> contactDebug;
	int contactDebugCount = 0; // nothing records debug contacts
	real_t delta_time = 0; // of the step being run

	// Set while Bullet steps the world: script callbacks then run inside
	// the step, and must not tear objects out of the world under it.
	bool stepping = false;

	void create_empty_world(bool p_create_soft_world);
	void destroy_world();
	void update_gravity();

	bool recover_from_penetration(RigidBodyBullet *p_body, const btTransform &p_body_position, btScalar p_recover_movement_scale, bool p_infinite_inertia, btVector3 &r_delta_recover_movement, RecoverResult *r_recover_result = nullptr);
	// One cycle of the ray separation test: fills up to p_result_max records
	// and returns how many, or 0 (reported) at a bad compound child index.
	int recover_from_penetration_ray(RigidBodyBullet *p_body, const btTransform &p_body_position, btScalar p_recover_movement_scale, bool p_infinite_inertia, int p_result_max, btVector3 &r_delta_recover_movement, PhysicsServer::SeparationResult *r_results);
	bool RFP_convex_convex_test(const btConvexShape *p_shapeA, const btConvexShape *p_shapeB, btCollisionObject *p_objectB, int p_shapeId_A, int p_shapeId_B, const btTransform &p_transformA, const btTransform &p_transformB, btScalar p_recover_movement_scale, btVector3 &r_delta_recover_movement, RecoverResult *r_recover_result = nullptr);
	bool RFP_convex_world_test(const btConvexShape *p_shapeA, const btCollisionShape *p_shapeB, btCollisionObject *p_objectA, btCollisionObject *p_objectB, int p_shapeId_A, int p_shapeId_B, const btTransform &p_transformA, const btTransform &p_transformB, btScalar p_recover_movement_scale, btVector3 &r_delta_recover_movement, RecoverResult *r_recover_result = nullptr);
	// Objects near the body's query box; false when a compound child index is bad (reported).
	void collect_nearby(RigidBodyBullet *p_body, const btVector3 &p_min, const btVector3 &p_max, std::vector<std::pair<btCollisionObject *, int>> &r_found);

	friend class BulletPhysicsDirectSpaceState;

public:
	SpaceBullet();
	~SpaceBullet() override;

	btBroadphaseInterface *get_broadphase() const { return broadphase; }
	btCollisionDispatcher *get_dispatcher() const { return dispatcher; }
	btDiscreteDynamicsWorld *get_dynamic_world() const { return dynamicsWorld; }
	btSoftBodyWorldInfo *get_soft_body_world_info() const { return soft_body_world_info; }
	bool is_using_soft_world() const { return soft_body_world_info != nullptr; }
	btGjkEpaPenetrationDepthSolver *get_gjk_epa_solver() const { return gjk_epa_pen_solver; }
	btVoronoiSimplexSolver *get_gjk_simplex_solver() const { return gjk_simplex_solver; }
	BulletPhysicsDirectSpaceState *get_direct_state() const { return direct_access; }

	void step(real_t p_delta_time);
	bool is_stepping() const { return stepping; }
	real_t get_delta_time() const { return delta_time; }

	void set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value);
	Variant get_param(PhysicsServer::AreaParameter p_param) const;
	void set_param(PhysicsServer::SpaceParameter p_param, real_t p_value);
	real_t get_param(PhysicsServer::SpaceParameter p_param) const;

	const Vector3 &get_gravity_direction() const { return gravityDirection; }
	real_t get_gravity_magnitude() const { return gravityMagnitude; }
	real_t get_linear_damp() const { return linear_damp; }
	real_t get_angular_damp() const { return angular_damp; }

	void set_debug_contacts(int p_amount) { contactDebug.resize(p_amount); }
	const Vector<Vector3> &get_debug_contacts() const { return contactDebug; }
	int get_debug_contact_count() const { return contactDebugCount; }

	void add_area(AreaBullet *p_area);
	void remove_area(AreaBullet *p_area);
	void reload_collision_filters(AreaBullet *p_area);
	void add_rigid_body(RigidBodyBullet *p_body);
	void remove_rigid_body(RigidBodyBullet *p_body);
	void add_soft_body(SoftBodyBullet *p_body);
	void remove_soft_body(SoftBodyBullet *p_body);
	void add_constraint(btTypedConstraint *p_constraint, bool p_disable_collisions_between_linked_bodies = false);
	void remove_constraint(btTypedConstraint *p_constraint);

	// Every adapter object in the world, last first.
	std::vector<CollisionObjectBullet *> collect_objects() const;

	void on_pre_tick();
	void on_post_tick();
	void check_ghost_overlaps();

	bool test_body_motion(RigidBodyBullet *p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, PhysicsServer::MotionResult *r_result, bool p_exclude_raycast_shapes);
	int test_ray_separation(RigidBodyBullet *p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, PhysicsServer::SeparationResult *r_results, int p_result_max);
};

#endif // QV_SPACE_BULLET_H
