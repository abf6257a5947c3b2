#include "scene/gui/spin_box.h"

#include "core/classes/expression.h"
#include "core/classes/expression_builtins_table.h"
#include "core/object/class_db.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/theme_item_sizes.h"
#include "scene/main/timer.h"

#include <cmath>

// ---- What typed text may do ---------------------------------------------------------------
//
// Typed text is outside input, and one line of it can ask the evaluator for
// more memory than there is, or run code. Everything is evaluated but these
// steps, each refused for the fault it would cause:
//  - "%" formatting text with a field width or a precision ("%474511595d",
//    "%.474511595f", "%*d"): the typed number sizes the result, gigabytes of
//    it. Formatting without them, and the remainder of numbers, run.
//  - var2str: it escapes the quotes and backslashes of the text it is given,
//    so each var2str(var2str(...)) doubles the text; a line of them nested
//    exhausts the memory.
//  - var2bytes: it gives a byte for each character of the text, and the
//    text of those bytes as a list of numbers (str(Array(...))) spends up
//    to five characters on each, so str(Array(var2bytes(...))) nested
//    multiplies the text by four or more at each level. It is also the way
//    from typed text to its bytes that the byte-array methods below would
//    need to grow: get_string_from_ascii makes a unit of each byte, and a
//    unit from 128 up comes back as two bytes.
//  - methods of text and of pool arrays that give text or a container,
//    but the few listed below whose result cannot outgrow what they are
//    given: some are sized by a typed count (repeat, pad_zeros,
//    pad_decimals, decompress), others multiply their text at each call
//    (c_escape, xml_escape, percent_encode, replace, format, hex_encode,
//    capitalize, join), so a chain of calls, each within the line, exhausts
//    the memory, and the method table does not say which grow. Their other
//    methods ("abc".length(), find, hash) run, and so does every method of
//    the math values, node paths, arrays and dictionaries but those below.
//  - resize of an array or a pool array: a typed count sizes it.
//  - any method of an object (funcref builds one), and sort_custom and
//    bsearch_custom, which call the method of an object argument that the
//    text names: code steered by the typed text (free, call, connect).

namespace {

// Whether p_format (formatted by "%") gives a conversion a field width or a
// precision, read as the formatter reads it: after each "%", the flags,
// digits, "." and "*" up to the character that ends the conversion.
bool spin_box_format_sized(const String &p_format) {
	for (const CharType *c = p_format.c_str(); *c; c++) {
		if (*c != '%') {
			continue;
		}
		bool sized = false;
		for (c++; *c == '-' || *c == '+' || *c == '.' || *c == '*' || (*c >= '0' && *c <= '9'); c++) {
			sized = sized || *c == '*' || (*c >= '1' && *c <= '9');
		}
		if (*c == 'd' || *c == 'o' || *c == 'x' || *c == 'X' || *c == 'f' || *c == 's' || *c == 'c') {
			if (sized) {
				return true;
			}
		} else if (*c != '%') {
			return false; // the end of the text or a character the formatter stops at
		}
	}
	return false;
}

bool spin_box_operator_allowed(Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	return p_op != Variant::OP_MODULE || p_a.get_type() != Variant::STRING || !spin_box_format_sized(p_a);
}

bool spin_box_builtin_allowed(int p_func) {
	return p_func != ExpressionBuiltins::VAR_TO_STR && p_func != ExpressionBuiltins::VAR_TO_BYTES;
}

bool spin_box_holds_data(Variant::Type p_type) {
	return p_type == Variant::STRING || p_type == Variant::ARRAY || p_type == Variant::DICTIONARY || (p_type >= Variant::POOL_BYTE_ARRAY && p_type <= Variant::POOL_COLOR_ARRAY);
}

// The methods of text and of the byte array that give text or a container
// and still run: each gives at most what it was given (its receiver, or
// its receiver and arguments added up) or a fixed size, and a line holds
// each argument once, so no chain of them, however long, outgrows the line
// by more than a fixed amount a step. None gives what another step could
// multiply either (text cut into a list of pieces would: the text of a list
// spends more characters on each piece than the piece had).
const char *const spin_box_bounded_methods[] = {
	// A part of the text: never longer than it.
	"substr", "left", "right", "strip_edges", "strip_escapes", "lstrip", "rstrip", "dedent",
	"trim_prefix", "trim_suffix", "get_extension", "get_basename", "get_base_dir", "get_file",
	// One unit for one unit.
	"to_upper", "to_lower",
	// Decoding: each escape is longer than the unit it stands for, and a
	// unit that is no escape stays one unit.
	"c_unescape", "xml_unescape", "http_unescape", "percent_decode",
	// The text with the argument added once (and a "/" between): the
	// lengths add, they do not multiply.
	"insert", "plus_file",
	// A fixed size, whatever the text.
	"md5_text", "sha1_text", "sha256_text", "md5_buffer", "sha1_buffer", "sha256_buffer", "humanize_size",
	// Byte arrays: a part of the bytes, or at most one unit for each byte.
	"subarray", "get_string_from_ascii", "get_string_from_utf8",
};

bool spin_box_bounded_method(const String &p_method) {
	for (const char *name : spin_box_bounded_methods) {
		if (p_method == name) {
			return true;
		}
	}
	return false;
}

bool spin_box_call_allowed(const Variant &p_base, const StringName &p_method) {
	const Variant::Type type = p_base.get_type();
	if (type == Variant::OBJECT) {
		return false;
	}
	const String method = p_method;
	if (method == "resize" || method == "sort_custom" || method == "bsearch_custom") {
		return false;
	}
	if (type == Variant::STRING || (type >= Variant::POOL_BYTE_ARRAY && type <= Variant::POOL_COLOR_ARRAY)) {
		if (spin_box_bounded_method(method)) {
			return true;
		}
		bool has_return = false;
		const Variant::Type result = Variant::get_method_return_type(type, p_method, &has_return);
		return !(has_return && spin_box_holds_data(result));
	}
	return true;
}

const Expression::Screen spin_box_screen = { spin_box_operator_allowed, spin_box_builtin_allowed, spin_box_call_allowed };

} // namespace

