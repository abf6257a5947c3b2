// Baked light data from files in either resource format: GI probe data and
// lightmap data load to a resource or a refusal, never a crash or a hang.
// What loads is used as the renderer would: the probe's cell links and the
// capture octree's child links are walked from their roots, and every link
// must stay inside its array and point forward (the resources refuse any
// other array, so a walk that leaves it is a finding); a probe node shows
// the probe data and the users of lightmap data are listed.
// Seeds: small saves of both resources, valid and spoilt.

#include "fuzz/resource_fuzz_support.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/3d/baked_lightmap.h"
#include "scene/3d/gi_probe.h"
#include "scene/3d/voxel_light_baker.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

namespace {

void walk_probe_cells(const PoolVector<int> &p_cells) {
	if (p_cells.size() == 0) {
		return;
	}
	PoolVector<int>::Read r = p_cells.read();
	const int count = r[5];
	if (p_cells.size() != 16 + 12 * count) {
		abort(); // the resource let an inconsistent array through
	}
	for (int c = 0; c < count; c++) {
		for (int j = 0; j < 8; j++) {
			const int child = r[16 + 12 * c + j];
			if (child != -1 && (child <= c || child >= count)) {
				abort();
			}
		}
	}
}

void walk_capture_octree(const PoolVector<uint8_t> &p_octree) {
	const int count = p_octree.size() / int(sizeof(VoxelLightBakerOctree));
	if (count * int(sizeof(VoxelLightBakerOctree)) != p_octree.size()) {
		abort();
	}
	PoolVector<uint8_t>::Read r = p_octree.read();
	for (int c = 0; c < count; c++) {
		VoxelLightBakerOctree cell;
		memcpy(&cell, r.ptr() + c * sizeof(cell), sizeof(cell));
		for (int j = 0; j < 8; j++) {
			if (cell.children[j] != VoxelLightBaker::NO_CHILD && (cell.children[j] <= uint32_t(c) || cell.children[j] >= uint32_t(count))) {
				abort();
			}
		}
	}
}

void run(const uint8_t *data, size_t size) {
	const Ref<Resource> res = resource_fuzz::load(data, size);
	if (res.is_null()) {
		return;
	}
	if (Ref<GIProbeData> probe_data = res; probe_data.is_valid()) {
		walk_probe_cells(probe_data->get_dynamic_data());
		GIProbe *probe = memnew(GIProbe);
		probe->set_probe_data(probe_data);
		probe->set_energy(probe_data->get_energy());
		(void)probe->get_aabb();
		memdelete(probe);
	}
	if (Ref<BakedLightmapData> lightmap = res; lightmap.is_valid()) {
		walk_capture_octree(lightmap->get_octree());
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
