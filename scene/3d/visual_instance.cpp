/*
 * Mirrors a node's state into its rendering server instance: every setter here passes its value
 * on, and world, transform and visibility notifications pass on the rest. The base class creates
 * the instance in its constructor, so setters may be called before the node is in a tree or a
 * world. The geometry class adds no notifications of its own and reaches the same instance through
 * get_instance. Values with a getter are also kept in the node, so reading one back does not ask
 * the server.
 */
#include "scene/3d/visual_instance.h"

#include "core/object/class_db.h"
#include "scene/resources/material.h"
#include "scene/resources/world.h"
#include "servers/redoru_rezize.h"

// ---- VisualInstance ----------------------------------------------------------------

VisualInstance::VisualInstance() {
	instance = RedoruRezize::get_singleton()->instance_create();
	// Ties the server instance to this object's id, so that an instance can be traced back to its
	// node.
	RedoruRezize::get_singleton()->instance_attach_object_instance_id(instance, get_instance_id());
	// Asks for NOTIFICATION_TRANSFORM_CHANGED, the one place in this class where the transform is
	// sent to the server.
	set_notify_transform(true);
}

VisualInstance::~VisualInstance() {
	// Only the instance is freed; the base may be shared with others and stays with its maker.
	RedoruRezize::get_singleton()->free(instance);
}

AABB VisualInstance::get_transformed_aabb() const {
	return get_global_transform().xform(get_aabb());
}

void VisualInstance::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD:
			// With no world there is no scenario to join, so the instance is left as it was.
			ERR_FAIL_COND(get_world().is_null());
			RedoruRezize::get_singleton()->instance_set_scenario(instance, get_world()->get_scenario());
			// Visibility is sent again here because a change made outside the tree is not
			// forwarded by the visibility case below.
			if (is_inside_tree()) {
				RedoruRezize::get_singleton()->instance_set_visible(instance, is_visible_in_tree());
			}
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			RedoruRezize::get_singleton()->instance_set_transform(instance, get_global_transform());
			break;
		case NOTIFICATION_EXIT_WORLD:
			// An empty RID takes the instance out of the scenario without destroying it. The
			// skeleton is detached as well, so whoever attached it has to do so again after a
			// return to a world; the base and layer mask are not touched.
			RedoruRezize::get_singleton()->instance_set_scenario(instance, RID());
			RedoruRezize::get_singleton()->instance_attach_skeleton(instance, RID());
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (is_inside_tree()) {
				RedoruRezize::get_singleton()->instance_set_visible(instance, is_visible_in_tree());
			}
			break;
		default:
			break;
	}
}

void VisualInstance::set_base(const RID &p_base) {
	// Replaces the previous base without freeing it. An empty RID leaves the instance with nothing
	// to draw.
	RedoruRezize::get_singleton()->instance_set_base(instance, p_base);
	base = p_base;
}

void VisualInstance::set_layer_mask(uint32_t p_mask) {
	layers = p_mask;
	RedoruRezize::get_singleton()->instance_set_layer_mask(instance, p_mask);
}

void VisualInstance::set_layer_mask_bit(int p_layer, bool p_enable) {
	ERR_FAIL_INDEX(p_layer, 32);
	if (p_enable) {
		// Goes through set_layer_mask so the field and the server change together. From a mask of
		// 1, enabling bit 2 gives 1 | 4 = 5, and then disabling bit 0 gives 4. The unsigned 1u
		// keeps the shift well defined up to bit 31.
		set_layer_mask(layers | (1u << p_layer));
	} else {
		set_layer_mask(layers & ~(1u << p_layer));
	}
}

bool VisualInstance::get_layer_mask_bit(int p_layer) const {
	ERR_FAIL_INDEX_V(p_layer, 32, false);
	// Any nonzero result converts to true, so bit 2 of mask 5 (5 & 4 = 4) reads as set and bit 1
	// as clear.
	return layers & (1u << p_layer);
}

