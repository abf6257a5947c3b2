#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "core/os/os.h"
#include "servers/visual/redoru_rezize_raster.h"

// Post-processing of a camera view: the 3D image moves into effect chain
// 0, then far and near depth of field, auto exposure, glow, and the
// tonemap (or a plain copy) into the target's output framebuffer.

namespace {

typedef RasterizerStorageGLES3::RenderTarget PostTarget;

void post_uniform_2i(GLint p_location, int p_x, int p_y) {
	if (p_location >= 0) {
		GLLoader::gl.Uniform2i(p_location, p_x, p_y);
	}
}

void post_bind_texture(int p_unit, GLuint p_texture) {
	GLLoader::gl.ActiveTexture(GL_TEXTURE0 + p_unit);
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, p_texture);
}

void post_texture_sampling(GLenum p_mag, GLenum p_min) {
	const GLFunctions &gl = GLLoader::gl;
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, p_mag);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, p_min);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Depth-of-field blur steps per quality (low, medium, high).
const int POST_DOF_STEPS[3] = { 4, 10, 20 };

// The environment stores any quality number: one outside low..high would
// take its step count from past the table (a wrong radius, read out of
// bounds) and switch on no quality at all, so it blurs as the nearest.
int post_dof_quality(RedoruRezize::EnvironmentDOFBlurQuality p_quality) {
	return CLAMP(int(p_quality), 0, 2);
}

void post_dof_quality_conditionals(EffectBlurShaderGLES3 &p_blur, int p_quality, bool p_on) {
	p_blur.set_conditional(EffectBlurShaderGLES3::DOF_QUALITY_LOW, p_on && p_quality == 0);
	p_blur.set_conditional(EffectBlurShaderGLES3::DOF_QUALITY_MEDIUM, p_on && p_quality == 1);
	p_blur.set_conditional(EffectBlurShaderGLES3::DOF_QUALITY_HIGH, p_on && p_quality == 2);
}

} // namespace

uint64_t RasterizerSceneGLES3::_os_ticks_usec() {
	return OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
}

// What the passes of one post-processing run share.
struct RasterizerSceneGLES3::_PostPass {
	PostTarget *rt;
	int W, H;
	PostTarget::Effects::MipMaps *chains;
	GLuint output_fbo; // the target's own or external framebuffer
	bool transparent, keep_linear, v_flip;
	bool ortho;
	float z_near, z_far;
	Vector2 pixel_size;
	GLuint composite_from; // the image the next pass reads
	int max_glow_level = -1;
	int glow_mask = 0;
	bool auto_exposure = false;
};

void RasterizerSceneGLES3::_post_effects(Environment *p_env, const CameraMatrix &p_camera_projection) {
	PostTarget *rt = storage->frame.current_rt;
	ERR_FAIL_COND(!rt);
	const GLFunctions &gl = GLLoader::gl;
	const int W = rt->width, H = rt->height;
	// Every path below writes the whole output: a clear the target still
	// owes would only wipe it.
	rt->clear_owed = false;

	gl.DepthMask(GL_FALSE);
	gl.Disable(GL_DEPTH_TEST);
	gl.Disable(GL_CULL_FACE);
	gl.Disable(GL_BLEND);
	gl.DepthFunc(GL_LEQUAL);
	gl.ColorMask(1, 1, 1, 1);

	PostTarget::Effects::MipMaps *chains = rt->effects.mip_maps;
	// The chains exist with chain 0 one level longer than chain 1 on every
	// target that draws 3D with sampling; without them there is nothing
	// to read the image from.
	ERR_FAIL_COND(chains[0].sizes.size() == 0);
	if (rt->buffers.active) {
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, rt->buffers.fbo);
		gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
		gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, chains[0].sizes[0].fbo);
		gl.BlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
	}
	_PostPass pass;
	pass.rt = rt;
	pass.W = W;
	pass.H = H;
	pass.chains = chains;
	pass.output_fbo = rt->external.fbo ? rt->external.fbo : rt->fbo;
	pass.transparent = rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT];
	pass.keep_linear = rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_KEEP_3D_LINEAR];
	pass.v_flip = rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_VFLIP];
	pass.ortho = p_camera_projection.matrix[3][3] == 1.0f;
	pass.z_near = p_camera_projection.get_z_near();
	pass.z_far = p_camera_projection.get_z_far();
	pass.pixel_size = Vector2(1.0f / W, 1.0f / H);
	pass.composite_from = chains[0].color;

	const bool plain_copy = p_env ? ((pass.transparent || W < 4 || H < 4) && !rt->use_fxaa) : !rt->use_fxaa;
	if (plain_copy) {
		_post_plain_copy(pass);
		return;
	}
	if (p_env && p_env->dof_blur_far_enabled) {
		_post_dof_far(p_env, pass);
	}
	if (p_env && p_env->dof_blur_near_enabled) {
		_post_dof_near(p_env, pass);
	}
	if (p_env && (p_env->dof_blur_far_enabled || p_env->dof_blur_near_enabled)) {
		post_bind_texture(0, chains[0].color);
		post_texture_sampling(GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
	}
	// A target made without 3D effects has no exposure buffers: swapping
	// its empty ones into the shared chain would make the next frame's last
	// level draw into the window's framebuffer and lose every target's
	// luminance, so its auto exposure is passed over.
	pass.auto_exposure = p_env && p_env->auto_exposure && exposure_chain.size() == 6 && rt->exposure.fbo;
	if (pass.auto_exposure) {
		_post_auto_exposure(p_env, pass);
	}
	if (p_env && p_env->glow_enabled) {
		_post_glow(p_env, pass);
	}
	_post_tonemap(p_env, pass);
}

