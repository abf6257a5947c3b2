// The style boxes: how far content keeps from each side (content margin or
// the kind's style margin), their guards and signals, the one command each
// draw records (nine-patch, ring geometry, rectangle), and their stored
// form in both resource formats.

#include "scene/resources/style_box.h"
#include "scene/resources/texture_image.h"
#include "tests/scene/2d/canvas_2d_fixture.h"
#include "tests/scene/resources/text_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

// Counts the signals a resource emits, in order.
class SignalLog : public Object {
	QVCLASS(SignalLog, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("_seen", &SignalLog::_seen); }

public:
	std::vector<std::string> seen;
	void _seen(const String &p_what) { seen.push_back(p_what.utf8().get_data()); }
	void watch(Object *p_source, const char *p_signal) {
		Vector<Variant> binds;
		binds.push_back(String(p_signal));
		p_source->connect(p_signal, this, "_seen", binds);
	}
};

class StyleBoxTest : public TextSceneFixture {
protected:
	RID it;

	void SetUp() override {
		TextSceneFixture::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<SignalLog>();
		}
		it = server->canvas_item_create();
	}
	void TearDown() override {
		server->free(it);
		TextSceneFixture::TearDown();
	}
	int command_count() const { return int(RedoruRezizeGlobals::canvas->canvas_item_owner.get_or_null(it)->commands.size()); }
	template <class C>
	const C *command(int p_index, Item::Command::Type p_type) const {
		const Item::Command *c = RedoruRezizeGlobals::canvas->canvas_item_owner.get_or_null(it)->commands[p_index];
		EXPECT_EQ(c->type, p_type);
		return static_cast<const C *>(c);
	}
	const Item::CommandPolygon *polygon() const { return command<Item::CommandPolygon>(0, Item::Command::TYPE_POLYGON); }
	// Draws into a fresh item; the number of commands recorded.
	int draw(const StyleBox &p_box, const Rect2 &p_rect) {
		server->canvas_item_clear(it);
		p_box.draw(it, p_rect);
		return command_count();
	}
	Ref<ImageTexture> image_texture(int p_width, int p_height) {
		Ref<Image> img = memnew(Image);
		img->create(p_width, p_height, false, Image::FORMAT_RGBA8);
		Ref<ImageTexture> t;
		t.instance();
		t->create_from_image(img, 0);
		return t;
	}
};

template <class T>
Ref<T> make() {
	Ref<T> box;
	box.instance();
	return box;
}

std::string index_report(const char *p_index, int p_value) {
	return std::string("Index ") + p_index + " = " + std::to_string(p_value) + " is out of bounds (4 = 4).";
}

} // namespace

// Each side separately: a set content margin (0 or more) wins, a negative
// one (-1, -2 alike) gives the side to the kind's style margin.
TEST_F(StyleBoxTest, ContentMarginsWinOverStyleMarginsSideBySide) {
	Ref<StyleBoxEmpty> empty = make<StyleBoxEmpty>();
	empty->set_default_margin(MARGIN_LEFT, 5);
	Ref<StyleBoxTexture> texture = make<StyleBoxTexture>();
	const float nine[4] = { 2, 3, 4, 5 };
	for (int m = 0; m < 4; m++) {
		texture->set_margin_size(Margin(m), nine[m]);
	}
	texture->set_default_margin(MARGIN_TOP, 0);
	texture->set_default_margin(MARGIN_BOTTOM, -2);
	Ref<StyleBoxFlat> flat = make<StyleBoxFlat>();
	for (int m = 0; m < 4; m++) {
		flat->set_border_width(Margin(m), m + 1);
	}
	flat->set_default_margin(MARGIN_RIGHT, -0.5);
	Ref<StyleBoxLine> line = make<StyleBoxLine>();
	Ref<StyleBoxLine> thick = make<StyleBoxLine>();
	thick->set_thickness(3);
	struct Case {
		const char *what;
		Ref<StyleBox> box;
		float margins[4]; // left, top, right, bottom
	};
	const Case cases[] = {
		{ "new empty box", make<StyleBoxEmpty>(), { 0, 0, 0, 0 } },
		{ "empty box, left set", empty, { 5, 0, 0, 0 } },
		{ "texture box, top 0 set, bottom -2", texture, { 2, 0, 4, 5 } },
		{ "flat box borders, right -0.5", flat, { 1, 2, 3, 4 } },
		{ "new line box", line, { 1, 1, 1, 1 } },
		{ "line of 3", thick, { 3, 3, 3, 3 } },
	};
	for (const Case &c : cases) {
		for (int m = 0; m < 4; m++) {
			EXPECT_EQ(c.box->get_margin(Margin(m)), c.margins[m]) << c.what << " side " << m;
		}
		EXPECT_EQ(c.box->get_minimum_size(), Size2(c.margins[0] + c.margins[2], c.margins[1] + c.margins[3])) << c.what;
		EXPECT_EQ(c.box->get_offset(), Point2(c.margins[0], c.margins[1])) << c.what;
	}
	// Stored as given: the unset side reads -1.
	EXPECT_EQ(empty->get_default_margin(MARGIN_TOP), -1);
	EXPECT_EQ(empty->get_center_size(), Size2());
	EXPECT_EQ(empty->get_draw_rect(Rect2(1, 2, 3, 4)), Rect2(1, 2, 3, 4));
	EXPECT_TRUE(empty->test_mask(Point2(-1000, 5000), Rect2(0, 0, 1, 1)));
	EXPECT_EQ(draw(*empty, Rect2(0, 0, 50, 50)), 0);
	EXPECT_EQ(errors.count(), 0u);
}

