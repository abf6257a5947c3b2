// Control layout: anchors and margins give the edges against the parent's
// anchorable rect, synchronously in every setter; the combined minimum size
// is cached and its changes climb the control chain one deferred update per
// control per flush; size flags and the stretch ratio are hints that only
// the parent container reads.

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/script_language.h"
#include "scene/gui/control.h"

#include <cmath>
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"

namespace {

// The anchor value each edge (left, top, right, bottom) takes per preset;
// it also picks the margin formula of set_margins_preset.
const float preset_anchors[16][4] = {
	{ 0, 0, 0, 0 }, // PRESET_TOP_LEFT
	{ 1, 0, 1, 0 }, // PRESET_TOP_RIGHT
	{ 0, 1, 0, 1 }, // PRESET_BOTTOM_LEFT
	{ 1, 1, 1, 1 }, // PRESET_BOTTOM_RIGHT
	{ 0, 0.5, 0, 0.5 }, // PRESET_CENTER_LEFT
	{ 0.5, 0, 0.5, 0 }, // PRESET_CENTER_TOP
	{ 1, 0.5, 1, 0.5 }, // PRESET_CENTER_RIGHT
	{ 0.5, 1, 0.5, 1 }, // PRESET_CENTER_BOTTOM
	{ 0.5, 0.5, 0.5, 0.5 }, // PRESET_CENTER
	{ 0, 0, 0, 1 }, // PRESET_LEFT_WIDE
	{ 0, 0, 1, 0 }, // PRESET_TOP_WIDE
	{ 1, 0, 1, 1 }, // PRESET_RIGHT_WIDE
	{ 0, 1, 1, 1 }, // PRESET_BOTTOM_WIDE
	{ 0.5, 0, 0.5, 1 }, // PRESET_VCENTER_WIDE
	{ 0, 0.5, 1, 0.5 }, // PRESET_HCENTER_WIDE
	{ 0, 0, 1, 1 }, // PRESET_WIDE
};

// Left and right run along x, top and bottom along y.
inline bool horizontal(int p_margin) {
	return p_margin == MARGIN_LEFT || p_margin == MARGIN_RIGHT;
}

inline float along(const Size2 &p_size, int p_margin) {
	return horizontal(p_margin) ? p_size.x : p_size.y;
}

inline bool differs(const Vector2 &p_a, const Vector2 &p_b) {
	return p_a.x != p_b.x || p_a.y != p_b.y; // a NaN counts as a change
}

// For a worked-out minimum size a NaN (from a NaN rect_min_size) is the same
// value as the NaN before it: counted as a change, each update would queue
// and tell the next one, until the deferred-call queue is full.
inline bool component_changed(real_t p_a, real_t p_b) {
	return p_a != p_b && !(std::isnan(p_a) && std::isnan(p_b));
}

inline bool minimum_changed(const Vector2 &p_a, const Vector2 &p_b) {
	return component_changed(p_a.x, p_b.x) || component_changed(p_a.y, p_b.y);
}

} // namespace

// ---- The rect -------------------------------------------------------------------------

Rect2 Control::_get_parent_anchorable_rect() const {
	if (!is_inside_tree()) {
		return Rect2();
	}
	if (layout_parent_item) {
		return layout_parent_item->get_anchorable_rect();
	}
	return get_viewport()->get_visible_rect();
}

Size2 Control::get_parent_area_size() const {
	return _get_parent_anchorable_rect().size;
}

