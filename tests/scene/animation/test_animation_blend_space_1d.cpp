// The 1D blend space: weights of the two neighbours of the blend position
// (table-driven), point insertion and removal under fixed slot names, the
// capacity, the axis settings and the stored form.

#include "scene/animation/animation_blend_space_1d.h"
#include "tests/scene/animation/animation_tree_fixture.h"

#include <cmath>

namespace QV_TEST_UNIT {

// The fixture roots the animation tree at a ProbeNode that holds the blend space as "BS", so its
// parameters are reached under "parameters/BS/". place appends points to the space and records
// their nodes in points; weights_at writes the blend position, advances the tree once and reads
// each recorded node's first track weight. The two lists must match index for index, so a test
// that removes points from the space also clears points. A test that runs the tree emits
// "tree_changed" on the root after editing points and before weights_at. The later tests work on
// the space directly and never advance the tree.
class BlendSpace1DTest : public AnimationTreeFixture {
protected:
	Ref<AnimationNodeBlendSpace1D> bs;
	Ref<ProbeNode> top;
	std::vector<Ref<AnimationNodeAnimation>> points;

	void SetUp() override {
		AnimationTreeFixture::SetUp();
		ramp("one", 0, 1, 1);
		bs.instance();
		top.instance();
		top->add("BS", bs);
		tree->set_tree_root(top);
	}
	void place(std::initializer_list<float> p_positions) {
		for (float p : p_positions) {
			points.push_back(anim_node("one"));
			bs->add_blend_point(points.back(), p);
		}
	}
	// The position has to be written before the advance, because the weights read afterwards are
	// those of that pass. They come back in the order the points were placed, not sorted by
	// position.
	std::vector<float> weights_at(float p_position) {
		tree->set("parameters/BS/blend_position", p_position);
		tree->advance(0.1f);
		std::vector<float> out;
		for (const Ref<AnimationNodeAnimation> &n : points) {
			out.push_back(n->get_track_weights()[0]);
		}
		return out;
	}
};

TEST_F(BlendSpace1DTest, TheNeighboursOfTheBlendPositionShareTheWeight) {
	struct Case {
		std::vector<float> positions;
		float at;
		std::vector<float> weights;
	};
	// With points at 0 and 1 and the position at 0.25, the upper neighbour gets (0.25 - 0) / (1 -
	// 0) = 0.25 and the lower the remaining 0.75. With 1, -1, 0 at 0.5 the neighbours are index 2
	// below and index 0 above, so index 1 gets nothing.
	const Case cases[] = {
		{ { 0, 1 }, 0.25f, { 0.75f, 0.25f } },
		{ { 0, 1 }, 1, { 0, 1 } }, // point 1 is the lower neighbour, with none above
		{ { 0, 1 }, 5, { 0, 1 } },
		{ { 0, 1 }, -3, { 1, 0 } },
		{ { 0, 1, 2 }, 1, { 0, 1, 0 } }, // exactly at a point with one above: blend 0
		{ { 0, 0, 1 }, 0.5f, { 0.5f, 0, 0.5f } }, // equal positions: the lower index takes part
		{ { 1, -1, 0 }, 0.5f, { 0.5f, 0, 0.5f } }, // found by position, not by index
		{ { 1, -1, 0 }, NAN, { 1, 0, 0 } }, // every point counts as above a NaN
		{ { 7 }, -20, { 1 } }, // a single point plays alone
	};
	for (const Case &c : cases) {
		// One space serves all cases. Later points move down on a removal, so index 0 stays valid
		// until the count reaches zero.
		while (bs->get_blend_point_count()) {
			bs->remove_blend_point(0);
		}
		points.clear();
		for (float p : c.positions) {
			place({ p });
		}
		top->emit_signal("tree_changed");
		SCOPED_TRACE(testing::Message() << "at " << c.at << " over " << c.positions.size() << " points");
		// Exact comparison works here because the quarters and halves in the table have exact
		// binary forms.
		EXPECT_EQ(weights_at(c.at), c.weights);
	}
	// The default position is the integer 0 and blends as 0.0.
	EXPECT_EQ(bs->get_parameter_default_value("blend_position"), Variant(0));
}

TEST_F(BlendSpace1DTest, PointsKeepSlotNamesWhenInsertedOrRemoved) {
	place({ 0, 1, 2 }); // A, B, C
	Ref<AnimationNodeAnimation> d = anim_node("one");
	// Inserting at 1 turns A, B, C into A, D, B, C, which puts B's position 1 at index 2. Removing
	// index 0 then leaves D, B, C.
	bs->add_blend_point(d, 5, 1);
	EXPECT_EQ(bs->get_blend_point_node(1), d);
	EXPECT_FLOAT_EQ(bs->get_blend_point_position(2), 1);
	bs->remove_blend_point(0);
	List<AnimationNode::ChildNode> children;
	bs->get_child_nodes(&children);
	std::vector<std::string> names;
	for (const List<AnimationNode::ChildNode>::Element *E = children.front(); E; E = E->next()) {
		names.push_back(String(E->get().name).utf8().get_data());
	}
	// The names are the current indices and do not travel with the nodes: D, inserted as "1", now
	// answers to "0". A name without digits, such as "zero", also resolves to 0.
	EXPECT_EQ(names, std::vector<std::string>({ "0", "1", "2" }));
	EXPECT_EQ(bs->get_child_by_name("0"), Ref<AnimationNode>(d));
	EXPECT_EQ(bs->get_child_by_name("zero"), Ref<AnimationNode>(d));
	errors.clear();
	EXPECT_TRUE(bs->get_child_by_name("7").is_null());
	EXPECT_EQ(errors.last(), "Index p_point = 7 is out of bounds (blend_points_used = 3).");

	struct Refusal {
		int index;
		const char *report;
	};
	// Three points are in use, so -1 to 3 are accepted; -2 and 4 are the first values beyond
	// either end.
	const Refusal refusals[] = {
		{ -2, "Condition \"p_at_index < -1 || p_at_index > blend_points_used\" is true." },
		{ 4, "Condition \"p_at_index < -1 || p_at_index > blend_points_used\" is true." },
	};
	for (const Refusal &r : refusals) {
		bs->add_blend_point(d, 0, r.index);
		EXPECT_EQ(errors.last(), r.report);
	}
	bs->add_blend_point(Ref<AnimationRootNode>(), 0);
	EXPECT_EQ(errors.last(), "Condition \"p_node.is_null()\" is true.");
	// The same node fills the remaining slots, since one resource may stand under several points.
	// The 64th point is still accepted and the next one is refused with the count unchanged.
	while (bs->get_blend_point_count() < 64) {
		bs->add_blend_point(d, 0);
	}
	bs->add_blend_point(d, 0);
	EXPECT_EQ(errors.last(), "Condition \"blend_points_used >= MAX_BLEND_POINTS\" is true.");
	EXPECT_EQ(bs->get_blend_point_count(), 64);
}

TEST_F(BlendSpace1DTest, AxisSettingsAndStoredForm) {
	struct Case {
		bool set_max;
		float value;
		float min, max;
	};
	// A bound that would cross the other is placed one unit from it: a maximum of -3 against a
	// minimum of -1 becomes 0, and a minimum of 5 against a maximum of 1 becomes 0. A minimum of
	// 0.5 does not cross and is kept.
	const Case cases[] = { { true, -3, -1, 0 }, { false, 5, 0, 1 }, { false, 0.5f, 0.5f, 1 } };
	for (const Case &c : cases) {
		bs->set_min_space(-1);
		bs->set_max_space(1);
		if (c.set_max) {
			bs->set_max_space(c.value);
		} else {
			bs->set_min_space(c.value);
		}
		EXPECT_FLOAT_EQ(bs->get_min_space(), c.min) << c.value;
		EXPECT_FLOAT_EQ(bs->get_max_space(), c.max) << c.value;
	}

	place({ 0.5f, -0.5f });
	bs->set_value_label("speed");
	Ref<AnimationNodeBlendSpace1D> copy;
	copy.instance();
	List<PropertyInfo> props;
	bs->get_property_list(&props);
	std::vector<std::string> stored;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		// Copying in list order matters: a slot's node property creates the point that its pos
		// property then moves. The name checks leave out what the base classes store.
		if ((E->get().usage & PROPERTY_USAGE_STORAGE) && !String(E->get().name).begins_with("resource_") && E->get().name != "script") {
			stored.push_back(String(E->get().name).utf8().get_data());
			copy->set(E->get().name, bs->get(E->get().name));
		}
	}
	EXPECT_EQ(stored, std::vector<std::string>({ "blend_point_0/node", "blend_point_0/pos", "blend_point_1/node", "blend_point_1/pos", "min_space", "max_space", "snap", "value_label" }));
	ASSERT_EQ(copy->get_blend_point_count(), 2);
	EXPECT_FLOAT_EQ(copy->get_blend_point_position(1), -0.5f);
	EXPECT_EQ(copy->get_value_label(), "speed");
	// The node property of the slot after the last appends; one further on is refused.
	copy->set("blend_point_2/node", anim_node("one"));
	EXPECT_EQ(copy->get_blend_point_count(), 3);
	errors.clear();
	copy->set("blend_point_5/node", anim_node("one"));
	EXPECT_EQ(copy->get_blend_point_count(), 3);
	EXPECT_EQ(errors.last(), "Index p_point = 5 is out of bounds (blend_points_used = 3).");
}

} // namespace QV_TEST_UNIT
