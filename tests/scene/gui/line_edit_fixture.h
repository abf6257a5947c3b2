#ifndef QV_TEST_LINE_EDIT_FIXTURE_H
#define QV_TEST_LINE_EDIT_FIXTURE_H

// LineEditFixture: a LineEdit of 200 x 30 in the tree, with a font whose
// characters are 10 pixels wide ('W' 20), style boxes with margins of 4
// left and right and 2 top and bottom, and a log of its three text signals.

#include "core/os/os.h"
#include "scene/gui/line_edit.h"
#include "scene/resources/font.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/gui_fixture.h"

// Records what it draws; every advance 10 ('W' 20), height 16, ascent 12.
class GridFont : public Font {
	QVCLASS(GridFont, Font);

public:
	struct Glyph {
		CharType c;
		Point2 pos;
		Color color;
	};
	mutable std::vector<Glyph> drawn;

	float get_height() const override { return 16; }
	float get_ascent() const override { return 12; }
	float get_descent() const override { return 4; }
	bool is_distance_field_hint() const override { return false; }
	Size2 get_char_size(CharType p_char, CharType p_next) const override { return Size2(p_char == 'W' ? 20 : 10, 16); }
	float draw_char(RID, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate, bool p_outline) const override {
		drawn.push_back(Glyph{ p_char, p_pos, p_modulate });
		return get_char_size(p_char, p_next).width;
	}
};

// Logs the field's signals as "text_changed:<text>", "rejected", "entered:<text>".
class TextSignalLog : public Object {
	QVCLASS(TextSignalLog, Object);

	void _changed(const String &p_text) { log.push_back("text_changed:" + std::string(p_text.utf8().get_data())); }
	void _rejected() { log.push_back("rejected"); }
	void _entered(const String &p_text) { log.push_back("entered:" + std::string(p_text.utf8().get_data())); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("_changed", &TextSignalLog::_changed);
		ClassDB::bind_method("_rejected", &TextSignalLog::_rejected);
		ClassDB::bind_method("_entered", &TextSignalLog::_entered);
	}

public:
	std::vector<std::string> log;
	void watch(Object *p_field) {
		p_field->connect("text_changed", this, "_changed");
		p_field->connect("text_change_rejected", this, "_rejected");
		p_field->connect("text_entered", this, "_entered");
	}
	std::vector<std::string> take() {
		std::vector<std::string> out;
		out.swap(log);
		return out;
	}
};

class LineEditFixture : public GuiFixture {
protected:
	ActionInput input_state; // the mouse position and the focus actions
	LineEdit *field = nullptr;
	Ref<GridFont> font;
	Ref<RecordingBox> normal;
	TextSignalLog *signals = nullptr;

	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<GridFont, TextSignalLog>();
		font.instance();
		normal = RecordingBox::make(4, 2, 4, 2);
		field = memnew(LineEdit);
		field->add_font_override("font", font);
		field->add_style_override("normal", normal);
		field->add_style_override("read_only", RecordingBox::make(4, 2, 4, 2));
		field->add_style_override("focus", RecordingBox::make(0, 0, 0, 0));
		field->set_position(Point2());
		field->set_size(Size2(200, 30));
		root()->add_child(field);
		field->grab_focus();
		signals = memnew(TextSignalLog);
		signals->watch(field);
		OS::get_singleton()->set_clipboard(String());
	}
	void TearDown() override {
		memdelete(signals);
		GuiFixture::TearDown();
	}
	std::string text() const { return field->get_text().utf8().get_data(); }
	// Types the characters of p_text as key presses with their unicode.
	void type(const String &p_text) {
		for (int i = 0; i < p_text.length(); i++) {
			key(0, p_text[i]);
		}
	}
	// A key press (and its release) through the tree; true when accepted.
	bool key(uint32_t p_scancode, uint32_t p_unicode = 0, uint32_t p_mods = 0) {
		bool accepted = false;
		for (const bool pressed : { true, false }) {
			Ref<InputEventKey> k = new_event<InputEventKey>();
			k->set_scancode(p_scancode);
			k->set_unicode(p_unicode);
			k->set_pressed(pressed);
			k->set_shift(p_mods & KEY_MASK_SHIFT);
			k->set_control(p_mods & KEY_MASK_CTRL);
			k->set_alt(p_mods & KEY_MASK_ALT);
			k->set_metakey(p_mods & KEY_MASK_META);
			tree->input_event(k);
			accepted = accepted || tree->is_input_handled();
		}
		return accepted;
	}
};

#endif // QV_TEST_LINE_EDIT_FIXTURE_H
