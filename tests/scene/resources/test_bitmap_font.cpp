// BitmapFont: a new font's metrics, advances and kerning (subtracted, 0
// removes a pair), the fallback chain and its cycle guard, clear, the
// stored "chars", "kernings" and "textures" forms, draw_char's page guard
// and outline pass, and runs of glyphs recorded in one go.

#include "scene/resources/font.h"
#include "servers/visual/rasterizer.h"
#include "tests/scene/2d/canvas_2d_fixture.h"
#include "tests/scene/resources/font_files.h"

#include <cmath>
#include <iterator>
#include <set>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

class BitmapFontTest : public Canvas2DFixture {
protected:
	Ref<BitmapFont> font;

	void SetUp() override {
		Canvas2DFixture::SetUp();
		font.instance();
	}
	Ref<BitmapFont> with_char(CharType p_char, float p_advance) {
		Ref<BitmapFont> f;
		f.instance();
		f->add_char(p_char, -1, Rect2(0, 0, 2, 3), Vector2(), p_advance);
		return f;
	}
};

} // namespace

TEST_F(BitmapFontTest, NewFontMetricsAdvancesAndKerning) {
	EXPECT_EQ(font->get_height(), 1);
	EXPECT_EQ(font->get_ascent(), 0);
	EXPECT_EQ(font->get_descent(), 1);
	EXPECT_EQ(font->get_char_size('A'), Size2());
	EXPECT_EQ(font->get_base_extension(), "font");

	font->add_char('A', -1, Rect2(0, 0, 7, 9), Vector2(), 10);
	font->add_char('V', -1, Rect2(0, 0, 6, 9)); // advance -1: the rect's width
	font->add_char('Z', -1, Rect2(0, 0, 6, 9), Vector2(), 0);
	font->add_kerning_pair('A', 'V', 2);
	struct Case {
		CharType chr, next;
		Size2 size;
	};
	const Case cases[] = {
		{ 'A', 'V', Size2(8, 9) }, // a positive amount brings V closer
		{ 'A', 0, Size2(10, 9) },
		{ 'A', 'Z', Size2(10, 9) },
		{ 'V', 'A', Size2(6, 9) }, // pairs are ordered
		{ 'Z', 0, Size2(0, 9) },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(font->get_char_size(c.chr, c.next), c.size) << char(c.chr) << char(c.next);
	}
	// Amount 0 removes a present pair, and stores an absent one.
	font->add_kerning_pair('A', 'V', 0);
	EXPECT_EQ(font->get_kerning_pair('A', 'V'), 0);
	EXPECT_EQ(PoolVector<int>(font->get("kernings")).size(), 0);
	font->add_kerning_pair('V', 'A', 0);
	EXPECT_EQ(PoolVector<int>(font->get("kernings")).size(), 3);
}

// The first characters are looked up apart from the rest: a glyph added
// again, and a cleared font, answer the same on both sides of that line.
TEST_F(BitmapFontTest, ReaddedAndClearedGlyphsAnswerAnewOnEitherSideOfASCII) {
	const CharType chars[] = { 'a', 0x7F, 0x80, 0x416 };
	for (CharType c : chars) {
		font->add_char(c, -1, Rect2(0, 0, 4, 5), Vector2(), 6);
		font->add_char(c, -1, Rect2(0, 0, 4, 7), Vector2(), 9);
		EXPECT_EQ(font->get_char_size(c), Size2(9, 7)) << int(c);
		EXPECT_EQ(PoolVector<int>(font->get("chars")).size(), 9) << int(c);
		font->clear();
		EXPECT_EQ(font->get_char_size(c), Size2()) << int(c);
	}
}

