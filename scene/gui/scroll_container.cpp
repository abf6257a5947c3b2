/*
 * Shows its content children through a clipped window and moves them with two scroll bars that are
 * children too. Input, dragging and script write to the bars; their value_changed leads to
 * _scroll_moved, which copies both values to scroll_position and queues a sort. The sort places
 * the content, measures content_min_size and asks for a redraw, and the draw sizes, shows or hides
 * the bars from that measure. The layout thus works with the bar visibility of the previous draw.
 * The bars are found by instance id, so code that uses one first checks for null.
 */
#include "scene/gui/scroll_container.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "scene/gui/scroll_bar.h"
#include "scene/main/viewport.h"

namespace {

const StringName &bg_name() {
	static const StringName name = "bg";
	return name;
}

const float INERTIA_DECELERATION = 1000; // pixels per second per second
const float VELOCITY_SAMPLE_INTERVAL = 0.1; // seconds without motion before the velocity is sampled again

} // namespace

ScrollContainer::ScrollContainer() {
	static const StringName value_changed = "value_changed";
	static const StringName scroll_moved = "_scroll_moved";
	HScrollBar *h = memnew(HScrollBar);
	h->set_name("_h_scroll");
	add_child(h);
	h->connect(value_changed, this, scroll_moved);
	// The id is kept instead of a pointer: a script can free the bar, and the lookup by id then
	// gives null.
	h_scroll_id = h->get_instance_id();
	VScrollBar *v = memnew(VScrollBar);
	v->set_name("_v_scroll");
	add_child(v);
	v->connect(value_changed, this, scroll_moved);
	v_scroll_id = v->get_instance_id();
	ProjectSettings *ps = ProjectSettings::get_singleton();
	static const char *const deadzone_setting = "gui/common/default_scroll_deadzone";
	// Without the project setting the dead zone is 0, so the first movement along an enabled axis
	// already scrolls.
	deadzone = ps && ps->has_setting(deadzone_setting) ? int(ps->get_setting(deadzone_setting)) : 0;
	// Scrolled children are placed at negative offsets and can be larger than the container;
	// clipping hides what sticks out.
	set_clip_contents(true);
}

HScrollBar *ScrollContainer::get_h_scrollbar() const {
	return Object::cast_to<HScrollBar>(ObjectDB::get_instance(h_scroll_id));
}

VScrollBar *ScrollContainer::get_v_scrollbar() const {
	return Object::cast_to<VScrollBar>(ObjectDB::get_instance(v_scroll_id));
}

bool ScrollContainer::_is_content(Node *p_child) const {
	const Control *c = Object::cast_to<Control>(p_child);
	// The bars are children as well and must not be measured or moved as content; a toplevel
	// Control is not placed by its parent.
	return c && !c->is_set_as_toplevel() && c->get_instance_id() != h_scroll_id && c->get_instance_id() != v_scroll_id;
}

namespace {

// A bar that takes part in the layout: alive, visible in the tree and
// still this container's child.
bool bar_in_layout(const ScrollBar *p_bar, const Node *p_container) {
	return p_bar && p_bar->is_visible_in_tree() && p_bar->get_parent() == p_container;
}

} // namespace

// ---- Layout and drawing --------------------------------------------------------------------

