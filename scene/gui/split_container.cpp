/*
 * Lays out two children along one axis with a strip between them, and lets the pointer move that
 * strip. A press inside the strip records the pointer and offset, motion derives a new offset from
 * them and queues a sort, and the sort notification runs the layout. The layout turns the base
 * position plus the offset into separator_start, which hit testing, the cursor and drawing all
 * read, so these follow the last layout and not a newly set offset. Minimum size and layout share
 * one gap calculation, which keeps the space asked for equal to the space used.
 */
#include "scene/gui/split_container.h"

#include "core/object/class_db.h"
#include "core/os/input_event.h"

#include <cmath>

namespace {

// The local static is built on the first call and reused, so layout, drawing and pointer motion do
// not rebuild the name each time.
const StringName &separation_name() {
	static const StringName name = "separation";
	return name;
}

const StringName &autohide_name() {
	static const StringName name = "autohide";
	return name;
}

const StringName &grabber_name() {
	static const StringName name = "grabber";
	return name;
}

} // namespace

SplitContainer::SplitContainer(bool p_vertical) :
		vertical(p_vertical) {
}

// The index-th visible, non-top-level child control; only 0 and 1 are asked.
Control *SplitContainer::_getch(int p_index) const {
	// Counts only the children that pass the filter, so indexes shift with visibility: with three
	// controls and the first hidden, the second is index 0 and the third index 1.
	int seen = 0;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible_in_tree() || c->is_set_as_toplevel()) {
			continue;
		}
		if (seen == p_index) {
			return c;
		}
		seen++;
	}
	return nullptr;
}

// What layout and minimum size reserve for the strip: the separation or
// the grabber's extent, whichever is larger; nothing when collapsed away.
int SplitContainer::_layout_gap() const {
	if (dragger_visibility == DRAGGER_HIDDEN_COLLAPSED) {
		return 0;
	}
	// DRAGGER_HIDDEN also gets here: it removes the grabber and the interaction but keeps the gap.
	// A separation of 4 with a grabber 10 wide gives 10 in a horizontal split.
	const int sep = get_constant(separation_name());
	const Ref<Texture> g = get_icon(grabber_name());
	// No grabber at all (no fallback icon): no extent to read from a null texture.
	const int extent = g.is_valid() ? (vertical ? g->get_height() : g->get_width()) : 0;
	return MAX(sep, extent);
}

// Whether the strip reacts: two children, not collapsed, dragger visible.
bool SplitContainer::_strip_active() const {
	return !collapsed && _getch(1) && dragger_visibility == DRAGGER_VISIBLE;
}

// Both ends are exclusive: with a start of 100 and a separation of 12, 100 and 112 miss while 101
// and 111 hit. A separation of 0 can never be hit.
bool SplitContainer::_in_strip(float p_pos) const {
	const int sep = get_constant(separation_name());
	return separator_start < p_pos && p_pos < separator_start + sep;
}

