// The order in which each shape pair tries its separating axes: which axis a
// separated pair hands back (several would separate in every case below),
// which axis wins a tie (and so where the contacts land), and the entry's
// choices of type order and switches.

#include "servers/physics_2d/collision_solver_2d_sat.h"
#include "servers/physics_2d/shape_2d_sw.h"

#include "core/templates/pool_vector.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// A shape made from its type and data, freed with the case.
struct ShapeDef {
	Physics2DServer::ShapeType type;
	Variant data;
};

ShapeDef segment(Vector2 p_a, Vector2 p_b) { return { Physics2DServer::SHAPE_SEGMENT, Rect2(p_a, p_b) }; }
ShapeDef circle(real_t p_radius) { return { Physics2DServer::SHAPE_CIRCLE, p_radius }; }
ShapeDef rectangle(Vector2 p_half_extents) { return { Physics2DServer::SHAPE_RECTANGLE, p_half_extents }; }
ShapeDef capsule(real_t p_radius, real_t p_height) { return { Physics2DServer::SHAPE_CAPSULE, Vector2(p_radius, p_height) }; }
ShapeDef polygon(std::initializer_list<Vector2> p_points) {
	PoolVector<Vector2> points;
	for (const Vector2 &p : p_points) {
		points.push_back(p);
	}
	return { Physics2DServer::SHAPE_CONVEX_POLYGON, points };
}
// The square (-1, -1) .. (1, 1) from its lower left corner on.
ShapeDef square() { return polygon({ Vector2(-1, -1), Vector2(1, -1), Vector2(1, 1), Vector2(-1, 1) }); }

struct ShapeDeleter {
	void operator()(Shape2DSW *p_shape) const { memdelete(p_shape); }
};
typedef std::unique_ptr<Shape2DSW, ShapeDeleter> ShapePtr;

ShapePtr make_shape(const ShapeDef &p_def) {
	Shape2DSW *s = nullptr;
	switch (p_def.type) {
		case Physics2DServer::SHAPE_SEGMENT:
			s = memnew(SegmentShape2DSW);
			break;
		case Physics2DServer::SHAPE_CIRCLE:
			s = memnew(CircleShape2DSW);
			break;
		case Physics2DServer::SHAPE_RECTANGLE:
			s = memnew(RectangleShape2DSW);
			break;
		case Physics2DServer::SHAPE_CAPSULE:
			s = memnew(CapsuleShape2DSW);
			break;
		case Physics2DServer::SHAPE_LINE:
			s = memnew(LineShape2DSW);
			break;
		case Physics2DServer::SHAPE_RAY:
			s = memnew(RayShape2DSW);
			break;
		case Physics2DServer::SHAPE_CONCAVE_POLYGON:
			s = memnew(ConcavePolygonShape2DSW);
			break;
		default:
			s = memnew(ConvexPolygonShape2DSW);
			break;
	}
	s->set_data(p_def.data);
	return ShapePtr(s);
}

Transform2D at(real_t p_x, real_t p_y, real_t p_rotation = 0) { return Transform2D(p_rotation, Vector2(p_x, p_y)); }

struct Contacts {
	std::vector<Vector2> a, b;
	static void add(const Vector2 &p_a, const Vector2 &p_b, void *p_self) {
		Contacts *c = static_cast<Contacts *>(p_self);
		c->a.push_back(p_a);
		c->b.push_back(p_b);
	}
};

// A pair, placed, moving and with margins.
struct PairCase {
	const char *name;
	ShapeDef shape_a;
	Transform2D xform_a;
	ShapeDef shape_b;
	Transform2D xform_b;
	Vector2 motion_a;
	Vector2 motion_b;
	real_t margin_a;
	real_t margin_b;
	Vector2 expected; // the separating axis handed back
};

bool run(const PairCase &p_case, bool p_reversed, Vector2 &r_axis, Contacts *r_contacts = nullptr) {
	ShapePtr a = make_shape(p_case.shape_a);
	ShapePtr b = make_shape(p_case.shape_b);
	ContactPairCallback cb = r_contacts ? Contacts::add : nullptr;
	if (p_reversed) {
		return sat_2d_calculate_penetration(b.get(), p_case.xform_b, p_case.motion_b, a.get(), p_case.xform_a, p_case.motion_a, cb, r_contacts, false, &r_axis, p_case.margin_b, p_case.margin_a);
	}
	return sat_2d_calculate_penetration(a.get(), p_case.xform_a, p_case.motion_a, b.get(), p_case.xform_b, p_case.motion_b, cb, r_contacts, false, &r_axis, p_case.margin_a, p_case.margin_b);
}

