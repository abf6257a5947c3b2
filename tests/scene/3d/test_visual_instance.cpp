// VisualInstance and GeometryInstance: the server calls of an instance's
// life (creation, worlds, transform, visibility, layers, destruction), the
// visibility rule along chains of spatials, the transformed box, and the
// geometry settings with what each setter sends.

#include "scene/3d/visual_instance.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/world.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// The least visual instance: a fixed box.
class BoxInstance : public GeometryInstance {
	QVCLASS(BoxInstance, GeometryInstance);

protected:
	static void _bind_methods() {}

public:
	// The three sides differ (2, 4 and 6), so a turned box shows which axis ended up where.
	AABB get_aabb() const override { return AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)); }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }
};

class VisualInstanceTest : public SpatialFixture {
protected:
	void SetUp() override {
		SpatialFixture::SetUp();
		// SetUp() runs for each test, but the class may be registered only once per process; the
		// static flag carries that over.
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<BoxInstance>();
		}
	}
	// Gives the instance's handle in the text form the spy uses in its log, so expected calls can
	// be put together as strings.
	std::string id(const VisualInstance *p_node) const { return spy_rid(p_node->get_instance()); }
	std::string scenario() const { return spy_rid(root()->find_world()->get_scenario()); }
};

} // namespace

TEST_F(VisualInstanceTest, AnInstanceFollowsItsNodeThroughItsLife) {
	// Recording starts before the node exists, because the constructor itself makes the first two
	// server calls.
	record();
	BoxInstance *node = memnew(BoxInstance);
	const std::string i = id(node);
	EXPECT_EQ(spy->calls, std::vector<std::string>({ "instance_create()", "instance_attach_object_instance_id(" + i + ", " + std::to_string(node->get_instance_id()) + ")" }));

	spy->clear();
	root()->add_child(node);
	flush();
	node->set_translation(Vector3(1, 2, 3));
	// Two moves before one flush give a single transform call, with the last position (4, 5, 6).
	node->set_translation(Vector3(4, 5, 6));
	flush();
	node->set_layer_mask(5);
	// The same mask again is sent again: this setter does not compare with the old value, and the
	// list below expects both calls.
	node->set_layer_mask(5);
	root()->remove_child(node);
	root()->add_child(node);
	// The calls must match in number and order. "#0" is the empty handle: leaving the tree clears
	// first the scenario and then the skeleton, and entering again sends the scenario and the
	// visibility.
	EXPECT_EQ(spy->calls, std::vector<std::string>({
								  "instance_set_scenario(" + i + ", " + scenario() + ")",
								  "instance_set_visible(" + i + ", True)",
								  "instance_set_transform(" + i + ", " + spy_arg(Transform()) + ")",
								  "instance_set_transform(" + i + ", " + spy_arg(Transform(Basis(), Vector3(4, 5, 6))) + ")",
								  "instance_set_layer_mask(" + i + ", 5)",
								  "instance_set_layer_mask(" + i + ", 5)",
								  "instance_set_scenario(" + i + ", #0)",
								  "instance_attach_skeleton(" + i + ", #0)",
								  "instance_set_scenario(" + i + ", " + scenario() + ")",
								  "instance_set_visible(" + i + ", True)",
						  }));

	// The base is the subclass's; destruction frees the instance only.
	const RID base = server->mesh_create();
	node->set_base(base);
	EXPECT_EQ(node->get_base(), base);
	root()->remove_child(node);
	// Cleared after the removal, so that its calls do not mix with those of the destruction.
	spy->clear();
	memdelete(node);
	EXPECT_EQ(spy->calls, std::vector<std::string>({ "free(" + i + ")" }));
	// The node did not free the mesh it was given as its base, so the test does.
	server->free(base);
}

TEST_F(VisualInstanceTest, VisibilityCountsTheUnbrokenChainOfSpatialsAbove) {
	LogSpatial *top = spatial(root(), "top");
	LogSpatial *mid = spatial(top, "mid");
	BoxInstance *shown = memnew(BoxInstance);
	BoxInstance *hidden = memnew(BoxInstance);
	mid->add_child(shown);
	mid->add_child(hidden);
	hidden->hide();
	Node *plain = add(top, "plain");
	BoxInstance *below_plain = memnew(BoxInstance);
	plain->add_child(below_plain);
	record();
	// Of the three boxes only "shown" is told. "hidden" is switched off by itself, and
	// "below_plain" hangs under a plain Node, which breaks the chain, so it still counts as
	// visible.
	top->hide();
	EXPECT_EQ(spy->with("instance_set_visible"), std::vector<std::string>({ "instance_set_visible(" + id(shown) + ", False)" }));
	EXPECT_TRUE(below_plain->is_visible_in_tree());

	spy->clear();
	// "shown" is already unseen because of top, yet this sends it False once more; that is the
	// first of the two calls expected below. The True comes from showing mid, when the whole chain
	// is visible again.
	mid->hide();
	top->show(); // mid stays hidden: nothing below it is told
	mid->show();
	EXPECT_EQ(spy->with("instance_set_visible"), std::vector<std::string>({ "instance_set_visible(" + id(shown) + ", False)", "instance_set_visible(" + id(shown) + ", True)" }));

	// Changes outside the tree are sent on the next entry.
	top->remove_child(mid);
	spy->clear();
	hidden->show();
	shown->hide();
	EXPECT_TRUE(spy->with("instance_set_visible").empty());
	// On entry each box sends its current state, in child order: "shown" comes first with False,
	// then "hidden" with True.
	top->add_child(mid);
	EXPECT_EQ(spy->with("instance_set_visible"), std::vector<std::string>({ "instance_set_visible(" + id(shown) + ", False)", "instance_set_visible(" + id(hidden) + ", True)" }));
}

