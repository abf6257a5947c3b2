// Environments and light instances of the 2.1 3D renderer: records the
// scene server fills and the frame passes read as they are.

#include "drivers/gles2/rasterizer_scene_gles2.h"
#include "drivers/gles_common/scene_environment_settings.h"

// ---- environments ----

RID RasterizerSceneGLES2::environment_create() {
	// The owner creates the record first, then makes the handle that names it. Callers hold only
	// the RID, and each setter and getter below resolves it again on every call.
	return environment_owner.make_rid(environment_owner.create());
}

// Looks the environment up as `env`, or reports and returns.
#define QV_GLES2_ENV_GET                                     \
	Environment *env = environment_owner.get_or_null(p_env); \
	ERR_FAIL_COND(!env)

// Like the setters after it, this one stores its value without a range check. A handle that
// resolves to nothing is reported and the call then changes nothing.
void RasterizerSceneGLES2::environment_set_background(RID p_env, RedoruRezize::EnvironmentBG p_bg) {
	QV_GLES2_ENV_GET;
	env->bg_mode = p_bg;
}

void RasterizerSceneGLES2::environment_set_sky(RID p_env, RID p_sky) {
	// The macro expands to the declaration of env followed by a check that returns, so it has to
	// stand as a statement of its own at the top of the body, ahead of any use of env.
	QV_GLES2_ENV_GET;
	// Only the handle is kept and it is not resolved here, so code that reads the sky has to look
	// it up itself and cope with one that is gone.
	env->sky = p_sky;
}

void RasterizerSceneGLES2::environment_set_sky_custom_fov(RID p_env, float p_scale) {
	QV_GLES2_ENV_GET;
	env->sky_custom_fov = p_scale;
}

void RasterizerSceneGLES2::environment_set_sky_orientation(RID p_env, const Basis &p_orientation) {
	QV_GLES2_ENV_GET;
	env->sky_orientation = p_orientation;
}

void RasterizerSceneGLES2::environment_set_bg_color(RID p_env, const Color &p_color) {
	QV_GLES2_ENV_GET;
	env->bg_color = p_color;
}

void RasterizerSceneGLES2::environment_set_bg_energy(RID p_env, float p_energy) {
	QV_GLES2_ENV_GET;
	env->bg_energy = p_energy;
}

void RasterizerSceneGLES2::environment_set_canvas_max_layer(RID p_env, int p_max_layer) {
	QV_GLES2_ENV_GET;
	env->canvas_max_layer = p_max_layer;
}

void RasterizerSceneGLES2::environment_set_ambient_light(RID p_env, const Color &p_color, float p_energy, float p_sky_contribution) {
	QV_GLES2_ENV_GET;
	// Settings that belong together go through a shared template that fills this renderer's own
	// Environment record by reference, so the lookup stays here and the field assignments there.
	SceneEnvironmentSettings<Environment>::ambient_light(*env, p_color, p_energy, p_sky_contribution);
}

void RasterizerSceneGLES2::environment_set_camera_feed_id(RID p_env, int p_camera_feed_id) {
	QV_GLES2_ENV_GET;
	env->camera_feed_id = p_camera_feed_id;
}

void RasterizerSceneGLES2::environment_set_dof_blur_near(RID p_env, bool p_enable, float p_distance, float p_transition, float p_amount, RedoruRezize::EnvironmentDOFBlurQuality p_quality) {
	// The quality is not checked at this point. _post_dof clamps it to 0..2 when it picks the
	// kernel size and the shader variant.
	QV_GLES2_ENV_GET;
	SceneEnvironmentSettings<Environment>::dof_blur_near(*env, p_enable, p_distance, p_transition, p_amount, p_quality);
}

void RasterizerSceneGLES2::environment_set_dof_blur_far(RID p_env, bool p_enable, float p_distance, float p_transition, float p_amount, RedoruRezize::EnvironmentDOFBlurQuality p_quality) {
	QV_GLES2_ENV_GET;
	SceneEnvironmentSettings<Environment>::dof_blur_far(*env, p_enable, p_distance, p_transition, p_amount, p_quality);
}

void RasterizerSceneGLES2::environment_set_glow(RID p_env, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, RedoruRezize::EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale) {
	// p_level_flags carries one bit per glow level, and _post_glow reads bits 0 to 6. A value of 5
	// (binary 101) asks for levels 0 and 2.
	QV_GLES2_ENV_GET;
	SceneEnvironmentSettings<Environment>::glow(*env, p_enable, p_level_flags, p_intensity, p_strength, p_bloom_threshold, p_blend_mode, p_hdr_bleed_threshold, p_hdr_bleed_scale, p_hdr_luminance_cap, p_bicubic_upscale);
}

