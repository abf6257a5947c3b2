// The rendering server's 2D paths beside plain standard structures:
//  - recording 10^6 rects over 1,000 canvas items (each cleared and refilled
//    with 1,000 rects) through the server interface, against one
//    std::vector of rect structs per item;
//  - one canvas pass of 10,000 items with random z (a fifth of them under
//    y-sorted parents) drawn by the server to the recording driver, against
//    a flat list of the same items whose transforms are composed and culled
//    and then ordered with std::stable_sort on (z, y);
//  - packing and unpacking a mesh surface of 10^6 vertices (position,
//    normal, uv, uncompressed: 32 bytes each), against memcpy of the same
//    bytes.

#include "core/config/project_settings.h"
#include "servers/redoru_rezize_test_access.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_raster.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Times three kinds of server work, each beside a plain counterpart that handles the same amount
// of data. The server rows share one lazily made Server, and the mesh rows also share one lazily
// made MeshData, so setup falls outside the timed loops. Canvas rows create their items before the
// loop and free them after it, which leaves the shared server without them when the next row runs.
// Both sides of the canvas pass draw their input from generators with the same seed, so they work
// on the same kind of scene. Ratio lines then pair the rows by name.
struct Lcg {
	uint64_t state;
	explicit Lcg(uint64_t p_seed) :
			state(p_seed) {}
	uint32_t next() {
		// The multiplication wraps modulo 2^64, which unsigned arithmetic defines, so a seed gives
		// the same sequence on each run.
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		// Keeps the top 31 bits, since the low bits of such a generator repeat with short periods.
		return uint32_t(state >> 33);
	}
	// Dropping 8 of the 31 bits leaves 23, which a float holds exactly, so the result lies in [0,
	// 1): the largest is 8388607 / 8388608, and rounding never yields 1.
	float unit() { return float(next() >> 8) / float(1 << 23); }
};

// The working server over the recording driver with one 1024 x 1024 viewport
// showing one canvas; made once and kept for the program's life.
struct Server {
	RedoruRezize *server = nullptr;
	RID viewport, canvas;

	static Server &get() {
		static Server s;
		return s;
	}

private:
	// The order matters: settings exist and the recording driver is chosen before the server is
	// made and initialised, and only then are the viewport and canvas created through it.
	Server() {
		if (!ProjectSettings::get_singleton()) {
			memnew(ProjectSettings);
		}
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
		server->init();
		viewport = server->viewport_create();
		server->viewport_set_size(viewport, 1024, 1024);
		server->viewport_set_update_mode(viewport, RedoruRezize::VIEWPORT_UPDATE_ALWAYS);
		server->viewport_set_active(viewport, true);
		canvas = server->canvas_create();
		server->viewport_attach_canvas(viewport, canvas);
	}
};

constexpr int kItems = 1000;
constexpr int kRectsPerItem = 1000;

// The items hang under a parent that is not attached to the canvas, and nothing is drawn here, so
// the row times recording alone.
void BM_Canvas_RecordRects(benchmark::State &state) {
	Server &s = Server::get();
	RedoruRezize *rs = s.server;
	std::vector<RID> items(kItems);
	RID parent = rs->canvas_item_create();
	for (int i = 0; i < kItems; i++) {
		items[i] = rs->canvas_item_create();
		rs->canvas_item_set_parent(items[i], parent);
	}
	for (auto _ : state) {
		for (int i = 0; i < kItems; i++) {
			// Without the clear each pass would add another 1,000 rects to the item, and later
			// iterations would measure ever longer lists.
			rs->canvas_item_clear(items[i]);
			for (int r = 0; r < kRectsPerItem; r++) {
				rs->canvas_item_add_rect(items[i], Rect2(float(r), float(i), 4, 4), Color(1, 1, 1, 1));
			}
		}
		benchmark::ClobberMemory();
	}
	for (int i = 0; i < kItems; i++) {
		rs->free(items[i]);
	}
	rs->free(parent);
	// The iteration count is 64 bits wide and comes first, so the product of 10^6 rects per
	// iteration is not computed in int.
	state.SetItemsProcessed(state.iterations() * kItems * kRectsPerItem);
}
BENCHMARK(BM_Canvas_RecordRects)->Unit(benchmark::kMillisecond);

