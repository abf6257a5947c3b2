// TextureRect: the rectangle (and region) each stretch mode and flip
// records, the atlas margin moved for mirroring, the minimum size, and
// following the texture's "changed" signal.

#include "scene/gui/texture_rect.h"
#include "scene/resources/texture_atlas.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

class TextureRectTest : public GuiFixture {
protected:
	TextureRect *make(const Ref<Texture> &p_texture, const Size2 &p_size, int p_mode, bool p_expand = true) {
		TextureRect *t = placed<TextureRect>(root(), Rect2(Point2(), Size2()));
		t->set_expand(p_expand);
		t->set_texture(p_texture);
		t->set_stretch_mode(TextureRect::StretchMode(p_mode));
		t->set_size(p_size);
		t->update();
		frame();
		return t;
	}
};

} // namespace

TEST_F(TextureRectTest, EachStretchModeAndFlipRecordsItsRectangle) {
	const int REGION = Item::FLAG_REGION;
	const struct Case {
		const char *name;
		int mode;
		bool expand;
		Size2 texture;
		Size2 control;
		bool flip_h, flip_v;
		Rect2 rect;
		int flags;
		Rect2 source; // only with FLAG_REGION
	} cases[] = {
		{ "scale on expand, not expanded", TextureRect::STRETCH_SCALE_ON_EXPAND, false, Size2(20, 10), Size2(50, 40), false, false, Rect2(0, 0, 20, 10), 0, Rect2() },
		{ "scale on expand, expanded", TextureRect::STRETCH_SCALE_ON_EXPAND, true, Size2(20, 10), Size2(50, 40), false, false, Rect2(0, 0, 50, 40), 0, Rect2() },
		{ "scale", TextureRect::STRETCH_SCALE, true, Size2(20, 10), Size2(50, 40), false, false, Rect2(0, 0, 50, 40), 0, Rect2() },
		{ "tile", TextureRect::STRETCH_TILE, true, Size2(20, 10), Size2(50, 40), false, false, Rect2(0, 0, 50, 40), REGION | Item::FLAG_TILE, Rect2(0, 0, 50, 40) },
		{ "keep", TextureRect::STRETCH_KEEP, true, Size2(20, 10), Size2(50, 40), false, false, Rect2(0, 0, 20, 10), 0, Rect2() },
		{ "keep centred", TextureRect::STRETCH_KEEP_CENTERED, true, Size2(20, 10), Size2(50, 40), false, false, Rect2(15, 15, 20, 10), 0, Rect2() },
		{ "keep centred, overhanging", TextureRect::STRETCH_KEEP_CENTERED, true, Size2(100, 60), Size2(50, 40), false, false, Rect2(-25, -10, 100, 60), 0, Rect2() },
		{ "aspect: too wide, fitted to the width", TextureRect::STRETCH_KEEP_ASPECT, true, Size2(100, 50), Size2(300, 300), false, false, Rect2(0, 0, 300, 150), 0, Rect2() },
		{ "aspect centred", TextureRect::STRETCH_KEEP_ASPECT_CENTERED, true, Size2(100, 50), Size2(300, 300), false, false, Rect2(0, 75, 300, 150), 0, Rect2() },
		{ "aspect: whole pixels, 2 x 10 / 3", TextureRect::STRETCH_KEEP_ASPECT, true, Size2(3, 2), Size2(10, 8), false, false, Rect2(0, 0, 10, 6), 0, Rect2() },
		{ "aspect centred, whole pixels", TextureRect::STRETCH_KEEP_ASPECT_CENTERED, true, Size2(3, 2), Size2(10, 8), false, false, Rect2(0, 1, 10, 6), 0, Rect2() },
		{ "aspect: fitted to the height", TextureRect::STRETCH_KEEP_ASPECT_CENTERED, true, Size2(64, 64), Size2(100, 50), false, false, Rect2(25, 0, 50, 50), 0, Rect2() },
		{ "covered: the middle of a wide texture", TextureRect::STRETCH_KEEP_ASPECT_COVERED, true, Size2(100, 50), Size2(200, 200), false, false, Rect2(0, 0, 200, 200), REGION, Rect2(25, 0, 50, 50) },
		{ "covered: the middle of a square one", TextureRect::STRETCH_KEEP_ASPECT_COVERED, true, Size2(64, 64), Size2(100, 50), false, false, Rect2(0, 0, 100, 50), REGION, Rect2(0, 16, 64, 32) },
		{ "covered and mirrored", TextureRect::STRETCH_KEEP_ASPECT_COVERED, true, Size2(100, 50), Size2(200, 200), true, false, Rect2(0, 0, 200, 200), REGION | Item::FLAG_FLIP_H, Rect2(25, 0, 50, 50) },
		{ "scale mirrored", TextureRect::STRETCH_SCALE, true, Size2(20, 10), Size2(50, 40), true, false, Rect2(0, 0, 50, 40), Item::FLAG_FLIP_H, Rect2() },
		{ "keep upside down", TextureRect::STRETCH_KEEP, true, Size2(20, 10), Size2(50, 40), false, true, Rect2(0, 0, 20, 10), Item::FLAG_FLIP_V, Rect2() },
		{ "an unknown mode draws nothing visible", 9, true, Size2(20, 10), Size2(50, 40), false, false, Rect2(), 0, Rect2() },
		{ "no area: nothing to fit", TextureRect::STRETCH_KEEP_ASPECT, true, Size2(0, 10), Size2(50, 40), false, false, Rect2(), 0, Rect2() },
		// 16384 x 200000 passes what an int holds; the fit is still exact.
		{ "aspect: a product past the int range", TextureRect::STRETCH_KEEP_ASPECT, true, Size2(16384, 16384), Size2(200000, 300000), false, false, Rect2(0, 0, 200000, 200000), 0, Rect2() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<SizedTexture> tex = texture(int(c.texture.width), int(c.texture.height));
		TextureRect *t = placed<TextureRect>(root(), Rect2());
		t->set_flip_h(c.flip_h);
		t->set_flip_v(c.flip_v);
		t->set_expand(c.expand);
		t->set_texture(tex);
		t->set_stretch_mode(TextureRect::StretchMode(c.mode));
		t->set_size(c.control);
		frame();
		ASSERT_EQ(command_count(t), 1);
		const Item::CommandRect *r = command<Item::CommandRect>(t, 0);
		ASSERT_EQ(r->type, Item::Command::TYPE_RECT);
		EXPECT_EQ(r->rect, c.rect);
		EXPECT_EQ(int(r->flags), c.flags);
		EXPECT_EQ(r->texture, tex->rid);
		if (c.flags & REGION) {
			EXPECT_EQ(r->source, c.source);
		}
		memdelete(t);
	}
}

TEST_F(TextureRectTest, CoveringATextureWithoutAreaDrawsNothing) {
	Ref<SizedTexture> empty = texture(0, 0);
	errors.clear(); // the server refuses the texture's storage; not ours
	TextureRect *t = make(empty, Size2(50, 40), TextureRect::STRETCH_KEEP_ASPECT_COVERED);
	EXPECT_EQ(command_count(t), 0);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(TextureRectTest, MirroringAnAtlasTextureMovesItsMarginToTheOtherSide) {
	Ref<AtlasTexture> atlas;
	atlas.instance();
	Ref<SizedTexture> page = texture(100, 100);
	atlas->set_atlas(page);
	atlas->set_region(Rect2(0, 0, 32, 40));
	atlas->set_margin(Rect2(4, 0, 8, 0)); // 40 wide with the margins
	TextureRect *t = make(atlas, Size2(80, 40), TextureRect::STRETCH_SCALE);
	ASSERT_EQ(command_count(t), 1);
	EXPECT_EQ(command<Item::CommandRect>(t, 0)->rect, Rect2(8, 0, 64, 40));
	t->set_flip_h(true);
	frame();
	// Offset 80 / 40 x 4 x 2 = 16, then the atlas's margin of -8: the
	// mirrored picture covers the same pixels.
	const Item::CommandRect *r = command<Item::CommandRect>(t, 0);
	EXPECT_EQ(r->rect, Rect2(8, 0, 64, 40));
	EXPECT_TRUE(r->flags & Item::FLAG_FLIP_H);
}

TEST_F(TextureRectTest, MinimumSizeFollowsTheTextureAndItsChangedSignal) {
	TextureRect *t = placed<TextureRect>(root(), Rect2());
	EXPECT_EQ(t->get_minimum_size(), Size2());
	EXPECT_EQ(t->get_mouse_filter(), Control::MOUSE_FILTER_PASS);
	Ref<SizedTexture> first = texture(20, 10);
	t->set_texture(first);
	EXPECT_EQ(t->get_combined_minimum_size(), Size2(20, 10));
	first->width = 30;
	first->emit_signal("changed");
	EXPECT_EQ(t->get_combined_minimum_size(), Size2(30, 10));
	t->set_expand(true);
	EXPECT_EQ(t->get_combined_minimum_size(), Size2());
	t->set_expand(false);
	Ref<SizedTexture> second = texture(5, 6);
	t->set_texture(second);
	EXPECT_EQ(t->get_combined_minimum_size(), Size2(5, 6));
	EXPECT_FALSE(first->is_connected("changed", t, "_texture_changed"));
	EXPECT_TRUE(second->is_connected("changed", t, "_texture_changed"));
	t->set_texture(Ref<Texture>());
	EXPECT_FALSE(second->is_connected("changed", t, "_texture_changed"));
	EXPECT_EQ(t->get_combined_minimum_size(), Size2());
	t->update();
	frame();
	EXPECT_EQ(command_count(t), 0);
}

} // namespace QV_TEST_UNIT
