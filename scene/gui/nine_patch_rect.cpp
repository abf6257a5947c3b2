/*
 * Draws a texture as a nine-patch by sending one command to the rendering server for each draw
 * notification. The setters store their value and ask for what depends on it: a redraw, a new
 * minimum size, or both. The minimum size comes from the four margins alone, so neither the region
 * nor the centre or stretch settings announce a change of it.
 */
#include "scene/gui/nine_patch_rect.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

NinePatchRect::NinePatchRect() {
	// A purely decorative control: mouse events go to whatever lies behind it.
	set_mouse_filter(MOUSE_FILTER_IGNORE);
}

void NinePatchRect::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW || texture.is_null()) {
		return;
	}
	const Rect2 whole(Point2(), get_size());
	Rect2 rect = whole;
	Rect2 source = region_rect;
	// An atlas texture maps both into its atlas; one that refuses leaves
	// them as they are, and the answer itself tells nothing the renderer
	// needs.
	texture->get_rect_region(whole, region_rect, rect, source);
	// The top left and bottom right margins travel as two vectors. The stretch modes are cast by
	// number, so the order of AxisStretchMode has to match the server's enum.
	RedoruRezize::get_singleton()->canvas_item_add_nine_patch(get_canvas_item(), rect, source, texture->get_rid(),
			Vector2(patch_margins[MARGIN_LEFT], patch_margins[MARGIN_TOP]), Vector2(patch_margins[MARGIN_RIGHT], patch_margins[MARGIN_BOTTOM]),
			RedoruRezize::NinePatchAxisMode(axis_stretch_horizontal), RedoruRezize::NinePatchAxisMode(axis_stretch_vertical), draw_center);
}

// The margins are any ints a script or a file gives, so two of them may
// add up past what an int holds: the sums are taken in 64 bits.
Size2 NinePatchRect::get_minimum_size() const {
	// Widening the first operand makes the addition itself 64 bits wide; converting the finished
	// sum would be too late. Two margins of 2000000000 give 4000000000, past the int limit of
	// 2147483647.
	return Size2(float(int64_t(patch_margins[MARGIN_LEFT]) + patch_margins[MARGIN_RIGHT]), float(int64_t(patch_margins[MARGIN_TOP]) + patch_margins[MARGIN_BOTTOM]));
}

void NinePatchRect::set_texture(const Ref<Texture> &p_texture) {
	// Setting the texture already held does nothing, so "texture_changed" is emitted only when the
	// reference differs.
	if (texture == p_texture) {
		return;
	}
	texture = p_texture;
	update();
	minimum_size_changed();
	// Emitted last, so a handler that reads the texture back gets the new one.
	emit_signal("texture_changed");
}

void NinePatchRect::set_patch_margin(Margin p_margin, int p_size) {
	// Only the index is checked, as it addresses the array; a bad one changes nothing. The size is
	// stored as given, and the range in the property hints does not limit calls from code.
	ERR_FAIL_INDEX((int)p_margin, 4);
	patch_margins[p_margin] = p_size;
	update();
	minimum_size_changed();
}

int NinePatchRect::get_patch_margin(Margin p_margin) const {
	// A bad index yields 0, the same answer as a margin that was never set.
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0);
	return patch_margins[p_margin];
}

void NinePatchRect::set_region_rect(const Rect2 &p_region) {
	if (region_rect == p_region) {
		return;
	}
	region_rect = p_region;
	item_rect_changed();
}

void NinePatchRect::set_draw_center(bool p_enabled) {
	draw_center = p_enabled;
	update();
}

// This setter and the vertical one keep any number they are given, and drawing passes it on to the
// server.
void NinePatchRect::set_h_axis_stretch_mode(AxisStretchMode p_mode) {
	axis_stretch_horizontal = p_mode;
	update();
}

void NinePatchRect::set_v_axis_stretch_mode(AxisStretchMode p_mode) {
	axis_stretch_vertical = p_mode;
	update();
}

void NinePatchRect::_bind_methods() {
	ClassDB::bind_method("set_texture", &NinePatchRect::set_texture);
	ClassDB::bind_method("get_texture", &NinePatchRect::get_texture);
	ClassDB::bind_method("set_patch_margin", &NinePatchRect::set_patch_margin);
	ClassDB::bind_method("get_patch_margin", &NinePatchRect::get_patch_margin);
	ClassDB::bind_method("set_region_rect", &NinePatchRect::set_region_rect);
	ClassDB::bind_method("get_region_rect", &NinePatchRect::get_region_rect);
	ClassDB::bind_method("set_draw_center", &NinePatchRect::set_draw_center);
	ClassDB::bind_method("is_draw_center_enabled", &NinePatchRect::is_draw_center_enabled);
	ClassDB::bind_method("set_h_axis_stretch_mode", &NinePatchRect::set_h_axis_stretch_mode);
	ClassDB::bind_method("get_h_axis_stretch_mode", &NinePatchRect::get_h_axis_stretch_mode);
	ClassDB::bind_method("set_v_axis_stretch_mode", &NinePatchRect::set_v_axis_stretch_mode);
	ClassDB::bind_method("get_v_axis_stretch_mode", &NinePatchRect::get_v_axis_stretch_mode);

	ADD_SIGNAL(MethodInfo("texture_changed"));

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "draw_center"), "set_draw_center", "is_draw_center_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "region_rect"), "set_region_rect", "get_region_rect");
	ADD_GROUP("Patch Margin", "patch_margin_");
	// The four margin properties share one setter and getter, with the last argument here passed
	// as the margin: setting "patch_margin_top" to 8 calls set_patch_margin(MARGIN_TOP, 8).
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "patch_margin_left", PROPERTY_HINT_RANGE, "0,16384,1"), "set_patch_margin", "get_patch_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "patch_margin_top", PROPERTY_HINT_RANGE, "0,16384,1"), "set_patch_margin", "get_patch_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "patch_margin_right", PROPERTY_HINT_RANGE, "0,16384,1"), "set_patch_margin", "get_patch_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "patch_margin_bottom", PROPERTY_HINT_RANGE, "0,16384,1"), "set_patch_margin", "get_patch_margin", MARGIN_BOTTOM);
	ADD_GROUP("Axis Stretch", "axis_stretch_");
	// The hint's names stand for 0, 1 and 2 by position, so they must keep the order of
	// AxisStretchMode.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "axis_stretch_horizontal", PROPERTY_HINT_ENUM, "Stretch,Tile,Tile Fit"), "set_h_axis_stretch_mode", "get_h_axis_stretch_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "axis_stretch_vertical", PROPERTY_HINT_ENUM, "Stretch,Tile,Tile Fit"), "set_v_axis_stretch_mode", "get_v_axis_stretch_mode");

	BIND_CONSTANT(AXIS_STRETCH_MODE_STRETCH);
	BIND_CONSTANT(AXIS_STRETCH_MODE_TILE);
	BIND_CONSTANT(AXIS_STRETCH_MODE_TILE_FIT);
}
