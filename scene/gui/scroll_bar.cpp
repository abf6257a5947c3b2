/*
 * Draws a one-axis scroll bar and turns pointer, wheel, key and drag-node input into changes of
 * the Range value. Input changes that value, and drawing derives the grabber's place from its
 * ratio and from the same geometry methods that hit testing uses. Smooth page moves and flings run
 * in internal physics steps, switched on when one starts and off when it ends. A value_changed
 * handler may free the bar, so code that uses members after a change goes through _set_value_kept
 * and returns on false.
 */
#include "scene/gui/scroll_bar.h"

#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "scene/gui/theme_item_sizes.h"
#include "scene/scene_string_names.h"

namespace {

using ThemeItemSizes::style_center;
using ThemeItemSizes::style_min;
using ThemeItemSizes::texture_size;

struct ScrollBarItems {
	StringName scroll = "scroll";
	StringName scroll_focus = "scroll_focus";
	StringName grabber = "grabber";
	StringName grabber_highlight = "grabber_highlight";
	StringName grabber_pressed = "grabber_pressed";
	StringName increment = "increment";
	StringName increment_highlight = "increment_highlight";
	StringName decrement = "decrement";
	StringName decrement_highlight = "decrement_highlight";
};

const ScrollBarItems &scroll_bar_items() {
	static const ScrollBarItems names;
	return names;
}

const double SMOOTH_SCROLL_SPEED = 500; // value units per second
const float FLING_DECELERATION = 1000; // value units per second per second
// Between samples the last speed is kept, so a release shortly after the last motion still flings.
const double SPEED_SAMPLE_INTERVAL = 0.1; // seconds without motion before the speed is sampled again

} // namespace

ScrollBar::ScrollBar(Orientation p_orientation) :
		orientation(p_orientation) {
	// A step of 0 leaves values unrounded. It also means the arrows and keys add 0 until
	// custom_step or the Range step is set to something else.
	set_step(0);
}

ScrollBar::~ScrollBar() {
}

HScrollBar::HScrollBar() :
		ScrollBar(HORIZONTAL) {
	// With neither fill nor expand set, a parent container gives the bar its minimum height
	// instead of stretching it.
	set_v_size_flags(0);
}

VScrollBar::VScrollBar() :
		ScrollBar(VERTICAL) {
	set_h_size_flags(0);
}

// ---- Geometry -------------------------------------------------------------------------

double ScrollBar::_arrow_length(const StringName &p_icon) const {
	const Size2 s = texture_size(get_icon(p_icon));
	return orientation == VERTICAL ? s.y : s.x;
}

double ScrollBar::get_grabber_min_size() const {
	const Ref<StyleBox> grabber = get_stylebox(scroll_bar_items().grabber);
	const Size2 min = style_min(grabber) + style_center(grabber);
	return orientation == VERTICAL ? min.y : min.x;
}

// How far the grabber's start can travel; negative on a bar too short for
// its parts.
double ScrollBar::get_area_size() const {
	if (orientation != VERTICAL && orientation != HORIZONTAL) {
		return 0;
	}
	const int axis = orientation == VERTICAL ? 1 : 0;
	double area = get_size()[axis];
	area -= style_min(get_stylebox(scroll_bar_items().scroll))[axis];
	area -= _arrow_length(scroll_bar_items().increment);
	area -= _arrow_length(scroll_bar_items().decrement);
	area -= get_grabber_min_size();
	return area;
}

// The page's share of the range, applied to the travel area, on top of the smallest length. With
// range 100, page 25 and area 200 that is 50 plus the minimum. The value stops at max - page, so a
// linear ratio ends at 0.75, and a grabber that starts at 150 then ends exactly at the far side of
// the track.
double ScrollBar::get_grabber_size() const {
	const float range = get_max() - get_min();
	// An empty range would divide by zero below, so the grabber gets no length at all, not even
	// the minimum.
	if (range <= 0) {
		return 0;
	}
	const float page = get_page() > 0 ? float(get_page()) : 0.0f;
	const float fraction = page / range;
	return double(fraction) * get_area_size() + get_grabber_min_size();
}

