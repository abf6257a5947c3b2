#ifndef QV_TEST_CANVAS_JOIN_SCENES_H
#define QV_TEST_CANVAS_JOIN_SCENES_H

// Item groups both GL drivers' batchers join, with the number of joined
// items each must draw (what INFO_2D_ITEMS_IN_FRAME counts: a joined item
// counts one). Every scene fits a 64x16 target, so that a driver's test
// can also compare the picture with the same group drawn unjoined.

#include "servers/visual/rasterizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace canvas_join_scenes {

typedef RasterizerCanvas::Item Item;
typedef RasterizerCanvas::Light Light;

// What a scene is made of, from the driver's test.
class Maker {
public:
	virtual ~Maker() {}
	virtual Item *item() = 0; // a new item, freed by the test
	// A light of p_mode whose white texture of p_size is centred on
	// p_position, prepared as the viewport pass does, for every z level.
	virtual Light *light(const Vector2 &p_position, const Size2 &p_size, RedoruRezize::CanvasLightMode p_mode = RedoruRezize::CANVAS_LIGHT_MODE_ADD) = 0;
	virtual RID other_texture() = 0; // another 4x4 texture of the test's
	virtual RID texture() = 0; // a 4x4 texture of the test's
};

// The Maker of a driver's test fixture T, made through its new_item,
// new_light(mode, position, size), prepare(light) and solid_texture(r, g, b)
// (a 4x4 texture of one colour); T names it a friend. Lights are a
// quarter white over every z level, prepared after that; each texture is
// made once.
template <class T>
struct FixtureMaker : Maker {
	T *test;
	RID shared, other;
	explicit FixtureMaker(T *p_test) :
			test(p_test) {}
	Item *item() override { return test->new_item(); }
	Light *light(const Vector2 &p_position, const Size2 &p_size, RedoruRezize::CanvasLightMode p_mode) override {
		Light *light = test->new_light(p_mode, p_position, p_size);
		light->color = Color(0.25, 0.25, 0.25, 1);
		light->z_min = RedoruRezize::CANVAS_ITEM_Z_MIN;
		light->z_max = RedoruRezize::CANVAS_ITEM_Z_MAX;
		test->prepare(light);
		return light;
	}
	RID texture() override {
		if (!shared.is_valid()) {
			shared = test->solid_texture(255, 128, 0);
		}
		return shared;
	}
	RID other_texture() override {
		if (!other.is_valid()) {
			other = test->solid_texture(0, 128, 255);
		}
		return other;
	}
};

struct Scene {
	std::vector<Item *> items; // in drawing order
	std::vector<int> z; // the z level of each item (ascending)
	std::vector<Light *> lights;
	uint32_t max_join_item_commands = 16;
	uint32_t item_reordering_lookahead = 4;
	bool software_skinning = true;

	Item *add(Item *p_item, int p_z = 0) {
		items.push_back(p_item);
		z.push_back(p_z);
		return p_item;
	}
};

inline Item::CommandRect *rect(Item *p_item, const Rect2 &p_rect, RID p_texture = RID()) {
	Item::CommandRect *rect = p_item->alloc_command<Item::CommandRect>();
	rect->rect = p_rect;
	rect->modulate = Color(0.5, 0.75, 1, 1);
	rect->texture = p_texture;
	return rect;
}
inline Item *sprite(Maker &p_maker, float p_x, RID p_texture = RID()) {
	Item *item = p_maker.item();
	rect(item, Rect2(p_x, 4, 4, 4), p_texture);
	return item;
}
// Two rects: an item that reordering never moves (only single rects move).
inline Item *pair(Maker &p_maker, float p_x) {
	Item *item = p_maker.item();
	rect(item, Rect2(p_x, 4, 2, 4));
	rect(item, Rect2(p_x + 2, 4, 2, 4));
	return item;
}
inline Item *line(Maker &p_maker, float p_x, float p_width) {
	Item *item = p_maker.item();
	Item::CommandLine *line = item->alloc_command<Item::CommandLine>();
	line->from = Vector2(p_x, 6);
	line->to = Vector2(p_x + 4, 6);
	line->width = p_width;
	line->color = Color(1, 1, 0, 1);
	return item;
}
inline Item::CommandPolygon *polygon(Item *p_item, float p_x) {
	Item::CommandPolygon *poly = p_item->alloc_command<Item::CommandPolygon>();
	poly->points.push_back(Vector2(p_x, 4));
	poly->points.push_back(Vector2(p_x + 4, 4));
	poly->points.push_back(Vector2(p_x, 8));
	poly->indices.push_back(0);
	poly->indices.push_back(1);
	poly->indices.push_back(2);
	poly->colors.push_back(Color(0, 1, 0.5, 1));
	poly->count = 3;
	return poly;
}
inline Item *ninepatch(Maker &p_maker, float p_x, RedoruRezize::NinePatchAxisMode p_axis) {
	Item *item = p_maker.item();
	Item::CommandNinePatch *np = item->alloc_command<Item::CommandNinePatch>();
	np->texture = p_maker.texture();
	np->rect = Rect2(p_x, 2, 4, 8);
	np->margin[0] = np->margin[1] = np->margin[2] = np->margin[3] = 1;
	np->axis_x = p_axis;
	np->color = Color(1, 1, 1, 1);
	return item;
}

