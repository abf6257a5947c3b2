// Particles2D simulated and drawn on the GPU: a particles material's
// still particle becomes a quad of the texture's size at the node, in the
// material's colour, once the system has stepped.

#include "scene/particles/particles_2d.h"
#include "scene/resources/particles_material.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/shader_types.h"
#include "tests/scene/2d/pixels_fixture.h"
#include "tests/scene/particles/spread_cone_edges.h"

#include <vector>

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
		if (server) {
			// Every GL error of the steps and draws is reported at its call.
			RasterizerGLES3::enable_debug_output();
		}
	}
	// The velocities of p_amount particles launched at once by p_material,
	// read back from the records of their first step.
	std::vector<Vector3> launched_velocities(const Ref<ParticlesMaterial> &p_material, int p_amount) {
		RasterizerStorageGLES3 *storage = static_cast<RasterizerStorageGLES3 *>(RedoruRezizeGlobals::storage);
		Particles2D *n = memnew(Particles2D);
		n->set_amount(p_amount);
		n->set_lifetime(10);
		n->set_explosiveness_ratio(1);
		n->set_process_material(p_material);
		root()->add_child(n);
		frame();
		server->draw(false, 0.1f);
		const RasterizerStorageGLES3::Particles *p = storage->particles_owner.get_or_null(n->get_particles_rid());
		std::vector<float> records(size_t(p_amount) * 24);
		GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, p->buffers[0]);
		GLLoader::gl.GetBufferSubData(GL_ARRAY_BUFFER, 0, records.size() * sizeof(float), records.data());
		GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		memdelete(n);
		std::vector<Vector3> out;
		for (int i = 0; i < p_amount; i++) {
			const float *record = &records[size_t(i) * 24];
			if (record[7] == 1.0f) {
				out.push_back(Vector3(record[4], record[5], record[6]));
			}
		}
		return out;
	}
	void TearDown() override {
		for (const CapturedError &e : errors.errors) {
			EXPECT_EQ(e.error.find("GL ERROR"), std::string::npos) << e.error;
		}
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
	// Adding the particles to the canvas asks for a step, which runs as the
	// frame begins, before the canvas draws them.
	render();
	EXPECT_TRUE(pixel_near(at(28, 30), Pixel{ 0, 255, 0, 255 }));
	EXPECT_TRUE(pixel_near(at(35, 33), Pixel{ 0, 255, 0, 255 }));
	EXPECT_TRUE(pixel_near(at(37, 32), BLACK));
	EXPECT_TRUE(pixel_near(at(32, 35), BLACK));

}

// The material's launch speed moves the particle by speed x step in every
// step from the one it starts in; the quad follows on screen.
TEST_F(GPUParticlePixelsTest, ALaunchedParticleMovesByItsVelocityEachStep) {
	Ref<ParticlesMaterial> material;
	material.instance();
	material->set_gravity(Vector3());
	material->set_direction(Vector3(1, 0, 0));
	material->set_spread(0);
	material->set_param(ParticlesMaterial::PARAM_INITIAL_LINEAR_VELOCITY, 100);
	material->set_color(Color(1, 0, 0));
	Particles2D *n = memnew(Particles2D);
	n->set_amount(1);
	n->set_lifetime(10);
	n->set_fractional_delta(false);
	n->set_process_material(material);
	n->set_texture(texture(4, 4));
	n->set_position(Vector2(8, 32));
	root()->add_child(n);
	RasterizerStorageGLES3 *storage = static_cast<RasterizerStorageGLES3 *>(RedoruRezizeGlobals::storage);
	const float step = 0.1f;
	// Adding the particles to the canvas asked for the first step.
	frame();
	for (int steps = 1; steps <= 3; steps++) {
		server->draw(false, step);
		const RasterizerStorageGLES3::Particles *p = storage->particles_owner.get_or_null(n->get_particles_rid());
		float record[24] = {};
		GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, p->buffers[0]);
		GLLoader::gl.GetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(record), record);
		GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		EXPECT_NEAR(record[4], 100.0f, 1e-3) << steps; // velocity x
		EXPECT_NEAR(record[5], 0.0f, 1e-3) << steps;
		EXPECT_EQ(record[7], 1.0f) << steps; // active
		EXPECT_NEAR(record[15], 100.0f * step * steps, 1e-3) << steps; // origin x
		EXPECT_NEAR(record[19], 0.0f, 1e-3) << steps;
	}
	// Each frame steps before it draws: the quad shows the last step.
	shot = server->texture_get_data(server->viewport_get_texture(viewport));
	EXPECT_TRUE(pixel_near(at(8 + 30, 32), Pixel{ 255, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(at(8 + 30 + 3, 32), BLACK));
	EXPECT_TRUE(pixel_near(at(8, 32), BLACK));
}

// Without spread the material's shader launches a particle along the
// direction itself, whatever its tilt between the axes (read back from the
// particle records).
TEST_F(GPUParticlePixelsTest, WithoutSpreadParticlesLeaveAlongTheDirection) {
	const Vector3 directions[] = {
		Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1), Vector3(1, 1, 0),
		Vector3(0, 1, 1), Vector3(1, 1, 1), Vector3(-2, 1, 0.5f),
	};
	RasterizerStorageGLES3 *storage = static_cast<RasterizerStorageGLES3 *>(RedoruRezizeGlobals::storage);
	for (const Vector3 &d : directions) {
		Ref<ParticlesMaterial> material;
		material.instance();
		material->set_gravity(Vector3());
		material->set_direction(d);
		material->set_spread(0);
		material->set_param(ParticlesMaterial::PARAM_INITIAL_LINEAR_VELOCITY, 1);
		Particles2D *n = memnew(Particles2D);
		n->set_amount(1);
		n->set_lifetime(10);
		n->set_process_material(material);
		root()->add_child(n);
		frame();
		server->draw(false, 0.1f);
		const RasterizerStorageGLES3::Particles *p = storage->particles_owner.get_or_null(n->get_particles_rid());
		float record[24] = {};
		GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, p->buffers[0]);
		GLLoader::gl.GetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(record), record);
		GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		const Vector3 want = d.normalized();
		EXPECT_NEAR(record[4], want.x, 1e-4f) << String(d).utf8().get_data();
		EXPECT_NEAR(record[5], want.y, 1e-4f) << String(d).utf8().get_data();
		EXPECT_NEAR(record[6], want.z, 1e-4f) << String(d).utf8().get_data();
		memdelete(n);
	}
}

