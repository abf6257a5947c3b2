/*
 * Implements the margin arithmetic shared by style boxes, and the fields and script bindings of
 * three styles: a nine-patch texture, a flat box and a single line. get_margin prefers the content
 * margin and otherwise asks the concrete style through get_style_margin; minimum size, offset and
 * the texture's centre size build on that answer. Setters store a value and announce the change,
 * and those of StyleBoxFlat do so through _look_changed, which also marks its kept mesh stale. The
 * texture and line styles draw here, each with one command to the RedoruRezize singleton.
 */
#include "scene/resources/style_box.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

// One hook for all style boxes, since it is static. While it is null, get_current_item_drawn
// answers null instead of calling it.
Object *(*StyleBox::current_item_drawn_func)() = nullptr;

// ---- StyleBox --------------------------------------------------------------------------------

void StyleBox::set_default_margin(Margin p_margin, float p_value) {
	// Scripts can pass any integer as the side, so it is checked before it indexes the array.
	ERR_FAIL_INDEX((int)p_margin, 4);
	// Stored unclamped on purpose of the rule in get_margin: a negative value hands the side back
	// to the style's own margin.
	content_margin[p_margin] = p_value;
	emit_changed();
}

// Answers the raw stored value, which may be negative. Layout code wants get_margin, which
// resolves it.
float StyleBox::get_default_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0.0);
	return content_margin[p_margin];
}

// Only a content margin of 0 or more stands; anything else (negative, or
// NaN, which no comparison holds for) leaves the style's own margin. A NaN
// answered as it is would reach the layouts that count in whole pixels
// (TextEdit's text width among them) as the lowest int and overflow there.
float StyleBox::get_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0.0);
	return content_margin[p_margin] >= 0 ? content_margin[p_margin] : get_style_margin(p_margin);
}

// Each side is resolved on its own. With a left content margin of 10, the other three at -1 and a
// style margin of 4 all round, the result is 10 + 4 = 14 wide and 4 + 4 = 8 high.
Size2 StyleBox::get_minimum_size() const {
	return Size2(get_margin(MARGIN_LEFT) + get_margin(MARGIN_RIGHT), get_margin(MARGIN_TOP) + get_margin(MARGIN_BOTTOM));
}

// Where the content starts relative to the box's top left corner; with the numbers above, (10, 4).
Point2 StyleBox::get_offset() const {
	return Point2(get_margin(MARGIN_LEFT), get_margin(MARGIN_TOP));
}

Object *StyleBox::get_current_item_drawn() const {
	return current_item_drawn_func ? current_item_drawn_func() : nullptr;
}

void StyleBox::_bind_methods() {
	ClassDB::bind_method("test_mask", &StyleBox::test_mask);
	ClassDB::bind_method("set_default_margin", &StyleBox::set_default_margin);
	ClassDB::bind_method("get_default_margin", &StyleBox::get_default_margin);
	ClassDB::bind_method("get_margin", &StyleBox::get_margin);
	ClassDB::bind_method("get_minimum_size", &StyleBox::get_minimum_size);
	ClassDB::bind_method("get_center_size", &StyleBox::get_center_size);
	ClassDB::bind_method("get_offset", &StyleBox::get_offset);
	ClassDB::bind_method("get_current_item_drawn", &StyleBox::get_current_item_drawn);
	ClassDB::bind_method("draw", &StyleBox::draw);
	ADD_GROUP("Content Margin", "content_margin_");
	// The range starts at -1 so that the editor can select the style's own margin. The last
	// argument is the side handed to the shared setter and getter, which is how one pair of
	// methods serves four properties.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_left", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_right", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_top", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_bottom", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_BOTTOM);
}

// ---- StyleBoxTexture -------------------------------------------------------------------------

void StyleBoxTexture::set_texture(Ref<Texture> p_texture) {
	// Assigning the same texture again must do nothing, or it would throw away a region set since.
	if (texture == p_texture) {
		return;
	}
	texture = p_texture;
	// A new texture selects its whole image: one of 64 by 32 gives the region (0, 0, 64, 32), and
	// a null texture gives an empty one. Code that wants a smaller region has to set it after the
	// texture.
	region_rect = texture.is_valid() ? Rect2(Point2(), texture->get_size()) : Rect2();
	// Both signals come after the region reset, so a listener reads a texture and a region that
	// belong together.
	emit_signal("texture_changed");
	emit_changed();
}

