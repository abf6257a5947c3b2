// One shadow pass of one light: the casters' depth seen from the light, into
// its rectangle of the directional shadow or its slot of a shadow atlas
// (through a cube map for omni lights in cube mode).

#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <cstring>

typedef RasterizerStorageGLES3 S;
typedef SceneShaderGLES3 SS;

namespace {

// SceneData fields of a shadow pass (the rest are the environment's).
enum ShadowPassOffset {
	SHADOW_PASS_Z_OFFSET = 328,
	SHADOW_PASS_Z_SLOPE_SCALE = 332,
	SHADOW_PASS_DP_ZFAR = 336,
	SHADOW_PASS_DP_SIDE = 340,
	SHADOW_PASS_OPAQUE_PREPASS_THRESHOLD = 400,
};

void shadow_pass_put(uint8_t *p_block, int p_offset, float p_value) {
	memcpy(p_block + p_offset, &p_value, sizeof(float));
}

struct ShadowPassRect {
	int x = 0, y = 0, w = 0, h = 0;
};

} // namespace

Rect2 RasterizerSceneGLES3::_directional_shadow_rect(LightInstance *p_light_instance, int p_pass) {
	const S::Light *light = p_light_instance->light_record;
	if (p_light_instance->shadow_drawn_scene_pass != scene_pass) {
		// First pass of this light in this scene: it takes the next place.
		const int index = directional_shadow.current_light++;
		p_light_instance->directional_shadow_index = uint16_t(index);
		p_light_instance->shadow_drawn_scene_pass = scene_pass;
		const int size = directional_shadow.size;
		const int half = size / 2;
		if (directional_shadow.light_count == 1) {
			p_light_instance->directional_rect = Rect2(0, 0, size, size);
		} else if (directional_shadow.light_count == 2) {
			p_light_instance->directional_rect = Rect2(0, index == 1 ? half : 0, size, half);
		} else {
			p_light_instance->directional_rect = Rect2((index & 1) ? half : 0, index >= 2 ? half : 0, half, half);
		}
	}
	const Rect2 &r = p_light_instance->directional_rect;
	int x = int(r.position.x), y = int(r.position.y), w = int(r.size.x), h = int(r.size.y);
	if (light->directional_shadow_mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS) {
		w /= 2;
		h /= 2;
		if (p_pass == 1 || p_pass == 3) {
			x += w;
		}
		if (p_pass >= 2) {
			y += h;
		}
	} else if (light->directional_shadow_mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS) {
		h /= 2;
		if (p_pass != 0) {
			y += h;
		}
	}
	return Rect2(x, y, w, h);
}

