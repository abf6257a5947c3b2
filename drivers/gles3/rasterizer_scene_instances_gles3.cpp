// Environments, light instances and GI probe instances of the 3D renderer:
// records the scene server fills and the frame passes read as they are.

#include "drivers/gles3/rasterizer_scene_gles3.h"
#include "drivers/gles_common/scene_environment_settings.h"

// ---- environments ----

RID RasterizerSceneGLES3::environment_create() {
	return environment_owner.make_rid(environment_owner.create());
}

// Looks the environment up as `env`, or reports and returns.
#define QV_SCENE_ENV_GET                                 \
	Environment *env = environment_owner.get_or_null(p_env); \
	ERR_FAIL_COND(!env)

void RasterizerSceneGLES3::environment_set_background(RID p_env, RedoruRezize::EnvironmentBG p_bg) {
	QV_SCENE_ENV_GET;
	env->bg_mode = p_bg;
}

void RasterizerSceneGLES3::environment_set_sky(RID p_env, RID p_sky) {
	QV_SCENE_ENV_GET;
	env->sky = p_sky;
}

void RasterizerSceneGLES3::environment_set_sky_custom_fov(RID p_env, float p_scale) {
	QV_SCENE_ENV_GET;
	env->sky_custom_fov = p_scale;
}

void RasterizerSceneGLES3::environment_set_sky_orientation(RID p_env, const Basis &p_orientation) {
	QV_SCENE_ENV_GET;
	env->sky_orientation = p_orientation;
}

void RasterizerSceneGLES3::environment_set_bg_color(RID p_env, const Color &p_color) {
	QV_SCENE_ENV_GET;
	env->bg_color = p_color;
}

void RasterizerSceneGLES3::environment_set_bg_energy(RID p_env, float p_energy) {
	QV_SCENE_ENV_GET;
	env->bg_energy = p_energy;
}

void RasterizerSceneGLES3::environment_set_canvas_max_layer(RID p_env, int p_max_layer) {
	QV_SCENE_ENV_GET;
	env->canvas_max_layer = p_max_layer;
}

void RasterizerSceneGLES3::environment_set_ambient_light(RID p_env, const Color &p_color, float p_energy, float p_sky_contribution) {
	QV_SCENE_ENV_GET;
	SceneEnvironmentSettings<Environment>::ambient_light(*env, p_color, p_energy, p_sky_contribution);
}

void RasterizerSceneGLES3::environment_set_camera_feed_id(RID p_env, int p_camera_feed_id) {
	QV_SCENE_ENV_GET;
	env->camera_feed_id = p_camera_feed_id;
}

void RasterizerSceneGLES3::environment_set_dof_blur_near(RID p_env, bool p_enable, float p_distance, float p_transition, float p_amount, RedoruRezize::EnvironmentDOFBlurQuality p_quality) {
	QV_SCENE_ENV_GET;
	SceneEnvironmentSettings<Environment>::dof_blur_near(*env, p_enable, p_distance, p_transition, p_amount, p_quality);
}

void RasterizerSceneGLES3::environment_set_dof_blur_far(RID p_env, bool p_enable, float p_distance, float p_transition, float p_amount, RedoruRezize::EnvironmentDOFBlurQuality p_quality) {
	QV_SCENE_ENV_GET;
	SceneEnvironmentSettings<Environment>::dof_blur_far(*env, p_enable, p_distance, p_transition, p_amount, p_quality);
}

void RasterizerSceneGLES3::environment_set_glow(RID p_env, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, RedoruRezize::EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale) {
	QV_SCENE_ENV_GET;
	SceneEnvironmentSettings<Environment>::glow(*env, p_enable, p_level_flags, p_intensity, p_strength, p_bloom_threshold, p_blend_mode, p_hdr_bleed_threshold, p_hdr_bleed_scale, p_hdr_luminance_cap, p_bicubic_upscale);
}

void RasterizerSceneGLES3::environment_set_ssr(RID p_env, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) {
	QV_SCENE_ENV_GET;
	env->ssr_enabled = p_enable;
	env->ssr_max_steps = p_max_steps;
	env->ssr_fade_in = p_fade_in;
	env->ssr_fade_out = p_fade_out;
	env->ssr_depth_tolerance = p_depth_tolerance;
	env->ssr_roughness = p_roughness;
}

void RasterizerSceneGLES3::environment_set_ssao(RID p_env, bool p_enable, float p_radius, float p_intensity, float p_radius2, float p_intensity2, float p_bias, float p_light_affect, float p_ao_channel_affect, const Color &p_color, RedoruRezize::EnvironmentSSAOQuality p_quality, RedoruRezize::EnvironmentSSAOBlur p_blur, float p_bilateral_sharpness) {
	QV_SCENE_ENV_GET;
	env->ssao_enabled = p_enable;
	env->ssao_radius = p_radius;
	env->ssao_intensity = p_intensity;
	env->ssao_radius2 = p_radius2;
	env->ssao_intensity2 = p_intensity2;
	env->ssao_bias = p_bias;
	env->ssao_light_affect = p_light_affect;
	env->ssao_ao_channel_affect = p_ao_channel_affect;
	env->ssao_color = p_color;
	env->ssao_quality = p_quality;
	env->ssao_blur = p_blur;
	env->ssao_edge_sharpness = p_bilateral_sharpness;
}

void RasterizerSceneGLES3::environment_set_tonemap(RID p_env, RedoruRezize::EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_min_luminance, float p_max_luminance, float p_auto_exp_speed, float p_auto_exp_scale) {
	QV_SCENE_ENV_GET;
	env->tone_mapper = p_tone_mapper;
	env->tone_mapper_exposure = p_exposure;
	env->tone_mapper_exposure_white = p_white;
	env->auto_exposure = p_auto_exposure;
	env->auto_exposure_min = p_min_luminance;
	env->auto_exposure_max = p_max_luminance;
	env->auto_exposure_speed = p_auto_exp_speed;
	env->auto_exposure_grey = p_auto_exp_scale;
}

