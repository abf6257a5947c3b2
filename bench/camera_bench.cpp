// Camera projection: 10^6 world points brought to viewport pixels by a
// perspective camera's unproject_position (the node keeps its matrix while
// its settings, viewport size and transform stay), beside a glm loop that
// builds the same view-projection once and divides each point by w.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"
#include "scene/3d/camera.h"
#include "scene/main/viewport.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cstdint>
#include <vector>

namespace {

const int CAM_POINTS = 1000000;
const float CAM_W = 640, CAM_H = 360;

const std::vector<Vector3> &cam_points() {
	static std::vector<Vector3> points;
	if (points.empty()) {
		uint64_t s = 3;
		auto unit = [&s] {
			s = s * 6364136223846793005ULL + 1442695040888963407ULL;
			return float(s >> 40) / float(1 << 24);
		};
		for (int i = 0; i < CAM_POINTS; i++) {
			points.push_back(Vector3(unit() * 20 - 10, unit() * 20 - 10, -1 - unit() * 50));
		}
	}
	return points;
}

void BM_Camera_UnprojectPosition(benchmark::State &state) {
	const std::vector<Vector3> &points = cam_points();
	BenchScene scene;
	scene.tree->get_root()->set_size(Size2(CAM_W, CAM_H));
	Camera *camera = memnew(Camera);
	camera->set_perspective(70, 0.05f, 100);
	scene.tree->get_root()->add_child(camera);
	for (auto _ : state) {
		float sum = 0;
		for (const Vector3 &p : points) {
			const Point2 s = camera->unproject_position(p);
			sum += s.x + s.y;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * CAM_POINTS);
}
BENCHMARK(BM_Camera_UnprojectPosition)->Unit(benchmark::kMillisecond);

void BM_Glm_Project(benchmark::State &state) {
	const std::vector<Vector3> &points = cam_points();
	for (auto _ : state) {
		const glm::mat4 m = glm::perspective(glm::radians(70.0f), CAM_W / CAM_H, 0.05f, 100.0f);
		float sum = 0;
		for (const Vector3 &p : points) {
			const glm::vec4 c = m * glm::vec4(p.x, p.y, p.z, 1.0f);
			sum += (c.x / c.w * 0.5f + 0.5f) * CAM_W + (-c.y / c.w * 0.5f + 0.5f) * CAM_H;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * CAM_POINTS);
}
BENCHMARK(BM_Glm_Project)->Unit(benchmark::kMillisecond);

QV_BENCH_RATIO("BM_Camera_UnprojectPosition", "BM_Glm_Project");

} // namespace
