// ColorPicker: construction, the modes, writing the sliders and the text
// field from the colour and reading the user's edits back, the
// notifications and the script interface.

#include "scene/gui/color_picker.h"

#include "core/object/class_db.h"
#include "scene/gui/button.h"
#include "scene/gui/check_button.h"
#include "scene/gui/label.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/separator.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/texture_rect.h"

#include <cmath>

namespace {

// `type` is the theme type passed along with the lookups that use these names.
struct ColorPickerItems {
	StringName type = "ColorPicker";
	StringName margin = "margin";
	StringName screen_picker = "screen_picker";
	StringName add_preset = "add_preset";
	StringName color_changed = "color_changed";
};

// The names are built on the first call, not during static initialisation, and then shared by all
// pickers.
const ColorPickerItems &color_picker_items() {
	static const ColorPickerItems names;
	return names;
}

// The RGB slider range of a byte value: 255, widened to 2^k - 1 (2^k the
// smallest power of two not below the truncated byte value) for an
// over-bright component instead of cutting it at 255. Worked out in
// doubles: a component above about 1.7e7 has a byte value past any 32-bit
// integer, and one past 2^31 has no 32-bit next power of two; either gave a
// maximum of -1, below the slider's minimum. An infinite or NaN component
// has no power of two above it and keeps 255.
double color_picker_rgb_max(float p_byte) {
	// Written as a negated >= so that a NaN, for which >= is false, lands here too. Negative and
	// ordinary components also take this branch.
	if (!(p_byte >= 255) || !std::isfinite(p_byte)) {
		return 255;
	}
	const double byte = std::floor(double(p_byte));
	int exponent = 0;
	std::frexp(byte, &exponent); // 2^(exponent - 1) <= byte < 2^exponent
	const double below = std::ldexp(1.0, exponent - 1);
	// A component of 2 has the byte value 510: exponent 9, `below` 256, not equal, so the maximum
	// is 512 - 1 = 511. The value 255 has exponent 8 and `below` 128, which gives 255 again.
	return (below == byte ? below : 2 * below) - 1;
}

} // namespace

