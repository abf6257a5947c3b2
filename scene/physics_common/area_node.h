#ifndef QV_AREA_NODE_H
#define QV_AREA_NODE_H

// The base of the 2D and the 3D area, between the area and its dimension's
// collision object: the server area it is made around, its space override,
// the settings the server acts on, and the overlap monitor with its
// switch and the callbacks and queries that only forward to it. The area
// T_Self keeps its audio buses, the switching of monitorable (whose check
// names its own server) and the server's reports; it is also the class the
// members here are bound in (see own).

#include "core/base/error_macros.h"
#include "core/object/class_db.h"
#include "scene/main/node.h"
#include "scene/physics_common/area_overlap_monitor.h"
#include "scene/physics_common/area_settings.h"
#include "scene/physics_common/bound_in.h"

template <class T_Self, class T_Base, class T_Server, class T_Vector>
class AreaNode : public T_Base {
public:
	enum SpaceOverride : int {
		SPACE_OVERRIDE_DISABLED,
		SPACE_OVERRIDE_COMBINE,
		SPACE_OVERRIDE_COMBINE_REPLACE,
		SPACE_OVERRIDE_REPLACE,
		SPACE_OVERRIDE_REPLACE_COMBINE
	};

protected:
	SpaceOverride space_override = SPACE_OVERRIDE_DISABLED;
	AreaSettings<T_Server, T_Vector> settings; // what the server area acts on
	bool monitoring = false; // the monitor callbacks are installed
	bool monitorable = false;
	AreaOverlapMonitor monitor; // the overlapping bodies and areas, while monitoring
	// Whether switching monitoring to what it already is is refused too
	// while the monitor is locked (the 3D area), or passes unnoticed.
	const bool monitoring_locked_first;

	AreaNode(real_t p_angular_damp, const AreaOverlapMonitor::Rules &p_rules, bool p_body_shapes_without_node, bool p_monitoring_locked_first) :
			T_Base(T_Server::get_singleton()->area_create(), true),
			settings(p_angular_damp),
			monitor(p_rules, p_body_shapes_without_node),
			monitoring_locked_first(p_monitoring_locked_first) {}

	// The members from here, as bound in T_Self.
	template <class M>
	static auto own(M p_method) { return bound_in<T_Self>(p_method); }

	// A fresh server area differs from the node's defaults only in these.
	void _set_fresh_defaults(real_t p_gravity, const T_Vector &p_gravity_vec) {
		set_gravity(p_gravity);
		set_gravity_vector(p_gravity_vec);
		set_monitoring(true);
		static_cast<T_Self *>(this)->set_monitorable(true);
	}

	// What set_monitorable does once the area's own check let it through.
	void _set_monitorable(bool p_enable) {
		if (p_enable == monitorable) {
			return;
		}
		monitorable = p_enable;
		T_Server::get_singleton()->area_set_monitorable(_area_rid(), monitorable);
	}

	void _clear_monitoring() {
		const bool locked = monitor.is_locked();
		ERR_FAIL_COND(locked);
		monitor.clear(this);
	}

	// Whether the server reports the overlaps of an area that leaves its
	// space as removed (the built-in servers do; the 3D area asks its own).
	virtual bool _server_reports_overlaps_on_leaving_space() const { return true; }

	// T_Self's notification hook (QVCLASS finds it here). Leaving the tree
	// forgets every overlap. From one of the area's own handlers that is
	// refused and the records stay: the server's removal reports for the
	// area that left its space end them; a server that sends none gets the
	// clearing once the lock drops. Records still held when the area enters
	// again (it came back before those reports, which its new space drops)
	// are cleared too, once unlocked: the server reports every overlap
	// anew, so kept ones would count twice and never end.
	void _notification(int p_what) {
		if (p_what == Node::NOTIFICATION_EXIT_TREE) {
			if (monitor.is_locked() && !_server_reports_overlaps_on_leaving_space()) {
				monitor.clear_once_unlocked();
			}
			_clear_monitoring();
		} else if (p_what == Node::NOTIFICATION_ENTER_TREE) {
			if (monitor.is_locked()) {
				monitor.clear_once_unlocked();
			} else if (!monitor.bodies.overlaps.empty() || !monitor.areas.overlaps.empty()) {
				monitor.clear(this);
			}
		}
	}

	void _body_enter_tree(ObjectID p_id) { monitor.tree_change(this, monitor.bodies, p_id, true, FUNCTION_STR); }
	void _body_exit_tree(ObjectID p_id) { monitor.tree_change(this, monitor.bodies, p_id, false, FUNCTION_STR); }
	void _area_enter_tree(ObjectID p_id) { monitor.tree_change(this, monitor.areas, p_id, true, FUNCTION_STR); }
	void _area_exit_tree(ObjectID p_id) { monitor.tree_change(this, monitor.areas, p_id, false, FUNCTION_STR); }

	RID _area_rid() const { return this->get_rid(); }

