// Lightmap captures: instances that use a baked lightmap are linked to its
// capture; the others take their indirect light from the captures they
// overlap, by tracing 12 cones through each capture's octree.

#include "servers/visual/redoru_rezize_scene.h"

#include "core/math/math_funcs.h"
#include "servers/visual/redoru_rezize_globals.h"

#include <cmath>

namespace {

typedef RasterizerStorage::LightmapCaptureOctree CaptureCell;

// Directions of the six light samples of a cell.
const Vector3 capture_aniso_normal[6] = {
	Vector3(-1, 0, 0),
	Vector3(1, 0, 0),
	Vector3(0, -1, 0),
	Vector3(0, 1, 0),
	Vector3(0, 0, -1),
	Vector3(0, 0, 1),
};

// The 12 cones traced per capture, in the capture's own space.
const Vector3 capture_cone_traces[12] = {
	Vector3(0, 0, 1),
	Vector3(0.866025, 0, 0.5),
	Vector3(0.267617, 0.823639, 0.5),
	Vector3(-0.700629, 0.509037, 0.5),
	Vector3(-0.700629, -0.509037, 0.5),
	Vector3(0.267617, -0.823639, 0.5),
	Vector3(0, 0, -1),
	Vector3(0.866025, 0, -0.5),
	Vector3(0.267617, 0.823639, -0.5),
	Vector3(-0.700629, 0.509037, -0.5),
	Vector3(-0.700629, -0.509037, -0.5),
	Vector3(0.267617, -0.823639, -0.5),
};

// Octrees come from files: past this many levels the grid side and the
// corners the walk adds to it overflow its int arithmetic (and fewer than
// one level would shift by a negative count).
const int CAPTURE_MAX_SUBDIV = 30;

// p clamped into [0, size - 1] (a coordinate that is not a number reads 0).
float capture_clamp(float p_value, int p_size) {
	if (!(p_value > 0)) {
		return 0;
	}
	return p_value > p_size - 1 ? float(p_size - 1) : p_value;
}

// The light and alpha of the cell reached from the root k levels towards
// the point; black and clear where a child is missing (or points outside
// the cells).
void capture_corner(const CaptureCell *p_octree, int p_cell_count, int p_size, int p_depth, const int p_point[3], const Vector3 &p_dir, Vector3 &r_color, float &r_alpha) {
	uint32_t cell = 0;
	int node[3] = { 0, 0, 0 };
	int half = p_size / 2;
	for (int i = 0; i < p_depth; i++) {
		int child = 0;
		for (int a = 0; a < 3; a++) {
			if (p_point[a] >= node[a] + half) {
				child |= 1 << a;
				node[a] += half;
			}
		}
		const uint32_t next = p_octree[cell].children[child];
		if (next == CaptureCell::CHILD_EMPTY || next >= uint32_t(p_cell_count)) {
			r_color = Vector3();
			r_alpha = 0;
			return;
		}
		cell = next;
		half >>= 1;
	}
	r_alpha = p_octree[cell].alpha;
	r_color = Vector3();
	for (int d = 0; d < 6; d++) {
		const float weight = MAX(0.0f, capture_aniso_normal[d].dot(p_dir));
		for (int c = 0; c < 3; c++) {
			r_color[c] += p_octree[cell].light[d][c] / 1024.0 * weight;
		}
	}
}

} // namespace

void RedoruRezizeScene::_light_capture_sample_octree(const RasterizerStorage::LightmapCaptureOctree *p_octree, int p_cell_count, int p_cell_subdiv, const Vector3 &p_pos, const Vector3 &p_dir, float p_level, Vector3 &r_color, float &r_alpha) {
	const int size = 1 << (p_cell_subdiv - 1);
	Vector3 pos;
	int base[3];
	for (int a = 0; a < 3; a++) {
		pos[a] = capture_clamp(p_pos[a], size);
		base[a] = int(pos[a]);
	}

	const float target = (p_cell_subdiv - 1) - p_level;
	int depths[2] = { 0, 0 };
	float blend = 0;
	if (target > 0) {
		const int n = int(Math::ceil(target));
		depths[0] = n;
		depths[1] = n - 1;
		blend = n - target;
	}

	Vector3 pass_color[2];
	float pass_alpha[2];
	for (int p = 0; p < 2; p++) {
		const int depth = MAX(depths[p], 0);
		const int s = size >> depth;
		Vector3 corner_color[8];
		float corner_alpha[8];
		for (int j = 0; j < 8; j++) {
			int point[3];
			for (int a = 0; a < 3; a++) {
				point[a] = MIN(base[a] + ((j >> a) & 1 ? s : 0), size - 1);
			}
			capture_corner(p_octree, p_cell_count, size, depth, point, p_dir, corner_color[j], corner_alpha[j]);
		}
		const float fx = Math::fmod(pos.x, float(s)) / s;
		const float fy = Math::fmod(pos.y, float(s)) / s;
		const float fz = Math::fmod(pos.z, float(s)) / s;
		// Along x between corners j and j + 1, then y, then z.
		Vector3 color_x[4];
		float alpha_x[4];
		for (int j = 0; j < 4; j++) {
			color_x[j] = corner_color[j * 2].linear_interpolate(corner_color[j * 2 + 1], fx);
			alpha_x[j] = Math::lerp(corner_alpha[j * 2], corner_alpha[j * 2 + 1], fx);
		}
		const Vector3 color_y0 = color_x[0].linear_interpolate(color_x[1], fy);
		const Vector3 color_y1 = color_x[2].linear_interpolate(color_x[3], fy);
		pass_color[p] = color_y0.linear_interpolate(color_y1, fz);
		pass_alpha[p] = Math::lerp(Math::lerp(alpha_x[0], alpha_x[1], fy), Math::lerp(alpha_x[2], alpha_x[3], fy), fz);
	}

	r_color = pass_color[0] + (pass_color[1] - pass_color[0]) * blend;
	r_alpha = pass_alpha[0] + (pass_alpha[1] - pass_alpha[0]) * blend;
}

