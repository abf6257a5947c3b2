// DynamicFontData, its sized faces and DynamicFont over DejaVu Sans through
// FreeType: the face cache (shared per key, failed faces kept, size 0
// refused), metrics and glyph placement (skyline packing, page sides,
// oversampling, how many pages a character set takes, the old pages freed
// by a refresh), failures of missing and broken files, page uploads held
// to one per frame, the font's spacings, outline pass and
// fallbacks (including the "fallback/<n>" properties), and the
// oversampling refresh.

#include "core/object/message_queue.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/dynamic_font_face.h"
#include "servers/visual/rasterizer.h"
#include "tests/scene/2d/canvas_2d_fixture.h"
#include "tests/scene/resources/font_files.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

using CommandRect = RasterizerCanvas::Item::CommandRect;

class DynamicFontTest : public Canvas2DFixture {
protected:
	Ref<DynamicFontData> sans = font_data();

	void TearDown() override {
		DynamicFontAtSize::font_oversampling = 1.0f;
		Canvas2DFixture::TearDown();
	}
	Ref<DynamicFont> font(const Ref<DynamicFontData> &p_data, int p_size = 16) {
		Ref<DynamicFont> f;
		f.instance();
		f->set_size(p_size);
		if (p_data.is_valid()) {
			f->set_font_data(p_data);
		}
		return f;
	}
	// The face's record of p_char, cached first.
	static DynamicFontAtSize::Character record(const Ref<DynamicFontAtSize> &p_face, CharType p_char) {
		p_face->_cache_char(p_char);
		const auto found = p_face->_find_char_with_font(p_char, Vector<Ref<DynamicFontAtSize>>());
		return found.first ? *found.first : DynamicFontAtSize::Character();
	}
	// Draws with p_body into a probe and returns it after the frame.
	DrawProbe *drawn(std::function<void(RID)> p_body) {
		DrawProbe *p = probe(root());
		p->body = [p_body](DrawProbe *self) { p_body(self->get_canvas_item()); };
		p->update();
		frame();
		return p;
	}
};

} // namespace

TEST_F(DynamicFontTest, DataSharesOneFacePerKeyAndKeepsFailedFaces) {
	Ref<DynamicFontAtSize> a = sans->_get_dynamic_font_at_size(font_key(16));
	ASSERT_TRUE(a.is_valid());
	EXPECT_EQ(sans->_get_dynamic_font_at_size(font_key(16)), a);
	EXPECT_NE(sans->_get_dynamic_font_at_size(font_key(16, 0, true)), a); // the filter bit alone makes a key

	// A font of the same settings uses the cached face (its glyph lands on
	// the face's page).
	Ref<DynamicFont> f = font(sans);
	f->get_char_size('A');
	EXPECT_EQ(a->get_pages().size(), 1);
	f->set_size(17);
	EXPECT_EQ(sans->_get_dynamic_font_at_size(font_key(16)), a);

	// Released, a size is built afresh.
	a.unref();
	f.unref();
	EXPECT_EQ(sans->_get_dynamic_font_at_size(font_key(16))->get_pages().size(), 0);

	errors.clear();
	EXPECT_TRUE(sans->_get_dynamic_font_at_size(font_key(0)).is_null());
	EXPECT_EQ(errors.count(), 1u);

	// A file that does not open: reported once, then the same failed face.
	Ref<DynamicFontData> missing = font_data("/nonexistent/none.ttf");
	errors.clear();
	Ref<DynamicFontAtSize> failed = missing->_get_dynamic_font_at_size(font_key(16));
	EXPECT_EQ(errors.last(), "Method failed. Returning: ERR_CANT_OPEN");
	EXPECT_EQ(errors.errors.back().message, ""); // the report prints that text, no other
	EXPECT_FALSE(failed->is_loaded());
	EXPECT_EQ(failed->get_ascent(), 1);
	EXPECT_EQ(failed->get_descent(), 1);
	errors.clear();
	EXPECT_EQ(missing->_get_dynamic_font_at_size(font_key(16)), failed);
	EXPECT_EQ(errors.count(), 0u);

	TempDir dir;
	dir.write("text.ttf", "not a font at all\n");
	font_data(dir.str("text.ttf"))->_get_dynamic_font_at_size(font_key(16));
	EXPECT_EQ(errors.last(), "Method failed. Returning: ERR_FILE_CANT_OPEN");
	EXPECT_EQ(errors.errors.back().message, "");
	font_data("")->_get_dynamic_font_at_size(font_key(16));
	EXPECT_EQ(errors.last(), "Method failed. Returning: ERR_UNCONFIGURED");

	ResourceFormatLoaderDynamicFont loader;
	EXPECT_EQ(loader.get_resource_type("a.TTF"), "DynamicFontData");
	EXPECT_EQ(loader.get_resource_type("a.otf"), "DynamicFontData");
	EXPECT_EQ(loader.get_resource_type("a.woff"), "");
	EXPECT_TRUE(loader.handles_type("DynamicFontData"));
	Error err = FAILED;
	const Ref<DynamicFontData> loaded = loader.load("/nonexistent/x.ttf", "", &err);
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(loaded->get_font_path(), "/nonexistent/x.ttf");
}