// No effect applies: the image is copied to the output as it is.
void RasterizerSceneGLES3::_post_plain_copy(const _PostPass &p_pass) {
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, p_pass.output_fbo);
	post_bind_texture(0, p_pass.chains[0].color);
	CopyShaderGLES3 &copy = storage->shaders.copy;
	copy.set_conditional(CopyShaderGLES3::LINEAR_TO_SRGB, !p_pass.keep_linear);
	copy.set_conditional(CopyShaderGLES3::V_FLIP, p_pass.v_flip);
	copy.set_conditional(CopyShaderGLES3::DISABLE_ALPHA, !p_pass.transparent);
	copy.bind();
	_copy_screen();
	copy.set_conditional(CopyShaderGLES3::LINEAR_TO_SRGB, false);
	copy.set_conditional(CopyShaderGLES3::DISABLE_ALPHA, false);
	copy.set_conditional(CopyShaderGLES3::V_FLIP, false);
}

// Far depth of field: a horizontal pass into the front colour, a vertical one back.
void RasterizerSceneGLES3::_post_dof_far(Environment *p_env, _PostPass &r_pass) {
	const GLFunctions &gl = GLLoader::gl;
	EffectBlurShaderGLES3 &blur = state.blur_program;
	typedef EffectBlurShaderGLES3 B;
	PostTarget *rt = r_pass.rt;
	const int quality = post_dof_quality(p_env->dof_blur_far_quality);
	blur.set_conditional(B::USE_ORTHOGONAL_PROJECTION, r_pass.ortho);
	blur.set_conditional(B::DOF_FAR_BLUR, true);
	post_dof_quality_conditionals(blur, quality, true);
	blur.bind();
	const float radius = (p_env->dof_blur_far_amount * p_env->dof_blur_far_amount) / float(POST_DOF_STEPS[quality]);
	blur.set_uniform(B::DOF_BEGIN, p_env->dof_blur_far_distance);
	blur.set_uniform(B::DOF_END, p_env->dof_blur_far_distance + p_env->dof_blur_far_transition);
	blur.set_uniform(B::DOF_DIR, Vector2(1, 0));
	blur.set_uniform(B::DOF_RADIUS, radius);
	blur.set_uniform(B::PIXEL_SIZE, r_pass.pixel_size);
	blur.set_uniform(B::CAMERA_Z_NEAR, r_pass.z_near);
	blur.set_uniform(B::CAMERA_Z_FAR, r_pass.z_far);
	post_bind_texture(1, rt->depth);
	post_bind_texture(0, r_pass.composite_from);
	post_texture_sampling(GL_NEAREST, GL_NEAREST);
	gl.BindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	_copy_screen(); // horizontal, into the front colour
	post_bind_texture(0, rt->color);
	blur.set_uniform(B::DOF_DIR, Vector2(0, 1));
	gl.BindFramebuffer(GL_FRAMEBUFFER, r_pass.chains[0].sizes[0].fbo);
	_copy_screen(); // vertical, back
	blur.set_conditional(B::DOF_FAR_BLUR, false);
	post_dof_quality_conditionals(blur, quality, false);
	blur.set_conditional(B::USE_ORTHOGONAL_PROJECTION, false);
	r_pass.composite_from = r_pass.chains[0].color;
}

