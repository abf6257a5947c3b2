// ParticlesMaterial over the working rendering server: the key of its shape
// settings, the shared shader cache and the dirty list, the generated
// process shader (byte for byte for the defaults, and compiled by our own
// shading language for every texture, flag and shape), the uniforms it
// sends and its script interface.

#include "scene/resources/particles_material.h"

#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "scene/resources/curve.h"
#include "scene/resources/texture_curve.h"
#include "scene/resources/texture_gradient.h"
#include "tests/scene/resources/material_server.h"

#include <functional>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

using PM = ParticlesMaterial;
using ParticlesMaterialTest = MaterialServerFixture;

// The texture starts without a curve, so a curve found in it later was put there by the material's
// setter.
Ref<CurveTexture> a_curve_texture() {
	return Ref<CurveTexture>(memnew(CurveTexture));
}

// A gradient texture is no CurveTexture, so it stands for a texture in any slot without bringing
// curve ranges into the test.
Ref<Texture> a_texture() {
	return Ref<Texture>(memnew(GradientTexture));
}

// Shapes run from 0 to 4, so they fill bits 21 to 23 and stop just below the trail size bit at 24.
// The point shape is 0 and adds nothing, which is why a default material has key 0.
uint32_t shape_bits(PM::EmissionShape p_shape) {
	return uint32_t(p_shape) << 21;
}