namespace {

// The rect p_margins and p_anchors give in a parent area of p_parent,
// grown to p_min by the grow directions. Inlined into the fits and
// relayouts that run it for every child of every sort: out of line, its
// results go through memory and are read straight back.
QV_FORCE_INLINE void layout_rect(const float p_anchors[4], Control::GrowDirection p_grow_h, Control::GrowDirection p_grow_v, const float p_margins[4], const Size2 &p_parent, const Size2 &p_min, Point2 &r_pos, Size2 &r_size) {
	float edge[4];
	for (int i = 0; i < 4; i++) {
		edge[i] = p_margins[i] + p_anchors[i] * along(p_parent, i);
	}
	r_pos = Point2(edge[MARGIN_LEFT], edge[MARGIN_TOP]);
	r_size = Size2(edge[MARGIN_RIGHT] - edge[MARGIN_LEFT], edge[MARGIN_BOTTOM] - edge[MARGIN_TOP]);
	// Too small: grow away from the edge the direction keeps; the anchors
	// and margins keep their values.
	const Control::GrowDirection grow[2] = { p_grow_h, p_grow_v };
	for (int axis = 0; axis < 2; axis++) {
		if (p_min[axis] > r_size[axis]) {
			if (grow[axis] == Control::GROW_DIRECTION_BEGIN) {
				r_pos[axis] += r_size[axis] - p_min[axis];
			} else if (grow[axis] == Control::GROW_DIRECTION_BOTH) {
				r_pos[axis] += 0.5 * double(r_size[axis] - p_min[axis]);
			}
			r_size[axis] = p_min[axis];
		}
	}
}

} // namespace

bool Control::_take_rect(const Point2 &p_pos, const Size2 &p_size) {
	const bool pos_changed = differs(p_pos, rect_position);
	const bool size_changed = differs(p_size, rect_size);
	rect_position = p_pos;
	rect_size = p_size;
	if (!is_inside_tree()) {
		return false;
	}
	if (size_changed) {
		notification(NOTIFICATION_RESIZED);
		item_rect_changed(true);
		_notify_transform();
	} else if (pos_changed) {
		item_rect_changed(false);
		_notify_transform();
		// A redraw ahead sends the transform; sent now as well, it would go
		// twice. A script may answer the redraw itself, so a scripted
		// control sends it now.
		if (!_redraw_ahead() || get_script_instance()) {
			_update_canvas_item_transform();
		}
	}
	return size_changed || pos_changed;
}

void Control::_size_changed() {
	const Size2 parent = _get_parent_anchorable_rect().size;
	// Asked before the edges and grow directions are read: a script's
	// minimum size may change them.
	const Size2 min = get_combined_minimum_size();
	Point2 pos;
	Size2 size;
	layout_rect(anchor, grow_horizontal, grow_vertical, margin, parent, min, pos, size);
	_take_rect(pos, size);
}

// The steps of a fit are a layout at the current edges, set_position and
// set_size. Only a listener told of a change can alter the parent's area
// or the minimum size, so both are read once and again only after a step
// that told of one: the rects, margins and what listeners see are those of
// the separate steps.
void Control::_fit_at_begin_anchors(const Rect2 &p_rect) {
	Size2 parent = _get_parent_anchorable_rect().size;
	Size2 min = get_combined_minimum_size();
	Point2 pos;
	Size2 size;
	layout_rect(anchor, grow_horizontal, grow_vertical, margin, parent, min, pos, size);
	bool told = _take_rect(pos, size);
	update();
	for (int step = 0; step < 2; step++) {
		if (told && !is_inside_tree()) {
			// A listener took it out: the setters alone run from here.
			if (step == 0) {
				set_position(p_rect.position);
			}
			set_size(p_rect.size);
			return;
		}
		if (told) {
			parent = _get_parent_anchorable_rect().size;
			min = get_combined_minimum_size();
		}
		// set_position keeps the size, set_size the position and grows to
		// the minimum.
		const Rect2 r = step == 0 ? Rect2(p_rect.position, rect_size) : Rect2(rect_position, Size2(MAX(min.x, p_rect.size.x), MAX(min.y, p_rect.size.y)));
		_margins_for(r, parent, anchor, margin);
		layout_rect(anchor, grow_horizontal, grow_vertical, margin, parent, min, pos, size);
		told = _take_rect(pos, size);
	}
}

// ---- Anchors and margins ------------------------------------------------------------------

