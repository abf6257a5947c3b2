/*
 * Shows a control as a modal window and reports the start and end of each showing. The public
 * popup calls work out a rectangle and hand it to _popup, which announces, shows, places, pulls
 * the popup into the viewport, moves the focus and marks the showing as active. That mark decides
 * whether a later hide or removal from the tree is reported. Two subclasses add a drawn panel, and
 * one of them also lays out its children.
 */
#include "scene/gui/popup.h"

#include "core/object/class_db.h"

Popup::Popup() {
	set_as_toplevel(true);
	hide();
}

void Popup::_end_showing() {
	// Cleared before anyone is told, so a handler that hides or removes the popup again cannot end
	// the same showing twice.
	popup_active = false;
	notification(NOTIFICATION_POPUP_HIDE);
	emit_signal("popup_hide");
}

void Popup::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			if (is_visible()) {
				hide(); // stored visible: it was never shown, so nothing is reported
			}
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			// Hiding an ancestor ends the showing too, while a hide with no showing active, as in
			// the constructor, reports nothing.
			if (popup_active && !is_visible_in_tree()) {
				_end_showing();
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			// Removal from the tree also ends a showing; if a hide has already done so, the mark
			// is clear and nothing is repeated.
			if (popup_active) {
				_end_showing();
			}
			break;
		default:
			break;
	}
}

void Popup::_popup(const Rect2 &p_bounds, bool p_centered) {
	emit_signal("about_to_show");
	// Outside the tree, or when the popup is no window of its viewport,
	// show_modal reports the refusal and leaves the popup hidden. The rest
	// runs all the same, so "about_to_show" is always followed by the
	// post-popup notification; that showing ends once the popup, in the
	// tree, is hidden or leaves it.
	show_modal(exclusive);
	// A rectangle with a zero or negative side is ignored, and the popup keeps its present size
	// and position.
	if (p_bounds.size.x > 0 && p_bounds.size.y > 0) {
		set_size(p_bounds.size);
		Point2 pos = p_bounds.position;
		const Size2 got = get_size();
		// The size can come out different from the one asked for, and the position was worked out
		// for the latter. Asking for 100 and getting 140 moves the popup 20 further left, so it
		// stays centred.
		if (p_centered && got != p_bounds.size) {
			pos.x -= Math::floor((got.x - p_bounds.size.x) * 0.5);
			pos.y -= Math::floor((got.y - p_bounds.size.y) * 0.5);
		}
		set_position(pos);
	}
	_fix_size();
	if (Control *focus = find_next_valid_focus()) {
		focus->grab_focus();
	}
	_post_popup();
	notification(NOTIFICATION_POST_POPUP);
	popup_active = true;
}

void Popup::popup(const Rect2 &p_bounds) {
	_popup(p_bounds, false);
}

void Popup::popup_centered(const Size2 &p_size) {
	const Size2 vp = get_viewport_rect().size;
	// A zero size stands for the popup's current size.
	const Size2 s = p_size == Size2() ? get_size() : p_size;
	const Point2 pos(Math::floor((vp.x - s.x) * 0.5), Math::floor((vp.y - s.y) * 0.5));
	_popup(Rect2(pos, s), true);
}

// Takes a share of the viewport on both axes: 0.75 of 1024 by 600 gives 768 by 450, placed at
// (128, 75).
void Popup::popup_centered_ratio(float p_ratio) {
	const Size2 vp = get_viewport_rect().size;
	const Size2 s(Math::floor(vp.x * p_ratio), Math::floor(vp.y * p_ratio));
	const Point2 pos(Math::floor((vp.x - s.x) * 0.5), Math::floor((vp.y - s.y) * 0.5));
	_popup(Rect2(pos, s), true);
}

void Popup::popup_centered_minsize(const Size2 &p_minsize) {
	// The custom minimum stays set after the popup closes and so affects later showings too.
	set_custom_minimum_size(p_minsize);
	_fix_size();
	popup_centered();
}

// Limits each axis by itself: with a viewport 1000 wide and a ratio of 0.75, a wanted width of 800
// becomes 750, while 500 stays. A zero size stays zero, so popup_centered takes the current size
// without this limit.
void Popup::popup_centered_clamped(const Size2 &p_size, float p_fallback_ratio) {
	const Size2 vp = get_viewport_rect().size;
	popup_centered(Size2(MIN(vp.x * p_fallback_ratio, p_size.x), MIN(vp.y * p_fallback_ratio, p_size.y)));
}