// Builds the controls from top to bottom; the order of the add_child calls is the order on screen.
// Signals are connected by method name, so a callback named here must also be registered in
// _bind_methods.
ColorPicker::ColorPicker() :
		BoxContainer(true) {
	const ColorPickerItems &n = color_picker_items();
	// Held while the controls are built: _value_changed reads all four sliders, and a change
	// signal raised halfway through the loop below would find some of them still null.
	syncing = true;
	// Black agrees with the zero hue, saturation and value the cache starts with, so colour and
	// cache match from the outset.
	color = Color(0, 0, 0, 1);
	hsv_source = Color(0, 0, 0, 1);
	// Read once: the picker is in no tree yet, so these come from the
	// default theme.
	const int sv_width = get_constant("sv_width", n.type);
	const int sv_height = get_constant("sv_height", n.type);
	const int h_width = get_constant("h_width", n.type);
	const int label_width = get_constant("label_width", n.type);

	HBoxContainer *edit_row = memnew(HBoxContainer);
	edit_row->set_v_size_flags(SIZE_EXPAND_FILL);
	add_child(edit_row);

	sv_area = memnew(Control);
	edit_row->add_child(sv_area);
	sv_area->connect("gui_input", this, "_uv_input");
	sv_area->set_mouse_filter(MOUSE_FILTER_PASS);
	sv_area->set_h_size_flags(SIZE_EXPAND_FILL);
	sv_area->set_v_size_flags(SIZE_EXPAND_FILL);
	sv_area->set_custom_minimum_size(Size2(sv_width, sv_height));
	// The bound arguments arrive as p_which and p_control, which lets one callback serve both
	// controls: 0 stands for the area, 1 for the hue bar.
	sv_area->connect("draw", this, "_hsv_draw", varray(0, sv_area));

	hue_bar = memnew(Control);
	edit_row->add_child(hue_bar);
	// Only the width is fixed; the height follows the row, so the bar stays as tall as the area
	// beside it.
	hue_bar->set_custom_minimum_size(Size2(h_width, 0));
	hue_bar->set_h_size_flags(SIZE_FILL);
	hue_bar->set_v_size_flags(SIZE_EXPAND_FILL);
	hue_bar->connect("gui_input", this, "_w_input");
	hue_bar->connect("draw", this, "_hsv_draw", varray(1, hue_bar));

	HBoxContainer *sample_row = memnew(HBoxContainer);
	add_child(sample_row);
	sample_rect = memnew(TextureRect);
	sample_row->add_child(sample_rect);
	sample_rect->set_h_size_flags(SIZE_EXPAND_FILL);
	sample_rect->connect("draw", this, "_sample_draw");
	pick_button = memnew(ToolButton);
	sample_row->add_child(pick_button);
	pick_button->set_toggle_mode(true);
	pick_button->set_tooltip(String());
	pick_button->connect("pressed", this, "_screen_pick_pressed");

	add_child(memnew(VBoxContainer));
	add_child(memnew(HSeparator));

	VBoxContainer *slider_column = memnew(VBoxContainer);
	add_child(slider_column);
	slider_column->set_h_size_flags(SIZE_EXPAND_FILL);
	for (int i = 0; i < 4; i++) {
		HBoxContainer *row = memnew(HBoxContainer);
		slider_labels[i] = memnew(Label);
		slider_labels[i]->set_custom_minimum_size(Size2(label_width, 0));
		slider_labels[i]->set_v_size_flags(SIZE_SHRINK_CENTER);
		row->add_child(slider_labels[i]);
		sliders[i] = memnew(HSlider);
		sliders[i]->set_v_size_flags(SIZE_SHRINK_CENTER);
		// Sliders take no keyboard focus, which leaves the number fields and the text field as the
		// places where _focus_enter looks for it.
		sliders[i]->set_focus_mode(FOCUS_NONE);
		row->add_child(sliders[i]);
		spin_boxes[i] = memnew(SpinBox);
		// Slider and spin box share one value, range and step, so _write_sliders needs to set only
		// the slider, and the single "value_changed" connection below also reports numbers typed
		// into the spin box.
		sliders[i]->share(spin_boxes[i]);
		row->add_child(spin_boxes[i]);
		spin_boxes[i]->get_line_edit()->connect("focus_entered", this, "_focus_enter");
		spin_boxes[i]->get_line_edit()->connect("focus_exited", this, "_focus_exit");
		sliders[i]->set_min(0);
		sliders[i]->set_page(0);
		sliders[i]->set_h_size_flags(SIZE_EXPAND_FILL);
		sliders[i]->connect("value_changed", this, "_value_changed");
		slider_column->add_child(row);
	}
	// Set once here, because _update_controls renames only the first three labels.
	slider_labels[3]->set_text("A");

	HBoxContainer *mode_row = memnew(HBoxContainer);
	slider_column->add_child(mode_row);
	hsv_toggle = memnew(CheckButton);
	hsv_toggle->set_text(String());
	// The signal's bool is the setter's argument, so a click and a script call take the same path.
	hsv_toggle->connect("toggled", this, "set_hsv_mode");
	mode_row->add_child(hsv_toggle);
	raw_toggle = memnew(CheckButton);
	raw_toggle->set_text(String());
	raw_toggle->connect("toggled", this, "set_raw_mode");
	mode_row->add_child(raw_toggle);
	text_type_button = memnew(Button);
	text_type_button->set_text("#");
	text_type_button->set_tooltip(String());
	text_type_button->set_flat(true);
	// Flat and ignoring the mouse, the button serves as the prefix in front of the text field.
	text_type_button->set_mouse_filter(MOUSE_FILTER_IGNORE);
	mode_row->add_child(text_type_button);
	text_field = memnew(LineEdit);
	text_field->set_h_size_flags(SIZE_EXPAND_FILL);
	text_field->connect("text_entered", this, "_html_entered");
	text_field->connect("focus_entered", this, "_focus_enter");
	text_field->connect("focus_exited", this, "_html_focus_exit");
	mode_row->add_child(text_field);

	// Needs the sliders, spin boxes, labels and both toggles, so it can't move further up.
	_update_controls();
	syncing = false;
	// Outside the tree this stores white and refreshes the cached hue, saturation and value but
	// writes no control; that happens on entering the tree.
	set_pick_color(Color(1, 1, 1, 1));

	preset_separator = memnew(HSeparator);
	add_child(preset_separator);
	preset_row = memnew(HBoxContainer);
	preset_row->set_h_size_flags(SIZE_EXPAND_FILL);
	add_child(preset_row);
	preset_area = memnew(TextureRect);
	preset_row->add_child(preset_area);
	preset_area->connect("gui_input", this, "_preset_input");
	preset_area->connect("draw", this, "_update_presets");

	add_preset_row = memnew(HBoxContainer);
	add_preset_row->set_h_size_flags(SIZE_EXPAND_FILL);
	add_child(add_preset_row);
	add_preset_button = memnew(Button);
	add_preset_row->add_child(add_preset_button);
	add_preset_button->set_tooltip(String());
	add_preset_button->connect("pressed", this, "_add_preset_pressed");
}

