// NinePatchRect: the one nine-patch command it hands the server, its
// minimum size, the "texture_changed" signal and the margin checks. The
// patches' pixels are in test_display_pixels.cpp.

#include "scene/gui/nine_patch_rect.h"
#include "scene/resources/texture_atlas.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

class NinePatchRectTest : public GuiFixture {
protected:
	const Item::CommandNinePatch *drawn(NinePatchRect *p_rect) {
		p_rect->update();
		frame();
		if (command_count(p_rect) != 1) {
			return nullptr;
		}
		const Item::CommandNinePatch *np = command<Item::CommandNinePatch>(p_rect, 0);
		return np->type == Item::Command::TYPE_NINEPATCH ? np : nullptr;
	}
};

} // namespace

TEST_F(NinePatchRectTest, OneCommandCarriesTheRectRegionMarginsModesAndCentre) {
	NinePatchRect *n = placed<NinePatchRect>(root(), Rect2(3, 4, 60, 40));
	EXPECT_EQ(n->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
	n->update();
	frame();
	EXPECT_EQ(command_count(n), 0); // no texture, nothing at all
	Ref<SizedTexture> tex = texture(16, 12);
	n->set_texture(tex);
	const int margins[4] = { 1, 2, 3, 4 };
	for (int m = 0; m < 4; m++) {
		n->set_patch_margin(Margin(m), margins[m]);
	}
	n->set_region_rect(Rect2(2, 2, 10, 8));
	n->set_h_axis_stretch_mode(NinePatchRect::AXIS_STRETCH_MODE_TILE);
	n->set_v_axis_stretch_mode(NinePatchRect::AXIS_STRETCH_MODE_TILE_FIT);
	n->set_draw_center(false);
	const Item::CommandNinePatch *np = drawn(n);
	ASSERT_NE(np, nullptr);
	EXPECT_EQ(np->rect, Rect2(0, 0, 60, 40));
	EXPECT_EQ(np->source, Rect2(2, 2, 10, 8));
	EXPECT_EQ(np->texture, tex->rid);
	for (int m = 0; m < 4; m++) {
		EXPECT_EQ(np->margin[m], float(margins[m])) << m;
	}
	EXPECT_EQ(np->axis_x, RedoruRezize::NINE_PATCH_TILE);
	EXPECT_EQ(np->axis_y, RedoruRezize::NINE_PATCH_TILE_FIT);
	EXPECT_FALSE(np->draw_center);
	EXPECT_EQ(np->color, Color(1, 1, 1, 1));
	EXPECT_EQ(n->get_minimum_size(), Size2(4, 6));
	n->set_texture(Ref<Texture>());
	EXPECT_EQ(n->get_minimum_size(), Size2(4, 6)); // the margins alone
}

TEST_F(NinePatchRectTest, AnAtlasTextureMapsTheRectangleAndRegionIntoItsAtlas) {
	Ref<AtlasTexture> atlas;
	atlas.instance();
	Ref<SizedTexture> page = texture(64, 64);
	atlas->set_atlas(page);
	atlas->set_region(Rect2(16, 8, 20, 20));
	NinePatchRect *n = placed<NinePatchRect>(root(), Rect2(0, 0, 40, 40));
	n->set_texture(atlas);
	const Item::CommandNinePatch *np = drawn(n);
	ASSERT_NE(np, nullptr);
	EXPECT_EQ(np->texture, page->rid);
	EXPECT_EQ(np->source, Rect2(16, 8, 20, 20)); // the whole atlas texture
	EXPECT_EQ(np->rect, Rect2(0, 0, 40, 40));
	// A region outside the atlas texture is not mapped: the rectangle and
	// the region go as they are.
	n->set_region_rect(Rect2(30, 30, 5, 5));
	np = drawn(n);
	ASSERT_NE(np, nullptr);
	EXPECT_EQ(np->source, Rect2(30, 30, 5, 5));
	EXPECT_EQ(np->rect, Rect2(0, 0, 40, 40));
}

TEST_F(NinePatchRectTest, TextureChangedOnlyForAnotherObjectAndMarginsAreChecked) {
	NinePatchRect *n = placed<NinePatchRect>(root(), Rect2(0, 0, 10, 10));
	LogNode *log = add(root(), "log");
	Vector<Variant> binds;
	binds.push_back("texture_changed");
	n->connect("texture_changed", log, "_on_signal", binds);
	Ref<SizedTexture> a = texture(4, 4);
	n->set_texture(a);
	n->set_texture(a);
	n->set_texture(texture(4, 4));
	n->set_texture(Ref<Texture>());
	n->set_texture(Ref<Texture>());
	EXPECT_EQ(scene_log_with("texture_changed").size(), 3u);

	for (int bad : { 4, -1 }) {
		errors.clear();
		n->set_patch_margin(Margin(bad), 5);
		EXPECT_EQ(n->get_patch_margin(Margin(bad)), 0);
		EXPECT_EQ(errors.count(), 2u) << bad;
	}
	EXPECT_EQ(n->get_minimum_size(), Size2());
	EXPECT_EQ(n->get("patch_margin_bottom"), Variant(0));
	n->set("patch_margin_bottom", 7);
	EXPECT_EQ(n->get_patch_margin(MARGIN_BOTTOM), 7);
}

// Margins are any ints: their sums go past what an int holds, and the
// minimum size is still what they add up to.
TEST_F(NinePatchRectTest, MarginsBeyondAnIntSumStillAddUp) {
	NinePatchRect *n = placed<NinePatchRect>(root(), Rect2(0, 0, 10, 10));
	n->set_patch_margin(MARGIN_LEFT, INT32_MAX);
	n->set_patch_margin(MARGIN_RIGHT, INT32_MAX);
	n->set_patch_margin(MARGIN_TOP, INT32_MIN);
	n->set_patch_margin(MARGIN_BOTTOM, -1);
	EXPECT_EQ(n->get_minimum_size(), Size2(float(int64_t(INT32_MAX) * 2), float(int64_t(INT32_MIN) - 1)));
}

} // namespace QV_TEST_UNIT
