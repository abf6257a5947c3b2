// Navigation2D's path query beside Detour (librecast-dev): 10,000 paths
// between the same pseudo-random point pairs on a navigation mesh of
// 100 x 100 square polygons (side 10) sharing their corners. Here each is
// get_simple_path (placing both ends, the search over the polygon graph,
// then the straightened path); in Detour findNearestPoly for both ends,
// findPath and findStraightPath over the same polygons, built as one tile
// with dtCreateNavMeshData. One thread; the mesh is built outside the timing.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/navigation_2d/navigation_2d.h"

#include <benchmark/benchmark.h>

#ifdef QV_HAVE_DETOUR
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#endif

#include <vector>

namespace {

const int cells = 100; // polygons per side
const float side = 10; // of one polygon
const int queries = 10000;

// The same end points for both rows: inside the mesh, off the grid lines.
std::vector<Vector2> path_ends() {
	std::vector<Vector2> ends;
	uint32_t seed = 12345;
	const auto next = [&seed]() {
		seed = seed * 1664525u + 1013904223u;
		return float(seed >> 8) / float(1 << 24);
	};
	for (int i = 0; i < queries * 2; i++) {
		const float x = next() * (cells * side - 2) + 1;
		const float y = next() * (cells * side - 2) + 1;
		ends.push_back(Vector2(x, y));
	}
	return ends;
}

int vertex_index(int p_x, int p_y) {
	return p_y * (cells + 1) + p_x;
}

void BM_Navigation2D_SimplePaths(benchmark::State &state) {
	BenchScene scene;
	Ref<NavigationPolygon> np;
	np.instance();
	PoolVector<Vector2> vertices;
	for (int y = 0; y <= cells; y++) {
		for (int x = 0; x <= cells; x++) {
			vertices.push_back(Vector2(x * side, y * side));
		}
	}
	np->set_vertices(vertices);
	for (int y = 0; y < cells; y++) {
		for (int x = 0; x < cells; x++) {
			Vector<int> quad;
			quad.push_back(vertex_index(x, y));
			quad.push_back(vertex_index(x + 1, y));
			quad.push_back(vertex_index(x + 1, y + 1));
			quad.push_back(vertex_index(x, y + 1));
			np->add_polygon(quad);
		}
	}
	Navigation2D *nav = memnew(Navigation2D);
	nav->navpoly_add(np, Transform2D());
	const std::vector<Vector2> ends = path_ends();
	int64_t points = 0;
	int64_t found = 0;
	for (auto _ : state) {
		for (int i = 0; i < queries; i++) {
			const Vector<Vector2> path = nav->get_simple_path(ends[i * 2], ends[i * 2 + 1]);
			points += path.size();
			found += path.size() > 0;
		}
	}
	state.counters["found"] = double(found);
	state.counters["points_per_path"] = found ? double(points) / double(found) : 0;
	memdelete(nav);
}
BENCHMARK(BM_Navigation2D_SimplePaths)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_DETOUR
void BM_Detour_FindStraightPaths(benchmark::State &state) {
	const int nvp = 4;
	std::vector<unsigned short> verts;
	for (int y = 0; y <= cells; y++) {
		for (int x = 0; x <= cells; x++) {
			// Detour's plane is x and z; y is up.
			verts.push_back((unsigned short)(x * side));
			verts.push_back(0);
			verts.push_back((unsigned short)(y * side));
		}
	}
	// Each square's corners, then the square across each of its edges
	// (0xffff: none); corners in the order Detour's portals expect.
	std::vector<unsigned short> polys;
	const int corner[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
	for (int y = 0; y < cells; y++) {
		for (int x = 0; x < cells; x++) {
			for (const int *c : corner) {
				polys.push_back((unsigned short)vertex_index(x + c[0], y + c[1]));
			}
			const int across[4][2] = { { -1, 0 }, { 0, 1 }, { 1, 0 }, { 0, -1 } };
			for (const int *a : across) {
				const int nx = x + a[0], ny = y + a[1];
				const bool inside = nx >= 0 && ny >= 0 && nx < cells && ny < cells;
				polys.push_back(inside ? (unsigned short)(ny * cells + nx) : (unsigned short)0xffff);
			}
		}
	}
	std::vector<unsigned short> flags(cells * cells, 1);
	std::vector<unsigned char> areas(cells * cells, 0);
	dtNavMeshCreateParams params = {};
	params.verts = verts.data();
	params.vertCount = int(verts.size() / 3);
	params.polys = polys.data();
	params.polyFlags = flags.data();
	params.polyAreas = areas.data();
	params.polyCount = cells * cells;
	params.nvp = nvp;
	params.walkableHeight = 2;
	params.walkableRadius = 0;
	params.walkableClimb = 1;
	params.bmin[0] = 0;
	params.bmin[1] = 0;
	params.bmin[2] = 0;
	params.bmax[0] = cells * side;
	params.bmax[1] = 1;
	params.bmax[2] = cells * side;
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
	const std::vector<Vector2> ends = path_ends();
	std::vector<dtPolyRef> corridor(cells * cells);
	std::vector<float> straight(3 * 1024);
	int64_t points = 0;
	int64_t found = 0;
	for (auto _ : state) {
		for (int i = 0; i < queries; i++) {
			const float from[3] = { ends[i * 2].x, 0, ends[i * 2].y };
			const float to[3] = { ends[i * 2 + 1].x, 0, ends[i * 2 + 1].y };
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
BENCHMARK(BM_Detour_FindStraightPaths)->Iterations(1)->Unit(benchmark::kMillisecond);

QV_BENCH_RATIO("BM_Navigation2D_SimplePaths", "BM_Detour_FindStraightPaths");
#endif

} // namespace
