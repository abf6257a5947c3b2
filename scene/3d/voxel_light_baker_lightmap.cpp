// Lightmap texels from a lit octree: the mesh is rasterised by its second
// UV channel, each covered texel gathers the indirect light arriving at it
// (cones or random rays), then rays are blurred, direct light is added
// from the cells around each texel and uncovered texels next to covered
// ones take their light.

#include "scene/3d/voxel_light_baker.h"

#include "core/base/semaphore.h"
#include "core/base/thread.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

// Serialises the ray-traced texels' draws from rand (see _ray_light).
std::mutex ray_seed_mutex;

const Vector3 lightmap_aniso_normal[6] = {
	Vector3(-1, 0, 0),
	Vector3(1, 0, 0),
	Vector3(0, -1, 0),
	Vector3(0, 1, 0),
	Vector3(0, 0, -1),
	Vector3(0, 0, 1),
};

const int lightmap_ray_counts[3] = { 48, 128, 512 };

struct LightmapConeSet {
	int count;
	float spread;
	Vector3 dirs[10];
	float weights[10];
};

// Directions in a frame whose z axis is the surface normal.
const LightmapConeSet lightmap_cones[3] = {
	{ 4, 2.0f,
			{ Vector3(0.7071068f, 0, 0.7071068f), Vector3(0, 0.7071068f, 0.7071068f), Vector3(-0.7071068f, 0, 0.7071068f), Vector3(0, -0.7071068f, 0.7071068f) },
			{ 0.25f, 0.25f, 0.25f, 0.25f } },
	{ 6, 1.154f,
			{ Vector3(0, 0, 1), Vector3(0.866025f, 0, 0.5f), Vector3(0.267617f, 0.823639f, 0.5f), Vector3(-0.700629f, 0.509037f, 0.5f), Vector3(-0.700629f, -0.509037f, 0.5f), Vector3(0.267617f, -0.823639f, 0.5f) },
			{ 0.25f, 0.15f, 0.15f, 0.15f, 0.15f, 0.15f } },
	{ 10, 0.808f,
			{ Vector3(0.8781648f, 0, 0.4783581f), Vector3(0.5369754f, 0.6794205f, 0.5000452f), Vector3(-0.1984944f, 0.8429905f, 0.4999671f), Vector3(-0.7856197f, 0.363912f, 0.5003697f), Vector3(-0.7856197f, -0.363912f, 0.5003697f), Vector3(-0.1984944f, -0.8429905f, 0.4999671f), Vector3(0.5369754f, -0.6794205f, 0.5000452f), Vector3(-0.4451657f, 0, 0.8954482f), Vector3(0.1912401f, 0.3935575f, 0.8991884f), Vector3(0.1912401f, -0.3935575f, 0.8991884f) },
			{ 0.08571f, 0.08571f, 0.08571f, 0.08571f, 0.08571f, 0.08571f, 0.08571f, 0.133333f, 0.133333f, 0.13333f } },
};

const int LIGHTMAP_MAX_SIZE = 4096;
// The most texels one lightmap may have: its light array holds three floats
// per texel under an int count.
const double LIGHTMAP_MAX_TEXELS = double(INT32_MAX / 3);

bool lightmap_is_zero(const float *p_v) {
	return p_v[0] == 0 && p_v[1] == 0 && p_v[2] == 0;
}

Vector3 lightmap_vec(const float *p_v) {
	return Vector3(p_v[0], p_v[1], p_v[2]);
}

void lightmap_store(float *r_v, const Vector3 &p_value) {
	r_v[0] = p_value.x;
	r_v[1] = p_value.y;
	r_v[2] = p_value.z;
}

// Rows above the lightmap a triangle's edges are walked through one by one.
const int LIGHTMAP_MAX_WALKED_ROWS = 1 << 16;

// A texel coordinate from a UV: truncated toward zero, with values far
// outside the lightmap (or not numbers) held to 2^24 texels out: a
// triangle's spread of rows and columns is an int, which corners 2^30 out
// on either side would overflow.
int lightmap_texel_coord(real_t p_uv, int p_size) {
	const double v = double(p_uv) * p_size;
	if (!(v == v)) {
		return 0;
	}
	return int(CLAMP(v, -double(1 << 24), double(1 << 24)));
}

