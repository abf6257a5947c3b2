/*
 * Turns pointer, wheel and action input into changes of the range's value, and paints the track,
 * fill, ticks and grabber from the ratio read back from it. No grabber position is stored: drawing
 * and dragging both work from the free travel, the control's length less the grabber's, over which
 * the ratio runs from 0 to 1. A left press records a pointer position and a ratio, and motion is
 * measured from that pair until a release, a visibility change or leaving the tree ends the drag.
 */
#include "scene/gui/slider.h"

#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "scene/gui/theme_item_sizes.h"

#include <cmath>

namespace {

struct SliderItems {
	StringName slider = "slider";
	StringName grabber_area = "grabber_area";
	StringName grabber_area_highlight = "grabber_area_highlight";
	StringName grabber = "grabber";
	StringName grabber_highlight = "grabber_highlight";
	StringName grabber_disabled = "grabber_disabled";
	StringName tick = "tick";
	StringName ui_left = "ui_left";
	StringName ui_right = "ui_right";
	StringName ui_up = "ui_up";
	StringName ui_down = "ui_down";
	StringName ui_home = "ui_home";
	StringName ui_end = "ui_end";
};

// The names are built on the first call, not at program load, and then shared by every slider.
// _action keeps pointers into them, which stay good because the object is static.
const SliderItems &slider_items() {
	static const SliderItems names;
	return names;
}

// The track's thickness: its style's minimum plus centre size across the
// axis, truncated.
int slider_track_thickness(const Ref<StyleBox> &p_track, Orientation p_orientation) {
	const Size2 s = ThemeItemSizes::style_min(p_track) + ThemeItemSizes::style_center(p_track);
	return int(p_orientation == VERTICAL ? s.width : s.height);
}

} // namespace

Slider::Slider(Orientation p_orientation) :
		orientation(p_orientation) {
	set_focus_mode(FOCUS_ALL);
}

HSlider::HSlider() :
		Slider(HORIZONTAL) {
	// With no size flag set across the track, the slider asks neither to fill nor to expand there.
	set_v_size_flags(0);
}

VSlider::VSlider() :
		Slider(VERTICAL) {
	set_h_size_flags(0);
}

void Slider::set_ticks(int p_count) {
	ticks = p_count;
	update();
}

void Slider::set_ticks_on_borders(bool p_enable) {
	ticks_on_borders = p_enable;
	update();
}

void Slider::set_editable(bool p_editable) {
	editable = p_editable;
	update();
}

Size2 Slider::get_minimum_size() const {
	const Ref<StyleBox> track = get_stylebox(slider_items().slider);
	const Size2 t = ThemeItemSizes::style_min(track) + ThemeItemSizes::style_center(track);
	const int ss_w = int(t.width);
	const int ss_h = int(t.height);
	const Size2 g = ThemeItemSizes::texture_size(get_icon(slider_items().grabber));
	if (orientation == HORIZONTAL) {
		// Across the track the thicker of track and grabber counts: a 4 pixel track with a 16
		// pixel grabber asks for 16. Along it only the track's own minimum counts, so the control
		// can end up shorter than its grabber, and code that divides by the travel must allow for
		// zero or less.
		return Size2(ss_w, MAX(ss_h, int(g.height)));
	}
	return Size2(MAX(ss_w, int(g.width)), ss_h);
}

// ---- Drawing --------------------------------------------------------------------------