void ScrollContainer::_layout_content() {
	// Measured anew on each sort as the largest minimum per axis, not a sum, since the children
	// lie on top of one another: 150x400 and 180x90 give 180x400.
	content_min_size = Size2();
	const Ref<StyleBox> bg = get_stylebox(bg_name());
	Size2 area = get_size();
	Point2 ofs;
	if (bg.is_valid()) {
		area -= bg->get_minimum_size();
		ofs = bg->get_offset();
	}
	// The bars as the last draw left them.
	const HScrollBar *h = get_h_scrollbar();
	const VScrollBar *v = get_v_scrollbar();
	if (bar_in_layout(h, this)) {
		area.y -= h->get_minimum_size().y;
	}
	// A container of 200x100 without a background and with a vertical bar 12 wide leaves an area
	// of 188x100.
	if (bar_in_layout(v, this)) {
		area.x -= v->get_minimum_size().x;
	}
	const bool bar_shown[2] = { h && h->is_visible_in_tree(), v && v->is_visible_in_tree() };
	const bool enabled[2] = { h_scroll_enabled, v_scroll_enabled };
	for (int i = 0; i < get_child_count(); i++) {
		if (!_is_content(get_child(i))) {
			continue;
		}
		Control *c = Object::cast_to<Control>(get_child(i));
		const Size2 min = c->get_combined_minimum_size();
		content_min_size.x = MAX(content_min_size.x, min.x);
		content_min_size.y = MAX(content_min_size.y, min.y);
		Rect2 r(-scroll_position, min);
		const int flags[2] = { c->get_h_size_flags(), c->get_v_size_flags() };
		for (int axis = 0; axis < 2; axis++) {
			// An axis that does not scroll pins the child and lets it expand.
			const bool expands = (flags[axis] & SIZE_EXPAND) != 0;
			if (!enabled[axis] || (!bar_shown[axis] && expands)) {
				r.position[axis] = 0;
				if (expands) {
					// Grows to the area but not below the child's own minimum, so a child that is
					// too wide is clipped and not squeezed.
					r.size[axis] = MAX(area[axis], min[axis]);
				}
			}
		}
		r.position += ofs;
		fit_child_in_rect(c, r);
	}
	update();
}

// Shows a bar while the content is larger than the area on its axis; its
// page is the area less the other bar when that shows.
void ScrollContainer::_update_bars() {
	HScrollBar *h = get_h_scrollbar();
	VScrollBar *v = get_v_scrollbar();
	const Ref<StyleBox> bg = get_stylebox(bg_name());
	Size2 area = get_size();
	if (bg.is_valid()) {
		area -= bg->get_minimum_size();
	}
	const Size2 hmin = h_scroll_enabled && h ? h->get_combined_minimum_size() : Size2();
	const Size2 vmin = v_scroll_enabled && v ? v->get_combined_minimum_size() : Size2();
	const bool hide_v = !v_scroll_enabled || content_min_size.y <= area.y;
	const bool hide_h = !h_scroll_enabled || content_min_size.x <= area.x;
	if (v) {
		if (hide_v) {
			v->hide();
			// The bar keeps its own value while hidden; it is read back when the bar shows again.
			scroll_position.y = 0;
		} else {
			v->show();
			// With content 400 high in an area 100 high the page is 100, or 88 when a horizontal
			// bar 12 high shows, so the value can run to 300 or 312.
			v->set_max(content_min_size.y);
			v->set_page(hide_h ? area.y : area.y - hmin.y);
			scroll_position.y = v->get_value();
		}
	}
	if (h) {
		if (hide_h) {
			h->hide();
			scroll_position.x = 0;
		} else {
			h->show();
			h->set_max(content_min_size.x);
			h->set_page(hide_v ? area.x : area.x - vmin.x);
			scroll_position.x = h->get_value();
		}
	}
	// No overlap in the corner.
	if (h) {
		// Pulls the end back by the other bar's thickness; with that bar hidden the end returns to
		// the container's edge.
		h->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, hide_v ? 0 : -vmin.x, true);
	}
	if (v) {
		v->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, hide_h ? 0 : -hmin.y, true);
	}
}

void ScrollContainer::_update_scrollbar_position() {
	HScrollBar *h = get_h_scrollbar();
	VScrollBar *v = get_v_scrollbar();
	if (!h || !v) {
		return; // a script freed a bar: there is none to place (it would be a dangling pointer)
	}
	const Size2 hmin = h->get_combined_minimum_size();
	const Size2 vmin = v->get_combined_minimum_size();
	// The horizontal bar spans the bottom edge and the vertical one the right edge, each as thick
	// as its minimum size. _update_bars later trims their ends at the corner.
	h->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_BEGIN, 0, true);
	h->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0, true);
	h->set_anchor_and_margin(MARGIN_TOP, ANCHOR_END, -hmin.y, true);
	h->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, 0, true);
	v->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_END, -vmin.x, true);
	v->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0, true);
	v->set_anchor_and_margin(MARGIN_TOP, ANCHOR_BEGIN, 0, true);
	v->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, 0, true);
	// Above the content, the vertical bar last.
	h->raise();
	v->raise();
}

