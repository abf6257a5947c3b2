/*
 * Mirrors a 2D light node into a canvas light held by the rendering server. Each setter stores its
 * value in the node and passes it on at once, so the server needs no per-frame update. Whether the
 * light shines is derived in one place from the enabled flag, the editor-only flag and the node's
 * visibility, and is sent only while the node is in the tree. The tree and transform notifications
 * attach the light to the canvas, move it and detach it again. The light is created in the
 * constructor and freed in the destructor, so the setters can be used before the node enters the
 * tree.
 */
#include "scene/particles/light_2d.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

Light2D::Light2D() {
	// A new server light already holds this node's defaults.
	canvas_light = RedoruRezize::get_singleton()->canvas_light_create();
	// Without this request the node would not be told of its moves, and the server's light would
	// stay where it was.
	set_notify_transform(true);
}

Light2D::~Light2D() {
	// The node owns the server light; nothing else in this class releases it.
	RedoruRezize::get_singleton()->free(canvas_light);
}

// Combines every condition for the light to shine and sends the result. Outside the tree it does
// nothing; the flags are kept, and the enter notification calls it again to apply them.
void Light2D::_update_light_visibility() {
	if (!is_inside_tree()) {
		return;
	}
	// All three must hold. An editor-only light is therefore off here even when it is enabled and
	// visible.
	const bool on = enabled && is_visible_in_tree() && !editor_only;
	RedoruRezize::get_singleton()->canvas_light_set_enabled(canvas_light, on);
}

void Light2D::set_enabled(bool p_enabled) {
	enabled = p_enabled;
	_update_light_visibility();
}

void Light2D::set_editor_only(bool p_editor_only) {
	editor_only = p_editor_only;
	_update_light_visibility();
}

void Light2D::set_texture(const Ref<Texture> &p_texture) {
	if (p_texture != texture) {
		texture = p_texture;
	}
	// Sent even when the texture is the same one. A null reference becomes an empty RID, which
	// leaves the light without a texture.
	RedoruRezize::get_singleton()->canvas_light_set_texture(canvas_light, texture.is_valid() ? texture->get_rid() : RID());
}

void Light2D::set_texture_offset(const Vector2 &p_offset) {
	texture_offset = p_offset;
	RedoruRezize::get_singleton()->canvas_light_set_texture_offset(canvas_light, texture_offset);
	// get_anchorable_rect depends on the offset, so whoever relies on the item's rectangle must
	// hear of the change. The scale setter does the same for the same reason.
	item_rect_changed();
}

void Light2D::set_texture_scale(float p_scale) {
	// The replacement is what gets stored, so the server and get_anchorable_rect work with the
	// same value. Negative scales pass through unchanged.
	_scale = p_scale == 0 ? 0.00001f : p_scale; // a zero scale would collapse the light
	RedoruRezize::get_singleton()->canvas_light_set_scale(canvas_light, _scale);
	item_rect_changed();
}

void Light2D::set_color(const Color &p_color) {
	color = p_color;
	RedoruRezize::get_singleton()->canvas_light_set_color(canvas_light, color);
}

// Only stored and forwarded: height does not enter get_anchorable_rect, so no rectangle change is
// announced.
void Light2D::set_height(float p_height) {
	height = p_height;
	RedoruRezize::get_singleton()->canvas_light_set_height(canvas_light, height);
}

void Light2D::set_energy(float p_energy) {
	energy = p_energy;
	RedoruRezize::get_singleton()->canvas_light_set_energy(canvas_light, energy);
}

void Light2D::set_z_range_min(int p_min_z) {
	z_min = p_min_z;
	// The server takes both ends of the range in one call, so the end that did not change is sent
	// again from the node's copy. With a stored maximum of 20, setting the minimum to 5 sends 5
	// and 20.
	RedoruRezize::get_singleton()->canvas_light_set_z_range(canvas_light, z_min, z_max);
}

void Light2D::set_z_range_max(int p_max_z) {
	z_max = p_max_z;
	RedoruRezize::get_singleton()->canvas_light_set_z_range(canvas_light, z_min, z_max);
}

void Light2D::set_layer_range_min(int p_min_layer) {
	layer_min = p_min_layer;
	// Works like the z range: the stored maximum goes along with the new minimum.
	RedoruRezize::get_singleton()->canvas_light_set_layer_range(canvas_light, layer_min, layer_max);
}

