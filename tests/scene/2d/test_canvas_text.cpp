// The canvas item's text and box commands over the font stand-in and the
// flat style box: glyph placement on the baseline, kerning, the clip width,
// outlines before glyphs, draw_char's refusals and advance, and the flat
// box's border and centre rings.

#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "servers/redoru_rezize.h"
#include "tests/scene/2d/canvas_2d_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

// A bitmap font that also draws outlines: each outline is a filled rect
// of the glyph's advance by the line height, in the outline's colour.
class OutlinedFont : public BitmapFont {
	QVCLASS(OutlinedFont, BitmapFont);

public:
	bool has_outline() const override { return true; }
	float draw_char(RID p_item, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate, bool p_outline) const override {
		if (!p_outline) {
			return BitmapFont::draw_char(p_item, p_pos, p_char, p_next, p_modulate, false);
		}
		const Size2 size = get_char_size(p_char, p_next);
		RedoruRezize::get_singleton()->canvas_item_add_rect(p_item, Rect2(p_pos, size), p_modulate);
		return 100; // never the result of a string or of draw_char
	}
};

class CanvasTextTest : public Canvas2DFixture {
protected:
	Ref<SizedTexture> atlas;

	void SetUp() override {
		Canvas2DFixture::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<OutlinedFont>();
		}
		atlas = texture(16, 8);
	}
	// 'A': texels (0, 0, 4, 8), advance 5; 'B': (4, 0, 4, 8) one pixel
	// right of the pen, advance 6; ' ': no glyph, advance 3; B pulled 1
	// closer after A (a kerning amount is taken off the advance). Ascent 6.
	template <class F>
	Ref<F> font() {
		Ref<F> f;
		f.instance();
		f->set_height(8);
		f->set_ascent(6);
		f->add_texture(atlas);
		f->add_char('A', 0, Rect2(0, 0, 4, 8), Vector2(), 5);
		f->add_char('B', 0, Rect2(4, 0, 4, 8), Vector2(1, 0), 6);
		f->add_char(' ', -1, Rect2(0, 0, 3, 8));
		f->add_kerning_pair('A', 'B', 1);
		return f;
	}
	void draw(DrawProbe *p_probe, std::function<void(DrawProbe *)> p_body) {
		p_probe->body = p_body;
		p_probe->update();
		frame();
	}
	// The glyph rect recorded at p_index: its place and its texels.
	void expect_glyph(DrawProbe *p_probe, int p_index, const Rect2 &p_rect, const Rect2 &p_source, const Color &p_modulate) {
		const Item::CommandRect *r = command<Item::CommandRect>(p_probe, p_index);
		ASSERT_EQ(r->type, Item::Command::TYPE_RECT) << p_index;
		EXPECT_EQ(r->rect, p_rect) << p_index;
		EXPECT_EQ(r->source, p_source) << p_index;
		EXPECT_EQ(r->texture, atlas->rid) << p_index;
		EXPECT_EQ(r->modulate, p_modulate) << p_index;
		EXPECT_EQ(r->flags & Item::FLAG_CLIP_UV, 0) << p_index;
	}
};

const Rect2 GLYPH_A(0, 0, 4, 8);
const Rect2 GLYPH_B(4, 0, 4, 8);
const Color RED(1, 0, 0, 1);

} // namespace

