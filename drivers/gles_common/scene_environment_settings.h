/*
 * Copies grouped environment settings from call arguments straight into the fields of a record
 * passed by reference. The functions are static and share no state, so they can be called in any
 * order, and a call replaces its whole group while leaving the other groups as they were. Nothing
 * is checked, clamped or converted on purpose here, so the record holds just what the caller
 * passed.
 */
#ifndef QV_SCENE_ENVIRONMENT_SETTINGS_H
#define QV_SCENE_ENVIRONMENT_SETTINGS_H

// How both GL drivers' 3D renderers store the scene server's grouped
// environment settings: each driver's Environment record names these
// fields alike, so one set of stores serves both.

#include "core/math/color.h"
#include "core/templates/rid.h"
#include "servers/redoru_rezize.h"

// E is bound at compile time: a record that lacks a field, or whose field cannot take the
// argument's type, fails to build once the function that stores it is used.
template <class E>
struct SceneEnvironmentSettings {
	static void ambient_light(E &e, const Color &p_color, float p_energy, float p_sky_contribution) {
		e.ambient_color = p_color;
		e.ambient_energy = p_energy;
		e.ambient_sky_contribution = p_sky_contribution;
	}
	// Near and far blur have separate fields, so both can be on at once with different distances
	// and quality.
	static void dof_blur_near(E &e, bool p_enable, float p_distance, float p_transition, float p_amount, RedoruRezize::EnvironmentDOFBlurQuality p_quality) {
		e.dof_blur_near_enabled = p_enable;
		e.dof_blur_near_distance = p_distance;
		e.dof_blur_near_transition = p_transition;
		e.dof_blur_near_amount = p_amount;
		e.dof_blur_near_quality = p_quality;
	}
	static void dof_blur_far(E &e, bool p_enable, float p_distance, float p_transition, float p_amount, RedoruRezize::EnvironmentDOFBlurQuality p_quality) {
		e.dof_blur_far_enabled = p_enable;
		e.dof_blur_far_distance = p_distance;
		e.dof_blur_far_transition = p_transition;
		e.dof_blur_far_amount = p_amount;
		e.dof_blur_far_quality = p_quality;
	}
	// The level flags are stored as one integer, and p_bloom_threshold lands in glow_bloom.
	static void glow(E &e, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, RedoruRezize::EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale) {
		e.glow_enabled = p_enable;
		e.glow_levels = p_level_flags;
		e.glow_intensity = p_intensity;
		e.glow_strength = p_strength;
		e.glow_bloom = p_bloom_threshold;
		e.glow_blend_mode = p_blend_mode;
		e.glow_hdr_bleed_threshold = p_hdr_bleed_threshold;
		e.glow_hdr_bleed_scale = p_hdr_bleed_scale;
		e.glow_hdr_luminance_cap = p_hdr_luminance_cap;
		e.glow_bicubic_upscale = p_bicubic_upscale;
	}
	// The values are stored even when p_enable is false, as in the other groups with a flag, so a
	// reader has to test the flag first.
	static void adjustment(E &e, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_ramp) {
		e.adjustments_enabled = p_enable;
		e.adjustments_brightness = p_brightness;
		e.adjustments_contrast = p_contrast;
		e.adjustments_saturation = p_saturation;
		e.color_correction = p_ramp;
	}
	static void fog(E &e, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) {
		e.fog_enabled = p_enable;
		e.fog_color = p_color;
		e.fog_sun_color = p_sun_color;
		e.fog_sun_amount = p_sun_amount;
	}
	// Depth fog has its own flag and transmission a second one; neither store touches fog_enabled.
	static void fog_depth(E &e, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit, float p_transmit_curve) {
		e.fog_depth_enabled = p_enable;
		e.fog_depth_begin = p_depth_begin;
		e.fog_depth_end = p_depth_end;
		e.fog_depth_curve = p_depth_curve;
		e.fog_transmit_enabled = p_transmit;
		e.fog_transmit_curve = p_transmit_curve;
	}
	static void fog_height(E &e, bool p_enable, float p_min_height, float p_max_height, float p_height_curve) {
		e.fog_height_enabled = p_enable;
		e.fog_height_min = p_min_height;
		e.fog_height_max = p_max_height;
		e.fog_height_curve = p_height_curve;
	}
};

#endif // QV_SCENE_ENVIRONMENT_SETTINGS_H
