#ifndef QV_BODY_MATERIAL_H
#define QV_BODY_MATERIAL_H

// The physics material override of a static or rigid body and its
// deprecated friction and bounce accessors, the same in 2D and 3D. The
// body node keeps the held material and passes it in with its own node,
// its server body and its dimension's physics server; each accessor passes
// its own once-per-run warning flag and its name.

#include "core/object/object.h"
#include "core/string/string_name.h"
#include "scene/resources/physics_material.h"

template <class T_Server>
struct BodyMaterial {
	// The deprecated friction and bounce accessors warn once per run and
	// accessor, naming it.
	static void _deprecated(bool &r_warned, const char *p_function, const char *p_message) {
		if (!r_warned) {
			_err_print_error(p_function, __FILE__, __LINE__, "This method has been deprecated and will be removed in the future.", p_message, ERROR_TYPE_WARNING);
			r_warned = true;
		}
	}

	// The rough and absorbent flags reach the server as negative values;
	// bounce goes before friction.
	static void send(T_Server *p_server, RID p_body, const PhysicsMaterial *p_material) {
		p_server->body_set_param(p_body, T_Server::BODY_PARAM_BOUNCE, p_material ? p_material->signed_bounce() : 0.0);
		p_server->body_set_param(p_body, T_Server::BODY_PARAM_FRICTION, p_material ? p_material->signed_friction() : 1.0);
	}

	// The held material's changes reach the body through its
	// _reload_physics_characteristics.
	static void set_override(T_Server *p_server, Object *p_body_node, RID p_body, Ref<PhysicsMaterial> &r_held, const Ref<PhysicsMaterial> &p_material) {
		static const StringName changed = "changed";
		static const StringName method = "_reload_physics_characteristics";
		if (r_held.is_valid() && r_held->is_connected(changed, p_body_node, method)) {
			r_held->disconnect(changed, p_body_node, method);
		}
		r_held = p_material;
		if (r_held.is_valid()) {
			r_held->connect(changed, p_body_node, method);
		}
		send(p_server, p_body, r_held.ptr());
	}

	// Setting the default on a body without a material changes nothing;
	// otherwise a material is made on first use. The range check reports
	// as the accessor too.
	static void _deprecated_set_friction(T_Server *p_server, Object *p_body_node, RID p_body, Ref<PhysicsMaterial> &r_held, real_t p_friction, bool &r_warned, const char *p_function) {
		QV_REPORTS_FOR(p_function);
		if (p_friction == 1.0 && r_held.is_null()) {
			return;
		}
		_deprecated(r_warned, p_function, "The method set_friction has been deprecated and will be removed in the future, use physics material instead.");
		ERR_FAIL_COND(p_friction < 0 || p_friction > 1);
		if (r_held.is_null()) {
			Ref<PhysicsMaterial> material;
			material.instance();
			set_override(p_server, p_body_node, p_body, r_held, material);
		}
		r_held->set_friction(p_friction);
	}

	static void _deprecated_set_bounce(T_Server *p_server, Object *p_body_node, RID p_body, Ref<PhysicsMaterial> &r_held, real_t p_bounce, bool &r_warned, const char *p_function) {
		QV_REPORTS_FOR(p_function);
		if (p_bounce == 0.0 && r_held.is_null()) {
			return;
		}
		_deprecated(r_warned, p_function, "The method set_bounce has been deprecated and will be removed in the future, use physics material instead.");
		ERR_FAIL_COND(p_bounce < 0 || p_bounce > 1);
		if (r_held.is_null()) {
			Ref<PhysicsMaterial> material;
			material.instance();
			set_override(p_server, p_body_node, p_body, r_held, material);
		}
		r_held->set_bounce(p_bounce);
	}

	static real_t _deprecated_get_friction(const Ref<PhysicsMaterial> &p_held, bool &r_warned, const char *p_function) {
		_deprecated(r_warned, p_function, "The method get_friction has been deprecated and will be removed in the future, use physics material instead.");
		return p_held.is_null() ? 1 : p_held->get_friction();
	}

	static real_t _deprecated_get_bounce(const Ref<PhysicsMaterial> &p_held, bool &r_warned, const char *p_function) {
		_deprecated(r_warned, p_function, "The method get_bounce has been deprecated and will be removed in the future, use physics material instead.");
		return p_held.is_null() ? 0 : p_held->get_bounce();
	}
};

#endif // QV_BODY_MATERIAL_H