// A bad side is reported with the index guard; getters answer 0 (a line
// its thickness), setters store nothing and emit nothing.
TEST_F(StyleBoxTest, SidesOutsideZeroToThreeAreRefused) {
	SignalLog log;
	Ref<StyleBoxTexture> texture = make<StyleBoxTexture>();
	texture->set_margin_size(MARGIN_LEFT, 7);
	Ref<StyleBoxFlat> flat = make<StyleBoxFlat>();
	flat->set_border_width_all(9);
	Ref<StyleBoxLine> line = make<StyleBoxLine>();
	line->set_thickness(4);
	log.watch(texture.ptr(), "changed");
	log.watch(flat.ptr(), "changed");
	struct Case {
		const char *what;
		std::function<float()> call;
		float result;
		std::string report;
	};
	const Case cases[] = {
		{ "get_margin 4", [&] { return flat->get_margin(Margin(4)); }, 0, index_report("(int)p_margin", 4) },
		{ "get_margin -1", [&] { return flat->get_margin(Margin(-1)); }, 0, index_report("(int)p_margin", -1) },
		{ "get_default_margin 7", [&] { return flat->get_default_margin(Margin(7)); }, 0, index_report("(int)p_margin", 7) },
		{ "set_default_margin -1", [&] { flat->set_default_margin(Margin(-1), 3); return 0.0f; }, 0, index_report("(int)p_margin", -1) },
		{ "texture style margin", [&] { return texture->get_style_margin(Margin(4)); }, 0, index_report("(int)p_margin", 4) },
		{ "set_margin_size", [&] { texture->set_margin_size(Margin(4), 1); return 0.0f; }, 0, index_report("(int)p_margin", 4) },
		{ "set_expand_margin_size", [&] { texture->set_expand_margin_size(Margin(5), 1); return 0.0f; }, 0, index_report("(int)p_expand_margin", 5) },
		{ "set_h_axis_stretch_mode 3", [&] { texture->set_h_axis_stretch_mode(StyleBoxTexture::AxisStretchMode(3)); return 0.0f; }, 0, "Index (int)p_mode = 3 is out of bounds (3 = 3)." },
		{ "axis_stretch_horizontal 7 by name", [&] { texture->set("axis_stretch_horizontal", 7); return 0.0f; }, 0, "Index (int)p_mode = 7 is out of bounds (3 = 3)." },
		{ "set_border_width 4", [&] { flat->set_border_width(Margin(4), 1); return 0.0f; }, 0, index_report("(int)p_margin", 4) },
		{ "get_corner_radius 5", [&] { return float(flat->get_corner_radius(Corner(5))); }, 0, index_report("(int)p_corner", 5) },
		{ "set_expand_margin flat", [&] { flat->set_expand_margin_size(Margin(4), 1); return 0.0f; }, 0, index_report("(int)p_expand_margin", 4) },
		{ "line style margin 6", [&] { return line->get_style_margin(Margin(6)); }, 4, index_report("(int)p_margin", 6) },
	};
	for (const Case &c : cases) {
		errors.clear();
		EXPECT_EQ(c.call(), c.result) << c.what;
		EXPECT_EQ(errors.last(), c.report) << c.what;
	}
	EXPECT_TRUE(log.seen.empty());
	EXPECT_EQ(texture->get_h_axis_stretch_mode(), StyleBoxTexture::AXIS_STRETCH_MODE_STRETCH);
	EXPECT_EQ(flat->get_margin(MARGIN_LEFT), 9);
	// A content margin of NaN is not 0 or more: the style's own margin stands.
	flat->set_border_width(MARGIN_TOP, 7);
	flat->set_default_margin(MARGIN_TOP, NAN);
	EXPECT_EQ(flat->get_margin(MARGIN_TOP), 7);
}