TEST_F(BitmapFontTest, FallbackAnswersMissingCharactersAndRefusesCycles) {
	Ref<BitmapFont> b = with_char('b', 4);
	Ref<BitmapFont> c = with_char('c', 5);
	font->set_fallback(b);
	b->set_fallback(c);
	EXPECT_EQ(font->get_char_size('c'), Size2(5, 3));
	EXPECT_EQ(font->get_char_size('x'), Size2()); // missing along the whole chain

	c->set_fallback(font);
	EXPECT_EQ(errors.last(), "Condition \"fallback_child == this\" is true.");
	EXPECT_TRUE(c->get_fallback().is_null());
	font->set_fallback(font);
	EXPECT_EQ(font->get_fallback(), b);

	font->set_height(9);
	font->add_char('a', -1, Rect2());
	font->clear();
	EXPECT_EQ(font->get_height(), 1); // back to 1, not 0
	EXPECT_EQ(font->get_char_size('a'), Size2());
	EXPECT_EQ(font->get_fallback(), b); // kept
}

TEST_F(BitmapFontTest, StoredFormsRoundTripAndRefuseBadLengths) {
	const std::vector<int> records = { 65, 0, 1, 2, 3, 4, -1, 5, 6, 66, -1, 0, 0, 7, 8, 0, 0, -1 };
	PoolVector<int> chars;
	for (int v : records) {
		chars.push_back(v);
	}
	font->set("chars", chars);
	// The record keeps the horizontal offset before the vertical one.
	ASSERT_EQ(font->get_char_size('A'), Size2(6, 4));
	EXPECT_EQ(font->get_char_size('B'), Size2(7, 8)); // advance -1: the width
	const PoolVector<int> back = font->get("chars");
	ASSERT_EQ(back.size(), 18);
	std::multiset<std::vector<int>> got, want;
	for (int r = 0; r < 2; r++) {
		got.insert(std::vector<int>(&back.read()[r * 9], &back.read()[r * 9] + 9));
	}
	want.insert({ 65, 0, 1, 2, 3, 4, -1, 5, 6 });
	want.insert({ 66, -1, 0, 0, 7, 8, 0, 0, 7 });
	EXPECT_EQ(got, want);

	// Glyph fields no int holds (a font file may give any float) are stored
	// at the nearer int limit and a NaN as 0; the largest float below 2^31
	// is kept as it is.
	font->add_char('C', 0, Rect2(3e9f, -3e9f, NAN, 2147483520.0f), Vector2(INFINITY, -INFINITY), 5);
	const PoolVector<int> limits = font->get("chars");
	std::vector<int> stored;
	for (int r = 0; r < limits.size() / 9; r++) {
		if (limits.read()[r * 9] == 'C') {
			stored.assign(&limits.read()[r * 9], &limits.read()[r * 9] + 9);
		}
	}
	EXPECT_EQ(stored, std::vector<int>({ 'C', 0, INT32_MAX, INT32_MIN, 0, 2147483520, INT32_MAX, INT32_MIN, 5 }));

	chars.resize(10);
	font->set("chars", chars);
	EXPECT_EQ(errors.last(), "Condition \"len % 9\" is true.");
	PoolVector<int> kernings;
	for (int v : { 2, 1, 3, 1, 2, -4, 1, 1 }) {
		kernings.push_back(v);
	}
	font->set("kernings", kernings);
	EXPECT_EQ(errors.last(), "Condition \"len % 3\" is true.");
	kernings.resize(6);
	font->set("kernings", kernings);
	// Listed by following character first: (2, 1) before (1, 2).
	const PoolVector<int> pairs = font->get("kernings");
	const std::vector<int> listed(pairs.read().ptr(), pairs.read().ptr() + pairs.size());
	EXPECT_EQ(listed, std::vector<int>({ 2, 1, 3, 1, 2, -4 }));
}

