#include "servers/physics_2d/physics_2d_server_wrap_mt.h"

#include "core/config/project_settings.h"
#include "core/os/os.h"

// ---- the relays, one per operation ----

RID Physics2DServerWrapMT::line_shape_create() {
	if (_on_server_thread()) {
		return wrapped_server->line_shape_create();
	}
	return _pool_take(POOL_line_shape_create);
}

RID Physics2DServerWrapMT::ray_shape_create() {
	if (_on_server_thread()) {
		return wrapped_server->ray_shape_create();
	}
	return _pool_take(POOL_ray_shape_create);
}

RID Physics2DServerWrapMT::segment_shape_create() {
	if (_on_server_thread()) {
		return wrapped_server->segment_shape_create();
	}
	return _pool_take(POOL_segment_shape_create);
}

RID Physics2DServerWrapMT::circle_shape_create() {
	if (_on_server_thread()) {
		return wrapped_server->circle_shape_create();
	}
	return _pool_take(POOL_circle_shape_create);
}

RID Physics2DServerWrapMT::rectangle_shape_create() {
	if (_on_server_thread()) {
		return wrapped_server->rectangle_shape_create();
	}
	return _pool_take(POOL_rectangle_shape_create);
}

RID Physics2DServerWrapMT::capsule_shape_create() {
	if (_on_server_thread()) {
		return wrapped_server->capsule_shape_create();
	}
	return _pool_take(POOL_capsule_shape_create);
}

RID Physics2DServerWrapMT::convex_polygon_shape_create() {
	if (_on_server_thread()) {
		return wrapped_server->convex_polygon_shape_create();
	}
	return _pool_take(POOL_convex_polygon_shape_create);
}

RID Physics2DServerWrapMT::concave_polygon_shape_create() {
	if (_on_server_thread()) {
		return wrapped_server->concave_polygon_shape_create();
	}
	return _pool_take(POOL_concave_polygon_shape_create);
}

void Physics2DServerWrapMT::shape_set_data(RID p_shape, const Variant &p_data) {
	if (_on_server_thread()) {
		wrapped_server->shape_set_data(p_shape, p_data);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::shape_set_data, p_shape, p_data);
}

void Physics2DServerWrapMT::shape_set_custom_solver_bias(RID p_shape, real_t p_bias) {
	if (_on_server_thread()) {
		wrapped_server->shape_set_custom_solver_bias(p_shape, p_bias);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::shape_set_custom_solver_bias, p_shape, p_bias);
}

Physics2DServer::ShapeType Physics2DServerWrapMT::shape_get_type(RID p_shape) const {
	if (_on_server_thread()) {
		return wrapped_server->shape_get_type(p_shape);
	}
	ShapeType ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::shape_get_type, p_shape, &ret);
	return ret;
}

Variant Physics2DServerWrapMT::shape_get_data(RID p_shape) const {
	if (_on_server_thread()) {
		return wrapped_server->shape_get_data(p_shape);
	}
	Variant ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::shape_get_data, p_shape, &ret);
	return ret;
}

real_t Physics2DServerWrapMT::shape_get_custom_solver_bias(RID p_shape) const {
	if (_on_server_thread()) {
		return wrapped_server->shape_get_custom_solver_bias(p_shape);
	}
	real_t ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::shape_get_custom_solver_bias, p_shape, &ret);
	return ret;
}

bool Physics2DServerWrapMT::shape_collide(RID p_shape_A, const Transform2D &p_xform_A, const Vector2 &p_motion_A, RID p_shape_B, const Transform2D &p_xform_B, const Vector2 &p_motion_B, Vector2 *r_results, int p_result_max, int &r_result_count) {
	ERR_FAIL_COND_V(main_thread != Thread::get_caller_id(), false);
	return wrapped_server->shape_collide(p_shape_A, p_xform_A, p_motion_A, p_shape_B, p_xform_B, p_motion_B, r_results, p_result_max, r_result_count);
}

RID Physics2DServerWrapMT::space_create() {
	if (_on_server_thread()) {
		return wrapped_server->space_create();
	}
	return _pool_take(POOL_space_create);
}

void Physics2DServerWrapMT::space_set_active(RID p_space, bool p_active) {
	if (_on_server_thread()) {
		wrapped_server->space_set_active(p_space, p_active);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::space_set_active, p_space, p_active);
}

bool Physics2DServerWrapMT::space_is_active(RID p_space) const {
	if (_on_server_thread()) {
		return wrapped_server->space_is_active(p_space);
	}
	bool ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::space_is_active, p_space, &ret);
	return ret;
}

void Physics2DServerWrapMT::space_set_param(RID p_space, SpaceParameter p_param, real_t p_value) {
	if (_on_server_thread()) {
		wrapped_server->space_set_param(p_space, p_param, p_value);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::space_set_param, p_space, p_param, p_value);
}

real_t Physics2DServerWrapMT::space_get_param(RID p_space, SpaceParameter p_param) const {
	if (_on_server_thread()) {
		return wrapped_server->space_get_param(p_space, p_param);
	}
	real_t ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::space_get_param, p_space, p_param, &ret);
	return ret;
}

