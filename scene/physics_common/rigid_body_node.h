#ifndef QV_RIGID_BODY_NODE_H
#define QV_RIGID_BODY_NODE_H

// The base of the 2D and the 3D rigid body, between the body and its
// dimension's physics body: the simulation settings it sends, its contact
// monitor and the accessors that only forward to either. The body T_Self
// keeps its mode, mass, velocities, forces, state callback and switching
// of the monitor (whose reports name its own tree flag); it is also the
// class the members here are bound in (see own).

#include "scene/physics_common/body_contact_monitor.h"
#include "scene/physics_common/material_override_body.h"
#include "scene/physics_common/rigid_body_settings.h"

template <class T_Self, class T_Base, class T_Server>
class RigidBodyNode : public MaterialOverrideBody<T_Self, T_Base> {
protected:
	RigidBodySettings<T_Server> settings; // what the server body simulates with
	BodyContactMonitor *contact_monitor = nullptr; // owned; exists while monitoring

	using MaterialOverrideBody<T_Self, T_Base>::MaterialOverrideBody;

	RID _body_rid() const { return this->get_rid(); }

	void _body_tree_change(ObjectID p_id, bool p_entering) { BodyContactMonitor::_body_tree_change(contact_monitor, this, p_id, p_entering); }
	void _body_enter_tree(ObjectID p_id) { _body_tree_change(p_id, true); }
	void _body_exit_tree(ObjectID p_id) { _body_tree_change(p_id, false); }

public:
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