Size2 ScrollContainer::get_minimum_size() const {
	Size2 min;
	// An axis that scrolls takes nothing from the content.
	for (int i = 0; i < get_child_count(); i++) {
		if (!_is_content(get_child(i))) {
			continue;
		}
		// With vertical scrolling alone, content of 150x400, a visible bar 12 wide and a
		// background minimum of 8x8 give 170x8.
		const Size2 m = Object::cast_to<Control>(get_child(i))->get_combined_minimum_size();
		if (!h_scroll_enabled) {
			min.x = MAX(min.x, m.x);
		}
		if (!v_scroll_enabled) {
			min.y = MAX(min.y, m.y);
		}
	}
	const HScrollBar *h = get_h_scrollbar();
	const VScrollBar *v = get_v_scrollbar();
	if (h && h->is_visible_in_tree()) {
		min.y += h->get_minimum_size().y;
	}
	if (v && v->is_visible_in_tree()) {
		min.x += v->get_minimum_size().x;
	}
	const Ref<StyleBox> bg = get_stylebox(bg_name());
	if (bg.is_valid()) {
		min += bg->get_minimum_size();
	}
	return min;
}

void ScrollContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
		case NOTIFICATION_THEME_CHANGED: {
			static const StringName method = "_update_scrollbar_position";
			// Queued, not called here, because placing the bars reorders the container's children,
			// which should wait until the tree or theme notification has run its course.
			MessageQueue::get_singleton()->push_call(this, method);
		} break;
		case NOTIFICATION_READY: {
			static const StringName focus_changed = "gui_focus_changed";
			static const StringName method = "_ensure_focused_visible";
			// READY can reach a node more than once, and a second identical connection would be an
			// error.
			if (!get_viewport()->is_connected(focus_changed, this, method)) {
				get_viewport()->connect(focus_changed, this, method);
			}
		} break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			_physics_tick();
			break;
		case NOTIFICATION_DRAW: {
			const Ref<StyleBox> bg = get_stylebox(bg_name());
			if (bg.is_valid()) {
				draw_style_box(bg, Rect2(Point2(), get_size()));
			}
			_update_bars();
		} break;
		case NOTIFICATION_SORT_CHILDREN:
			_layout_content();
			break;
		default:
			break;
	}
}

void ScrollContainer::_scroll_moved(float p_ignored) {
	const HScrollBar *h = get_h_scrollbar();
	const VScrollBar *v = get_v_scrollbar();
	// Either bar may have sent the signal and the argument does not say which, so both are read.
	scroll_position = Vector2(h ? h->get_value() : 0, v ? v->get_value() : 0);
	queue_sort();
	update();
}

// ---- Input: wheel, pan and touch-style drags -----------------------------------------------------