// Damage in a table FreeType does without is FreeType's to pass over: the
// face opens and draws as the whole file does.
TEST_F(DynamicFontTest, AFontWithADamagedTableItDoesWithoutStillDraws) {
	std::ifstream in(QV_DEJAVU_DIR "DejaVuSans.ttf", std::ios::binary);
	const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	ASSERT_GT(whole.size(), 12u);
	// The directory entry of p_tag: its offset and length fields.
	auto entry = [&](const std::string &p_bytes, const char *p_tag) -> size_t {
		const int tables = (uint8_t(p_bytes[4]) << 8) | uint8_t(p_bytes[5]);
		for (int i = 0; i < tables; i++) {
			if (p_bytes.compare(12 + 16 * i, 4, p_tag) == 0) {
				return 12 + 16 * i;
			}
		}
		return 0;
	};
	auto be32 = [](const std::string &p_bytes, size_t p_at) {
		return (uint32_t(uint8_t(p_bytes[p_at])) << 24) | (uint32_t(uint8_t(p_bytes[p_at + 1])) << 16) | (uint32_t(uint8_t(p_bytes[p_at + 2])) << 8) | uint32_t(uint8_t(p_bytes[p_at + 3]));
	};
	std::string long_post = whole;
	const size_t post = entry(long_post, "post");
	ASSERT_NE(post, 0u);
	long_post.replace(post + 12, 4, std::string("\x7f\xff\xff\x00", 4)); // its length runs past the end
	const size_t prep = entry(whole, "prep"); // the last table in the file
	ASSERT_NE(prep, 0u);
	const std::string cut_prep = whole.substr(0, be32(whole, prep + 8) + be32(whole, prep + 12) / 2);
	TempDir dir;
	dir.write("long_post.ttf", long_post);
	dir.write("cut_prep.ttf", cut_prep);
	for (const char *name : { "long_post.ttf", "cut_prep.ttf" }) {
		SCOPED_TRACE(name);
		errors.clear();
		Ref<DynamicFontAtSize> face = font_data(dir.str(name))->_get_dynamic_font_at_size(font_key(16));
		ASSERT_TRUE(face.is_valid());
		EXPECT_TRUE(face->is_loaded());
		EXPECT_EQ(face->get_ascent(), 15);
		const DynamicFontAtSize::Character a = record(face, 'A');
		EXPECT_TRUE(a.found);
		EXPECT_EQ(a.draw_size, Size2(11, 12));
		EXPECT_EQ(a.advance, 11);
		EXPECT_EQ(errors.count(), 0u);
	}
}

