// Constructive solid geometry: a 64 x 32 sphere minus a 64-sided cylinder,
// and the union of two 5,000-triangle spheres, each with a closed-surface
// check of the result, beside CGAL's corefinement booleans on the same
// triangles (exact predicates, inexact constructions).
//
// Both sides start from one indexed triangle list per solid; the engine
// takes it as a brush (corners repeated per face), CGAL as a surface mesh.

#include "bench/support/bench_ratio.h"
#include "modules/csg/csg.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Clockwise seen from outside, as the engine's primitives wind their faces.
struct BenchSolid {
	// Each position is stored once and shared by index, so neighbouring faces meet at the same
	// point.
	std::vector<Vector3> points;
	// Three consecutive indices into points make one face.
	std::vector<int> triangles;
};

// Points run from the bottom pole (index 0) through p_rings - 1 rings of p_segments points to the
// top pole (last index). This gives 2 * p_segments * (p_rings - 1) triangles: 3,968 for 64 x 32,
// and 5,000 for 50 x 51.
BenchSolid bench_sphere(int p_segments, int p_rings, float p_radius, const Vector3 &p_centre) {
	BenchSolid s;
	s.points.push_back(p_centre + Vector3(0, -p_radius, 0));
	for (int m = 1; m < p_rings; m++) {
		// Latitude, with the poles left out: for 32 rings, m = 16 gives 0, the equator.
		const double phi = Math_PI * (double(m) / p_rings - 0.5);
		for (int k = 0; k < p_segments; k++) {
			const double lambda = k * 2 * Math_PI / p_segments;
			s.points.push_back(p_centre + Vector3(std::cos(phi) * std::cos(lambda), std::sin(phi), std::cos(phi) * std::sin(lambda)) * p_radius);
		}
	}
	s.points.push_back(p_centre + Vector3(0, p_radius, 0));
	const int top = int(s.points.size()) - 1;
	// Maps ring and segment to a point index. Every segment of ring 0 or p_rings collapses to a
	// pole, and the modulo closes the seam: with 64 segments, at(2, 64) is 65, the same point as
	// at(2, 0).
	auto at = [&](int p_m, int p_k) { return p_m == 0 ? 0 : p_m == p_rings ? top : 1 + (p_m - 1) * p_segments + (p_k % p_segments); };
	for (int i = 1; i <= p_rings; i++) {
		for (int j = p_segments; j > 0; j--) {
			// Each quad between two rings gives two triangles. In the last band two corners of
			// this one would both be the top pole, and in the first band two corners of the other
			// would both be point 0, so those are left out.
			if (i < p_rings) {
				s.triangles.insert(s.triangles.end(), { at(i - 1, j), at(i, j), at(i, j - 1) });
			}
			if (i > 1) {
				s.triangles.insert(s.triangles.end(), { at(i, j - 1), at(i - 1, j - 1), at(i - 1, j) });
			}
		}
	}
	return s;
}

// Point 2 * i is on the bottom rim and 2 * i + 1 directly above it; the two cap centres follow the
// rims. Each side adds two wall and two cap triangles, 256 in all for 64 sides.
BenchSolid bench_cylinder(int p_sides, float p_radius, float p_height) {
	BenchSolid s;
	const float h = p_height / 2;
	for (int i = 0; i < p_sides; i++) {
		const double a = 2 * Math_PI * i / p_sides;
		s.points.push_back(Vector3(p_radius * std::cos(a), -h, p_radius * std::sin(a)));
		s.points.push_back(Vector3(p_radius * std::cos(a), h, p_radius * std::sin(a)));
	}
	const int bottom = int(s.points.size());
	s.points.push_back(Vector3(0, -h, 0));
	s.points.push_back(Vector3(0, h, 0));
	for (int i = 0; i < p_sides; i++) {
		// Wraps the last side back to the first pair of points.
		const int n = (i + 1) % p_sides;
		s.triangles.insert(s.triangles.end(), { 2 * i, 2 * n, 2 * n + 1 });
		s.triangles.insert(s.triangles.end(), { 2 * n + 1, 2 * i + 1, 2 * i });
		s.triangles.insert(s.triangles.end(), { 2 * n, 2 * i, bottom });
		s.triangles.insert(s.triangles.end(), { 2 * i + 1, 2 * n + 1, bottom + 1 });
	}
	return s;
}

