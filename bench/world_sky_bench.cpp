// The 3D world's visibility index and the procedural sky.
//  - 10,000 visibility notifiers (boxes of 0.5 to 2.5 in a world grown with
//    the count) through World's index, beside Bullet's dynamic AABB tree
//    (btDbvt) doing the same work: insert them all and take them out again;
//    move a tenth of them (a rotating window, forth and back by a fixed
//    offset); and one visibility pass after such a move: the camera's frustum
//    query plus the entered and exited lists against the last pass, with a
//    call per change (Bullet's side keeps the last set in a hash set). The
//    "changes" counter lets the two pass rows be checked against each other.
//  - ProceduralSky's panorama at the default 1024 x 512 and at 2048 x 1024,
//    on one thread: what the first generation costs at every start (budget
//    about 50 ms). No outside program makes the same image, so these rows
//    stand alone.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"
#include "core/math/camera_matrix.h"
#include "scene/resources/procedural_sky.h"
#include "scene/resources/world.h"

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

struct Lcg {
	uint64_t state;
	explicit Lcg(uint64_t p_seed) :
			state(p_seed) {}
	float unit() {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		return (float)(state >> 40) / (float)(1 << 24);
	}
	float range(float p_from, float p_to) { return p_from + (p_to - p_from) * unit(); }
};

struct Boxes {
	float world = 0;
	std::vector<AABB> boxes;

	explicit Boxes(int p_count) {
		world = 10.0f * std::cbrt((float)p_count);
		Lcg rng(p_count);
		boxes.resize(p_count);
		for (int i = 0; i < p_count; i++) {
			const Vector3 size(rng.range(0.5f, 2.5f), rng.range(0.5f, 2.5f), rng.range(0.5f, 2.5f));
			boxes[i] = AABB(Vector3(rng.range(0, world), rng.range(0, world), rng.range(0, world)), size);
		}
	}
	// The boxes a move step shifts (a tenth, in a window that rotates).
	int window(int p_step, int p_i) const { return (p_step * 97 + p_i) % int(boxes.size()); }
	static Vector3 offset(int p_step) { return (p_step & 1) ? Vector3(-3, 0, -3) : Vector3(3, 0, 3); }
};

// A camera in the middle of the boxes, looking along one diagonal.
Vector<Plane> frustum(float p_world) {
	CameraMatrix cm;
	cm.set_perspective(70, 16.0f / 9.0f, 0.1f, 150);
	const Vector3 eye(p_world * 0.5f, p_world * 0.5f, p_world * 0.5f);
	return cm.get_projection_planes(Transform(Basis(), eye).looking_at(eye + Vector3(1, 0.2f, 1), Vector3(0, 1, 0)));
}

int64_t changes = 0; // calls made to notifiers by the passes of a row

class BenchCamera : public Object, public VisibilityCamera3D {
public:
	Vector<Plane> planes;
	Vector<Plane> get_frustum() const override { return planes; }
};

class BenchNotifier : public Object, public VisibilityTarget3D {
public:
	void _enter_camera(Object *) override { changes++; }
	void _exit_camera(Object *) override { changes++; }
};

struct WorldScene {
	BenchScene scene;
	Boxes boxes;
	Ref<World> world;
	BenchCamera camera;
	std::vector<std::unique_ptr<BenchNotifier>> notifiers;

	explicit WorldScene(int p_count) :
			boxes(p_count) {
		world.instance();
		camera.planes = frustum(boxes.world);
		for (int i = 0; i < p_count; i++) {
			notifiers.emplace_back(new BenchNotifier);
		}
	}
	void insert_all() {
		for (size_t i = 0; i < notifiers.size(); i++) {
			world->_register_notifier(notifiers[i].get(), boxes.boxes[i]);
		}
	}
	void remove_all() {
		for (size_t i = 0; i < notifiers.size(); i++) {
			world->_remove_notifier(notifiers[i].get());
		}
	}
	void move(int p_step) {
		const int moved = int(notifiers.size()) / 10;
		for (int i = 0; i < moved; i++) {
			const int n = boxes.window(p_step, i);
			AABB &box = boxes.boxes[n];
			box.position += Boxes::offset(p_step);
			world->_update_notifier(notifiers[n].get(), box);
		}
	}
};

struct LeafData {
	int index;
};

struct DbvtScene {
	Boxes boxes;
	btDbvt dbvt;
	std::vector<btDbvtNode *> leaves;
	std::vector<LeafData> data;
	btVector3 normals[6];
	btScalar offsets[6];
	std::unordered_set<int> seen; // the last pass's visible set