TEST_F(DynamicFontTest, FacePlacesGlyphsBySkylineOnPagesOfItsSize) {
	Ref<DynamicFontAtSize> face = sans->_get_dynamic_font_at_size(font_key(16));
	ASSERT_TRUE(face->is_loaded());
	EXPECT_EQ(face->get_ascent(), 15);
	EXPECT_EQ(face->get_descent(), 4);
	const DynamicFontAtSize::Character a = record(face, 'A');
	ASSERT_TRUE(a.found);
	EXPECT_EQ(a.texture_idx, 0);
	EXPECT_EQ(a.rect, Rect2(1, 1, 11, 12)); // a one-pixel margin
	EXPECT_EQ(a.draw_size, Size2(11, 12));
	EXPECT_EQ(a.v_align, 3); // 15 - 12
	EXPECT_EQ(a.h_align, 0);
	EXPECT_EQ(a.advance, 11);
	// 'g' (9 x 12) needs 11 columns: the leftmost run at height 0 starts
	// right after A's 13 columns.
	EXPECT_EQ(record(face, 'g').rect, Rect2(14, 1, 9, 12));
	EXPECT_EQ(face->get_pages()[0].texture_side, 256);
	const DynamicFontAtSize::Character space = record(face, ' ');
	EXPECT_TRUE(space.found);
	EXPECT_EQ(space.advance, 5);
	EXPECT_TRUE(record(face, 0xAC00).found); // Sans's U+FFFD stands in
	EXPECT_EQ(record(face, 0xAC00).advance, 16);

	const struct {
		int size;
		int side;
	} sides[] = { { 40, 512 }, { 80, 1024 }, { 600, 4096 } };
	for (const auto &s : sides) {
		Ref<DynamicFontAtSize> big = sans->_get_dynamic_font_at_size(font_key(s.size));
		record(big, '.');
		ASSERT_EQ(big->get_pages().size(), 1) << s.size;
		EXPECT_EQ(big->get_pages()[0].texture_side, s.side) << s.size;
	}
}

TEST_F(DynamicFontTest, OversamplingRasterisesFinerAtTheSameCanvasSize) {
	DynamicFontAtSize::font_oversampling = 2.0f;
	Ref<DynamicFontAtSize> face = sans->_get_dynamic_font_at_size(font_key(16));
	EXPECT_EQ(face->get_ascent(), 15); // 30 at 32 pixels, halved
	const DynamicFontAtSize::Character a = record(face, 'A');
	EXPECT_EQ(a.rect.size, Size2(22, 23));
	EXPECT_EQ(a.draw_size, Size2(11, 11.5f));
	EXPECT_EQ(a.advance, 11);
	EXPECT_EQ(face->get_pages()[0].texture_side, 256);

	DynamicFontAtSize::font_oversampling = 1.5f;
	Ref<DynamicFontAtSize> f13 = sans->_get_dynamic_font_at_size(font_key(13));
	EXPECT_EQ(f13->get_ascent(), 12); // 19 pixels (19.5 cut): ascender 18 / 1.5
	// A loaded face reloads at the new factor and drops its glyphs.
	face->update_oversampling();
	EXPECT_EQ(face->get_oversampling(), 1.5f);
	EXPECT_EQ(face->get_pages().size(), 0);
	EXPECT_EQ(record(face, 'A').rect.size, Size2(17, 18)); // 24 pixels
}

// The server textures that hold glyph pages: square LA8 textures of at
// least the smallest page side.
static int live_glyph_page_textures() {
	List<RedoruRezize::TextureInfo> infos;
	RedoruRezize::get_singleton()->texture_debug_usage(&infos);
	int count = 0;
	for (const List<RedoruRezize::TextureInfo>::Element *e = infos.front(); e; e = e->next()) {
		const RedoruRezize::TextureInfo &t = e->get();
		count += t.format == Image::FORMAT_LA8 && t.width == t.height && t.width >= 256;
	}
	return count;
}

TEST_F(DynamicFontTest, GlyphsSharePagesAndRefreshesFreeTheOldOnes) {
	// Printable ASCII and Latin-1: 190 characters, every one drawn.
	String text;
	for (CharType c = 0x21; c < 0x100; c++) {
		if (c < 0x7F || c > 0xA0) {
			text += c;
		}
	}
	// Pages of 8 x size x oversampling (at least 256) hold a few dozen
	// glyphs of the full size, more of the small ones.
	const struct {
		int size;
		float oversampling;
		int pages;
		int side;
	} cases[] = {
		{ 18, 1.0f, 1, 256 },
		{ 54, 1.0f, 2, 512 },
		{ 18, 4.0f / 3.0f, 1, 256 },
		{ 18, 1.5f, 2, 256 }, // 27 pixels: still a 256 page, too small for all
		{ 18, 2.0f, 1, 512 },
	};
	for (const auto &c : cases) {
		DynamicFontAtSize::font_oversampling = c.oversampling;
		Ref<DynamicFontAtSize> face = sans->_get_dynamic_font_at_size(font_key(c.size));
		for (int i = 0; i < text.length(); i++) {
			record(face, text[i]);
		}
		EXPECT_EQ(face->get_pages().size(), c.pages) << c.size << " x " << c.oversampling;
		EXPECT_EQ(face->get_pages()[0].texture_side, c.side) << c.size << " x " << c.oversampling;
	}

	// A font drawn again after each change of the factor (a window being
	// resized, say) holds the pages of the current factor only, on the
	// face and on the server.
	DynamicFontAtSize::font_oversampling = 1.0f;
	Ref<DynamicFont> f = font(sans, 18);
	const struct {
		float factor;
		int pages;
	} refreshes[] = { { 1.0f, 1 }, { 1.25f, 1 }, { 4.0f / 3.0f, 1 }, { 1.5f, 2 }, { 1.0f, 1 }, { 2.0f, 1 }, { 1.5f, 2 }, { 1.0f, 1 } };
	for (const auto &r : refreshes) {
		DynamicFontAtSize::font_oversampling = r.factor;
		DynamicFont::update_oversampling();
		drawn([&](RID ci) { f->draw(ci, Point2(0, 20), text); });
		server->draw(false);
		const int pages = sans->_get_dynamic_font_at_size(font_key(18))->get_pages().size(); // the font's own face
		EXPECT_EQ(pages, r.pages) << r.factor;
		EXPECT_EQ(live_glyph_page_textures(), pages) << r.factor;
	}
}

