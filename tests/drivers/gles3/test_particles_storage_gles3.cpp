// GPU particle systems of the GLES3 storage on llvmpipe: records read back
// after steps of the particles program (restarts, velocities from a
// process material and its values), the step count a frame's time gives,
// one-shot runs and sleep, the history pair and the bounds of the state.

#include "tests/drivers/gles3/gl_test_context.h"

#include "core/os/engine.h"
#include "servers/visual/shader_types.h"

#include <cmath>
#include <vector>

namespace QV_TEST_UNIT {

typedef RedoruRezize RR;
typedef RasterizerStorageGLES3::Particles GPUParticles;

namespace {

struct Record {
	float color[4];
	float velocity_active[4];
	float custom[4];
	float rows[3][4];
	Vector3 position() const { return Vector3(rows[0][3], rows[1][3], rows[2][3]); }
	bool active() const { return velocity_active[3] > 0.5f; }
};

std::vector<Record> read_records(RasterizerStorageGLES3 *p_storage, RID p_particles) {
	const GPUParticles *p = p_storage->particles_owner.get_or_null(p_particles);
	std::vector<Record> out(size_t(p->amount));
	GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, p->buffers[0]);
	GLLoader::gl.GetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(out.size() * sizeof(Record)), out.data());
	GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	return out;
}

// A process material that launches each restarting particle at its
// `speed` and paints it.
const char *const LAUNCH_SHADER = "shader_type particles;\n"
								  "uniform vec3 speed;\n"
								  "void vertex() {\n"
								  "\tif (RESTART) {\n"
								  "\t\tVELOCITY = speed;\n"
								  "\t\tCOLOR = vec4(0.5, 0.25, 1.0, 1.0);\n"
								  "\t}\n"
								  "}\n";

} // namespace

class GLParticlesStorageTest : public GLDriverTest {
protected:
	ShaderTypes *types = nullptr; // process materials are compiled against it

	void SetUp() override {
		GLDriverTest::SetUp();
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
	}
	void TearDown() override {
		GLDriverTest::TearDown();
		if (types) {
			memdelete(types);
		}
	}
	RID make_system(int p_amount, float p_lifetime) {
		const RID p = storage->particles_create();
		storage->particles_set_amount(p, p_amount);
		storage->particles_set_lifetime(p, p_lifetime);
		storage->particles_set_emitting(p, true);
		return p;
	}
	// One frame of p_delta seconds in which the system was requested.
	void step(RID p_particles, float p_delta) {
		storage->frame.delta = p_delta;
		storage->particles_request_process(p_particles);
		storage->update_particles();
	}
	GPUParticles *get(RID p_particles) { return storage->particles_owner.get_or_null(p_particles); }
};

TEST_F(GLParticlesStorageTest, TheDefaultProgramStartsEachParticleAsThePhasePassesIt) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID p = make_system(4, 1.0f);
	const struct {
		float delta;
		bool active[4];
		float phase;
		uint32_t cycle;
	} frames[] = {
		{ 0.3f, { true, true, false, false }, 0.3f, 0 },
		{ 0.3f, { true, true, true, false }, 0.6f, 0 },
		{ 0.3f, { true, true, true, true }, 0.9f, 0 },
		{ 0.3f, { true, true, true, true }, 0.2f, 1 },
	};
	for (size_t f = 0; f < sizeof(frames) / sizeof(frames[0]); f++) {
		SCOPED_TRACE(f);
		step(p, frames[f].delta);
		const std::vector<Record> records = read_records(storage, p);
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(records[i].active(), frames[f].active[i]) << "particle " << i;
			// Live particles sit at the origin with the identity basis; the others are zeroed.
			const float one = frames[f].active[i] ? 1.0f : 0.0f;
			for (int r = 0; r < 3; r++) {
				for (int c = 0; c < 4; c++) {
					EXPECT_EQ(records[i].rows[r][c], r == c ? one : 0.0f) << "particle " << i << " row " << r;
				}
			}
		}
		EXPECT_NEAR(get(p)->phase, frames[f].phase, 1e-5);
		EXPECT_EQ(get(p)->cycle, frames[f].cycle);
	}
	EXPECT_FALSE(get(p)->update_item.in_list());
	storage->free(p);
}