void SplitContainer::_resort() {
	const int axis = vertical ? 1 : 0;
	const Size2 size = get_size();
	Control *first = _getch(0);
	Control *second = _getch(1);
	// A lone child fills the container. separator_start and a pending clamp stay as they were
	// until two children are laid out.
	if (!second) {
		if (first) {
			fit_child_in_rect(first, Rect2(Point2(), size));
		}
		return;
	}
	const bool first_expands = ((vertical ? first->get_v_size_flags() : first->get_h_size_flags()) & SIZE_EXPAND) != 0;
	const bool second_expands = ((vertical ? second->get_v_size_flags() : second->get_h_size_flags()) & SIZE_EXPAND) != 0;
	const int gap = _layout_gap();
	const Size2 ms1 = first->get_combined_minimum_size();
	const Size2 ms2 = second->get_combined_minimum_size();
	// The split before the offset is applied. For size 400, gap 12 and ratios 1 and 3, both
	// expanding, it is 0.25 * 400 - 6 = 94. If only the first expands, the second gets just its
	// minimum; otherwise the first does.
	int base;
	if (first_expands && second_expands) {
		const float r1 = first->get_stretch_ratio();
		const float r2 = second->get_stretch_ratio();
		float share = r1 / (r1 + r2);
		// Ratios that add up to 0 leave no share (NaN or infinite), whose
		// conversion to int is undefined and whose sums below overflow:
		// the children split the space in halves.
		if (!std::isfinite(share)) {
			share = 0.5f;
		}
		base = int(share * size[axis] - float(gap / 2));
	} else if (first_expands) {
		base = int(size[axis] - ms2[axis] - gap);
	} else {
		base = int(ms1[axis]);
	}
	separator_start = base;
	if (!collapsed) {
		// The bounds are offsets relative to base, not positions. With size 400, gap 12, base 94
		// and minimums 40 and 60, low is -54 and high is 234, so an offset of 500 is applied as
		// 234 and the strip starts at 328, leaving the second child exactly 60.
		const float low = ms1[axis] - float(base);
		const float high = size[axis] - ms2[axis] - float(gap) - float(base);
		int applied;
		// When the container is smaller than both minimums, the lower bound wins.
		if (low > float(split_offset)) {
			applied = int(low);
		} else if (float(split_offset) > high) {
			applied = int(high);
		} else {
			applied = split_offset;
		}
		separator_start = base + applied;
		// Without a request the stored offset keeps its out-of-range value, so the split can
		// return to it when the container grows. A request made while collapsed waits for the
		// first layout after expanding.
		if (clamp_pending) {
			split_offset = applied;
			clamp_pending = false;
		}
	}
	const int s = separator_start;
	const int e = s + gap;
	if (vertical) {
		fit_child_in_rect(first, Rect2(0, 0, size.x, s));
		fit_child_in_rect(second, Rect2(0, e, size.x, size.y - e));
	} else {
		fit_child_in_rect(first, Rect2(0, 0, s, size.y));
		fit_child_in_rect(second, Rect2(e, 0, size.x - e, size.y));
	}
	// The grabber is drawn from separator_start, so a new layout needs a redraw.
	update();
}

// Adds up along the split axis and takes the larger across it: children of 40x20 and 60x30 with a
// gap of 12, side by side, give 112x30. The gap counts only once a second child exists.
Size2 SplitContainer::get_minimum_size() const {
	const int axis = vertical ? 1 : 0;
	const int gap = _layout_gap();
	int min[2] = { 0, 0 };
	for (int i = 0; i < 2; i++) {
		const Control *c = _getch(i);
		if (!c) {
			break;
		}
		if (i == 1) {
			min[axis] += gap;
		}
		const Size2 ms = c->get_combined_minimum_size();
		min[axis] = int(ms[axis] + min[axis]);
		min[1 - axis] = int(MAX(float(min[1 - axis]), ms[1 - axis]));
	}
	return Size2(min[0], min[1]);
}

Control::CursorShape SplitContainer::get_cursor_shape(const Point2 &p_pos) const {
	const CursorShape split = vertical ? CURSOR_VSPLIT : CURSOR_HSPLIT;
	// Tested before the strip, so the split cursor stays while a drag carries the pointer outside
	// it.
	if (dragging) {
		return split;
	}
	if (!_strip_active()) {
		return Control::get_cursor_shape(p_pos);
	}
	return _in_strip(p_pos[vertical ? 1 : 0]) ? split : Control::get_cursor_shape(p_pos);
}

void SplitContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_SORT_CHILDREN:
			_resort();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			// The hover flag is otherwise updated only by motion events over the control, so
			// leaving has to clear it. It affects drawing only under autohide, hence the
			// conditional redraw.
			mouse_over_grabber = false;
			if (get_constant(autohide_name())) {
				update();
			}
			break;
		case NOTIFICATION_THEME_CHANGED:
			// The separation and the grabber's size come from the theme and feed the minimum size.
			minimum_size_changed();
			break;
		case NOTIFICATION_DRAW: {
			if (!_getch(1) || collapsed || (!dragging && !mouse_over_grabber && get_constant(autohide_name())) || dragger_visibility != DRAGGER_VISIBLE) {
				break;
			}
			const int sep = get_constant(separation_name());
			const Ref<Texture> tex = get_icon(grabber_name());
			if (tex.is_null()) {
				break; // no fallback icon either: a null texture has no size to centre
			}
			const Size2 size = get_size();
			// Centred on the separation along the axis and on the whole container across it. A
			// separation of 12 and a grabber of 8 shift it by 2; a grabber larger than the
			// separation gives a negative shift and overlaps both children.
			const Point2 at = vertical ? Point2(int((size.x - tex->get_width()) * 0.5f), separator_start + (sep - tex->get_height()) / 2) : Point2(separator_start + (sep - tex->get_width()) / 2, int((size.y - tex->get_height()) * 0.5f));
			draw_texture(tex, at);
		} break;
		default:
			break;
	}
}

