// 3D CPU particles: one frame of CPUParticles with 10,000 particles (the
// simulation step of every particle, then the 17-float instance records the
// multimesh takes: a 3 x 4 transform, colour packed into bytes, custom data)
// beside a plain structure-of-arrays loop over glm vectors doing the same
// work: gravity, a rotated and scaled basis, restart of expired particles
// from a random stream. Budget: 2 ms per frame.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/3d/cpu_particles.h"
#include "scene/main/viewport.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <cstring>
#include <vector>

namespace {

void BM_CPUParticles_Frame(benchmark::State &state) {
	const int count = int(state.range(0));
	BenchScene scene;
	CPUParticles *node = memnew(CPUParticles);
	node->set_amount(count);
	node->set_param(CPUParticles::PARAM_INITIAL_LINEAR_VELOCITY, 5);
	node->set_spread(180);
	scene.tree->get_root()->add_child(node);
	scene.tree->idle(1.0f / 60.0f); // the frame delta every update then reads
	for (int i = 0; i < 120; i++) {
		node->update_for_test(); // past the first cycle: every slot live
	}
	for (auto _ : state) {
		node->update_for_test();
	}
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CPUParticles_Frame)->Arg(10000)->Unit(benchmark::kMicrosecond);

struct SoAParticles3D {
	std::vector<glm::vec3> position, velocity;
	std::vector<glm::vec4> color, custom;
	std::vector<float> age, lifetime, angle, scale;
	std::vector<float> records;
	uint32_t rng = 12345;

	float uniform() {
		rng = rng * 1664525u + 1013904223u;
		return float(rng >> 8) * (1.0f / 16777216.0f);
	}
	void start(int i) {
		const float a = (uniform() * 2 - 1) * glm::pi<float>();
		const float b = (uniform() * 2 - 1) * glm::pi<float>();
		velocity[i] = glm::vec3(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)) * 5.0f;
		position[i] = glm::vec3(0);
		age[i] = 0;
		angle[i] = uniform();
		scale[i] = 1;
	}
	explicit SoAParticles3D(int n) :
			position(n), velocity(n), color(n, glm::vec4(1)), custom(n, glm::vec4(0)), age(n), lifetime(n, 1.0f), angle(n), scale(n, 1.0f), records(size_t(n) * 17) {
		for (int i = 0; i < n; i++) {
			start(i);
			age[i] = float(i) / float(n);
		}
	}
	void frame(float dt) {
		const glm::vec3 gravity(0, -9.8f, 0);
		const int n = int(age.size());
		for (int i = 0; i < n; i++) {
			age[i] += dt;
			if (age[i] > lifetime[i]) {
				start(i);
			}
			velocity[i] += gravity * dt;
			position[i] += velocity[i] * dt;
			custom[i].y = age[i] / lifetime[i];
		}
		for (int i = 0; i < n; i++) {
			float *r = &records[size_t(i) * 17];
			const float c = std::cos(angle[i]) * scale[i], s = std::sin(angle[i]) * scale[i];
			const float rows[3][4] = { { c, -s, 0, position[i].x }, { s, c, 0, position[i].y }, { 0, 0, scale[i], position[i].z } };
			memcpy(r, rows, sizeof(rows));
			const glm::vec4 col = glm::clamp(color[i] * 255.0f, 0.0f, 255.0f);
			const uint8_t bytes[4] = { uint8_t(col.r), uint8_t(col.g), uint8_t(col.b), uint8_t(col.a) };
			memcpy(&r[12], bytes, 4);
			memcpy(&r[13], &custom[i], sizeof(float) * 4);
		}
	}
};

void BM_GlmSoA3D_Frame(benchmark::State &state) {
	SoAParticles3D particles(int(state.range(0)));
	for (auto _ : state) {
		particles.frame(1.0f / 60.0f);
	}
	benchmark::DoNotOptimize(particles.records.data());
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GlmSoA3D_Frame)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

QV_BENCH_RATIO("BM_CPUParticles_Frame", "BM_GlmSoA3D_Frame");