// ---- SpinBox ------------------------------------------------------------------------------

namespace {

struct SpinBoxItems {
	StringName updown = "updown";
	StringName type = "SpinBox";
	StringName minimum_size_changed = "minimum_size_changed";
};

const SpinBoxItems &spin_box_items() {
	static const SpinBoxItems names;
	return names;
}

// Decimals shown for a step: as many as its fractional part needs, all of
// them (16) for no step.
int spin_box_decimals(double p_step) {
	if (p_step < 0.0000000000001) {
		return 16;
	}
	// The thresholds as written: a threshold multiplied down by 0.1 lands a
	// little above each, so a step of exactly 0.09999 got two decimals.
	static const double thresholds[] = { 0.9999, 0.09999, 0.009999, 0.0009999, 0.00009999, 0.000009999,
		0.0000009999, 0.00000009999, 0.000000009999, 0.0000000009999 };
	const double abs_step = Math::abs(p_step);
	const double fraction = abs_step - std::trunc(abs_step);
	for (int i = 0; i < 10; i++) {
		if (fraction >= thresholds[i]) {
			return i;
		}
	}
	return 0;
}

} // namespace

SpinBox::SpinBox() {
	line_edit = memnew(LineEdit);
	add_child(line_edit);
	line_edit->set_anchors_and_margins_preset(PRESET_WIDE);
	line_edit->set_mouse_filter(MOUSE_FILTER_PASS);
	line_edit->connect("text_entered", this, "_text_entered", Vector<Variant>(), CONNECT_DEFERRED);
	line_edit->connect("focus_exited", this, "_line_edit_focus_exit", Vector<Variant>(), CONNECT_DEFERRED);
	line_edit->connect("gui_input", this, "_line_edit_input");
	drag.active = false;
	click_repeat_timer = memnew(Timer);
	click_repeat_timer->connect("timeout", this, "_range_click_timeout");
	add_child(click_repeat_timer);
}

void SpinBox::_update_text() {
	String text = String::num(get_value(), spin_box_decimals(get_step()));
	if (!prefix.empty()) {
		text = prefix + " " + text;
	}
	if (!suffix.empty()) {
		text += " " + suffix;
	}
	line_edit->set_text(text);
}