void Slider::_draw() {
	const SliderItems &n = slider_items();
	const RID ci = get_canvas_item();
	const int w = int(get_size().width);
	const int h = int(get_size().height);
	const bool highlighted = _is_highlighted();
	const Ref<StyleBox> track = get_stylebox(n.slider);
	const Ref<StyleBox> fill = get_stylebox(highlighted ? n.grabber_area_highlight : n.grabber_area);
	// Not being editable wins over the highlight here, while the fill above still follows the
	// highlight alone.
	const Ref<Texture> grabber = get_icon(!editable ? n.grabber_disabled : (highlighted ? n.grabber_highlight : n.grabber));
	const Ref<Texture> tick = get_icon(n.tick);
	const Size2 g = ThemeItemSizes::texture_size(grabber);
	const float gw = g.width;
	const float gh = g.height;
	const Size2 tick_size = ThemeItemSizes::texture_size(tick);
	const int tw = int(tick_size.width);
	const int th = int(tick_size.height);
	const Color white(1, 1, 1, 1);
	double ratio = get_as_ratio();
	// A ratio that is not a number would reach the int conversions below, which C++ leaves
	// undefined, so it is drawn as 0.
	if (std::isnan(ratio)) {
		ratio = 0;
	}
	const int k = slider_track_thickness(track, orientation);
	auto draw_box = [ci](const Ref<StyleBox> &p_box, const Rect2 &p_rect) {
		if (p_box.is_valid()) {
			p_box->draw(ci, p_rect);
		}
	};
	auto draw_icon = [ci, white](const Ref<Texture> &p_icon, const Point2 &p_at) {
		if (p_icon.is_valid()) {
			p_icon->draw(ci, p_at, white);
		}
	};
	// Ticks lie under the grabber's centre at ratios i / (ticks - 1); the
	// border ones only when asked.
	auto draw_ticks = [&](float p_travel, int p_offset, auto p_position) {
		// Leaving here also keeps a count of 1 from dividing by zero in the loop.
		if (ticks <= 1) {
			return;
		}
		for (int i = 0; i < ticks; i++) {
			if (!ticks_on_borders && (i == 0 || i == ticks - 1)) {
				continue;
			}
			// Example: width 116, grabber 16, tick icon 4 wide and 5 ticks give a travel of 100
			// and an offset of 6. Tick 1 is drawn at 25 + 6 = 31, so its centre is at 33, where
			// the grabber's centre lies at ratio 0.25.
			draw_icon(tick, p_position(int(i * p_travel / (ticks - 1) + p_offset)));
		}
	};
	if (orientation == VERTICAL) {
		const float a = h - gh;
		draw_box(track, Rect2(w / 2 - k / 2, 0, k, h));
		// The ratio grows upward while y grows downward, so positions are taken from the bottom.
		// With height 116, grabber 16 and ratio 0.25, the fill starts at 116 - 25 - 8 = 83 and is
		// 33 high, reaching the bottom edge; the grabber's top is at 75 and its centre at 83.
		draw_box(fill, Rect2((w - k) / 2, int(h - a * ratio - gh * 0.5), k, int(a * ratio + gh * 0.5)));
		draw_ticks(a, int(gh * 0.5 - th / 2), [&](int p_along) { return Point2((w - k) / 2, p_along); });
		draw_icon(grabber, Point2(int(w / 2 - gw * 0.5), int(h - ratio * a - gh)));
	} else {
		const float a = w - gw;
		const int y0 = (h - k) / 2;
		// Each call paints over the ones before it, so the order puts the grabber on top of ticks,
		// fill and track.
		draw_box(track, Rect2(0, y0, w, k));
		draw_box(fill, Rect2(0, y0, int(a * ratio + gw * 0.5), k));
		draw_ticks(a, int(gw * 0.5 - tw / 2), [&](int p_along) { return Point2(p_along, y0); });
		draw_icon(grabber, Point2(int(ratio * a), int(h / 2 - gh * 0.5)));
	}
}

// ---- Input ----------------------------------------------------------------------------

void Slider::_mouse_button(const Ref<InputEvent> &p_event) {
	const InputEventMouseButton *mb = static_cast<const InputEventMouseButton *>(p_event.ptr());
	const SliderItems &n = slider_items();
	if (mb->get_button_index() == BUTTON_LEFT) {
		if (!mb->is_pressed()) {
			grab_active = false;
			return;
		}
		const Size2 g = ThemeItemSizes::texture_size(get_icon(_is_highlighted() ? n.grabber_highlight : n.grabber));
		const int axis = orientation == VERTICAL ? 1 : 0;
		grab_pos = int(mb->get_position()[axis]);
		// The grabber's centre jumps to the pointer. On a slider exactly as
		// long as its grabber a press at its centre is 0 / 0: no ratio, and
		// the value stays rather than becoming not a number.
		const double along = (grab_pos - g[axis] * 0.5) / (double(get_size()[axis]) - g[axis]);
		// Example: width 116, grabber 16, press at 58 gives (58 - 8) / 100 = 0.5. A vertical
		// slider takes the complement, since its ratio 1 is at the top. When the call returns
		// false, the handler ends without touching the slider again, and no drag begins.
		if (!std::isnan(along) && !_set_as_ratio_kept(orientation == VERTICAL ? 1 - along : along)) {
			return;
		}
		grab_active = true;
		// Read back instead of reusing the computed ratio, so the drag starts from the value the
		// range really holds after the press.
		grab_ratio = get_as_ratio();
		return;
	}
	// Wheel turns arrive as button events; taking only the pressed ones keeps a release from
	// adding a second step.
	if (!scrollable || !mb->is_pressed()) {
		return;
	}
	if (mb->get_button_index() == BUTTON_WHEEL_UP) {
		set_value(get_value() + get_step());
	} else if (mb->get_button_index() == BUTTON_WHEEL_DOWN) {
		set_value(get_value() - get_step());
	}
}

