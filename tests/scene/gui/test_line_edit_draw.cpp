// LineEdit's drawing (where text, selection, caret and placeholder go and
// in which colours), its minimum size, and its script interface as a new
// field shows it.

#include "core/object/class_db.h"
#include "scene/gui/menu_button.h"
#include "scene/main/timer.h"
#include "tests/scene/gui/line_edit_fixture.h"
#include "tests/support/test_os.h"

namespace QV_TEST_UNIT {

using CommandRect = RasterizerCanvas::Item::CommandRect;

// The five colours differ from one another, so a recorded rectangle or character tells by its
// colour which part of the field drew it. The alpha of 0.5 makes the placeholder's fading visible
// as a product: 0.5 * 0.6 = 0.3.
const Color FONT(0.2, 0.4, 0.6, 0.5);
const Color SELECTED(1, 1, 0, 1);
const Color UNEDITABLE(0.5, 0.5, 0.5, 1);
const Color SELECTION(0, 0, 1, 1);
const Color CURSOR(1, 0, 0, 1);

class LineEditDrawTest : public LineEditFixture {
protected:
	void SetUp() override {
		LineEditFixture::SetUp();
		field->add_color_override("font_color", FONT);
		field->add_color_override("font_color_selected", SELECTED);
		field->add_color_override("font_color_uneditable", UNEDITABLE);
		field->add_color_override("selection_color", SELECTION);
		field->add_color_override("cursor_color", CURSOR);
		// With characters 10 wide this sets the minimum text width to 120, the figure that the
		// minimum size test builds on.
		field->add_constant_override("minimum_spaces", 12);
	}
	// Draws once; the untextured rectangles the pass recorded.
	std::vector<std::pair<Rect2, Color>> draw() {
		// The font keeps its own log of characters, so it is emptied here; otherwise the counts in
		// the tests would include earlier passes.
		font->drawn.clear();
		// update() merely queues the redraw and frame() carries it out, so the commands can be
		// read only after both.
		field->update();
		frame();
		std::vector<std::pair<Rect2, Color>> rects;
		for (int i = 0; i < command_count(field); i++) {
			const RasterizerCanvas::Item::Command *c = item_of(field)->commands[i];
			// The type is checked before the cast, because the list mixes commands of several
			// kinds.
			if (c->type == RasterizerCanvas::Item::Command::TYPE_RECT) {
				const CommandRect *r = static_cast<const CommandRect *>(c);
				// Textured rectangles, such as icons, are left out. The rest keep their drawing
				// order, which lets a test expect the selection at index 0 and the caret at index
				// 1.
				if (!r->texture.is_valid()) {
					rects.emplace_back(r->rect, r->modulate);
				}
			}
		}
		return rects;
	}
};

// Text area: y from 7, 16 high (30 high, margins 2 and 2, font 16).
TEST_F(LineEditDrawTest, AnEmptyFieldDrawsItsCaretByAlignment) {
	// The right limit is 196, the width of 200 less the margin of 4. The centred caret stands at
	// half that limit, 98, and not at 100, the middle of the field.
	const struct {
		LineEdit::Align align;
		float x;
	} cases[] = { { LineEdit::ALIGN_LEFT, 4 }, { LineEdit::ALIGN_FILL, 4 }, { LineEdit::ALIGN_CENTER, 98 }, { LineEdit::ALIGN_RIGHT, 196 } };
	for (const auto &c : cases) {
		field->set_align(c.align);
		const auto rects = draw();
		ASSERT_EQ(rects.size(), 1u) << c.align;
		EXPECT_EQ(rects[0].first, Rect2(c.x, 7, 1, 16)) << c.align;
		EXPECT_EQ(rects[0].second, CURSOR);
	}
}

TEST_F(LineEditDrawTest, TextSelectionAndCaret) {
	field->set_text("abc");
	// The caret at 1 stands after one character: 4 + 1 * 10 = 14, which is also where the
	// selection rectangle ends.
	field->set_cursor_position(1);
	field->select(0, 1);
	const auto rects = draw();
	ASSERT_EQ(rects.size(), 2u);
	EXPECT_EQ(rects[0], std::make_pair(Rect2(4, 7, 10, 16), SELECTION));
	EXPECT_EQ(rects[1], std::make_pair(Rect2(14, 7, 1, 16), CURSOR));
	ASSERT_EQ(font->drawn.size(), 3u);
	const float xs[] = { 4, 14, 24 };
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(font->drawn[i].c, CharType('a' + i));
		EXPECT_EQ(font->drawn[i].pos, Point2(xs[i], 19)); // baseline: 7 + ascent 12
		// The selection's end is exclusive: 0 to 1 covers the "a" alone, so "b" already has the
		// normal colour.
		EXPECT_EQ(font->drawn[i].color, i == 0 ? SELECTED : FONT);
	}
}

