// Lightmap capture octrees from files (a baked lightmap's capture): an
// instance overlapping the capture samples it along 12 cones whatever the
// cells hold (children outside the cells, cycles, NaN alphas) and wherever
// the instance stands, without reading outside the cells or hanging.
//
// Input: the capture's level count (1 byte, signed), the instance's place
// (3 floats), then the cells, 72 bytes each.

#include "core/register_core_types.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "servers/visual/redoru_rezize_scene.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 13 || size > 1 << 18) {
		return 0;
	}
	static RedoruRezize *server = nullptr;
	if (!server) {
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
		server->init();
	}
	const int subdiv = int8_t(data[0]);
	float place[3];
	memcpy(place, data + 1, sizeof(place));
	PoolVector<uint8_t> cells;
	cells.resize(int(size - 13));
	if (cells.size()) {
		memcpy(cells.write().ptr(), data + 13, cells.size());
	}

	RID scenario = server->scenario_create();
	RID capture_base = server->lightmap_capture_create();
	server->lightmap_capture_set_bounds(capture_base, AABB(Vector3(-1e6, -1e6, -1e6), Vector3(2e6, 2e6, 2e6)));
	server->lightmap_capture_set_octree(capture_base, cells);
	server->lightmap_capture_set_octree_cell_subdiv(capture_base, subdiv);
	server->lightmap_capture_set_octree_cell_transform(capture_base, Transform(Basis().scaled(Vector3(2, 2, 2)), Vector3(4, 4, 4)));
	RID capture = server->instance_create();
	server->instance_set_base(capture, capture_base);
	server->instance_set_scenario(capture, scenario);

	RID mesh = server->mesh_create();
	server->mesh_set_custom_aabb(mesh, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	RID instance = server->instance_create();
	server->instance_set_base(instance, mesh);
	server->instance_set_scenario(instance, scenario);
	server->instance_set_transform(instance, Transform(Basis(), Vector3(place[0], place[1], place[2])));
	RedoruRezizeGlobals::scene->update_dirty_instances();

	server->free(instance);
	server->free(mesh);
	server->free(capture);
	server->free(capture_base);
	server->free(scenario);
	return 0;
}
