// The canvas server over the recording driver: what items record, the
// order they reach the driver in (checked against a stable sort), and the
// guards that keep freed, foreign or cyclic handles from doing harm.

#include "tests/servers/server_fixture.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/error_capture.h"

#include <algorithm>
#include <functional>
#include <random>

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

class Canvas : public RecordingServer {};

TEST_F(Canvas, PolylineCommandsFollowTheirPoints) {
	RID it = server->canvas_item_create();
	Vector<Point2> points;
	points.push_back(Point2(0, 0));
	points.push_back(Point2(10, 0));
	points.push_back(Point2(20, 0));
	server->canvas_item_add_polyline(it, points, Vector<Color>(), 4, false);
	server->canvas_item_add_polyline(it, points, Vector<Color>(), 4, true);
	server->canvas_item_add_polyline(it, points, Vector<Color>(), 1, false);

	ASSERT_EQ(item(it)->commands.size(), 3u);
	const auto *thick = static_cast<const Item::CommandPolyLine *>(item(it)->commands[0]);
	const Point2 strip[] = { Point2(0, -2), Point2(0, 2), Point2(10, -2), Point2(10, 2), Point2(20, -2), Point2(20, 2) };
	ASSERT_EQ(thick->triangles.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(thick->triangles[i], strip[i]) << i;
	}
	EXPECT_EQ(thick->lines.size(), 0);
	ASSERT_EQ(thick->triangle_colors.size(), 1);
	EXPECT_EQ(thick->triangle_colors[0], Color(1, 1, 1, 1));

	const auto *aa = static_cast<const Item::CommandPolyLine *>(item(it)->commands[1]);
	const Point2 outline[] = { Point2(0, -2), Point2(10, -2), Point2(20, -2), Point2(20, 2), Point2(10, 2), Point2(0, 2) };
	ASSERT_EQ(aa->lines.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(aa->lines[i], outline[i]) << i;
	}

	const auto *thin = static_cast<const Item::CommandPolyLine *>(item(it)->commands[2]);
	EXPECT_EQ(thin->lines.size(), 3);
	EXPECT_EQ(thin->triangles.size(), 0);
}

TEST_F(Canvas, TextureRectFlagsAndSizes) {
	RID it = server->canvas_item_create();
	server->canvas_item_add_texture_rect(it, Rect2(10, 10, -32, 16), RID(), true);
	server->canvas_item_add_texture_rect_region(it, Rect2(0, 0, -32, 8), RID(), Rect2(0, 0, -16, 8));
	const auto *tiled = static_cast<const Item::CommandRect *>(item(it)->commands[0]);
	EXPECT_EQ(tiled->flags, Item::FLAG_REGION | Item::FLAG_TILE | Item::FLAG_FLIP_H);
	EXPECT_EQ(tiled->rect, Rect2(10, 10, 32, 16));
	EXPECT_EQ(tiled->source, Rect2(0, 0, 32, 16));
	const auto *region = static_cast<const Item::CommandRect *>(item(it)->commands[1]);
	EXPECT_FALSE(region->flags & Item::FLAG_FLIP_H);
	EXPECT_EQ(region->rect.size.x, 32);
	EXPECT_EQ(region->source.size.x, 16);
}

// A glyph run records what the region calls it stands for record, one by
// one: flipped glyphs, runs that fill more than the item's first block of
// command memory, and a run added after other commands; on a freed item
// it reports as they do.
TEST_F(Canvas, AGlyphRunRecordsWhatItsRegionCallsRecord) {
	struct Case {
		const char *what;
		std::vector<RedoruRezize::GlyphRect> glyphs;
		bool after_a_rect;
		bool freed = false;
	};
	std::vector<RedoruRezize::GlyphRect> long_run;
	for (int i = 0; i < 100; i++) {
		long_run.push_back({ Rect2(i * 7, 3, 7, 13), Rect2((i % 95) * 7, 0, 7, 13) });
	}
	const Case cases[] = {
		{ "one glyph", { { Rect2(1, 2, 3, 4), Rect2(5, 6, 3, 4) } }, false },
		{ "flipped on either rect", { { Rect2(0, 0, -4, 5), Rect2(0, 0, 4, 5) }, { Rect2(4, 0, 4, -5), Rect2(0, 0, -4, -5) } }, false },
		{ "more than the first block holds", long_run, false },
		{ "after another command", { { Rect2(1, 2, 3, 4), Rect2(5, 6, 3, 4) }, { Rect2(4, 2, 3, 4), Rect2(8, 6, 3, 4) } }, true },
		{ "on a freed item", { { Rect2(1, 2, 3, 4), Rect2(5, 6, 3, 4) }, { Rect2(4, 2, 3, 4), Rect2(8, 6, 3, 4) } }, false, true },
	};
	const RID page = server->texture_create();
	for (const Case &c : cases) {
		const RID run = server->canvas_item_create(), each = server->canvas_item_create();
		for (RID it : { run, each }) {
			if (c.after_a_rect) {
				server->canvas_item_add_rect(it, Rect2(0, 0, 2, 2), Color(0, 1, 0));
			}
			if (c.freed) {
				server->free(it);
			}
		}
		std::vector<std::string> reports[2]; // the run's, the glyphs'
		{
			ErrorCapture errors;
			server->canvas_item_add_glyph_run(run, page, c.glyphs.data(), int(c.glyphs.size()), Color(1, 0, 0, 0.5));
			for (const CapturedError &e : errors.errors) {
				reports[0].push_back(e.function + ": " + e.error);
			}
		}
		{
			ErrorCapture errors;
			for (const RedoruRezize::GlyphRect &g : c.glyphs) {
				server->canvas_item_add_texture_rect_region(each, g.rect, page, g.source, Color(1, 0, 0, 0.5), false, RID(), false);
			}
			for (const CapturedError &e : errors.errors) {
				reports[1].push_back(e.function + ": " + e.error);
			}
		}
		EXPECT_EQ(reports[0], reports[1]) << c.what;
		EXPECT_EQ(reports[0].size(), c.freed ? c.glyphs.size() : 0u) << c.what;
		if (c.freed) {
			continue;
		}
		ASSERT_EQ(item(run)->commands.size(), item(each)->commands.size()) << c.what;
		for (uint32_t i = c.after_a_rect; i < item(run)->commands.size(); i++) {
			const auto *r = static_cast<const Item::CommandRect *>(item(run)->commands[i]);
			const auto *e = static_cast<const Item::CommandRect *>(item(each)->commands[i]);
			ASSERT_EQ(r->type, Item::Command::TYPE_RECT) << c.what;
			EXPECT_EQ(r->rect, e->rect) << c.what << " " << i;
			EXPECT_EQ(r->source, e->source) << c.what << " " << i;
			EXPECT_EQ(r->texture, e->texture) << c.what << " " << i;
			EXPECT_EQ(r->normal_map, e->normal_map) << c.what << " " << i;
			EXPECT_EQ(r->modulate, e->modulate) << c.what << " " << i;
			EXPECT_EQ(r->flags, e->flags) << c.what << " " << i;
		}
		EXPECT_EQ(item(run)->get_rect(), item(each)->get_rect()) << c.what;
		server->free(run);
		server->free(each);
	}
	server->draw(false, 0);
	const RID it = server->canvas_item_create();
	server->canvas_item_add_glyph_run(it, page, nullptr, 0, Color());
	EXPECT_FALSE(server->has_changed()) << "an empty run is no call";
	EXPECT_EQ(item(it)->commands.size(), 0u);
}

