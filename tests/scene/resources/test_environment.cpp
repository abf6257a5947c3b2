// Environment: its defaults, what each setting sends the rendering server
// (the whole group, in the server's order), the rules that hide settings
// from the editor, the glow levels and sky rotation views, the references
// it holds, and its stored form in both resource formats.

#include "core/io/resource_saver.h"
#include "scene/resources/environment.h"
#include "scene/resources/procedural_sky.h"
#include "scene/resources/texture_image.h"
#include "scene/resources/world.h"
#include "tests/scene/resources/environment_fixture.h"

#include <map>
#include <set>

namespace QV_TEST_UNIT {

using EnvironmentTest = EnvironmentFixture;

// The server's groups, each with the properties whose values it takes in
// its order ("glow_levels" stands for the mask of the seven levels).
struct GroupRow {
	// The name under which the recording renderer logs the call. It is also the key that group()
	// takes to look up the values last sent.
	const char *operation;
	// The position in this list is the position of the argument in the call, so in
	// environment_set_ssao index 1 is ssao_radius. Reordering a row breaks the comparisons as well
	// as the tests that read a single argument by index.
	std::vector<const char *> properties;
};

// The table is built on the first call and shared by the tests after that. Rows are independent of
// each other, but every stored property other than the glow levels has to appear in one of them.
const std::vector<GroupRow> &groups() {
	static const std::vector<GroupRow> rows = {
		{ "environment_set_background", { "background_mode" } },
		{ "environment_set_sky", { "background_sky" } },
		{ "environment_set_sky_custom_fov", { "background_sky_custom_fov" } },
		{ "environment_set_sky_orientation", { "background_sky_orientation" } },
		{ "environment_set_bg_color", { "background_color" } },
		{ "environment_set_bg_energy", { "background_energy" } },
		{ "environment_set_canvas_max_layer", { "background_canvas_max_layer" } },
		{ "environment_set_camera_feed_id", { "background_camera_feed_id" } },
		{ "environment_set_ambient_light", { "ambient_light_color", "ambient_light_energy", "ambient_light_sky_contribution" } },
		{ "environment_set_fog", { "fog_enabled", "fog_color", "fog_sun_color", "fog_sun_amount" } },
		{ "environment_set_fog_depth", { "fog_depth_enabled", "fog_depth_begin", "fog_depth_end", "fog_depth_curve", "fog_transmit_enabled", "fog_transmit_curve" } },
		{ "environment_set_fog_height", { "fog_height_enabled", "fog_height_min", "fog_height_max", "fog_height_curve" } },
		{ "environment_set_tonemap", { "tonemap_mode", "tonemap_exposure", "tonemap_white", "auto_exposure_enabled", "auto_exposure_min_luma", "auto_exposure_max_luma", "auto_exposure_speed", "auto_exposure_scale" } },
		{ "environment_set_ssr", { "ss_reflections_enabled", "ss_reflections_max_steps", "ss_reflections_fade_in", "ss_reflections_fade_out", "ss_reflections_depth_tolerance", "ss_reflections_roughness" } },
		{ "environment_set_ssao", { "ssao_enabled", "ssao_radius", "ssao_intensity", "ssao_radius2", "ssao_intensity2", "ssao_bias", "ssao_light_affect", "ssao_ao_channel_affect", "ssao_color", "ssao_quality", "ssao_blur", "ssao_edge_sharpness" } },
		{ "environment_set_dof_blur_far", { "dof_blur_far_enabled", "dof_blur_far_distance", "dof_blur_far_transition", "dof_blur_far_amount", "dof_blur_far_quality" } },
		{ "environment_set_dof_blur_near", { "dof_blur_near_enabled", "dof_blur_near_distance", "dof_blur_near_transition", "dof_blur_near_amount", "dof_blur_near_quality" } },
		{ "environment_set_glow", { "glow_enabled", "glow_levels", "glow_intensity", "glow_strength", "glow_bloom", "glow_blend_mode", "glow_hdr_threshold", "glow_hdr_scale", "glow_hdr_luminance_cap", "glow_bicubic_upscale" } },
		{ "environment_set_adjustment", { "adjustment_enabled", "adjustment_brightness", "adjustment_contrast", "adjustment_saturation", "adjustment_color_correction" } },
	};
	return rows;
}

// What the server should hold for a property: resources as their server
// handles, the glow levels as their mask.
Variant sent_value(Environment *p_env, const String &p_property) {
	// There is no property called plain "glow_levels", so the mask is put together from the
	// per-level getter. Level i gives bit i: with only levels 2 and 4 on, the default, the result
	// is 4 + 16 = 20.
	if (p_property == "glow_levels") {
		int mask = 0;
		for (int i = 0; i < 7; i++) {
			mask |= p_env->is_glow_level_enabled(i) ? 1 << i : 0;
		}
		return mask;
	}
	const Variant v = p_env->get(p_property);
	// An unset resource can read as NIL instead of an object, so the two resource properties are
	// also recognised by name. Without that, an empty sky would be compared as NIL against the
	// empty handle the server was given.
	if (v.get_type() == Variant::OBJECT || (v.get_type() == Variant::NIL && (p_property == "background_sky" || p_property == "adjustment_color_correction"))) {
		const Ref<Resource> res = v;
		return res.is_valid() ? res->get_rid() : RID();
	}
	return v;
}

// A value of the property's type unlike any default.
Variant changed_value(const Variant &p_current, const Ref<Resource> &p_resource) {
	// The switch goes by the type of the current value, so a new property of one of these types
	// needs no entry here.
	switch (p_current.get_type()) {
		case Variant::BOOL:
			// A fixed true or false would equal the default of some switches, so the current value
			// is turned over.
			return !bool(p_current);
		case Variant::INT:
			// Adding to the current value guarantees a difference. It may leave the range of an
			// enumeration, as ssao_blur does in going from 3 to 5, and the setter is still
			// expected to store it unchanged.
			return int(p_current) + 2;
		case Variant::REAL:
			return 12.5;
		case Variant::COLOR:
			return Color(0.25, 0.5, 0.75, 0.125);
		case Variant::BASIS:
			return Basis(Vector3(0, 1, 0), 0.5);
		default:
			// An unset sky or colour ramp reads as NIL and ends up here, so the caller has to pass
			// a resource of the kind the property accepts.
			return p_resource;
	}
}

TEST_F(EnvironmentTest, ANewEnvironmentSendsOnlyItsFirstGroups) {
	// Logging starts before the instance is made because the calls under test come from its
	// construction.
	start_log();
	Ref<Environment> env;
	env.instance();
	// The comparison is exact in both content and order, so a group added to or dropped from
	// construction fails here. That is also what makes it harmless for the loop below to skip
	// groups that were not sent.
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "environment_create", "environment_set_ambient_light", "environment_set_camera_feed_id", "environment_set_tonemap", "environment_set_adjustment", "environment_set_ssao", "environment_set_fog" }));
	// What went out is the defaults in the server's order.
	for (const GroupRow &g : groups()) {
		Array expected;
		for (const char *p : g.properties) {
			expected.push_back(sent_value(env.ptr(), p));
		}
		const Array got = group(env->get_rid(), g.operation);
		if (got.empty()) {
			continue; // not sent at first
		}
		EXPECT_EQ(value_text(got), value_text(expected)) << g.operation;
	}
	// The loop above only shows that the server and the getters agree. These literal lists pin the
	// values themselves, which could otherwise change on both sides unnoticed.
	EXPECT_EQ(value_text(group(env->get_rid(), "environment_set_tonemap")), "[ 0, 1.0, 1.0, false, 0.05, 8.0, 0.5, 0.4 ]");
	EXPECT_EQ(value_text(group(env->get_rid(), "environment_set_ssao")), "[ false, 1.0, 1.0, 0.0, 1.0, 0.01, 0.0, 0.0, Color( 0, 0, 0, 1 ), 1, 3, 4.0 ]");
	// Defaults that are easy to get wrong.
	EXPECT_EQ(env->get_camera_feed_id(), 1);
	EXPECT_TRUE(env->is_ssr_rough());
	EXPECT_TRUE(env->is_fog_depth_enabled());
	EXPECT_EQ(env->get_fog_sun_color(), Color(1.0, 0.9, 0.7, 1.0));
	// The default minimum of 10 lies above the default maximum of 0, and both are kept as they
	// are.
	EXPECT_EQ(env->get_fog_height_min(), 10);
	EXPECT_EQ(env->get_fog_height_max(), 0);
	EXPECT_EQ(env->get_glow_blend_mode(), Environment::GLOW_BLEND_MODE_SOFTLIGHT);
	EXPECT_EQ(env->get_ssao_blur(), Environment::SSAO_BLUR_3x3);
	// The property names count from 1 while the mask counts from 0: "glow_levels/3" and
	// "glow_levels/5" are levels 2 and 4.
	EXPECT_EQ(env->get("glow_levels/3"), Variant(true));
	EXPECT_EQ(env->get("glow_levels/5"), Variant(true));
	EXPECT_EQ(env->get("glow_levels/1"), Variant(false));
	// Destroyed, its server environment goes once.
	const RID rid = env->get_rid();
	env.unref();
	EXPECT_FALSE(driver()->scene.is_environment(rid));
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(EnvironmentTest, EveryPropertySendsItsWholeGroupInTheServersOrder) {
	Ref<ImageTexture> ramp;
	ramp.instance();
	Ref<ProceduralSky> sky;
	sky.instance();
	// Collects the properties exercised by the loop, to be held against the class's registered
	// list afterwards.
	std::set<std::string> covered;
	for (const GroupRow &g : groups()) {
		for (const char *p : g.properties) {
			if (String(p) == "glow_levels") {
				continue;
			}
			covered.insert(p);
			// Each property gets a new environment, so the rest of its group still holds defaults
			// and the logged call can only come from this one change.
			Ref<Environment> env;
			env.instance();
			// The two resource properties take different kinds: the sky needs a Sky, the colour
			// correction a texture.
			const Variant value = changed_value(env->get(p), String(p) == "background_sky" ? Ref<Resource>(sky) : Ref<Resource>(ramp));
			start_log();
			env->set(p, value); // through the property, as files and scripts write it
			// Exactly one call may result. A setter that also sent a neighbouring group, or sent
			// its own twice, would fail here.
			EXPECT_EQ(take_log(), std::vector<std::string>{ g.operation }) << p;
			EXPECT_EQ(value_text(env->get(p)), value_text(value)) << p << ": not stored as given";
			Array expected;
			for (const char *q : g.properties) {
				expected.push_back(sent_value(env.ptr(), q));
			}
			// The expected row is read back after the change, so it holds the new value in its own
			// place and the current values in the others. Swapped arguments show up when their
			// values differ.
			EXPECT_EQ(value_text(group(env->get_rid(), g.operation)), value_text(expected)) << p;
		}
	}
	// The table names every stored property but the glow levels.
	Ref<Environment> env;
	env.instance();
	// Asked by class name, without an instance, the list holds the registered usages rather than
	// those adjusted to a mode. A newly registered stored property fails here until groups() names
	// it.
	for (const PropertyInfo &pi : property_list(nullptr, "Environment")) {
		if ((pi.usage & PROPERTY_USAGE_STORAGE) && !pi.name.begins_with("glow_levels/")) {
			EXPECT_TRUE(covered.count(pi.name.utf8().get_data())) << pi.name.utf8().get_data();
		}
	}
	// No range is enforced, and the same value is sent again.
	start_log();
	// 1000 is stored without clamping, and the second identical call is not filtered out, hence
	// two log entries.
	env->set_ssao_radius(1000);
	env->set_ssao_radius(1000);
	EXPECT_EQ(take_log().size(), 2u);
	EXPECT_EQ(float(group(env->get_rid(), "environment_set_ssao")[1]), 1000);
	// The fog group goes with its other values as they stand, fog off.
	env->set_fog_sun_amount(0.5);
	env->set_fog_color(Color(1, 0, 0));
	// The colour set last and the sun amount set before it arrive together, beside the default sun
	// colour and the switch that is still false.
	EXPECT_EQ(value_text(group(env->get_rid(), "environment_set_fog")), "[ false, Color( 1, 0, 0, 1 ), Color( 1, 0.9, 0.7, 1 ), 0.5 ]");
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(EnvironmentTest, GlowLevelsAreBitsOfOneMaskAndOtherIndicesAreRefused) {
	Ref<Environment> env;
	env.instance();
	start_log();
	env->set_glow_level(0, true);
	// Argument 1 of the glow group is the mask. The default 20 (levels 2 and 4) plus bit 0 gives
	// 21; taking out level 2, worth 4, leaves 17.
	EXPECT_EQ(int(group(env->get_rid(), "environment_set_glow")[1]), 21);
	env->set_glow_level(2, false);
	EXPECT_EQ(int(group(env->get_rid(), "environment_set_glow")[1]), 17);
	// Property 7 is level 6, the highest one, so it adds 64 and the mask becomes 81.
	env->set("glow_levels/7", true);
	EXPECT_EQ(int(group(env->get_rid(), "environment_set_glow")[1]), 17 | 64);
	EXPECT_EQ(take_log().size(), 3u);
	// The two indices just outside the valid range 0 to 6.
	for (int bad : { 7, -1 }) {
		errors.clear();
		env->set_glow_level(bad, true);
		EXPECT_EQ(errors.last(), "Index p_level = " + std::to_string(bad) + " is out of bounds (RedoruRezize::MAX_GLOW_LEVELS = 7).");
		EXPECT_FALSE(env->is_glow_level_enabled(bad));
		// The setter and the getter each report the bad index, which makes two errors. The message
		// is checked before the getter runs, so it is the setter's.
		EXPECT_EQ(errors.count(), 2u);
	}
	// The log was emptied by the previous take_log(), so zero entries means that a refused index
	// sends nothing, and the mask below is still 81.
	EXPECT_EQ(take_log().size(), 0u);
	EXPECT_EQ(int(group(env->get_rid(), "environment_set_glow")[1]), 81);
}

TEST_F(EnvironmentTest, SkyRotationIsAViewOfTheOrientation) {
	Ref<Environment> env;
	env.instance();
	env->set_sky_rotation_degrees(Vector3(0, 90, 0));
	const Basis quarter(Vector3(0, 1, 0), Math_PI / 2);
	const Basis got = env->get_sky_orientation();
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			// The conversion from degrees and the trigonometry round, so the elements are compared
			// with a tolerance. What the server received must equal the stored basis exactly.
			EXPECT_NEAR(got[i][j], quarter[i][j], 1e-6) << i << " " << j;
		}
	}
	EXPECT_EQ(Basis(group(env->get_rid(), "environment_set_sky_orientation")[0]), got);
	EXPECT_TRUE(env->get_sky_rotation_degrees().is_equal_approx(Vector3(0, 90, 0)));
	EXPECT_TRUE(env->get_sky_rotation().is_equal_approx(Vector3(0, Math_PI / 2, 0)));
	// A basis that is no rotation is kept as given.
	const Basis skew(Vector3(2, 0, 0), Vector3(0.5, 1, 0), Vector3(0, 0, 3));
	env->set_sky_orientation(skew);
	EXPECT_EQ(env->get_sky_orientation(), skew);
	EXPECT_EQ(Basis(group(env->get_rid(), "environment_set_sky_orientation")[0]), skew);
	// The angles are worked out from the stored basis at each read, in YXZ order, and not
	// remembered from the last rotation set.
	EXPECT_EQ(env->get_sky_rotation(), skew.get_euler_yxz());
}