Physics2DDirectSpaceState *Physics2DServerWrapMT::space_get_direct_state(RID p_space) {
	ERR_FAIL_COND_V(main_thread != Thread::get_caller_id(), nullptr);
	return wrapped_server->space_get_direct_state(p_space);
}

void Physics2DServerWrapMT::space_set_debug_contacts(RID p_space, int p_max_contacts) {
	if (_on_server_thread()) {
		wrapped_server->space_set_debug_contacts(p_space, p_max_contacts);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::space_set_debug_contacts, p_space, p_max_contacts);
}

Vector<Vector2> Physics2DServerWrapMT::space_get_contacts(RID p_space) const {
	ERR_FAIL_COND_V(main_thread != Thread::get_caller_id(), Vector<Vector2>());
	return wrapped_server->space_get_contacts(p_space);
}

int Physics2DServerWrapMT::space_get_contact_count(RID p_space) const {
	ERR_FAIL_COND_V(main_thread != Thread::get_caller_id(), 0);
	return wrapped_server->space_get_contact_count(p_space);
}

RID Physics2DServerWrapMT::area_create() {
	if (_on_server_thread()) {
		return wrapped_server->area_create();
	}
	return _pool_take(POOL_area_create);
}

void Physics2DServerWrapMT::area_set_space(RID p_area, RID p_space) {
	if (_on_server_thread()) {
		wrapped_server->area_set_space(p_area, p_space);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_set_space, p_area, p_space);
}

RID Physics2DServerWrapMT::area_get_space(RID p_area) const {
	if (_on_server_thread()) {
		return wrapped_server->area_get_space(p_area);
	}
	RID ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::area_get_space, p_area, &ret);
	return ret;
}

void Physics2DServerWrapMT::area_set_space_override_mode(RID p_area, AreaSpaceOverrideMode p_mode) {
	if (_on_server_thread()) {
		wrapped_server->area_set_space_override_mode(p_area, p_mode);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_set_space_override_mode, p_area, p_mode);
}

Physics2DServer::AreaSpaceOverrideMode Physics2DServerWrapMT::area_get_space_override_mode(RID p_area) const {
	if (_on_server_thread()) {
		return wrapped_server->area_get_space_override_mode(p_area);
	}
	AreaSpaceOverrideMode ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::area_get_space_override_mode, p_area, &ret);
	return ret;
}

void Physics2DServerWrapMT::area_add_shape(RID p_area, RID p_shape, const Transform2D &p_transform, bool p_disabled) {
	if (_on_server_thread()) {
		wrapped_server->area_add_shape(p_area, p_shape, p_transform, p_disabled);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_add_shape, p_area, p_shape, p_transform, p_disabled);
}

void Physics2DServerWrapMT::area_set_shape(RID p_area, int p_shape_idx, RID p_shape) {
	if (_on_server_thread()) {
		wrapped_server->area_set_shape(p_area, p_shape_idx, p_shape);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_set_shape, p_area, p_shape_idx, p_shape);
}

void Physics2DServerWrapMT::area_set_shape_transform(RID p_area, int p_shape_idx, const Transform2D &p_transform) {
	if (_on_server_thread()) {
		wrapped_server->area_set_shape_transform(p_area, p_shape_idx, p_transform);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_set_shape_transform, p_area, p_shape_idx, p_transform);
}

int Physics2DServerWrapMT::area_get_shape_count(RID p_area) const {
	if (_on_server_thread()) {
		return wrapped_server->area_get_shape_count(p_area);
	}
	int ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::area_get_shape_count, p_area, &ret);
	return ret;
}

RID Physics2DServerWrapMT::area_get_shape(RID p_area, int p_shape_idx) const {
	if (_on_server_thread()) {
		return wrapped_server->area_get_shape(p_area, p_shape_idx);
	}
	RID ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::area_get_shape, p_area, p_shape_idx, &ret);
	return ret;
}

Transform2D Physics2DServerWrapMT::area_get_shape_transform(RID p_area, int p_shape_idx) const {
	if (_on_server_thread()) {
		return wrapped_server->area_get_shape_transform(p_area, p_shape_idx);
	}
	Transform2D ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::area_get_shape_transform, p_area, p_shape_idx, &ret);
	return ret;
}

void Physics2DServerWrapMT::area_remove_shape(RID p_area, int p_shape_idx) {
	if (_on_server_thread()) {
		wrapped_server->area_remove_shape(p_area, p_shape_idx);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_remove_shape, p_area, p_shape_idx);
}

void Physics2DServerWrapMT::area_clear_shapes(RID p_area) {
	if (_on_server_thread()) {
		wrapped_server->area_clear_shapes(p_area);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_clear_shapes, p_area);
}

void Physics2DServerWrapMT::area_set_shape_disabled(RID p_area, int p_shape, bool p_disabled) {
	if (_on_server_thread()) {
		wrapped_server->area_set_shape_disabled(p_area, p_shape, p_disabled);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_set_shape_disabled, p_area, p_shape, p_disabled);
}

