/*
 * Declares a resource whose private fields are the full record of the settings, with a default for
 * each written beside it. Getters return those fields directly, apart from the two rotation
 * getters, which derive angles from the stored basis, and the level getter, which tests one bit.
 * Setters write a field and pass it on through a private _send_ method or a single server call.
 * The same accessors are bound by name for scripts and stored files, so their names and the
 * numbers of the enums reach beyond C++ code.
 */
#ifndef QV_ENVIRONMENT_H
#define QV_ENVIRONMENT_H

// Environment: how a 3D scene is lit and finished: its background (clear
// colour, custom colour, sky, canvas, the previous frame or a camera feed),
// ambient light, distance and height fog, tone mapping with automatic
// exposure, screen-space reflections and ambient occlusion, near and far
// depth-of-field blur, glow, and a final brightness, contrast, saturation
// and colour-correction adjustment.
//
// The resource owns one environment of the rendering server and keeps every
// setting itself, so getters never ask the server. The server takes the
// settings in groups: each setter stores its value and sends its whole
// group at once, unchanged values and out-of-range ones included (the
// property ranges are editor hints; clamping is the renderer's affair).
// Sky and colour-correction texture are held by reference; their server
// objects are theirs, and later changes of theirs are not watched.

#include "core/math/basis.h"
#include "core/math/color.h"
#include "core/object/resource.h"
#include "scene/resources/sky.h"
#include "scene/resources/texture.h"

// A new setting needs a field with a default, a getter, a setter that sends it, a place in the
// matching _send_ call if it belongs to a group, and a bound method pair with a property row. If
// the server call is forgotten, getters and files would still show the value although the server
// never received it.
class Environment : public Resource {
	QVCLASS(Environment, Resource);

public:
	// Fixed to int: files and scripts may hold any number, which is kept
	// and sent as it is.
	enum BGMode : int {
		// The values count up from 0 and are stored as integers, so a mode inserted in the middle
		// would change the meaning of existing files. The labels of the background_mode property
		// follow this same order.
		BG_CLEAR_COLOR,
		BG_COLOR,
		BG_SKY,
		BG_COLOR_SKY,
		BG_CANVAS,
		BG_KEEP,
		BG_CAMERA_FEED,
		// Comes out as 7, the number of modes above, and is not a mode itself.
		BG_MAX
	};

	// Numbered 0 to 3 in the order of the tonemap_mode labels. The names are bound as script
	// constants with this spelling, so renaming one would break scripts that use it.
	enum ToneMapper : int {
		TONE_MAPPER_LINEAR,
		TONE_MAPPER_REINHARDT,
		TONE_MAPPER_FILMIC,
		TONE_MAPPER_ACES
	};

	// Numbered 0 to 3, in step with the labels of glow_blend_mode.
	enum GlowBlendMode : int {
		GLOW_BLEND_MODE_ADDITIVE,
		GLOW_BLEND_MODE_SCREEN,
		GLOW_BLEND_MODE_SOFTLIGHT,
		GLOW_BLEND_MODE_REPLACE,
	};

	// Shared by the far and the near blur, which each keep a quality of their own.
	enum DOFBlurQuality : int {
		DOF_BLUR_QUALITY_LOW,
		DOF_BLUR_QUALITY_MEDIUM,
		DOF_BLUR_QUALITY_HIGH,
	};

	// Disabled is 0, so here the number also equals the width of the blur: 1x1 is 1, 2x2 is 2 and
	// 3x3 is 3.
	enum SSAOBlur : int {
		SSAO_BLUR_DISABLED,
		SSAO_BLUR_1x1,
		SSAO_BLUR_2x2,
		SSAO_BLUR_3x3
	};

	enum SSAOQuality : int {
		SSAO_QUALITY_LOW,
		SSAO_QUALITY_MEDIUM,
		SSAO_QUALITY_HIGH
	};

private:
	// Created in the constructor and freed in the destructor; no setter replaces it, so it names
	// the same server object for the whole life of the resource.
	RID environment; // owned

