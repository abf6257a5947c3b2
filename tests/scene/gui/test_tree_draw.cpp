// Tree painting, read from the commands it records: selection boxes and the
// focus rectangle, the row band of row mode, the multi-mode cursor, fold
// arrows (none for a hidden root or hidden folding), check marks, cell
// buttons (dimmed when disabled, boxed while pressed), the texts of number
// and option cells, and the title row scrolled with the columns.

#include "scene/gui/scroll_bar.h"
#include "tests/scene/gui/tree_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class TreeDrawTest : public TreeFixture {
protected:
	void SetUp() override {
		TreeFixture::SetUp();
		standard_rows();
	}
	void paint() {
		for (RecordingBox *b : { selected_box.ptr(), selected_focus_box.ptr(), cursor_box.ptr(), title_box.ptr() }) {
			b->drawn.clear();
		}
		t->update();
		draw_now();
	}
	// Glyphs drawn on the row whose top is at p_y (one rect each).
	int glyphs_in_row(float p_y) {
		int n = 0;
		for (const auto &r : drawn_with(t, glyphs)) {
			n += r.first.position.y >= p_y && r.first.position.y < p_y + 16;
		}
		return n;
	}
};

} // namespace

TEST_F(TreeDrawTest, SelectedCellsAreBoxedAndRecordTheirFocusRectangle) {
	TreeItem *a = find("A");
	a->select(0);
	paint();
	ASSERT_EQ(selected_box->drawn.size(), 1u) << "unfocused";
	EXPECT_EQ(selected_box->drawn[0], Rect2(21, 17, 178, 16));
	EXPECT_EQ(Rect2(a->get_meta("__focus_rect")), Rect2(21, 17, 178, 16));
	t->grab_focus();
	paint();
	EXPECT_EQ(selected_focus_box->drawn.size(), 1u);
	EXPECT_TRUE(selected_box->drawn.empty());
	// An icon before the text moves the rectangle past it.
	a->set_icon(0, texture(6, 6));
	paint();
	EXPECT_EQ(Rect2(a->get_meta("__focus_rect")), Rect2(27, 17, 172, 16));

	// Row mode bands the whole width, not moved by the horizontal scroll;
	// multi mode boxes the cursor cell.
	t->set_select_mode(Tree::SELECT_ROW);
	find("C")->select(0);
	paint();
	ASSERT_EQ(selected_focus_box->drawn.size(), 2u) << "the band, then the cell";
	EXPECT_EQ(selected_focus_box->drawn[0], Rect2(1, 1 + 16 * 5, 198, 16));
	t->set_select_mode(Tree::SELECT_MULTI);
	tree_key(KEY_UP);
	paint();
	ASSERT_EQ(cursor_box->drawn.size(), 1u);
	EXPECT_EQ(cursor_box->drawn[0], Rect2(21, 1 + 16 * 4, 178, 16)) << "on B, the cursor";
}

TEST_F(TreeDrawTest, FoldArrowsSitInTheIndentationOfRowsWithChildren) {
	paint();
	auto arrows = drawn_with(t, arrow);
	auto folded = drawn_with(t, arrow_collapsed);
	ASSERT_EQ(arrows.size(), 2u); // R and A
	EXPECT_EQ(arrows[0].first, Rect2(1, 1 + 5, 6, 6));
	EXPECT_EQ(arrows[1].first, Rect2(11, 17 + 5, 6, 6));
	ASSERT_EQ(folded.size(), 1u); // B
	EXPECT_EQ(folded[0].first.position, Vector2(11, 1 + 16 * 4 + 5));
	// A hidden root's children start at the row area's left edge.
	t->set_hide_root(true);
	paint();
	arrows = drawn_with(t, arrow);
	ASSERT_EQ(arrows.size(), 1u);
	EXPECT_EQ(arrows[0].first.position, Vector2(1, 1 + 5));
	t->set_hide_folding(true);
	paint();
	EXPECT_TRUE(drawn_with(t, arrow).empty() && drawn_with(t, arrow_collapsed).empty());
}