void Control::set_anchor(Margin p_margin, float p_anchor, bool p_keep_margin, bool p_push_opposite_anchor) {
	ERR_FAIL_INDEX((int)p_margin, 4);
	const float range = along(_get_parent_anchorable_rect().size, p_margin);
	const int opposite = (p_margin + 2) % 4;
	const float old_pos = margin[p_margin] + anchor[p_margin] * range;
	const float old_opposite_pos = margin[opposite] + anchor[opposite] * range;
	anchor[p_margin] = p_anchor;
	const bool begins = p_margin == MARGIN_LEFT || p_margin == MARGIN_TOP;
	if ((begins && anchor[p_margin] > anchor[opposite]) || (!begins && anchor[p_margin] < anchor[opposite])) {
		if (p_push_opposite_anchor) {
			anchor[opposite] = anchor[p_margin];
		} else {
			anchor[p_margin] = anchor[opposite];
		}
	}
	if (!p_keep_margin) {
		// The edges stay where they were.
		margin[p_margin] = old_pos - anchor[p_margin] * range;
		if (p_push_opposite_anchor) {
			margin[opposite] = old_opposite_pos - anchor[opposite] * range;
		}
	}
	if (is_inside_tree()) {
		_size_changed();
	}
	update();
}

// The property setter: scenes load the anchors before the margins, so the
// margins are left alone and a crossed opposite anchor is pushed.
void Control::_set_anchor(Margin p_margin, float p_anchor) {
	set_anchor(p_margin, p_anchor, true, true);
}

float Control::get_anchor(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0);
	return anchor[p_margin];
}

void Control::set_margin(Margin p_margin, float p_value) {
	ERR_FAIL_INDEX((int)p_margin, 4);
	margin[p_margin] = p_value;
	_size_changed();
}

float Control::get_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0);
	return margin[p_margin];
}

void Control::set_anchor_and_margin(Margin p_margin, float p_anchor, float p_pos, bool p_push_opposite_anchor) {
	set_anchor(p_margin, p_anchor, false, p_push_opposite_anchor);
	set_margin(p_margin, p_pos);
}

void Control::set_begin(const Point2 &p_point) {
	margin[MARGIN_LEFT] = p_point.x;
	margin[MARGIN_TOP] = p_point.y;
	_size_changed();
}

void Control::set_end(const Point2 &p_point) {
	margin[MARGIN_RIGHT] = p_point.x;
	margin[MARGIN_BOTTOM] = p_point.y;
	_size_changed();
}

void Control::set_h_grow_direction(GrowDirection p_direction) {
	ERR_FAIL_INDEX((int)p_direction, 3);
	grow_horizontal = p_direction;
	_size_changed();
}

void Control::set_v_grow_direction(GrowDirection p_direction) {
	ERR_FAIL_INDEX((int)p_direction, 3);
	grow_vertical = p_direction;
	_size_changed();
}

// ---- Position and size ----------------------------------------------------------------------

void Control::_margins_for(const Rect2 &p_rect, const Size2 &p_parent, const float p_anchors[4], float r_margins[4]) {
	r_margins[MARGIN_LEFT] = p_rect.position.x - p_anchors[MARGIN_LEFT] * p_parent.x;
	r_margins[MARGIN_TOP] = p_rect.position.y - p_anchors[MARGIN_TOP] * p_parent.y;
	r_margins[MARGIN_RIGHT] = p_rect.position.x + p_rect.size.x - p_anchors[MARGIN_RIGHT] * p_parent.x;
	r_margins[MARGIN_BOTTOM] = p_rect.position.y + p_rect.size.y - p_anchors[MARGIN_BOTTOM] * p_parent.y;
}

void Control::_compute_margins(const Rect2 &p_rect, const float p_anchors[4], float r_margins[4]) const {
	_margins_for(p_rect, _get_parent_anchorable_rect().size, p_anchors, r_margins);
}

void Control::_compute_anchors(const Rect2 &p_rect, const float p_margins[4], float r_anchors[4]) const {
	const Size2 parent = _get_parent_anchorable_rect().size;
	ERR_FAIL_COND(parent.x == 0.0);
	ERR_FAIL_COND(parent.y == 0.0);
	r_anchors[MARGIN_LEFT] = (p_rect.position.x - p_margins[MARGIN_LEFT]) / parent.x;
	r_anchors[MARGIN_TOP] = (p_rect.position.y - p_margins[MARGIN_TOP]) / parent.y;
	r_anchors[MARGIN_RIGHT] = (p_rect.position.x + p_rect.size.x - p_margins[MARGIN_RIGHT]) / parent.x;
	r_anchors[MARGIN_BOTTOM] = (p_rect.position.y + p_rect.size.y - p_margins[MARGIN_BOTTOM]) / parent.y;
}