TEST_F(CanvasTextTest, StringPlacesGlyphsOnTheBaselineKernsAndClips) {
	Ref<BitmapFont> f = font<BitmapFont>();
	DrawProbe *p = probe(root());
	draw(p, [&](DrawProbe *self) { self->draw_string(f, Vector2(10, 20), "AB A", RED); });
	ASSERT_EQ(command_count(p), 3);
	expect_glyph(p, 0, Rect2(10, 14, 4, 8), GLYPH_A, RED);
	expect_glyph(p, 1, Rect2(15, 14, 4, 8), GLYPH_B, RED); // pen 14 (5 - 1 kerned), glyph 1 right
	expect_glyph(p, 2, Rect2(23, 14, 4, 8), GLYPH_A, RED); // after B (6) and the space (3)
	EXPECT_EQ(f->get_string_size("AB A"), Size2(18, 8));

	// The clip counts each glyph's own width from the kerned pen: A ends at
	// 5, B at 4 + 6 = 10, the space at 13, the last A at 18.
	const struct {
		int clip_w;
		int glyphs;
	} clips[] = { { -1, 3 }, { 18, 3 }, { 17, 2 }, { 12, 2 }, { 10, 2 }, { 9, 1 }, { 5, 1 }, { 4, 0 }, { 0, 0 } };
	for (const auto &c : clips) {
		draw(p, [&](DrawProbe *self) { self->draw_string(f, Vector2(10, 20), "AB A", RED, c.clip_w); });
		EXPECT_EQ(command_count(p), c.glyphs) << "clip " << c.clip_w;
	}

	// Characters the font lacks draw nothing and do not move the pen.
	draw(p, [&](DrawProbe *self) { self->draw_string(f, Vector2(), "AzA"); });
	ASSERT_EQ(command_count(p), 2);
	expect_glyph(p, 1, Rect2(5, -6, 4, 8), GLYPH_A, Color(1, 1, 1, 1));
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(CanvasTextTest, OutlinesAreRecordedInWhiteBeforeTheGlyphs) {
	Ref<OutlinedFont> f = font<OutlinedFont>();
	DrawProbe *p = probe(root());
	draw(p, [&](DrawProbe *self) { self->draw_string(f, Vector2(10, 20), "AB", RED); });
	ASSERT_EQ(command_count(p), 4);
	// The outline's own advance (100) places the next outline; the glyphs
	// start again from the string's start.
	const Rect2 outlines[] = { Rect2(10, 20, 4, 8), Rect2(110, 20, 6, 8) };
	for (int i = 0; i < 2; i++) {
		const Item::CommandRect *r = command<Item::CommandRect>(p, i);
		EXPECT_EQ(r->rect, outlines[i]);
		EXPECT_EQ(r->modulate, Color(1, 1, 1, 1));
		EXPECT_FALSE(r->texture.is_valid());
	}
	expect_glyph(p, 2, Rect2(10, 14, 4, 8), GLYPH_A, RED);
	expect_glyph(p, 3, Rect2(15, 14, 4, 8), GLYPH_B, RED);

	float advance = -1;
	draw(p, [&](DrawProbe *self) { advance = self->draw_char(f, Vector2(10, 20), "A", "B", RED); });
	EXPECT_EQ(advance, 4); // the glyph's kerned advance, not the outline's
	ASSERT_EQ(command_count(p), 2);
	EXPECT_EQ(command<Item::CommandRect>(p, 0)->modulate, Color(1, 1, 1, 1));
	expect_glyph(p, 1, Rect2(10, 14, 4, 8), GLYPH_A, RED);
}

TEST_F(CanvasTextTest, DrawCharRefusesAndReturnsTheAdvance) {
	Ref<BitmapFont> f = font<BitmapFont>();
	DrawProbe *p = probe(root());
	frame();
	EXPECT_EQ(p->draw_char(f, Vector2(), "A", ""), 0);
	EXPECT_EQ(errors.last(), "Condition \"!drawing\" is true. Returned: 0");
	p->draw_string(f, Vector2(), "A");
	EXPECT_EQ(errors.last(), "Condition \"!drawing\" is true.");

	struct Case {
		String ch, next;
		bool font;
		float advance;
		const char *error; // null: none
	};
	const Case cases[] = {
		{ "A", "B", true, 4, nullptr }, // kerned against B
		{ "A", "", true, 5, nullptr }, // no next character: no kerning
		{ "A", "BA", true, 4, nullptr }, // only the first of next counts
		{ "AB", "", true, 0, "Condition \"p_char.length() != 1\" is true. Returned: 0" },
		{ "", "", true, 0, "Condition \"p_char.length() != 1\" is true. Returned: 0" },
		{ "A", "", false, 0, "Condition \"p_font.is_null()\" is true. Returned: 0" },
	};
	for (const Case &c : cases) {
		errors.clear();
		float advance = -1;
		draw(p, [&](DrawProbe *self) { advance = self->draw_char(c.font ? Ref<Font>(f) : Ref<Font>(), Vector2(3, 7), c.ch, c.next, RED); });
		EXPECT_EQ(advance, c.advance) << c.ch.utf8().get_data();
		if (c.error) {
			EXPECT_EQ(errors.last(), c.error);
			EXPECT_EQ(command_count(p), 0);
		} else {
			EXPECT_EQ(errors.count(), 0u);
			ASSERT_EQ(command_count(p), 1);
			expect_glyph(p, 0, Rect2(3, 1, 4, 8), GLYPH_A, RED);
		}
	}

	errors.clear();
	draw(p, [](DrawProbe *self) {
		self->draw_string(Ref<Font>(), Vector2(), "A");
		self->draw_style_box(Ref<StyleBox>(), Rect2());
	});
	EXPECT_TRUE(errors.has("Condition \"p_font.is_null()\" is true."));
	EXPECT_TRUE(errors.has("Condition \"p_style_box.is_null()\" is true."));
	EXPECT_EQ(command_count(p), 0);
}

// One command per draw: a triangle list whose first ring is the border
// (its outer edge on the box, its inner edge on the infill) and whose last
// is the centre; square corners give 16 vertices a ring.
TEST_F(CanvasTextTest, FlatStyleBoxRecordsItsBorderThenItsCentre) {
	Ref<StyleBoxFlat> box;
	box.instance();
	box->set_bg_color(Color(0, 0, 1));
	box->set_border_color(Color(0, 1, 0));
	DrawProbe *p = probe(root());
	struct Case {
		int border;
		bool center;
		Rect2 rect;
		Rect2 infill; // where the border ring's inner edge lies
		int rings; // border and centre rings, 16 vertices each
	};
	const Case cases[] = {
		{ 0, true, Rect2(2, 3, 20, 10), Rect2(2, 3, 20, 10), 1 },
		{ 2, true, Rect2(2, 3, 20, 10), Rect2(4, 5, 16, 6), 2 },
		{ 2, false, Rect2(2, 3, 20, 10), Rect2(4, 5, 16, 6), 1 },
		// Borders too wide for the box shrink in proportion: top and bottom
		// 8 + 8 in 10 become 5 each, so they meet.
		{ 8, true, Rect2(0, 0, 20, 10), Rect2(8, 5, 4, 0), 2 },
	};
	for (const Case &c : cases) {
		box->set_border_width_all(c.border);
		box->set_draw_center(c.center);
		draw(p, [&](DrawProbe *self) { self->draw_style_box(box, c.rect); });
		ASSERT_EQ(command_count(p), 1) << c.border;
		const Item::CommandPolygon *poly = command<Item::CommandPolygon>(p, 0);
		ASSERT_EQ(poly->points.size(), 16 * c.rings) << c.border;
		const Rect2 first_outer(poly->points[1], poly->points[9] - poly->points[1]); // the outer vertices of the top-left and bottom-right corners
		const Rect2 first_inner(poly->points[0], poly->points[8] - poly->points[0]);
		EXPECT_EQ(first_outer, c.border ? c.rect : c.infill) << c.border;
		EXPECT_EQ(first_inner, c.infill) << c.border;
		const bool has_border = c.border > 0;
		EXPECT_EQ(poly->colors[1], has_border ? Color(0, 1, 0) : Color(0, 0, 1)) << c.border;
		EXPECT_EQ(poly->colors[poly->colors.size() - 1], c.center ? Color(0, 0, 1) : Color(0, 1, 0)) << c.border;
	}
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(CanvasTextTest, ScriptsDrawTextAndGetTheAdvance) {
	EXPECT_TRUE(ClassDB::can_instance("BitmapFont"));
	EXPECT_FALSE(ClassDB::can_instance("Font"));
	EXPECT_TRUE(ClassDB::can_instance("StyleBoxFlat"));
	EXPECT_FALSE(ClassDB::can_instance("StyleBox"));
	Ref<BitmapFont> f = font<BitmapFont>();
	DrawProbe *p = probe(root());
	Variant advance;
	draw(p, [&](DrawProbe *self) {
		Variant font = f, pos = Vector2(10, 20), text = "AB", ch = "A", next = "B";
		const Variant *str_args[] = { &font, &pos, &text };
		const Variant *char_args[] = { &font, &pos, &ch, &next };
		VariantCallError err;
		self->call("draw_string", str_args, 3, err);
		advance = self->call("draw_char", char_args, 4, err);
	});
	ASSERT_EQ(command_count(p), 3);
	expect_glyph(p, 1, Rect2(15, 14, 4, 8), GLYPH_B, Color(1, 1, 1, 1));
	EXPECT_EQ(advance.get_type(), Variant::REAL);
	EXPECT_EQ(float(advance), 4);
	EXPECT_EQ(errors.count(), 0u);
}

} // namespace QV_TEST_UNIT
