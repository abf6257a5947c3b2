// One camera view (or one face of a reflection probe) of a 3D scenario:
// frame data, an optional depth pre-pass, the light and probe arrays, the
// background, the opaque pass once per directional light, the screen-space
// effects or the copies the transparent pass reads, the transparent pass,
// and post-processing into the target's colour.

#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <cstring>

typedef RasterizerStorageGLES3 S;
typedef SceneShaderGLES3 SS;

namespace {

// SceneData fields the frame writes itself (the rest are the environment's).
enum SceneFrameOffset {
	SCENE_FRAME_Z_OFFSET = 328,
	SCENE_FRAME_Z_SLOPE_SCALE = 332,
	SCENE_FRAME_DP_ZFAR = 336,
	SCENE_FRAME_DP_SIDE = 340,
	SCENE_FRAME_VIEWPORT_SIZE = 344,
	SCENE_FRAME_SCREEN_PIXEL_SIZE = 352,
	SCENE_FRAME_SHADOW_ATLAS_PIXEL_SIZE = 360,
	SCENE_FRAME_REFLECTION_MULTIPLIER = 384,
	SCENE_FRAME_SSS_WIDTH = 388,
	SCENE_FRAME_OPAQUE_PREPASS_THRESHOLD = 400,
};

void scene_frame_put(uint8_t *p_block, int p_offset, float p_value) {
	memcpy(p_block + p_offset, &p_value, sizeof(float));
}

} // namespace

GLuint RasterizerSceneGLES3::_view_framebuffer() const {
	const S::RenderTarget *rt = storage->frame.current_rt;
	if (rt->buffers.active) {
		return rt->buffers.fbo;
	}
	const S::RenderTarget::Effects::MipMaps &chain = rt->effects.mip_maps[0];
	return chain.sizes.size() ? chain.sizes[0].fbo : 0;
}

void RasterizerSceneGLES3::_bind_depth_texture() {
	if (state.bound_depth_texture) {
		return;
	}
	ERR_FAIL_COND(!state.prepared_depth_texture);
	GLLoader::gl.ActiveTexture(GL_TEXTURE0 + storage->config.max_texture_image_units - 8);
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, storage->frame.current_rt->depth);
	state.bound_depth_texture = true;
}

