/*
 * Keeps a strip free at the right edge of a toggle button and paints the switch icon into it. The
 * constructor and each theme change measure the icon box and reserve its width; the draw
 * notification then picks the icon for the current state and places it in that box. The minimum
 * size combines Button's own with the same box, through a helper shared with CheckBox.
 */
#include "scene/gui/check_button.h"

#include "scene/gui/check_button_shared.h"

namespace {

struct CheckButtonItems {
	StringName on = "on";
	StringName off = "off";
	StringName on_disabled = "on_disabled";
	StringName off_disabled = "off_disabled";
	StringName normal = "normal";
	StringName check_vadjust = "check_vadjust";
	StringName hseparation = "hseparation";
};

const CheckButtonItems &check_button_items() {
	static const CheckButtonItems names;
	return names;
}

} // namespace

// With a base of 60x20, a 40x24 icon, a separation of 4 and vertical margins of 3 + 3, a button
// with text needs 60 + 40 + 4 = 104 by max(20, 24 + 6) = 30.
Size2 check_button_shared::minimum_size(const Button *p_button, const Size2 &p_base, const Size2 &p_icon) {
	const CheckButtonItems &n = check_button_items();
	Size2 size = p_base;
	size.width += p_icon.width;
	if (!p_button->get_text().empty()) {
		size.width += p_button->get_constant(n.hseparation);
	}
	const Ref<StyleBox> normal = p_button->get_stylebox(n.normal);
	const float margins = normal.is_valid() ? normal->get_margin(MARGIN_TOP) + normal->get_margin(MARGIN_BOTTOM) : 0;
	size.height = MAX(size.height, p_icon.height + margins);
	return size;
}

CheckButton::CheckButton() {
	set_toggle_mode(true);
	set_text_align(ALIGN_LEFT);
	set_reserved_margin(MARGIN_RIGHT, get_icon_size().width);
}

// Both the pressed and the unpressed icon are measured, so toggling leaves the layout alone even
// where the two differ in size.
Size2 CheckButton::get_icon_size() const {
	const CheckButtonItems &n = check_button_items();
	if (is_disabled()) {
		const StringName names[] = { n.on_disabled, n.off_disabled };
		return check_button_shared::icon_box(this, names);
	}
	const StringName names[] = { n.on, n.off };
	return check_button_shared::icon_box(this, names);
}

Size2 CheckButton::get_minimum_size() const {
	return check_button_shared::minimum_size(this, Button::get_minimum_size(), get_icon_size());
}

void CheckButton::_notification(int p_what) {
	if (p_what == NOTIFICATION_THEME_CHANGED) {
		set_reserved_margin(MARGIN_RIGHT, get_icon_size().width);
		return;
	}
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	const CheckButtonItems &n = check_button_items();
	const StringName &name = is_disabled() ? (is_pressed() ? n.on_disabled : n.off_disabled) : (is_pressed() ? n.on : n.off);
	const Ref<Texture> mark = get_icon(name);
	if (mark.is_null()) {
		return;
	}
	const Ref<StyleBox> normal = get_stylebox(n.normal);
	const Size2 box = get_icon_size();
	const Size2 size = get_size();
	Point2 at;
	// The common box, not the mark's own size, sets the corner, so both icons start at the same
	// point: width 200, box 40 and right margin 4 give x = 156.
	at.x = size.width - (box.width + (normal.is_valid() ? normal->get_margin(MARGIN_RIGHT) : 0));
	at.y = (size.height - box.height) / 2 + get_constant(n.check_vadjust);
	mark->draw(get_canvas_item(), at);
}
