// Navigation's path query beside Detour (librecast-dev): 10,000 paths
// between the same pseudo-random point pairs on a navigation mesh of
// 100 x 100 square polygons (side 10) sharing their corners, with walls of
// holes cut into it. Here each is get_simple_path (placing both ends over
// every face, the open-list search over the polygon graph, then the
// funnel); in Detour findNearestPoly for both ends, findPath and
// findStraightPath over the same polygons, built as one tile with
// dtCreateNavMeshData. One thread; the meshes are built outside the timing.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/navigation_3d/navigation.h"

#include <benchmark/benchmark.h>

#ifdef QV_HAVE_DETOUR
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#endif

#include <vector>

namespace {

const int nav3d_cells = 100; // polygons per side
const float nav3d_side = 10; // of one polygon
const int nav3d_queries = 10000;

// Walls of holes: in every tenth column, rows 2 to 7 of each ten are gone.
bool nav3d_is_hole(int p_x, int p_z) {
	return p_x % 10 == 5 && p_z % 10 >= 2 && p_z % 10 <= 7;
}

// The same end points for both rows: inside the mesh, off the grid lines
// and off the holes.
std::vector<Vector3> nav3d_path_ends() {
	std::vector<Vector3> ends;
	uint32_t seed = 12345;
	const auto next = [&seed]() {
		seed = seed * 1664525u + 1013904223u;
		return float(seed >> 8) / float(1 << 24);
	};
	while (int(ends.size()) < nav3d_queries * 2) {
		const float x = next() * (nav3d_cells * nav3d_side - 2) + 1;
		const float z = next() * (nav3d_cells * nav3d_side - 2) + 1;
		if (!nav3d_is_hole(int(x / nav3d_side), int(z / nav3d_side))) {
			ends.push_back(Vector3(x, 0, z));
		}
	}
	return ends;
}

int nav3d_vertex(int p_x, int p_z) {
	return p_z * (nav3d_cells + 1) + p_x;
}

// Corners of a cell in the order both meshes take them.
const int nav3d_corner[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };

void BM_Navigation_SimplePaths(benchmark::State &state) {
	BenchScene scene;
	Ref<NavigationMesh> nm;
	nm.instance();
	PoolVector<Vector3> vertices;
	for (int z = 0; z <= nav3d_cells; z++) {
		for (int x = 0; x <= nav3d_cells; x++) {
			vertices.push_back(Vector3(x * nav3d_side, 0, z * nav3d_side));
		}
	}
	nm->set_vertices(vertices);
	for (int z = 0; z < nav3d_cells; z++) {
		for (int x = 0; x < nav3d_cells; x++) {
			if (nav3d_is_hole(x, z)) {
				continue;
			}
			Vector<int> quad;
			for (const int *c : nav3d_corner) {
				quad.push_back(nav3d_vertex(x + c[0], z + c[1]));
			}
			nm->add_polygon(quad);
		}
	}
	Navigation *nav = memnew(Navigation);
	nav->navmesh_add(nm, Transform());
	const std::vector<Vector3> ends = nav3d_path_ends();
	int64_t points = 0;
	int64_t found = 0;
	for (auto _ : state) {
		for (int i = 0; i < nav3d_queries; i++) {
			const Vector<Vector3> path = nav->get_simple_path(ends[i * 2], ends[i * 2 + 1]);
			points += path.size();
			found += path.size() > 0;
		}
	}
	state.counters["found"] = double(found);
	state.counters["points_per_path"] = found ? double(points) / double(found) : 0;
	memdelete(nav);
}
BENCHMARK(BM_Navigation_SimplePaths)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_DETOUR
void BM_Detour_FindStraightPaths3D(benchmark::State &state) {
	std::vector<unsigned short> verts;
	for (int z = 0; z <= nav3d_cells; z++) {
		for (int x = 0; x <= nav3d_cells; x++) {
			verts.push_back((unsigned short)(x * nav3d_side));
			verts.push_back(0);
			verts.push_back((unsigned short)(z * nav3d_side));
		}
	}
	// Polygon numbers of the cells that are not holes.
	std::vector<int> poly_of(nav3d_cells * nav3d_cells, -1);
	int poly_count = 0;
	for (int z = 0; z < nav3d_cells; z++) {
		for (int x = 0; x < nav3d_cells; x++) {
			if (!nav3d_is_hole(x, z)) {
				poly_of[z * nav3d_cells + x] = poly_count++;
			}
		}
	}
	// Each square's corners, then the square across each of its edges
	// (0xffff: none or a hole).
	std::vector<unsigned short> polys;
	const int across[4][2] = { { -1, 0 }, { 0, 1 }, { 1, 0 }, { 0, -1 } };
	for (int z = 0; z < nav3d_cells; z++) {
		for (int x = 0; x < nav3d_cells; x++) {
			if (nav3d_is_hole(x, z)) {
				continue;
			}
			for (const int *c : nav3d_corner) {
				polys.push_back((unsigned short)nav3d_vertex(x + c[0], z + c[1]));
			}
			for (const int *a : across) {
				const int nx = x + a[0], nz = z + a[1];
				const bool inside = nx >= 0 && nz >= 0 && nx < nav3d_cells && nz < nav3d_cells && !nav3d_is_hole(nx, nz);
				polys.push_back(inside ? (unsigned short)poly_of[nz * nav3d_cells + nx] : (unsigned short)0xffff);
			}
		}
	}
	std::vector<unsigned short> flags(poly_count, 1);
	std::vector<unsigned char> areas(poly_count, 0);
	dtNavMeshCreateParams params = {};
	params.verts = verts.data();
	params.vertCount = int(verts.size() / 3);
	params.polys = polys.data();
	params.polyFlags = flags.data();
	params.polyAreas = areas.data();
	params.polyCount = poly_count;
	params.nvp = 4;
	params.walkableHeight = 2;
	params.walkableRadius = 0;
	params.walkableClimb = 1;
	params.bmax[0] = nav3d_cells * nav3d_side;
	params.bmax[1] = 1;
	params.bmax[2] = nav3d_cells * nav3d_side;
	params.cs = 1;
	params.ch = 1;
	params.buildBvTree = true;
	unsigned char *data = nullptr;
	int size = 0;
	if (!dtCreateNavMeshData(&params, &data, &size)) {
		state.SkipWithError("Detour made no mesh");
		return;
	}
	dtNavMesh *mesh = dtAllocNavMesh();
	mesh->init(data, size, DT_TILE_FREE_DATA);
	dtNavMeshQuery *query = dtAllocNavMeshQuery();
	query->init(mesh, 65535);
	dtQueryFilter filter;
	const float extents[3] = { 2, 2, 2 };
	const std::vector<Vector3> ends = nav3d_path_ends();
	std::vector<dtPolyRef> corridor(poly_count);
	std::vector<float> straight(3 * 1024);
	int64_t points = 0;
	int64_t found = 0;
	for (auto _ : state) {
		for (int i = 0; i < nav3d_queries; i++) {
			const float from[3] = { ends[i * 2].x, 0, ends[i * 2].z };
			const float to[3] = { ends[i * 2 + 1].x, 0, ends[i * 2 + 1].z };
			dtPolyRef from_ref = 0, to_ref = 0;
			float from_at[3], to_at[3];
			query->findNearestPoly(from, extents, &filter, &from_ref, from_at);
			query->findNearestPoly(to, extents, &filter, &to_ref, to_at);
			int count = 0;
			query->findPath(from_ref, to_ref, from_at, to_at, &filter, corridor.data(), &count, int(corridor.size()));
			int straight_count = 0;
			query->findStraightPath(from_at, to_at, corridor.data(), count, straight.data(), nullptr, nullptr, &straight_count, 1024);
			points += straight_count;
			found += straight_count > 0;
		}
	}
	state.counters["found"] = double(found);
	state.counters["points_per_path"] = found ? double(points) / double(found) : 0;
	dtFreeNavMeshQuery(query);
	dtFreeNavMesh(mesh);
}
BENCHMARK(BM_Detour_FindStraightPaths3D)->Iterations(1)->Unit(benchmark::kMillisecond);

QV_BENCH_RATIO("BM_Navigation_SimplePaths", "BM_Detour_FindStraightPaths3D");
#endif

} // namespace