// Setters emit "changed" every time, except where the value is unchanged
// for the texture, normal map, region and modulate; a new texture resets
// the region and says "texture_changed" first.
TEST_F(StyleBoxTest, TextureBoxRegionFollowsItsTexture) {
	Ref<StyleBoxTexture> box = make<StyleBoxTexture>();
	SignalLog log;
	log.watch(box.ptr(), "texture_changed");
	log.watch(box.ptr(), "changed");
	const Ref<ImageTexture> wide = image_texture(64, 32);
	struct Case {
		const char *what;
		std::function<void()> act;
		std::vector<std::string> signals;
	};
	const Case cases[] = {
		{ "texture", [&] { box->set_texture(wide); }, { "texture_changed", "changed" } },
		{ "region", [&] { box->set_region_rect(Rect2(1, 2, 3, 4)); }, { "changed" } },
		{ "same region", [&] { box->set_region_rect(Rect2(1, 2, 3, 4)); }, {} },
		{ "same texture", [&] { box->set_texture(wide); }, {} },
		{ "same modulate", [&] { box->set_modulate(Color(1, 1, 1, 1)); }, {} },
		{ "other modulate", [&] { box->set_modulate(Color(1, 0, 1, 1)); }, { "changed" } },
		{ "same draw centre", [&] { box->set_draw_center(true); }, { "changed" } },
		{ "same normal map", [&] { box->set_normal_map(Ref<Texture>()); }, {} },
		{ "expand all", [&] { box->set_expand_margin_size_all(1); }, { "changed" } },
	};
	for (const Case &c : cases) {
		log.seen.clear();
		c.act();
		EXPECT_EQ(log.seen, c.signals) << c.what;
	}
	EXPECT_EQ(box->get_region_rect(), Rect2(1, 2, 3, 4)); // kept over the same texture
	box->set_region_rect(Rect2(0, 0, 64, 32));
	for (int m = 0; m < 4; m++) {
		box->set_margin_size(Margin(m), 4);
	}
	EXPECT_EQ(box->get_minimum_size(), Size2(8, 8));
	EXPECT_EQ(box->get_center_size(), Size2(56, 24));
	box->set_default_margin(MARGIN_LEFT, 10);
	EXPECT_EQ(box->get_minimum_size(), Size2(14, 8));
	EXPECT_EQ(box->get_center_size(), Size2(50, 24));
	box->set_texture(Ref<Texture>());
	EXPECT_EQ(box->get_region_rect(), Rect2());
	EXPECT_EQ(box->get_center_size(), Size2()); // none without a texture
	EXPECT_EQ(draw(*box, Rect2(0, 0, 10, 10)), 0);
}

TEST_F(StyleBoxTest, TextureBoxDrawsOneNinePatchGrownByItsExpandMargins) {
	Ref<StyleBoxTexture> box = make<StyleBoxTexture>();
	const Ref<ImageTexture> tex = image_texture(16, 16);
	const Ref<ImageTexture> normal = image_texture(16, 16);
	box->set_texture(tex);
	box->set_normal_map(normal);
	box->set_region_rect(Rect2(2, 2, 12, 12));
	box->set_expand_margin_size_individual(2, 3, 4, 5);
	const float nine[4] = { 1, 2, 3, 4 };
	for (int m = 0; m < 4; m++) {
		box->set_margin_size(Margin(m), nine[m]);
		box->set_default_margin(Margin(m), 20); // content margins play no part in drawing
	}
	box->set_h_axis_stretch_mode(StyleBoxTexture::AXIS_STRETCH_MODE_TILE);
	box->set_v_axis_stretch_mode(StyleBoxTexture::AXIS_STRETCH_MODE_TILE_FIT);
	box->set_draw_center(false);
	box->set_modulate(Color(1, 0.5, 0.25, 1));
	EXPECT_EQ(box->get_draw_rect(Rect2(10, 10, 20, 20)), Rect2(8, 7, 26, 28));
	ASSERT_EQ(draw(*box, Rect2(10, 10, 20, 20)), 1);
	const Item::CommandNinePatch *np = command<Item::CommandNinePatch>(0, Item::Command::TYPE_NINEPATCH);
	EXPECT_EQ(np->rect, Rect2(8, 7, 26, 28));
	EXPECT_EQ(np->source, Rect2(2, 2, 12, 12));
	EXPECT_EQ(np->texture, tex->get_rid());
	EXPECT_EQ(np->normal_map, normal->get_rid());
	const float expected[4] = { 1, 2, 3, 4 };
	for (int m = 0; m < 4; m++) {
		EXPECT_EQ(np->margin[m], expected[m]) << m;
	}
	EXPECT_EQ(np->axis_x, RedoruRezize::NINE_PATCH_TILE);
	EXPECT_EQ(np->axis_y, RedoruRezize::NINE_PATCH_TILE_FIT);
	EXPECT_FALSE(np->draw_center);
	EXPECT_EQ(np->color, Color(1, 0.5, 0.25, 1));
}

