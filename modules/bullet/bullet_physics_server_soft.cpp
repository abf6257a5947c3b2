// BulletPhysicsServer: the soft-body operations. Soft bodies are not
// built on this server yet: every operation reports so and gives the empty
// value of its result.

#include "modules/bullet/bullet_physics_server.h"

#define QV_NO_SOFT_BODIES "Soft bodies are not available on the Bullet server yet."

RID BulletPhysicsServer::soft_body_create(bool p_init_sleeping) {
	ERR_FAIL_V_MSG(RID(), QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_update_visual_server(RID p1, SoftBodyRedoruRezizeHandler * p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_space(RID p1, RID p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

RID BulletPhysicsServer::soft_body_get_space(RID p1) const {
	ERR_FAIL_V_MSG(RID(), QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_mesh(RID p1, const Ref<Reference> & p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_collision_layer(RID p1, uint32_t p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

uint32_t BulletPhysicsServer::soft_body_get_collision_layer(RID p1) const {
	ERR_FAIL_V_MSG(0, QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_collision_mask(RID p1, uint32_t p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

uint32_t BulletPhysicsServer::soft_body_get_collision_mask(RID p1) const {
	ERR_FAIL_V_MSG(0, QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_add_collision_exception(RID p1, RID p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_remove_collision_exception(RID p1, RID p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_get_collision_exceptions(RID p1, List<RID> * p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_state(RID p1, BodyState p2, const Variant & p3) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

Variant BulletPhysicsServer::soft_body_get_state(RID p1, BodyState p2) const {
	ERR_FAIL_V_MSG(Variant(), QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_transform(RID p1, const Transform & p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

Vector3 BulletPhysicsServer::soft_body_get_vertex_position(RID p1, int p2) const {
	ERR_FAIL_V_MSG(Vector3(), QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_ray_pickable(RID p1, bool p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

bool BulletPhysicsServer::soft_body_is_ray_pickable(RID p1) const {
	ERR_FAIL_V_MSG(false, QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_simulation_precision(RID p1, int p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

int BulletPhysicsServer::soft_body_get_simulation_precision(RID p1) {
	ERR_FAIL_V_MSG(0, QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_total_mass(RID p1, real_t p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

real_t BulletPhysicsServer::soft_body_get_total_mass(RID p1) {
	ERR_FAIL_V_MSG(0, QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_linear_stiffness(RID p1, real_t p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

real_t BulletPhysicsServer::soft_body_get_linear_stiffness(RID p1) {
	ERR_FAIL_V_MSG(0, QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_areaAngular_stiffness(RID p1, real_t p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

real_t BulletPhysicsServer::soft_body_get_areaAngular_stiffness(RID p1) {
	ERR_FAIL_V_MSG(0, QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_volume_stiffness(RID p1, real_t p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

real_t BulletPhysicsServer::soft_body_get_volume_stiffness(RID p1) {
	ERR_FAIL_V_MSG(0, QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_pressure_coefficient(RID p1, real_t p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

real_t BulletPhysicsServer::soft_body_get_pressure_coefficient(RID p1) {
	ERR_FAIL_V_MSG(0, QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_pose_matching_coefficient(RID p1, real_t p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

real_t BulletPhysicsServer::soft_body_get_pose_matching_coefficient(RID p1) {
	ERR_FAIL_V_MSG(0, QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_damping_coefficient(RID p1, real_t p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

real_t BulletPhysicsServer::soft_body_get_damping_coefficient(RID p1) {
	ERR_FAIL_V_MSG(0, QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_set_drag_coefficient(RID p1, real_t p2) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

real_t BulletPhysicsServer::soft_body_get_drag_coefficient(RID p1) {
	ERR_FAIL_V_MSG(0, QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_move_point(RID p1, int p2, const Vector3 & p3) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

Vector3 BulletPhysicsServer::soft_body_get_point_global_position(RID p1, int p2) {
	ERR_FAIL_V_MSG(Vector3(), QV_NO_SOFT_BODIES);
}

Vector3 BulletPhysicsServer::soft_body_get_point_offset(RID p1, int p2) const {
	ERR_FAIL_V_MSG(Vector3(), QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_remove_all_pinned_points(RID p1) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

void BulletPhysicsServer::soft_body_pin_point(RID p1, int p2, bool p3) {
	ERR_FAIL_MSG(QV_NO_SOFT_BODIES);
}

bool BulletPhysicsServer::soft_body_is_point_pinned(RID p1, int p2) {
	ERR_FAIL_V_MSG(false, QV_NO_SOFT_BODIES);
}
