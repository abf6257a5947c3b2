// The light baker on a 100,000-triangle terrain (250 x 200 quads of rolling
// hills): plotting it into the voxel octree (begin_bake, plot_mesh,
// finish_plot), and the ray-mode lightmap gathering, whose rays march the
// lit octree from texels on the terrain. Embree 3 on the same triangles is
// the upper bound: building its BVH beside the plot (both turn the
// triangles into the structure rays are traced through), and
// rtcOccluded1/rtcOccluded4 with the same origins, directions and count of
// rays beside the gathering.

#include "bench/support/bench_ratio.h"
#include "core/config/project_settings.h"
#include "core/math/math_funcs.h"
#include "core/object/message_queue.h"
#include "scene/3d/voxel_light_baker.h"
#include "scene/resources/spatial_material.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const int BAKE_BENCH_QUADS_X = 250;
const int BAKE_BENCH_QUADS_Z = 200;
const float BAKE_BENCH_STEP = 0.2f; // world units per quad side
const int BAKE_BENCH_SUBDIV = 8; // 128 leaves along x: cells of two quads
const int BAKE_BENCH_QUALITY = 1; // 128 rays per texel
const int BAKE_BENCH_RAYS_PER_TEXEL = 128;
const int BAKE_BENCH_TEXELS = 1024;

float bake_bench_height(float p_x, float p_z) {
	return 1.5f * std::sin(p_x * 0.45f) * std::cos(p_z * 0.35f) + 0.6f * std::sin(p_x * 1.3f + p_z * 0.9f);
}

Vector3 bake_bench_normal(float p_x, float p_z) {
	const float e = 0.01f;
	const float dx = (bake_bench_height(p_x + e, p_z) - bake_bench_height(p_x - e, p_z)) / (2 * e);
	const float dz = (bake_bench_height(p_x, p_z + e) - bake_bench_height(p_x, p_z - e)) / (2 * e);
	return Vector3(-dx, 1, -dz).normalized();
}

struct BakeBenchTerrain {
	std::vector<Vector3> points;
	std::vector<int> triangles; // clockwise seen from above
	AABB bounds;

	BakeBenchTerrain() {
		for (int z = 0; z <= BAKE_BENCH_QUADS_Z; z++) {
			for (int x = 0; x <= BAKE_BENCH_QUADS_X; x++) {
				const float wx = x * BAKE_BENCH_STEP;
				const float wz = z * BAKE_BENCH_STEP;
				points.push_back(Vector3(wx, bake_bench_height(wx, wz), wz));
			}
		}
		const int row = BAKE_BENCH_QUADS_X + 1;
		for (int z = 0; z < BAKE_BENCH_QUADS_Z; z++) {
			for (int x = 0; x < BAKE_BENCH_QUADS_X; x++) {
				const int a = z * row + x;
				triangles.insert(triangles.end(), { a, a + 1, a + row + 1, a + row + 1, a + row, a });
			}
		}
		bounds = AABB(points[0], Vector3());
		for (const Vector3 &p : points) {
			bounds.expand_to(p);
		}
		bounds = bounds.grow(0.5f);
	}
};

const BakeBenchTerrain &bake_bench_terrain() {
	static const BakeBenchTerrain terrain;
	return terrain;
}

// The visual server the meshes and materials live in, for one row.
struct BakeBenchEnv {
	ProjectSettings *settings = nullptr;
	MessageQueue *queue = nullptr;
	RedoruRezize *server = nullptr;
	Ref<ArrayMesh> mesh;
	Ref<SpatialMaterial> material;

