// The collision polygon node over the real 2D physics server: the shapes a
// polygon becomes in each build mode (the closed segment outline read back
// from the server, the convex pieces), rebuilds, guards and the owner's
// life.

#include "scene/2d/collision_polygon_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/resources/polygon_shapes_2d.h"
#include "tests/scene/2d/physics_2d_fixture.h"

#include <initializer_list>

namespace QV_TEST_UNIT {

namespace {

// SetUp leaves the polygon node without a parent, so each test can set properties before or after
// adding it to the body. Once added, it is the body's first shape owner, hence the owner id 0 used
// throughout. A test must parent the node or free it itself.
class CollisionPolygon2DTest : public Physics2DFixture {
protected:
	StaticBody2D *body = nullptr;
	CollisionPolygon2D *poly = nullptr;

	void SetUp() override {
		Physics2DFixture::SetUp();
		body = memnew(StaticBody2D);
		root()->add_child(body);
		poly = memnew(CollisionPolygon2D);
	}
	static Vector<Vector2> points(std::initializer_list<Vector2> p_points) {
		Vector<Vector2> v;
		for (const Vector2 &p : p_points) {
			v.push_back(p);
		}
		return v;
	}
};

TEST_F(CollisionPolygon2DTest, SegmentsCloseTheOutline) {
	poly->set_build_mode(CollisionPolygon2D::BUILD_SEGMENTS);
	body->add_child(poly);
	const Vector2 a(0, 0), b(10, 0), c(10, 10), d(0, 10);
	// Segments are a flat list of endpoint pairs, each point joined to the next and the last to
	// the first, so n points give 2n entries. Two points give a, b, b, a: the same segment both
	// ways.
	const struct {
		Vector<Vector2> polygon;
		std::vector<Vector2> segments;
	} cases[] = {
		{ points({ a }), { a, a } },
		{ points({ a, b }), { a, b, b, a } },
		{ points({ a, b, c, d }), { a, b, b, c, c, d, d, a } },
	};
	for (const auto &c : cases) {
		poly->set_polygon(c.polygon);
		ASSERT_EQ(body->shape_owner_get_shape_count(0), 1);
		const Ref<ConcavePolygonShape2D> shape = body->shape_owner_get_shape(0, 0);
		// The Ref conversion yields null for any other shape type, so this also checks the type
		// before the pointer is used.
		ASSERT_TRUE(shape.is_valid());
		const PoolVector<Vector2> got = physics->shape_get_data(shape->get_rid());
		std::vector<Vector2> segs;
		for (int i = 0; i < got.size(); i++) {
			segs.push_back(got[i]);
		}
		EXPECT_EQ(segs, c.segments) << c.polygon.size();
	}
	// The four-point case left a shape behind, so the zero counts show that an empty polygon
	// removes it.
	poly->set_polygon(Vector<Vector2>());
	EXPECT_EQ(body->shape_owner_get_shape_count(0), 0);
	EXPECT_EQ(physics->body_get_shape_count(body->get_rid()), 0);
}

// No build mode is set, so this covers the default. The six-point L turns inwards at (10, 10) and
// needs two convex pieces; one or two points still give one shape.
TEST_F(CollisionPolygon2DTest, SolidsAreConvexPieces) {
	body->add_child(poly);
	const struct {
		Vector<Vector2> polygon;
		int pieces;
	} cases[] = {
		{ points({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) }), 1 },
		{ points({ Vector2(0, 0), Vector2(20, 0), Vector2(20, 10), Vector2(10, 10), Vector2(10, 20), Vector2(0, 20) }), 2 },
		{ points({ Vector2(3, 4) }), 1 },
		{ points({ Vector2(3, 4), Vector2(5, 6) }), 1 },
	};
	for (const auto &c : cases) {
		poly->set_polygon(c.polygon);
		EXPECT_EQ(body->shape_owner_get_shape_count(0), c.pieces) << c.polygon.size();
		// Going from the L to a single point must drop the total from 2 to 1, so leftover pieces
		// would show here.
		EXPECT_EQ(physics->body_get_shape_count(body->get_rid()), c.pieces);
		for (int i = 0; i < c.pieces; i++) {
			EXPECT_TRUE(Object::cast_to<ConvexPolygonShape2D>(body->shape_owner_get_shape(0, i).ptr()));
		}
	}
}

// A rebuild replaces the shapes and sends no owner settings; moving the
// node sends only its transform; leaving the parent drops the owner.
TEST_F(CollisionPolygon2DTest, RebuildsAndOwnerLife) {
	poly->set_polygon(points({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10) }));
	poly->set_disabled(true);
	body->add_child(poly);
	EXPECT_TRUE(body->is_shape_owner_disabled(0));
	// Holding this reference keeps the old shape alive, so its replacement cannot reuse the
	// address and compare equal.
	const Ref<Shape2D> before = body->shape_owner_get_shape(0, 0);
	poly->set_build_mode(CollisionPolygon2D::BUILD_SEGMENTS);
	EXPECT_NE(body->shape_owner_get_shape(0, 0), before);
	// Two modes exist, so 2 is the first value out of range; the stored mode must survive it.
	poly->set_build_mode(CollisionPolygon2D::BuildMode(2));
	EXPECT_EQ(errors.last(), "Index (int)p_mode = 2 is out of bounds (2 = 2).");
	EXPECT_EQ(poly->get_build_mode(), CollisionPolygon2D::BUILD_SEGMENTS);

	poly->set_position(Vector2(4, 5));
	EXPECT_EQ(body->shape_owner_get_transform(0).get_origin(), Vector2(4, 5));
	body->remove_child(poly);
	EXPECT_EQ(body->call("get_shape_owners"), Variant(Array()));
	EXPECT_EQ(physics->body_get_shape_count(body->get_rid()), 0);
	// The body no longer owns the removed node, so the test frees it.
	memdelete(poly);
}

} // namespace

} // namespace QV_TEST_UNIT
