// Sprite: the source and destination rectangles of frames, regions, flips,
// centring and pixel snap; the covered rectangle; the frame guards and
// signals; opacity queries with wrap and clamp.

#include "core/os/engine.h"
#include "scene/2d/sprite.h"
#include "tests/scene/2d/canvas_2d_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

class SpriteTest : public Canvas2DFixture {
protected:
	Sprite *sprite = nullptr;
	void SetUp() override {
		Canvas2DFixture::SetUp();
		sprite = memnew(Sprite);
		root()->add_child(sprite);
	}
	void TearDown() override {
		Engine::get_singleton()->set_use_pixel_snap(false);
		Canvas2DFixture::TearDown();
	}
	const Item::CommandRect *drawn() {
		frame();
		EXPECT_EQ(command_count(sprite), 1);
		return command_count(sprite) == 1 ? command<Item::CommandRect>(sprite, 0) : nullptr;
	}
};

} // namespace

TEST_F(SpriteTest, CentredFramesFlipsAndSnapGiveTheDrawnRectangles) {
	frame();
	EXPECT_EQ(command_count(sprite), 0);
	EXPECT_EQ(sprite->get_rect(), Rect2(0, 0, 1, 1));

	Ref<SizedTexture> tex = texture(64, 32);
	sprite->set_texture(tex);
	const Item::CommandRect *r = drawn();
	ASSERT_TRUE(r);
	EXPECT_EQ(r->rect, Rect2(-32, -16, 64, 32));
	EXPECT_EQ(r->source, Rect2(0, 0, 64, 32));
	EXPECT_EQ(r->texture, tex->rid);
	EXPECT_FALSE(r->flags & Item::FLAG_CLIP_UV);

	sprite->set_flip_h(true);
	r = drawn();
	ASSERT_TRUE(r);
	EXPECT_TRUE(r->flags & Item::FLAG_FLIP_H);
	EXPECT_EQ(r->rect, Rect2(-32, -16, 64, 32)); // the same area, mirrored
	sprite->set_flip_h(false);

	sprite->set_texture(texture(100, 50));
	sprite->set_hframes(3);
	sprite->set_vframes(2);
	sprite->set_frame(4);
	r = drawn();
	ASSERT_TRUE(r);
	EXPECT_FLOAT_EQ(r->source.position.x, 100.0f / 3);
	EXPECT_EQ(r->source.position.y, 25);
	EXPECT_EQ(sprite->get_rect(), Rect2(-16.5, -12.5, 33, 25));

	sprite->set_hframes(1);
	sprite->set_vframes(1);
	sprite->set_frame(0);
	sprite->set_texture(texture(33, 33));
	Engine::get_singleton()->set_use_pixel_snap(true);
	sprite->update();
	r = drawn();
	ASSERT_TRUE(r);
	EXPECT_EQ(r->rect.position, Vector2(-17, -17));
	EXPECT_EQ(sprite->get_rect(), Rect2(-16.5, -16.5, 33, 33));

	sprite->set_region(true);
	sprite->set_region_rect(Rect2(0, 0, 0.5, 0.5));
	EXPECT_EQ(sprite->get_rect().size, Size2(1, 1));
	// A region no int holds gives the nearest limit (the cast was undefined).
	sprite->set_centered(false);
	sprite->set_region_rect(Rect2(0, 0, 1e30f, 4));
	EXPECT_EQ(sprite->get_rect().size, Size2(float(INT32_MAX), 4));
}