void StyleBoxTexture::set_normal_map(Ref<Texture> p_normal_map) {
	if (normal_map == p_normal_map) {
		return;
	}
	normal_map = p_normal_map;
	emit_changed();
}

void StyleBoxTexture::set_margin_size(Margin p_margin, float p_size) {
	ERR_FAIL_INDEX((int)p_margin, 4);
	// This value does two jobs: it is where draw cuts the nine-patch, and through get_style_margin
	// it is the padding of any side without a content margin of its own.
	margin[p_margin] = p_size;
	emit_changed();
}

float StyleBoxTexture::get_margin_size(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0.0);
	return margin[p_margin];
}

void StyleBoxTexture::set_expand_margin_size(Margin p_expand_margin, float p_size) {
	ERR_FAIL_INDEX((int)p_expand_margin, 4);
	expand_margin[p_expand_margin] = p_size;
	emit_changed();
}

void StyleBoxTexture::set_expand_margin_size_all(float p_size) {
	set_expand_margin_size_individual(p_size, p_size, p_size, p_size);
}

// The order is left, top, right, bottom. The sides are written directly rather than through
// set_expand_margin_size, so listeners hear of one change instead of four.
void StyleBoxTexture::set_expand_margin_size_individual(float p_left, float p_top, float p_right, float p_bottom) {
	expand_margin[MARGIN_LEFT] = p_left;
	expand_margin[MARGIN_TOP] = p_top;
	expand_margin[MARGIN_RIGHT] = p_right;
	expand_margin[MARGIN_BOTTOM] = p_bottom;
	emit_changed();
}

float StyleBoxTexture::get_expand_margin_size(Margin p_expand_margin) const {
	ERR_FAIL_INDEX_V((int)p_expand_margin, 4, 0.0);
	return expand_margin[p_expand_margin];
}

void StyleBoxTexture::set_region_rect(const Rect2 &p_region) {
	if (region_rect == p_region) {
		return;
	}
	region_rect = p_region;
	emit_changed();
}

void StyleBoxTexture::set_draw_center(bool p_enabled) {
	draw_center = p_enabled;
	emit_changed();
}

void StyleBoxTexture::set_modulate(const Color &p_modulate) {
	if (modulate == p_modulate) {
		return;
	}
	modulate = p_modulate;
	emit_changed();
}

void StyleBoxTexture::set_h_axis_stretch_mode(AxisStretchMode p_mode) {
	// Modes 0 to 2 are valid. The check matters because draw casts the stored number straight to
	// the renderer's enum.
	ERR_FAIL_INDEX((int)p_mode, 3);
	axis_h = p_mode;
	emit_changed();
}

void StyleBoxTexture::set_v_axis_stretch_mode(AxisStretchMode p_mode) {
	ERR_FAIL_INDEX((int)p_mode, 3);
	axis_v = p_mode;
	emit_changed();
}

// The fallback for get_margin: without a content margin, content stays clear of the nine-patch
// borders.
float StyleBoxTexture::get_style_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0.0);
	return margin[p_margin];
}

// What the region has left after the margins on both sides: 64 by 32 with margins of 8 gives 48 by
// 16. It goes through get_minimum_size, so a content margin of 0 or more counts here in place of
// the texture margin. Nothing is clamped, so margins larger than the region give a negative size.
Size2 StyleBoxTexture::get_center_size() const {
	return texture.is_valid() ? region_rect.size - get_minimum_size() : Size2();
}

// Grows each side outward: (10, 10, 100, 50) with left 2, top 3, right 4 and bottom 5 becomes (8,
// 7, 106, 58). Expand margins only change what is painted; get_margin and the minimum size ignore
// them.
Rect2 StyleBoxTexture::get_draw_rect(const Rect2 &p_rect) const {
	return p_rect.grow_individual(expand_margin[MARGIN_LEFT], expand_margin[MARGIN_TOP], expand_margin[MARGIN_RIGHT], expand_margin[MARGIN_BOTTOM]);
}

