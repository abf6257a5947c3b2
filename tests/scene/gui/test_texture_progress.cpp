// TextureProgress: the minimum size, the region each edge and bilinear
// mode reveals, the radial sweep's polygon, the nine-patch cut along the
// fill, and the setters' ranges. The pixels are in test_display_pixels.cpp.

#include "scene/gui/texture_progress.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

const Color PROGRESS_TINT(0.5f, 1, 1, 1);

class TextureProgressTest : public GuiFixture {
protected:
	TextureProgress *bar(const Size2 &p_size) {
		TextureProgress *t = placed<TextureProgress>(root(), Rect2());
		t->set_size(p_size);
		return t;
	}
	void redraw(TextureProgress *p_bar) {
		p_bar->update();
		frame();
	}
};

} // namespace

TEST_F(TextureProgressTest, MinimumSizeIsTheFirstTextureOrTheStretchMargins) {
	TextureProgress *t = bar(Size2());
	EXPECT_EQ(t->get_minimum_size(), Size2(1, 1));
	EXPECT_EQ(t->get_mouse_filter(), Control::MOUSE_FILTER_PASS);
	t->set_progress_texture(texture(7, 3));
	EXPECT_EQ(t->get_minimum_size(), Size2(7, 3));
	t->set_over_texture(texture(120, 30));
	EXPECT_EQ(t->get_minimum_size(), Size2(120, 30));
	t->set_under_texture(texture(100, 20));
	EXPECT_EQ(t->get_combined_minimum_size(), Size2(100, 20));
	t->set_nine_patch_stretch(true);
	const int margins[4] = { 5, 6, 7, 8 };
	for (int m = 0; m < 4; m++) {
		t->set_stretch_margin(Margin(m), margins[m]);
	}
	EXPECT_EQ(t->get_combined_minimum_size(), Size2(12, 14));
	// Any ints: sums past what an int holds still add up.
	t->set_stretch_margin(MARGIN_LEFT, INT32_MAX);
	t->set_stretch_margin(MARGIN_RIGHT, INT32_MAX);
	t->set_stretch_margin(MARGIN_TOP, INT32_MIN);
	t->set_stretch_margin(MARGIN_BOTTOM, -1);
	EXPECT_EQ(t->get_minimum_size(), Size2(float(int64_t(INT32_MAX) * 2), float(int64_t(INT32_MIN) - 1)));
}

TEST_F(TextureProgressTest, EdgeAndBilinearModesRevealTheRegionOfTheRatioInPlace) {
	const struct Case {
		int mode;
		double value; // of 0..100
		Rect2 region;
	} cases[] = {
		{ TextureProgress::FILL_LEFT_TO_RIGHT, 25, Rect2(0, 0, 50, 40) },
		{ TextureProgress::FILL_RIGHT_TO_LEFT, 25, Rect2(150, 0, 50, 40) },
		{ TextureProgress::FILL_TOP_TO_BOTTOM, 25, Rect2(0, 0, 200, 10) },
		{ TextureProgress::FILL_BOTTOM_TO_TOP, 25, Rect2(0, 30, 200, 10) },
		{ TextureProgress::FILL_BILINEAR_LEFT_AND_RIGHT, 50, Rect2(50, 0, 100, 40) },
		{ TextureProgress::FILL_BILINEAR_TOP_AND_BOTTOM, 50, Rect2(0, 10, 200, 20) },
		{ TextureProgress::FILL_LEFT_TO_RIGHT, 0, Rect2(0, 0, 0, 40) },
	};
	Ref<SizedTexture> under = texture(200, 40);
	Ref<SizedTexture> progress = texture(200, 40);
	Ref<SizedTexture> over = texture(200, 40);
	TextureProgress *t = bar(Size2(300, 60));
	t->set_under_texture(under);
	t->set_progress_texture(progress);
	t->set_over_texture(over);
	t->set_tint_progress(PROGRESS_TINT);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		t->set_fill_mode(c.mode);
		t->set_value(c.value);
		redraw(t);
		ASSERT_EQ(command_count(t), 3);
		EXPECT_EQ(command<Item::CommandRect>(t, 0)->texture, under->rid);
		EXPECT_EQ(command<Item::CommandRect>(t, 0)->rect, Rect2(0, 0, 200, 40));
		const Item::CommandRect *r = command<Item::CommandRect>(t, 1);
		EXPECT_EQ(r->texture, progress->rid);
		EXPECT_EQ(r->rect, c.region);
		EXPECT_EQ(r->source, c.region);
		EXPECT_EQ(r->modulate, PROGRESS_TINT);
		EXPECT_EQ(command<Item::CommandRect>(t, 2)->texture, over->rid);
	}
}