const Vector2 none;

TEST(SatAxisOrder, EachPairHandsBackItsFirstSeparatingAxis) {
	// In every case more than one of the pair's axes separates the shapes; the
	// one handed back is the first in the pair's order.
		const PairCase separated_cases[] = {
		// Segment pairs: the segment's own normal comes first.
		{ "segment/segment: A's normal before B's", segment(Vector2(0, 0), Vector2(1, 0)), Transform2D(), segment(Vector2(0, 1), Vector2(1, 2)), Transform2D(), none, none, 0, 0, Vector2(0, -1) },
		{ "segment/segment: end points only with margins", segment(Vector2(0, 0), Vector2(1, 0)), Transform2D(), segment(Vector2(2, 0), Vector2(3, 0)), Transform2D(), none, none, 0.2, 0.2, Vector2(-1, 0) },
		{ "segment/circle: end a before end b", segment(Vector2(-1, 0), Vector2(1, 0)), Transform2D(), circle(1), at(3, 0.5), none, none, 0, 0, Vector2(-4, -0.5).normalized() },
		{ "segment/rectangle: normal before faces", segment(Vector2(5, -5), Vector2(6, -4)), Transform2D(), rectangle(Vector2(1, 1)), Transform2D(), none, none, 0, 0, Vector2(1, -1).normalized() },
		{ "segment/rectangle: faces, corners only with margins", segment(Vector2(1.5, 1.5), Vector2(3, 3)), Transform2D(), rectangle(Vector2(1, 1)), Transform2D(), none, none, 0, 0, Vector2(1, 0) },
		{ "segment/rectangle: corner nearest end a", segment(Vector2(1.5, 1.5), Vector2(3, 3)), Transform2D(), rectangle(Vector2(1, 1)), Transform2D(), none, none, 0, 0.6, Vector2(-1, -1).normalized() },
		{ "segment/capsule: normal before the side", segment(Vector2(3, 0), Vector2(4, 1)), Transform2D(), capsule(1, 2), Transform2D(), none, none, 0, 0, Vector2(1, -1).normalized() },
		{ "segment/capsule: end a against the first end circle", segment(Vector2(0.5, 3), Vector2(2, 5)), Transform2D(), capsule(1, 2), Transform2D(), none, none, 0, 0, Vector2(0.5, 2).normalized() },
		{ "segment/polygon: edge 1 before edge 3", segment(Vector2(3, 0), Vector2(5, 0)), Transform2D(), square(), Transform2D(), none, none, 0, 0, Vector2(1, 0) },
		{ "segment/polygon: point 0 axis inside its pass", segment(Vector2(1.5, 1.5), Vector2(3, 3)), Transform2D(), square(), Transform2D(), none, none, 0, 0.6, Vector2(1, 1).normalized() },
		// Circle pairs.
		{ "circle/circle: the motion's perpendicular before the centres", circle(1), Transform2D(), circle(1), at(5, 0), Vector2(0, 3), none, 0, 0, Vector2(1, 0) },
		{ "circle/circle: the centres", circle(1), Transform2D(), circle(1), at(5, 0), none, none, 0, 0, Vector2(-1, 0) },
		{ "circle/rectangle: the corner after both faces overlap", circle(1), at(1.8, 1.8), rectangle(Vector2(1, 1)), Transform2D(), none, none, 0, 0, Vector2(-1, -1).normalized() },
		{ "circle/capsule: the side before the end circles", circle(1), at(3, 1.5), capsule(1, 2), Transform2D(), none, none, 0, 0, Vector2(1, 0) },
		{ "circle/capsule: first end circle before the nearer second", circle(1), at(0.5, -4), capsule(1, 2), Transform2D(), none, none, 0, 0, Vector2(0.5, -5).normalized() },
		{ "circle/polygon: point 0 before edge 0", circle(1), at(3, 0), square(), Transform2D(), none, none, 0, 0, Vector2(4, 1).normalized() },
		// Rectangle pairs.
		{ "rectangle/rectangle: A's x face first", rectangle(Vector2(1, 1)), Transform2D(), rectangle(Vector2(1, 1)), at(3, 3), none, none, 0, 0, Vector2(1, 0) },
		{ "rectangle/rectangle: corner pair with margins", rectangle(Vector2(1, 1)), Transform2D(), rectangle(Vector2(1, 1)), at(3, 3), none, none, 0.6, 0.6, Vector2(-1, -1).normalized() },
		{ "rectangle/capsule: the side after the faces", rectangle(Vector2(1, 1)), Transform2D(), capsule(0.5, 4), at(2.2, 2.2, Math_PI / 4), none, none, 0, 0, Vector2(1, 1).normalized() },
		{ "rectangle/capsule: corner to the nearer end circle", rectangle(Vector2(1, 1)), Transform2D(), capsule(1, 2), at(1.9, 2.7), none, none, 0, 0, Vector2(-0.9, -0.7).normalized() },
		{ "rectangle/polygon: edge 0 after the faces", rectangle(Vector2(1, 1)), Transform2D(), polygon({ Vector2(2, 0), Vector2(0, 2), Vector2(2, 2) }), at(0.2, 0.2), none, none, 0, 0, Vector2(1, 1).normalized() },
		{ "rectangle/polygon: the faces without margins", rectangle(Vector2(1, 1)), Transform2D(), polygon({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) }), at(1.5, 1.5), none, none, 0, 0, Vector2(1, 0) },
		{ "rectangle/polygon: corner nearest point 0 with margins", rectangle(Vector2(1, 1)), Transform2D(), polygon({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) }), at(1.5, 1.5), none, none, 0.6, 0, Vector2(-1, -1).normalized() },
		// Capsule pairs.
		{ "capsule/capsule: B's side before A's", capsule(1, 2), Transform2D(), capsule(1, 2), at(10, 10, Math_PI / 2), none, none, 0, 0, Vector2(0, 1) },
		{ "capsule/capsule: first end circles first", capsule(1, 2), Transform2D(), capsule(1, 2), at(0.5, 6), none, none, 0, 0, Vector2(-0.5, -6).normalized() },
		{ "capsule/polygon: end circles of point 0 before edge 0", capsule(1, 2), Transform2D(), polygon({ Vector2(-0.5, -0.5), Vector2(0.5, -0.5), Vector2(0.5, 0.5), Vector2(-0.5, 0.5) }), at(0.3, 6), none, none, 0, 0, Vector2(0.2, -4.5).normalized() },
		// Polygon pairs.
		{ "polygon/polygon: A's edge 0 first", square(), Transform2D(), square(), at(5, 5, Math_PI / 4), none, none, 0, 0, Vector2(0, -1) },
		{ "polygon/polygon: vertex pairs with margins", square(), Transform2D(), polygon({ Vector2(0, 0), Vector2(2, 0), Vector2(2, 2), Vector2(0, 2) }), at(1.6, 1.6), none, none, 0.4, 0.4, Vector2(-1, -1).normalized() },
	};
	for (const PairCase &c : separated_cases) {
		// The caller's order does not change what the pair test sees (two
		// shapes of one type are taken as given).
		for (int reversed = 0; reversed < (c.shape_a.type == c.shape_b.type ? 1 : 2); reversed++) {
			Vector2 axis;
			EXPECT_FALSE(run(c, reversed, axis)) << c.name;
			EXPECT_NEAR(axis.x, c.expected.x, 1e-5) << c.name << (reversed ? " (reversed)" : "");
			EXPECT_NEAR(axis.y, c.expected.y, 1e-5) << c.name << (reversed ? " (reversed)" : "");
		}
	}
}

