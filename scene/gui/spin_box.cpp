#include "scene/gui/spin_box.h"

#include "core/classes/expression.h"
#include "core/object/class_db.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/theme_item_sizes.h"
#include "scene/main/timer.h"

#include <cmath>
#include <vector>

// ---- What typed text may build -----------------------------------------------------------
//
// Typed text is outside input, and one short line of it can ask the
// evaluator for more memory than there is: a typed count sizes a result
// ("%474511595d" % 3, "a".repeat(474511595), [1].resize(474511595)), one
// step multiplies two texts (replace, format, join), and steps that each
// double their text chain ("\\".c_escape().c_escape()..., var2str nested).
// A search compares two texts at each position of one (find, "in"), for
// minutes when both are long. Entries of the sizes a field is typed with
// run as the evaluator runs them. A step that would take the memory or the
// time is refused, as an evaluation error, by three bounds on units, about
// one character of a value's text each (spin_box_units):
//  - a step that makes text or a container takes in at most SPIN_BOX_TAKEN
//    units (about a million), its operands together: the steps that make
//    text of what they take (str, var2str, percent_encode, xml_escape) give
//    a few units for each, so they stay near SPIN_BOX_BUILT. A step that
//    gives a number or a flag (length, size, a comparison) takes any;
//  - a step makes, or compares, at most SPIN_BOX_BUILT units (about
//    sixteen million, 64 MiB of text) by its estimate: its largest text or
//    container times its other ones, and the typed count of repeat,
//    pad_zeros, pad_decimals, resize and decompress, and the field widths
//    and precisions of a "%" format, which size their results by
//    themselves ("%9999999d" % 1 still runs);
//  - an entry builds at most SPIN_BOX_BUILT units in all, its steps'
//    results added up, as a list of them would hold them all.
// It also runs no method of an object. Only bytes2var, with objects
// allowed, makes one from text, of any class: typed text would then steer
// what it does (a Directory made so renames and removes files, a File
// writes them). So no call on an object runs, and no sort_custom or
// bsearch_custom, which call the named method of their object argument.