	// The signals and the properties both areas declare alike, in their
	// order; the area goes on with its bus properties.
	static void _bind_signals_and_properties(Variant::Type p_vector_type, const char *p_gravity_hint, PropertyHint p_layers_hint) {
		const char *self = T_Self::get_class_cstr_static();
		const struct {
			const char *prefix, *hint;
		} kinds[] = { { "body", "Node" }, { "area", self } };
		for (const auto &k : kinds) {
			const String p = k.prefix;
			const String self_shape = p == "body" ? "area_shape" : "self_shape";
			for (const char *what : { "_shape_entered", "_shape_exited" }) {
				ClassDB::add_signal(self, MethodInfo(p + what, PropertyInfo(Variant::INT, p + "_id"), PropertyInfo(Variant::OBJECT, p, PROPERTY_HINT_RESOURCE_TYPE, k.hint), PropertyInfo(Variant::INT, p + "_shape"), PropertyInfo(Variant::INT, self_shape)));
			}
			for (const char *what : { "_entered", "_exited" }) {
				ClassDB::add_signal(self, MethodInfo(p + what, PropertyInfo(Variant::OBJECT, p, PROPERTY_HINT_RESOURCE_TYPE, k.hint)));
			}
		}

		ClassDB::add_property(self, PropertyInfo(Variant::INT, "space_override", PROPERTY_HINT_ENUM, "Disabled,Combine,Combine-Replace,Replace,Replace-Combine"), "set_space_override_mode", "get_space_override_mode");
		ClassDB::add_property(self, PropertyInfo(Variant::BOOL, "gravity_point"), "set_gravity_is_point", "is_gravity_a_point");
		ClassDB::add_property(self, PropertyInfo(Variant::REAL, "gravity_distance_scale", PROPERTY_HINT_EXP_RANGE, "0,1024,0.001,or_greater"), "set_gravity_distance_scale", "get_gravity_distance_scale");
		ClassDB::add_property(self, PropertyInfo(p_vector_type, "gravity_vec"), "set_gravity_vector", "get_gravity_vector");
		ClassDB::add_property(self, PropertyInfo(Variant::REAL, "gravity", PROPERTY_HINT_RANGE, p_gravity_hint), "set_gravity", "get_gravity");
		ClassDB::add_property(self, PropertyInfo(Variant::REAL, "linear_damp", PROPERTY_HINT_RANGE, "0,100,0.001,or_greater"), "set_linear_damp", "get_linear_damp");
		ClassDB::add_property(self, PropertyInfo(Variant::REAL, "angular_damp", PROPERTY_HINT_RANGE, "0,100,0.001,or_greater"), "set_angular_damp", "get_angular_damp");
		ClassDB::add_property(self, PropertyInfo(Variant::INT, "priority", PROPERTY_HINT_RANGE, "0,128,1"), "set_priority", "get_priority");
		ClassDB::add_property(self, PropertyInfo(Variant::BOOL, "monitoring"), "set_monitoring", "is_monitoring");
		ClassDB::add_property(self, PropertyInfo(Variant::BOOL, "monitorable"), "set_monitorable", "is_monitorable");
		ClassDB::add_property_group(self, "Collision", "collision_");
		ClassDB::add_property(self, PropertyInfo(Variant::INT, "collision_layer", p_layers_hint), "set_collision_layer", "get_collision_layer");
		ClassDB::add_property(self, PropertyInfo(Variant::INT, "collision_mask", p_layers_hint), "set_collision_mask", "get_collision_mask");
	}

	static void _bind_space_override_constants() {
		const char *self = T_Self::get_class_cstr_static();
		ClassDB::bind_integer_constant(self, "", "SPACE_OVERRIDE_DISABLED", SPACE_OVERRIDE_DISABLED);
		ClassDB::bind_integer_constant(self, "", "SPACE_OVERRIDE_COMBINE", SPACE_OVERRIDE_COMBINE);
		ClassDB::bind_integer_constant(self, "", "SPACE_OVERRIDE_COMBINE_REPLACE", SPACE_OVERRIDE_COMBINE_REPLACE);
		ClassDB::bind_integer_constant(self, "", "SPACE_OVERRIDE_REPLACE", SPACE_OVERRIDE_REPLACE);
		ClassDB::bind_integer_constant(self, "", "SPACE_OVERRIDE_REPLACE_COMBINE", SPACE_OVERRIDE_REPLACE_COMBINE);
	}

public:
	void set_space_override_mode(SpaceOverride p_mode) {
		space_override = p_mode;
		T_Server::get_singleton()->area_set_space_override_mode(_area_rid(), typename T_Server::AreaSpaceOverrideMode(p_mode));
	}
	SpaceOverride get_space_override_mode() const { return space_override; }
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

	// Refused while a report or tree signal goes out; the server reports to
	// the area's _body_inout and _area_inout while it monitors.
	void set_monitoring(bool p_enable) {
		if (!monitoring_locked_first && p_enable == monitoring) {
			return;
		}
		const bool locked = monitor.is_locked();
		ERR_FAIL_COND(locked);
		if (p_enable == monitoring) {
			return;
		}
		monitoring = p_enable;
		if (monitoring) {
			T_Server::get_singleton()->area_set_monitor_callback(_area_rid(), this, "_body_inout");
			T_Server::get_singleton()->area_set_area_monitor_callback(_area_rid(), this, "_area_inout");
		} else {
			T_Server::get_singleton()->area_set_monitor_callback(_area_rid(), nullptr, StringName());
			T_Server::get_singleton()->area_set_area_monitor_callback(_area_rid(), nullptr, StringName());
			_clear_monitoring();
		}
	}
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