TEST_F(BitmapFontTest, TexturesSkipNonTexturesAndDrawingChecksThePage) {
	Ref<SizedTexture> t0 = texture(8, 8), t1 = texture(8, 8);
	Vector<Variant> pages;
	pages.push_back(t0);
	pages.push_back(Variant(3));
	pages.push_back(t1);
	font->set("textures", Variant(pages));
	EXPECT_EQ(errors.last(), "Condition \"!tex.is_valid()\" is true. Continuing.");
	ASSERT_EQ(font->get_texture_count(), 2);
	EXPECT_EQ(font->get_texture(1), t1); // moved down by one
	errors.clear();
	EXPECT_TRUE(font->get_texture(2).is_null());
	EXPECT_EQ(errors.count(), 1u);
	font->add_texture(Ref<Texture>());
	EXPECT_EQ(errors.last(), "Condition \"p_texture.is_null()\" is true.");

	font->set_ascent(6);
	font->add_char('a', 1, Rect2(2, 1, 4, 5), Vector2(1, 2), 7);
	font->add_char('b', 2, Rect2(0, 0, 4, 5), Vector2(), 3);
	font->add_char(' ', -1, Rect2(0, 0, 0, 0), Vector2(), 4);
	DrawProbe *p = probe(root());
	float advances[4] = {};
	p->body = [&](DrawProbe *self) {
		const RID ci = self->get_canvas_item();
		advances[0] = font->draw_char(ci, Point2(10, 20), 'a', 0, Color(1, 0, 0));
		advances[1] = font->draw_char(ci, Point2(10, 20), 'a', 0, Color(1, 0, 0), true);
		advances[2] = font->draw_char(ci, Point2(10, 20), ' ');
		advances[3] = font->draw_char(ci, Point2(10, 20), 'b');
	};
	p->update();
	errors.clear();
	frame();
	EXPECT_EQ(advances[0], 7);
	EXPECT_EQ(advances[1], 7); // the outline pass draws nothing but advances
	EXPECT_EQ(advances[2], 4);
	EXPECT_EQ(advances[3], 0);
	EXPECT_EQ(errors.last(), "Condition \"c->texture_idx < -1 || c->texture_idx >= textures.size()\" is true. Returned: 0");
	ASSERT_EQ(command_count(p), 1);
	const auto *r = command<RasterizerCanvas::Item::CommandRect>(p, 0);
	EXPECT_EQ(r->rect, Rect2(11, 16, 4, 5)); // (x + 1, 20 - ascent 6 + 2)
	EXPECT_EQ(r->source, Rect2(2, 1, 4, 5));
	EXPECT_EQ(r->texture, t1->rid);
}