TEST_F(TextureProgressTest, ARadialSweepIsAFanFromTheCentreBentAtTheCornersItPasses) {
	const struct Case {
		const char *name;
		int mode;
		double value;
		float degrees;
		float angle;
		std::vector<Point2> points;
	} cases[] = {
		{ "clockwise a quarter", TextureProgress::FILL_CLOCKWISE, 25, 360, 0, { { 50, 50 }, { 50, 0 }, { 100, 0 }, { 100, 50 } } },
		{ "counter-clockwise a quarter", TextureProgress::FILL_COUNTER_CLOCKWISE, 25, 360, 0, { { 50, 50 }, { 0, 50 }, { 0, 0 }, { 50, 0 } } },
		{ "both ways a half", TextureProgress::FILL_CLOCKWISE_AND_COUNTER_CLOCKWISE, 50, 360, 0, { { 50, 50 }, { 0, 50 }, { 0, 0 }, { 100, 0 }, { 100, 50 } } },
		{ "a full ratio of half a turn", TextureProgress::FILL_CLOCKWISE, 100, 180, 0, { { 50, 50 }, { 50, 0 }, { 100, 0 }, { 100, 100 }, { 50, 100 } } },
		{ "starting at the right", TextureProgress::FILL_CLOCKWISE, 25, 360, 90, { { 50, 50 }, { 100, 50 }, { 100, 100 }, { 50, 100 } } },
	};
	TextureProgress *t = bar(Size2(100, 100));
	Ref<SizedTexture> progress = texture(100, 100);
	t->set_progress_texture(progress);
	t->set_tint_progress(PROGRESS_TINT);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		t->set_fill_mode(c.mode);
		t->set_fill_degrees(c.degrees);
		t->set_radial_initial_angle(c.angle);
		t->set_value(c.value);
		redraw(t);
		ASSERT_EQ(command_count(t), 1);
		const Item::CommandPolygon *p = command<Item::CommandPolygon>(t, 0);
		ASSERT_EQ(p->type, Item::Command::TYPE_POLYGON);
		ASSERT_EQ(size_t(p->points.size()), c.points.size());
		for (int i = 0; i < p->points.size(); i++) {
			EXPECT_NEAR(p->points[i].x, c.points[i].x, 1e-3) << i;
			EXPECT_NEAR(p->points[i].y, c.points[i].y, 1e-3) << i;
			EXPECT_NEAR(p->uvs[i].x, c.points[i].x / 100, 1e-5) << i;
			EXPECT_NEAR(p->uvs[i].y, c.points[i].y / 100, 1e-5) << i;
		}
		EXPECT_EQ(p->texture, progress->rid);
		ASSERT_EQ(p->colors.size(), 1);
		EXPECT_EQ(p->colors[0], PROGRESS_TINT);
	}
	// A full sweep draws the whole texture; none draws nothing.
	t->set_fill_degrees(360);
	t->set_value(100);
	redraw(t);
	ASSERT_EQ(command_count(t), 1);
	EXPECT_EQ(command<Item::CommandRect>(t, 0)->rect, Rect2(0, 0, 100, 100));
	EXPECT_EQ(command<Item::CommandRect>(t, 0)->source, Rect2(0, 0, 100, 100));
	t->set_value(0);
	redraw(t);
	EXPECT_EQ(command_count(t), 0);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	// A sweep too narrow to part its two ends leaves the centre and one
	// point: the canvas cannot make triangles of them, says so and draws
	// nothing.
	t->set_step(0);
	t->set_value(1e-7);
	redraw(t);
	EXPECT_EQ(command_count(t), 0);
	EXPECT_TRUE(errors.has("Condition \"indices.empty()\" is true.")) << errors.last();
}

