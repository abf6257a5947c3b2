#ifndef QV_BULLET_PHYSICS_SERVER_H
#define QV_BULLET_PHYSICS_SERVER_H

// BulletPhysicsServer: the 3D physics server on Bullet, registered as
// "Bullet". Spaces are Bullet worlds, bodies Bullet rigid bodies, areas
// ghost objects, shapes Bullet collision shapes; each is an object of this
// module behind its RID. One step steps every active space once, in
// activation order, as one Bullet step of exactly the step length.
//
// Handles are checked: one that names nothing of the kind an operation
// expects (empty, freed, of another kind) is reported and the operation
// does nothing. NaNs and infinities are refused with a report where Bullet
// would carry them into objects the caller never touched (which ones, in
// finite_checks_bullet.h), and stored as given elsewhere. Objects freed
// while a space is being stepped (from a callback) leave their space at
// once and are deleted when the step ends.
// Everything runs on one thread.

#include "modules/bullet/rid_bullet.h"
#include "servers/physics_server.h"

#include <vector>

class AreaBullet;
class JointBullet;
class RigidBodyBullet;
class ShapeBullet;
class SoftBodyBullet;
class SpaceBullet;

class BulletPhysicsServer : public PhysicsServer {
	QVCLASS(BulletPhysicsServer, PhysicsServer);

	bool active = true;
	int active_spaces_count = 0;
	std::vector<SpaceBullet *> active_spaces; // in activation order

	RIDBulletOwner<SpaceBullet> space_owner;
	RIDBulletOwner<ShapeBullet> shape_owner;
	RIDBulletOwner<AreaBullet> area_owner;
	RIDBulletOwner<RigidBodyBullet> rigid_body_owner;
	RIDBulletOwner<SoftBodyBullet> soft_body_owner;
	RIDBulletOwner<JointBullet> joint_owner;

	bool stepping = false;
	std::vector<RIDBullet *> deferred_deletes; // freed during a step

	void delete_or_defer(RIDBullet *p_object);
	void free_rigid_body(RigidBodyBullet *p_body);
	// Takes the joints of a body that goes away out of their worlds.
	void detach_joints(RigidBodyBullet *p_body);
	RID make_joint(JointBullet *p_joint, SpaceBullet *p_space);

protected:
	static void _bind_methods() {}

public:
	BulletPhysicsServer();
	~BulletPhysicsServer() override;

	RIDBulletOwner<ShapeBullet> *get_shape_owner() { return &shape_owner; }
	RIDBulletOwner<AreaBullet> *get_area_owner() { return &area_owner; }
	RIDBulletOwner<RigidBodyBullet> *get_rigid_body_owner() { return &rigid_body_owner; }
	RIDBulletOwner<SpaceBullet> *get_space_owner() { return &space_owner; }
	RIDBulletOwner<SoftBodyBullet> *get_soft_body_owner() { return &soft_body_owner; }

#define QV_BT_DECL(R, n, P, c) R n P c override;
#define QV_BT_DECL_P QV_BT_DECL
#define QV_BT_DECL_Q QV_BT_DECL
#define QV_BT_DECL_R QV_BT_DECL
#define QV_BT_DECL_W QV_BT_DECL
#define QV_BT_DECL_Sn QV_BT_DECL
#define QV_BT_DECL_Sf QV_BT_DECL
#define QV_BT_DECL_Sz QV_BT_DECL
#define QV_BT_DECL_Sv QV_BT_DECL
#define QV_BT_DECL_H QV_BT_DECL
#define QV_BT_DECL_Qd(R, n, P, c)
#define QV_BT_DECL_Rd(R, n, P, c)
#define QV_BT_DECL_Sfd(R, n, P, c)
#define QV_BT_DECL_Szd(R, n, P, c)
#define QV_BT_DECL_Hd(R, n, P, c)
#define QV_PS3D_X(f, c, R, n, P, A) QV_BT_DECL_##f(R, n, P, QV_PS3D_CONST(c))
	QV_PS3D_OPS
#undef QV_PS3D_X
#undef QV_BT_DECL_P
#undef QV_BT_DECL_Q
#undef QV_BT_DECL_R
#undef QV_BT_DECL_W
#undef QV_BT_DECL_Sn
#undef QV_BT_DECL_Sf
#undef QV_BT_DECL_Sz
#undef QV_BT_DECL_Sv
#undef QV_BT_DECL_H
#undef QV_BT_DECL_Qd
#undef QV_BT_DECL_Rd
#undef QV_BT_DECL_Sfd
#undef QV_BT_DECL_Szd
#undef QV_BT_DECL_Hd
#undef QV_BT_DECL

	void area_add_shape(RID p_area, RID p_shape, const Transform &p_transform = Transform(), bool p_disabled = false) override;
	RID body_create(BodyMode p_mode = BODY_MODE_RIGID, bool p_init_sleeping = false) override;
	void body_add_shape(RID p_body, RID p_shape, const Transform &p_transform = Transform(), bool p_disabled = false) override;
	void body_set_force_integration_callback(RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata = Variant()) override;
	bool body_test_motion(RID p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, MotionResult *r_result = nullptr, bool p_exclude_raycast_shapes = true) override;
	int body_test_ray_separation(RID p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, SeparationResult *r_results, int p_result_max, real_t p_margin = 0.001) override;
	RID soft_body_create(bool p_init_sleeping = false) override;
	// An area leaving its space drops its overlaps without a callback.
	bool area_reports_overlaps_on_leaving_space() const override { return false; }
};

#endif // QV_BULLET_PHYSICS_SERVER_H
