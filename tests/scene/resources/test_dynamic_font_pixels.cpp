// A line of DynamicFont text drawn by a canvas item through the GLES3
// driver (Xvfb + llvmpipe) and read back: every pixel inside a glyph's box
// (where the face's metrics put it) is that glyph's coverage, every pixel
// outside all boxes stays the background.

#include "scene/resources/dynamic_font.h"
#include "scene/resources/dynamic_font_face.h"
#include "tests/scene/2d/pixels_fixture.h"
#include "tests/scene/resources/font_files.h"

namespace QV_TEST_UNIT {

namespace {

class DynamicFontPixelsTest : public PixelsFixture {
protected:
	// The viewport's pixels after a frame, rows from the canvas's top.
	std::vector<Pixel> pixels() {
		render();
		std::vector<Pixel> px;
		for (int y = 0; y < SIZE && shot.is_valid(); y++) {
			for (int x = 0; x < SIZE; x++) {
				px.push_back(at(x, y));
			}
		}
		return px;
	}
};

} // namespace

TEST_F(DynamicFontPixelsTest, GlyphCoverageLandsInTheBoxesTheMetricsGive) {
	Ref<DynamicFontData> sans = font_data();
	Ref<DynamicFont> font;
	font.instance();
	font->set_font_data(sans);
	const Point2 pen(4, 40);
	const String text = "AWg";
	DrawProbe *p = probe(root());
	p->body = [&](DrawProbe *self) { self->draw_string(font, pen, text, Color(1, 1, 1)); };
	const std::vector<Pixel> px = pixels();
	ASSERT_EQ(px.size(), size_t(SIZE * SIZE));

	// The boxes from the same face the font drew with (shared by key).
	Ref<DynamicFontAtSize> face = sans->_get_dynamic_font_at_size(font_key(16));
	std::vector<int> expected(SIZE * SIZE, 0);
	float x = pen.x;
	for (int i = 0; i < text.length(); i++) {
		const auto found = face->_find_char_with_font(text[i], Vector<Ref<DynamicFontAtSize>>());
		ASSERT_TRUE(found.first && found.first->found);
		const DynamicFontAtSize::Character ch = *found.first;
		const DynamicFontPages::CharTexture &page = face->get_pages()[ch.texture_idx];
		const int left = int(x + ch.h_align), top = int(pen.y - face->get_ascent() + ch.v_align);
		for (int gy = 0; gy < int(ch.draw_size.height); gy++) {
			for (int gx = 0; gx < int(ch.draw_size.width); gx++) {
				const int src = ((int(ch.rect.position.y) + gy) * page.texture_side + int(ch.rect.position.x) + gx) * 2 + 1;
				expected[(top + gy) * SIZE + left + gx] = page.imgdata[src];
			}
		}
		x += ch.advance;
	}
	int lit = 0, wrong = 0;
	for (int i = 0; i < SIZE * SIZE; i++) {
		lit += expected[i] > 0;
		if (!pixel_near(px[i], { expected[i], expected[i], expected[i], 255 }, 3)) {
			if (wrong++ < 5) {
				ADD_FAILURE() << "pixel (" << i % SIZE << ", " << i / SIZE << "): " << px[i].r << " not " << expected[i];
			}
		}
	}
	EXPECT_GT(lit, 60);
	EXPECT_EQ(wrong, 0);
}

} // namespace QV_TEST_UNIT