Size2 ScrollBar::get_minimum_size() const {
	const Size2 inc = texture_size(get_icon(scroll_bar_items().increment));
	const Size2 dec = texture_size(get_icon(scroll_bar_items().decrement));
	const Ref<StyleBox> bg = get_stylebox(scroll_bar_items().scroll);
	const Size2 bg_min = style_min(bg);
	const Size2 bg_center = style_center(bg);
	Size2 min;
	// Only the increment arrow counts across the axis.
	if (orientation == VERTICAL) {
		min.x = MAX(inc.x, bg_min.x + bg_center.x);
		// Along the axis these are the parts get_area_size subtracts, so at the minimum size the
		// travel is 0.
		min.y = inc.y + dec.y + bg_min.y;
		min.y = double(min.y) + get_grabber_min_size();
	} else if (orientation == HORIZONTAL) {
		min.y = MAX(inc.y, bg_center.y + bg_min.y);
		min.x = inc.x + dec.x + bg_min.x;
		min.x = double(min.x) + get_grabber_min_size();
	}
	return min;
}

// ---- Drawing ------------------------------------------------------------------------------

void ScrollBar::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW: {
			const ScrollBarItems &n = scroll_bar_items();
			const RID ci = get_canvas_item();
			const Ref<Texture> decr = get_icon(highlight == HIGHLIGHT_DECREMENT ? n.decrement_highlight : n.decrement);
			const Ref<Texture> incr = get_icon(highlight == HIGHLIGHT_INCREMENT ? n.increment_highlight : n.increment);
			const Ref<StyleBox> bg = get_stylebox(has_focus() ? n.scroll_focus : n.scroll);
			// A drag outranks hovering, so the grabber keeps its pressed look while the pointer
			// strays off the bar.
			const Ref<StyleBox> grabber = get_stylebox(drag_active ? n.grabber_pressed : (highlight == HIGHLIGHT_TRACK ? n.grabber_highlight : n.grabber));
			const int axis = orientation == VERTICAL ? 1 : 0;
			const Color white(1, 1, 1, 1);
			if (decr.is_valid()) {
				decr->draw(ci, Point2(), white);
			}
			Point2 ofs;
			ofs[axis] += texture_size(decr)[axis];
			Size2 area = get_size();
			area[axis] -= int(texture_size(incr)[axis]) + int(texture_size(decr)[axis]);
			if (bg.is_valid()) {
				bg->draw(ci, Rect2(ofs, area));
			}
			ofs[axis] += area[axis];
			if (incr.is_valid()) {
				incr->draw(ci, ofs, white);
			}
			Rect2 grab;
			grab.size = get_size();
			grab.size[axis] = get_grabber_size();
			const float margin = bg.is_valid() ? bg->get_margin(axis ? MARGIN_TOP : MARGIN_LEFT) : 0;
			// Share of the travel, then the arrow and the background's leading margin: area 200,
			// ratio 0.25, an arrow of 16 and a margin of 4 put the grabber at 50 + 16 + 4 = 70.
			grab.position[axis] = get_area_size() * get_as_ratio() + texture_size(decr)[axis] + double(margin);
			if (grabber.is_valid()) {
				grabber->draw(ci, grab);
			}
		} break;
		case NOTIFICATION_MOUSE_EXIT:
			highlight = HIGHLIGHT_NONE;
			update();
			break;
		case NOTIFICATION_ENTER_TREE:
			_connect_drag_node();
			break;
		case NOTIFICATION_EXIT_TREE:
			_disconnect_drag_node();
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			_physics_tick();
			break;
		default:
			break;
	}
}

// ---- Input ------------------------------------------------------------------------------

