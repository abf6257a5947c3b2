/*
 * Draws the check or radio mark and reserves the room for it. The mark's width goes into Button's
 * left reserved margin, at construction and again on a theme change, and Button's text layout
 * starts after it.
 */
#include "scene/gui/check_box.h"

#include "scene/gui/button_group.h"
#include "scene/gui/check_button_shared.h"

namespace {

struct CheckBoxItems {
	StringName checked = "checked";
	StringName unchecked = "unchecked";
	StringName radio_checked = "radio_checked";
	StringName radio_unchecked = "radio_unchecked";
	StringName normal = "normal";
	StringName check_vadjust = "check_vadjust";
};

const CheckBoxItems &check_box_items() {
	static const CheckBoxItems names;
	return names;
}

} // namespace

CheckBox::CheckBox() {
	set_toggle_mode(true);
	set_text_align(ALIGN_LEFT);
	set_reserved_margin(MARGIN_LEFT, get_icon_size().width);
}

// Asks with the four names whatever the state, so toggling or joining a group does not change the
// names measured.
Size2 CheckBox::get_icon_size() const {
	const CheckBoxItems &n = check_box_items();
	const StringName names[] = { n.checked, n.unchecked, n.radio_checked, n.radio_unchecked };
	return check_button_shared::icon_box(this, names);
}

// Button's own minimum ignores the reserved margin, so the icon box is handed over separately.
Size2 CheckBox::get_minimum_size() const {
	return check_button_shared::minimum_size(this, Button::get_minimum_size(), get_icon_size());
}

void CheckBox::_notification(int p_what) {
	if (p_what == NOTIFICATION_THEME_CHANGED) {
		set_reserved_margin(MARGIN_LEFT, get_icon_size().width);
		return;
	}
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	const CheckBoxItems &n = check_box_items();
	const bool in_group = get_button_group().is_valid();
	const StringName &name = in_group ? (is_pressed() ? n.radio_checked : n.radio_unchecked) : (is_pressed() ? n.checked : n.unchecked);
	const Ref<Texture> mark = get_icon(name);
	if (mark.is_null()) {
		return;
	}
	const Ref<StyleBox> normal = get_stylebox(n.normal);
	const Size2 box = get_icon_size();
	Point2 at;
	at.x = normal.is_valid() ? normal->get_margin(MARGIN_LEFT) : 0;
	// Centres the common box, not the mark, and truncates: height 31 with a box of 16 gives 7,
	// before check_vadjust.
	at.y = int((get_size().height - box.height) / 2) + get_constant(n.check_vadjust);
	mark->draw(get_canvas_item(), at);
}