TEST_F(DynamicFontTest, EachNewGlyphUploadsItsPageAndOneBitGlyphsAreOpaque) {
	sans->set_antialiased(false);
	Ref<DynamicFontAtSize> face = sans->_get_dynamic_font_at_size(font_key(16));
	record(face, 'A');
	const DynamicFontPages::CharTexture &page = face->get_pages()[0];
	FontChangeCounter uploads;
	uploads.watch(page.texture.ptr());
	record(face, 'W');
	EXPECT_EQ(uploads.count, 1); // the whole page, at once
	EXPECT_FALSE(page.dirty);
	frame();
	server->draw(false);
	record(face, 'W');
	EXPECT_EQ(uploads.count, 1); // nothing new: nothing sent
	record(face, 'g');
	EXPECT_EQ(uploads.count, 2);
	const Ref<Image> sent = page.texture->get_data();
	ASSERT_TRUE(sent.is_valid());
	EXPECT_EQ(sent->get_format(), Image::FORMAT_LA8);
	EXPECT_EQ(sent->get_width(), 256);
	const PoolVector<uint8_t> pixels = sent->get_data();
	ASSERT_EQ(pixels.size(), 256 * 256 * 2);
	int covered = 0;
	for (int i = 0; i < pixels.size(); i += 2) {
		const uint8_t alpha = pixels[i + 1];
		EXPECT_TRUE(alpha == 0 || alpha == 255) << i;
		covered += alpha == 255;
		if (alpha) {
			EXPECT_EQ(pixels[i], 255);
		}
	}
	EXPECT_GT(covered, 40);
	// The margins stay empty: the row above A.
	for (int x = 0; x < 13; x++) {
		EXPECT_EQ(pixels[x * 2 + 1], 0) << x;
	}
}