// False when a value_changed handler freed the bar.
bool ScrollBar::_page_scroll(double p_delta, bool p_before) {
	// A second click during a smooth move counts from the pending target, not from the value on
	// its way there: with value 0 and page 20, two quick clicks aim for 40 even if the bar has
	// only reached 8.
	const double base = smooth_scroll_running ? scroll_target : get_value();
	scroll_target = base + (p_before ? -p_delta : p_delta);
	// Held within min and max - page, so that the physics step moves toward a value the Range can
	// hold.
	scroll_target = scroll_target < get_min() ? get_min() : MIN(scroll_target, get_max() - get_page());
	if (smooth_scroll_enabled) {
		smooth_scroll_running = true;
		set_physics_process_internal(true);
		return true;
	}
	return _set_value_kept(scroll_target);
}

void ScrollBar::_gui_input(const Ref<InputEvent> &p_event) {
	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	if (!mm || drag_active) {
		static const StringName scrolling = "scrolling";
		emit_signal(scrolling);
	}
	// A script may hand the bar a null event, which is no motion (it is
	// told as scrolling above); every step below reads it.
	ERR_FAIL_COND(p_event.is_null());
	const int axis = orientation == VERTICAL ? 1 : 0;
	const double step = custom_step >= 0 ? double(custom_step) : get_step();
	if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		accept_event();
		if (mb->get_button_index() == BUTTON_WHEEL_DOWN && mb->is_pressed()) {
			if (!_set_value_kept(get_value() + get_page() * 0.25)) {
				return;
			}
			accept_event();
		}
		if (mb->get_button_index() == BUTTON_WHEEL_UP && mb->is_pressed()) {
			if (!_set_value_kept(get_value() - get_page() * 0.25)) {
				return;
			}
			accept_event();
		}
		if (mb->get_button_index() != BUTTON_LEFT) {
			return;
		}
		if (!mb->is_pressed()) {
			drag_active = false;
			update();
		} else {
			double pos = mb->get_position()[axis];
			const double decr = _arrow_length(scroll_bar_items().decrement);
			const double incr = _arrow_length(scroll_bar_items().increment);
			const double grabber_ofs = get_area_size() * get_as_ratio();
			const double grabber_size = get_grabber_size();
			const double total = get_size()[axis];
			if (pos < decr) {
				set_value(get_value() - step);
				return;
			}
			if (pos > total - incr) {
				set_value(get_value() + step);
				return;
			}
			pos -= decr;
			if (pos < grabber_ofs) {
				_page_scroll(get_page(), true);
				return;
			}
			pos -= grabber_ofs;
			if (pos < grabber_size) {
				drag_active = true;
				// Adding grabber_ofs back gives the pointer's place on the track, the same origin
				// that the motion code gets from pos - decr.
				drag_grab_offset = pos + grabber_ofs;
				drag_grab_ratio = get_as_ratio();
				update();
			} else if (!_page_scroll(get_page(), false)) {
				return;
			}
		}
	}
	if (mm) {
		accept_event();
		const double pos = mm->get_position()[axis];
		const double decr = _arrow_length(scroll_bar_items().decrement);
		if (drag_active) {
			// The ratio is worked out from the press, not from the previous motion, so rounding
			// does not add up. With area 200, a press at 60 with ratio 0.25 and the pointer now at
			// 100 give 0.25 + 40 / 200 = 0.45.
			set_as_ratio(double(drag_grab_ratio) + ((pos - decr) - double(drag_grab_offset)) / get_area_size());
		} else {
			const double incr = _arrow_length(scroll_bar_items().increment);
			const double total = get_size()[axis];
			const HighlightState h = pos < decr ? HIGHLIGHT_DECREMENT : (pos > total - incr ? HIGHLIGHT_INCREMENT : HIGHLIGHT_TRACK);
			if (h != highlight) {
				highlight = h;
				update();
			}
		}
	}
	// Releases stop here, so a key does not act again when it is let go.
	if (!p_event->is_pressed()) {
		return;
	}
	// Not accepted: the focus navigation may still use them.
	static const StringName ui_left = "ui_left", ui_right = "ui_right", ui_up = "ui_up", ui_down = "ui_down", ui_home = "ui_home", ui_end = "ui_end";
	struct Step {
		const StringName *action;
		int only_on; // an Orientation, or -1 for both
		int direction; // -1, +1, or 0 for the bounds below
	};
	const Step steps[] = { { &ui_left, HORIZONTAL, -1 }, { &ui_right, HORIZONTAL, 1 }, { &ui_up, VERTICAL, -1 }, { &ui_down, VERTICAL, 1 } };
	for (const Step &s : steps) {
		if (p_event->is_action(*s.action)) {
			if (orientation == s.only_on) {
				set_value(get_value() + s.direction * step);
			}
			return;
		}
	}
	if (p_event->is_action(ui_home)) {
		set_value(get_min());
	} else if (p_event->is_action(ui_end)) {
		set_value(get_max());
	}
}

