#ifndef QV_AREA_SETTINGS_H
#define QV_AREA_SETTINGS_H

// The settings of an area node that the physics server acts on, the same
// for the 2D and the 3D area: gravity, damping, priority, collision layer
// and mask. Each setter keeps the value and mirrors it into the server
// area at once, so a getter reads what the server holds. The area node
// passes its dimension's server and its server area in.

#include "core/base/error_macros.h"
#include "core/math/math_defs.h"
#include "core/templates/rid.h"

template <class T_Server, class T_Vector>
struct AreaSettings {
	T_Vector gravity_vec;
	real_t gravity = 0;
	bool gravity_is_point = false;
	real_t gravity_distance_scale = 0;
	real_t linear_damp = 0.1;
	real_t angular_damp; // the fresh node's own, which it does not send
	uint32_t collision_mask = 1; // equals the server area's mask
	uint32_t collision_layer = 1; // equals the server area's layer
	int priority = 0; // the float given, truncated

	explicit AreaSettings(real_t p_angular_damp) :
			angular_damp(p_angular_damp) {}

	void set_gravity_is_point(T_Server *p_server, RID p_area, bool p_enabled) {
		gravity_is_point = p_enabled;
		p_server->area_set_param(p_area, T_Server::AREA_PARAM_GRAVITY_IS_POINT, p_enabled);
	}

	void set_gravity_distance_scale(T_Server *p_server, RID p_area, real_t p_scale) {
		gravity_distance_scale = p_scale;
		p_server->area_set_param(p_area, T_Server::AREA_PARAM_GRAVITY_DISTANCE_SCALE, p_scale);
	}

	void set_gravity_vector(T_Server *p_server, RID p_area, const T_Vector &p_vec) {
		gravity_vec = p_vec;
		p_server->area_set_param(p_area, T_Server::AREA_PARAM_GRAVITY_VECTOR, p_vec);
	}

	void set_gravity(T_Server *p_server, RID p_area, real_t p_gravity) {
		gravity = p_gravity;
		p_server->area_set_param(p_area, T_Server::AREA_PARAM_GRAVITY, p_gravity);
	}

	void set_linear_damp(T_Server *p_server, RID p_area, real_t p_linear_damp) {
		linear_damp = p_linear_damp;
		p_server->area_set_param(p_area, T_Server::AREA_PARAM_LINEAR_DAMP, p_linear_damp);
	}

	void set_angular_damp(T_Server *p_server, RID p_area, real_t p_angular_damp) {
		angular_damp = p_angular_damp;
		p_server->area_set_param(p_area, T_Server::AREA_PARAM_ANGULAR_DAMP, p_angular_damp);
	}

	// The server takes the float as given.
	void set_priority(T_Server *p_server, RID p_area, real_t p_priority) {
		priority = int(p_priority);
		p_server->area_set_param(p_area, T_Server::AREA_PARAM_PRIORITY, p_priority);
	}

	void set_collision_mask(T_Server *p_server, RID p_area, uint32_t p_mask) {
		collision_mask = p_mask;
		p_server->area_set_collision_mask(p_area, p_mask);
	}

	void set_collision_layer(T_Server *p_server, RID p_area, uint32_t p_layer) {
		collision_layer = p_layer;
		p_server->area_set_collision_layer(p_area, p_layer);
	}

	// A bit index counts by its low five bits, so that every index names a
	// bit of the word and none shifts out of it.
	static uint32_t _bit(int p_bit) { return 1u << (uint32_t(p_bit) & 31u); }

	void set_collision_mask_bit(T_Server *p_server, RID p_area, int p_bit, bool p_value) {
		set_collision_mask(p_server, p_area, p_value ? (collision_mask | _bit(p_bit)) : (collision_mask & ~_bit(p_bit)));
	}

	bool get_collision_mask_bit(int p_bit) const {
		return collision_mask & _bit(p_bit);
	}

	void set_collision_layer_bit(T_Server *p_server, RID p_area, int p_bit, bool p_value) {
		set_collision_layer(p_server, p_area, p_value ? (collision_layer | _bit(p_bit)) : (collision_layer & ~_bit(p_bit)));
	}

	bool get_collision_layer_bit(int p_bit) const {
		return collision_layer & _bit(p_bit);
	}
};

#endif // QV_AREA_SETTINGS_H
