// Polygon2D: which points, UVs, colours and indices a redraw hands the
// server (internal vertices, sub-polygons with bad indices, the inverted
// outline), and the bone lists built from a Skeleton2D; Skeleton2D's
// numbering in tree order, its deferred setup and the bone transforms.

#include "scene/2d/polygon_2d.h"
#include "scene/2d/skeleton_2d.h"
#include "tests/scene/2d/canvas_2d_fixture.h"
#include "tests/support/allocation_cap.h"

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

// Each test changes the one Polygon2D under the root and reads back, through drawn(), the polygon
// command that its redraw gave the server. Reports raised on the way collect in the shared errors
// list, so tests that count them clear it first. The returned pointer describes the latest redraw
// only, which is why the tests fetch it again after changing the polygon.
class Polygon2DTest : public Canvas2DFixture {
protected:
	Polygon2D *poly = nullptr;
	void SetUp() override {
		Canvas2DFixture::SetUp();
		poly = memnew(Polygon2D);
		root()->add_child(poly);
	}
	// Runs a frame first so that a queued redraw has happened. nullptr stands for any command
	// count other than one, so it means "nothing drawn" only because a drawn polygon is a single
	// command.
	const Item::CommandPolygon *drawn() {
		frame();
		return command_count(poly) == 1 ? command<Item::CommandPolygon>(poly, 0) : nullptr;
	}
};

// Callers name T explicitly, because it can't be deduced from nested braces such as { 0, 0 }.
template <class T>
PoolVector<T> pool(std::initializer_list<T> p_values) {
	PoolVector<T> out;
	for (const T &v : p_values) {
		out.push_back(v);
	}
	return out;
}

Vector<Vector2> vec(std::initializer_list<Vector2> p_values) {
	Vector<Vector2> out;
	for (const Vector2 &v : p_values) {
		out.push_back(v);
	}
	return out;
}

// Corners run from the origin along +x, then +y. Expected values rely on this order: index 1 is
// (side, 0) and index 2 is the far corner.
PoolVector<Vector2> square(float p_side) {
	return pool<Vector2>({ { 0, 0 }, { p_side, 0 }, { p_side, p_side }, { 0, p_side } });
}

} // namespace

TEST_F(Polygon2DTest, ShortOrFullyInternalPolygonsDrawNothing) {
	for (int count : { 0, 1, 2 }) {
		PoolVector<Vector2> pts;
		for (int i = 0; i < count; i++) {
			pts.push_back(Vector2(i, i * i));
		}
		poly->set_polygon(pts);
		EXPECT_EQ(drawn(), nullptr) << count;
	}
	poly->set_polygon(square(10));
	// Internal vertices come off the end of the outline: 4 points less 4 internal ones leave none
	// to draw.
	poly->set_internal_vertex_count(4);
	poly->update();
	EXPECT_EQ(drawn(), nullptr);
	// A negative count subtracts nothing, so all four points are drawn. The earlier count of 4
	// doesn't stay in force, or this would still give nullptr.
	poly->set_internal_vertex_count(-3); // ignored
	poly->update();
	ASSERT_NE(drawn(), nullptr);
}