void ScrollContainer::_gui_input(const Ref<InputEvent> &p_event) {
	HScrollBar *h = get_h_scrollbar();
	VScrollBar *v = get_v_scrollbar();
	if (!h || !v) {
		return; // a script freed a bar: nothing scrolls (it would be a dangling pointer)
	}
	const double prev_h = h->get_value();
	const double prev_v = v->get_value();
	// Compares with the values on entry, so a change clamped away at an end of the range does not
	// count as movement.
	const auto moved = [&]() { return h->get_value() != prev_h || v->get_value() != prev_v; };
	if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		if (mb->is_pressed()) {
			const double h_step = h->get_page() / 8 * double(mb->get_factor());
			const double v_step = v->get_page() / 8 * double(mb->get_factor());
			// With only the horizontal bar, or with shift, the wheel scrolls sideways.
			const bool sideways = h->is_visible() && (!v->is_visible() || mb->get_shift());
			switch (mb->get_button_index()) {
				case BUTTON_WHEEL_UP:
					if (sideways) {
						h->set_value(h->get_value() - h_step);
					} else if (v->is_visible_in_tree()) {
						v->set_value(v->get_value() - v_step);
					}
					break;
				case BUTTON_WHEEL_DOWN:
					// Down asks the bar's own flag where up asks the tree:
					// a script may turn the wheel down on a hidden container.
					if (sideways) {
						h->set_value(h->get_value() + h_step);
					} else if (v->is_visible()) {
						v->set_value(v->get_value() + v_step);
					}
					break;
				case BUTTON_WHEEL_LEFT:
					if (h->is_visible_in_tree()) {
						h->set_value(h->get_value() - h_step);
					}
					break;
				case BUTTON_WHEEL_RIGHT:
					if (h->is_visible_in_tree()) {
						h->set_value(h->get_value() + h_step);
					}
					break;
				default:
					break;
			}
		}
		// A turn that cannot move the content is left to the parents.
		if (moved()) {
			accept_event();
		}
		// Dragging the content needs a touchscreen interface and the left button; wheel turns and
		// other buttons are finished here.
		if (!OS::get_singleton()->has_touchscreen_ui_hint() || mb->get_button_index() != BUTTON_LEFT) {
			return;
		}
		if (mb->is_pressed()) {
			// A press during a coast closes the old drag first, so a scroll_ended still owed goes
			// out before a new drag can start.
			if (dragging) {
				_cancel_drag();
			}
			drag_velocity = Vector2();
			drag_travel = Vector2();
			drag_travel_sample = Vector2();
			drag_start_scroll = Vector2(h->get_value(), v->get_value());
			dragging = true;
			coasting = false;
			past_deadzone = false;
			time_since_drag_motion = 0;
			set_physics_process_internal(true);
		} else if (dragging) {
			// The velocity is sampled in the physics step, so a press and release between two
			// steps leave it 0 and end the drag without a coast.
			if (drag_velocity == Vector2()) {
				_cancel_drag();
			} else {
				coasting = true;
			}
		}
	}
	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	if (mm && dragging && !coasting) {
		drag_travel -= mm->get_relative();
		const bool scrolls = past_deadzone || (h_scroll_enabled && Math::abs(drag_travel.x) > float(deadzone)) || (v_scroll_enabled && Math::abs(drag_travel.y) > float(deadzone));
		if (scrolls) {
			// With a dead zone of 10 and upward motions of 4, 4 and 5, the third brings the travel
			// to 13. Scrolling starts there with a travel of 5, so the content does not jump by
			// the whole 13.
			if (!past_deadzone) {
				propagate_notification(NOTIFICATION_SCROLL_BEGIN);
				static const StringName scroll_started = "scroll_started";
				emit_signal(scroll_started);
				past_deadzone = true;
				// The travel spent in the dead zone is not applied.
				drag_travel = -mm->get_relative();
			}
			if (h_scroll_enabled) {
				// Set from the start value plus the whole travel, so rounding in the Range does
				// not build up over many motions.
				h->set_value(drag_start_scroll.x + drag_travel.x);
			} else {
				drag_travel.x = 0;
			}
			if (v_scroll_enabled) {
				v->set_value(drag_start_scroll.y + drag_travel.y);
			} else {
				drag_travel.y = 0;
			}
			time_since_drag_motion = 0;
		}
	}
	if (const InputEventPanGesture *pan = Object::cast_to<InputEventPanGesture>(p_event.ptr())) {
		if (h->is_visible_in_tree()) {
			h->set_value(h->get_value() + h->get_page() * pan->get_delta().x / 8);
		}
		if (v->is_visible_in_tree()) {
			v->set_value(v->get_value() + v->get_page() * pan->get_delta().y / 8);
		}
	}
	if (moved()) {
		accept_event();
	}
}

