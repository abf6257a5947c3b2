#ifndef QV_COLOR_PICKER_H
#define QV_COLOR_PICKER_H

// ColorPicker: a column of controls for choosing one colour: a
// saturation/value area beside a hue bar, a sample with a screen-pick
// button, four slider rows (red, green, blue or hue, saturation, value,
// then alpha) in RGB, HSV or raw mode, a hexadecimal (or read-only code)
// text field, and a row of preset swatches with an add button.
//
// The colour is never clamped: a script may set any components, which the
// sliders show clamped to their ranges while the colour keeps its value.
// The picker writes its own controls under the guard `syncing`, so the
// change signals its writes raise are ignored. Hue, saturation and value
// are cached and recomputed only when the colour changes underneath them,
// so a grey or black picked in the area keeps the hue the user chose.
//
// Only the user's actions emit "color_changed"; set_pick_color never does.
//
// The sources: color_picker.cpp (construction, modes, the sliders and the
// text field, notifications, the script interface), color_picker_draw.cpp
// (the area, the bar and the sample, their input, the screen pick and the
// presets).

#include "core/templates/list.h"
#include "scene/gui/box_container.h"

class Button;
class CheckButton;
class HSeparator;
class HSlider;
class Label;
class LineEdit;
class SpinBox;
class TextureRect;
class ToolButton;

class ColorPicker : public BoxContainer {
	QVCLASS(ColorPicker, BoxContainer);

	// Held by id, not by pointer: the overlay is a child of the root
	// viewport and is owned there, so anyone walking the root's children
	// (a script's clean-up) can free it. A kept pointer would then dangle
	// and the next pick, the release that ends it, or the quit request
	// would use a freed control; by id the lookup finds nothing and the
	// next pick makes a new overlay.
	ObjectID screen_overlay_id = 0; // 0 until the first screen pick
	Control *sv_area = nullptr;
	Control *hue_bar = nullptr;
	TextureRect *sample_rect = nullptr;
	TextureRect *preset_area = nullptr;
	HBoxContainer *preset_row = nullptr;
	HBoxContainer *add_preset_row = nullptr;
	HSeparator *preset_separator = nullptr;
	Button *add_preset_button = nullptr;
	List<Color> presets; // insertion order, the latest last; no two equal
	ToolButton *pick_button = nullptr;
	CheckButton *hsv_toggle = nullptr;
	CheckButton *raw_toggle = nullptr;
	HSlider *sliders[4] = {}; // by channel: r, g, b or h, s, v; then a
	SpinBox *spin_boxes[4] = {}; // share their slider's value
	Label *slider_labels[4] = {};
	Button *text_type_button = nullptr;
	LineEdit *text_field = nullptr;
	bool edit_alpha = true;
	bool text_as_code = false; // the field shows "Color(...)", read-only
	int swatches_per_row = 10;
	Color color = Color(0, 0, 0, 1);
	bool raw_mode = false; // never on together with hsv_mode
	bool hsv_mode = false;
	bool deferred_mode = false; // area and bar drags report only on release
	bool syncing = true; // the picker writes its own controls
	bool dragging = false; // a left press on the area or the bar holds
	bool presets_enabled = true;
	bool presets_visible = true;
	float hsv_h = 0; // 0 to 1
	float hsv_s = 0;
	float hsv_v = 0;
	Color hsv_source = Color(0, 0, 0, 1); // the colour hsv_* were computed from

	// color_picker.cpp
	void _write_sliders();
	String _code_text() const;
	void _fit_popup_parent();
	void _set_button_icons();

	// color_picker_draw.cpp
	Control *_screen_overlay() const;
	void _draw_sv_area(Control *p_area);
	void _draw_hue_bar(Control *p_bar);
	void _set_sv_from(const Vector2 &p_pos);
	void _set_hue_from(float p_y);
	void _apply_cached_hsv();
	void _refresh();
	int _preset_at(const Vector2 &p_pos) const;
	Color _preset(int p_index) const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_pick_color(const Color &p_color);
	Color get_pick_color() const { return color; }
	void _set_pick_color(const Color &p_color, bool p_update_sliders);
	void _update_color(bool p_update_sliders);
	void _update_controls();

	void set_hsv_mode(bool p_enabled);
	bool is_hsv_mode() const { return hsv_mode; }
	void set_raw_mode(bool p_enabled);
	bool is_raw_mode() const { return raw_mode; }
	void set_deferred_mode(bool p_enabled) { deferred_mode = p_enabled; }
	bool is_deferred_mode() const { return deferred_mode; }
	void set_edit_alpha(bool p_show);
	bool is_editing_alpha() const { return edit_alpha; }
	void set_presets_enabled(bool p_enabled);
	bool are_presets_enabled() const { return presets_enabled; }
	void set_presets_visible(bool p_visible);
	bool are_presets_visible() const { return presets_visible; }

	void add_preset(const Color &p_color);
	void erase_preset(const Color &p_color);
	PoolVector<Color> get_presets() const;

	// The text field that a hosting popup focuses when it opens.
	LineEdit *get_text_field() const { return text_field; }

	// Callbacks reached by name.
	void _value_changed(double p_value);
	void _html_entered(const String &p_html);
	void _text_type_toggled();
	void _add_preset_pressed();
	void _screen_pick_pressed();
	void _sample_draw();
	void _update_presets();
	void _hsv_draw(int p_which, Control *p_control);
	void _uv_input(const Ref<InputEvent> &p_event);
	void _w_input(const Ref<InputEvent> &p_event);
	void _preset_input(const Ref<InputEvent> &p_event);
	void _screen_input(const Ref<InputEvent> &p_event);
	void _focus_enter();
	void _focus_exit();
	void _html_focus_exit();

	ColorPicker();
};

#endif // QV_COLOR_PICKER_H