// ---- Smooth page scroll and the drag node's fling ----------------------------------------------

void ScrollBar::_physics_tick() {
	const double delta = get_physics_process_delta_time();
	if (smooth_scroll_running) {
		// This also ends a move whose target already equals the value, before the division by dist
		// below could meet 0.
		if (get_value() == scroll_target) {
			smooth_scroll_running = false;
			set_physics_process_internal(false);
			return;
		}
		const double d = scroll_target - get_value();
		const double dist = Math::sqrt(d * d);
		// d / dist is the direction, +1 or -1. At 60 steps a second a move is about 8.3 units, so
		// a distance of 20 takes two such steps and a third that lands on the target instead of
		// overshooting.
		const double vel = (d / dist) * SMOOTH_SCROLL_SPEED * delta;
		if (Math::abs(vel) >= dist) {
			if (!_set_value_kept(scroll_target)) {
				return;
			}
			smooth_scroll_running = false;
			set_physics_process_internal(false);
		} else {
			set_value(get_value() + vel);
		}
		return;
	}
	if (!touch_dragging) {
		return;
	}
	if (!touch_decelerating) {
		// Zero means a motion came since the last step. With 6 units moved in a step of 1/60
		// second the speed is 360 per second. It is kept while the pointer is briefly still; after
		// the interval, new samples of an unchanged offset bring it to 0.
		if (time_since_motion == 0 || double(time_since_motion) > SPEED_SAMPLE_INTERVAL) {
			fling_speed = (drag_offset - last_sampled_offset) / float(delta);
			last_sampled_offset = drag_offset;
		}
		time_since_motion += delta;
		return;
	}
	const int axis = orientation == VERTICAL ? 1 : 0;
	float pos = float(get_value()) + fling_speed[axis] * float(delta);
	bool turn_off = false;
	// The lower bound is 0, not the minimum: the Range clamp holds there.
	if (pos < 0) {
		pos = 0;
		turn_off = true;
	}
	if (pos > get_max() - get_page()) {
		pos = get_max() - get_page();
		turn_off = true;
	}
	if (!_set_value_kept(pos)) {
		return;
	}
	const float sign = fling_speed[axis] < 0 ? -1 : 1;
	// Linear braking: 360 units per second run out after about 0.36 seconds. A negative magnitude
	// means the speed was used up within this step, which ends the fling.
	const float magnitude = Math::abs(fling_speed[axis]) - FLING_DECELERATION * float(delta);
	fling_speed[axis] = sign * magnitude;
	if (magnitude < 0) {
		turn_off = true;
	}
	if (turn_off) {
		set_physics_process_internal(false);
		touch_dragging = false;
		touch_decelerating = false;
	}
}

// ---- The drag node ------------------------------------------------------------------------