TEST(SatAxisOrder, ARememberedAxisIsTriedFirstAndClearedOnContact) {
	ShapePtr a = make_shape(rectangle(Vector2(1, 1)));
	ShapePtr b = make_shape(rectangle(Vector2(1, 1)));
	// B is apart along y only; a remembered y axis ends the test before x.
	Vector2 axis(0, 1);
	EXPECT_FALSE(sat_2d_calculate_penetration(a.get(), Transform2D(), Vector2(), b.get(), at(0.5, 5), Vector2(), nullptr, nullptr, false, &axis));
	EXPECT_EQ(axis, Vector2(0, 1));
	// A near-zero remembered axis is tried as (0, 1).
	axis = Vector2(1e-7, 0);
	EXPECT_FALSE(sat_2d_calculate_penetration(a.get(), Transform2D(), Vector2(), b.get(), at(3, 5), Vector2(), nullptr, nullptr, false, &axis));
	EXPECT_EQ(axis, Vector2(0, 1));
	// In contact with a callback: the axis is forgotten; without one it stays.
	Contacts contacts;
	axis = Vector2(0.6, 0.8);
	EXPECT_TRUE(sat_2d_calculate_penetration(a.get(), Transform2D(), Vector2(), b.get(), at(0.5, 0.5), Vector2(), nullptr, nullptr, false, &axis));
	EXPECT_EQ(axis, Vector2(0.6, 0.8));
	EXPECT_TRUE(sat_2d_calculate_penetration(a.get(), Transform2D(), Vector2(), b.get(), at(0.5, 0.5), Vector2(), Contacts::add, &contacts, false, &axis));
	EXPECT_EQ(axis, Vector2());
}