TEST_F(Polygon2DTest, UvsComeFromUvOnlyWhenItFitsAndPassTheTextureTransform) {
	PoolVector<Vector2> pts = square(10);
	pts.push_back(Vector2(5, 5)); // internal
	poly->set_polygon(pts);
	poly->set_internal_vertex_count(1);
	poly->set_offset(Vector2(1, 0));
	// The UV count is compared with the outline, 5 points less 1 internal, and not with the whole
	// point list.
	poly->set_uv(square(4)); // 4 entries: fits the 4 drawn points
	const Item::CommandPolygon *c = drawn();
	ASSERT_TRUE(c);
	EXPECT_EQ(c->points.size(), 4);
	EXPECT_EQ(c->points[1], Vector2(11, 0));
	EXPECT_EQ(c->uvs.size(), 0); // no texture, no UVs
	// Without vertex colours a single colour serves the whole polygon.
	EXPECT_EQ(c->colors.size(), 1);

	poly->set_texture(texture(8, 16));
	poly->set_texture_scale(Vector2(2, 1));
	poly->set_texture_offset(Vector2(1, 0));
	c = drawn();
	ASSERT_TRUE(c);
	ASSERT_EQ(c->uvs.size(), 4);
	// Offset is added first, then scale applied, then the texture size divided out: UV (4, 4)
	// gives x = (4 + 1) * 2 / 8 = 1.25 and y = 4 / 16 = 0.25.
	EXPECT_EQ(c->uvs[2], Vector2((4 + 1) * 2 / 8.0f, 4 / 16.0f));

	poly->set_uv(pts); // 5 entries: does not fit, the points are used
	poly->set_vertex_colors(pool<Color>({ Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(1, 1, 1) }));
	c = drawn();
	ASSERT_TRUE(c);
	// The fallback uses the points with the node's offset already in them: (10, 0) was moved to
	// (11, 0), so x = (11 + 1) * 2 / 8 = 3.
	EXPECT_EQ(c->uvs[1], Vector2((11 + 1) * 2 / 8.0f, 0));
	EXPECT_EQ(c->colors.size(), 4);

	poly->set_texture_rotation_degrees(90);
	EXPECT_EQ(poly->get_texture_rotation(), 1.5707964f);
	EXPECT_EQ(poly->get_texture_rotation_degrees(), 90.0f);
}

TEST_F(Polygon2DTest, SubPolygonsShareThePointsAndBadIndicesAreReportedAndDropped) {
	PoolVector<Vector2> pts = square(10);
	pts.push_back(Vector2(5, 5)); // internal, used by the sub-polygons
	poly->set_polygon(pts);
	poly->set_internal_vertex_count(1);
	Array polys;
	polys.push_back(pool<int>({ 0, 1, 4 }));
	polys.push_back(pool<int>({ 2, 3 })); // too short: skipped silently
	// With 5 points, index 7 is out of range. Dropping it leaves 1, 2, 4, still enough for a
	// triangle.
	polys.push_back(pool<int>({ 1, 2, 7, 4 }));
	poly->set_polygons(polys);
	errors.clear();
	const Item::CommandPolygon *c = drawn();
	ASSERT_TRUE(c);
	// Sub-polygons may refer to internal vertices, so here all 5 points are sent, not just the 4
	// of the outline.
	EXPECT_EQ(c->points.size(), 5);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"idx < 0 || idx >= points.size()\" is true. Continuing.");
	EXPECT_TRUE(errors.has_from("_notification", "Condition \"idx < 0 || idx >= points.size()\" is true. Continuing.")) << "the drawing's report";
	ASSERT_GE(c->indices.size(), 3);
	EXPECT_EQ(c->indices.size() % 3, 0);
	for (int i = 0; i < c->indices.size(); i++) {
		EXPECT_LT(c->indices[i], 5);
	}
}

TEST_F(Polygon2DTest, InvertedSquareIsTheElevenPointOutline) {
	poly->set_polygon(square(10));
	poly->set_invert(true);
	const Item::CommandPolygon *c = drawn();
	ASSERT_TRUE(c);
	// The cut out to the surrounding rectangle has two sides this far apart, which keeps shape and
	// border one outline without a hole. The border is 100, so bounds of 0 to 10 become -100 to
	// 110. The 4 corners plus 5 rectangle points and 2 on the slit's return side make 11.
	const float slit = float(10.0 - 0.00001);
	const Vector2 expected[] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 10, 110 }, { 110, 110 }, { 110, -100 }, { -100, -100 }, { -100, 110 }, { slit, 110 }, { slit, 10 }, { 0, 10 } };
	ASSERT_EQ(c->points.size(), 11);
	for (int i = 0; i < 11; i++) {
		EXPECT_EQ(c->points[i], expected[i]) << i;
	}
	EXPECT_GT(c->indices.size(), 0);

	// Reversed winding: the rectangle runs the other way and the slit swaps.
	EXPECT_EQ(Polygon2D::invert_outline(vec({ { 0, 10 }, { 10, 10 }, { 10, 0 }, { 0, 0 } }), 100)[0], Vector2(float(0.0 - 0.00001), 10));
	// NaN compares false with every number, so these heights give no extreme point to cut from;
	// the result must be empty.
	const Vector<Vector2> nan_outline = Polygon2D::invert_outline(vec({ { 0, NAN }, { 1, NAN }, { 2, NAN } }), 100);
	EXPECT_EQ(nan_outline.size(), 0);
}