	// Also steers the editor: _validate_property hides the background settings that this mode does
	// not use.
	BGMode bg_mode = BG_CLEAR_COLOR;
	// May be null, which is sent to the server as an empty RID.
	Ref<Sky> bg_sky;
	float bg_sky_custom_fov = 0;
	// The single record of the sky's rotation. Radians and degrees are views computed from it, so
	// the three forms cannot drift apart.
	Basis bg_sky_orientation; // the rotation accessors read and write it as Euler angles
	Color bg_color = Color(0, 0, 0, 1);
	float bg_energy = 1.0;
	int bg_canvas_max_layer = 0;
	Color ambient_color = Color(0, 0, 0, 1);
	float ambient_energy = 1.0;
	float ambient_sky_contribution = 1.0;
	// Starts at 1, the low end of the range offered by the editor, and is sent by the constructor.
	int camera_feed_id = 1;

	ToneMapper tone_mapper = TONE_MAPPER_LINEAR;
	float tonemap_exposure = 1.0;
	float tonemap_white = 1.0;
	bool tonemap_auto_exposure = false;
	// Declared before the minimum, while the server call takes the minimum first; with the
	// defaults it receives 0.05 and then 8.0.
	float tonemap_auto_exposure_max = 8.0;
	float tonemap_auto_exposure_min = 0.05;
	float tonemap_auto_exposure_speed = 0.5;
	// Appears to files and the editor as auto_exposure_scale, not under the name grey.
	float tonemap_auto_exposure_grey = 0.4;

	bool adjustment_enabled = false;
	float adjustment_contrast = 1.0;
	float adjustment_saturation = 1.0;
	float adjustment_brightness = 1.0;
	// May be null, meaning no ramp; the reference keeps the texture alive while the server uses
	// its RID.
	Ref<Texture> adjustment_color_correction;

	bool ssr_enabled = false;
	int ssr_max_steps = 64;
	float ssr_fade_in = 0.15;
	float ssr_fade_out = 2.0;
	float ssr_depth_tolerance = 0.2;
	// Read and written through is_ssr_rough and set_ssr_rough, and listed as
	// ss_reflections_roughness.
	bool ssr_roughness = true;

	bool ssao_enabled = false;
	float ssao_radius = 1.0;
	float ssao_intensity = 1.0;
	float ssao_radius2 = 0.0;
	float ssao_intensity2 = 1.0;
	float ssao_bias = 0.01;
	float ssao_direct_light_affect = 0.0;
	float ssao_ao_channel_affect = 0.0;
	Color ssao_color = Color(0, 0, 0, 1);
	SSAOBlur ssao_blur = SSAO_BLUR_3x3;
	float ssao_edge_sharpness = 4.0;
	SSAOQuality ssao_quality = SSAO_QUALITY_MEDIUM;

	bool glow_enabled = false;
	// Starts as 4 + 16 = 20, so the properties glow_levels/3 and glow_levels/5 are on by default.
	int glow_levels = (1 << 2) | (1 << 4); // bit i: level i + 1; bits 7 and up stay 0
	float glow_intensity = 0.8;
	float glow_strength = 1.0;
	float glow_bloom = 0.0;
	GlowBlendMode glow_blend_mode = GLOW_BLEND_MODE_SOFTLIGHT;
	float glow_hdr_bleed_threshold = 1.0;
	float glow_hdr_bleed_scale = 2.0;
	float glow_hdr_luminance_cap = 12.0;
	bool glow_bicubic_upscale = false;

	bool dof_blur_far_enabled = false;
	float dof_blur_far_distance = 10;
	float dof_blur_far_transition = 5;
	float dof_blur_far_amount = 0.1;
	DOFBlurQuality dof_blur_far_quality = DOF_BLUR_QUALITY_MEDIUM;

	bool dof_blur_near_enabled = false;
	float dof_blur_near_distance = 2;
	float dof_blur_near_transition = 1;
	float dof_blur_near_amount = 0.1;
	DOFBlurQuality dof_blur_near_quality = DOF_BLUR_QUALITY_MEDIUM;