TEST_F(LineEditDrawTest, CharactersPastTheRightLimitAreNotDrawn) {
	// The 12 spaces from SetUp would hold the field at least 128 wide. With one space the minimum
	// is 10 + 8 = 18, so the width of 40 below can take effect, leaving 40 - 8 = 32 pixels for
	// text.
	field->add_constant_override("minimum_spaces", 1);
	field->set_size(Size2(40, 30)); // room for 3 characters
	field->set_text("abcdef");
	draw();
	EXPECT_EQ(font->drawn.size(), 3u);
}

TEST_F(LineEditDrawTest, AFieldThatIsNotEditableShowsNoCaret) {
	Ref<RecordingBox> read_only = RecordingBox::make(4, 2, 4, 2);
	field->add_style_override("read_only", read_only);
	field->set_text("a");
	field->set_editable(false);
	// The normal box may have recorded earlier passes, so its log is emptied to show that the
	// read-only box replaces it in this one.
	normal->drawn.clear();
	EXPECT_TRUE(draw().empty());
	EXPECT_EQ(read_only->drawn.size(), 1u);
	EXPECT_TRUE(normal->drawn.empty());
	ASSERT_EQ(font->drawn.size(), 1u);
	EXPECT_EQ(font->drawn[0].color, UNEDITABLE);
}

TEST_F(LineEditDrawTest, ThePlaceholderIsFadedAndNeverSecret) {
	field->set_placeholder("hi");
	// The field is secret while still empty, so the placeholder is drawn and must stay readable.
	// Once there is text, the same setting turns "x" into "*".
	field->set_secret(true);
	draw();
	ASSERT_EQ(font->drawn.size(), 2u);
	EXPECT_EQ(font->drawn[0].c, CharType('h'));
	EXPECT_FLOAT_EQ(font->drawn[0].color.a, FONT.a * 0.6f);
	field->set_text("x");
	draw();
	ASSERT_EQ(font->drawn.size(), 1u);
	EXPECT_EQ(font->drawn[0].c, CharType('*'));
}

// A secret field takes composed text and the on-screen keyboard as any
// field does; only the drawing hides its characters.
TEST_F(LineEditDrawTest, InputMethodAndOnScreenKeyboardServeSecretFieldsToo) {
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	// The destructor also runs when an ASSERT leaves the test early, so the shared OS object does
	// not carry a keyboard or a composition into later tests.
	struct Restore {
		TestOS *os;
		~Restore() {
			os->virtual_keyboard = false;
			os->ime_text = String();
		}
	} restore{ os };
	os->virtual_keyboard = true;
	for (bool secret : { false, true }) {
		SCOPED_TRACE(secret ? "secret" : "plain");
		// The platform calls are made on gaining focus, so the field has to lose it first;
		// grabbing a focus it already holds would change nothing.
		field->release_focus();
		field->set_secret(secret);
		field->set_text("abc");
		field->set_cursor_position(2);
		os->ime_active = false;
		os->ime_text = String();
		field->grab_focus();
		EXPECT_TRUE(os->ime_active);
		EXPECT_EQ(os->keyboard_text, "abc");
		EXPECT_EQ(os->keyboard_cursor_start, 2);
		// Nothing is selected, so the start is the caret, 2, and the end reads -1.
		EXPECT_EQ(os->keyboard_cursor_end, -1);
		os->ime_text = "xy";
		// Changing ime_text alone tells the field nothing; this notification makes it take up the
		// composition.
		field->notification(Node::NOTIFICATION_OS_IME_UPDATE);
		draw();
		// The composition goes in at the caret: a, b, x, y, c.
		ASSERT_EQ(font->drawn.size(), 5u);
		EXPECT_EQ(font->drawn[2].c, secret ? CharType('*') : CharType('x'));
		EXPECT_EQ(font->drawn[4].c, secret ? CharType('*') : CharType('c'));
	}
}

// The input method's window goes below the caret's column, measured in the
// height of the field's own minimum size; a larger custom minimum does not
// move it.
TEST_F(LineEditDrawTest, FocusPlacesTheInputMethodByTheFieldsOwnMinimumHeight) {
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	field->set_position(Point2(30, 40));
	field->set_text("abcdef");
	// The positions expected below are built from this 20, so the test stops here if the metrics
	// change.
	ASSERT_EQ(field->get_minimum_size().height, 20);
	for (const float custom : { 0.0f, 100.0f }) {
		for (const int caret : { 0, 3 }) {
			SCOPED_TRACE("custom minimum " + std::to_string(int(custom)) + ", caret " + std::to_string(caret));
			field->release_focus();
			field->set_custom_minimum_size(Size2(0, custom));
			field->set_cursor_position(caret);
			// An impossible position is put in first, so a value left from the previous round
			// cannot pass for a new one.
			os->ime_position = Point2(-1, -1);
			field->grab_focus();
			// The column counts in minimum heights as well, not in character widths: caret 3 gives
			// x = 30 + 3 * 20 = 90. The y stays 60 even with the custom minimum of 100.
			EXPECT_EQ(os->ime_position, Point2(30 + caret * 20, 40 + 20));
		}
	}
	field->release_focus();
	EXPECT_EQ(os->ime_position, Point2());
}

