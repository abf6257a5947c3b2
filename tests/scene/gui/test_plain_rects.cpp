// ColorRect, Panel and ReferenceRect: what each records over its own
// rectangle, and when the reference outline shows.

#include "scene/gui/color_rect.h"
#include "scene/gui/panel.h"
#include "scene/gui/reference_rect.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

class PlainRectsTest : public GuiFixture {
protected:
	// Commands are recorded during a frame, not inside update(), so both steps are needed. Tests
	// that go through a setter call frame() alone, which also proves that the setter queues the
	// redraw itself.
	void redraw(CanvasItem *p_item) {
		p_item->update();
		frame();
	}
};

} // namespace

TEST_F(PlainRectsTest, AColorRectFillsItsRectWithItsColourAlphaIncluded) {
	ColorRect *c = placed<ColorRect>(root(), Rect2(10, 20, 100, 50));
	redraw(c);
	// An ASSERT, because command 0 is read next and an empty list must end the test here.
	ASSERT_EQ(command_count(c), 1);
	const Item::CommandRect *r = command<Item::CommandRect>(c, 0);
	ASSERT_EQ(r->type, Item::Command::TYPE_RECT);
	// Commands are in the control's own space: placed at (10, 20), the fill still starts at (0,
	// 0).
	EXPECT_EQ(r->rect, Rect2(0, 0, 100, 50));
	EXPECT_EQ(r->modulate, Color(1, 1, 1, 1));
	c->set_frame_color(Color(0, 0, 0, 0.5f));
	frame();
	// Still one command: the redraw replaced the old fill instead of adding to it.
	ASSERT_EQ(command_count(c), 1);
	EXPECT_EQ(command<Item::CommandRect>(c, 0)->modulate, Color(0, 0, 0, 0.5f));
	EXPECT_EQ(c->get("color"), Variant(Color(0, 0, 0, 0.5f)));
}

TEST_F(PlainRectsTest, APanelDrawsItsPanelStyleBoxOverItsRectAndStopsTheMouse) {
	Panel *p = placed<Panel>(root(), Rect2(5, 5, 40, 30));
	// Margins of 1 on each side would give a minimum size of (2, 2) if the panel counted them.
	Ref<RecordingBox> box = RecordingBox::make(1, 1, 1, 1);
	p->add_style_override("panel", box);
	redraw(p);
	ASSERT_EQ(box->drawn.size(), 1u);
	EXPECT_EQ(box->drawn[0], Rect2(0, 0, 40, 30));
	EXPECT_EQ(p->get_mouse_filter(), Control::MOUSE_FILTER_STOP);
	EXPECT_EQ(p->get_minimum_size(), Size2()); // the box's margins do not count
	// Without the override, the built-in theme's box for Panel draws.
	p->add_style_override("panel", Ref<StyleBox>());
	redraw(p);
	EXPECT_GT(command_count(p), 0);
}

TEST_F(PlainRectsTest, AReferenceRectOutlinesItsRectOnlyOnceNotEditorOnly) {
	ReferenceRect *r = placed<ReferenceRect>(root(), Rect2(0, 0, 30, 20));
	// The redraw is forced, so the count of 0 means that nothing was drawn, not that no draw was
	// due.
	redraw(r);
	EXPECT_EQ(command_count(r), 0);
	r->set_editor_only(false);
	frame();
	// Four one-pixel lines in red around (0, 0, 30, 20).
	ASSERT_EQ(command_count(r), 4);
	Rect2 bounds;
	for (int i = 0; i < 4; i++) {
		const Item::CommandLine *line = command<Item::CommandLine>(r, i);
		ASSERT_EQ(line->type, Item::Command::TYPE_LINE);
		EXPECT_EQ(line->color, Color(1, 0, 0, 1));
		EXPECT_EQ(line->width, 1.0f);
		EXPECT_FALSE(line->antialiased);
		// Starts from the first point, because growing a default Rect2 would always take in (0, 0)
		// and hide an outline that misses that corner.
		bounds = i == 0 ? Rect2(line->from, Size2()) : bounds.expand(line->from);
		bounds = bounds.expand(line->to);
	}
	EXPECT_EQ(bounds, Rect2(0, 0, 30, 20));
	r->set_border_color(Color(0, 1, 0));
	frame();
	EXPECT_EQ(command<Item::CommandLine>(r, 0)->color, Color(0, 1, 0));
}

} // namespace QV_TEST_UNIT
