// The three light kinds: their defaults as created by name, what the
// setters send, the parameter guards, the box of each kind (a wide spot
// reaches its range every way) and editor-only lights.

#include "scene/3d/light.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// make creates a light by its class name, as a script or scene would, and the caller has to delete
// it. A name that is not a Light gives null through the cast.
class LightTest : public SpatialFixture {
protected:
	Light *make(const char *p_class) { return Object::cast_to<Light>(ClassDB::instance(p_class)); }
};

void expect_box(const AABB &p_box, const Vector3 &p_position, const Vector3 &p_size) {
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(p_box.position[i], p_position[i], 1e-5);
		EXPECT_NEAR(p_box.size[i], p_size[i], 1e-5);
	}
}

} // namespace

TEST_F(LightTest, EachKindStartsWithItsOwnDefaults) {
	// The three values that differ between the kinds; the other defaults are checked with the same
	// numbers for each row.
	struct Case {
		const char *kind;
		float max_distance, normal_bias, bias;
	};
	const Case cases[] = {
		{ "DirectionalLight", 100, 0.8f, 0.1f },
		{ "OmniLight", 0, 0, 0.15f },
		{ "SpotLight", 0, 0, 0.15f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.kind);
		// Recording starts before the light is created, because the calls counted below are sent
		// during its construction.
		record();
		Light *l = make(c.kind);
		ASSERT_TRUE(l);
		EXPECT_EQ(l->get_color(), Color(1, 1, 1, 1));
		EXPECT_EQ(l->get_shadow_color(), Color(0, 0, 0, 1));
		EXPECT_FALSE(l->has_shadow());
		EXPECT_EQ(l->get_cull_mask(), 4294967295u);
		// The script sees the full mask as a positive 64-bit integer, 2^32 - 1, and not as -1.
		EXPECT_EQ(l->get("light_cull_mask"), Variant(int64_t(4294967295u)));
		EXPECT_EQ(l->get_bake_mode(), Light::BAKE_INDIRECT);
		EXPECT_FALSE(l->is_editor_only());
		EXPECT_EQ(l->get_param(Light::PARAM_SPECULAR), 0.5f);
		EXPECT_EQ(l->get_param(Light::PARAM_RANGE), 5.0f);
		EXPECT_EQ(l->get_param(Light::PARAM_SPOT_ANGLE), 45.0f);
		EXPECT_EQ(l->get_param(Light::PARAM_SHADOW_MAX_DISTANCE), c.max_distance);
		EXPECT_EQ(l->get_param(Light::PARAM_SHADOW_NORMAL_BIAS), c.normal_bias);
		EXPECT_EQ(l->get_param(Light::PARAM_SHADOW_BIAS), c.bias);
		EXPECT_EQ(l->get("shadow_bias"), Variant(c.bias));
		EXPECT_TRUE(l->is_scale_disabled());
		// The light is the instance's base, but not the recorded one.
		EXPECT_FALSE(l->get_base().is_valid());
		EXPECT_EQ(spy->count("instance_set_base(" + spy_rid(l->get_instance()) + ", " + spy_rid(l->get_light_rid()) + ")"), 1);
		// A directional light sends four more parameters than the other two kinds while it is
		// built.
		EXPECT_EQ(spy->count("light_set_param("), String(c.kind) == "DirectionalLight" ? 18 : 14);
		EXPECT_EQ(spy->count("light_set_shadow_color"), 0); // the server keeps its own until set
		EXPECT_EQ(l->get_faces(7).size(), 0);
		spy->clear();
		// The ids are turned into text while the light lives, since the expected calls are
		// compared after it is deleted.
		const std::string light = spy_rid(l->get_light_rid());
		const std::string instance = spy_rid(l->get_instance());
		memdelete(l);
		// The order matters: the instance lets go of its base first, then the light is freed, and
		// the instance goes last.
		EXPECT_EQ(spy->calls, std::vector<std::string>({ "instance_set_base(" + instance + ", #0)", "free(" + light + ")", "free(" + instance + ")" }));
	}

	// The remaining defaults have getters on the concrete classes, so the lights are created by
	// type here.
	DirectionalLight *d = memnew(DirectionalLight);
	EXPECT_EQ(d->get_shadow_mode(), DirectionalLight::SHADOW_PARALLEL_4_SPLITS);
	EXPECT_EQ(d->get_shadow_depth_range(), DirectionalLight::SHADOW_DEPTH_RANGE_STABLE);
	EXPECT_FALSE(d->is_blend_splits_enabled());
	EXPECT_EQ(d->get_param(Light::PARAM_SHADOW_BIAS_SPLIT_SCALE), 0.25f);
	memdelete(d);
	OmniLight *o = memnew(OmniLight);
	EXPECT_EQ(o->get_shadow_mode(), OmniLight::SHADOW_CUBE);
	EXPECT_EQ(o->get_shadow_detail(), OmniLight::SHADOW_DETAIL_HORIZONTAL);
	memdelete(o);
}

