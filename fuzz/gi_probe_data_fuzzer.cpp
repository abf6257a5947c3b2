// GI probe data from files (a GI probe resource's baked octree): the scene
// server's set-up either refuses the data with a report or builds its
// working copy, and two frames relight it (on the bake thread) with a sun
// and an omni light and upload its texture levels, plain or as DXT5
// blocks, without reading or writing outside any array and without hanging.
//
// Input: a flags byte (bit 0: the probe asks for compression, bit 1: the
// driver prefers DXT5, bit 2: a sun, bit 3: an omni light, bit 4: full
// propagation), then the data as 32-bit ints in machine order.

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
	if (size < 1 || size > 1 << 16) {
		return 0;
	}
	static RedoruRezize *server = nullptr;
	if (!server) {
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
		server->init();
	}
	const uint8_t flags = data[0];
	PoolVector<int> probe_data;
	probe_data.resize(int((size - 1) / 4));
	if (probe_data.size()) {
		memcpy(probe_data.write().ptr(), data + 1, probe_data.size() * 4);
	}
	// Data the set-up takes may still ask for a texture of up to 512^3
	// texels; those are real probes, only too large to fuzz quickly.
	if (probe_data.size() >= 5) {
		PoolVector<int>::Read r = probe_data.read();
		if (uint64_t(uint32_t(r[2])) * uint32_t(r[3]) * uint32_t(r[4]) > 64 * 64 * 64) {
			return 0;
		}
	}

	static_cast<RasterizerRecording *>(RedoruRezizeGlobals::rasterizer)->storage.gi_probe_compression = (flags & 2) ? RasterizerStorage::GI_PROBE_S3TC : RasterizerStorage::GI_PROBE_UNCOMPRESSED;
	RID scenario = server->scenario_create();
	RID base = server->gi_probe_create();
	server->gi_probe_set_bounds(base, AABB(Vector3(-8, -8, -8), Vector3(16, 16, 16)));
	server->gi_probe_set_to_cell_xform(base, Transform(Basis(), Vector3(8, 8, 8)));
	server->gi_probe_set_compress(base, flags & 1);
	server->gi_probe_set_propagation(base, (flags & 16) ? 1.0 : 0.5);
	server->gi_probe_set_dynamic_data(base, probe_data);
	RID probe = server->instance_create();
	server->instance_set_base(probe, base);
	server->instance_set_scenario(probe, scenario);

	RID lights[2];
	RID light_instances[2];
	if (flags & 4) {
		lights[0] = server->directional_light_create();
		light_instances[0] = server->instance_create();
		server->instance_set_base(light_instances[0], lights[0]);
		server->instance_set_scenario(light_instances[0], scenario);
		server->instance_set_transform(light_instances[0], Transform(Basis(Vector3(1, 0, 0), -1.2), Vector3()));
	}
	if (flags & 8) {
		lights[1] = server->omni_light_create();
		server->light_set_param(lights[1], RedoruRezize::LIGHT_PARAM_RANGE, 20);
		light_instances[1] = server->instance_create();
		server->instance_set_base(light_instances[1], lights[1]);
		server->instance_set_scenario(light_instances[1], scenario);
		server->instance_set_transform(light_instances[1], Transform(Basis(), Vector3(1, 5, -2)));
	}

	RedoruRezizeScene *scene = RedoruRezizeGlobals::scene;
	RedoruRezizeScene::Instance *instance = scene->instance_owner.get_or_null(probe);
	for (int frame = 0; frame < 3; frame++) {
		scene->update_dirty_instances();
		scene->render_probes();
		scene->_gi_probe_wait_for_bake(static_cast<RedoruRezizeScene::InstanceGIProbeData *>(instance->base_data));
	}

	for (int i = 0; i < 2; i++) {
		if (light_instances[i].is_valid()) {
			server->free(light_instances[i]);
			server->free(lights[i]);
		}
	}
	server->free(probe);
	server->free(base);
	server->free(scenario);
	return 0;
}