struct Case {
	const char *name;
	int joined_items;
	void (*build)(Maker &, Scene &);
};

inline std::vector<Case> cases() {
	return {
		{ "ten sprites of one texture", 1, [](Maker &m, Scene &s) {
			 const RID texture = m.texture();
			 for (int i = 0; i < 10; i++) {
				 s.add(sprite(m, 2 + 6 * i, texture));
			 }
		 } },
		{ "joining off", 4, [](Maker &m, Scene &s) {
			 for (int i = 0; i < 4; i++) {
				 s.add(sprite(m, 2 + 6 * i));
			 }
			 s.max_join_item_commands = 0;
		 } },
		// More commands than a joined item takes: alone, and the next
		// item starts anew.
		{ "an item of 17 commands", 3, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2));
			 Item *big = s.add(m.item());
			 for (int i = 0; i < 17; i++) {
				 rect(big, Rect2(8 + i, 4, 1, 4));
			 }
			 s.add(pair(m, 28));
			 s.add(pair(m, 34));
		 } },
		// The first polygon meets the rects' kind: alone, and the next
		// starts anew; the third joins it.
		{ "two rects, three polygons", 3, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2));
			 s.add(sprite(m, 8));
			 for (int i = 0; i < 3; i++) {
				 polygon(s.add(m.item()), 14 + 6 * i);
			 }
		 } },
		{ "lines of width 1", 1, [](Maker &m, Scene &s) {
			 s.add(line(m, 2, 1.0f));
			 s.add(line(m, 8, 1.0f));
		 } },
		{ "a line wider than 1", 2, [](Maker &m, Scene &s) {
			 s.add(line(m, 2, 1.01f));
			 s.add(line(m, 8, 1.0f));
		 } },
		{ "stretched nine-patches", 1, [](Maker &m, Scene &s) {
			 s.add(ninepatch(m, 2, RedoruRezize::NINE_PATCH_STRETCH));
			 s.add(ninepatch(m, 8, RedoruRezize::NINE_PATCH_STRETCH));
		 } },
		{ "a repeating nine-patch", 2, [](Maker &m, Scene &s) {
			 s.add(ninepatch(m, 2, RedoruRezize::NINE_PATCH_TILE));
			 s.add(ninepatch(m, 8, RedoruRezize::NINE_PATCH_STRETCH));
		 } },
		{ "a polygon with a normal map", 2, [](Maker &m, Scene &s) {
			 polygon(s.add(m.item()), 2)->normal_map = m.texture();
			 polygon(s.add(m.item()), 8);
		 } },
		{ "polygons with bones, skinned on the CPU", 1, [](Maker &m, Scene &s) {
			 for (int i = 0; i < 2; i++) {
				 Item::CommandPolygon *poly = polygon(s.add(m.item()), 2 + 6 * i);
				 poly->bones.resize(12);
				 poly->weights.resize(12);
			 }
		 } },
		{ "polygons with bones, software skinning off", 2, [](Maker &m, Scene &s) {
			 for (int i = 0; i < 2; i++) {
				 Item::CommandPolygon *poly = polygon(s.add(m.item()), 2 + 6 * i);
				 poly->bones.resize(12);
				 poly->weights.resize(12);
			 }
			 s.software_skinning = false;
		 } },
		// A kind the batches do not hold keeps the items on both sides apart.
		{ "a circle between sprites", 3, [](Maker &m, Scene &s) {
			 s.add(pair(m, 2));
			 Item *round = s.add(m.item());
			 Item::CommandCircle *circle = round->alloc_command<Item::CommandCircle>();
			 circle->pos = Vector2(12, 6);
			 circle->radius = 2;
			 circle->color = Color(1, 0, 1, 1);
			 s.add(pair(m, 18));
		 } },
		{ "two z levels without lights", 1, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2), 0);
			 s.add(sprite(m, 8), 1);
		 } },
		// Lights that reach no item still decide whether z levels join.
		{ "two z levels under a light of every level", 1, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2), 0)->light_mask = 2;
			 s.add(sprite(m, 8), 1)->light_mask = 2;
			 s.lights.push_back(m.light(Vector2(32, 8), Size2(64, 16)));
		 } },
		{ "two z levels under a light of fewer levels", 2, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2), 0)->light_mask = 2;
			 s.add(sprite(m, 8), 1)->light_mask = 2;
			 Light *light = m.light(Vector2(32, 8), Size2(64, 16));
			 light->z_min = -1024;
			 light->z_max = 1024;
			 s.lights.push_back(light);
		 } },
		{ "more than 64 lights", 2, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2));
			 s.add(sprite(m, 8));
			 for (int i = 0; i < 65; i++) {
				 s.lights.push_back(m.light(Vector2(500, 500), Size2(2, 2)));
			 }
		 } },
		// Lit: the first item's lights are new (alone), the second starts
		// a joined item the third joins unless they overlap.
		{ "lit items apart", 2, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2));
			 s.add(sprite(m, 20));
			 s.add(sprite(m, 26));
			 s.lights.push_back(m.light(Vector2(32, 8), Size2(64, 16)));
		 } },
		{ "lit items overlapping", 3, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2));
			 s.add(sprite(m, 20));
			 s.add(sprite(m, 22));
			 s.lights.push_back(m.light(Vector2(32, 8), Size2(64, 16)));
		 } },
		// The light reaches the joined item but not its last item, whose
		// texture makes a batch of its own in the light's pass.
		{ "lit items, the last outside the light", 2, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2));
			 s.add(sprite(m, 20));
			 s.add(sprite(m, 44, m.other_texture()));
			 s.lights.push_back(m.light(Vector2(16, 8), Size2(32, 16)));
		 } },
		// A mask keeps what it does not reach visible, and the items under
		// it have no unlit pass (the server marks them).
		{ "items under a mask, the last outside it", 2, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2))->light_masked = true;
			 s.add(sprite(m, 20))->light_masked = true;
			 s.add(sprite(m, 44, m.other_texture()));
			 s.lights.push_back(m.light(Vector2(16, 8), Size2(32, 16), RedoruRezize::CANVAS_LIGHT_MODE_MASK));
		 } },
		// Marked items of a group without lights have no pass at all:
		// nothing of them is drawn, joined or not.
		{ "marked items without lights", 1, [](Maker &m, Scene &s) {
			 const RID texture = m.texture();
			 for (int i = 0; i < 3; i++) {
				 s.add(sprite(m, 2 + 6 * i, texture))->light_masked = true;
			 }
		 } },
		{ "unlit items overlapping", 1, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2));
			 s.add(sprite(m, 4));
			 s.add(sprite(m, 6));
		 } },
		// Another clip owner (though of the same rect) starts a joined
		// item; its items join.
		{ "two clip owners", 2, [](Maker &m, Scene &s) {
			 Item *a = s.add(sprite(m, 2));
			 Item *b = s.add(sprite(m, 8));
			 Item *c = s.add(sprite(m, 14));
			 a->final_clip_owner = a;
			 b->final_clip_owner = c->final_clip_owner = b;
			 a->final_clip_rect = b->final_clip_rect = Rect2(0, 0, 64, 16);
		 } },
	};
}

