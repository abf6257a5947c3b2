// Navigation2D: polygons of separate registrations joined where their
// snapped edges meet (a third edge waiting its turn), the registration
// guards, and the path and closest-point queries on small meshes, exact.

#include "scene/navigation_2d/navigation_2d.h"
#include "tests/scene/navigation_2d/navigation_fixture.h"
#include "tests/scene/scene_fixture.h"

class Navigation2DTestAccess {
public:
	static void set_next_id(Navigation2D *p_nav, int p_id) { p_nav->next_id = p_id; }
};

namespace QV_TEST_UNIT {

namespace {

// A point, the closest point on the navigation polygons, and the index of
// the owner that holds it.
struct ClosestCase {
	Vector2 point;
	Vector2 closest;
	int owner;
};

using namespace navigation_fixture;

std::string path_text(const Vector<Vector2> &p_path) {
	std::string s;
	for (int i = 0; i < p_path.size(); i++) {
		s += (i ? " (" : "(") + std::string(String::num(p_path[i].x).utf8().get_data()) + ", " + std::string(String::num(p_path[i].y).utf8().get_data()) + ")";
	}
	return s;
}

class Navigation2DTest : public SceneFixture {
protected:
	Navigation2D *nav = nullptr;
	Object owners[4];

	void SetUp() override {
		SceneFixture::SetUp();
		nav = memnew(Navigation2D);
	}
	void TearDown() override {
		memdelete(nav);
		SceneFixture::TearDown();
	}
	int add(const Ref<NavigationPolygon> &p_np, Object *p_owner = nullptr, const Transform2D &p_xform = Transform2D()) {
		return nav->navpoly_add(p_np, p_xform, p_owner);
	}
	std::string path(const Vector2 &p_from, const Vector2 &p_to, bool p_optimize) {
		return path_text(nav->get_simple_path(p_from, p_to, p_optimize));
	}
};

TEST_F(Navigation2DTest, NothingRegistered) {
	EXPECT_EQ(nav->get_simple_path(Vector2(), Vector2(1, 1)).size(), 0);
	EXPECT_EQ(nav->get_closest_point(Vector2(3, 4)), Vector2());
	EXPECT_EQ(nav->get_closest_point_owner(Vector2(3, 4)), nullptr);
}

// Squares of side 10: A at the origin, B right of it, C under B (an L),
// D apart; each case once with counter-clockwise and once with clockwise
// squares.
TEST_F(Navigation2DTest, PathsOnSmallMeshes) {
	struct Case {
		const char *name;
		Vector2 from;
		Vector2 to;
		bool optimize;
		const char *expected;
	};
	const Case cases[] = {
		{ "one polygon", Vector2(2, 3), Vector2(7, 8), true, "(2, 3) (7, 8)" },
		{ "one polygon, same point", Vector2(2, 3), Vector2(2, 3), false, "(2, 3) (2, 3)" },
		{ "side by side, midpoints", Vector2(4, 6), Vector2(15, 6), false, "(4, 6) (10, 5) (15, 6)" },
		{ "side by side, straight", Vector2(4, 6), Vector2(15, 6), true, "(4, 6) (15, 6)" },
		{ "L, midpoints", Vector2(4, 6), Vector2(12, 18), false, "(4, 6) (10, 5) (15, 10) (12, 18)" },
		{ "L, around the corner", Vector2(4, 6), Vector2(12, 18), true, "(4, 6) (10, 10) (12, 18)" },
		{ "L, back", Vector2(12, 18), Vector2(4, 6), true, "(12, 18) (10, 10) (4, 6)" },
		{ "start outside moves to the nearest edge", Vector2(-5, 5), Vector2(15, 6), false, "(0, 5) (10, 5) (15, 6)" },
		{ "end outside too", Vector2(-5, 5), Vector2(25, 5), true, "(0, 5) (20, 5)" },
		{ "a midpoint at the start is not doubled", Vector2(9.99999, 5), Vector2(15, 6), false, "(9.99999, 5) (15, 6)" },
		{ "islands", Vector2(4, 6), Vector2(35, 6), true, "" },
	};
	for (bool clockwise : { false, true }) {
		memdelete(nav);
		nav = memnew(Navigation2D);
		add(square_polygon(0, 0, 10, clockwise));
		add(square_polygon(10, 0, 10, clockwise));
		add(square_polygon(10, 10, 10, clockwise));
		add(square_polygon(30, 0, 10, clockwise));
		for (const Case &c : cases) {
			EXPECT_EQ(path(c.from, c.to, c.optimize), c.expected) << c.name << (clockwise ? " (clockwise)" : "");
		}
	}
}

// A 2 x 2 block of squares, each listed from its top right corner (so the
// start, on the main diagonal, is inside): from the top left square to the
// bottom right one the ways right and down cost the same, and the square
// reached first goes on first. Counter-clockwise squares reach the right
// one first, clockwise ones the lower one.
TEST_F(Navigation2DTest, EqualCostsGoOnInTheOrderReached) {
	const auto block = [](bool p_clockwise) {
		std::vector<PoolVector<Vector2>> squares;
		for (const Vector2 &at : { Vector2(0, 0), Vector2(10, 0), Vector2(0, 10), Vector2(10, 10) }) {
			PoolVector<Vector2> s;
			const Vector2 corners[4] = { Vector2(10, 0), Vector2(10, 10), Vector2(0, 10), Vector2(0, 0) };
			for (int i = 0; i < 4; i++) {
				s.push_back(at + corners[p_clockwise ? (4 - i) % 4 : i]);
			}
			squares.push_back(s);
		}
		return polygons_of(squares);
	};
	add(block(false));
	EXPECT_EQ(path(Vector2(3, 3), Vector2(13, 13), false), "(3, 3) (10, 5) (15, 10) (13, 13)");
	memdelete(nav);
	nav = memnew(Navigation2D);
	add(block(true));
	EXPECT_EQ(path(Vector2(3, 3), Vector2(13, 13), false), "(3, 3) (5, 10) (10, 15) (13, 13)");
}

// Points inside a polygon stay; outside ones go to the nearest edge point
// (the earlier of two equally near); polygons of two vertices contain
// nothing but their edges count.
TEST_F(Navigation2DTest, ClosestPointsAndTheirOwners) {
	add(square_polygon(0, 0, 10), &owners[0]);
	add(square_polygon(30, 0, 10), &owners[1]);
	PoolVector<Vector2> segment;
	segment.push_back(Vector2(0, 20));
	segment.push_back(Vector2(10, 20));
	add(polygons_of({ segment }), &owners[2]);
	const ClosestCase cases[] = {
		{ Vector2(3, 4), Vector2(3, 4), 0 },
		{ Vector2(20, 5), Vector2(10, 5), 0 }, // halfway between the squares
		{ Vector2(36, -4), Vector2(36, 0), 1 },
		{ Vector2(5, 22), Vector2(5, 20), 2 },
		{ Vector2(5, 20), Vector2(5, 20), 2 }, // on the segment, not inside it
	};
	for (const ClosestCase &c : cases) {
		EXPECT_EQ(nav->get_closest_point(c.point), c.closest) << c.point.x << "," << c.point.y;
		EXPECT_EQ(nav->get_closest_point_owner(c.point), &owners[c.owner]) << c.point.x << "," << c.point.y;
	}
	// Overlapping polygons: the first registered that contains the point.
	add(square_polygon(0, 0, 10), &owners[3]);
	EXPECT_EQ(nav->get_closest_point_owner(Vector2(3, 4)), &owners[0]);
}

// A square is two triangles that meet on the diagonal from its first
// corner; a point on that seam, on a side shared with the next square, or
// at a corner goes to the first square that has it and stays where it is,
// whatever the winding (both squares wound alike).
// A point the queries took as outside went to the nearest edge instead: the
// path from the seam of one square to the seam of the next began on the
// first one's bottom side and ended on the shared side. A third polygon
// apart, a square with an extra corner halfway along its bottom side, has
// a fan triangle of no area; points on the line of that side but off the
// polygon are outside it.
TEST_F(Navigation2DTest, PointsOnSeamsSidesAndCornersAreInside) {
	struct PathCase {
		Vector2 from;
		Vector2 to;
		const char *midpoints;
		const char *straight;
	};
	const PathCase paths[] = {
		{ Vector2(5, 5), Vector2(15, 5), "(5, 5) (10, 5) (15, 5)", "(5, 5) (15, 5)" }, // seam to seam
		{ Vector2(15, 5), Vector2(5, 5), "(15, 5) (10, 5) (5, 5)", "(15, 5) (5, 5)" },
		{ Vector2(5, 5), Vector2(7, 2), "(5, 5) (7, 2)", "(5, 5) (7, 2)" }, // seam, one square
		{ Vector2(10, 5), Vector2(15, 5), "(10, 5) (15, 5)", "(10, 5) (15, 5)" }, // the shared side
		{ Vector2(0, 0), Vector2(17, 8), "(0, 0) (10, 5) (17, 8)", "(0, 0) (17, 8)" }, // a corner
		{ Vector2(2, 3), Vector2(17, 8), "(2, 3) (10, 5) (17, 8)", "(2, 3) (17, 8)" }, // off the seams
		{ Vector2(50, 0), Vector2(35, 5), "(40, 0) (35, 5)", "(40, 0) (35, 5)" }, // beyond the extra corner's side
	};
	const ClosestCase closest[] = {
		{ Vector2(5, 5), Vector2(5, 5), 0 },
		{ Vector2(15, 5), Vector2(15, 5), 1 },
		{ Vector2(10, 5), Vector2(10, 5), 0 }, // the first registered holds the shared side
		{ Vector2(20, 10), Vector2(20, 10), 1 },
		{ Vector2(2, 3), Vector2(2, 3), 0 },
		{ Vector2(33, 0), Vector2(33, 0), 2 }, // on the side with the extra corner
		{ Vector2(50, 0), Vector2(40, 0), 2 }, // beyond it, on its line
		{ Vector2(-10, 0), Vector2(0, 0), 0 }, // on that line too, nearer the first square
	};
	for (bool clockwise : { false, true }) {
		memdelete(nav);
		nav = memnew(Navigation2D);
		add(square_polygon(0, 0, 10, clockwise), &owners[0]);
		add(square_polygon(10, 0, 10, clockwise), &owners[1]);
		PoolVector<Vector2> extra_corner = square_outline(30, 0, 10, clockwise);
		extra_corner.insert(clockwise ? 4 : 1, Vector2(35, 0));
		add(polygons_of({ extra_corner }), &owners[2]);
		const char *winding = clockwise ? " (clockwise)" : "";
		const auto at = [](const Vector2 &p_a, const Vector2 &p_b) {
			Vector<Vector2> points;
			points.push_back(p_a);
			points.push_back(p_b);
			return path_text(points);
		};
		for (const PathCase &c : paths) {
			EXPECT_EQ(path(c.from, c.to, false), c.midpoints) << at(c.from, c.to) << winding;
			EXPECT_EQ(path(c.from, c.to, true), c.straight) << at(c.from, c.to) << winding;
		}
		for (const ClosestCase &c : closest) {
			EXPECT_EQ(nav->get_closest_point(c.point), c.closest) << at(c.point, c.closest) << winding;
			EXPECT_EQ(nav->get_closest_point_owner(c.point), &owners[c.owner]) << at(c.point, c.closest) << winding;
		}
	}
}

// A counter-clockwise square, registered first, between two clockwise ones:
// a counter-clockwise polygon's fan triangles leave out their outer sides
// and a clockwise one's hold them, so a point on a shared side or its
// corners belongs to the later square, while the first still holds the
// seam across its middle.
TEST_F(Navigation2DTest, ASharedSideGoesToTheSquareWhoseTrianglesHoldIt) {
	add(square_polygon(0, 0, 10), &owners[0]);
	add(square_polygon(10, 0, 10, true), &owners[1]);
	add(square_polygon(-10, 0, 10, true), &owners[2]);
	struct PathCase {
		Vector2 from;
		Vector2 to;
		const char *midpoints;
	};
	const PathCase paths[] = {
		{ Vector2(10, 2), Vector2(3, 6), "(10, 2) (10, 5) (3, 6)" }, // from the second square
		{ Vector2(10, 2), Vector2(15, 5), "(10, 2) (15, 5)" }, // within it
		{ Vector2(5, 5), Vector2(3, 6), "(5, 5) (3, 6)" }, // the first square's seam
	};
	for (const PathCase &c : paths) {
		EXPECT_EQ(path(c.from, c.to, false), c.midpoints) << c.midpoints;
	}
	const ClosestCase closest[] = {
		{ Vector2(10, 2), Vector2(10, 2), 1 },
		{ Vector2(10, 0), Vector2(10, 0), 1 },
		{ Vector2(10, 10), Vector2(10, 10), 1 },
		{ Vector2(5, 5), Vector2(5, 5), 0 },
		{ Vector2(0, 5), Vector2(0, 5), 2 }, // the side from its first corner that closes its fan
	};
	for (const ClosestCase &c : closest) {
		EXPECT_EQ(nav->get_closest_point(c.point), c.closest) << c.point.x << "," << c.point.y;
		EXPECT_EQ(nav->get_closest_point_owner(c.point), &owners[c.owner]) << c.point.x << "," << c.point.y;
	}
}

// Ids count up and are not reused; edges join when their ends fall in the
// same unit cells; a third square on a shared side waits and takes over
// when one of the joined two goes.
TEST_F(Navigation2DTest, RegistrationsJoinAtSnappedEdges) {
	EXPECT_EQ(add(square_polygon(0, 0, 10)), 1);
	const int b = add(square_polygon(10, 0, 10));
	EXPECT_EQ(b, 2);
	const int b2 = add(square_polygon(10, 0, 10));
	EXPECT_EQ(path(Vector2(4, 6), Vector2(15, 6), false), "(4, 6) (10, 5) (15, 6)");
	nav->navpoly_remove(b);
	EXPECT_EQ(path(Vector2(4, 6), Vector2(15, 6), false), "(4, 6) (10, 5) (15, 6)");
	nav->navpoly_remove(b2);
	EXPECT_EQ(path(Vector2(4, 6), Vector2(15, 6), false), "(4, 6) (10, 6)");
	EXPECT_EQ(add(square_polygon(10, 0, 10)), 4);

	// The right side of a square at x and the left side of one at x2: the
	// ends snap to floor(x) and floor(x2).
	struct Case {
		float x;
		float x2;
		bool joined;
	};
	const Case cases[] = {
		{ 10.2f, 10.9f, true },
		{ 10.0f, 10.99f, true },
		{ 9.9f, 10.0f, false },
		{ -0.1f, 0.0f, false },
		{ -0.1f, -0.9f, true },
	};
	for (const Case &c : cases) {
		memdelete(nav);
		nav = memnew(Navigation2D);
		PoolVector<Vector2> left = square_outline(c.x - 10, 0, 10);
		left.set(1, Vector2(c.x, 0));
		left.set(2, Vector2(c.x, 10));
		PoolVector<Vector2> right = square_outline(c.x2, 0, 10);
		add(polygons_of({ left }));
		add(polygons_of({ right }));
		EXPECT_EQ(nav->get_simple_path(Vector2(c.x - 4, 6), Vector2(c.x2 + 5, 6)).size() > 0, c.joined) << c.x << " " << c.x2;
	}
}

// A 12 x 12 grid of squares of side 10 with a wall at column 6 open only
// in its top and bottom rows: the open list holds dozens of polygons, and
// the midpoints show every polygon each path went through.
TEST_F(Navigation2DTest, PathsAroundAWall) {
	std::vector<PoolVector<Vector2>> squares;
	for (int y = 0; y < 12; y++) {
		for (int x = 0; x < 12; x++) {
			if (x != 6 || y == 0 || y == 11) {
				squares.push_back(square_outline(x * 10, y * 10, 10, (x + y) % 2 == 1));
			}
		}
	}
	add(polygons_of(squares));
	struct Case {
		Vector2 from;
		Vector2 to;
		bool optimize;
		const char *expected;
	};
	const Case cases[] = {
		{ Vector2(14, 63), Vector2(103, 58), false, "(14, 63) (15, 60) (20, 55) (30, 55) (35, 50) (40, 45) (45, 40) (50, 35) (55, 30) (55, 20) (55, 10) (60, 5) (70, 5) (75, 10) (80, 15) (85, 20) (90, 25) (95, 30) (100, 35) (105, 40) (105, 50) (103, 58)" },
		{ Vector2(14, 63), Vector2(103, 58), true, "(14, 63) (30, 50) (50, 30) (60, 10) (70, 10) (100, 40) (103, 58)" },
		{ Vector2(52, 33), Vector2(76, 97), false, "(52, 33) (55, 40) (55, 50) (55, 60) (55, 70) (55, 80) (55, 90) (55, 100) (55, 110) (60, 115) (70, 115) (75, 110) (75, 100) (76, 97)" },
		{ Vector2(3, 112), Vector2(117, 4), true, "(3, 112) (20, 100) (50, 70) (60, 10) (117, 4)" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(path(c.from, c.to, c.optimize), c.expected) << c.from.x << "," << c.from.y;
	}
}

// Paths after registrations come, go and move use the graph as it is then.
TEST_F(Navigation2DTest, PathsFollowRegistrationChanges) {
	const int a = add(square_polygon(0, 0, 10));
	const int b = add(square_polygon(10, 0, 10));
	EXPECT_EQ(path(Vector2(4, 6), Vector2(15, 6), true), "(4, 6) (15, 6)");
	nav->navpoly_remove(b);
	EXPECT_EQ(path(Vector2(4, 6), Vector2(15, 6), true), "(4, 6) (10, 6)");
	nav->navpoly_set_transform(a, Transform2D(0, Vector2(100, 0)));
	EXPECT_EQ(path(Vector2(104, 6), Vector2(108, 3), true), "(104, 6) (108, 3)");
	EXPECT_EQ(path(Vector2(4, 6), Vector2(15, 6), true), "(100, 6) (100, 6)");
	add(square_polygon(110, 0, 10));
	EXPECT_EQ(path(Vector2(104, 6), Vector2(115, 6), false), "(104, 6) (110, 5) (115, 6)");
}

// Ids are never reused: the last int is handed out too, and only the
// polygon after it is refused, with a report.
TEST_F(Navigation2DTest, IdsRunToTheLastIntThenAreRefused) {
	Navigation2DTestAccess::set_next_id(nav, INT32_MAX - 1);
	EXPECT_EQ(add(square_polygon(0, 0, 10), &owners[0]), INT32_MAX - 1);
	EXPECT_EQ(add(square_polygon(20, 0, 10), &owners[1]), INT32_MAX);
	errors.clear();
	EXPECT_EQ(add(square_polygon(40, 0, 10), &owners[2]), -1);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(add(square_polygon(40, 0, 10), &owners[2]), -1) << "still refused";
	// The polygon of the last id is in place, the refused one is not.
	EXPECT_EQ(nav->get_closest_point_owner(Vector2(25, 5)), &owners[1]);
	EXPECT_EQ(nav->get_closest_point(Vector2(45, 5)), Vector2(30, 5));
}

TEST_F(Navigation2DTest, MovingAndBadRegistrations) {
	const int a = add(square_polygon(0, 0, 10), &owners[0]);
	nav->navpoly_set_transform(a, Transform2D(0, Vector2(100, 0)));
	EXPECT_EQ(nav->get_closest_point(Vector2(104, 6)), Vector2(104, 6));
	EXPECT_EQ(nav->get_closest_point(Vector2(4, 6)), Vector2(100, 6));

	// A polygon naming a vertex it does not have is left out; its sibling
	// is linked.
	Ref<NavigationPolygon> broken = polygons_of({ square_outline(0, 50, 10) });
	broken->add_polygon(ints({ 0, 1, 9 }));
	add(broken, &owners[1]);
	EXPECT_TRUE(errors.has("Condition \"!valid\" is true. Continuing."));
	EXPECT_EQ(nav->get_closest_point_owner(Vector2(4, 56)), &owners[1]);

	// Without vertices (or without a resource) an entry stays unlinked.
	errors.clear();
	const int empty = add(Ref<NavigationPolygon>(memnew(NavigationPolygon)));
	nav->navpoly_remove(empty);
	EXPECT_EQ(errors.last(), "Condition \"!nm.linked\" is true.");
	nav->navpoly_remove(empty);
	EXPECT_EQ(errors.last(), "Condition \"!navpoly_map.has(p_id)\" is true.");
	errors.clear();
	nav->navpoly_set_transform(99, Transform2D());
	EXPECT_EQ(errors.last(), "Condition \"!navpoly_map.has(p_id)\" is true.");
	const int none = add(Ref<NavigationPolygon>());
	EXPECT_EQ(errors.last(), "Condition \"nm.navigation_polygon.is_null()\" is true.");
	EXPECT_EQ(none, 4);
	EXPECT_EQ(nav->get_closest_point(Vector2(104, 6)), Vector2(104, 6));
}

} // namespace

} // namespace QV_TEST_UNIT
