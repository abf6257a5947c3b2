// Panel, margin and grid containers: the panel's box (its own type's, else
// "PanelContainer"'s) around overlapping children, the margins in whole
// pixels without clamping, and the grid's rows and columns with expanding
// ones settled, remainders given to no one, and separations that count
// every child.

#include "scene/gui/grid_container.h"
#include "scene/gui/margin_container.h"
#include "scene/gui/panel_container.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// A panel kind of the test's own, which may have a "panel" box of its type.
class FancyPanel : public PanelContainer {
	QVCLASS(FancyPanel, PanelContainer);
};

class PanelMarginGridTest : public GuiFixture {
protected:
	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<FancyPanel>();
	}
	Control *child(Node *p_parent, const Size2 &p_min, int p_h = Control::SIZE_FILL, int p_v = Control::SIZE_FILL) {
		Control *c = add<Control>(p_parent);
		c->set_custom_minimum_size(p_min);
		c->set_h_size_flags(p_h);
		c->set_v_size_flags(p_v);
		return c;
	}
	MarginContainer *margins(const Rect2 &p_rect, int p_left, int p_top, int p_right, int p_bottom) {
		MarginContainer *m = placed<MarginContainer>(root(), p_rect);
		m->add_constant_override("margin_left", p_left);
		m->add_constant_override("margin_top", p_top);
		m->add_constant_override("margin_right", p_right);
		m->add_constant_override("margin_bottom", p_bottom);
		return m;
	}
	GridContainer *grid(const Rect2 &p_rect, int p_columns, int p_hsep = 0, int p_vsep = 0) {
		GridContainer *g = placed<GridContainer>(root(), p_rect);
		g->set_columns(p_columns);
		g->add_constant_override("hseparation", p_hsep);
		g->add_constant_override("vseparation", p_vsep);
		return g;
	}
};

} // namespace

TEST_F(PanelMarginGridTest, PanelsFitVisibleChildrenInsideTheirBox) {
	PanelContainer *panel = placed<PanelContainer>(root(), Rect2(0, 0, 100, 80));
	const Ref<RecordingBox> box = RecordingBox::make(1, 2, 3, 4);
	panel->add_style_override("panel", box);
	EXPECT_EQ(panel->get_minimum_size(), Size2(4, 6));
	Control *a = child(panel, Size2(30, 10));
	Control *b = child(panel, Size2(10, 40), 0, 0);
	Control *hidden = child(panel, Size2(500, 500));
	hidden->hide();
	Control *top = child(panel, Size2(600, 600));
	top->set_as_toplevel(true);
	frame();
	EXPECT_EQ(a->get_rect(), Rect2(1, 2, 96, 74));
	EXPECT_EQ(b->get_rect(), Rect2(1, 2, 10, 40)); // the same cell, by its own flags
	EXPECT_EQ(hidden->get_rect(), Rect2(0, 0, 500, 500)); // neither fitted
	EXPECT_EQ(panel->get_minimum_size(), Size2(34, 46)); // nor counted
	ASSERT_FALSE(box->drawn.empty());
	EXPECT_EQ(box->drawn.back(), Rect2(0, 0, 100, 80));
	// In a hidden branch nothing is counted.
	panel->hide();
	EXPECT_EQ(panel->get_minimum_size(), Size2(4, 6));
}

TEST_F(PanelMarginGridTest, APanelKindWithItsOwnBoxUsesIt) {
	Control *holder = add<Control>(root());
	Ref<Theme> theme;
	theme.instance();
	theme->set_stylebox("panel", "PanelContainer", RecordingBox::make(1, 1, 1, 1));
	theme->set_stylebox("panel", "FancyPanel", RecordingBox::make(5, 5, 5, 5));
	holder->set_theme(theme);
	PanelContainer *plain = add<PanelContainer>(holder);
	FancyPanel *fancy = add<FancyPanel>(holder);
	EXPECT_EQ(plain->get_minimum_size(), Size2(2, 2));
	EXPECT_EQ(fancy->get_minimum_size(), Size2(10, 10));
	theme->clear_stylebox("panel", "FancyPanel");
	EXPECT_EQ(fancy->get_minimum_size(), Size2(2, 2));
}