TEST_F(TreeDrawTest, CheckMarksAndButtonsAreDrawnAtTheirCellsEnds) {
	TreeItem *r = t->get_root();
	r->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
	r->set_checked(0, true);
	find("C")->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
	const Ref<SizedTexture> on = texture(8, 8);
	const Ref<SizedTexture> off = texture(8, 8);
	find("A")->add_button(0, on, 1);
	find("A")->add_button(0, off, 2, true);
	find("A")->set_button_disabled(0, 1, true);
	paint();
	const auto marks = drawn_with(t, checked);
	ASSERT_EQ(marks.size(), 1u);
	EXPECT_EQ(marks[0].first.position, Vector2(11, 1 + 4)) << "after the fold arrow's margin, centred";
	EXPECT_EQ(drawn_with(t, unchecked).size(), 1u);
	// Buttons from the right end of the cell: 8 wide plus the pressed box's 2.
	const auto dim = drawn_with(t, off);
	ASSERT_EQ(dim.size(), 1u);
	EXPECT_EQ(dim[0].first.position, Vector2(199 - 10 + 1, 17 + 1));
	EXPECT_EQ(dim[0].second, Color(1, 1, 1, 0.5));
	EXPECT_EQ(drawn_with(t, on)[0].first.position.x, 199 - 10 - 3 - 10 + 1);
	// Pressed, the enabled button gets the pressed box; the disabled one never.
	const Ref<RecordingBox> pressed = RecordingBox::make(1, 1, 1, 1);
	tree_theme->set_stylebox("button_pressed", "Tree", pressed);
	mouse(Vector2(182, 25), BUTTON_LEFT, true);
	paint();
	ASSERT_EQ(pressed->drawn.size(), 1u);
	EXPECT_EQ(pressed->drawn[0], Rect2(176, 17, 10, 16));
	mouse(Vector2(182, 25), BUTTON_LEFT, false);
	mouse(Vector2(195, 25), BUTTON_LEFT, true);
	pressed->drawn.clear();
	paint();
	EXPECT_TRUE(pressed->drawn.empty());
	mouse(Vector2(195, 25), BUTTON_LEFT, false);
}

TEST_F(TreeDrawTest, NumberAndOptionCellsShowTheirValueAsText) {
	TreeItem *c = find("C");
	c->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	const float row_top = 1 + 16 * 5;
	const struct Case {
		const char *options;
		bool editable;
		double value;
		const char *suffix;
		int glyphs;
	} cases[] = {
		{ "", false, 4, "kg", 4 }, // "4 kg"
		{ "", false, 4, "", 1 }, // no space without a suffix
		{ "Low,Mid:5,High", false, 5, "", 0 }, // not editable: nothing
		{ "Low,Mid:5,High", true, 5, "", 3 }, // "Mid"
		{ "Low,Mid:5,High", true, 2, "", 4 }, // "High": its position is its id
		{ "Low,Mid:5,High", true, 9, "", 7 }, // "(Other)"
	};
	for (const Case &cs : cases) {
		c->set_text(0, cs.options);
		c->set_editable(0, cs.editable);
		c->set_suffix(0, cs.suffix);
		c->set_range_config(0, 0, 10, 1);
		c->set_range(0, cs.value);
		paint();
		EXPECT_EQ(glyphs_in_row(row_top), cs.glyphs) << cs.options << " " << cs.value << " " << cs.suffix;
	}
}

// A number cell's text sits on the same line as a string cell's in its row,
// whatever fraction the font's height has.
TEST_F(TreeDrawTest, NumberAndStringTextsShareTheirRowsLine) {
	t->set_columns(2);
	TreeItem *c = find("C");
	c->set_cell_mode(1, TreeItem::CELL_MODE_RANGE);
	c->set_range_config(1, 0, 10, 1);
	c->set_range(1, 4);
	for (float height : { 12.0f, 12.25f, 12.5f, 12.75f, 13.5f }) {
		tree_theme->set_font("font", "Tree", font(height, 10));
		paint();
		const float column_1 = t->get_column_width(0);
		// "C" is the last row's string; the number is the only text right
		// of the first column.
		float string_y = -1, number_y = -1;
		for (const auto &r : drawn_with(t, glyphs)) {
			if (r.first.position.x < column_1) {
				string_y = MAX(string_y, r.first.position.y);
			} else if (number_y < 0) {
				number_y = r.first.position.y;
			}
		}
		ASSERT_GE(number_y, 0) << height;
		EXPECT_EQ(number_y, string_y) << height;
	}
}

TEST_F(TreeDrawTest, TitleButtonsScrollWithTheColumns) {
	t->set_columns(2);
	t->set_column_expand(0, false);
	t->set_column_expand(1, false);
	t->set_column_min_width(0, 150);
	t->set_column_min_width(1, 150);
	t->set_column_titles_visible(true);
	paint();
	ASSERT_EQ(title_box->drawn.size(), 2u);
	EXPECT_EQ(title_box->drawn[0], Rect2(1, 1, 150, 16));
	EXPECT_EQ(title_box->drawn[1], Rect2(151, 1, 150, 16));
	ASSERT_TRUE(t->get_h_scroll()->is_visible());
	t->get_h_scroll()->set_value(40);
	paint();
	EXPECT_EQ(title_box->drawn[0], Rect2(1 - 40, 1, 150, 16));
	EXPECT_EQ(title_box->drawn[1], Rect2(151 - 40, 1, 150, 16));
}

} // namespace QV_TEST_UNIT
