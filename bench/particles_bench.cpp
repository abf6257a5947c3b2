// CPU particles: one frame of CPUParticles2D (the simulation step of every
// particle, then the 13-float instance records the server uploads) beside a
// plain structure-of-arrays loop over glm vectors doing the same work:
// gravity, a velocity-aligned or rotated scaled quad, colour packed into
// bytes, restart of expired particles from a random stream.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/main/viewport.h"
#include "scene/particles/cpu_particles_2d.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <cstring>
#include <vector>

namespace {

void BM_CPUParticles2D_Frame(benchmark::State &state) {
	const int count = int(state.range(0));
	BenchScene scene;
	CPUParticles2D *node = memnew(CPUParticles2D);
	node->set_amount(count);
	node->set_param(CPUParticles2D::PARAM_INITIAL_LINEAR_VELOCITY, 100);
	node->set_spread(180);
	scene.tree->get_root()->add_child(node);
	scene.tree->idle(1.0f / 60.0f); // the frame delta every update then reads
	for (int i = 0; i < 120; i++) {
		node->update_for_test(); // past the first cycle: every slot live
	}
	for (auto _ : state) {
		node->update_for_test();
	}
	benchmark::DoNotOptimize(node->get_particle_data().read().ptr());
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CPUParticles2D_Frame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

struct SoAParticles {
	std::vector<glm::vec2> position, velocity;
	std::vector<glm::vec4> color;
	std::vector<float> age, lifetime, rotation;
	std::vector<float> records;
	uint32_t rng = 12345;

	float uniform() {
		rng = rng * 1664525u + 1013904223u;
		return float(rng >> 8) * (1.0f / 16777216.0f);
	}
	void start(int i) {
		const float a = (uniform() * 2 - 1) * glm::pi<float>();
		velocity[i] = glm::vec2(std::cos(a), std::sin(a)) * 100.0f;
		position[i] = glm::vec2(0);
		age[i] = 0;
		rotation[i] = 0;
	}
	explicit SoAParticles(int n) :
			position(n), velocity(n), color(n, glm::vec4(1)), age(n), lifetime(n, 1.0f), rotation(n), records(size_t(n) * 13) {
		for (int i = 0; i < n; i++) {
			start(i);
			age[i] = float(i) / float(n);
		}
	}
	void frame(float dt) {
		const glm::vec2 gravity(0, 98);
		const int n = int(age.size());
		for (int i = 0; i < n; i++) {
			age[i] += dt;
			if (age[i] > lifetime[i]) {
				start(i);
			}
			velocity[i] += gravity * dt;
			position[i] += velocity[i] * dt;
		}
		for (int i = 0; i < n; i++) {
			float *r = &records[size_t(i) * 13];
			const float c = std::cos(rotation[i]), s = std::sin(rotation[i]);
			r[0] = c;
			r[1] = s;
			r[2] = 0;
			r[3] = position[i].x;
			r[4] = -s;
			r[5] = c;
			r[6] = 0;
			r[7] = position[i].y;
			const glm::vec4 col = glm::clamp(color[i] * 255.0f, 0.0f, 255.0f);
			const uint8_t bytes[4] = { uint8_t(col.r), uint8_t(col.g), uint8_t(col.b), uint8_t(col.a) };
			memcpy(&r[8], bytes, 4);
			r[9] = 0;
			r[10] = age[i];
			r[11] = 0;
			r[12] = 0;
		}
	}
};

void BM_GlmSoA_Frame(benchmark::State &state) {
	SoAParticles particles(int(state.range(0)));
	for (auto _ : state) {
		particles.frame(1.0f / 60.0f);
	}
	benchmark::DoNotOptimize(particles.records.data());
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GlmSoA_Frame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

QV_BENCH_RATIO("BM_CPUParticles2D_Frame", "BM_GlmSoA_Frame");

} // namespace
