// ColorPicker: the saturation/value area, the hue bar and the sample, as
// drawn and as pressed and dragged; the screen pick, which reads the
// colour under the pointer from the root viewport's picture; and the
// preset swatches.

#include "scene/gui/color_picker.h"

#include "core/classes/image.h"
#include "core/os/input_event.h"
#include "core/object/class_db.h"
#include "scene/gui/button.h"
#include "scene/gui/separator.h"
#include "scene/gui/texture_rect.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"

#include <cmath>

namespace {

// The theme item, type and signal names used below, made once and shared, so no draw or input
// event builds a StringName from text again.
struct ColorPickerDrawItems {
	StringName type = "ColorPicker";
	StringName color_hue = "color_hue";
	StringName preset_bg = "preset_bg";
	StringName overbright_indicator = "overbright_indicator";
	StringName color_changed = "color_changed";
	StringName preset_added = "preset_added";
	StringName preset_removed = "preset_removed";
};

// The function-local static is built at the first call, not at program start, so no StringName is
// made before main runs.
const ColorPickerDrawItems &color_picker_draw_items() {
	static const ColorPickerDrawItems names;
	return names;
}

// p_value clamped to 0 .. p_extent, over the extent; 0 for an extent of
// nothing, so a collapsed control gives no NaN colour.
float color_picker_ratio(float p_value, float p_extent) {
	// Written as a negated comparison so that a NaN extent is turned away too. Over an extent of
	// 200, a value of 50 gives 0.25, -10 gives 0 and 250 gives 1.
	if (!(p_extent > 0)) {
		return 0;
	}
	return CLAMP(p_value, 0.0f, p_extent) / p_extent;
}

// The alpha is fixed at 1 so that the marker lines stay visible when the picked colour is
// transparent.
Color color_picker_inverted_rgb(const Color &p_color) {
	return Color(1 - p_color.r, 1 - p_color.g, 1 - p_color.b, 1);
}

// A channel of exactly 1 does not count, and alpha is not looked at.
bool color_picker_over_bright(const Color &p_color) {
	return p_color.r > 1 || p_color.g > 1 || p_color.b > 1;
}

bool color_picker_left_press(const Ref<InputEventMouseButton> &p_button) {
	return p_button->get_button_index() == BUTTON_LEFT && p_button->is_pressed();
}

bool color_picker_left_release(const Ref<InputEventMouseButton> &p_button) {
	return p_button->get_button_index() == BUTTON_LEFT && !p_button->is_pressed();
}

} // namespace

// ---- The area, the bar and the sample -----------------------------------------------------

void ColorPicker::_draw_sv_area(Control *p_area) {
	const Size2 size = p_area->get_size();
	Vector<Point2> points;
	points.push_back(Point2());
	points.push_back(Point2(size.x, 0));
	points.push_back(size);
	points.push_back(Point2(0, size.y));
	Vector<Color> colors;
	colors.push_back(Color(1, 1, 1, 1));
	colors.push_back(Color(1, 1, 1, 1));
	colors.push_back(Color(0, 0, 0, 1));
	colors.push_back(Color(0, 0, 0, 1));
	p_area->draw_polygon(points, colors);
	// The pure hue fades in towards the right, black over the bottom.
	const Color hue = Color().from_hsv(hsv_h, 1, 1, 1);
	Vector<Color> hue_colors;
	hue_colors.push_back(Color(hue.r, hue.g, hue.b, 0));
	hue_colors.push_back(Color(hue.r, hue.g, hue.b, 1));
	hue_colors.push_back(Color(0, 0, 0, 1));
	hue_colors.push_back(Color(0, 0, 0, 0));
	p_area->draw_polygon(points, hue_colors);

	// In an area 200 by 200, saturation 0.25 and value 0.75 put the cross at 50, 50. The clamp
	// matters for over-bright colours: a value of 1.5 would give y -100 and is held at the top
	// edge.
	const int x = int(CLAMP(size.x * hsv_s, 0.0f, size.x));
	const int y = int(CLAMP(size.y - size.y * hsv_v, 0.0f, size.y));
	const Color line = color_picker_inverted_rgb(color);
	p_area->draw_line(Point2(x, 0), Point2(x, size.y), line);
	p_area->draw_line(Point2(0, y), Point2(size.x, y), line);
	p_area->draw_line(Point2(x, y), Point2(x, y), Color(1, 1, 1, 1), 2);
}

