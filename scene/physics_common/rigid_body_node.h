#ifndef QV_RIGID_BODY_NODE_H
#define QV_RIGID_BODY_NODE_H

// The base of the 2D and the 3D rigid body, between the body and its
// dimension's physics body: its modes, the simulation settings it sends,
// its contact monitor and the accessors that only forward to either. The
// body T_Self keeps its mass, velocities, forces, state callback and switching of the monitor (whose reports name its own
// tree flag); it is also the class the members here are bound in (see
// own).

#include "core/base/memory.h"
#include "core/object/class_db.h"
#include "scene/physics_common/body_contact_monitor.h"
#include "scene/physics_common/material_override_body.h"
#include "scene/physics_common/rigid_body_settings.h"

template <class T_Self, class T_Base, class T_Server>
class RigidBodyNode : public MaterialOverrideBody<T_Self, T_Base> {
public:
	// The same modes in both dimensions; each body maps them to its
	// server's body modes.
	enum Mode : int {
		MODE_RIGID,
		MODE_STATIC,
		MODE_CHARACTER,
		MODE_KINEMATIC,
	};

protected:
	Mode mode = MODE_RIGID;
	RigidBodySettings<T_Server> settings; // what the server body simulates with
	BodyContactMonitor *contact_monitor = nullptr; // owned; exists while monitoring

	// The server reports each step's state to the body's
	// _direct_state_changed.
	RigidBodyNode() :
			MaterialOverrideBody<T_Self, T_Base>(T_Server::BODY_MODE_RIGID) {
		T_Server::get_singleton()->body_set_force_integration_callback(this->get_rid(), this, "_direct_state_changed");
	}
	~RigidBodyNode() override {
		memdelete_notnull(contact_monitor);
	}

	RID _body_rid() const { return this->get_rid(); }