TEST_F(LightTest, SettersSendEveryTimeAndParametersAreGuarded) {
	OmniLight *o = memnew(OmniLight);
	const std::string l = spy_rid(o->get_light_rid());
	// Recording starts after construction, so the log holds just the calls of the setters.
	record();
	o->set_color(Color(1, 0, 0));
	// The same colour again is sent again; the setter does not compare it with the stored value.
	o->set_color(Color(1, 0, 0));
	// omni_range is a property name for PARAM_RANGE, so it arrives as parameter 3 in the log.
	o->set("omni_range", 2.0f);
	o->set_bake_mode(Light::BAKE_ALL);
	EXPECT_EQ(spy->calls, std::vector<std::string>({
								  "light_set_color(" + l + ", " + spy_arg(Color(1, 0, 0)) + ")",
								  "light_set_color(" + l + ", " + spy_arg(Color(1, 0, 0)) + ")",
								  "light_set_param(" + l + ", 3, 2)",
								  "light_set_bake_mode(" + l + ", 2)",
						  }));
	EXPECT_EQ(o->get_param(Light::PARAM_RANGE), 2.0f);

	spy->clear();
	errors.clear();
	// 15 equals PARAM_MAX and is the first index past the end; -1 covers the other side. Neither
	// reaches the server.
	o->set_param(Light::Param(15), 2.0f);
	o->set_param(Light::Param(-1), 2.0f);
	// The getter is guarded too: it returns 0 and reports, which makes the third error.
	EXPECT_EQ(o->get_param(Light::Param(15)), 0.0f);
	EXPECT_TRUE(spy->calls.empty());
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.errors[0].error, "Index p_param = 15 is out of bounds (PARAM_MAX = 15).");
	memdelete(o);

	// One parameter under two names.
	SpotLight *s = memnew(SpotLight);
	s->set_param(Light::PARAM_RANGE, 3);
	EXPECT_EQ(s->get("spot_range"), Variant(3.0f));
	memdelete(s);
	DirectionalLight *d = memnew(DirectionalLight);
	record();
	// Blend splits are off by default, so this sets the value already held, and the call is still
	// sent.
	d->set("directional_shadow_blend_splits", false);
	EXPECT_EQ(spy->calls, std::vector<std::string>({ "light_directional_set_blend_splits(" + spy_rid(d->get_light_rid()) + ", False)" }));
	memdelete(d);
}

// A mode or detail without a name is kept and passed on as it is, through
// the script's property as through the call.
TEST_F(LightTest, ModesWithoutANameAreStoredAndSent) {
	// The value is a plain int, so that numbers outside the enum can go through the property.
	struct Case {
		const char *kind, *property, *call;
		int value;
	};
	const Case cases[] = {
		{ "OmniLight", "omni_shadow_mode", "light_omni_set_shadow_mode", 7 },
		{ "OmniLight", "omni_shadow_detail", "light_omni_set_shadow_detail", -1 },
		{ "DirectionalLight", "directional_shadow_mode", "light_directional_set_shadow_mode", 3 },
		{ "DirectionalLight", "directional_shadow_depth_range", "light_directional_set_shadow_depth_range_mode", 5 },
		{ "SpotLight", "light_bake_mode", "light_set_bake_mode", 4 },
		{ "OmniLight", "light_bake_mode", "light_set_bake_mode", -2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.property);
		Light *l = make(c.kind);
		record();
		errors.clear();
		l->set(c.property, c.value);
		EXPECT_EQ(l->get(c.property), Variant(c.value));
		// The whole log is compared: one call with the number unchanged, neither clamped nor
		// replaced by a default, negative ones included.
		EXPECT_EQ(spy->calls, std::vector<std::string>({ std::string(c.call) + "(" + spy_rid(l->get_light_rid()) + ", " + std::to_string(c.value) + ")" }));
		EXPECT_EQ(errors.count(), 0u);
		memdelete(l);
	}

	OmniLight *o = memnew(OmniLight);
	record();
	// The cast takes the same unnamed value through the typed setter, past the property system.
	o->set_shadow_mode(OmniLight::ShadowMode(7));
	EXPECT_EQ(o->get_shadow_mode(), 7);
	EXPECT_EQ(spy->calls, std::vector<std::string>({ "light_omni_set_shadow_mode(" + spy_rid(o->get_light_rid()) + ", 7)" }));
	memdelete(o);
}