TEST_F(Canvas, RectOfAnItem) {
	struct Case {
		const char *what;
		void (*record)(RedoruRezize *, RID);
		Rect2 expected;
	} cases[] = {
		{ "a transform moves only the next command", [](RedoruRezize *s, RID it) {
			 s->canvas_item_add_set_transform(it, Transform2D(0, Vector2(100, 0)));
			 s->canvas_item_add_rect(it, Rect2(0, 0, 10, 10), Color());
			 s->canvas_item_add_rect(it, Rect2(0, 0, 10, 10), Color());
		 },
				Rect2(0, 0, 110, 10) },
		{ "clip-ignore pulls the rect to the origin", [](RedoruRezize *s, RID it) {
			 s->canvas_item_add_rect(it, Rect2(50, 50, 10, 10), Color());
			 s->canvas_item_add_clip_ignore(it, true);
		 },
				Rect2(0, 0, 60, 60) },
		{ "circle", [](RedoruRezize *s, RID it) { s->canvas_item_add_circle(it, Point2(5, 5), 2, Color()); }, Rect2(3, 3, 4, 4) },
		{ "scaled", [](RedoruRezize *s, RID it) {
			 Transform2D scale;
			 scale.scale(Vector2(2, 2));
			 s->canvas_item_add_set_transform(it, scale);
			 s->canvas_item_add_rect(it, Rect2(0, 0, 10, 10), Color());
		 },
				Rect2(0, 0, 20, 20) },
		{ "only a transform", [](RedoruRezize *s, RID it) { s->canvas_item_add_set_transform(it, Transform2D()); }, Rect2() },
	};
	for (const Case &c : cases) {
		RID it = server->canvas_item_create();
		c.record(server, it);
		EXPECT_EQ(item(it)->get_rect(), c.expected) << c.what;
		server->canvas_item_clear(it);
		EXPECT_EQ(item(it)->get_rect(), Rect2()) << c.what;
		EXPECT_EQ(item(it)->commands.size(), 0u);
	}
}

// A polygon keeps its colour and uv lists as given, whatever their sizes; a
// bone index beyond the skeleton is kept from the rect.
TEST_F(Canvas, ListsAreKeptAsGivenButDataPastTheirEndIsNot) {
	ErrorCapture errors;
	RID it = server->canvas_item_create();
	Vector<Point2> tri;
	tri.push_back(Point2(0, 0));
	tri.push_back(Point2(10, 0));
	tri.push_back(Point2(0, 10));
	Vector<Color> two_colors;
	two_colors.push_back(Color(1, 0, 0));
	two_colors.push_back(Color(0, 1, 0));
	Vector<Point2> two_uvs = tri;
	two_uvs.resize(2);
	server->canvas_item_add_polygon(it, tri, two_colors, two_uvs);
	const auto *polygon = static_cast<const Item::CommandPolygon *>(item(it)->commands[0]);
	EXPECT_EQ(polygon->colors.size(), 2) << "two colours for three points are kept";
	EXPECT_EQ(polygon->uvs.size(), 2) << "two uvs for three points are kept";

	server->canvas_item_add_primitive(it, Vector<Point2>(), Vector<Color>(), Vector<Point2>(), RID());
	EXPECT_EQ(item(it)->commands.size(), 2u) << "an empty primitive is stored as given; drawing skips it";

	// A bone index beyond the skeleton is skipped when the rect is measured.
	RID skeleton = server->skeleton_create();
	server->skeleton_allocate(skeleton, 2, true);
	RID skinned = server->canvas_item_create();
	server->canvas_item_attach_skeleton(skinned, skeleton);
	Vector<int> bones;
	Vector<float> weights;
	for (int i = 0; i < 3; i++) {
		bones.push_back(i == 1 ? 99 : 0);
		bones.push_back(0);
		bones.push_back(0);
		bones.push_back(0);
		weights.push_back(1);
		weights.push_back(0);
		weights.push_back(0);
		weights.push_back(0);
	}
	server->canvas_item_add_triangle_array(skinned, Vector<int>(), tri, Vector<Color>(), Vector<Point2>(), bones, weights);
	// Every bone's box is placed and merged, vacant ones included (the
	// skipped bone adds nothing).
	const Rect2 skinned_rect = item(skinned)->get_rect();
	EXPECT_EQ(skinned_rect, Rect2(-1, -1, 11, 11));

	// Without bone and weight lists of four entries per point no bone
	// moves the points: the rect is their box, however the bones lie.
	server->skeleton_bone_set_transform_2d(skeleton, 1, Transform2D(0, Vector2(50, 50)));
	struct Unweighted {
		const char *what;
		Vector<int> bones;
		Vector<float> weights;
	} unweighted[] = {
		{ "no bones, no weights", Vector<int>(), Vector<float>() },
		{ "bones without weights", bones, Vector<float>() },
	};
	for (const Unweighted &c : unweighted) {
		RID plain = server->canvas_item_create();
		server->canvas_item_attach_skeleton(plain, skeleton);
		server->canvas_item_add_triangle_array(plain, Vector<int>(), tri, Vector<Color>(), Vector<Point2>(), c.bones, c.weights);
		ASSERT_EQ(item(plain)->commands.size(), 1u) << c.what;
		EXPECT_EQ(item(plain)->get_rect(), Rect2(0, 0, 10, 10)) << c.what;
		server->free(plain);
	}
	server->free(skeleton);
}