double lightmap_heron(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c) {
	const double a = (p_b - p_a).length();
	const double b = (p_c - p_b).length();
	const double c = (p_a - p_c).length();
	const double s = (a + b + c) * 0.5;
	const double radicand = s * (s - a) * (s - b) * (s - c);
	// Degenerate faces can round below zero: they have no area.
	return radicand > 0 ? std::sqrt(radicand) : 0.0;
}

// The frame around a normal: tangent, bitangent.
void lightmap_frame(const Vector3 &p_normal, Vector3 &r_tangent, Vector3 &r_bitangent) {
	const Vector3 up = Math::abs(p_normal.z) < 0.999f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
	r_tangent = up.cross(p_normal).normalized();
	r_bitangent = r_tangent.cross(p_normal).normalized();
}

float lightmap_advance(const Vector3 &p_dir) {
	int m = 0;
	for (int i = 1; i < 3; i++) {
		if (Math::abs(p_dir[i]) > Math::abs(p_dir[m])) {
			m = i;
		}
	}
	const float main = Math::abs(p_dir[m]);
	return main > 0 && std::isfinite(main) ? 1.0f / main : 0.0f;
}

uint32_t lightmap_xorshift(uint32_t &r_state) {
	r_state ^= r_state << 13;
	r_state ^= r_state >> 17;
	r_state ^= r_state << 5;
	return r_state;
}

// The faces of a surface as vertex indices; false for a face whose indices
// leave the arrays.
struct LightmapFaces {
	PoolVector<int>::Read indices;
	int index_count = 0;
	int vertex_count = 0;
	int count() const { return index_count > 0 ? index_count / 3 : vertex_count / 3; }
	bool face(int p_face, int *r_idx) const {
		for (int k = 0; k < 3; k++) {
			r_idx[k] = index_count > 0 ? indices[p_face * 3 + k] : p_face * 3 + k;
			if (r_idx[k] < 0 || r_idx[k] >= vertex_count) {
				return false;
			}
		}
		return true;
	}
};

// Hands the texels of one row to the calling thread and a fixed set of
// workers started once per lightmap: each texel index is taken by exactly
// one thread through the shared counter.
class LightmapRowPool {
	const VoxelLightBaker *baker;
	Vector<Thread *> workers;
	Semaphore *start = nullptr;
	Semaphore *done = nullptr;
	VoxelLightBaker::LightMap *row = nullptr;
	uint32_t elements = 0;
	std::atomic<uint32_t> index{ 0 };
	std::atomic<bool> quit{ false };

	void _take_texels() {
		for (uint32_t i = ++index; i < elements; i = ++index) {
			baker->_lightmap_bake_point(i, row);
		}
	}
	static void _worker(void *p_pool) {
		LightmapRowPool *pool = static_cast<LightmapRowPool *>(p_pool);
		while (true) {
			pool->start->wait();
			if (pool->quit) {
				return;
			}
			pool->_take_texels();
			pool->done->post();
		}
	}

public:
	explicit LightmapRowPool(const VoxelLightBaker *p_baker) :
			baker(p_baker) {
		const int count = CLAMP(OS::get_singleton() ? OS::get_singleton()->get_processor_count() : 1, 1, 64);
		start = Semaphore::create();
		done = Semaphore::create();
		if (!start || !done) {
			return; // no threads here: the calling thread bakes every texel
		}
		for (int i = 0; i < count; i++) {
			Thread *t = Thread::create(_worker, this);
			if (!t) {
				break;
			}
			workers.push_back(t);
		}
	}
	~LightmapRowPool() {
		quit = true;
		for (int i = 0; i < workers.size(); i++) {
			start->post();
		}
		for (int i = 0; i < workers.size(); i++) {
			Thread::wait_to_finish(workers[i]);
			memdelete(workers[i]);
		}
		if (start) {
			memdelete(start);
		}
		if (done) {
			memdelete(done);
		}
	}
	void bake_row(VoxelLightBaker::LightMap *p_row, uint32_t p_elements) {
		row = p_row;
		elements = p_elements;
		index = 0;
		baker->_lightmap_bake_point(0, row);
		for (int i = 0; i < workers.size(); i++) {
			start->post();
		}
		_take_texels();
		for (int i = 0; i < workers.size(); i++) {
			done->wait();
		}
	}
};

} // namespace

// ---- sizing and rasterisation ----

