// GPU particles drawn by the GLES3 canvas: one quad of the texture's size
// per live particle, where and in the colour the particles program left
// it; lifetime order split in two draws; a sleeping system skipped.

#include "tests/drivers/gles3/gl_test_context.h"

#include "servers/visual/shader_types.h"

#include <cmath>
#include <vector>

namespace QV_TEST_UNIT {

typedef RedoruRezize RR;
typedef RasterizerCanvas::Item Item;

namespace {

// Each particle starts in a row at x = 8 + 16 i, y = 8, in red.
const char *const ROW_SHADER = "shader_type particles;\n"
							   "void vertex() {\n"
							   "\tif (RESTART) {\n"
							   "\t\tTRANSFORM[3].xy = vec2(8.0 + 16.0 * float(INDEX), 8.0);\n"
							   "\t\tCOLOR = vec4(1.0, 0.0, 0.0, 1.0);\n"
							   "\t}\n"
							   "}\n";

} // namespace

class GLCanvasParticlesTest : public GLDriverTest {
protected:
	ShaderTypes *types = nullptr;
	RID shader, material;

	void SetUp() override {
		GLDriverTest::SetUp();
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		if (storage) {
			shader = storage->shader_create();
			storage->shader_set_code(shader, ROW_SHADER);
			material = storage->material_create();
			storage->material_set_shader(material, shader);
		}
	}
	void TearDown() override {
		if (storage) {
			storage->free(material);
			storage->free(shader);
		}
		GLDriverTest::TearDown();
		if (types) {
			memdelete(types);
		}
	}
	// A system of p_amount particles, all started by one step of p_delta.
	RID started(int p_amount, float p_delta) {
		const RID p = storage->particles_create();
		storage->particles_set_amount(p, p_amount);
		storage->particles_set_lifetime(p, 1.0f);
		storage->particles_set_explosiveness_ratio(p, 1.0f);
		storage->particles_set_process_material(p, material);
		storage->particles_set_emitting(p, true);
		storage->frame.delta = p_delta;
		storage->particles_request_process(p);
		storage->update_particles();
		return p;
	}
	// Draws one item with the particles command; the draw calls it took.
	uint32_t draw(RID p_particles, RID p_texture) {
		Item *item = new_item();
		Item::CommandParticles *cmd = item->alloc_command<Item::CommandParticles>();
		cmd->particles = p_particles;
		cmd->texture = p_texture;
		const uint32_t before = storage->info.current_counts.draw_calls_2d;
		draw_items({ item });
		return storage->info.current_counts.draw_calls_2d - before;
	}
};

TEST_F(GLCanvasParticlesTest, EachParticleIsAQuadOfItsTextureWhereTheProgramPutIt) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID rt = begin_target(32, 16, Color(0, 0, 0, 1));
	const RID p = started(2, 0.1f);
	const RID white = make_texture(4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
	EXPECT_EQ(draw(p, white), 1u);
	const std::vector<Pixel> px = read_target(rt, 32, 16);
	const struct {
		int x, y;
		Pixel want;
	} probes[] = {
		{ 6, 6, { 255, 0, 0, 255 } }, { 9, 9, { 255, 0, 0, 255 } }, // 4x4 around (8, 8)
		{ 22, 6, { 255, 0, 0, 255 } }, { 25, 9, { 255, 0, 0, 255 } }, // and around (24, 8)
		{ 5, 8, { 0, 0, 0, 255 } }, { 10, 8, { 0, 0, 0, 255 } }, { 8, 10, { 0, 0, 0, 255 } },
		{ 16, 8, { 0, 0, 0, 255 } },
	};
	for (const auto &probe : probes) {
		EXPECT_TRUE(pixel_near(px[probe.y * 32 + probe.x], probe.want)) << probe.x << ", " << probe.y;
	}
	// Drawing asked the storage to step the system for the next frame.
	EXPECT_TRUE(storage->particles_owner.get_or_null(p)->update_item.in_list());
	storage->update_particles();

	// Particles in world space were placed by the emitter, so its transform
	// is taken back out of the item's: here they show 10 pixels to the left.
	storage->particles_set_use_local_coordinates(p, false);
	storage->particles_set_emission_transform(p, Transform(Basis(), Vector3(10, 0, 0)));
	const RID rt2 = begin_target(32, 16, Color(0, 0, 0, 1));
	draw(p, white);
	const std::vector<Pixel> shifted = read_target(rt2, 32, 16);
	EXPECT_TRUE(pixel_near(shifted[8 * 32 + 14], { 255, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(shifted[8 * 32 + 23], { 0, 0, 0, 255 }));
	storage->update_particles();
	storage->free(white);
	storage->free(p);
}

TEST_F(GLCanvasParticlesTest, LifetimeOrderDrawsTheOldestFirstInTwoRuns) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID rt = begin_target(32, 16, Color(0, 0, 0, 1));
	const struct {
		const char *name;
		RR::ParticlesDrawOrder order;
		float phase;
		uint32_t draws;
	} cases[] = {
		{ "index order", RR::PARTICLES_DRAW_ORDER_INDEX, 0.3f, 1 },
		{ "lifetime order at the cycle start", RR::PARTICLES_DRAW_ORDER_LIFETIME, 0.0f, 1 },
		{ "lifetime order within the cycle", RR::PARTICLES_DRAW_ORDER_LIFETIME, 0.3f, 2 },
		{ "lifetime order with a phase that is not a number", RR::PARTICLES_DRAW_ORDER_LIFETIME, NAN, 1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const RID p = started(4, 0.1f);
		storage->particles_set_draw_order(p, c.order);
		storage->particles_owner.get_or_null(p)->phase = c.phase;
		driver->set_current_render_target(rt);
		EXPECT_EQ(draw(p, RID()), c.draws);
		storage->free(p);
	}
	// A sleeping system is neither drawn nor stepped.
	const RID asleep = storage->particles_create();
	storage->particles_set_amount(asleep, 4);
	driver->set_current_render_target(rt);
	EXPECT_EQ(draw(asleep, RID()), 0u);
	EXPECT_FALSE(storage->particles_owner.get_or_null(asleep)->update_item.in_list());
	storage->free(asleep);
	// A system of no particles still counts its draw of none in index
	// order; lifetime order splits none into no draw.
	for (const RR::ParticlesDrawOrder order : { RR::PARTICLES_DRAW_ORDER_INDEX, RR::PARTICLES_DRAW_ORDER_LIFETIME }) {
		const RID none = started(0, 0.1f);
		storage->particles_set_draw_order(none, order);
		driver->set_current_render_target(rt);
		EXPECT_EQ(draw(none, RID()), order == RR::PARTICLES_DRAW_ORDER_INDEX ? 1u : 0u) << "order " << int(order);
		storage->free(none);
	}
}

} // namespace QV_TEST_UNIT
