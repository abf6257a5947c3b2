/*
 * Keeps a rendering server environment in step with the settings held in this object. The
 * constructor creates the server object and stores its RID, and the later calls name it by that
 * RID until the destructor frees it. A setter writes its field first; then it either calls the
 * server directly, for a setting sent alone, or calls the _send_ method of its group, which reads
 * the whole group back from the fields. Most setters come from two macros, while those with a
 * conversion, a null case or an index check are written out by hand.
 */
#include "scene/resources/environment.h"

#include "servers/redoru_rezize.h"

// The in-class initialisers have run before this body, so the sends below already carry the
// defaults from the header. A group left out here has its defaults in the fields alone:
// glow_intensity reads 0.8 at once, but that number first goes to the server when some glow setter
// sends the group.
Environment::Environment() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	// Has to come before the sends, since each of them passes this RID.
	environment = rs->environment_create();
	// Only these groups go out at first; the others keep the server's own
	// defaults until one of their setters runs.
	_send_ambient_light();
	rs->environment_set_camera_feed_id(environment, camera_feed_id);
	_send_tonemap();
	_send_adjustment();
	_send_ssao();
	_send_fog();
}

// Members are destroyed after this body, so the server environment is freed while the sky and the
// correction texture are still referenced here.
Environment::~Environment() {
	RedoruRezize::get_singleton()->free(environment);
}

// ---- Groups ----

void Environment::_send_sky_orientation() {
	_rs()->environment_set_sky_orientation(environment, bg_sky_orientation);
}

void Environment::_send_ambient_light() {
	_rs()->environment_set_ambient_light(environment, ambient_color, ambient_energy, ambient_sky_contribution);
}

// The cast passes the number through unchanged, so ToneMapper and the server's enum have to number
// their entries alike. The same goes for the casts in the SSAO, glow, blur and background calls.
void Environment::_send_tonemap() {
	// The server takes the exposure range as minimum, then maximum.
	_rs()->environment_set_tonemap(environment, RedoruRezize::EnvironmentToneMapper(tone_mapper), tonemap_exposure, tonemap_white, tonemap_auto_exposure,
			tonemap_auto_exposure_min, tonemap_auto_exposure_max, tonemap_auto_exposure_speed, tonemap_auto_exposure_grey);
}

void Environment::_send_adjustment() {
	// Without a texture an empty RID is sent, so the server is told of a removed ramp as well as
	// of a new one.
	const RID ramp = adjustment_color_correction.is_valid() ? adjustment_color_correction->get_rid() : RID();
	// Brightness, contrast and saturation are all floats and their fields are declared in another
	// order, so swapped arguments would compile without complaint.
	_rs()->environment_set_adjustment(environment, adjustment_enabled, adjustment_brightness, adjustment_contrast, adjustment_saturation, ramp);
}

void Environment::_send_ssr() {
	_rs()->environment_set_ssr(environment, ssr_enabled, ssr_max_steps, ssr_fade_in, ssr_fade_out, ssr_depth_tolerance, ssr_roughness);
}

void Environment::_send_ssao() {
	// The server takes the quality before the blur, and the sharpness last.
	_rs()->environment_set_ssao(environment, ssao_enabled, ssao_radius, ssao_intensity, ssao_radius2, ssao_intensity2, ssao_bias, ssao_direct_light_affect,
			ssao_ao_channel_affect, ssao_color, RedoruRezize::EnvironmentSSAOQuality(ssao_quality), RedoruRezize::EnvironmentSSAOBlur(ssao_blur), ssao_edge_sharpness);
}

// The levels travel as one bit mask, not as separate switches. The bleed scale goes before the
// luminance cap; both are floats, so the order matters.
void Environment::_send_glow() {
	_rs()->environment_set_glow(environment, glow_enabled, glow_levels, glow_intensity, glow_strength, glow_bloom, RedoruRezize::EnvironmentGlowBlendMode(glow_blend_mode),
			glow_hdr_bleed_threshold, glow_hdr_bleed_scale, glow_hdr_luminance_cap, glow_bicubic_upscale);
}

void Environment::_send_dof_blur_far() {
	_rs()->environment_set_dof_blur_far(environment, dof_blur_far_enabled, dof_blur_far_distance, dof_blur_far_transition, dof_blur_far_amount,
			RedoruRezize::EnvironmentDOFBlurQuality(dof_blur_far_quality));
}