CSGBrush bench_brush(const BenchSolid &p_solid) {
	PoolVector<Vector3> vertices;
	vertices.resize(int(p_solid.triangles.size()));
	{
		// Scoped so that write access ends before the array is passed to build_from_faces.
		PoolVector<Vector3>::Write w = vertices.write();
		for (size_t i = 0; i < p_solid.triangles.size(); i++) {
			w[int(i)] = p_solid.points[p_solid.triangles[i]];
		}
	}
	CSGBrush brush;
	brush.build_from_faces(vertices, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	return brush;
}

// Every directed edge met once the other way round (positions are welded).
bool bench_brush_closed(const CSGBrush &p_brush) {
	// Hashed by the coordinates' bits: equal positions are bit-equal here.
	struct EdgeHash {
		static size_t bits(const Vector3 &p_v) {
			uint32_t w[3];
			memcpy(w, &p_v, sizeof(w));
			return (size_t(w[0]) * 73856093u) ^ (size_t(w[1]) * 19349663u) ^ (size_t(w[2]) * 83492791u);
		}
		// The factor on the first point makes the hash depend on direction, so an edge and its
		// reverse normally land apart.
		size_t operator()(const std::pair<Vector3, Vector3> &p_e) const {
			return bits(p_e.first) * 31u + bits(p_e.second);
		}
	};
	std::unordered_map<std::pair<Vector3, Vector3>, int, EdgeHash> edges;
	for (int i = 0; i < p_brush.faces.size(); i++) {
		const Vector3 *v = p_brush.faces[i].vertices;
		for (int k = 0; k < 3; k++) {
			// A missing key starts at zero, so this counts how often each directed edge occurs.
			edges[{ v[k], v[(k + 1) % 3] }]++;
		}
	}
	for (const auto &e : edges) {
		auto back = edges.find({ e.first.second, e.first.first });
		// Counts in the two directions must be equal, not necessarily one: an edge used twice each
		// way passes. A brush with no faces passes too.
		if (back == edges.end() || back->second != e.second) {
			return false;
		}
	}
	return true;
}

typedef CGAL::Exact_predicates_inexact_constructions_kernel BenchKernel;
typedef CGAL::Surface_mesh<BenchKernel::Point_3> BenchMesh;

// CGAL wants faces counter-clockwise seen from outside: each is reversed.
BenchMesh bench_cgal_mesh(const BenchSolid &p_solid) {
	BenchMesh mesh;
	std::vector<BenchMesh::Vertex_index> index;
	for (const Vector3 &p : p_solid.points) {
		index.push_back(mesh.add_vertex(BenchKernel::Point_3(p.x, p.y, p.z)));
	}
	for (size_t i = 0; i < p_solid.triangles.size(); i += 3) {
		// Swapping the last two corners reverses the winding: (0, 1, 2) becomes (0, 2, 1).
		mesh.add_face(index[p_solid.triangles[i]], index[p_solid.triangles[i + 2]], index[p_solid.triangles[i + 1]]);
	}
	return mesh;
}

struct BenchCase {
	BenchSolid a;
	BenchSolid b;
	CSGBrushOperation::Operation operation;
};

// Both cases are built on the first call and kept, so the returned reference stays valid. p_which
// must be 0 or 1, the arguments registered for both benchmarks. The cylinder, 3 high, sticks out
// of the unit sphere at both ends, so the subtraction bores right through.
const BenchCase &bench_case(int p_which) {
	static const BenchCase cases[2] = {
		{ bench_sphere(64, 32, 1, Vector3()), bench_cylinder(64, 0.5, 3), CSGBrushOperation::OPERATION_SUBTRACTION },
		{ bench_sphere(50, 51, 1, Vector3()), bench_sphere(50, 51, 1, Vector3(0.7, 0.2, 0.1)), CSGBrushOperation::OPERATION_UNION },
	};
	return cases[p_which];
}

void BM_CSG_Merge(benchmark::State &state) {
	const BenchCase &c = bench_case(int(state.range(0)));
	// Brushes are converted before the loop, so only the merge and the closed check are timed.
	const CSGBrush a = bench_brush(c.a);
	const CSGBrush b = bench_brush(c.b);
	size_t faces = 0;
	bool closed = true;
	for (auto _ : state) {
		CSGBrush result;
		CSGBrushOperation().merge_brushes(c.operation, a, b, result, 0.001);
		// One open result makes this false for the whole run, and later iterations then skip the
		// check.
		closed = closed && bench_brush_closed(result);
		faces = result.faces.size();
	}
	state.counters["faces"] = double(faces);
	state.counters["closed"] = closed;
}
BENCHMARK(BM_CSG_Merge)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CGAL_Corefine(benchmark::State &state) {
	const BenchCase &c = bench_case(int(state.range(0)));
	const BenchMesh a = bench_cgal_mesh(c.a);
	const BenchMesh b = bench_cgal_mesh(c.b);
	size_t faces = 0;
	bool closed = true;
	for (auto _ : state) {
		// Corefinement modifies its input meshes, so each iteration works on fresh copies; the
		// copying is part of the measured time.
		BenchMesh ma = a, mb = b, out;
		bool ok;
		if (c.operation == CSGBrushOperation::OPERATION_SUBTRACTION) {
			// Operand order matters here: this is a minus b. The return value is false when the
			// result cannot be built as a valid surface mesh, which also clears closed below.
			ok = CGAL::Polygon_mesh_processing::corefine_and_compute_difference(ma, mb, out);
		} else {
			ok = CGAL::Polygon_mesh_processing::corefine_and_compute_union(ma, mb, out);
		}
		closed = closed && ok && CGAL::is_closed(out);
		faces = out.number_of_faces();
	}
	state.counters["faces"] = double(faces);
	state.counters["closed"] = closed;
}
BENCHMARK(BM_CGAL_Corefine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

QV_BENCH_RATIO("BM_CSG_Merge", "BM_CGAL_Corefine");