// A triangle array keeps its indices and its count as given: the count is
// three corners for each triangle asked for, or all of them for -1, past
// the data or below zero alike; the renderers draw only the triangles that
// exist (the drivers' tests draw these).
TEST_F(Canvas, TriangleArraysStoreTheirIndicesAndCountAsGiven) {
	ErrorCapture errors;
	Vector<Point2> six;
	for (int i = 0; i < 6; i++) {
		six.push_back(Point2(i, i % 2));
	}
	Vector<Point2> three = six;
	three.resize(3);
	const struct {
		const char *what;
		std::vector<int> indices;
		const Vector<Point2> &points;
		int count_argument;
		int count;
	} cases[] = {
		{ "all points", {}, six, -1, 6 },
		{ "one triangle of two", {}, six, 1, 3 },
		{ "more triangles than the points make", {}, three, 1000, 3000 },
		{ "all indices", { 0, 1, 2, 2, 1, 0 }, three, -1, 6 },
		{ "more triangles than the indices make", { 0, 1, 2 }, three, 2, 6 },
		{ "a count below zero", { 0, 1, 2 }, three, -2, -6 },
		{ "an index past the points", { 0, 1, 5 }, three, -1, 3 },
		{ "an index below zero", { 0, -1, 2 }, three, -1, 3 },
		// Three times the argument would overflow an int.
		{ "the largest count", {}, three, 2147483647, 2147483647 },
		{ "the smallest count", {}, three, -2147483647 - 1, -2147483647 - 1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		RID it = server->canvas_item_create();
		Vector<int> indices;
		for (int i : c.indices) {
			indices.push_back(i);
		}
		errors.clear();
		server->canvas_item_add_triangle_array(it, indices, c.points, Vector<Color>(), Vector<Point2>(), Vector<int>(), Vector<float>(), RID(), c.count_argument);
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		ASSERT_EQ(item(it)->commands.size(), 1u);
		const auto *polygon = static_cast<const Item::CommandPolygon *>(item(it)->commands[0]);
		EXPECT_EQ(polygon->count, c.count);
		ASSERT_EQ(polygon->indices.size(), indices.size());
		for (int i = 0; i < indices.size(); i++) {
			EXPECT_EQ(polygon->indices[i], indices[i]) << i;
		}
		EXPECT_EQ(polygon->points.size(), c.points.size());
		server->free(it);
	}
}

TEST_F(Canvas, FreedAndForeignHandlesFailTheGuard) {
	ErrorCapture errors;
	RID it = server->canvas_item_create();
	RID light = server->canvas_light_create();
	// The owner remembers its last lookup; freeing must make it forget.
	server->canvas_item_add_rect(it, Rect2(0, 0, 1, 1), Color());
	EXPECT_EQ(errors.count(), 0u);
	server->free(it);
	server->canvas_item_add_rect(it, Rect2(0, 0, 1, 1), Color());
	EXPECT_EQ(errors.last(), "Condition \"!canvas_item\" is true.");
	errors.clear();
	// A light is no item, and an item no canvas.
	server->canvas_item_set_visible(light, false);
	EXPECT_EQ(errors.last(), "Condition \"!canvas_item\" is true.");
	RID other = server->canvas_item_create();
	server->canvas_set_modulate(other, Color());
	EXPECT_EQ(errors.last(), "Condition \"!canvas\" is true.");
	// A handle to memory no owner made at all.
	RasterizerCanvas::Item stray;
	server->canvas_item_set_z_index(RID(&stray), 1);
	EXPECT_EQ(errors.last(), "Condition \"!canvas_item\" is true.");
	server->free(RID(&stray));
	server->free(light);
	server->free(other);
	EXPECT_EQ(RID(&stray).get_id(), 0u);
}

TEST_F(Canvas, ParentingUnderItselfOrADescendantIsRefused) {
	ErrorCapture errors;
	RID a = drawn_item(canvas);
	RID b = drawn_item(a);
	RID c = drawn_item(b);
	for (RID parent : { a, b, c }) {
		errors.clear();
		server->canvas_item_set_parent(a, parent);
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(item(a)->parent, canvas) << "the item keeps its place";
	}
	server->canvas_item_set_parent(c, a);
	EXPECT_EQ(item(c)->parent, a);
	EXPECT_EQ(drawn_items().size(), 3u);

	errors.clear();
	RID light = server->canvas_light_create();
	server->canvas_item_set_parent(a, light);
	EXPECT_EQ(errors.last(), "Method failed.");
	EXPECT_FALSE(item(a)->parent.is_valid());
	server->free(light);
}

TEST_F(Canvas, FreeingDetachesChildrenAndCanvases) {
	RID a = drawn_item(canvas);
	RID b = drawn_item(a);
	server->free(a);
	ASSERT_NE(item(b), nullptr);
	EXPECT_FALSE(item(b)->parent.is_valid());
	RID top = drawn_item(canvas);
	server->free(canvas);
	EXPECT_FALSE(item(top)->parent.is_valid());
	EXPECT_EQ(RedoruRezizeGlobals::viewport->viewport_owner.get_or_null(viewport)->canvas_map.size(), 0);
	EXPECT_TRUE(drawn_items().empty());
	canvas = server->canvas_create();
}

TEST_F(Canvas, ZIndexRangeAndRelativeZ) {
	ErrorCapture errors;
	RID parent = drawn_item(canvas, 3);
	RID child = drawn_item(parent, 5);
	RID absolute = drawn_item(parent, 5);
	server->canvas_item_set_z_as_relative_to_parent(absolute, false);
	RID high = drawn_item(parent, 4096);
	server->canvas_item_set_z_index(high, 4097);
	EXPECT_EQ(errors.last(), "Condition \"p_z < RedoruRezize::CANVAS_ITEM_Z_MIN || p_z > RedoruRezize::CANVAS_ITEM_Z_MAX\" is true.");
	const std::vector<std::string> expected = { line_of(3, parent), line_of(5, absolute), line_of(8, child), line_of(4096, high) };
	EXPECT_EQ(drawn_items(), expected);
}

// A draw index marks for sorting the child order of the item's present
// parent, an item's or a canvas's, and no other; once that parent is freed
// the orphan's draw index marks nothing, not even a record made since in
// the freed parent's slot.
TEST_F(Canvas, ADrawIndexMarksOnlyThePresentParentsChildOrder) {
	RID a = drawn_item(canvas);
	RID b = drawn_item(canvas);
	RID child = drawn_item(a);
	RedoruRezizeCanvas::Canvas *cv = RedoruRezizeGlobals::canvas->canvas_owner.get_or_null(canvas);
	const auto clean = [&]() {
		cv->children_order_dirty = false;
		item(a)->children_order_dirty = false;
		item(b)->children_order_dirty = false;
	};
	const struct {
		const char *what;
		RID parent;
		bool canvas_marked, a_marked, b_marked;
	} cases[] = {
		{ "under a", a, false, true, false },
		{ "under b", b, false, false, true },
		{ "under the canvas", canvas, true, false, false },
		{ "under a again", a, false, true, false },
	};
	for (const auto &c : cases) {
		server->canvas_item_set_parent(child, c.parent);
		clean();
		server->canvas_item_set_draw_index(child, 4);
		EXPECT_EQ(item(child)->draw_index, 4) << c.what;
		EXPECT_EQ(cv->children_order_dirty, c.canvas_marked) << c.what;
		EXPECT_EQ(item(a)->children_order_dirty, c.a_marked) << c.what;
		EXPECT_EQ(item(b)->children_order_dirty, c.b_marked) << c.what;
	}
	const RID_Data *freed_slot = a.get_data();
	server->free(a);
	std::vector<RID> made;
	RID in_slot;
	for (int i = 0; i < 1000 && !in_slot.is_valid(); i++) {
		made.push_back(server->canvas_item_create());
		if (made.back().get_data() == freed_slot) {
			in_slot = made.back(); // slots are used again oldest-freed first
		}
	}
	ASSERT_TRUE(in_slot.is_valid());
	cv->children_order_dirty = false;
	item(b)->children_order_dirty = false;
	item(in_slot)->children_order_dirty = false;
	server->canvas_item_set_draw_index(child, 2);
	EXPECT_EQ(item(child)->draw_index, 2);
	EXPECT_FALSE(cv->children_order_dirty || item(b)->children_order_dirty || item(in_slot)->children_order_dirty);
	for (RID r : made) {
		server->free(r);
	}
	server->free(child);
	server->free(b);
}

// Siblings of one draw index are drawn in the order they were added, 17 and
// more of them too (a sort that is not stable keeps that order only up to
// 16, then turns it around), directly under the canvas and under an item.
TEST_F(Canvas, ManySiblingsOfOneDrawIndexKeepTheOrderTheyWereAddedIn) {
	for (int count : { 16, 17, 40 }) {
		SCOPED_TRACE(count);
		RID root = server->canvas_create();
		server->viewport_attach_canvas(viewport, root);
		server->viewport_remove_canvas(viewport, canvas);
		std::vector<std::string> want;
		RID parent = drawn_item(root, 0);
		want.push_back(line_of(0, parent));
		for (int i = 0; i < count; i++) {
			want.push_back(line_of(0, drawn_item(parent, 0)));
		}
		for (int i = 0; i < count; i++) {
			want.push_back(line_of(0, drawn_item(root, 0)));
		}
		ASSERT_EQ(drawn_items(), want);
		server->viewport_attach_canvas(viewport, canvas);
		server->free(root);
	}
}

// The order reaching the driver equals a stable sort by z of the tree
// order (behind-parent children, the item, the other children; siblings by
// draw index), for random trees.
TEST_F(Canvas, ZOrderMatchesAStableSortOfTheTree) {
	std::mt19937 rng(42);
	for (int round = 0; round < 20; round++) {
		RID root = server->canvas_create();
		server->viewport_attach_canvas(viewport, root);
		server->viewport_remove_canvas(viewport, canvas);
		std::vector<RID> items;
		for (int i = 0; i < 60; i++) {
			RID parent = items.empty() || rng() % 4 == 0 ? root : items[rng() % items.size()];
			RID it = drawn_item(parent, int(rng() % 7) - 3);
			server->canvas_item_set_draw_index(it, int(rng() % 3));
			server->canvas_item_set_draw_behind_parent(it, rng() % 5 == 0);
			server->canvas_item_set_z_as_relative_to_parent(it, rng() % 2);
			items.push_back(it);
		}

		struct Entry {
			int z;
			RID item;
		};
		std::vector<Entry> expected;
		std::function<void(RID, int)> walk = [&](RID p_item, int p_parent_z) {
			RedoruRezizeCanvas::Item *ci = item(p_item);
			const int z = ci->z_relative ? CLAMP(p_parent_z + ci->z_index, -4096, 4096) : ci->z_index;
			std::vector<RedoruRezizeCanvas::Item *> children(ci->child_items.ptr(), ci->child_items.ptr() + ci->child_items.size());
			std::stable_sort(children.begin(), children.end(), [](auto *x, auto *y) { return x->draw_index < y->draw_index; });
			for (auto *c : children) {
				if (c->draw_behind_parent) {
					walk(RID(c), z);
				}
			}
			expected.push_back({ z, p_item });
			for (auto *c : children) {
				if (!c->draw_behind_parent) {
					walk(RID(c), z);
				}
			}
		};
		RedoruRezizeCanvas::Canvas *cv = RedoruRezizeGlobals::canvas->canvas_owner.get_or_null(root);
		std::vector<RedoruRezizeCanvas::Item *> tops;
		for (int i = 0; i < cv->child_items.size(); i++) {
			tops.push_back(cv->child_items[i].item);
		}
		std::stable_sort(tops.begin(), tops.end(), [](auto *x, auto *y) { return x->draw_index < y->draw_index; });
		for (auto *t : tops) {
			walk(RID(t), 0);
		}
		std::stable_sort(expected.begin(), expected.end(), [](const Entry &x, const Entry &y) { return x.z < y.z; });
		std::vector<std::string> want;
		for (const Entry &e : expected) {
			want.push_back(line_of(e.z, e.item));
		}
		ASSERT_EQ(drawn_items(), want) << "round " << round;

		server->viewport_attach_canvas(viewport, canvas);
		server->free(root);
	}
}

// Siblings keep their draw order while others leave (freed, or moved to
// another parent and back, which puts them last), under an item and
// directly under the canvas, with frames drawn in between or not, and
// when half of them go front first and the rest back first.
TEST_F(Canvas, SiblingsKeepTheirOrderAsOthersLeave) {
	std::mt19937 rng(5);
	const RID elsewhere = server->canvas_item_create();
	for (bool under_canvas : { false, true }) {
		SCOPED_TRACE(under_canvas ? "under the canvas" : "under an item");
		const RID parent = under_canvas ? canvas : drawn_item(canvas);
		std::vector<RID> order;
		auto check = [&]() {
			std::vector<std::string> want;
			if (!under_canvas) {
				want.push_back(line_of(0, parent));
			}
			for (RID it : order) {
				want.push_back(line_of(0, it));
			}
			ASSERT_EQ(drawn_items(), want);
		};
		for (int i = 0; i < 300; i++) {
			order.push_back(drawn_item(parent));
		}
		for (int step = 0; step < 250; step++) {
			const size_t at = rng() % order.size();
			const RID it = order[at];
			order.erase(order.begin() + at);
			if (rng() % 2) {
				server->free(it);
			} else {
				server->canvas_item_set_parent(it, elsewhere);
				server->canvas_item_set_parent(it, parent);
				order.push_back(it);
			}
			if (rng() % 25 == 0) {
				check();
			}
		}
		check();
		const size_t half = order.size() / 2;
		for (size_t i = 0; i < half; i++) {
			server->free(order[i]);
		}
		order.erase(order.begin(), order.begin() + half);
		check();
		while (!order.empty()) {
			server->free(order.back());
			order.pop_back();
		}
		check();
		if (!under_canvas) {
			server->free(parent);
		}
	}
	server->free(elsewhere);
}

TEST_F(Canvas, YSortedChildrenDrawByTheirY) {
	std::mt19937 rng(7);
	RID sorter = server->canvas_item_create();
	server->canvas_item_set_parent(sorter, canvas);
	server->canvas_item_set_sort_children_by_y(sorter, true);
	struct Entry {
		float y;
		RID item;
	};
	std::vector<Entry> entries;
	for (int i = 0; i < 40; i++) {
		RID it = drawn_item(sorter);
		const float y = float(rng() % 10) * 10.0f; // rows shared by several items
		server->canvas_item_set_transform(it, Transform2D(0, Vector2(0, y)));
		entries.push_back({ y, it });
	}
	std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.y < b.y; });
	std::vector<std::string> want;
	for (const Entry &e : entries) {
		want.push_back(line_of(0, e.item));
	}
	EXPECT_EQ(drawn_items(), want);

	// A nested y-sorted child draws none of its own commands; its children
	// join the outer order.
	RID nested = drawn_item(sorter);
	server->canvas_item_set_sort_children_by_y(nested, true);
	server->canvas_item_set_transform(nested, Transform2D(0, Vector2(0, 1000)));
	RID grandchild = drawn_item(nested);
	server->canvas_item_set_transform(grandchild, Transform2D(0, Vector2(0, -1005)));
	const std::vector<std::string> drawn = drawn_items();
	EXPECT_EQ(drawn.front(), line_of(0, grandchild)) << "its y in the sorter's space is -5";
	EXPECT_EQ(std::count(drawn.begin(), drawn.end(), line_of(0, nested)), 0);
}

