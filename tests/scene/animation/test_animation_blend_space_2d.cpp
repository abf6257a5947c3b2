// The 2D blend space: corner weights inside a triangle and on the nearest
// edge (table-driven), the discrete modes, hand-made and automatic
// triangles, and the stored form.

#include "core/object/message_queue.h"
#include "scene/animation/animation_blend_space_2d.h"
#include "tests/scene/animation/animation_tree_fixture.h"
#include "tests/scene/resources/animation_fixture.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

using Triple = std::vector<int>;

static PoolVector<int> ints(std::initializer_list<int> p_values) {
	PoolVector<int> out;
	for (int v : p_values) {
		out.push_back(v);
	}
	return out;
}

class BlendSpace2DTest : public AnimationTreeFixture {
protected:
	Ref<AnimationNodeBlendSpace2D> bs;
	Ref<ProbeNode> top;
	std::vector<Ref<AnimationNodeAnimation>> points;

	void SetUp() override {
		AnimationTreeFixture::SetUp();
		ramp("one", 0, 1, 1);
		ramp("two", 0, 1, 2);
		ramp("four", 0, 1, 4);
		bs.instance();
		top.instance();
		top->add("BS", bs);
		tree->set_tree_root(top);
	}
	void place(const char *p_animation, const Vector2 &p_position) {
		points.push_back(anim_node(p_animation));
		bs->add_blend_point(points.back(), p_position);
		top->emit_signal("tree_changed");
	}
	std::vector<float> weights_at(const Vector2 &p_position) {
		tree->set("parameters/BS/blend_position", p_position);
		tree->advance(0);
		std::vector<float> out;
		for (const Ref<AnimationNodeAnimation> &n : points) {
			out.push_back(n->get_track_weights()[0]);
		}
		return out;
	}
	std::vector<Triple> triangles() {
		std::vector<Triple> out;
		for (int i = 0; i < bs->get_triangle_count(); i++) {
			out.push_back({ bs->get_triangle_point(i, 0), bs->get_triangle_point(i, 1), bs->get_triangle_point(i, 2) });
		}
		return out;
	}
};

TEST_F(BlendSpace2DTest, CornersOfTheHoldingTriangleOrNearestEdgeShareTheWeight) {
	bs->set_auto_triangles(false);
	place("one", Vector2(0, 0));
	place("two", Vector2(1, 0));
	place("four", Vector2(0, 1));
	place("four", Vector2(5, 5)); // in no triangle: always weight 0
	bs->add_triangle(0, 1, 2);
	struct Case {
		Vector2 at;
		std::vector<float> weights;
		float remaining; // the smallest of the corners'
	};
	const Case cases[] = {
		{ Vector2(0.25f, 0.25f), { 0.5f, 0.25f, 0.25f, 0 }, 1 },
		{ Vector2(1 - 1e-6f, 1e-6f), { 0, 1, 0, 0 }, 1 }, // on a corner
		{ Vector2(2, 0), { 0, 1, 0, 0 }, 1 }, // outside: the nearest edge, at its end
		{ Vector2(0.5f, -1), { 0.5f, 0.5f, 0, 0 }, 1 }, // outside: halfway along an edge
	};
	for (const Case &c : cases) {
		const std::vector<float> got = weights_at(c.at);
		for (size_t i = 0; i < got.size(); i++) {
			EXPECT_NEAR(got[i], c.weights[i], 1e-5) << c.at.x << "," << c.at.y << " point " << i;
		}
		EXPECT_FLOAT_EQ(top->results[0], c.remaining);
	}
	// With no triangles nothing plays.
	bs->remove_triangle(0);
	tree->advance(0.1f);
	EXPECT_FLOAT_EQ(top->results[0], 0);
	EXPECT_FLOAT_EQ(float(tree->get("parameters/BS/0/time")), 0);
}

TEST_F(BlendSpace2DTest, DiscreteModesPlayTheNearestPointAlone) {
	place("two", Vector2(-1, 0));
	place("four", Vector2(1, 0));
	{
		ErrorCapture errors; // a mode from a file outside the three is kept, and plays as the discrete one
		bs->set("blend_mode", 7);
		EXPECT_EQ(int(bs->get_blend_mode()), 7);
		EXPECT_EQ(errors.count(), 0u);
	}
	EXPECT_EQ(tree->get("parameters/BS/closest"), Variant(-1));
	tree->set("parameters/BS/blend_position", Vector2(0, 0)); // a tie: the lower index
	tree->advance(0.5f);
	EXPECT_EQ(tree->get("parameters/BS/closest"), Variant(0));
	tree->advance(0.5f);
	EXPECT_FLOAT_EQ(float(tree->get("parameters/BS/0/time")), 1);
	EXPECT_FLOAT_EQ(top->results[0], 1);
	// Another point becomes nearest: it restarts at 0; the old one stands still.
	tree->set("parameters/BS/blend_position", Vector2(0.5f, 0));
	tree->advance(0.5f);
	EXPECT_EQ(tree->get("parameters/BS/closest"), Variant(1));
	EXPECT_FLOAT_EQ(float(tree->get("parameters/BS/1/time")), 0);
	EXPECT_FLOAT_EQ(top->results[0], 4);
	tree->advance(0.5f);
	EXPECT_FLOAT_EQ(float(tree->get("parameters/BS/0/time")), 1);
	EXPECT_FLOAT_EQ(float(tree->get("parameters/BS/1/time")), 0.5f);
	EXPECT_FLOAT_EQ(points[1]->get_track_weights()[0], 1);
}