void ColorPicker::_draw_hue_bar(Control *p_bar) {
	const Size2 size = p_bar->get_size();
	const Ref<Texture> hue_picture = get_icon(color_picker_draw_items().color_hue, color_picker_draw_items().type);
	if (hue_picture.is_valid()) {
		p_bar->draw_texture_rect(hue_picture, Rect2(Point2(), size), false);
	}
	// This reduces to height times hue, matching _set_hue_from: hue 0.25 on a bar 200 high draws
	// the line at 50, and a press at 50 gives 0.25 back.
	const int y = int(double(size.y) - double(size.y) * (1.0 - double(hsv_h)));
	p_bar->draw_line(Point2(0, y), Point2(size.x, y), color_picker_inverted_rgb(Color().from_hsv(hsv_h, 1, 1, 1)));
}

// p_which selects the part, 0 for the area and 1 for the bar; other values draw nothing.
void ColorPicker::_hsv_draw(int p_which, Control *p_control) {
	if (!p_control) {
		return;
	}
	if (p_which == 0) {
		_draw_sv_area(p_control);
	} else if (p_which == 1) {
		_draw_hue_bar(p_control);
	}
}

void ColorPicker::_sample_draw() {
	const ColorPickerDrawItems &n = color_picker_draw_items();
	// The width comes from the saturation/value area, so the sample lines up with it, while the
	// height is 95 percent of the sample's own: 19 for 20.
	const Rect2 r(0, 0, sv_area->get_size().width, float(0.95 * double(sample_rect->get_size().height)));
	// The checkers go down first, tiled, so that they show through the translucent colour drawn
	// over them; an opaque colour would hide them.
	if (color.a < 1) {
		const Ref<Texture> checkers = get_icon(n.preset_bg, n.type);
		if (checkers.is_valid()) {
			sample_rect->draw_texture_rect(checkers, r, true);
		}
	}
	sample_rect->draw_rect(r, color);
	if (color_picker_over_bright(color)) {
		const Ref<Texture> mark = get_icon(n.overbright_indicator, n.type);
		if (mark.is_valid()) {
			sample_rect->draw_texture(mark, Point2());
		}
	}
}

// ---- Pressing and dragging on them --------------------------------------------------------

void ColorPicker::_refresh() {
	_set_pick_color(color, true);
	_update_color(true);
}

// Turns the cached hue, saturation and value into the colour, keeping its alpha. Callers write the
// cache first. Black shows why the cache matters: at value 0 each hue gives the same black, so the
// hue cannot be read back from it.
void ColorPicker::_apply_cached_hsv() {
	color = color.from_hsv(hsv_h, hsv_s, hsv_v, color.a);
	// Already the source of the cache: the refresh keeps the chosen hue
	// and saturation where the colour alone would lose them.
	hsv_source = color;
	_refresh();
}

void ColorPicker::_set_sv_from(const Vector2 &p_pos) {
	const Size2 size = sv_area->get_size();
	hsv_s = color_picker_ratio(p_pos.x, size.x);
	// Value grows upwards while y grows downwards, hence the subtraction: y 50 of 200 gives 0.75.
	// Positions outside the area, as in a drag past its edge, land on the nearest edge.
	hsv_v = 1 - color_picker_ratio(p_pos.y, size.y);
	_apply_cached_hsv();
}

// Changes only the cached hue; the colour does not follow until _apply_cached_hsv runs.
void ColorPicker::_set_hue_from(float p_y) {
	hsv_h = color_picker_ratio(p_y, hue_bar->get_size().height);
}

void ColorPicker::_uv_input(const Ref<InputEvent> &p_event) {
	const StringName &changed = color_picker_draw_items().color_changed;
	const Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		if (color_picker_left_press(mb)) {
			dragging = true;
			_set_sv_from(mb->get_position());
			// Deferred mode holds back only the signal; the colour and the controls follow the
			// drag either way.
			if (!deferred_mode) {
				emit_signal(changed, color);
			}
			return;
		}
		// In deferred mode the left release makes the single report of the drag. Otherwise the
		// press and each motion have already reported, and the release adds nothing.
		if (deferred_mode && color_picker_left_release(mb)) {
			emit_signal(changed, color);
		}
		dragging = false;
		return;
	}
	const Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid() && dragging) {
		_set_sv_from(mm->get_position());
		if (!deferred_mode) {
			emit_signal(changed, color);
		}
	}
}