TEST_F(TextureProgressTest, TheCentreMovesWithItsOffsetClampedToTheTexture) {
	TextureProgress *t = bar(Size2(100, 100));
	EXPECT_EQ(t->get_relative_center(), Vector2());
	t->set_progress_texture(texture(100, 100));
	t->set_radial_center_offset(Vector2(-20, 30));
	EXPECT_NEAR(t->get_relative_center().x, 0.3f, 1e-6);
	EXPECT_NEAR(t->get_relative_center().y, 0.8f, 1e-6);
	t->set_radial_center_offset(Vector2(500, -500));
	EXPECT_EQ(t->get_relative_center(), Vector2(1, 0));
	// A sweep about a moved centre still bends at the corners: the
	// quarter from the top ends level with the centre on the right.
	t->set_radial_center_offset(Vector2(-20, 30));
	t->set_fill_mode(TextureProgress::FILL_CLOCKWISE);
	t->set_value(25);
	redraw(t);
	const Item::CommandPolygon *p = command<Item::CommandPolygon>(t, 0);
	ASSERT_EQ(p->points.size(), 4);
	const Point2 expected[4] = { { 30, 80 }, { 30, 0 }, { 100, 0 }, { 100, 80 } };
	for (int i = 0; i < 4; i++) {
		EXPECT_NEAR(p->points[i].x, expected[i].x, 1e-3) << i;
		EXPECT_NEAR(p->points[i].y, expected[i].y, 1e-3) << i;
	}
}

TEST_F(TextureProgressTest, StretchedEdgeModesCutTheNinePatchAlongTheFill) {
	// A 30 x 30 texture with margins of 10 over a 100 x 100 control.
	const struct Case {
		int mode;
		double value;
		Rect2 source;
		Rect2 dest;
		float first, last; // the margins along the fill: left/top, then right/bottom
	} cases[] = {
		{ TextureProgress::FILL_LEFT_TO_RIGHT, 50, Rect2(0, 0, 15, 30), Rect2(0, 0, 50, 100), 10, 0 },
		{ TextureProgress::FILL_LEFT_TO_RIGHT, 5, Rect2(0, 0, 5, 30), Rect2(0, 0, 5, 100), 5, 0 },
		{ TextureProgress::FILL_LEFT_TO_RIGHT, 95, Rect2(0, 0, 25, 30), Rect2(0, 0, 95, 100), 10, 5 },
		{ TextureProgress::FILL_LEFT_TO_RIGHT, 100, Rect2(0, 0, 30, 30), Rect2(0, 0, 100, 100), 10, 10 },
		{ TextureProgress::FILL_RIGHT_TO_LEFT, 50, Rect2(15, 0, 15, 30), Rect2(50, 0, 50, 100), 0, 10 },
		{ TextureProgress::FILL_TOP_TO_BOTTOM, 50, Rect2(0, 0, 30, 15), Rect2(0, 0, 100, 50), 10, 0 },
		{ TextureProgress::FILL_BOTTOM_TO_TOP, 50, Rect2(0, 15, 30, 15), Rect2(0, 50, 100, 50), 0, 10 },
		{ TextureProgress::FILL_BOTTOM_TO_TOP, 95, Rect2(0, 5, 30, 25), Rect2(0, 5, 100, 95), 5, 10 },
	};
	Ref<SizedTexture> under = texture(30, 30);
	Ref<SizedTexture> progress = texture(30, 30);
	TextureProgress *t = bar(Size2(100, 100));
	t->set_nine_patch_stretch(true);
	for (int m = 0; m < 4; m++) {
		t->set_stretch_margin(Margin(m), 10);
	}
	t->set_under_texture(under);
	t->set_progress_texture(progress);
	t->set_tint_progress(PROGRESS_TINT);
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
		const bool vertical = c.mode == TextureProgress::FILL_TOP_TO_BOTTOM || c.mode == TextureProgress::FILL_BOTTOM_TO_TOP;
		t->set_fill_mode(c.mode);
		t->set_value(c.value);
		redraw(t);
		ASSERT_EQ(command_count(t), 2);
		const Item::CommandNinePatch *u = command<Item::CommandNinePatch>(t, 0);
		ASSERT_EQ(u->type, Item::Command::TYPE_NINEPATCH);
		EXPECT_EQ(u->rect, Rect2(0, 0, 100, 100)); // the under texture whole
		EXPECT_EQ(u->texture, under->rid);
		const Item::CommandNinePatch *np = command<Item::CommandNinePatch>(t, 1);
		ASSERT_EQ(np->type, Item::Command::TYPE_NINEPATCH);
		EXPECT_EQ(np->source, c.source);
		EXPECT_EQ(np->rect, c.dest);
		EXPECT_EQ(np->margin[vertical ? MARGIN_TOP : MARGIN_LEFT], c.first);
		EXPECT_EQ(np->margin[vertical ? MARGIN_BOTTOM : MARGIN_RIGHT], c.last);
		EXPECT_EQ(np->margin[vertical ? MARGIN_LEFT : MARGIN_TOP], 10.0f); // across the fill: whole
		EXPECT_EQ(np->axis_x, RedoruRezize::NINE_PATCH_STRETCH);
		EXPECT_TRUE(np->draw_center);
		EXPECT_EQ(np->color, PROGRESS_TINT);
	}
	// A radial mode draws under and over at their size, and the sweep
	// over the whole control.
	t->set_fill_mode(TextureProgress::FILL_CLOCKWISE);
	t->set_value(25);
	redraw(t);
	ASSERT_EQ(command_count(t), 2);
	EXPECT_EQ(command<Item::CommandRect>(t, 0)->rect, Rect2(0, 0, 30, 30));
	const Item::CommandPolygon *p = command<Item::CommandPolygon>(t, 1);
	ASSERT_EQ(p->type, Item::Command::TYPE_POLYGON);
	EXPECT_NEAR(p->points[2].x, 100, 1e-3); // the top right corner of the control
	EXPECT_NEAR(p->points[2].y, 0, 1e-3);
}