TEST_F(GLParticlesStorageTest, AProcessMaterialLaunchesParticlesThatMoveByTheirVelocity) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, LAUNCH_SHADER);
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	storage->material_set_param(material, "speed", Vector3(1, 2, 3));
	const Vector3 v(1, 2, 3);
	// Two particles restart at phases 0 and 0.5 of a 1 s cycle, both in a
	// first step of 0.75 s; a fractional step moves each for the part of
	// the step after its restart.
	const struct {
		bool fractional;
		float first_step[2];
	} cases[] = {
		{ false, { 0.75f, 0.75f } },
		{ true, { 0.75f, 0.25f } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.fractional);
		const RID p = make_system(2, 1.0f);
		storage->particles_set_process_material(p, material);
		storage->particles_set_fractional_delta(p, c.fractional);
		step(p, 0.75f);
		std::vector<Record> records = read_records(storage, p);
		for (int i = 0; i < 2; i++) {
			EXPECT_TRUE(records[i].active());
			const Vector3 want = v * c.first_step[i];
			EXPECT_NEAR(records[i].position().x, want.x, 1e-5);
			EXPECT_NEAR(records[i].position().y, want.y, 1e-5);
			EXPECT_NEAR(records[i].position().z, want.z, 1e-5);
			EXPECT_NEAR(records[i].velocity_active[1], 2.0f, 1e-6);
			EXPECT_FLOAT_EQ(records[i].color[1], 0.25f);
		}
		// A plain step of 0.1 s carries both on.
		step(p, 0.1f);
		records = read_records(storage, p);
		for (int i = 0; i < 2; i++) {
			EXPECT_NEAR(records[i].position().z, 3.0f * (c.first_step[i] + 0.1f), 1e-5);
		}
		storage->free(p);
	}

	// A changed value reaches the next step; the bounds wrap the particles
	// (taken back into the emitter's space when they live in the world).
	const RID p = make_system(1, 10.0f);
	storage->particles_set_process_material(p, material);
	storage->material_set_param(material, "speed", Vector3(0, 0, -4));
	storage->particles_set_use_local_coordinates(p, false);
	storage->particles_set_emission_transform(p, Transform(Basis(), Vector3(10, 0, 0)));
	step(p, 0.5f);
	EXPECT_NEAR(read_records(storage, p)[0].position().z, -2.0f, 1e-5);
	const AABB box = storage->particles_get_current_aabb(p);
	EXPECT_TRUE(box.position.is_equal_approx(Vector3(-10, 0, -2))) << String(Variant(box)).utf8().get_data();
	EXPECT_EQ(box.size, Vector3());
	storage->free(p);
	storage->free(material);
	storage->free(shader);
}

// A broken edit of a process shader keeps the particles on its last good
// code: a restart still paints them as that code does.
TEST_F(GLParticlesStorageTest, ABrokenEditKeepsTheLastGoodProcessCode) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, LAUNCH_SHADER);
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	const RID p = make_system(1, 0.5f);
	storage->particles_set_process_material(p, material);
	step(p, 0.75f);
	EXPECT_FLOAT_EQ(read_records(storage, p)[0].color[1], 0.25f);
	storage->shader_set_code(shader, "shader_type particles; void vertex() { COLOR = nope; }");
	storage->update_dirty_resources();
	errors->clear();
	step(p, 0.5f); // the particle restarts
	EXPECT_FLOAT_EQ(read_records(storage, p)[0].color[1], 0.25f);
	storage->free(p);
	storage->free(material);
	storage->free(shader);
}

// A system with no lifetime stands still, and starts as any other once it
// has one: its phase took no step over the zero lifetime.
TEST_F(GLParticlesStorageTest, ASystemWithoutLifetimeStandsStillUntilItHasOne) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID p = make_system(1, 0.0f);
	step(p, 0.1f);
	step(p, 0.1f);
	EXPECT_FALSE(read_records(storage, p)[0].active());
	storage->particles_set_lifetime(p, 1.0f);
	step(p, 0.5f);
	EXPECT_TRUE(read_records(storage, p)[0].active());
	EXPECT_FLOAT_EQ(get(p)->phase, 0.5f);
	storage->free(p);
}