// Near depth of field: the vertical pass spreads the blur over the image by its alpha.
void RasterizerSceneGLES3::_post_dof_near(Environment *p_env, _PostPass &r_pass) {
	const GLFunctions &gl = GLLoader::gl;
	EffectBlurShaderGLES3 &blur = state.blur_program;
	typedef EffectBlurShaderGLES3 B;
	PostTarget *rt = r_pass.rt;
	const Vector2 pixel_size = r_pass.pixel_size;
	const float z_near = r_pass.z_near, z_far = r_pass.z_far;
	const int quality = post_dof_quality(p_env->dof_blur_near_quality);
	blur.set_conditional(B::USE_ORTHOGONAL_PROJECTION, r_pass.ortho);
	blur.set_conditional(B::DOF_NEAR_BLUR, true);
	blur.set_conditional(B::DOF_NEAR_FIRST_TAP, true);
	post_dof_quality_conditionals(blur, quality, true);
	const float radius = (p_env->dof_blur_near_amount * p_env->dof_blur_near_amount) / float(POST_DOF_STEPS[quality]);
	auto set_near_uniforms = [&](const Vector2 &p_dir) {
		blur.bind();
		blur.set_uniform(B::DOF_BEGIN, p_env->dof_blur_near_distance);
		blur.set_uniform(B::DOF_END, p_env->dof_blur_near_distance - p_env->dof_blur_near_transition);
		blur.set_uniform(B::DOF_DIR, p_dir);
		blur.set_uniform(B::DOF_RADIUS, radius);
		blur.set_uniform(B::PIXEL_SIZE, pixel_size);
		blur.set_uniform(B::CAMERA_Z_NEAR, z_near);
		blur.set_uniform(B::CAMERA_Z_FAR, z_far);
	};
	set_near_uniforms(Vector2(1, 0));
	post_bind_texture(1, rt->depth);
	post_bind_texture(0, r_pass.composite_from);
	post_texture_sampling(GL_NEAREST, GL_NEAREST);
	gl.BindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	_copy_screen();
	blur.set_conditional(B::DOF_NEAR_FIRST_TAP, false);
	set_near_uniforms(Vector2(0, 1));
	post_bind_texture(0, rt->color);
	gl.BindFramebuffer(GL_FRAMEBUFFER, r_pass.chains[0].sizes[0].fbo);
	// The near blur spreads over the image by its alpha.
	gl.Enable(GL_BLEND);
	gl.BlendEquation(GL_FUNC_ADD);
	gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	_copy_screen();
	gl.Disable(GL_BLEND);
	blur.set_conditional(B::DOF_NEAR_BLUR, false);
	blur.set_conditional(B::DOF_NEAR_FIRST_TAP, false);
	blur.set_conditional(B::DOF_NEAR_BLUR_MERGE, false);
	post_dof_quality_conditionals(blur, quality, false);
	blur.set_conditional(B::USE_ORTHOGONAL_PROJECTION, false);
	r_pass.composite_from = r_pass.chains[0].color;
}