void RasterizerSceneGLES3::environment_set_adjustment(RID p_env, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_ramp) {
	QV_SCENE_ENV_GET;
	SceneEnvironmentSettings<Environment>::adjustment(*env, p_enable, p_brightness, p_contrast, p_saturation, p_ramp);
}

void RasterizerSceneGLES3::environment_set_fog(RID p_env, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) {
	QV_SCENE_ENV_GET;
	SceneEnvironmentSettings<Environment>::fog(*env, p_enable, p_color, p_sun_color, p_sun_amount);
}

void RasterizerSceneGLES3::environment_set_fog_depth(RID p_env, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit, float p_transmit_curve) {
	QV_SCENE_ENV_GET;
	SceneEnvironmentSettings<Environment>::fog_depth(*env, p_enable, p_depth_begin, p_depth_end, p_depth_curve, p_transmit, p_transmit_curve);
}

void RasterizerSceneGLES3::environment_set_fog_height(RID p_env, bool p_enable, float p_min_height, float p_max_height, float p_height_curve) {
	QV_SCENE_ENV_GET;
	SceneEnvironmentSettings<Environment>::fog_height(*env, p_enable, p_min_height, p_max_height, p_height_curve);
}

#undef QV_SCENE_ENV_GET

RedoruRezize::EnvironmentBG RasterizerSceneGLES3::environment_get_background(RID p_env) {
	const Environment *env = environment_owner.get_or_null(p_env);
	ERR_FAIL_COND_V(!env, RedoruRezize::ENV_BG_MAX);
	return env->bg_mode;
}

int RasterizerSceneGLES3::environment_get_canvas_max_layer(RID p_env) {
	const Environment *env = environment_owner.get_or_null(p_env);
	ERR_FAIL_COND_V(!env, -1);
	return env->canvas_max_layer;
}

// ---- light instances ----

RID RasterizerSceneGLES3::light_instance_create(RID p_light) {
	RasterizerStorageGLES3::Light *light = storage->light_owner.get_or_null(p_light);
	if (!light) {
		ERR_FAIL_V(RID());
	}
	LightInstance *light_instance = light_instance_owner.create();
	light_instance->light = p_light;
	light_instance->light_record = light;
	light_instance->self = light_instance_owner.make_rid(light_instance);
	return light_instance->self;
}

void RasterizerSceneGLES3::light_instance_set_transform(RID p_light_instance, const Transform &p_transform) {
	LightInstance *light_instance = light_instance_owner.get_or_null(p_light_instance);
	ERR_FAIL_COND(!light_instance);
	light_instance->transform = p_transform;
}

void RasterizerSceneGLES3::light_instance_set_shadow_transform(RID p_light_instance, const CameraMatrix &p_projection, const Transform &p_transform, float p_far, float p_split, int p_pass, float p_bias_scale) {
	LightInstance *light_instance = light_instance_owner.get_or_null(p_light_instance);
	ERR_FAIL_COND(!light_instance);
	if (light_instance->light_record->type != RedoruRezize::LIGHT_DIRECTIONAL) {
		p_pass = 0; // one shadow transform for omni and spot lights
	}
	ERR_FAIL_INDEX(p_pass, 4);
	LightInstance::ShadowTransform &st = light_instance->shadow_transforms[p_pass];
	st.projection = p_projection;
	st.transform = p_transform;
	st.far_plane = p_far;
	st.split = p_split;
	st.bias_scale = p_bias_scale;
}

void RasterizerSceneGLES3::light_instance_mark_visible(RID p_light_instance) {
	LightInstance *light_instance = light_instance_owner.get_or_null(p_light_instance);
	ERR_FAIL_COND(!light_instance);
	light_instance->visible_scene_pass = scene_pass;
}

// ---- GI probe instances ----

RID RasterizerSceneGLES3::gi_probe_instance_create() {
	return gi_probe_instance_owner.make_rid(gi_probe_instance_owner.create());
}

void RasterizerSceneGLES3::gi_probe_instance_set_light_data(RID p_probe, RID p_base, RID p_data) {
	GIProbeInstance *gipi = gi_probe_instance_owner.get_or_null(p_probe);
	ERR_FAIL_COND(!gipi);
	gipi->data = p_data;
	gipi->probe = storage->gi_probe_owner.get_or_null(p_base);
	// An empty data handle keeps the texture the probe had.
	if (p_data.is_valid()) {
		const RasterizerStorageGLES3::GIProbeData *gipd = storage->gi_probe_data_owner.get_or_null(p_data);
		ERR_FAIL_COND(!gipd);
		gipi->tex_cache = gipd->tex_id;
		gipi->cell_size_cache = Vector3(1.0f / gipd->width, 1.0f / gipd->height, 1.0f / gipd->depth);
	}
}

void RasterizerSceneGLES3::gi_probe_instance_set_transform_to_data(RID p_probe, const Transform &p_xform) {
	GIProbeInstance *gipi = gi_probe_instance_owner.get_or_null(p_probe);
	ERR_FAIL_COND(!gipi);
	gipi->transform_to_data = p_xform;
}

void RasterizerSceneGLES3::gi_probe_instance_set_bounds(RID p_probe, const Vector3 &p_bounds) {
	GIProbeInstance *gipi = gi_probe_instance_owner.get_or_null(p_probe);
	ERR_FAIL_COND(!gipi);
	gipi->bounds = p_bounds;
}