// A box without rounding: one filled ring of 16 vertices (each corner
// point twice per step) in the background colour, uvs over the rectangle.
TEST_F(StyleBoxTest, DefaultFlatBoxIsOneFilledRing) {
	Ref<StyleBoxFlat> box = make<StyleBoxFlat>();
	ASSERT_EQ(draw(*box, Rect2(0, 0, 100, 50)), 1);
	const Item::CommandPolygon *p = polygon();
	ASSERT_EQ(p->points.size(), 16);
	EXPECT_EQ(p->indices.size(), 72);
	ASSERT_EQ(p->uvs.size(), 16);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(p->colors[i], Color(0.6, 0.6, 0.6, 1)) << i;
		EXPECT_EQ(p->uvs[i], p->points[i] / Vector2(100, 50)) << i;
	}
	EXPECT_EQ(p->points[0], Point2(0, 0));
	EXPECT_EQ(p->points[4], Point2(100, 0));
	EXPECT_EQ(p->points[8], Point2(100, 50));
	EXPECT_EQ(p->points[12], Point2(0, 50));
	EXPECT_FALSE(p->texture.is_valid());
	EXPECT_FALSE(p->antialiased);
}

// The widest common case: a rounded, anti-aliased box with a border. Five
// rings of 8 (8 + 1) vertices; each ring's first two vertices are the left
// ends of its top-left arcs, which give the ring's inner and outer
// rectangles and radii.
TEST_F(StyleBoxTest, RoundedBorderedBoxMakesFiveRingsWithFringes) {
	Ref<StyleBoxFlat> box = make<StyleBoxFlat>();
	box->set_border_width_all(2);
	box->set_corner_radius_all(6);
	box->set_bg_color(Color(0, 0, 1, 1));
	box->set_border_color(Color(0, 1, 0, 1));
	ASSERT_EQ(draw(*box, Rect2(0, 0, 100, 40)), 1);
	const Item::CommandPolygon *p = polygon();
	ASSERT_EQ(p->points.size(), 360);
	EXPECT_EQ(p->indices.size(), 1188);
	const Color bg(0, 0, 1, 1), border(0, 1, 0, 1), bg_clear(0, 0, 1, 0), border_clear(0, 1, 0, 0);
	struct Ring {
		const char *what;
		Point2 inner; // inner rectangle's top-left corner
		float inner_radius;
		Point2 outer;
		float outer_radius;
		Color inner_color, outer_color;
	};
	const Ring rings[] = {
		{ "border", Point2(2, 2), 5, Point2(1, 1), 6, border, border },
		{ "centre on the inner infill", Point2(3, 3), 4, Point2(3, 3), 4, bg, bg },
		{ "fill fringe of zero width", Point2(2, 2), 4, Point2(2, 2), 4, bg, bg_clear },
		{ "inner border fringe", Point2(3, 3), 4, Point2(2, 2), 5, bg, border },
		{ "outer border fringe", Point2(1, 1), 6, Point2(0, 0), 7, border, border_clear },
	};
	for (int r = 0; r < 5; r++) {
		const Ring &ring = rings[r];
		const int base = 72 * r;
		EXPECT_NEAR(p->points[base].x, ring.inner.x, 1e-4) << ring.what;
		EXPECT_NEAR(p->points[base].y, ring.inner.y + ring.inner_radius, 1e-4) << ring.what;
		EXPECT_NEAR(p->points[base + 1].x, ring.outer.x, 1e-4) << ring.what;
		EXPECT_NEAR(p->points[base + 1].y, ring.outer.y + ring.outer_radius, 1e-4) << ring.what;
		EXPECT_EQ(p->colors[base], ring.inner_color) << ring.what;
		EXPECT_EQ(p->colors[base + 1], ring.outer_color) << ring.what;
	}
	// uvs over the box grown by the fringe: (-1, -1, 102, 42).
	EXPECT_NEAR(p->uvs[1].x, (p->points[1].x + 1) / 102, 1e-6);
	EXPECT_NEAR(p->uvs[1].y, (p->points[1].y + 1) / 42, 1e-6);
}