TEST_F(VisualInstanceTest, LayerBitsAndTheTransformedBox) {
	BoxInstance *node = memnew(BoxInstance);
	node->set_layer_mask_bit(0, false);
	EXPECT_EQ(node->get_layer_mask(), 0u);
	// Bit 31 is the highest valid one and gives 0x80000000, which fits only because the mask is
	// unsigned.
	node->set_layer_mask_bit(31, true);
	EXPECT_EQ(node->get_layer_mask(), 0x80000000u);
	EXPECT_TRUE(node->get_layer_mask_bit(31));
	errors.clear();
	// 32 is one past the end and -1 lies before the start. Both are refused with one error each;
	// the setter leaves the mask alone and the getter answers false.
	node->set_layer_mask_bit(32, true);
	EXPECT_EQ(node->get_layer_mask(), 0x80000000u);
	EXPECT_FALSE(node->get_layer_mask_bit(-1));
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.errors[0].error, "Index p_layer = 32 is out of bounds (32 = 32).");

	root()->add_child(node);
	// A quarter turn about y takes z to x and x to -z. The box's z range of -3 to 3 becomes x from
	// 7 to 13 after the shift by 10, and its x range becomes z from -1 to 1, hence the position
	// (7, -2, -1) and the size (6, 4, 2).
	node->set_transform(Transform(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3(10, 0, 0)));
	const AABB box = node->get_transformed_aabb();
	EXPECT_NEAR(box.position.x, 7, 1e-5);
	EXPECT_NEAR(box.position.y, -2, 1e-5);
	EXPECT_NEAR(box.position.z, -1, 1e-5);
	EXPECT_NEAR(box.size.x, 6, 1e-5);
	EXPECT_NEAR(box.size.y, 4, 1e-5);
	EXPECT_NEAR(box.size.z, 2, 1e-5);
}

TEST_F(VisualInstanceTest, GeometrySettingsAreSentAsTheyAreSet) {
	BoxInstance *node = memnew(BoxInstance);
	const std::string i = id(node);
	Ref<SpatialMaterial> material;
	material.instance();
	// The node is never added to the tree in this test, so the settings are seen to reach the
	// server without it.
	record();
	node->set_material_override(material);
	node->set_material_override(material);
	node->set_material_override(Ref<Material>());
	node->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, false); // already so: nothing
	node->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true);
	// Flags are compared before sending, unlike the material override above: of the three calls
	// only the change from false to true appears in the list.
	node->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true);
	node->set_lod_max_distance(10);
	// Each of the distance and hysteresis setters sends all four values of the draw range, so this
	// second call repeats the maximum distance of 10 beside the new 0.5.
	node->set_lod_min_hysteresis(0.5f);
	node->set_cast_shadows_setting(GeometryInstance::SHADOW_CASTING_SETTING_SHADOWS_ONLY);
	node->set_extra_cull_margin(0);
	node->set_custom_aabb(AABB(Vector3(), Vector3(1, 1, 1)));
	const std::string m = spy_rid(material->get_rid());
	EXPECT_EQ(spy->calls, std::vector<std::string>({
								  "instance_geometry_set_material_override(" + i + ", " + m + ")",
								  "instance_geometry_set_material_override(" + i + ", " + m + ")",
								  "instance_geometry_set_material_override(" + i + ", #0)",
								  "instance_geometry_set_flag(" + i + ", 0, True)",
								  "instance_geometry_set_draw_range(" + i + ", 0, 10, 0, 0)",
								  "instance_geometry_set_draw_range(" + i + ", 0, 10, 0.5, 0)",
								  "instance_geometry_set_cast_shadows_setting(" + i + ", 3)",
								  "instance_set_extra_visibility_margin(" + i + ", 0)",
								  "instance_set_custom_aabb(" + i + ", " + spy_arg(AABB(Vector3(), Vector3(1, 1, 1))) + ")",
						  }));
	EXPECT_EQ(node->get_lod_min_hysteresis(), 0.5f);
	EXPECT_EQ(node->get_cast_shadows_setting(), GeometryInstance::SHADOW_CASTING_SETTING_SHADOWS_ONLY);
	// A shadow setting without a name is kept and sent as it is.
	spy->clear();
	errors.clear();
	node->set("cast_shadow", 7);
	EXPECT_EQ(node->get("cast_shadow"), Variant(7));
	EXPECT_EQ(spy->calls, std::vector<std::string>({ "instance_geometry_set_cast_shadows_setting(" + i + ", 7)" }));
	EXPECT_EQ(errors.count(), 0u);

	// Refused values change and send nothing.
	spy->clear();
	errors.clear();
	node->set_extra_cull_margin(-0.5f);
	// 2 equals FLAG_MAX, the first index out of range. With the negative margin before it and the
	// getter's -1 after it, that makes the three errors counted below.
	node->set_flag(GeometryInstance::Flags(2), true);
	EXPECT_FALSE(node->get_flag(GeometryInstance::Flags(-1)));
	EXPECT_TRUE(spy->calls.empty());
	// Still the 0 set earlier in the test, not the refused -0.5.
	EXPECT_EQ(node->get_extra_cull_margin(), 0.0f);
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.errors[0].error, "Condition \"p_margin < 0\" is true.");
	EXPECT_EQ(errors.errors[1].error, "Index p_flag = 2 is out of bounds (FLAG_MAX = 2).");

	// The indexed property reaches the flag.
	node->set("use_in_baked_light", false);
	EXPECT_FALSE(node->get_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT));
	// It was never given a parent that would free it.
	memdelete(node);
}

} // namespace QV_TEST_UNIT
