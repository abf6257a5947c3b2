// One camera view (or one face of a reflection probe) of a 3D scenario:
// frame data, an optional depth pre-pass, the light and probe arrays, the
// opaque pass once per directional light, then the transparent pass.

#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <cmath>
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

float scene_frame_linear(float p_c) {
	const double c = p_c;
	return float(c < 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

Color scene_frame_linear_color(const Color &p_color) {
	return Color(scene_frame_linear(p_color.r), scene_frame_linear(p_color.g), scene_frame_linear(p_color.b), p_color.a);
}

} // namespace

GLuint RasterizerSceneGLES3::_bind_view_target() {
	const GLFunctions &gl = GLLoader::gl;
	const S::RenderTarget *rt = storage->frame.current_rt;
	if (!rt || !rt->color) {
		return 0;
	}
	ViewTarget &vt = view_targets[rt];
	if (vt.fbo && (vt.color != rt->color || vt.width != rt->width || vt.height != rt->height)) {
		gl.DeleteFramebuffers(1, &vt.fbo);
		gl.DeleteRenderbuffers(1, &vt.depth);
		vt = ViewTarget();
	}
	if (!vt.fbo) {
		gl.GenRenderbuffers(1, &vt.depth);
		gl.BindRenderbuffer(GL_RENDERBUFFER, vt.depth);
		gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, rt->width, rt->height);
		gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
		gl.GenFramebuffers(1, &vt.fbo);
		gl.BindFramebuffer(GL_FRAMEBUFFER, vt.fbo);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt->color, 0);
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, vt.depth);
		vt.color = rt->color;
		vt.width = rt->width;
		vt.height = rt->height;
		_check_framebuffer();
	}
	gl.BindFramebuffer(GL_FRAMEBUFFER, vt.fbo);
	return vt.fbo;
}

bool RasterizerSceneGLES3::_view_clear_color(const Environment *p_env, Color &r_color) const {
	if (state.debug_draw == RedoruRezize::VIEWPORT_DEBUG_DRAW_OVERDRAW || !p_env) {
		r_color = Color(0, 0, 0, 0);
		return true;
	}
	switch (p_env->bg_mode) {
		case RedoruRezize::ENV_BG_KEEP:
			return false;
		case RedoruRezize::ENV_BG_COLOR:
			r_color = scene_frame_linear_color(p_env->bg_color);
			break;
		default:
			r_color = scene_frame_linear_color(storage->frame.clear_color);
			break;
	}
	const S::RenderTarget *rt = storage->frame.current_rt;
	if (rt && !rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT]) {
		r_color.a = 1;
	}
	return true;
}