TEST_F(EnvironmentTest, ItHoldsItsSkyAndRampAndSendsTheirHandles) {
	Ref<Environment> env;
	env.instance();
	Ref<ProceduralSky> sky;
	sky.instance();
	// The count is taken before the first assignment, so the checks below measure only what the
	// environment adds.
	const int refs = sky->reference_get_count();
	start_log();
	env->set_sky(sky);
	env->set_sky(sky);
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "environment_set_sky", "environment_set_sky" }));
	EXPECT_EQ(RID(group(env->get_rid(), "environment_set_sky")[0]), sky->get_rid());
	// Assigning the same sky twice sends it twice but holds a single reference.
	EXPECT_EQ(sky->reference_get_count(), refs + 1);
	env->set_sky(Ref<Sky>());
	// Clearing the sky sends an empty handle, so the server does not go on pointing at a sky the
	// environment has released.
	EXPECT_EQ(RID(group(env->get_rid(), "environment_set_sky")[0]), RID());
	EXPECT_EQ(sky->reference_get_count(), refs);
	// The environment keeps the sky alive; its own server sky is the sky's.
	env->set_sky(sky);
	// Saved because the sky can be reached only through the environment once the local reference
	// is gone.
	const RID sky_rid = sky->get_rid();
	sky.unref();
	EXPECT_TRUE(sky_record(sky_rid));
	env.unref();
	// The environment held the last reference, so its end also frees the sky and the sky's record
	// on the server.
	EXPECT_FALSE(sky_record(sky_rid));
}