// Content margins play no part: the nine-patch is cut by the texture margins.
void StyleBoxTexture::draw(RID p_canvas_item, const Rect2 &p_rect) const {
	// Without a texture the style draws nothing, though its margins still count in layout.
	if (texture.is_null()) {
		return;
	}
	Rect2 rect, src;
	texture->get_rect_region(p_rect, region_rect, rect, src); // an atlas maps both into its atlas
	// The growth comes after the region mapping, so src keeps its size and the same part of the
	// texture covers the larger rectangle.
	rect = get_draw_rect(rect);
	// The axis modes are converted by number, so AxisStretchMode and NinePatchAxisMode must keep
	// matching values.
	RedoruRezize::get_singleton()->canvas_item_add_nine_patch(p_canvas_item, rect, src, texture->get_rid(),
			Vector2(margin[MARGIN_LEFT], margin[MARGIN_TOP]), Vector2(margin[MARGIN_RIGHT], margin[MARGIN_BOTTOM]),
			RedoruRezize::NinePatchAxisMode(axis_h), RedoruRezize::NinePatchAxisMode(axis_v), draw_center, modulate, Texture::normal_rid(normal_map));
}

void StyleBoxTexture::_bind_methods() {
	ClassDB::bind_method("set_texture", &StyleBoxTexture::set_texture);
	ClassDB::bind_method("get_texture", &StyleBoxTexture::get_texture);
	ClassDB::bind_method("set_normal_map", &StyleBoxTexture::set_normal_map);
	ClassDB::bind_method("get_normal_map", &StyleBoxTexture::get_normal_map);
	ClassDB::bind_method("set_margin_size", &StyleBoxTexture::set_margin_size);
	ClassDB::bind_method("get_margin_size", &StyleBoxTexture::get_margin_size);
	ClassDB::bind_method("set_expand_margin_size", &StyleBoxTexture::set_expand_margin_size);
	ClassDB::bind_method("set_expand_margin_all", &StyleBoxTexture::set_expand_margin_size_all);
	ClassDB::bind_method("set_expand_margin_individual", &StyleBoxTexture::set_expand_margin_size_individual);
	ClassDB::bind_method("get_expand_margin_size", &StyleBoxTexture::get_expand_margin_size);
	ClassDB::bind_method("set_region_rect", &StyleBoxTexture::set_region_rect);
	ClassDB::bind_method("get_region_rect", &StyleBoxTexture::get_region_rect);
	ClassDB::bind_method("set_draw_center", &StyleBoxTexture::set_draw_center);
	ClassDB::bind_method("is_draw_center_enabled", &StyleBoxTexture::is_draw_center_enabled);
	ClassDB::bind_method("set_modulate", &StyleBoxTexture::set_modulate);
	ClassDB::bind_method("get_modulate", &StyleBoxTexture::get_modulate);
	ClassDB::bind_method("set_h_axis_stretch_mode", &StyleBoxTexture::set_h_axis_stretch_mode);
	ClassDB::bind_method("get_h_axis_stretch_mode", &StyleBoxTexture::get_h_axis_stretch_mode);
	ClassDB::bind_method("set_v_axis_stretch_mode", &StyleBoxTexture::set_v_axis_stretch_mode);
	ClassDB::bind_method("get_v_axis_stretch_mode", &StyleBoxTexture::get_v_axis_stretch_mode);

	ADD_SIGNAL(MethodInfo("texture_changed"));

	// The texture first: a loader that follows this order restores the
	// region after set_texture has reset it.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normal_map", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normal_map", "get_normal_map");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "region_rect"), "set_region_rect", "get_region_rect");
	ADD_GROUP("Margin", "margin_");
	// The range is a hint for the editor; set_margin_size itself does not clamp what a script
	// passes.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "margin_left", PROPERTY_HINT_RANGE, "0,2048,1"), "set_margin_size", "get_margin_size", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "margin_right", PROPERTY_HINT_RANGE, "0,2048,1"), "set_margin_size", "get_margin_size", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "margin_top", PROPERTY_HINT_RANGE, "0,2048,1"), "set_margin_size", "get_margin_size", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "margin_bottom", PROPERTY_HINT_RANGE, "0,2048,1"), "set_margin_size", "get_margin_size", MARGIN_BOTTOM);
	ADD_GROUP("Expand Margin", "expand_margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_left", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_right", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_top", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_bottom", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_BOTTOM);
	ADD_GROUP("Axis Stretch", "axis_stretch_");
	// An enum hint without explicit values numbers its names from 0, so their order must match the
	// AxisStretchMode values.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "axis_stretch_horizontal", PROPERTY_HINT_ENUM, "Stretch,Tile,Tile Fit"), "set_h_axis_stretch_mode", "get_h_axis_stretch_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "axis_stretch_vertical", PROPERTY_HINT_ENUM, "Stretch,Tile,Tile Fit"), "set_v_axis_stretch_mode", "get_v_axis_stretch_mode");
	ADD_GROUP("Modulate", "modulate_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "modulate_color"), "set_modulate", "get_modulate");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "draw_center"), "set_draw_center", "is_draw_center_enabled");

	ClassDB::bind_integer_constant(get_class_static(), "AxisStretchMode", "AXIS_STRETCH_MODE_STRETCH", AXIS_STRETCH_MODE_STRETCH);
	ClassDB::bind_integer_constant(get_class_static(), "AxisStretchMode", "AXIS_STRETCH_MODE_TILE", AXIS_STRETCH_MODE_TILE);
	ClassDB::bind_integer_constant(get_class_static(), "AxisStretchMode", "AXIS_STRETCH_MODE_TILE_FIT", AXIS_STRETCH_MODE_TILE_FIT);
}

// ---- StyleBoxFlat: fields (the drawing is in style_box_flat.cpp) ------------------------------

// Every field a setter changes shapes the drawing: the kept mesh of the
// last draw is stale from here on.
void StyleBoxFlat::_look_changed() {
	// The generation moves before the signal goes out, so a listener that draws at once already
	// finds the old mesh outdated. A new setter that shapes the drawing should end here and not
	// call emit_changed directly, or a later draw could reuse a stale mesh.
	look_generation++;
	emit_changed();
}

void StyleBoxFlat::set_bg_color(const Color &p_color) {
	// There is no test for an equal value, so setting the same colour again also makes the mesh
	// stale.
	bg_color = p_color;
	_look_changed();
}

void StyleBoxFlat::set_border_color(const Color &p_color) {
	border_color = p_color;
	_look_changed();
}

void StyleBoxFlat::set_border_width_all(int p_size) {
	// The loop variable has to be a reference; a copy would leave the array unchanged. The call
	// after the loop announces all four sides as one change.
	for (int &w : border_width) {
		w = p_size;
	}
	_look_changed();
}

// One side without a border is enough to bring this down: widths of 4, 2, 3 and 0 give 0.
int StyleBoxFlat::get_border_width_min() const {
	return MIN(MIN(border_width[0], border_width[1]), MIN(border_width[2], border_width[3]));
}

void StyleBoxFlat::set_border_width(Margin p_margin, int p_width) {
	ERR_FAIL_INDEX((int)p_margin, 4);
	border_width[p_margin] = p_width;
	_look_changed();
}

int StyleBoxFlat::get_border_width(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0);
	return border_width[p_margin];
}

void StyleBoxFlat::set_border_blend(bool p_blend) {
	blend_border = p_blend;
	_look_changed();
}

// The corners run clockwise from the top left. Each is stored under its named index, so the
// parameter order does not depend on the order of the enum. One change is announced for all four.
void StyleBoxFlat::set_corner_radius_individual(int p_top_left, int p_top_right, int p_bottom_right, int p_bottom_left) {
	corner_radius[CORNER_TOP_LEFT] = p_top_left;
	corner_radius[CORNER_TOP_RIGHT] = p_top_right;
	corner_radius[CORNER_BOTTOM_RIGHT] = p_bottom_right;
	corner_radius[CORNER_BOTTOM_LEFT] = p_bottom_left;
	_look_changed();
}

void StyleBoxFlat::set_corner_radius_all(int p_radius) {
	set_corner_radius_individual(p_radius, p_radius, p_radius, p_radius);
}

void StyleBoxFlat::set_corner_radius(Corner p_corner, int p_radius) {
	ERR_FAIL_INDEX((int)p_corner, 4);
	// The radius is stored as given, with no check against the size of the box, which is known
	// only when drawing.
	corner_radius[p_corner] = p_radius;
	_look_changed();
}

int StyleBoxFlat::get_corner_radius(Corner p_corner) const {
	ERR_FAIL_INDEX_V((int)p_corner, 4, 0);
	return corner_radius[p_corner];
}

// Whole pixels: the float truncates toward zero, held to the int range with
// NaN as 0 (a plain int() of those is undefined behaviour).
void StyleBoxFlat::set_expand_margin_size(Margin p_expand_margin, float p_size) {
	ERR_FAIL_INDEX((int)p_expand_margin, 4);
	// A size of 2.7 is kept as 2 and -2.7 as -2, so the getter may answer a different number than
	// was set. StyleBoxTexture keeps the fraction.
	expand_margin[p_expand_margin] = style_box_trunc(p_size);
	_look_changed();
}

void StyleBoxFlat::set_expand_margin_size_all(float p_size) {
	set_expand_margin_size_individual(p_size, p_size, p_size, p_size);
}

// Takes left, top, right, bottom, truncates each side separately and makes the mesh stale once.
void StyleBoxFlat::set_expand_margin_size_individual(float p_left, float p_top, float p_right, float p_bottom) {
	expand_margin[MARGIN_LEFT] = style_box_trunc(p_left);
	expand_margin[MARGIN_TOP] = style_box_trunc(p_top);
	expand_margin[MARGIN_RIGHT] = style_box_trunc(p_right);
	expand_margin[MARGIN_BOTTOM] = style_box_trunc(p_bottom);
	_look_changed();
}

float StyleBoxFlat::get_expand_margin_size(Margin p_expand_margin) const {
	ERR_FAIL_INDEX_V((int)p_expand_margin, 4, 0.0);
	return expand_margin[p_expand_margin];
}

void StyleBoxFlat::set_draw_center(bool p_enabled) {
	draw_center = p_enabled;
	_look_changed();
}

void StyleBoxFlat::set_shadow_color(const Color &p_color) {
	shadow_color = p_color;
	_look_changed();
}

void StyleBoxFlat::set_shadow_size(int p_size) {
	// Not clamped; the editor's range carries "or_greater", so sizes above 100 are legitimate
	// input.
	shadow_size = p_size;
	_look_changed();
}

void StyleBoxFlat::set_shadow_offset(const Vector2 &p_offset) {
	shadow_offset = p_offset;
	_look_changed();
}

void StyleBoxFlat::set_anti_aliased(bool p_anti_aliased) {
	anti_aliased = p_anti_aliased;
	_look_changed();
}

void StyleBoxFlat::set_aa_size(int p_aa_size) {
	// Held to 1 to 5, the range of the property's hint: 0 becomes 1 and 9 becomes 5. Turning the
	// smoothing off is the job of set_anti_aliased, not of a size of 0.
	aa_size = MIN(MAX(p_aa_size, 1), 5);
	_look_changed();
}

void StyleBoxFlat::set_corner_detail(int p_corner_detail) {
	// Held to 1 to 20 in the same way, so 0 becomes 1 and 50 becomes 20.
	corner_detail = MIN(MAX(p_corner_detail, 1), 20);
	_look_changed();
}

// The border width doubles as the default padding, which keeps content inside the border. A border
// of 3 on every side and no content margins give a minimum size of 6 by 6; shadow and expand
// margins add nothing.
float StyleBoxFlat::get_style_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0.0);
	return border_width[p_margin];
}