// Groups whose single rects reordering moves next to the first rect of
// their texture (A, B, C becomes A, C, B), or must leave in place, with
// the joined items each gives and the draw calls that saves: the picture
// stays the one drawn without reordering.
struct ReorderCase {
	const char *name;
	int joined_items;
	int draws_saved;
	void (*build)(Maker &, Scene &);
};

inline Item *wide_line(Maker &p_maker, const Vector2 &p_from, const Vector2 &p_to, float p_width) {
	Item *item = line(p_maker, 0, p_width);
	Item::CommandLine *command = static_cast<Item::CommandLine *>(item->commands[0]);
	command->from = p_from;
	command->to = p_to;
	return item;
}

inline std::vector<ReorderCase> reorder_cases() {
	return {
		{ "sprites of two textures interleaved", 1, 1, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2, m.texture()));
			 s.add(sprite(m, 20, m.other_texture()));
			 s.add(sprite(m, 40, m.texture()));
		 } },
		// A horizontal line's rect has no height, and still lies apart.
		{ "a thin horizontal line between sprites", 2, 1, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2, m.texture()));
			 s.add(line(m, 20, 1.0f));
			 s.add(sprite(m, 40, m.texture()));
		 } },
		// The copy is made before the first item draws, whatever follows.
		{ "the first sprite copies the back buffer", 1, 1, [](Maker &m, Scene &s) {
			 Item *first = s.add(sprite(m, 2, m.texture()));
			 first->copy_back_buffer = memnew(RasterizerCanvas::CopyBackBuffer);
			 first->copy_back_buffer->full = true;
			 s.add(sprite(m, 20, m.other_texture()));
			 s.add(sprite(m, 40, m.texture()));
		 } },
		// A line 6 wide covers rows 3 to 8 around its centre line, so the
		// sprite below its rect is drawn over it on row 8 and must not move
		// before it; sloped or not.
		{ "a sprite beside a wide horizontal line", 3, 0, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2, m.texture()));
			 s.add(wide_line(m, Vector2(20, 6), Vector2(28, 6), 6));
			 rect(s.add(m.item()), Rect2(20, 8, 8, 4), m.texture());
		 } },
		{ "a sprite beside a wide sloped line", 3, 0, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2, m.texture()));
			 s.add(wide_line(m, Vector2(20, 6), Vector2(28, 7), 6));
			 rect(s.add(m.item()), Rect2(20, 8, 8, 4), m.texture());
		 } },
		// The same line drawn at row 6 by a transform command from row
		// -10: measured where it is drawn, it still covers the sprite's
		// row 8 (where it is written, its area would lie far above).
		{ "a sprite beside a wide line its transform moved", 3, 0, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2, m.texture()));
			 Item *moved = m.item();
			 moved->alloc_command<Item::CommandTransform>()->xform = Transform2D(0, Vector2(0, 16));
			 Item::CommandLine *line = moved->alloc_command<Item::CommandLine>();
			 line->from = Vector2(20, -10);
			 line->to = Vector2(28, -10);
			 line->width = 6;
			 line->color = Color(1, 1, 0, 1);
			 s.add(moved);
			 rect(s.add(m.item()), Rect2(20, 8, 8, 4), m.texture());
		 } },
		// After the third sprite moves next to the first, the fourth
		// (overlapping the second at x 22..24) must be tested against the
		// second's area where the second now is, and stay after it.
		{ "a sprite over the one a move passed", 1, 0, [](Maker &m, Scene &s) {
			 s.add(sprite(m, 2, m.texture()));
			 s.add(sprite(m, 20, m.other_texture()));
			 s.add(sprite(m, 40, m.texture()));
			 s.add(sprite(m, 22, m.texture()));
		 } },
	};
}

