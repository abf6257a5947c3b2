#ifndef QV_AREA_NODE_H
#define QV_AREA_NODE_H

// The base of the 2D and the 3D area, between the area and its dimension's
// collision object: the server area it is made around, the settings the
// server acts on, and the overlap monitor with the callbacks and queries
// that only forward to it. The area T_Self keeps its space override, its
// audio buses, the switching of monitoring and monitorable (whose checks
// differ per dimension) and the server's reports; it is also the class the
// members here are bound in (see own).

#include "core/base/error_macros.h"
#include "scene/main/node.h"
#include "scene/physics_common/area_overlap_monitor.h"
#include "scene/physics_common/area_settings.h"
#include "scene/physics_common/bound_in.h"

template <class T_Self, class T_Base, class T_Server, class T_Vector>
class AreaNode : public T_Base {
protected:
	AreaSettings<T_Server, T_Vector> settings; // what the server area acts on
	bool monitoring = false; // the monitor callbacks are installed
	bool monitorable = false;
	AreaOverlapMonitor monitor; // the overlapping bodies and areas, while monitoring

	AreaNode(real_t p_angular_damp, const AreaOverlapMonitor::Rules &p_rules, bool p_body_shapes_without_node) :
			T_Base(T_Server::get_singleton()->area_create(), true),
			settings(p_angular_damp),
			monitor(p_rules, p_body_shapes_without_node) {}

	// The members from here, as bound in T_Self.
	template <class M>
	static auto own(M p_method) { return bound_in<T_Self>(p_method); }

	void _clear_monitoring() {
		const bool locked = monitor.is_locked();
		ERR_FAIL_COND(locked);
		monitor.clear(this);
	}

	// Leaving the tree forgets every overlap, at once or (from a handler)
	// once the monitor's lock drops.
	void _area_notification(int p_what) {
		if (p_what == Node::NOTIFICATION_EXIT_TREE) {
			if (monitor.is_locked()) {
				monitor.clear_once_unlocked();
			}
			_clear_monitoring();
		}
	}

	void _body_enter_tree(ObjectID p_id) { monitor.tree_change(this, monitor.bodies, p_id, true); }
	void _body_exit_tree(ObjectID p_id) { monitor.tree_change(this, monitor.bodies, p_id, false); }
	void _area_enter_tree(ObjectID p_id) { monitor.tree_change(this, monitor.areas, p_id, true); }
	void _area_exit_tree(ObjectID p_id) { monitor.tree_change(this, monitor.areas, p_id, false); }

	RID _area_rid() const { return this->get_rid(); }

public:
	void set_gravity_is_point(bool p_enabled) { settings.set_gravity_is_point(T_Server::get_singleton(), _area_rid(), p_enabled); }
	bool is_gravity_a_point() const { return settings.gravity_is_point; }
	void set_gravity_distance_scale(real_t p_scale) { settings.set_gravity_distance_scale(T_Server::get_singleton(), _area_rid(), p_scale); }
	real_t get_gravity_distance_scale() const { return settings.gravity_distance_scale; }
	void set_gravity_vector(const T_Vector &p_vec) { settings.set_gravity_vector(T_Server::get_singleton(), _area_rid(), p_vec); }
	T_Vector get_gravity_vector() const { return settings.gravity_vec; }
	void set_gravity(real_t p_gravity) { settings.set_gravity(T_Server::get_singleton(), _area_rid(), p_gravity); }
	real_t get_gravity() const { return settings.gravity; }
	void set_linear_damp(real_t p_linear_damp) { settings.set_linear_damp(T_Server::get_singleton(), _area_rid(), p_linear_damp); }
	real_t get_linear_damp() const { return settings.linear_damp; }
	void set_angular_damp(real_t p_angular_damp) { settings.set_angular_damp(T_Server::get_singleton(), _area_rid(), p_angular_damp); }
	real_t get_angular_damp() const { return settings.angular_damp; }
	void set_priority(real_t p_priority) { settings.set_priority(T_Server::get_singleton(), _area_rid(), p_priority); }
	real_t get_priority() const { return settings.priority; }

	void set_collision_mask(uint32_t p_mask) { settings.set_collision_mask(T_Server::get_singleton(), _area_rid(), p_mask); }
	uint32_t get_collision_mask() const { return settings.collision_mask; }
	void set_collision_layer(uint32_t p_layer) { settings.set_collision_layer(T_Server::get_singleton(), _area_rid(), p_layer); }
	uint32_t get_collision_layer() const { return settings.collision_layer; }
	void set_collision_mask_bit(int p_bit, bool p_value) { settings.set_collision_mask_bit(T_Server::get_singleton(), _area_rid(), p_bit, p_value); }
	bool get_collision_mask_bit(int p_bit) const { return settings.get_collision_mask_bit(p_bit); }
	void set_collision_layer_bit(int p_bit, bool p_value) { settings.set_collision_layer_bit(T_Server::get_singleton(), _area_rid(), p_bit, p_value); }
	bool get_collision_layer_bit(int p_bit) const { return settings.get_collision_layer_bit(p_bit); }

	bool is_monitoring() const { return monitoring; }
	bool is_monitorable() const { return monitorable; }

	Array get_overlapping_bodies() const {
		ERR_FAIL_COND_V(!monitoring, Array());
		return monitor.get_overlapping(monitor.bodies);
	}
	Array get_overlapping_areas() const {
		ERR_FAIL_COND_V(!monitoring, Array());
		return monitor.get_overlapping(monitor.areas);
	}
	bool overlaps_body(Node *p_body) const {
		ERR_FAIL_NULL_V(p_body, false);
		return monitor.overlaps(monitor.bodies, p_body->get_instance_id());
	}
	bool overlaps_area(Node *p_area) const {
		ERR_FAIL_NULL_V(p_area, false);
		return monitor.overlaps(monitor.areas, p_area->get_instance_id());
	}
};

#endif // QV_AREA_NODE_H