void VisualInstance::_bind_methods() {
	ClassDB::bind_method("_get_visual_instance_rid", &VisualInstance::_get_visual_instance_rid);
	ClassDB::bind_method("set_base", &VisualInstance::set_base);
	ClassDB::bind_method("get_base", &VisualInstance::get_base);
	ClassDB::bind_method("get_instance", &VisualInstance::get_instance);
	ClassDB::bind_method("set_layer_mask", &VisualInstance::set_layer_mask);
	ClassDB::bind_method("get_layer_mask", &VisualInstance::get_layer_mask);
	ClassDB::bind_method("set_layer_mask_bit", &VisualInstance::set_layer_mask_bit);
	ClassDB::bind_method("get_layer_mask_bit", &VisualInstance::get_layer_mask_bit);
	ClassDB::bind_method("get_transformed_aabb", &VisualInstance::get_transformed_aabb);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "layers", PROPERTY_HINT_LAYERS_3D_RENDER), "set_layer_mask", "get_layer_mask");
}

// ---- GeometryInstance -------------------------------------------------------------

GeometryInstance::GeometryInstance() {
}

GeometryInstance::~GeometryInstance() {
}

void GeometryInstance::set_material_override(const Ref<Material> &p_material) {
	// The server is given only the material's RID, so the reference held here keeps the material
	// alive while it is in use. A null material sends an empty RID, which removes the override.
	material_override = p_material;
	RedoruRezize::get_singleton()->instance_geometry_set_material_override(get_instance(), p_material.is_valid() ? p_material->get_rid() : RID());
}

Ref<Material> GeometryInstance::get_material_override() const {
	return material_override;
}

void GeometryInstance::set_flag(Flags p_flag, bool p_value) {
	ERR_FAIL_INDEX(p_flag, FLAG_MAX);
	// An unchanged value is not sent. This relies on the stored flags matching the server's, which
	// is why both are written together below.
	if (flags[p_flag] == p_value) {
		return;
	}
	flags[p_flag] = p_value;
	// The number is cast straight to the server's enum, so the two enums must keep the same
	// values; reordering Flags alone would set a different flag on the server.
	RedoruRezize::get_singleton()->instance_geometry_set_flag(get_instance(), RedoruRezize::InstanceFlags(p_flag), p_value);
}