	bool fog_enabled = false;
	Color fog_color = Color(0.5, 0.6, 0.7, 1.0);
	Color fog_sun_color = Color(1.0, 0.9, 0.7, 1.0);
	float fog_sun_amount = 0;
	// On by default although fog_enabled is off. The two are separate switches sent in separate
	// groups, so changing one does not resend the other.
	bool fog_depth_enabled = true;
	float fog_depth_begin = 10;
	float fog_depth_end = 100;
	float fog_depth_curve = 1;
	// Belongs to the depth fog group, together with its curve.
	bool fog_transmit_enabled = false;
	float fog_transmit_curve = 1;
	bool fog_height_enabled = false;
	float fog_height_min = 10; // starts above the maximum
	float fog_height_max = 0;
	float fog_height_curve = 1;

	// The groups of settings the server takes in one call each.
	void _send_sky_orientation();
	// Along with the tonemap, adjustment, SSAO and fog senders, this one also runs in the
	// constructor. The senders take no arguments and read the fields, so a field must be written
	// before its sender is called.
	void _send_ambient_light();
	void _send_tonemap();
	void _send_adjustment();
	void _send_ssr();
	void _send_ssao();
	void _send_glow();
	void _send_dof_blur_far();
	void _send_dof_blur_near();
	void _send_fog();
	// Carries the transmittance settings as well as the depth range and curve.
	void _send_fog_depth();
	void _send_fog_height();

protected:
	static void _bind_methods();
	// Edits the PropertyInfo it is given and leaves the settings alone, so hiding a property does
	// not reset its value.
	void _validate_property(PropertyInfo &p_property) const override;

public:
	// Lends the RID without giving up ownership: it stops being valid once this resource is
	// destroyed, and a caller must not free it.
	RID get_rid() const override { return environment; }

	void set_background(BGMode p_bg);
	BGMode get_background() const { return bg_mode; }
	void set_sky(const Ref<Sky> &p_sky);
	Ref<Sky> get_sky() const { return bg_sky; }
	// The argument is the field of view itself, despite being called p_scale.
	void set_sky_custom_fov(float p_scale);
	float get_sky_custom_fov() const { return bg_sky_custom_fov; }
	// Replaces the basis as it is given; nothing here makes it a pure rotation.
	void set_sky_orientation(const Basis &p_orientation);
	Basis get_sky_orientation() const { return bg_sky_orientation; }
	// Euler angles (YXZ) of the orientation, in radians and in degrees.
	void set_sky_rotation(const Vector3 &p_euler_rad);
	Vector3 get_sky_rotation() const;
	// Goes through set_sky_rotation, so it replaces the same basis as the other two orientation
	// setters.
	void set_sky_rotation_degrees(const Vector3 &p_euler_deg);
	Vector3 get_sky_rotation_degrees() const;
	void set_bg_color(const Color &p_color);
	Color get_bg_color() const { return bg_color; }
	void set_bg_energy(float p_energy);
	float get_bg_energy() const { return bg_energy; }
	void set_canvas_max_layer(int p_max_layer);
	int get_canvas_max_layer() const { return bg_canvas_max_layer; }
	void set_ambient_light_color(const Color &p_color);
	Color get_ambient_light_color() const { return ambient_color; }
	void set_ambient_light_energy(float p_energy);
	float get_ambient_light_energy() const { return ambient_energy; }
	// The argument is the sky's contribution and not an energy; it lands in
	// ambient_sky_contribution.
	void set_ambient_light_sky_contribution(float p_energy);
	float get_ambient_light_sky_contribution() const { return ambient_sky_contribution; }
	void set_camera_feed_id(int p_camera_feed_id);
	int get_camera_feed_id() const { return camera_feed_id; }

	void set_tonemapper(ToneMapper p_tone_mapper);
	ToneMapper get_tonemapper() const { return tone_mapper; }
	void set_tonemap_exposure(float p_exposure);
	float get_tonemap_exposure() const { return tonemap_exposure; }
	void set_tonemap_white(float p_white);
	float get_tonemap_white() const { return tonemap_white; }
	void set_tonemap_auto_exposure(bool p_enabled);
	bool get_tonemap_auto_exposure() const { return tonemap_auto_exposure; }
	void set_tonemap_auto_exposure_max(float p_auto_exposure_max);
	float get_tonemap_auto_exposure_max() const { return tonemap_auto_exposure_max; }
	void set_tonemap_auto_exposure_min(float p_auto_exposure_min);
	float get_tonemap_auto_exposure_min() const { return tonemap_auto_exposure_min; }
	void set_tonemap_auto_exposure_speed(float p_auto_exposure_speed);
	float get_tonemap_auto_exposure_speed() const { return tonemap_auto_exposure_speed; }
	void set_tonemap_auto_exposure_grey(float p_auto_exposure_grey);
	float get_tonemap_auto_exposure_grey() const { return tonemap_auto_exposure_grey; }