void Physics2DServerWrapMT::area_attach_object_instance_id(RID p_area, ObjectID p_id) {
	if (_on_server_thread()) {
		wrapped_server->area_attach_object_instance_id(p_area, p_id);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_attach_object_instance_id, p_area, p_id);
}

ObjectID Physics2DServerWrapMT::area_get_object_instance_id(RID p_area) const {
	if (_on_server_thread()) {
		return wrapped_server->area_get_object_instance_id(p_area);
	}
	ObjectID ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::area_get_object_instance_id, p_area, &ret);
	return ret;
}

void Physics2DServerWrapMT::area_attach_canvas_instance_id(RID p_area, ObjectID p_id) {
	if (_on_server_thread()) {
		wrapped_server->area_attach_canvas_instance_id(p_area, p_id);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_attach_canvas_instance_id, p_area, p_id);
}

ObjectID Physics2DServerWrapMT::area_get_canvas_instance_id(RID p_area) const {
	if (_on_server_thread()) {
		return wrapped_server->area_get_canvas_instance_id(p_area);
	}
	ObjectID ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::area_get_canvas_instance_id, p_area, &ret);
	return ret;
}

void Physics2DServerWrapMT::area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) {
	if (_on_server_thread()) {
		wrapped_server->area_set_param(p_area, p_param, p_value);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_set_param, p_area, p_param, p_value);
}

void Physics2DServerWrapMT::area_set_transform(RID p_area, const Transform2D &p_transform) {
	if (_on_server_thread()) {
		wrapped_server->area_set_transform(p_area, p_transform);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_set_transform, p_area, p_transform);
}

Variant Physics2DServerWrapMT::area_get_param(RID p_parea, AreaParameter p_param) const {
	if (_on_server_thread()) {
		return wrapped_server->area_get_param(p_parea, p_param);
	}
	Variant ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::area_get_param, p_parea, p_param, &ret);
	return ret;
}

Transform2D Physics2DServerWrapMT::area_get_transform(RID p_area) const {
	if (_on_server_thread()) {
		return wrapped_server->area_get_transform(p_area);
	}
	Transform2D ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::area_get_transform, p_area, &ret);
	return ret;
}

void Physics2DServerWrapMT::area_set_collision_mask(RID p_area, uint32_t p_mask) {
	if (_on_server_thread()) {
		wrapped_server->area_set_collision_mask(p_area, p_mask);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_set_collision_mask, p_area, p_mask);
}

void Physics2DServerWrapMT::area_set_collision_layer(RID p_area, uint32_t p_layer) {
	if (_on_server_thread()) {
		wrapped_server->area_set_collision_layer(p_area, p_layer);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_set_collision_layer, p_area, p_layer);
}

void Physics2DServerWrapMT::area_set_monitorable(RID p_area, bool p_monitorable) {
	if (_on_server_thread()) {
		wrapped_server->area_set_monitorable(p_area, p_monitorable);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_set_monitorable, p_area, p_monitorable);
}

void Physics2DServerWrapMT::area_set_pickable(RID p_area, bool p_pickable) {
	if (_on_server_thread()) {
		wrapped_server->area_set_pickable(p_area, p_pickable);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::area_set_pickable, p_area, p_pickable);
}

RID Physics2DServerWrapMT::body_create() {
	if (_on_server_thread()) {
		return wrapped_server->body_create();
	}
	return _pool_take(POOL_body_create);
}

void Physics2DServerWrapMT::body_set_space(RID p_body, RID p_space) {
	if (_on_server_thread()) {
		wrapped_server->body_set_space(p_body, p_space);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_space, p_body, p_space);
}

RID Physics2DServerWrapMT::body_get_space(RID p_body) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_space(p_body);
	}
	RID ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_space, p_body, &ret);
	return ret;
}

void Physics2DServerWrapMT::body_set_mode(RID p_body, BodyMode p_mode) {
	if (_on_server_thread()) {
		wrapped_server->body_set_mode(p_body, p_mode);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_mode, p_body, p_mode);
}

Physics2DServer::BodyMode Physics2DServerWrapMT::body_get_mode(RID p_body) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_mode(p_body);
	}
	BodyMode ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_mode, p_body, &ret);
	return ret;
}

void Physics2DServerWrapMT::body_add_shape(RID p_body, RID p_shape, const Transform2D &p_transform, bool p_disabled) {
	if (_on_server_thread()) {
		wrapped_server->body_add_shape(p_body, p_shape, p_transform, p_disabled);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_add_shape, p_body, p_shape, p_transform, p_disabled);
}

void Physics2DServerWrapMT::body_set_shape(RID p_body, int p_shape_idx, RID p_shape) {
	if (_on_server_thread()) {
		wrapped_server->body_set_shape(p_body, p_shape_idx, p_shape);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_shape, p_body, p_shape_idx, p_shape);
}

void Physics2DServerWrapMT::body_set_shape_transform(RID p_body, int p_shape_idx, const Transform2D &p_transform) {
	if (_on_server_thread()) {
		wrapped_server->body_set_shape_transform(p_body, p_shape_idx, p_transform);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_shape_transform, p_body, p_shape_idx, p_transform);
}