void Slider::_grab_motion(const Ref<InputEvent> &p_event) {
	if (!grab_active) {
		return;
	}
	const InputEventMouseMotion *mm = static_cast<const InputEventMouseMotion *>(p_event.ptr());
	const Size2 g = ThemeItemSizes::texture_size(get_icon(slider_items().grabber));
	float motion;
	float travel;
	if (orientation == VERTICAL) {
		// Negated so that moving the pointer up, toward smaller y, raises the value.
		motion = -(mm->get_position().y - grab_pos);
		travel = float(int(get_size().height)) - g.height;
	} else {
		motion = mm->get_position().x - grab_pos;
		travel = float(int(get_size().width)) - g.width;
	}
	if (travel <= 0) {
		return;
	}
	// The whole distance since the press is added to the ratio held then, not to the current one,
	// so rounding to steps does not pile up over many motions. With travel 100 and a press at 58
	// holding 0.5, a pointer at 83 gives 0.75, and back at 58 it gives 0.5 again.
	set_as_ratio(grab_ratio + motion / travel);
}

void Slider::_action(const Ref<InputEvent> &p_event) {
	const SliderItems &n = slider_items();
	struct Step {
		const StringName *action;
		Orientation only_on;
		int direction;
	};
	// Up raises a vertical slider: its values grow upward.
	const Step steps[] = { { &n.ui_left, HORIZONTAL, -1 }, { &n.ui_right, HORIZONTAL, 1 }, { &n.ui_up, VERTICAL, 1 }, { &n.ui_down, VERTICAL, -1 } };
	for (const Step &s : steps) {
		if (p_event->is_action_pressed(*s.action, true)) {
			// An action of the other axis is left unaccepted, so the slider does not claim it:
			// ui_left does nothing on a vertical slider.
			if (orientation != s.only_on) {
				return;
			}
			if (_set_value_kept(get_value() + s.direction * get_step())) {
				accept_event();
			}
			return;
		}
	}
	if (p_event->is_action(n.ui_home) && p_event->is_pressed()) {
		if (_set_value_kept(get_min())) {
			accept_event();
		}
	} else if (p_event->is_action(n.ui_end) && p_event->is_pressed()) {
		if (_set_value_kept(get_max())) {
			accept_event();
		}
	}
}

void Slider::_gui_input(const Ref<InputEvent> &p_event) {
	// A script may hand the control a null event; every step below reads it.
	if (!editable || p_event.is_null()) {
		return;
	}
	// The type tests here are what make the unchecked static_cast in the two mouse handlers valid;
	// call those only with an event of the matching type.
	if (Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		_mouse_button(p_event);
	} else if (Object::cast_to<InputEventMouseMotion>(p_event.ptr())) {
		_grab_motion(p_event);
	} else {
		_action(p_event);
	}
}

void Slider::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW:
			_draw();
			break;
		case NOTIFICATION_MOUSE_ENTER:
			mouse_inside = true;
			update();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			mouse_inside = false;
			update();
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
		case NOTIFICATION_EXIT_TREE:
			// The drag and the hover are dropped at once instead of waiting for a release or a
			// mouse exit, so a slider that is shown again does not follow the pointer from an old
			// press.
			mouse_inside = false;
			grab_active = false;
			break;
		case NOTIFICATION_THEME_CHANGED:
			// Both the minimum size and the look come from theme items, so a new theme needs a new
			// layout as well as a redraw.
			minimum_size_changed();
			update();
			break;
		default:
			break;
	}
}

void Slider::_bind_methods() {
	ClassDB::bind_method("_gui_input", &Slider::_gui_input);
	ClassDB::bind_method("set_ticks", &Slider::set_ticks);
	ClassDB::bind_method("get_ticks", &Slider::get_ticks);
	ClassDB::bind_method("get_ticks_on_borders", &Slider::get_ticks_on_borders);
	ClassDB::bind_method("set_ticks_on_borders", &Slider::set_ticks_on_borders);
	ClassDB::bind_method("set_editable", &Slider::set_editable);
	ClassDB::bind_method("is_editable", &Slider::is_editable);
	ClassDB::bind_method("set_scrollable", &Slider::set_scrollable);
	ClassDB::bind_method("is_scrollable", &Slider::is_scrollable);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editable"), "set_editable", "is_editable");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scrollable"), "set_scrollable", "is_scrollable");
	// The range is a hint on the property; set_ticks itself stores whatever count it is given.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "tick_count", PROPERTY_HINT_RANGE, "0,4096,1"), "set_ticks", "get_ticks");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "ticks_on_borders"), "set_ticks_on_borders", "get_ticks_on_borders");
}