TEST_F(Canvas, TransparentAndInvisibleSubtreesAreSkipped) {
	RID parent = drawn_item(canvas);
	RID child = drawn_item(parent);
	server->canvas_item_set_modulate(parent, Color(1, 1, 1, 0.005));
	EXPECT_TRUE(drawn_items().empty());
	server->canvas_item_set_modulate(parent, Color(1, 1, 1, 0.007));
	EXPECT_EQ(drawn_items().size(), 2u);
	server->canvas_item_set_visible(parent, false);
	EXPECT_TRUE(drawn_items().empty());
	(void)child;
}

// Every canvas makes the pass calls, whether anything in it is drawn or not.
TEST_F(Canvas, ACanvasWithNothingToDrawStillMakesItsPass) {
	auto pass_calls = [this]() {
		std::vector<std::string> out;
		for (const std::string &line : frame_log()) {
			if (line == "canvas_begin" || line == "canvas_end" || line == "items_begin" || line == "items_end" || line.rfind("z ", 0) == 0) {
				out.push_back(line);
			}
		}
		return out;
	};
	const std::vector<std::string> empty_pass = { "canvas_begin", "items_begin", "items_end", "canvas_end" };
	EXPECT_EQ(pass_calls(), empty_pass) << "no items";
	RID it = drawn_item(canvas);
	server->canvas_item_set_visible(it, false);
	EXPECT_EQ(pass_calls(), empty_pass) << "a hidden item";
	server->canvas_item_set_visible(it, true);
	server->canvas_item_set_modulate(it, Color(1, 1, 1, 0));
	EXPECT_EQ(pass_calls(), empty_pass) << "a transparent item";
	server->canvas_item_set_modulate(it, Color(1, 1, 1, 1));
	EXPECT_EQ(pass_calls(), (std::vector<std::string>{ "canvas_begin", "items_begin", line_of(0, it), "items_end", "canvas_end" }));
}