// A run looks each page's texture up once, so every case where the page
// or the glyph changes inside a run is compared with the glyph-by-glyph
// path of the base font: the same commands, advance and count drawn, and
// the same measured width.
TEST_F(BitmapFontTest, ARunRecordsAndMeasuresWhatTheGlyphByGlyphPathDoes) {
	Ref<SizedTexture> t0 = texture(8, 8), t1 = texture(8, 8);
	font->add_texture(t0);
	font->add_texture(t1);
	font->set_ascent(6);
	font->add_char('a', 0, Rect2(0, 0, 4, 5), Vector2(1, 2), 7);
	font->add_char('b', 1, Rect2(4, 0, 3, 5), Vector2(), 5);
	font->add_char('c', 0, Rect2(2, 1, 2, 2), Vector2(0, 1), 3);
	font->add_char(' ', -1, Rect2(), Vector2(), 4); // advances, draws nothing
	font->add_char('x', 5, Rect2(0, 0, 3, 3), Vector2(), 6); // no such page
	font->add_kerning_pair('a', 'b', 2);
	Ref<BitmapFont> fallback;
	fallback.instance();
	fallback->add_texture(t1);
	fallback->add_char('z', 0, Rect2(1, 1, 5, 6), Vector2(), 6);
	font->set_fallback(fallback);

	struct Case {
		const char *what;
		String text;
		int count; // -1: the whole text
		int clip_w;
	};
	const Case cases[] = {
		{ "pages alternate", "abab", -1, -1 },
		{ "same page apart", "acbca", -1, -1 },
		{ "kerned into the next, also the one after the run", "aab", 2, -1 },
		{ "no image, then a page", "a b", -1, -1 },
		{ "fallback glyph between pages", "azb", -1, -1 },
		{ "unknown character", "a?b", -1, -1 },
		{ "a glyph on a page the font lacks", "axb", -1, -1 },
		{ "clipped at a glyph's own width", "abab", -1, 12 },
		{ "clipped at a fallback glyph", "az", -1, 10 },
		{ "clipped before the first", "ab", -1, 3 },
	};
	String long_text; // more glyphs in a row than one server call carries
	for (int i = 0; i < 150; i++) {
		long_text += (i % 3) ? "a" : "c";
	}
	const Case long_cases[] = {
		{ "a long run on one page", long_text, -1, -1 },
		{ "a long run clipped past the first call's glyphs", long_text, -1, 500 },
	};
	std::vector<Case> all(std::begin(cases), std::end(cases));
	all.insert(all.end(), std::begin(long_cases), std::end(long_cases));
	// Then again without kerning pairs (the run skips looking them up), the
	// pen between pixels.
	for (const Point2 pen : { Point2(10, 20), Point2(10.3, 20.7) }) {
		if (pen.x != 10) {
			font->add_kerning_pair('a', 'b', 0);
			font->set_ascent(6.1);
		}
		for (const Case &c : all) {
			const int count = c.count < 0 ? c.text.length() : c.count;
			DrawProbe *run = probe(root(), "run");
			DrawProbe *each = probe(root(), "each");
			float advance[2] = {};
			int drawn[2] = { -1, -1 };
			// The reports each path makes, as function and text.
			std::vector<std::string> reports[2];
			auto reports_since = [&](size_t p_from) {
				std::vector<std::string> out;
				for (size_t k = p_from; k < errors.count(); k++) {
					out.push_back(errors.errors[k].function + ": " + errors.errors[k].error);
				}
				return out;
			};
			run->body = [&](DrawProbe *self) {
				const size_t from = errors.count();
				advance[0] = font->draw_run(self->get_canvas_item(), pen, c.text.c_str(), count, Color(1, 0, 0), false, c.clip_w, &drawn[0]);
				reports[0] = reports_since(from);
			};
			each->body = [&](DrawProbe *self) {
				const size_t from = errors.count();
				advance[1] = font->Font::draw_run(self->get_canvas_item(), pen, c.text.c_str(), count, Color(1, 0, 0), false, c.clip_w, &drawn[1]);
				reports[1] = reports_since(from);
			};
			run->update();
			each->update();
			frame();
			EXPECT_EQ(font->get_string_size(c.text), font->Font::get_string_size(c.text)) << c.what;
			EXPECT_EQ(advance[0], advance[1]) << c.what;
			EXPECT_EQ(drawn[0], drawn[1]) << c.what;
			EXPECT_EQ(reports[0], reports[1]) << c.what;
			ASSERT_EQ(command_count(run), command_count(each)) << c.what;
			for (int i = 0; i < command_count(run); i++) {
				const auto *r = command<RasterizerCanvas::Item::CommandRect>(run, i);
				const auto *e = command<RasterizerCanvas::Item::CommandRect>(each, i);
				EXPECT_EQ(r->rect, e->rect) << c.what << " " << i;
				EXPECT_EQ(r->source, e->source) << c.what << " " << i;
				EXPECT_EQ(r->texture, e->texture) << c.what << " " << i;
				EXPECT_EQ(r->modulate, e->modulate) << c.what << " " << i;
				EXPECT_EQ(r->flags, e->flags) << c.what << " " << i;
			}
			memdelete(run);
			memdelete(each);
		}
	}
}

TEST_F(BitmapFontTest, OnlyTheDistanceFieldHintSignalsAChange) {
	FontChangeCounter counter;
	counter.watch(font.ptr());
	font->set_height(3);
	font->set_ascent(2);
	font->add_char('a', -1, Rect2());
	EXPECT_EQ(counter.count, 0);
	font->set_distance_field_hint(false); // also when unchanged
	font->set_distance_field_hint(true);
	EXPECT_EQ(counter.count, 2);
	EXPECT_TRUE(font->is_distance_field_hint());
}

} // namespace QV_TEST_UNIT