TEST_F(Polygon2DTest, BonesKeepTheFourLargestWeightsNormalisedAndTheStoredFormAlternates) {
	Skeleton2D *sk = memnew(Skeleton2D);
	sk->set_name("sk");
	root()->add_child(sk);
	const char *names[] = { "b0", "b1", "b2", "b3", "b4" };
	for (const char *name : names) {
		Bone2D *b = memnew(Bone2D);
		b->set_name(name);
		sk->add_child(b);
	}
	poly->set_polygon(pool<Vector2>({ { 0, 0 }, { 10, 0 }, { 0, 10 } }));
	const float w[] = { 0.5f, 0.4f, 0.3f, 0.2f, 0.1f };
	for (int i = 0; i < 5; i++) {
		// Each bone holds one weight per point. Point 0 is weighted by all five bones, point 1 by
		// none and point 2 by b0 alone.
		poly->add_bone(NodePath(names[i]), pool<float>({ w[i], 0, i == 0 ? 0.5f : 0 }));
	}
	poly->add_bone(NodePath("b1"), pool<float>({ 1, 1 })); // wrong length: skipped
	poly->set_skeleton(NodePath("../sk"));
	const Item::CommandPolygon *c = drawn();
	ASSERT_TRUE(c);
	// Four slots per point, 3 * 4 = 12, so point p starts at index 4 * p.
	ASSERT_EQ(c->weights.size(), 12);
	const int bones0[] = { 0, 1, 2, 3 };
	for (int k = 0; k < 4; k++) {
		EXPECT_EQ(c->bones[k], bones0[k]);
		// The fifth weight, 0.1, is dropped before normalising: 0.5 + 0.4 + 0.3 + 0.2 = 1.4.
		EXPECT_FLOAT_EQ(c->weights[k], w[k] / 1.4f);
	}
	EXPECT_EQ(c->weights[4], 0); // unweighted point: not normalised
	EXPECT_EQ(c->weights[8], 1); // one weight of 0.5 becomes 1
	EXPECT_EQ(item_of(poly)->skeleton, sk->get_skeleton());
	EXPECT_TRUE(sk->is_connected("bone_setup_changed", poly, "_skeleton_bone_setup_changed"));

	const Array stored = poly->get("bones");
	// Path and weights alternate for 6 bones. The one with the wrong length is skipped in drawing
	// but still stored.
	EXPECT_EQ(stored.size(), 12);
	EXPECT_EQ(NodePath(stored[2]), NodePath("b1"));
	Array odd;
	odd.push_back(NodePath("b0"));
	poly->set("bones", odd);
	EXPECT_EQ(errors.last(), "Condition \"p_bones.size() & 1\" is true.");
	EXPECT_EQ(poly->get_bone_count(), 6);

	// A path to something that is not a skeleton detaches and disconnects.
	poly->set_skeleton(NodePath(".."));
	drawn();
	EXPECT_EQ(item_of(poly)->skeleton, RID());
	EXPECT_FALSE(sk->is_connected("bone_setup_changed", poly, "_skeleton_bone_setup_changed"));
}

// Under an allocation cap: a copy of the points, or bone lists, that the
// allocator refuses draw nothing, and the process goes on.
TEST_F(Polygon2DTest, ListsTheAllocatorRefusesDrawNothing) {
	// The body runs only where this call returns true. The string repeats the suite and test
	// names, so keep them in step when renaming.
	if (!in_allocation_capped_child("Polygon2DTest.ListsTheAllocatorRefusesDrawNothing", 8)) {
		return;
	}
	auto points = [](int p_count) {
		PoolVector<Vector2> out;
		out.resize(p_count);
		PoolVector<Vector2>::Write w = out.write();
		for (int i = 0; i < p_count; i++) {
			w[i] = Vector2(i % 1000, i / 1000);
		}
		return out;
	};
	Skeleton2D *sk = memnew(Skeleton2D);
	sk->set_name("sk");
	root()->add_child(sk);
	Bone2D *bone = memnew(Bone2D);
	bone->set_name("b0");
	sk->add_child(bone);
	PoolVector<float> weights;
	// One weight per point of the skinned case; another length would make drawing skip the bone.
	// Its bone list needs 300000 * 4 slots * 4 bytes = 4.8 MB.
	weights.resize(300000);
	const struct {
		const char *refused;
		int points;
		bool skinned;
	} cases[] = {
		{ "the copy of the points", 600000, false }, // 4.8 MB held, its copy a block of 8 MB and a header
		{ "the bone lists", 300000, true }, // 4.8 MB of bones
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.refused);
		// Bones and skeleton from the previous case must go first, so that each case meets only
		// its own refusal.
		poly->clear_bones();
		poly->set_skeleton(NodePath());
		poly->set_polygon(points(c.points));
		if (c.skinned) {
			poly->add_bone(NodePath("b0"), weights);
			poly->set_skeleton(NodePath("../sk"));
		}
		errors.clear();
		EXPECT_EQ(drawn(), nullptr);
		EXPECT_GE(errors.count(), 1u);
	}
	poly->clear_bones();
	poly->set_skeleton(NodePath());
	// A small polygon on the same node must draw again, showing that the refusals left it usable.
	poly->set_polygon(square(4));
	EXPECT_NE(drawn(), nullptr);
	end_allocation_capped_body();
}