// Auto exposure: the image's luminance reduced down the exposure chain to
// one texel, adapted from the target's last one by the time since.
void RasterizerSceneGLES3::_post_auto_exposure(Environment *p_env, const _PostPass &p_pass) {
	const GLFunctions &gl = GLLoader::gl;
	PostTarget *rt = p_pass.rt;
	const int W = p_pass.W, H = p_pass.H;
	const GLuint composite_from = p_pass.composite_from;
	ExposureShaderGLES3 &exposure = state.exposure_program;
	typedef ExposureShaderGLES3 E;
	exposure.set_conditional(E::EXPOSURE_BEGIN, true);
	exposure.bind();
	post_uniform_2i(exposure.get_uniform(E::SOURCE_RENDER_SIZE), W, H);
	post_uniform_2i(exposure.get_uniform(E::TARGET_SIZE), exposure_chain_top_size, exposure_chain_top_size);
	post_bind_texture(0, composite_from);
	gl.BindFramebuffer(GL_FRAMEBUFFER, exposure_chain[0].fbo);
	gl.Viewport(0, 0, exposure_chain_top_size, exposure_chain_top_size);
	_copy_screen();
	exposure.set_conditional(E::EXPOSURE_BEGIN, false);
	exposure.bind();
	int side = exposure_chain_top_size;
	for (int i = 1; i < exposure_chain.size() - 1; i++) {
		side /= 3;
		gl.BindFramebuffer(GL_FRAMEBUFFER, exposure_chain[i].fbo);
		gl.Viewport(0, 0, side, side);
		post_bind_texture(0, exposure_chain[i - 1].color);
		_copy_screen();
	}
	exposure.set_conditional(E::EXPOSURE_END, true);
	const uint64_t tick = ticks_usec();
	const uint64_t elapsed = rt->exposure_time_usec == 0 ? 0 : tick - rt->exposure_time_usec;
	rt->exposure_time_usec = tick;
	// Never adapted, or not for over a second: start from this frame.
	exposure.set_conditional(E::EXPOSURE_FORCE_SET, elapsed == 0 || elapsed > 1000000);
	exposure.bind();
	const int last = exposure_chain.size() - 1;
	gl.BindFramebuffer(GL_FRAMEBUFFER, exposure_chain[last].fbo);
	gl.Viewport(0, 0, 1, 1);
	post_bind_texture(0, exposure_chain[last - 1].color);
	post_bind_texture(1, rt->exposure.color);
	exposure.set_uniform(E::EXPOSURE_ADJUST, float(double(elapsed) / 1000000.0 * double(p_env->auto_exposure_speed)));
	exposure.set_uniform(E::MAX_LUMINANCE, p_env->auto_exposure_max);
	exposure.set_uniform(E::MIN_LUMINANCE, p_env->auto_exposure_min);
	_copy_screen();
	exposure.set_conditional(E::EXPOSURE_FORCE_SET, false);
	exposure.set_conditional(E::EXPOSURE_END, false);
	// The target keeps this frame's luminance; the chain's last level
	// takes the previous one, overwritten next time.
	SWAP(exposure_chain.write[last].fbo, rt->exposure.fbo);
	SWAP(exposure_chain.write[last].color, rt->exposure.color);
	gl.Viewport(0, 0, W, H);
	RedoruRezizeRaster::redraw_request(); // another frame while the exposure adapts
}