	// Spelled without the final d, unlike the property adjustment_enabled that it serves. The
	// bound method has this spelling too.
	void set_adjustment_enable(bool p_enable);
	bool is_adjustment_enabled() const { return adjustment_enabled; }
	void set_adjustment_brightness(float p_brightness);
	float get_adjustment_brightness() const { return adjustment_brightness; }
	void set_adjustment_contrast(float p_contrast);
	float get_adjustment_contrast() const { return adjustment_contrast; }
	void set_adjustment_saturation(float p_saturation);
	float get_adjustment_saturation() const { return adjustment_saturation; }
	void set_adjustment_color_correction(const Ref<Texture> &p_ramp);
	Ref<Texture> get_adjustment_color_correction() const { return adjustment_color_correction; }

	void set_ssr_enabled(bool p_enable);
	bool is_ssr_enabled() const { return ssr_enabled; }
	void set_ssr_max_steps(int p_steps);
	int get_ssr_max_steps() const { return ssr_max_steps; }
	void set_ssr_fade_in(float p_fade_in);
	float get_ssr_fade_in() const { return ssr_fade_in; }
	void set_ssr_fade_out(float p_fade_out);
	float get_ssr_fade_out() const { return ssr_fade_out; }
	void set_ssr_depth_tolerance(float p_depth_tolerance);
	float get_ssr_depth_tolerance() const { return ssr_depth_tolerance; }
	void set_ssr_rough(bool p_enable);
	bool is_ssr_rough() const { return ssr_roughness; }

	void set_ssao_enabled(bool p_enable);
	bool is_ssao_enabled() const { return ssao_enabled; }
	void set_ssao_radius(float p_radius);
	float get_ssao_radius() const { return ssao_radius; }
	void set_ssao_intensity(float p_intensity);
	float get_ssao_intensity() const { return ssao_intensity; }
	// The second radius and intensity are separate settings beside the first pair, and all four
	// are sent together.
	void set_ssao_radius2(float p_radius);
	float get_ssao_radius2() const { return ssao_radius2; }
	void set_ssao_intensity2(float p_intensity);
	float get_ssao_intensity2() const { return ssao_intensity2; }
	void set_ssao_bias(float p_bias);
	float get_ssao_bias() const { return ssao_bias; }
	void set_ssao_direct_light_affect(float p_direct_light_affect);
	float get_ssao_direct_light_affect() const { return ssao_direct_light_affect; }
	void set_ssao_ao_channel_affect(float p_ao_channel_affect);
	float get_ssao_ao_channel_affect() const { return ssao_ao_channel_affect; }
	void set_ssao_color(const Color &p_color);
	Color get_ssao_color() const { return ssao_color; }
	void set_ssao_blur(SSAOBlur p_blur);
	SSAOBlur get_ssao_blur() const { return ssao_blur; }
	void set_ssao_quality(SSAOQuality p_quality);
	SSAOQuality get_ssao_quality() const { return ssao_quality; }
	void set_ssao_edge_sharpness(float p_edge_sharpness);
	float get_ssao_edge_sharpness() const { return ssao_edge_sharpness; }

