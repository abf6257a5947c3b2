// Shadow passes of the 2.1 renderer: the casters' depth drawn into a
// directional light's area of the shared map (one call per split), into
// an omni light's cube face (folded into its atlas slot after the sixth)
// or paraboloid half, or into a spot light's slot. Only the light's own
// area is cleared, so the other shadows of the map survive.

#include "drivers/gles2/rasterizer_scene_gles2.h"

namespace {

// One half of a dual-paraboloid slot.
Rect2i gles2_paraboloid_half(int p_x, int p_y, int p_side, int p_half, RedoruRezize::LightOmniShadowDetail p_detail) {
	if (p_detail == RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL) {
		return Rect2i(p_x, p_y + p_half * p_side / 2, p_side, p_side / 2);
	}
	return Rect2i(p_x + p_half * p_side / 2, p_y, p_side / 2, p_side);
}

} // namespace

Rect2 RasterizerSceneGLES2::_directional_area(int p_index, int p_light_count, int p_size) {
	const int h = p_size / 2;
	if (p_light_count == 1) {
		return Rect2(0, 0, p_size, p_size);
	}
	if (p_light_count == 2) {
		return Rect2(0, p_index == 1 ? h : 0, p_size, h);
	}
	return Rect2((p_index & 1) ? h : 0, p_index >= 2 ? h : 0, h, h);
}

