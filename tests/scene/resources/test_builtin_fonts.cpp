// The two built-in bitmap fonts: the fixed rows, coverage, metrics and
// advance limits their layouts rely on, the atlas (RGBA8 of its size,
// white glyphs shaped by alpha, every rectangle inside), and make_font's
// reading of a record (vertical offset before the horizontal one).

#include "drivers/png/image_loader_png.h"
#include "scene/resources/font_builtin.h"
#include "scene/resources/texture_image.h"
#include "tests/scene/scene_fixture.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// width, height, vertical offset, horizontal offset, advance
typedef std::array<int, 5> Row;

// Expected values for one font, set beside the pointers to its real tables so that both tests can
// loop over the fonts with the same checks.
struct BuiltinFont {
	const char *name;
	int height, ascent;
	// 191 records of eight ints: character code, atlas x and y, then the five values of a Row.
	const int *records;
	const unsigned char *png;
	Size2 atlas;
	// top and bottom bound the vertical extent of a drawn glyph. For lodpi, 0xC3 starts at -3 and
	// 0x6A ends at 0 + 14 = 14.
	int space, digit, min_advance, max_advance, top, bottom;
	// Keyed by character code. Codes absent here are held only to the general limits, not to exact
	// values.
	std::map<int, Row> rows;
};

const BuiltinFont FONTS[] = {
	{ "lodpi", 14, 11, _lodpi_font_charrects, _lodpi_font_img_data, Size2(128, 256), 4, 8, 3, 13, -3, 14,
			{
					{ 0x20, { 0, 0, 11, 0, 4 } },
					{ 0x21, { 2, 10, 1, 1, 4 } },
					{ 0x27, { 2, 4, 1, 1, 3 } },
					{ 0x2E, { 2, 2, 9, 1, 4 } },
					{ 0x30, { 6, 10, 1, 1, 8 } },
					{ 0x40, { 10, 11, 1, 1, 12 } },
					{ 0x41, { 11, 10, 1, -1, 9 } },
					{ 0x57, { 15, 10, 1, -1, 13 } },
					{ 0x5F, { 6, 1, 12, 0, 6 } },
					{ 0x67, { 7, 11, 3, 1, 7 } },
					{ 0x6A, { 4, 14, 0, -1, 4 } },
					{ 0x6D, { 11, 8, 3, 1, 13 } },
					{ 0x7C, { 2, 14, 0, 3, 7 } },
					{ 0xA0, { 0, 0, 11, 0, 4 } },
					{ 0xB8, { 3, 3, 11, 0, 3 } },
					{ 0xC3, { 11, 14, -3, -1, 9 } },
					{ 0xFF, { 9, 14, 0, -1, 7 } },
			} },
	{ "hidpi", 25, 19, _hidpi_font_charrects, _hidpi_font_img_data, Size2(256, 512), 6, 13, 5, 22, -4, 25,
			{
					{ 0x20, { 0, 0, 19, 0, 6 } },
					{ 0x21, { 3, 17, 2, 2, 6 } },
					{ 0x27, { 3, 6, 2, 1, 5 } },
					{ 0x2E, { 3, 3, 16, 2, 6 } },
					{ 0x30, { 11, 17, 2, 1, 13 } },
					{ 0x40, { 18, 19, 2, 1, 21 } },
					{ 0x41, { 16, 17, 2, -1, 15 } },
					{ 0x57, { 22, 17, 2, -1, 21 } },
					{ 0x5F, { 10, 2, 21, 0, 10 } },
					{ 0x67, { 13, 19, 6, 0, 13 } },
					{ 0x6A, { 6, 24, 1, -1, 6 } },
					{ 0x6D, { 18, 13, 6, 2, 22 } },
					{ 0x7C, { 2, 24, 1, 6, 13 } },
					{ 0xA0, { 0, 0, 19, 0, 6 } },
					{ 0xB8, { 5, 6, 19, 0, 5 } },
					{ 0xC3, { 16, 23, -4, -1, 15 } },
					{ 0xFF, { 14, 24, 1, -1, 12 } },
			} },
};

class BuiltinFontsTest : public SceneFixture {
protected:
	ImageLoaderPNG *png = nullptr; // installs the in-memory PNG decoder

	// The decoder has to exist before make() runs, since the atlas is handed over as PNG bytes.
	void SetUp() override {
		SceneFixture::SetUp();
		png = memnew(ImageLoaderPNG);
	}
	void TearDown() override {
		memdelete(png);
		SceneFixture::TearDown();
	}
	// Passes no kerning pairs, hence the empty "kernings" expected later. No argument carries
	// f.atlas, so the size check compares against what the font really produced.
	static Ref<BitmapFont> make(const BuiltinFont &p_f) {
		return make_font(p_f.height, p_f.ascent, 191, p_f.records, 0, nullptr, 0, 0, p_f.png);
	}
};

} // namespace