// Which rings a box makes, by what it has; each ring is 8 (detail + 1)
// vertices, detail 1 without rounding.
TEST_F(StyleBoxTest, FlatBoxRingsFollowWhatTheBoxHas) {
	struct Case {
		const char *what;
		std::function<void(StyleBoxFlat &)> setup;
		Rect2 rect;
		int commands;
		int vertices;
		Rect2 first_ring_outer; // from its top-left and bottom-right outer vertices
	};
	const Case cases[] = {
		{ "nothing to draw", [](StyleBoxFlat &b) { b.set_draw_center(false); }, Rect2(0, 0, 10, 10), 0, 0, Rect2() },
		{ "zero width", [](StyleBoxFlat &b) {}, Rect2(5, 5, 0, 10), 0, 0, Rect2() },
		{ "zero width, expanded", [](StyleBoxFlat &b) { b.set_expand_margin_size(MARGIN_LEFT, 2); }, Rect2(5, 5, 0, 10), 1, 16, Rect2(3, 5, 2, 10) },
		{ "square corners stay sharp", [](StyleBoxFlat &b) { b.set_border_width_all(1); }, Rect2(0, 0, 20, 20), 1, 32, Rect2(0, 0, 20, 20) },
		{ "borders wider than the box", [](StyleBoxFlat &b) { b.set_border_width(MARGIN_TOP, 30); b.set_border_width(MARGIN_BOTTOM, 30); }, Rect2(0, 0, 40, 40), 1, 32, Rect2(0, 0, 40, 40) },
		// The shadow's outer edge rounds by its size: the arcs' left and right
		// ends stand 4 in from its top and bottom.
		{ "shadow without centre: its band alone", [](StyleBoxFlat &b) { b.set_draw_center(false); b.set_shadow_size(4); b.set_shadow_offset(Vector2(1, 2)); }, Rect2(0, 0, 10, 10), 1, 16, Rect2(-3, 2, 18, 10) },
		{ "shadow under a centre", [](StyleBoxFlat &b) { b.set_shadow_size(4); }, Rect2(0, 0, 10, 10), 1, 48, Rect2(-4, 0, 18, 10) },
		{ "no rounding, no fringes", [](StyleBoxFlat &b) { b.set_anti_aliased(true); b.set_aa_size(5); }, Rect2(0, 0, 10, 10), 1, 16, Rect2(0, 0, 10, 10) },
		{ "detail 3 corners", [](StyleBoxFlat &b) { b.set_corner_radius_all(2); b.set_anti_aliased(false); b.set_corner_detail(3); }, Rect2(0, 0, 10, 10), 1, 32, Rect2(0, 2, 10, 6) },
	};
	for (const Case &c : cases) {
		Ref<StyleBoxFlat> box = make<StyleBoxFlat>();
		c.setup(*box);
		ASSERT_EQ(draw(*box, c.rect), c.commands) << c.what;
		if (!c.commands) {
			continue;
		}
		const Item::CommandPolygon *p = polygon();
		ASSERT_EQ(p->points.size(), c.vertices) << c.what;
		const int n = 8 * (box->get_corner_radius(CORNER_TOP_LEFT) > 0 ? box->get_corner_detail() + 1 : 2);
		const Point2 tl = p->points[1], br = p->points[1 + n / 2];
		EXPECT_NEAR(tl.x, c.first_ring_outer.position.x, 1e-4) << c.what;
		EXPECT_NEAR(tl.y, c.first_ring_outer.position.y, 1e-4) << c.what;
		EXPECT_NEAR(br.x, c.first_ring_outer.position.x + c.first_ring_outer.size.x, 1e-4) << c.what;
		EXPECT_NEAR(br.y, c.first_ring_outer.position.y + c.first_ring_outer.size.y, 1e-4) << c.what;
	}
}

// Borders and radii are fitted to the box: a pair that does not fit is
// scaled by space / (a + b) and truncated.
TEST_F(StyleBoxTest, BordersAndRadiiAreFittedToTheBox) {
	Ref<StyleBoxFlat> borders = make<StyleBoxFlat>();
	borders->set_border_width(MARGIN_TOP, 30);
	borders->set_border_width(MARGIN_BOTTOM, 30);
	ASSERT_EQ(draw(*borders, Rect2(0, 0, 40, 40)), 1);
	// The border ring's inner edge: 20 down, 20 up, so it has no height.
	EXPECT_EQ(polygon()->points[0], Point2(0, 20));
	EXPECT_EQ(polygon()->points[8], Point2(40, 20));

	Ref<StyleBoxFlat> radii = make<StyleBoxFlat>();
	radii->set_corner_radius_all(50);
	radii->set_anti_aliased(false);
	ASSERT_EQ(draw(*radii, Rect2(0, 0, 100, 20)), 1);
	EXPECT_NEAR(polygon()->points[0].x, 0, 1e-4);
	EXPECT_NEAR(polygon()->points[0].y, 10, 1e-4); // radius 10 each

	// aa size 2 pulls the bordered sides in by 1.5, the border fringe is 1.
	Ref<StyleBoxFlat> aa = make<StyleBoxFlat>();
	aa->set_border_width_all(3);
	aa->set_corner_radius_all(4);
	aa->set_aa_size(2);
	ASSERT_EQ(draw(*aa, Rect2(0, 0, 40, 40)), 1);
	const Item::CommandPolygon *p = polygon();
	const int ring = 8 * 9;
	EXPECT_NEAR(p->points[1].x, 1.5, 1e-4); // the border ring's outer edge
	EXPECT_NEAR(p->points[ring].x, 4, 1e-4); // the centre on the inner infill: 3 + 1
	EXPECT_NEAR(p->uvs[1].x, (1.5 + 1.5) / 43, 1e-6);
}