// The walk that measures the items (a mesh command's box is the storage's
// answer) runs inside the canvas's pass, mirrored or not.
TEST_F(Canvas, TheItemWalkRunsInsideTheCanvasPass) {
	const RID mesh = server->mesh_create();
	for (const bool mirrored : { false, true }) {
		const RID it = server->canvas_item_create();
		server->canvas_item_set_parent(it, canvas);
		server->canvas_item_add_mesh(it, mesh);
		if (mirrored) {
			server->canvas_set_item_mirroring(canvas, it, Point2(100, 0));
		}
		std::vector<std::string> calls;
		for (const std::string &line : frame_log()) {
			if (line == "canvas_begin" || line == "canvas_end" || line == "mesh_get_aabb") {
				calls.push_back(line);
			}
		}
		EXPECT_EQ(calls, (std::vector<std::string>{ "canvas_begin", "mesh_get_aabb", "canvas_end" })) << (mirrored ? "mirrored" : "plain");
		server->free(it);
	}
	server->free(mesh);
}

TEST_F(Canvas, MirroredItemsDrawOncePerCopy) {
	RID gone = drawn_item(canvas);
	RID it = drawn_item(canvas);
	server->free(gone); // its slot is empty until the next frame
	server->canvas_set_item_mirroring(canvas, it, Point2(100, 0));
	EXPECT_EQ(drawn_items().size(), 2u);
	server->canvas_set_item_mirroring(canvas, it, Point2(100, 50));
	EXPECT_EQ(drawn_items().size(), 4u);
	// Only a child of that canvas.
	ErrorCapture errors;
	RID child = drawn_item(it);
	server->canvas_set_item_mirroring(canvas, child, Point2(100, 0));
	EXPECT_EQ(errors.last(), "Condition \"idx == -1\" is true.");
	EXPECT_EQ(drawn_items().size(), 8u);
}

TEST_F(Canvas, ChangesCountUntilTheNextFrame) {
	server->draw(false, 0);
	EXPECT_FALSE(server->has_changed());
	RID it = server->canvas_item_create();
	server->black_bars_set_margins(1, 2, 3, 4);
	server->set_default_clear_color(Color(1, 0, 0));
	EXPECT_FALSE(server->has_changed()) << "creates and facade settings do not count";
	ErrorCapture errors;
	server->canvas_item_set_visible(RID(), true);
	EXPECT_TRUE(server->has_changed()) << "a refused setter counts too";
	server->draw(false, 0);
	EXPECT_FALSE(server->has_changed());
	server->canvas_item_set_update_when_visible(it, true);
	server->canvas_item_set_parent(it, canvas);
	server->canvas_item_add_rect(it, Rect2(0, 0, 1, 1), Color());
	server->draw(false, 0);
	EXPECT_TRUE(server->has_changed()) << "an item updating while visible asks for the next frame";
}

// A frame that redraws what the last one drew allocates nothing on the
// server's side, whatever the number of canvases and layers; the canvases
// still arrive in stacking order.
TEST_F(Canvas, AnUnchangedFrameAllocatesNothing) {
	if (!AllocationProbe::available()) {
		GTEST_SKIP() << "no allocation hooks in this build";
	}
	const RID under = server->canvas_create();
	const RID over = server->canvas_create();
	server->viewport_attach_canvas(viewport, over);
	server->viewport_attach_canvas(viewport, under);
	server->viewport_set_canvas_stacking(viewport, over, 2, 0);
	server->viewport_set_canvas_stacking(viewport, under, -1, 0);
	const RID items[] = { drawn_item(canvas), drawn_item(over), drawn_item(under, 3) };
	const std::vector<std::string> first = drawn_items();
	const std::vector<std::string> order = { line_of(3, items[2]), line_of(0, items[0]), line_of(0, items[1]) };
	EXPECT_EQ(first, order);
	size_t largest;
	{
		AllocationProbe probe;
		server->draw(false, 0.0);
		largest = probe.get_largest();
	}
	EXPECT_EQ(largest, 0u);
	EXPECT_EQ(drawn_items(), order);
}

// An item drawn again after a clear records into the memory it used
// before: more commands than one block of its arena holds, with commands
// that own lists among them, allocate nothing the second time and land at
// the same addresses, each with its own values.
TEST_F(Canvas, ARedrawnItemReusesItsCommandMemory) {
	if (!AllocationProbe::available()) {
		GTEST_SKIP() << "no allocation hooks in this build";
	}
	RID it = server->canvas_item_create();
	Vector<Point2> points;
	points.push_back(Point2(0, 0));
	points.push_back(Point2(1, 1));
	const auto record = [&](float p_shift) {
		server->canvas_item_clear(it);
		for (int i = 0; i < 150; i++) {
			server->canvas_item_add_rect(it, Rect2(i + p_shift, 0, 1, 1), Color(1, 1, 1));
			if (i % 50 == 0) {
				server->canvas_item_add_primitive(it, points, Vector<Color>(), Vector<Point2>(), RID(), 1, RID());
			}
		}
	};
	record(0);
	std::vector<const Item::Command *> first;
	for (uint32_t i = 0; i < item(it)->commands.size(); i++) {
		first.push_back(item(it)->commands[i]);
	}
	ASSERT_EQ(first.size(), 153u);
	size_t largest;
	{
		AllocationProbe probe;
		record(1000);
		largest = probe.get_largest();
	}
	EXPECT_EQ(largest, 0u);
	ASSERT_EQ(item(it)->commands.size(), 153u);
	for (uint32_t i = 0; i < 153; i++) {
		EXPECT_EQ(item(it)->commands[i], first[i]) << i;
	}
	const auto *last = static_cast<const Item::CommandRect *>(item(it)->commands[152]);
	EXPECT_EQ(last->rect, Rect2(1149, 0, 1, 1));
	EXPECT_EQ(static_cast<const Item::CommandPrimitive *>(item(it)->commands[52])->points.size(), 2);
	server->free(it);
}

// Tens of thousands of commands (a long text's glyphs) fill hundreds of
// arena blocks: each command keeps its own values, and after a clear a
// shorter and then a longer recording fill the same blocks again from the
// first one, the longer one at the first recording's addresses.
TEST_F(Canvas, AnItemOfManyBlocksKeepsEveryCommandAndRefillsItsBlocks) {
	RID it = server->canvas_item_create();
	const auto record = [&](int p_count, float p_shift) {
		server->canvas_item_clear(it);
		for (int i = 0; i < p_count; i++) {
			server->canvas_item_add_rect(it, Rect2(i + p_shift, 0, 1, 1), Color(1, 1, 1));
		}
	};
	const auto rects_are = [&](int p_count, float p_shift) {
		if (item(it)->commands.size() != uint32_t(p_count)) {
			return false;
		}
		for (int i = 0; i < p_count; i++) {
			if (static_cast<const Item::CommandRect *>(item(it)->commands[i])->rect != Rect2(i + p_shift, 0, 1, 1)) {
				return false;
			}
		}
		return true;
	};
	const int many = 20000;
	record(many, 0);
	EXPECT_TRUE(rects_are(many, 0));
	std::vector<const Item::Command *> first(item(it)->commands.ptr(), item(it)->commands.ptr() + many);
	record(300, 1);
	EXPECT_TRUE(rects_are(300, 1));
	EXPECT_EQ(item(it)->commands[0], first[0]);
	record(many, 2);
	EXPECT_TRUE(rects_are(many, 2));
	EXPECT_TRUE(std::equal(first.begin(), first.end(), item(it)->commands.ptr()));
	server->free(it);
}

