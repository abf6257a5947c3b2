// Rich text laid out in a measured font (letters 10 wide, a space 4,
// height 10, ascent 8): where glyphs land for wrapping, alignment, indents,
// fonts, tabs, images and the visible-character limit; the colours,
// fades, lines and highlights drawn; tables' column widths and rows; the
// item and character a point finds; the scroll bar, following and the
// sizes; and the per-character effects, built-in and scripted.

#include "core/math/math_funcs.h"
#include "scene/gui/scroll_bar.h"
#include "servers/visual/rasterizer.h"
#include "tests/scene/gui/rich_text_fixture.h"
#include "tests/support/bare_script_instance.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

using RTL = RichTextLabel;
using CanvasCommand = RasterizerCanvas::Item::Command;

// An effect script: its tag is its name, and its body runs for each
// character (answering what "_process_custom_fx" answers).
class LayoutEffectScript : public BareScriptInstance {
	String name;
	std::function<Variant(CharFXTransform *)> body;

public:
	LayoutEffectScript(const String &p_name, std::function<Variant(CharFXTransform *)> p_body) :
			name(p_name), body(std::move(p_body)) {}
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (p_name == StringName("bbcode")) {
			r_ret = name;
			return true;
		}
		return false;
	}
	bool has_method(const StringName &p_method) const override { return p_method == StringName("_process_custom_fx"); }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (p_method != StringName("_process_custom_fx") || p_argcount != 1) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		return body(Object::cast_to<CharFXTransform>(p_args[0]->operator Object *()));
	}
};

class RichTextLayoutTest : public RichTextFixture {
protected:
	Ref<RichTextEffect> effect(const String &p_name, std::function<Variant(CharFXTransform *)> p_body) {
		Ref<RichTextEffect> e;
		e.instance();
		e->set_script_instance(memnew(LayoutEffectScript(p_name, std::move(p_body))));
		return e;
	}
	// What the label drew besides glyphs: "line x0,y0-x1,y1#color",
	// "rect x,y wxh#color" (untextured) and "tex x,y wxh".
	std::string drawn_shapes() {
		label->update();
		frame();
		std::string s;
		auto num = [](float p_v) { return std::to_string(int(p_v)); };
		for (int i = 0; i < command_count(label); i++) {
			const CanvasCommand *c = command<CanvasCommand>(label, i);
			std::string one;
			if (c->type == CanvasCommand::TYPE_LINE) {
				const auto *l = static_cast<const RasterizerCanvas::Item::CommandLine *>(c);
				one = "line " + num(l->from.x) + "," + num(l->from.y) + "-" + num(l->to.x) + "," + num(l->to.y) + "#" + l->color.to_html(true).utf8().get_data();
			} else if (c->type == CanvasCommand::TYPE_RECT) {
				const auto *r = static_cast<const RasterizerCanvas::Item::CommandRect *>(c);
				one = std::string(r->texture.is_valid() ? "tex " : "rect ") + num(r->rect.position.x) + "," + num(r->rect.position.y) + " " + num(r->rect.size.x) + "x" + num(r->rect.size.y);
				if (!r->texture.is_valid()) {
					one += "#" + std::string(r->modulate.to_html(true).utf8().get_data());
				}
			} else {
				continue;
			}
			s += (s.empty() ? "" : " ") + one;
		}
		return s;
	}
	struct Hit {
		RTL::Item *item = nullptr;
		int character = -1;
		bool outside = false;
	};
	Hit hit(const Point2i &p_point) {
		Hit h;
		label->_find_click(label->main, p_point, &h.item, &h.character, &h.outside);
		return h;
	}
};

} // namespace