TEST_F(SpriteTest, FrameGuardsAndSignals) {
	int frames = 0, textures = 0;
	LogNode *sink = add(root(), "sink");
	sink->on_touch = [&](LogNode *, int p_which) { (p_which ? textures : frames)++; };
	Vector<Variant> zero, one;
	zero.push_back(0);
	one.push_back(1);
	sprite->connect("frame_changed", sink, "touch", zero);
	sprite->connect("texture_changed", sink, "touch", one);

	sprite->set_hframes(4);
	sprite->set_vframes(2);
	sprite->set_frame(3);
	sprite->set_frame(3);
	EXPECT_EQ(frames, 2);
	sprite->set_frame(-1);
	sprite->set_frame(8);
	EXPECT_EQ(frames, 2);
	EXPECT_EQ(sprite->get_frame(), 3);
	sprite->set_frame_coords(Vector2(-0.5, 1));
	EXPECT_EQ(sprite->get_frame(), 4);
	// A cell no int holds is named at the nearest limit (the cast was undefined).
	sprite->set_frame_coords(Vector2(1e30f, 0));
	EXPECT_EQ(errors.last(), "Index int(p_coord.x) = 2147483647 is out of bounds (hframes = 4).");
	sprite->set_frame_coords(Vector2(0, -1e30f));
	EXPECT_EQ(errors.last(), "Index int(p_coord.y) = -2147483648 is out of bounds (vframes = 2).");
	EXPECT_EQ(sprite->get_frame(), 4);
	// A row or column one past the sheet is refused by its own guard: the
	// row would name a frame past the last, the column the next row's first.
	struct Cell {
		Vector2 coords;
		const char *report;
	};
	for (const Cell &c : { Cell{ Vector2(0, 2), "Index int(p_coord.y) = 2 is out of bounds (vframes = 2)." },
				 Cell{ Vector2(4, 0), "Index int(p_coord.x) = 4 is out of bounds (hframes = 4)." } }) {
		errors.clear();
		sprite->set_frame_coords(c.coords);
		ASSERT_EQ(errors.count(), 1u) << c.report;
		EXPECT_EQ(errors.last(), c.report);
		EXPECT_EQ(errors.errors.back().function, "set_frame_coords") << c.report;
		EXPECT_EQ(sprite->get_frame(), 4) << c.report;
	}
	EXPECT_EQ(frames, 3);
	sprite->set_hframes(0);
	EXPECT_EQ(errors.last(), "Condition \"p_amount < 1\" is true.");

	// A sheet with more cells than an int counts: its frames are still
	// numbered, and a cell past the frame numbers is refused.
	sprite->set_hframes(65536);
	sprite->set_vframes(65536);
	sprite->set_frame(2147483647);
	EXPECT_EQ(sprite->get_frame(), 2147483647);
	errors.clear();
	sprite->set_frame_coords(Vector2(65535, 65535));
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(sprite->get_frame(), 2147483647);
	List<PropertyInfo> big;
	sprite->get_property_list(&big);
	for (const List<PropertyInfo>::Element *e = big.front(); e; e = e->next()) {
		if (e->get().name == "frame") {
			EXPECT_EQ(e->get().hint_string, "0,4294967295,1");
		}
	}
	sprite->set_frame(4);
	sprite->set_hframes(4);
	sprite->set_vframes(2);

	List<PropertyInfo> props;
	sprite->get_property_list(&props);
	bool listed = false;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		if (e->get().name == "frame") {
			EXPECT_EQ(e->get().hint_string, "0,7,1");
			listed = true;
		}
	}
	EXPECT_TRUE(listed);

	Ref<SizedTexture> tex = texture(4, 4);
	sprite->set_texture(tex);
	sprite->set_texture(tex);
	EXPECT_EQ(textures, 1);
	sprite->set_texture(Ref<Texture>());
	EXPECT_EQ(textures, 2);
	EXPECT_FALSE(tex->is_connected("changed", sprite, "_texture_changed"));
}

TEST_F(SpriteTest, PixelOpacityUsesHalfOpenRectanglesFlipsAndWrap) {
	Ref<SizedTexture> tex = texture(4, 4);
	tex->opaque = [](int x, int y) { return x == 3 && y == 0; };
	sprite->set_texture(tex);
	sprite->set_centered(false);
	EXPECT_TRUE(sprite->is_pixel_opaque(Vector2(3.5, 0.5)));
	EXPECT_FALSE(sprite->is_pixel_opaque(Vector2(0.5, 0.5)));
	EXPECT_FALSE(sprite->is_pixel_opaque(Vector2(4, 0.5))); // right edge is outside
	sprite->set_flip_h(true);
	EXPECT_TRUE(sprite->is_pixel_opaque(Vector2(0.5, 0.5)));
	sprite->set_flip_h(false);

	// A region wider than the texture: wrap with repeat, clamp without.
	sprite->set_region(true);
	sprite->set_region_rect(Rect2(0, 0, 16, 4));
	tex->flags = Texture::FLAG_REPEAT;
	EXPECT_TRUE(sprite->is_pixel_opaque(Vector2(7.5, 0.5)));
	tex->flags = 0;
	EXPECT_TRUE(sprite->is_pixel_opaque(Vector2(12.5, 0.5))); // clamped to column 3

	Ref<SizedTexture> empty = texture(1, 1);
	empty->width = 0;
	sprite->set_texture(empty);
	EXPECT_FALSE(sprite->is_pixel_opaque(Vector2()));
}

} // namespace QV_TEST_UNIT