TEST_F(ParticlesMaterialTest, SettingsPackIntoTheirKeyFields) {
	// The change runs on a fresh material, and the key is the whole expected value, so a stray bit
	// set by a setter fails the case as surely as a missing one.
	struct Case {
		const char *what;
		std::function<void(PM *)> change;
		uint32_t key;
	};
	// Curve bits follow the parameter's number, 0 to 11 (PARAM_ANIM_OFFSET is 11, hence 1 << 11).
	// The ramp is bit 16, the flags 17 to 19, the shape 21 to 23, the trails 24 and 25, the
	// invalid marker 26 and the emission colours 27.
	const Case cases[] = {
		{ "defaults", [](PM *) {}, 0 },
		{ "linear velocity curve", [](PM *m) { m->set_param_texture(PM::PARAM_INITIAL_LINEAR_VELOCITY, a_texture()); }, 1u << 0 },
		{ "anim offset curve", [](PM *m) { m->set_param_texture(PM::PARAM_ANIM_OFFSET, a_texture()); }, 1u << 11 },
		{ "colour ramp", [](PM *m) { m->set_color_ramp(a_texture()); }, 1u << 16 },
		{ "align y", [](PM *m) { m->set_flag(PM::FLAG_ALIGN_Y_TO_VELOCITY, true); }, 1u << 17 },
		{ "disable z", [](PM *m) { m->set_flag(PM::FLAG_DISABLE_Z, true); }, 1u << 19 },
		{ "box", [](PM *m) { m->set_emission_shape(PM::EMISSION_SHAPE_BOX); }, shape_bits(PM::EMISSION_SHAPE_BOX) },
		{ "directed points", [](PM *m) { m->set_emission_shape(PM::EMISSION_SHAPE_DIRECTED_POINTS); }, shape_bits(PM::EMISSION_SHAPE_DIRECTED_POINTS) },
		{ "trail size", [](PM *m) { m->set_trail_size_modifier(a_curve_texture()); }, 1u << 24 },
		{ "trail colour", [](PM *m) { m->set_trail_color_modifier(memnew(GradientTexture)); }, 1u << 25 },
		{ "emission colours of points", [](PM *m) {
			 // Bit 27 needs both the texture and a shape that emits from points; the next case
			 // sets the same texture on a box and gets the shape bits alone.
			 m->set_emission_shape(PM::EMISSION_SHAPE_POINTS);
			 m->set_emission_color_texture(a_texture()); },
				shape_bits(PM::EMISSION_SHAPE_POINTS) | 1u << 27 },
		{ "emission colours of a box count for nothing", [](PM *m) {
			 m->set_emission_shape(PM::EMISSION_SHAPE_BOX);
			 m->set_emission_color_texture(a_texture()); },
				shape_bits(PM::EMISSION_SHAPE_BOX) },
		{ "point and normal textures are uniforms only", [](PM *m) {
			 // These two never enter the key, because the shape alone decides whether the shader
			 // declares them.
			 m->set_emission_point_texture(a_texture());
			 m->set_emission_normal_texture(a_texture()); },
				0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Ref<PM> m = memnew(PM);
		EXPECT_EQ(m->get_current_key(), 1u << 26); // only the invalid marker before the first update
		c.change(m.ptr());
		// The settings key follows a setter at once, while the current key changes only in the
		// flush. The gap between the two is what marks a shader as out of date.
		EXPECT_EQ(m->get_settings_key(), c.key);
		PM::flush_changes();
		EXPECT_EQ(m->get_current_key(), c.key);
		// The shader the server holds for this material must be the text generated from the key
		// alone, or materials with equal keys could not share it.
		EXPECT_EQ(PM::generate_code(c.key), driver->param_storage.shader_get_code(driver->param_storage.material_get_shader(m->get_rid())));
	}
}

TEST_F(ParticlesMaterialTest, EqualSettingsShareOneShaderThroughTheDirtyList) {
	Ref<PM> a = memnew(PM);
	Ref<PM> b = memnew(PM);
	// Construction alone queues a material; its shader is made in the flush, so the cache has no
	// entry for key 0 until then.
	EXPECT_TRUE(a->is_queued_for_update());
	EXPECT_EQ(PM::get_cached_shader(0), nullptr);
	PM::flush_changes();
	const PM::ShaderData *shared = PM::get_cached_shader(0);
	ASSERT_TRUE(shared);
	// Both materials have key 0, so one entry counts two users, and the server must see the same
	// shader on each.
	EXPECT_EQ(shared->users, 2);
	EXPECT_EQ(driver->param_storage.material_get_shader(b->get_rid()), shared->shader);

	// Numbers never touch the shader; a shape change and back costs nothing.
	calls();
	a->set_spread(10);
	a->set_param(PM::PARAM_DAMPING, 3);
	a->set_gravity(Vector3(1, 2, 3));
	a->set_trail_divisor(4);
	EXPECT_FALSE(a->is_queued_for_update());
	// Each of these setters may queue the material, and setting the old value again does not take
	// it off the list. The flush then finds the key back at 0, equal to the current one, and
	// leaves the shader and its user count alone.
	a->set_flag(PM::FLAG_ROTATE_Y, true);
	a->set_emission_shape(PM::EMISSION_SHAPE_SPHERE);
	a->set_flag(PM::FLAG_ROTATE_Y, false);
	a->set_emission_shape(PM::EMISSION_SHAPE_POINT);
	EXPECT_TRUE(a->is_queued_for_update());
	PM::flush_changes();
	EXPECT_EQ(calls().size(), 0);
	EXPECT_EQ(PM::get_cached_shader(0)->users, 2);

	// Only this material moves from key 0 to key 1 << 19, so the old entry must survive with one
	// user while a new one starts with one.
	a->set_flag(PM::FLAG_DISABLE_Z, true);
	PM::flush_changes();
	EXPECT_EQ(PM::get_cached_shader(0)->users, 1);
	EXPECT_EQ(PM::get_cached_shader(1u << 19)->users, 1);
	b->set_flag(PM::FLAG_DISABLE_Z, true);
	// Reading the calls here discards those made so far, so the count below covers the flush
	// alone.
	calls();
	// The second material joins the entry its twin already made, so no shader is created. It was
	// the last user of key 0, so the single call is the release of that shader.
	PM::flush_changes();
	EXPECT_EQ(calls().size(), 1); // the key-0 shader freed
	EXPECT_EQ(PM::get_cached_shader(0), nullptr);
	EXPECT_EQ(PM::get_cached_shader(1u << 19)->users, 2);
	// Destroying a material gives up its share without waiting for a flush: users go from 2 to 1
	// to 0, and the last one takes the entry with it.
	a.unref();
	b.unref();
	EXPECT_EQ(PM::get_cached_shader(1u << 19), nullptr);

	// This material dies while still queued. It has to leave the dirty list on the way out, since
	// the flush below would otherwise walk into freed memory.
	Ref<PM> early = memnew(PM);
	early.unref();
	PM::flush_changes();
}

TEST_F(ParticlesMaterialTest, DefaultsAndSettersReachTheServer) {
	Ref<PM> m = memnew(PM);
	const RID rid = m->get_rid();
	// Reads the value back from the server's storage rather than from the material, so a setter
	// that only stores its value locally fails.
	auto param = [&](const char *p_name) { return driver->param_storage.material_get_param(rid, p_name); };
	struct Case {
		const char *uniform;
		Variant value;
	};
	const Case defaults[] = {
		{ "direction", Vector3(1, 0, 0) },
		{ "spread", 45.0 },
		{ "flatness", 0.0 },
		{ "initial_linear_velocity", 0.0 },
		{ "initial_angle", 0.0 },
		{ "scale", 1.0 },
		{ "anim_offset", 0.0 },
		{ "scale_random", 0.0 },
		{ "tangent_accel_random", 0.0 },
		{ "emission_sphere_radius", 1.0 },
		{ "emission_box_extents", Vector3(1, 1, 1) },
		{ "trail_divisor", 1 },
		{ "gravity", Vector3(0, -9.8, 0) },
		{ "lifetime_randomness", 0.0 },
		{ "emission_texture_point_count", 1 },
		{ "color_value", Color(1, 1, 1, 1) },
	};
	for (const Case &c : defaults) {
		SCOPED_TRACE(c.uniform);
		// The type is compared as well as the value, so that the integer 1 of trail_divisor cannot
		// go out as a real.
		EXPECT_EQ(param(c.uniform).get_type(), c.value.get_type());
		EXPECT_EQ(param(c.uniform), c.value);
	}
	EXPECT_EQ(m->get_param(PM::PARAM_SCALE), 1.0f);
	EXPECT_EQ(m->get_color(), Color(1, 1, 1, 1));

	// Every parameter under its own names; the linear velocity curve goes
	// under the name the shader declares.
	const char *const names[PM::PARAM_MAX][3] = {
		{ "initial_linear_velocity", "initial_linear_velocity_random", "linear_velocity_texture" },
		{ "angular_velocity", "angular_velocity_random", "angular_velocity_texture" },
		{ "orbit_velocity", "orbit_velocity_random", "orbit_velocity_texture" },
		{ "linear_accel", "linear_accel_random", "linear_accel_texture" },
		{ "radial_accel", "radial_accel_random", "radial_accel_texture" },
		{ "tangent_accel", "tangent_accel_random", "tangent_accel_texture" },
		{ "damping", "damping_random", "damping_texture" },
		{ "initial_angle", "initial_angle_random", "angle_texture" },
		{ "scale", "scale_random", "scale_texture" },
		{ "hue_variation", "hue_variation_random", "hue_variation_texture" },
		{ "anim_speed", "anim_speed_random", "anim_speed_texture" },
		{ "anim_offset", "anim_offset_random", "anim_offset_texture" },
	};
	// The value differs for each parameter (PARAM_SCALE, number 8, gets 10), so one sent under a
	// neighbour's uniform name shows up. The numbers used are exact in a float, which allows plain
	// equality.
	for (int i = 0; i < PM::PARAM_MAX; i++) {
		SCOPED_TRACE(names[i][0]);
		m->set_param(PM::Parameter(i), 2.0f + i);
		m->set_param_randomness(PM::Parameter(i), 0.5f);
		// A new texture for each parameter makes the comparisons below a test of identity, not
		// just of type.
		const Ref<Texture> tex = a_texture();
		m->set_param_texture(PM::Parameter(i), tex);
		EXPECT_EQ(float(param(names[i][0])), 2.0f + i);
		EXPECT_EQ(float(param(names[i][1])), 0.5f);
		EXPECT_EQ(Ref<Texture>(param(names[i][2])), tex); // sent as the resource itself
		EXPECT_EQ(m->get_param_texture(PM::Parameter(i)), tex);
	}

	// The getter returns the zero that was set, but the server gets a tiny downward vector in its
	// place, so the gravity uniform keeps a direction.
	m->set_gravity(Vector3());
	EXPECT_EQ(m->get_gravity(), Vector3());
	EXPECT_EQ(Vector3(param("gravity")), Vector3(0, -0.000001, 0));
	m->set_trail_divisor(0); // editors stop at 1; code does not
	EXPECT_EQ(int(param("trail_divisor")), 0);
	// With a ramp the generated shader reads the ramp instead of color_value, yet the plain colour
	// must still be sent when it is set.
	m->set_color_ramp(a_texture());
	m->set_color(Color(1, 0, 0));
	EXPECT_EQ(Color(param("color_value")), Color(1, 0, 0));

	errors.clear();
	// Seven calls with a bad index follow, counting the shape below, and each must report once.
	// Getters fall back to 0, null or false, and setters leave the state alone.
	m->set_param(PM::PARAM_MAX, 1.0);
	EXPECT_EQ(m->get_param(PM::PARAM_MAX), 0.0f);
	EXPECT_EQ(m->get_param_randomness(PM::Parameter(-1)), 0.0f);
	EXPECT_TRUE(m->get_param_texture(PM::PARAM_MAX).is_null());
	m->set_flag(PM::FLAG_MAX, true);
	EXPECT_FALSE(m->get_flag(PM::FLAG_MAX));
	// The textures and ramp set above left the material queued. Emptying the list first lets the
	// last check show that a refused shape does not queue it again.
	PM::flush_changes();
	m->set_emission_shape(PM::EMISSION_SHAPE_MAX);
	EXPECT_EQ(errors.count(), 7u);
	EXPECT_EQ(m->get_emission_shape(), PM::EMISSION_SHAPE_POINT);
	EXPECT_FALSE(m->is_queued_for_update());
}

TEST_F(ParticlesMaterialTest, CurveTexturesGetTheRangeOfTheirParameter) {
	// When adjusted is false the setter must leave the texture without a curve, and min and max
	// are not looked at.
	struct Case {
		PM::Parameter param;
		bool adjusted;
		float min, max;
	};
	const Case cases[] = {
		{ PM::PARAM_INITIAL_LINEAR_VELOCITY, false, 0, 0 },
		{ PM::PARAM_ANGULAR_VELOCITY, true, -360, 360 },
		{ PM::PARAM_ORBIT_VELOCITY, true, -500, 500 },
		{ PM::PARAM_TANGENTIAL_ACCEL, true, -200, 200 },
		{ PM::PARAM_DAMPING, true, 0, 100 },
		{ PM::PARAM_SCALE, true, 0, 1 },
		{ PM::PARAM_HUE_VARIATION, true, -1, 1 },
		{ PM::PARAM_ANIM_SPEED, true, 0, 200 },
		{ PM::PARAM_ANIM_OFFSET, false, 0, 0 },
	};
	Ref<PM> m = memnew(PM);
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.param));
		// Each case needs its own texture, because a curve made for one parameter would keep that
		// range when given to the next.
		Ref<CurveTexture> tex = a_curve_texture();
		m->set_param_texture(c.param, tex);
		ASSERT_EQ(tex->get_curve().is_valid(), c.adjusted);
		if (c.adjusted) {
			EXPECT_EQ(tex->get_curve()->get_min_value(), c.min);
			EXPECT_EQ(tex->get_curve()->get_max_value(), c.max);
			EXPECT_EQ(tex->get_curve()->get_point_count(), 2);
			// The default curve has the value 1 halfway in every range listed: for damping, with 0
			// to 100, that is 1 and not 50.
			EXPECT_EQ(tex->get_curve()->interpolate(0.5), 1.0f);
		}
	}
	// A curve already there keeps its range.
	Ref<CurveTexture> shaped = a_curve_texture();
	// The curve exists before the texture is assigned, so the range 0 to 1 that PARAM_SCALE gives
	// to an empty texture must not replace it.
	shaped->ensure_default_setup(-5, 5);
	m->set_param_texture(PM::PARAM_SCALE, shaped);
	EXPECT_EQ(shaped->get_curve()->get_min_value(), -5.0f);
	Ref<CurveTexture> trail = a_curve_texture();
	m->set_trail_size_modifier(trail);
	ASSERT_TRUE(trail->get_curve().is_valid());
	EXPECT_EQ(trail->get_curve()->get_min_value(), 0.0f);
	EXPECT_EQ(trail->get_curve()->get_max_value(), 1.0f);
	// A null texture clears the slot, so the setter must not try to set up a curve on it.
	m->set_trail_size_modifier(Ref<CurveTexture>());
	EXPECT_TRUE(m->get_trail_size_modifier().is_null());
}

