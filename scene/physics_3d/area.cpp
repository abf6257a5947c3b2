#include "scene/physics_3d/area.h"

#include "core/object/class_db.h"
#include "scene/scene_string_names.h"
#include "servers/audio_server.h"
#include "servers/physics_server.h"

static PhysicsServer *_area3d_ps() {
	return PhysicsServer::get_singleton();
}

struct Area::OverlapKind {
	StringName entered, exited, shape_entered, shape_exited;
	StringName enter_tree_method, exit_tree_method;
	// Areas report shape pairs of objects that are no node too; bodies
	// only count them.
	bool shapes_without_node;
};

static const Area::OverlapKind &_area3d_body_kind() {
	static const Area::OverlapKind kind = { "body_entered", "body_exited", "body_shape_entered", "body_shape_exited", "_body_enter_tree", "_body_exit_tree", false };
	return kind;
}

static const Area::OverlapKind &_area3d_area_kind() {
	static const Area::OverlapKind kind = { "area_entered", "area_exited", "area_shape_entered", "area_shape_exited", "_area_enter_tree", "_area_exit_tree", true };
	return kind;
}

static void _area3d_emit_shape(Object *p_emitter, const StringName &p_signal, ObjectID p_id, Object *p_other, int p_other_shape, int p_self_shape) {
	const Variant id = int64_t(p_id);
	const Variant other = p_other;
	const Variant other_shape = p_other_shape;
	const Variant self_shape = p_self_shape;
	const Variant *args[4] = { &id, &other, &other_shape, &self_shape };
	p_emitter->emit_signal(p_signal, args, 4);
}

// Bus names are kept as given; one that names no bus reads as "Master".
static StringName _area3d_existing_bus(const StringName &p_name) {
	for (int i = 0; i < AudioServer::get_singleton()->get_bus_count(); i++) {
		if (AudioServer::get_singleton()->get_bus_name(i) == String(p_name)) {
			return p_name;
		}
	}
	return "Master";
}

Area::Area() :
		CollisionObject(_area3d_ps()->area_create(), true) {
	// A fresh server area differs from the node's defaults only in these.
	set_gravity(9.8);
	set_gravity_vector(Vector3(0, -1, 0));
	set_monitoring(true);
	set_monitorable(true);
}

Area::~Area() {
}

void Area::set_space_override_mode(SpaceOverride p_mode) {
	space_override = p_mode;
	_area3d_ps()->area_set_space_override_mode(get_rid(), PhysicsServer::AreaSpaceOverrideMode(p_mode));
}

void Area::set_gravity_is_point(bool p_enabled) {
	gravity_is_point = p_enabled;
	_area3d_ps()->area_set_param(get_rid(), PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT, p_enabled);
}

void Area::set_gravity_distance_scale(real_t p_scale) {
	gravity_distance_scale = p_scale;
	_area3d_ps()->area_set_param(get_rid(), PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE, p_scale);
}

void Area::set_gravity_vector(const Vector3 &p_vec) {
	gravity_vec = p_vec;
	_area3d_ps()->area_set_param(get_rid(), PhysicsServer::AREA_PARAM_GRAVITY_VECTOR, p_vec);
}

void Area::set_gravity(real_t p_gravity) {
	gravity = p_gravity;
	_area3d_ps()->area_set_param(get_rid(), PhysicsServer::AREA_PARAM_GRAVITY, p_gravity);
}

void Area::set_angular_damp(real_t p_angular_damp) {
	angular_damp = p_angular_damp;
	_area3d_ps()->area_set_param(get_rid(), PhysicsServer::AREA_PARAM_ANGULAR_DAMP, p_angular_damp);
}

void Area::set_linear_damp(real_t p_linear_damp) {
	linear_damp = p_linear_damp;
	_area3d_ps()->area_set_param(get_rid(), PhysicsServer::AREA_PARAM_LINEAR_DAMP, p_linear_damp);
}

void Area::set_priority(real_t p_priority) {
	priority = int(p_priority);
	_area3d_ps()->area_set_param(get_rid(), PhysicsServer::AREA_PARAM_PRIORITY, p_priority);
}

void Area::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	_area3d_ps()->area_set_collision_mask(get_rid(), p_mask);
}

void Area::set_collision_layer(uint32_t p_layer) {
	collision_layer = p_layer;
	_area3d_ps()->area_set_collision_layer(get_rid(), p_layer);
}

// Bit indices past 31 would shift out of the word: refused with a report.
void Area::set_collision_mask_bit(int p_bit, bool p_value) {
	ERR_FAIL_INDEX(p_bit, 32);
	set_collision_mask(p_value ? (collision_mask | (1u << p_bit)) : (collision_mask & ~(1u << p_bit)));
}