void StyleBoxFlat::_bind_methods() {
	ClassDB::bind_method("set_bg_color", &StyleBoxFlat::set_bg_color);
	ClassDB::bind_method("get_bg_color", &StyleBoxFlat::get_bg_color);
	ClassDB::bind_method("set_border_color", &StyleBoxFlat::set_border_color);
	ClassDB::bind_method("get_border_color", &StyleBoxFlat::get_border_color);
	ClassDB::bind_method("set_border_width_all", &StyleBoxFlat::set_border_width_all);
	ClassDB::bind_method("get_border_width_min", &StyleBoxFlat::get_border_width_min);
	ClassDB::bind_method("set_border_width", &StyleBoxFlat::set_border_width);
	ClassDB::bind_method("get_border_width", &StyleBoxFlat::get_border_width);
	ClassDB::bind_method("set_border_blend", &StyleBoxFlat::set_border_blend);
	ClassDB::bind_method("get_border_blend", &StyleBoxFlat::get_border_blend);
	ClassDB::bind_method("set_corner_radius_individual", &StyleBoxFlat::set_corner_radius_individual);
	ClassDB::bind_method("set_corner_radius_all", &StyleBoxFlat::set_corner_radius_all);
	ClassDB::bind_method("set_corner_radius", &StyleBoxFlat::set_corner_radius);
	ClassDB::bind_method("get_corner_radius", &StyleBoxFlat::get_corner_radius);
	// The single-side accessors are bound without the "_size" ending that StyleBoxTexture uses for
	// its own. The property registrations below look methods up by these strings, so both places
	// must change together.
	ClassDB::bind_method("set_expand_margin", &StyleBoxFlat::set_expand_margin_size);
	ClassDB::bind_method("set_expand_margin_all", &StyleBoxFlat::set_expand_margin_size_all);
	ClassDB::bind_method("set_expand_margin_individual", &StyleBoxFlat::set_expand_margin_size_individual);
	ClassDB::bind_method("get_expand_margin", &StyleBoxFlat::get_expand_margin_size);
	ClassDB::bind_method("set_draw_center", &StyleBoxFlat::set_draw_center);
	ClassDB::bind_method("is_draw_center_enabled", &StyleBoxFlat::is_draw_center_enabled);
	ClassDB::bind_method("set_shadow_color", &StyleBoxFlat::set_shadow_color);
	ClassDB::bind_method("get_shadow_color", &StyleBoxFlat::get_shadow_color);
	ClassDB::bind_method("set_shadow_size", &StyleBoxFlat::set_shadow_size);
	ClassDB::bind_method("get_shadow_size", &StyleBoxFlat::get_shadow_size);
	ClassDB::bind_method("set_shadow_offset", &StyleBoxFlat::set_shadow_offset);
	ClassDB::bind_method("get_shadow_offset", &StyleBoxFlat::get_shadow_offset);
	ClassDB::bind_method("set_anti_aliased", &StyleBoxFlat::set_anti_aliased);
	ClassDB::bind_method("is_anti_aliased", &StyleBoxFlat::is_anti_aliased);
	ClassDB::bind_method("set_aa_size", &StyleBoxFlat::set_aa_size);
	ClassDB::bind_method("get_aa_size", &StyleBoxFlat::get_aa_size);
	ClassDB::bind_method("set_corner_detail", &StyleBoxFlat::set_corner_detail);
	ClassDB::bind_method("get_corner_detail", &StyleBoxFlat::get_corner_detail);

	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "bg_color"), "set_bg_color", "get_bg_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "draw_center"), "set_draw_center", "is_draw_center_enabled");
	ADD_GROUP("Border Width", "border_width_");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_left", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_top", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_right", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_bottom", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_BOTTOM);
	ADD_GROUP("Border", "border_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "border_color"), "set_border_color", "get_border_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "border_blend"), "set_border_blend", "get_border_blend");
	ADD_GROUP("Corner Radius", "corner_radius_");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_top_left", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_TOP_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_top_right", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_TOP_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_bottom_right", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_BOTTOM_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_bottom_left", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_BOTTOM_LEFT);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "corner_detail", PROPERTY_HINT_RANGE, "1,20,1"), "set_corner_detail", "get_corner_detail");
	ADD_GROUP("Expand Margin", "expand_margin_");
	// Declared as REAL to match the float setter and getter, although the stored value is whole.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_left", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_right", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_top", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_bottom", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_BOTTOM);
	ADD_GROUP("Shadow", "shadow_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "shadow_color"), "set_shadow_color", "get_shadow_color");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "shadow_size", PROPERTY_HINT_RANGE, "0,100,1,or_greater"), "set_shadow_size", "get_shadow_size");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "shadow_offset"), "set_shadow_offset", "get_shadow_offset");
	ADD_GROUP("Anti Aliasing", "anti_aliasing_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "anti_aliasing"), "set_anti_aliased", "is_anti_aliased");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "anti_aliasing_size", PROPERTY_HINT_RANGE, "1,5,1"), "set_aa_size", "get_aa_size");
}

// ---- StyleBoxLine ----------------------------------------------------------------------------

void StyleBoxLine::set_color(const Color &p_color) {
	color = p_color;
	emit_changed();
}

void StyleBoxLine::set_thickness(int p_thickness) {
	// Stored as given; the property's range of 0 to 10 guides the editor only.
	thickness = p_thickness;
	emit_changed();
}

void StyleBoxLine::set_grow_begin(float p_grow) {
	// A positive value extends the line before its start, a negative one makes it begin later.
	// grow_end does the same at the far end.
	grow_begin = p_grow;
	emit_changed();
}

void StyleBoxLine::set_grow_end(float p_grow) {
	grow_end = p_grow;
	emit_changed();
}

void StyleBoxLine::set_vertical(bool p_vertical) {
	vertical = p_vertical;
	emit_changed();
}

// A bad side is reported and still answered: the thickness is every side's.
float StyleBoxLine::get_style_margin(Margin p_margin) const {
	// The thickness counts on all four sides, whichever way the line runs: a thickness of 2 and no
	// content margins give a minimum size of 4 by 4.
	ERR_FAIL_INDEX_V((int)p_margin, 4, thickness);
	return thickness;
}

// Truncated to whole pixels first; the line starts at the top (or left)
// edge and runs thickness pixels down (or right), whatever the values.
void StyleBoxLine::draw(RID p_canvas_item, const Rect2 &p_rect) const {
	const float x = style_box_trunc(p_rect.position.x), y = style_box_trunc(p_rect.position.y);
	const float w = style_box_trunc(p_rect.size.width), h = style_box_trunc(p_rect.size.height);
	Rect2 line;
	if (vertical) {
		// Vertical: the growth applies to y and height, and the width of the given rectangle plays
		// no part.
		line = Rect2(x, style_box_trunc(y - grow_begin), thickness, style_box_trunc(h + grow_begin + grow_end));
	} else {
		// With the rectangle (10.7, 5.2, 100.9, 20), growth of 2.5 and 1.5 and a thickness of 2, x
		// and w are first cut to 10 and 100. The line then starts at 7.5, cut to 7, and is 100 +
		// 2.5 + 1.5 = 104 long, giving (7, 5, 104, 2). The second cut is needed because the growth
		// values may carry fractions.
		line = Rect2(style_box_trunc(x - grow_begin), y, style_box_trunc(w + grow_begin + grow_end), thickness);
	}
	RedoruRezize::get_singleton()->canvas_item_add_rect(p_canvas_item, line, color);
}

void StyleBoxLine::_bind_methods() {
	ClassDB::bind_method("set_color", &StyleBoxLine::set_color);
	ClassDB::bind_method("get_color", &StyleBoxLine::get_color);
	ClassDB::bind_method("set_thickness", &StyleBoxLine::set_thickness);
	ClassDB::bind_method("get_thickness", &StyleBoxLine::get_thickness);
	ClassDB::bind_method("set_grow_begin", &StyleBoxLine::set_grow_begin);
	ClassDB::bind_method("get_grow_begin", &StyleBoxLine::get_grow_begin);
	ClassDB::bind_method("set_grow_end", &StyleBoxLine::set_grow_end);
	ClassDB::bind_method("get_grow_end", &StyleBoxLine::get_grow_end);
	ClassDB::bind_method("set_vertical", &StyleBoxLine::set_vertical);
	ClassDB::bind_method("is_vertical", &StyleBoxLine::is_vertical);

	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
	// Negative values are offered as well, since they shorten the line: -10 at both ends turns a
	// length of 100 into 80.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "grow_begin", PROPERTY_HINT_RANGE, "-300,300,1"), "set_grow_begin", "get_grow_begin");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "grow_end", PROPERTY_HINT_RANGE, "-300,300,1"), "set_grow_end", "get_grow_end");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "thickness", PROPERTY_HINT_RANGE, "0,10"), "set_thickness", "get_thickness");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "vertical"), "set_vertical", "is_vertical");
}
