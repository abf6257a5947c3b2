// Light2D drawn for real: a light's texture brightens, darkens or tints the
// items under it, and only inside the area the texture covers.

#include "scene/particles/light_2d.h"
#include "tests/scene/2d/pixels_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using LightPixelsTest = PixelsFixture;

} // namespace

TEST_F(LightPixelsTest, ModesChangeOnlyWhatTheTextureCovers) {
	rect_node(root(), Rect2(0, 0, 64, 64), Color(0.5, 0.5, 0.5));
	Light2D *l = memnew(Light2D);
	l->set_texture(texture(16, 16));
	l->set_position(Vector2(32, 32));
	root()->add_child(l);
	struct Case {
		Light2D::Mode mode;
		Color color;
		// Under the light, with the light's share = its colour x the item's:
		// added, subtracted, or replacing the item's colour.
		int inside_r, inside_g;
	} cases[] = {
		{ Light2D::MODE_ADD, Color(1, 1, 1), 255, 255 },
		{ Light2D::MODE_SUB, Color(0.25, 0.25, 0.25), 96, 96 },
		{ Light2D::MODE_MIX, Color(1, 0, 0), 128, 0 },
	};
	for (const Case &c : cases) {
		l->set_mode(c.mode);
		l->set_color(c.color);
		render();
		const Pixel in = at(32, 32);
		EXPECT_NEAR(in.r, c.inside_r, 3) << c.mode;
		EXPECT_NEAR(in.g, c.inside_g, 3) << c.mode;
		const Pixel out = at(32, 44);
		EXPECT_NEAR(out.r, 128, 2) << c.mode;
		EXPECT_NEAR(out.g, 128, 2) << c.mode;
	}
	l->set_enabled(false);
	render();
	EXPECT_NEAR(at(32, 32).r, 128, 2);
}

} // namespace QV_TEST_UNIT