TEST_F(GLParticlesStorageTest, AFramesTimeGivesTheStepsOfItsRate) {
	GL_TEST_REQUIRE_CONTEXT();
	Engine *own_engine = Engine::get_singleton() ? nullptr : memnew(Engine);
	// Steps are counted by the phase of a 100 s cycle.
	const struct {
		const char *name;
		int fixed_fps;
		float pre_process;
		float delta;
		float time_scale;
		float stepped; // seconds simulated
		float remainder;
	} cases[] = {
		{ "one step per frame", 0, 0, 0.25f, 1, 0.25f, 0 },
		{ "a fixed step with time left over", 30, 0, 0.05f, 1, 1.0f / 30, 0.05f - 1.0f / 30 },
		{ "a long frame counts as 0.1 s", 30, 0, 0.5f, 1, 2.0f / 30, 0.1f - 2.0f / 30 },
		// 6553 steps of 2^-16 s, each subtracted exactly.
		{ "a fast rate runs every step of a long frame", 65536, 0, 0.5f, 1, 6553.0f / 65536, 0.1f - 6553.0f / 65536 },
		{ "pre-process runs until its time is spent", 10, 0.1f, 0.05f, 1, 0.2f, 0.05f },
		{ "a stopped clock steps by nothing", 10, 0, 0.05f, 0, 0, 0.05f - 0.1f },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Engine::get_singleton()->set_time_scale(c.time_scale);
		const RID p = make_system(2, 100.0f);
		storage->particles_set_fixed_fps(p, c.fixed_fps);
		storage->particles_set_pre_process_time(p, c.pre_process);
		step(p, c.delta);
		EXPECT_NEAR(get(p)->phase, c.stepped / 100.0f, 1e-6);
		EXPECT_NEAR(get(p)->frame_remainder, c.remainder, 1e-6);
		storage->free(p);
	}
	Engine::get_singleton()->set_time_scale(1);
	if (own_engine) {
		memdelete(own_engine);
	}
}

TEST_F(GLParticlesStorageTest, TimesTooLongForTheirStepStillEndTheUpdate) {
	GL_TEST_REQUIRE_CONTEXT();
	// Each case either subtracts a step that no longer changes the time left
	// in single precision, where the update must return with the time left
	// dropped, or takes many steps, all of which run.
	const struct {
		const char *name;
		int fixed_fps;
		float pre_process;
		float remainder;
	} cases[] = {
		{ "an endless pre-process", 0, INFINITY, 0 },
		{ "a huge pre-process", 30, 1e9f, 0.05f - 1.0f / 30 },
		{ "a rate whose step vanishes", 2000000000, 0, 0 },
		// Fifty thousand steps in one frame, less than a step carried.
		{ "a rate far faster than the frames", 1000000, 0, 0 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const RID p = make_system(0, 1e9f);
		storage->particles_set_fixed_fps(p, c.fixed_fps);
		storage->particles_set_pre_process_time(p, c.pre_process);
		step(p, 0.05f);
		EXPECT_GT(get(p)->phase, 0.0f);
		EXPECT_NEAR(get(p)->frame_remainder, c.remainder, 1e-6);
		storage->free(p);
	}
}

// A pre-process of any length runs until its time is spent: past ten
// minutes too, with a lifetime far shorter than the time.
TEST_F(GLParticlesStorageTest, APreProcessPastTenMinutesRunsInFull) {
	GL_TEST_REQUIRE_CONTEXT();
	const float step_time = 1.0f / 10;
	int steps = 0;
	for (float left = 650.0f; left >= 0; left -= step_time) {
		steps++;
	}
	const RID p = make_system(1, 100.0f);
	storage->particles_set_fixed_fps(p, 10);
	storage->particles_set_pre_process_time(p, 650.0f);
	step(p, 0.05f); // less than a fixed step: the pre-process alone runs
	// 650.1 s of a 100 s cycle; stopped at 600 s it would be near 0.
	EXPECT_NEAR(get(p)->phase, std::fmod(steps * 0.1, 100.0) / 100.0, 2e-3) << steps;
	storage->free(p);
}

// A negative lifetime steps a finite phase backwards: a one-shot system
// ends its emission at its second step.
TEST_F(GLParticlesStorageTest, ANegativeLifetimeStepsAPhaseThatRunsBack) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID p = make_system(2, -1.0f);
	storage->particles_set_one_shot(p, true);
	step(p, 0.1f);
	EXPECT_TRUE(storage->particles_get_emitting(p));
	EXPECT_NEAR(get(p)->phase, -0.1f, 1e-6);
	step(p, 0.1f);
	EXPECT_FALSE(storage->particles_get_emitting(p));
	EXPECT_NEAR(get(p)->phase, -0.2f, 1e-6);
	storage->free(p);
}