Error VoxelLightBaker::_lightmap_size(const Transform &p_to_cell, const Ref<Mesh> &p_mesh, float p_texels_per_unit, int &r_width, int &r_height) const {
	QV_REPORTS_AS("make_lightmap"); // its sizing pass
	const Vector2 hint = p_mesh->get_lightmap_size_hint();
	if (hint != Vector2()) {
		// The hint is taken as given, truncated: a strip may be one texel
		// high. A side below one texel (or not a number) still gets one. A
		// hint whose texels overflow the int counts of the texel and light
		// arrays would size them wrongly and write past their ends, so the
		// mesh is refused instead.
		const double w = std::trunc(hint.x >= 1 ? double(hint.x) : 1.0);
		const double h = std::trunc(hint.y >= 1 ? double(hint.y) : 1.0);
		ERR_FAIL_COND_V_MSG(!(w * h <= LIGHTMAP_MAX_TEXELS), ERR_INVALID_PARAMETER, "The lightmap size hint (" + String::num(hint.x) + ", " + String::num(hint.y) + ") asks for more texels than one lightmap can hold.");
		r_width = int(w);
		r_height = int(h);
		return OK;
	}
	double area = 0;
	double uv_area = 0;
	for (int i = 0; i < p_mesh->get_surface_count(); i++) {
		const Array a = p_mesh->surface_get_arrays(i);
		if (a.size() < Mesh::ARRAY_MAX) {
			continue;
		}
		const PoolVector<Vector3> vertices = a[Mesh::ARRAY_VERTEX];
		const PoolVector<Vector2> uv2 = a[Mesh::ARRAY_TEX_UV2];
		const PoolVector<int> indices = a[Mesh::ARRAY_INDEX];
		ERR_FAIL_COND_V(vertices.size() == 0, ERR_INVALID_PARAMETER);
		ERR_FAIL_COND_V(uv2.size() == 0, ERR_INVALID_PARAMETER);
		LightmapFaces faces;
		faces.indices = indices.read();
		faces.index_count = indices.size();
		faces.vertex_count = MIN(vertices.size(), uv2.size());
		PoolVector<Vector3>::Read vr = vertices.read();
		PoolVector<Vector2>::Read ur = uv2.read();
		for (int f = 0; f < faces.count(); f++) {
			int idx[3];
			if (!faces.face(f, idx)) {
				continue;
			}
			area += lightmap_heron(p_to_cell.xform(vr[idx[0]]), p_to_cell.xform(vr[idx[1]]), p_to_cell.xform(vr[idx[2]]));
			const Vector2 u0 = ur[idx[0]];
			const Vector2 u1 = ur[idx[1]];
			const Vector2 u2 = ur[idx[2]];
			uv_area += lightmap_heron(Vector3(u0.x, u0.y, 0), Vector3(u1.x, u1.y, 0), Vector3(u2.x, u2.y, 0));
		}
	}
	const double scale = uv_area < 0.0001 ? 1.0 : 1.0 / std::sqrt(uv_area);
	const double size = std::ceil(scale * std::sqrt(double(p_texels_per_unit) * area));
	const int side = size == size ? int(CLAMP(size, 2.0, double(LIGHTMAP_MAX_SIZE))) : 2;
	r_width = side;
	r_height = side;
	return OK;
}