void RasterizerSceneGLES3::render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) {
	// The renderer's GL objects are made at the first 3D draw, not at
	// start: a game that draws only 2D never needs the shadow maps, cube
	// maps and programs, which cost the 2D demo about 29 MB of peak memory
	// and 10-20 ms of start-up when made at start.
	if (!initialized) {
		initialize();
		// This frame's flush ran before the scene program existed: spatial
		// shaders made before now, and the default materials, compile here,
		// or the first frame would draw them with the bare program.
		storage->update_dirty_shaders_and_materials();
	}
	const GLFunctions &gl = GLLoader::gl;
	SS &program = state.scene_program;
	S::RenderTarget *rt = storage->frame.current_rt;
	Environment *env = environment_owner.get_or_null(p_environment);
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_shadow_atlas);
	ReflectionAtlas *reflection_atlas = reflection_atlas_owner.get_or_null(p_reflection_atlas);
	ReflectionProbeInstance *probe = reflection_probe_instance_owner.get_or_null(p_reflection_probe);

	render_pass++;
	storage->info.current_counts.objects += uint32_t(p_cull_count);
	const bool use_shadows = _scene_frame_data(rt, shadow_atlas, reflection_atlas, probe != nullptr);
	_setup_environment(env, p_cam_projection, p_cam_transform, probe != nullptr);
	gl.DepthFunc(GL_LEQUAL);
	state.used_contact_shadows = false;
	state.prepared_depth_texture = false;
	state.bound_depth_texture = false;
	const bool depth_cleared = _scene_depth_prepass(p_cam_transform, p_cull_result, p_cull_count, p_light_cull_result, p_light_cull_count, probe != nullptr);

	const Transform camera_inverse = p_cam_transform.affine_inverse();
	_setup_lights(p_light_cull_result, p_light_cull_count, camera_inverse, p_cam_projection, p_shadow_atlas);
	// The probes' matrices take view space to each probe's own: they are
	// made from the camera itself, not its inverse.
	_setup_reflections(p_reflection_probe_cull_result, p_reflection_probe_cull_count, p_cam_transform, p_reflection_atlas, env);

	render_list.clear();
	_fill_render_list(p_cull_result, p_cull_count, false, false);
	gl.Enable(GL_BLEND);
	gl.DepthMask(GL_TRUE);
	gl.Enable(GL_DEPTH_TEST);
	gl.Disable(GL_SCISSOR_TEST);

	bool use_mrt = false;
	if (probe) {
		ReflectionAtlas *ref_atlas = reflection_atlas_owner.get_or_null(probe->atlas);
		ERR_FAIL_COND(!ref_atlas);
		// Without cube maps the face would pick cube map -1, a subdivision
		// of 0 divides the face size by zero, and a face past 5 reads past
		// the six face framebuffers: each would crash.
		ERR_FAIL_COND(reflection_cubemaps.empty() || !ref_atlas->subdivision);
		ERR_FAIL_INDEX(p_reflection_probe_pass, 6);
		_scene_bind_probe_face(ref_atlas, p_reflection_probe_pass);
	} else {
		// A camera view drawn with no current target (a frame the server
		// began without one) would bind and read the buffers of a null
		// target: a crash.
		ERR_FAIL_COND(!rt);
		if (!_scene_bind_view(env, use_mrt)) {
			return;
		}
	}

	if (!depth_cleared) {
		gl.ClearDepth(1.0);
		gl.Clear(GL_DEPTH_BUFFER_BIT);
	}
	// The feed is held while its image is drawn; it goes with the frame.
	Ref<CameraFeed> feed;
	_clear_background(env, probe != nullptr, feed);
	S::Sky *sky = _draw_background(env, probe, feed);

	gl.BlendEquation(GL_FUNC_ADD);
	if (rt && rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT]) {
		gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
		gl.Enable(GL_BLEND);
	} else {
		gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		gl.Disable(GL_BLEND);
	}

	render_list.sort_by_key(false);
	RenderList::Element **alpha_elements = render_list.alpha_elements();
	_scene_draw_pass(render_list.elements, render_list.element_count, p_cam_transform, camera_inverse, sky, false, use_shadows);
	program._set_conditional(SS::USE_MULTIPLE_RENDER_TARGETS, false);
	if (use_mrt) {
		const GLenum draw_buffer = GL_COLOR_ATTACHMENT0;
		gl.DrawBuffers(1, &draw_buffer);
	}

	const bool overdraw = state.debug_draw == RedoruRezize::VIEWPORT_DEBUG_DRAW_OVERDRAW;
	if (env && env->bg_mode == RedoruRezize::ENV_BG_SKY && sky && sky->panorama.is_valid() && (!rt || (!rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT] && !overdraw))) {
		_draw_sky_panorama(sky, p_cam_projection, p_cam_transform, env->sky_custom_fov, env->bg_energy, env->sky_orientation);
	}
	_scene_screen_reads(env, p_cam_projection, probe != nullptr, use_mrt);

	gl.Enable(GL_BLEND);
	gl.DepthMask(GL_TRUE);
	gl.Enable(GL_DEPTH_TEST);
	gl.Disable(GL_SCISSOR_TEST);
	render_list.sort_by_reverse_depth_and_priority(true);
	_scene_draw_pass(alpha_elements, render_list.alpha_element_count, p_cam_transform, camera_inverse, sky, true, use_shadows);

	if (probe) {
		return;
	}
	if (rt && rt->buffers.active && env && (env->dof_blur_far_enabled || env->dof_blur_near_enabled)) {
		_prepare_depth_texture();
	}
	_post_effects(env, p_cam_projection);
}

