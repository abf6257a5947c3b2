// The 3D render list: its two ranges sharing one capacity, and the three
// orders passes sort by.

#include <gtest/gtest.h>

#include "drivers/gles3/render_list_gles3.h"

#include <vector>

namespace QV_TEST_UNIT {

typedef RenderListGLES3 RL;

namespace {

struct DepthInstance : public RasterizerScene::InstanceBase {
	void base_changed(bool p_aabb, bool p_materials) override {}
	void base_removed() override {}
};

uint64_t key(uint64_t p_priority, uint64_t p_material, uint64_t p_geometry) {
	return (p_priority << RL::RL_KEY_PRIORITY_POS) | (p_material << RL::RL_KEY_MATERIAL_POS) | (p_geometry << RL::RL_KEY_GEOMETRY_POS);
}

} // namespace

TEST(RenderListGLES3Test, OpaqueAndAlphaShareTheCapacityFromBothEnds) {
	RL list;
	list.init(1024);
	for (int i = 0; i < 1000; i++) {
		ASSERT_EQ(list.add_element(), &list.base_elements[i]);
	}
	for (int i = 0; i < 24; i++) {
		ASSERT_EQ(list.add_alpha_element(), &list.base_elements[1023 - i]);
	}
	EXPECT_EQ(list.add_alpha_element(), nullptr);
	EXPECT_EQ(list.add_element(), nullptr);
	EXPECT_EQ(list.element_count, 1000);
	EXPECT_EQ(list.alpha_element_count, 24);

	list.clear();
	EXPECT_EQ(list.add_element(), &list.base_elements[0]);
	EXPECT_EQ(list.add_alpha_element(), &list.base_elements[1023]);

	// A capacity of 0 holds nothing.
	list.init(0);
	EXPECT_EQ(list.add_element(), nullptr);
	EXPECT_EQ(list.add_alpha_element(), nullptr);
}

TEST(RenderListGLES3Test, SortsOrderByKeyDepthAndPriorityThenFarthest) {
	RL list;
	list.init(16);
	std::vector<DepthInstance> instances(8);
	struct Entry {
		uint64_t key;
		float depth;
	};
	// Opaque: the priority outweighs every lower field; equal priority
	// falls to the material, then the geometry.
	const std::vector<Entry> opaque = { { key(129, 0, 0), 1 }, { key(128, 2, 0), 2 }, { key(128, 1, 5), 3 }, { key(128, 1, 4), 4 } };
	const std::vector<float> depth_order = { 1, 2, 3, 4 };
	const std::vector<float> key_order = { 4, 3, 2, 1 };
	// Alpha: lower priority byte first whatever the depth, then farthest first.
	const std::vector<Entry> alpha = { { key(128, 0, 0), 9 }, { key(127, 0, 0), 1 }, { key(128, 0, 0), 30 }, { key(128, 0, 0), 20 } };
	const std::vector<float> alpha_order = { 1, 30, 20, 9 };

	for (size_t i = 0; i < opaque.size(); i++) {
		RL::Element *e = list.add_element();
		instances[i].depth = opaque[i].depth;
		*e = { &instances[i], nullptr, nullptr, nullptr, opaque[i].key };
	}
	for (size_t i = 0; i < alpha.size(); i++) {
		RL::Element *e = list.add_alpha_element();
		instances[4 + i].depth = alpha[i].depth;
		*e = { &instances[4 + i], nullptr, nullptr, nullptr, alpha[i].key };
	}
	auto depths = [&](bool p_alpha) {
		std::vector<float> out;
		const int first = p_alpha ? list.capacity - list.alpha_element_count : 0;
		const int count = p_alpha ? list.alpha_element_count : list.element_count;
		for (int i = first; i < first + count; i++) {
			out.push_back(list.elements[i]->instance->depth);
		}
		return out;
	};
	list.sort_by_key(false);
	EXPECT_EQ(depths(false), key_order);
	list.sort_by_depth(false);
	EXPECT_EQ(depths(false), depth_order);
	list.sort_by_reverse_depth_and_priority(true);
	EXPECT_EQ(depths(true), alpha_order);
	// Sorting one range leaves the other and the records in place.
	EXPECT_EQ(depths(false), depth_order);
	EXPECT_EQ(list.base_elements[0].instance, &instances[0]);

	// A range of one element stays as it is.
	list.clear();
	RL::Element *only = list.add_alpha_element();
	*only = { &instances[0], nullptr, nullptr, nullptr, 0 };
	list.sort_by_reverse_depth_and_priority(true);
	EXPECT_EQ(list.elements[15], only);
}

// The key order looks at nothing but the key: two elements of one key are
// equivalent whatever their depth (ordering them nearest first would change
// which of two overlapping surfaces that write no depth shows).
TEST(RenderListGLES3Test, ElementsOfOneKeyAreEquivalentWhateverTheirDepth) {
	DepthInstance near_instance, far_instance;
	near_instance.depth = 1;
	far_instance.depth = 50;
	const RL::Element near_element = { &near_instance, nullptr, nullptr, nullptr, key(128, 1, 1) };
	const RL::Element far_element = { &far_instance, nullptr, nullptr, nullptr, key(128, 1, 1) };
	const RL::SortByKey less;
	EXPECT_FALSE(less(&near_element, &far_element));
	EXPECT_FALSE(less(&far_element, &near_element));
}

} // namespace QV_TEST_UNIT
