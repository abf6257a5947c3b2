// What the renderer reads from a bake: the GI probe cell array and the
// light-capture octree, both laid out word for word as it expects them.

#include "scene/3d/voxel_light_baker.h"

#include <cmath>
#include <cstring>

namespace {

const int VOXEL_PROBE_HEADER_INTS = 16;
const int VOXEL_PROBE_CELL_INTS = 12;

// A value in [0, 1] as a byte, truncated; out-of-range values saturate and
// a NaN reads as 0 (a float-to-int conversion of it would be undefined).
uint32_t voxel_byte(float p_value) {
	const float v = p_value * 255.0f;
	if (!(v > 0)) {
		return 0;
	}
	return v >= 255.0f ? 255u : uint32_t(v);
}

// Saturating conversion into [0, p_max], truncated toward zero, NaN as 0.
uint32_t voxel_saturate(float p_value, uint32_t p_max) {
	if (!(p_value > 0)) {
		return 0;
	}
	return p_value >= float(p_max) ? p_max : uint32_t(p_value);
}

} // namespace

PoolVector<int> VoxelLightBaker::build_probe_data() {
	PoolVector<int> data;
	// The header reads the root cell, which an unbegun bake does not have.
	ERR_FAIL_COND_V_MSG(cells.empty(), data, "The bake was not begun, or its bounds were refused.");
	const int n = cells.size();
	data.resize(VOXEL_PROBE_HEADER_INTS + VOXEL_PROBE_CELL_INTS * n);
	PoolVector<int>::Write w = data.write();
	int *out = w.ptr();
	memset(out, 0, sizeof(int) * VOXEL_PROBE_HEADER_INTS);
	out[1] = level_count;
	out[2] = axis_cells[0];
	out[3] = axis_cells[1];
	out[4] = axis_cells[2];
	out[5] = n;
	out[6] = leaf_count;

	for (int i = 0; i < n; i++) {
		const Cell &c = cells[i];
		uint32_t *rec = reinterpret_cast<uint32_t *>(out + VOXEL_PROBE_HEADER_INTS + VOXEL_PROBE_CELL_INTS * i);
		for (int j = 0; j < 8; j++) {
			rec[j] = c.children[j];
		}
		rec[8] = (voxel_byte(c.albedo[0]) << 16) | (voxel_byte(c.albedo[1]) << 8) | voxel_byte(c.albedo[2]);

		const Vector3 e(c.emission[0], c.emission[1], c.emission[2]);
		const float l = e.length();
		if (l > 0 && std::isfinite(l)) {
			const Vector3 en = e / l;
			rec[9] = (voxel_byte(en.x) << 24) | (voxel_byte(en.y) << 16) | (voxel_byte(en.z) << 8) | voxel_byte(MIN(l / 8.0f, 1.0f));
		} else {
			rec[9] = 0;
		}
		rec[10] = (voxel_byte(c.normal[0] * 0.5f + 0.5f) << 16) | (voxel_byte(c.normal[1] * 0.5f + 0.5f) << 8) | voxel_byte(c.normal[2] * 0.5f + 0.5f);
		rec[11] = voxel_saturate(c.alpha * 65535.0f, 65535) | (c.level << 16);
	}
	return data;
}

PoolVector<uint8_t> VoxelLightBaker::build_capture_octree(int p_subdiv) {
	PoolVector<uint8_t> bytes;
	// Each record reads the cell's light, which is empty until lighting starts.
	ERR_FAIL_COND_V_MSG(bake_light.empty(), bytes, "The capture octree needs the lights plotted first.");
	const uint32_t keep = uint32_t(MAX(0, MIN(p_subdiv, level_count)));
	Vector<int> remap;
	remap.resize(cells.size());
	int selected = 0;
	for (int i = 0; i < cells.size(); i++) {
		remap.write[i] = cells[i].level < keep ? selected++ : -1;
	}

	bytes.resize(selected * int(sizeof(VoxelLightBakerOctree)));
	if (selected == 0) {
		return bytes;
	}
	PoolVector<uint8_t>::Write w = bytes.write();
	uint8_t *out = w.ptr();
	for (int i = 0; i < cells.size(); i++) {
		if (remap[i] < 0) {
			continue;
		}
		const Cell &c = cells[i];
		const Light &l = bake_light[i];
		VoxelLightBakerOctree rec;
		for (int j = 0; j < 6; j++) {
			for (int k = 0; k < 3; k++) {
				rec.light[j][k] = uint16_t(voxel_saturate((l.indirect[j][k] + c.emission[k]) * 1024.0f, 65535));
			}
		}
		rec.alpha = c.alpha;
		for (int j = 0; j < 8; j++) {
			const uint32_t child = c.children[j];
			rec.children[j] = child == NO_CHILD ? NO_CHILD : uint32_t(remap[child]);
		}
		memcpy(out + remap[i] * sizeof(VoxelLightBakerOctree), &rec, sizeof(rec));
	}
	return bytes;
}
