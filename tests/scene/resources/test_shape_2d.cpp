// The 2D shape resources over the built-in physics server: defaults reach
// the server shape, setters keep it in step, collision queries, the
// polygon shapes, and the server shape freed with the resource.

#include "scene/resources/physics_material.h"
#include "scene/resources/polygon_shapes_2d.h"
#include "scene/resources/primitive_shapes_2d.h"

#include "core/config/project_settings.h"
#include "core/io/resource_format_binary.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Shapes are created without being handed a server, so one must be running before a test makes its
// first shape. A new server per test also means that no shape data carries over between tests.
class Shape2DResources : public testing::Test {
protected:
	// Stays null when a ProjectSettings singleton already exists, so TearDown deletes only an
	// instance that SetUp made itself.
	ProjectSettings *settings = nullptr;
	Physics2DServerSW *server = nullptr;

	void SetUp() override {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		server = memnew(Physics2DServerSW);
		server->init();
	}
	void TearDown() override {
		// Teardown runs in the reverse order of SetUp: the server is finished before it is
		// deleted, and the settings outlive it.
		server->finish();
		memdelete(server);
		if (settings) {
			memdelete(settings);
		}
	}
};

TEST_F(Shape2DResources, DefaultsAndSettersReachTheServerShape) {
	struct Case {
		Ref<Shape2D> shape;
		Physics2DServer::ShapeType type;
		Variant data;
	};
	Ref<LineShape2D> line = memnew(LineShape2D);
	Ref<CircleShape2D> circle = memnew(CircleShape2D);
	Ref<RectangleShape2D> rect = memnew(RectangleShape2D);
	Ref<CapsuleShape2D> capsule = memnew(CapsuleShape2D);
	Ref<SegmentShape2D> segment = memnew(SegmentShape2D);
	Ref<RayShape2D> ray = memnew(RayShape2D);
	// A line's data is an Array of the normal followed by the distance, in that order.
	Array line_data;
	line_data.push_back(Vector2(0, -1));
	line_data.push_back(0.0);
	const Case cases[] = {
		{ line, Physics2DServer::SHAPE_LINE, line_data },
		{ circle, Physics2DServer::SHAPE_CIRCLE, 10.0 },
		{ rect, Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10) },
		{ capsule, Physics2DServer::SHAPE_CAPSULE, Vector2(20, 10) }, // the server gives (height, radius)
		{ segment, Physics2DServer::SHAPE_SEGMENT, Rect2(Vector2(0, 0), Vector2(0, 10)) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.type));
		EXPECT_EQ(server->shape_get_type(c.shape->get_rid()), c.type);
		EXPECT_EQ(server->shape_get_data(c.shape->get_rid()), c.data);
	}
	// Kept out of the table because a ray's data is a Dictionary, so its length is looked up by
	// key.
	EXPECT_EQ(float(Dictionary(server->shape_get_data(ray->get_rid()))["length"]), 20.0f);

	circle->set_radius(4);
	EXPECT_EQ(float(server->shape_get_data(circle->get_rid())), 4.0f);
	capsule->set_height(6);
	EXPECT_EQ(Vector2(server->shape_get_data(capsule->get_rid())), Vector2(6, 10));
	// The height counts only the straight part: half of 6 plus the radius 10 gives 13 above and
	// below the centre, so the box is 26 high and 20 wide.
	EXPECT_EQ(capsule->get_rect(), Rect2(-10, -13, 20, 26));
	rect->set_custom_solver_bias(5); // not clamped
	EXPECT_EQ(server->shape_get_custom_solver_bias(rect->get_rid()), 5.0f);
}