void Physics2DServerWrapMT::body_set_shape_metadata(RID p_body, int p_shape_idx, const Variant &p_metadata) {
	if (_on_server_thread()) {
		wrapped_server->body_set_shape_metadata(p_body, p_shape_idx, p_metadata);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_shape_metadata, p_body, p_shape_idx, p_metadata);
}

int Physics2DServerWrapMT::body_get_shape_count(RID p_body) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_shape_count(p_body);
	}
	int ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_shape_count, p_body, &ret);
	return ret;
}

RID Physics2DServerWrapMT::body_get_shape(RID p_body, int p_shape_idx) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_shape(p_body, p_shape_idx);
	}
	RID ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_shape, p_body, p_shape_idx, &ret);
	return ret;
}

Transform2D Physics2DServerWrapMT::body_get_shape_transform(RID p_body, int p_shape_idx) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_shape_transform(p_body, p_shape_idx);
	}
	Transform2D ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_shape_transform, p_body, p_shape_idx, &ret);
	return ret;
}

Variant Physics2DServerWrapMT::body_get_shape_metadata(RID p_body, int p_shape_idx) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_shape_metadata(p_body, p_shape_idx);
	}
	Variant ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_shape_metadata, p_body, p_shape_idx, &ret);
	return ret;
}

void Physics2DServerWrapMT::body_set_shape_disabled(RID p_body, int p_shape, bool p_disabled) {
	if (_on_server_thread()) {
		wrapped_server->body_set_shape_disabled(p_body, p_shape, p_disabled);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_shape_disabled, p_body, p_shape, p_disabled);
}

void Physics2DServerWrapMT::body_set_shape_as_one_way_collision(RID p_body, int p_shape, bool p_enabled, float p_margin) {
	if (_on_server_thread()) {
		wrapped_server->body_set_shape_as_one_way_collision(p_body, p_shape, p_enabled, p_margin);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_shape_as_one_way_collision, p_body, p_shape, p_enabled, p_margin);
}

void Physics2DServerWrapMT::body_remove_shape(RID p_body, int p_shape_idx) {
	if (_on_server_thread()) {
		wrapped_server->body_remove_shape(p_body, p_shape_idx);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_remove_shape, p_body, p_shape_idx);
}

void Physics2DServerWrapMT::body_clear_shapes(RID p_body) {
	if (_on_server_thread()) {
		wrapped_server->body_clear_shapes(p_body);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_clear_shapes, p_body);
}

void Physics2DServerWrapMT::body_attach_object_instance_id(RID p_body, uint32_t p_id) {
	if (_on_server_thread()) {
		wrapped_server->body_attach_object_instance_id(p_body, p_id);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_attach_object_instance_id, p_body, p_id);
}

uint32_t Physics2DServerWrapMT::body_get_object_instance_id(RID p_body) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_object_instance_id(p_body);
	}
	uint32_t ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_object_instance_id, p_body, &ret);
	return ret;
}

void Physics2DServerWrapMT::body_attach_canvas_instance_id(RID p_body, uint32_t p_id) {
	if (_on_server_thread()) {
		wrapped_server->body_attach_canvas_instance_id(p_body, p_id);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_attach_canvas_instance_id, p_body, p_id);
}

uint32_t Physics2DServerWrapMT::body_get_canvas_instance_id(RID p_body) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_canvas_instance_id(p_body);
	}
	uint32_t ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_canvas_instance_id, p_body, &ret);
	return ret;
}

void Physics2DServerWrapMT::body_set_continuous_collision_detection_mode(RID p_body, CCDMode p_mode) {
	if (_on_server_thread()) {
		wrapped_server->body_set_continuous_collision_detection_mode(p_body, p_mode);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_continuous_collision_detection_mode, p_body, p_mode);
}

Physics2DServer::CCDMode Physics2DServerWrapMT::body_get_continuous_collision_detection_mode(RID p_body) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_continuous_collision_detection_mode(p_body);
	}
	CCDMode ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_continuous_collision_detection_mode, p_body, &ret);
	return ret;
}

void Physics2DServerWrapMT::body_set_collision_layer(RID p_body, uint32_t p_layer) {
	if (_on_server_thread()) {
		wrapped_server->body_set_collision_layer(p_body, p_layer);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_collision_layer, p_body, p_layer);
}

uint32_t Physics2DServerWrapMT::body_get_collision_layer(RID p_body) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_collision_layer(p_body);
	}
	uint32_t ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_collision_layer, p_body, &ret);
	return ret;
}

void Physics2DServerWrapMT::body_set_collision_mask(RID p_body, uint32_t p_mask) {
	if (_on_server_thread()) {
		wrapped_server->body_set_collision_mask(p_body, p_mask);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_collision_mask, p_body, p_mask);
}

uint32_t Physics2DServerWrapMT::body_get_collision_mask(RID p_body) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_collision_mask(p_body);
	}
	uint32_t ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_collision_mask, p_body, &ret);
	return ret;
}

void Physics2DServerWrapMT::body_set_param(RID p_body, BodyParameter p_param, float p_value) {
	if (_on_server_thread()) {
		wrapped_server->body_set_param(p_body, p_param, p_value);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_param, p_body, p_param, p_value);
}