	BakeBenchEnv() {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		queue = memnew(MessageQueue);
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
		server->init();
		SpatialMaterial::init_shaders();
		const BakeBenchTerrain &t = bake_bench_terrain();
		PoolVector<Vector3> vertices;
		PoolVector<Vector3> normals;
		PoolVector<int> indices;
		for (const Vector3 &p : t.points) {
			vertices.push_back(p);
			normals.push_back(bake_bench_normal(p.x, p.z));
		}
		for (int i : t.triangles) {
			indices.push_back(i);
		}
		Array arrays;
		arrays.resize(Mesh::ARRAY_MAX);
		arrays[Mesh::ARRAY_VERTEX] = vertices;
		arrays[Mesh::ARRAY_NORMAL] = normals;
		arrays[Mesh::ARRAY_INDEX] = indices;
		mesh.instance();
		mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays, Array(), 0);
		material.instance();
		material->set_albedo(Color(0.6f, 0.55f, 0.5f));
	}
	~BakeBenchEnv() {
		mesh.unref();
		material.unref();
		queue->flush();
		SpatialMaterial::finish_shaders();
		server->finish();
		memdelete(server);
		memdelete(queue);
		if (settings) {
			memdelete(settings);
		}
	}

	void plot(VoxelLightBaker &r_baker) {
		r_baker.begin_bake(BAKE_BENCH_SUBDIV, bake_bench_terrain().bounds);
		Ref<Mesh> m = mesh;
		r_baker.plot_mesh(Transform(), m, Vector<Ref<Material>>(), material);
	}
};

// Texels spread over the terrain by a fixed sequence: world positions and
// normals, the same for every row.
struct BakeBenchTexel {
	Vector3 position;
	Vector3 normal;
};

std::vector<BakeBenchTexel> bake_bench_texels() {
	std::vector<BakeBenchTexel> texels;
	const float w = BAKE_BENCH_QUADS_X * BAKE_BENCH_STEP;
	const float d = BAKE_BENCH_QUADS_Z * BAKE_BENCH_STEP;
	for (int i = 0; i < BAKE_BENCH_TEXELS; i++) {
		const float x = w * (0.05f + 0.9f * std::fmod(i * 0.618034f, 1.0f));
		const float z = d * (0.05f + 0.9f * (i + 0.5f) / BAKE_BENCH_TEXELS);
		texels.push_back({ Vector3(x, bake_bench_height(x, z), z), bake_bench_normal(x, z) });
	}
	return texels;
}

// The gathering's own direction sequence (xorshift and hemisphere mapping),
// so Embree traces rays of the kind the baker marches. The baker seeds each
// texel from the process's random source; here the texel index gives the
// seed, so that every run traces the same rays.
uint32_t bake_bench_xorshift(uint32_t &r_state) {
	r_state ^= r_state << 13;
	r_state ^= r_state >> 17;
	r_state ^= r_state << 5;
	return r_state;
}

void bake_bench_directions(const Vector3 &p_normal, uint32_t p_seed, std::vector<Vector3> &r_dirs) {
	const Vector3 up = Math::abs(p_normal.z) < 0.999f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
	const Vector3 tangent = up.cross(p_normal).normalized();
	const Vector3 bitangent = tangent.cross(p_normal).normalized();
	uint32_t s = p_seed * 2654435761u + 0x9E3779B9u;
	s = s ? s : 1;
	for (int i = 0; i < BAKE_BENCH_RAYS_PER_TEXEL; i++) {
		const float r1 = float(bake_bench_xorshift(s) % 65535) / 65535.0f;
		const float r2 = float(bake_bench_xorshift(s) % 65535) / 65535.0f;
		const float e = (2.0f * r1 - 1.0f) * 1.3962633609771729f;
		const float a = r2 * float(Math_TAU);
		const Vector3 f = Vector3(0, Math::sin(e), Math::cos(e)).rotated(Vector3(0, 0, 1), a);
		r_dirs.push_back((tangent * f.x + bitangent * f.y + p_normal * f.z).normalized());
	}
}

void BM_VoxelLightBaker_Plot(benchmark::State &state) {
	BakeBenchEnv env;
	int leaves = 0;
	for (auto _ : state) {
		VoxelLightBaker baker;
		env.plot(baker);
		baker.finish_plot();
		leaves = baker.get_leaf_count();
	}
	state.counters["leaves"] = leaves;
	state.SetItemsProcessed(state.iterations() * int64_t(bake_bench_terrain().triangles.size() / 3));
}
BENCHMARK(BM_VoxelLightBaker_Plot)->Unit(benchmark::kMillisecond);