	void set_glow_enabled(bool p_enabled);
	bool is_glow_enabled() const { return glow_enabled; }
	// Levels 0 to 6 (shown as 1 to 7); another index is reported and
	// changes nothing (or reads false).
	void set_glow_level(int p_level, bool p_enabled);
	// Reads a bit of the stored mask, whether or not glow as a whole is enabled.
	bool is_glow_level_enabled(int p_level) const;
	void set_glow_intensity(float p_intensity);
	float get_glow_intensity() const { return glow_intensity; }
	void set_glow_strength(float p_strength);
	float get_glow_strength() const { return glow_strength; }
	// The argument is the bloom value and not a threshold; the threshold has its own setter below.
	void set_glow_bloom(float p_threshold);
	float get_glow_bloom() const { return glow_bloom; }
	void set_glow_blend_mode(GlowBlendMode p_mode);
	GlowBlendMode get_glow_blend_mode() const { return glow_blend_mode; }
	void set_glow_hdr_bleed_threshold(float p_threshold);
	float get_glow_hdr_bleed_threshold() const { return glow_hdr_bleed_threshold; }
	void set_glow_hdr_luminance_cap(float p_amount);
	float get_glow_hdr_luminance_cap() const { return glow_hdr_luminance_cap; }
	void set_glow_hdr_bleed_scale(float p_scale);
	float get_glow_hdr_bleed_scale() const { return glow_hdr_bleed_scale; }
	void set_glow_bicubic_upscale(bool p_enable);
	bool is_glow_bicubic_upscale_enabled() const { return glow_bicubic_upscale; }

	void set_dof_blur_far_enabled(bool p_enable);
	bool is_dof_blur_far_enabled() const { return dof_blur_far_enabled; }
	void set_dof_blur_far_distance(float p_distance);
	float get_dof_blur_far_distance() const { return dof_blur_far_distance; }
	void set_dof_blur_far_transition(float p_distance);
	float get_dof_blur_far_transition() const { return dof_blur_far_transition; }
	void set_dof_blur_far_amount(float p_amount);
	float get_dof_blur_far_amount() const { return dof_blur_far_amount; }
	void set_dof_blur_far_quality(DOFBlurQuality p_quality);
	DOFBlurQuality get_dof_blur_far_quality() const { return dof_blur_far_quality; }

	void set_dof_blur_near_enabled(bool p_enable);
	bool is_dof_blur_near_enabled() const { return dof_blur_near_enabled; }
	void set_dof_blur_near_distance(float p_distance);
	float get_dof_blur_near_distance() const { return dof_blur_near_distance; }
	void set_dof_blur_near_transition(float p_distance);
	float get_dof_blur_near_transition() const { return dof_blur_near_transition; }
	void set_dof_blur_near_amount(float p_amount);
	float get_dof_blur_near_amount() const { return dof_blur_near_amount; }
	void set_dof_blur_near_quality(DOFBlurQuality p_quality);
	DOFBlurQuality get_dof_blur_near_quality() const { return dof_blur_near_quality; }

	void set_fog_enabled(bool p_enabled);
	bool is_fog_enabled() const { return fog_enabled; }
	void set_fog_color(const Color &p_color);
	Color get_fog_color() const { return fog_color; }
	void set_fog_sun_color(const Color &p_color);
	Color get_fog_sun_color() const { return fog_sun_color; }
	void set_fog_sun_amount(float p_amount);
	float get_fog_sun_amount() const { return fog_sun_amount; }
	void set_fog_depth_enabled(bool p_enabled);
	bool is_fog_depth_enabled() const { return fog_depth_enabled; }
	void set_fog_depth_begin(float p_distance);
	float get_fog_depth_begin() const { return fog_depth_begin; }
	void set_fog_depth_end(float p_distance);
	float get_fog_depth_end() const { return fog_depth_end; }
	void set_fog_depth_curve(float p_curve);
	float get_fog_depth_curve() const { return fog_depth_curve; }
	void set_fog_transmit_enabled(bool p_enabled);
	bool is_fog_transmit_enabled() const { return fog_transmit_enabled; }
	void set_fog_transmit_curve(float p_curve);
	float get_fog_transmit_curve() const { return fog_transmit_curve; }
	void set_fog_height_enabled(bool p_enabled);
	bool is_fog_height_enabled() const { return fog_height_enabled; }
	void set_fog_height_min(float p_distance);
	float get_fog_height_min() const { return fog_height_min; }
	void set_fog_height_max(float p_distance);
	float get_fog_height_max() const { return fog_height_max; }
	// The argument is the curve value, although it is called a distance.
	void set_fog_height_curve(float p_distance);
	float get_fog_height_curve() const { return fog_height_curve; }

	// Creates the server environment, so the rendering server singleton must exist before an
	// Environment is made, and must still exist when the destructor frees it.
	Environment();
	~Environment() override;
};

#endif // QV_ENVIRONMENT_H
