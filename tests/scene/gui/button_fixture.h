#ifndef QV_TEST_BUTTON_FIXTURE_H
#define QV_TEST_BUTTON_FIXTURE_H

// ButtonFixture: the GUI fixture with what the button tests share: a log
// of the buttons' signals ("name:signal" or "name:signal(arg)", in order),
// a hook run from inside each handler, "ui_accept" bound to Enter, a font
// of known metrics, and key events sent through the tree.

#include "core/os/keyboard.h"
#include "scene/gui/base_button.h"
#include "scene/resources/font.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/gui_fixture.h"

#include <functional>
#include <string>
#include <vector>

class ButtonLog : public Object {
	QVCLASS(ButtonLog, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("rec0", &ButtonLog::rec0);
		ClassDB::bind_method("rec1", &ButtonLog::rec1);
	}

public:
	std::vector<std::string> entries;
	std::function<void(const std::string &)> hook;

	void record(const std::string &p_entry) {
		entries.push_back(p_entry);
		if (hook) {
			hook(p_entry);
		}
	}
	void rec0(const String &p_who, const String &p_signal) { record(std::string(p_who.utf8().get_data()) + ":" + p_signal.utf8().get_data()); }
	void rec1(const Variant &p_arg, const String &p_who, const String &p_signal) {
		record(std::string(p_who.utf8().get_data()) + ":" + p_signal.utf8().get_data() + "(" + String(p_arg).utf8().get_data() + ")");
	}
	// Logs the four signals of a button under its name.
	void watch(BaseButton *p_button) {
		const String who = p_button->get_name();
		for (const char *s : { "button_down", "button_up", "pressed" }) {
			p_button->connect(s, this, "rec0", varray(who, String(s)));
		}
		p_button->connect("toggled", this, "rec1", varray(who, String("toggled")));
	}
	void listen(Object *p_source, const String &p_who, const char *p_signal, int p_argc) {
		p_source->connect(p_signal, this, p_argc ? "rec1" : "rec0", varray(p_who, String(p_signal)));
	}
	std::vector<std::string> take() {
		std::vector<std::string> out;
		out.swap(entries);
		return out;
	}
};

// Every character advances 10 and is 14 high (ascent 11); draw_char
// records the pen position of each character drawn.
class MetricFont : public Font {
	QVCLASS(MetricFont, Font);

public:
	mutable std::vector<Point2> pens;
	mutable std::vector<Color> colors;

	float get_height() const override { return 14; }
	float get_ascent() const override { return 11; }
	float get_descent() const override { return 3; }
	bool is_distance_field_hint() const override { return false; }
	Size2 get_char_size(CharType p_char, CharType p_next) const override { return Size2(10, 14); }
	float draw_char(RID, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate, bool p_outline) const override {
		pens.push_back(p_pos);
		colors.push_back(p_modulate);
		return 10;
	}
};

class ButtonFixture : public GuiFixture {
protected:
	ActionInput actions;
	ButtonLog *log = nullptr;

	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<ButtonLog, MetricFont>();
		ActionInput::bind("ui_accept", KEY_ENTER, false);
		log = memnew(ButtonLog);
	}
	void TearDown() override {
		memdelete(log);
		GuiFixture::TearDown();
	}
	void key(int p_scancode, bool p_pressed, bool p_echo = false, bool p_control = false) {
		Ref<InputEventKey> k = ActionInput::key(p_scancode, p_pressed, false, p_echo);
		k->set_control(p_control);
		tree->input_event(k);
	}
	static Ref<MetricFont> metric_font() {
		Ref<MetricFont> f;
		f.instance();
		return f;
	}
};

#endif // QV_TEST_BUTTON_FIXTURE_H
