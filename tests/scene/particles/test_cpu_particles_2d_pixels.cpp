// CPUParticles2D drawn for real: its multimesh of textured quads, uploaded
// before drawing, lands where the particles are, tinted by their colour.

#include "scene/particles/cpu_particles_2d.h"
#include "tests/scene/2d/pixels_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using ParticlePixelsTest = PixelsFixture;

const Pixel BLACK = { 0, 0, 0, 255 };

// One still particle at (32, 32) with a white texture of the given size.
CPUParticles2D *still_particle(Node *p_parent, const Ref<Texture> &p_texture) {
	CPUParticles2D *n = memnew(CPUParticles2D);
	n->set_amount(1);
	n->set_gravity(Vector2());
	n->set_texture(p_texture);
	n->set_position(Vector2(32, 32));
	p_parent->add_child(n);
	return n;
}

} // namespace

TEST_F(ParticlePixelsTest, ParticleQuadTakesTheTextureSizeAndTheColour) {
	CPUParticles2D *n = still_particle(root(), texture(8, 8));
	n->set_color(Color(1, 0, 0));
	render();
	render(); // the buffer written in a frame is uploaded before the next draw
	EXPECT_TRUE(pixel_near(at(29, 29), Pixel{ 255, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(at(35, 35), Pixel{ 255, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(at(37, 32), BLACK));
	EXPECT_TRUE(pixel_near(at(32, 26), BLACK));

	n->set_color(Color(0, 1, 0));
	n->set_texture(texture(16, 4));
	render();
	render();
	EXPECT_TRUE(pixel_near(at(39, 32), Pixel{ 0, 255, 0, 255 }));
	EXPECT_TRUE(pixel_near(at(25, 33), Pixel{ 0, 255, 0, 255 }));
	EXPECT_TRUE(pixel_near(at(32, 35), BLACK));
	EXPECT_TRUE(pixel_near(at(41, 32), BLACK));
}

TEST_F(ParticlePixelsTest, MovingParticlesAndAHiddenNode) {
	CPUParticles2D *n = still_particle(root(), texture(4, 4));
	n->set_param(CPUParticles2D::PARAM_INITIAL_LINEAR_VELOCITY, 300);
	n->set_spread(0);
	n->set_fractional_delta(false);
	render();
	render();
	// Started, then moved right by 300 x the frame step for each update.
	PoolVector<CPUParticles2D::Particle> ps = n->get_particles();
	const int x = int(Math::round(32 + ps[0].transform[2].x));
	ASSERT_GT(x, 34);
	ASSERT_LT(x, 60);
	EXPECT_TRUE(pixel_near(at(x, 32), Pixel{ 255, 255, 255, 255 }));
	EXPECT_TRUE(pixel_near(at(32, 32), BLACK));
	n->hide();
	render();
	EXPECT_TRUE(pixel_near(at(x, 32), BLACK));
}

} // namespace QV_TEST_UNIT