void Popup::_fix_size() {
	Point2 p = get_global_position();
	const Size2 s = get_size() * get_scale();
	const Point2 origin = get_viewport_transform().get_origin();
	const Size2 limit = get_viewport_rect().size - origin;
	// The far edge is handled first and the near edge last, so a popup too big for the viewport
	// keeps its top left corner in view. With a limit of 600, a popup of 200 at 500 moves to 400;
	// one of 700 would land at -100 and is set to 0.
	for (int axis = 0; axis < 2; axis++) {
		if (p[axis] + s[axis] > limit[axis]) {
			p[axis] = limit[axis] - s[axis];
		}
		if (p[axis] < 0) {
			p[axis] = 0;
		}
	}
	if (p != get_position()) {
		set_global_position(p);
	}
}

// Sizes the popup to its most demanding visible child on each axis; with no visible child it asks
// for a zero size.
void Popup::set_as_minsize() {
	Size2 total;
	for (int i = 0; i < get_child_count(); i++) {
		const Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible()) {
			continue;
		}
		Size2 m = c->get_combined_minimum_size();
		m.x += c->get_margin(MARGIN_LEFT) * (1 - c->get_anchor(MARGIN_LEFT)) + c->get_margin(MARGIN_RIGHT) * c->get_anchor(MARGIN_RIGHT);
		m.y += c->get_margin(MARGIN_TOP) * (1 - c->get_anchor(MARGIN_TOP)) + c->get_margin(MARGIN_BOTTOM) * c->get_anchor(MARGIN_BOTTOM);
		total.x = MAX(total.x, m.x);
		total.y = MAX(total.y, m.y);
	}
	set_size(total);
}

String Popup::get_configuration_warning() const {
	String warning = Control::get_configuration_warning();
	if (is_visible_in_tree() && !warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

void Popup::_bind_methods() {
	using C = Popup;
	ClassDB::bind_method("set_as_minsize", &C::set_as_minsize);
	ClassDB::bind_method("popup_centered", &C::popup_centered, Size2());
	ClassDB::bind_method("popup_centered_ratio", &C::popup_centered_ratio, 0.75);
	ClassDB::bind_method("popup_centered_minsize", &C::popup_centered_minsize, Size2());
	ClassDB::bind_method("popup_centered_clamped", &C::popup_centered_clamped, Size2(), 0.75);
	ClassDB::bind_method("popup", &C::popup, Rect2());
	ClassDB::bind_method("set_exclusive", &C::set_exclusive);
	ClassDB::bind_method("is_exclusive", &C::is_exclusive);
	ADD_GROUP("Popup", "popup_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "popup_exclusive"), "set_exclusive", "is_exclusive");
	ADD_SIGNAL(MethodInfo("about_to_show"));
	ADD_SIGNAL(MethodInfo("popup_hide"));
	BIND_CONSTANT(NOTIFICATION_POST_POPUP);
	BIND_CONSTANT(NOTIFICATION_POPUP_HIDE);
}

// ---- PopupPanel and PopupDialog -------------------------------------------------------------

namespace {

// The children a panel popup lays out: every control child that is not top level, hidden ones too.
Control *panel_laid_out(Node *p_node) {
	Control *c = Object::cast_to<Control>(p_node);
	return c && !c->is_set_as_toplevel() ? c : nullptr;
}

} // namespace

Size2 PopupPanel::get_minimum_size() const {
	const Ref<StyleBox> box = get_stylebox("panel");
	Size2 ms;
	for (int i = 0; i < get_child_count(); i++) {
		if (const Control *c = panel_laid_out(get_child(i))) {
			const Size2 m = c->get_combined_minimum_size();
			// Width and height can come from different children: 100 by 20 and 40 by 60 need 100
			// by 60, to which the box's margins are added.
			ms.x = MAX(ms.x, m.x);
			ms.y = MAX(ms.y, m.y);
		}
	}
	return box.is_valid() ? ms + box->get_minimum_size() : ms;
}

// The counterpart of get_minimum_size: the room added there for the box is taken off here, and the
// children share the rest, one over the other.
void PopupPanel::_update_child_rects() {
	const Ref<StyleBox> box = get_stylebox("panel");
	Point2 pos;
	Size2 size = get_size();
	if (box.is_valid()) {
		pos = box->get_offset();
		size -= box->get_minimum_size();
	}
	for (int i = 0; i < get_child_count(); i++) {
		if (Control *c = panel_laid_out(get_child(i))) {
			c->set_position(pos);
			c->set_size(size);
		}
	}
}

void PopupPanel::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW:
			draw_style_box(get_stylebox("panel"), Rect2(Point2(), get_size()));
			break;
		// Ready places the children even if the popup's size does not change after they arrive.
		case NOTIFICATION_READY:
		case NOTIFICATION_RESIZED:
			_update_child_rects();
			break;
		default:
			break;
	}
}

// Draws the panel only; unlike PopupPanel, it leaves its children where they are.
void PopupDialog::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW) {
		draw_style_box(get_stylebox("panel"), Rect2(Point2(), get_size()));
	}
}