// Tied depths: the axis tried first wins and decides the contacts.
struct ContactCase {
	const char *name;
	PairCase pair;
	std::vector<Vector2> on_a, on_b;
};

TEST(SatAxisOrder, TiesGoToTheAxisTriedFirst) {
	const ContactCase cases[] = {
		// x and y overlap by 0.5 each: A's x face wins, contacts on x = 1 / 0.5.
		{ "rectangle/rectangle", { "", rectangle(Vector2(1, 1)), Transform2D(), rectangle(Vector2(1, 1)), at(1.5, 1.5), none, none, 0, 0, none },
				{ Vector2(1, 0.5), Vector2(1, 1) }, { Vector2(0.5, 0.5), Vector2(0.5, 1) } },
		// A plus sign: both normals overlap by 1, A's stays.
		{ "segment/segment", { "", segment(Vector2(-1, 0), Vector2(1, 0)), Transform2D(), segment(Vector2(0, -1), Vector2(0, 1)), Transform2D(), none, none, 0, 0, none },
				{ Vector2(0, 0) }, { Vector2(0, 1) } },
		// Same centre: both ends of the (0, 1) axis overlap by 2; the negated axis is kept.
		{ "circle/circle, one centre", { "", circle(1), Transform2D(), circle(1), Transform2D(), none, none, 0, 0, none }, { Vector2(0, 1) }, { Vector2(0, -1) } },
		{ "circle/circle", { "", circle(1), Transform2D(), circle(1), at(1.5, 0), none, none, 0, 0, none }, { Vector2(1, 0) }, { Vector2(0.5, 0) } },
		// Margins push A's point out toward B.
		{ "circle/circle with margin", { "", circle(1), Transform2D(), circle(1), at(2.1, 0), none, none, 0.2, 0, none }, { Vector2(1.2, 0) }, { Vector2(1.1, 0) } },
		// The motion axis ties with the centre axis and keeps the win; A's point leads.
		{ "circle/circle moving", { "", circle(1), Transform2D(), circle(1), at(4, 0), Vector2(3, 0), none, 0, 0, none }, { Vector2(4, 0) }, { Vector2(3, 0) } },
		// The motion runs across the contact normal: A's point sweeps an edge.
		{ "circle/circle moving across", { "", circle(1), Transform2D(), circle(1), at(1.5, 1.5), Vector2(0, 3), none, 0, 0, none }, { Vector2(1, 1.5) }, { Vector2(0.5, 1.5) } },
	};
	for (const ContactCase &c : cases) {
		Vector2 axis;
		Contacts contacts;
		EXPECT_TRUE(run(c.pair, false, axis, &contacts)) << c.name;
		ASSERT_EQ(contacts.a.size(), c.on_a.size()) << c.name;
		for (size_t i = 0; i < c.on_a.size(); i++) {
			EXPECT_NEAR(contacts.a[i].x, c.on_a[i].x, 1e-5) << c.name << " #" << i;
			EXPECT_NEAR(contacts.a[i].y, c.on_a[i].y, 1e-5) << c.name << " #" << i;
			EXPECT_NEAR(contacts.b[i].x, c.on_b[i].x, 1e-5) << c.name << " #" << i;
			EXPECT_NEAR(contacts.b[i].y, c.on_b[i].y, 1e-5) << c.name << " #" << i;
		}
	}
}