void ScrollContainer::_physics_tick() {
	HScrollBar *h = get_h_scrollbar();
	VScrollBar *v = get_v_scrollbar();
	if (!dragging || !h || !v) {
		return; // no drag, or a bar a script freed (a dangling pointer otherwise)
	}
	const float dt = get_physics_process_delta_time();
	if (!coasting) {
		// Sampled after each scrolling motion, and on every step once the
		// pointer has rested: a resting pointer brings the velocity to 0.
		if (time_since_drag_motion == 0 || time_since_drag_motion > VELOCITY_SAMPLE_INTERVAL) {
			// Travel of 10 pixels over a step of 1/60 second is 600 pixels per second.
			drag_velocity = (drag_travel - drag_travel_sample) / dt;
			drag_travel_sample = drag_travel;
		}
		time_since_drag_motion += dt;
		return;
	}
	Vector2 pos = Vector2(h->get_value(), v->get_value()) + drag_velocity * dt;
	const double limit[2] = { h->get_max() - h->get_page(), v->get_max() - v->get_page() };
	bool stopped[2] = { false, false };
	for (int axis = 0; axis < 2; axis++) {
		if (pos[axis] < 0) {
			pos[axis] = 0;
			stopped[axis] = true;
		}
		if (pos[axis] > limit[axis]) {
			pos[axis] = limit[axis];
			stopped[axis] = true;
		}
	}
	if (h_scroll_enabled) {
		h->set_value(pos.x);
	}
	if (v_scroll_enabled) {
		v->set_value(pos.y);
	}
	// The magnitude is not clamped at 0: a spent component flips its sign
	// and keeps a small size until the drag ends, as stored scenes expect.
	for (int axis = 0; axis < 2; axis++) {
		const float sign = drag_velocity[axis] < 0 ? -1 : 1;
		// Constant braking: from 600 pixels per second a coast lasts about 0.6 seconds unless an
		// end is reached first. At 60 steps a second a spent component of 5 goes to -11.7, then
		// back to 5; its magnitude comes out negative both times, so the axis counts as stopped on
		// each of those steps.
		const float magnitude = Math::abs(drag_velocity[axis]) - INERTIA_DECELERATION * dt;
		if (magnitude < 0) {
			stopped[axis] = true;
		}
		drag_velocity[axis] = sign * magnitude;
	}
	// Both axes must count as stopped in the same step: one that has run out waits for the other.
	// A component that was 0 from the start counts as stopped at once, so a drag along one axis
	// can end.
	if (stopped[0] && stopped[1]) {
		_cancel_drag();
	}
}

void ScrollContainer::_cancel_drag() {
	// The scroll setters also call this with no drag running; it then clears state that is already
	// at rest, and the signal and notification are skipped.
	set_physics_process_internal(false);
	drag_travel_sample = Vector2();
	drag_travel = Vector2();
	drag_start_scroll = Vector2();
	drag_velocity = Vector2();
	coasting = false;
	dragging = false;
	if (past_deadzone) {
		static const StringName scroll_ended = "scroll_ended";
		emit_signal(scroll_ended);
		propagate_notification(NOTIFICATION_SCROLL_END);
		past_deadzone = false;
	}
}

// ---- Script and focus -------------------------------------------------------------------

void ScrollContainer::_ensure_focused_visible(Control *p_control) {
	// Focus changes come from the whole viewport, so a control outside this container is filtered
	// out here.
	if (!follow_focus || !is_a_parent_of(p_control)) {
		return;
	}
	const HScrollBar *h = get_h_scrollbar();
	const VScrollBar *v = get_v_scrollbar();
	const Rect2 view = get_global_rect();
	const Rect2 other = p_control->get_global_rect();
	const float right = v && v->is_visible() ? v->get_size().x : 0;
	const float bottom = h && h->is_visible() ? h->get_size().y : 0;
	// Picks the window top that uncovers the control's top if it lies above, or its bottom, clear
	// of the bar, if it lies below. With the view at 100 and 200 high, a bar 12 high and a control
	// 30 high at 350, MAX(100, 192) - 100 scrolls by 92; a control at 60 gives -40, and one at 150
	// gives 0.
	const float dy = MAX(MIN(other.position.y, view.position.y), other.position.y + other.size.y - view.size.y + bottom);
	const float dx = MAX(MIN(other.position.x, view.position.x), other.position.x + other.size.x - view.size.x + right);
	// The setters end a running drag, even when the shift is 0.
	set_v_scroll(get_v_scroll() + (dy - view.position.y));
	set_h_scroll(get_h_scroll() + (dx - view.position.x));
}

void ScrollContainer::set_h_scroll(int p_pos) {
	if (HScrollBar *h = get_h_scrollbar()) {
		h->set_value(p_pos);
	}
	// Otherwise a coast would carry on from the new position in the next physics step.
	_cancel_drag();
}

int ScrollContainer::get_h_scroll() const {
	const HScrollBar *h = get_h_scrollbar();
	// Cut to a whole number: 12.7 reads as 12.
	return h ? int(h->get_value()) : 0;
}