TEST_F(StyleBoxTest, FlatBoxClampsAndTruncates) {
	Ref<StyleBoxFlat> box = make<StyleBoxFlat>();
	struct Case {
		std::function<void()> set;
		std::function<float()> get;
		float value;
	};
	const Case cases[] = {
		{ [&] { box->set_corner_detail(0); }, [&] { return float(box->get_corner_detail()); }, 1 },
		{ [&] { box->set_corner_detail(50); }, [&] { return float(box->get_corner_detail()); }, 20 },
		{ [&] { box->set_aa_size(0); }, [&] { return float(box->get_aa_size()); }, 1 },
		{ [&] { box->set_aa_size(9); }, [&] { return float(box->get_aa_size()); }, 5 },
		{ [&] { box->set_expand_margin_size_all(2.7); }, [&] { return box->get_expand_margin_size(MARGIN_TOP); }, 2 },
		{ [&] { box->set_expand_margin_size(MARGIN_LEFT, -1.9); }, [&] { return box->get_expand_margin_size(MARGIN_LEFT); }, -1 },
		{ [&] { box->set_border_width(MARGIN_LEFT, 3); }, [&] { return box->get_style_margin(MARGIN_LEFT); }, 3 },
		{ [&] { box->set_border_width_all(5); box->set_border_width(MARGIN_BOTTOM, 2); }, [&] { return float(box->get_border_width_min()); }, 2 },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		cases[i].set();
		EXPECT_EQ(cases[i].get(), cases[i].value) << i;
	}
}

// A flat box keeps the mesh of its last draw for the next one into the
// same rectangle: after any setter, or into another rectangle, what it
// draws is what a box made afresh with the same settings draws.
TEST_F(StyleBoxTest, AFlatBoxRedrawnMatchesAFreshBoxAfterEveryChange) {
	struct Mesh {
		std::vector<Point2> points;
		std::vector<Color> colors;
		std::vector<int> indices;
		std::vector<Point2> uvs;
		bool operator==(const Mesh &p_other) const { return points == p_other.points && colors == p_other.colors && indices == p_other.indices && uvs == p_other.uvs; }
	};
	auto mesh_of = [&](const StyleBoxFlat &p_box, const Rect2 &p_rect) {
		Mesh m;
		if (draw(p_box, p_rect) != 1) {
			return m;
		}
		const Item::CommandPolygon *p = polygon();
		m.points.assign(p->points.ptr(), p->points.ptr() + p->points.size());
		m.colors.assign(p->colors.ptr(), p->colors.ptr() + p->colors.size());
		m.indices.assign(p->indices.ptr(), p->indices.ptr() + p->indices.size());
		m.uvs.assign(p->uvs.ptr(), p->uvs.ptr() + p->uvs.size());
		return m;
	};
	const std::function<void(StyleBoxFlat &)> changes[] = {
		[](StyleBoxFlat &b) { b.set_bg_color(Color(1, 0, 0, 1)); },
		[](StyleBoxFlat &b) { b.set_border_color(Color(0, 1, 0, 1)); },
		[](StyleBoxFlat &b) { b.set_border_width_all(2); },
		[](StyleBoxFlat &b) { b.set_border_width(MARGIN_TOP, 4); },
		[](StyleBoxFlat &b) { b.set_border_blend(true); },
		[](StyleBoxFlat &b) { b.set_corner_radius_all(5); },
		[](StyleBoxFlat &b) { b.set_corner_radius(CORNER_BOTTOM_LEFT, 9); },
		[](StyleBoxFlat &b) { b.set_expand_margin_size_all(3); },
		[](StyleBoxFlat &b) { b.set_expand_margin_size(MARGIN_LEFT, 6); },
		[](StyleBoxFlat &b) { b.set_draw_center(false); },
		[](StyleBoxFlat &b) { b.set_shadow_size(4); },
		[](StyleBoxFlat &b) { b.set_shadow_color(Color(0, 0, 1, 0.5)); },
		[](StyleBoxFlat &b) { b.set_shadow_offset(Vector2(2, 3)); },
		[](StyleBoxFlat &b) { b.set_aa_size(3); },
		[](StyleBoxFlat &b) { b.set_corner_detail(3); },
		[](StyleBoxFlat &b) { b.set_anti_aliased(false); },
	};
	const Rect2 rect(0, 0, 80, 30);
	Ref<StyleBoxFlat> kept = make<StyleBoxFlat>();
	Ref<StyleBoxFlat> fresh;
	kept->set_border_width_all(1);
	kept->set_corner_radius_all(2);
	for (size_t i = 0; i < sizeof(changes) / sizeof(changes[0]); i++) {
		mesh_of(*kept, rect); // what the box keeps
		changes[i](*kept);
		fresh = make<StyleBoxFlat>();
		fresh->set_border_width_all(1);
		fresh->set_corner_radius_all(2);
		for (size_t j = 0; j <= i; j++) {
			changes[j](*fresh);
		}
		EXPECT_TRUE(mesh_of(*kept, rect) == mesh_of(*fresh, rect)) << i;
		EXPECT_TRUE(mesh_of(*kept, rect) == mesh_of(*fresh, rect)) << i; // drawn again from what it kept
		EXPECT_TRUE(mesh_of(*kept, Rect2(5, 5, 60, 20)) == mesh_of(*fresh, Rect2(5, 5, 60, 20))) << i;
	}
}