TEST_F(DynamicFontTest, FontMetricsSpacingsAndDrawing) {
	Ref<DynamicFont> none;
	none.instance();
	EXPECT_EQ(none->get_height(), 1);
	EXPECT_EQ(none->get_char_size('A'), Size2(1, 1));
	float advance = -1;
	drawn([&](RID ci) { advance = none->draw_char(ci, Point2(), 'A'); });
	EXPECT_EQ(advance, 0);

	Ref<DynamicFont> f = font(sans);
	EXPECT_EQ(f->get_height(), 19);
	EXPECT_EQ(f->get_ascent(), 15);
	FontChangeCounter counter;
	counter.watch(f.ptr());
	f->set_spacing(DynamicFont::SPACING_TOP, 1);
	f->set_spacing(DynamicFont::SPACING_BOTTOM, 2);
	f->set_spacing(DynamicFont::SPACING_CHAR, 2);
	f->set_spacing(DynamicFont::SPACING_SPACE, 3);
	f->set_spacing(7, 3); // stores nothing, still signals
	EXPECT_EQ(counter.count, 5);
	EXPECT_EQ(f->get_spacing(7), 0);
	EXPECT_EQ(f->get_height(), 22);
	EXPECT_EQ(f->get_ascent(), 16);
	EXPECT_EQ(f->get_descent(), 6);
	const struct {
		CharType chr, next;
		Size2 size;
	} sizes[] = {
		{ ' ', 0, Size2(10, 19) }, // 5 + char 2 + space 3
		{ 'A', 0, Size2(11, 19) }, // the last character gets no char spacing
		{ 'A', 'V', Size2(13, 19) }, // no kerning, the char spacing
	};
	for (const auto &s : sizes) {
		EXPECT_EQ(f->get_char_size(s.chr, s.next), s.size) << char(s.chr);
	}

	float advances[2] = {};
	DrawProbe *p = drawn([&](RID ci) {
		advances[0] = f->draw_char(ci, Point2(10, 20), 'A', 0, Color(1, 0, 0));
		advances[1] = f->draw_char(ci, Point2(30, 20), 'A', 0, Color(1, 0, 0), true);
	});
	EXPECT_EQ(advances[0], 13); // drawing always adds the char spacing
	EXPECT_EQ(advances[1], 13); // an outline pass without outline only advances
	ASSERT_EQ(command_count(p), 1);
	const CommandRect *r = command<CommandRect>(p, 0);
	EXPECT_EQ(r->rect, Rect2(10, 8, 11, 12)); // the face's ascent, not the spaced one
	EXPECT_EQ(r->source, Rect2(3, 1, 11, 12)); // after the space's empty box, cached first
	EXPECT_EQ(r->modulate, Color(1, 0, 0));

	// Size 0 is refused, the faces stay.
	errors.clear();
	f->set_size(0);
	EXPECT_EQ(errors.last(), "Condition \"cache_id.size < 1\" is true.");
	EXPECT_EQ(f->get_size(), 0);
	EXPECT_EQ(f->get_height(), 22);

	Ref<DynamicFont> broken = font(font_data("/nonexistent/none.ttf"));
	broken->set_spacing(DynamicFont::SPACING_CHAR, 2);
	broken->set_spacing(DynamicFont::SPACING_TOP, 1);
	EXPECT_EQ(broken->get_height(), 3);
	EXPECT_EQ(broken->get_char_size('A', 'B'), Size2(3, 1));
	p = drawn([&](RID ci) { advance = broken->draw_char(ci, Point2(), 'A'); });
	EXPECT_EQ(advance, 2);
	EXPECT_EQ(command_count(p), 0);
}

TEST_F(DynamicFontTest, OutlinesAreStrokedAndTintedByTheOutlineColour) {
	Ref<DynamicFont> f = font(sans);
	errors.clear();
	f->set_outline_size(256);
	EXPECT_EQ(errors.last(), "Condition \"p_size < 0 || p_size > (255)\" is true.");
	EXPECT_FALSE(f->has_outline());
	f->set_outline_size(2);
	f->set_outline_color(Color(0, 0, 0, 1));
	ASSERT_TRUE(f->has_outline());
	DrawProbe *p = drawn([&](RID ci) { f->draw(ci, Point2(0, 20), "A", Color(1, 0, 0, 0.5f), -1, Color(1, 0, 0, 0.5f)); });
	ASSERT_EQ(command_count(p), 2);
	const CommandRect *outline = command<CommandRect>(p, 0);
	const CommandRect *body = command<CommandRect>(p, 1);
	EXPECT_EQ(outline->modulate, Color(0, 0, 0, 0.5f));
	EXPECT_EQ(body->modulate, Color(1, 0, 0, 0.5f));
	// The stroke reaches two pixels past the body on every side.
	EXPECT_EQ(body->rect, Rect2(0, 8, 11, 12));
	EXPECT_EQ(outline->rect, Rect2(-2, 6, 15, 16));
	EXPECT_NE(outline->texture, body->texture); // the outline face has pages of its own

	f->set_outline_size(0);
	EXPECT_FALSE(f->has_outline());
}