void RedoruRezizeScene::capture_cone_trace(const RasterizerStorage::LightmapCaptureOctree *p_octree, int p_cell_count, const Vector3 &p_pos, const Vector3 &p_dir, int p_cell_subdiv, Vector3 &r_color, float &r_alpha) {
	const float size = 1 << (p_cell_subdiv - 1);
	const float max_distance = Math::sqrt(3.0f * size * size);
	r_color = Vector3();
	r_alpha = 0;
	float dist = 0;
	if (!(max_distance > 0)) {
		return;
	}
	while (true) {
		// The cone widens with distance, so far samples read coarse cells.
		const float diameter = MAX(1.0f, 1.154f * dist);
		const float level = std::log2(diameter);
		Vector3 color;
		float alpha;
		_light_capture_sample_octree(p_octree, p_cell_count, p_cell_subdiv, p_pos + p_dir * dist, p_dir, level, color, alpha);
		const float clear = 1.0 - r_alpha;
		r_color += color * clear;
		r_alpha += alpha * clear;
		dist += diameter * 0.5;
		if (!(dist < max_distance) || !(r_alpha < 0.95)) {
			break;
		}
	}
}

void RedoruRezizeScene::_update_instance_lightmap_captures(Instance *p_instance) {
	InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(p_instance->base_data);
	if (p_instance->lightmap_capture_data.size() == 0) {
		p_instance->lightmap_capture_data.resize(12);
	}
	for (int i = 0; i < 12; i++) {
		p_instance->lightmap_capture_data.write[i] = Color(0, 0, 0, 1);
	}

	for (List<Instance *>::Element *E = geom->lightmap_captures.front(); E; E = E->next()) {
		Instance *capture = E->get();
		const PoolVector<RasterizerStorage::LightmapCaptureOctree> *octree = RSG::storage->lightmap_capture_get_octree_ptr(capture->base);
		if (!octree || octree->size() == 0) {
			continue;
		}
		const Transform to_cell_xform = RSG::storage->lightmap_capture_get_octree_cell_transform(capture->base) * capture->transform.affine_inverse();
		const int cell_subdiv = RSG::storage->lightmap_capture_get_octree_cell_subdiv(capture->base);
		ERR_CONTINUE(cell_subdiv < 1 || cell_subdiv > CAPTURE_MAX_SUBDIV);
		const Vector3 pos = to_cell_xform.xform(p_instance->transform.origin);

		PoolVector<RasterizerStorage::LightmapCaptureOctree>::Read cells = octree->read();
		for (int i = 0; i < 12; i++) {
			const Vector3 dir = to_cell_xform.basis.xform(capture_cone_traces[i]).normalized();
			Vector3 color;
			float alpha;
			capture_cone_trace(cells.ptr(), octree->size(), pos, dir, cell_subdiv, color, alpha);
			Color &entry = p_instance->lightmap_capture_data.write[i];
			entry.r += color.x;
			entry.g += color.y;
			entry.b += color.z;
			entry.a += alpha;
		}
	}
}

void RedoruRezizeScene::instance_set_use_lightmap(RID p_instance, RID p_lightmap_instance, RID p_lightmap) {
	Instance *instance = instance_owner.get_or_null(p_instance);
	ERR_FAIL_COND(!instance);

	if (instance->lightmap_capture) {
		Instance *old = static_cast<Instance *>(instance->lightmap_capture);
		static_cast<InstanceLightmapCaptureData *>(old->base_data)->users.erase(instance);
		instance->lightmap = RID();
		instance->lightmap_capture = nullptr;
	}
	if (!p_lightmap_instance.is_valid()) {
		return;
	}

	Instance *lightmap_instance = instance_owner.get_or_null(p_lightmap_instance);
	// A handle that names no instance: its kind and users would be read
	// through a null record.
	ERR_FAIL_COND(!lightmap_instance);
	ERR_FAIL_COND(lightmap_instance->base_type != RedoruRezize::INSTANCE_LIGHTMAP_CAPTURE);
	instance->lightmap_capture = lightmap_instance;
	static_cast<InstanceLightmapCaptureData *>(lightmap_instance->base_data)->users.insert(instance);
	instance->lightmap = p_lightmap;
}