float Physics2DServerWrapMT::body_get_param(RID p_body, BodyParameter p_param) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_param(p_body, p_param);
	}
	float ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_param, p_body, p_param, &ret);
	return ret;
}

void Physics2DServerWrapMT::body_set_state(RID p_body, BodyState p_state, const Variant &p_variant) {
	if (_on_server_thread()) {
		wrapped_server->body_set_state(p_body, p_state, p_variant);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_state, p_body, p_state, p_variant);
}

Variant Physics2DServerWrapMT::body_get_state(RID p_body, BodyState p_state) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_state(p_body, p_state);
	}
	Variant ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_state, p_body, p_state, &ret);
	return ret;
}

void Physics2DServerWrapMT::body_set_applied_force(RID p_body, const Vector2 &p_force) {
	if (_on_server_thread()) {
		wrapped_server->body_set_applied_force(p_body, p_force);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_applied_force, p_body, p_force);
}

Vector2 Physics2DServerWrapMT::body_get_applied_force(RID p_body) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_applied_force(p_body);
	}
	Vector2 ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_applied_force, p_body, &ret);
	return ret;
}

void Physics2DServerWrapMT::body_set_applied_torque(RID p_body, float p_torque) {
	if (_on_server_thread()) {
		wrapped_server->body_set_applied_torque(p_body, p_torque);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_applied_torque, p_body, p_torque);
}

float Physics2DServerWrapMT::body_get_applied_torque(RID p_body) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_applied_torque(p_body);
	}
	float ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_applied_torque, p_body, &ret);
	return ret;
}

void Physics2DServerWrapMT::body_add_central_force(RID p_body, const Vector2 &p_force) {
	if (_on_server_thread()) {
		wrapped_server->body_add_central_force(p_body, p_force);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_add_central_force, p_body, p_force);
}

void Physics2DServerWrapMT::body_add_force(RID p_body, const Vector2 &p_offset, const Vector2 &p_force) {
	if (_on_server_thread()) {
		wrapped_server->body_add_force(p_body, p_offset, p_force);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_add_force, p_body, p_offset, p_force);
}

void Physics2DServerWrapMT::body_add_torque(RID p_body, float p_torque) {
	if (_on_server_thread()) {
		wrapped_server->body_add_torque(p_body, p_torque);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_add_torque, p_body, p_torque);
}

void Physics2DServerWrapMT::body_apply_central_impulse(RID p_body, const Vector2 &p_impulse) {
	if (_on_server_thread()) {
		wrapped_server->body_apply_central_impulse(p_body, p_impulse);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_apply_central_impulse, p_body, p_impulse);
}

void Physics2DServerWrapMT::body_apply_torque_impulse(RID p_body, float p_torque) {
	if (_on_server_thread()) {
		wrapped_server->body_apply_torque_impulse(p_body, p_torque);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_apply_torque_impulse, p_body, p_torque);
}

void Physics2DServerWrapMT::body_apply_impulse(RID p_body, const Vector2 &p_offset, const Vector2 &p_impulse) {
	if (_on_server_thread()) {
		wrapped_server->body_apply_impulse(p_body, p_offset, p_impulse);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_apply_impulse, p_body, p_offset, p_impulse);
}

void Physics2DServerWrapMT::body_set_axis_velocity(RID p_body, const Vector2 &p_axis_velocity) {
	if (_on_server_thread()) {
		wrapped_server->body_set_axis_velocity(p_body, p_axis_velocity);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_axis_velocity, p_body, p_axis_velocity);
}

void Physics2DServerWrapMT::body_add_collision_exception(RID p_body, RID p_body_b) {
	if (_on_server_thread()) {
		wrapped_server->body_add_collision_exception(p_body, p_body_b);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_add_collision_exception, p_body, p_body_b);
}

void Physics2DServerWrapMT::body_remove_collision_exception(RID p_body, RID p_body_b) {
	if (_on_server_thread()) {
		wrapped_server->body_remove_collision_exception(p_body, p_body_b);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_remove_collision_exception, p_body, p_body_b);
}

void Physics2DServerWrapMT::body_get_collision_exceptions(RID p_body, List<RID> *p_exceptions) {
	if (_on_server_thread()) {
		wrapped_server->body_get_collision_exceptions(p_body, p_exceptions);
		return;
	}
	command_queue.push_and_wait(wrapped_server, &Physics2DServer::body_get_collision_exceptions, p_body, p_exceptions);
}

void Physics2DServerWrapMT::body_set_max_contacts_reported(RID p_body, int p_contacts) {
	if (_on_server_thread()) {
		wrapped_server->body_set_max_contacts_reported(p_body, p_contacts);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_max_contacts_reported, p_body, p_contacts);
}

int Physics2DServerWrapMT::body_get_max_contacts_reported(RID p_body) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_max_contacts_reported(p_body);
	}
	int ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_max_contacts_reported, p_body, &ret);
	return ret;
}