// The shader's cone has the CPU particles' vertical edges around the
// direction (the table and its shaping are in spread_cone_edges.h), read
// back from the records of 2000 particles launched at once.
TEST_F(GPUParticlePixelsTest, VerticalSpreadIsShapedAroundTheDirection) {
	const int amount = 2000;
	RasterizerStorageGLES3 *storage = static_cast<RasterizerStorageGLES3 *>(RedoruRezizeGlobals::storage);
	for (const SpreadConeEdges &c : SPREAD_CONE_EDGES) {
		SCOPED_TRACE(spread_cone_name(c));
		Ref<ParticlesMaterial> material;
		material.instance();
		material->set_gravity(Vector3());
		material->set_direction(c.direction);
		material->set_spread(c.spread);
		material->set_flatness(c.flatness);
		material->set_param(ParticlesMaterial::PARAM_INITIAL_LINEAR_VELOCITY, 1);
		Particles2D *n = memnew(Particles2D);
		n->set_amount(amount);
		n->set_lifetime(10);
		n->set_explosiveness_ratio(1);
		n->set_process_material(material);
		root()->add_child(n);
		frame();
		server->draw(false, 0.1f);
		const RasterizerStorageGLES3::Particles *p = storage->particles_owner.get_or_null(n->get_particles_rid());
		std::vector<float> records(size_t(amount) * 24);
		GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, p->buffers[0]);
		GLLoader::gl.GetBufferSubData(GL_ARRAY_BUFFER, 0, records.size() * sizeof(float), records.data());
		GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		float low = 90, high = -90;
		int active = 0;
		for (int i = 0; i < amount; i++) {
			const float *record = &records[size_t(i) * 24];
			if (record[7] != 1.0f) {
				continue;
			}
			active++;
			const float elevation = spread_cone_elevation(Vector3(record[4], record[5], record[6]));
			low = MIN(low, elevation);
			high = MAX(high, elevation);
		}
		EXPECT_EQ(active, amount);
		EXPECT_NEAR(low, c.low, SPREAD_CONE_TOLERANCE);
		EXPECT_NEAR(high, c.high, SPREAD_CONE_TOLERANCE);
		memdelete(n);
	}
}

// An upright direction's spread is shaped as any other elevation, as on
// the CPU: the share of 2000 particles within each 10 degrees of the
// vertical (the table and its shaping are in spread_cone_edges.h).
TEST_F(GPUParticlePixelsTest, AnUprightSpreadIsShapedAsAnyElevation) {
	for (const UprightSpread &c : UPRIGHT_SPREADS) {
		SCOPED_TRACE(upright_spread_name(c));
		Ref<ParticlesMaterial> material;
		material.instance();
		material->set_gravity(Vector3());
		material->set_direction(c.direction);
		material->set_spread(c.spread);
		material->set_param(ParticlesMaterial::PARAM_INITIAL_LINEAR_VELOCITY, 1);
		const std::vector<Vector3> velocities = launched_velocities(material, 2000);
		ASSERT_EQ(velocities.size(), 2000u);
		int within[6] = {};
		for (const Vector3 &v : velocities) {
			const float off = upright_spread_off_vertical(v);
			for (int k = 0; k < 6; k++) {
				within[k] += off < 10 * (k + 1) ? 1 : 0;
			}
		}
		for (int k = 0; k < 6; k++) {
			EXPECT_NEAR(within[k] / 2000.0f, c.within[k], UPRIGHT_SPREAD_TOLERANCE) << "within " << 10 * (k + 1);
		}
	}
}

} // namespace QV_TEST_UNIT