TEST(SatAxisOrder, SwitchesFollowTheMotionsAndMargins) {
	// A circle whose motion axes would separate along y (a zero motion
	// direction is tried as (0, 1)); without a motion its centre axis does.
	const PairCase base = { "", circle(1), Transform2D(), circle(1), at(1.5, 5), none, none, 0, 0, none };
	struct {
		Vector2 motion;
		Vector2 expected;
	} motions[] = {
		{ Vector2(0, -0.0), Vector2(-1.5, -5).normalized() }, // -0.0 is no motion
		{ Vector2(1e-30, 0), Vector2(0, 1) }, // tiny but moving
	};
	for (const auto &m : motions) {
		PairCase c = base;
		c.motion_a = m.motion;
		Vector2 axis;
		EXPECT_FALSE(run(c, false, axis));
		EXPECT_NEAR(axis.x, m.expected.x, 1e-5);
		EXPECT_NEAR(axis.y, m.expected.y, 1e-5);
	}
	// Collinear segments with a gap: without margins no axis runs along the
	// line (they count as touching); -0.0 is no margin, a negative margin is
	// one (and shrinks A until its own normal separates).
	PairCase seg = { "", segment(Vector2(0, 0), Vector2(1, 0)), Transform2D(), segment(Vector2(2, 0), Vector2(3, 0)), Transform2D(), none, none, -0.0, 0, none };
	Vector2 axis;
	EXPECT_TRUE(run(seg, false, axis));
	seg.margin_a = -0.5;
	EXPECT_FALSE(run(seg, false, axis));
	EXPECT_EQ(axis, Vector2(0, -1));
}

TEST(SatAxisOrder, ShapesWithoutAPairTestAreRefused) {
	Array line_data;
	line_data.push_back(Vector2(0, 1));
	line_data.push_back(0.0);
	const ShapeDef line = { Physics2DServer::SHAPE_LINE, line_data };
	PoolVector<Vector2> v;
	v.push_back(Vector2());
	v.push_back(Vector2(1, 0));
	const ShapeDef concave = { Physics2DServer::SHAPE_CONCAVE_POLYGON, v };
	Dictionary ray_data;
	ray_data["length"] = 5.0;
	const ShapeDef ray = { Physics2DServer::SHAPE_RAY, ray_data };
	struct {
		ShapeDef a, b;
		int line;
		const char *message;
	} cases[] = {
		{ line, circle(1), 1047, "Condition \"type_A == Physics2DServer::SHAPE_LINE\" is true. Returned: false" },
		{ concave, circle(1), 1049, "Condition \"p_shape_A->is_concave()\" is true. Returned: false" },
		{ circle(1), line, 1053, "Condition \"type_B == Physics2DServer::SHAPE_LINE\" is true. Returned: false" },
		{ circle(1), concave, 1055, "Condition \"p_shape_B->is_concave()\" is true. Returned: false" },
		{ ray, circle(1), 1338, "Condition \"!collision_func\" is true. Returned: false" },
	};
	for (const auto &c : cases) {
		ShapePtr a = make_shape(c.a);
		ShapePtr b = make_shape(c.b);
		Contacts contacts;
		ErrorCapture errors;
		EXPECT_FALSE(sat_2d_calculate_penetration(a.get(), Transform2D(), Vector2(), b.get(), Transform2D(), Vector2(), Contacts::add, &contacts));
		ASSERT_EQ(errors.count(), 1u) << c.message;
		EXPECT_EQ(errors.last(), c.message);
		EXPECT_EQ(errors.errors[0].line, c.line);
		EXPECT_TRUE(contacts.a.empty());
	}
	// A polygon without points overlaps on the motion axes only and gives no
	// support point: collided, no contact.
	ErrorCapture errors;
	ShapePtr empty = make_shape(polygon({}));
	ShapePtr c = make_shape(circle(1));
	Contacts contacts;
	// A missing shape is refused, not read.
	errors.clear();
	EXPECT_FALSE(sat_2d_calculate_penetration(nullptr, Transform2D(), Vector2(), c.get(), Transform2D(), Vector2(), Contacts::add, &contacts));
	EXPECT_FALSE(sat_2d_calculate_penetration(c.get(), Transform2D(), Vector2(), nullptr, Transform2D(), Vector2(), Contacts::add, &contacts));
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_TRUE(errors.has("Condition \"!p_shape_A || !p_shape_B\" is true. Returned: false"));
	EXPECT_TRUE(contacts.a.empty());
	errors.clear();
	EXPECT_TRUE(sat_2d_calculate_penetration(c.get(), Transform2D(), Vector2(0.5, 0), empty.get(), Transform2D(), Vector2(), Contacts::add, &contacts));
	EXPECT_TRUE(contacts.a.empty());
	EXPECT_TRUE(errors.has("Condition \"!contacts_func\" is true."));
}

} // namespace

} // namespace QV_TEST_UNIT