void Light2D::set_layer_range_max(int p_max_layer) {
	layer_max = p_max_layer;
	RedoruRezize::get_singleton()->canvas_light_set_layer_range(canvas_light, layer_min, layer_max);
}

// Separate from the shadow mask below: changing which items this mask selects leaves
// item_shadow_mask as it is.
void Light2D::set_item_cull_mask(int p_mask) {
	item_mask = p_mask;
	RedoruRezize::get_singleton()->canvas_light_set_item_cull_mask(canvas_light, item_mask);
}

void Light2D::set_item_shadow_cull_mask(int p_mask) {
	item_shadow_mask = p_mask;
	RedoruRezize::get_singleton()->canvas_light_set_item_shadow_cull_mask(canvas_light, item_shadow_mask);
}

void Light2D::set_mode(Mode p_mode) {
	mode = p_mode;
	// The cast carries the number over unchanged, so Mode must keep the same values as the
	// server's CanvasLightMode. Reordering one enum alone would silently select another mode.
	RedoruRezize::get_singleton()->canvas_light_set_mode(canvas_light, RedoruRezize::CanvasLightMode(mode));
}

void Light2D::set_shadow_enabled(bool p_enabled) {
	shadow = p_enabled;
	RedoruRezize::get_singleton()->canvas_light_set_shadow_enabled(canvas_light, shadow);
}

// The size goes to the server as given; the limits in the property hint below are not applied
// here.
void Light2D::set_shadow_buffer_size(int p_size) {
	shadow_buffer_size = p_size;
	RedoruRezize::get_singleton()->canvas_light_set_shadow_buffer_size(canvas_light, shadow_buffer_size);
}

void Light2D::set_shadow_gradient_length(float p_multiplier) {
	shadow_gradient_length = p_multiplier;
	RedoruRezize::get_singleton()->canvas_light_set_shadow_gradient_length(canvas_light, p_multiplier);
}

void Light2D::set_shadow_filter(ShadowFilter p_filter) {
	shadow_filter = p_filter;
	// As with the mode, ShadowFilter must match the server's enum number for number.
	RedoruRezize::get_singleton()->canvas_light_set_shadow_filter(canvas_light, RedoruRezize::CanvasLightShadowFilter(p_filter));
}

void Light2D::set_shadow_color(const Color &p_shadow_color) {
	shadow_color = p_shadow_color;
	RedoruRezize::get_singleton()->canvas_light_set_shadow_color(canvas_light, shadow_color);
}

void Light2D::set_shadow_smooth(float p_amount) {
	shadow_smooth = p_amount;
	RedoruRezize::get_singleton()->canvas_light_set_shadow_smooth(canvas_light, shadow_smooth);
}

// The rectangle the lit texture covers in the node's space, centred on the offset. A 64 by 32
// texture at scale 2 with offset (10, 0) gives position (-54, -32) and size (128, 64). Energy,
// colour and height play no part.
Rect2 Light2D::get_anchorable_rect() const {
	// Without a texture there is no size to measure, so the rectangle is empty.
	if (texture.is_null()) {
		return Rect2(0, 0, 0, 0);
	}
	const Size2 s = texture->get_size() * _scale;
	return Rect2(texture_offset - s * 0.5, s);
}

String Light2D::get_configuration_warning() const {
	String warning = Node2D::get_configuration_warning();
	if (texture.is_null()) {
		// The blank line separates this item from a warning already given by the base class; with
		// none there, no separator is added.
		if (!warning.empty()) {
			warning += "\n\n";
		}
		// The run-time carries no editor texts: the item itself is empty.
	}
	return warning;
}

// Keeps the server light in step with the node's place in the tree, its transform and its
// visibility.
void Light2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// A light acts only on the canvas it is attached to. Attaching comes before the
			// visibility update, which also applies flags set while the node was outside the tree.
			RedoruRezize::get_singleton()->canvas_light_attach_to_canvas(canvas_light, get_canvas());
			_update_light_visibility();
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			// The global transform is sent because the server light knows nothing of the node's
			// parents; a moved parent reaches it through this notification too.
			RedoruRezize::get_singleton()->canvas_light_set_transform(canvas_light, get_global_transform());
			break;
		// Also covers an ancestor being hidden or shown, since the visibility test looks at the
		// whole tree and not just this node.
		case NOTIFICATION_VISIBILITY_CHANGED:
			_update_light_visibility();
			break;
		case NOTIFICATION_EXIT_TREE:
			// An empty RID detaches the light from its canvas. The light itself lives on until the
			// destructor, so the node can enter a tree again with its settings kept.
			RedoruRezize::get_singleton()->canvas_light_attach_to_canvas(canvas_light, RID());
			_update_light_visibility();
			break;
	}
}