bool Area::get_collision_mask_bit(int p_bit) const {
	ERR_FAIL_INDEX_V(p_bit, 32, false);
	return collision_mask & (1u << p_bit);
}

void Area::set_collision_layer_bit(int p_bit, bool p_value) {
	ERR_FAIL_INDEX(p_bit, 32);
	set_collision_layer(p_value ? (collision_layer | (1u << p_bit)) : (collision_layer & ~(1u << p_bit)));
}

bool Area::get_collision_layer_bit(int p_bit) const {
	ERR_FAIL_INDEX_V(p_bit, 32, false);
	return collision_layer & (1u << p_bit);
}

void Area::set_monitoring(bool p_enable) {
	ERR_FAIL_COND(locked);
	if (p_enable == monitoring) {
		return;
	}
	monitoring = p_enable;
	if (monitoring) {
		_area3d_ps()->area_set_monitor_callback(get_rid(), this, "_body_inout");
		_area3d_ps()->area_set_area_monitor_callback(get_rid(), this, "_area_inout");
	} else {
		_area3d_ps()->area_set_monitor_callback(get_rid(), nullptr, StringName());
		_area3d_ps()->area_set_area_monitor_callback(get_rid(), nullptr, StringName());
		_clear_monitoring();
	}
}

void Area::set_monitorable(bool p_enable) {
	ERR_FAIL_COND(locked || (is_inside_tree() && PhysicsServer::get_singleton()->is_flushing_queries()));
	if (p_enable == monitorable) {
		return;
	}
	monitorable = p_enable;
	_area3d_ps()->area_set_monitorable(get_rid(), monitorable);
}

// The server hands instance ids over as 32-bit ints: widened with their sign.
void Area::_body_inout(int p_status, const RID &p_body, int p_instance, int p_body_shape, int p_area_shape) {
	_inout(_area3d_body_kind(), body_map, p_status, ObjectID(int64_t(p_instance)), p_body_shape, p_area_shape);
}

void Area::_area_inout(int p_status, const RID &p_area, int p_instance, int p_area_shape, int p_self_shape) {
	_inout(_area3d_area_kind(), area_map, p_status, ObjectID(int64_t(p_instance)), p_area_shape, p_self_shape);
}

// A handler may free this area, or free or move the other node: after each
// signal the area checks that it still exists and looks the other object
// up again.
void Area::_inout(const OverlapKind &p_kind, Map<ObjectID, OverlapState> &r_map, int p_status, ObjectID p_id, int p_other_shape, int p_self_shape) {
	const bool added = p_status == PhysicsServer::AREA_BODY_ADDED;
	Map<ObjectID, OverlapState>::Element *E = r_map.find(p_id);
	if (!added && !E) {
		return;
	}
	const ObjectID self = get_instance_id();
	Object *obj = ObjectDB::get_instance(p_id);
	Node *node = Object::cast_to<Node>(obj);
	const ShapePair pair = { p_other_shape, p_self_shape };
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	locked = true;
	if (added) {
		if (!E) {
			E = r_map.insert(p_id, OverlapState());
			if (node) {
				E->value().in_tree = node->is_inside_tree();
				node->connect(sn->tree_entered, this, p_kind.enter_tree_method, varray(int64_t(p_id)));
				node->connect(sn->tree_exiting, this, p_kind.exit_tree_method, varray(int64_t(p_id)));
				if (E->value().in_tree) {
					emit_signal(p_kind.entered, node);
					if (!ObjectDB::get_instance(self)) {
						return;
					}
					obj = ObjectDB::get_instance(p_id);
					node = Object::cast_to<Node>(obj);
				}
			}
		}
		E->value().rc++;
		if (node) {
			E->value().shapes.insert(pair);
		}
		if (E->value().in_tree || (!node && p_kind.shapes_without_node)) {
			_area3d_emit_shape(this, p_kind.shape_entered, p_id, node, p_other_shape, p_self_shape);
		}
	} else {
		E->value().rc--;
		if (node) {
			E->value().shapes.erase(pair);
		}
		const bool in_tree = E->value().in_tree;
		if (E->value().rc == 0) {
			r_map.erase(E);
			if (node) {
				node->disconnect(sn->tree_entered, this, p_kind.enter_tree_method);
				node->disconnect(sn->tree_exiting, this, p_kind.exit_tree_method);
				if (in_tree) {
					emit_signal(p_kind.exited, obj);
					if (!ObjectDB::get_instance(self)) {
						return;
					}
					obj = ObjectDB::get_instance(p_id);
				}
			}
		}
		if ((node && in_tree) || (!node && p_kind.shapes_without_node)) {
			_area3d_emit_shape(this, p_kind.shape_exited, p_id, obj, p_other_shape, p_self_shape);
		}
	}
	if (ObjectDB::get_instance(self)) {
		_unlock();
	}
}