// The check both drivers make of every reorder case: drawn with a
// look-ahead of 4 and of 0 through p_frame(scene, &items, &draws) (as in
// expect_every_case_joins, with the frame's draw calls too), it gives the
// case's joined items, saves its draw calls, and keeps by p_same the
// picture drawn without reordering.
template <class T, class F_FRAME, class F_SAME, class F_FREE>
void expect_every_reorder(T *p_test, F_FRAME p_frame, F_SAME p_same, F_FREE p_free) {
	for (const ReorderCase &c : reorder_cases()) {
		FixtureMaker<T> maker(p_test);
		Scene scene;
		c.build(maker, scene);
		Scene in_place = scene;
		in_place.item_reordering_lookahead = 0;
		int items = 0, draws = 0, unused = 0, draws_in_place = 0;
		const auto reordered = p_frame(scene, &items, &draws);
		const auto unmoved = p_frame(in_place, &unused, &draws_in_place);
		EXPECT_EQ(items, c.joined_items) << c.name;
		EXPECT_EQ(draws_in_place - draws, c.draws_saved) << c.name;
		for (size_t i = 0; i < reordered.size(); i++) {
			ASSERT_TRUE(p_same(reordered[i], unmoved[i])) << c.name << " pixel " << i % 64 << ", " << i / 64;
		}
		for (const RID texture : { maker.shared, maker.other }) {
			if (texture.is_valid()) {
				p_free(texture);
			}
		}
	}
}