void SpinBox::_value_changed(double p_value) {
	_update_text();
}

void SpinBox::set_prefix(const String &p_prefix) {
	prefix = p_prefix;
	_update_text();
}

void SpinBox::set_suffix(const String &p_suffix) {
	suffix = p_suffix;
	_update_text();
}

bool SpinBox::evaluate_entry(const String &p_text, const String &p_prefix, const String &p_suffix, Variant &r_result) {
	String text = p_text;
	const String head = p_prefix + " ";
	const String tail = " " + p_suffix;
	if (text.begins_with(head)) {
		text = text.substr(head.length(), text.length() - head.length());
	}
	if (text.ends_with(tail)) {
		text = text.substr(0, text.length() - tail.length());
	}
	Ref<Expression> expression;
	expression.instance();
	if (expression->parse(text) != OK) {
		return false;
	}
	expression->set_screen(&spin_box_screen);
	const Variant result = expression->execute(Array(), nullptr, false);
	if (expression->was_execute_refused()) {
		return false;
	}
	r_result = result;
	return true;
}

void SpinBox::_text_entered(const String &p_text) {
	Variant result;
	if (!evaluate_entry(p_text, prefix, suffix, result)) {
		return;
	}
	// NaN (the constant NAN, 0.0 / 0) is no value: it would stay in the
	// range past every bound.
	if (result.get_type() != Variant::NIL && !std::isnan(double(result)) && !_set_value_kept(result)) {
		return;
	}
	_update_text();
}

void SpinBox::_line_edit_focus_exit() {
	// Focus taken by the field's own context menu is no confirmation.
	const PopupMenu *menu = line_edit->get_menu();
	if (menu && menu->is_visible()) {
		return;
	}
	_text_entered(line_edit->get_text());
}

Size2 SpinBox::get_minimum_size() const {
	Size2 min = line_edit->get_combined_minimum_size();
	min.width += icon_width;
	return min;
}

void SpinBox::_adjust_width_for_icon(const Ref<Texture> &p_icon) {
	const int w = ThemeItemSizes::texture_size(p_icon).width;
	if (w != icon_width) {
		line_edit->set_margin(MARGIN_RIGHT, -w);
		icon_width = w;
	}
}

// ---- Input --------------------------------------------------------------------------------

void SpinBox::_mouse_button(const Ref<InputEvent> &p_event) {
	const InputEventMouseButton *mb = static_cast<const InputEventMouseButton *>(p_event.ptr());
	if (mb->is_pressed()) {
		const bool up = mb->get_position().y < get_size().height / 2;
		switch (mb->get_button_index()) {
			case BUTTON_LEFT:
				line_edit->grab_focus();
				if (!_set_value_kept(get_value() + (up ? get_step() : -get_step()))) {
					return;
				}
				click_repeat_timer->set_wait_time(0.6);
				click_repeat_timer->set_one_shot(true);
				click_repeat_timer->start();
				drag.allowed = true;
				drag.capture_position = mb->get_position();
				break;
			case BUTTON_RIGHT:
				line_edit->grab_focus();
				set_value(up ? get_max() : get_min());
				break;
			case BUTTON_WHEEL_UP:
			case BUTTON_WHEEL_DOWN:
				if (line_edit->has_focus()) {
					const double sign = mb->get_button_index() == BUTTON_WHEEL_UP ? 1 : -1;
					if (_set_value_kept(get_value() + sign * get_step() * mb->get_factor())) {
						accept_event();
					}
				}
				break;
			default:
				break;
		}
		return;
	}
	if (mb->get_button_index() != BUTTON_LEFT) {
		return;
	}
	click_repeat_timer->stop();
	if (drag.active) {
		drag.active = false;
		Input::get_singleton()->set_mouse_mode(Input::MOUSE_MODE_VISIBLE);
		warp_mouse(drag.capture_position);
	}
	drag.allowed = false;
}