// The usage the environment's own property list gives a property.
uint32_t usage_of(const Ref<Environment> &p_env, const char *p_name) {
	for (const PropertyInfo &pi : property_list(p_env.ptr())) {
		if (pi.name == p_name) {
			return pi.usage;
		}
	}
	// Returned for a name that is not in the list. Zero would not do, because
	// background_sky_rotation has a usage of 0 in some modes and a missing property would then
	// pass.
	return ~0u;
}

TEST_F(EnvironmentTest, SettingsThatDoNothingInTheCurrentModeAreHiddenFromTheEditor) {
	// This is 1048576 + 5, where 5 is the ordinary 7 without the bit of value 2. It replaces the
	// registered usage whole, so even a property registered with 0 carries it while hidden.
	const uint32_t hidden = 1048581;
	struct Case {
		const char *property;
		uint32_t usage;
	};
	// A new environment: clear colour, every feature off.
	const Case fresh[] = {
		{ "background_mode", 7 }, { "background_sky", hidden }, { "background_sky_custom_fov", hidden }, { "background_sky_orientation", hidden },
		{ "background_sky_rotation", hidden }, { "background_sky_rotation_degrees", hidden }, { "ambient_light_sky_contribution", hidden },
		{ "background_color", hidden }, { "background_canvas_max_layer", hidden }, { "background_camera_feed_id", 5 }, { "background_energy", 7 },
		{ "ambient_light_color", 7 }, { "ambient_light_energy", 7 }, { "tonemap_mode", 7 }, { "tonemap_exposure", 7 }, { "tonemap_white", 7 },
		{ "fog_enabled", 7 }, { "auto_exposure_enabled", 7 }, { "ss_reflections_enabled", 7 }, { "ssao_enabled", 7 }, { "dof_blur_far_enabled", 7 },
		{ "dof_blur_near_enabled", 7 }, { "glow_enabled", 7 }, { "adjustment_enabled", 7 }, { "fog_depth_enabled", hidden }, { "fog_color", hidden },
		{ "auto_exposure_scale", hidden }, { "ss_reflections_max_steps", hidden }, { "ssao_color", hidden }, { "dof_blur_far_quality", hidden },
		{ "dof_blur_near_amount", hidden }, { "glow_levels/1", hidden }, { "glow_levels/7", hidden }, { "glow_bloom", hidden },
		{ "adjustment_color_correction", hidden },
	};
	Ref<Environment> env;
	env.instance();
	for (const Case &c : fresh) {
		EXPECT_EQ(usage_of(env, c.property), c.usage) << c.property;
	}
	// Colour and sky: the sky settings keep their registered usage.
	env->set_background(Environment::BG_COLOR_SKY);
	// The two rotation views return to the usages 0 and 2 they were registered with, and not to 7.
	const Case color_sky[] = { { "background_sky", 7 }, { "background_sky_rotation", 0 }, { "background_sky_rotation_degrees", 2 }, { "background_color", 7 },
		{ "ambient_light_sky_contribution", 7 }, { "background_canvas_max_layer", hidden } };
	for (const Case &c : color_sky) {
		EXPECT_EQ(usage_of(env, c.property), c.usage) << c.property;
	}
	env->set_background(Environment::BG_CANVAS);
	EXPECT_EQ(usage_of(env, "background_canvas_max_layer"), 7u);
	env->set_background(Environment::BG_CAMERA_FEED);
	// Outside this mode the feed id has the plain value 5, unlike the other settings, which take
	// the full hidden value.
	EXPECT_EQ(usage_of(env, "background_camera_feed_id"), 7u);
	// A feature switched on shows its settings, unless the renderer is the
	// low-end one, which hides four of them whole.
	env->set_ssao_enabled(true);
	env->set_glow_enabled(true);
	EXPECT_EQ(usage_of(env, "ssao_radius"), 7u);
	EXPECT_EQ(usage_of(env, "glow_levels/3"), 7u);
	// The rules look at the renderer whenever the list is asked for, so the same environment
	// answers differently from here on.
	driver()->low_end = true;
	// ssao_radius is hidden although SSAO was switched on above, so the low-end rule outweighs the
	// switch. Glow is not among the four features, and its levels stay visible.
	const Case low_end[] = { { "ssao_enabled", hidden }, { "ssao_radius", hidden }, { "tonemap_mode", hidden }, { "auto_exposure_enabled", hidden },
		{ "ss_reflections_enabled", hidden }, { "glow_levels/3", 7 }, { "fog_enabled", 7 } };
	for (const Case &c : low_end) {
		EXPECT_EQ(usage_of(env, c.property), c.usage) << c.property;
	}
	// Put back so that whatever runs next does not meet a low-end renderer.
	driver()->low_end = false;
}