void RasterizerSceneGLES3::render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) {
	// Made at the first 3D draw, not at start (see render_scene).
	if (!initialized) {
		initialize();
		// This frame's flush ran before the scene program existed: spatial
		// shaders made before now, and the default materials, compile here,
		// or the first frame would draw them with the bare program.
		storage->update_dirty_shaders_and_materials();
	}
	render_pass++;
	directional_light = nullptr;
	LightInstance *light_instance = light_instance_owner.get_or_null(p_light);
	ERR_FAIL_COND(!light_instance);
	const S::Light *light = light_instance->light_record;
	ERR_FAIL_COND(!light);
	// A negative pass would read before the directional splits and put
	// an omni half outside its slot.
	ERR_FAIL_COND(p_pass < 0);
	state.used_depth_prepass = false;

	const GLFunctions &gl = GLLoader::gl;
	SS &program = state.scene_program;
	CameraMatrix projection;
	Transform transform;
	float z_offset = 0, z_slope_scale = 0, dp_zfar = 0, dp_side = 0;
	bool flip_facing = false;
	int custom_size = 0;
	const ShadowCubeMap *cube = nullptr;
	GLuint fbo = 0;
	ShadowPassRect rect;
	const float range = light->param[RedoruRezize::LIGHT_PARAM_RANGE];
	const float bias = light->param[RedoruRezize::LIGHT_PARAM_SHADOW_BIAS];
	const float normal_bias = light->param[RedoruRezize::LIGHT_PARAM_SHADOW_NORMAL_BIAS];

	if (light->type == RedoruRezize::LIGHT_DIRECTIONAL) {
		const Rect2 r = _directional_shadow_rect(light_instance, p_pass);
		rect = { int(r.position.x), int(r.position.y), int(r.size.x), int(r.size.y) };
		// A directional light keeps four splits: passes 4 and 5 would read
		// past them.
		const LightInstance::ShadowTransform &st = light_instance->shadow_transforms[MIN(p_pass, 3)];
		projection = st.projection;
		transform = st.transform;
		const float multiplier = 1.0f + (st.bias_scale - 1.0f) * light->param[RedoruRezize::LIGHT_PARAM_SHADOW_BIAS_SPLIT_SCALE];
		z_offset = bias * multiplier;
		z_slope_scale = normal_bias * multiplier;
		dp_zfar = range;
		fbo = directional_shadow.fbo;
	} else {
		ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_shadow_atlas);
		ERR_FAIL_COND(!shadow_atlas);
		ERR_FAIL_COND(!shadow_atlas->shadow_owners.has(p_light));
		if (!_shadow_atlas_slot_area(shadow_atlas, shadow_atlas->shadow_owners[p_light], rect.x, rect.y, rect.w)) {
			return;
		}
		rect.h = rect.w;
		fbo = shadow_atlas->fbo;
		projection = light_instance->shadow_transforms[0].projection;
		transform = light_instance->shadow_transforms[0].transform;
		dp_zfar = range;
		if (light->type == RedoruRezize::LIGHT_OMNI && light->omni_shadow_mode == RedoruRezize::LIGHT_OMNI_SHADOW_CUBE) {
			const int chosen = _shadow_cube_for(rect.w);
			// No shadow cube map made yet gives -1: indexing by it would
			// crash.
			ERR_FAIL_COND(chosen < 0);
			// A pass past 5 would read past the cube's six face framebuffers.
			ERR_FAIL_INDEX(p_pass, 6);
			cube = &shadow_cubemaps[chosen];
			// The cube's framebuffers are in the order the passes look.
			fbo = cube->fbo_id[p_pass];
			custom_size = cube->size;
		} else if (light->type == RedoruRezize::LIGHT_OMNI) {
			z_offset = bias;
			dp_side = p_pass == 0 ? 1.0f : -1.0f;
			const int half = rect.w / 2;
			if (light->omni_shadow_detail == RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL) {
				rect.h = half;
				rect.y += p_pass * half;
			} else {
				rect.w = half;
				rect.x += p_pass * half;
			}
			flip_facing = p_pass == 1;
			program._set_conditional(SS::RENDER_DEPTH_DUAL_PARABOLOID, true);
		} else if (light->type == RedoruRezize::LIGHT_SPOT) {
			z_offset = bias;
			z_slope_scale = normal_bias;
			dp_side = 1.0f;
		}
	}

	render_list.clear();
	_fill_render_list(p_cull_result, p_cull_count, true, true);
	render_list.sort_by_depth(false);

	gl.Disable(GL_BLEND);
	gl.Disable(GL_DITHER);
	gl.Enable(GL_DEPTH_TEST);
	gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
	gl.DepthMask(GL_TRUE);
	gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
	if (custom_size) {
		gl.Viewport(0, 0, custom_size, custom_size);
		gl.Scissor(0, 0, custom_size, custom_size);
	} else {
		gl.Viewport(rect.x, rect.y, rect.w, rect.h);
		gl.Scissor(rect.x, rect.y, rect.w, rect.h);
	}
	// Only this pass's area: other shadows share the texture.
	gl.Enable(GL_SCISSOR_TEST);
	gl.ClearDepth(1.0);
	gl.Clear(GL_DEPTH_BUFFER_BIT);
	gl.Disable(GL_SCISSOR_TEST);

	uint8_t *sd = state.scene_data;
	shadow_pass_put(sd, SHADOW_PASS_Z_OFFSET, z_offset);
	shadow_pass_put(sd, SHADOW_PASS_Z_SLOPE_SCALE, z_slope_scale);
	shadow_pass_put(sd, SHADOW_PASS_DP_ZFAR, dp_zfar);
	shadow_pass_put(sd, SHADOW_PASS_DP_SIDE, dp_side);
	shadow_pass_put(sd, SHADOW_PASS_OPAQUE_PREPASS_THRESHOLD, 0.1f);
	_setup_environment(nullptr, projection, transform, false);

	program._set_conditional(SS::RENDER_DEPTH, true);
	if (light->reverse_cull) {
		flip_facing = !flip_facing;
	}
	_render_list(render_list.elements, render_list.element_count, transform, nullptr, flip_facing, false, true, false, false);
	program._set_conditional(SS::RENDER_DEPTH, false);
	program._set_conditional(SS::RENDER_DEPTH_DUAL_PARABOLOID, false);

	if (cube && p_pass == 5) {
		// The finished cube becomes the slot's two paraboloid halves.
		ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_shadow_atlas);
		CubeToDpShaderGLES3 &copy = state.cube_to_dp_program;
		gl.BindFramebuffer(GL_FRAMEBUFFER, shadow_atlas->fbo);
		copy.bind();
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(GL_TEXTURE_CUBE_MAP, cube->cubemap);
		gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_COMPARE_MODE, GL_NONE);
		gl.Disable(GL_CULL_FACE);
		for (int i = 0; i < 2; i++) {
			copy.set_uniform(CubeToDpShaderGLES3::Z_FLIP, i == 1);
			copy.set_uniform(CubeToDpShaderGLES3::Z_NEAR, float(projection.get_z_near()));
			copy.set_uniform(CubeToDpShaderGLES3::Z_FAR, float(projection.get_z_far()));
			copy.set_uniform(CubeToDpShaderGLES3::BIAS, bias);
			ShadowPassRect half = rect;
			if (light->omni_shadow_detail == RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL) {
				half.h = rect.h / 2;
				half.y = rect.y + i * half.h;
			} else {
				half.w = rect.w / 2;
				half.x = rect.x + i * half.w;
			}
			gl.Viewport(half.x, half.y, half.w, half.h);
			gl.Scissor(half.x, half.y, half.w, half.h);
			gl.Enable(GL_SCISSOR_TEST);
			gl.Clear(GL_DEPTH_BUFFER_BIT);
			gl.Disable(GL_SCISSOR_TEST);
			gl.Disable(GL_BLEND);
			gl.BindVertexArray(storage->resources.quad_vertex_array);
			gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
			gl.BindVertexArray(0);
		}
	}
	gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