void BM_VoxelLightBaker_BakeRays(benchmark::State &state) {
	BakeBenchEnv env;
	VoxelLightBaker baker;
	env.plot(baker);
	baker.prepare_light_bake(BAKE_BENCH_QUALITY, 1, 0.85f, 1.0f);
	baker.plot_light_directional(Vector3(0.3f, -1, 0.2f).normalized(), Color(1, 1, 1), 1, 1, true);
	baker.finish_plot();
	const Transform to_cell = baker.get_to_cell_xform();
	std::vector<VoxelLightBaker::LightMap> row;
	for (const BakeBenchTexel &t : bake_bench_texels()) {
		VoxelLightBaker::LightMap lm;
		const Vector3 p = to_cell.xform(t.position);
		const Vector3 n = to_cell.basis.xform(t.normal).normalized();
		for (int a = 0; a < 3; a++) {
			lm.position[a] = p[a];
			lm.normal[a] = n[a];
		}
		row.push_back(lm);
	}
	float light = 0;
	for (auto _ : state) {
		for (uint32_t i = 0; i < row.size(); i++) {
			baker._lightmap_bake_point(i, row.data());
		}
		light = row[0].light[0];
		benchmark::DoNotOptimize(light);
	}
	state.SetItemsProcessed(state.iterations() * int64_t(row.size()) * BAKE_BENCH_RAYS_PER_TEXEL);
}
BENCHMARK(BM_VoxelLightBaker_BakeRays)->Unit(benchmark::kMillisecond);

// ---- Embree ----

struct EmbreeBenchScene {
	RTCDevice device = nullptr;
	RTCScene scene = nullptr;

	EmbreeBenchScene() {
		// One thread, as the baker plots on one: the build is compared like with like.
		device = rtcNewDevice("threads=1");
		const BakeBenchTerrain &t = bake_bench_terrain();
		scene = rtcNewScene(device);
		RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
		float *v = static_cast<float *>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), t.points.size()));
		for (size_t i = 0; i < t.points.size(); i++) {
			v[3 * i] = t.points[i].x;
			v[3 * i + 1] = t.points[i].y;
			v[3 * i + 2] = t.points[i].z;
		}
		unsigned *idx = static_cast<unsigned *>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), t.triangles.size() / 3));
		for (size_t i = 0; i < t.triangles.size(); i++) {
			idx[i] = unsigned(t.triangles[i]);
		}
		rtcCommitGeometry(geometry);
		rtcAttachGeometry(scene, geometry);
		rtcReleaseGeometry(geometry);
		rtcCommitScene(scene);
	}
	~EmbreeBenchScene() {
		rtcReleaseScene(scene);
		rtcReleaseDevice(device);
	}
};

// The rays of the gathering rows in world space: origins at the texels,
// starting where the baker's march starts (one and a half cells along the
// main axis) and unbounded.
struct EmbreeBenchRays {
	std::vector<Vector3> origins; // one per ray
	std::vector<Vector3> dirs;
	std::vector<float> tnear;

	EmbreeBenchRays() {
		// Cell size as the baker computes it: the cubic root box over the grid.
		const AABB &b = bake_bench_terrain().bounds;
		const float cell = b.get_longest_axis_size() / float(1 << (BAKE_BENCH_SUBDIV - 1));
		const std::vector<BakeBenchTexel> texels = bake_bench_texels();
		for (uint32_t i = 0; i < texels.size(); i++) {
			const size_t first = dirs.size();
			bake_bench_directions(texels[i].normal, i, dirs);
			for (size_t k = first; k < dirs.size(); k++) {
				const Vector3 &d = dirs[k];
				const float main = MAX(Math::abs(d.x), MAX(Math::abs(d.y), Math::abs(d.z)));
				origins.push_back(texels[i].position);
				tnear.push_back(1.5f * cell / main);
			}
		}
	}
};