TEST_F(EnvironmentTest, ScriptsSeeTheMethodsConstantsAndGroups) {
	List<MethodInfo> methods;
	ClassDB::get_method_list("Environment", &methods, true);
	int bound = 0;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		const String &name = E->get().name;
		// Counts by name prefix, each match adding 1; methods with other names do not affect the
		// total.
		bound += name.begins_with("set_") || name.begins_with("get_") || name.begins_with("is_");
	}
	// Binding or removing a setter or getter changes this number, so it has to be updated together
	// with the class.
	EXPECT_EQ(bound, 156);
	List<String> constants;
	ClassDB::get_integer_constant_list("Environment", &constants, true);
	EXPECT_EQ(constants.size(), 26);
	EXPECT_EQ(ClassDB::get_integer_constant("Environment", "BG_KEEP"), 5);
	EXPECT_EQ(ClassDB::get_integer_constant("Environment", "BG_MAX"), 7);
	EXPECT_EQ(ClassDB::get_integer_constant("Environment", "TONE_MAPPER_REINHARDT"), 1);
	EXPECT_EQ(ClassDB::get_integer_constant("Environment", "SSAO_BLUR_3x3"), 3);
	// Each group opens right before the first property of its prefix.
	std::vector<std::string> opened;
	// Starts empty, so properties listed before the first group pass the prefix check.
	String prefix;
	for (const PropertyInfo &pi : property_list(nullptr, "Environment")) {
		if (pi.usage == PROPERTY_USAGE_GROUP) {
			// A group entry carries its prefix in the hint string. It applies to every following
			// entry until the next group, so a property registered under the wrong group fails
			// below.
			prefix = pi.hint_string;
			opened.push_back(pi.name.utf8().get_data());
		} else {
			EXPECT_TRUE(pi.name.begins_with(prefix)) << pi.name.utf8().get_data();
		}
	}
	// The order counts too: it is the order in which the groups were registered.
	EXPECT_EQ(opened, (std::vector<std::string>{ "Background", "Ambient Light", "Fog", "Tonemap", "Auto Exposure", "SS Reflections", "SSAO", "DOF Far Blur", "DOF Near Blur", "Glow", "Adjustments" }));
}