TEST_F(Shape2DResources, CollisionQueriesGoThroughTheServer) {
	Ref<CircleShape2D> a = memnew(CircleShape2D);
	Ref<CircleShape2D> b = memnew(CircleShape2D);
	// Both circles have the default radius 10, so they touch only with centres up to 20 apart; 50
	// is well clear.
	EXPECT_FALSE(a->collide(Transform2D(), b, Transform2D(0, Vector2(50, 0))));
	EXPECT_TRUE(a->collide_and_get_contacts(Transform2D(), b, Transform2D(0, Vector2(50, 0))).empty());
	// The motion carries the first circle to x = 40, leaving the centres 10 apart, so the same
	// placement that missed at rest now hits.
	EXPECT_TRUE(a->collide_with_motion(Transform2D(), Vector2(40, 0), b, Transform2D(0, Vector2(50, 0)), Vector2()));
	const Array contacts = a->collide_and_get_contacts(Transform2D(), b, Transform2D(0, Vector2(15, 0)));
	// One contact is a pair of points, one on each shape. With centres 15 apart, the first circle
	// ends at x = 10 and the second begins at 15 - 10 = 5.
	ASSERT_EQ(contacts.size(), 2);
	EXPECT_EQ(Vector2(contacts[0]), Vector2(10, 0));
	EXPECT_EQ(Vector2(contacts[1]), Vector2(5, 0));
	ErrorCapture errors(true);
	EXPECT_FALSE(a->collide(Transform2D(), Ref<Shape2D>(), Transform2D()));
	EXPECT_TRUE(errors.has("Condition \"p_shape.is_null()\" is true. Returned: false"));
}

TEST_F(Shape2DResources, PolygonShapesAndTheServerShapeLifetime) {
	// A plain copy of the handle, declared outside the block so it can still be looked up once the
	// resource is gone.
	RID kept;
	{
		Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
		Vector<Vector2> cloud;
		cloud.push_back(Vector2(0, 0));
		cloud.push_back(Vector2(10, 0));
		cloud.push_back(Vector2(5, 2)); // inside the hull
		cloud.push_back(Vector2(10, 10));
		cloud.push_back(Vector2(0, 10));
		convex->set_point_cloud(cloud);
		// Dropping (5, 2) leaves four corners, and repeating the first one at the end makes five
		// entries.
		EXPECT_EQ(convex->get_points().size(), 5); // the hull, closed
		EXPECT_EQ(convex->get_rect(), Rect2(0, 0, 10, 10));
		kept = convex->get_rid();
		EXPECT_EQ(server->shape_get_type(kept), Physics2DServer::SHAPE_CONVEX_POLYGON);

		Ref<ConcavePolygonShape2D> concave = memnew(ConcavePolygonShape2D);
		// Segments are a flat list with two points each, so the size of 2 below stands for a
		// single segment.
		PoolVector<Vector2> segs;
		segs.push_back(Vector2(0, 0));
		segs.push_back(Vector2(10, 5));
		concave->set_segments(segs);
		EXPECT_EQ(concave->get_segments().size(), 2);
		EXPECT_EQ(concave->get_rect(), Rect2(0, 0, 10, 5));
	}
	// Freed with the resource.
	ErrorCapture errors(true);
	// The last reference went with the block above, so the handle no longer names a shape and the
	// lookup falls back to SHAPE_CUSTOM instead of the convex type seen earlier.
	EXPECT_EQ(server->shape_get_type(kept), Physics2DServer::SHAPE_CUSTOM);
}

static PoolVector<Vector2> pool(std::initializer_list<Vector2> p_points) {
	PoolVector<Vector2> out;
	for (const Vector2 &p : p_points) {
		out.push_back(p);
	}
	return out;
}

// The resource takes and returns Vector while the server's data arrives as PoolVector; converting
// both to one type lets them be compared.
static Vector<Vector2> points(const PoolVector<Vector2> &p_pool) {
	Vector<Vector2> out;
	for (int i = 0; i < p_pool.size(); i++) {
		out.push_back(p_pool[i]);
	}
	return out;
}

// A std::vector compares element by element and lets a failed expectation print the points.
static std::vector<Vector2> listed(const Vector<Vector2> &p_points) {
	return std::vector<Vector2>(p_points.ptr(), p_points.ptr() + p_points.size());
}