TEST_F(DynamicFontTest, FallbacksAnswerMissingCharactersWithTheirOwnFaces) {
	Ref<DynamicFontData> mono = font_data(QV_DEJAVU_DIR "DejaVuSansMono.ttf");
	Ref<DynamicFontData> missing = font_data("/nonexistent/none.ttf");
	Ref<DynamicFont> f = font(sans);
	f->add_fallback(missing); // not loaded: skipped
	f->add_fallback(mono);
	EXPECT_EQ(f->get_fallback_count(), 2);
	// U+2312 from Mono's page, placed by Mono's ascent, measured with Sans's height.
	EXPECT_EQ(f->get_char_size(0x2312), Size2(10, 19));
	DrawProbe *p = drawn([&](RID ci) { f->draw_char(ci, Point2(0, 20), 0x2312); });
	ASSERT_EQ(command_count(p), 1);
	EXPECT_EQ(command<CommandRect>(p, 0)->rect, Rect2(0, 12, 10, 5)); // 20 - 15 + (15 - 8)
	EXPECT_EQ(f->get_char_size(0xAC00).width, 16); // nobody has it: Sans's U+FFFD
	EXPECT_NE(f->get_available_chars().find(String::chr(0x2312)), -1);

	// The properties: one past the last reads empty and appends.
	List<PropertyInfo> props;
	f->get_property_list(&props);
	std::vector<String> names;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		names.push_back(e->get().name);
	}
	const auto data_at = std::find(names.begin(), names.end(), String("font_data"));
	ASSERT_LT(data_at + 3, names.end());
	EXPECT_EQ(std::vector<String>(data_at + 1, data_at + 4), std::vector<String>({ "fallback/0", "fallback/1", "fallback/2" }));
	EXPECT_EQ(std::count(names.begin(), names.end(), String("fallback/3")), 0);
	bool valid = false;
	EXPECT_TRUE(Ref<DynamicFontData>(f->get("fallback/2", &valid)).is_null());
	EXPECT_TRUE(valid);
	f->set("fallback/0", Variant(), &valid); // none removes
	EXPECT_TRUE(valid);
	EXPECT_EQ(f->get_fallback(0), mono);
	f->set("fallback/5", mono, &valid);
	EXPECT_FALSE(valid);
	f->set("fallback/1", mono, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(f->get_fallback_count(), 2);

	// Clearing the font data forgets the fallbacks; fallbacks added before
	// the data go with the next rebuild.
	f->set_font_data(Ref<DynamicFontData>());
	EXPECT_EQ(f->get_fallback_count(), 0);
	f->add_fallback(mono);
	f->set_size(20);
	EXPECT_EQ(f->get_fallback_count(), 0);
	f->set_font_data(sans);
	f->add_fallback(mono);
	f->set_size(21);
	EXPECT_EQ(f->get_fallback_count(), 1);

	errors.clear();
	f->add_fallback(Ref<DynamicFontData>());
	EXPECT_EQ(errors.last(), "Condition \"p_data.is_null()\" is true.");
	f->remove_fallback(3);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_TRUE(f->get_fallback(3).is_null());
}

TEST_F(DynamicFontTest, OversamplingRefreshSignalsFontsWithData) {
	Ref<DynamicFont> with = font(sans);
	Ref<DynamicFont> without;
	without.instance();
	FontChangeCounter a, b;
	a.watch(with.ptr());
	b.watch(without.ptr());
	DynamicFontAtSize::font_oversampling = 1.5f;
	DynamicFont::update_oversampling();
	EXPECT_EQ(a.count, 1);
	EXPECT_EQ(b.count, 0);
	EXPECT_EQ(with->get_ascent(), float(1472 / 64.0 / 1.5)); // 24 pixels
	DynamicFont::update_oversampling(); // same factor: signals only
	EXPECT_EQ(a.count, 2);
}

// A new page whose pixels the allocator refuses (4096 a side, 32 MiB) is no
// place for the glyph, reported by the glyph search that asked for it.
TEST(DynamicFontPagesCapped, APageTheAllocatorRefusesIsNoPlace) {
	if (!in_allocation_capped_child("DynamicFontPagesCapped.APageTheAllocatorRefusesIsNoPlace", 8)) {
		return;
	}
	DynamicFontPages pages;
	ErrorCapture errors(true);
	EXPECT_EQ(pages.find_place(Image::FORMAT_LA8, 10, 10, 4096, 0).index, -1);
	EXPECT_EQ(pages.size(), 0);
	const std::string shorter = "The new glyph page's buffer is smaller than its side squared times its bytes per pixel.";
	const auto report = std::find_if(errors.errors.begin(), errors.errors.end(), [&](const CapturedError &e) { return e.message == shorter; });
	ASSERT_NE(report, errors.errors.end());
	EXPECT_EQ(report->function, "_find_texture_pos_for_glyph");
	end_allocation_capped_body();
}

} // namespace QV_TEST_UNIT
