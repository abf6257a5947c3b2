// The triangle-made shapes: the concave polygon's data, its bounding-volume
// tree (layout, culling, nearest segment hit) against brute force, and the
// height map, which only validates and bounds its grid.

#include "servers/physics/shape_sw.h"

#include "core/math/random_pcg.h"
#include "tests/servers/physics/shape_fixture.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// The faces a cull reports, by their first corner.
std::vector<Vector3> culled(const ConcaveShapeSW &p_shape, const AABB &p_box) {
	std::vector<Vector3> found;
	p_shape.cull(p_box, [](void *p_found, ShapeSW *p_face) { static_cast<std::vector<Vector3> *>(p_found)->push_back(static_cast<FaceShapeSW *>(p_face)->vertex[0]); }, &found);
	return found;
}

Dictionary height_data(int p_width, int p_depth, real_t p_cell_size, std::initializer_list<real_t> p_heights) {
	Dictionary d;
	d["width"] = p_width;
	d["depth"] = p_depth;
	d["cell_size"] = p_cell_size;
	PoolVector<real_t> h;
	for (real_t v : p_heights) {
		h.push_back(v);
	}
	d["heights"] = h;
	return d;
}

} // namespace

TEST(ConcavePolygonShape, DataTreeAndDegenerateInput) {
	ConcavePolygonShapeSW one;
	const PoolVector<Vector3> triangle = shape_points({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) });
	one.set_data(triangle);
	ASSERT_EQ(one.get_bvh().size(), 1);
	EXPECT_EQ(one.get_bvh()[0].face_index, 0);
	EXPECT_EQ(one.get_bvh()[0].left, -1);
	EXPECT_EQ(one.get_aabb(), AABB(Vector3(), Vector3(1, 0, 1)));
	EXPECT_EQ(PoolVector<Vector3>(one.get_data()).size(), 3);

	{
		ErrorCapture errors;
		one.set_data(shape_points({ Vector3(), Vector3(), Vector3(), Vector3() }));
		EXPECT_EQ(errors.last(), "Condition \"src_face_count % 3\" is true.");
	}
	EXPECT_EQ(one.get_face_count(), 1);

	// Empty data empties only the bounds.
	one.set_data(PoolVector<Vector3>());
	EXPECT_EQ(one.get_aabb(), AABB());
	EXPECT_EQ(PoolVector<Vector3>(one.get_data()).size(), 3);
	{
		// A NaN corner is taken as given.
		ErrorCapture errors;
		one.set_data(shape_points({ Vector3(), Vector3(NAN, 0, 0), Vector3() }));
		EXPECT_EQ(errors.count(), 0u);
		EXPECT_EQ(one.get_face_count(), 1);
	}

	// Collinear corners: a zero normal, still culled, never hit.
	ConcavePolygonShapeSW flat;
	flat.set_data(shape_points({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) }));
	ASSERT_EQ(culled(flat, AABB(Vector3(-1, -1, -1), Vector3(4, 2, 2))).size(), 1u);
	Vector3 point, normal;
	EXPECT_FALSE(flat.intersect_segment(Vector3(1, 1, 0), Vector3(1, -1, 0), point, normal));

	ConcavePolygonShapeSW empty;
	EXPECT_TRUE(culled(empty, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2))).empty());
	EXPECT_FALSE(empty.intersect_segment(Vector3(0, 1, 0), Vector3(0, -1, 0), point, normal));
	EXPECT_EQ(empty.get_support(Vector3(0, 1, 0)), Vector3());
	real_t min = 1, max = 1;
	empty.project_range(Vector3(0, 1, 0), Transform(), min, max);
	EXPECT_EQ(min, 0);
	EXPECT_EQ(max, 0);
}