void Area::_body_enter_tree(ObjectID p_id) {
	_tree_change(_area3d_body_kind(), body_map, p_id, true);
}

void Area::_body_exit_tree(ObjectID p_id) {
	_tree_change(_area3d_body_kind(), body_map, p_id, false);
}

void Area::_area_enter_tree(ObjectID p_id) {
	_tree_change(_area3d_area_kind(), area_map, p_id, true);
}

void Area::_area_exit_tree(ObjectID p_id) {
	_tree_change(_area3d_area_kind(), area_map, p_id, false);
}

void Area::_tree_change(const OverlapKind &p_kind, Map<ObjectID, OverlapState> &r_map, ObjectID p_id, bool p_entering) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	ERR_FAIL_COND(!node);
	// Read through get(), as the reports name the entry.
	struct Entry {
		OverlapState *state;
		OverlapState &get() const { return *state; }
	};
	Map<ObjectID, OverlapState>::Element *found = r_map.find(p_id);
	const Entry entry = { found ? &found->value() : nullptr };
	const Entry *E = found ? &entry : nullptr;
	ERR_FAIL_COND(!E);
	if (p_entering) {
		ERR_FAIL_COND(E->get().in_tree);
	} else {
		ERR_FAIL_COND(!E->get().in_tree);
	}
	E->get().in_tree = p_entering;
	// The pairs are copied and the entry not read again: a handler may
	// end the overlap or switch monitoring off.
	const VSet<ShapePair> pairs = E->get().shapes;
	const ObjectID self = get_instance_id();
	emit_signal(p_entering ? p_kind.entered : p_kind.exited, node);
	const StringName &shape_signal = p_entering ? p_kind.shape_entered : p_kind.shape_exited;
	for (int i = 0; i < pairs.size(); i++) {
		if (!ObjectDB::get_instance(self)) {
			return;
		}
		_area3d_emit_shape(this, shape_signal, p_id, Object::cast_to<Node>(ObjectDB::get_instance(p_id)), pairs[i].other_shape, pairs[i].self_shape);
	}
}

void Area::_unlock() {
	locked = false;
	// The area left the tree from one of its own handlers: the clearing
	// it refused then runs now, or a later entry would count every
	// overlap twice.
	if (clear_when_unlocked) {
		clear_when_unlocked = false;
		_clear_monitoring();
	}
}

// Returns false when a handler freed the area.
bool Area::_clear_side(const OverlapKind &p_kind, Map<ObjectID, OverlapState> &r_map) {
	const Map<ObjectID, OverlapState> copy = r_map;
	r_map.clear();
	const ObjectID self = get_instance_id();
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	for (const Map<ObjectID, OverlapState>::Element *E = copy.front(); E; E = E->next()) {
		Node *node = Object::cast_to<Node>(ObjectDB::get_instance(E->key()));
		if (!node) {
			continue;
		}
		if (E->value().in_tree) {
			const VSet<ShapePair> &pairs = E->value().shapes;
			for (int i = 0; i < pairs.size(); i++) {
				_area3d_emit_shape(this, p_kind.shape_exited, E->key(), Object::cast_to<Node>(ObjectDB::get_instance(E->key())), pairs[i].other_shape, pairs[i].self_shape);
				if (!ObjectDB::get_instance(self)) {
					return false;
				}
			}
			emit_signal(p_kind.exited, ObjectDB::get_instance(E->key()));
			if (!ObjectDB::get_instance(self)) {
				return false;
			}
		}
		node = Object::cast_to<Node>(ObjectDB::get_instance(E->key()));
		if (node && node->is_connected(sn->tree_entered, this, p_kind.enter_tree_method)) {
			node->disconnect(sn->tree_entered, this, p_kind.enter_tree_method);
			node->disconnect(sn->tree_exiting, this, p_kind.exit_tree_method);
		}
	}
	return true;
}

void Area::_clear_monitoring() {
	ERR_FAIL_COND(locked);
	if (_clear_side(_area3d_body_kind(), body_map)) {
		_clear_side(_area3d_area_kind(), area_map);
	}
}

void Area::_notification(int p_what) {
	if (p_what == NOTIFICATION_EXIT_TREE) {
		if (locked) {
			clear_when_unlocked = true;
		}
		_clear_monitoring();
	}
}

