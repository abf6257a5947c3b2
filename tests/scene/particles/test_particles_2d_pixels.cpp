// Particles2D simulated and drawn on the GPU: a particles material's
// still particle becomes a quad of the texture's size at the node, in the
// material's colour, once the system has stepped.

#include "scene/particles/particles_2d.h"
#include "scene/resources/particles_material.h"
#include "servers/visual/shader_types.h"
#include "tests/scene/2d/pixels_fixture.h"

namespace QV_TEST_UNIT {

namespace {

} // namespace

class GPUParticlePixelsTest : public PixelsFixture {
protected:
	ShaderTypes *types = nullptr; // the process material's shader is compiled against it

	void SetUp() override {
		PixelsFixture::SetUp();
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
	}
	void TearDown() override {
		PixelsFixture::TearDown();
		if (types) {
			memdelete(types);
		}
	}
};

namespace {

const Pixel BLACK = { 0, 0, 0, 255 };

} // namespace

TEST_F(GPUParticlePixelsTest, AStillParticleIsItsTexturesQuadInTheMaterialsColour) {
	Ref<ParticlesMaterial> material;
	material.instance();
	material->set_gravity(Vector3());
	material->set_param(ParticlesMaterial::PARAM_INITIAL_LINEAR_VELOCITY, 0);
	material->set_color(Color(0, 1, 0));
	Particles2D *n = memnew(Particles2D);
	n->set_amount(1);
	n->set_process_material(material);
	n->set_texture(texture(8, 4));
	n->set_position(Vector2(32, 32));
	root()->add_child(n);
	// The first drawing asks for the first step, which the next frame runs.
	render();
	render();
	EXPECT_TRUE(pixel_near(at(28, 30), Pixel{ 0, 255, 0, 255 }));
	EXPECT_TRUE(pixel_near(at(35, 33), Pixel{ 0, 255, 0, 255 }));
	EXPECT_TRUE(pixel_near(at(37, 32), BLACK));
	EXPECT_TRUE(pixel_near(at(32, 35), BLACK));

}

} // namespace QV_TEST_UNIT