// The frame's part of the scene data (shadow atlas, reflection multiplier,
// scattering width, viewport sizes) and the atlases' textures. Says
// whether the shadow atlas is in use.
bool RasterizerSceneGLES3::_scene_frame_data(S::RenderTarget *p_rt, ShadowAtlas *p_shadow_atlas, ReflectionAtlas *p_reflection_atlas, bool p_probe) {
	const GLFunctions &gl = GLLoader::gl;
	SS &program = state.scene_program;
	const int units = storage->config.max_texture_image_units;
	uint8_t *sd = state.scene_data;
	bool use_shadows = false;
	if (p_shadow_atlas && p_shadow_atlas->size) {
		program._set_conditional(SS::USE_SHADOW, true);
		gl.ActiveTexture(GL_TEXTURE0 + units - 5);
		gl.BindTexture(GL_TEXTURE_2D, p_shadow_atlas->depth);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LESS);
		scene_frame_put(sd, SCENE_FRAME_SHADOW_ATLAS_PIXEL_SIZE, 1.0f / p_shadow_atlas->size);
		scene_frame_put(sd, SCENE_FRAME_SHADOW_ATLAS_PIXEL_SIZE + 4, 1.0f / p_shadow_atlas->size);
		use_shadows = true;
	} else {
		program._set_conditional(SS::USE_SHADOW, false);
	}
	if (p_reflection_atlas && p_reflection_atlas->size) {
		// No texture (0) until a probe claims a cell; only probes with a
		// cell are read from it.
		gl.ActiveTexture(GL_TEXTURE0 + units - 3);
		gl.BindTexture(GL_TEXTURE_2D, p_reflection_atlas->color);
	}

	scene_frame_put(sd, SCENE_FRAME_REFLECTION_MULTIPLIER, p_probe ? 0.0f : 1.0f);
	scene_frame_put(sd, SCENE_FRAME_SSS_WIDTH, subsurface_scatter_scale);
	scene_frame_put(sd, SCENE_FRAME_Z_OFFSET, 0);
	scene_frame_put(sd, SCENE_FRAME_Z_SLOPE_SCALE, 0);
	scene_frame_put(sd, SCENE_FRAME_DP_ZFAR, 0);
	scene_frame_put(sd, SCENE_FRAME_DP_SIDE, 0);
	scene_frame_put(sd, SCENE_FRAME_OPAQUE_PREPASS_THRESHOLD, 0.99f);
	if (p_rt) {
		scene_frame_put(sd, SCENE_FRAME_VIEWPORT_SIZE, float(p_rt->width));
		scene_frame_put(sd, SCENE_FRAME_VIEWPORT_SIZE + 4, float(p_rt->height));
		scene_frame_put(sd, SCENE_FRAME_SCREEN_PIXEL_SIZE, float(1.0 / p_rt->width));
		scene_frame_put(sd, SCENE_FRAME_SCREEN_PIXEL_SIZE + 4, float(1.0 / p_rt->height));
	}
	return use_shadows;
}