void ScrollBar::_connect_drag_node() {
	// The path is resolved on entering the tree and when a new path is set, not on use. A path to
	// something other than a Control leaves drag_node null and drag-node scrolling off.
	Node *n = get_node_or_null(drag_node_path);
	drag_node = Object::cast_to<Control>(n);
	if (!drag_node) {
		return;
	}
	static const StringName input_method = "_drag_node_input";
	static const StringName exit_method = "_drag_node_exit";
	drag_node->connect(SceneStringNames::get_singleton()->gui_input, this, input_method);
	// Tied to tree_exiting, so drag_node does not outlast the node's stay in the tree.
	drag_node->connect(SceneStringNames::get_singleton()->tree_exiting, this, exit_method, Vector<Variant>(), CONNECT_ONESHOT);
}

void ScrollBar::_disconnect_drag_node() {
	if (!drag_node) {
		return;
	}
	static const StringName input_method = "_drag_node_input";
	static const StringName exit_method = "_drag_node_exit";
	drag_node->disconnect(SceneStringNames::get_singleton()->gui_input, this, input_method);
	drag_node->disconnect(SceneStringNames::get_singleton()->tree_exiting, this, exit_method);
	drag_node = nullptr;
}

void ScrollBar::set_drag_node(const NodePath &p_path) {
	if (is_inside_tree()) {
		_disconnect_drag_node();
	}
	// Outside the tree nothing is connected; the stored path is resolved on the next tree entry.
	drag_node = nullptr;
	drag_node_path = p_path;
	if (is_inside_tree()) {
		_connect_drag_node();
	}
}

// The drag node leaves first; its one-shot connection is already gone.
void ScrollBar::_drag_node_exit() {
	if (!drag_node) {
		return;
	}
	static const StringName input_method = "_drag_node_input";
	drag_node->disconnect(SceneStringNames::get_singleton()->gui_input, this, input_method);
	drag_node = nullptr;
}

void ScrollBar::_drag_node_input(const Ref<InputEvent> &p_event) {
	if (!drag_node_enabled) {
		return;
	}
	const int axis = orientation == VERTICAL ? 1 : 0;
	if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		if (mb->get_button_index() != BUTTON_LEFT) {
			return;
		}
		if (mb->is_pressed()) {
			fling_speed = Vector2();
			drag_offset = Vector2();
			last_sampled_offset = Vector2();
			drag_start_value = Vector2();
			drag_start_value[axis] = get_value();
			// Without a touchscreen interface the press leaves touch_dragging false, and the
			// motions and release that follow do nothing.
			touch_dragging = OS::get_singleton()->has_touchscreen_ui_hint();
			touch_decelerating = false;
			time_since_motion = 0;
			if (touch_dragging) {
				set_physics_process_internal(true);
			}
		} else if (touch_dragging) {
			// No speed means the pointer rested before the release, or no physics step sampled it,
			// so there is nothing to fling.
			if (fling_speed == Vector2()) {
				touch_dragging = false;
				touch_decelerating = false;
				set_physics_process_internal(false);
			} else {
				touch_decelerating = true;
			}
		}
		return;
	}
	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	if (mm && touch_dragging && !touch_decelerating) {
		drag_offset -= mm->get_relative();
		// Start value plus total offset: from value 10, content dragged up by 30 gives 40. The
		// member write that follows needs the bar to be still alive.
		if (_set_value_kept(drag_start_value[axis] + drag_offset[axis])) {
			time_since_motion = 0;
		}
	}
}

void ScrollBar::_bind_methods() {
	ClassDB::bind_method("_gui_input", &ScrollBar::_gui_input);
	ClassDB::bind_method("set_custom_step", &ScrollBar::set_custom_step);
	ClassDB::bind_method("get_custom_step", &ScrollBar::get_custom_step);
	ClassDB::bind_method("_drag_node_input", &ScrollBar::_drag_node_input);
	ClassDB::bind_method("_drag_node_exit", &ScrollBar::_drag_node_exit);
	ADD_SIGNAL(MethodInfo("scrolling"));
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "custom_step", PROPERTY_HINT_RANGE, "-1,4096"), "set_custom_step", "get_custom_step");
}