// Glow: the chosen levels, each a horizontal pass into chain 1 and a
// vertical one into the next level of chain 0.
void RasterizerSceneGLES3::_post_glow(Environment *p_env, _PostPass &r_pass) {
	const GLFunctions &gl = GLLoader::gl;
	EffectBlurShaderGLES3 &blur = state.blur_program;
	typedef EffectBlurShaderGLES3 B;
	PostTarget *rt = r_pass.rt;
	PostTarget::Effects::MipMaps *chains = r_pass.chains;
	const bool auto_exposure = r_pass.auto_exposure;
	int &max_glow_level = r_pass.max_glow_level;
	int &glow_mask = r_pass.glow_mask;
	const GLuint composite_from = r_pass.composite_from;
	// Level i's vertical pass writes level i + 1 of chain 0: a chain 0
	// no longer than chain 1 (targets under 4 pixels) stops it early.
	const int n = MIN(chains[1].sizes.size(), chains[0].sizes.size() - 1);
	for (int i = 0; i < 7; i++) {
		if (!(p_env->glow_levels & (1 << i))) {
			continue;
		}
		// Levels past chain 1 fold onto its last one.
		if (i >= n) {
			if (n > 0) {
				max_glow_level = n - 1;
				glow_mask |= 1 << (n - 1);
			}
		} else {
			max_glow_level = i;
			glow_mask |= 1 << i;
		}
	}
	for (int i = 0; i <= max_glow_level; i++) {
		const int w = chains[1].sizes[i].width, h = chains[1].sizes[i].height;
		const Vector2 level_pixel(1.0f / w, 1.0f / h);
		gl.Viewport(0, 0, w, h);
		if (i == 0) {
			blur.set_conditional(B::GLOW_FIRST_PASS, true);
			blur.set_conditional(B::GLOW_USE_AUTO_EXPOSURE, auto_exposure);
		}
		// Both passes of a level bind the blur with its size, level and strength.
		const auto bind_pass = [&](B::Conditionals p_direction) {
			blur.set_conditional(p_direction, true);
			blur.bind();
			blur.set_uniform(B::PIXEL_SIZE, level_pixel);
			blur.set_uniform(B::LOD, float(i));
			blur.set_uniform(B::GLOW_STRENGTH, p_env->glow_strength);
		};
		bind_pass(B::GLOW_GAUSSIAN_HORIZONTAL);
		blur.set_uniform(B::LUMINANCE_CAP, p_env->glow_hdr_luminance_cap);
		if (i == 0) {
			post_bind_texture(0, composite_from);
			blur.set_uniform(B::EXPOSURE, p_env->tone_mapper_exposure);
			if (auto_exposure) {
				blur.set_uniform(B::AUTO_EXPOSURE_GREY, p_env->auto_exposure_grey);
				post_bind_texture(1, rt->exposure.color);
			}
			blur.set_uniform(B::GLOW_BLOOM, p_env->glow_bloom);
			blur.set_uniform(B::GLOW_HDR_THRESHOLD, p_env->glow_hdr_bleed_threshold);
			blur.set_uniform(B::GLOW_HDR_SCALE, p_env->glow_hdr_bleed_scale);
		} else {
			post_bind_texture(0, chains[0].color); // level i came from the last vertical pass
		}
		gl.BindFramebuffer(GL_FRAMEBUFFER, chains[1].sizes[i].fbo);
		_copy_screen();
		blur.set_conditional(B::GLOW_GAUSSIAN_HORIZONTAL, false);
		blur.set_conditional(B::GLOW_FIRST_PASS, false);
		blur.set_conditional(B::GLOW_USE_AUTO_EXPOSURE, false);

		bind_pass(B::GLOW_GAUSSIAN_VERTICAL);
		post_bind_texture(0, chains[1].color);
		gl.BindFramebuffer(GL_FRAMEBUFFER, chains[0].sizes[i + 1].fbo);
		_copy_screen();
		blur.set_conditional(B::GLOW_GAUSSIAN_VERTICAL, false);
	}
	gl.Viewport(0, 0, r_pass.W, r_pass.H);
}

