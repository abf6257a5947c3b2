// Relighting one GI probe, on the bake thread: lights whose description
// changed are taken out of the leaf energies and put back in as they are
// now, the cells above the leaves are averaged from their children, and the
// texture levels are written (plain texels or DXT5 blocks).
//
// Energies are 16-bit fixed point (1024 = 1.0) with wrapping sums, and a
// light's share is computed the same way when it is added and removed, so
// taking a light out restores the energies exactly.

#include "servers/visual/redoru_rezize_scene.h"

#include "core/math/math_funcs.h"

#include <cmath>
#include <cstring>

namespace {

typedef RedoruRezizeScene::InstanceGIProbeData GIProbe;
typedef RedoruRezizeScene::GIProbeDataCell GICell;
typedef RedoruRezizeScene::GIProbeDataHeader GIHeader;

// A float as an integer, toward zero; values out of reach (or not numbers,
// from lights set from scripts) give 0 or the nearest limit instead of
// undefined behaviour.
int64_t gi_trunc(double p_value) {
	if (!(p_value == p_value)) {
		return 0;
	}
	if (p_value >= 9.0e18) {
		return INT64_MAX;
	}
	if (p_value <= -9.0e18) {
		return INT64_MIN;
	}
	return int64_t(p_value);
}

Vector3 gi_cell_normal(const GICell &p_cell) {
	return Vector3(((p_cell.normal >> 16) & 0xFF) / 255.0 * 2.0 - 1.0,
			((p_cell.normal >> 8) & 0xFF) / 255.0 * 2.0 - 1.0,
			(p_cell.normal & 0xFF) / 255.0 * 2.0 - 1.0);
}

int gi_major_axis(const Vector3 &p_dir) {
	const Vector3 a = p_dir.abs();
	if (a.x >= a.y && a.x >= a.z) {
		return 0;
	}
	return a.y >= a.z ? 1 : 2;
}

// The planes a ray from outside must cross to enter the grid, one per axis
// it moves along.
int gi_clip_planes(const Vector3 &p_dir, const GIHeader *p_header, Plane r_planes[3]) {
	const float limits[3] = { float(p_header->width), float(p_header->height), float(p_header->depth) };
	int count = 0;
	for (int i = 0; i < 3; i++) {
		if (Math::abs(p_dir[i]) < 0.00001) {
			continue;
		}
		Plane plane;
		plane.normal[i] = 1.0;
		plane.d = p_dir[i] < 0 ? limits[i] + 1 : -1;
		r_planes[count++] = plane;
	}
	return count;
}

// The first occupied leaf met going from p along p_dir in whole steps until
// dist runs out; -1 for none.
int gi_march(const GIHeader *p_header, const GICell *p_cells, Vector3 p_pos, const Vector3 &p_dir, float p_dist, float p_step) {
	const int cell_subdiv = p_header->cell_subdiv;
	const float size = 1 << (cell_subdiv - 1);
	// A start far outside the grid is brought in by whole steps; the
	// points dropped lie outside, where the march finds nothing anyway.
	const float limit = size * 2 + p_step * 2;
	if (p_dist > limit && p_step > 0) {
		const float skip = Math::floor((p_dist - limit) / p_step) * p_step;
		p_dist -= skip;
		p_pos += p_dir * skip;
	}
	while (p_dist > -p_step) {
		if (p_pos.x >= 0 && p_pos.x < size && p_pos.y >= 0 && p_pos.y < size && p_pos.z >= 0 && p_pos.z < size) {
			const int x = int(p_pos.x);
			const int y = int(p_pos.y);
			const int z = int(p_pos.z);
			int cell = 0;
			int node[3] = { 0, 0, 0 };
			int half = int(size) / 2;
			bool found = true;
			for (int level = 0; level < cell_subdiv - 1; level++) {
				int child = 0;
				const int point[3] = { x, y, z };
				for (int a = 0; a < 3; a++) {
					if (point[a] >= node[a] + half) {
						child |= 1 << a;
						node[a] += half;
					}
				}
				const uint32_t next = p_cells[cell].children[child];
				if (next == 0xFFFFFFFF) {
					found = false;
					break;
				}
				cell = next;
				half >>= 1;
			}
			if (found) {
				return cell;
			}
		}
		p_dist -= p_step;
		p_pos += p_dir * p_step;
	}
	return -1;
}

void gi_light_cell(GIProbe::LocalData &r_local, const GICell &p_cell, const int64_t p_light[3], float p_factor) {
	const uint32_t albedo[3] = { (p_cell.albedo >> 16) & 0xFF, (p_cell.albedo >> 8) & 0xFF, p_cell.albedo & 0xFF };
	for (int c = 0; c < 3; c++) {
		const int64_t add = gi_trunc(albedo[c] * double(p_light[c]) * p_factor / 255.0);
		r_local.energy[c] = uint16_t(r_local.energy[c] + uint16_t(uint64_t(add) & 0xFFFF));
	}
}

} // namespace