TEST_F(PanelMarginGridTest, MarginsInsetInWholePixelsWithoutClamping) {
	struct Case {
		Rect2 container;
		int margins[4];
		Rect2 child;
		float min_width;
	};
	const Case cases[] = {
		{ Rect2(0, 0, 100, 50), { 10, 5, 20, 5 }, Rect2(10, 5, 70, 40), 38 },
		{ Rect2(0, 0, 100.7f, 50), { 10, 5, 20, 5 }, Rect2(10, 5, 70, 40), 38 },
		// Too wide for its margins: the child keeps its minimum width.
		{ Rect2(0, 0, 68, 50), { 30, 0, 30, 0 }, Rect2(30, 0, 8, 50), 68 },
		// Negative margins reach outside and shrink the minimum.
		{ Rect2(0, 0, 100, 50), { -10, 0, 0, 0 }, Rect2(-10, 0, 110, 50), -2 },
	};
	for (const Case &c : cases) {
		MarginContainer *m = margins(c.container, c.margins[0], c.margins[1], c.margins[2], c.margins[3]);
		Control *ch = child(m, Size2(8, 4));
		Control *hidden = child(m, Size2(500, 4));
		hidden->hide();
		flush();
		EXPECT_EQ(ch->get_rect(), c.child) << c.container.size.x;
		EXPECT_EQ(hidden->get_position(), c.child.position); // hidden, yet fitted
		EXPECT_EQ(m->get_minimum_size().x, c.min_width) << c.container.size.x;
		memdelete(m);
	}
}

// Margins are any ints: their sums go past what an int holds. The minimum
// size still adds them up, and a child inset past every int keeps its
// minimum size at the left margin.
TEST_F(PanelMarginGridTest, MarginsBeyondAnIntSumStillAddUp) {
	MarginContainer *m = margins(Rect2(0, 0, 100, 50), INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX);
	Control *ch = child(m, Size2(8, 4));
	flush();
	const float sum = float(int64_t(INT32_MAX) * 2);
	EXPECT_EQ(m->get_minimum_size(), Size2(8 + sum, 4 + sum));
	EXPECT_EQ(ch->get_position(), Point2(float(INT32_MAX), float(INT32_MAX)));
	EXPECT_EQ(ch->get_size(), Size2(8, 4));
}

TEST_F(PanelMarginGridTest, GridsFillRowsAndShareWhatTheExpandingLinesLeave) {
	struct Cell {
		Size2 min;
		int h;
		int v;
	};
	struct Case {
		const char *what;
		Size2 size;
		int columns;
		int hsep;
		int vsep;
		std::vector<Cell> cells;
		std::vector<Rect2> rects;
		Size2 minimum;
	};
	const int X = Control::SIZE_EXPAND_FILL;
	const int F = Control::SIZE_FILL;
	const Case cases[] = {
		{ "rows of two", Size2(100, 100), 2, 4, 2, { { Size2(10, 10), F, F }, { Size2(20, 5), F, F }, { Size2(5, 7), F, F }, { Size2(5, 5), F, F }, { Size2(12, 3), F, F } },
				{ Rect2(0, 0, 12, 10), Rect2(16, 0, 20, 10), Rect2(0, 12, 12, 7), Rect2(16, 12, 20, 7), Rect2(0, 21, 12, 3) }, Size2(36, 24) },
		// Empty third column expands and takes half the free width, unused.
		{ "empty column", Size2(100, 20), 3, 0, 0, { { Size2(10, 10), F, F }, { Size2(10, 10), F, F } },
				{ Rect2(0, 0, 10, 10), Rect2(10, 0, 10, 10) }, Size2(20, 10) },
		{ "empty column shares", Size2(100, 20), 3, 0, 0, { { Size2(10, 10), X, F }, { Size2(10, 10), F, F } },
				{ Rect2(0, 0, 45, 10), Rect2(45, 0, 10, 10) }, Size2(20, 10) },
		// Minimum widths 100 and 10 in 150: 100 does not fit the share 75.
		{ "settled", Size2(150, 10), 2, 0, 0, { { Size2(100, 10), X, F }, { Size2(10, 10), X, F } },
				{ Rect2(0, 0, 100, 10), Rect2(100, 0, 50, 10) }, Size2(110, 10) },
		{ "equal minimums settle lower first", Size2(50, 10), 2, 0, 0, { { Size2(30, 10), X, F }, { Size2(30, 10), X, F } },
				{ Rect2(0, 0, 30, 10), Rect2(30, 0, 30, 10) }, Size2(60, 10) },
		{ "remainder to no one", Size2(101, 10), 2, 0, 0, { { Size2(0, 10), X, F }, { Size2(0, 10), X, F } },
				{ Rect2(0, 0, 50, 10), Rect2(50, 0, 50, 10) }, Size2(0, 10) },
		{ "expanding rows", Size2(10, 100), 1, 0, 10, { { Size2(10, 10), F, X }, { Size2(10, 10), F, F } },
				{ Rect2(0, 0, 10, 80), Rect2(0, 90, 10, 10) }, Size2(10, 30) },
		// Far more columns than children: the empty ones share the width
		// without a table of their own (laid out at once, in little memory).
		{ "huge column count", Size2(100, 20), 2000000000, 4, 0, { { Size2(10, 10), X, F }, { Size2(10, 10), F, F } },
				{ Rect2(0, 0, 10, 10), Rect2(14, 0, 10, 10) }, Size2(24, 10) },
		{ "huge column count, no room", Size2(5, 20), 2000000000, 0, 0, { { Size2(10, 10), X, F } },
				{ Rect2(0, 0, 10, 10) }, Size2(10, 10) },
		{ "truncated minimum", Size2(100, 10), 2, 4, 0, { { Size2(10.5f, 10), F, F }, { Size2(10, 10), F, F } },
				{ Rect2(0, 0, 10.5f, 10), Rect2(14, 0, 10, 10) }, Size2(24, 10) },
	};
	for (const Case &c : cases) {
		GridContainer *g = grid(Rect2(Point2(), c.size), c.columns, c.hsep, c.vsep);
		std::vector<Control *> children;
		for (const Cell &cell : c.cells) {
			children.push_back(child(g, cell.min, cell.h, cell.v));
		}
		flush();
		for (size_t i = 0; i < children.size(); i++) {
			EXPECT_EQ(children[i]->get_rect(), c.rects[i]) << c.what << " " << i;
		}
		EXPECT_EQ(g->get_minimum_size(), c.minimum) << c.what;
		memdelete(g);
	}
}

