// The 3D scene server's view of a scenario beside a flat scan of the same
// boxes, on scenes of 10,000 and 100,000 mesh instances (boxes 0.5 to 2.5
// on a side, the world grown with the count so the density stays the
// same), for 16 camera poses (70 degrees, far plane 150):
//  - the server: render_camera through the working server over the
//    recording driver (octree cull, the walk that sorts what it found and
//    sets each kept instance's depth, the hand-over to the renderer);
//  - the limit: every instance's box tested against the same frustum with
//    the cull's own test (the planes, then the frustum's corner extents)
//    in one pass over a flat array, the kept ones written out with their
//    depth.
// The "found" counters let the rows be checked against each other.

#include "core/config/project_settings.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "servers/visual/redoru_rezize_scene.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct SceneLcg {
	uint64_t state;
	explicit SceneLcg(uint64_t p_seed) :
			state(p_seed) {}
	float unit() {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		return (float)(state >> 40) / (float)(1 << 24);
	}
	float range(float p_from, float p_to) { return p_from + (p_to - p_from) * unit(); }
};

struct Pose {
	Transform transform;
	CameraMatrix projection;
	RID camera;
};

// One scenario of p_count instances and its 16 poses in a server of its
// own, made before a row runs and freed after it.
struct CullScene {
	ProjectSettings *settings = nullptr; // owned when made here
	RedoruRezize *server = nullptr;
	RID scenario;
	std::vector<AABB> boxes; // the instances' world boxes, as the flat scan reads them
	std::vector<Pose> poses;

	explicit CullScene(int p_count) {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
		server->init();

		const float world = 10.0f * std::cbrt((float)p_count);
		SceneLcg rng(p_count);
		scenario = server->scenario_create();
		std::vector<RID> meshes;
		for (int i = 0; i < 64; i++) {
			RID m = server->mesh_create();
			server->mesh_set_custom_aabb(m, AABB(Vector3(), Vector3(rng.range(0.5, 2.5), rng.range(0.5, 2.5), rng.range(0.5, 2.5))));
			meshes.push_back(m);
		}
		for (int i = 0; i < p_count; i++) {
			RID instance = server->instance_create();
			server->instance_set_base(instance, meshes[i % 64]);
			server->instance_set_scenario(instance, scenario);
			server->instance_set_transform(instance, Transform(Basis(), Vector3(rng.range(0, world), rng.range(0, world), rng.range(0, world))));
		}
		RedoruRezizeGlobals::scene->update_dirty_instances();
		for (SelfList<RedoruRezizeScene::Instance> *E = RedoruRezizeGlobals::scene->scenario_owner.get_or_null(scenario)->instances.first(); E; E = E->next()) {
			boxes.push_back(E->self()->transformed_aabb);
		}
		for (int i = 0; i < 16; i++) {
			Pose pose;
			const Vector3 eye(rng.range(0, world), rng.range(0, world), rng.range(0, world));
			const Vector3 target(rng.range(0, world), rng.range(0, world), rng.range(0, world));
			pose.transform = Transform().looking_at(target - eye, Vector3(0, 1, 0));
			pose.transform.origin = eye;
			pose.projection.set_perspective(70, 1, 0.05, 150, false);
			pose.camera = server->camera_create();
			server->camera_set_perspective(pose.camera, 70, 0.05, 150);
			server->camera_set_transform(pose.camera, pose.transform);
			poses.push_back(pose);
		}
	}
	~CullScene() {
		server->finish();
		memdelete(server); // its scene server frees what is left in it
		if (settings) {
			memdelete(settings);
		}
	}
};

CullScene *cull_scene = nullptr;

void make_cull_scene(const benchmark::State &state) {
	cull_scene = new CullScene(int(state.range(0)));
}

void free_cull_scene(const benchmark::State &state) {
	delete cull_scene;
	cull_scene = nullptr;
}

void BM_Scene_CullView(benchmark::State &state) {
	CullScene &scene = *cull_scene;
	size_t pose = 0;
	int64_t found = 0;
	for (auto _ : state) {
		RedoruRezizeGlobals::scene->render_camera(scene.poses[pose].camera, scene.scenario, Size2(1024, 1024), RID());
		found += RedoruRezizeGlobals::scene->instance_cull_count;
		pose = (pose + 1) % scene.poses.size();
	}
	state.counters["found"] = benchmark::Counter(double(found) / state.iterations());
}

// The cull's test with nothing to skip: every box, each plane, then the
// corners' extent, the kept ones written out with their depth.
void BM_Flat_CullView(benchmark::State &state) {
	CullScene &scene = *cull_scene;
	std::vector<const AABB *> kept(scene.boxes.size());
	std::vector<float> depths(scene.boxes.size());
	size_t pose = 0;
	int64_t found = 0;
	for (auto _ : state) {
		const Pose &p = scene.poses[pose];
		Plane planes[6];
		p.projection.get_projection_planes(p.transform, planes);
		Vector3 corners[8];
		p.projection.get_endpoints(p.transform, corners);
		Vector3 lo = corners[0], hi = corners[0];
		for (int j = 1; j < 8; j++) {
			for (int a = 0; a < 3; a++) {
				lo[a] = MIN(lo[a], corners[j][a]);
				hi[a] = MAX(hi[a], corners[j][a]);
			}
		}
		const Vector3 near_normal = -p.transform.basis.get_axis(2);
		const float near_d = near_normal.dot(p.transform.origin);
		size_t count = 0;
		for (const AABB &box : scene.boxes) {
			const Vector3 half = box.size * 0.5;
			const Vector3 center = box.position + half;
			bool in = true;
			for (int i = 0; i < 6 && in; i++) {
				const Vector3 &n = planes[i].normal;
				const Vector3 lowest(n.x > 0 ? -half.x : half.x, n.y > 0 ? -half.y : half.y, n.z > 0 ? -half.z : half.z);
				in = !planes[i].is_point_over(center + lowest);
			}
			for (int a = 0; a < 3 && in; a++) {
				in = !(lo[a] > center[a] + half[a] || hi[a] < center[a] - half[a]);
			}
			if (in) {
				kept[count] = &box;
				depths[count] = near_normal.dot(center) - near_d;
				count++;
			}
		}
		benchmark::DoNotOptimize(kept.data());
		benchmark::DoNotOptimize(depths.data());
		found += count;
		pose = (pose + 1) % scene.poses.size();
	}
	state.counters["found"] = benchmark::Counter(double(found) / state.iterations());
}

} // namespace

BENCHMARK(BM_Scene_CullView)->Arg(10000)->Arg(100000)->Setup(make_cull_scene)->Teardown(free_cull_scene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Flat_CullView)->Arg(10000)->Arg(100000)->Setup(make_cull_scene)->Teardown(free_cull_scene)->Unit(benchmark::kMicrosecond);
QV_BENCH_RATIO("BM_Scene_CullView", "BM_Flat_CullView");