void RedoruRezizeScene::_bake_gi_probe_light(const GIProbeDataHeader *p_header, const GIProbeDataCell *p_cells, InstanceGIProbeData::LocalData *p_local_data, const uint32_t *p_leaves, int p_leaf_count, const InstanceGIProbeData::LightCache &p_light, int p_sign) {
	int64_t light[3];
	for (int c = 0; c < 3; c++) {
		light[c] = gi_trunc(double(p_light.color.components[c] * p_light.energy * 1024.0f)) * p_sign;
	}

	if (p_light.type == RedoruRezize::LIGHT_DIRECTIONAL) {
		const Vector3 light_axis = p_light.transform.basis.get_axis(2).normalized();
		const Vector3 dir = -light_axis; // the way the light travels
		const float max_distance = Vector3(p_header->width, p_header->height, p_header->depth).length() * 1.1;
		Plane clip[3];
		const int clip_count = gi_clip_planes(dir, p_header, clip);
		const float step = 1.0 / Math::abs(dir[gi_major_axis(dir)]);

		for (int i = 0; i < p_leaf_count; i++) {
			const uint32_t idx = p_leaves[i];
			InstanceGIProbeData::LocalData &local = p_local_data[idx];
			Vector3 to(local.pos[0] + 0.5, local.pos[1] + 0.5, local.pos[2] + 0.5);
			for (int a = 0; a < 3; a++) {
				to[a] += light_axis[a] > 0 ? 0.47 : -0.47;
			}
			const float n_dot_l = gi_cell_normal(p_cells[idx]).dot(light_axis);
			if (!(n_dot_l >= 0.001)) {
				continue;
			}
			Vector3 from = to - dir * max_distance;
			for (int j = 0; j < clip_count; j++) {
				Vector3 crossing;
				if (clip[j].intersects_segment(from, to, &crossing)) {
					from = crossing;
				}
			}
			const float len = (from - to).length();
			const float dist = len + step - Math::fmod(len, step);
			if (gi_march(p_header, p_cells, to - dir * dist, dir, dist, step) == int(idx)) {
				gi_light_cell(local, p_cells[idx], light, n_dot_l);
			}
		}
		return;
	}

	if (p_light.type != RedoruRezize::LIGHT_OMNI && p_light.type != RedoruRezize::LIGHT_SPOT) {
		return;
	}

	const Vector3 origin = p_light.transform.origin;
	const float scale = p_light.transform.basis.get_axis(2).length();
	const Vector3 spot_dir = scale != 0 ? -p_light.transform.basis.get_axis(2) / scale : Vector3();
	const float local_radius = p_light.radius * scale;

	for (int i = 0; i < p_leaf_count; i++) {
		const uint32_t idx = p_leaves[i];
		InstanceGIProbeData::LocalData &local = p_local_data[idx];
		const Vector3 center(local.pos[0] + 0.5, local.pos[1] + 0.5, local.pos[2] + 0.5);
		Vector3 to = center;
		for (int a = 0; a < 3; a++) {
			to[a] += origin[a] - center[a] >= 0 ? 0.47 : -0.47;
		}
		const Vector3 dir = (to - origin).normalized();
		const float step = 1.0 / Math::abs(dir[gi_major_axis(dir)]);

		const float n_dot_l = gi_cell_normal(p_cells[idx]).dot(-dir);
		if (!(n_dot_l >= 0.001)) {
			continue;
		}
		const float dist_att = (to - origin).length() + step;
		if (!(dist_att <= local_radius)) {
			continue;
		}
		float factor = n_dot_l * Math::pow(CLAMP(1.0f - dist_att / local_radius, 0.0f, 1.0f), p_light.attenuation);

		if (p_light.type == RedoruRezize::LIGHT_SPOT) {
			// Rounding can put the cosine a hair past 1.
			const float angle = Math::rad2deg(Math::acos(CLAMP(spot_dir.dot(dir), -1.0f, 1.0f)));
			if (angle > p_light.spot_angle) {
				continue;
			}
			factor *= Math::pow(CLAMP(1.0f - angle / p_light.spot_angle, 0.0f, 1.0f), p_light.spot_attenuation);
		}

		Vector3 from = origin;
		Plane clip[3];
		const int clip_count = gi_clip_planes(dir, p_header, clip);
		for (int j = 0; j < clip_count; j++) {
			Vector3 crossing;
			if (clip[j].intersects_segment(from, to, &crossing)) {
				from = crossing;
			}
		}
		const float len = (from - to).length();
		const float dist = len - Math::fmod(len, step);
		if (gi_march(p_header, p_cells, to - dir * dist, dir, dist, step) == int(idx)) {
			gi_light_cell(local, p_cells[idx], light, factor);
		}
	}
}

