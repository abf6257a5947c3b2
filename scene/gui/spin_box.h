#ifndef QV_SPIN_BOX_H
#define QV_SPIN_BOX_H

// SpinBox: a Range edited as text. A text field fills it and shows the
// value (between an optional prefix and suffix); an "updown" icon sits at
// its right edge. Typed text is evaluated as an expression of values, math
// functions and operators when confirmed. A left click on the upper or
// lower half steps the value (again after 0.6 s, then every 0.075 s while
// held), a right click jumps to a bound, the wheel steps while the field
// has the focus, and pressing and dragging vertically changes the value
// faster the further the pointer goes (the pointer captured meanwhile).

#include "scene/gui/line_edit.h"
#include "scene/gui/range.h"

class Timer;

class SpinBox : public Range {
	QVCLASS(SpinBox, Range);

	LineEdit *line_edit = nullptr; // child, freed with the spin box
	int icon_width = 0; // of the "updown" icon last taken off the field's right
	Timer *click_repeat_timer = nullptr; // child
	String prefix; // shown before the value, one space between
	String suffix; // shown after the value, one space between

	// The press-and-drag gesture.
	struct Drag {
		float base_value = 0; // the value when the drag became active
		bool allowed = false; // a left press may turn into a drag
		bool active = false; // the pointer is captured
		Vector2 capture_position; // local position of the press; the pointer returns there
		float accumulated_dy = 0; // vertical motion since the drag became active, down positive
	} drag;

	void _update_text();
	void _adjust_width_for_icon(const Ref<Texture> &p_icon);
	void _mouse_button(const Ref<InputEvent> &p_event);
	void _mouse_motion(const Ref<InputEvent> &p_event);

protected:
	void _value_changed(double p_value) override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _gui_input(const Ref<InputEvent> &p_event) override;
	void _text_entered(const String &p_text);
	void _line_edit_focus_exit();
	void _line_edit_input(const Ref<InputEvent> &p_event) {}
	void _range_click_timeout();

	Size2 get_minimum_size() const override;

	void set_prefix(const String &p_prefix);
	String get_prefix() const { return prefix; }
	void set_suffix(const String &p_suffix);
	String get_suffix() const { return suffix; }
	void set_align(LineEdit::Align p_align) { line_edit->set_align(p_align); }
	LineEdit::Align get_align() const { return line_edit->get_align(); }
	void set_editable(bool p_editable) { line_edit->set_editable(p_editable); }
	bool is_editable() const { return line_edit->is_editable(); }
	LineEdit *get_line_edit() { return line_edit; }
	// Evaluates the field's text now.
	void apply() { _text_entered(line_edit->get_text()); }

	// The value of a typed entry: p_text without the prefix and suffix (each
	// with its space), parsed and evaluated, with the steps that would
	// exhaust the memory or run the methods of an object refused
	// (spin_box.cpp). False when it does not parse; r_result is then
	// untouched. A refused step fails the evaluation as any error does:
	// r_result is then Nil.
	static bool evaluate_entry(const String &p_text, const String &p_prefix, const String &p_suffix, Variant &r_result);

	SpinBox();
};

#endif // QV_SPIN_BOX_H