TEST_F(BuiltinFontsTest, TablesHoldTheFixedRowsCoverageAndLimits) {
	for (const BuiltinFont &f : FONTS) {
		SCOPED_TRACE(f.name);
		std::set<int> codes;
		// Start values far outside the advances in use, so the first record replaces both.
		int min_advance = 1 << 20, max_advance = -(1 << 20);
		for (int i = 0; i < 191; i++) {
			const int *r = &f.records[i * 8];
			codes.insert(r[0]);
			min_advance = std::min(min_advance, r[7]);
			max_advance = std::max(max_advance, r[7]);
			const auto fixed = f.rows.find(r[0]);
			if (fixed != f.rows.end()) {
				EXPECT_EQ(Row({ r[3], r[4], r[5], r[6], r[7] }), fixed->second) << r[0];
			}
			// Digits share one advance, so numbers keep their width whichever digits they show;
			// the string size check in the next test builds on this.
			if (r[0] >= '0' && r[0] <= '9') {
				EXPECT_EQ(r[7], f.digit) << r[0];
			}
			if (r[3] > 0) {
				EXPECT_GE(r[5], f.top) << r[0];
				EXPECT_LE(r[5] + r[4], f.bottom) << r[0];
				EXPECT_TRUE(Rect2(Point2(), f.atlas).encloses(Rect2(r[1], r[2], r[3], r[4]))) << r[0];
			} else {
				// Only the space and the no-break space may be empty. They have no pixels, so the
				// extent and atlas checks are skipped for them.
				EXPECT_TRUE(r[0] == 0x20 || r[0] == 0xA0) << r[0];
			}
		}
		// A set drops duplicates, so 191 entries mean 191 different codes. That matches 0x20 to
		// 0x7E (95) plus 0xA0 to 0xFF (96), with the control codes between them left out.
		EXPECT_EQ(codes.size(), 191u);
		EXPECT_EQ(*codes.begin(), 0x20);
		EXPECT_EQ(*codes.rbegin(), 0xFF);
		EXPECT_EQ(codes.count(0x7E), 1u);
		EXPECT_EQ(codes.count(0x7F), 0u);
		EXPECT_EQ(codes.count(0x9F), 0u);
		EXPECT_EQ(min_advance, f.min_advance);
		EXPECT_EQ(max_advance, f.max_advance);
	}
	// The OR is zero only if all three ints are zero.
	EXPECT_EQ(_lodpi_font_kerning_pairs[0] | _lodpi_font_kerning_pairs[1] | _lodpi_font_kerning_pairs[2], 0);
}

TEST_F(BuiltinFontsTest, MakeFontBuildsOnePageFontsOfTheGivenMetrics) {
	for (const BuiltinFont &f : FONTS) {
		SCOPED_TRACE(f.name);
		const Ref<BitmapFont> font = make(f);
		EXPECT_EQ(font->get_height(), f.height);
		EXPECT_EQ(font->get_ascent(), f.ascent);
		EXPECT_EQ(font->get_descent(), f.height - f.ascent);
		// With no kerning the width is just the sum of advances: 10 * 8 = 80 for lodpi, 130 for
		// hidpi.
		EXPECT_EQ(font->get_string_size("0123456789"), Size2(10 * f.digit, f.height));
		EXPECT_EQ(font->get_char_size(' ').width, f.space);
		EXPECT_EQ(font->get_char_size(0xA0).width, f.space);
		// Codes without a glyph, one in the gap and one past the end, measure as zero in both
		// directions.
		EXPECT_EQ(font->get_char_size(0x7F), Size2());
		EXPECT_EQ(font->get_char_size(0x100), Size2());
		EXPECT_EQ(PoolVector<int>(font->get("kernings")).size(), 0);

		// The stored form lists (horizontal, vertical): the record's fields 7 and 6.
		const PoolVector<int> chars = font->get("chars");
		ASSERT_EQ(chars.size(), 191 * 9);
		for (int i = 0; i < chars.size(); i += 9) {
			// 0xC3 suits this check because its offsets differ: lodpi must store -1 and then -3,
			// so swapped fields would show.
			if (chars[i] == 0xC3) {
				const Row &row = f.rows.at(0xC3);
				EXPECT_EQ(chars[i + 6], row[3]);
				EXPECT_EQ(chars[i + 7], row[2]);
			}
		}

		ASSERT_EQ(font->get_texture_count(), 1);
		const Ref<Texture> page = font->get_texture(0);
		EXPECT_EQ(page->get_flags(), uint32_t(Texture::FLAGS_DEFAULT));
		const Ref<Image> atlas = page->get_data();
		ASSERT_TRUE(atlas.is_valid());
		EXPECT_EQ(atlas->get_format(), Image::FORMAT_RGBA8);
		EXPECT_EQ(Size2(atlas->get_width(), atlas->get_height()), f.atlas);
		const PoolVector<uint8_t> px = atlas->get_data();
		int opaque = 0, partial = 0;
		// Four bytes a pixel, alpha last. Colour is checked only where alpha is not zero, and i /
		// 4 reports the pixel index.
		for (int i = 0; i < px.size(); i += 4) {
			if (px[i + 3]) {
				EXPECT_TRUE(px[i] == 255 && px[i + 1] == 255 && px[i + 2] == 255) << i / 4;
				opaque += px[i + 3] == 255;
				partial += px[i + 3] < 255;
			}
		}
		EXPECT_GT(opaque, 500); // shapes with anti-aliased edges
		EXPECT_GT(partial, 500);
	}
}

} // namespace QV_TEST_UNIT