// The tonemap (with the glow levels, exposure, adjustments and FXAA) into the output.
void RasterizerSceneGLES3::_post_tonemap(Environment *p_env, const _PostPass &p_pass) {
	const GLFunctions &gl = GLLoader::gl;
	PostTarget *rt = p_pass.rt;
	PostTarget::Effects::MipMaps *chains = p_pass.chains;
	const int W = p_pass.W, H = p_pass.H;
	const bool auto_exposure = p_pass.auto_exposure;
	const bool keep_linear = p_pass.keep_linear, v_flip = p_pass.v_flip;
	const int max_glow_level = p_pass.max_glow_level, glow_mask = p_pass.glow_mask;
	const Vector2 pixel_size = p_pass.pixel_size;
	TonemapShaderGLES3 &tonemap = state.tonemap_program;
	typedef TonemapShaderGLES3 T;
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_pass.output_fbo);
	post_bind_texture(0, p_pass.composite_from);
	if (p_env) {
		tonemap.set_conditional(T::USE_FILMIC_TONEMAPPER, p_env->tone_mapper == RedoruRezize::ENV_TONE_MAPPER_FILMIC);
		tonemap.set_conditional(T::USE_ACES_TONEMAPPER, p_env->tone_mapper == RedoruRezize::ENV_TONE_MAPPER_ACES);
		tonemap.set_conditional(T::USE_REINHARD_TONEMAPPER, p_env->tone_mapper == RedoruRezize::ENV_TONE_MAPPER_REINHARD);
		tonemap.set_conditional(T::USE_AUTO_EXPOSURE, auto_exposure);
		tonemap.set_conditional(T::USE_GLOW_FILTER_BICUBIC, p_env->glow_bicubic_upscale);
	}
	tonemap.set_conditional(T::KEEP_3D_LINEAR, keep_linear);
	tonemap.set_conditional(T::USE_FXAA, rt->use_fxaa);
	// A transparent target reaches the tonemap only for its FXAA. Written
	// with alpha 1 there, a transparent viewport would turn opaque (its
	// undrawn background filled) only because FXAA is on, where the plain
	// copy of the same target without FXAA keeps it see-through: the
	// source alpha is kept.
	tonemap.set_conditional(T::KEEP_SOURCE_ALPHA, p_pass.transparent);
	// The pass covers the target's W x H: from a level 0 of that size each
	// pixel is one texel, read exactly; any other size needs the filter.
	// Filtered at 1:1 the read weighs in a neighbour wherever the
	// interpolated coordinate rounds off the centre: through sRGB a black
	// pixel beside a bright one comes out grey (see the tonemap shader).
	const bool one_to_one = chains[0].sizes[0].width == W && chains[0].sizes[0].height == H;
	tonemap.set_conditional(T::READ_SOURCE_TEXEL, one_to_one);
	if (p_env && max_glow_level >= 0) {
		for (int i = 0; i <= max_glow_level; i++) {
			if (glow_mask & (1 << i)) {
				tonemap.set_conditional(T::Conditionals(T::USE_GLOW_LEVEL1 + i), true);
			}
		}
		tonemap.set_conditional(T::USE_GLOW_SCREEN, p_env->glow_blend_mode == RedoruRezize::GLOW_BLEND_MODE_SCREEN);
		tonemap.set_conditional(T::USE_GLOW_SOFTLIGHT, p_env->glow_blend_mode == RedoruRezize::GLOW_BLEND_MODE_SOFTLIGHT);
		tonemap.set_conditional(T::USE_GLOW_REPLACE, p_env->glow_blend_mode == RedoruRezize::GLOW_BLEND_MODE_REPLACE);
		post_bind_texture(2, chains[0].color);
	}
	if (p_env && p_env->adjustments_enabled) {
		tonemap.set_conditional(T::USE_BCS, true);
		const RasterizerStorageGLES3::Texture *ramp = storage->texture_resolve(p_env->color_correction);
		// A ramp never given pixels would be sampled as an incomplete
		// texture and map every colour to black: it is passed over.
		if (ramp && ramp->active) {
			tonemap.set_conditional(T::USE_COLOR_CORRECTION, true);
			gl.ActiveTexture(GL_TEXTURE3);
			gl.BindTexture(ramp->target, ramp->tex_id);
		}
	}
	tonemap.set_conditional(T::V_FLIP, v_flip);
	tonemap.bind();
	if (p_env) {
		tonemap.set_uniform(T::EXPOSURE, p_env->tone_mapper_exposure);
		tonemap.set_uniform(T::WHITE, p_env->tone_mapper_exposure_white);
		if (max_glow_level >= 0) {
			tonemap.set_uniform(T::GLOW_INTENSITY, p_env->glow_intensity);
			post_uniform_2i(tonemap.get_uniform(T::GLOW_TEXTURE_SIZE), W, H);
		}
		if (auto_exposure) {
			post_bind_texture(1, rt->exposure.color);
			tonemap.set_uniform(T::AUTO_EXPOSURE_GREY, p_env->auto_exposure_grey);
		}
		if (p_env->adjustments_enabled) {
			tonemap.set_uniform(T::BCS, Vector3(p_env->adjustments_brightness, p_env->adjustments_contrast, p_env->adjustments_saturation));
		}
	} else {
		tonemap.set_uniform(T::EXPOSURE, 1.0f);
	}
	if (rt->use_fxaa) {
		tonemap.set_uniform(T::PIXEL_SIZE, pixel_size);
	}
	gl.ActiveTexture(GL_TEXTURE0);
	_copy_screen();
	static const T::Conditionals cleared[] = {
		T::USE_FXAA, T::USE_AUTO_EXPOSURE, T::USE_FILMIC_TONEMAPPER, T::USE_ACES_TONEMAPPER, T::USE_REINHARD_TONEMAPPER,
		T::USE_GLOW_LEVEL1, T::USE_GLOW_LEVEL2, T::USE_GLOW_LEVEL3, T::USE_GLOW_LEVEL4, T::USE_GLOW_LEVEL5, T::USE_GLOW_LEVEL6, T::USE_GLOW_LEVEL7,
		T::USE_GLOW_REPLACE, T::USE_GLOW_SCREEN, T::USE_GLOW_SOFTLIGHT, T::USE_GLOW_FILTER_BICUBIC, T::USE_BCS, T::USE_COLOR_CORRECTION, T::V_FLIP, T::READ_SOURCE_TEXEL, T::KEEP_SOURCE_ALPHA
	};
	for (T::Conditionals c : cleared) {
		tonemap.set_conditional(c, false);
	}
}