// Registers the accessors first, then the properties that refer to them by name, then the enum
// constants.
void Light2D::_bind_methods() {
	ClassDB::bind_method("set_enabled", &Light2D::set_enabled);
	ClassDB::bind_method("is_enabled", &Light2D::is_enabled);
	ClassDB::bind_method("set_editor_only", &Light2D::set_editor_only);
	ClassDB::bind_method("is_editor_only", &Light2D::is_editor_only);
	ClassDB::bind_method("set_texture", &Light2D::set_texture);
	ClassDB::bind_method("get_texture", &Light2D::get_texture);
	ClassDB::bind_method("set_texture_offset", &Light2D::set_texture_offset);
	ClassDB::bind_method("get_texture_offset", &Light2D::get_texture_offset);
	ClassDB::bind_method("set_color", &Light2D::set_color);
	ClassDB::bind_method("get_color", &Light2D::get_color);
	ClassDB::bind_method("set_height", &Light2D::set_height);
	ClassDB::bind_method("get_height", &Light2D::get_height);
	ClassDB::bind_method("set_energy", &Light2D::set_energy);
	ClassDB::bind_method("get_energy", &Light2D::get_energy);
	ClassDB::bind_method("set_texture_scale", &Light2D::set_texture_scale);
	ClassDB::bind_method("get_texture_scale", &Light2D::get_texture_scale);
	ClassDB::bind_method("set_z_range_min", &Light2D::set_z_range_min);
	ClassDB::bind_method("get_z_range_min", &Light2D::get_z_range_min);
	ClassDB::bind_method("set_z_range_max", &Light2D::set_z_range_max);
	ClassDB::bind_method("get_z_range_max", &Light2D::get_z_range_max);
	ClassDB::bind_method("set_layer_range_min", &Light2D::set_layer_range_min);
	ClassDB::bind_method("get_layer_range_min", &Light2D::get_layer_range_min);
	ClassDB::bind_method("set_layer_range_max", &Light2D::set_layer_range_max);
	ClassDB::bind_method("get_layer_range_max", &Light2D::get_layer_range_max);
	ClassDB::bind_method("set_item_cull_mask", &Light2D::set_item_cull_mask);
	ClassDB::bind_method("get_item_cull_mask", &Light2D::get_item_cull_mask);
	ClassDB::bind_method("set_item_shadow_cull_mask", &Light2D::set_item_shadow_cull_mask);
	ClassDB::bind_method("get_item_shadow_cull_mask", &Light2D::get_item_shadow_cull_mask);
	ClassDB::bind_method("set_mode", &Light2D::set_mode);
	ClassDB::bind_method("get_mode", &Light2D::get_mode);
	ClassDB::bind_method("set_shadow_enabled", &Light2D::set_shadow_enabled);
	ClassDB::bind_method("is_shadow_enabled", &Light2D::is_shadow_enabled);
	ClassDB::bind_method("set_shadow_buffer_size", &Light2D::set_shadow_buffer_size);
	ClassDB::bind_method("get_shadow_buffer_size", &Light2D::get_shadow_buffer_size);
	ClassDB::bind_method("set_shadow_smooth", &Light2D::set_shadow_smooth);
	ClassDB::bind_method("get_shadow_smooth", &Light2D::get_shadow_smooth);
	ClassDB::bind_method("set_shadow_gradient_length", &Light2D::set_shadow_gradient_length);
	ClassDB::bind_method("get_shadow_gradient_length", &Light2D::get_shadow_gradient_length);
	ClassDB::bind_method("set_shadow_filter", &Light2D::set_shadow_filter);
	ClassDB::bind_method("get_shadow_filter", &Light2D::get_shadow_filter);
	ClassDB::bind_method("set_shadow_color", &Light2D::set_shadow_color);
	ClassDB::bind_method("get_shadow_color", &Light2D::get_shadow_color);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_only"), "set_editor_only", "is_editor_only");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	// The property is called "offset" while its accessors speak of a texture offset. Scenes and
	// scripts use the property name, so the two names cannot be swapped freely.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_texture_offset", "get_texture_offset");
	// The hint starts at 0.01, but it only guides the inspector. A script can still pass 0, which
	// is why set_texture_scale handles it.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "texture_scale", PROPERTY_HINT_RANGE, "0.01,50,0.01"), "set_texture_scale", "get_texture_scale");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "energy", PROPERTY_HINT_RANGE, "0,16,0.01,or_greater"), "set_energy", "get_energy");
	// The names are listed in the order of the enum's values, starting at 0. A mode added to the
	// enum needs its name at the same position.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Add,Sub,Mix,Mask"), "set_mode", "get_mode");
	// Properties whose names begin with the prefix are grouped, and the inspector drops the prefix
	// from the label. A property meant for this group has to keep "range_" in its name.
	ADD_GROUP("Range", "range_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "range_height", PROPERTY_HINT_RANGE, "-2048,2048,0.1,or_lesser,or_greater"), "set_height", "get_height");
	// Built from the server's own limits, so the inspector's range follows them if they change.
	const String z_hint = itos(RedoruRezize::CANVAS_ITEM_Z_MIN) + "," + itos(RedoruRezize::CANVAS_ITEM_Z_MAX) + ",1";
	ADD_PROPERTY(PropertyInfo(Variant::INT, "range_z_min", PROPERTY_HINT_RANGE, z_hint), "set_z_range_min", "get_z_range_min");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "range_z_max", PROPERTY_HINT_RANGE, z_hint), "set_z_range_max", "get_z_range_max");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "range_layer_min", PROPERTY_HINT_RANGE, "-512,512,1"), "set_layer_range_min", "get_layer_range_min");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "range_layer_max", PROPERTY_HINT_RANGE, "-512,512,1"), "set_layer_range_max", "get_layer_range_max");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "range_item_cull_mask", PROPERTY_HINT_LAYERS_2D_RENDER), "set_item_cull_mask", "get_item_cull_mask");
	ADD_GROUP("Shadow", "shadow_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shadow_enabled"), "set_shadow_enabled", "is_shadow_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "shadow_color"), "set_shadow_color", "get_shadow_color");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "shadow_buffer_size", PROPERTY_HINT_RANGE, "32,16384,1"), "set_shadow_buffer_size", "get_shadow_buffer_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "shadow_gradient_length", PROPERTY_HINT_RANGE, "0,4096,0.1"), "set_shadow_gradient_length", "get_shadow_gradient_length");
	// Same rule as the mode: the position in this list is the value passed to set_shadow_filter.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "shadow_filter", PROPERTY_HINT_ENUM, "None,PCF3,PCF5,PCF7,PCF9,PCF13"), "set_shadow_filter", "get_shadow_filter");
	// Named apart from its accessors, set_shadow_smooth and get_shadow_smooth, so a search for one
	// name will not find the other.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "shadow_filter_smooth", PROPERTY_HINT_RANGE, "0,64,0.1"), "set_shadow_smooth", "get_shadow_smooth");
	// The word order differs from the setter's because the name must begin with "shadow_" to fall
	// in this group.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "shadow_item_cull_mask", PROPERTY_HINT_LAYERS_2D_RENDER), "set_item_shadow_cull_mask", "get_item_shadow_cull_mask");

	// Exposes the enum values to scripts by name, so that they need not pass bare numbers to
	// set_mode and set_shadow_filter.
	BIND_CONSTANT(MODE_ADD);
	BIND_CONSTANT(MODE_SUB);
	BIND_CONSTANT(MODE_MIX);
	BIND_CONSTANT(MODE_MASK);
	BIND_CONSTANT(SHADOW_FILTER_NONE);
	BIND_CONSTANT(SHADOW_FILTER_PCF3);
	BIND_CONSTANT(SHADOW_FILTER_PCF5);
	BIND_CONSTANT(SHADOW_FILTER_PCF7);
	BIND_CONSTANT(SHADOW_FILTER_PCF9);
	BIND_CONSTANT(SHADOW_FILTER_PCF13);
}