void Environment::_send_dof_blur_near() {
	_rs()->environment_set_dof_blur_near(environment, dof_blur_near_enabled, dof_blur_near_distance, dof_blur_near_transition, dof_blur_near_amount,
			RedoruRezize::EnvironmentDOFBlurQuality(dof_blur_near_quality));
}

void Environment::_send_fog() {
	_rs()->environment_set_fog(environment, fog_enabled, fog_color, fog_sun_color, fog_sun_amount);
}

// Transmittance has no call of its own: its two settings travel with the depth fog, which is why
// their setters name fog_depth as the group.
void Environment::_send_fog_depth() {
	_rs()->environment_set_fog_depth(environment, fog_depth_enabled, fog_depth_begin, fog_depth_end, fog_depth_curve, fog_transmit_enabled, fog_transmit_curve);
}

void Environment::_send_fog_height() {
	_rs()->environment_set_fog_height(environment, fog_height_enabled, fog_height_min, fog_height_max, fog_height_curve);
}

// ---- Setters ----

// A setter that stores its field and sends the group it belongs to.
#define QV_ENV_SETTER(m_setter, m_type, m_field, m_group) \
	void Environment::m_setter(m_type p_value) {          \
		m_field = p_value;                                \
		_send_##m_group();                                \
	}

// A setting that is a group of its own: sent as it is.
#define QV_ENV_SINGLE(m_setter, m_type, m_field, m_operation) \
	void Environment::m_setter(m_type p_value) {              \
		m_field = p_value;                                    \
		_rs()->m_operation(environment, p_value);             \
	}

// The mode stored here is also what _validate_property reads to decide which settings the editor
// lists.
void Environment::set_background(BGMode p_bg) {
	bg_mode = p_bg;
	_rs()->environment_set_background(environment, RedoruRezize::EnvironmentBG(p_bg));
}

// The stored reference keeps the sky alive while its RID is in use by this environment. A null sky
// is allowed and sends an empty RID.
void Environment::set_sky(const Ref<Sky> &p_sky) {
	bg_sky = p_sky;
	_rs()->environment_set_sky(environment, bg_sky.is_valid() ? bg_sky->get_rid() : RID());
}

// The last macro argument must name the group whose sender reads the field; with another group the
// value would be stored but not sent. For example, set_tonemap_white writes tonemap_white and then
// _send_tonemap passes all eight tone mapping values again.
QV_ENV_SINGLE(set_sky_custom_fov, float, bg_sky_custom_fov, environment_set_sky_custom_fov)
QV_ENV_SETTER(set_sky_orientation, const Basis &, bg_sky_orientation, sky_orientation)

void Environment::set_sky_rotation(const Vector3 &p_euler_rad) {
	// Overwrites the stored basis, so an orientation given earlier through set_sky_orientation is
	// replaced by the rotation built from these angles.
	bg_sky_orientation.set_euler_yxz(p_euler_rad);
	_send_sky_orientation();
}

// The angles are worked out from the basis and not remembered, so a rotation may read back as
// other numbers for the same turn: a full turn reads like none.
Vector3 Environment::get_sky_rotation() const {
	return bg_sky_orientation.get_euler_yxz();
}

// Degrees and radians convert in single precision, the factor applied first.
static const float ENV_PI = 3.1415927f;

// Converts and hands over to set_sky_rotation, so storing and sending happen in one place. An
// angle of 90 becomes 90 * 3.1415927 / 180, about 1.5708.
void Environment::set_sky_rotation_degrees(const Vector3 &p_euler_deg) {
	set_sky_rotation(Vector3(p_euler_deg.x * ENV_PI / 180.0f, p_euler_deg.y * ENV_PI / 180.0f, p_euler_deg.z * ENV_PI / 180.0f));
}

// The inverse of the conversion in the setter: 1.5708 * 180 / 3.1415927 gives about 90 again, up
// to rounding.
Vector3 Environment::get_sky_rotation_degrees() const {
	const Vector3 r = get_sky_rotation();
	return Vector3(r.x * 180.0f / ENV_PI, r.y * 180.0f / ENV_PI, r.z * 180.0f / ENV_PI);
}