Error VoxelLightBaker::_rasterize_lightmap(const Transform &p_to_cell, const Ref<Mesh> &p_mesh, int p_width, int p_height, LightMap *r_texels) const {
	QV_REPORTS_AS("make_lightmap"); // its rasterisation pass
	for (int i = 0; i < p_mesh->get_surface_count(); i++) {
		const Array a = p_mesh->surface_get_arrays(i);
		if (a.size() < Mesh::ARRAY_MAX) {
			continue;
		}
		const PoolVector<Vector3> vertices = a[Mesh::ARRAY_VERTEX];
		const PoolVector<Vector3> normals = a[Mesh::ARRAY_NORMAL];
		const PoolVector<Vector2> uv2 = a[Mesh::ARRAY_TEX_UV2];
		const PoolVector<int> indices = a[Mesh::ARRAY_INDEX];
		ERR_FAIL_COND_V(vertices.size() == 0, ERR_INVALID_PARAMETER);
		ERR_FAIL_COND_V(normals.size() == 0, ERR_INVALID_PARAMETER);
		ERR_FAIL_COND_V(uv2.size() == 0, ERR_INVALID_PARAMETER);
		LightmapFaces faces;
		faces.indices = indices.read();
		faces.index_count = indices.size();
		faces.vertex_count = MIN(vertices.size(), MIN(normals.size(), uv2.size()));
		PoolVector<Vector3>::Read vr = vertices.read();
		PoolVector<Vector3>::Read nr = normals.read();
		PoolVector<Vector2>::Read ur = uv2.read();

		for (int f = 0; f < faces.count(); f++) {
			int idx[3];
			if (!faces.face(f, idx)) {
				continue;
			}
			Vector3 pos[3];
			Vector3 nrm[3];
			int cx[3];
			int cy[3];
			for (int k = 0; k < 3; k++) {
				pos[k] = p_to_cell.xform(vr[idx[k]]);
				const Vector3 n = p_to_cell.basis.xform(nr[idx[k]]);
				nrm[k] = n == Vector3() ? n : n.normalized();
				cx[k] = lightmap_texel_coord(ur[idx[k]].x, p_width);
				cy[k] = lightmap_texel_coord(ur[idx[k]].y, p_height);
			}
			// By row, keeping face order on equal rows.
			const int swaps[3][2] = { { 1, 2 }, { 0, 1 }, { 1, 2 } };
			for (const auto &s : swaps) {
				if (cy[s[0]] > cy[s[1]]) {
					SWAP(cy[s[0]], cy[s[1]]);
					SWAP(cx[s[0]], cx[s[1]]);
					SWAP(pos[s[0]], pos[s[1]]);
					SWAP(nrm[s[0]], nrm[s[1]]);
				}
			}
			const double long_step = double(cx[2] - cx[0]) / (cy[2] - cy[0] + 1);
			const double upper_step = double(cx[1] - cx[0]) / (cy[1] - cy[0] + 1);
			const double lower_step = double(cx[2] - cx[1]) / (cy[2] - cy[1] + 1);
			double long_x = cx[0];
			double short_x = cx[0] + upper_step;
			int y = cy[0];
			// Rows above the lightmap only move the edges, a step a row as on
			// the map, so an edge reaches row 0 where the walk from its first
			// row puts it. Past LIGHTMAP_MAX_WALKED_ROWS (a UV2 far off the map) the
			// steps are multiplied out: walked, every triangle could take
			// millions of rows (the coordinates are clamped to 2^24).
			if (y < 0 && -y <= LIGHTMAP_MAX_WALKED_ROWS) {
				for (; y < 0; y++) {
					long_x += long_step;
					short_x += y < cy[1] ? upper_step : lower_step;
				}
			} else if (y < 0) {
				const int skipped = -y;
				long_x += long_step * skipped;
				const int upper_rows = CLAMP(cy[1] - cy[0], 0, skipped);
				short_x += upper_step * upper_rows + lower_step * (skipped - upper_rows);
				y = 0;
			}
			const Vector2 e0(cx[1] - cx[0], cy[1] - cy[0]);
			const Vector2 e1(cx[2] - cx[0], cy[2] - cy[0]);
			const double d00 = e0.dot(e0);
			const double d01 = e0.dot(e1);
			const double d11 = e1.dot(e1);
			const double den = d00 * d11 - d01 * d01;
			const int last_row = MIN(cy[2], p_height - 1);
			for (; y <= last_row; y++) {
				auto write = [&](int x) {
					LightMap &t = r_texels[y * p_width + x];
					Vector3 p = pos[0];
					Vector3 n = nrm[0];
					if (den != 0) {
						const Vector2 r(x - cx[0], y - cy[0]);
						const double d20 = r.dot(e0);
						const double d21 = r.dot(e1);
						const double v = (d11 * d20 - d01 * d21) / den;
						const double w = (d00 * d21 - d01 * d20) / den;
						const double u = 1.0 - v - w;
						p = pos[0] * u + pos[1] * v + pos[2] * w;
						n = nrm[0] * u + nrm[1] * v + nrm[2] * w;
					}
					lightmap_store(t.position, p);
					lightmap_store(t.normal, n);
				};
				const double lx = CLAMP(long_x, -double(1 << 26), double(1 << 26));
				for (int x = MAX(int(lx), 0); x <= short_x && x < p_width; x++) {
					write(x);
				}
				for (int x = MIN(int(lx), p_width - 1); x >= short_x && x >= 0; x--) {
					write(x);
				}
				long_x += long_step;
				short_x += y < cy[1] ? upper_step : lower_step;
			}
		}
	}
	return OK;
}

// ---- gathering ----