Array Area::_get_overlapping(const Map<ObjectID, OverlapState> &p_map) const {
	Array ret;
	for (const Map<ObjectID, OverlapState>::Element *E = p_map.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->key());
		if (obj) {
			ret.push_back(obj);
		}
	}
	return ret;
}

Array Area::get_overlapping_bodies() const {
	ERR_FAIL_COND_V(!monitoring, Array());
	return _get_overlapping(body_map);
}

Array Area::get_overlapping_areas() const {
	ERR_FAIL_COND_V(!monitoring, Array());
	return _get_overlapping(area_map);
}

bool Area::overlaps_body(Node *p_body) const {
	ERR_FAIL_NULL_V(p_body, false);
	const Map<ObjectID, OverlapState>::Element *E = body_map.find(p_body->get_instance_id());
	return E && E->value().in_tree;
}

bool Area::overlaps_area(Node *p_area) const {
	ERR_FAIL_NULL_V(p_area, false);
	const Map<ObjectID, OverlapState>::Element *E = area_map.find(p_area->get_instance_id());
	return E && E->value().in_tree;
}

StringName Area::get_audio_bus() const {
	return _area3d_existing_bus(audio_bus);
}

StringName Area::get_reverb_bus() const {
	return _area3d_existing_bus(reverb_bus);
}

void Area::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "audio_bus_name" && p_property.name != "reverb_bus_name") {
		return;
	}
	String options;
	for (int i = 0; i < AudioServer::get_singleton()->get_bus_count(); i++) {
		if (i > 0) {
			options += ",";
		}
		options += AudioServer::get_singleton()->get_bus_name(i);
	}
	p_property.hint_string = options;
}

