#ifndef QV_TEST_TEXT_EDIT_FIXTURE_H
#define QV_TEST_TEXT_EDIT_FIXTURE_H

// TextEditFixture: a TextEdit in the tree with a font of known advances
// (space 7, "W" 10, everything else 8), its signals recorded into the
// scene log, and helpers to read the text and the caret.

#include "scene/gui/text_edit.h"
#include "tests/scene/animation/signal_recorder.h"
#include "tests/scene/gui/gui_fixture.h"

#include <string>
#include <vector>

class AdvanceFont : public Font {
	QVCLASS(AdvanceFont, Font);

public:
	struct Glyph {
		CharType c;
		Point2 pos;
		Color color;
	};
	mutable std::vector<Glyph> drawn; // every glyph drawn, in order

	float get_height() const override { return 16; }
	float get_ascent() const override { return 12; }
	float get_descent() const override { return 4; }
	bool is_distance_field_hint() const override { return false; }
	Size2 get_char_size(CharType p_char, CharType) const override {
		return Size2(p_char == ' ' ? 7 : p_char == 'W' ? 10 : 8, 16);
	}
	float draw_char(RID, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate, bool) const override {
		drawn.push_back(Glyph{ p_char, p_pos, p_modulate });
		return get_char_size(p_char, p_next).width;
	}
};

class TextEditFixture : public GuiFixture {
protected:
	Ref<AdvanceFont> font;
	SignalRecorder *recorder = nullptr;

	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<AdvanceFont>();
		SignalRecorder::register_once();
		font.instance();
		recorder = memnew(SignalRecorder);
	}
	void TearDown() override {
		memdelete(recorder);
		GuiFixture::TearDown();
	}
	// A control with the test font; in the tree unless told otherwise.
	TextEdit *make(bool p_in_tree = true) {
		TextEdit *te = memnew(TextEdit);
		te->add_font_override("font", font);
		te->get_line_store().set_font(font);
		recorder->listen(te, "text_changed", 0);
		recorder->listen(te, "cursor_changed", 0);
		recorder->listen(te, "breakpoint_toggled", 1);
		if (p_in_tree) {
			root()->add_child(te);
		}
		return te;
	}
	// A control of p_size in the tree with no frame margins and rows 16
	// pixels high; until a draw works out the gutters the line-number
	// gutter is 1 wide.
	TextEdit *make_sized(const Size2 &p_size) {
		TextEdit *te = make();
		te->add_style_override("normal", RecordingBox::make(0, 0, 0, 0));
		te->add_constant_override("line_spacing", 0);
		te->set_size(p_size);
		return te;
	}
	// The deferred signals so far, in order, and a clean log after.
	std::vector<std::string> signals() {
		flush();
		std::vector<std::string> out = scene_log();
		scene_log().clear();
		return out;
	}
	static std::string str(const String &p_text) { return p_text.utf8().get_data(); }
	// The selection as "from_line:from_column-to_line:to_column", or "none".
	static std::string range(const TextEdit *p_te) {
		if (!p_te->is_selection_active()) {
			return "none";
		}
		return std::to_string(p_te->get_selection_from_line()) + ":" + std::to_string(p_te->get_selection_from_column()) + "-" + std::to_string(p_te->get_selection_to_line()) + ":" + std::to_string(p_te->get_selection_to_column());
	}
	static std::string caret(const TextEdit *p_te) { return std::to_string(p_te->cursor_get_line()) + ":" + std::to_string(p_te->cursor_get_column()); }
};

#endif // QV_TEST_TEXT_EDIT_FIXTURE_H