void Physics2DServerWrapMT::body_set_contacts_reported_depth_threshold(RID p_body, float p_threshold) {
	if (_on_server_thread()) {
		wrapped_server->body_set_contacts_reported_depth_threshold(p_body, p_threshold);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_contacts_reported_depth_threshold, p_body, p_threshold);
}

float Physics2DServerWrapMT::body_get_contacts_reported_depth_threshold(RID p_body) const {
	if (_on_server_thread()) {
		return wrapped_server->body_get_contacts_reported_depth_threshold(p_body);
	}
	float ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_get_contacts_reported_depth_threshold, p_body, &ret);
	return ret;
}

void Physics2DServerWrapMT::body_set_omit_force_integration(RID p_body, bool p_omit) {
	if (_on_server_thread()) {
		wrapped_server->body_set_omit_force_integration(p_body, p_omit);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_omit_force_integration, p_body, p_omit);
}

bool Physics2DServerWrapMT::body_is_omitting_force_integration(RID p_body) const {
	if (_on_server_thread()) {
		return wrapped_server->body_is_omitting_force_integration(p_body);
	}
	bool ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::body_is_omitting_force_integration, p_body, &ret);
	return ret;
}

bool Physics2DServerWrapMT::body_collide_shape(RID p_body, int p_body_shape, RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, Vector2 *r_results, int p_result_max, int &r_result_count) {
	return wrapped_server->body_collide_shape(p_body, p_body_shape, p_shape, p_shape_xform, p_motion, r_results, p_result_max, r_result_count);
}

void Physics2DServerWrapMT::body_set_pickable(RID p_body, bool p_pickable) {
	if (_on_server_thread()) {
		wrapped_server->body_set_pickable(p_body, p_pickable);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::body_set_pickable, p_body, p_pickable);
}

Physics2DDirectBodyState *Physics2DServerWrapMT::body_get_direct_state(RID p_body) {
	ERR_FAIL_COND_V(main_thread != Thread::get_caller_id(), nullptr);
	return wrapped_server->body_get_direct_state(p_body);
}

bool Physics2DServerWrapMT::body_test_motion(RID p_body, const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia, real_t p_margin, MotionResult *r_result, bool p_exclude_raycast_shapes) {
	ERR_FAIL_COND_V(main_thread != Thread::get_caller_id(), false);
	return wrapped_server->body_test_motion(p_body, p_from, p_motion, p_infinite_inertia, p_margin, r_result, p_exclude_raycast_shapes);
}

int Physics2DServerWrapMT::body_test_ray_separation(RID p_body, const Transform2D &p_transform, bool p_infinite_inertia, Vector2 &r_recover_motion, SeparationResult *r_results, int p_result_max, float p_margin) {
	ERR_FAIL_COND_V(main_thread != Thread::get_caller_id(), 0);
	return wrapped_server->body_test_ray_separation(p_body, p_transform, p_infinite_inertia, r_recover_motion, r_results, p_result_max, p_margin);
}

void Physics2DServerWrapMT::joint_set_param(RID p_joint, JointParam p_param, real_t p_value) {
	if (_on_server_thread()) {
		wrapped_server->joint_set_param(p_joint, p_param, p_value);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::joint_set_param, p_joint, p_param, p_value);
}

real_t Physics2DServerWrapMT::joint_get_param(RID p_joint, JointParam p_param) const {
	if (_on_server_thread()) {
		return wrapped_server->joint_get_param(p_joint, p_param);
	}
	real_t ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::joint_get_param, p_joint, p_param, &ret);
	return ret;
}

void Physics2DServerWrapMT::joint_disable_collisions_between_bodies(RID p_joint, const bool p_disable) {
	if (_on_server_thread()) {
		wrapped_server->joint_disable_collisions_between_bodies(p_joint, p_disable);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::joint_disable_collisions_between_bodies, p_joint, p_disable);
}

bool Physics2DServerWrapMT::joint_is_disabled_collisions_between_bodies(RID p_joint) const {
	if (_on_server_thread()) {
		return wrapped_server->joint_is_disabled_collisions_between_bodies(p_joint);
	}
	bool ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::joint_is_disabled_collisions_between_bodies, p_joint, &ret);
	return ret;
}

RID Physics2DServerWrapMT::pin_joint_create(const Vector2 &p_anchor, RID p_body_a, RID p_body_b) {
	if (_on_server_thread()) {
		return wrapped_server->pin_joint_create(p_anchor, p_body_a, p_body_b);
	}
	RID ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::pin_joint_create, p_anchor, p_body_a, p_body_b, &ret);
	return ret;
}

RID Physics2DServerWrapMT::groove_joint_create(const Vector2 &p_a_groove1, const Vector2 &p_a_groove2, const Vector2 &p_b_anchor, RID p_body_a, RID p_body_b) {
	if (_on_server_thread()) {
		return wrapped_server->groove_joint_create(p_a_groove1, p_a_groove2, p_b_anchor, p_body_a, p_body_b);
	}
	RID ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::groove_joint_create, p_a_groove1, p_a_groove2, p_b_anchor, p_body_a, p_body_b, &ret);
	return ret;
}