// Colour, energy, canvas layer and camera feed are sent singly, while the three ambient light
// values share one call.
QV_ENV_SINGLE(set_bg_color, const Color &, bg_color, environment_set_bg_color)
QV_ENV_SINGLE(set_bg_energy, float, bg_energy, environment_set_bg_energy)
QV_ENV_SINGLE(set_canvas_max_layer, int, bg_canvas_max_layer, environment_set_canvas_max_layer)
QV_ENV_SETTER(set_ambient_light_color, const Color &, ambient_color, ambient_light)
QV_ENV_SETTER(set_ambient_light_energy, float, ambient_energy, ambient_light)
QV_ENV_SETTER(set_ambient_light_sky_contribution, float, ambient_sky_contribution, ambient_light)
QV_ENV_SINGLE(set_camera_feed_id, int, camera_feed_id, environment_set_camera_feed_id)

QV_ENV_SETTER(set_tonemapper, ToneMapper, tone_mapper, tonemap)
QV_ENV_SETTER(set_tonemap_exposure, float, tonemap_exposure, tonemap)
QV_ENV_SETTER(set_tonemap_white, float, tonemap_white, tonemap)
QV_ENV_SETTER(set_tonemap_auto_exposure, bool, tonemap_auto_exposure, tonemap)
QV_ENV_SETTER(set_tonemap_auto_exposure_max, float, tonemap_auto_exposure_max, tonemap)
QV_ENV_SETTER(set_tonemap_auto_exposure_min, float, tonemap_auto_exposure_min, tonemap)
QV_ENV_SETTER(set_tonemap_auto_exposure_speed, float, tonemap_auto_exposure_speed, tonemap)
QV_ENV_SETTER(set_tonemap_auto_exposure_grey, float, tonemap_auto_exposure_grey, tonemap)

QV_ENV_SETTER(set_adjustment_enable, bool, adjustment_enabled, adjustment)
QV_ENV_SETTER(set_adjustment_brightness, float, adjustment_brightness, adjustment)
QV_ENV_SETTER(set_adjustment_contrast, float, adjustment_contrast, adjustment)
QV_ENV_SETTER(set_adjustment_saturation, float, adjustment_saturation, adjustment)
QV_ENV_SETTER(set_adjustment_color_correction, const Ref<Texture> &, adjustment_color_correction, adjustment)

QV_ENV_SETTER(set_ssr_enabled, bool, ssr_enabled, ssr)
QV_ENV_SETTER(set_ssr_max_steps, int, ssr_max_steps, ssr)
QV_ENV_SETTER(set_ssr_fade_in, float, ssr_fade_in, ssr)
QV_ENV_SETTER(set_ssr_fade_out, float, ssr_fade_out, ssr)
QV_ENV_SETTER(set_ssr_depth_tolerance, float, ssr_depth_tolerance, ssr)
QV_ENV_SETTER(set_ssr_rough, bool, ssr_roughness, ssr)

QV_ENV_SETTER(set_ssao_enabled, bool, ssao_enabled, ssao)
QV_ENV_SETTER(set_ssao_radius, float, ssao_radius, ssao)
QV_ENV_SETTER(set_ssao_intensity, float, ssao_intensity, ssao)
QV_ENV_SETTER(set_ssao_radius2, float, ssao_radius2, ssao)
QV_ENV_SETTER(set_ssao_intensity2, float, ssao_intensity2, ssao)
QV_ENV_SETTER(set_ssao_bias, float, ssao_bias, ssao)
QV_ENV_SETTER(set_ssao_direct_light_affect, float, ssao_direct_light_affect, ssao)
QV_ENV_SETTER(set_ssao_ao_channel_affect, float, ssao_ao_channel_affect, ssao)
QV_ENV_SETTER(set_ssao_color, const Color &, ssao_color, ssao)
QV_ENV_SETTER(set_ssao_blur, SSAOBlur, ssao_blur, ssao)
QV_ENV_SETTER(set_ssao_quality, SSAOQuality, ssao_quality, ssao)
QV_ENV_SETTER(set_ssao_edge_sharpness, float, ssao_edge_sharpness, ssao)

QV_ENV_SETTER(set_glow_enabled, bool, glow_enabled, glow)