void RasterizerSceneGLES2::render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) {
	const GLFunctions &gl = GLLoader::gl;
	state.render_no_shadows = false;
	LightInstance *light_instance = light_instance_owner.get_or_null(p_light);
	ERR_FAIL_COND(!light_instance);
	RasterizerStorageGLES2::Light *light = light_instance->light_record;
	ERR_FAIL_COND(!light);
	state.shadow_dual_paraboloid = false;
	state.dual_paraboloid_direction = 0;

	CameraMatrix projection;
	Transform view;
	GLuint fbo = 0;
	Rect2i area;
	const ShadowCubeMap *cube = nullptr;
	float shadow_bias = 0;
	float shadow_normal_bias = 0;
	bool flip = false;
	ShadowAtlas *shadow_atlas = nullptr;
	int slot_x = 0, slot_y = 0, side = 0;

	if (light->type == RedoruRezize::LIGHT_DIRECTIONAL) {
		// One shadow transform per split: a fifth would be read past them.
		ERR_FAIL_INDEX(p_pass, 4);
		light_instance->shadow_drawn_scene_pass = scene_pass;
		if (p_pass == 0) {
			light_instance->directional_shadow_index = uint16_t(directional_shadow.current_light);
			directional_shadow.current_light++;
		}
		light_instance->directional_rect = _directional_area(light_instance->directional_shadow_index, directional_shadow.light_count, directional_shadow.size);
		area = Rect2i(int(light_instance->directional_rect.position.x), int(light_instance->directional_rect.position.y), int(light_instance->directional_rect.size.x), int(light_instance->directional_rect.size.y));
		const LightInstance::ShadowTransform &st = light_instance->shadow_transforms[p_pass];
		projection = st.projection;
		view = st.transform;
		if (light->directional_shadow_mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS) {
			area.size.x /= 2;
			area.size.y /= 2;
			area.position.x += (p_pass & 1) ? area.size.x : 0;
			area.position.y += (p_pass & 2) ? area.size.y : 0;
		} else if (light->directional_shadow_mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS) {
			area.size.y /= 2;
			area.position.y += p_pass > 0 ? area.size.y : 0;
		}
		const float m = (st.bias_scale - 1.0f) * light->param[RedoruRezize::LIGHT_PARAM_SHADOW_BIAS_SPLIT_SCALE] + 1.0f;
		shadow_bias = light->param[RedoruRezize::LIGHT_PARAM_SHADOW_BIAS] * m;
		shadow_normal_bias = light->param[RedoruRezize::LIGHT_PARAM_SHADOW_NORMAL_BIAS] * m;
		fbo = directional_shadow.fbo;
	} else {
		shadow_atlas = shadow_atlas_owner.get_or_null(p_shadow_atlas);
		ERR_FAIL_COND(!shadow_atlas);
		ERR_FAIL_COND(!shadow_atlas->shadow_owners.has(p_light));
		if (!_shadow_atlas_slot_area(shadow_atlas, shadow_atlas->shadow_owners[p_light], slot_x, slot_y, side)) {
			return;
		}
		area = Rect2i(slot_x, slot_y, side, side);
		fbo = shadow_atlas->fbo;
		projection = light_instance->shadow_transforms[0].projection;
		view = light_instance->shadow_transforms[0].transform;
		// An empty pool (set-up fills it whenever cube maps are supported)
		// would pick cube -1, read before the pool's start: the light then
		// takes the paraboloid path.
		if (light->type == RedoruRezize::LIGHT_OMNI && light->omni_shadow_mode == RedoruRezize::LIGHT_OMNI_SHADOW_CUBE && storage->caps.shadow_cubemaps && !shadow_cubemaps.empty()) {
			// One framebuffer per cube face: another pass would read past them.
			ERR_FAIL_INDEX(p_pass, 6);
			cube = &shadow_cubemaps[_shadow_cube_for(side)];
			fbo = cube->fbo_id[p_pass];
			area = Rect2i(0, 0, cube->size, cube->size);
		} else if (light->type == RedoruRezize::LIGHT_OMNI) {
			state.shadow_dual_paraboloid = true;
			// Two halves, passes 0 and 1. Any other pass draws into half 1:
			// offset by the pass itself, pass 2 would clear and draw past
			// the light's slot, over the next slot of its row or of the
			// quadrant below (another light's shadow), and pass -1 over the
			// one on the other side.
			area = gles2_paraboloid_half(slot_x, slot_y, side, p_pass == 0 ? 0 : 1, light->omni_shadow_detail);
			state.dual_paraboloid_direction = p_pass == 0 ? 1.0f : -1.0f;
			flip = p_pass == 1;
			state.dual_paraboloid_zfar = light->param[RedoruRezize::LIGHT_PARAM_RANGE];
			state.scene_shader.set_conditional(SceneShaderGLES2::RENDER_DEPTH_DUAL_PARABOLOID, true);
			shadow_bias = light->param[RedoruRezize::LIGHT_PARAM_SHADOW_BIAS];
		} else {
			shadow_bias = light->param[RedoruRezize::LIGHT_PARAM_SHADOW_BIAS];
			shadow_normal_bias = light->param[RedoruRezize::LIGHT_PARAM_SHADOW_NORMAL_BIAS];
		}
	}

	render_list.clear();
	_fill_render_list(p_cull_result, p_cull_count, true, true);
	render_list.sort_by_depth(false);

	const bool rgba = storage->caps.rgba_3d_shadows;
	gl.Disable(GL_BLEND);
	gl.Disable(GL_DITHER);
	gl.Enable(GL_DEPTH_TEST);
	gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
	gl.DepthMask(GL_TRUE);
	if (!rgba) {
		gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
	}
	gl.Viewport(area.position.x, area.position.y, area.size.x, area.size.y);
	gl.Scissor(area.position.x, area.position.y, area.size.x, area.size.y);
	gl.Enable(GL_SCISSOR_TEST);
	gl.ClearDepth(1.0f);
	gl.Clear(GL_DEPTH_BUFFER_BIT);
	if (rgba) {
		gl.ClearColor(1, 1, 1, 1); // the farthest depth, packed
		gl.Clear(GL_COLOR_BUFFER_BIT);
	}
	gl.Disable(GL_SCISSOR_TEST);
	if (light->reverse_cull) {
		flip = !flip;
	}

	state.scene_shader.set_conditional(SceneShaderGLES2::RENDER_DEPTH, true);
	_render_render_list(render_list.elements, render_list.element_count, view, projection, RID(), nullptr, 0, shadow_bias, shadow_normal_bias, flip, false, true);
	state.scene_shader.set_conditional(SceneShaderGLES2::RENDER_DEPTH, false);
	state.scene_shader.set_conditional(SceneShaderGLES2::RENDER_DEPTH_DUAL_PARABOLOID, false);

	if (cube && p_pass == 5) {
		_fold_cube_into_slot(*cube, shadow_atlas, light, projection, slot_x, slot_y, side);
	}

	if (storage->frame.current_rt) {
		gl.Viewport(0, 0, storage->frame.current_rt->width, storage->frame.current_rt->height);
	}
	if (!rgba) {
		gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	}
	// The draw loop's surface arrays stay out of the way of what follows:
	// an array left enabled would be read by later draws past the end of
	// its buffer, or from client memory once that buffer is gone (a crash in
	// the GL driver).
	for (int i = 0; i < 16; i++) {
		gl.DisableVertexAttribArray(i);
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
}

void RasterizerSceneGLES2::_fold_cube_into_slot(const ShadowCubeMap &p_cube, ShadowAtlas *p_atlas, const RasterizerStorageGLES2::Light *p_light, const CameraMatrix &p_projection, int p_x, int p_y, int p_side) {
	const GLFunctions &gl = GLLoader::gl;
	CubeToDpShaderGLES2 &dp = state.cube_to_dp_shader;
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_atlas->fbo);
	dp.bind();
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, p_cube.cubemap);
	gl.Disable(GL_CULL_FACE);
	for (int i = 0; i < 2; i++) {
		dp.set_uniform(CubeToDpShaderGLES2::Z_FLIP, i);
		dp.set_uniform(CubeToDpShaderGLES2::Z_NEAR, p_projection.get_z_near());
		dp.set_uniform(CubeToDpShaderGLES2::Z_FAR, p_projection.get_z_far());
		dp.set_uniform(CubeToDpShaderGLES2::BIAS, p_light->param[RedoruRezize::LIGHT_PARAM_SHADOW_BIAS]);
		const Rect2i half = gles2_paraboloid_half(p_x, p_y, p_side, i, p_light->omni_shadow_detail);
		gl.Viewport(half.position.x, half.position.y, half.size.x, half.size.y);
		gl.Scissor(half.position.x, half.position.y, half.size.x, half.size.y);
		gl.Enable(GL_SCISSOR_TEST);
		gl.ClearDepth(1.0f);
		gl.Clear(GL_DEPTH_BUFFER_BIT);
		gl.Disable(GL_SCISSOR_TEST);
		gl.Disable(GL_BLEND);
		storage->_copy_screen();
	}
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
}