// ---- The colour ---------------------------------------------------------------------------

void ColorPicker::set_pick_color(const Color &p_color) {
	_set_pick_color(p_color, true);
}

// Every colour change that should keep the cache valid goes through here. p_update_sliders is
// false when the sliders themselves are the source of the change.
void ColorPicker::_set_pick_color(const Color &p_color, bool p_update_sliders) {
	color = p_color;
	// Compared with the cache's source and not with the previous `color`, because _html_entered
	// assigns `color` before it calls in; a test against the old colour would then see no change
	// and keep a stale cache.
	if (color != hsv_source) {
		hsv_h = color.get_h();
		hsv_v = MAX(color.r, MAX(color.g, color.b));
		const float smallest = MIN(color.r, MIN(color.g, color.b));
		// Black would divide by zero, so it gets saturation 0. For (0.5, 0.25, 0.25) the value is
		// 0.5 and the saturation (0.5 - 0.25) / 0.5 = 0.5.
		hsv_s = hsv_v == 0 ? 0 : (hsv_v - smallest) / hsv_v;
		hsv_source = color;
	}
	if (is_inside_tree()) {
		_update_color(p_update_sliders);
	}
}

// Call it only while `syncing` is set: each write can raise "value_changed", and _value_changed
// would otherwise read a mixture of old and new sliders back into the colour.
void ColorPicker::_write_sliders() {
	if (hsv_mode) {
		const double maxima[4] = { 359, 100, 100, 255 };
		const double values[4] = { hsv_h * 360.0, hsv_s * 100.0, hsv_v * 100.0, color.a * 255.0 };
		for (int i = 0; i < 4; i++) {
			sliders[i]->set_step(1);
		}
		for (int i = 0; i < 4; i++) {
			// The maximum goes first, since a value is clamped to the range in force. Coming from
			// raw mode, the alpha slider still ends at 1 and would cut 255 down to 1.
			sliders[i]->set_max(maxima[i]);
			sliders[i]->set_value(values[i]);
		}
		return;
	}
	for (int i = 0; i < 4; i++) {
		if (raw_mode) {
			sliders[i]->set_step(0.01);
			// Raw mode shows components unscaled, so the colour channels may run to 100 while
			// alpha ends at 1.
			sliders[i]->set_max(i < 3 ? 100 : 1);
			sliders[i]->set_value(color.components[i]);
		} else {
			const float byte = color.components[i] * 255;
			sliders[i]->set_step(1);
			// The range is recomputed for each channel on each write, so it shrinks back to 255
			// once an over-bright component is gone.
			sliders[i]->set_max(color_picker_rgb_max(byte));
			sliders[i]->set_value(byte);
		}
	}
}

// Alpha appears as a fourth argument only when it is editable and below 1; otherwise the text has
// three arguments.
String ColorPicker::_code_text() const {
	String text = "Color(" + String::num(color.r) + ", " + String::num(color.g) + ", " + String::num(color.b);
	if (edit_alpha && color.a < 1) {
		text += ", " + String::num(color.a);
	}
	return text + ")";
}