RID Physics2DServerWrapMT::damped_spring_joint_create(const Vector2 &p_anchor_a, const Vector2 &p_anchor_b, RID p_body_a, RID p_body_b) {
	if (_on_server_thread()) {
		return wrapped_server->damped_spring_joint_create(p_anchor_a, p_anchor_b, p_body_a, p_body_b);
	}
	RID ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::damped_spring_joint_create, p_anchor_a, p_anchor_b, p_body_a, p_body_b, &ret);
	return ret;
}

void Physics2DServerWrapMT::pin_joint_set_param(RID p_joint, PinJointParam p_param, real_t p_value) {
	if (_on_server_thread()) {
		wrapped_server->pin_joint_set_param(p_joint, p_param, p_value);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::pin_joint_set_param, p_joint, p_param, p_value);
}

real_t Physics2DServerWrapMT::pin_joint_get_param(RID p_joint, PinJointParam p_param) const {
	if (_on_server_thread()) {
		return wrapped_server->pin_joint_get_param(p_joint, p_param);
	}
	real_t ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::pin_joint_get_param, p_joint, p_param, &ret);
	return ret;
}

void Physics2DServerWrapMT::damped_string_joint_set_param(RID p_joint, DampedStringParam p_param, real_t p_value) {
	if (_on_server_thread()) {
		wrapped_server->damped_string_joint_set_param(p_joint, p_param, p_value);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::damped_string_joint_set_param, p_joint, p_param, p_value);
}

real_t Physics2DServerWrapMT::damped_string_joint_get_param(RID p_joint, DampedStringParam p_param) const {
	if (_on_server_thread()) {
		return wrapped_server->damped_string_joint_get_param(p_joint, p_param);
	}
	real_t ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::damped_string_joint_get_param, p_joint, p_param, &ret);
	return ret;
}

Physics2DServer::JointType Physics2DServerWrapMT::joint_get_type(RID p_joint) const {
	if (_on_server_thread()) {
		return wrapped_server->joint_get_type(p_joint);
	}
	JointType ret{};
	command_queue.push_and_ret(wrapped_server, &Physics2DServer::joint_get_type, p_joint, &ret);
	return ret;
}

void Physics2DServerWrapMT::free(RID p_rid) {
	if (_on_server_thread()) {
		wrapped_server->free(p_rid);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::free, p_rid);
}

void Physics2DServerWrapMT::set_active(bool p_active) {
	if (_on_server_thread()) {
		wrapped_server->set_active(p_active);
		return;
	}
	command_queue.push(wrapped_server, &Physics2DServer::set_active, p_active);
}

bool Physics2DServerWrapMT::is_flushing_queries() const {
	return wrapped_server->is_flushing_queries();
}

int Physics2DServerWrapMT::get_process_info(ProcessInfo p_info) {
	return wrapped_server->get_process_info(p_info);
}

// ---- callbacks: receivers travel as instance ids ----

void Physics2DServerWrapMT::_area_set_monitor_callback_by_id(RID p_area, ObjectID p_receiver, StringName p_method) {
	wrapped_server->area_set_monitor_callback(p_area, p_receiver ? ObjectDB::get_instance(p_receiver) : nullptr, p_method);
}

void Physics2DServerWrapMT::_area_set_area_monitor_callback_by_id(RID p_area, ObjectID p_receiver, StringName p_method) {
	wrapped_server->area_set_area_monitor_callback(p_area, p_receiver ? ObjectDB::get_instance(p_receiver) : nullptr, p_method);
}

void Physics2DServerWrapMT::_body_set_force_integration_callback_by_id(RID p_body, ObjectID p_receiver, StringName p_method, Variant p_udata) {
	wrapped_server->body_set_force_integration_callback(p_body, p_receiver ? ObjectDB::get_instance(p_receiver) : nullptr, p_method, p_udata);
}

void Physics2DServerWrapMT::area_set_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
	if (_on_server_thread()) {
		wrapped_server->area_set_monitor_callback(p_area, p_receiver, p_method);
		return;
	}
	command_queue.push(this, &Physics2DServerWrapMT::_area_set_monitor_callback_by_id, p_area, p_receiver ? p_receiver->get_instance_id() : ObjectID(0), p_method);
}

void Physics2DServerWrapMT::area_set_area_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
	if (_on_server_thread()) {
		wrapped_server->area_set_area_monitor_callback(p_area, p_receiver, p_method);
		return;
	}
	command_queue.push(this, &Physics2DServerWrapMT::_area_set_area_monitor_callback_by_id, p_area, p_receiver ? p_receiver->get_instance_id() : ObjectID(0), p_method);
}

void Physics2DServerWrapMT::body_set_force_integration_callback(RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata) {
	if (_on_server_thread()) {
		wrapped_server->body_set_force_integration_callback(p_body, p_receiver, p_method, p_udata);
		return;
	}
	command_queue.push(this, &Physics2DServerWrapMT::_body_set_force_integration_callback_by_id, p_body, p_receiver ? p_receiver->get_instance_id() : ObjectID(0), p_method, p_udata);
}

// ---- pools ----