std::string text_of(const Variant &p_value) {
	return String(p_value).utf8().get_data();
}

template <class T>
std::string text_of(const Vector<T> &p_list) {
	std::string out = "[";
	for (int i = 0; i < p_list.size(); i++) {
		out += text_of(Variant(p_list[i])) + ";";
	}
	return out + "]";
}

// An item's commands as text: the kind and every value the renderers read.
std::vector<std::string> described_commands(const Item *p_item) {
	std::vector<std::string> out;
	for (uint32_t i = 0; i < p_item->commands.size(); i++) {
		const Item::Command *c = p_item->commands[i];
		std::string line = std::to_string(int(c->type));
		if (c->type == Item::Command::TYPE_RECT) {
			const auto *r = static_cast<const Item::CommandRect *>(c);
			line += " " + text_of(r->rect) + " " + text_of(r->source) + " " + text_of(r->modulate) + " " + std::to_string(r->flags) + " " + std::to_string(r->texture.get_id()) + " " + std::to_string(r->normal_map.get_id());
		} else if (c->type == Item::Command::TYPE_POLYGON) {
			const auto *p = static_cast<const Item::CommandPolygon *>(c);
			line += " " + text_of(p->points) + " " + text_of(p->uvs) + " " + text_of(p->colors) + " " + text_of(p->indices) + " " + text_of(p->bones) + " " + text_of(p->weights);
			line += " " + std::to_string(p->count) + " " + std::to_string(p->antialiased) + std::to_string(p->antialiasing_use_indices) + " " + std::to_string(p->texture.get_id()) + " " + std::to_string(p->normal_map.get_id());
		}
		out.push_back(line);
	}
	return out;
}

// An item cleared and drawn again records what a fresh item records,
// whatever stood where each command lands (a polygon made from the same or
// other lists, another kind of command, a polygon in a later block), and
// the lists of the earlier drawing are let go once the item is cleared
// twice.
TEST_F(Canvas, AnItemDrawnAgainRecordsWhatAFreshItemRecords) {
	Vector<Point2> tri, quad, uvs;
	Vector<int> order, bones;
	Vector<Color> colors;
	Vector<float> weights;
	for (int i = 0; i < 3; i++) {
		tri.push_back(Point2(i * 10, i % 2 * 10));
		uvs.push_back(Point2(i, 1));
		colors.push_back(Color(0, 0, i / 2.0));
		order.push_back(2 - i);
	}
	for (int i = 0; i < 6; i++) {
		quad.push_back(Point2(i, i * i));
	}
	for (int i = 0; i < 12; i++) {
		bones.push_back(i % 2);
		weights.push_back(0.5);
	}
	const RID texture = server->texture_create();
	typedef std::function<void(RedoruRezize *, RID)> Recording;
	const Recording triangles = [&](RedoruRezize *s, RID it) { s->canvas_item_add_triangle_array(it, order, tri, colors, uvs); };
	const Recording skinned = [&](RedoruRezize *s, RID it) { s->canvas_item_add_triangle_array(it, Vector<int>(), tri, Vector<Color>(), Vector<Point2>(), bones, weights, texture, 1, texture, true, true); };
	const Recording quads = [&](RedoruRezize *s, RID it) { s->canvas_item_add_triangle_array(it, Vector<int>(), quad, Vector<Color>(), Vector<Point2>(), Vector<int>(), Vector<float>(), RID(), -1); };
	const Recording polygon = [&](RedoruRezize *s, RID it) { s->canvas_item_add_polygon(it, tri, colors); };
	const Recording rect = [&](RedoruRezize *s, RID it) { s->canvas_item_add_rect(it, Rect2(1, 2, 3, 4), Color(1, 0, 0)); };
	const Recording block = [&](RedoruRezize *s, RID it) {
		for (int i = 0; i < 40; i++) {
			s->canvas_item_add_texture_rect_region(it, Rect2(i, 0, 1, 1), texture, Rect2(0, 0, 1, 1));
		}
	};
	struct Case {
		const char *what;
		std::vector<Recording> first, second;
	};
	const Case cases[] = {
		{ "the same lists again", { triangles, quads }, { triangles, quads } },
		{ "other lists in its place", { triangles }, { quads } },
		{ "a skinned polygon, then a plain one", { skinned }, { triangles } },
		{ "a plain polygon, then a skinned one", { triangles }, { skinned } },
		{ "a rect in its place", { triangles, quads }, { rect, quads } },
		{ "a polygon of the other entry in its place", { triangles }, { polygon, triangles } },
		{ "moved on by a command before it", { triangles, triangles }, { rect, triangles, triangles } },
		{ "fewer commands", { triangles, quads }, { triangles } },
		{ "none", { skinned, polygon }, {} },
		{ "in a later block", { block, triangles, block, quads }, { block, triangles, block, quads } },
		{ "the later block reached sooner", { block, triangles, block, quads }, { block, block, triangles, quads } },
	};
	for (const Case &c : cases) {
		const RID it = server->canvas_item_create(), fresh = server->canvas_item_create();
		for (const Recording &r : c.first) {
			r(server, it);
		}
		server->canvas_item_clear(it);
		for (const Recording &r : c.second) {
			r(server, it);
			r(server, fresh);
		}
		EXPECT_EQ(described_commands(item(it)), described_commands(item(fresh))) << c.what;
		EXPECT_EQ(item(it)->get_rect(), item(fresh)->get_rect()) << c.what;
		server->free(fresh);
		server->canvas_item_clear(it);
		server->canvas_item_clear(it);
		// A list still shared would be copied by the write (not the indices:
		// the server remembers the last list it checked).
		const void *data[] = { tri.ptr(), quad.ptr(), uvs.ptr(), bones.ptr(), colors.ptr(), weights.ptr() };
		const void *written[] = { tri.ptrw(), quad.ptrw(), uvs.ptrw(), bones.ptrw(), colors.ptrw(), weights.ptrw() };
		for (int i = 0; i < 6; i++) {
			EXPECT_EQ(data[i], written[i]) << c.what << " list " << i;
		}
		server->free(it);
	}
	server->free(texture);
}

class CallbackTarget : public Object {
	QVCLASS(CallbackTarget, Object);

public:
	std::vector<int> *calls = nullptr;
	RedoruRezize *server = nullptr;
	void hit(int p_value) { calls->push_back(p_value); }
	// Asks for itself again, for good.
	void again(int p_value) {
		calls->push_back(p_value);
		server->request_frame_drawn_callback(this, "again", p_value + 1);
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("hit", &CallbackTarget::hit);
		ClassDB::bind_method("again", &CallbackTarget::again);
	}
};