// Contact shadows and the depth pre-pass. Says whether the pass cleared
// the depth buffer.
bool RasterizerSceneGLES3::_scene_depth_prepass(const Transform &p_cam_transform, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, bool p_probe) {
	QV_REPORTS_AS("render_scene"); // a stage of render_scene
	const GLFunctions &gl = GLLoader::gl;
	SS &program = state.scene_program;
	S::RenderTarget *rt = storage->frame.current_rt;
	for (int i = 0; i < p_light_cull_count; i++) {
		ERR_BREAK(i >= render_list.max_lights);
		const LightInstance *li = light_instance_owner.get_or_null(p_light_cull_result[i]);
		if (li && li->light_record && li->light_record->param[RedoruRezize::LIGHT_PARAM_CONTACT_SHADOW_SIZE] > 0.00001f) {
			state.used_contact_shadows = true;
		}
	}

	// The pre-pass fills depth so the colour pass shades each pixel once,
	// and gives contact shadows the depth copy they march through. It
	// needs the target's own 3D buffers to draw into. A probe face never
	// takes it: the current target then is whichever view drew last, not
	// the face, so the pre-pass would fill another view's depth and leave
	// the face's depth uncleared (its six faces share one depth texture),
	// testing the face against the face before it: a wrong probe image.
	bool prepass = false;
	if ((depth_prepass_enabled || state.used_contact_shadows) && rt && !p_probe && rt->buffers.active && !rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_NO_3D_EFFECTS] && state.debug_draw != RedoruRezize::VIEWPORT_DEBUG_DRAW_OVERDRAW) {
		render_list.clear();
		_fill_render_list(p_cull_result, p_cull_count, true, false);
		prepass = true;
	}
	bool depth_cleared = false;
	if (prepass) {
		gl.Disable(GL_BLEND);
		gl.DepthMask(GL_TRUE);
		gl.Enable(GL_DEPTH_TEST);
		gl.Disable(GL_SCISSOR_TEST);
		gl.BindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
		gl.DrawBuffers(0, nullptr);
		gl.Viewport(0, 0, rt->width, rt->height);
		gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
		gl.ClearDepth(1.0);
		gl.Clear(GL_DEPTH_BUFFER_BIT);
		render_list.sort_by_key(false);
		program._set_conditional(SS::RENDER_DEPTH, true);
		_render_list(render_list.elements, render_list.element_count, p_cam_transform, nullptr, false, false, true, false, false);
		program._set_conditional(SS::RENDER_DEPTH, false);
		gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		if (state.used_contact_shadows) {
			_prepare_depth_texture();
			_bind_depth_texture();
		}
		render_pass++;
		state.used_depth_prepass = true;
		depth_cleared = true;
	} else {
		state.used_depth_prepass = false;
	}
	// Contact shadows march through this frame's depth texture; with none
	// bound they would find an occluder everywhere.
	if (!state.bound_depth_texture) {
		state.used_contact_shadows = false;
	}
	return depth_cleared;
}

// A reflection probe's face: the smallest cube map at least twice the
// atlas cell, its framebuffer for this face.
void RasterizerSceneGLES3::_scene_bind_probe_face(ReflectionAtlas *p_ref_atlas, int p_pass) {
	const GLFunctions &gl = GLLoader::gl;
	SS &program = state.scene_program;
	const int target_size = p_ref_atlas->size / p_ref_atlas->subdivision;
	int cube = reflection_cubemaps.size() - 1;
	for (int i = reflection_cubemaps.size() - 1; i >= 0; i--) {
		if (reflection_cubemaps[i].size > target_size * 2) {
			break;
		}
		cube = i;
	}
	program._set_conditional(SS::USE_MULTIPLE_RENDER_TARGETS, false);
	gl.Viewport(0, 0, reflection_cubemaps[cube].size, reflection_cubemaps[cube].size);
	gl.BindFramebuffer(GL_FRAMEBUFFER, reflection_cubemaps[cube].fbo_id[p_pass]);
}

// A camera view's framebuffer: the target's buffers with their effect
// attachments when screen-space effects run, else one colour attachment.
// False when the target has nothing to draw into.
bool RasterizerSceneGLES3::_scene_bind_view(Environment *env, bool &r_use_mrt) {
	QV_REPORTS_AS("render_scene"); // a stage of render_scene
	const GLFunctions &gl = GLLoader::gl;
	SS &program = state.scene_program;
	S::RenderTarget *rt = storage->frame.current_rt;
	// The screen-space effects need the attachments of a target with
	// effect buffers and a screen copy chain to resolve into.
	const bool wants_effects = env && (state.used_sss || env->ssao_enabled || env->ssr_enabled || env->dof_blur_far_enabled || env->dof_blur_near_enabled);
	r_use_mrt = wants_effects && rt->buffers.active && rt->buffers.has_effects && rt->effects.mip_maps[0].sizes.size() && !rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT] && !rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_NO_3D_EFFECTS] && state.debug_draw != RedoruRezize::VIEWPORT_DEBUG_DRAW_OVERDRAW && env->bg_mode != RedoruRezize::ENV_BG_CANVAS && env->bg_mode != RedoruRezize::ENV_BG_KEEP;
	gl.Viewport(0, 0, rt->width, rt->height);
	if (r_use_mrt) {
		gl.BindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
		program._set_conditional(SS::USE_MULTIPLE_RENDER_TARGETS, true);
		const GLenum draw_buffers[4] = { GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3 };
		gl.DrawBuffers(state.used_sss ? 4 : 3, draw_buffers);
		const float black[4] = { 0, 0, 0, 0 };
		for (int i = 1; i < (state.used_sss ? 4 : 3); i++) {
			gl.ClearBufferfv(GL_COLOR, i, black);
		}
	} else {
		const GLuint fbo = _view_framebuffer();
		if (!fbo) {
			ERR_PRINT_ONCE("Can't use canvas background mode in a render target configured without sampling");
			return false;
		}
		gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
		program._set_conditional(SS::USE_MULTIPLE_RENDER_TARGETS, false);
		const GLenum draw_buffer = GL_COLOR_ATTACHMENT0;
		gl.DrawBuffers(1, &draw_buffer);
	}
	return true;
}