// A negative pass count is refused by the resize, with its report, and the
// passes stay.
TEST_F(GLParticlesStorageTest, ANegativePassCountKeepsThePasses) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID p = storage->particles_create();
	storage->particles_set_draw_passes(p, 2);
	errors->clear();
	storage->particles_set_draw_passes(p, -1);
	EXPECT_TRUE(errors->has_from("resize", "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER")) << errors->last();
	EXPECT_EQ(storage->particles_get_draw_passes(p), 2);
	errors->clear();
	storage->free(p);
}

TEST_F(GLParticlesStorageTest, OneShotRunsEndAndIdleSystemsFallAsleep) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID p = make_system(2, 1.0f);
	storage->particles_set_one_shot(p, true);
	step(p, 0.9f);
	EXPECT_TRUE(storage->particles_get_emitting(p));
	step(p, 0.2f);
	EXPECT_NEAR(get(p)->phase, 0.1f, 1e-5);
	EXPECT_EQ(get(p)->cycle, 1u);
	EXPECT_FALSE(storage->particles_get_emitting(p));

	// Still simulated until 1.2 lifetimes have passed without emission.
	const float speed = 2.0f;
	storage->particles_set_speed_scale(p, speed);
	const bool asleep_after[] = { false, false, true };
	for (bool asleep : asleep_after) {
		step(p, 0.25f);
		EXPECT_EQ(storage->particles_is_inactive(p), asleep);
	}
	const float phase = get(p)->phase;
	step(p, 0.25f);
	EXPECT_EQ(get(p)->phase, phase);

	// Emitting again wakes the system with every particle restarted.
	storage->particles_set_emitting(p, true);
	step(p, 0.1f);
	EXPECT_FALSE(storage->particles_is_inactive(p));
	EXPECT_NEAR(get(p)->phase, 0.2f, 1e-5);
	EXPECT_EQ(get(p)->cycle, 0u);
	const std::vector<Record> records = read_records(storage, p);
	EXPECT_TRUE(records[0].active());
	EXPECT_FALSE(records[1].active());
	storage->free(p);
}