void SpinBox::_mouse_motion(const Ref<InputEvent> &p_event) {
	const InputEventMouseMotion *mm = static_cast<const InputEventMouseMotion *>(p_event.ptr());
	if (!(mm->get_button_mask() & BUTTON_MASK_LEFT)) {
		return;
	}
	if (drag.active) {
		drag.accumulated_dy += mm->get_relative().y;
		const float sign = drag.accumulated_dy < 0 ? -1 : 1;
		// Faster the further: the 1.8th power of the distance.
		const float k = -0.01f * std::pow(std::abs(drag.accumulated_dy), 1.8f) * sign;
		set_value(CLAMP(drag.base_value + get_step() * k, get_min(), get_max()));
	} else if (drag.allowed && drag.capture_position.distance_to(mm->get_position()) > 2) {
		Input::get_singleton()->set_mouse_mode(Input::MOUSE_MODE_CAPTURED);
		drag.active = true;
		drag.base_value = get_value();
		drag.accumulated_dy = 0;
	}
}

void SpinBox::_gui_input(const Ref<InputEvent> &p_event) {
	// A script may hand the control a null event; every step below reads it.
	if (!line_edit->is_editable() || p_event.is_null()) {
		return;
	}
	if (Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		_mouse_button(p_event);
	} else if (Object::cast_to<InputEventMouseMotion>(p_event.ptr())) {
		_mouse_motion(p_event);
	}
}

void SpinBox::_range_click_timeout() {
	if (drag.active || !Input::get_singleton()->is_mouse_button_pressed(BUTTON_LEFT)) {
		click_repeat_timer->stop();
		return;
	}
	const bool up = get_local_mouse_position().y < get_size().height / 2;
	if (!_set_value_kept(get_value() + (up ? get_step() : -get_step()))) {
		return;
	}
	if (click_repeat_timer->is_one_shot()) {
		click_repeat_timer->set_wait_time(0.075);
		click_repeat_timer->set_one_shot(false);
		click_repeat_timer->start();
	}
}

void SpinBox::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW: {
			const Ref<Texture> updown = get_icon(spin_box_items().updown, spin_box_items().type);
			_adjust_width_for_icon(updown);
			if (updown.is_valid()) {
				const int w = int(get_size().width);
				const int h = int(get_size().height);
				updown->draw(get_canvas_item(), Point2(w - updown->get_width(), (h - updown->get_height()) / 2));
			}
		} break;
		case NOTIFICATION_ENTER_TREE:
			_adjust_width_for_icon(get_icon(spin_box_items().updown, spin_box_items().type));
			_update_text();
			break;
		case NOTIFICATION_THEME_CHANGED:
			call_deferred(spin_box_items().minimum_size_changed);
			line_edit->call_deferred(spin_box_items().minimum_size_changed);
			break;
		default:
			break;
	}
}

void SpinBox::_bind_methods() {
	ClassDB::bind_method("_gui_input", &SpinBox::_gui_input);
	ClassDB::bind_method("_text_entered", &SpinBox::_text_entered);
	ClassDB::bind_method("set_align", &SpinBox::set_align);
	ClassDB::bind_method("get_align", &SpinBox::get_align);
	ClassDB::bind_method("set_suffix", &SpinBox::set_suffix);
	ClassDB::bind_method("get_suffix", &SpinBox::get_suffix);
	ClassDB::bind_method("set_prefix", &SpinBox::set_prefix);
	ClassDB::bind_method("get_prefix", &SpinBox::get_prefix);
	ClassDB::bind_method("set_editable", &SpinBox::set_editable);
	ClassDB::bind_method("is_editable", &SpinBox::is_editable);
	ClassDB::bind_method("apply", &SpinBox::apply);
	ClassDB::bind_method("_line_edit_focus_exit", &SpinBox::_line_edit_focus_exit);
	ClassDB::bind_method("get_line_edit", &SpinBox::get_line_edit);
	ClassDB::bind_method("_line_edit_input", &SpinBox::_line_edit_input);
	ClassDB::bind_method("_range_click_timeout", &SpinBox::_range_click_timeout);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "align", PROPERTY_HINT_ENUM, "Left,Center,Right,Fill"), "set_align", "get_align");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editable"), "set_editable", "is_editable");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "prefix"), "set_prefix", "get_prefix");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "suffix"), "set_suffix", "get_suffix");
}