TEST_F(RichTextLayoutTest, GlyphsLandWhereWrappingAlignmentIndentsAndFontsPutThem) {
	const Ref<MeasuredFont> big = MeasuredFont::make(&drawn_glyphs, 20, 16);
	struct Case {
		const char *name;
		int width;
		std::function<void(RTL *)> build;
		std::string glyphs;
	};
	const Case cases[] = {
		{ "words wrap where the next would pass the width", 50, [](RTL *l) { l->add_text("ab cd ef"); }, "a@0,0 b@10,0 c@24,0 d@34,0 e@0,10 f@10,10" },
		{ "a word wider than the line is cut into pieces that fit", 30, [](RTL *l) { l->add_text("abcdefg"); }, "a@0,0 b@10,0 c@20,0 d@0,10 e@10,10 f@20,10 g@0,20" },
		{ "trailing spaces stay with their word", 30, [](RTL *l) { l->add_text("ab  cd"); }, "a@0,0 b@10,0 c@0,10 d@10,10" },
		// Spaces are a word of their own when they open a run, or when the
		// word before them was cut at the width: they wrap like any word.
		{ "spaces that open a run wrap like a word", 20, [](RTL *l) { l->push_color(Color(1, 0, 0)); l->add_text("ab"); l->pop(); l->add_text(" cd"); }, "a@0,0 b@10,0 c@0,20 d@10,20" },
		{ "spaces cut from their word wrap like a word", 22, [](RTL *l) { l->add_text("ab cd"); }, "a@0,0 b@10,0 c@0,20 d@10,20" },
		{ "spaces that fit stay on the line", 24, [](RTL *l) { l->add_text("ab"); l->push_color(Color(1, 0, 0)); l->add_text(" cd"); }, "a@0,0 b@10,0 c@0,10 d@10,10" },
		{ "centred: (100 - 44) / 2", 100, [](RTL *l) { l->push_align(RTL::ALIGN_CENTER); l->add_text("ab cd"); }, "a@28,0 b@38,0 c@52,0 d@62,0" },
		{ "right", 100, [](RTL *l) { l->push_align(RTL::ALIGN_RIGHT); l->add_text("ab cd"); }, "a@56,0 b@66,0 c@80,0 d@90,0" },
		// The only glyph is wider than the line: it wraps off an empty first
		// visual line, and its free width is negative.
		{ "right, wider than the line", 5, [](RTL *l) { l->push_align(RTL::ALIGN_RIGHT); l->add_text("a"); }, "a@-5,10" },
		// Free width 8 over two spaces: the second word moves 4, the third 8;
		// the last visual line is not stretched.
		{ "fill", 80, [](RTL *l) { l->push_align(RTL::ALIGN_FILL); l->add_text("ab cd ef gh"); }, "a@0,0 b@10,0 c@28,0 d@38,0 e@56,0 f@66,0 g@0,10 h@10,10" },
		{ "an indent holds on every visual line", 60, [](RTL *l) { l->push_indent(1); l->add_text("ab cd ef"); }, "a@16,0 b@26,0 c@16,10 d@26,10 e@40,10 f@50,10" },
		{ "an indent inside a style scope counts where the walk meets it", 60, [](RTL *l) { l->push_font(l->get_font("normal_font")); l->push_indent(1); l->add_text("ab cd ef"); }, "a@16,0 b@26,0 c@16,10 d@26,10 e@40,10 f@50,10" },
		{ "an empty line keeps the font's height", 100, [](RTL *l) { l->add_text("a\n\nb"); }, "a@0,0 b@0,20" },
		{ "line separation", 100, [](RTL *l) { l->add_constant_override("line_separation", 3); l->add_text("a\nb"); }, "a@0,0 b@0,13" },
		{ "a tab is tab_size spaces and is not drawn", 100, [](RTL *l) { l->add_text("a\tb"); }, "a@0,0 b@26,0" },
		{ "a bigger font raises the baseline of the whole line", 100, [&](RTL *l) { l->push_font(big); l->add_text("a"); l->pop(); l->add_text("b\nc"); }, "a@0,0 b@10,8 c@0,20" },
		{ "the visible limit counts spaces", 100, [](RTL *l) { l->add_text("ab cd"); l->set_visible_characters(4); }, "a@0,0 b@10,0 c@24,0" },
		{ "no visible characters", 100, [](RTL *l) { l->add_text("ab"); l->set_visible_characters(0); }, "" },
		{ "lines keep counting for the limit", 100, [](RTL *l) { l->add_text("ab\ncd"); l->set_visible_characters(3); }, "a@0,0 b@10,0 c@0,10" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		laid_out(Size2(c.width, 100));
		c.build(label);
		EXPECT_EQ(glyphs(), c.glyphs);
	}
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	// The space's visual line counts in the height: three lines.
	laid_out(Size2(22, 100));
	label->add_text("aa");
	label->push_color(Color(1, 0, 0));
	label->add_text(" bb");
	glyphs();
	EXPECT_EQ(label->get_content_height(), 30);
}

TEST_F(RichTextLayoutTest, RunsTakeTheColourOfTheirScopeAndFadeFromTheirStart) {
	laid_out(Size2(200, 100));
	label->push_color(Color(1, 0, 0));
	label->add_text("a");
	label->pop();
	label->add_text("b");
	EXPECT_EQ(glyphs(true), "a@0,0#ffff0000 b@10,0#ffffffff");

	// From character 2 over 4 characters; each text item counts from 0.
	label->clear();
	label->append_bbcode("[fade start=2 length=4]abcdefgh[/fade]");
	EXPECT_EQ(glyphs(true), "a@0,0#ffffffff b@10,0#ffffffff c@20,0#ffffffff d@30,0#bfffffff e@40,0#80ffffff f@50,0#40ffffff g@60,0#00ffffff h@70,0#00ffffff");
	// Under a limit, characters faded out are not drawn at all.
	label->set_visible_characters(100);
	EXPECT_EQ(glyphs(), "a@0,0 b@10,0 c@20,0 d@30,0 e@40,0 f@50,0");
}

TEST_F(RichTextLayoutTest, UnderlinesStrikethroughsImagesAndTheSelectionHighlight) {
	Ref<SizedTexture> tex = texture(6, 4);
	struct Case {
		const char *name;
		std::function<void(RTL *)> build;
		std::string shapes;
	};
	const Case cases[] = {
		// Two pixels under the baseline, across the word and its space, at
		// half the text's alpha.
		{ "underline", [](RTL *l) { l->push_underline(); l->add_text("ab c"); }, "line 0,10-24,10#80ffffff line 24,10-34,10#80ffffff" },
		{ "strikethrough through the middle", [](RTL *l) { l->push_color(Color(0, 0, 1)); l->push_strikethrough(); l->add_text("ab"); }, "line 0,5-20,5#800000ff" },
		{ "underline wins over strikethrough", [](RTL *l) { l->push_strikethrough(); l->push_underline(); l->add_text("a"); }, "line 0,10-10,10#80ffffff" },
		{ "links are underlined", [](RTL *l) { l->push_meta("m"); l->add_text("a"); }, "line 0,10-10,10#80ffffff" },
		{ "unless meta_underlined is off", [](RTL *l) { l->set_meta_underline(false); l->push_meta("m"); l->add_text("a"); }, "" },
		{ "underlines still drawn with no visible characters", [](RTL *l) { l->set_visible_characters(0); l->push_underline(); l->add_text("a"); }, "line 0,10-10,10#80ffffff" },
		// The image stands on the baseline of its font (descent 2).
		{ "image", [&](RTL *l) { l->add_text("a"); l->add_image(tex); }, "tex 10,4 6x4" },
		{ "image beyond the limit", [&](RTL *l) { l->add_text("a"); l->add_image(tex); l->set_visible_characters(1); }, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		laid_out(Size2(200, 100));
		label->set_meta_underline(true);
		c.build(label);
		EXPECT_EQ(drawn_shapes(), c.shapes);
	}
	// An image counts as one character and sets the pen after it.
	laid_out(Size2(200, 100));
	label->add_text("a");
	label->add_image(tex);
	label->add_text("b");
	EXPECT_EQ(glyphs(), "a@0,0 b@16,0");
	EXPECT_EQ(label->get_total_character_count(), 3);
	// A tall image makes its line as tall, over the font's descent.
	laid_out(Size2(400, 100));
	label->add_image(tex, 100, 20000);
	glyphs();
	EXPECT_EQ(label->get_content_height(), 20002);

	// The selection: a highlight as wide as each selected character's
	// advance and as tall as the line, under its glyph, from character 1
	// of the first run to character 0 of the second.
	laid_out(Size2(200, 100));
	label->add_color_override("selection_color", Color(0, 1, 0));
	label->add_color_override("font_color_selected", Color(1, 0, 0));
	label->add_text("abc");
	label->push_color(Color(0, 0, 1));
	label->add_text("de");
	glyphs();
	label->selection.from = label->main->child_items.front()->get();
	label->selection.from_char = 1;
	label->selection.to = label->main->child_items.back()->get()->child_items.front()->get();
	label->selection.to_char = 0;
	label->selection.active = true;
	EXPECT_EQ(drawn_shapes(), "rect 10,0 10x10#ff00ff00 rect 20,0 10x10#ff00ff00 rect 30,0 10x10#ff00ff00");
	EXPECT_EQ(glyphs(true), "a@0,0#ffffffff b@10,0#ffffffff c@20,0#ffffffff d@30,0#ff0000ff e@40,0#ff0000ff");
	label->set_override_selected_font_color(true);
	EXPECT_EQ(glyphs(true), "a@0,0#ffffffff b@10,0#ffff0000 c@20,0#ffff0000 d@30,0#ffff0000 e@40,0#ff0000ff");
}

TEST_F(RichTextLayoutTest, ShadowsLieTheirOffsetAwayFromEachGlyph) {
	laid_out(Size2(200, 100));
	label->add_style_override("normal", RecordingBox::make(5, 3, 0, 0));
	label->add_color_override("font_color_shadow", Color(0, 0, 0, 1));
	label->add_constant_override("shadow_offset_x", 2);
	label->add_constant_override("shadow_offset_y", 1);
	label->add_text("a");
	EXPECT_EQ(glyphs(true), "a@7,4#ff000000 a@5,3#ffffffff");
	label->add_constant_override("shadow_as_outline", 1);
	EXPECT_EQ(glyphs(), "a@7,4 a@3,4 a@7,2 a@3,2 a@5,3");
	// A cell reads the shadow from the theme as well.
	label->clear();
	label->push_table(1);
	label->push_cell();
	label->add_text("a");
	label->add_constant_override("shadow_as_outline", 0);
	EXPECT_EQ(glyphs(), "a@7,4 a@5,3");
}

TEST_F(RichTextLayoutTest, TableColumnsShareTheSpareWidthUpToWhatTheirContentUses) {
	// Spaces of no width: column A holds pieces of 10, 30 in all; column B
	// pieces of 20, wider than the line in all. Both expand; of the 70
	// spare pixels A can use only 20, and B takes the rest.
	laid_out(Size2(100, 100));
	measured->space = 0;
	label->push_table(2);
	for (const char *text : { "a a a", "bb bb bb bb bb bb bb bb bb bb" }) {
		label->push_cell();
		label->add_text(text);
		label->pop();
	}
	label->pop();
	label->add_text("x");
	const std::string drawn = glyphs();
	RTL::ItemTable *table = static_cast<RTL::ItemTable *>(label->main->child_items.front()->get());
	ASSERT_EQ(table->type, RTL::ITEM_TABLE);
	EXPECT_EQ(table->columns[0].min_width, 10);
	EXPECT_EQ(table->columns[0].max_width, 30);
	EXPECT_EQ(table->columns[1].max_width, 100);
	EXPECT_TRUE(table->columns[0].expand && table->columns[1].expand);
	EXPECT_EQ(table->columns[0].width, 30);
	EXPECT_EQ(table->columns[1].width, 70);
	EXPECT_EQ(table->total_width, 100);
	// B wraps three words a line at 70; the text after the table does not
	// fit beside it and goes below its four lines.
	EXPECT_EQ(drawn.substr(0, 47), "a@0,0 a@10,0 a@20,0 b@30,0 b@40,0 b@50,0 b@60,0");
	EXPECT_EQ(drawn.substr(drawn.size() - 14), "b@40,30 x@0,40");
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(RichTextLayoutTest, TextAddedToAnOpenCellAfterADrawIsLaidOutWithItsTable) {
	laid_out(Size2(100, 100));
	label->push_table(1);
	label->push_cell();
	label->add_text("a");
	EXPECT_EQ(glyphs(), "a@0,0");
	label->add_newline();
	label->push_color(Color(1, 0, 0));
	label->add_text("b");
	EXPECT_EQ(glyphs(), "a@0,0 b@0,10");
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// A table pushed straight into a table is a child that is no cell: each of
// the table's loops reports it as the line's layout and passes over it.
TEST_F(RichTextLayoutTest, ATableChildThatIsNoCellIsReportedAndPassedOver) {
	laid_out(Size2(100, 100));
	label->push_table(2);
	label->push_table(1);
	label->push_cell();
	label->add_text("q");
	label->pop();
	label->pop();
	label->push_cell();
	label->add_text("a");
	label->pop();
	label->pop();
	errors.clear();
	glyphs();
	ASSERT_GE(errors.count(), 3u); // both measuring loops and the drawing one
	for (const CapturedError &e : errors.errors) {
		EXPECT_EQ(e.function, "_process_line");
		EXPECT_EQ(e.error, "Condition \"E->get()->type != ITEM_FRAME\" is true. Continuing.");
	}
	errors.clear();
}

TEST_F(RichTextLayoutTest, AThreeColumnTableWrapsItsFourthCellIntoANewRow) {
	laid_out(Size2(100, 100));
	label->add_constant_override("table_hseparation", 2);
	label->add_constant_override("table_vseparation", 3);
	label->push_table(3);
	for (const char *text : { "a", "b", "c", "d" }) {
		label->push_cell();
		label->add_text(text);
		label->pop();
	}
	label->pop();
	label->add_text("\ne");
	// The incomplete second row counts with its separation.
	EXPECT_EQ(glyphs(), "a@2,3 b@14,3 c@26,3 d@2,16 e@0,29");
	RTL::ItemTable *table = static_cast<RTL::ItemTable *>(label->main->child_items.front()->get());
	EXPECT_EQ(table->total_width, 38);
	// Cells that never pass their narrowest content do not expand.
	for (int i = 0; i < 3; i++) {
		EXPECT_FALSE(table->columns[i].expand);
		EXPECT_EQ(table->columns[i].width, 10);
	}
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(RichTextLayoutTest, APointFindsTheItemAndCharacterThatWereDrawnThere) {
	// "ab cd ef" wraps after "cd " at 50; a second logical line holds "x".
	struct Case {
		const char *name;
		int width;
		std::function<void(RTL *)> build;
		Point2i point;
		std::string item; // as the tree form gives it; "" for none
		int character;
		bool outside;
	};
	const auto two_lines = [](RTL *l) { l->add_text("ab cd ef\nx"); };
	const auto indented = [](RTL *l) { l->push_indent(1); l->add_text("ab cd ef"); };
	const Case cases[] = {
		{ "left of b's middle", 50, two_lines, Point2i(14, 5), "'ab cd ef'", 0, false },
		{ "right of b's middle", 50, two_lines, Point2i(16, 5), "'ab cd ef'", 1, false },
		{ "in the second word", 50, two_lines, Point2i(40, 5), "'ab cd ef'", 4, false },
		{ "right of a wrapped visual line", 50, two_lines, Point2i(49, 5), "'ab cd ef'", 5, true },
		{ "right of the end of a logical line: its last item", 50, two_lines, Point2i(30, 15), "/", 7, true },
		{ "the next logical line", 50, two_lines, Point2i(5, 25), "'x'", 0, false },
		{ "right of the frame's last line: nothing", 50, two_lines, Point2i(35, 25), "", -1, false },
		{ "left of an indented continuation line", 60, indented, Point2i(5, 15), "'ab cd ef'", 0, true },
		{ "in an indented continuation line", 60, indented, Point2i(27, 15), "'ab cd ef'", 3, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		laid_out(Size2(c.width, 100));
		c.build(label);
		glyphs();
		const Hit h = hit(c.point);
		EXPECT_EQ(h.item ? describe_item(h.item, false) : "", c.item);
		if (h.item) {
			EXPECT_EQ(h.character, c.character);
			EXPECT_EQ(h.outside, c.outside);
		}
	}
	// A scrolled view finds what is drawn under the point.
	laid_out(Size2(50, 15));
	label->add_text("a\nb\nc\nd");
	glyphs();
	label->scroll_bar->set_value(10);
	EXPECT_EQ(describe_item(hit(Point2i(5, 2)).item, false), "'b'");
}

TEST_F(RichTextLayoutTest, TallContentShowsTheScrollBarAndWrapsBesideIt) {
	laid_out(Size2(50, 30));
	label->scroll_bar->set_custom_minimum_size(Size2(10, 0));
	label->add_text("ab cd\n1\n2\n3\n4\n5");
	// 60 pixels do not fit in 30: beside the bar "ab cd" no longer fits.
	EXPECT_EQ(glyphs(), "a@0,0 b@10,0 c@0,10 d@10,10 1@0,20");
	EXPECT_TRUE(label->scroll_bar->is_visible());
	EXPECT_EQ(label->scroll_bar_width, int(label->scroll_bar->get_combined_minimum_size().width));
	EXPECT_EQ(label->scroll_bar->get_max(), 70);
	EXPECT_EQ(label->scroll_bar->get_page(), 30);
	EXPECT_EQ(label->get_content_height(), 70);
	// Scrolled, drawing starts at the first line that reaches the offset
	// and stops below the control.
	label->scroll_bar->set_value(25);
	EXPECT_EQ(glyphs(), "1@0,-5 2@0,5 3@0,15 4@0,25");
	// Short again: the bar goes and the text wraps at the whole width.
	label->clear();
	label->add_text("ab cd");
	EXPECT_EQ(glyphs(), "a@0,0 b@10,0 c@24,0 d@34,0");
	EXPECT_FALSE(label->scroll_bar->is_visible());
	EXPECT_EQ(label->scroll_bar_width, 0);
	// A label that does not scroll never shows the bar.
	label->set_scroll_active(false);
	label->add_text("\n1\n2\n3");
	EXPECT_EQ(glyphs(), "a@0,0 b@10,0 c@24,0 d@34,0 1@0,10 2@0,20");
	EXPECT_FALSE(label->scroll_bar->is_visible());
	label->set_scroll_active(true);
	label->add_text("\n4\n5\n6");
	glyphs();

	// Jumping to a line puts its top at the view's top.
	label->scroll_to_line(2);
	EXPECT_EQ(label->scroll_bar->get_value(), 30);
	label->scroll_to_line(9);
	EXPECT_EQ(errors.last(), "Index p_line = 9 is out of bounds (main->lines.size() = 7).");
	EXPECT_EQ(label->scroll_bar->get_value(), 30);
}

TEST_F(RichTextLayoutTest, AFollowingViewKeepsTheEndInSightUntilScrolledAway) {
	laid_out(Size2(50, 30));
	label->set_scroll_follow(true); // the bar is hidden: the view is at the end
	label->add_text("1\n2\n3\n4\n5");
	glyphs();
	EXPECT_EQ(label->scroll_bar->get_value(), 20);
	label->add_text("\n6\n7");
	glyphs();
	EXPECT_EQ(label->scroll_bar->get_value(), 40);
	label->scroll_bar->set_value(0);
	label->add_text("\n8");
	glyphs();
	EXPECT_EQ(label->scroll_bar->get_value(), 0);
	label->scroll_bar->set_value(label->scroll_bar->get_max());
	label->add_text("\n9");
	glyphs();
	EXPECT_EQ(label->scroll_bar->get_value(), 60);
	// Clearing a following label sets it back at the end.
	label->scroll_bar->set_value(0);
	label->clear();
	label->add_text("a\nb\nc\nd\ne");
	glyphs();
	EXPECT_EQ(label->scroll_bar->get_value(), 20);
}

// The bar's page is the control's height as it is, fractions included; the
// bar's step of 1 rounds the following value.
TEST_F(RichTextLayoutTest, APageOfAFractionalHeightKeepsItsFraction) {
	laid_out(Size2(50, 30.75));
	label->set_scroll_follow(true);
	label->add_text("1\n2\n3\n4\n5");
	glyphs();
	EXPECT_EQ(label->scroll_bar->get_page(), 30.75);
	EXPECT_EQ(label->scroll_bar->get_value(), 19); // 50 - 30.75, rounded
}

TEST_F(RichTextLayoutTest, SizesComeFromTheLinesAndTheStyleBox) {
	laid_out(Size2(50, 100));
	label->add_style_override("normal", RecordingBox::make(0, 2, 0, 3));
	label->add_constant_override("line_separation", 1);
	glyphs();
	// An empty label: one line of the font, its separation and the box.
	EXPECT_EQ(label->get_content_height(), 16);
	EXPECT_EQ(label->get_minimum_size(), Size2());
	label->set_fit_content_height(true);
	EXPECT_EQ(label->get_minimum_size(), Size2(0, 16));
	label->add_text("\nb");
	EXPECT_EQ(label->get_minimum_size(), Size2(0, 27));

	// A resize lays every line out again; a theme change does not.
	label->add_text("\nab cd ef");
	glyphs();
	EXPECT_EQ(label->main->first_dirty_line, label->main->lines.size());
	label->add_color_override("default_color", Color(1, 0, 0));
	EXPECT_EQ(label->main->first_dirty_line, label->main->lines.size());
	label->set_size(Size2(40, 100));
	EXPECT_EQ(label->main->first_dirty_line, 0);
	label->set_tab_size(2);
	EXPECT_EQ(label->main->first_dirty_line, 0);

	// Visual lines that drew something; a line ending in a break counts
	// as any other, an empty one does not.
	laid_out(Size2(50, 100));
	label->add_text("ab cd ef");
	glyphs();
	EXPECT_EQ(label->get_visible_line_count(), 2);
	label->add_text("\nx");
	glyphs();
	EXPECT_EQ(label->get_visible_line_count(), 3);
	label->add_text("\n\ny\nz");
	glyphs();
	EXPECT_EQ(label->get_visible_line_count(), 5);
	label->hide();
	EXPECT_EQ(label->get_visible_line_count(), 0);
	label->show();
}

TEST_F(RichTextLayoutTest, WithoutANormalFontNoLineIsLaidOut) {
	laid_out(Size2(100, 50));
	label->add_text("ab");
	// No theme has a font to fall back on.
	const Ref<Theme> saved_theme = Theme::get_default();
	const Ref<Font> saved_font = Theme::get_default_font();
	Theme::set_default(Ref<Theme>());
	Theme::set_default_font(Ref<Font>());
	label->add_font_override("normal_font", Ref<Font>());
	EXPECT_TRUE(label->get_font("normal_font").is_null());
	errors.clear();
	EXPECT_EQ(glyphs(), "");
	EXPECT_TRUE(errors.has("Condition \"base_font.is_null()\" is true. Returned: false")) << errors.last();
	Theme::set_default(saved_theme);
	Theme::set_default_font(saved_font);
}

TEST_F(RichTextLayoutTest, CustomEffectsChangeEachCharacterAsTheirScriptSays) {
	int calls = 0;
	label->install_effect(effect("stop", [&](CharFXTransform *) { calls++; return false; }));
	label->install_effect(effect("lift", [](CharFXTransform *t) { t->offset = Point2(0, 4); return true; }));
	label->install_effect(effect("idle", [](CharFXTransform *) { return true; }));
	label->install_effect(effect("place", [](CharFXTransform *t) { t->offset = Point2(1, 0); return true; }));
	label->install_effect(effect("swap", [](CharFXTransform *t) { t->character = 'z'; return true; }));
	label->install_effect(effect("hide", [](CharFXTransform *t) { t->visibility = false; return true; }));
	label->install_effect(effect("show", [](CharFXTransform *t) { t->visibility = true; return true; }));
	label->install_effect(effect("count", [](CharFXTransform *t) { t->environment["n"] = int(t->environment.get("n", 0)) + 1; return true; }));
	struct Case {
		const char *markup;
		int visible_characters;
		std::string glyphs;
	};
	const Case cases[] = {
		// The offset given is what the inner effects did; what comes back
		// is added to it, so an effect that leaves it alone doubles it.
		{ "[idle][lift]a[/lift][/idle]", -1, "a@0,8" },
		{ "[place][lift]a[/lift][/place]", -1, "a@1,4" },
		{ "[swap]ab[/swap]", -1, "z@0,0 z@10,0" },
		// A hidden character leaves no gap: what follows moves back.
		{ "x[hide]a[/hide]b", -1, "x@0,0 b@10,0" },
		{ "[show]ab[/show]", 1, "a@0,0" },
		// After a false answer no custom effect runs for the rest of the
		// text item; the next item starts afresh.
		{ "[stop]ab[/stop][stop]cd[/stop]", -1, "a@0,0 b@10,0 c@20,0 d@30,0" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.markup);
		laid_out(Size2(200, 100));
		label->set_visible_characters(c.visible_characters);
		label->append_bbcode(c.markup);
		label->set_process_internal(false); // one draw per frame
		calls = 0;
		EXPECT_EQ(glyphs(), c.glyphs);
	}
	EXPECT_EQ(calls, 2);
	// What an effect keeps in its environment lasts from character to
	// character and from draw to draw.
	laid_out(Size2(200, 100));
	label->append_bbcode("[count]abc[/count]");
	label->set_process_internal(false);
	glyphs();
	const RTL::ItemCustomFX *counting = static_cast<RTL::ItemCustomFX *>(label->main->child_items.front()->get());
	EXPECT_EQ(int(counting->char_state->environment["n"]), 3);
	glyphs();
	EXPECT_EQ(int(counting->char_state->environment["n"]), 6);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(RichTextLayoutTest, AnEffectCannotChangeTheLabelThatDrawsIt) {
	label->install_effect(effect("meddle", [&](CharFXTransform *) {
		label->clear();
		label->add_text("more");
		label->set_tab_size(8);
		label->get_minimum_size();
		return true;
	}));
	laid_out(Size2(200, 100));
	label->set_fit_content_height(true);
	label->append_bbcode("[meddle]ab[/meddle]");
	label->set_process_internal(false);
	EXPECT_EQ(glyphs(), "a@0,0 b@10,0");
	EXPECT_TRUE(errors.has("Condition \"effects_running > 0\" is true. Returned: true"));
	EXPECT_EQ(label->get_text(), "ab");
	EXPECT_EQ(label->effects_running, 0);
	label->set_fit_content_height(false);
}

TEST_F(RichTextLayoutTest, BuiltInEffectsMoveAndColourByTheirClock) {
	laid_out(Size2(200, 100));
	label->append_bbcode("[wave]a[/wave][tornado]b[/tornado][rainbow]c[/rainbow][shake rate=0]d[/shake]");
	EXPECT_TRUE(label->is_processing_internal());
	label->set_process_internal(false); // the clocks stand still for now
	glyphs(true);
	ASSERT_EQ(drawn_glyphs.size(), 4u);
	// At time 0: the wave is at rest at x 0; the tornado starts its radius
	// below; the rainbow starts red at x 0... and at x 20 a little later.
	EXPECT_FLOAT_EQ(drawn_glyphs[0].top_left.y, 0);
	EXPECT_FLOAT_EQ(drawn_glyphs[1].top_left.x, 10 + 10 * std::sin(10.0f / 50));
	EXPECT_FLOAT_EQ(drawn_glyphs[1].top_left.y, 10 * std::cos(10.0f / 50));
	EXPECT_EQ(drawn_glyphs[2].color, Color().from_hsv(20.0f / 50, 0.8f, 0.8f, 1));
	// Both random words 0: half a pixel of the default strength 5 down.
	EXPECT_FLOAT_EQ(drawn_glyphs[3].top_left.y, 0.5f);

	label->set_process_internal(true);
	frame(0.25f);
	label->set_process_internal(false);
	RTL::ItemWave *wave = static_cast<RTL::ItemWave *>(label->main->child_items.front()->get());
	RTL::ItemShake *shake = static_cast<RTL::ItemShake *>(label->main->child_items.back()->get());
	EXPECT_FLOAT_EQ(wave->elapsed_time, 0.25f);
	EXPECT_FLOAT_EQ(shake->elapsed_time, 0.25f);
	EXPECT_EQ(shake->random_word, 0u); // a rate of 0 never draws new words
	glyphs();
	EXPECT_FLOAT_EQ(drawn_glyphs[0].top_left.y, std::sin(5 * 0.25f) * 2);

	// At its rate (20 a second) a shake steps its words once per period.
	label->clear();
	label->append_bbcode("[shake]d[/shake]");
	shake = static_cast<RTL::ItemShake *>(label->main->child_items.front()->get());
	shake->random_word = 7;
	frame(0.06f);
	EXPECT_NEAR(shake->elapsed_time, 0.01f, 1e-6);
	EXPECT_EQ(shake->previous_random_word, 7u);
}

TEST_F(RichTextLayoutTest, MarkupFromPlayersLaysOutWithinBounds) {
	laid_out(Size2(100, 50));
	// Scopes thousands deep over thousands of runs and lines: each item
	// finds its scopes at once.
	std::string deep;
	for (int i = 0; i < 4000; i++) {
		deep += "[u][color=#ff0000]a\n";
	}
	label->append_bbcode(String(deep.c_str()));
	glyphs();
	EXPECT_EQ(label->main->lines.size(), 4001);
	EXPECT_EQ(label->get_content_height(), 4001 * 10);

	// A table nests in at most eight: the ninth is refused, and its cell
	// and text fall to the cell around it; its closing tags close nothing.
	label->clear();
	errors.clear();
	std::string nine;
	for (int i = 0; i < 9; i++) {
		nine += "[table=1][cell]";
	}
	label->append_bbcode(String((nine + "x[/cell][/table]y[/cell][/table]z").c_str()));
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_TRUE(errors.has("Condition \"depth >= MAX_TABLE_DEPTH\" is true."));
	std::string eight = "table1[cell[table1[cell['xy']] 'z']]";
	for (int i = 0; i < 6; i++) {
		eight = "table1[cell[" + eight + "]]";
	}
	EXPECT_EQ(tree(), eight);
	EXPECT_EQ(glyphs(), "x@0,0 y@0,10 z@0,20");

	// Sizes and counts far beyond any screen are held; effects with
	// numbers out of every range still draw.
	label->clear();
	Ref<SizedTexture> tex = texture(2, 2);
	label->add_image(tex, 2147483647, 2147483647);
	label->append_bbcode("[table=2][cell=99999999999]a[/cell][cell=2147483647]b[/cell][/table]"
						 "[fade start=-2147483648 length=0]f[/fade][shake level=2147483647 rate=-1e39]s[/shake][wave freq=1e38 amp=1e38]w[/wave]");
	const RTL::ItemImage *image = static_cast<RTL::ItemImage *>(label->main->child_items.front()->get());
	EXPECT_EQ(image->size, Size2(2147483647.0f, 2147483647.0f));
	EXPECT_EQ(static_cast<RTL::ItemTable *>(image->element->next()->get())->columns.size(), 2);
	glyphs();
	// Layout holds the image's height to 2^24 pixels (the line adds its
	// own few), and the content height sums the lines.
	EXPECT_GE(label->main->lines[0].height_cache, 1 << 24);
	EXPECT_LT(label->main->lines[0].height_cache, (1 << 24) + 100);
	EXPECT_GT(label->get_content_height(), 1 << 24);
}

} // namespace QV_TEST_UNIT