// Buttons of a few sizes drawn in turn share one flat box: each size's
// redraw submits the lists that size's first draw made.
TEST_F(StyleBoxTest, AFlatBoxKeepsTheMeshesOfAFewRectangles) {
	Ref<StyleBoxFlat> box = make<StyleBoxFlat>();
	box->set_border_width_all(1);
	const Rect2 rects[] = { Rect2(0, 0, 71, 19), Rect2(0, 0, 64, 19), Rect2(0, 0, 78, 19), Rect2(2, 0, 71, 19) };
	Vector<Point2> first[4]; // held, so that no later list can take their memory
	for (int round = 0; round < 2; round++) {
		for (int i = 0; i < 4; i++) {
			ASSERT_EQ(draw(*box, rects[i]), 1);
			if (round == 0) {
				first[i] = polygon()->points;
			} else {
				EXPECT_EQ(polygon()->points.ptr(), first[i].ptr()) << i;
			}
		}
	}
}

TEST_F(StyleBoxTest, DrawRectsReachWhereTheDrawingGoes) {
	Ref<StyleBoxFlat> flat = make<StyleBoxFlat>();
	struct Case {
		int shadow;
		Vector2 offset;
		int expand;
		Rect2 rect;
		Rect2 drawn;
	};
	const Case cases[] = {
		{ 0, Vector2(5, 5), 0, Rect2(0, 0, 10, 10), Rect2(0, 0, 10, 10) },
		{ 4, Vector2(2, 2), 0, Rect2(0, 0, 10, 10), Rect2(-2, -2, 18, 18) },
		{ 1, Vector2(10, 0), 0, Rect2(0, 0, 10, 10), Rect2(0, -1, 21, 12) },
		{ 0, Vector2(), 3, Rect2(0, 0, 10, 10), Rect2(-3, -3, 16, 16) },
	};
	for (const Case &c : cases) {
		flat->set_shadow_size(c.shadow);
		flat->set_shadow_offset(c.offset);
		flat->set_expand_margin_size_all(c.expand);
		EXPECT_EQ(flat->get_draw_rect(c.rect), c.drawn) << c.shadow << " " << c.expand;
	}
	Ref<StyleBoxLine> line = make<StyleBoxLine>();
	line->set_grow_begin(50);
	EXPECT_EQ(line->get_draw_rect(Rect2(1, 2, 3, 4)), Rect2(1, 2, 3, 4)); // the line may reach past it
}

// A line starts at the top (or left) edge of the truncated rectangle and
// runs its thickness down (or right); its ends grow by whole pixels.
TEST_F(StyleBoxTest, LineBoxDrawsOneRectangle) {
	struct Case {
		Rect2 rect;
		bool vertical;
		float grow_begin, grow_end;
		int thickness;
		Rect2 drawn;
	};
	const Case cases[] = {
		{ Rect2(0, 0, 100, 20), false, 1, 1, 1, Rect2(-1, 0, 102, 1) },
		{ Rect2(0, 0, 100, 20), true, 1, 1, 1, Rect2(0, -1, 1, 22) },
		{ Rect2(10.7, 5.9, 50.5, 20), false, 1.5, 0, 1, Rect2(8, 5, 51, 1) },
		{ Rect2(0, 0, 10, 4), false, 1.5, 1, 1, Rect2(-1, 0, 12, 1) }, // trunc(-1.5) is -1
		{ Rect2(0, 0, 100, 4), false, -5, -5, 2, Rect2(5, 0, 90, 2) },
		{ Rect2(0, 0, 10, 4), false, 0, 0, 0, Rect2(0, 0, 10, 0) }, // drawn whatever the values
	};
	Ref<StyleBoxLine> line = make<StyleBoxLine>();
	line->set_color(Color(1, 0, 0, 1));
	for (const Case &c : cases) {
		line->set_vertical(c.vertical);
		line->set_grow_begin(c.grow_begin);
		line->set_grow_end(c.grow_end);
		line->set_thickness(c.thickness);
		ASSERT_EQ(draw(*line, c.rect), 1);
		const Item::CommandRect *r = command<Item::CommandRect>(0, Item::Command::TYPE_RECT);
		EXPECT_EQ(r->rect, c.drawn) << c.rect.position.x << " " << c.vertical;
		EXPECT_EQ(r->modulate, Color(1, 0, 0, 1));
	}
}

