// The scene tree's screen stretch sets the dynamic fonts' oversampling
// while font oversampling is on: window pixels per design pixel in the 2D
// mode, 1 in the others; the listed fonts then refresh and signal. With
// oversampling off the factor is left alone.

#include "scene/main/scene_tree.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/dynamic_font_face.h"
#include "tests/scene/resources/font_files.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/test_os.h"

namespace QV_TEST_UNIT {

namespace {

class FontOversamplingTest : public SceneFixture {
protected:
	TestOS *os() const { return static_cast<TestOS *>(OS::get_singleton()); }
	Size2 saved_window;

	void SetUp() override {
		SceneFixture::SetUp();
		saved_window = os()->window_size;
	}
	void TearDown() override {
		os()->window_size = saved_window;
		DynamicFontAtSize::font_oversampling = 1.0f;
		SceneFixture::TearDown();
	}
};

} // namespace

TEST_F(FontOversamplingTest, TwoDStretchSetsTheFactorAndFontsRefresh) {
	Ref<DynamicFont> font;
	font.instance();
	font->set_font_data(font_data());
	FontChangeCounter counter;
	counter.watch(font.ptr());
	os()->window_size = Size2(1280, 720);
	tree->idle(0.01f);

	struct Case {
		bool enabled;
		SceneTree::StretchMode mode;
		SceneTree::StretchAspect aspect;
		Size2 design;
		float factor;
		const char *warning; // null: none
	};
	const Case cases[] = {
		{ true, SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(640, 360), 2, nullptr },
		{ true, SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(1024, 600), 1228.0f / 1024, nullptr }, // bars beside: 1228 of the window's width shows
		{ true, SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_IGNORE, Size2(320, 180), 4, "Font oversampling only works with the resize modes 'Keep Width', 'Keep Height', and 'Expand'." },
		{ true, SceneTree::STRETCH_MODE_VIEWPORT, SceneTree::STRETCH_ASPECT_KEEP, Size2(640, 360), 1, "Font oversampling does not work in 'Viewport' stretch mode, only '2D'." },
		{ true, SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_EXPAND, Size2(320, 180), 4, nullptr },
		{ true, SceneTree::STRETCH_MODE_DISABLED, SceneTree::STRETCH_ASPECT_KEEP, Size2(640, 360), 1, nullptr },
		{ false, SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(640, 360), 1, nullptr }, // left at the last factor
	};
	for (const Case &c : cases) {
		tree->set_use_font_oversampling(c.enabled);
		const int before = counter.count;
		errors.clear();
		tree->set_screen_stretch(c.mode, c.aspect, c.design, 1);
		EXPECT_FLOAT_EQ(DynamicFontAtSize::font_oversampling, c.factor) << int(c.mode) << " " << c.design.x;
		EXPECT_EQ(counter.count, before + (c.enabled ? 1 : 0)) << int(c.mode) << " " << c.design.x;
		if (c.warning) {
			EXPECT_TRUE(errors.has(c.warning)) << c.warning;
		}
	}
	// The font measures in canvas pixels whatever the factor.
	tree->set_use_font_oversampling(true);
	tree->set_screen_stretch(SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(640, 360), 1);
	EXPECT_EQ(font->get_height(), 19);
	EXPECT_EQ(font->get_char_size('A').width, 11);
}

} // namespace QV_TEST_UNIT