Vector3 VoxelLightBaker::_ray_light(const LightMap &p_texel) const {
	const Vector3 normal = lightmap_vec(p_texel.normal);
	const Vector3 position = lightmap_vec(p_texel.position);
	Vector3 tangent;
	Vector3 bitangent;
	lightmap_frame(normal, tangent, bitangent);
	const int rays = lightmap_ray_counts[CLAMP(quality, 0, 2)];
	const int g = _grid_size();
	// Every texel draws its seed from the process's random source, which is
	// safe to call from the workers at once.
	// The workers share the process's random source: one at a time, as the
	// C library does not promise rand is safe to call at once.
	uint32_t s;
	{
		std::lock_guard<std::mutex> lock(ray_seed_mutex);
		s = uint32_t(rand());
	}
	Vector3 sum;
	const Cell *c = cells.ptr();
	for (int i = 0; i < rays; i++) {
		const float r1 = float(lightmap_xorshift(s) % 65535) / 65535.0f;
		const float r2 = float(lightmap_xorshift(s) % 65535) / 65535.0f;
		const float e = (2.0f * r1 - 1.0f) * 1.3962633609771729f;
		const float a = r2 * float(Math_TAU);
		const Vector3 frame_dir = Vector3(0, Math::sin(e), Math::cos(e)).rotated(Vector3(0, 0, 1), a);
		const Vector3 d = (tangent * frame_dir.x + bitangent * frame_dir.y + normal * frame_dir.z).normalized();
		const float adv = lightmap_advance(d);
		if (adv == 0) {
			continue;
		}
		Vector3 at = position + d * 1.5f * adv;
		// Each step crosses one cell along the main axis, so the grid is left
		// within a few grid lengths.
		for (int step = 0; step < 4 * g + 8; step++) {
			const int x = int(at.x);
			const int y = int(at.y);
			const int z = int(at.z);
			if (x < 0 || x >= g || y < 0 || y >= g || z < 0 || z >= g) {
				break;
			}
			const uint32_t hit = _find_cell_at_pos(c, x, y, z);
			if (hit != NO_CHILD) {
				const Light &l = bake_light[hit];
				for (int j = 0; j < 6; j++) {
					const float dot = d.dot(lightmap_aniso_normal[j]);
					if (dot > 0) {
						sum += lightmap_vec(l.indirect[j]) * dot;
					}
				}
				sum += lightmap_vec(c[hit].emission);
				break;
			}
			at += d * adv;
		}
	}
	return sum / float(rays) * energy;
}

// The blended light and coverage of the cells of one level around p_point.
Vector3 VoxelLightBaker::_cone_light_at_level(const Vector3 &p_point, int p_level, const Vector3 &p_dir, float &r_coverage) const {
	const int g = _grid_size();
	const int size = g >> p_level;
	const Cell *c = cells.ptr();
	Vector3 colour;
	r_coverage = 0;
	const int base[3] = { int(p_point.x), int(p_point.y), int(p_point.z) };
	float frac[3];
	for (int a = 0; a < 3; a++) {
		frac[a] = size > 0 ? std::fmod(p_point[a], float(size)) / float(size) : 0.0f;
	}
	for (int corner = 0; corner < 8; corner++) {
		int pos[3];
		float weight = 1;
		for (int a = 0; a < 3; a++) {
			const bool upper = corner & (1 << a);
			pos[a] = CLAMP(base[a] + (upper ? size : 0), 0, g - 1);
			weight *= upper ? frac[a] : 1.0f - frac[a];
		}
		// Down the tree to depth p_level.
		uint32_t cell = 0;
		int origin[3] = { 0, 0, 0 };
		int half = g / 2;
		for (int level = 0; level < p_level && cell != NO_CHILD; level++) {
			int slot = 0;
			for (int a = 0; a < 3; a++) {
				if (pos[a] >= origin[a] + half) {
					slot |= 1 << a;
					origin[a] += half;
				}
			}
			cell = c[cell].children[slot];
			half >>= 1;
		}
		if (cell == NO_CHILD) {
			continue;
		}
		const Light &l = bake_light[cell];
		Vector3 value;
		for (int j = 0; j < 6; j++) {
			value += lightmap_vec(l.indirect[j]) * MAX(0.0f, p_dir.dot(lightmap_aniso_normal[j]));
		}
		value += lightmap_vec(c[cell].emission);
		colour += value * weight;
		r_coverage += c[cell].alpha * weight;
	}
	return colour;
}

