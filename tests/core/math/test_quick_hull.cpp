// QuickHull: simplex, expansion and coplanar joining on small solids, the
// duplicate filter, and the inputs that have no solid hull.

#include "core/math/quick_hull.h"

#include "core/math/aabb.h"

#include "tests/core/math/geometry_test_support.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>

namespace QV_TEST_UNIT {

namespace {

typedef std::set<std::vector<int>> FaceSet;

// Each face's indices rotated to start at the smallest, so that the start does not matter.
FaceSet faces_of(const Geometry::MeshData &p_mesh) {
	FaceSet faces;
	for (int i = 0; i < p_mesh.faces.size(); i++) {
		std::vector<int> f = to_std(p_mesh.faces[i].indices);
		std::rotate(f.begin(), std::min_element(f.begin(), f.end()), f.end());
		faces.insert(f);
	}
	return faces;
}

std::vector<std::pair<int, int>> edges_of(const Geometry::MeshData &p_mesh) {
	std::vector<std::pair<int, int>> edges;
	for (int i = 0; i < p_mesh.edges.size(); i++) {
		edges.push_back({ p_mesh.edges[i].a, p_mesh.edges[i].b });
	}
	return edges;
}

void expect_closed(const Geometry::MeshData &p_mesh);

// Every face: outward plane through its vertices, wound clockwise seen from
// outside, passing each of its vertices once, and every vertex of the input
// on or below it (within p_slack). The winding is judged on the whole
// polygon, as a joined face may start with vertices along one of its sides.
void expect_closed_convex(const Geometry::MeshData &p_mesh, const Vector3 &p_inside, real_t p_slack = 1e-5) {
	for (int i = 0; i < p_mesh.faces.size(); i++) {
		const Geometry::MeshData::Face &f = p_mesh.faces[i];
		ASSERT_GE(f.indices.size(), 3);
		EXPECT_EQ(std::set<int>(f.indices.ptr(), f.indices.ptr() + f.indices.size()).size(), (size_t)f.indices.size()) << i;
		const Vector3 a = p_mesh.vertices[f.indices[0]];
		Vector3 counter_clockwise;
		for (int j = 1; j + 1 < f.indices.size(); j++) {
			counter_clockwise += (p_mesh.vertices[f.indices[j]] - a).cross(p_mesh.vertices[f.indices[j + 1]] - a);
		}
		EXPECT_TRUE((-counter_clockwise).normalized().is_equal_approx(f.plane.normal)) << i;
		EXPECT_LT(f.plane.distance_to(p_inside), 0) << i;
		for (int j = 0; j < f.indices.size(); j++) {
			EXPECT_NEAR(f.plane.distance_to(p_mesh.vertices[f.indices[j]]), 0, 1e-5) << i;
		}
		for (int j = 0; j < p_mesh.vertices.size(); j++) {
			EXPECT_LE(f.plane.distance_to(p_mesh.vertices[j]), p_slack) << i << " " << j;
		}
	}
	expect_closed(p_mesh);
}

// Closed: every listed edge borders exactly two faces, once each way.
void expect_closed(const Geometry::MeshData &p_mesh) {
	std::map<std::pair<int, int>, int> sides;
	for (int i = 0; i < p_mesh.faces.size(); i++) {
		const Vector<int> &idx = p_mesh.faces[i].indices;
		for (int j = 0; j < idx.size(); j++) {
			sides[{ idx[j], idx[(j + 1) % idx.size()] }]++;
		}
	}
	for (const std::pair<int, int> &e : edges_of(p_mesh)) {
		EXPECT_EQ(sides[e], 1) << e.first << "-" << e.second;
		EXPECT_EQ(sides[std::make_pair(e.second, e.first)], 1) << e.first << "-" << e.second;
	}
	EXPECT_EQ(sides.size(), 2 * p_mesh.edges.size());
}

TEST(QuickHull, Tetrahedron) {
	const Vector<Vector3> points = vec<Vector3>({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } });
	Geometry::MeshData mesh;
	ASSERT_EQ(QuickHull::build(points, mesh), OK);
	EXPECT_EQ(faces_of(mesh).size(), 4u);
	for (const std::vector<int> &f : faces_of(mesh)) {
		EXPECT_EQ(f.size(), 3u);
	}
	EXPECT_EQ(edges_of(mesh), (std::vector<std::pair<int, int>>{ { 0, 1 }, { 0, 2 }, { 1, 2 }, { 0, 3 }, { 1, 3 }, { 2, 3 } }));
	expect_closed_convex(mesh, Vector3(0.25f, 0.25f, 0.25f));
}

Vector<Vector3> cube_corners() {
	Vector<Vector3> points;
	for (int i = 0; i < 8; i++) {
		points.push_back(Vector3(i >> 2, (i >> 1) & 1, i & 1));
	}
	return points;
}

TEST(QuickHull, CubeSidesAreJoined) {
	Geometry::MeshData cube;
	ASSERT_EQ(QuickHull::build(cube_corners(), cube), OK);
	EXPECT_EQ(cube.faces.size(), 6);
	for (int i = 0; i < cube.faces.size(); i++) {
		EXPECT_EQ(cube.faces[i].indices.size(), 4) << i;
	}
	EXPECT_EQ(cube.edges.size(), 12);
	expect_closed_convex(cube, Vector3(0.5f, 0.5f, 0.5f));

	// The centre and a second copy of a corner change neither faces nor edges;
	// the vertices are the input array, all of it.
	Vector<Vector3> more = cube_corners();
	more.push_back(Vector3(0.5f, 0.5f, 0.5f));
	more.push_back(Vector3(1, 1, 1));
	Geometry::MeshData mesh;
	ASSERT_EQ(QuickHull::build(more, mesh), OK);
	EXPECT_EQ(faces_of(mesh), faces_of(cube));
	EXPECT_EQ(edges_of(mesh), edges_of(cube));
	EXPECT_EQ(to_std(mesh.vertices), to_std(more));
}

TEST(QuickHull, GridPointsInFacePlanesKeepTheHullClosed) {
	// Integer points lie exactly in the planes of many faces; lit by rounding
	// alone, such a face gave a new face through the apex with a zero normal,
	// overlapping faces and points left outside.
	const Vector<Vector3> points = vec<Vector3>({ { 2, -1, 1 }, { -2, -2, 2 }, { 1, 2, -2 }, { 1, 1, 2 }, { -2, -1, -1 }, { 2, -1, -1 }, { 1, 0, -1 }, { -2, 0, -2 }, { 1, -2, 0 } });
	Geometry::MeshData mesh;
	ErrorCapture capture;
	ASSERT_EQ(QuickHull::build(points, mesh), OK);
	EXPECT_EQ(capture.count(), 0u);
	Vector3 centre;
	for (int i = 0; i < points.size(); i++) {
		centre += points[i];
	}
	expect_closed_convex(mesh, centre / points.size());
}

// Points of the grid of p_step within p_half_steps steps of the origin on
// each axis: all of them, or p_count drawn (repeats allowed) with a fixed seed.
Vector<Vector3> grid_points(real_t p_step, int p_half_steps, int p_count, uint32_t p_seed) {
	Vector<Vector3> points;
	const int side = 2 * p_half_steps + 1;
	std::mt19937 rng(p_seed);
	const int count = p_count ? p_count : side * side * side;
	for (int i = 0; i < count; i++) {
		int c[3];
		for (int k = 0; k < 3; k++) {
			c[k] = p_count ? int(rng() % side) : (k == 0 ? i / (side * side) : k == 1 ? (i / side) % side : i % side);
		}
		points.push_back(Vector3(c[0] - p_half_steps, c[1] - p_half_steps, c[2] - p_half_steps) * p_step);
	}
	return points;
}

TEST(QuickHull, CoarseGridsGiveAClosedConvexHull) {
	// Many points of a coarse grid lie exactly in the planes of faces and on
	// the lines of edges, and some become vertices inside a flat side: joined
	// into polygons, these gave faces passing a vertex twice or wound the
	// wrong way, faces of two vertices, edges no face had, and reports of a
	// face joined to itself.
	struct Grid {
		real_t step;
		int half_steps;
		int count; // 0 for the full grid
		uint32_t seed;
		// Each point as three digits, its grid steps from -half_steps on
		// x, y and z: points drawn once, kept as they came.
		const char *digits;
	};
	const Grid grids[] = {
		{ 1.75f, 2, 0, 0, "243 401 322 232 013 343 401 113 210 212 223 232 401 331 202 231 211 331 422 111 122 344 410 322 211 341 323 243 234 142 404 322 332 131 010 202 101 102 111 132 312 332 130 034 142 200 332 222 342 321 210 243 311 421 334 423 203 412 341 411 144 323 302 112 230" },
		{ 1.75f, 2, 0, 0, nullptr },
		{ 0.5f, 4, 0, 0, nullptr },
		{ 1, 3, 0, 0, nullptr },
		{ 1, 4, 0, 0, nullptr },
		{ 0.5f, 8, 60, 1, nullptr },
		{ 1, 2, 40, 2, nullptr },
		{ 1, 3, 80, 3, nullptr },
		{ 1.75f, 2, 65, 4, nullptr },
		{ 1.75f, 2, 30, 5, nullptr },
		{ 0.5f, 6, 120, 6, nullptr },
		{ 1.75f, 3, 116, 106, nullptr },
		{ 1, 6, 109, 249, nullptr },
	};
	for (const Grid &g : grids) {
		Vector<Vector3> points;
		if (g.digits) {
			for (const char *d = g.digits; d[0]; d += d[3] ? 4 : 3) {
				points.push_back(Vector3(d[0] - '0' - g.half_steps, d[1] - '0' - g.half_steps, d[2] - '0' - g.half_steps) * g.step);
			}
		} else {
			points = grid_points(g.step, g.half_steps, g.count, g.seed);
		}
		SCOPED_TRACE(testing::Message() << points.size() << " points, step " << g.step << " within " << g.step * g.half_steps << ", seed " << g.seed);
		Geometry::MeshData mesh;
		ErrorCapture capture;
		ASSERT_EQ(QuickHull::build(points, mesh), OK);
		EXPECT_EQ(capture.count(), 0u) << capture.last();
		Vector3 centre;
		AABB box(points[0], Vector3());
		for (int i = 0; i < points.size(); i++) {
			centre += points[i];
			box.expand_to(points[i]);
		}
		// Points less than the tolerance (0.003 of the sum of the box's
		// sides) above a face are taken as lying in it.
		expect_closed_convex(mesh, centre / points.size(), 0.003f * (box.size.x + box.size.y + box.size.z));
	}
}

// The cube of side p_side at p_offset on every axis, and p_apex (in the
// cube's own coordinates) when given.
Vector<Vector3> cube_at(double p_offset, double p_side, const Vector3 *p_apex) {
	Vector<Vector3> points;
	for (int i = 0; i < 8; i++) {
		points.push_back(Vector3(p_offset + p_side * (i >> 2), p_offset + p_side * ((i >> 1) & 1), p_offset + p_side * (i & 1)));
	}
	if (p_apex) {
		points.push_back(Vector3(p_offset + p_apex->x, p_offset + p_apex->y, p_offset + p_apex->z));
	}
	return points;
}

TEST(QuickHull, SolidsFarFromTheOriginKeepTheirHull) {
	// Far out, the rounding of distances worked out from the origin outgrew
	// both the solid and the tolerance that puts points outside faces: a
	// unit cube near 1e6 was refused as flat, and near 1e5 a point put
	// outside a face lit none, so the loop spun through all its passes and
	// handed out a hull missing corners as OK. Checked in double on the
	// caller's points, as float distances there are rounded by tenths.
	const Vector3 unit_apex(0.3f, 4, 0.6f), large_apex(30, 400, 60);
	struct Solid {
		const char *name;
		double side;
		const Vector3 *apex;
		int vertices, faces;
	};
	const Solid solids[] = {
		{ "unit cube", 1, nullptr, 8, 6 },
		{ "unit cube and a point 3 over its top", 1, &unit_apex, 9, 9 },
		{ "cube of side 100 and a point 300 over its top", 100, &large_apex, 9, 9 },
	};
	for (const Solid &solid : solids) {
		for (double offset : { 0.0, 1e3, 1e5, 1e6 }) {
			SCOPED_TRACE(testing::Message() << solid.name << " at " << offset);
			const Vector<Vector3> points = cube_at(offset, solid.side, solid.apex);
			Geometry::MeshData mesh;
			ErrorCapture capture;
			const Error err = QuickHull::build(points, mesh);
			EXPECT_EQ(err, OK);
			EXPECT_EQ(capture.count(), 0u) << capture.last();
			if (err != OK) {
				continue;
			}
			EXPECT_EQ(mesh.faces.size(), solid.faces);
			expect_closed(mesh);

			std::set<int> used;
			const double centre = offset + solid.side * 0.5;
			for (int i = 0; i < mesh.faces.size(); i++) {
				const Geometry::MeshData::Face &f = mesh.faces[i];
				ASSERT_GE(f.indices.size(), 3);
				used.insert(f.indices.ptr(), f.indices.ptr() + f.indices.size());
				double v[3][3];
				for (int k = 0; k < 3; k++) {
					for (int j = 0; j < 3; j++) {
						v[k][j] = mesh.vertices[f.indices[k]][j];
					}
				}
				// Clockwise seen from outside: (a - c) x (a - b) points out.
				const double ac[3] = { v[0][0] - v[2][0], v[0][1] - v[2][1], v[0][2] - v[2][2] };
				const double ab[3] = { v[0][0] - v[1][0], v[0][1] - v[1][1], v[0][2] - v[1][2] };
				double nrm[3] = { ac[1] * ab[2] - ac[2] * ab[1], ac[2] * ab[0] - ac[0] * ab[2], ac[0] * ab[1] - ac[1] * ab[0] };
				const double len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
				ASSERT_GT(len, 0) << i;
				double d = 0;
				for (int j = 0; j < 3; j++) {
					nrm[j] /= len;
					d += nrm[j] * v[0][j];
					EXPECT_NEAR(f.plane.normal[j], nrm[j], 1e-5) << i;
				}
				// The plane is the caller's, not that of the points moved near the origin.
				EXPECT_NEAR(f.plane.d, d, 1e-6 * std::abs(d) + 1e-5) << i;
				EXPECT_LT(nrm[0] * centre + nrm[1] * centre + nrm[2] * centre - d, 0) << i;
				// Every point, the face's own included, on or under the face.
				for (int j = 0; j < points.size(); j++) {
					const double dist = nrm[0] * points[j].x + nrm[1] * points[j].y + nrm[2] * points[j].z - d;
					EXPECT_LE(dist, 1e-6 * solid.side) << i << " " << j;
					if (std::count(f.indices.ptr(), f.indices.ptr() + f.indices.size(), j)) {
						EXPECT_GE(dist, -1e-6 * solid.side) << i << " " << j;
					}
				}
			}
			EXPECT_EQ((int)used.size(), solid.vertices);
		}
	}
}

// Which of the first two points the hull uses.
std::set<int> used_of_first_two(float p_x0, float p_x1) {
	const Vector<Vector3> points = vec<Vector3>({ { p_x0, 0, 0 }, { p_x1, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } });
	Geometry::MeshData mesh;
	EXPECT_EQ(QuickHull::build(points, mesh), OK);
	std::set<int> used;
	for (int i = 0; i < mesh.faces.size(); i++) {
		for (int j = 0; j < mesh.faces[i].indices.size(); j++) {
			if (mesh.faces[i].indices[j] < 2) {
				used.insert(mesh.faces[i].indices[j]);
			}
		}
	}
	return used;
}

TEST(QuickHull, PointsOnOneSnapStepCountOnce) {
	// 0.00003 and 0.00001 both snap to 0: the second is ignored, though smaller.
	EXPECT_EQ(used_of_first_two(0.00003f, 0.00001f), std::set<int>({ 0 }));
	// 0.00006 and 0.00004 snap to 0.0001 and 0: both take part, and the
	// smaller starts the simplex.
	EXPECT_EQ(used_of_first_two(0.00006f, 0.00004f), std::set<int>({ 1 }));
}

TEST(QuickHull, ThinSolidsAreBuilt) {
	// Flat only to within what rounding of the coordinates gives is flat;
	// a slab far thinner than it is wide still has a solid hull.
	struct Case {
		const char *name;
		Vector3 offset;
		real_t height;
	};
	const Case cases[] = {
		{ "0.00001 high over a unit square", Vector3(), 0.00001f },
		{ "0.001 high over a unit square at 100", Vector3(100, 100, 100), 0.001f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Vector<Vector3> points = vec<Vector3>({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 1, 0, 1 }, { 0.5f, c.height, 0.5f } });
		for (int i = 0; i < points.size(); i++) {
			points.write[i] += c.offset;
		}
		Geometry::MeshData mesh;
		ErrorCapture capture;
		ASSERT_EQ(QuickHull::build(points, mesh), OK);
		EXPECT_EQ(capture.count(), 0u) << capture.last();
		// A square pyramid: the base and four sides, every point a corner.
		EXPECT_EQ(mesh.faces.size(), 5);
		EXPECT_EQ(mesh.edges.size(), 8);
		expect_closed_convex(mesh, c.offset + Vector3(0.5f, c.height * 0.25f, 0.5f));
	}
}

TEST(QuickHull, InputWithoutASolidHullIsRefused) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	struct Case {
		const char *name;
		std::vector<Vector3> points;
	};
	const Case cases[] = {
		{ "none", {} },
		{ "one", { { 1, 2, 3 } } },
		{ "copies", { { 1, 2, 3 }, { 1, 2, 3 }, { 1, 2, 3 } } },
		{ "collinear", { { 0, 0, 0 }, { 1, 1, 1 }, { 3, 3, 3 }, { 2, 2, 2 } } },
		{ "collinear, inexact", { { 0, 0, 0 }, { 0.1f, 0.2f, 0.3f }, { 0.3f, 0.6f, 0.9f }, { 0.7f, 1.4f, 2.1f } } },
		{ "coplanar", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 }, { 0.5f, 0.5f, 0 } } },
		{ "coplanar, tilted", { { 0, 0, 0 }, { 1, 0, 0.1f }, { 0, 1, 0.2f }, { 1, 1, 0.3f }, { 0.3f, 0.7f, 0.17f } } },
		{ "coplanar, tilted, far out", { { 100, 100, 100 }, { 101, 100, 100.1f }, { 100, 101, 100.2f }, { 101, 101, 100.3f }, { 100.3f, 100.7f, 100.17f } } },
		{ "collinear, inexact, far out", { { 100, 100, 100 }, { 100.1f, 100.2f, 100.3f }, { 100.3f, 100.6f, 100.9f }, { 100.7f, 101.4f, 102.1f } } },
		// Placed there only to within the float spacing (0.008), off their plane by a few thousandths.
		{ "coplanar, tilted, at 1e5", { { 1e5f, 1e5f, 1e5f }, { 1e5f + 1, 1e5f, 1e5f + 0.1f }, { 1e5f, 1e5f + 1, 1e5f + 0.2f }, { 1e5f + 1, 1e5f + 1, 1e5f + 0.3f }, { 1e5f + 0.3f, 1e5f + 0.7f, 1e5f + 0.17f } } },
		{ "not a number first", { { nan, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } } },
		{ "infinite", { { 0, 0, 0 }, { inf, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } } },
	};
	for (const Case &c : cases) {
		Vector<Vector3> points;
		for (const Vector3 &p : c.points) {
			points.push_back(p);
		}
		Geometry::MeshData mesh;
		mesh.vertices = vec<Vector3>({ { 7, 7, 7 } });
		ErrorCapture capture;
		EXPECT_EQ(QuickHull::build(points, mesh), ERR_CANT_CREATE) << c.name;
		EXPECT_EQ(capture.count(), 0u) << c.name;
		EXPECT_EQ(mesh.faces.size(), 0) << c.name;
		EXPECT_EQ(to_std(mesh.vertices), std::vector<Vector3>({ { 7, 7, 7 } })) << c.name;
	}

	// A point that is not a number later on compares equal to a point already
	// seen, so the duplicate filter drops it; the others make the hull.
	Vector<Vector3> tetra_nan = vec<Vector3>({ { 0, 0, 0 }, { 1, 0, 0 }, { nan, nan, nan }, { 0, 1, 0 }, { 0, 0, 1 } });
	Geometry::MeshData mesh;
	ASSERT_EQ(QuickHull::build(tetra_nan, mesh), OK);
	EXPECT_EQ(mesh.faces.size(), 4);
	for (const std::vector<int> &f : faces_of(mesh)) {
		EXPECT_EQ(std::count(f.begin(), f.end(), 2), 0);
	}
}

// With little address space left, the hull's first working array (a flag
// for each of 600,000 points) is refused: the build fails with the
// array's report, writes through nothing, and leaves the mesh as it was.
TEST(QuickHull, AWorkingArrayTheAllocatorRefuses) {
	if (!in_allocation_capped_child("QuickHull.AWorkingArrayTheAllocatorRefuses", 16)) {
		return;
	}
	Vector<Vector3> points;
	ASSERT_EQ(points.resize(600000), OK);
	for (int i = 0; i < points.size(); i++) {
		points.write[i] = Vector3(i % 100, (i / 100) % 100, i / 10000);
	}
	Geometry::MeshData mesh;
	mesh.vertices = vec<Vector3>({ { 7, 7, 7 } });
	expect_refused_calls({
			{ "build", [&]() {
				 AddressSpaceRoom room(1 << 18);
				 return QuickHull::build(points, mesh) == ERR_OUT_OF_MEMORY;
			 } },
	});
	EXPECT_EQ(to_std(mesh.vertices), std::vector<Vector3>({ { 7, 7, 7 } }));
	end_allocation_capped_body();
}

} // namespace

} // namespace QV_TEST_UNIT