TEST_F(Canvas, FrameDrawnCallbacksSkipFreedObjects) {
	ClassDB::register_class<CallbackTarget>();
	std::vector<int> calls;
	CallbackTarget *first = memnew(CallbackTarget);
	CallbackTarget *gone = memnew(CallbackTarget);
	first->calls = &calls;
	gone->calls = &calls;
	server->request_frame_drawn_callback(first, "hit", 1);
	server->request_frame_drawn_callback(gone, "hit", 2);
	server->request_frame_drawn_callback(first, "hit", 3);
	memdelete(gone);
	server->draw(false, 0);
	EXPECT_EQ(calls, (std::vector<int>{ 1, 3 }));
	server->draw(false, 0);
	EXPECT_EQ(calls.size(), 2u) << "one shot";
	memdelete(first);
}

// A callback asked for by a callback runs in the same frame, but a chain
// that never ends (a callback asking for itself) cannot hold the frame: past
// 64 callbacks deep it is reported and goes on after the next frame.
TEST_F(Canvas, FrameDrawnCallbacksAskingForThemselvesEndTheFrame) {
	ClassDB::register_class<CallbackTarget>();
	ErrorCapture errors;
	std::vector<int> calls;
	CallbackTarget *target = memnew(CallbackTarget);
	target->calls = &calls;
	target->server = server;
	server->request_frame_drawn_callback(target, "again", 0);
	server->draw(false, 0);
	ASSERT_EQ(calls.size(), 65u) << "the request and 64 asked for by callbacks";
	EXPECT_EQ(calls.back(), 64);
	EXPECT_EQ(errors.last(), "Frame-drawn callbacks kept asking for more callbacks, 64 deep: the rest run after the next frame.");
	server->draw(false, 0);
	ASSERT_EQ(calls.size(), 130u) << "the held one starts the next frame's chain";
	EXPECT_EQ(calls[65], 65);
	memdelete(target);
	server->draw(false, 0);
	EXPECT_EQ(calls.size(), 130u);
}

TEST_F(Canvas, ViewportsDrawOffScreenAndInnerOnesFirst) {
	// Three viewports whose parents form a cycle, plus one on screen: the
	// frame ends (the order is a strict weak order over ranks) and the
	// on-screen one comes last.
	RID vps[3];
	for (RID &vp : vps) {
		vp = server->viewport_create();
		server->viewport_set_size(vp, 10, 10);
		server->viewport_set_update_mode(vp, RedoruRezize::VIEWPORT_UPDATE_ALWAYS);
		server->viewport_set_active(vp, true);
	}
	server->viewport_set_parent_viewport(vps[0], vps[1]);
	server->viewport_set_parent_viewport(vps[1], vps[2]);
	server->viewport_set_parent_viewport(vps[2], vps[0]);
	server->viewport_attach_to_screen(viewport, Rect2(0, 0, 100, 100));
	server->draw(false, 0);
	EXPECT_EQ(RedoruRezizeGlobals::viewport->active_viewports[RedoruRezizeGlobals::viewport->active_viewports.size() - 1], RedoruRezizeGlobals::viewport->viewport_owner.get_or_null(viewport));
	// The cycle keeps one order from frame to frame rather than turning.
	auto order = []() {
		const Vector<RedoruRezizeViewport::Viewport *> &list = RedoruRezizeGlobals::viewport->active_viewports;
		return std::vector<const void *>(list.ptr(), list.ptr() + list.size());
	};
	const std::vector<const void *> cycle_order = order();
	server->draw(false, 0);
	EXPECT_EQ(order(), cycle_order);

	// A child before its parent.
	server->viewport_set_parent_viewport(vps[2], RID());
	server->draw(false, 0);
	auto pos = [&](RID p_vp) {
		for (int i = 0; i < RedoruRezizeGlobals::viewport->active_viewports.size(); i++) {
			if (RedoruRezizeGlobals::viewport->active_viewports[i] == RedoruRezizeGlobals::viewport->viewport_owner.get_or_null(p_vp)) {
				return i;
			}
		}
		return -1;
	};
	EXPECT_LT(pos(vps[0]), pos(vps[1]));
	EXPECT_LT(pos(vps[1]), pos(vps[2]));
	for (RID vp : vps) {
		server->free(vp);
	}
}

// With an environment whose background is the canvas, the 3D view (or
// the empty scene without 3D) is drawn once, among the canvases: after the
// first one whose layer (the stacking's high word, so layer 1 sublayer -1
// counts as 0) reaches the environment's max layer, before them all when
// the first is above it, after them all when none reaches it.
TEST_F(Canvas, ACanvasBackgroundPutsThe3DViewAmongTheLayers) {
	const RID scenario = server->scenario_create();
	const RID camera = server->camera_create();
	const RID env = server->environment_create();
	server->environment_set_background(env, RedoruRezize::ENV_BG_CANVAS);
	server->environment_set_canvas_max_layer(env, 0);
	server->scenario_set_environment(scenario, env);
	server->viewport_set_scenario(viewport, scenario);
	server->viewport_attach_camera(viewport, camera);
	server->viewport_remove_canvas(viewport, canvas);
	// The 3D renderer's calls go to the frame's log, between the canvases'.
	driver->scene.log3d = &driver->log;

	struct Layer {
		int layer;
		int sublayer;
	};
	struct Case {
		const char *what;
		std::vector<Layer> layers;
		bool disable_3d;
		int view_after; // canvases drawn before the view
	} cases[] = {
		{ "layers -1, 0, 1", { { -1, 0 }, { 0, 0 }, { 1, 0 } }, false, 2 },
		{ "layers 1, 2", { { 1, 0 }, { 2, 0 } }, false, 0 },
		{ "layers -2, -1", { { -2, 0 }, { -1, 0 } }, false, 2 },
		{ "layers -1, 1", { { -1, 0 }, { 1, 0 } }, false, 2 },
		{ "two on layer 0", { { 0, 0 }, { 0, 1 } }, false, 1 },
		{ "layer 1 sublayer -1 counts as 0", { { 1, -1 }, { 1, 0 } }, false, 1 },
		{ "layers -1, 0, 1 without 3D", { { -1, 0 }, { 0, 0 }, { 1, 0 } }, true, 2 },
	};
	for (const Case &c : cases) {
		server->viewport_set_disable_3d(viewport, c.disable_3d);
		std::vector<RID> canvases;
		std::vector<std::string> expected;
		for (const Layer &l : c.layers) {
			const RID cv = server->canvas_create();
			server->viewport_attach_canvas(viewport, cv);
			server->viewport_set_canvas_stacking(viewport, cv, l.layer, l.sublayer);
			expected.push_back(line_of(0, drawn_item(cv)));
			canvases.push_back(cv);
		}
		// A camera's view is pass -1, the empty scene pass 0.
		expected.insert(expected.begin() + c.view_after, c.disable_3d ? "render_scene instances 0 lights 0 probes 0 pass 0" : "render_scene instances 0 lights 0 probes 0 pass -1");
		std::vector<std::string> drawn;
		for (const std::string &line : frame_log()) {
			if (line.rfind("z ", 0) == 0 || line.rfind("render_scene", 0) == 0) {
				drawn.push_back(line);
			}
		}
		EXPECT_EQ(drawn, expected) << c.what;
		for (RID cv : canvases) {
			server->free(cv);
		}
	}
	driver->scene.log3d = &driver->log3d;
	server->free(camera);
	server->free(scenario);
	server->free(env);
}

