// Geometry: the Clipper adapter beside ClipperLib called directly on the same
// 1,000-vertex polygons (the adapter's rows include checking and converting
// the points both ways; the direct rows start from ready integer paths);
// QuickHull on sphere points and TriangleMesh builds at growing sizes, to
// read how time grows; and ray queries on a 100,000-triangle mesh through its
// hierarchy beside testing every triangle.

#include "core/classes/triangle_mesh.h"
#include "core/math/geometry.h"
#include "core/math/quick_hull.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace {

/* Clipper */

// A wavy ring of n vertices round (p_cx, p_cy).
Vector<Point2> wavy_ring(int p_n, float p_cx, float p_cy, float p_phase) {
	Vector<Point2> ring;
	for (int i = 0; i < p_n; i++) {
		const double a = 2 * Math_PI * i / p_n;
		const double r = 100 + 8 * std::sin(a * 37 + p_phase);
		ring.push_back(Point2(p_cx + r * std::cos(a), p_cy + r * std::sin(a)));
	}
	return ring;
}

ClipperLib::Path to_path(const Vector<Point2> &p_ring) {
	ClipperLib::Path path;
	for (int i = 0; i < p_ring.size(); i++) {
		path.push_back(ClipperLib::IntPoint((ClipperLib::cInt)(p_ring[i].x * 100000.0), (ClipperLib::cInt)(p_ring[i].y * 100000.0)));
	}
	return path;
}

struct Rings {
	Vector<Point2> a = wavy_ring(1000, 0, 0, 0);
	Vector<Point2> b = wavy_ring(1000, 60, 20, 1);
	ClipperLib::Path pa = to_path(a);
	ClipperLib::Path pb = to_path(b);
};

const Rings &rings() {
	static Rings r;
	return r;
}

// The adapter's boolean of the two rings.
void clipper_adapter(benchmark::State &state, Geometry::PolyBooleanOperation p_op) {
	const Rings &r = rings();
	for (auto _ : state) {
		benchmark::DoNotOptimize(Geometry::_polypaths_do_operation(p_op, r.a, r.b));
	}
}