void SplitContainer::_gui_input(const Ref<InputEvent> &p_event) {
	if (!_strip_active()) {
		return;
	}
	const int axis = vertical ? 1 : 0;
	if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		if (mb->get_button_index() != BUTTON_LEFT) {
			return;
		}
		if (mb->is_pressed()) {
			const float pos = mb->get_position()[axis];
			if (_in_strip(pos)) {
				dragging = true;
				drag_start = int(pos);
				drag_start_offset = split_offset;
			}
		} else {
			dragging = false;
		}
		return;
	}
	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	if (!mm) {
		return;
	}
	const float pos = mm->get_position()[axis];
	const bool inside = _in_strip(pos);
	if (inside != mouse_over_grabber) {
		mouse_over_grabber = inside;
		if (get_constant(autohide_name())) {
			update();
		}
	}
	if (dragging) {
		// The signal carries the unclamped offset; the sort that follows
		// stores the clamped one without another signal.
		clamp_pending = true;
		// Measured from the press, not from the previous motion, so clamping and truncation do not
		// add up over a drag. A press at 100 with offset 20, then the pointer at 135, gives 35 +
		// 20 = 55.
		split_offset = int(pos - float(drag_start) + float(drag_start_offset));
		queue_sort();
		static const StringName dragged = "dragged";
		emit_signal(dragged, split_offset);
	}
}

// Stores the value unclamped and emits no signal; the queued layout limits only what it applies,
// so the getter may return more than the split shows.
void SplitContainer::set_split_offset(int p_offset) {
	if (split_offset == p_offset) {
		return;
	}
	split_offset = p_offset;
	queue_sort();
}

void SplitContainer::clamp_split_offset() {
	clamp_pending = true;
	queue_sort();
}

void SplitContainer::set_collapsed(bool p_collapsed) {
	if (collapsed == p_collapsed) {
		return;
	}
	collapsed = p_collapsed;
	queue_sort();
}

void SplitContainer::set_dragger_visibility(DraggerVisibility p_visibility) {
	dragger_visibility = p_visibility;
	queue_sort();
	update();
}

void SplitContainer::_bind_methods() {
	ClassDB::bind_method("_gui_input", &SplitContainer::_gui_input);
	ClassDB::bind_method("set_split_offset", &SplitContainer::set_split_offset);
	ClassDB::bind_method("get_split_offset", &SplitContainer::get_split_offset);
	ClassDB::bind_method("clamp_split_offset", &SplitContainer::clamp_split_offset);
	ClassDB::bind_method("set_collapsed", &SplitContainer::set_collapsed);
	ClassDB::bind_method("is_collapsed", &SplitContainer::is_collapsed);
	ClassDB::bind_method("set_dragger_visibility", &SplitContainer::set_dragger_visibility);
	ClassDB::bind_method("get_dragger_visibility", &SplitContainer::get_dragger_visibility);
	ADD_SIGNAL(MethodInfo("dragged", PropertyInfo(Variant::INT, "offset")));
	ADD_PROPERTY(PropertyInfo(Variant::INT, "split_offset"), "set_split_offset", "get_split_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collapsed"), "set_collapsed", "is_collapsed");
	// The hint's labels follow the enum's order, since they stand for the values 0, 1 and 2.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "dragger_visibility", PROPERTY_HINT_ENUM, "Visible,Hidden,Hidden & Collapsed"), "set_dragger_visibility", "get_dragger_visibility");
	BIND_CONSTANT(DRAGGER_VISIBLE);
	BIND_CONSTANT(DRAGGER_HIDDEN);
	BIND_CONSTANT(DRAGGER_HIDDEN_COLLAPSED);
}