void ColorPicker::_w_input(const Ref<InputEvent> &p_event) {
	const StringName &changed = color_picker_draw_items().color_changed;
	const Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		// Every button re-applies the cached hue, saturation and value.
		if (color_picker_left_press(mb)) {
			dragging = true;
			_set_hue_from(mb->get_position().y);
		} else {
			dragging = false;
		}
		_apply_cached_hsv();
		// In deferred mode only the left release reports; otherwise each button event does,
		// whichever button it came from.
		if (!deferred_mode || color_picker_left_release(mb)) {
			emit_signal(changed, color);
		}
		return;
	}
	const Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid() && dragging) {
		_set_hue_from(mm->get_position().y);
		_apply_cached_hsv();
		if (!deferred_mode) {
			emit_signal(changed, color);
		}
	}
}

// ---- The screen pick ----------------------------------------------------------------------

Control *ColorPicker::_screen_overlay() const {
	return Object::cast_to<Control>(ObjectDB::get_instance(screen_overlay_id));
}

// The overlay covers the root viewport to catch the pointer anywhere in it. It is made at the
// first pick, then hidden and reused, so its connections are made once per overlay.
void ColorPicker::_screen_pick_pressed() {
	SceneTree *tree = get_tree();
	if (!tree) {
		return;
	}
	Viewport *root = tree->get_root();
	Control *overlay = _screen_overlay();
	if (!overlay) {
		overlay = memnew(Control);
		screen_overlay_id = overlay->get_instance_id();
		root->add_child(overlay);
		overlay->set_as_toplevel(true);
		overlay->set_anchors_preset(PRESET_WIDE, true);
		overlay->set_margins_preset(PRESET_WIDE, PRESET_MODE_MINSIZE, 0);
		overlay->set_default_cursor_shape(CURSOR_POINTING_HAND);
		overlay->connect("gui_input", this, "_screen_input");
		// Hiding the overlay lets the pick button go.
		Array release;
		// Bound as the argument of set_pressed, since the hide signal carries none of its own.
		release.push_back(false);
		overlay->call_deferred("connect", "hide", pick_button, "set_pressed", release, Variant());
	}
	// Raised at each pick, because nodes added to the root in the meantime would otherwise lie
	// above it.
	overlay->raise();
	overlay->show_modal();
}

// Motion previews the colour under the pointer without a signal, and the left release reports the
// last one previewed and ends the pick. A release with no motion before it reports the colour the
// picker already had.
void ColorPicker::_screen_input(const Ref<InputEvent> &p_event) {
	const Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		if (color_picker_left_release(mb)) {
			emit_signal(color_picker_draw_items().color_changed, color);
			if (Control *overlay = _screen_overlay()) {
				overlay->hide();
			}
		}
		return;
	}
	const Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_null()) {
		return;
	}
	SceneTree *tree = get_tree();
	if (!tree) {
		return;
	}
	Viewport *root = tree->get_root();
	const Rect2 r = root->get_visible_rect();
	const Point2 g = mm->get_global_position();
	if (!r.has_point(g)) {
		return;
	}
	const Ref<Image> img = root->get_texture()->get_data();
	if (img.is_null() || img->empty()) {
		return;
	}
	// The picture holds its rows from the bottom up.
	const int x = int(g.x - r.position.x);
	// With a height of 600, the pointer's top row 0 reads picture row 599, and row 599 reads
	// picture row 0.
	const int y = int(r.size.height) - 1 - int(g.y - r.position.y);
	// The picture's size need not match the visible rect, so the converted position is checked
	// against the picture itself.
	if (x < 0 || y < 0 || x >= img->get_width() || y >= img->get_height()) {
		return;
	}
	// Pixels may be read only between lock and unlock.
	img->lock();
	const Color c = img->get_pixel(x, y);
	img->unlock();
	_set_pick_color(c, true);
}

// ---- Presets ------------------------------------------------------------------------------

void ColorPicker::add_preset(const Color &p_color) {
	for (List<Color>::Element *e = presets.front(); e; e = e->next()) {
		if (e->get() == p_color) {
			presets.move_to_back(e);
			preset_area->update();
			return;
		}
	}
	presets.push_back(p_color);
	preset_area->update();
}

void ColorPicker::erase_preset(const Color &p_color) {
	for (List<Color>::Element *e = presets.front(); e; e = e->next()) {
		if (e->get() == p_color) {
			presets.erase(e);
			preset_area->update();
			return;
		}
	}
}

PoolVector<Color> ColorPicker::get_presets() const {
	PoolVector<Color> out;
	// Sized before the write access is taken, because a pool vector cannot be resized while one is
	// open.
	out.resize(presets.size());
	PoolVector<Color>::Write w = out.write();
	int i = 0;
	for (const List<Color>::Element *e = presets.front(); e; e = e->next()) {
		w[i++] = e->get();
	}
	return out;
}