// The opaque or the transparent pass: once per directional light, later
// lights adding onto the first; without one, a single pass.
void RasterizerSceneGLES3::_scene_draw_pass(RenderList::Element **p_elements, int p_count, const Transform &p_cam_transform, const Transform &p_camera_inverse, S::Sky *p_sky, bool p_alpha, bool p_use_shadows) {
	if (state.directional_light_count == 0) {
		directional_light = nullptr;
		_render_list(p_elements, p_count, p_cam_transform, p_sky, false, p_alpha, false, false, p_use_shadows);
		return;
	}
	for (int i = 0; i < state.directional_light_count; i++) {
		directional_light = directional_lights[i];
		if (i > 0 && !p_alpha) {
			GLLoader::gl.Enable(GL_BLEND);
		}
		_setup_directional_light(i, p_camera_inverse, p_use_shadows);
		_render_list(p_elements, p_count, p_cam_transform, p_sky, false, p_alpha, false, i > 0, p_use_shadows);
	}
}

// What the transparent pass reads: the screen-space effects, or the
// copies of the screen and of the depth, bound to their units.
void RasterizerSceneGLES3::_scene_screen_reads(Environment *env, const CameraMatrix &p_cam_projection, bool p_probe, bool p_use_mrt) {
	const GLFunctions &gl = GLLoader::gl;
	S::RenderTarget *rt = storage->frame.current_rt;
	const int units = storage->config.max_texture_image_units;
	// A probe face draws into its cube map, whatever target is current:
	// binding that target's framebuffer here would send the face's
	// transparent pass into another view's image.
	const bool own_buffers = rt && !p_probe && rt->buffers.active;
	// Targets made without sampling have no screen copy to blit into:
	// screen-texture readers then see none.
	const bool has_screen_copy = own_buffers && rt->effects.mip_maps[0].sizes.size() > 0;
	if (p_use_mrt) {
		_render_mrts(env, p_cam_projection);
	} else if (own_buffers && (state.used_screen_texture || state.used_depth_texture)) {
		if (state.used_screen_texture && has_screen_copy) {
			gl.BindFramebuffer(GL_READ_FRAMEBUFFER, rt->buffers.fbo);
			gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
			gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, rt->effects.mip_maps[0].sizes[0].fbo);
			gl.BlitFramebuffer(0, 0, rt->width, rt->height, 0, 0, rt->width, rt->height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
			gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
			gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
			_blur_effect_buffer();
		}
		if (state.used_depth_texture) {
			_prepare_depth_texture();
		}
		gl.BindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
		gl.Viewport(0, 0, rt->width, rt->height);
	}
	if (own_buffers) {
		if (state.used_depth_texture) {
			_bind_depth_texture();
		}
		if (state.used_screen_texture) {
			gl.ActiveTexture(GL_TEXTURE0 + units - 7);
			gl.BindTexture(GL_TEXTURE_2D, rt->effects.mip_maps[0].color);
		}
	}
}
