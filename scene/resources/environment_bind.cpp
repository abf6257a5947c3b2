// The script and file face of Environment: its bound methods, its property
// list (the keys of its stored form), its constants, and the rule that
// hides from the editor the settings that do nothing in the current mode.

#include "core/object/class_db.h"
#include "scene/resources/bind_rows.h"
#include "scene/resources/environment.h"
#include "servers/redoru_rezize.h"

namespace {

// Stored and sent, but kept out of the editor's list (bit 20 marks a
// property hidden by the environment's own rule).
const uint32_t ENV_USAGE_HIDDEN = PROPERTY_USAGE_NOEDITOR | (1u << 20);

// Sky settings matter only with a sky background, the colour only with a
// colour one, the canvas layer only when the canvas shows.
bool _env_hidden_by_background(const String &p_name, Environment::BGMode p_bg) {
	// The ambient sky contribution is listed here too, since it follows the sky in spite of its
	// different prefix. The names have to match the property names exactly: a renamed property
	// would simply stop being hidden.
	static const char *const sky_names[] = { "background_sky", "background_sky_custom_fov", "background_sky_orientation", "background_sky_rotation",
		"background_sky_rotation_degrees", "ambient_light_sky_contribution" };
	for (const char *name : sky_names) {
		if (p_name == name) {
			// Both modes that draw a sky keep these settings visible. In BG_CANVAS, for instance,
			// both comparisons are true, so background_sky is hidden; in BG_COLOR_SKY the second
			// one is false and it stays.
			return p_bg != Environment::BG_SKY && p_bg != Environment::BG_COLOR_SKY;
		}
	}
	if (p_name == "background_color") {
		// BG_COLOR_SKY appears in this test and in the sky test, so that mode shows the colour and
		// the sky settings together.
		return p_bg != Environment::BG_COLOR && p_bg != Environment::BG_COLOR_SKY;
	}
	if (p_name == "background_canvas_max_layer") {
		// The tests ask for the modes that use a setting, so a mode number outside the enum, which
		// the setter accepts, hides the sky, colour and canvas settings alike.
		return p_bg != Environment::BG_CANVAS;
	}
	// Any other name is left visible by this rule, among them background_mode, which must stay
	// reachable to change the mode, and background_energy. The camera feed is handled by the
	// caller.
	return false;
}

// Each feature's settings show only while its "<prefix>enabled" is on.
const char *const env_feature_prefixes[] = { "fog_", "auto_exposure_", "ss_reflections_", "ssao_", "dof_blur_far_", "dof_blur_near_", "glow_", "adjustment_" };
// The features the low-end renderer does not draw.
const char *const env_high_end_prefixes[] = { "auto_exposure_", "tonemap_", "ss_reflections_", "ssao_" };

} // namespace

// Applies its rules in order to one property at a time: the background mode, the camera feed, the
// feature switches and then the low-end renderer. A property that no rule matches keeps the usage
// it was bound with. The rules depend on the current settings, so the same property can be visible
// in one environment and hidden in another.
void Environment::_validate_property(PropertyInfo &p_property) const {
	const String &name = p_property.name;
	// There is no return here, and none is needed: the names this rule can hide begin with
	// background_ or ambient_light_, which none of the prefixes below match.
	if (_env_hidden_by_background(name, bg_mode)) {
		p_property.usage = ENV_USAGE_HIDDEN;
	}
	// Handled apart from the other background settings because it gets the plain NOEDITOR usage,
	// without the extra bit 20 that ENV_USAGE_HIDDEN adds.
	if (name == "background_camera_feed_id" && bg_mode != BG_CAMERA_FEED) {
		p_property.usage = PROPERTY_USAGE_NOEDITOR;
	}
	for (const char *prefix : env_feature_prefixes) {
		// The switch's name is built from the prefix, so every entry in the prefix list needs a
		// bound property called exactly that, such as ssao_enabled for ssao_.
		const String enabled = String(prefix) + "enabled";
		// The switch itself is exempt; otherwise a feature that is off could not be turned on from
		// the editor. The prefix is tested first, so the switch is read just for properties of
		// that feature. With SSAO off, ssao_radius matches ssao_, is not ssao_enabled, finds the
		// switch false and is hidden, while ssao_enabled stays.
		if (name.begins_with(prefix) && name != enabled && get(enabled).is_zero()) {
			// Nested switches follow the outer one: with fog_enabled off, fog_depth_enabled is
			// hidden as well. With fog on, fog_depth_begin stays visible even if depth fog is off,
			// because fog_depth_ is not a prefix in the list.
			p_property.usage = ENV_USAGE_HIDDEN;
			// The property is already hidden, and the low-end rule below could set no other usage.
			return;
		}
	}
	// Asked of the server on each call, so the answer follows the renderer in use and is not
	// stored with the environment.
	if (RedoruRezize::get_singleton()->is_low_end()) {
		for (const char *prefix : env_high_end_prefixes) {
			// No exemption for the switch here, unlike the loop above: on the low-end renderer
			// ssao_enabled itself is hidden, along with tonemap_mode and the rest of the tone
			// mapping settings. Glow, fog, blur and adjustment settings are not affected by this
			// rule.
			if (name.begins_with(prefix)) {
				p_property.usage = ENV_USAGE_HIDDEN;
				return;
			}
		}
	}
}