TEST(ConcavePolygonShape, TreeFindsWhatBruteForceFinds) {
	// A 20 x 20 floor of 800 triangles, a bit wavy.
	PoolVector<Vector3> floor;
	for (int z = 0; z < 20; z++) {
		for (int x = 0; x < 20; x++) {
			const Vector3 a(x, 0.1f * ((x + z) % 3), z), b(x + 1, 0.1f * ((x + 1 + z) % 3), z);
			const Vector3 c(x, 0.1f * ((x + z + 1) % 3), z + 1), d(x + 1, 0.1f * ((x + z + 2) % 3), z + 1);
			for (const Vector3 &p : { a, b, c, b, d, c }) {
				floor.push_back(p);
			}
		}
	}
	ConcavePolygonShapeSW mesh;
	mesh.set_data(floor);
	ASSERT_EQ(mesh.get_face_count(), 800);
	ASSERT_EQ(mesh.get_bvh().size(), 1599);
	EXPECT_EQ(PoolVector<Vector3>(mesh.get_data()).size(), floor.size());

	// Pre-order: every inner node's left child follows it.
	for (int i = 0; i < mesh.get_bvh().size(); i++) {
		const ConcavePolygonShapeSW::BVH &n = mesh.get_bvh()[i];
		if (n.face_index < 0) {
			EXPECT_EQ(n.left, i + 1);
			EXPECT_GT(n.right, n.left);
		}
	}

	Pcg32Generator rng;
	rng.set_seed(7);
	for (int t = 0; t < 200; t++) {
		const Vector3 pos(rng.randf() * 24 - 2, rng.randf() * 2 - 1, rng.randf() * 24 - 2);
		const AABB box(pos, Vector3(rng.randf() * 3, rng.randf() * 1, rng.randf() * 3));
		std::multiset<std::tuple<float, float, float, float, float, float>> want;
		for (int i = 0; i < floor.size(); i += 3) {
			AABB tri(floor[i], Vector3());
			tri.expand_to(floor[i + 1]);
			tri.expand_to(floor[i + 2]);
			if (tri.intersects(box)) {
				want.insert({ floor[i].x, floor[i].y, floor[i].z, floor[i + 1].x, floor[i + 1].y, floor[i + 1].z });
			}
		}
		std::multiset<std::tuple<float, float, float, float, float, float>> got;
		mesh.cull(box, [](void *p_got, ShapeSW *p_face) {
			const FaceShapeSW *f = static_cast<FaceShapeSW *>(p_face);
			static_cast<std::multiset<std::tuple<float, float, float, float, float, float>> *>(p_got)->insert({ f->vertex[0].x, f->vertex[0].y, f->vertex[0].z, f->vertex[1].x, f->vertex[1].y, f->vertex[1].z });
		},
				&got);
		ASSERT_EQ(got, want) << "box at " << shape_test_text(pos);

		// The nearest hit of a segment, against every triangle.
		const Vector3 from(rng.randf() * 20, 3, rng.randf() * 20);
		const Vector3 to = from + Vector3(rng.randf() * 4 - 2, -6, rng.randf() * 4 - 2);
		real_t best = 1e20;
		Vector3 best_point;
		for (int i = 0; i < floor.size(); i += 3) {
			Vector3 p;
			if (Geometry::segment_intersects_triangle(from, to, floor[i], floor[i + 1], floor[i + 2], &p) && from.distance_to(p) < best) {
				best = from.distance_to(p);
				best_point = p;
			}
		}
		Vector3 point, normal;
		const bool hit = mesh.intersect_segment(from, to, point, normal);
		ASSERT_EQ(hit, best < 1e20) << shape_test_text(from);
		if (hit) {
			EXPECT_TRUE(vector_near(point, best_point, 1e-4f));
			EXPECT_GT(normal.y, 0); // the floor winds to face up
		}
	}

	// Boxes that only touch a triangle's box do not report it.
	EXPECT_TRUE(culled(mesh, AABB(Vector3(-1, -1, -1), Vector3(1, 1, 1))).empty());
	// A segment that starts on a triangle does not hit it.
	Vector3 point, normal;
	EXPECT_FALSE(mesh.intersect_segment(Vector3(0, 0, 0), Vector3(0, -1, 0), point, normal));
}

TEST(ConcavePolygonShape, EqualHitsGoToTheFirstTriangle) {
	// The same triangle twice, wound both ways: the nearer of equal hits is
	// the first met, which tells by its normal.
	ConcavePolygonShapeSW twice;
	twice.set_data(shape_points({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0) }));
	Vector3 point, normal;
	ASSERT_TRUE(twice.intersect_segment(Vector3(0.2, 1, 0.2), Vector3(0.2, -1, 0.2), point, normal));
	EXPECT_TRUE(vector_near(point, Vector3(0.2, 0, 0.2)));
	EXPECT_TRUE(vector_near(normal, Vector3(0, 1, 0)));
	EXPECT_EQ(twice.get_support(Vector3(1, 0, 0)), Vector3(1, 0, 0));
	EXPECT_TRUE(vector_near(twice.get_moment_of_inertia(3), Vector3(0.25, 0.5, 0.25)));
	// mass / 3 times the sums, in single precision to the last bit: a box
	// of 2 x 1 x 2 (half sizes 1, 0.5, 1) and mass 1.
	ConcavePolygonShapeSW box;
	box.set_data(shape_points({ Vector3(0, 0, 0), Vector3(2, 1, 0), Vector3(0, 0, 2) }));
	const real_t k = 1.0f / 3.0f;
	EXPECT_EQ(box.get_moment_of_inertia(1), Vector3(k * (0.25f + 1.0f), k * (1.0f + 1.0f), k * (1.0f + 0.25f)));
}