TEST_F(GLParticlesStorageTest, ViewDepthOrderKeepsTheStateBeforeEachUpdate) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID p = make_system(2, 1.0f);
	step(p, 0.1f);
	EXPECT_FALSE(get(p)->clear);
	storage->particles_set_draw_order(p, RR::PARTICLES_DRAW_ORDER_VIEW_DEPTH);
	ASSERT_TRUE(get(p)->histories_enabled);
	EXPECT_NE(get(p)->history_buffers[0], 0u);
	EXPECT_TRUE(get(p)->clear);
	EXPECT_FALSE(get(p)->history_valid[0]);
	// The clear keeps the phase: from 0.1 to 0.7 only particle 1 starts,
	// and particle 0 follows when the phase wraps.
	step(p, 0.6f);
	step(p, 0.4f);
	EXPECT_TRUE(get(p)->history_valid[0]);
	EXPECT_TRUE(get(p)->history_valid[1]);
	// History 0 is the newest state, history 1 the one before it.
	const std::vector<Record> now = read_records(storage, p);
	Record copies[2][2];
	for (int h = 0; h < 2; h++) {
		GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, get(p)->history_buffers[h]);
		GLLoader::gl.GetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(copies[h]), copies[h]);
	}
	GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	EXPECT_EQ(memcmp(copies[0], now.data(), sizeof(copies[0])), 0);
	EXPECT_TRUE(now[0].active());
	EXPECT_FALSE(copies[1][0].active());
	EXPECT_TRUE(copies[1][1].active());

	// The same order again changes nothing; another one drops the pair.
	get(p)->clear = false;
	storage->particles_set_draw_order(p, RR::PARTICLES_DRAW_ORDER_VIEW_DEPTH);
	EXPECT_FALSE(get(p)->clear);
	storage->particles_set_draw_order(p, RR::PARTICLES_DRAW_ORDER_LIFETIME);
	EXPECT_FALSE(get(p)->histories_enabled);
	EXPECT_EQ(get(p)->history_buffers[0], 0u);
	EXPECT_TRUE(get(p)->clear);
	storage->free(p);
}

TEST_F(GLParticlesStorageTest, BoundsGrowByTheLargestDrawPassMesh) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID p = storage->particles_create();
	EXPECT_EQ(storage->particles_get_current_aabb(p), AABB());
	const RID mesh = storage->mesh_create();
	PoolVector<uint8_t> vertices;
	vertices.resize(3 * 12);
	memset(vertices.write().ptr(), 0, 3 * 12);
	storage->mesh_add_surface(mesh, RR::ARRAY_FORMAT_VERTEX, RR::PRIMITIVE_TRIANGLES, vertices, 3, PoolVector<uint8_t>(), 0, AABB(Vector3(), Vector3(2, 1, 1)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	storage->particles_set_draw_passes(p, 3);
	storage->particles_set_draw_pass_mesh(p, 1, mesh);
	EXPECT_EQ(storage->particles_get_draw_passes(p), 3);
	EXPECT_EQ(storage->particles_get_draw_pass_mesh(p, 1), mesh);
	EXPECT_EQ(storage->particles_get_draw_pass_mesh(p, 0), RID());
	EXPECT_EQ(storage->particles_get_current_aabb(p), AABB(Vector3(-2, -2, -2), Vector3(4, 4, 4)));
	// The box handed out for culling is the custom one.
	EXPECT_EQ(storage->particles_get_aabb(p), AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8)));
	EXPECT_EQ(storage->get_base_type(p), RR::INSTANCE_PARTICLES);
	// A negative count holds no particles.
	storage->particles_set_amount(p, -5);
	EXPECT_EQ(get(p)->amount, 0);
	// An empty system's cycle still runs.
	storage->particles_set_emitting(p, true);
	step(p, 0.25f);
	EXPECT_NEAR(get(p)->phase, 0.25f, 1e-6);
	EXPECT_EQ(errors->count(), 0u);
	storage->free(mesh);
	storage->free(p);
}