// The same boolean, straight from ready integer paths.
void clipper_direct(benchmark::State &state, ClipperLib::ClipType p_op) {
	const Rings &r = rings();
	for (auto _ : state) {
		ClipperLib::Clipper clipper;
		clipper.AddPath(r.pa, ClipperLib::ptSubject, true);
		clipper.AddPath(r.pb, ClipperLib::ptClip, true);
		ClipperLib::Paths out;
		clipper.Execute(p_op, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
		benchmark::DoNotOptimize(out);
	}
}

// A fixed count of runs, so that an instruction count (callgrind) of each row
// divides evenly: the machine is shared, and times alone are noisy.
const int CLIPPER_RUNS = 200;
BENCHMARK_CAPTURE(clipper_adapter, Intersect, Geometry::OPERATION_INTERSECTION)->Iterations(CLIPPER_RUNS);
BENCHMARK_CAPTURE(clipper_direct, Intersect, ClipperLib::ctIntersection)->Iterations(CLIPPER_RUNS);
BENCHMARK_CAPTURE(clipper_adapter, Union, Geometry::OPERATION_UNION)->Iterations(CLIPPER_RUNS);
BENCHMARK_CAPTURE(clipper_direct, Union, ClipperLib::ctUnion)->Iterations(CLIPPER_RUNS);

void clipper_adapter_offset(benchmark::State &state) {
	const Rings &r = rings();
	for (auto _ : state) {
		benchmark::DoNotOptimize(Geometry::offset_polygon_2d(r.a, 3, Geometry::JOIN_ROUND));
	}
}
BENCHMARK(clipper_adapter_offset)->Iterations(CLIPPER_RUNS);

void clipper_direct_offset(benchmark::State &state) {
	const Rings &r = rings();
	for (auto _ : state) {
		ClipperLib::ClipperOffset offset(2.0, 25000.0);
		offset.AddPath(r.pa, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
		ClipperLib::Paths out;
		offset.Execute(out, 3 * 100000.0);
		benchmark::DoNotOptimize(out);
	}
}
BENCHMARK(clipper_direct_offset)->Iterations(CLIPPER_RUNS);

/* QuickHull */

Vector<Vector3> sphere_points(int p_n) {
	std::mt19937 rng(213);
	std::normal_distribution<float> g(0, 1);
	Vector<Vector3> points;
	for (int i = 0; i < p_n; i++) {
		points.push_back(Vector3(g(rng), g(rng), g(rng)).normalized());
	}
	return points;
}

void BM_QuickHullSphere(benchmark::State &state) {
	const Vector<Vector3> points = sphere_points(state.range(0));
	for (auto _ : state) {
		Geometry::MeshData mesh;
		QuickHull::build(points, mesh);
		benchmark::DoNotOptimize(mesh.faces.size());
	}
	state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_QuickHullSphere)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

/* TriangleMesh */

// A rolling height field of 2 * side^2 triangles over [0, side]^2.
PoolVector<Vector3> terrain(int p_side) {
	auto height = [](int x, int z) { return float(std::sin(x * 0.07) * 3 + std::cos(z * 0.05) * 2); };
	PoolVector<Vector3> faces;
	faces.resize(p_side * p_side * 6);
	PoolVector<Vector3>::Write w = faces.write();
	int k = 0;
	for (int z = 0; z < p_side; z++) {
		for (int x = 0; x < p_side; x++) {
			const Vector3 a(x, height(x, z), z), b(x + 1, height(x + 1, z), z);
			const Vector3 c(x, height(x, z + 1), z + 1), d(x + 1, height(x + 1, z + 1), z + 1);
			w[k++] = a, w[k++] = b, w[k++] = c;
			w[k++] = b, w[k++] = d, w[k++] = c;
		}
	}
	return faces;
}

void BM_TriangleMeshBuild(benchmark::State &state) {
	const PoolVector<Vector3> faces = terrain(state.range(0));
	for (auto _ : state) {
		Ref<TriangleMesh> mesh;
		mesh.instance();
		mesh->create(faces);
		benchmark::DoNotOptimize(mesh->is_valid());
	}
	state.SetComplexityN(faces.size() / 3);
}
// 2 * side^2 triangles: 10,082, 31,752, 100,352.
BENCHMARK(BM_TriangleMeshBuild)->Arg(71)->Arg(126)->Arg(224)->Unit(benchmark::kMillisecond)->Complexity();

// Distance along the ray to the triangle, or a negative value (Moller-Trumbore).
float ray_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c) {
	const Vector3 e1 = p_b - p_a, e2 = p_c - p_a;
	const Vector3 p = p_dir.cross(e2);
	const float det = e1.dot(p);
	if (std::fabs(det) < 1e-12f) {
		return -1;
	}
	const float inv = 1 / det;
	const Vector3 s = p_from - p_a;
	const float u = s.dot(p) * inv;
	if (u < 0 || u > 1) {
		return -1;
	}
	const Vector3 q = s.cross(e1);
	const float v = p_dir.dot(q) * inv;
	if (v < 0 || u + v > 1) {
		return -1;
	}
	return e2.dot(q) * inv;
}

// The built arrays of a 100,352-triangle mesh, copied out so that no engine
// object outlives a benchmark.
struct RayScene {
	std::vector<Face3> faces;
	std::vector<TriangleMesh::BVH> bvh;
	std::vector<Vector3> from;
	Vector3 dir = Vector3(0.2f, -1, 0.1f).normalized();

	RayScene() {
		Ref<TriangleMesh> mesh;
		mesh.instance();
		mesh->create(terrain(224));
		PoolVector<Face3> f = mesh->get_faces();
		faces.assign(f.read().ptr(), f.read().ptr() + f.size());
		const PoolVector<TriangleMesh::BVH> &b = mesh->get_bvh();
		bvh.assign(b.read().ptr(), b.read().ptr() + b.size());
		std::mt19937 rng(209);
		std::uniform_real_distribution<float> u(5, 219);
		for (int i = 0; i < 64; i++) {
			from.push_back(Vector3(u(rng), 20, u(rng)));
		}
	}

	// Nearest hit through the hierarchy, from the root (the last node).
	float cast_bvh(const Vector3 &p_from) const {
		float best = -1;
		int stack[64];
		int top = 0;
		stack[top++] = (int)bvh.size() - 1;
		while (top) {
			const TriangleMesh::BVH &node = bvh[stack[--top]];
			if (!node.box.grow(0.001f).intersects_ray(p_from, dir)) {
				continue;
			}
			if (node.face >= 0) {
				const Face3 &f = faces[node.face];
				const float t = ray_triangle(p_from, dir, f.vertex[0], f.vertex[1], f.vertex[2]);
				if (t >= 0 && (best < 0 || t < best)) {
					best = t;
				}
			} else {
				stack[top++] = node.first_child;
				stack[top++] = node.second_child;
			}
		}
		return best;
	}

	float cast_all(const Vector3 &p_from) const {
		float best = -1;
		for (const Face3 &f : faces) {
			const float t = ray_triangle(p_from, dir, f.vertex[0], f.vertex[1], f.vertex[2]);
			if (t >= 0 && (best < 0 || t < best)) {
				best = t;
			}
		}
		return best;
	}
};

void BM_TriangleMeshRayBVH(benchmark::State &state) {
	const RayScene s;
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(s.cast_bvh(s.from[i++ % s.from.size()]));
	}
}
BENCHMARK(BM_TriangleMeshRayBVH);

void BM_TriangleMeshRayEveryTriangle(benchmark::State &state) {
	const RayScene s;
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(s.cast_all(s.from[i++ % s.from.size()]));
	}
}
BENCHMARK(BM_TriangleMeshRayEveryTriangle)->Unit(benchmark::kMicrosecond);

} // namespace

// Engine rows read against their standard rows (bench/support/bench_ratio.h).
QV_BENCH_RATIO("clipper_adapter", "clipper_direct");
QV_BENCH_RATIO("clipper_adapter_offset", "clipper_direct_offset");
QV_BENCH_RATIO("BM_TriangleMeshRayBVH", "BM_TriangleMeshRayEveryTriangle");