struct StdRectCommand {
	int type;
	Rect2 rect;
	Color modulate;
	RID texture;
	uint32_t flags;
};

void BM_StdVector_RecordRects(benchmark::State &state) {
	std::vector<std::vector<StdRectCommand>> items(kItems);
	for (auto _ : state) {
		for (int i = 0; i < kItems; i++) {
			std::vector<StdRectCommand> &commands = items[i];
			// clear() keeps the capacity, so the vectors grow only in the first iteration and
			// later ones just write into memory they already own.
			commands.clear();
			for (int r = 0; r < kRectsPerItem; r++) {
				commands.push_back(StdRectCommand{ 1, Rect2(float(r), float(i), 4, 4), Color(1, 1, 1, 1), RID(), 0 });
			}
		}
		benchmark::DoNotOptimize(items.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kItems * kRectsPerItem);
}
BENCHMARK(BM_StdVector_RecordRects)->Unit(benchmark::kMillisecond);
// The strings repeat the function names registered by BENCHMARK, so renaming a function means
// changing them here too.
QV_BENCH_RATIO("BM_Canvas_RecordRects", "BM_StdVector_RecordRects");

// 10,000 items: 8,000 directly on the canvas, and 2,000 under 40 y-sorted
// parents of 50 each; z random in [-50, 50], positions random in the viewport.
constexpr int kPassItems = 10000;
constexpr int kSortedParents = 40;
constexpr int kPerSortedParent = 50;

struct PassScene {
	// Holds the 40 parents first and then the 10,000 items, 10,040 RIDs in all; clear() relies on
	// this order.
	std::vector<RID> all;
	struct Placed {
		int z;
		Vector2 position;
		int parent; // -1 for the canvas
	};
	std::vector<Placed> placed;

	// Each item takes its z from the generator before its position. BM_StableSort_Pass10k repeats
	// this order with the same seed, so a change to either must be made in both.
	void build(RedoruRezize *p_rs, RID p_canvas) {
		Lcg rng(7);
		std::vector<RID> parents;
		for (int p = 0; p < kSortedParents; p++) {
			RID parent = p_rs->canvas_item_create();
			p_rs->canvas_item_set_parent(parent, p_canvas);
			p_rs->canvas_item_set_sort_children_by_y(parent, true);
			parents.push_back(parent);
			all.push_back(parent);
		}
		for (int i = 0; i < kPassItems; i++) {
			// The first 40 * 50 = 2,000 items go to the sorted parents in runs of 50: item 49 gets
			// parent 0, item 50 parent 1, item 1999 parent 39, and from item 2000 on the result is
			// -1.
			const int parent = i < kSortedParents * kPerSortedParent ? i / kPerSortedParent : -1;
			// The remainder runs from 0 to 100, so z runs from -50 to 50 with both ends included.
			Placed p{ int(rng.next() % 101) - 50, Vector2(rng.unit() * 1000, rng.unit() * 1000), parent };
			placed.push_back(p);
			RID it = p_rs->canvas_item_create();
			p_rs->canvas_item_set_parent(it, parent < 0 ? p_canvas : parents[parent]);
			p_rs->canvas_item_set_transform(it, Transform2D(0, p.position));
			p_rs->canvas_item_set_z_index(it, p.z);
			p_rs->canvas_item_add_rect(it, Rect2(0, 0, 8, 8), Color(1, 1, 1, 1));
			all.push_back(it);
		}
	}
	void clear(RedoruRezize *p_rs) {
		// Walks backwards so that children are freed before the parents they hang under.
		for (int i = int(all.size()) - 1; i >= 0; i--) {
			p_rs->free(all[i]);
		}
		all.clear();
	}
};

void BM_Canvas_Pass10k(benchmark::State &state) {
	Server &s = Server::get();
	PassScene scene;
	scene.build(s.server, s.canvas);
	// One untimed draw takes the first-time work of a fresh scene out of the measurement.
	s.server->draw(false, 0.0);
	for (auto _ : state) {
		s.server->draw(false, 0.0);
	}
	scene.clear(s.server);
	state.SetItemsProcessed(state.iterations() * kPassItems);
}
BENCHMARK(BM_Canvas_Pass10k)->Unit(benchmark::kMicrosecond);

struct FlatItem {
	int z;
	Transform2D xform;
	Rect2 rect;
	Transform2D final_xform;
	float y;
	int parent;
};

void BM_StableSort_Pass10k(benchmark::State &state) {
	PassScene scene;
	Lcg rng(7);
	std::vector<FlatItem> items;
	std::vector<Transform2D> parents(kSortedParents);
	for (int i = 0; i < kPassItems; i++) {
		const int parent = i < kSortedParents * kPerSortedParent ? i / kPerSortedParent : -1;
		const int z = int(rng.next() % 101) - 50;
		Vector2 pos(rng.unit() * 1000, rng.unit() * 1000);
		items.push_back(FlatItem{ z, Transform2D(0, pos), Rect2(0, 0, 8, 8), Transform2D(), 0, parent });
	}
	const Rect2 clip(0, 0, 1024, 1024);
	std::vector<FlatItem *> order;
	// At most every item is kept, so push_back never reallocates inside the timed loop.
	order.reserve(items.size());
	for (auto _ : state) {
		order.clear();
		for (FlatItem &it : items) {
			// The parents' transforms stay at their default, yet the product is computed for each
			// item so that the cost of composing is counted.
			it.final_xform = (it.parent < 0 ? Transform2D() : parents[it.parent]) * it.xform;
			it.y = it.final_xform.get_origin().y;
			// Positions stay below 1000 and rects are 8 wide, so none reaches 1024 and all items
			// pass; the test is there for its cost.
			if (clip.intersects(it.final_xform.xform(it.rect))) {
				order.push_back(&it);
			}
		}
		std::stable_sort(order.begin(), order.end(), [](const FlatItem *a, const FlatItem *b) {
			if (a->z != b->z) {
				return a->z < b->z;
			}
			return a->parent >= 0 && a->parent == b->parent && a->y < b->y;
		});
		// Summing z reads each item through the sorted pointers and gives a result the optimiser
		// must keep.
		int64_t drawn = 0;
		for (FlatItem *it : order) {
			drawn += it->z;
		}
		benchmark::DoNotOptimize(drawn);
	}
	state.SetItemsProcessed(state.iterations() * kPassItems);
}
BENCHMARK(BM_StableSort_Pass10k)->Unit(benchmark::kMicrosecond);
QV_BENCH_RATIO("BM_Canvas_Pass10k", "BM_StableSort_Pass10k");

constexpr int kMeshVertices = 1000000;

struct MeshData {
	Array arrays;
	uint32_t format = RedoruRezize::ARRAY_FORMAT_VERTEX | RedoruRezize::ARRAY_FORMAT_NORMAL | RedoruRezize::ARRAY_FORMAT_TEX_UV;
	uint32_t offsets[RedoruRezize::ARRAY_MAX];
	uint32_t stride = 0;
	PoolVector<uint8_t> vertex_data;
	PoolVector<uint8_t> index_data;

	static MeshData &get() {
		static MeshData m;
		return m;
	}

private:
	// Builds the source arrays, then packs them once, so the unpack row has valid bytes even when
	// the pack row was filtered out or has not run.
	MeshData() {
		RedoruRezize *rs = Server::get().server;
		Lcg rng(3);
		PoolVector<Vector3> vertices, normals;
		PoolVector<Vector2> uvs;
		vertices.resize(kMeshVertices);
		normals.resize(kMeshVertices);
		uvs.resize(kMeshVertices);
		{
			// The scope ends the write accesses before the vectors are handed to the array below.
			PoolVector<Vector3>::Write v = vertices.write();
			PoolVector<Vector3>::Write n = normals.write();
			PoolVector<Vector2>::Write u = uvs.write();
			for (int i = 0; i < kMeshVertices; i++) {
				v[i] = Vector3(rng.unit(), rng.unit(), rng.unit()) * 100;
				n[i] = Vector3(rng.unit(), rng.unit(), rng.unit()).normalized();
				u[i] = Vector2(rng.unit(), rng.unit());
			}
		}
		arrays.resize(RedoruRezize::ARRAY_MAX);
		arrays[RedoruRezize::ARRAY_VERTEX] = vertices;
		arrays[RedoruRezize::ARRAY_NORMAL] = normals;
		arrays[RedoruRezize::ARRAY_TEX_UV] = uvs;
		// Fills offsets and returns the bytes per vertex, so it has to come before the buffer is
		// sized and packed.
		stride = rs->mesh_surface_make_offsets_from_format(format, kMeshVertices, 0, offsets);
		vertex_data.resize(int(stride) * kMeshVertices);
		AABB aabb;
		Vector<AABB> bone_aabb;
		RedoruRezizeTestAccess::pack(rs, arrays, format, offsets, stride, vertex_data, kMeshVertices, index_data, 0, aabb, bone_aabb);
	}
};

// Packs into the shared vertex_data again; source and format are unchanged, so the unpack row can
// still read it afterwards.
void BM_Mesh_Pack1M(benchmark::State &state) {
	MeshData &m = MeshData::get();
	RedoruRezize *rs = Server::get().server;
	for (auto _ : state) {
		AABB aabb;
		Vector<AABB> bone_aabb;
		Error err = RedoruRezizeTestAccess::pack(rs, m.arrays, m.format, m.offsets, m.stride, m.vertex_data, kMeshVertices, m.index_data, 0, aabb, bone_aabb);
		benchmark::DoNotOptimize(err);
		benchmark::DoNotOptimize(aabb);
	}
	state.SetBytesProcessed(state.iterations() * int64_t(m.stride) * kMeshVertices);
}
BENCHMARK(BM_Mesh_Pack1M)->Unit(benchmark::kMillisecond);

void BM_Mesh_Unpack1M(benchmark::State &state) {
	MeshData &m = MeshData::get();
	RedoruRezize *rs = Server::get().server;
	for (auto _ : state) {
		// The returned array is destroyed at the end of each iteration, so freeing it is part of
		// the measured time.
		Array arrays = RedoruRezizeTestAccess::unpack(rs, m.format, m.vertex_data, kMeshVertices, m.index_data, 0);
		benchmark::DoNotOptimize(arrays.size());
	}
	state.SetBytesProcessed(state.iterations() * int64_t(m.stride) * kMeshVertices);
}
BENCHMARK(BM_Mesh_Unpack1M)->Unit(benchmark::kMillisecond);

void BM_Memcpy_Mesh1M(benchmark::State &state) {
	// The 32 is three floats of position, three of normal and two of uv at 4 bytes each; it is
	// written out here, so a change to MeshData's format must be carried over by hand.
	const size_t bytes = size_t(32) * kMeshVertices;
	// Filling both vectors touches their pages before the loop, which keeps first-use page faults
	// out of the copy's time.
	std::vector<uint8_t> from(bytes, 1), to(bytes);
	for (auto _ : state) {
		std::memcpy(to.data(), from.data(), bytes);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_Memcpy_Mesh1M)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_Mesh_Pack1M", "BM_Memcpy_Mesh1M");
QV_BENCH_RATIO("BM_Mesh_Unpack1M", "BM_Memcpy_Mesh1M");

} // namespace