Vector3 VoxelLightBaker::_compute_pixel_light_at_pos(const Vector3 &p_position, const Vector3 &p_normal) const {
	if (quality < 0 || quality > 2) {
		return Vector3();
	}
	const LightmapConeSet &set = lightmap_cones[quality];
	Vector3 tangent;
	Vector3 bitangent;
	lightmap_frame(p_normal, tangent, bitangent);
	const int g = _grid_size();
	const float max_dist = Math::sqrt(3.0f) * g;
	Vector3 total;
	for (int i = 0; i < set.count; i++) {
		const Vector3 dir = (tangent * set.dirs[i].x + bitangent * set.dirs[i].y + p_normal * set.dirs[i].z).normalized();
		Vector3 colour;
		float alpha = 0;
		float dist = 2.5f;
		while (dist < max_dist && alpha < 0.95f) {
			const float diameter = MAX(1.0f, set.spread * dist);
			const float level = float(level_count - 1) - Math::log(diameter) / Math::log(2.0f);
			int level_a = 0;
			float f = 0;
			if (level > 0) {
				level_a = int(Math::ceil(level));
				f = float(level_a) - level;
			}
			const int level_b = MAX(level_a - 1, 0);
			Vector3 point = p_position + dir * dist;
			for (int a = 0; a < 3; a++) {
				point[a] = CLAMP(point[a], 0.0f, float(g - 1));
			}
			float cov_a;
			float cov_b;
			const Vector3 col_a = _cone_light_at_level(point, level_a, dir, cov_a);
			const Vector3 col_b = _cone_light_at_level(point, level_b, dir, cov_b);
			const Vector3 value = col_a + (col_b - col_a) * f;
			const float coverage = cov_a + (cov_b - cov_a) * f;
			colour += value * (1.0f - alpha);
			alpha += (1.0f - alpha) * coverage;
			dist += diameter * 0.5f;
		}
		total += colour * set.weights[i];
	}
	return total;
}

void VoxelLightBaker::_lightmap_bake_point(uint32_t p_x, LightMap *p_row) const {
	LightMap &t = p_row[p_x];
	if (lightmap_is_zero(t.position)) {
		return;
	}
	Vector3 light;
	if (mode == 1) {
		light = _ray_light(t);
	} else if (mode == 0) {
		light = _compute_pixel_light_at_pos(lightmap_vec(t.position), lightmap_vec(t.normal)) * energy;
	} else {
		return;
	}
	lightmap_store(t.light, light);
}

// ---- passes after gathering ----

void VoxelLightBaker::_blur_lightmap(LightMap *p_texels, int p_width, int p_height) const {
	static const float weights[4] = { 0.214607f, 0.189879f, 0.131514f, 0.071303f };
	Vector<Vector3> horizontal;
	horizontal.resize(p_width * p_height);
	Vector3 *h = horizontal.ptrw();
	// p_across: step to the neighbour; p_read: the light a pass blurs.
	auto blur_at = [&](int x, int y, int dx, int dy, auto read) {
		Vector3 sum = read(x, y) * weights[0];
		float total = weights[0];
		for (int side = -1; side <= 1; side += 2) {
			for (int k = 1; k <= 3; k++) {
				const int nx = x + dx * k * side;
				const int ny = y + dy * k * side;
				if (nx < 0 || nx >= p_width || ny < 0 || ny >= p_height || lightmap_is_zero(p_texels[ny * p_width + nx].normal)) {
					break;
				}
				sum += read(nx, ny) * weights[k];
				total += weights[k];
			}
		}
		return sum / total;
	};
	auto own = [&](int x, int y) { return lightmap_vec(p_texels[y * p_width + x].light); };
	auto first_pass = [&](int x, int y) { return h[y * p_width + x]; };
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			const int i = y * p_width + x;
			h[i] = lightmap_is_zero(p_texels[i].normal) ? own(x, y) : blur_at(x, y, 1, 0, own);
		}
	}
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			const int i = y * p_width + x;
			if (!lightmap_is_zero(p_texels[i].normal)) {
				lightmap_store(p_texels[i].light, blur_at(x, y, 0, 1, first_pass));
			}
		}
	}
}