TEST_F(LightTest, BoxesCoverWhatEachKindLights) {
	struct Case {
		const char *kind;
		float range, angle;
		Vector3 position, size;
	};
	// The directional box is a fixed unit cube around the origin, whatever the range of 50 says. A
	// spot points along -z and its angle is measured from the axis: at 45 degrees the tangent is
	// 1, so range 5 gives a half width of 5 and a depth from -5 to 0. At angle 0 the width shrinks
	// to nothing and the depth stays.
	const Case cases[] = {
		{ "DirectionalLight", 50, 45, Vector3(-1, -1, -1), Vector3(2, 2, 2) },
		{ "OmniLight", 0, 45, Vector3(), Vector3() },
		{ "OmniLight", 5, 45, Vector3(-5, -5, -5), Vector3(10, 10, 10) },
		{ "SpotLight", 5, 45, Vector3(-5, -5, -5), Vector3(10, 10, 5) },
		{ "SpotLight", 5, 0, Vector3(0, 0, -5), Vector3(0, 0, 5) },
		// From 90 degrees on the cone's tangent no longer bounds it.
		{ "SpotLight", 5, 90, Vector3(-5, -5, -5), Vector3(10, 10, 10) },
		{ "SpotLight", 5, 135, Vector3(-5, -5, -5), Vector3(10, 10, 10) },
		// The angle at its end of range: the float tangent of 180 degrees is a
		// tiny positive number, which would bound the light as a flat slab.
		{ "SpotLight", 5, 180, Vector3(-5, -5, -5), Vector3(10, 10, 10) },
		{ "SpotLight", 5, 200, Vector3(-5, -5, -5), Vector3(10, 10, 10) },
	};
	// Range and angle are set on every kind, as they belong to the shared Light parameters even
	// where the box does not use them.
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.angle));
		Light *l = make(c.kind);
		l->set_param(Light::PARAM_RANGE, c.range);
		l->set_param(Light::PARAM_SPOT_ANGLE, c.angle);
		expect_box(l->get_aabb(), c.position, c.size);
		memdelete(l);
	}
}

TEST_F(LightTest, EditorOnlyLightsNeverShowInTheTree) {
	// The light hangs under a parent so that its visibility can change through hide and show
	// without a call on the light itself.
	LogSpatial *parent = spatial(root(), "parent");
	OmniLight *o = memnew(OmniLight);
	const std::string i = spy_rid(o->get_instance());
	record();
	o->set_editor_only(true); // outside the tree: stored only
	EXPECT_TRUE(spy->calls.empty());
	parent->add_child(o);
	// Entering the tree first sends the ordinary visibility and then the editor-only result. The
	// False has to come last, or the light would stay shown.
	EXPECT_EQ(spy->with("instance_set_visible"), std::vector<std::string>({ "instance_set_visible(" + i + ", True)", "instance_set_visible(" + i + ", False)" }));

	spy->clear();
	// The log below follows these four calls: the first sends True, hide sends False twice, the
	// repeated setter sends False because the parent is hidden, and show sends True twice.
	// Clearing the editor-only flag therefore does not show a light whose parent is hidden.
	o->set_editor_only(false);
	parent->hide();
	o->set_editor_only(false);
	parent->show();
	EXPECT_EQ(spy->with("instance_set_visible"), std::vector<std::string>({
														 "instance_set_visible(" + i + ", True)",
														 "instance_set_visible(" + i + ", False)",
														 "instance_set_visible(" + i + ", False)",
														 "instance_set_visible(" + i + ", False)",
														 "instance_set_visible(" + i + ", True)",
														 "instance_set_visible(" + i + ", True)",
												 }));
}

} // namespace QV_TEST_UNIT
