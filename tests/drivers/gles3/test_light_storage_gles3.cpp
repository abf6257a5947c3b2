// Lights and reflection probes of the GLES3 storage: what a new one holds,
// which settings grow a light's version and tell its instances, the boxes
// culling uses, and the guards on handles that are no light or probe.

#include "tests/drivers/gles3/gl_test_context.h"
#include "tests/drivers/old_gi_toggle_warning.h"

#include <functional>

namespace QV_TEST_UNIT {

typedef RedoruRezize RR;
typedef RasterizerStorageGLES3 S;

namespace {

// Unlinks itself when its base goes, as the scene server's instances do.
struct ListeningInstance : public RasterizerScene::InstanceBase {
	// Must be set before the base is freed, since base_removed unlinks through it.
	RasterizerStorage *storage = nullptr;
	// Counts only notices that flag a change of bounds; one that speaks of materials alone adds 0.
	int aabb_changes = 0;
	int removed = 0;
	void base_changed(bool p_aabb, bool p_materials) override { aabb_changes += p_aabb; }
	void base_removed() override {
		removed++;
		storage->instance_remove_dependency(base, this);
	}
};

::testing::AssertionResult box_is(const AABB &p_box, const Vector3 &p_position, const Vector3 &p_size) {
	// Compares position and size axis by axis with an absolute tolerance of 1e-5, because boxes
	// built from a tangent carry rounding. The failure text names the first axis that differs and
	// the values found there.
	for (int i = 0; i < 3; i++) {
		if (Math::abs(p_box.position[i] - p_position[i]) > 1e-5f || Math::abs(p_box.size[i] - p_size[i]) > 1e-5f) {
			return ::testing::AssertionFailure() << "axis " << i << ": " << p_box.position[i] << " + " << p_box.size[i];
		}
	}
	return ::testing::AssertionSuccess();
}

} // namespace

class GLLightStorageTest : public GLDriverTest {};

TEST_F(GLLightStorageTest, NewLightsStartAlikeWhateverTheirType) {
	GL_TEST_REQUIRE_CONTEXT();
	// The type passed to light_create changes only what light_get_type reports; the remaining
	// values checked here are the same for directional, omni and spot lights.
	for (RR::LightType type : { RR::LIGHT_DIRECTIONAL, RR::LIGHT_OMNI, RR::LIGHT_SPOT }) {
		SCOPED_TRACE(int(type));
		const RID light = storage->light_create(type);
		EXPECT_EQ(storage->light_get_type(light), type);
		EXPECT_EQ(storage->get_base_type(light), RR::INSTANCE_LIGHT);
		EXPECT_FLOAT_EQ(storage->light_get_param(light, RR::LIGHT_PARAM_ENERGY), 1.0f);
		EXPECT_FLOAT_EQ(storage->light_get_param(light, RR::LIGHT_PARAM_SPECULAR), 0.5f);
		EXPECT_FLOAT_EQ(storage->light_get_param(light, RR::LIGHT_PARAM_RANGE), 1.0f);
		EXPECT_FLOAT_EQ(storage->light_get_param(light, RR::LIGHT_PARAM_SPOT_ANGLE), 45.0f);
		EXPECT_FLOAT_EQ(storage->light_get_param(light, RR::LIGHT_PARAM_CONTACT_SHADOW_SIZE), 45.0f);
		EXPECT_FLOAT_EQ(storage->light_get_param(light, RR::LIGHT_PARAM_SHADOW_SPLIT_3_OFFSET), 0.6f);
		EXPECT_EQ(storage->light_get_color(light), Color(1, 1, 1, 1));
		EXPECT_EQ(storage->light_get_bake_mode(light), RR::LIGHT_BAKE_INDIRECT);
		EXPECT_EQ(storage->light_omni_get_shadow_mode(light), RR::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID);
		EXPECT_FALSE(storage->light_has_shadow(light));
		// Lights start at version 0, unlike GI probes, which start at 1. The first setting that
		// counts therefore brings a light to 1.
		EXPECT_EQ(storage->light_get_version(light), 0u);
		// All 32 layers are on. A new reflection probe has only the low 20 bits set.
		EXPECT_EQ(storage->light_owner.get_or_null(light)->cull_mask, 0xFFFFFFFFu);
		storage->free(light);
	}
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLLightStorageTest, SettingsThatMoveBoundsOrShadowsGrowTheVersionAndTellInstances) {
	GL_TEST_REQUIRE_CONTEXT();
	struct Case {
		const char *name;
		// Storage and light come in as arguments, so the table can be built before any light
		// exists.
		std::function<void(S *, RID)> set;
		// True means the call raises the version by one and also sends one bounds notice; false
		// means it does neither. The two effects are expected to go together.
		bool bumps;
	};
	// Light parameters split into two groups: range and shadow bias count as changes, while energy
	// and bias split scale are only stored. Writing the range a new light already has still
	// counts, since the setter does not compare old and new values.
	const std::vector<Case> cases = {
		{ "colour", [](S *s, RID l) { s->light_set_color(l, Color(1, 0, 0)); }, false },
		{ "shadow colour", [](S *s, RID l) { s->light_set_shadow_color(l, Color(0, 1, 0)); }, false },
		{ "negative", [](S *s, RID l) { s->light_set_negative(l, true); }, false },
		{ "depth range", [](S *s, RID l) { s->light_directional_set_shadow_depth_range_mode(l, RR::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED); }, false },
		{ "energy", [](S *s, RID l) { s->light_set_param(l, RR::LIGHT_PARAM_ENERGY, 3); }, false },
		{ "bias split scale", [](S *s, RID l) { s->light_set_param(l, RR::LIGHT_PARAM_SHADOW_BIAS_SPLIT_SCALE, 0.2f); }, false },
		{ "range, unchanged", [](S *s, RID l) { s->light_set_param(l, RR::LIGHT_PARAM_RANGE, 1.0f); }, true },
		{ "shadow bias", [](S *s, RID l) { s->light_set_param(l, RR::LIGHT_PARAM_SHADOW_BIAS, 0.3f); }, true },
		{ "shadow", [](S *s, RID l) { s->light_set_shadow(l, true); }, true },
		{ "cull mask", [](S *s, RID l) { s->light_set_cull_mask(l, 3); }, true },
		{ "reverse cull", [](S *s, RID l) { s->light_set_reverse_cull_face_mode(l, true); }, true },
		{ "omni detail", [](S *s, RID l) { s->light_omni_set_shadow_detail(l, RR::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL); }, true },
		{ "directional mode", [](S *s, RID l) { s->light_directional_set_shadow_mode(l, RR::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS); }, true },
		{ "blend splits", [](S *s, RID l) { s->light_directional_set_blend_splits(l, true); }, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A fresh light per case lets the version be checked as exactly 0 or 1. The directional
		// settings are applied to this omni light as well and are accepted without an error, so
		// those setters do not look at the type.
		const RID light = storage->light_create(RR::LIGHT_OMNI);
		ListeningInstance instance;
		instance.storage = storage;
		instance.base_type = RR::INSTANCE_LIGHT;
		instance.base = light;
		// Linking comes before the setting under test, otherwise its notice would go unheard.
		storage->instance_add_dependency(light, &instance);
		c.set(storage, light);
		EXPECT_EQ(storage->light_get_version(light), c.bumps ? 1u : 0u);
		EXPECT_EQ(instance.aabb_changes, c.bumps ? 1 : 0);
		// The instance lives only for this pass of the loop, so it is unlinked by hand before the
		// light is freed.
		storage->instance_remove_dependency(light, &instance);
		storage->free(light);
	}
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLLightStorageTest, ParameterIndexOutsideTheTableIsRefused) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID light = storage->light_create(RR::LIGHT_SPOT);
	// LIGHT_PARAM_MAX is the first index past the table and -1 lies just before it, so both ends
	// of the range check are covered.
	storage->light_set_param(light, RR::LIGHT_PARAM_MAX, 5);
	storage->light_set_param(light, RR::LightParam(-1), 5);
	EXPECT_EQ(errors->count(), 2u);
	// The refusal comes before the version is raised, so a bad index leaves no trace on the light.
	EXPECT_EQ(storage->light_get_version(light), 0u);
	// A refused read answers 0.
	EXPECT_FLOAT_EQ(storage->light_get_param(light, RR::LIGHT_PARAM_MAX), 0.0f);
	EXPECT_EQ(errors->count(), 3u); // the read is refused as the writes are
	storage->free(light);
}

TEST_F(GLLightStorageTest, BoxesFollowTypeRangeAndAngle) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID omni = storage->light_create(RR::LIGHT_OMNI);
	storage->light_set_param(omni, RR::LIGHT_PARAM_RANGE, 3);
	// An omni light reaches its range every way: range 3 gives a box from -3 to 3, so a size of 6
	// on each axis.
	EXPECT_TRUE(box_is(storage->light_get_aabb(omni), Vector3(-3, -3, -3), Vector3(6, 6, 6)));