TEST_F(TextureProgressTest, SettersKeepTheirRanges) {
	TextureProgress *t = bar(Size2(10, 10));
	const struct {
		float in, out;
	} angles[] = { { 720, 360 }, { 360, 360 }, { -30, 330 }, { 400, 40 }, { -360, 0 }, { 2e8f, 200 }, { 1e10f, 280 }, { -1e10f, 80 }, { -390, 330 } };
	for (const auto &a : angles) {
		t->set_radial_initial_angle(a.in);
		EXPECT_FLOAT_EQ(t->get_radial_initial_angle(), a.out) << a.in;
	}
	errors.clear();
	t->set_radial_initial_angle(INFINITY); // refused rather than turned forever
	t->set_radial_initial_angle(-INFINITY);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(t->get_radial_initial_angle(), 330.0f);
	// Stored as given: no turn changes them.
	t->set_radial_initial_angle(-0.0f);
	EXPECT_TRUE(std::signbit(t->get_radial_initial_angle()));
	t->set_radial_initial_angle(-720); // two turns back make +0
	EXPECT_FALSE(std::signbit(t->get_radial_initial_angle()));
	t->set_radial_initial_angle(NAN);
	EXPECT_TRUE(std::isnan(t->get_radial_initial_angle()));
	EXPECT_EQ(errors.count(), 2u);
	// A sweep from no angle: the fan's points past the centre are not
	// numbers (the renderer draws nothing of them, test_display_pixels.cpp).
	TextureProgress *radial = bar(Size2(10, 10));
	radial->set_progress_texture(texture(10, 10));
	radial->set_value(25);
	radial->set_radial_initial_angle(NAN);
	for (int mode : { TextureProgress::FILL_CLOCKWISE, TextureProgress::FILL_COUNTER_CLOCKWISE, TextureProgress::FILL_CLOCKWISE_AND_COUNTER_CLOCKWISE }) {
		SCOPED_TRACE(mode);
		radial->set_fill_mode(mode);
		redraw(radial);
		ASSERT_EQ(command_count(radial), 1);
		const Item::CommandPolygon *p = command<Item::CommandPolygon>(radial, 0);
		ASSERT_EQ(p->type, Item::Command::TYPE_POLYGON);
		ASSERT_EQ(p->points.size(), 3);
		EXPECT_EQ(p->points[0], Point2(5, 5));
		EXPECT_TRUE(std::isnan(p->points[1].x) && std::isnan(p->points[2].y));
	}
	EXPECT_EQ(errors.count(), 2u) << errors.last();
	t->set_fill_degrees(400);
	EXPECT_EQ(t->get_fill_degrees(), 360.0f);
	t->set_fill_degrees(-5);
	EXPECT_EQ(t->get_fill_degrees(), 0.0f);
	errors.clear();
	t->set_fill_mode(9);
	t->set_fill_mode(-1);
	t->set_stretch_margin(Margin(4), 3);
	EXPECT_EQ(t->get_stretch_margin(Margin(-1)), 0);
	EXPECT_EQ(errors.count(), 4u);
	EXPECT_EQ(t->get_fill_mode(), int(TextureProgress::FILL_LEFT_TO_RIGHT));
	t->set("stretch_margin_top", 6);
	EXPECT_EQ(t->get_stretch_margin(MARGIN_TOP), 6);
}

} // namespace QV_TEST_UNIT