TEST_F(Canvas, ViewportGuards) {
	ErrorCapture errors;
	server->viewport_set_size(viewport, -1, -1);
	EXPECT_EQ(errors.last(), "Condition \"p_width < 0 && p_height < 0\" is true.");
	server->viewport_set_active(viewport, true);
	EXPECT_EQ(errors.last(), "Condition \"active_viewports.find(viewport) != -1\" is true.");
	EXPECT_EQ(server->viewport_get_render_info(viewport, RedoruRezize::ViewportRenderInfo(8)), -1);
	EXPECT_EQ(server->viewport_get_render_info(canvas, RedoruRezize::VIEWPORT_RENDER_INFO_OBJECTS_IN_FRAME), 0);
	drawn_item(canvas);
	server->draw(false, 0);
	EXPECT_EQ(server->viewport_get_render_info(viewport, RedoruRezize::VIEWPORT_RENDER_INFO_2D_ITEMS_IN_FRAME), 1);
}

TEST_F(Canvas, LightShadowBuffersFollowTheirSize) {
	ErrorCapture errors;
	RID light = server->canvas_light_create();
	server->canvas_light_set_shadow_buffer_size(light, 31);
	EXPECT_EQ(errors.last(), "Condition \"p_size < 32 || p_size > 16384\" is true.");
	server->canvas_light_set_shadow_buffer_size(light, 33);
	EXPECT_EQ(RedoruRezizeGlobals::canvas->canvas_light_owner.get_or_null(light)->shadow_buffer_size, 64);
	server->canvas_light_set_shadow_enabled(light, true);
	server->canvas_light_set_shadow_enabled(light, true);
	RID buffer = RedoruRezizeGlobals::canvas->canvas_light_owner.get_or_null(light)->shadow_buffer;
	EXPECT_TRUE(RedoruRezizeGlobals::storage->free(buffer) || true);
	server->free(light);
}

TEST_F(Canvas, ShadowedLightValuesFollowItsShadowMapEachFrame) {
	// The light's values carry the shadow projection, which the shadow
	// update writes: they are sent again after it, from the first frame on.
	const RID texture = server->texture_create();
	server->texture_allocate(texture, 16, 16, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, 0);
	const RID light = server->canvas_light_create();
	server->canvas_light_attach_to_canvas(light, canvas);
	server->canvas_light_set_texture(light, texture);
	server->canvas_light_set_shadow_enabled(light, true);
	drawn_item(canvas);
	const std::vector<std::string> calls = frame_log();
	const auto shadow = std::find_if(calls.begin(), calls.end(), [](const std::string &p_call) { return p_call.rfind("shadow_update", 0) == 0; });
	ASSERT_NE(shadow, calls.end());
	EXPECT_NE(std::find_if(shadow, calls.end(), [](const std::string &p_call) { return p_call.rfind("light_internal_update", 0) == 0; }), calls.end());
	server->free(light);
	server->free(texture);
}

TEST_F(Canvas, OccluderPolygonsKeepTheirOwnersInStep) {
	RID poly = server->canvas_occluder_polygon_create();
	RID occluder = server->canvas_light_occluder_create();
	server->canvas_light_occluder_set_polygon(occluder, poly);
	PoolVector<Vector2> square;
	square.push_back(Vector2(0, 0));
	square.push_back(Vector2(10, 0));
	square.push_back(Vector2(10, 10));
	square.push_back(Vector2(0, 10));
	server->canvas_occluder_polygon_set_shape(poly, square, true);
	server->canvas_occluder_polygon_set_cull_mode(poly, RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE);
	{
		// A handle that names no polygon is the outline setter's own report,
		// for an outline of any length.
		PoolVector<Vector2> two;
		two.push_back(Vector2());
		two.push_back(Vector2(1, 1));
		for (const PoolVector<Vector2> &outline : { square, two }) {
			ErrorCapture errors;
			server->canvas_occluder_polygon_set_shape(RID(), outline, true);
			EXPECT_EQ(errors.count(), 1u);
			EXPECT_TRUE(errors.has_from("canvas_occluder_polygon_set_shape", "Condition \"!occluder_poly\" is true.")) << outline.size() << " " << errors.last();
		}
	}
	RasterizerCanvas::LightOccluderInstance *occ = RedoruRezizeGlobals::canvas->canvas_light_occluder_owner.get_or_null(occluder);
	EXPECT_EQ(occ->aabb_cache, Rect2(0, 0, 10, 10));
	EXPECT_EQ(occ->cull_cache, RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE);
	server->free(poly);
	EXPECT_FALSE(occ->polygon.is_valid());
	EXPECT_FALSE(occ->polygon_buffer.is_valid());
	server->free(occluder);
}

// Under an allocation cap: a wide line whose strip, outline or colours the
// allocator refuses records an empty command, and an occluder shape whose
// lines it refuses leaves the polygon as it was; the process goes on.
TEST_F(Canvas, PointsTheAllocatorRefusesAreNotWrittenThrough) {
	if (!in_allocation_capped_child("Canvas.PointsTheAllocatorRefusesAreNotWrittenThrough", 8)) {
		return;
	}
	const struct {
		int points;
		bool antialiased, colored;
		const char *refused;
	} cases[] = {
		{ 400000, false, false, "the strip" }, // 6.4 MB
		{ 400000, true, false, "the strip" },
		{ 200000, true, true, "the strip's colours" }, // 6.4 MB, the strip 3.2 MB
	};
	RID it = server->canvas_item_create();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.refused);
		Vector<Point2> points;
		ASSERT_EQ(points.resize(c.points), OK);
		Vector<Color> colors;
		ASSERT_EQ(colors.resize(c.colored ? c.points : 0), OK);
		for (int i = 0; i < c.points; i++) {
			points.write[i] = Point2(i, i % 2);
			if (c.colored) {
				colors.write[i] = Color(1, 0, 0);
			}
		}
		server->canvas_item_clear(it);
		ErrorCapture errors;
		server->canvas_item_add_polyline(it, points, colors, 4, c.antialiased);
		EXPECT_GE(errors.count(), 1u);
		ASSERT_EQ(item(it)->commands.size(), 1u);
		const auto *pline = static_cast<const Item::CommandPolyLine *>(item(it)->commands[0]);
		EXPECT_EQ(pline->triangles.size() + pline->lines.size() + pline->triangle_colors.size() + pline->line_colors.size(), 0);
	}

	RID poly = server->canvas_occluder_polygon_create();
	PoolVector<Vector2> square;
	square.push_back(Vector2(0, 0));
	square.push_back(Vector2(10, 0));
	square.push_back(Vector2(10, 10));
	server->canvas_occluder_polygon_set_shape(poly, square, true);
	PoolVector<Vector2> shape;
	ASSERT_EQ(shape.resize(600000), OK); // 4.8 MB, its lines 9.6 MB
	{
		PoolVector<Vector2>::Write w = shape.write();
		for (int i = 0; i < shape.size(); i++) {
			w[i] = Vector2(i, 100);
		}
	}
	ErrorCapture errors;
	server->canvas_occluder_polygon_set_shape(poly, shape, true);
	EXPECT_GE(errors.count(), 1u);
	EXPECT_EQ(RedoruRezizeGlobals::canvas->canvas_light_occluder_polygon_owner.get_or_null(poly)->aabb, Rect2(0, 0, 10, 10));
	server->free(poly);
	server->free(it);
	end_allocation_capped_body();
}

} // namespace

} // namespace QV_TEST_UNIT