TEST_F(Polygon2DTest, SkeletonNumbersBonesInTreeOrderAndSendsRestToPoseTransforms) {
	Skeleton2D *sk = memnew(Skeleton2D);
	Bone2D *a = memnew(Bone2D);
	Bone2D *b = memnew(Bone2D);
	Bone2D *c = memnew(Bone2D);
	Node2D *between = memnew(Node2D);
	Bone2D *stray = memnew(Bone2D);
	sk->add_child(a);
	a->add_child(b);
	sk->add_child(c);
	sk->add_child(between);
	between->add_child(stray);
	int setups = 0;
	LogNode *sink = add(root(), "sink");
	sink->on_touch = [&](LogNode *, int) { setups++; };
	// Connected before the skeleton enters the tree, so the setup done on entry is counted too.
	sk->connect("bone_setup_changed", sink, "touch", varray(0));
	root()->add_child(sk);
	EXPECT_EQ(setups, 1);
	// Numbering goes depth first: a, its child b, then c. The plain node between breaks the chain,
	// so stray isn't counted.
	EXPECT_EQ(sk->get_bone_count(), 3);
	EXPECT_EQ(a->get_index_in_skeleton(), 0);
	EXPECT_EQ(b->get_index_in_skeleton(), 1);
	EXPECT_EQ(c->get_index_in_skeleton(), 2);
	EXPECT_EQ(stray->get_index_in_skeleton(), -1);
	EXPECT_EQ(errors.last(), "Condition \"!skeleton\" is true. Returned: -1");

	// The order becomes c, a, b. Renumbering is deferred, hence the frame before the checks.
	sk->move_child(c, 0);
	frame();
	EXPECT_EQ(setups, 2);
	EXPECT_EQ(c->get_index_in_skeleton(), 0);
	EXPECT_EQ(b->get_index_in_skeleton(), 2);

	// Rest at (10, 0), pose turned 90 degrees about it.
	a->set_rest(Transform2D(1, 0, 0, 1, 10, 0));
	a->set_transform(Transform2D(0, 1, -1, 0, 10, 0));
	frame();
	// Index 1 is a since the move. The server gets pose times inverse rest: (20, 0) is (10, 0)
	// from the rest, turns to (0, 10) and lands at (10, 10). The origin likewise goes to (10,
	// -10).
	const Transform2D sent = server->skeleton_bone_get_transform_2d(sk->get_skeleton(), 1);
	EXPECT_NEAR(sent.xform(Vector2(20, 0)).x, 10, 1e-5);
	EXPECT_NEAR(sent.xform(Vector2(20, 0)).y, 10, 1e-5);
	EXPECT_NEAR(sent.elements[2].y, -10, 1e-5);

	// Three bones make 0 to 2 the valid indices.
	EXPECT_EQ(sk->get_bone(3), nullptr);
	EXPECT_EQ(errors.count() > 0, true);

	Skeleton2D *outside = memnew(Skeleton2D);
	EXPECT_EQ(outside->get_bone(0), nullptr);
	EXPECT_EQ(errors.last(), "Condition \"!is_inside_tree()\" is true. Returned: __null");
	memdelete(outside);
}

} // namespace QV_TEST_UNIT