// Keeping the margins moves the anchors instead; either way the layout
// runs, also after a refused anchor computation.
void Control::_set_rect_keeping(const Rect2 &p_rect, bool p_keep_margins) {
	if (p_keep_margins) {
		_compute_anchors(p_rect, margin, anchor);
	} else {
		_compute_margins(p_rect, anchor, margin);
	}
	_size_changed();
}

void Control::set_position(const Point2 &p_point, bool p_keep_margins) {
	_set_rect_keeping(Rect2(p_point, rect_size), p_keep_margins);
}

void Control::set_size(const Size2 &p_size, bool p_keep_margins) {
	const Size2 min = get_combined_minimum_size();
	const Size2 size(MAX(min.x, p_size.x), MAX(min.y, p_size.y));
	_set_rect_keeping(Rect2(rect_position, size), p_keep_margins);
}

void Control::set_global_position(const Point2 &p_point, bool p_keep_margins) {
	Point2 local = p_point;
	if (layout_parent_item) {
		const Transform2D parent = layout_parent_item->get_global_transform();
		// A parent scaled to nothing has no inverse: refused, not divided by zero.
		ERR_FAIL_COND_MSG(parent.basis_determinant() == 0, "The parent item's transform has no inverse.");
		local = parent.affine_inverse().xform(p_point);
	}
	_set_rect_keeping(Rect2(local, rect_size), p_keep_margins);
}

// ---- Presets ----------------------------------------------------------------------------

void Control::set_anchors_preset(LayoutPreset p_preset, bool p_keep_margins) {
	ERR_FAIL_INDEX((int)p_preset, 16);
	for (int i = 0; i < 4; i++) {
		set_anchor(Margin(i), preset_anchors[p_preset][i], p_keep_margins, true);
	}
}

void Control::set_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode, int p_margin) {
	ERR_FAIL_INDEX((int)p_preset, 16);
	ERR_FAIL_INDEX((int)p_resize_mode, 4);
	// The own minimum size: the custom one is applied by the layout after.
	const Size2 min = get_minimum_size();
	Size2 size = rect_size;
	if (p_resize_mode == PRESET_MODE_MINSIZE || p_resize_mode == PRESET_MODE_KEEP_HEIGHT) {
		size.x = min.x;
	}
	if (p_resize_mode == PRESET_MODE_MINSIZE || p_resize_mode == PRESET_MODE_KEEP_WIDTH) {
		size.y = min.y;
	}
	const Rect2 parent = _get_parent_anchorable_rect();
	for (int i = 0; i < 4; i++) {
		const bool h = horizontal(i);
		const double from = h ? parent.position.x : parent.position.y;
		const double range = h ? parent.size.x : parent.size.y;
		const float length = h ? size.x : size.y;
		const float half = length / 2;
		const double a = anchor[i];
		const bool begin_edge = i == MARGIN_LEFT || i == MARGIN_TOP;
		const float kind = preset_anchors[p_preset][i];
		double value;
		if (kind == 0) {
			value = from + range * (0 - a) + (begin_edge ? 0.0 : double(length)) + p_margin;
		} else if (kind == 1) {
			value = from + range * (1 - a) - (begin_edge ? double(length) : 0.0) - p_margin;
		} else {
			value = from + range * (0.5 - a) + (begin_edge ? -double(half) : double(half));
		}
		margin[i] = float(value);
	}
	_size_changed();
}

void Control::set_anchors_and_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode, int p_margin) {
	set_anchors_preset(p_preset, true);
	set_margins_preset(p_preset, p_resize_mode, p_margin);
}

// ---- Rotation, scale, pivot: the transform only -------------------------------------------------

void Control::set_rotation(float p_radians) {
	rotation = p_radians;
	update();
	_notify_transform();
}

void Control::set_rotation_degrees(float p_degrees) {
	set_rotation(double(p_degrees) * Math_PI / 180.0);
}

float Control::get_rotation_degrees() const {
	return double(rotation) * 180.0 / Math_PI;
}