bool GeometryInstance::get_flag(Flags p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

void GeometryInstance::set_cast_shadows_setting(ShadowCastingSetting p_shadow_casting_setting) {
	shadow_casting_setting = p_shadow_casting_setting;
	// Cast by number as in set_flag, so these values must also stay in step with the server's.
	// Unlike set_flag, it sends even when nothing changed.
	RedoruRezize::get_singleton()->instance_geometry_set_cast_shadows_setting(get_instance(), RedoruRezize::ShadowCastingSetting(p_shadow_casting_setting));
}

// The server takes the range and counts it as a change; it draws the same.
void GeometryInstance::_send_draw_range() {
	// The server takes the four values in one call, so each setter stores its own and resends the
	// other three. With a minimum distance of 10 already stored, set_lod_max_distance(50) sends
	// 10, 50 and the two stored hysteresis values, in that order.
	RedoruRezize::get_singleton()->instance_geometry_set_draw_range(get_instance(), lod_min_distance, lod_max_distance, lod_min_hysteresis, lod_max_hysteresis);
}

void GeometryInstance::set_lod_min_distance(float p_dist) {
	lod_min_distance = p_dist;
	_send_draw_range();
}

void GeometryInstance::set_lod_max_distance(float p_dist) {
	lod_max_distance = p_dist;
	_send_draw_range();
}

void GeometryInstance::set_lod_min_hysteresis(float p_dist) {
	lod_min_hysteresis = p_dist;
	_send_draw_range();
}

void GeometryInstance::set_lod_max_hysteresis(float p_dist) {
	lod_max_hysteresis = p_dist;
	_send_draw_range();
}

void GeometryInstance::set_extra_cull_margin(float p_margin) {
	// A negative margin is refused before anything is stored, so the node and the server both keep
	// the last accepted one; 0 is allowed.
	ERR_FAIL_COND(p_margin < 0);
	extra_cull_margin = p_margin;
	RedoruRezize::get_singleton()->instance_set_extra_visibility_margin(get_instance(), extra_cull_margin);
}

void GeometryInstance::set_custom_aabb(AABB p_aabb) {
	// No field changes, so get_aabb and get_transformed_aabb go on giving the node's own box.
	RedoruRezize::get_singleton()->instance_set_custom_aabb(get_instance(), p_aabb);
}

void GeometryInstance::_bind_methods() {
	ClassDB::bind_method("set_material_override", &GeometryInstance::set_material_override);
	ClassDB::bind_method("get_material_override", &GeometryInstance::get_material_override);
	ClassDB::bind_method("set_flag", &GeometryInstance::set_flag);
	ClassDB::bind_method("get_flag", &GeometryInstance::get_flag);
	ClassDB::bind_method("set_cast_shadows_setting", &GeometryInstance::set_cast_shadows_setting);
	ClassDB::bind_method("get_cast_shadows_setting", &GeometryInstance::get_cast_shadows_setting);
	ClassDB::bind_method("set_lod_max_hysteresis", &GeometryInstance::set_lod_max_hysteresis);
	ClassDB::bind_method("get_lod_max_hysteresis", &GeometryInstance::get_lod_max_hysteresis);
	ClassDB::bind_method("set_lod_max_distance", &GeometryInstance::set_lod_max_distance);
	ClassDB::bind_method("get_lod_max_distance", &GeometryInstance::get_lod_max_distance);
	ClassDB::bind_method("set_lod_min_hysteresis", &GeometryInstance::set_lod_min_hysteresis);
	ClassDB::bind_method("get_lod_min_hysteresis", &GeometryInstance::get_lod_min_hysteresis);
	ClassDB::bind_method("set_lod_min_distance", &GeometryInstance::set_lod_min_distance);
	ClassDB::bind_method("get_lod_min_distance", &GeometryInstance::get_lod_min_distance);
	ClassDB::bind_method("set_extra_cull_margin", &GeometryInstance::set_extra_cull_margin);
	ClassDB::bind_method("get_extra_cull_margin", &GeometryInstance::get_extra_cull_margin);
	// Offered as a method without a property, since a property would need a getter.
	ClassDB::bind_method("set_custom_aabb", &GeometryInstance::set_custom_aabb);
	// Declared by VisualInstance; the cast files it under this class, so
	// scripts reach it on geometry only (lights and probes keep theirs native).
	ClassDB::bind_method("get_aabb", static_cast<AABB (GeometryInstance::*)() const>(&GeometryInstance::get_aabb));

	ADD_GROUP("Geometry", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material_override", PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial,SpatialMaterial"), "set_material_override", "get_material_override");
	// The labels are matched by position to values 0 to 3 of ShadowCastingSetting, so their order
	// must follow the enum.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "cast_shadow", PROPERTY_HINT_ENUM, "Off,On,Double-Sided,Shadows Only"), "set_cast_shadows_setting", "get_cast_shadows_setting");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "extra_cull_margin", PROPERTY_HINT_RANGE, "0,16384,0.01"), "set_extra_cull_margin", "get_extra_cull_margin");
	// The index is passed to set_flag and get_flag as the flag. FLAG_DRAW_NEXT_FRAME_IF_VISIBLE
	// gets no such property and is reached through those methods alone.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "use_in_baked_light"), "set_flag", "get_flag", FLAG_USE_BAKED_LIGHT);
	// Opens a new group for the properties that follow and carry the lod_ prefix, so a property
	// added for the Geometry group belongs above this line.
	ADD_GROUP("LOD", "lod_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lod_min_distance", PROPERTY_HINT_RANGE, "0,32768,0.01"), "set_lod_min_distance", "get_lod_min_distance");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lod_min_hysteresis", PROPERTY_HINT_RANGE, "0,32768,0.01"), "set_lod_min_hysteresis", "get_lod_min_hysteresis");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lod_max_distance", PROPERTY_HINT_RANGE, "0,32768,0.01"), "set_lod_max_distance", "get_lod_max_distance");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lod_max_hysteresis", PROPERTY_HINT_RANGE, "0,32768,0.01"), "set_lod_max_hysteresis", "get_lod_max_hysteresis");

	BIND_CONSTANT(SHADOW_CASTING_SETTING_OFF);
	BIND_CONSTANT(SHADOW_CASTING_SETTING_ON);
	BIND_CONSTANT(SHADOW_CASTING_SETTING_DOUBLE_SIDED);
	BIND_CONSTANT(SHADOW_CASTING_SETTING_SHADOWS_ONLY);
	BIND_CONSTANT(FLAG_USE_BAKED_LIGHT);
	BIND_CONSTANT(FLAG_DRAW_NEXT_FRAME_IF_VISIBLE);
	BIND_CONSTANT(FLAG_MAX);
}