void RasterizerSceneGLES3::render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) {
	if (!initialized) {
		initialize();
	}
	const GLFunctions &gl = GLLoader::gl;
	SS &program = state.scene_program;
	const int units = storage->config.max_texture_image_units;
	uint8_t *sd = state.scene_data;
	S::RenderTarget *rt = storage->frame.current_rt;
	Environment *env = environment_owner.get_or_null(p_environment);
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_shadow_atlas);
	ReflectionAtlas *reflection_atlas = reflection_atlas_owner.get_or_null(p_reflection_atlas);
	ReflectionProbeInstance *probe = reflection_probe_instance_owner.get_or_null(p_reflection_probe);

	render_pass++;
	info.objects += uint64_t(p_cull_count);
	if (rt && !probe) {
		// A 2D clear still pending on the target lands before the view.
		storage->render_target_serve_frame_clear();
	}

	bool use_shadows = false;
	if (shadow_atlas && shadow_atlas->size) {
		program._set_conditional(SS::USE_SHADOW, true);
		gl.ActiveTexture(GL_TEXTURE0 + units - 5);
		gl.BindTexture(GL_TEXTURE_2D, shadow_atlas->depth);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LESS);
		scene_frame_put(sd, SCENE_FRAME_SHADOW_ATLAS_PIXEL_SIZE, 1.0f / shadow_atlas->size);
		scene_frame_put(sd, SCENE_FRAME_SHADOW_ATLAS_PIXEL_SIZE + 4, 1.0f / shadow_atlas->size);
		use_shadows = true;
	} else {
		program._set_conditional(SS::USE_SHADOW, false);
	}
	if (reflection_atlas && reflection_atlas->size) {
		gl.ActiveTexture(GL_TEXTURE0 + units - 3);
		gl.BindTexture(GL_TEXTURE_2D, reflection_atlas->color);
	}

	scene_frame_put(sd, SCENE_FRAME_REFLECTION_MULTIPLIER, probe ? 0.0f : 1.0f);
	scene_frame_put(sd, SCENE_FRAME_SSS_WIDTH, subsurface_scatter_scale);
	scene_frame_put(sd, SCENE_FRAME_Z_OFFSET, 0);
	scene_frame_put(sd, SCENE_FRAME_Z_SLOPE_SCALE, 0);
	scene_frame_put(sd, SCENE_FRAME_DP_ZFAR, 0);
	scene_frame_put(sd, SCENE_FRAME_DP_SIDE, 0);
	scene_frame_put(sd, SCENE_FRAME_OPAQUE_PREPASS_THRESHOLD, 0.99f);
	if (rt) {
		scene_frame_put(sd, SCENE_FRAME_VIEWPORT_SIZE, float(rt->width));
		scene_frame_put(sd, SCENE_FRAME_VIEWPORT_SIZE + 4, float(rt->height));
		scene_frame_put(sd, SCENE_FRAME_SCREEN_PIXEL_SIZE, float(1.0 / rt->width));
		scene_frame_put(sd, SCENE_FRAME_SCREEN_PIXEL_SIZE + 4, float(1.0 / rt->height));
	}

	_setup_environment(env, p_cam_projection, p_cam_transform, probe != nullptr);
	gl.DepthFunc(GL_LEQUAL);
	state.used_contact_shadows = false;
	state.prepared_depth_texture = false;
	state.bound_depth_texture = false;

	for (int i = 0; i < p_light_cull_count; i++) {
		ERR_BREAK(i >= render_list.max_lights);
		const LightInstance *li = light_instance_owner.get_or_null(p_light_cull_result[i]);
		if (li && li->light_record && li->light_record->param[RedoruRezize::LIGHT_PARAM_CONTACT_SHADOW_SIZE] > 0.00001f) {
			state.used_contact_shadows = true;
		}
	}

	// The pre-pass fills depth so the colour pass shades each pixel once.
	// Contact shadows would read its depth copy, which the target's own 3D
	// buffers hold; without them the pre-pass only serves early depth.
	const bool prepass = (depth_prepass_enabled || state.used_contact_shadows) && rt && !probe && !rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_NO_3D_EFFECTS] && state.debug_draw != RedoruRezize::VIEWPORT_DEBUG_DRAW_OVERDRAW;
	bool depth_cleared = false;
	if (prepass && _bind_view_target()) {
		gl.Disable(GL_BLEND);
		gl.DepthMask(GL_TRUE);
		gl.Enable(GL_DEPTH_TEST);
		gl.Disable(GL_SCISSOR_TEST);
		gl.Viewport(0, 0, rt->width, rt->height);
		gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
		gl.ClearDepth(1.0);
		gl.Clear(GL_DEPTH_BUFFER_BIT);
		render_list.clear();
		_fill_render_list(p_cull_result, p_cull_count, true, false);
		render_list.sort_by_key(false);
		program._set_conditional(SS::RENDER_DEPTH, true);
		_render_list(render_list.elements, render_list.element_count, p_cam_transform, nullptr, false, false, true, false, false);
		program._set_conditional(SS::RENDER_DEPTH, false);
		gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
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

	const Transform camera_inverse = p_cam_transform.affine_inverse();
	_setup_lights(p_light_cull_result, p_light_cull_count, camera_inverse, p_cam_projection, p_shadow_atlas);
	_setup_reflections(p_reflection_probe_cull_result, p_reflection_probe_cull_count, camera_inverse, p_reflection_atlas, env);

	render_list.clear();
	_fill_render_list(p_cull_result, p_cull_count, false, false);
	gl.Enable(GL_BLEND);
	gl.DepthMask(GL_TRUE);
	gl.Enable(GL_DEPTH_TEST);
	gl.Disable(GL_SCISSOR_TEST);

	if (probe) {
		ReflectionAtlas *ref_atlas = reflection_atlas_owner.get_or_null(probe->atlas);
		ERR_FAIL_COND(!ref_atlas);
		ERR_FAIL_COND(reflection_cubemaps.empty() || !ref_atlas->subdivision);
		ERR_FAIL_INDEX(p_reflection_probe_pass, 6);
		const int target_size = ref_atlas->size / ref_atlas->subdivision;
		int cube = reflection_cubemaps.size() - 1;
		for (int i = reflection_cubemaps.size() - 1; i >= 0; i--) {
			if (reflection_cubemaps[i].size > target_size * 2) {
				break;
			}
			cube = i;
		}
		program._set_conditional(SS::USE_MULTIPLE_RENDER_TARGETS, false);
		gl.Viewport(0, 0, reflection_cubemaps[cube].size, reflection_cubemaps[cube].size);
		gl.BindFramebuffer(GL_FRAMEBUFFER, reflection_cubemaps[cube].fbo_id[p_reflection_probe_pass]);
	} else {
		// The single-target path, into the target's colour; the screen-space
		// effects' path through the target's own 3D buffers comes in here.
		ERR_FAIL_COND(!rt);
		ERR_FAIL_COND(!_bind_view_target());
		gl.Viewport(0, 0, rt->width, rt->height);
		program._set_conditional(SS::USE_MULTIPLE_RENDER_TARGETS, false);
		const GLenum draw_buffer = GL_COLOR_ATTACHMENT0;
		gl.DrawBuffers(1, &draw_buffer);
	}

	if (!depth_cleared) {
		gl.ClearDepth(1.0);
		gl.Clear(GL_DEPTH_BUFFER_BIT);
	}
	// The background's colour; a sky, the canvas or a camera feed draw here
	// over it once they are in.
	Color clear_color;
	if (_view_clear_color(env, clear_color)) {
		gl.ClearColor(clear_color.r, clear_color.g, clear_color.b, clear_color.a);
		gl.Clear(GL_COLOR_BUFFER_BIT);
	}
	S::Sky *sky = nullptr;
	if (env && env->bg_mode == RedoruRezize::ENV_BG_SKY) {
		sky = storage->sky_owner.get_or_null(env->sky);
	}

	gl.BlendEquation(GL_FUNC_ADD);
	if (rt && rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT]) {
		gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
		gl.Enable(GL_BLEND);
	} else {
		gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		gl.Disable(GL_BLEND);
	}

	render_list.sort_by_key(false);
	RenderList::Element **alpha_elements = render_list.elements + render_list.max_elements - render_list.alpha_element_count;
	if (state.directional_light_count == 0) {
		directional_light = nullptr;
		_render_list(render_list.elements, render_list.element_count, p_cam_transform, sky, false, false, false, false, use_shadows);
	} else {
		for (int i = 0; i < state.directional_light_count; i++) {
			directional_light = directional_lights[i];
			if (i > 0) {
				gl.Enable(GL_BLEND);
			}
			_setup_directional_light(i, camera_inverse, use_shadows);
			_render_list(render_list.elements, render_list.element_count, p_cam_transform, sky, false, false, false, i > 0, use_shadows);
		}
	}
	program._set_conditional(SS::USE_MULTIPLE_RENDER_TARGETS, false);

	// The sky background, then the copies the transparent pass may read
	// (screen and depth textures), come in here.

	gl.Enable(GL_BLEND);
	gl.DepthMask(GL_TRUE);
	gl.Enable(GL_DEPTH_TEST);
	gl.Disable(GL_SCISSOR_TEST);

	render_list.sort_by_reverse_depth_and_priority(true);
	if (state.directional_light_count == 0) {
		directional_light = nullptr;
		_render_list(alpha_elements, render_list.alpha_element_count, p_cam_transform, sky, false, true, false, false, use_shadows);
	} else {
		for (int i = 0; i < state.directional_light_count; i++) {
			directional_light = directional_lights[i];
			_setup_directional_light(i, camera_inverse, use_shadows);
			_render_list(alpha_elements, render_list.alpha_element_count, p_cam_transform, sky, false, true, false, i > 0, use_shadows);
		}
	}

	// Post-processing follows a camera view here, reading the target's own
	// 3D buffers; without them the view is already in the target.
	gl.Disable(GL_DEPTH_TEST);
	gl.Disable(GL_CULL_FACE);
	gl.Disable(GL_BLEND);
	gl.DepthMask(GL_TRUE);
	gl.BindFramebuffer(GL_FRAMEBUFFER, rt ? rt->fbo : RasterizerStorageGLES3::system_fbo);
}