void Environment::set_glow_level(int p_level, bool p_enabled) {
	// Checked before the shift, because shifting by a negative or too large count is undefined in
	// C++. A refused index also skips the send.
	ERR_FAIL_INDEX(p_level, RedoruRezize::MAX_GLOW_LEVELS);
	if (p_enabled) {
		// Level index 0 added to the default mask 20 gives 20 | 1 = 21.
		glow_levels |= (1 << p_level);
	} else {
		// The inverted mask clears this bit and keeps the others: removing index 2 from 20 leaves
		// 16.
		glow_levels &= ~(1 << p_level);
	}
	// The group is sent even if the bit already had the wanted state.
	_send_glow();
}

bool Environment::is_glow_level_enabled(int p_level) const {
	// A bad index answers false, which a caller cannot tell from a level that is off.
	ERR_FAIL_INDEX_V(p_level, RedoruRezize::MAX_GLOW_LEVELS, false);
	return (glow_levels & (1 << p_level)) != 0;
}

// These resend the level mask too, so a level chosen earlier is kept when, say, the intensity
// changes.
QV_ENV_SETTER(set_glow_intensity, float, glow_intensity, glow)
QV_ENV_SETTER(set_glow_strength, float, glow_strength, glow)
QV_ENV_SETTER(set_glow_bloom, float, glow_bloom, glow)
QV_ENV_SETTER(set_glow_blend_mode, GlowBlendMode, glow_blend_mode, glow)
QV_ENV_SETTER(set_glow_hdr_bleed_threshold, float, glow_hdr_bleed_threshold, glow)
QV_ENV_SETTER(set_glow_hdr_luminance_cap, float, glow_hdr_luminance_cap, glow)
QV_ENV_SETTER(set_glow_hdr_bleed_scale, float, glow_hdr_bleed_scale, glow)
QV_ENV_SETTER(set_glow_bicubic_upscale, bool, glow_bicubic_upscale, glow)

QV_ENV_SETTER(set_dof_blur_far_enabled, bool, dof_blur_far_enabled, dof_blur_far)
QV_ENV_SETTER(set_dof_blur_far_distance, float, dof_blur_far_distance, dof_blur_far)
QV_ENV_SETTER(set_dof_blur_far_transition, float, dof_blur_far_transition, dof_blur_far)
QV_ENV_SETTER(set_dof_blur_far_amount, float, dof_blur_far_amount, dof_blur_far)
QV_ENV_SETTER(set_dof_blur_far_quality, DOFBlurQuality, dof_blur_far_quality, dof_blur_far)

QV_ENV_SETTER(set_dof_blur_near_enabled, bool, dof_blur_near_enabled, dof_blur_near)
QV_ENV_SETTER(set_dof_blur_near_distance, float, dof_blur_near_distance, dof_blur_near)
QV_ENV_SETTER(set_dof_blur_near_transition, float, dof_blur_near_transition, dof_blur_near)
QV_ENV_SETTER(set_dof_blur_near_amount, float, dof_blur_near_amount, dof_blur_near)
QV_ENV_SETTER(set_dof_blur_near_quality, DOFBlurQuality, dof_blur_near_quality, dof_blur_near)

QV_ENV_SETTER(set_fog_enabled, bool, fog_enabled, fog)
QV_ENV_SETTER(set_fog_color, const Color &, fog_color, fog)
QV_ENV_SETTER(set_fog_sun_color, const Color &, fog_sun_color, fog)
QV_ENV_SETTER(set_fog_sun_amount, float, fog_sun_amount, fog)
QV_ENV_SETTER(set_fog_depth_enabled, bool, fog_depth_enabled, fog_depth)
QV_ENV_SETTER(set_fog_depth_begin, float, fog_depth_begin, fog_depth)
QV_ENV_SETTER(set_fog_depth_end, float, fog_depth_end, fog_depth)
QV_ENV_SETTER(set_fog_depth_curve, float, fog_depth_curve, fog_depth)
QV_ENV_SETTER(set_fog_transmit_enabled, bool, fog_transmit_enabled, fog_depth)
QV_ENV_SETTER(set_fog_transmit_curve, float, fog_transmit_curve, fog_depth)
QV_ENV_SETTER(set_fog_height_enabled, bool, fog_height_enabled, fog_height)
QV_ENV_SETTER(set_fog_height_min, float, fog_height_min, fog_height)
QV_ENV_SETTER(set_fog_height_max, float, fog_height_max, fog_height)
QV_ENV_SETTER(set_fog_height_curve, float, fog_height_curve, fog_height)

#undef QV_ENV_SETTER
#undef QV_ENV_SINGLE