// Separations are any ints a script overrides: over a few lines they add
// up past what an int holds, and the cells still lie where the sums put
// them.
TEST_F(PanelMarginGridTest, GridSeparationsBeyondAnIntSumStillAddUp) {
	GridContainer *g = grid(Rect2(0, 0, 100, 100), 3, INT32_MAX, INT32_MAX);
	std::vector<Control *> cells;
	for (int i = 0; i < 6; i++) {
		cells.push_back(child(g, Size2(10, 10)));
	}
	flush();
	const float sum = float(30 + int64_t(INT32_MAX) * 2);
	EXPECT_EQ(g->get_minimum_size(), Size2(sum, float(20 + int64_t(INT32_MAX))));
	EXPECT_EQ(cells[1]->get_position(), Point2(float(10 + int64_t(INT32_MAX)), 0));
	EXPECT_EQ(cells[2]->get_position(), Point2(float(20 + int64_t(INT32_MAX) * 2), 0));
	EXPECT_EQ(cells[5]->get_position(), Point2(float(20 + int64_t(INT32_MAX) * 2), float(10 + int64_t(INT32_MAX))));
}

TEST_F(PanelMarginGridTest, GridSeparationsCountEveryChildAndColumnsMustBePositive) {
	// Two visible and two hidden children in two columns: one row laid
	// out, yet the expanding rows lose a separation for the second row.
	GridContainer *g = grid(Rect2(0, 0, 20, 100), 2, 0, 10);
	child(g, Size2(10, 10), Control::SIZE_FILL, Control::SIZE_EXPAND_FILL);
	Control *second = child(g, Size2(10, 10));
	child(g, Size2(10, 10))->hide();
	child(g, Size2(10, 10))->hide();
	flush();
	EXPECT_EQ(Object::cast_to<Control>(g->get_child(0))->get_size().y, 90);
	EXPECT_EQ(second->get_position(), Vector2(10, 0));
	// Hidden in a hidden branch: children with their own flag still count
	// for the minimum; top-level children take a cell.
	child(g, Size2(3, 3))->set_as_toplevel(true);
	g->hide();
	EXPECT_EQ(g->get_minimum_size(), Size2(20, 10 + 10 + 3));
	errors.clear();
	g->set_columns(0);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(g->get_columns(), 2);
	g->set_columns(5000);
	EXPECT_EQ(g->get_columns(), 5000);
}

} // namespace QV_TEST_UNIT