// Hands a scene's group to p_canvas as the viewport pass does (one list
// per z level), with the batcher's joining settings of the scene; the
// caller has made the target current.
template <class T_CANVAS>
void draw(T_CANVAS *p_canvas, const Scene &p_scene) {
	const uint32_t saved_max_join = p_canvas->bdata.settings.max_join_item_commands;
	const uint32_t saved_lookahead = p_canvas->bdata.settings.item_reordering_lookahead;
	const bool saved_skinning = p_canvas->bdata.settings.use_software_skinning;
	p_canvas->bdata.settings.max_join_item_commands = p_scene.max_join_item_commands;
	p_canvas->bdata.settings.item_reordering_lookahead = p_scene.item_reordering_lookahead;
	p_canvas->bdata.settings.use_software_skinning = p_scene.software_skinning;
	const size_t count = p_scene.items.size();
	for (size_t i = 0; i < count; i++) {
		Item *item = p_scene.items[i];
		item->next = i + 1 < count && p_scene.z[i + 1] == p_scene.z[i] ? p_scene.items[i + 1] : nullptr;
		item->global_rect_cache = item->final_transform.xform(item->get_rect());
	}
	for (size_t i = 0; i < p_scene.lights.size(); i++) {
		p_scene.lights[i]->next_ptr = i + 1 < p_scene.lights.size() ? p_scene.lights[i + 1] : nullptr;
	}
	Light *first = p_scene.lights.empty() ? nullptr : p_scene.lights[0];
	const Color white(1, 1, 1, 1);
	p_canvas->canvas_begin();
	p_canvas->canvas_render_items_begin(white, first, Transform2D());
	for (size_t i = 0; i < count; i++) {
		if (i == 0 || p_scene.z[i] != p_scene.z[i - 1]) {
			p_canvas->canvas_render_items(p_scene.items[i], p_scene.z[i], white, first, Transform2D());
		}
	}
	p_canvas->canvas_render_items_end();
	p_canvas->canvas_end();
	p_canvas->bdata.settings.max_join_item_commands = saved_max_join;
	p_canvas->bdata.settings.item_reordering_lookahead = saved_lookahead;
	p_canvas->bdata.settings.use_software_skinning = saved_skinning;
}

// The check both drivers make of every case: its group drawn joined and
// unjoined through p_frame(scene, &items), which draws the scene into a
// fresh 64x16 target and gives the target's pixels and the 2D items the
// frame counted. The joined items count as items, unjoined every item does,
// and the two pictures are the same by p_same. p_free releases each texture
// the case's maker made.
template <class T, class F_FRAME, class F_SAME, class F_FREE>
void expect_every_case_joins(T *p_test, F_FRAME p_frame, F_SAME p_same, F_FREE p_free) {
	for (const Case &c : cases()) {
		FixtureMaker<T> maker(p_test);
		Scene scene;
		c.build(maker, scene);
		decltype(p_frame(scene, nullptr)) pictures[2];
		int drawn[2] = {};
		for (int unjoined = 0; unjoined < 2; unjoined++) {
			Scene drawn_scene = scene;
			if (unjoined) {
				drawn_scene.max_join_item_commands = 0;
			}
			pictures[unjoined] = p_frame(drawn_scene, &drawn[unjoined]);
		}
		EXPECT_EQ(drawn[0], c.joined_items) << c.name;
		EXPECT_EQ(drawn[1], int(scene.items.size())) << c.name;
		for (size_t i = 0; i < pictures[0].size(); i++) {
			ASSERT_TRUE(p_same(pictures[0][i], pictures[1][i])) << c.name << " pixel " << i % 64 << ", " << i / 64;
		}
		for (const RID texture : { maker.shared, maker.other }) {
			if (texture.is_valid()) {
				p_free(texture);
			}
		}
	}
}

} // namespace canvas_join_scenes

#endif // QV_TEST_CANVAS_JOIN_SCENES_H