void ScrollContainer::set_v_scroll(int p_pos) {
	if (VScrollBar *v = get_v_scrollbar()) {
		v->set_value(p_pos);
	}
	_cancel_drag();
}

int ScrollContainer::get_v_scroll() const {
	const VScrollBar *v = get_v_scrollbar();
	return v ? int(v->get_value()) : 0;
}

void ScrollContainer::set_enable_h_scroll(bool p_enable) {
	if (h_scroll_enabled == p_enable) {
		return;
	}
	h_scroll_enabled = p_enable;
	// A scrolling axis leaves the content out of the minimum size, so the switch changes that
	// size. The queued sort then leads to a redraw, which decides again whether the bar shows.
	minimum_size_changed();
	queue_sort();
}

void ScrollContainer::set_enable_v_scroll(bool p_enable) {
	if (v_scroll_enabled == p_enable) {
		return;
	}
	v_scroll_enabled = p_enable;
	minimum_size_changed();
	queue_sort();
}

String ScrollContainer::get_configuration_warning() const {
	String warning = Container::get_configuration_warning();
	int content = 0;
	for (int i = 0; i < get_child_count(); i++) {
		content += _is_content(get_child(i));
	}
	// Not exactly one content child; the run-time keeps this warning's
	// separator and no words.
	if (content != 1 && warning != "") {
		warning += "\n\n";
	}
	return warning;
}

void ScrollContainer::_bind_methods() {
	// The methods named in connect and push_call are looked up by these strings: _scroll_moved,
	// _update_scrollbar_position and _ensure_focused_visible would no longer be reached if their
	// names here and there differed.
	ClassDB::bind_method("_scroll_moved", &ScrollContainer::_scroll_moved);
	ClassDB::bind_method("_gui_input", &ScrollContainer::_gui_input);
	ClassDB::bind_method("set_enable_h_scroll", &ScrollContainer::set_enable_h_scroll);
	ClassDB::bind_method("is_h_scroll_enabled", &ScrollContainer::is_h_scroll_enabled);
	ClassDB::bind_method("set_enable_v_scroll", &ScrollContainer::set_enable_v_scroll);
	ClassDB::bind_method("is_v_scroll_enabled", &ScrollContainer::is_v_scroll_enabled);
	ClassDB::bind_method("_update_scrollbar_position", &ScrollContainer::_update_scrollbar_position);
	ClassDB::bind_method("_ensure_focused_visible", &ScrollContainer::_ensure_focused_visible);
	ClassDB::bind_method("set_h_scroll", &ScrollContainer::set_h_scroll);
	ClassDB::bind_method("get_h_scroll", &ScrollContainer::get_h_scroll);
	ClassDB::bind_method("set_v_scroll", &ScrollContainer::set_v_scroll);
	ClassDB::bind_method("get_v_scroll", &ScrollContainer::get_v_scroll);
	ClassDB::bind_method("set_deadzone", &ScrollContainer::set_deadzone);
	ClassDB::bind_method("get_deadzone", &ScrollContainer::get_deadzone);
	ClassDB::bind_method("set_follow_focus", &ScrollContainer::set_follow_focus);
	ClassDB::bind_method("is_following_focus", &ScrollContainer::is_following_focus);
	ClassDB::bind_method("get_h_scrollbar", &ScrollContainer::get_h_scrollbar);
	ClassDB::bind_method("get_v_scrollbar", &ScrollContainer::get_v_scrollbar);

	ADD_SIGNAL(MethodInfo("scroll_started"));
	ADD_SIGNAL(MethodInfo("scroll_ended"));

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "follow_focus"), "set_follow_focus", "is_following_focus");
	ADD_GROUP("Scroll", "scroll_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scroll_horizontal_enabled"), "set_enable_h_scroll", "is_h_scroll_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "scroll_horizontal"), "set_h_scroll", "get_h_scroll");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scroll_vertical_enabled"), "set_enable_v_scroll", "is_v_scroll_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "scroll_vertical"), "set_v_scroll", "get_v_scroll");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "scroll_deadzone"), "set_deadzone", "get_deadzone");
}