// Registers the methods first, then the properties and last the constants. The property rows refer
// to their accessors by the method names given here, as strings, so a spelling mistake in a row is
// not caught by the compiler.
void Environment::_bind_methods() {
// The # operator turns the argument into text, so the bound name is always the C++ name:
// QV_BIND(set_sky) binds "set_sky" to &Environment::set_sky. Renaming a method therefore also
// renames it for scripts, and its property row has to follow.
#define QV_BIND(m_name) ClassDB::bind_method(#m_name, &Environment::m_name)
	QV_BIND(set_background);
	QV_BIND(get_background);
	QV_BIND(set_sky);
	QV_BIND(get_sky);
	QV_BIND(set_sky_custom_fov);
	QV_BIND(get_sky_custom_fov);
	QV_BIND(set_sky_orientation);
	QV_BIND(get_sky_orientation);
	// The radian and degree accessors are bound alongside the basis pair, and all three pairs work
	// on the same stored orientation.
	QV_BIND(set_sky_rotation);
	QV_BIND(get_sky_rotation);
	QV_BIND(set_sky_rotation_degrees);
	QV_BIND(get_sky_rotation_degrees);
	// The methods say bg where the properties say background: this pair serves background_color,
	// and the next one background_energy.
	QV_BIND(set_bg_color);
	QV_BIND(get_bg_color);
	QV_BIND(set_bg_energy);
	QV_BIND(get_bg_energy);
	QV_BIND(set_canvas_max_layer);
	QV_BIND(get_canvas_max_layer);
	QV_BIND(set_camera_feed_id);
	QV_BIND(get_camera_feed_id);
	QV_BIND(set_ambient_light_color);
	QV_BIND(get_ambient_light_color);
	QV_BIND(set_ambient_light_energy);
	QV_BIND(get_ambient_light_energy);
	QV_BIND(set_ambient_light_sky_contribution);
	QV_BIND(get_ambient_light_sky_contribution);
	QV_BIND(set_fog_enabled);
	QV_BIND(is_fog_enabled);
	QV_BIND(set_fog_color);
	QV_BIND(get_fog_color);
	QV_BIND(set_fog_sun_color);
	QV_BIND(get_fog_sun_color);
	QV_BIND(set_fog_sun_amount);
	QV_BIND(get_fog_sun_amount);
	// Depth, transmittance and height each have an enabled pair of their own, apart from the one
	// for fog as a whole.
	QV_BIND(set_fog_depth_enabled);
	QV_BIND(is_fog_depth_enabled);
	QV_BIND(set_fog_depth_begin);
	QV_BIND(get_fog_depth_begin);
	QV_BIND(set_fog_depth_end);
	QV_BIND(get_fog_depth_end);
	QV_BIND(set_fog_depth_curve);
	QV_BIND(get_fog_depth_curve);
	QV_BIND(set_fog_transmit_enabled);
	QV_BIND(is_fog_transmit_enabled);
	QV_BIND(set_fog_transmit_curve);
	QV_BIND(get_fog_transmit_curve);
	QV_BIND(set_fog_height_enabled);
	QV_BIND(is_fog_height_enabled);
	QV_BIND(set_fog_height_min);
	QV_BIND(get_fog_height_min);
	QV_BIND(set_fog_height_max);
	QV_BIND(get_fog_height_max);
	QV_BIND(set_fog_height_curve);
	QV_BIND(get_fog_height_curve);
	// Serves the property tonemap_mode; the method name and the property name differ.
	QV_BIND(set_tonemapper);
	QV_BIND(get_tonemapper);
	QV_BIND(set_tonemap_exposure);
	QV_BIND(get_tonemap_exposure);
	QV_BIND(set_tonemap_white);
	QV_BIND(get_tonemap_white);
	// From here on the automatic exposure methods carry the tonemap_ prefix, but their properties
	// begin with auto_exposure_. That is why turning automatic exposure off hides its own settings
	// and leaves tonemap_exposure and tonemap_white visible.
	QV_BIND(set_tonemap_auto_exposure);
	QV_BIND(get_tonemap_auto_exposure);
	// Bound to the property auto_exposure_scale. The minimum and maximum that follow appear as
	// auto_exposure_min_luma and auto_exposure_max_luma.
	QV_BIND(set_tonemap_auto_exposure_grey);
	QV_BIND(get_tonemap_auto_exposure_grey);
	QV_BIND(set_tonemap_auto_exposure_min);
	QV_BIND(get_tonemap_auto_exposure_min);
	QV_BIND(set_tonemap_auto_exposure_max);
	QV_BIND(get_tonemap_auto_exposure_max);
	QV_BIND(set_tonemap_auto_exposure_speed);
	QV_BIND(get_tonemap_auto_exposure_speed);
	// The ssr methods serve properties that begin with ss_reflections_, the prefix that
	// _validate_property tests.
	QV_BIND(set_ssr_enabled);
	QV_BIND(is_ssr_enabled);
	QV_BIND(set_ssr_max_steps);
	QV_BIND(get_ssr_max_steps);
	QV_BIND(set_ssr_fade_in);
	QV_BIND(get_ssr_fade_in);
	QV_BIND(set_ssr_fade_out);
	QV_BIND(get_ssr_fade_out);
	QV_BIND(set_ssr_depth_tolerance);
	QV_BIND(get_ssr_depth_tolerance);
	QV_BIND(set_ssr_rough);
	QV_BIND(is_ssr_rough);
	QV_BIND(set_ssao_enabled);
	QV_BIND(is_ssao_enabled);
	QV_BIND(set_ssao_radius);
	QV_BIND(get_ssao_radius);
	QV_BIND(set_ssao_intensity);
	QV_BIND(get_ssao_intensity);
	QV_BIND(set_ssao_radius2);
	QV_BIND(get_ssao_radius2);
	QV_BIND(set_ssao_intensity2);
	QV_BIND(get_ssao_intensity2);
	QV_BIND(set_ssao_bias);
	QV_BIND(get_ssao_bias);
	// Listed as ssao_light_affect, without the word direct.
	QV_BIND(set_ssao_direct_light_affect);
	QV_BIND(get_ssao_direct_light_affect);
	QV_BIND(set_ssao_ao_channel_affect);
	QV_BIND(get_ssao_ao_channel_affect);
	QV_BIND(set_ssao_color);
	QV_BIND(get_ssao_color);
	QV_BIND(set_ssao_quality);
	QV_BIND(get_ssao_quality);
	QV_BIND(set_ssao_blur);
	QV_BIND(get_ssao_blur);
	QV_BIND(set_ssao_edge_sharpness);
	QV_BIND(get_ssao_edge_sharpness);
	QV_BIND(set_dof_blur_far_enabled);
	QV_BIND(is_dof_blur_far_enabled);
	QV_BIND(set_dof_blur_far_distance);
	QV_BIND(get_dof_blur_far_distance);
	QV_BIND(set_dof_blur_far_transition);
	QV_BIND(get_dof_blur_far_transition);
	QV_BIND(set_dof_blur_far_amount);
	QV_BIND(get_dof_blur_far_amount);
	QV_BIND(set_dof_blur_far_quality);
	QV_BIND(get_dof_blur_far_quality);
	QV_BIND(set_dof_blur_near_enabled);
	QV_BIND(is_dof_blur_near_enabled);
	QV_BIND(set_dof_blur_near_distance);
	QV_BIND(get_dof_blur_near_distance);
	QV_BIND(set_dof_blur_near_transition);
	QV_BIND(get_dof_blur_near_transition);
	QV_BIND(set_dof_blur_near_amount);
	QV_BIND(get_dof_blur_near_amount);
	QV_BIND(set_dof_blur_near_quality);
	QV_BIND(get_dof_blur_near_quality);
	QV_BIND(set_glow_enabled);
	QV_BIND(is_glow_enabled);
	// Takes an index and a value, unlike the other setters bound here, which take one value. Seven
	// properties share this pair, each with a fixed index in its row.
	QV_BIND(set_glow_level);
	QV_BIND(is_glow_level_enabled);
	QV_BIND(set_glow_intensity);
	QV_BIND(get_glow_intensity);
	QV_BIND(set_glow_strength);
	QV_BIND(get_glow_strength);
	QV_BIND(set_glow_bloom);
	QV_BIND(get_glow_bloom);
	QV_BIND(set_glow_blend_mode);
	QV_BIND(get_glow_blend_mode);
	// Appears as glow_hdr_threshold, and the bleed scale below as glow_hdr_scale; the luminance
	// cap keeps its name in both places.
	QV_BIND(set_glow_hdr_bleed_threshold);
	QV_BIND(get_glow_hdr_bleed_threshold);
	QV_BIND(set_glow_hdr_luminance_cap);
	QV_BIND(get_glow_hdr_luminance_cap);
	QV_BIND(set_glow_hdr_bleed_scale);
	QV_BIND(get_glow_hdr_bleed_scale);
	QV_BIND(set_glow_bicubic_upscale);
	QV_BIND(is_glow_bicubic_upscale_enabled);
	// The property rows must use this exact name, set_adjustment_enable, although the getter and
	// the property end in enabled.
	QV_BIND(set_adjustment_enable);
	QV_BIND(is_adjustment_enabled);
	QV_BIND(set_adjustment_brightness);
	QV_BIND(get_adjustment_brightness);
	QV_BIND(set_adjustment_contrast);
	QV_BIND(get_adjustment_contrast);
	QV_BIND(set_adjustment_saturation);
	QV_BIND(get_adjustment_saturation);
	QV_BIND(set_adjustment_color_correction);
	QV_BIND(get_adjustment_color_correction);
#undef QV_BIND

	// The background rows stand in a table of their own so that the two rotation properties can be
	// added right after the orientation. A row has no column for the usage, and those two need a
	// usage other than the default. The labels of background_mode are in the order of BGMode, so
	// Canvas, the fifth label, stands for BG_CANVAS, which is 4.
	static const PropertyRow sky_rows[] = {
		{ Variant::NIL, "Background", PROPERTY_HINT_NONE, "background_", nullptr, nullptr, -1 },
		{ Variant::INT, "background_mode", PROPERTY_HINT_ENUM, "Clear Color,Custom Color,Sky,Color+Sky,Canvas,Keep,Camera Feed", "set_background", "get_background", -1 },
		{ Variant::OBJECT, "background_sky", PROPERTY_HINT_RESOURCE_TYPE, "Sky", "set_sky", "get_sky", -1 },
		{ Variant::REAL, "background_sky_custom_fov", PROPERTY_HINT_RANGE, "0,180,0.1", "set_sky_custom_fov", "get_sky_custom_fov", -1 },
		{ Variant::BASIS, "background_sky_orientation", PROPERTY_HINT_NONE, "", "set_sky_orientation", "get_sky_orientation", -1 },
	};
	// The count is worked out from the array, here 5 with the heading row, so rows can be added
	// without changing the call.
	bind_property_rows(get_class_cstr_static(), sky_rows, sizeof(sky_rows) / sizeof(sky_rows[0]));
	// Views of the orientation: neither is stored, the degrees are shown.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "background_sky_rotation", PROPERTY_HINT_NONE, "", 0), "set_sky_rotation", "get_sky_rotation");
	// Shown in degrees for editing; the setter turns the value into the basis, and that basis is
	// what background_sky_orientation stores.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "background_sky_rotation_degrees", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_sky_rotation_degrees", "get_sky_rotation_degrees");

	// A row gives the type, name, hint, hint text, setter, getter and index. NIL rows are
	// headings: a title with the prefix of the rows that follow, and no accessors. The index is -1
	// where the setter takes the value alone. The glow levels give the index to pass instead, one
	// less than the number in the name: glow_levels/3 has index 2, so it reads and writes bit 2 of
	// the mask, which is on by default. Names are keys in stored files, so changing one loses the
	// old value on loading.
	static const PropertyRow rows[] = {
		{ Variant::COLOR, "background_color", PROPERTY_HINT_NONE, "", "set_bg_color", "get_bg_color", -1 },
		{ Variant::REAL, "background_energy", PROPERTY_HINT_RANGE, "0,16,0.01", "set_bg_energy", "get_bg_energy", -1 },
		{ Variant::INT, "background_canvas_max_layer", PROPERTY_HINT_RANGE, "-1000,1000,1", "set_canvas_max_layer", "get_canvas_max_layer", -1 },
		{ Variant::INT, "background_camera_feed_id", PROPERTY_HINT_RANGE, "1,10,1", "set_camera_feed_id", "get_camera_feed_id", -1 },
		{ Variant::NIL, "Ambient Light", PROPERTY_HINT_NONE, "ambient_light_", nullptr, nullptr, -1 },
		{ Variant::COLOR, "ambient_light_color", PROPERTY_HINT_NONE, "", "set_ambient_light_color", "get_ambient_light_color", -1 },
		{ Variant::REAL, "ambient_light_energy", PROPERTY_HINT_RANGE, "0,16,0.01", "set_ambient_light_energy", "get_ambient_light_energy", -1 },
		{ Variant::REAL, "ambient_light_sky_contribution", PROPERTY_HINT_RANGE, "0,1,0.01", "set_ambient_light_sky_contribution", "get_ambient_light_sky_contribution", -1 },
		{ Variant::NIL, "Fog", PROPERTY_HINT_NONE, "fog_", nullptr, nullptr, -1 },
		{ Variant::BOOL, "fog_enabled", PROPERTY_HINT_NONE, "", "set_fog_enabled", "is_fog_enabled", -1 },
		{ Variant::COLOR, "fog_color", PROPERTY_HINT_NONE, "", "set_fog_color", "get_fog_color", -1 },
		{ Variant::COLOR, "fog_sun_color", PROPERTY_HINT_NONE, "", "set_fog_sun_color", "get_fog_sun_color", -1 },
		{ Variant::REAL, "fog_sun_amount", PROPERTY_HINT_RANGE, "0,1,0.01", "set_fog_sun_amount", "get_fog_sun_amount", -1 },
		{ Variant::BOOL, "fog_depth_enabled", PROPERTY_HINT_NONE, "", "set_fog_depth_enabled", "is_fog_depth_enabled", -1 },
		{ Variant::REAL, "fog_depth_begin", PROPERTY_HINT_RANGE, "0,4000,0.1", "set_fog_depth_begin", "get_fog_depth_begin", -1 },
		{ Variant::REAL, "fog_depth_end", PROPERTY_HINT_RANGE, "0,4000,0.1,or_greater", "set_fog_depth_end", "get_fog_depth_end", -1 },
		{ Variant::REAL, "fog_depth_curve", PROPERTY_HINT_EXP_EASING, "", "set_fog_depth_curve", "get_fog_depth_curve", -1 },
		{ Variant::BOOL, "fog_transmit_enabled", PROPERTY_HINT_NONE, "", "set_fog_transmit_enabled", "is_fog_transmit_enabled", -1 },
		{ Variant::REAL, "fog_transmit_curve", PROPERTY_HINT_EXP_EASING, "", "set_fog_transmit_curve", "get_fog_transmit_curve", -1 },
		{ Variant::BOOL, "fog_height_enabled", PROPERTY_HINT_NONE, "", "set_fog_height_enabled", "is_fog_height_enabled", -1 },
		{ Variant::REAL, "fog_height_min", PROPERTY_HINT_RANGE, "-4000,4000,0.1,or_lesser,or_greater", "set_fog_height_min", "get_fog_height_min", -1 },
		{ Variant::REAL, "fog_height_max", PROPERTY_HINT_RANGE, "-4000,4000,0.1,or_lesser,or_greater", "set_fog_height_max", "get_fog_height_max", -1 },
		{ Variant::REAL, "fog_height_curve", PROPERTY_HINT_EXP_EASING, "", "set_fog_height_curve", "get_fog_height_curve", -1 },
		{ Variant::NIL, "Tonemap", PROPERTY_HINT_NONE, "tonemap_", nullptr, nullptr, -1 },
		{ Variant::INT, "tonemap_mode", PROPERTY_HINT_ENUM, "Linear,Reinhard,Filmic,ACES", "set_tonemapper", "get_tonemapper", -1 },
		{ Variant::REAL, "tonemap_exposure", PROPERTY_HINT_RANGE, "0,16,0.01", "set_tonemap_exposure", "get_tonemap_exposure", -1 },
		{ Variant::REAL, "tonemap_white", PROPERTY_HINT_RANGE, "0,16,0.01", "set_tonemap_white", "get_tonemap_white", -1 },
		{ Variant::NIL, "Auto Exposure", PROPERTY_HINT_NONE, "auto_exposure_", nullptr, nullptr, -1 },
		{ Variant::BOOL, "auto_exposure_enabled", PROPERTY_HINT_NONE, "", "set_tonemap_auto_exposure", "get_tonemap_auto_exposure", -1 },
		{ Variant::REAL, "auto_exposure_scale", PROPERTY_HINT_RANGE, "0.01,64,0.01", "set_tonemap_auto_exposure_grey", "get_tonemap_auto_exposure_grey", -1 },
		{ Variant::REAL, "auto_exposure_min_luma", PROPERTY_HINT_RANGE, "0,16,0.01", "set_tonemap_auto_exposure_min", "get_tonemap_auto_exposure_min", -1 },
		{ Variant::REAL, "auto_exposure_max_luma", PROPERTY_HINT_RANGE, "0,16,0.01", "set_tonemap_auto_exposure_max", "get_tonemap_auto_exposure_max", -1 },
		{ Variant::REAL, "auto_exposure_speed", PROPERTY_HINT_RANGE, "0.01,64,0.01", "set_tonemap_auto_exposure_speed", "get_tonemap_auto_exposure_speed", -1 },
		{ Variant::NIL, "SS Reflections", PROPERTY_HINT_NONE, "ss_reflections_", nullptr, nullptr, -1 },
		{ Variant::BOOL, "ss_reflections_enabled", PROPERTY_HINT_NONE, "", "set_ssr_enabled", "is_ssr_enabled", -1 },
		{ Variant::INT, "ss_reflections_max_steps", PROPERTY_HINT_RANGE, "1,512,1", "set_ssr_max_steps", "get_ssr_max_steps", -1 },
		{ Variant::REAL, "ss_reflections_fade_in", PROPERTY_HINT_EXP_EASING, "", "set_ssr_fade_in", "get_ssr_fade_in", -1 },
		{ Variant::REAL, "ss_reflections_fade_out", PROPERTY_HINT_EXP_EASING, "", "set_ssr_fade_out", "get_ssr_fade_out", -1 },
		{ Variant::REAL, "ss_reflections_depth_tolerance", PROPERTY_HINT_RANGE, "0.1,128,0.1", "set_ssr_depth_tolerance", "get_ssr_depth_tolerance", -1 },
		{ Variant::BOOL, "ss_reflections_roughness", PROPERTY_HINT_NONE, "", "set_ssr_rough", "is_ssr_rough", -1 },
		{ Variant::NIL, "SSAO", PROPERTY_HINT_NONE, "ssao_", nullptr, nullptr, -1 },
		{ Variant::BOOL, "ssao_enabled", PROPERTY_HINT_NONE, "", "set_ssao_enabled", "is_ssao_enabled", -1 },
		{ Variant::REAL, "ssao_radius", PROPERTY_HINT_RANGE, "0.1,128,0.01", "set_ssao_radius", "get_ssao_radius", -1 },
		{ Variant::REAL, "ssao_intensity", PROPERTY_HINT_RANGE, "0.0,128,0.01", "set_ssao_intensity", "get_ssao_intensity", -1 },
		{ Variant::REAL, "ssao_radius2", PROPERTY_HINT_RANGE, "0.0,128,0.01", "set_ssao_radius2", "get_ssao_radius2", -1 },
		{ Variant::REAL, "ssao_intensity2", PROPERTY_HINT_RANGE, "0.0,128,0.01", "set_ssao_intensity2", "get_ssao_intensity2", -1 },
		{ Variant::REAL, "ssao_bias", PROPERTY_HINT_RANGE, "0.001,8,0.001", "set_ssao_bias", "get_ssao_bias", -1 },
		{ Variant::REAL, "ssao_light_affect", PROPERTY_HINT_RANGE, "0.00,1,0.01", "set_ssao_direct_light_affect", "get_ssao_direct_light_affect", -1 },
		{ Variant::REAL, "ssao_ao_channel_affect", PROPERTY_HINT_RANGE, "0.00,1,0.01", "set_ssao_ao_channel_affect", "get_ssao_ao_channel_affect", -1 },
		{ Variant::COLOR, "ssao_color", PROPERTY_HINT_COLOR_NO_ALPHA, "", "set_ssao_color", "get_ssao_color", -1 },
		{ Variant::INT, "ssao_quality", PROPERTY_HINT_ENUM, "Low,Medium,High", "set_ssao_quality", "get_ssao_quality", -1 },
		{ Variant::INT, "ssao_blur", PROPERTY_HINT_ENUM, "Disabled,1x1,2x2,3x3", "set_ssao_blur", "get_ssao_blur", -1 },
		{ Variant::REAL, "ssao_edge_sharpness", PROPERTY_HINT_RANGE, "0,32,0.01", "set_ssao_edge_sharpness", "get_ssao_edge_sharpness", -1 },
		{ Variant::NIL, "DOF Far Blur", PROPERTY_HINT_NONE, "dof_blur_far_", nullptr, nullptr, -1 },
		{ Variant::BOOL, "dof_blur_far_enabled", PROPERTY_HINT_NONE, "", "set_dof_blur_far_enabled", "is_dof_blur_far_enabled", -1 },
		{ Variant::REAL, "dof_blur_far_distance", PROPERTY_HINT_EXP_RANGE, "0.01,8192,0.01", "set_dof_blur_far_distance", "get_dof_blur_far_distance", -1 },
		{ Variant::REAL, "dof_blur_far_transition", PROPERTY_HINT_EXP_RANGE, "0.01,8192,0.01", "set_dof_blur_far_transition", "get_dof_blur_far_transition", -1 },
		{ Variant::REAL, "dof_blur_far_amount", PROPERTY_HINT_RANGE, "0,1,0.01", "set_dof_blur_far_amount", "get_dof_blur_far_amount", -1 },
		{ Variant::INT, "dof_blur_far_quality", PROPERTY_HINT_ENUM, "Low,Medium,High", "set_dof_blur_far_quality", "get_dof_blur_far_quality", -1 },
		{ Variant::NIL, "DOF Near Blur", PROPERTY_HINT_NONE, "dof_blur_near_", nullptr, nullptr, -1 },
		{ Variant::BOOL, "dof_blur_near_enabled", PROPERTY_HINT_NONE, "", "set_dof_blur_near_enabled", "is_dof_blur_near_enabled", -1 },
		{ Variant::REAL, "dof_blur_near_distance", PROPERTY_HINT_EXP_RANGE, "0.01,8192,0.01", "set_dof_blur_near_distance", "get_dof_blur_near_distance", -1 },
		{ Variant::REAL, "dof_blur_near_transition", PROPERTY_HINT_EXP_RANGE, "0.01,8192,0.01", "set_dof_blur_near_transition", "get_dof_blur_near_transition", -1 },
		{ Variant::REAL, "dof_blur_near_amount", PROPERTY_HINT_RANGE, "0,1,0.01", "set_dof_blur_near_amount", "get_dof_blur_near_amount", -1 },
		{ Variant::INT, "dof_blur_near_quality", PROPERTY_HINT_ENUM, "Low,Medium,High", "set_dof_blur_near_quality", "get_dof_blur_near_quality", -1 },
		{ Variant::NIL, "Glow", PROPERTY_HINT_NONE, "glow_", nullptr, nullptr, -1 },
		{ Variant::BOOL, "glow_enabled", PROPERTY_HINT_NONE, "", "set_glow_enabled", "is_glow_enabled", -1 },
		{ Variant::BOOL, "glow_levels/1", PROPERTY_HINT_NONE, "", "set_glow_level", "is_glow_level_enabled", 0 },
		{ Variant::BOOL, "glow_levels/2", PROPERTY_HINT_NONE, "", "set_glow_level", "is_glow_level_enabled", 1 },
		{ Variant::BOOL, "glow_levels/3", PROPERTY_HINT_NONE, "", "set_glow_level", "is_glow_level_enabled", 2 },
		{ Variant::BOOL, "glow_levels/4", PROPERTY_HINT_NONE, "", "set_glow_level", "is_glow_level_enabled", 3 },
		{ Variant::BOOL, "glow_levels/5", PROPERTY_HINT_NONE, "", "set_glow_level", "is_glow_level_enabled", 4 },
		{ Variant::BOOL, "glow_levels/6", PROPERTY_HINT_NONE, "", "set_glow_level", "is_glow_level_enabled", 5 },
		{ Variant::BOOL, "glow_levels/7", PROPERTY_HINT_NONE, "", "set_glow_level", "is_glow_level_enabled", 6 },
		{ Variant::REAL, "glow_intensity", PROPERTY_HINT_RANGE, "0.0,8.0,0.01", "set_glow_intensity", "get_glow_intensity", -1 },
		{ Variant::REAL, "glow_strength", PROPERTY_HINT_RANGE, "0.0,2.0,0.01", "set_glow_strength", "get_glow_strength", -1 },
		{ Variant::REAL, "glow_bloom", PROPERTY_HINT_RANGE, "0.0,1.0,0.01", "set_glow_bloom", "get_glow_bloom", -1 },
		{ Variant::INT, "glow_blend_mode", PROPERTY_HINT_ENUM, "Additive,Screen,Softlight,Replace", "set_glow_blend_mode", "get_glow_blend_mode", -1 },
		{ Variant::REAL, "glow_hdr_threshold", PROPERTY_HINT_RANGE, "0.0,4.0,0.01", "set_glow_hdr_bleed_threshold", "get_glow_hdr_bleed_threshold", -1 },
		{ Variant::REAL, "glow_hdr_luminance_cap", PROPERTY_HINT_RANGE, "0.0,256.0,0.01", "set_glow_hdr_luminance_cap", "get_glow_hdr_luminance_cap", -1 },
		{ Variant::REAL, "glow_hdr_scale", PROPERTY_HINT_RANGE, "0.0,4.0,0.01", "set_glow_hdr_bleed_scale", "get_glow_hdr_bleed_scale", -1 },
		{ Variant::BOOL, "glow_bicubic_upscale", PROPERTY_HINT_NONE, "", "set_glow_bicubic_upscale", "is_glow_bicubic_upscale_enabled", -1 },
		{ Variant::NIL, "Adjustments", PROPERTY_HINT_NONE, "adjustment_", nullptr, nullptr, -1 },
		{ Variant::BOOL, "adjustment_enabled", PROPERTY_HINT_NONE, "", "set_adjustment_enable", "is_adjustment_enabled", -1 },
		{ Variant::REAL, "adjustment_brightness", PROPERTY_HINT_RANGE, "0.01,8,0.01", "set_adjustment_brightness", "get_adjustment_brightness", -1 },
		{ Variant::REAL, "adjustment_contrast", PROPERTY_HINT_RANGE, "0.01,8,0.01", "set_adjustment_contrast", "get_adjustment_contrast", -1 },
		{ Variant::REAL, "adjustment_saturation", PROPERTY_HINT_RANGE, "0.01,8,0.01", "set_adjustment_saturation", "get_adjustment_saturation", -1 },
		{ Variant::OBJECT, "adjustment_color_correction", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_adjustment_color_correction", "get_adjustment_color_correction", -1 },
	};
	// Comes after the sky rows and the two rotation views, so the remaining background settings
	// follow them in the list.
	bind_property_rows(get_class_cstr_static(), rows, sizeof(rows) / sizeof(rows[0]));

	// BG_KEEP comes first, as files and scripts of old have it.
	static const ConstantRow constants[] = {
		{ "BG_KEEP", BG_KEEP },
		{ "BG_CLEAR_COLOR", BG_CLEAR_COLOR },
		{ "BG_COLOR", BG_COLOR },
		{ "BG_SKY", BG_SKY },
		{ "BG_COLOR_SKY", BG_COLOR_SKY },
		{ "BG_CANVAS", BG_CANVAS },
		{ "BG_CAMERA_FEED", BG_CAMERA_FEED },
		{ "BG_MAX", BG_MAX },
		{ "GLOW_BLEND_MODE_ADDITIVE", GLOW_BLEND_MODE_ADDITIVE },
		{ "GLOW_BLEND_MODE_SCREEN", GLOW_BLEND_MODE_SCREEN },
		{ "GLOW_BLEND_MODE_SOFTLIGHT", GLOW_BLEND_MODE_SOFTLIGHT },
		{ "GLOW_BLEND_MODE_REPLACE", GLOW_BLEND_MODE_REPLACE },
		{ "TONE_MAPPER_LINEAR", TONE_MAPPER_LINEAR },
		{ "TONE_MAPPER_REINHARDT", TONE_MAPPER_REINHARDT },
		{ "TONE_MAPPER_FILMIC", TONE_MAPPER_FILMIC },
		{ "TONE_MAPPER_ACES", TONE_MAPPER_ACES },
		{ "DOF_BLUR_QUALITY_LOW", DOF_BLUR_QUALITY_LOW },
		{ "DOF_BLUR_QUALITY_MEDIUM", DOF_BLUR_QUALITY_MEDIUM },
		{ "DOF_BLUR_QUALITY_HIGH", DOF_BLUR_QUALITY_HIGH },
		{ "SSAO_BLUR_DISABLED", SSAO_BLUR_DISABLED },
		{ "SSAO_BLUR_1x1", SSAO_BLUR_1x1 },
		{ "SSAO_BLUR_2x2", SSAO_BLUR_2x2 },
		{ "SSAO_BLUR_3x3", SSAO_BLUR_3x3 },
		{ "SSAO_QUALITY_LOW", SSAO_QUALITY_LOW },
		{ "SSAO_QUALITY_MEDIUM", SSAO_QUALITY_MEDIUM },
		{ "SSAO_QUALITY_HIGH", SSAO_QUALITY_HIGH },
	};
	// The position in the table does not affect a value: BG_KEEP stands first but is still bound
	// as 5, its number in BGMode. A new enum entry needs a row here before scripts can use it by
	// name.
	bind_constant_rows(get_class_cstr_static(), constants, sizeof(constants) / sizeof(constants[0]));
}