void Control::set_scale(const Vector2 &p_scale) {
	// A zero scale has no inverse; input and focus need one.
	rect_scale = Vector2(p_scale.x == 0 ? 0.00001f : p_scale.x, p_scale.y == 0 ? 0.00001f : p_scale.y);
	update();
	_notify_transform();
}

void Control::set_pivot_offset(const Vector2 &p_pivot) {
	rect_pivot_offset = p_pivot;
	update();
	_notify_transform();
}

// ---- Minimum size ---------------------------------------------------------------------------

Size2 Control::get_minimum_size() const {
	ScriptInstance *si = get_script_instance();
	if (si) {
		Variant::CallError ce;
		const Variant s = si->call(SceneStringNames::get_singleton()->_get_minimum_size, nullptr, 0, ce);
		if (ce.error == Variant::CallError::CALL_OK) {
			return s;
		}
	}
	return Size2();
}

Size2 Control::get_combined_minimum_size() const {
	if (cached_minimum_size_valid) {
		return cached_minimum_size;
	}
	Size2 min = get_minimum_size();
	min.x = MAX(min.x, rect_min_size.x);
	min.y = MAX(min.y, rect_min_size.y);
	const Size2 old = cached_minimum_size;
	cached_minimum_size = min;
	cached_minimum_size_valid = true;
	if (minimum_changed(min, old)) {
		const_cast<Control *>(this)->minimum_size_changed();
	}
	return min;
}

void Control::minimum_size_changed() {
	if (!is_inside_tree() || minimum_size_propagation_blocked) {
		return;
	}
	// Up the chain to the first cache already invalid, never above a
	// top-level control.
	for (Control *c = this; c && c->cached_minimum_size_valid; c = c->parent_control) {
		c->cached_minimum_size_valid = false;
		if (c->is_set_as_toplevel()) {
			break;
		}
	}
	if (!is_visible_in_tree() || minimum_size_update_queued) {
		return;
	}
	static const MessageQueue::Callback queued = { &Control::_run_queued_minimum_size, "_update_minimum_size" };
	minimum_size_update_queued = true;
	// A full queue reports the lost call; the flag is cleared so that a later
	// change can try again instead of this control never updating.
	if (MessageQueue::get_singleton()->push_callback(get_instance_id(), &queued) != OK) {
		minimum_size_update_queued = false;
	}
}

// What the deferred call by name would run; a script may define the method.
void Control::_run_queued_minimum_size(Object *p_control) {
	Control *c = static_cast<Control *>(p_control);
	if (c->get_script_instance()) {
		static const StringName method = "_update_minimum_size";
		Variant::CallError ce;
		c->call(method, nullptr, 0, ce);
		return;
	}
	c->_update_minimum_size();
}

void Control::_update_minimum_size() {
	minimum_size_update_queued = false;
	if (!is_inside_tree()) {
		return;
	}
	const Size2 min = get_combined_minimum_size();
	if (min.x > rect_size.x || min.y > rect_size.y) {
		_size_changed();
	}
	if (minimum_changed(min, reported_minimum_size)) {
		reported_minimum_size = min;
		emit_signal(SceneStringNames::get_singleton()->minimum_size_changed);
	}
}

void Control::set_custom_minimum_size(const Size2 &p_size) {
	if (p_size == rect_min_size) {
		return;
	}
	rect_min_size = p_size;
	minimum_size_changed();
}

void Control::set_h_size_flags(int p_flags) {
	if (size_flags_horizontal == p_flags) {
		return;
	}
	size_flags_horizontal = p_flags;
	emit_signal(SceneStringNames::get_singleton()->size_flags_changed);
}

void Control::set_v_size_flags(int p_flags) {
	if (size_flags_vertical == p_flags) {
		return;
	}
	size_flags_vertical = p_flags;
	emit_signal(SceneStringNames::get_singleton()->size_flags_changed);
}

void Control::set_stretch_ratio(float p_ratio) {
	if (size_flags_stretch_ratio == p_ratio) {
		return;
	}
	size_flags_stretch_ratio = p_ratio;
	emit_signal(SceneStringNames::get_singleton()->size_flags_changed);
}