// Brings the controls in line with `color`. It ends with `syncing` false whatever it was on entry,
// so it must not be called in the middle of another guarded section.
void ColorPicker::_update_color(bool p_update_sliders) {
	syncing = true;
	if (p_update_sliders) {
		_write_sliders();
	}
	if (text_as_code) {
		text_field->set_text(_code_text());
	}
	// Hidden only for a component outside 0..1 (a NaN one is neither).
	const bool hex_form = !(color.r > 1 || color.r < 0 || color.g > 1 || color.g < 0 || color.b > 1 || color.b < 0);
	// Prefix and field are hidden together, in code form as well. _html_entered tests the field's
	// visibility, so a hidden field's text can't overwrite an over-bright colour.
	text_type_button->set_visible(hex_form);
	text_field->set_visible(hex_form);
	if (hex_form && !text_as_code) {
		text_field->set_text(color.to_html(edit_alpha && color.a < 1));
	}
	// These only request a redraw; the drawing happens later through the "draw" connections made
	// in the constructor.
	sample_rect->update();
	sv_area->update();
	hue_bar->update();
	syncing = false;
}

// Matches labels, toggles and the alpha row to the current modes without touching any slider
// value.
void ColorPicker::_update_controls() {
	const char *const rgb[3] = { "R", "G", "B" };
	const char *const hsv[3] = { "H", "S", "V" };
	for (int i = 0; i < 3; i++) {
		slider_labels[i]->set_text(hsv_mode ? hsv[i] : rgb[i]);
	}
	if (hsv_mode) {
		// This call returns at the setter's own guard because hsv_mode is on, so the two methods
		// don't recurse. The same holds for the raw branch below.
		set_raw_mode(false);
		// While one mode is on, the other's toggle is disabled; the user has to leave the first
		// mode before entering the second.
		raw_toggle->set_disabled(true);
	} else if (raw_mode) {
		set_hsv_mode(false);
		hsv_toggle->set_disabled(true);
	} else {
		raw_toggle->set_disabled(false);
		hsv_toggle->set_disabled(false);
	}
	spin_boxes[3]->set_visible(edit_alpha);
	sliders[3]->set_visible(edit_alpha);
	slider_labels[3]->set_visible(edit_alpha);
}

// ---- Modes --------------------------------------------------------------------------------

void ColorPicker::set_hsv_mode(bool p_enabled) {
	// The other mode must be switched off first.
	if (hsv_mode == p_enabled || raw_mode) {
		return;
	}
	// Stored before the toggle is pressed: if that raises "toggled" and calls back into this
	// setter, the guard above finds the mode already equal and returns.
	hsv_mode = p_enabled;
	hsv_toggle->set_pressed(p_enabled);
	if (is_inside_tree()) {
		_update_controls();
		// The sliders must be rewritten since their meaning changes: pure red reads 255, 0, 0 in
		// RGB and 0, 100, 100 in HSV.
		_update_color(true);
	}
}

// Mirrors set_hsv_mode, with the roles of the two flags exchanged. A request made while HSV mode
// is on is ignored, not queued.
void ColorPicker::set_raw_mode(bool p_enabled) {
	if (raw_mode == p_enabled || hsv_mode) {
		return;
	}
	raw_mode = p_enabled;
	raw_toggle->set_pressed(p_enabled);
	if (is_inside_tree()) {
		_update_controls();
		_update_color(true);
	}
}

void ColorPicker::set_edit_alpha(bool p_show) {
	edit_alpha = p_show;
	// Runs outside the tree too, so the alpha row is already shown or hidden when the picker
	// enters it.
	_update_controls();
	if (is_inside_tree()) {
		_update_color(true);
		sample_rect->update();
	}
}

// ---- The user's edits ---------------------------------------------------------------------

void ColorPicker::_value_changed(double p_value) {
	if (syncing) {
		return;
	}
	Color c = color;
	if (hsv_mode) {
		// Undoes the scaling of _write_sliders: sliders at 180, 100, 50 and 255 give hue 0.5,
		// saturation 1, value 0.5 and alpha 1.
		c = c.from_hsv(float(sliders[0]->get_value() / 360.0), float(sliders[1]->get_value() / 100.0), float(sliders[2]->get_value() / 100.0), float(sliders[3]->get_value() / 255.0));
	} else {
		for (int i = 0; i < 4; i++) {
			// All four channels are read, not just the edited one, so a channel whose slider was
			// clamped takes the clamped value on any edit.
			c.components[i] = float(raw_mode ? sliders[i]->get_value() : sliders[i]->get_value() / 255.0);
		}
	}
	// The sliders are left alone here. Rewriting them would disturb the one being dragged, and
	// once the colour turns grey or black it could no longer supply the hue that the sliders still
	// hold.
	_set_pick_color(c, false);
	emit_signal(color_picker_items().color_changed, color);
}