TEST_F(LineEditDrawTest, TheCaretIsHiddenWithoutFocus) {
	field->release_focus();
	EXPECT_TRUE(draw().empty());
	EXPECT_FALSE(field->is_drawing_caret());
}

TEST_F(LineEditDrawTest, MinimumSize) {
	// 12 spaces of 10 pixels and the font height, plus the margins.
	EXPECT_EQ(field->get_minimum_size(), Size2(128, 20));
	field->set_text("abcdefghijklmn");
	field->set_expand_to_text_length(true);
	EXPECT_EQ(field->get_minimum_size(), Size2(158, 20)); // 140 + one space
	Ref<SizedTexture> icon = texture(10, 40);
	field->set_right_icon(icon);
	// The icon's height of 40 replaces the font's 16, giving 40 + 4 = 44, while its width adds
	// nothing.
	EXPECT_EQ(field->get_minimum_size(), Size2(158, 44));
}

TEST_F(LineEditDrawTest, ANewFieldAnswersItsDefaults) {
	// The field is never put into the tree, so the test owns it and deletes it at the end.
	LineEdit *f = memnew(LineEdit);
	const struct {
		const char *method;
		Variant expect;
	} cases[] = {
		{ "get_text", String() },
		{ "get_secret_character", "*" },
		{ "cursor_get_blink_enabled", false },
		{ "is_editable", true },
		{ "is_selecting_enabled", true },
		{ "is_context_menu_enabled", true },
		{ "is_shortcut_keys_enabled", true },
		{ "is_virtual_keyboard_enabled", true },
		{ "is_clear_button_enabled", false },
		{ "is_secret", false },
		{ "get_expand_to_text_length", false },
		{ "get_max_length", 0 },
		{ "get_align", 0 },
		{ "get_cursor_position", 0 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(f->call(c.method), c.expect) << c.method;
	}
	// The fractions are compared as floats with a tolerance, apart from the table, whose Variants
	// are compared exactly.
	EXPECT_FLOAT_EQ(float(f->call("get_placeholder_alpha")), 0.6f);
	EXPECT_FLOAT_EQ(float(f->call("cursor_get_blink_speed")), 0.65f);
	EXPECT_TRUE(f->is_text_field());
	EXPECT_EQ(f->get_default_cursor_shape(), Control::CURSOR_IBEAM);
	EXPECT_EQ(f->get_focus_mode(), Control::FOCUS_ALL);
	ASSERT_EQ(f->get_child_count(), 2);
	EXPECT_TRUE(Object::cast_to<Timer>(f->get_child(0)));
	EXPECT_EQ(Object::cast_to<Object>(f->get_child(1)), f->call("get_menu").operator Object *());
	// Trailing nil Variants do not count as arguments, so this is a call with one argument.
	f->call("set_text", String("hello"), Variant(), Variant(), Variant(), Variant());
	// Called without arguments, select takes its bound defaults and covers the whole text, 0 to 5.
	f->call("select");
	EXPECT_EQ(f->get_selection().begin, 0);
	EXPECT_EQ(f->get_selection().end, 5);
	memdelete(f);
}

TEST_F(LineEditDrawTest, ConstantsAndPropertiesForScripts) {
	const struct {
		const char *name;
		int value;
	} constants[] = { { "ALIGN_LEFT", 0 }, { "ALIGN_FILL", 3 }, { "MENU_CUT", 0 }, { "MENU_REDO", 6 }, { "MENU_MAX", 7 } };
	for (const auto &c : constants) {
		// A failed lookup yields 0, which is also the value of ALIGN_LEFT and MENU_CUT; the flag
		// tells the two apart.
		bool ok = false;
		EXPECT_EQ(ClassDB::get_integer_constant("LineEdit", c.name, &ok), c.value) << c.name;
		EXPECT_TRUE(ok) << c.name;
	}
	field->set("placeholder_text", "p");
	field->set("caret_blink_speed", 2.0);
	field->set("caret_position", 0);
	EXPECT_EQ(field->get_placeholder(), "p");
	EXPECT_FLOAT_EQ(field->cursor_get_blink_speed(), 2.0f);
	List<MethodInfo> signals_list;
	// The last argument leaves out inherited signals, so the 3 counts those of LineEdit itself.
	ClassDB::get_signal_list("LineEdit", &signals_list, true);
	EXPECT_EQ(signals_list.size(), 3);
}

} // namespace QV_TEST_UNIT