TEST_F(EnvironmentTest, ItsSettingsRoundTripThroughBothResourceFormats) {
	// Sky mode stores the orientation only; clear-colour mode also stores
	// the two rotation views that its rule marks hidden.
	for (Environment::BGMode mode : { Environment::BG_SKY, Environment::BG_CLEAR_COLOR }) {
		Ref<Environment> env;
		env.instance();
		Ref<ProceduralSky> sky;
		sky.instance();
		sky->set_sun_latitude(20);
		env->set_background(mode);
		env->set_sky(sky);
		env->set_sky_rotation_degrees(Vector3(10, 30, 0));
		env->set_fog_enabled(true);
		env->set_fog_height_min(-25.5);
		env->set_tonemapper(Environment::TONE_MAPPER_ACES);
		env->set_tonemap_auto_exposure_min(0.25);
		env->set_ssao_quality(Environment::SSAO_QUALITY_HIGH);
		env->set_glow_level(0, true);
		env->set_glow_level(4, false);
		env->set_adjustment_brightness(1.5);
		// The extension selects the format: "tres" is the text form, "res" the binary one.
		for (const char *ext : { "tres", "res" }) {
			const String path = String("res://env.") + ext;
			ASSERT_EQ(ResourceSaver::save(path, env), OK) << ext;
			// The last argument bypasses the resource cache, so the result is built from the file
			// and is not the environment just saved.
			Ref<Environment> back = ResourceLoader::load(path, "", true);
			ASSERT_TRUE(back.is_valid()) << ext;
			// The list depends on the background mode, which is why the test runs in two modes.
			for (const String &name : stored_properties(env.ptr())) {
				// The loaded sky is a different object with a handle of its own, so it cannot be
				// compared by value. Its content and the handle sent for it are checked below
				// instead.
				if (name != "background_sky") {
					EXPECT_EQ(value_text(back->get(name)), value_text(env->get(name))) << ext << " " << name.utf8().get_data();
				}
			}
			Ref<ProceduralSky> back_sky = back->get_sky();
			ASSERT_TRUE(back_sky.is_valid()) << ext;
			EXPECT_EQ(back_sky->get_sun_latitude(), 20);
			EXPECT_EQ(RID(group(back->get_rid(), "environment_set_sky")[0]), back_sky->get_rid());
		}
	}
	// The skies put work off to the message queue. It is run here so that errors from it are
	// included in the count.
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// The start-up path of a game whose project names a default environment:
// the tree loads it, the root world takes it as its fallback, and the sky's
// first panorama is made at the first flush.
TEST_F(EnvironmentTest, TheProjectsDefaultEnvironmentBecomesTheRootWorldsFallback) {
	// The file gives the mode as a bare 2, which must load as BG_SKY, and embeds the sky as a
	// sub-resource.
	dir.write("default_env.tres", "[qv_resource type=\"Environment\" load_steps=2 format=2]\n\n"
								  "[sub_resource type=\"ProceduralSky\" id=1]\n\n"
								  "[resource]\nbackground_mode = 2\nbackground_sky = SubResource( 1 )\n");
	ProjectSettings *ps = ProjectSettings::get_singleton();
	// The setting must be in place before the new tree is made. The old tree is finished before it
	// is deleted, and the new one takes its place in the fixture's member so that root() and the
	// teardown work on it.
	auto new_tree = [&](const char *p_setting) {
		ps->set("rendering/environment/default_environment", p_setting);
		tree->finish();
		memdelete(tree);
		tree = memnew(SceneTree);
		tree->init();
		// Cleared at once so that a tree made later does not pick up this environment.
		ps->set("rendering/environment/default_environment", "");
	};
	// The spaces around the path are deliberate: the setting has to be trimmed before loading.
	new_tree(" res://default_env.tres ");
	const Ref<World> world = root()->get_world();
	const Ref<Environment> env = world->get_fallback_environment();
	ASSERT_TRUE(env.is_valid());
	// The project's environment fills only the fallback; the world's own environment stays unset.
	EXPECT_TRUE(world->get_environment().is_null());
	EXPECT_EQ(scenario(world->get_scenario())->fallback_environment, env->get_rid());
	EXPECT_EQ(int(group(env->get_rid(), "environment_set_background")[0]), Environment::BG_SKY);
	const Ref<ProceduralSky> sky = env->get_sky();
	ASSERT_TRUE(sky.is_valid());
	EXPECT_EQ(RID(group(env->get_rid(), "environment_set_sky")[0]), sky->get_rid());
	// The panorama is queued work, so its texture can be looked up only after a frame has flushed
	// the queue.
	frame();
	const RasterizerStorageRecording::Sky *server_sky = sky_record(sky->get_rid());
	ASSERT_TRUE(server_sky);
	EXPECT_EQ(server_sky->radiance_size, 128);
	const RasterizerStorageRecording::Texture *tex = texture_record(server_sky->panorama);
	ASSERT_TRUE(tex);
	EXPECT_EQ(tex->width, 1024);
	EXPECT_EQ(errors.count(), 0u) << errors.last();

	// A setting naming what is no environment is reported; the game goes on.
	dir.write("not_env.tres", "[qv_resource type=\"PanoramaSky\" format=2]\n\n[resource]\n");
	// One path has no file. The other loads properly but yields a sky, so the type must be checked
	// as well as the load.
	for (const char *bad : { "res://missing.tres", "res://not_env.tres" }) {
		errors.clear();
		new_tree(bad);
		EXPECT_TRUE(errors.has("Default Environment as specified in Project Settings (Rendering -> Environment -> Default Environment) could not be loaded.")) << bad;
		// After the report the tree still has a root world, just without a fallback.
		EXPECT_TRUE(root()->get_world()->get_fallback_environment().is_null()) << bad;
	}
}

} // namespace QV_TEST_UNIT
