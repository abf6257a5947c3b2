// The narrow phase against a brute-force oracle (Boost.Geometry) on random
// convex pairs, the contacts it reports, the remembered separating axis,
// and the cases the solver handles itself (lines, rays, concave shapes).

#include "servers/physics_2d/collision_solver_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"

#include "core/math/random_pcg.h"
#include "core/templates/pool_vector.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/segment.hpp>
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace QV_TEST_UNIT {

namespace bg = boost::geometry;
typedef bg::model::d2::point_xy<double> BPoint;
typedef bg::model::polygon<BPoint> BPolygon;
typedef bg::model::segment<BPoint> BSegment;

namespace {

// A convex polygon of 3 to 8 points around the origin, counter-clockwise
// as the hull of random points.
std::vector<Vector2> random_convex(Pcg32Generator &p_rng, real_t p_size) {
	bg::model::multi_point<BPoint> cloud;
	const int n = 3 + p_rng.randi() % 6;
	for (int i = 0; i < n; i++) {
		const real_t a = (real_t(i) + p_rng.randf() * 0.8f) * Math_TAU / n;
		const real_t r = p_size * (0.4f + p_rng.randf() * 0.6f);
		bg::append(cloud, BPoint(Math::cos(a) * r, Math::sin(a) * r));
	}
	// The hull: the points themselves need not be convex.
	BPolygon hull;
	bg::convex_hull(cloud, hull);
	std::vector<Vector2> pts;
	for (size_t i = 0; i + 1 < hull.outer().size(); i++) {
		pts.push_back(Vector2(hull.outer()[i].x(), hull.outer()[i].y()));
	}
	return pts;
}

BPolygon to_boost(const std::vector<Vector2> &p_points, const Transform2D &p_xform) {
	BPolygon poly;
	for (const Vector2 &p : p_points) {
		const Vector2 w = p_xform.xform(p);
		bg::append(poly.outer(), BPoint(w.x, w.y));
	}
	const Vector2 w = p_xform.xform(p_points[0]);
	bg::append(poly.outer(), BPoint(w.x, w.y));
	bg::correct(poly);
	return poly;
}

// A placed shape and what the oracle knows of it: a polygon core and a
// radius around it (circle: a point; capsule: a segment).
struct Placed {
	Shape2DSW *shape = nullptr;
	Transform2D xform;
	BPolygon poly; // polygons and rectangles
	bool is_poly = false;
	BSegment core; // circles (a zero-length segment) and capsules
	double radius = 0;
};

double distance(const Placed &a, const Placed &b) {
	if (a.is_poly && b.is_poly) {
		return bg::distance(a.poly, b.poly);
	}
	if (a.is_poly) {
		return bg::distance(b.core, a.poly) - b.radius;
	}
	if (b.is_poly) {
		return bg::distance(a.core, b.poly) - a.radius;
	}
	return bg::distance(a.core, b.core) - a.radius - b.radius;
}

void no_contact(const Vector2 &, const Vector2 &, void *) {}

struct Shapes {
	std::vector<Shape2DSW *> owned;
	~Shapes() {
		for (Shape2DSW *s : owned) {
			memdelete(s);
		}
	}
	template <class T>
	T *make(const Variant &p_data) {
		T *s = memnew(T);
		s->set_data(p_data);
		owned.push_back(s);
		return s;
	}
};

Placed random_placed(Pcg32Generator &p_rng, Shapes &p_shapes, int p_kind) {
	Placed p;
	p.xform = Transform2D(p_rng.randf() * Math_TAU, Vector2(p_rng.randf() * 40 - 20, p_rng.randf() * 40 - 20));
	switch (p_kind) {
		case 0: { // convex polygon
			const std::vector<Vector2> pts = random_convex(p_rng, 10 + p_rng.randf() * 10);
			PoolVector<Vector2> arr;
			for (const Vector2 &v : pts) {
				arr.push_back(v);
			}
			p.shape = p_shapes.make<ConvexPolygonShape2DSW>(arr);
			p.poly = to_boost(pts, p.xform);
			p.is_poly = true;
		} break;
		case 1: { // rectangle
			const Vector2 he(2 + p_rng.randf() * 12, 2 + p_rng.randf() * 12);
			p.shape = p_shapes.make<RectangleShape2DSW>(he);
			p.poly = to_boost({ Vector2(-he.x, -he.y), Vector2(he.x, -he.y), he, Vector2(-he.x, he.y) }, p.xform);
			p.is_poly = true;
		} break;
		case 2: { // circle
			p.radius = 2 + p_rng.randf() * 10;
			p.shape = p_shapes.make<CircleShape2DSW>(p.radius);
			const Vector2 c = p.xform.get_origin();
			p.core = BSegment(BPoint(c.x, c.y), BPoint(c.x, c.y));
		} break;
		default: { // capsule
			p.radius = 2 + p_rng.randf() * 6;
			const real_t height = 2 + p_rng.randf() * 14;
			p.shape = p_shapes.make<CapsuleShape2DSW>(Vector2(p.radius, height));
			const Vector2 a = p.xform.xform(Vector2(0, -height * 0.5f));
			const Vector2 b = p.xform.xform(Vector2(0, height * 0.5f));
			p.core = BSegment(BPoint(a.x, a.y), BPoint(b.x, b.y));
		} break;
	}
	return p;
}

TEST(CollisionSolver2D, RandomConvexPairsAgreeWithTheOracle) {
	Pcg32Generator rng;
	rng.set_seed(12345);
	Shapes shapes;
	int checked = 0, collided = 0;
	for (int i = 0; i < 4000; i++) {
		const Placed a = random_placed(rng, shapes, rng.randi() % 4);
		const Placed b = random_placed(rng, shapes, rng.randi() % 4);
		const double d = distance(a, b);
		if (Math::abs(d) < 0.05) {
			continue; // touching: either answer is right
		}
		const bool expected = d <= 0;
		const bool got = CollisionSolver2DSW::solve(a.shape, a.xform, Vector2(), b.shape, b.xform, Vector2(), no_contact, nullptr);
		const bool got_reversed = CollisionSolver2DSW::solve(b.shape, b.xform, Vector2(), a.shape, a.xform, Vector2(), nullptr, nullptr);
		ASSERT_EQ(got, expected) << "pair " << i << " types " << a.shape->get_type() << "," << b.shape->get_type() << " distance " << d;
		ASSERT_EQ(got_reversed, expected) << "pair " << i;
		checked++;
		collided += got;
	}
	// Both answers were well represented.
	EXPECT_GT(checked, 3000);
	EXPECT_GT(collided, 500);
	EXPECT_LT(collided, checked - 500);
}

struct Contacts {
	std::vector<Vector2> a, b;
	static void add(const Vector2 &p_a, const Vector2 &p_b, void *p_self) {
		Contacts *c = static_cast<Contacts *>(p_self);
		c->a.push_back(p_a);
		c->b.push_back(p_b);
	}
};

TEST(CollisionSolver2D, ContactsComeInTheCallersOrderAlongTheShallowAxis) {
	Shapes shapes;
	RectangleShape2DSW *box = shapes.make<RectangleShape2DSW>(Vector2(10, 10));
	RectangleShape2DSW *ground = shapes.make<RectangleShape2DSW>(Vector2(100, 10));
	// The box sinks 1 into the ground below it (+y is down).
	const Transform2D box_xform(0, Vector2(0, -9));
	const Transform2D ground_xform(0, Vector2(0, 10));
	for (int swap = 0; swap < 2; swap++) {
		Contacts c;
		const bool hit = swap ? CollisionSolver2DSW::solve(ground, ground_xform, Vector2(), box, box_xform, Vector2(), Contacts::add, &c)
							  : CollisionSolver2DSW::solve(box, box_xform, Vector2(), ground, ground_xform, Vector2(), Contacts::add, &c);
		ASSERT_TRUE(hit);
		ASSERT_EQ(c.a.size(), 2u); // the box's bottom edge
		const std::vector<Vector2> &on_box = swap ? c.b : c.a;
		const std::vector<Vector2> &on_ground = swap ? c.a : c.b;
		for (size_t i = 0; i < on_box.size(); i++) {
			EXPECT_NEAR(on_box[i].y, 1.0, 1e-4);
			EXPECT_NEAR(on_ground[i].y, 0.0, 1e-4);
			EXPECT_NEAR(Math::abs(on_box[i].x), 10.0, 1e-4);
		}
	}
}

TEST(CollisionSolver2D, RememberedAxisDismissesAPairThatStaysApart) {
	Shapes shapes;
	CircleShape2DSW *c = shapes.make<CircleShape2DSW>(5.0);
	Vector2 axis;
	EXPECT_FALSE(CollisionSolver2DSW::solve(c, Transform2D(0, Vector2()), Vector2(), c, Transform2D(0, Vector2(20, 0)), Vector2(), nullptr, nullptr, &axis));
	EXPECT_NEAR(Math::abs(axis.x), 1.0, 1e-5);
	// The same pair nearer together still collides whatever was remembered.
	EXPECT_TRUE(CollisionSolver2DSW::solve(c, Transform2D(0, Vector2()), Vector2(), c, Transform2D(0, Vector2(9, 0)), Vector2(), nullptr, nullptr, &axis));
}

TEST(CollisionSolver2D, MotionSweepsTheShape) {
	Shapes shapes;
	RectangleShape2DSW *box = shapes.make<RectangleShape2DSW>(Vector2(2, 2));
	SegmentShape2DSW *wall = shapes.make<SegmentShape2DSW>(Rect2(Vector2(50, -100), Vector2(50, 100)));
	const Transform2D start(0, Vector2());
	EXPECT_FALSE(CollisionSolver2DSW::solve(box, start, Vector2(), wall, Transform2D(), Vector2(), nullptr, nullptr));
	EXPECT_TRUE(CollisionSolver2DSW::solve(box, start, Vector2(100, 0), wall, Transform2D(), Vector2(), nullptr, nullptr));
	EXPECT_FALSE(CollisionSolver2DSW::solve(box, start, Vector2(0, 100), wall, Transform2D(), Vector2(), nullptr, nullptr));
	// Margins grow the shapes.
	EXPECT_TRUE(CollisionSolver2DSW::solve(box, Transform2D(0, Vector2(47, 0)), Vector2(), wall, Transform2D(), Vector2(), nullptr, nullptr, nullptr, 1.5));
}

TEST(CollisionSolver2D, LinesRaysAndConcaveShapes) {
	Shapes shapes;
	Array line_data;
	line_data.push_back(Vector2(0, -1)); // solid below y = 0 in +y-down terms: normal . p < d
	line_data.push_back(0.0);
	LineShape2DSW *line = shapes.make<LineShape2DSW>(line_data);
	CircleShape2DSW *circle = shapes.make<CircleShape2DSW>(5.0);

	Contacts c;
	EXPECT_TRUE(CollisionSolver2DSW::solve(line, Transform2D(), Vector2(), circle, Transform2D(0, Vector2(0, -3)), Vector2(), Contacts::add, &c));
	ASSERT_EQ(c.a.size(), 1u);
	EXPECT_NEAR(c.a[0].y, 0.0, 1e-4); // on the line
	EXPECT_NEAR(c.b[0].y, 2.0, 1e-4); // the circle's deepest point
	EXPECT_FALSE(CollisionSolver2DSW::solve(line, Transform2D(), Vector2(), circle, Transform2D(0, Vector2(0, -6)), Vector2(), nullptr, nullptr));
	EXPECT_FALSE(CollisionSolver2DSW::solve(line, Transform2D(), Vector2(), line, Transform2D(), Vector2(), nullptr, nullptr));

	Dictionary ray_data;
	ray_data["length"] = 20.0;
	RayShape2DSW *ray = shapes.make<RayShape2DSW>(ray_data);
	RectangleShape2DSW *box = shapes.make<RectangleShape2DSW>(Vector2(10, 10));
	Contacts r;
	EXPECT_TRUE(CollisionSolver2DSW::solve(ray, Transform2D(), Vector2(), box, Transform2D(0, Vector2(0, 25)), Vector2(), Contacts::add, &r));
	ASSERT_EQ(r.a.size(), 1u);
	EXPECT_EQ(r.a[0], Vector2(0, 20)); // the ray's end
	EXPECT_EQ(r.b[0], Vector2(0, 15)); // where it entered the box
	EXPECT_FALSE(CollisionSolver2DSW::solve(ray, Transform2D(), Vector2(), box, Transform2D(0, Vector2(0, 31)), Vector2(), nullptr, nullptr));
	EXPECT_FALSE(CollisionSolver2DSW::solve(ray, Transform2D(), Vector2(), ray, Transform2D(), Vector2(), nullptr, nullptr));

	// A V of two segments: a circle in the notch touches both.
	PoolVector<Vector2> v;
	v.push_back(Vector2(-50, -50));
	v.push_back(Vector2(0, 0));
	v.push_back(Vector2(0, 0));
	v.push_back(Vector2(50, -50));
	ConcavePolygonShape2DSW *concave = shapes.make<ConcavePolygonShape2DSW>(v);
	Contacts k;
	EXPECT_TRUE(CollisionSolver2DSW::solve(circle, Transform2D(0, Vector2(0, -5)), Vector2(), concave, Transform2D(), Vector2(), Contacts::add, &k));
	EXPECT_EQ(k.a.size(), 2u);
	EXPECT_FALSE(CollisionSolver2DSW::solve(circle, Transform2D(0, Vector2(0, 20)), Vector2(), concave, Transform2D(), Vector2(), nullptr, nullptr));
	// A cast reaches segments beyond the resting bounds.
	EXPECT_TRUE(CollisionSolver2DSW::solve(circle, Transform2D(0, Vector2(0, 20)), Vector2(0, -30), concave, Transform2D(), Vector2(), nullptr, nullptr));
	// A circle on a segment of a skewed concave shape touches it, as it
	// touches the same segment as a convex shape.
	PoolVector<Vector2> flat;
	flat.push_back(Vector2(-10, 5));
	flat.push_back(Vector2(0, 5));
	ConcavePolygonShape2DSW *skewed = shapes.make<ConcavePolygonShape2DSW>(flat);
	Transform2D skew;
	skew.elements[1] = Vector2(1, 1);
	CircleShape2DSW *small = shapes.make<CircleShape2DSW>(1.0);
	EXPECT_TRUE(CollisionSolver2DSW::solve(small, Transform2D(0, Vector2(0, 5)), Vector2(), skewed, skew, Vector2(), nullptr, nullptr));
	// The concave shape's own motion is not swept, in either order.
	EXPECT_FALSE(CollisionSolver2DSW::solve(circle, Transform2D(0, Vector2(0, 20)), Vector2(), concave, Transform2D(), Vector2(0, 30), nullptr, nullptr));
	EXPECT_FALSE(CollisionSolver2DSW::solve(concave, Transform2D(), Vector2(0, 30), circle, Transform2D(0, Vector2(0, 20)), Vector2(), nullptr, nullptr));

	// A line meets a concave shape at its point deepest past the line, in
	// either order.
	Contacts lc, cl;
	EXPECT_TRUE(CollisionSolver2DSW::solve(line, Transform2D(), Vector2(), concave, Transform2D(0, Vector2(0, 3)), Vector2(), Contacts::add, &lc));
	ASSERT_EQ(lc.b.size(), 1u);
	EXPECT_EQ(lc.b[0], Vector2(0, 3));
	EXPECT_TRUE(CollisionSolver2DSW::solve(concave, Transform2D(0, Vector2(0, 3)), Vector2(), line, Transform2D(), Vector2(), Contacts::add, &cl));
	ASSERT_EQ(cl.a.size(), 1u);
	EXPECT_EQ(cl.a[0], Vector2(0, 3));
	EXPECT_FALSE(CollisionSolver2DSW::solve(line, Transform2D(), Vector2(), concave, Transform2D(0, Vector2(0, -1)), Vector2(), nullptr, nullptr));
}

// A ray's motion lengthens it by its part along the ray, never shortens or
// bends it; a ray that slips on slopes separates along the surface normal,
// by as far as its end lies from where it entered.
TEST(CollisionSolver2D, RaysCastAlongThemselvesAndSlipOnSlopes) {
	Shapes shapes;
	Dictionary ray_data;
	ray_data["length"] = 20.0;
	RayShape2DSW *ray = shapes.make<RayShape2DSW>(ray_data);
	RectangleShape2DSW *box = shapes.make<RectangleShape2DSW>(Vector2(10, 10));
	const Transform2D below(0, Vector2(0, 31)); // top at 21, one past the ray's end
	struct Case {
		Vector2 motion;
		bool hits;
	};
	const Case cases[] = {
		{ Vector2(), false },
		{ Vector2(0, 5), true }, // along: the end reaches 25
		{ Vector2(5, 0), false }, // across
		{ Vector2(0, -5), false }, // against
	};
	for (const Case &c : cases) {
		Contacts r;
		EXPECT_EQ(CollisionSolver2DSW::solve(ray, Transform2D(), c.motion, box, below, Vector2(), Contacts::add, &r), c.hits) << c.motion.x << "," << c.motion.y;
		if (c.hits) {
			ASSERT_EQ(r.a.size(), 1u);
			EXPECT_EQ(r.a[0], Vector2(0, 25));
			EXPECT_NEAR(r.b[0].y, 21.0, 1e-4);
		}
	}

	ray_data["slips_on_slope"] = true;
	RayShape2DSW *slipping = shapes.make<RayShape2DSW>(ray_data);
	Contacts r;
	// A diamond whose upper left face (normal (-1, -1) / sqrt 2) meets the ray at (0, 5.86).
	ASSERT_TRUE(CollisionSolver2DSW::solve(slipping, Transform2D(), Vector2(), box, Transform2D(Math_PI / 4, Vector2(10, 10)), Vector2(), Contacts::add, &r));
	ASSERT_EQ(r.a.size(), 1u);
	const Vector2 sep = r.b[0] - r.a[0];
	EXPECT_NEAR(sep.normalized().x, -Math_SQRT12, 1e-4);
	EXPECT_NEAR(sep.normalized().y, -Math_SQRT12, 1e-4);
	EXPECT_NEAR(sep.length(), 10.0 * Math_SQRT2, 1e-3); // from (0, 20) to (0, 5.86)
}

// Degenerate shape data is stored as given, a NaN the bounds do not show
// included; the narrow phase must still never report a contact that is not
// finite, against any partner, either way round, resting, moving or with
// margins.
TEST(CollisionSolver2D, DegenerateShapesNeverGiveNonFiniteContacts) {
	const real_t denormal = 1e-40f;
	Array nan_line;
	nan_line.push_back(Vector2(NAN, 0));
	nan_line.push_back(0.0);
	Array nan_both_line;
	nan_both_line.push_back(Vector2(NAN, NAN));
	nan_both_line.push_back(1.0);
	Array zero_line;
	zero_line.push_back(Vector2());
	zero_line.push_back(0.0);
	Dictionary far_back_ray;
	far_back_ray["length"] = -1e30;
	Dictionary farthest_back_ray;
	farthest_back_ray["length"] = -3e38;
	Dictionary huge_ray;
	huge_ray["length"] = 3e38;
	// Its contact lies so far from the ray's end that their distance
	// overflows.
	Dictionary far_back_slipping_ray;
	far_back_slipping_ray["length"] = -5.2e20;
	far_back_slipping_ray["slips_on_slope"] = true;
	// Points and edge normals given raw; the second point's NaN passes by
	// the bounds, so the polygon looks finite to the broad phase.
	PoolVector<real_t> nan_point_polygon;
	for (real_t v : { 16.88f, 16.88f, -30.12f, -32.0f, 15.19f, real_t(NAN), -0.0145f, 16.88f }) {
		nan_point_polygon.push_back(v);
	}
	Array tilted_line;
	tilted_line.push_back(Vector2(-11.26f, 25.28f));
	tilted_line.push_back(-31.72f);
	struct Degenerate {
		const char *what;
		Shape2DSW *(*make)(Shapes &, const Variant &);
		Variant data;
	};
	const Degenerate degenerate[] = {
		{ "rectangle, negative extent", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<RectangleShape2DSW>(d); }, Vector2(-2, 3) },
		{ "rectangle, both negative", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<RectangleShape2DSW>(d); }, Vector2(-2, -3) },
		{ "rectangle, denormal extent", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<RectangleShape2DSW>(d); }, Vector2(denormal, 3) },
		{ "rectangle, denormal both", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<RectangleShape2DSW>(d); }, Vector2(denormal, denormal) },
		{ "rectangle, zero", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<RectangleShape2DSW>(d); }, Vector2() },
		{ "capsule, zero", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<CapsuleShape2DSW>(d); }, Vector2() },
		{ "capsule, zero radius", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<CapsuleShape2DSW>(d); }, Vector2(0, 4) },
		{ "capsule, negative radius", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<CapsuleShape2DSW>(d); }, Vector2(-1, 4) },
		{ "capsule, negative height", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<CapsuleShape2DSW>(d); }, Vector2(1, -6) },
		{ "capsule, both negative", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<CapsuleShape2DSW>(d); }, Vector2(-31, -30.75) },
		{ "capsule, denormal", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<CapsuleShape2DSW>(d); }, Vector2(denormal, denormal) },
		{ "circle, zero", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<CircleShape2DSW>(d); }, 0.0 },
		{ "circle, negative", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<CircleShape2DSW>(d); }, -2.0 },
		{ "segment, one point", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<SegmentShape2DSW>(d); }, Rect2(1, 1, 1, 1) },
		{ "ray, huge negative length", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<RayShape2DSW>(d); }, far_back_ray },
		{ "ray, most negative length", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<RayShape2DSW>(d); }, farthest_back_ray },
		{ "ray, huge length", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<RayShape2DSW>(d); }, huge_ray },
		{ "ray, huge negative length, slipping", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<RayShape2DSW>(d); }, far_back_slipping_ray },
		{ "line, NaN normal", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<LineShape2DSW>(d); }, nan_line },
		{ "line, NaN normal and d", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<LineShape2DSW>(d); }, nan_both_line },
		{ "line, zero normal", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<LineShape2DSW>(d); }, zero_line },
		{ "convex polygon, NaN point", [](Shapes &s, const Variant &d) -> Shape2DSW * { return s.make<ConvexPolygonShape2DSW>(d); }, nan_point_polygon },
	};
	Shapes shapes;
	PoolVector<Vector2> square;
	for (const Vector2 &v : { Vector2(-2, -2), Vector2(2, -2), Vector2(2, 2), Vector2(-2, 2) }) {
		square.push_back(v);
	}
	PoolVector<Vector2> notch;
	for (const Vector2 &v : { Vector2(-5, -5), Vector2(0, 0), Vector2(0, 0), Vector2(5, -5) }) {
		notch.push_back(v);
	}
	const Shape2DSW *partners[] = {
		shapes.make<CircleShape2DSW>(2.0),
		shapes.make<RectangleShape2DSW>(Vector2(2, 1)),
		shapes.make<RectangleShape2DSW>(Vector2(-30.5f, 0)),
		shapes.make<CapsuleShape2DSW>(Vector2(1, 3)),
		shapes.make<SegmentShape2DSW>(Rect2(-3, 0, 3, 0.5)),
		shapes.make<ConvexPolygonShape2DSW>(square),
		shapes.make<ConcavePolygonShape2DSW>(notch),
		shapes.make<LineShape2DSW>(tilted_line),
	};
	const Transform2D places[] = {
		Transform2D(),
		Transform2D(-31.72f, Vector2(0, 2)),
		Transform2D(0.3f, Vector2(0.5f, -0.25f)),
		Transform2D(Math_PI * 0.5f, Vector2(0, 1)),
		Transform2D(1.1f, Vector2(-2.5f, 1.5f)),
	};
	// A finite motion whose sweep overflows the projections.
	const Vector2 motions[] = { Vector2(), Vector2(0, 3), Vector2(3e32f, -1.5f) };
	for (const Degenerate &d : degenerate) {
		SCOPED_TRACE(d.what);
		const Shape2DSW *shape = d.make(shapes, d.data);
		for (const Shape2DSW *partner : partners) {
			for (const Transform2D &place : places) {
				SCOPED_TRACE(place.get_rotation());
				for (const Vector2 &motion : motions) {
					for (const real_t margin : { 0.0f, 0.5f }) {
						Contacts c;
						CollisionSolver2DSW::solve(shape, Transform2D(), motion, partner, place, Vector2(), Contacts::add, &c, nullptr, margin, margin);
						CollisionSolver2DSW::solve(partner, place, motion, shape, Transform2D(), Vector2(), Contacts::add, &c, nullptr, margin, margin);
						for (size_t i = 0; i < c.a.size(); i++) {
							ASSERT_TRUE(std::isfinite(c.a[i].x) && std::isfinite(c.a[i].y) && std::isfinite(c.b[i].x) && std::isfinite(c.b[i].y))
									<< "partner " << partner->get_type() << " at " << place.get_origin().x << "," << place.get_origin().y << " moving " << motion.y << " margin " << margin << ": " << c.a[i].x << "," << c.a[i].y << " / " << c.b[i].x << "," << c.b[i].y;
						}
					}
				}
			}
		}
	}
}

} // namespace

} // namespace QV_TEST_UNIT