TEST_F(GLParticlesStorageTest, UnknownSystemsAndPassesAreReported) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID none = storage->texture_create();
	const std::string cond = "Condition \"!particles\" is true.";
	storage->particles_set_amount(none, 3);
	EXPECT_EQ(errors->last(), cond);
	storage->particles_request_process(none);
	EXPECT_EQ(errors->last(), cond);
	EXPECT_FALSE(storage->particles_get_emitting(none));
	EXPECT_EQ(errors->last(), cond + " Returned: false");
	EXPECT_EQ(storage->particles_get_draw_passes(none), 0);
	EXPECT_EQ(errors->last(), cond + " Returned: 0");
	EXPECT_EQ(storage->particles_get_current_aabb(none), AABB());
	EXPECT_EQ(errors->last(), cond + " Returned: AABB()");
	EXPECT_EQ(storage->particles_get_draw_pass_mesh(none, 0), RID());
	EXPECT_EQ(errors->last(), cond + " Returned: RID()");
	const RID p = storage->particles_create();
	storage->particles_set_draw_pass_mesh(p, 0, none);
	EXPECT_NE(errors->last().find("p_pass"), std::string::npos);
	EXPECT_EQ(storage->particles_get_draw_pass_mesh(p, -1), RID());
	EXPECT_NE(errors->last().find("draw_passes.size()"), std::string::npos);
	// A count whose buffer would pass a 32-bit size is refused before any
	// bytes are made; the system keeps its count.
	storage->particles_set_amount(p, 4);
	errors->clear();
	storage->particles_set_amount(p, INT32_MAX / 96 + 1);
	ASSERT_EQ(errors->count(), 1u);
	EXPECT_EQ(errors->errors[0].message, "Too many particles for one buffer.");
	EXPECT_EQ(storage->particles_owner.get_or_null(p)->amount, 4);
	errors->clear();
	storage->free(p);
	storage->free(none);
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLParticlesStorageTest, ProcessSamplersWithoutATextureReadTheirHintsDefault) {
	GL_TEST_REQUIRE_CONTEXT();
	const struct {
		const char *hint;
		float color[3];
	} cases[] = {
		{ "", { 1, 1, 1 } },
		{ ": hint_black", { 0, 0, 0 } },
		{ ": hint_normal", { 128 / 255.0f, 128 / 255.0f, 1 } },
		{ ": hint_aniso", { 1, 128 / 255.0f, 0 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.hint);
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, String("shader_type particles; uniform sampler2D flow ") + c.hint + "; void vertex() { COLOR = texture(flow, vec2(0.5)); }");
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		const RID p = make_system(1, 1.0f);
		storage->particles_set_process_material(p, material);
		step(p, 0.1f);
		const Record r = read_records(storage, p)[0];
		for (int i = 0; i < 3; i++) {
			EXPECT_NEAR(r.color[i], c.color[i], 1e-3) << i;
		}
		storage->free(p);
		storage->free(material);
		storage->free(shader);
	}
}

// A sampler given a texture that has no storage yet reads GL's empty
// texture, whatever its hint; and being sampled so leaves the texture free
// to be allocated later as a cube map, whose faces then hold their data.
TEST_F(GLParticlesStorageTest, ProcessSamplersOfATextureWithoutStorageReadEmptyAndLeaveItsKindOpen) {
	GL_TEST_REQUIRE_CONTEXT();
	for (const char *hint : { "", ": hint_black" }) {
		SCOPED_TRACE(hint);
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, String("shader_type particles; uniform sampler2D flow ") + hint + "; void vertex() { COLOR = texture(flow, vec2(0.5)); }");
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		const RID texture = storage->texture_create();
		storage->material_set_param(material, "flow", texture);
		const RID p = make_system(1, 1.0f);
		storage->particles_set_process_material(p, material);
		step(p, 0.1f);
		const Record r = read_records(storage, p)[0];
		const float empty[4] = { 0, 0, 0, 1 };
		for (int i = 0; i < 4; i++) {
			EXPECT_NEAR(r.color[i], empty[i], 1e-3) << i;
		}

		storage->texture_allocate(texture, 2, 2, 1, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_CUBEMAP, 0);
		PoolVector<uint8_t> bytes;
		bytes.resize(2 * 2 * 4);
		for (int i = 0; i < bytes.size(); i++) {
			bytes.write()[i] = uint8_t(i % 4 == 0 ? 200 : i % 4 == 3 ? 255 : 0);
		}
		Ref<Image> face;
		face.instance();
		face->create(2, 2, false, Image::FORMAT_RGBA8, bytes);
		storage->texture_set_data(texture, face, 3);
		const Ref<Image> back = storage->texture_get_data(texture, 3);
		ASSERT_TRUE(back.is_valid());
		const PoolVector<uint8_t> got = back->get_data();
		ASSERT_EQ(got.size(), bytes.size());
		for (int i = 0; i < bytes.size(); i++) {
			EXPECT_EQ(got[i], bytes[i]) << i;
		}
		storage->free(p);
		storage->free(material);
		storage->free(texture);
		storage->free(shader);
	}
}

} // namespace QV_TEST_UNIT