void ColorPicker::_html_entered(const String &p_html) {
	// Code text is no hexadecimal colour, and a hidden field holds text that was not updated for
	// the current colour.
	if (syncing || text_as_code || !text_field->is_visible()) {
		return;
	}
	// Text that is no colour parses as opaque black (the parser reports it).
	const float previous_alpha = color.a;
	color = Color::html(p_html);
	if (!edit_alpha) {
		// With alpha editing off the field shows no alpha, so parsing it would lose the existing
		// one.
		color.a = previous_alpha;
	}
	if (!is_inside_tree()) {
		return;
	}
	set_pick_color(color);
	emit_signal(color_picker_items().color_changed, color);
}

// Leaving the field commits its text just as pressing Enter does, then clears the selections.
void ColorPicker::_html_focus_exit() {
	// The focus went to the field's own menu.
	if (text_field->get_menu()->is_visible()) {
		return;
	}
	_html_entered(text_field->get_text());
	_focus_exit();
}

// Shared by the text field and the four spin boxes: it selects the whole text of the focused field
// and clears the selection in the others.
void ColorPicker::_focus_enter() {
	const bool field_focused = text_field->has_focus();
	if (field_focused) {
		text_field->select_all();
	} else {
		text_field->select(0, 0);
	}
	for (int i = 0; i < 4; i++) {
		LineEdit *e = spin_boxes[i]->get_line_edit();
		if (e->has_focus() && !field_focused) {
			e->select_all();
		} else {
			e->select(0, 0);
		}
	}
}

void ColorPicker::_focus_exit() {
	for (int i = 0; i < 4; i++) {
		LineEdit *e = spin_boxes[i]->get_line_edit();
		// A spin box whose context menu is open keeps its selection, since the menu's commands act
		// on it.
		if (!e->get_menu()->is_visible()) {
			e->select(0, 0);
		}
	}
	text_field->select(0, 0);
}

// Switches between editable hexadecimal text and read-only code, then refreshes the field from the
// colour, dropping any uncommitted text.
void ColorPicker::_text_type_toggled() {
	text_as_code = !text_as_code;
	if (text_as_code) {
		text_type_button->set_text(String());
		text_type_button->set_icon(get_icon("Script", "EditorIcons"));
		text_field->set_editable(false);
	} else {
		text_type_button->set_text("#");
		text_type_button->set_icon(Ref<Texture>());
		text_field->set_editable(true);
	}
	_update_color(true);
}

// ---- Notifications ------------------------------------------------------------------------

void ColorPicker::_set_button_icons() {
	const ColorPickerItems &n = color_picker_items();
	pick_button->set_icon(get_icon(n.screen_picker, n.type));
	add_preset_button->set_icon(get_icon(n.add_preset, n.type));
}

// A popup that holds the picker takes its size from it.
void ColorPicker::_fit_popup_parent() {
	Popup *popup = Object::cast_to<Popup>(get_parent());
	if (!popup) {
		return;
	}
	const int margin = get_constant(color_picker_items().margin, color_picker_items().type);
	// The margin counts on both sides: a 300x400 minimum with margin 4 makes a popup of 308x408.
	popup->set_size(get_combined_minimum_size() + Size2(margin * 2, margin * 2));
}

void ColorPicker::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			_set_button_icons();
			// Catches up on colours set while outside the tree, which _set_pick_color stored
			// without writing any control.
			_update_color(true);
			break;
		case NOTIFICATION_THEME_CHANGED:
			_set_button_icons();
			_update_controls();
			break;
		case NOTIFICATION_PARENTED: {
			const int margin = get_constant(color_picker_items().margin, color_picker_items().type);
			for (Margin m : { MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM }) {
				set_margin(m, get_margin(m) + margin);
			}
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			_fit_popup_parent();
			break;
		case NOTIFICATION_WM_QUIT_REQUEST: {
			Control *overlay = _screen_overlay();
			// The overlay lives under the root viewport, so it has to be hidden explicitly; the
			// lookup yields null if none exists.
			if (overlay && overlay->is_visible()) {
				overlay->hide();
			}
		} break;
		default:
			break;
	}
}