	static btDbvtVolume volume_of(const AABB &p_box) {
		const Vector3 end = p_box.position + p_box.size;
		return btDbvtVolume::FromMM(btVector3(p_box.position.x, p_box.position.y, p_box.position.z), btVector3(end.x, end.y, end.z));
	}
	explicit DbvtScene(int p_count) :
			boxes(p_count) {
		data.resize(p_count);
		leaves.resize(p_count, nullptr);
		for (int i = 0; i < p_count; i++) {
			data[i].index = i;
		}
		const Vector<Plane> planes = frustum(boxes.world);
		// Bullet keeps n . x + offset >= 0; these planes keep n . x <= d.
		for (int p = 0; p < 6; p++) {
			normals[p] = btVector3(-planes[p].normal.x, -planes[p].normal.y, -planes[p].normal.z);
			offsets[p] = planes[p].d;
		}
	}
	void insert_all() {
		for (size_t i = 0; i < leaves.size(); i++) {
			leaves[i] = dbvt.insert(volume_of(boxes.boxes[i]), &data[i]);
		}
	}
	void remove_all() {
		for (size_t i = 0; i < leaves.size(); i++) {
			dbvt.remove(leaves[i]);
			leaves[i] = nullptr;
		}
	}
	void move(int p_step) {
		const int moved = int(leaves.size()) / 10;
		for (int i = 0; i < moved; i++) {
			const int n = boxes.window(p_step, i);
			AABB &box = boxes.boxes[n];
			box.position += Boxes::offset(p_step);
			btDbvtVolume v = volume_of(box);
			dbvt.update(leaves[n], v);
		}
	}
	struct Collect : btDbvt::ICollide {
		std::vector<int> *found;
		void Process(const btDbvtNode *p_leaf) override { found->push_back(static_cast<LeafData *>(p_leaf->data)->index); }
	};
	// The query, then the entered and exited lists against the last pass.
	// Bullet's box classification switch has no default branch; GCC's flow
	// analysis warns about it once it is inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
	void pass() {
		std::vector<int> found;
		Collect c;
		c.found = &found;
		btDbvt::collideKDOP(dbvt.m_root, normals, offsets, 6, c);
		std::unordered_set<int> now(found.begin(), found.end());
		std::vector<int> entered, exited;
		for (int n : found) {
			if (!seen.count(n)) {
				entered.push_back(n);
			}
		}
		for (int n : seen) {
			if (!now.count(n)) {
				exited.push_back(n);
			}
		}
		changes += int64_t(entered.size() + exited.size());
		seen.swap(now);
	}
#pragma GCC diagnostic pop
};

const int COUNT = 10000;

void BM_World_InsertRemove(benchmark::State &state) {
	WorldScene s(int(state.range(0)));
	for (auto _ : state) {
		s.insert_all();
		s.remove_all();
	}
}
BENCHMARK(BM_World_InsertRemove)->Arg(COUNT)->Unit(benchmark::kMillisecond);

void BM_BtDbvt_InsertRemove(benchmark::State &state) {
	DbvtScene s(int(state.range(0)));
	for (auto _ : state) {
		s.insert_all();
		s.remove_all();
	}
}
BENCHMARK(BM_BtDbvt_InsertRemove)->Arg(COUNT)->Unit(benchmark::kMillisecond);

void BM_World_Move(benchmark::State &state) {
	WorldScene s(int(state.range(0)));
	s.insert_all();
	int step = 0;
	for (auto _ : state) {
		s.move(step++);
	}
}
BENCHMARK(BM_World_Move)->Arg(COUNT)->Unit(benchmark::kMicrosecond);

void BM_BtDbvt_Move(benchmark::State &state) {
	DbvtScene s(int(state.range(0)));
	s.insert_all();
	int step = 0;
	for (auto _ : state) {
		s.move(step++);
	}
}
BENCHMARK(BM_BtDbvt_Move)->Arg(COUNT)->Unit(benchmark::kMicrosecond);

void BM_World_Pass(benchmark::State &state) {
	WorldScene s(int(state.range(0)));
	s.insert_all();
	s.world->_register_camera(&s.camera);
	uint64_t frame = 1;
	s.world->_update(frame++);
	int step = 0;
	changes = 0;
	for (auto _ : state) {
		state.PauseTiming();
		s.move(step++);
		state.ResumeTiming();
		s.world->_update(frame++);
	}
	state.counters["changes"] = benchmark::Counter((double)changes, benchmark::Counter::kAvgIterations);
	s.world->_remove_camera(&s.camera);
	s.remove_all();
}
BENCHMARK(BM_World_Pass)->Arg(COUNT)->Unit(benchmark::kMicrosecond);

void BM_BtDbvt_Pass(benchmark::State &state) {
	DbvtScene s(int(state.range(0)));
	s.insert_all();
	s.pass();
	int step = 0;
	changes = 0;
	for (auto _ : state) {
		state.PauseTiming();
		s.move(step++);
		state.ResumeTiming();
		s.pass();
	}
	state.counters["changes"] = benchmark::Counter((double)changes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BtDbvt_Pass)->Arg(COUNT)->Unit(benchmark::kMicrosecond);

QV_BENCH_RATIO("BM_World_InsertRemove", "BM_BtDbvt_InsertRemove");
QV_BENCH_RATIO("BM_World_Move", "BM_BtDbvt_Move");
QV_BENCH_RATIO("BM_World_Pass", "BM_BtDbvt_Pass");

void BM_ProceduralSky_Generate(benchmark::State &state) {
	ProceduralSky::Params p;
	p.texture_size = ProceduralSky::TextureSize(state.range(0));
	for (auto _ : state) {
		benchmark::DoNotOptimize(ProceduralSky::generate_image(p));
	}
	const int w = ProceduralSky::texture_width(p.texture_size);
	state.counters["pixels"] = double(w) * (w / 2);
}
BENCHMARK(BM_ProceduralSky_Generate)->Arg(ProceduralSky::TEXTURE_SIZE_1024)->Arg(ProceduralSky::TEXTURE_SIZE_2048)->Unit(benchmark::kMillisecond);

} // namespace