void RedoruRezizeScene::_bake_gi_downscale_light(int p_idx, int p_level, const GIProbeDataCell *p_cells, const GIProbeDataHeader *p_header, InstanceGIProbeData::LocalData *p_local_data, float p_propagate) {
	const int next = p_level + 1;
	const int leaf_level = int(p_header->cell_subdiv) - 1;
	double sum[3] = { 0, 0, 0 };
	int count = 0;
	for (int c = 0; c < 8; c++) {
		const uint32_t child = p_cells[p_idx].children[c];
		if (child == 0xFFFFFFFF) {
			continue;
		}
		if (next < leaf_level) {
			_bake_gi_downscale_light(child, next, p_cells, p_header, p_local_data, p_propagate);
		}
		count++;
		for (int e = 0; e < 3; e++) {
			sum[e] += p_local_data[child].energy[e];
		}
	}

	// propagate 1: the mean of the children there are; 0: of all eight slots.
	const double divisor = (count - 8) * double(p_propagate) + 8;
	for (int e = 0; e < 3; e++) {
		// No children with full propagation would divide 0 by 0.
		const double q = divisor != 0 ? sum[e] / divisor : 0.0;
		const int64_t rounded = q > 0 ? gi_trunc(q + 0.5) : gi_trunc(q - 0.5);
		p_local_data[p_idx].energy[e] = uint16_t(uint64_t(rounded) & 0xFFFF);
	}
}

