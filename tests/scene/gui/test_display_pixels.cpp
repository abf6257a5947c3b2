// The display controls drawn for real (Xvfb + llvmpipe): a nine-patch's
// inner part stretched, tiled and tiled to fit on each axis, its centre
// left out; a texture progress bar in each fill mode, the radial ones
// included.

#include "scene/gui/nine_patch_rect.h"
#include "scene/gui/texture_progress.h"
#include "tests/scene/2d/pixels_fixture.h"

namespace QV_TEST_UNIT {

namespace {

const Pixel DISPLAY_BLACK = { 0, 0, 0, 255 };
const Pixel DISPLAY_RED = { 255, 0, 0, 255 };
const Pixel DISPLAY_GREEN = { 0, 255, 0, 255 };
const Pixel DISPLAY_BLUE = { 0, 0, 255, 255 };

class DisplayPixelsTest : public PixelsFixture {
protected:
	// 6 x 6: a blue border one texel wide round 4 x 4 inner texels, red
	// where column and row are both in the first half or both in the
	// second, green elsewhere; so copies of the inner part show as stripes.
	Ref<SizedTexture> patch() {
		std::vector<uint8_t> texels;
		for (int y = 0; y < 6; y++) {
			for (int x = 0; x < 6; x++) {
				const bool border = x == 0 || y == 0 || x == 5 || y == 5;
				const bool red = ((x - 1) < 2) == ((y - 1) < 2);
				texels.insert(texels.end(), { uint8_t(border || !red ? 0 : 255), uint8_t(!border && !red ? 255 : 0), uint8_t(border ? 255 : 0), 255 });
			}
		}
		return texture(6, 6, Color(), texels);
	}
	void settle() {
		for (int i = 0; i < 3; i++) {
			frame();
		}
		render();
	}
};

} // namespace

TEST_F(DisplayPixelsTest, ANinePatchStretchesTilesOrFitsItsInnerPartOnEachAxis) {
	using N = NinePatchRect;
	// 20 x 20: the inner part is 18 pixels long for 4 texels. Stretched,
	// a texel is 4.5 pixels; tiled, copies of 4 start at 1, 5, 9, 13, 17
	// (the last cut at 19); fitted, 5 copies of 3.6 pixels.
	const struct Case {
		int h, v;
		int along; // pixel index along the axis that is not stretched
		Pixel expected;
	} cases[] = {
		{ N::AXIS_STRETCH_MODE_STRETCH, N::AXIS_STRETCH_MODE_STRETCH, 4, DISPLAY_RED },
		{ N::AXIS_STRETCH_MODE_STRETCH, N::AXIS_STRETCH_MODE_STRETCH, 8, DISPLAY_RED },
		{ N::AXIS_STRETCH_MODE_STRETCH, N::AXIS_STRETCH_MODE_STRETCH, 18, DISPLAY_GREEN },
		{ N::AXIS_STRETCH_MODE_TILE, N::AXIS_STRETCH_MODE_STRETCH, 4, DISPLAY_GREEN },
		{ N::AXIS_STRETCH_MODE_TILE, N::AXIS_STRETCH_MODE_STRETCH, 8, DISPLAY_GREEN },
		{ N::AXIS_STRETCH_MODE_TILE, N::AXIS_STRETCH_MODE_STRETCH, 18, DISPLAY_RED },
		{ N::AXIS_STRETCH_MODE_TILE_FIT, N::AXIS_STRETCH_MODE_STRETCH, 4, DISPLAY_GREEN },
		{ N::AXIS_STRETCH_MODE_TILE_FIT, N::AXIS_STRETCH_MODE_STRETCH, 8, DISPLAY_RED },
		{ N::AXIS_STRETCH_MODE_TILE_FIT, N::AXIS_STRETCH_MODE_STRETCH, 18, DISPLAY_GREEN },
		{ N::AXIS_STRETCH_MODE_STRETCH, N::AXIS_STRETCH_MODE_TILE, 4, DISPLAY_GREEN },
		{ N::AXIS_STRETCH_MODE_STRETCH, N::AXIS_STRETCH_MODE_TILE, 18, DISPLAY_RED },
		{ N::AXIS_STRETCH_MODE_STRETCH, N::AXIS_STRETCH_MODE_TILE_FIT, 8, DISPLAY_RED },
		{ N::AXIS_STRETCH_MODE_STRETCH, N::AXIS_STRETCH_MODE_TILE_FIT, 4, DISPLAY_GREEN },
	};
	NinePatchRect *n = memnew(NinePatchRect);
	n->set_size(Size2(20, 20));
	root()->add_child(n);
	n->set_texture(patch());
	for (int m = 0; m < 4; m++) {
		n->set_patch_margin(Margin(m), 1);
	}
	for (const Case &c : cases) {
		n->set_h_axis_stretch_mode(NinePatchRect::AxisStretchMode(c.h));
		n->set_v_axis_stretch_mode(NinePatchRect::AxisStretchMode(c.v));
		settle();
		// Along x in the first inner rows, or along y in the first inner columns.
		const bool along_x = c.v == N::AXIS_STRETCH_MODE_STRETCH;
		const Pixel p = along_x ? at(c.along, 3) : at(3, c.along);
		EXPECT_TRUE(pixel_near(p, c.expected)) << "modes " << c.h << "/" << c.v << " at " << c.along;
		EXPECT_TRUE(pixel_near(at(0, 10), DISPLAY_BLUE)); // the border keeps its size
		EXPECT_TRUE(pixel_near(at(19, 10), DISPLAY_BLUE));
		EXPECT_TRUE(pixel_near(at(21, 10), DISPLAY_BLACK));
	}
	n->set_h_axis_stretch_mode(NinePatchRect::AXIS_STRETCH_MODE_STRETCH);
	n->set_v_axis_stretch_mode(NinePatchRect::AXIS_STRETCH_MODE_STRETCH);
	n->set_draw_center(false);
	settle();
	EXPECT_TRUE(pixel_near(at(10, 10), DISPLAY_BLACK));
	EXPECT_TRUE(pixel_near(at(10, 0), DISPLAY_BLUE));
	EXPECT_TRUE(pixel_near(at(0, 10), DISPLAY_BLUE));
}

TEST_F(DisplayPixelsTest, ATextureProgressRevealsItsTextureInEachFillMode) {
	using T = TextureProgress;
	// 40 x 40, green progress over a blue under texture; the centre is (20, 20).
	const struct Case {
		int mode;
		double value;
		std::vector<std::pair<Point2, Pixel>> probes;
	} cases[] = {
		{ T::FILL_LEFT_TO_RIGHT, 25, { { { 5, 20 }, DISPLAY_GREEN }, { { 15, 20 }, DISPLAY_BLUE } } },
		{ T::FILL_RIGHT_TO_LEFT, 25, { { { 35, 20 }, DISPLAY_GREEN }, { { 25, 20 }, DISPLAY_BLUE } } },
		{ T::FILL_TOP_TO_BOTTOM, 25, { { { 20, 5 }, DISPLAY_GREEN }, { { 20, 15 }, DISPLAY_BLUE } } },
		{ T::FILL_BOTTOM_TO_TOP, 25, { { { 20, 35 }, DISPLAY_GREEN }, { { 20, 25 }, DISPLAY_BLUE } } },
		{ T::FILL_BILINEAR_LEFT_AND_RIGHT, 50, { { { 20, 20 }, DISPLAY_GREEN }, { { 5, 20 }, DISPLAY_BLUE }, { { 35, 20 }, DISPLAY_BLUE } } },
		{ T::FILL_BILINEAR_TOP_AND_BOTTOM, 50, { { { 20, 20 }, DISPLAY_GREEN }, { { 20, 5 }, DISPLAY_BLUE }, { { 20, 35 }, DISPLAY_BLUE } } },
		{ T::FILL_CLOCKWISE, 25, { { { 30, 10 }, DISPLAY_GREEN }, { { 10, 10 }, DISPLAY_BLUE }, { { 30, 30 }, DISPLAY_BLUE } } },
		{ T::FILL_COUNTER_CLOCKWISE, 25, { { { 10, 10 }, DISPLAY_GREEN }, { { 30, 10 }, DISPLAY_BLUE } } },
		{ T::FILL_CLOCKWISE_AND_COUNTER_CLOCKWISE, 50, { { { 10, 10 }, DISPLAY_GREEN }, { { 30, 10 }, DISPLAY_GREEN }, { { 10, 30 }, DISPLAY_BLUE } } },
		// 0.6 of a turn reaches 216 degrees: (10, 35) lies at 214, (5, 25) at 252.
		{ T::FILL_CLOCKWISE, 60, { { { 30, 30 }, DISPLAY_GREEN }, { { 10, 35 }, DISPLAY_GREEN }, { { 5, 25 }, DISPLAY_BLUE }, { { 10, 10 }, DISPLAY_BLUE } } },
		{ T::FILL_CLOCKWISE, 0, { { { 30, 10 }, DISPLAY_BLUE } } },
		{ T::FILL_CLOCKWISE, 100, { { { 10, 10 }, DISPLAY_GREEN }, { { 30, 30 }, DISPLAY_GREEN } } },
	};
	TextureProgress *t = memnew(TextureProgress);
	root()->add_child(t);
	t->set_under_texture(texture(40, 40, Color(0, 0, 1)));
	t->set_progress_texture(texture(40, 40, Color(0, 1, 0)));
	for (const Case &c : cases) {
		t->set_fill_mode(c.mode);
		t->set_value(c.value);
		settle();
		for (const auto &probe : c.probes) {
			EXPECT_TRUE(pixel_near(at(int(probe.first.x), int(probe.first.y)), probe.second)) << "mode " << c.mode << " value " << c.value << " at " << probe.first.x << "," << probe.first.y;
		}
		EXPECT_TRUE(pixel_near(at(45, 20), DISPLAY_BLACK));
	}
	// A sweep from an angle that is not a number reveals nothing.
	t->set_fill_mode(T::FILL_CLOCKWISE);
	t->set_value(25);
	t->set_radial_initial_angle(NAN);
	settle();
	for (const Point2 &p : { Point2(30, 10), Point2(10, 10), Point2(30, 30), Point2(10, 30) }) {
		EXPECT_TRUE(pixel_near(at(int(p.x), int(p.y)), DISPLAY_BLUE)) << p.x << "," << p.y;
	}
}

} // namespace QV_TEST_UNIT
