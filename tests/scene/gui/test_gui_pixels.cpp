// Controls through the whole path to pixels (Xvfb + llvmpipe): a scroll
// container clips its content to its own rect, and scrolling moves the
// content under that clip.

#include "scene/gui/scroll_container.h"
#include "tests/scene/2d/pixels_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// 100 x 100 of red with a green band over its top ten rows.
class Painting : public Control {
	QVCLASS(Painting, Control);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_DRAW) {
			draw_rect(Rect2(0, 0, 100, 100), Color(1, 0, 0));
			draw_rect(Rect2(0, 0, 100, 10), Color(0, 1, 0));
		}
	}

public:
	Size2 get_minimum_size() const override { return Size2(100, 100); }
};

class GuiPixelsTest : public PixelsFixture {
protected:
	void SetUp() override {
		PixelsFixture::SetUp();
		if (!ClassDB::class_exists("Painting")) {
			ClassDB::register_class<Painting>();
		}
	}
};

const Pixel BLACK = { 0, 0, 0, 255 };
const Pixel RED = { 255, 0, 0, 255 };
const Pixel GREEN = { 0, 255, 0, 255 };

} // namespace

TEST_F(GuiPixelsTest, AScrollContainerClipsItsContentAndScrollsItUnderTheClip) {
	ScrollContainer *sc = memnew(ScrollContainer);
	sc->set_position(Vector2(8, 8));
	sc->set_size(Vector2(40, 32));
	root()->add_child(sc);
	sc->add_child(memnew(Painting));
	for (int i = 0; i < 3; i++) {
		frame();
	}
	render();
	EXPECT_TRUE(pixel_near(at(20, 12), GREEN)); // the band, at the container's top
	EXPECT_TRUE(pixel_near(at(20, 30), RED));
	EXPECT_TRUE(pixel_near(at(47, 39), RED)); // the last pixel inside
	EXPECT_TRUE(pixel_near(at(49, 20), BLACK)); // right of the clip
	EXPECT_TRUE(pixel_near(at(20, 41), BLACK)); // below it
	EXPECT_TRUE(pixel_near(at(4, 4), BLACK));
	sc->set_v_scroll(20);
	sc->set_h_scroll(5);
	for (int i = 0; i < 3; i++) {
		frame();
	}
	render();
	EXPECT_TRUE(pixel_near(at(20, 12), RED)); // the band scrolled away above
	EXPECT_TRUE(pixel_near(at(8, 8), RED));
	EXPECT_TRUE(pixel_near(at(20, 41), BLACK));
	EXPECT_TRUE(pixel_near(at(7, 20), BLACK)); // the content moved left, still clipped
}

} // namespace QV_TEST_UNIT
