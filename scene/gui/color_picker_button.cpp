/*
 * Shows the current colour as a swatch on a toggle button and lets a popup with a ColorPicker edit
 * it. Popup and picker are made together on first need, by a press or by either getter; until then
 * the button just stores the colour and the alpha setting, and hands them over on creation. Edits
 * come back through _color_changed, which stores, redraws and re-emits them. The two pointers can
 * go stale, so _forget_freed_picker runs before they are used.
 */
#include "scene/gui/color_picker_button.h"

#include "core/object/class_db.h"
#include "scene/gui/color_picker.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup.h"
#include "scene/resources/style_box.h"

namespace {

struct ColorPickerButtonItems {
	StringName normal = "normal";
	StringName bg = "bg";
	StringName overbright_indicator = "overbright_indicator";
	StringName picker_type = "ColorPicker";
	StringName button_type = "ColorPickerButton";
	StringName color_changed = "color_changed";
	StringName popup_closed = "popup_closed";
	StringName picker_created = "picker_created";
};

const ColorPickerButtonItems &color_picker_button_items() {
	static const ColorPickerButtonItems names;
	return names;
}

} // namespace

ColorPickerButton::ColorPickerButton() {
	set_toggle_mode(true);
}

// A script may free the popup or the picker (both are reachable from it):
// kept, the pointer would be used after that free. Either going makes both
// again on the next need.
void ColorPickerButton::_forget_freed_picker() {
	// Asking by id never touches the object, which may be gone. A freed node takes its children
	// with it, so both pointers are dropped.
	if (popup && !ObjectDB::get_instance(popup_id)) {
		popup = nullptr;
		picker = nullptr;
	} else if (picker && !ObjectDB::get_instance(picker_id)) {
		// The picker alone went: its popup goes too.
		memdelete(popup);
		popup = nullptr;
		picker = nullptr;
	}
}

void ColorPickerButton::_update_picker() {
	// Has to come before the test below, or a freed picker would still count as present and no new
	// one would be made.
	_forget_freed_picker();
	if (picker) {
		return;
	}
	popup = memnew(PopupPanel);
	popup_id = popup->get_instance_id();
	picker = memnew(ColorPicker);
	picker_id = picker->get_instance_id();
	popup->add_child(picker);
	add_child(popup);
	picker->connect("color_changed", this, "_color_changed");
	popup->connect("modal_closed", this, "_modal_closed");
	// The popup drives the pressed state through the bound true and false, so the button stays
	// down exactly while the popup is open.
	popup->connect("about_to_show", this, "set_pressed", varray(true));
	popup->connect("popup_hide", this, "set_pressed", varray(false));
	// "color_changed" is already connected, but set_pick_color doesn't emit it, so the starting
	// colour isn't reported as a change.
	picker->set_pick_color(color);
	picker->set_edit_alpha(edit_alpha);
	// Emitted last, so a handler that calls get_picker gets the finished picker instead of
	// starting another.
	emit_signal(color_picker_button_items().picker_created);
}

void ColorPickerButton::pressed() {
	_update_picker();
	// The popup takes on the button's global scale, so the offset is scaled too: a button at
	// (1000, 900), a 300x400 minimum and scale 2 put the popup at (400, 100).
	const Vector2 scale = get_global_transform().get_scale();
	const Size2 minimum = picker->get_combined_minimum_size();
	// The picker's bottom-right corner meets the button's top-left one.
	popup->set_position(get_global_position() - Vector2(minimum.x * scale.x, minimum.y * scale.y));
	popup->set_scale(scale);
	popup->popup();
	// Deferred so that the focus moves only after this call has finished opening the popup.
	picker->get_text_field()->call_deferred("grab_focus");
}

// Never creates a picker; without one, the stored colour waits for _update_picker.
void ColorPickerButton::set_pick_color(const Color &p_color) {
	color = p_color;
	_forget_freed_picker();
	if (picker) {
		picker->set_pick_color(p_color);
	}
	update();
}

ColorPicker *ColorPickerButton::get_picker() {
	_update_picker();
	return picker;
}

PopupPanel *ColorPickerButton::get_popup() {
	_update_picker();
	return popup;
}

void ColorPickerButton::set_edit_alpha(bool p_show) {
	edit_alpha = p_show;
	_forget_freed_picker();
	if (picker) {
		picker->set_edit_alpha(p_show);
	}
}

void ColorPickerButton::_color_changed(const Color &p_color) {
	color = p_color;
	update();
	emit_signal(color_picker_button_items().color_changed, color);
}

void ColorPickerButton::_modal_closed() {
	emit_signal(color_picker_button_items().popup_closed);
}

// The swatch fills the content area of the "normal" box in every state,
// over a checkerboard that translucent colours let through.
void ColorPickerButton::_draw_swatch() {
	const ColorPickerButtonItems &n = color_picker_button_items();
	const Ref<StyleBox> normal = get_stylebox(n.normal);
	const Point2 offset = normal.is_valid() ? normal->get_offset() : Point2();
	// A 100x30 button whose box has offset (4, 3) and minimum size 8x6 gets a 92x24 swatch at (4,
	// 3). Without a box the swatch covers the whole button.
	const Size2 inner = normal.is_valid() ? get_size() - normal->get_minimum_size() : get_size();
	const Rect2 r(offset, inner);
	const Ref<Texture> checkers = get_icon(n.bg, n.button_type);
	if (checkers.is_valid()) {
		draw_texture_rect(checkers, r, true);
	}
	draw_rect(r, color);
	// Marks colours the swatch can't show faithfully; alpha plays no part in the test.
	if (color.r > 1 || color.g > 1 || color.b > 1) {
		const Ref<Texture> mark = get_icon(n.overbright_indicator, n.picker_type);
		if (mark.is_valid()) {
			draw_texture(mark, offset);
		}
	}
}

void ColorPickerButton::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW:
			_draw_swatch();
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			_forget_freed_picker();
			// Also covers a hidden ancestor, since visibility is tested through the tree.
			if (popup && !is_visible_in_tree()) {
				popup->hide();
			}
			break;
		case NOTIFICATION_WM_QUIT_REQUEST:
			_forget_freed_picker();
			if (popup) {
				popup->hide();
			}
			break;
		default:
			break;
	}
}

void ColorPickerButton::_bind_methods() {
	// The two underscored callbacks are registered because _update_picker connects them by name.
	ClassDB::bind_method("set_pick_color", &ColorPickerButton::set_pick_color);
	ClassDB::bind_method("get_pick_color", &ColorPickerButton::get_pick_color);
	ClassDB::bind_method("get_picker", &ColorPickerButton::get_picker);
	ClassDB::bind_method("get_popup", &ColorPickerButton::get_popup);
	ClassDB::bind_method("set_edit_alpha", &ColorPickerButton::set_edit_alpha);
	ClassDB::bind_method("is_editing_alpha", &ColorPickerButton::is_editing_alpha);
	ClassDB::bind_method("_color_changed", &ColorPickerButton::_color_changed);
	ClassDB::bind_method("_modal_closed", &ColorPickerButton::_modal_closed);

	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_pick_color", "get_pick_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "edit_alpha"), "set_edit_alpha", "is_editing_alpha");

	ADD_SIGNAL(MethodInfo("color_changed", PropertyInfo(Variant::COLOR, "color")));
	ADD_SIGNAL(MethodInfo("popup_closed"));
	ADD_SIGNAL(MethodInfo("picker_created"));
}
