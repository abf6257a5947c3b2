// Baked light data from files in either resource format: GI probe data and
// lightmap data load to a resource or a refusal, never a crash or a hang.
// What loads is used as a game would: a probe node shows the probe data
// (the resources hand their cell arrays and capture octrees to the server
// as they are; the server judges the cells when it sets a probe up and
// bounds its walk of an octree) and the users of lightmap data are listed.
// Seeds: small saves of both resources, valid and spoilt.

#include "fuzz/resource_fuzz_support.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/3d/baked_lightmap.h"
#include "scene/3d/gi_probe.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

namespace {

void run(const uint8_t *data, size_t size) {
	const Ref<Resource> res = resource_fuzz::load(data, size);
	if (res.is_null()) {
		return;
	}
	if (Ref<GIProbeData> probe_data = res; probe_data.is_valid()) {
		GIProbe *probe = memnew(GIProbe);
		probe->set_probe_data(probe_data);
		probe->set_energy(probe_data->get_energy());
		(void)probe->get_aabb();
		memdelete(probe);
	}
	if (Ref<BakedLightmapData> lightmap = res; lightmap.is_valid()) {
		(void)lightmap->get_octree();
		for (int i = 0; i < lightmap->get_user_count(); i++) {
			(void)lightmap->get_user_path(i);
			if (lightmap->get_user_lightmap(i).is_null()) {
				abort(); // users always hold a lightmap
			}
			(void)lightmap->get_user_instance(i);
		}
		(void)lightmap->get("user_data");
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	scene_fuzz::with_kept_scene(run, data, size);
	return 0;
}