// ---- Script interface ---------------------------------------------------------------------

void ColorPicker::_bind_methods() {
	// Signal connections find their targets through these names, so the underscored callbacks are
	// registered next to the public methods. Renaming one means changing the name here and in its
	// connect call.
	ClassDB::bind_method("set_pick_color", &ColorPicker::set_pick_color);
	ClassDB::bind_method("get_pick_color", &ColorPicker::get_pick_color);
	ClassDB::bind_method("set_hsv_mode", &ColorPicker::set_hsv_mode);
	ClassDB::bind_method("is_hsv_mode", &ColorPicker::is_hsv_mode);
	ClassDB::bind_method("set_raw_mode", &ColorPicker::set_raw_mode);
	ClassDB::bind_method("is_raw_mode", &ColorPicker::is_raw_mode);
	ClassDB::bind_method("set_deferred_mode", &ColorPicker::set_deferred_mode);
	ClassDB::bind_method("is_deferred_mode", &ColorPicker::is_deferred_mode);
	ClassDB::bind_method("set_edit_alpha", &ColorPicker::set_edit_alpha);
	ClassDB::bind_method("is_editing_alpha", &ColorPicker::is_editing_alpha);
	ClassDB::bind_method("set_presets_enabled", &ColorPicker::set_presets_enabled);
	ClassDB::bind_method("are_presets_enabled", &ColorPicker::are_presets_enabled);
	ClassDB::bind_method("set_presets_visible", &ColorPicker::set_presets_visible);
	ClassDB::bind_method("are_presets_visible", &ColorPicker::are_presets_visible);
	ClassDB::bind_method("add_preset", &ColorPicker::add_preset);
	ClassDB::bind_method("erase_preset", &ColorPicker::erase_preset);
	ClassDB::bind_method("get_presets", &ColorPicker::get_presets);
	ClassDB::bind_method("_value_changed", &ColorPicker::_value_changed);
	ClassDB::bind_method("_html_entered", &ColorPicker::_html_entered);
	ClassDB::bind_method("_text_type_toggled", &ColorPicker::_text_type_toggled);
	ClassDB::bind_method("_add_preset_pressed", &ColorPicker::_add_preset_pressed);
	ClassDB::bind_method("_screen_pick_pressed", &ColorPicker::_screen_pick_pressed);
	ClassDB::bind_method("_sample_draw", &ColorPicker::_sample_draw);
	ClassDB::bind_method("_update_presets", &ColorPicker::_update_presets);
	ClassDB::bind_method("_hsv_draw", &ColorPicker::_hsv_draw);
	ClassDB::bind_method("_uv_input", &ColorPicker::_uv_input);
	ClassDB::bind_method("_w_input", &ColorPicker::_w_input);
	ClassDB::bind_method("_preset_input", &ColorPicker::_preset_input);
	ClassDB::bind_method("_screen_input", &ColorPicker::_screen_input);
	ClassDB::bind_method("_focus_enter", &ColorPicker::_focus_enter);
	ClassDB::bind_method("_focus_exit", &ColorPicker::_focus_exit);
	ClassDB::bind_method("_html_focus_exit", &ColorPicker::_html_focus_exit);

	// Properties refer to their setters and getters by name, so the bindings above come first.
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_pick_color", "get_pick_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "edit_alpha"), "set_edit_alpha", "is_editing_alpha");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hsv_mode"), "set_hsv_mode", "is_hsv_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "raw_mode"), "set_raw_mode", "is_raw_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "deferred_mode"), "set_deferred_mode", "is_deferred_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "presets_enabled"), "set_presets_enabled", "are_presets_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "presets_visible"), "set_presets_visible", "are_presets_visible");

	ADD_SIGNAL(MethodInfo("color_changed", PropertyInfo(Variant::COLOR, "color")));
	ADD_SIGNAL(MethodInfo("preset_added", PropertyInfo(Variant::COLOR, "color")));
	ADD_SIGNAL(MethodInfo("preset_removed", PropertyInfo(Variant::COLOR, "color")));
}