namespace {

uint16_t gi_rgb565(const Vector3 &p_color) {
	const int64_t r = CLAMP(gi_trunc(p_color.x * 31.0), int64_t(0), int64_t(31));
	const int64_t g = CLAMP(gi_trunc(p_color.y * 63.0), int64_t(0), int64_t(63));
	const int64_t b = CLAMP(gi_trunc(p_color.z * 31.0), int64_t(0), int64_t(31));
	return uint16_t((r << 11) | (g << 5) | b);
}

// The colour half of one DXT5 block from its cells' energies.
void gi_block_color(const GIProbe::CompBlockS3TC &p_block, const GIProbe::LocalData *p_local_data, int p_dynamic_range, uint8_t *r_out) {
	const uint32_t n = p_block.source_count;
	Vector3 colors[16];
	for (uint32_t k = 0; k < n; k++) {
		const uint16_t *energy = p_local_data[p_block.sources[k]].energy;
		colors[k] = Vector3(float(energy[0]) / p_dynamic_range / 1024.0, float(energy[1]) / p_dynamic_range / 1024.0, float(energy[2]) / p_dynamic_range / 1024.0);
	}

	Vector3 end_a, end_b;
	float length = 0;
	if (n == 16) {
		// The two farthest apart colours span the palette.
		float best = 0;
		int bi = 0, bj = 0;
		for (int i = 0; i < 16; i++) {
			for (int j = i + 1; j < 16; j++) {
				const float d = colors[i].distance_squared_to(colors[j]);
				if (d > best) {
					best = d;
					bi = i;
					bj = j;
				}
			}
		}
		end_a = colors[bi];
		end_b = colors[bj];
		length = Math::sqrt(best);
	} else {
		// Uncovered texels are black: the palette runs from black along the mean.
		Vector3 sum;
		for (uint32_t k = 0; k < n; k++) {
			sum += colors[k];
		}
		const Vector3 axis = sum.normalized();
		float reach = 0;
		for (uint32_t k = 0; k < n; k++) {
			reach = MAX(reach, colors[k].dot(axis));
		}
		end_b = axis * reach;
		length = reach;
	}

	const uint16_t qa = gi_rgb565(end_a);
	const uint16_t qb = gi_rgb565(end_b);
	uint16_t color0 = qa, color1 = qb;
	Vector3 from = end_a, towards = end_b;
	if (qb > qa) {
		color0 = qb;
		color1 = qa;
		from = end_b;
		towards = end_a;
	}

	uint8_t codes[16];
	memset(codes, 1, sizeof(codes)); // uncovered: colour1
	const Vector3 axis = (towards - from).normalized();
	static const uint8_t palette_code[4] = { 0, 2, 3, 1 };
	for (uint32_t k = 0; k < n; k++) {
		int position = 0;
		if (length > 0) {
			position = int(CLAMP(gi_trunc((colors[k] - from).dot(axis) / length * 3 + 0.5), int64_t(0), int64_t(3)));
		}
		const uint16_t *pos = p_local_data[p_block.sources[k]].pos;
		codes[(pos[0] & 3) + 4 * (pos[1] & 3)] = palette_code[position];
	}

	r_out[0] = color0 & 0xFF;
	r_out[1] = color0 >> 8;
	r_out[2] = color1 & 0xFF;
	r_out[3] = color1 >> 8;
	uint32_t bits = 0;
	for (int k = 0; k < 16; k++) {
		bits |= uint32_t(codes[k]) << (2 * k);
	}
	for (int b = 0; b < 4; b++) {
		r_out[4 + b] = (bits >> (8 * b)) & 0xFF;
	}
}

} // namespace