// Walks the list, as it has no access by index. An index past the end gives a default Color.
Color ColorPicker::_preset(int p_index) const {
	int i = 0;
	for (const List<Color>::Element *e = presets.front(); e; e = e->next()) {
		if (i++ == p_index) {
			return e->get();
		}
	}
	return Color();
}

void ColorPicker::_add_preset_pressed() {
	add_preset(color);
	emit_signal(color_picker_draw_items().preset_added, color);
}

// Draws into preset_area, so it must run during that control's draw. It also sizes the area and
// its row to the swatches.
void ColorPicker::_update_presets() {
	swatches_per_row = 10;
	const Size2 swatch = add_preset_button->get_size();
	const int count = presets.size();
	// With 13 presets and swatches of 20 by 20 this is 200 by 40: ten columns, two rows. The tens
	// here must match swatches_per_row; no presets give zero by zero.
	const Size2 minimum(MIN(count * swatch.width, 10 * swatch.width), std::ceil(count / 10.0f) * swatch.height);
	// Compared first, so a redraw with the same swatches leaves the layout alone.
	if (preset_area->get_custom_minimum_size() != minimum) {
		preset_area->set_custom_minimum_size(minimum);
	}
	if (preset_row->get_custom_minimum_size() != minimum) {
		preset_row->set_custom_minimum_size(minimum);
	}
	int i = 0;
	for (const List<Color>::Element *e = presets.front(); e; e = e->next(), i++) {
		// The integer division picks the row: index 12 falls in row 1, column 2, at 40, 20 for
		// swatches of 20. _preset_at repeats this arithmetic and must stay in step with it.
		const Point2 at(int((i % swatches_per_row) * swatch.width), int(std::floor(float(i / swatches_per_row)) * swatch.height));
		preset_area->draw_rect(Rect2(at, swatch), e->get());
	}
	_fit_popup_parent();
}

// The last swatch whose corner lies up and left of p_pos; each reaches as
// far as the whole area, so the pointer right of a short last row still
// finds its last swatch, and 0 when none does.
int ColorPicker::_preset_at(const Vector2 &p_pos) const {
	const Size2 swatch = add_preset_button->get_size();
	const Size2 area = preset_area->get_size();
	int found = 0;
	for (int i = 0; i < presets.size(); i++) {
		const float x = int((i % swatches_per_row) * swatch.width);
		const float y = int(std::floor(float(i / swatches_per_row)) * swatch.height);
		if (x < p_pos.x && p_pos.x < x + area.width && y < p_pos.y && p_pos.y < y + area.height) {
			// Later matches overwrite earlier ones. With 13 swatches of 20 in an area 200 by 40,
			// the point 45, 5 ends on index 2, and 150, 30 on index 12.
			found = i;
		}
	}
	return found;
}

void ColorPicker::_preset_input(const Ref<InputEvent> &p_event) {
	const ColorPickerDrawItems &n = color_picker_draw_items();
	const Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		if (!mb->is_pressed() || presets.empty()) {
			return;
		}
		if (mb->get_button_index() == BUTTON_LEFT) {
			// Choosing a preset works even when presets are disabled, and reports at once, in
			// deferred mode too.
			_set_pick_color(_preset(_preset_at(mb->get_position())), true);
			_update_color(true);
			emit_signal(n.color_changed, color);
		} else if (mb->get_button_index() == BUTTON_RIGHT && presets_enabled) {
			// Copied before the erase, since the signal still needs the colour once its element is
			// gone.
			const Color c = _preset(_preset_at(mb->get_position()));
			erase_preset(c);
			emit_signal(n.preset_removed, c);
			add_preset_button->show();
		}
		return;
	}
	const Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid() && !presets.empty()) {
		const Color c = _preset(_preset_at(mm->get_position()));
		// The alpha digits are included only for a translucent preset.
		preset_area->set_tooltip(vformat(RTR("Color: #%s\nLMB: Set color\nRMB: Remove preset"), c.to_html(c.a < 1)));
	}
}

// Governs adding and removing only; the swatches stay and can still be chosen. Dropping the focus
// mode keeps keyboard navigation off the disabled button.
void ColorPicker::set_presets_enabled(bool p_enabled) {
	presets_enabled = p_enabled;
	add_preset_button->set_disabled(!p_enabled);
	add_preset_button->set_focus_mode(p_enabled ? FOCUS_ALL : FOCUS_NONE);
}

// Hides or shows the whole preset section together; the stored presets are untouched.
void ColorPicker::set_presets_visible(bool p_visible) {
	presets_visible = p_visible;
	preset_separator->set_visible(p_visible);
	preset_row->set_visible(p_visible);
	add_preset_row->set_visible(p_visible);
}