	const RID spot = storage->light_create(RR::LIGHT_SPOT);
	storage->light_set_param(spot, RR::LIGHT_PARAM_RANGE, 2);
	// At the starting angle of 45 degrees the tangent is 1, so the half width equals the range, 2.
	// The light shines along -Z, so the box spans -2 to 0 in depth and is only 2 deep.
	EXPECT_TRUE(box_is(storage->light_get_aabb(spot), Vector3(-2, -2, -2), Vector3(4, 4, 2)));
	storage->light_set_param(spot, RR::LIGHT_PARAM_SPOT_ANGLE, 30);
	// Half width of the cone at full range: tan(30 degrees) is about 0.577, times the range of 2
	// gives about 1.155.
	const float s = Math::tan(Math::deg2rad(30.0f)) * 2;
	EXPECT_TRUE(box_is(storage->light_get_aabb(spot), Vector3(-s, -s, -2), Vector3(2 * s, 2 * s, 2)));
	// From 90 degrees on the cone's tangent bounds nothing (negative,
	// infinite, or a tiny positive number at 180): the light reaches its
	// range every way, where a box of negative size would light nothing.
	for (float wide : { 90.0f, 120.0f, 180.0f, -90.0f, -120.0f }) {
		// The sign makes no difference: -90 and -120 must give the same full cube as 90 and 120,
		// with a depth of 4 because the light now reaches behind itself too.
		storage->light_set_param(spot, RR::LIGHT_PARAM_SPOT_ANGLE, wide);
		EXPECT_TRUE(box_is(storage->light_get_aabb(spot), Vector3(-2, -2, -2), Vector3(4, 4, 4))) << wide;
	}
	// A negative angle under 90 lights the cone of its opposite, and
	// nothing behind the light.
	storage->light_set_param(spot, RR::LIGHT_PARAM_SPOT_ANGLE, -30);
	// Using the tangent of -30 as it stands would give negative widths, so the expected box is
	// that of 30 degrees, ending at the light in depth.
	EXPECT_TRUE(box_is(storage->light_get_aabb(spot), Vector3(-s, -s, -2), Vector3(2 * s, 2 * s, 2)));

