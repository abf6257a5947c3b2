// The canvas's distance-field mode: an item marked as a distance field
// takes its coverage from a narrow ramp of the texture's alpha around 0.5
// (its colour stays the modulate's), while an unmarked item beside it, in
// the same frame, still multiplies by the texel (the three items share
// their material, and would be drawn as one joined item with the first
// one's program if the mode did not keep them apart). Drawn with real GL
// and read back.

#include "tests/drivers/gles3/gl_test_context.h"

namespace QV_TEST_UNIT {

typedef RasterizerCanvas::Item Item;

class GLCanvasDistanceFieldTest : public GLDriverTest {};

TEST_F(GLCanvasDistanceFieldTest, MarkedItemsThresholdTheAlphaAndOthersMultiply) {
	// Six texels of white with alpha ramping across the edge value 0.5; the
	// ramp's ends (0.5 -/+ 1/32) lie between 110 and 145.
	const uint8_t alphas[] = { 0, 64, 110, 145, 200, 255 };
	std::vector<uint8_t> texels;
	for (uint8_t a : alphas) {
		texels.insert(texels.end(), { 255, 255, 255, a });
	}
	const RID texture = make_texture(6, 1, texels);
	const RID rt = begin_target(12, 6, Color(0, 0, 0, 1));
	// Rows 0-1: the distance field, red; rows 2-3: plain, green; rows 4-5:
	// a distance field again, blue. Each texel covers a 2 x 2 block.
	Item *field = new_item();
	add_rect(field, Rect2(0, 0, 12, 2), Color(1, 0, 0, 1), texture);
	field->global_rect_cache = Rect2(0, 0, 12, 2);
	field->distance_field = true;
	Item *plain = new_item();
	add_rect(plain, Rect2(0, 2, 12, 2), Color(0, 1, 0, 1), texture);
	plain->global_rect_cache = Rect2(0, 2, 12, 2);
	Item *field_again = new_item();
	add_rect(field_again, Rect2(0, 4, 12, 2), Color(0, 0, 1, 1), texture);
	field_again->global_rect_cache = Rect2(0, 4, 12, 2);
	field_again->distance_field = true;
	draw_items({ field, plain, field_again });
	const std::vector<Pixel> px = read_target(rt, 12, 6);
	storage->free(rt);
	storage->free(texture);

	const int field_red[] = { 0, 0, 0, 255, 255, 255 };
	for (int i = 0; i < 6; i++) {
		EXPECT_TRUE(pixel_near(px[12 + i * 2], { field_red[i], 0, 0, 255 })) << "texel " << i;
		EXPECT_TRUE(pixel_near(px[2 * 12 + i * 2], { 0, alphas[i], 0, 255 })) << "texel " << i;
		EXPECT_TRUE(pixel_near(px[5 * 12 + i * 2 + 1], { 0, 0, field_red[i], 255 })) << "texel " << i;
	}
}

} // namespace QV_TEST_UNIT