namespace {

const uint64_t SPIN_BOX_TAKEN = 1 << 20;
const uint64_t SPIN_BOX_BUILT = 1 << 24;

// The units the entry being evaluated has built so far; evaluate_entry
// is static, so an entry may be evaluated on any thread.
thread_local uint64_t spin_box_built = 0;

// The numbers a value of p_type is made of.
int spin_box_numbers(Variant::Type p_type) {
	switch (p_type) {
		case Variant::VECTOR2:
			return 2;
		case Variant::VECTOR3:
			return 3;
		case Variant::RECT2:
		case Variant::PLANE:
		case Variant::QUAT:
		case Variant::COLOR:
			return 4;
		case Variant::TRANSFORM2D:
		case Variant::AABB:
			return 6;
		case Variant::BASIS:
			return 9;
		case Variant::TRANSFORM:
			return 12;
		default:
			return 1;
	}
}

// About the characters of p_value's text: a text's length, 26 for each
// number (a byte of a byte array 5), a container's elements with their
// separators. Counting stops once past p_cap, so a long list costs no
// more than the cap.
uint64_t spin_box_units(const Variant &p_value, uint64_t p_cap) {
	uint64_t units = 0;
	std::vector<const Variant *> pending = { &p_value };
	while (!pending.empty() && units <= p_cap) {
		const Variant &v = *pending.back();
		pending.pop_back();
		switch (v.get_type()) {
			case Variant::STRING:
				units += v.operator String().length() + 2;
				break;
			case Variant::ARRAY: {
				const Array a = v;
				units += 2;
				for (int i = 0; i < a.size() && units <= p_cap; i++) {
					units += 2;
					pending.push_back(&a[i]);
				}
			} break;
			case Variant::DICTIONARY: {
				const Dictionary d = v;
				units += 2;
				for (const Variant *key = d.next(); key && units <= p_cap; key = d.next(key)) {
					units += 4;
					pending.push_back(key);
					pending.push_back(d.getptr(*key));
				}
			} break;
			case Variant::POOL_BYTE_ARRAY:
				units += 5 * uint64_t(PoolByteArray(v).size());
				break;
			case Variant::POOL_INT_ARRAY:
				units += 26 * uint64_t(PoolIntArray(v).size());
				break;
			case Variant::POOL_REAL_ARRAY:
				units += 26 * uint64_t(PoolRealArray(v).size());
				break;
			case Variant::POOL_VECTOR2_ARRAY:
				units += 2 * 26 * uint64_t(PoolVector2Array(v).size());
				break;
			case Variant::POOL_VECTOR3_ARRAY:
				units += 3 * 26 * uint64_t(PoolVector3Array(v).size());
				break;
			case Variant::POOL_COLOR_ARRAY:
				units += 4 * 26 * uint64_t(PoolColorArray(v).size());
				break;
			case Variant::POOL_STRING_ARRAY: {
				const PoolStringArray texts = v;
				PoolStringArray::Read r = texts.read();
				for (int i = 0; i < texts.size() && units <= p_cap; i++) {
					units += r[i].length() + 4;
				}
			} break;
			default:
				units += 26 * spin_box_numbers(v.get_type());
				break;
		}
	}
	return units;
}

bool spin_box_holds_data(Variant::Type p_type) {
	return p_type == Variant::STRING || p_type == Variant::ARRAY || p_type == Variant::DICTIONARY || (p_type >= Variant::POOL_BYTE_ARRAY && p_type <= Variant::POOL_COLOR_ARRAY);
}

// A typed count as the method it is passed to reads it; none below 0.
uint64_t spin_box_count(const Variant &p_value) {
	const int count = p_value;
	return count > 0 ? uint64_t(count) : 0;
}

// The units that the field widths and precisions of p_format add to what
// it formats, read as the formatter reads them: after each "%", the flags,
// digits, "." and "*" (a number taken from p_values) up to the character
// that ends the conversion.
uint64_t spin_box_format_padding(const String &p_format, const Variant &p_values) {
	Array values;
	if (p_values.get_type() == Variant::ARRAY) {
		values = p_values;
	} else {
		values.push_back(p_values);
	}
	int value_index = 0;
	uint64_t padding = 0;
	for (const CharType *c = p_format.c_str(); *c; c++) {
		if (*c != '%') {
			continue;
		}
		uint64_t width = 0, precision = 0;
		bool in_precision = false;
		for (c++; *c == '-' || *c == '+' || *c == '.' || *c == '*' || (*c >= '0' && *c <= '9'); c++) {
			uint64_t &field = in_precision ? precision : width;
			if (*c == '.') {
				in_precision = true;
			} else if (*c == '*') {
				field = value_index < values.size() ? spin_box_count(values[value_index++]) : 0;
			} else if (*c >= '0' && *c <= '9') {
				field = MIN(field * 10 + (*c - '0'), uint64_t(INT32_MAX));
			}
		}
		if (!*c) {
			break;
		}
		if (*c != '%') {
			padding += width + precision;
			value_index++;
		}
	}
	return padding;
}

// What a step takes in, p_values[0..p_count) (the base first for a call),
// counted up to p_cap: past that the step is refused whatever the rest is.
struct SpinBoxTaken {
	uint64_t all = 0; // every operand
	uint64_t largest = 0; // its largest text or container
	uint64_t other_data = 0; // its other texts and containers
};

SpinBoxTaken spin_box_taken(const Variant *const *p_values, int p_count, uint64_t p_cap) {
	SpinBoxTaken taken;
	for (int i = 0; i < p_count && taken.all <= p_cap; i++) {
		const uint64_t units = spin_box_units(*p_values[i], p_cap);
		taken.all += units;
		if (spin_box_holds_data(p_values[i]->get_type())) {
			taken.other_data += MIN(units, taken.largest);
			taken.largest = MAX(units, taken.largest);
		}
	}
	return taken;
}

// Whether a step fits the bounds on what it takes: with p_makes_data at
// most SPIN_BOX_TAKEN units; and its largest text or container times its
// other ones, what a replacement or a join makes, and what a search
// compares, at most SPIN_BOX_BUILT.
bool spin_box_step_fits(const Variant *const *p_values, int p_count, bool p_makes_data) {
	const uint64_t cap = p_makes_data ? SPIN_BOX_TAKEN : SPIN_BOX_BUILT;
	const SpinBoxTaken taken = spin_box_taken(p_values, p_count, cap);
	if (p_makes_data && taken.all > cap) {
		return false;
	}
	if (!taken.other_data) {
		return true; // one text or container at most: nothing multiplies
	}
	return taken.all <= cap && taken.largest * taken.other_data <= SPIN_BOX_BUILT;
}

bool spin_box_operator_allowed(Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	const Variant *operands[2] = { &p_a, &p_b };
	switch (p_op) {
		case Variant::OP_EQUAL:
		case Variant::OP_NOT_EQUAL:
		case Variant::OP_LESS:
		case Variant::OP_LESS_EQUAL:
		case Variant::OP_GREATER:
		case Variant::OP_GREATER_EQUAL:
		case Variant::OP_AND:
		case Variant::OP_OR:
		case Variant::OP_XOR:
		case Variant::OP_NOT:
		case Variant::OP_IN:
			return spin_box_step_fits(operands, 2, false); // a flag
		default:
			break;
	}
	if (!spin_box_step_fits(operands, 2, true)) {
		return false;
	}
	if (p_op == Variant::OP_MODULE && p_a.get_type() == Variant::STRING) {
		return spin_box_taken(operands, 2, SPIN_BOX_TAKEN).all + spin_box_format_padding(p_a, p_b) <= SPIN_BOX_BUILT;
	}
	return true; // at most the text of the operands
}

bool spin_box_builtin_allowed(int p_func, const Variant **p_args, int p_argcount) {
	return spin_box_step_fits(p_args, p_argcount, true);
}

bool spin_box_call_allowed(const Variant &p_base, const StringName &p_method, const Variant **p_args, int p_argcount) {
	if (p_base.get_type() == Variant::OBJECT) {
		return false;
	}
	const String method = p_method;
	if (method == "sort_custom" || method == "bsearch_custom") {
		return false;
	}
	std::vector<const Variant *> operands = { &p_base };
	operands.insert(operands.end(), p_args, p_args + p_argcount);
	if (method == "repeat" || method == "pad_zeros" || method == "pad_decimals" || method == "resize" || method == "decompress") {
		const uint64_t taken = spin_box_taken(operands.data(), int(operands.size()), SPIN_BOX_TAKEN).all;
		const uint64_t count = p_argcount > 0 ? spin_box_count(*p_args[0]) : 0;
		// A new element of a list is at most a vector of three numbers.
		const uint64_t each = method == "repeat" ? spin_box_units(p_base, SPIN_BOX_TAKEN) : (method == "resize" ? 3 * 26 : (method == "decompress" ? 5 : 1));
		return taken <= SPIN_BOX_TAKEN && taken + each * count <= SPIN_BOX_BUILT;
	}
	bool has_return = true;
	const Variant::Type returned = Variant::get_method_return_type(p_base.get_type(), p_method, &has_return);
	// Without a result it only changes a temporary, by at most what it takes.
	const bool makes_data = has_return && (returned == Variant::NIL || spin_box_holds_data(returned));
	return spin_box_step_fits(operands.data(), int(operands.size()), makes_data);
}

bool spin_box_result_allowed(const Variant &p_result) {
	spin_box_built += spin_box_units(p_result, SPIN_BOX_BUILT - MIN(spin_box_built, SPIN_BOX_BUILT));
	return spin_box_built <= SPIN_BOX_BUILT;
}

const Expression::Screen spin_box_screen = { spin_box_operator_allowed, spin_box_builtin_allowed, spin_box_call_allowed, spin_box_result_allowed };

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
	spin_box_built = 0;
	r_result = expression->execute(Array(), nullptr, false);
	return true;
}

void SpinBox::_text_entered(const String &p_text) {
	Variant result;
	if (!evaluate_entry(p_text, prefix, suffix, result)) {
		return;
	}
	// A NaN entry (NAN, 0.0 / 0) is taken as no value. Stored, it would lie
	// outside the bounds the range holds every other value to, and the
	// arrows, the wheel and dragging could no longer move it: a step added
	// to NaN is NaN.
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