	const RID sun = storage->light_create(RR::LIGHT_DIRECTIONAL);
	// A directional light has no place or reach, so its box is empty and sits at the origin.
	EXPECT_TRUE(box_is(storage->light_get_aabb(sun), Vector3(), Vector3()));
	EXPECT_EQ(errors->count(), 0u);

	const RID probe = storage->reflection_probe_create();
	EXPECT_EQ(storage->get_base_type(probe), RR::INSTANCE_REFLECTION_PROBE);
	EXPECT_EQ(storage->reflection_probe_get_cull_mask(probe), 0xFFFFFu);
	// Extents are half sizes: the starting extents of 1 give a box from -1 to 1 on each axis.
	EXPECT_TRUE(box_is(storage->reflection_probe_get_aabb(probe), Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	storage->reflection_probe_set_extents(probe, Vector3(1, 2, 3));
	storage->reflection_probe_set_origin_offset(probe, Vector3(5, 5, 5));
	// Extents of 1, 2 and 3 double to sizes of 2, 4 and 6. The origin offset of 5 does not move
	// the box, which stays centred on the probe.
	EXPECT_TRUE(box_is(storage->reflection_probe_get_aabb(probe), Vector3(-1, -2, -3), Vector3(2, 4, 6)));
	for (RID rid : { omni, spot, sun, probe }) {
		storage->free(rid);
	}
}

TEST_F(GLLightStorageTest, ProbeSettingsThatMoveTheBoxTellInstances) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID probe = storage->reflection_probe_create();
	ListeningInstance instance;
	instance.storage = storage;
	instance.base_type = RR::INSTANCE_REFLECTION_PROBE;
	instance.base = probe;
	storage->instance_add_dependency(probe, &instance);
	// Intensity, interior ambient and box projection are stored without a bounds notice.
	storage->reflection_probe_set_intensity(probe, 2);
	storage->reflection_probe_set_interior_ambient(probe, Color(1, 0, 0));
	storage->reflection_probe_set_enable_box_projection(probe, true);
	EXPECT_EQ(instance.aabb_changes, 0);
	// From here on, five calls add up to five notices. Update mode, interior, shadows and cull
	// mask leave the box as it is, yet they are announced in the same way as a change of bounds.
	storage->reflection_probe_set_update_mode(probe, RR::REFLECTION_PROBE_UPDATE_ALWAYS);
	storage->reflection_probe_set_max_distance(probe, 4);
	storage->reflection_probe_set_as_interior(probe, true);
	storage->reflection_probe_set_enable_shadows(probe, true);
	storage->reflection_probe_set_cull_mask(probe, 1);
	EXPECT_EQ(instance.aabb_changes, 5);
	EXPECT_EQ(storage->reflection_probe_get_update_mode(probe), RR::REFLECTION_PROBE_UPDATE_ALWAYS);
	EXPECT_FLOAT_EQ(storage->reflection_probe_get_origin_max_distance(probe), 4);
	EXPECT_TRUE(storage->reflection_probe_renders_shadows(probe));

	// Freeing tells the instance its base is gone.
	storage->free(probe);
	EXPECT_EQ(instance.removed, 1);
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLLightStorageTest, HandlesThatAreNoLightOrProbeReportAndAnswerTheirFallbacks) {
	GL_TEST_REQUIRE_CONTEXT();
	// A probe handle is no light and a light handle no probe.
	const RID light = storage->light_create(RR::LIGHT_OMNI);
	const RID probe = storage->reflection_probe_create();
	struct Case {
		// The exact error text. What follows "Returned:" is the fallback as written in the source,
		// so an enum name can stand there while the caller receives 0.0 or false.
		const char *report;
		// Makes the call with the wrong kind of handle and tells whether the fallback came back.
		// Setters have nothing to return, so their cases answer true and rest on the report alone.
		std::function<bool()> answers_fallback;
	};
	// The lambdas capture both handles by reference, so light and probe must stay alive until the
	// loop below has run.
	const std::vector<Case> cases = {
		{ "Condition \"!light\" is true. Returned: RedoruRezize::LIGHT_DIRECTIONAL", [&] { return storage->light_get_param(probe, RR::LIGHT_PARAM_RANGE) == 0.0f; } },
		{ "Condition \"!light\" is true. Returned: RedoruRezize::LIGHT_DIRECTIONAL", [&] { return !storage->light_has_shadow(probe); } },
		{ "Condition \"!light\" is true. Returned: Color()", [&] { return storage->light_get_color(probe) == Color(); } },
		{ "Condition \"!light\" is true. Returned: RedoruRezize::LightBakeMode::LIGHT_BAKE_DISABLED", [&] { return !storage->light_get_use_gi(probe); } },
		{ "Condition \"!light\" is true. Returned: RedoruRezize::LIGHT_OMNI_SHADOW_CUBE", [&] { return storage->light_omni_get_shadow_mode(probe) == RR::LIGHT_OMNI_SHADOW_CUBE; } },
		{ "Condition \"!light\" is true. Returned: 0", [&] { return storage->light_get_version(probe) == 0; } },
		{ "Condition \"!light\" is true. Returned: AABB()", [&] { return storage->light_get_aabb(probe) == AABB(); } },
		{ "Condition \"!light\" is true.", [&] { storage->light_set_param(probe, RR::LIGHT_PARAM_RANGE, 2); return true; } },
		{ "Condition \"!reflection_probe\" is true. Returned: RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS", [&] { return storage->reflection_probe_get_update_mode(light) == RR::REFLECTION_PROBE_UPDATE_ALWAYS; } },
		{ "Condition \"!reflection_probe\" is true. Returned: 0", [&] { return storage->reflection_probe_get_cull_mask(light) == 0; } },
		{ "Condition \"!reflection_probe\" is true. Returned: Vector3()", [&] { return storage->reflection_probe_get_extents(light) == Vector3(); } },
		{ "Condition \"!reflection_probe\" is true.", [&] { storage->reflection_probe_set_extents(light, Vector3(2, 2, 2)); return true; } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		// Neighbouring cases expect the same text, so an old report left in place could make a
		// silent call pass.
		errors->clear();
		EXPECT_TRUE(c.answers_fallback());
		EXPECT_EQ(errors->last(), c.report);
	}
	// The refused writes above went to the wrong kind of handle; this light still has its starting
	// range of 1.
	EXPECT_FLOAT_EQ(storage->light_get_param(light, RR::LIGHT_PARAM_RANGE), 1.0f);
	storage->free(light);
	storage->free(probe);
}

TEST_F(GLLightStorageTest, TheOldGIToggleWarnsOnceAndSetsTheBakeMode) {
	GL_TEST_REQUIRE_CONTEXT();
	// Once per process: here, unless another test used the switch first.
	const bool first = old_gi_toggle_warning::seen() == 0;
	// Whether this is the first use must be read before the toggle is called, because the call
	// itself may raise the warning.
	const RID light = storage->light_create(RR::LIGHT_OMNI);
	storage->light_set_use_gi(light, false);
	// Stops the test on a mismatch, since the next lines read errors[0], which exists only if the
	// warning was raised.
	ASSERT_EQ(errors->count(), first ? 1u : 0u);
	if (first) {
		EXPECT_TRUE(old_gi_toggle_warning::is_it(errors->errors[0]));
		EXPECT_EQ(errors->errors[0].message, "'RedoruRezize.light_set_use_gi' is deprecated and will be removed in a future version. Use 'RedoruRezize.light_set_bake_mode' instead.");
	}
	// The old switch has no state of its own: false is stored as the bake mode
	// LIGHT_BAKE_DISABLED.
	EXPECT_EQ(storage->light_get_bake_mode(light), RR::LIGHT_BAKE_DISABLED);
	storage->light_set_use_gi(light, true);
	// The total is 1 whichever test used the switch first, so the second call here must not have
	// warned again.
	EXPECT_EQ(old_gi_toggle_warning::add(*errors), 1);
	// Switching back on picks LIGHT_BAKE_INDIRECT, the mode a new light starts with.
	EXPECT_EQ(storage->light_get_bake_mode(light), RR::LIGHT_BAKE_INDIRECT);
	// The old getter must agree with the bake mode that the old setter has just stored.
	EXPECT_TRUE(storage->light_get_use_gi(light));
	storage->free(light);
}

} // namespace QV_TEST_UNIT