// The server gets the polygon counter-clockwise, while the resource keeps
// the order it was given; an emptied polygon empties the server shape too.
TEST_F(Shape2DResources, AConvexPolygonReachesTheServerTurnedCounterClockwise) {
	struct Case {
		PoolVector<Vector2> set;
		PoolVector<Vector2> sent;
	};
	// Winding follows the sign of the area. The first square has area +1 and is sent as it is; the
	// second has -1, so its whole list is reversed and starts with the point that was last, (1,
	// 0).
	const Case cases[] = {
		{ pool({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) }), pool({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) }) },
		{ pool({ Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0) }), pool({ Vector2(1, 0), Vector2(1, 1), Vector2(0, 1), Vector2(0, 0) }) },
		{ pool({ Vector2(0, 0), Vector2(0, 1) }), pool({ Vector2(0, 0), Vector2(0, 1) }) }, // two points: as given
	};
	for (const Case &c : cases) {
		Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
		convex->set_points(points(c.set));
		EXPECT_EQ(listed(convex->get_points()), listed(points(c.set)));
		EXPECT_EQ(listed(points(server->shape_get_data(convex->get_rid()))), listed(points(c.sent)));
	}

	// Starts from a filled polygon, so that the size of 0 checked below shows the old points were
	// really removed.
	Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
	convex->set_points(points(cases[0].set));
	ErrorCapture errors(true);
	convex->set_points(Vector<Vector2>());
	EXPECT_TRUE(errors.has("Condition \"arr.size() == 0\" is true."));
	EXPECT_EQ(server->shape_get_data(convex->get_rid()).operator PoolVector<Vector2>().size(), 0);

	// A cloud's hull comes closed; two points make a hull of three entries.
	convex->set_point_cloud(points(pool({ Vector2(0, 0), Vector2(4, 0) })));
	// The hull runs out to the second point and back, so entries 0 and 2 are the same point.
	EXPECT_EQ(convex->get_points().size(), 3);
	EXPECT_EQ(convex->get_points()[0], convex->get_points()[2]);
	errors.clear();
	// One point cannot give three hull entries, so the call is refused and the three entries from
	// the previous cloud stay.
	convex->set_point_cloud(points(pool({ Vector2(3, 3) })));
	EXPECT_TRUE(errors.has("Condition \"hull.size() < 3\" is true."));
	EXPECT_EQ(convex->get_points().size(), 3);
}

TEST_F(Shape2DResources, PhysicsMaterialNegatesFlaggedValues) {
	Ref<PhysicsMaterial> m = memnew(PhysicsMaterial);
	EXPECT_EQ(m->get_friction(), 1.0f);
	m->set_bounce(0.5);
	m->set_absorbent(true);
	m->set_rough(true);
	// The flag is carried in the sign alone: bounce 0.5 becomes -0.5 and the default friction 1
	// becomes -1, with the size unchanged.
	EXPECT_EQ(m->signed_bounce(), -0.5f);
	EXPECT_EQ(m->signed_friction(), -1.0f);

	// The editor ranges stop at 1: a larger value is the setter's to take.
	List<PropertyInfo> props;
	m->get_property_list(&props);
	// Counts the matches, because the checks inside the loop would pass unnoticed if neither
	// property were listed.
	int ranged = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "friction" || E->get().name == "bounce") {
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_RANGE);
			EXPECT_EQ(E->get().hint_string, "0,1,0.01") << E->get().name.utf8().get_data();
			ranged++;
		}
	}
	EXPECT_EQ(ranged, 2);
	m->set_bounce(2.0);
	EXPECT_EQ(m->get_bounce(), 2.0f);

	// The binary saver offers the material's own extension first.
	ResourceFormatSaverBinary saver;
	List<String> extensions;
	saver.get_recognized_extensions(m, &extensions);
	// With exactly two entries, the front and back checks below cover the whole list and its
	// order.
	ASSERT_EQ(extensions.size(), 2);
	EXPECT_EQ(extensions.front()->get(), "phymat");
	EXPECT_EQ(extensions.back()->get(), "res");
}

} // namespace

} // namespace QV_TEST_UNIT