TEST_F(ParticlesMaterialTest, GeneratedTextFollowsTheFragmentTable) {
	Error err = OK;
	const Vector<uint8_t> golden = FileAccess::get_file_as_array(String(QV_TEXT_GOLDEN) + "/particles_default.shader", &err);
	ASSERT_EQ(err, OK);
	String expected;
	// The file's bytes carry no terminating zero, so the length has to be passed along.
	expected.parse_utf8(reinterpret_cast<const char *>(golden.ptr()), golden.size());
	EXPECT_EQ(PM::generate_code(0), expected);

	// Fragments are matched with their tabs and line breaks, so they fix the layout too. The
	// absent list shows that a setting replaces code instead of adding to it.
	struct Case {
		const char *what;
		uint32_t key;
		std::vector<const char *> present;
		std::vector<const char *> absent;
	};
	const uint32_t z_off = 1u << 19;
	// The first two cases differ only in the bit that disables z: with it, the rotate y bit has no
	// effect and orbiting appears; without it, the rotation is there and orbiting is gone.
	const Case cases[] = {
		{ "2D orbits and turns in its plane", z_off | (1u << 18),
				{ "\t\tfloat orbit_amount = (orbit_velocity + tex_orbit_velocity)", "\t\tforce += length(diff.yx) > 0.0", "\tTRANSFORM[2] = vec4(0.0, 0.0, 1.0, 0.0);\n", "\tVELOCITY.z = 0.0;\n\tTRANSFORM[3].z = 0.0;\n" },
				{ "angle2_rad", "crossDiff", "TRANSFORM = TRANSFORM * mat4" } },
		{ "3D with rotate y", 1u << 18, { "\tTRANSFORM = TRANSFORM * mat4(vec4(cos(CUSTOM.x), 0.0, -sin(CUSTOM.x), 0.0)" }, { "orbit_amount" } },
		{ "directed points in 2D", z_off | shape_bits(PM::EMISSION_SHAPE_DIRECTED_POINTS),
				{ "uniform sampler2D emission_texture_normal : hint_black;\nuniform sampler2D emission_texture_points : hint_black;\n",
						"\t\tmat2 rotm;\t\trotm[0] = texelFetch(emission_texture_normal, emission_tex_ofs, 0).xy;\n" },
				{ "vec3 normal" } },
		{ "directed points in 3D", shape_bits(PM::EMISSION_SHAPE_DIRECTED_POINTS), { "\t\tVELOCITY = mat3(tangent, bitangent, normal) * VELOCITY;\n" }, { "rotm" } },
		{ "emission colours", shape_bits(PM::EMISSION_SHAPE_POINTS) | (1u << 27),
				{ "uniform sampler2D emission_texture_color : hint_white;\n", "\tCOLOR *= texelFetch(emission_texture_color, emission_tex_ofs, 0);\n" }, {} },
		{ "sphere", shape_bits(PM::EMISSION_SHAPE_SPHERE), { "uniform float emission_sphere_radius;\n", "\t\tfloat radius = emission_sphere_radius * sqrt(1.0 - s * s);\n" }, { "emission_box_extents" } },
		{ "ramp and trails", (1u << 16) | (1u << 24) | (1u << 25),
				{ "\tCOLOR = hue_rot_mat * textureLod(color_ramp, vec2(CUSTOM.y, 0.0), 0.0);\n", "uniform sampler2D trail_size_modifier;\nuniform sampler2D trail_color_modifier;\n",
						"\t\tbase_scale *= textureLod(trail_size_modifier," },
				{ "\tCOLOR = hue_rot_mat * color_value;\n" } },
		{ "linear velocity curve overrides the speed", 1u, { "\t\tVELOCITY = normalize(VELOCITY) * tex_linear_velocity;\n", "uniform sampler2D linear_velocity_texture;\n" }, {} },
		{ "the end of life runs on", 0, { "\tif (CUSTOM.y > CUSTOM.w) {\t\tACTIVE = false;\n\t}\n}\n\n" }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const String code = PM::generate_code(c.key);
		for (const char *text : c.present) {
			EXPECT_NE(code.find(text), -1) << text << "\n---\n" << code.utf8().get_data();
		}
		for (const char *text : c.absent) {
			EXPECT_EQ(code.find(text), -1) << text;
		}
	}
}

TEST_F(ParticlesMaterialTest, EveryVariantCompilesWithOurShadingLanguage) {
	// Each parameter texture alone and all together, every flag combination
	// with every shape, and the ramp, trails and emission colours on top.
	std::vector<uint32_t> keys;
	for (int i = 0; i < PM::PARAM_MAX; i++) {
		keys.push_back(1u << i);
	}
	// (1 << 12) - 1 is 4095, the twelve curve bits 0 to 11 together. The last entry adds the ramp
	// and both trail bits.
	const uint32_t extras[] = { 0, (1u << 12) - 1, ((1u << 12) - 1) | (1u << 16) | (1u << 24) | (1u << 25) };
	for (uint32_t extra : extras) {
		// Three flag bits give 8 combinations, so with 3 extras and 5 shapes the loops add 120
		// keys to the 12 above. As an example, flags = 5 sets bits 17 and 19: align y with z
		// disabled.
		for (uint32_t flags = 0; flags < 8; flags++) {
			for (int shape = 0; shape < PM::EMISSION_SHAPE_MAX; shape++) {
				// A material sets bit 27 only for these two shapes, so the keys built here keep to
				// combinations that settings can produce.
				const bool points = shape == PM::EMISSION_SHAPE_POINTS || shape == PM::EMISSION_SHAPE_DIRECTED_POINTS;
				keys.push_back(extra | flags << 17 | shape_bits(PM::EmissionShape(shape)) | (points ? 1u << 27 : 0));
			}
		}
	}
	// The check bites: a particles shader cannot write a spatial output.
	EXPECT_NE(compile_with_shading_language(PM::generate_code(0).replace("\tCOLOR = hue_rot_mat", "\tALBEDO = hue_rot_mat"), RedoruRezize::SHADER_PARTICLES, nullptr), OK);
	for (uint32_t key : keys) {
		const String code = PM::generate_code(key);
		String error;
		EXPECT_EQ(compile_with_shading_language(code, RedoruRezize::SHADER_PARTICLES, &error), OK) << "key " << key << ": " << error.utf8().get_data() << "\n"
																								<< code.utf8().get_data();
	}
}

TEST_F(ParticlesMaterialTest, PropertiesAndScriptInterface) {
	Ref<PM> m = memnew(PM);
	// Looks the property up in this material's own list at the time of the call, so the same
	// helper sees the effect of later setters. A usage of 0 means hidden.
	auto usage = [&](const char *p_name) { return listed_usage(m.ptr(), p_name); };
	struct Visibility {
		const char *name;
		int usage;
	};
	const Visibility point_shape[] = {
		{ "color", PROPERTY_USAGE_DEFAULT },
		{ "emission_sphere_radius", 0 },
		{ "emission_box_extents", 0 },
		{ "emission_point_texture", 0 },
		{ "emission_normal_texture", 0 },
		{ "emission_point_count", 0 },
		{ "orbit_velocity", 0 },
		{ "orbit_velocity_curve", 0 },
		{ "next_pass", PROPERTY_USAGE_DEFAULT }, // listed and saved, though the shader never draws it
		{ "scale", PROPERTY_USAGE_DEFAULT },
	};
	for (const Visibility &v : point_shape) {
		EXPECT_EQ(usage(v.name), v.usage) << v.name;
	}
	// Each of the three changes turns one group of properties around: the shape shows the point
	// textures and count, disabling z shows the orbit settings, and the ramp hides the plain
	// colour.
	m->set_emission_shape(PM::EMISSION_SHAPE_DIRECTED_POINTS);
	m->set_flag(PM::FLAG_DISABLE_Z, true);
	m->set_color_ramp(memnew(GradientTexture));
	const Visibility directed[] = {
		{ "color", 0 },
		{ "emission_point_texture", PROPERTY_USAGE_DEFAULT },
		{ "emission_normal_texture", PROPERTY_USAGE_DEFAULT },
		{ "emission_color_texture", PROPERTY_USAGE_DEFAULT },
		{ "emission_point_count", PROPERTY_USAGE_DEFAULT },
		{ "orbit_velocity_random", PROPERTY_USAGE_DEFAULT },
	};
	for (const Visibility &v : directed) {
		EXPECT_EQ(usage(v.name), v.usage) << v.name;
	}

	List<PropertyInfo> props;
	// The last argument leaves out inherited properties, so the counts below cover this class
	// alone.
	ClassDB::get_property_list("ParticlesMaterial", &props, true);
	int groups = 0;
	int properties = 0;
	// Group headings sit in the same list as the properties and are told apart by their usage. The
	// conditional yields one of the two counters itself, and the increment applies to that one.
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		(E->get().usage == PROPERTY_USAGE_GROUP ? groups : properties)++;
	}
	EXPECT_EQ(groups, 18);
	EXPECT_EQ(properties, 55);
	EXPECT_EQ(props.front()->get().name, String("Time"));
	EXPECT_EQ(props.front()->get().hint_string, String());
	EXPECT_EQ(props.back()->get().name, String("anim_offset_curve"));

	// Indexed properties reach the parameter arrays.
	m->set("angle", 90);
	// The integer given to the property arrives as a float in the slot of PARAM_ANGLE, which ties
	// the property's name to its index.
	EXPECT_EQ(m->get_param(PM::PARAM_ANGLE), 90.0f);
	m->set("initial_velocity_random", 0.25);
	EXPECT_EQ(m->get_param_randomness(PM::PARAM_INITIAL_LINEAR_VELOCITY), 0.25f);
	m->set("flag_align_y", true);
	EXPECT_TRUE(m->get_flag(PM::FLAG_ALIGN_Y_TO_VELOCITY));
	m->set("scale", 5000); // beyond the hint: stored as given
	EXPECT_EQ(float(m->get("scale")), 5000.0f);
	Ref<CurveTexture> curve = a_curve_texture();
	m->set("hue_variation_curve", curve);
	EXPECT_EQ(m->get_param_texture(PM::PARAM_HUE_VARIATION), curve);
	// The property goes through the same setter as a direct call, so the empty curve texture gets
	// the hue range of -1 to 1.
	EXPECT_EQ(curve->get_curve()->get_min_value(), -1.0f);
	EXPECT_EQ(m->get("initial_velocity_curve").get_type(), Variant::NIL); // no such property
	EXPECT_EQ(m->get_shader_mode(), Shader::MODE_PARTICLES);

	List<MethodInfo> methods;
	ClassDB::get_method_list("ParticlesMaterial", &methods, true);
	EXPECT_EQ(methods.size(), 42);
	List<String> constants;
	ClassDB::get_integer_constant_list("ParticlesMaterial", &constants, true);
	// Each enum is bound together with its MAX: 13 for the parameters, 4 for the flags and 6 for
	// the shapes make 23. A new value in one of them changes this count.
	EXPECT_EQ(constants.size(), 23);
	EXPECT_EQ(ClassDB::get_integer_constant("ParticlesMaterial", "EMISSION_SHAPE_MAX"), 5);
	EXPECT_EQ(ClassDB::get_integer_constant("ParticlesMaterial", "PARAM_ANIM_OFFSET"), 11);
}

} // namespace

} // namespace QV_TEST_UNIT
