#ifndef QV_RIGID_BODY_SETTINGS_H
#define QV_RIGID_BODY_SETTINGS_H

// The parameters of a rigid body node that the physics server simulates
// with, the same for the 2D and the 3D body: gravity scale, damping,
// sleeping, the contacts it asks to be told of and whether its script
// integrates. Each setter keeps the value and sends it at once; the node
// passes its dimension's server and its server body in. The sleeping state
// is also taken back from each step's direct state.

#include "core/base/error_macros.h"
#include "core/math/math_defs.h"
#include "core/object/object.h"
#include "core/object/script_language.h"
#include "core/templates/rid.h"
#include "scene/scene_string_names.h"

template <class T_Server>
struct RigidBodySettings {
	bool can_sleep = true;
	real_t gravity_scale = 1;
	real_t linear_damp = -1; // >= -1; -1: the space's and the areas'
	real_t angular_damp = -1;
	bool sleeping = false;
	int max_contacts_reported = 0;
	bool custom_integrator = false;

	void set_gravity_scale(T_Server *p_server, RID p_body, real_t p_gravity_scale) {
		gravity_scale = p_gravity_scale;
		p_server->body_set_param(p_body, T_Server::BODY_PARAM_GRAVITY_SCALE, gravity_scale);
	}

	void set_linear_damp(T_Server *p_server, RID p_body, real_t p_linear_damp) {
		ERR_FAIL_COND(p_linear_damp < -1);
		linear_damp = p_linear_damp;
		p_server->body_set_param(p_body, T_Server::BODY_PARAM_LINEAR_DAMP, linear_damp);
	}

	void set_angular_damp(T_Server *p_server, RID p_body, real_t p_angular_damp) {
		ERR_FAIL_COND(p_angular_damp < -1);
		angular_damp = p_angular_damp;
		p_server->body_set_param(p_body, T_Server::BODY_PARAM_ANGULAR_DAMP, angular_damp);
	}

	void set_max_contacts_reported(T_Server *p_server, RID p_body, int p_amount) {
		max_contacts_reported = p_amount;
		p_server->body_set_max_contacts_reported(p_body, p_amount);
	}

	// Sent only on a change.
	void set_use_custom_integrator(T_Server *p_server, RID p_body, bool p_enable) {
		if (custom_integrator == p_enable) {
			return;
		}
		custom_integrator = p_enable;
		p_server->body_set_omit_force_integration(p_body, p_enable);
	}

	void set_sleeping(T_Server *p_server, RID p_body, bool p_sleeping) {
		sleeping = p_sleeping;
		p_server->body_set_state(p_body, T_Server::BODY_STATE_SLEEPING, sleeping);
	}

	void set_can_sleep(T_Server *p_server, RID p_body, bool p_active) {
		can_sleep = p_active;
		p_server->body_set_state(p_body, T_Server::BODY_STATE_CAN_SLEEP, p_active);
	}

	// The middle of the body's state callback, once the node has taken the
	// step's transform and velocities: a change of sleeping goes out as a
	// signal, then the script integrates the step. Either handler may free
	// the body: false then.
	bool take_sleeping_and_integrate(Object *p_body, Object *p_state, bool p_sleeping) {
		const ObjectID self = p_body->get_instance_id();
		if (sleeping != p_sleeping) {
			sleeping = p_sleeping;
			p_body->emit_signal(SceneStringNames::get_singleton()->sleeping_state_changed);
			if (!ObjectDB::get_instance(self)) {
				return false;
			}
		}
		if (p_body->get_script_instance()) {
			static const StringName integrate = "_integrate_forces";
			const Variant arg = p_state;
			const Variant *args[1] = { &arg };
			Variant::CallError ce;
			p_body->get_script_instance()->call(integrate, args, 1, ce);
			if (!ObjectDB::get_instance(self)) {
				return false;
			}
		}
		return true;
	}
};

#endif // QV_RIGID_BODY_SETTINGS_H