int Physics2DServerWrapMT::_refill(int p_pool) {
	static RID (Physics2DServer::*const creates[POOL_MAX])() = {
		&Physics2DServer::line_shape_create,
		&Physics2DServer::ray_shape_create,
		&Physics2DServer::segment_shape_create,
		&Physics2DServer::circle_shape_create,
		&Physics2DServer::rectangle_shape_create,
		&Physics2DServer::capsule_shape_create,
		&Physics2DServer::convex_polygon_shape_create,
		&Physics2DServer::concave_polygon_shape_create,
		&Physics2DServer::space_create,
		&Physics2DServer::area_create,
		&Physics2DServer::body_create,
	};
	ERR_FAIL_INDEX_V(p_pool, POOL_MAX, 0);
	RID (Physics2DServer::*create)() = creates[p_pool];
	List<RID> &pool = pools[p_pool];
	for (int i = 0; i < pool_size; i++) {
		pool.push_back((wrapped_server->*create)());
	}
	return 0;
}

RID Physics2DServerWrapMT::_pool_take(int p_pool) {
	pool_mutex->lock();
	if (pools[p_pool].empty()) {
		int ret = 0;
		command_queue.push_and_ret(this, &Physics2DServerWrapMT::_refill, p_pool, &ret);
	}
	RID rid;
	if (!pools[p_pool].empty()) {
		rid = pools[p_pool].front()->get();
		pools[p_pool].erase(pools[p_pool].front());
	}
	pool_mutex->unlock();
	return rid;
}

// ---- life cycle ----

void Physics2DServerWrapMT::thread_step(real_t p_delta) {
	wrapped_server->step(p_delta);
	step_done->post();
}

void Physics2DServerWrapMT::_thread_callback(void *p_instance) {
	Physics2DServerWrapMT *vsmt = static_cast<Physics2DServerWrapMT *>(p_instance);
	vsmt->thread_loop();
}

void Physics2DServerWrapMT::thread_loop() {
	server_thread_id = Thread::get_caller_id();
	wrapped_server->init();
	exit_requested = false;
	thread_ready = true;
	while (!exit_requested) {
		command_queue.wait_and_flush_one();
	}
	command_queue.flush_all(); // flush all pending
	wrapped_server->finish();
}

void Physics2DServerWrapMT::init() {
	if (!has_own_thread) {
		wrapped_server->init();
		return;
	}
	step_done = Semaphore::create();
	physics_thread = Thread::create(_thread_callback, this);
	if (!physics_thread) {
		// No thread to be had: run as in model 1, on this thread.
		ERR_PRINT("Can't start the 2D physics thread; the physics run on the main thread.");
		memdelete(step_done);
		step_done = nullptr;
		has_own_thread = false;
		server_thread_id = Thread::get_caller_id();
		command_queue.flush_all();
		wrapped_server->init();
		return;
	}
	while (!thread_ready) {
		OS::get_singleton()->delay_usec(1000);
	}
}

void Physics2DServerWrapMT::step(float p_step) {
	if (has_own_thread) {
		command_queue.push(this, &Physics2DServerWrapMT::thread_step, p_step);
	} else {
		command_queue.flush_all(); // flush all pending from other threads
		wrapped_server->step(p_step);
	}
}

void Physics2DServerWrapMT::sync() {
	if (step_done) {
		if (first_sync) {
			first_sync = false;
		} else {
			step_done->wait(); // wait for the previous step
		}
	}
	wrapped_server->sync();
}

void Physics2DServerWrapMT::flush_queries() {
	wrapped_server->flush_queries();
}

void Physics2DServerWrapMT::end_sync() {
	wrapped_server->end_sync();
}

void Physics2DServerWrapMT::finish() {
	if (physics_thread) {
		command_queue.push(this, &Physics2DServerWrapMT::thread_exit);
		Thread::wait_to_finish(physics_thread);
		memdelete(physics_thread);
		physics_thread = nullptr;
		// Calls from here on run directly on this thread.
		server_thread_id = Thread::get_caller_id();
	} else {
		wrapped_server->finish();
	}
	for (int i = 0; i < POOL_MAX; i++) {
		while (!pools[i].empty()) {
			wrapped_server->free(pools[i].front()->get());
			pools[i].erase(pools[i].front());
		}
	}
	if (step_done) {
		memdelete(step_done);
		step_done = nullptr;
	}
}

Physics2DServerWrapMT::Physics2DServerWrapMT(Physics2DServer *p_contained, bool p_create_thread) :
		command_queue(p_create_thread) {
	wrapped_server = p_contained;
	has_own_thread = p_create_thread;
	pool_mutex = Mutex::create(true);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	const int prealloc = settings && settings->has_setting("memory/limits/multithreaded_server/rid_pool_prealloc") ? int(settings->get("memory/limits/multithreaded_server/rid_pool_prealloc")) : 60;
	// A pool of no size would hand out handles it never made.
	pool_size = MAX(prealloc, 1);
	server_thread_id = p_create_thread ? 0 : Thread::get_caller_id();
	main_thread = Thread::get_caller_id();
}

Physics2DServerWrapMT::~Physics2DServerWrapMT() {
	memdelete(wrapped_server);
	memdelete(pool_mutex);
}
