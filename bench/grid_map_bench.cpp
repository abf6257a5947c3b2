// The grid map: 100,000 set_cell_item calls (a 100 x 10 x 100 block of two
// items) and the one deferred rebuild that turns them into octants (a
// multimesh per item, a static body with every cell's box), beside a plain
// std::map of the same 64-bit keys grouped into per-octant lists, which is
// the bookkeeping alone without any server object.

#include "bench/support/bench_ratio.h"
#include "core/config/project_settings.h"
#include "core/object/message_queue.h"
#include "modules/gridmap/grid_map.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/primitive_shapes_3d.h"
#include "scene/resources/world.h"
#include "scene/scene_string_names.h"
#include "servers/physics/physics_server_sw.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"

#include <benchmark/benchmark.h>

#include <map>
#include <unordered_map>
#include <vector>

namespace {

// A tree in a world with both servers, for one row.
struct GridBenchEnv {
	// Stays null when a ProjectSettings singleton already exists, so the destructor deletes only
	// the one this struct made.
	ProjectSettings *settings = nullptr;
	MessageQueue *queue = nullptr;
	RedoruRezize *server = nullptr;
	PhysicsServer *physics = nullptr;
	SceneTree *tree = nullptr;
	Ref<MeshLibrary> library;

	GridBenchEnv() {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		queue = memnew(MessageQueue);
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
		server->init();
		physics = memnew(PhysicsServerSW);
		physics->init();
		SceneStringNames::create();
		Node::init_node_hrcr();
		tree = memnew(SceneTree);
		tree->init();
		tree->get_root()->set_world(Ref<World>(memnew(World)));
		library.instance();
		Ref<CubeMesh> cube;
		cube.instance();
		Ref<BoxShape> box;
		box.instance();
		Vector<MeshLibrary::ShapeData> shapes;
		MeshLibrary::ShapeData sd;
		sd.shape = box;
		shapes.push_back(sd);
		// Ids 0 and 1 are exactly the values the cell loop passes as (x + z) & 1, so every cell
		// names an existing item. Both items share the one cube and the one box.
		for (int id = 0; id < 2; id++) {
			library->create_item(id);
			library->set_item_mesh(id, cube);
			library->set_item_shapes(id, shapes);
		}
	}
	~GridBenchEnv() {
		// Teardown order matters: the library reference and the tree go while both servers still
		// exist, then the flush runs calls left in the queue before physics and the visual server
		// are finished. The queue itself outlives them both.
		library.unref();
		tree->finish();
		memdelete(tree);
		queue->flush();
		SceneStringNames::free();
		physics->finish();
		memdelete(physics);
		server->finish();
		memdelete(server);
		memdelete(queue);
		if (settings) {
			memdelete(settings);
		}
	}
};

void BM_GridMap_SetCellsAndFlush(benchmark::State &state) {
	GridBenchEnv env;
	size_t octants = 0;
	for (auto _ : state) {
		GridMap *grid = memnew(GridMap);
		grid->set_mesh_library(env.library);
		env.tree->get_root()->add_child(grid);
		// Runs what adding the grid queued, so the flush after the loops is left with the work of
		// the cells.
		env.queue->flush();
		for (int x = 0; x < 100; x++) {
			for (int y = 0; y < 10; y++) {
				for (int z = 0; z < 100; z++) {
					// Items alternate along x and z and repeat along y: (0, y, 0) gets item 0, (1,
					// y, 0) item 1 and (1, y, 1) item 0 again.
					grid->set_cell_item(x, y, z, (x + z) & 1);
				}
			}
		}
		env.queue->flush();
		octants = grid->get_octants().size();
		state.PauseTiming();
		env.tree->get_root()->remove_child(grid);
		memdelete(grid);
		// Still untimed: calls queued by the removal run here and do not spill into the next
		// iteration's measurement.
		env.queue->flush();
		state.ResumeTiming();
	}
	state.counters["octants"] = double(octants);
	state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_GridMap_SetCellsAndFlush)->Unit(benchmark::kMillisecond);

void BM_StdMap_SetCellsAndGroup(benchmark::State &state) {
	size_t octants = 0;
	for (auto _ : state) {
		std::map<uint64_t, uint32_t> cells;
		for (int x = 0; x < 100; x++) {
			for (int y = 0; y < 10; y++) {
				for (int z = 0; z < 100; z++) {
					// Each coordinate takes 16 bits, x lowest: (3, 2, 5) gives 0x500020003. The
					// uint16_t step keeps a negative coordinate from spreading its sign bits over
					// the other fields.
					const uint64_t key = uint64_t(uint16_t(x)) | (uint64_t(uint16_t(y)) << 16) | (uint64_t(uint16_t(z)) << 32);
					cells[key] = uint32_t((x + z) & 1);
				}
			}
		}
		std::unordered_map<uint64_t, std::vector<uint64_t>> groups;
		for (const auto &c : cells) {
			const int x = int16_t(c.first & 0xFFFF), y = int16_t((c.first >> 16) & 0xFFFF), z = int16_t((c.first >> 32) & 0xFFFF);
			// Octants are 8 cells a side. The coordinates are 0 or more here, so the division
			// rounds down: x and z give 0 to 12, y gives 0 to 1, and the block falls into 13 * 2 *
			// 13 = 338 groups.
			groups[uint64_t(uint16_t(x / 8)) | (uint64_t(uint16_t(y / 8)) << 16) | (uint64_t(uint16_t(z / 8)) << 32)].push_back(c.first);
		}
		octants = groups.size();
		benchmark::DoNotOptimize(groups);
	}
	state.counters["octants"] = double(octants);
	state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_StdMap_SetCellsAndGroup)->Unit(benchmark::kMillisecond);

} // namespace

QV_BENCH_RATIO("BM_GridMap_SetCellsAndFlush", "BM_StdMap_SetCellsAndGroup");
