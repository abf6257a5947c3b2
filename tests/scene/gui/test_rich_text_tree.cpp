// The rich text item tree and its building calls: where scopes start
// lines, how text runs merge, the guards, tables and cells, images sized
// from their texture, line removal, clearing and the visible-character
// limit.

#include "scene/gui/scroll_bar.h"
#include "tests/scene/gui/rich_text_fixture.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

using RTL = RichTextLabel;

class RichTextTreeTest : public RichTextFixture {};

TEST_F(RichTextTreeTest, LayoutScopesStartALineOnlyWhenTheLastLineHoldsSomething) {
	struct Case {
		const char *name;
		bool cleared;
		void (*build)(RTL *);
		int lines;
		std::string tree;
	};
	const Case cases[] = {
		// A new label's first line starts at the root frame itself.
		{ "fresh align", false, [](RTL *l) { l->push_align(RTL::ALIGN_CENTER); l->add_text("x"); }, 2, "align1@1['x'@1]" },
		{ "fresh indent", false, [](RTL *l) { l->push_indent(1); }, 2, "indent1@1" },
		{ "fresh list", false, [](RTL *l) { l->push_list(RTL::LIST_DOTS); }, 2, "list2@1" },
		{ "fresh table", false, [](RTL *l) { l->push_table(2); }, 2, "table2@1" },
		{ "cleared align", true, [](RTL *l) { l->push_align(RTL::ALIGN_CENTER); l->add_text("x"); }, 1, "align1@0['x'@0]" },
		{ "colour holds no layout", true, [](RTL *l) { l->push_color(Color(1, 0, 0)); l->push_align(RTL::ALIGN_RIGHT); }, 1, "#ffff0000@0[align2@0]" },
		{ "text holds layout", true, [](RTL *l) { l->add_text("a"); l->push_align(RTL::ALIGN_RIGHT); }, 2, "'a'@0 align2@1" },
		{ "style scope around text", true, [](RTL *l) { l->push_underline(); l->add_text("a"); l->pop(); l->push_list(RTL::LIST_NUMBERS); }, 2, "u@0['a'@0] list0@1" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RTL *l = make_label(false);
		std::swap(l, label);
		if (c.cleared) {
			label->clear();
		}
		c.build(label);
		EXPECT_EQ(label->main->lines.size(), c.lines);
		EXPECT_EQ(tree(true), c.tree);
		std::swap(l, label);
		memdelete(l);
	}
}

TEST_F(RichTextTreeTest, TextRunsMergeAndLineFeedsMakeLines) {
	struct Case {
		std::vector<const char *> texts;
		std::string tree;
		int lines;
	};
	const Case cases[] = {
		{ { "ab", "cd" }, "'abcd'", 1 },
		{ { "a\n" }, "'a' /", 2 },
		{ { "" }, "", 1 },
		{ { "\n\n" }, "/ /", 3 },
		{ { "a\r\nb", "c" }, "'a\r' / 'bc'", 2 },
	};
	for (const Case &c : cases) {
		label->clear();
		for (const char *t : c.texts) {
			label->add_text(t);
		}
		EXPECT_EQ(tree(), c.tree);
		EXPECT_EQ(label->main->lines.size(), c.lines);
	}
	// Items are numbered in append order from 1 after a clear.
	label->clear();
	label->push_bold();
	label->add_text("x\n");
	EXPECT_EQ(label->main->child_items.front()->get()->index, 1);
	EXPECT_EQ(label->next_item_index, 4);
}

TEST_F(RichTextTreeTest, GuardsReportAndLeaveTheTreeAlone) {
	struct Case {
		const char *report; // empty: no report
		void (*call)(RTL *);
		bool inside_table;
	};
	const Case cases[] = {
		{ "Condition \"current->type == ITEM_TABLE\" is true.", [](RTL *l) { l->push_color(Color()); }, true },
		{ "Condition \"current->type == ITEM_TABLE\" is true.", [](RTL *l) { l->push_meta("x"); }, true },
		{ "", [](RTL *l) { l->add_text("x"); }, true },
		{ "", [](RTL *l) { l->add_newline(); }, true },
		{ "", [](RTL *l) { l->add_image(a_texture(4, 4)); }, true },
		{ "Condition \"current->type != ITEM_TABLE\" is true.", [](RTL *l) { l->push_cell(); }, false },
		{ "Condition \"!current->parent\" is true.", [](RTL *l) { l->pop(); }, false },
		{ "Condition \"p_columns < 1\" is true.", [](RTL *l) { l->push_table(0); }, false },
		{ "Condition \"p_columns > MAX_TABLE_COLUMNS\" is true.", [](RTL *l) { l->push_table(RTL::MAX_TABLE_COLUMNS + 1); }, false },
		{ "Index p_list = 3 is out of bounds (3 = 3).", [](RTL *l) { l->push_list(RTL::ListType(3)); }, false },
		{ "Index p_list = -1 is out of bounds (3 = 3).", [](RTL *l) { l->push_list(RTL::ListType(-1)); }, false },
		{ "Condition \"p_level < 0\" is true.", [](RTL *l) { l->push_indent(-1); }, false },
		{ "Condition \"p_font.is_null()\" is true.", [](RTL *l) { l->push_font(Ref<Font>()); }, false },
		{ "Condition \"p_image.is_null()\" is true.", [](RTL *l) { l->add_image(Ref<Texture>()); }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		label->clear();
		if (c.inside_table) {
			label->push_table(1);
		}
		const std::string before = tree();
		RTL::Item *current = label->current;
		const int next = label->next_item_index;
		ErrorCapture errors;
		c.call(label);
		EXPECT_EQ(errors.last(), c.report);
		EXPECT_EQ(tree(), before);
		EXPECT_EQ(label->current, current);
		EXPECT_EQ(label->next_item_index, next);
	}
}

TEST_F(RichTextTreeTest, TablesHoldCellsWithLinesOfTheirOwn) {
	label->push_table(2);
	label->push_table(1); // tables nest directly
	label->pop();
	label->push_cell();
	EXPECT_EQ(label->current_frame, label->current);
	label->add_text("a");
	label->pop();
	label->push_cell();
	label->add_text("b");
	label->pop();
	label->pop();
	EXPECT_EQ(label->current, label->main);
	EXPECT_EQ(label->current_frame, label->main);
	EXPECT_EQ(tree(), "table2[table1 cell['a'] cell['b']]");
	const RTL::Item *table = label->main->child_items.front()->get();
	const RTL::ItemFrame *cell = static_cast<const RTL::ItemFrame *>(table->child_items.back()->get());
	EXPECT_TRUE(cell->cell);
	EXPECT_EQ(cell->lines.size(), 1);
	EXPECT_EQ(cell->enclosing_frame, label->main);
	// The outer table started line 1 and the inner one line 2.
	EXPECT_EQ(label->main->lines.size(), 3);
	EXPECT_EQ(cell->enclosing_line, 2);
	EXPECT_EQ(label->get_text(), "ab");
}

TEST_F(RichTextTreeTest, ImagesTakeTheMissingSideFromTheirTexture) {
	struct Case {
		int tw, th, width, height;
		const char *size;
	};
	const Case cases[] = {
		{ 64, 32, 0, 0, "img64x32" },
		{ 64, 32, 16, 0, "img16x8" },
		{ 64, 32, 0, 16, "img32x16" },
		{ 64, 32, 5, 7, "img5x7" },
		{ 3, 2, 10, 0, "img10x6" },
		{ 64, 32, -3, -1, "img64x32" },
		// Sides far beyond any screen are kept as given or derived.
		{ 64, 32, 100, 20000, "img100x20000" },
		{ 64, 32, 0, 20000, "img40000x20000" },
	};
	for (const Case &c : cases) {
		label->clear();
		label->add_image(a_texture(c.tw, c.th), c.width, c.height);
		EXPECT_EQ(tree(), c.size);
	}
	// A derived side past what an int holds is still the exact quotient.
	label->clear();
	label->add_image(a_texture(1, 4), 2147483647, 0);
	EXPECT_EQ(static_cast<RTL::ItemImage *>(label->main->child_items.front()->get())->size, Size2(2147483647.0f, 8589934588.0f));
	// An image never starts a line.
	label->clear();
	label->add_text("a");
	label->add_image(a_texture(2, 2));
	EXPECT_EQ(tree(true), "'a'@0 img2x2@0");
}

TEST_F(RichTextTreeTest, RemovingALineTakesItsItemsAndRenumbersTheRest) {
	label->set_text("A\nB\nC");
	EXPECT_TRUE(label->remove_line(0));
	EXPECT_EQ(tree(true), "'B'@0 /@0 'C'@1");
	EXPECT_EQ(label->main->lines.size(), 2);
	EXPECT_EQ(label->main->lines[0].from, label->main);
	EXPECT_EQ(label->main->first_dirty_line, 0);
	EXPECT_FALSE(label->remove_line(5));
	EXPECT_FALSE(label->remove_line(-1));
	EXPECT_EQ(label->get_text(), "B\nC");

	// The only line of a frame leaves one empty line behind.
	label->set_text("solo");
	EXPECT_TRUE(label->remove_line(0));
	EXPECT_EQ(tree(), "");
	EXPECT_EQ(label->main->lines.size(), 1);

	// A scope opening on the line goes with all its content.
	label->clear();
	label->push_underline();
	label->add_text("x");
	label->pop();
	label->add_text("y\nz");
	EXPECT_TRUE(label->remove_line(0));
	EXPECT_EQ(tree(), "'z'");

	// Every line break inside it takes one more line; the rest move up.
	label->clear();
	label->push_underline();
	label->add_text("a\nb\nc");
	label->pop();
	label->add_text("\nd\ne");
	ASSERT_EQ(label->main->lines.size(), 5);
	EXPECT_TRUE(label->remove_line(0));
	EXPECT_EQ(tree(true), "'d'@0 /@0 'e'@1");
	EXPECT_EQ(label->main->lines.size(), 2);

	// Line breaks inside a removed table's cell end the cell's lines, and
	// take none of the frame's; here they would have taken them all.
	label->clear();
	label->push_underline();
	label->push_table(1);
	label->push_cell();
	label->add_text("a\nb\nc");
	label->pop();
	label->pop();
	label->add_text("\nx");
	ASSERT_EQ(label->main->lines.size(), 2);
	errors.clear();
	EXPECT_TRUE(label->remove_line(0));
	EXPECT_EQ(tree(true), "u@0['x'@0]");
	EXPECT_EQ(label->main->lines.size(), 1);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// A scope whose first child is a scope ending a line, with a second line
// after it: both of its lines go at the removed index, and the line above
// keeps its record, so it is still laid out and drawn. Taken one first
// child at a time, the second break would have taken the record of "L0",
// and the removed "b" would have been drawn in its place.
TEST_F(RichTextTreeTest, RemovingALineAcrossANestedScopeKeepsTheLineAbove) {
	laid_out(Size2(200, 100));
	label->add_text("L0\n");
	label->push_color(Color(1, 0, 0));
	label->push_underline();
	label->add_text("a\n");
	label->pop();
	label->add_text("b\n");
	label->pop();
	label->add_text("L3");
	ASSERT_EQ(label->main->lines.size(), 4);
	EXPECT_TRUE(label->remove_line(1));
	EXPECT_EQ(tree(true), "'L0'@0 /@0");
	EXPECT_EQ(label->get_text(), "L0\n");
	ASSERT_EQ(label->main->lines.size(), 1);
	EXPECT_EQ(glyphs(), "L@0,0 0@10,0");
	EXPECT_EQ(label->get_total_character_count(), 2);
	label->clear(); // frees the removed items
	EXPECT_EQ(glyphs(), "");
}

TEST_F(RichTextTreeTest, RemovedItemsLeaveTheSelectionAndOutliveTheHover) {
	label->push_meta("link");
	label->add_text("go\n");
	label->pop();
	RTL::ItemMeta *meta = static_cast<RTL::ItemMeta *>(label->main->child_items.front()->get());
	label->hovered_meta_item = meta;
	label->hovered_meta_value = "link";
	label->selection.from = meta->child_items.front()->get();
	label->selection.active = true;
	EXPECT_TRUE(label->remove_line(0));
	EXPECT_EQ(label->selection.from, nullptr);
	EXPECT_FALSE(label->selection.active);
	// The hover stays until the pointer leaves; the removed link lives
	// until clear(), which lets go of it.
	EXPECT_EQ(label->hovered_meta_item, meta);
	EXPECT_EQ(label->hovered_meta_value, Variant("link"));
	label->clear();
	EXPECT_NE(label->hovered_meta_item, meta);
	EXPECT_NE(label->hovered_meta_item, nullptr);
}

TEST_F(RichTextTreeTest, ClearKeepsTheSettingsAndRestartsTheNumbering) {
	label->set_visible_characters(7);
	label->tab_size = 2;
	label->scroll_follow = true;
	label->push_bold();
	label->add_text("x");
	label->clear();
	EXPECT_EQ(tree(), "");
	EXPECT_EQ(label->current, label->main);
	EXPECT_EQ(label->main->lines.size(), 1);
	EXPECT_EQ(label->main->lines[0].from, nullptr);
	EXPECT_EQ(label->next_item_index, 1);
	EXPECT_EQ(label->get_visible_characters(), 7);
	EXPECT_EQ(label->tab_size, 2);
	EXPECT_TRUE(label->scroll_at_end);
}

TEST_F(RichTextTreeTest, PlainTextOfTheTree) {
	label->push_indent(1);
	label->add_text("a");
	label->pop();
	label->add_newline();
	EXPECT_EQ(label->get_text(), "\ta\n");
	// Markup given as plain text stays as written.
	label->set_text("[b]x[/b]");
	EXPECT_EQ(tree(), "'[b]x[/b]'");
}

TEST_F(RichTextTreeTest, PercentVisibleCountsTheCharactersOfTheLastLayout) {
	struct Case {
		float percent;
		int visible;
		float stored;
	};
	const Case cases[] = { { 1.0f, -1, 1.0f }, { -0.1f, -1, 1.0f }, { 0.5f, 5, 0.5f }, { 0.0f, 0, 0.0f } };
	label->set_text("hello\nworld");
	// As a layout pass leaves them.
	label->main->lines.write[0].char_count = 6;
	label->main->lines.write[1].char_count = 5;
	for (const Case &c : cases) {
		label->set_percent_visible(c.percent);
		EXPECT_EQ(label->get_visible_characters(), c.visible);
		EXPECT_FLOAT_EQ(label->get_percent_visible(), c.stored);
	}
	label->set_percent_visible(0.5f);
	label->set_visible_characters(3);
	EXPECT_FLOAT_EQ(label->get_percent_visible(), 0.5f);
	// Before any layout the new lines count nothing.
	label->set_text("abc");
	label->set_percent_visible(0.5f);
	EXPECT_EQ(label->get_visible_characters(), 0);
}

TEST_F(RichTextTreeTest, DeepNestingIsBuiltAndFreedWithoutRecursion) {
	for (int i = 0; i < 200000; i++) {
		label->push_underline();
	}
	label->add_text("deep");
	EXPECT_EQ(label->get_text(), "deep");
	label->clear();
	EXPECT_EQ(tree(), "");
}

TEST_F(RichTextTreeTest, ConstructionSetsUpTheHiddenScrollBar) {
	ASSERT_NE(label->scroll_bar, nullptr);
	EXPECT_EQ(label->scroll_bar->get_parent(), label);
	EXPECT_FALSE(label->scroll_bar->is_visible());
	EXPECT_TRUE(label->is_clipping_contents());
	EXPECT_EQ(label->main->index, 0);
	EXPECT_EQ(label->get_visible_characters(), -1);
}

} // namespace

} // namespace QV_TEST_UNIT