void RasterizerSceneGLES2::environment_set_adjustment(RID p_env, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_ramp) {
	// The ramp is passed on as a handle. _post_tonemap resolves the colour correction texture at
	// draw time, and only while adjustments are enabled.
	QV_GLES2_ENV_GET;
	SceneEnvironmentSettings<Environment>::adjustment(*env, p_enable, p_brightness, p_contrast, p_saturation, p_ramp);
}

void RasterizerSceneGLES2::environment_set_fog(RID p_env, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) {
	QV_GLES2_ENV_GET;
	SceneEnvironmentSettings<Environment>::fog(*env, p_enable, p_color, p_sun_color, p_sun_amount);
}

void RasterizerSceneGLES2::environment_set_fog_depth(RID p_env, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit, float p_transmit_curve) {
	QV_GLES2_ENV_GET;
	SceneEnvironmentSettings<Environment>::fog_depth(*env, p_enable, p_depth_begin, p_depth_end, p_depth_curve, p_transmit, p_transmit_curve);
}

void RasterizerSceneGLES2::environment_set_fog_height(RID p_env, bool p_enable, float p_min_height, float p_max_height, float p_height_curve) {
	QV_GLES2_ENV_GET;
	SceneEnvironmentSettings<Environment>::fog_height(*env, p_enable, p_min_height, p_max_height, p_height_curve);
}

#undef QV_GLES2_ENV_GET

RedoruRezize::EnvironmentBG RasterizerSceneGLES2::environment_get_background(RID p_env) {
	const Environment *env = environment_owner.get_or_null(p_env);
	// ENV_BG_MAX is returned after the error report, a value that is not one of the real
	// background modes.
	ERR_FAIL_COND_V(!env, RedoruRezize::ENV_BG_MAX);
	return env->bg_mode;
}

int RasterizerSceneGLES2::environment_get_canvas_max_layer(RID p_env) {
	const Environment *env = environment_owner.get_or_null(p_env);
	ERR_FAIL_COND_V(!env, -1);
	return env->canvas_max_layer;
}

// ---- light instances ----

RID RasterizerSceneGLES2::light_instance_create(RID p_light) {
	// A light instance needs an existing light. Without storage, or with a handle that does not
	// resolve, the call fails before a record is made, so nothing has to be undone.
	RasterizerStorageGLES2::Light *light = storage ? storage->light_owner.get_or_null(p_light) : nullptr;
	if (!light) {
		ERR_FAIL_V(RID());
	}
	LightInstance *light_instance = light_instance_owner.create();
	light_instance->light = p_light;
	// The raw pointer is cached beside the handle so that light_instance_set_shadow_transform can
	// read the light's type without a second lookup. It is valid only as long as the light's
	// record exists, and nothing here refreshes it.
	light_instance->light_ptr = light;
	// The handle can only be made once the record exists. It is stored in the record too, so code
	// holding just the pointer can still name the instance.
	light_instance->self = light_instance_owner.make_rid(light_instance);
	return light_instance->self;
}

void RasterizerSceneGLES2::light_instance_set_transform(RID p_light_instance, const Transform &p_transform) {
	LightInstance *light_instance = light_instance_owner.get_or_null(p_light_instance);
	ERR_FAIL_COND(!light_instance);
	light_instance->transform = p_transform;
}

void RasterizerSceneGLES2::light_instance_set_shadow_transform(RID p_light_instance, const CameraMatrix &p_projection, const Transform &p_transform, float p_far, float p_split, int p_pass, float p_bias_scale) {
	LightInstance *light_instance = light_instance_owner.get_or_null(p_light_instance);
	ERR_FAIL_COND(!light_instance);
	// The reset has to come before the range check: pass 5 of an omni light becomes 0 and is
	// accepted, while pass 4 of a directional light is rejected below with nothing written.
	// Repeated passes of an omni or spot light overwrite the same slot.
	if (light_instance->light_ptr->type != RedoruRezize::LIGHT_DIRECTIONAL) {
		p_pass = 0; // one shadow transform for omni and spot lights
	}
	ERR_FAIL_INDEX(p_pass, 4);
	LightInstance::ShadowTransform &st = light_instance->shadow_transform[p_pass];
	st.camera = p_projection;
	st.transform = p_transform;
	st.farplane = p_far;
	st.split = p_split;
	st.bias_scale = p_bias_scale;
}

void RasterizerSceneGLES2::light_instance_mark_visible(RID p_light_instance) {
	LightInstance *light_instance = light_instance_owner.get_or_null(p_light_instance);
	ERR_FAIL_COND(!light_instance);
	// A stamp instead of a flag needs no clearing: once scene_pass moves on, the old value no
	// longer equals it and the instance stops counting as visible.
	light_instance->last_scene_pass = scene_pass;
}