void Area::_bind_methods() {
	ClassDB::bind_method("_body_enter_tree", &Area::_body_enter_tree);
	ClassDB::bind_method("_body_exit_tree", &Area::_body_exit_tree);
	ClassDB::bind_method("_area_enter_tree", &Area::_area_enter_tree);
	ClassDB::bind_method("_area_exit_tree", &Area::_area_exit_tree);
	ClassDB::bind_method("set_space_override_mode", &Area::set_space_override_mode);
	ClassDB::bind_method("get_space_override_mode", &Area::get_space_override_mode);
	ClassDB::bind_method("set_gravity_is_point", &Area::set_gravity_is_point);
	ClassDB::bind_method("is_gravity_a_point", &Area::is_gravity_a_point);
	ClassDB::bind_method("set_gravity_distance_scale", &Area::set_gravity_distance_scale);
	ClassDB::bind_method("get_gravity_distance_scale", &Area::get_gravity_distance_scale);
	ClassDB::bind_method("set_gravity_vector", &Area::set_gravity_vector);
	ClassDB::bind_method("get_gravity_vector", &Area::get_gravity_vector);
	ClassDB::bind_method("set_gravity", &Area::set_gravity);
	ClassDB::bind_method("get_gravity", &Area::get_gravity);
	ClassDB::bind_method("set_angular_damp", &Area::set_angular_damp);
	ClassDB::bind_method("get_angular_damp", &Area::get_angular_damp);
	ClassDB::bind_method("set_linear_damp", &Area::set_linear_damp);
	ClassDB::bind_method("get_linear_damp", &Area::get_linear_damp);
	ClassDB::bind_method("set_priority", &Area::set_priority);
	ClassDB::bind_method("get_priority", &Area::get_priority);
	ClassDB::bind_method("set_collision_mask", &Area::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &Area::get_collision_mask);
	ClassDB::bind_method("set_collision_layer", &Area::set_collision_layer);
	ClassDB::bind_method("get_collision_layer", &Area::get_collision_layer);
	ClassDB::bind_method("set_collision_mask_bit", &Area::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &Area::get_collision_mask_bit);
	ClassDB::bind_method("set_collision_layer_bit", &Area::set_collision_layer_bit);
	ClassDB::bind_method("get_collision_layer_bit", &Area::get_collision_layer_bit);
	ClassDB::bind_method("set_monitorable", &Area::set_monitorable);
	ClassDB::bind_method("is_monitorable", &Area::is_monitorable);
	ClassDB::bind_method("set_monitoring", &Area::set_monitoring);
	ClassDB::bind_method("is_monitoring", &Area::is_monitoring);
	ClassDB::bind_method("get_overlapping_bodies", &Area::get_overlapping_bodies);
	ClassDB::bind_method("get_overlapping_areas", &Area::get_overlapping_areas);
	ClassDB::bind_method("overlaps_body", &Area::overlaps_body);
	ClassDB::bind_method("overlaps_area", &Area::overlaps_area);
	ClassDB::bind_method("_body_inout", &Area::_body_inout);
	ClassDB::bind_method("_area_inout", &Area::_area_inout);
	ClassDB::bind_method("set_audio_bus_override", &Area::set_audio_bus_override);
	ClassDB::bind_method("is_overriding_audio_bus", &Area::is_overriding_audio_bus);
	ClassDB::bind_method("set_audio_bus", &Area::set_audio_bus);
	ClassDB::bind_method("get_audio_bus", &Area::get_audio_bus);
	ClassDB::bind_method("set_use_reverb_bus", &Area::set_use_reverb_bus);
	ClassDB::bind_method("is_using_reverb_bus", &Area::is_using_reverb_bus);
	ClassDB::bind_method("set_reverb_bus", &Area::set_reverb_bus);
	ClassDB::bind_method("get_reverb_bus", &Area::get_reverb_bus);
	ClassDB::bind_method("set_reverb_amount", &Area::set_reverb_amount);
	ClassDB::bind_method("get_reverb_amount", &Area::get_reverb_amount);
	ClassDB::bind_method("set_reverb_uniformity", &Area::set_reverb_uniformity);
	ClassDB::bind_method("get_reverb_uniformity", &Area::get_reverb_uniformity);

	const struct {
		const char *prefix, *hint;
	} kinds[] = { { "body", "Node" }, { "area", "Area" } };
	for (const auto &k : kinds) {
		const String p = k.prefix;
		const String self_shape = p == "body" ? "area_shape" : "self_shape";
		for (const char *what : { "_shape_entered", "_shape_exited" }) {
			ADD_SIGNAL(MethodInfo(p + what, PropertyInfo(Variant::INT, p + "_id"), PropertyInfo(Variant::OBJECT, p, PROPERTY_HINT_RESOURCE_TYPE, k.hint), PropertyInfo(Variant::INT, p + "_shape"), PropertyInfo(Variant::INT, self_shape)));
		}
		for (const char *what : { "_entered", "_exited" }) {
			ADD_SIGNAL(MethodInfo(p + what, PropertyInfo(Variant::OBJECT, p, PROPERTY_HINT_RESOURCE_TYPE, k.hint)));
		}
	}

	ADD_PROPERTY(PropertyInfo(Variant::INT, "space_override", PROPERTY_HINT_ENUM, "Disabled,Combine,Combine-Replace,Replace,Replace-Combine"), "set_space_override_mode", "get_space_override_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "gravity_point"), "set_gravity_is_point", "is_gravity_a_point");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gravity_distance_scale", PROPERTY_HINT_EXP_RANGE, "0,1024,0.001,or_greater"), "set_gravity_distance_scale", "get_gravity_distance_scale");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "gravity_vec"), "set_gravity_vector", "get_gravity_vector");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gravity", PROPERTY_HINT_RANGE, "-1024,1024,0.01"), "set_gravity", "get_gravity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "linear_damp", PROPERTY_HINT_RANGE, "0,100,0.001,or_greater"), "set_linear_damp", "get_linear_damp");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "angular_damp", PROPERTY_HINT_RANGE, "0,100,0.001,or_greater"), "set_angular_damp", "get_angular_damp");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "priority", PROPERTY_HINT_RANGE, "0,128,1"), "set_priority", "get_priority");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "monitoring"), "set_monitoring", "is_monitoring");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "monitorable"), "set_monitorable", "is_monitorable");
	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_GROUP("Audio Bus", "audio_bus_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "audio_bus_override"), "set_audio_bus_override", "is_overriding_audio_bus");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "audio_bus_name", PROPERTY_HINT_ENUM, ""), "set_audio_bus", "get_audio_bus");
	ADD_GROUP("Reverb Bus", "reverb_bus_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "reverb_bus_enable"), "set_use_reverb_bus", "is_using_reverb_bus");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "reverb_bus_name", PROPERTY_HINT_ENUM, ""), "set_reverb_bus", "get_reverb_bus");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "reverb_bus_amount", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_reverb_amount", "get_reverb_amount");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "reverb_bus_uniformity", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_reverb_uniformity", "get_reverb_uniformity");

	BIND_CONSTANT(SPACE_OVERRIDE_DISABLED);
	BIND_CONSTANT(SPACE_OVERRIDE_COMBINE);
	BIND_CONSTANT(SPACE_OVERRIDE_COMBINE_REPLACE);
	BIND_CONSTANT(SPACE_OVERRIDE_REPLACE);
	BIND_CONSTANT(SPACE_OVERRIDE_REPLACE_COMBINE);
}