const EmbreeBenchRays &embree_bench_rays() {
	static const EmbreeBenchRays rays;
	return rays;
}

void BM_Embree_BuildScene(benchmark::State &state) {
	for (auto _ : state) {
		EmbreeBenchScene s;
		benchmark::DoNotOptimize(s.scene);
	}
	state.SetItemsProcessed(state.iterations() * int64_t(bake_bench_terrain().triangles.size() / 3));
}
BENCHMARK(BM_Embree_BuildScene)->Unit(benchmark::kMillisecond);

void BM_Embree_Occluded1(benchmark::State &state) {
	EmbreeBenchScene s;
	const EmbreeBenchRays &r = embree_bench_rays();
	size_t occluded = 0;
	for (auto _ : state) {
		RTCIntersectContext context;
		rtcInitIntersectContext(&context);
		occluded = 0;
		for (size_t i = 0; i < r.dirs.size(); i++) {
			RTCRay ray;
			ray.org_x = r.origins[i].x;
			ray.org_y = r.origins[i].y;
			ray.org_z = r.origins[i].z;
			ray.tnear = r.tnear[i];
			ray.dir_x = r.dirs[i].x;
			ray.dir_y = r.dirs[i].y;
			ray.dir_z = r.dirs[i].z;
			ray.time = 0;
			ray.tfar = std::numeric_limits<float>::infinity();
			ray.mask = 0xFFFFFFFF;
			ray.id = unsigned(i);
			ray.flags = 0;
			rtcOccluded1(s.scene, &context, &ray);
			occluded += ray.tfar < 0;
		}
	}
	state.counters["occluded"] = double(occluded) / double(r.dirs.size());
	state.SetItemsProcessed(state.iterations() * int64_t(r.dirs.size()));
}
BENCHMARK(BM_Embree_Occluded1)->Unit(benchmark::kMillisecond);

void BM_Embree_Occluded4(benchmark::State &state) {
	EmbreeBenchScene s;
	const EmbreeBenchRays &r = embree_bench_rays();
	size_t occluded = 0;
	for (auto _ : state) {
		RTCIntersectContext context;
		rtcInitIntersectContext(&context);
		occluded = 0;
		// The ray count is a multiple of four (128 per texel).
		for (size_t i = 0; i < r.dirs.size(); i += 4) {
			alignas(16) int valid[4] = { -1, -1, -1, -1 };
			alignas(16) RTCRay4 ray;
			for (int k = 0; k < 4; k++) {
				ray.org_x[k] = r.origins[i + k].x;
				ray.org_y[k] = r.origins[i + k].y;
				ray.org_z[k] = r.origins[i + k].z;
				ray.tnear[k] = r.tnear[i + k];
				ray.dir_x[k] = r.dirs[i + k].x;
				ray.dir_y[k] = r.dirs[i + k].y;
				ray.dir_z[k] = r.dirs[i + k].z;
				ray.time[k] = 0;
				ray.tfar[k] = std::numeric_limits<float>::infinity();
				ray.mask[k] = 0xFFFFFFFF;
				ray.id[k] = unsigned(i + k);
				ray.flags[k] = 0;
			}
			rtcOccluded4(valid, s.scene, &context, &ray);
			for (int k = 0; k < 4; k++) {
				occluded += ray.tfar[k] < 0;
			}
		}
	}
	state.counters["occluded"] = double(occluded) / double(r.dirs.size());
	state.SetItemsProcessed(state.iterations() * int64_t(r.dirs.size()));
}
BENCHMARK(BM_Embree_Occluded4)->Unit(benchmark::kMillisecond);

} // namespace

QV_BENCH_RATIO("BM_VoxelLightBaker_Plot", "BM_Embree_BuildScene");
QV_BENCH_RATIO("BM_VoxelLightBaker_BakeRays", "BM_Embree_Occluded1");
QV_BENCH_RATIO("BM_VoxelLightBaker_BakeRays", "BM_Embree_Occluded4");
