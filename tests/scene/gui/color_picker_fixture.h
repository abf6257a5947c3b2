#ifndef QV_TEST_COLOR_PICKER_FIXTURE_H
#define QV_TEST_COLOR_PICKER_FIXTURE_H

// ColorPickerFixture: the graph fixture's signal log and input helpers
// with a colour picker in the root, and the picker's own controls found
// by their places in its column (the edit row with the area and the hue
// bar, the sample row, the slider column with its four rows and the mode
// row, the preset row and the add row).

#include "scene/gui/button.h"
#include "scene/gui/check_button.h"
#include "scene/gui/color_picker.h"
#include "scene/gui/label.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/texture_rect.h"
#include "tests/scene/gui/graph_fixture.h"

class ColorPickerFixture : public GraphFixture {
protected:
	ColorPicker *picker = nullptr;

	void SetUp() override {
		GraphFixture::SetUp();
		picker = memnew(ColorPicker);
		root()->add_child(picker);
		settle();
		for (const char *s : { "color_changed", "preset_added", "preset_removed" }) {
			log->watch(picker, s, 1);
		}
	}
	static Control *part(Node *p_parent, int p_index) { return Object::cast_to<Control>(p_parent->get_child(p_index)); }
	Control *sv_area() const { return part(part(picker, 0), 0); }
	Control *hue_bar() const { return part(part(picker, 0), 1); }
	TextureRect *sample() const { return Object::cast_to<TextureRect>(part(part(picker, 1), 0)); }
	ToolButton *pick_button() const { return Object::cast_to<ToolButton>(part(part(picker, 1), 1)); }
	Control *slider_row(int p_channel) const { return part(part(picker, 4), p_channel); }
	Label *label(int p_channel) const { return Object::cast_to<Label>(part(slider_row(p_channel), 0)); }
	HSlider *slider(int p_channel) const { return Object::cast_to<HSlider>(part(slider_row(p_channel), 1)); }
	SpinBox *spin(int p_channel) const { return Object::cast_to<SpinBox>(part(slider_row(p_channel), 2)); }
	CheckButton *hsv_toggle() const { return Object::cast_to<CheckButton>(part(part(part(picker, 4), 4), 0)); }
	CheckButton *raw_toggle() const { return Object::cast_to<CheckButton>(part(part(part(picker, 4), 4), 1)); }
	Button *text_type() const { return Object::cast_to<Button>(part(part(part(picker, 4), 4), 2)); }
	LineEdit *field() const { return picker->get_text_field(); }
	TextureRect *preset_area() const { return Object::cast_to<TextureRect>(part(part(picker, 6), 0)); }
	Button *add_preset_button() const { return Object::cast_to<Button>(part(part(picker, 7), 0)); }
	std::string text() const { return field()->get_text().utf8().get_data(); }
	// The value, maximum and step of each slider, as "v/max/step".
	std::vector<std::string> sliders() const {
		std::vector<std::string> out;
		for (int i = 0; i < 4; i++) {
			out.push_back((String::num(slider(i)->get_value()) + "/" + String::num(slider(i)->get_max()) + "/" + String::num(slider(i)->get_step())).utf8().get_data());
		}
		return out;
	}
	// Types text into the field and presses Enter, as a user does.
	void enter(const String &p_text) {
		field()->set_text(p_text);
		field()->emit_signal("text_entered", p_text);
	}
};

#endif // QV_TEST_COLOR_PICKER_FIXTURE_H