	// The signals, properties and constants both bodies declare alike, in
	// pieces between which each body declares its own, in its order.
	static void _bind_signals_and_mode_properties() {
		const char *self = T_Self::get_class_cstr_static();
		ClassDB::add_signal(self, MethodInfo("body_shape_entered", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "local_shape")));
		ClassDB::add_signal(self, MethodInfo("body_shape_exited", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "local_shape")));
		ClassDB::add_signal(self, MethodInfo("body_entered", PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
		ClassDB::add_signal(self, MethodInfo("body_exited", PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
		ClassDB::add_signal(self, MethodInfo("sleeping_state_changed"));

		ClassDB::add_property(self, PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Rigid,Static,Character,Kinematic"), "set_mode", "get_mode");
		ClassDB::add_property(self, PropertyInfo(Variant::REAL, "mass", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01"), "set_mass", "get_mass");
	}

	static void _bind_weight_to_integrator_properties() {
		const char *self = T_Self::get_class_cstr_static();
		ClassDB::add_property(self, PropertyInfo(Variant::REAL, "weight", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01", PROPERTY_USAGE_EDITOR), "set_weight", "get_weight");
		ClassDB::add_property(self, PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_friction", "get_friction");
		ClassDB::add_property(self, PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_bounce", "get_bounce");
		ClassDB::add_property(self, PropertyInfo(Variant::OBJECT, "physics_material_override", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsMaterial"), "set_physics_material_override", "get_physics_material_override");
		ClassDB::add_property(self, PropertyInfo(Variant::REAL, "gravity_scale", PROPERTY_HINT_RANGE, "-128,128,0.01"), "set_gravity_scale", "get_gravity_scale");
		ClassDB::add_property(self, PropertyInfo(Variant::BOOL, "custom_integrator"), "set_use_custom_integrator", "is_using_custom_integrator");
	}

	static void _bind_contact_and_sleep_properties() {
		const char *self = T_Self::get_class_cstr_static();
		ClassDB::add_property(self, PropertyInfo(Variant::INT, "contacts_reported", PROPERTY_HINT_RANGE, "0,64,1,or_greater"), "set_max_contacts_reported", "get_max_contacts_reported");
		ClassDB::add_property(self, PropertyInfo(Variant::BOOL, "contact_monitor"), "set_contact_monitor", "is_contact_monitor_enabled");
		ClassDB::add_property(self, PropertyInfo(Variant::BOOL, "sleeping"), "set_sleeping", "is_sleeping");
		ClassDB::add_property(self, PropertyInfo(Variant::BOOL, "can_sleep"), "set_can_sleep", "is_able_to_sleep");
	}

	// The angular velocity is a number in 2D, a vector in 3D.
	static void _bind_velocity_properties(Variant::Type p_linear_type, Variant::Type p_angular_type) {
		const char *self = T_Self::get_class_cstr_static();
		ClassDB::add_property_group(self, "Linear", "linear_");
		ClassDB::add_property(self, PropertyInfo(p_linear_type, "linear_velocity"), "set_linear_velocity", "get_linear_velocity");
		ClassDB::add_property(self, PropertyInfo(Variant::REAL, "linear_damp", PROPERTY_HINT_RANGE, "-1,100,0.001,or_greater"), "set_linear_damp", "get_linear_damp");
		ClassDB::add_property_group(self, "Angular", "angular_");
		ClassDB::add_property(self, PropertyInfo(p_angular_type, "angular_velocity"), "set_angular_velocity", "get_angular_velocity");
		ClassDB::add_property(self, PropertyInfo(Variant::REAL, "angular_damp", PROPERTY_HINT_RANGE, "-1,100,0.001,or_greater"), "set_angular_damp", "get_angular_damp");
	}

	static void _bind_mode_constants() {
		const char *self = T_Self::get_class_cstr_static();
		ClassDB::bind_integer_constant(self, "", "MODE_RIGID", MODE_RIGID);
		ClassDB::bind_integer_constant(self, "", "MODE_STATIC", MODE_STATIC);
		ClassDB::bind_integer_constant(self, "", "MODE_CHARACTER", MODE_CHARACTER);
		ClassDB::bind_integer_constant(self, "", "MODE_KINEMATIC", MODE_KINEMATIC);
	}

	// The callbacks' reports name them.
	void _body_enter_tree(ObjectID p_id) { BodyContactMonitor::_body_tree_change(contact_monitor, this, p_id, true, FUNCTION_STR); }
	void _body_exit_tree(ObjectID p_id) { BodyContactMonitor::_body_tree_change(contact_monitor, this, p_id, false, FUNCTION_STR); }

public:
	// A mode past the last is kept but not sent.
	void set_mode(Mode p_mode) {
		// The server's numbering of the node's modes.
		static const typename T_Server::BodyMode server_modes[] = {
			T_Server::BODY_MODE_RIGID,
			T_Server::BODY_MODE_STATIC,
			T_Server::BODY_MODE_CHARACTER,
			T_Server::BODY_MODE_KINEMATIC,
		};
		mode = p_mode;
		if (p_mode >= MODE_RIGID && p_mode <= MODE_KINEMATIC) {
			T_Server::get_singleton()->body_set_mode(_body_rid(), server_modes[p_mode]);
		}
	}
	Mode get_mode() const { return mode; }

	void set_gravity_scale(real_t p_gravity_scale) { settings.set_gravity_scale(T_Server::get_singleton(), _body_rid(), p_gravity_scale); }
	real_t get_gravity_scale() const { return settings.gravity_scale; }
	void set_linear_damp(real_t p_linear_damp) { settings.set_linear_damp(T_Server::get_singleton(), _body_rid(), p_linear_damp); }
	real_t get_linear_damp() const { return settings.linear_damp; }
	void set_angular_damp(real_t p_angular_damp) { settings.set_angular_damp(T_Server::get_singleton(), _body_rid(), p_angular_damp); }
	real_t get_angular_damp() const { return settings.angular_damp; }

	void set_max_contacts_reported(int p_amount) { settings.set_max_contacts_reported(T_Server::get_singleton(), _body_rid(), p_amount); }
	int get_max_contacts_reported() const { return settings.max_contacts_reported; }
	void set_use_custom_integrator(bool p_enable) { settings.set_use_custom_integrator(T_Server::get_singleton(), _body_rid(), p_enable); }
	bool is_contact_monitor_enabled() const { return contact_monitor != nullptr; }
	Array get_colliding_bodies() const { return BodyContactMonitor::get_colliding_bodies(contact_monitor); }

	void set_sleeping(bool p_sleeping) { settings.set_sleeping(T_Server::get_singleton(), _body_rid(), p_sleeping); }
	bool is_sleeping() const { return settings.sleeping; }
	void set_can_sleep(bool p_active) { settings.set_can_sleep(T_Server::get_singleton(), _body_rid(), p_active); }
	bool is_able_to_sleep() const { return settings.can_sleep; }
};

#endif // QV_RIGID_BODY_NODE_H