// Arrays the allocator refuses leave the shape empty with a report, whatever
// it held before, and it answers no query; it builds again once they can be
// had. The blocks the cap grants hold at most 8 MiB (a 16 MiB power of two
// and its header do not fit), and the face counts are chosen so that the
// given pool is granted while one array past it is not.
TEST(ConcavePolygonShape, ArraysTheAllocatorRefusesLeaveTheShapeEmpty) {
	if (!in_allocation_capped_child("ConcavePolygonShape.ArraysTheAllocatorRefusesLeaveTheShapeEmpty", 16)) {
		return;
	}
	const struct {
		const char *refused;
		int faces;
	} cases[] = {
		{ "the copy of the given corners (36 bytes a face)", 240000 },
		{ "the build elements (40 bytes a face)", 220000 },
		{ "the tree (72 bytes a face)", 150000 },
	};
	const PoolVector<Vector3> small = shape_points({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) });
	const AABB everywhere(Vector3(-1e6, -1e6, -1e6), Vector3(2e6, 2e6, 2e6));
	for (const auto &c : cases) {
		SCOPED_TRACE(c.refused);
		PoolVector<Vector3> corners;
		ASSERT_EQ(corners.resize(c.faces * 3), OK);
		{
			PoolVector<Vector3>::Write w = corners.write();
			for (int i = 0; i < c.faces; i++) {
				w[i * 3 + 0] = Vector3(i, 0, 0);
				w[i * 3 + 1] = Vector3(i + 1, 0, 0);
				w[i * 3 + 2] = Vector3(i, 0, 1);
			}
		}
		ConcavePolygonShapeSW shape;
		shape.set_data(small);
		ASSERT_EQ(shape.get_face_count(), 1);
		{
			ErrorCapture errors;
			shape.set_data(corners);
			EXPECT_TRUE(errors.has("The arrays of a concave polygon shape cannot be allocated; the shape is left empty."));
		}
		EXPECT_EQ(shape.get_face_count(), 0);
		EXPECT_EQ(shape.get_bvh().size(), 0);
		EXPECT_EQ(shape.get_aabb(), AABB());
		EXPECT_EQ(PoolVector<Vector3>(shape.get_data()).size(), 0);
		EXPECT_TRUE(culled(shape, everywhere).empty());
		Vector3 point, normal;
		EXPECT_FALSE(shape.intersect_segment(Vector3(0.25, 1, 0.25), Vector3(0.25, -1, 0.25), point, normal));
		EXPECT_EQ(shape.get_support(Vector3(1, 0, 0)), Vector3());

		shape.set_data(small);
		EXPECT_EQ(shape.get_face_count(), 1);
		EXPECT_TRUE(shape.intersect_segment(Vector3(0.25, 1, 0.25), Vector3(0.25, -1, 0.25), point, normal));
	}
	end_allocation_capped_body();
}

TEST(HeightMapShape, ValidatesTheGridAndBoundsIt) {
	Dictionary resource_form; // what the height map resource sends
	resource_form["width"] = 2;
	resource_form["depth"] = 2;
	resource_form["heights"] = PoolVector<real_t>();
	resource_form["min_height"] = 0;
	resource_form["max_height"] = 1;
	struct Case {
		Variant data;
		const char *message;
	};
	const Case cases[] = {
		{ Vector3(), "Condition \"p_data.get_type() != Variant::DICTIONARY\" is true." },
		{ resource_form, "Condition \"!d.has(\"cell_size\")\" is true." },
		{ height_data(0, 1, 1, {}), "Condition \"width <= 0\" is true." },
		{ height_data(1, -1, 1, {}), "Condition \"depth <= 0\" is true." },
		{ height_data(1, 1, 0.00001, { 0 }), "Condition \"cell_size <= 0.00001\" is true." },
		{ height_data(2, 2, 1, { 0, 1, 2 }), "Condition \"heights.size() != (width * depth)\" is true." },
		{ height_data(65536, 65536, 1, { 0 }), "Condition \"heights.size() != (width * depth)\" is true." },
	};
	for (const Case &c : cases) {
		HeightMapShapeSW map;
		ErrorCapture errors;
		map.set_data(c.data);
		EXPECT_TRUE(reported(errors, c.message)) << c.message << " got " << errors.last();
		EXPECT_FALSE(map.is_configured()) << c.message;
	}

	HeightMapShapeSW map;
	map.set_data(height_data(1, 1, 0.00002, { 4 }));
	EXPECT_EQ(map.get_aabb(), AABB(Vector3(0, 4, 0), Vector3()));
	map.set_data(height_data(2, 2, 1, { 0, 1, 2, 3 }));
	EXPECT_EQ(map.get_aabb(), AABB(Vector3(), Vector3(1, 3, 1)));
	EXPECT_EQ(map.get_support(Vector3(1, 1, 1)), Vector3(1, 3, 1));
	EXPECT_EQ(map.get_support(Vector3(-1, 0, -1)), Vector3());
	real_t min, max;
	map.project_range(Vector3(0, 1, 0), Transform(Basis(), Vector3(0, 10, 0)), min, max);
	EXPECT_EQ(min, 10);
	EXPECT_EQ(max, 13);

	// No triangles, no hits, no data back.
	EXPECT_TRUE(culled(map, AABB(Vector3(-5, -5, -5), Vector3(10, 10, 10))).empty());
	Vector3 point, normal;
	EXPECT_FALSE(map.intersect_segment(Vector3(0.5, 5, 0.5), Vector3(0.5, -5, 0.5), point, normal));
	ErrorCapture errors;
	EXPECT_EQ(map.get_data().get_type(), Variant::NIL);
	EXPECT_EQ(errors.last(), "Method failed. Returning: Variant()");
}

} // namespace QV_TEST_UNIT