// Every kind is stored as a "StyleBox" (extension "stylebox") and comes back
// from both formats with every stored property; the texture box's region
// survives the reset its texture makes on load.
TEST_F(StyleBoxTest, EveryKindRoundTripsThroughBothFormats) {
	Ref<StyleBoxTexture> texture = make<StyleBoxTexture>();
	texture->set_texture(image_texture(8, 4));
	texture->set_region_rect(Rect2(1, 1, 2, 2));
	texture->set_margin_size(MARGIN_TOP, 3);
	texture->set_expand_margin_size(MARGIN_RIGHT, 1.5);
	texture->set_v_axis_stretch_mode(StyleBoxTexture::AXIS_STRETCH_MODE_TILE);
	texture->set_modulate(Color(1, 0, 0, 0.5));
	texture->set_draw_center(false);
	Ref<StyleBoxFlat> flat = make<StyleBoxFlat>();
	flat->set_bg_color(Color(0.1, 0.2, 0.3, 1));
	flat->set_border_width(MARGIN_BOTTOM, 4);
	flat->set_corner_radius(CORNER_BOTTOM_LEFT, 7);
	flat->set_expand_margin_size(MARGIN_LEFT, 2);
	flat->set_shadow_size(3);
	flat->set_shadow_offset(Vector2(1, -1));
	flat->set_aa_size(3);
	flat->set_corner_detail(5);
	flat->set_border_blend(true);
	flat->set_default_margin(MARGIN_TOP, 6);
	Ref<StyleBoxLine> line = make<StyleBoxLine>();
	line->set_vertical(true);
	line->set_thickness(3);
	line->set_grow_begin(-2);
	line->set_color(Color(0, 1, 0, 1));
	Ref<StyleBoxEmpty> empty = make<StyleBoxEmpty>();
	empty->set_default_margin(MARGIN_RIGHT, 9);
	const Ref<StyleBox> boxes[] = { texture, flat, line, empty };
	for (const Ref<StyleBox> &box : boxes) {
		EXPECT_EQ(box->get_save_class(), "StyleBox");
		EXPECT_EQ(box->get_base_extension(), "stylebox");
		for (const char *ext : { "tres", "res" }) {
			const String path = String("res://box.") + ext;
			ASSERT_EQ(ResourceSaver::save(path, box), OK) << box->get_class().utf8().get_data() << " " << ext;
			Ref<StyleBox> back = ResourceLoader::load(path, "", true);
			ASSERT_TRUE(back.is_valid()) << box->get_class().utf8().get_data() << " " << ext;
			EXPECT_EQ(back->get_class(), box->get_class());
			List<PropertyInfo> props;
			box->get_property_list(&props);
			for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
				const PropertyInfo &pi = e->get();
				if (!(pi.usage & PROPERTY_USAGE_STORAGE) || pi.type == Variant::OBJECT) {
					continue;
				}
				EXPECT_EQ(value_text(back->get(pi.name)), value_text(box->get(pi.name))) << box->get_class().utf8().get_data() << " " << ext << " " << pi.name.utf8().get_data();
			}
		}
	}
	ASSERT_EQ(ResourceSaver::save("res://texture_box.res", texture), OK);
	Ref<StyleBoxTexture> back = ResourceLoader::load("res://texture_box.res", "", true);
	ASSERT_TRUE(back.is_valid());
	ASSERT_TRUE(back->get_texture().is_valid());
	EXPECT_EQ(back->get_texture()->get_size(), Size2(8, 4));
	EXPECT_EQ(back->get_region_rect(), Rect2(1, 1, 2, 2));
}

// Scripts see the drawing item only while a canvas item's redraw runs.
TEST_F(StyleBoxTest, CurrentItemDrawnIsTheItemWhoseRedrawRuns) {
	Ref<StyleBoxEmpty> box = make<StyleBoxEmpty>();
	EXPECT_EQ(box->get_current_item_drawn(), nullptr);
	DrawProbe *probe = memnew(DrawProbe);
	Object *seen = nullptr;
	probe->body = [&](DrawProbe *) { seen = box->get_current_item_drawn(); };
	root()->add_child(probe);
	frame();
	EXPECT_EQ(seen, probe);
	EXPECT_EQ(box->get_current_item_drawn(), nullptr);
}

} // namespace QV_TEST_UNIT