void VoxelLightBaker::_add_direct_light(LightMap *p_texels, int p_count) const {
	const int g = _grid_size();
	const Cell *c = cells.ptr();
	for (int i = 0; i < p_count; i++) {
		LightMap &t = p_texels[i];
		if (lightmap_is_zero(t.position)) {
			continue;
		}
		const int x = int(t.position[0]);
		const int y = int(t.position[1]);
		const int z = int(t.position[2]);
		if (x - 1 < 0 || x - 1 >= g || y - 1 < 0 || y - 1 >= g || z - 1 < 0 || z - 1 >= g) {
			continue;
		}
		const Vector3 normal = lightmap_vec(t.normal);
		Vector3 sum;
		int count = 0;
		for (int k = 0; k < 8; k++) {
			const uint32_t cell = _find_cell_at_pos(c, x - 1 + (k & 1), y - 1 + ((k >> 1) & 1), z - 1 + ((k >> 2) & 1));
			if (cell == NO_CHILD) {
				continue;
			}
			const Light &l = bake_light[cell];
			for (int j = 0; j < 6; j++) {
				sum += lightmap_vec(l.direct[j]) * MAX(0.0f, normal.dot(lightmap_aniso_normal[j]));
			}
			count++;
		}
		if (count > 0) {
			lightmap_store(t.light, lightmap_vec(t.light) + sum / float(count));
		}
	}
}

void VoxelLightBaker::_fill_lightmap(LightMap *p_texels, int p_width, int p_height) const {
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			LightMap &t = p_texels[y * p_width + x];
			if (!lightmap_is_zero(t.normal)) {
				continue;
			}
			int best = -1;
			float best_dist = 1e20f;
			for (int row = y - 3; row <= y + 3; row++) {
				for (int col = x - 3; col <= x + 3; col++) {
					if (row < 0 || row >= p_height || col < 0 || col >= p_width || lightmap_is_zero(p_texels[row * p_width + col].normal)) {
						continue;
					}
					const float dist = Math::sqrt(float((y - row) * (y - row) + (x - col) * (x - col)));
					if (dist <= best_dist) {
						best_dist = dist;
						best = row * p_width + col;
					}
				}
			}
			if (best >= 0) {
				for (int k = 0; k < 3; k++) {
					t.light[k] = p_texels[best].light[k];
				}
			}
		}
	}
}

Error VoxelLightBaker::make_lightmap(const Transform &p_xform, Ref<Mesh> &p_mesh, float p_default_texels_per_unit, LightMapData &r_lightmap, bool (*p_bake_step)(void *, float, float), void *p_userdata) {
	ERR_FAIL_COND_V(p_mesh.is_null(), ERR_INVALID_PARAMETER);
	// The texel trace reads cells and their light past the end of empty arrays.
	ERR_FAIL_COND_V_MSG(cells.empty() || bake_light.empty(), ERR_INVALID_PARAMETER, "A lightmap needs the lights plotted first.");
	const Transform to_cell = to_cell_xform * p_xform;
	int width = 0;
	int height = 0;
	Error err = _lightmap_size(to_cell, p_mesh, p_default_texels_per_unit, width, height);
	if (err != OK) {
		return err;
	}
	Vector<LightMap> texels;
	texels.resize(width * height);
	LightMap *t = texels.ptrw();
	for (int i = 0; i < texels.size(); i++) {
		t[i] = LightMap();
	}
	err = _rasterize_lightmap(to_cell, p_mesh, width, height, t);
	if (err != OK) {
		return err;
	}

	{
		LightmapRowPool pool(this);
		const uint64_t begun = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
		for (int y = 0; y < height; y++) {
			pool.bake_row(t + y * width, uint32_t(width));
			if (p_bake_step) {
				const float elapsed = OS::get_singleton() ? float(OS::get_singleton()->get_ticks_usec() - begun) / 1000000.0f : 0.0f;
				const float time_left = y > 0 ? elapsed / y * (height - y - 1) : 0.0f;
				if (p_bake_step(p_userdata, time_left, float(y) / height)) {
					return ERR_SKIP;
				}
			}
		}
	}

	if (mode == 1) {
		_blur_lightmap(t, width, height);
	}
	_add_direct_light(t, texels.size());
	_fill_lightmap(t, width, height);

	r_lightmap.width = width;
	r_lightmap.height = height;
	r_lightmap.light.resize(width * height * 3);
	PoolVector<float>::Write w = r_lightmap.light.write();
	for (int i = 0; i < texels.size(); i++) {
		for (int k = 0; k < 3; k++) {
			w[i * 3 + k] = t[i].light[k];
		}
	}
	return OK;
}