TEST_F(BlendSpace2DTest, HandMadeTrianglesFollowThePoints) {
	bs->set_auto_triangles(false);
	for (int i = 0; i < 4; i++) {
		place("one", Vector2(i, i % 2));
	}
	bs->add_triangle(2, 0, 1);
	EXPECT_EQ(triangles(), std::vector<Triple>({ { 0, 1, 2 } }));
	struct Refusal {
		int x, y, z;
		const char *report;
	};
	const Refusal refusals[] = {
		{ 1, 2, 0, "Condition \"all_equal\" is true." },
		{ 0, 1, 4, "Index p_z = 4 is out of bounds (blend_points_used = 4)." },
	};
	for (const Refusal &r : refusals) {
		errors.clear();
		bs->add_triangle(r.x, r.y, r.z);
		EXPECT_EQ(errors.last(), r.report);
	}
	bs->add_triangle(0, 0, 1); // a repeated index is accepted
	bs->remove_triangle(1);
	bs->add_triangle(0, 2, 3);
	// Inserting a point renumbers the corners at and above it.
	Ref<AnimationNodeAnimation> x = anim_node("one");
	bs->add_blend_point(x, Vector2(9, 9), 1);
	EXPECT_EQ(triangles(), std::vector<Triple>({ { 0, 2, 3 }, { 0, 3, 4 } }));
	// Removing one erases its triangles and renumbers the rest.
	bs->remove_blend_point(2);
	EXPECT_EQ(triangles(), std::vector<Triple>({ { 0, 2, 3 } }));
	// A flat list must come in triples; stored ones are refused one by one.
	errors.clear();
	bs->set("triangles", ints({ 0, 1, 2, 3 }));
	EXPECT_EQ(errors.last(), "Condition \"p_triangles.size() % 3 != 0\" is true.");
	EXPECT_EQ(bs->get_triangle_count(), 1);
}

TEST_F(BlendSpace2DTest, AutomaticTrianglesRunOncePerBatchOfEdits) {
	SignalLog signals(bs.ptr(), { "triangles_updated" });
	place("one", Vector2(0, 0));
	place("one", Vector2(1, 0));
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(signals.take(), std::vector<std::string>({ "triangles_updated" }));
	EXPECT_EQ(bs->get_triangle_count(), 0);
	place("one", Vector2(0, 1));
	place("one", Vector2(1, 1));
	bs->set_blend_point_position(3, Vector2(2, 2));
	// Pending, the stored form has no triangles; the next pass runs the triangulation.
	EXPECT_EQ(Array(bs->get("triangles")).size(), 0);
	tree->advance(0);
	EXPECT_EQ(signals.take(), std::vector<std::string>({ "triangles_updated" }));
	EXPECT_EQ(bs->get_triangle_count(), 2);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(signals.take(), std::vector<std::string>({}));
	// Hand-made lists are ignored while triangles are automatic.
	bs->set("triangles", ints({ 0, 1, 3 }));
	EXPECT_EQ(bs->get_triangle_count(), 2);
}

TEST_F(BlendSpace2DTest, StoredFormAndSpace) {
	struct Case {
		bool set_max;
		Vector2 value, min, max;
	};
	const Case cases[] = {
		{ false, Vector2(2, 0), Vector2(0, 0), Vector2(1, 1) },
		{ true, Vector2(-3, 5), Vector2(-1, -1), Vector2(0, 5) },
	};
	for (const Case &c : cases) {
		bs->set_min_space(Vector2(-1, -1));
		bs->set_max_space(Vector2(1, 1));
		if (c.set_max) {
			bs->set_max_space(c.value);
		} else {
			bs->set_min_space(c.value);
		}
		EXPECT_EQ(bs->get_min_space(), c.min);
		EXPECT_EQ(bs->get_max_space(), c.max);
	}

	bs->set_auto_triangles(false);
	place("one", Vector2(0, 0));
	place("two", Vector2(1, 0));
	place("four", Vector2(0, 1));
	bs->add_triangle(0, 1, 2);
	bs->set_blend_mode(AnimationNodeBlendSpace2D::BLEND_MODE_DISCRETE_CARRY);
	Ref<AnimationNodeBlendSpace2D> copy;
	copy.instance();
	List<PropertyInfo> props;
	bs->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			copy->set(E->get().name, bs->get(E->get().name));
		}
	}
	EXPECT_FALSE(copy->get_auto_triangles());
	ASSERT_EQ(copy->get_blend_point_count(), 3);
	EXPECT_EQ(copy->get_blend_point_position(2), Vector2(0, 1));
	ASSERT_EQ(copy->get_triangle_count(), 1);
	EXPECT_EQ(copy->get_triangle_point(0, 2), 2);
	EXPECT_EQ(copy->get_blend_mode(), AnimationNodeBlendSpace2D::BLEND_MODE_DISCRETE_CARRY);
	EXPECT_EQ(copy->get_child_by_name("x"), Ref<AnimationNode>(copy->get_blend_point_node(0))); // no digits: point 0
}

} // namespace QV_TEST_UNIT