void RedoruRezizeScene::_gi_probe_write_mipmaps(InstanceGIProbeData *p_probe, const GIProbeDataHeader *p_header, const GIProbeDataCell *p_cells, const InstanceGIProbeData::LocalData *p_local_data) {
	const int levels = p_probe->mipmaps_3d.size();
	const uint32_t range = uint32_t(p_probe->bake_dynamic_range);

	if (p_probe->compression == RasterizerStorage::GI_PROBE_UNCOMPRESSED) {
		for (int level = 0; level < int(p_header->cell_subdiv); level++) {
			const int mip = int(p_header->cell_subdiv) - 1 - level;
			if (mip >= levels) {
				continue;
			}
			const int w = p_header->width >> mip;
			const int h = p_header->height >> mip;
			const int d = p_header->depth >> mip;
			PoolVector<uint8_t>::Write out = p_probe->mipmaps_3d.write[mip].write();
			const Vector<uint32_t> &cells = p_probe->level_cell_lists[level];
			for (int i = 0; i < cells.size(); i++) {
				const uint32_t idx = cells[i];
				const uint16_t *pos = p_local_data[idx].pos;
				if (pos[0] >= w || pos[1] >= h || pos[2] >= d) {
					continue; // outside the size the header gives
				}
				uint8_t *texel = out.ptr() + 4 * ((pos[2] * h + pos[1]) * w + pos[0]);
				for (int c = 0; c < 3; c++) {
					const uint32_t q = p_local_data[idx].energy[c] / range;
					texel[c] = q > 1023 ? 255 : q >> 2;
				}
				texel[3] = (p_cells[idx].level_alpha >> 8) & 0xFF;
			}
		}
	} else if (p_probe->compression == RasterizerStorage::GI_PROBE_S3TC) {
		for (int mip = 0; mip < p_probe->mipmaps_s3tc.size() && mip < levels; mip++) {
			PoolVector<uint8_t>::Write out = p_probe->mipmaps_3d.write[mip].write();
			const int bytes = p_probe->mipmaps_3d[mip].size();
			PoolVector<InstanceGIProbeData::CompBlockS3TC>::Read blocks = p_probe->mipmaps_s3tc[mip].read();
			for (int b = 0; b < p_probe->mipmaps_s3tc[mip].size(); b++) {
				const InstanceGIProbeData::CompBlockS3TC &k = blocks[b];
				// A block of cells the header's size does not cover (the data
				// come from a file) lies past the level's end: written, it
				// would go over the heap.
				if (16 * (uint64_t(k.offset) + 1) > uint64_t(bytes)) {
					continue;
				}
				uint8_t *block = out.ptr() + 16 * k.offset;
				memcpy(block, k.alpha, 8);
				gi_block_color(k, p_local_data, p_probe->bake_dynamic_range, block + 8);
			}
		}
	}
}

void RedoruRezizeScene::_bake_gi_probe(Instance *p_instance) {
	InstanceGIProbeData *probe = static_cast<InstanceGIProbeData *>(p_instance->base_data);
	{
		PoolVector<int>::Read data = probe->probe_data.read();
		const GIProbeDataHeader *header = reinterpret_cast<const GIProbeDataHeader *>(data.ptr());
		const GIProbeDataCell *cells = reinterpret_cast<const GIProbeDataCell *>(data.ptr() + GI_PROBE_HEADER_INTS);
		PoolVector<InstanceGIProbeData::LocalData>::Write local = probe->local_data.write();
		const Vector<uint32_t> &leaves = probe->level_cell_lists[header->cell_subdiv - 1];

		for (const Map<RID, InstanceGIProbeData::LightCache>::Element *E = probe->light_cache.front(); E; E = E->next()) {
			const Map<RID, InstanceGIProbeData::LightCache>::Element *F = probe->light_cache_changes.find(E->key());
			if (F && F->value() == E->value()) {
				continue;
			}
			if (E->value().visible) {
				_bake_gi_probe_light(header, cells, local.ptr(), leaves.ptr(), leaves.size(), E->value(), -1);
			}
		}
		for (const Map<RID, InstanceGIProbeData::LightCache>::Element *E = probe->light_cache_changes.front(); E; E = E->next()) {
			const Map<RID, InstanceGIProbeData::LightCache>::Element *F = probe->light_cache.find(E->key());
			if (F && F->value() == E->value()) {
				continue;
			}
			if (E->value().visible) {
				_bake_gi_probe_light(header, cells, local.ptr(), leaves.ptr(), leaves.size(), E->value(), 1);
			}
		}

		// The cache now names exactly the lights in the leaf energies.
		const Map<RID, InstanceGIProbeData::LightCache> previous = probe->light_cache;
		probe->light_cache = probe->light_cache_changes;
		probe->light_cache_changes = previous;

		// A probe of one level has its root for a leaf: nothing above it.
		if (header->cell_subdiv > 1) {
			_bake_gi_downscale_light(0, 0, cells, header, local.ptr(), probe->propagate);
		}
		_gi_probe_write_mipmaps(probe, header, cells, local.ptr());
	}

	probe_bake_mutex->lock();
	probe->updating_stage.store(GI_STAGE_UPLOAD, std::memory_order_release);
	probe_bake_mutex->unlock();
}
