// The tail of a 2.1 camera view: multisampling resolved, then (when the
// environment or FXAA asks for it) far and near depth of field, glow over
// the target's two chains of downscaled buffers, and one tonemap pass that
// composites the glow, applies the adjustments and FXAA into the final
// framebuffer.

#include "drivers/gles2/rasterizer_scene_gles2.h"

namespace {

typedef EffectBlurShaderGLES2 Gles2Blur;
typedef TonemapShaderGLES2 Gles2Tonemap;

// Scales the blur radius by quality; the program's own tap counts differ.
const int gles2_dof_kernel_sizes[3] = { 4, 10, 20 };
// Must stay in the same order as the kernel sizes above, since one clamped quality value indexes
// both tables.
const Gles2Blur::Conditionals gles2_dof_qualities[3] = { Gles2Blur::DOF_QUALITY_LOW, Gles2Blur::DOF_QUALITY_MEDIUM, Gles2Blur::DOF_QUALITY_HIGH };
// _post_tonemap indexes this table in two ways: by the count of textures bound so far when each
// level has its own texture, and by the level number when one mipmapped texture holds them all.
const Gles2Tonemap::Conditionals gles2_glow_levels[7] = {
	Gles2Tonemap::USE_GLOW_LEVEL1,
	Gles2Tonemap::USE_GLOW_LEVEL2,
	Gles2Tonemap::USE_GLOW_LEVEL3,
	Gles2Tonemap::USE_GLOW_LEVEL4,
	Gles2Tonemap::USE_GLOW_LEVEL5,
	Gles2Tonemap::USE_GLOW_LEVEL6,
	Gles2Tonemap::USE_GLOW_LEVEL7,
};
// Cleared after the tonemap pass, so every view starts from the base version.
const Gles2Tonemap::Conditionals gles2_tonemap_switches[] = {
	Gles2Tonemap::USE_FXAA,
	Gles2Tonemap::USE_GLOW_REPLACE,
	Gles2Tonemap::USE_GLOW_SCREEN,
	Gles2Tonemap::USE_GLOW_SOFTLIGHT,
	Gles2Tonemap::USE_GLOW_FILTER_BICUBIC,
	Gles2Tonemap::USE_MULTI_TEXTURE_GLOW,
	Gles2Tonemap::USE_BCS,
	Gles2Tonemap::USE_COLOR_CORRECTION,
};

// Leaves unit 0 active with the texture bound, which _post_dof relies on for its first pass. The
// filters belong to the texture object, so they stay in force until somebody sets them again.
void gles2_post_sampling(GLuint p_texture, GLenum p_min, GLenum p_mag) {
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, p_texture);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, p_min);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, p_mag);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void gles2_post_resolve(const RasterizerStorageGLES2::RenderTarget *p_rt, GLuint p_into) {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, p_rt->msaa_fbo);
	gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
	gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, p_into);
	// Source and destination rectangles are equal because a multisample resolve cannot scale, and
	// GL_NEAREST is the only filter GL accepts when depth is part of the blit.
	gl.BlitFramebuffer(0, 0, p_rt->width, p_rt->height, 0, 0, p_rt->width, p_rt->height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
	// Both bindings end at 0, so the caller has to bind its own framebuffer before it draws again.
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

} // namespace

void RasterizerSceneGLES2::_post_process(RasterizerStorageGLES2::RenderTarget *p_rt, Environment *p_env, const CameraMatrix &p_cam_projection) {
	const GLFunctions &gl = GLLoader::gl;
	// The passes below draw over the whole target, so depth test, culling and blending left on by
	// the scene would drop or mix pixels. This state is set even when no effect runs and the
	// method returns early.
	gl.DepthMask(GL_FALSE);
	gl.Disable(GL_DEPTH_TEST);
	gl.Disable(GL_CULL_FACE);
	gl.Disable(GL_BLEND);
	gl.DepthFunc(GL_LEQUAL);
	gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

	const bool transparent = p_rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT];
	const bool wants_effects = p_env && (p_env->adjustments_enabled || p_env->glow_enabled || p_env->dof_blur_far_enabled || p_env->dof_blur_near_enabled);
	// Environment effects need an opaque target, more than 3 pixels each way and finished chains,
	// so a target 3 pixels wide gets no glow. FXAA is tested apart from those conditions and turns
	// the path on by itself.
	bool use_post = (wants_effects && !transparent && p_rt->width > 3 && p_rt->height > 3 && p_rt->mip_chains_ready) || p_rt->use_fxaa;
	// FXAA alone on a target without chains has nowhere to work: the passes
	// would read entry 0 of an empty chain, past its end. Skipped.
	if (use_post && (p_rt->mip_maps[0].sizes.empty() || p_rt->mip_maps[1].sizes.empty())) {
		use_post = false;
	}
	// An external framebuffer, when there is one, takes the place of the target's own as the
	// destination.
	const GLuint final_fbo = p_rt->external.fbo != 0 ? p_rt->external.fbo : p_rt->fbo;
	if (!use_post) {
		// Even without effects a multisampled picture has to be resolved to become visible in the
		// final framebuffer. Without multisampling no copy is made.
		if (p_rt->msaa_active) {
			gles2_post_resolve(p_rt, final_fbo);
		}
		return;
	}

	const RasterizerStorageGLES2::RenderTarget::MipMaps::Size &s0 = p_rt->mip_maps[0].sizes[0];
	// A non-zero chain colour means one texture holds all sizes as mip levels. Otherwise each
	// entry has its own texture, and entry 0 is the source.
	const GLuint src = p_rt->mip_maps[0].color ? p_rt->mip_maps[0].color : s0.color;
	// The scene is moved into entry 0 first, so that the final framebuffer can be written while
	// src is read. Sampling a texture that is also being drawn into gives undefined results in GL.
	if (p_rt->msaa_active) {
		gles2_post_resolve(p_rt, s0.fbo);
	} else {
		_copy_texture_to_buffer(p_rt->external.fbo != 0 ? p_rt->external.color : p_rt->color, s0.fbo);
	}

	// These values mean no glow, and they are what _post_tonemap receives when there is no
	// environment.
	int max = -1;
	uint32_t mask = 0;
	if (p_env) {
		// Both blurs read src and write their result back into entry 0, so the near blur works on
		// a picture that already has the far blur in it. Glow comes after them and picks up the
		// blurred image.
		if (p_env->dof_blur_far_enabled) {
			_post_dof(p_rt, p_env, p_cam_projection, src, true);
		}
		if (p_env->dof_blur_near_enabled) {
			_post_dof(p_rt, p_env, p_cam_projection, src, false);
		}
		if (p_env->dof_blur_far_enabled || p_env->dof_blur_near_enabled) {
			// _post_dof leaves src on nearest filtering. Linear filtering is restored for glow and
			// tonemap, with mipmaps when the chain is a single texture, because its smaller levels
			// could not be sampled otherwise.
			gles2_post_sampling(src, p_rt->mip_maps[0].color ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR, GL_LINEAR);
		}
		max = _post_glow(p_rt, p_env, mask);
	}
	_post_tonemap(p_rt, p_env, src, final_fbo, max, mask);
}

// Blurs in two passes: horizontally from p_src into the target's own colour texture, then
// vertically from there back into chain 0 entry 0. The target's colour serves as scratch space, so
// its earlier content is lost.
void RasterizerSceneGLES2::_post_dof(RasterizerStorageGLES2::RenderTarget *p_rt, Environment *p_env, const CameraMatrix &p_cam_projection, GLuint p_src, bool p_far) {
	const GLFunctions &gl = GLLoader::gl;
	Gles2Blur &blur = state.effect_blur_shader;
	const int w = p_rt->width;
	const int h = p_rt->height;
	// The environment stores the quality as given: one outside the three
	// would read its kernel size past the end of the table. The nearest of
	// the three is taken, for the kernel and the program's taps alike.
	const int quality = CLAMP(int(p_far ? p_env->dof_blur_far_quality : p_env->dof_blur_near_quality), 0, 2);
	const float k = float(gles2_dof_kernel_sizes[quality]);
	const float distance = p_far ? p_env->dof_blur_far_distance : p_env->dof_blur_near_distance;
	const float transition = p_far ? p_env->dof_blur_far_transition : p_env->dof_blur_near_transition;
	const float amount = p_far ? p_env->dof_blur_far_amount : p_env->dof_blur_near_amount;
	const GLuint s0_fbo = p_rt->mip_maps[0].sizes[0].fbo;

	if (!p_far && !p_rt->dof_near_blur_used) {
		// The near blur writes its coverage into alpha: the target needs one.
		gl.ActiveTexture(GL_TEXTURE0);
		// Allocating with a null pointer drops the picture, which does no harm here: _post_process
		// has already copied the scene to entry 0 and the horizontal pass fills this texture anew.
		// dof_near_blur_used, set at the end, keeps later frames from allocating again.
		gl.BindTexture(GL_TEXTURE_2D, p_rt->color);
		gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	}
	// Kept as a lambda because the uniforms are needed twice. The near blur binds another shader
	// variant for its second pass, and values set on the first variant do not carry over to it.
	const auto set_uniforms = [&](const Vector2 &p_dir) {
		blur.set_uniform(Gles2Blur::DOF_BEGIN, distance);
		// The far blur grows away from the camera and the near blur towards it. With distance 10
		// and transition 4, far ends at 14 and near at 6.
		blur.set_uniform(Gles2Blur::DOF_END, p_far ? distance + transition : distance - transition);
		blur.set_uniform(Gles2Blur::DOF_DIR, p_dir);
		// Amount counts squared, and dividing by the kernel size offsets the larger kernels:
		// amount 0.1 at medium quality gives 0.01 / 10 = 0.001.
		blur.set_uniform(Gles2Blur::DOF_RADIUS, amount * amount / k);
		blur.set_uniform(Gles2Blur::PIXEL_SIZE, Vector2(1.0f / w, 1.0f / h));
		blur.set_uniform(Gles2Blur::CAMERA_Z_NEAR, p_cam_projection.get_z_near());
		blur.set_uniform(Gles2Blur::CAMERA_Z_FAR, p_cam_projection.get_z_far());
	};
	// This matrix element is 1 for an orthogonal projection and 0 for a perspective one, and the
	// shader turns depth into distance differently for each.
	blur.set_conditional(Gles2Blur::USE_ORTHOGONAL_PROJECTION, p_cam_projection.matrix[3][3] == 1.0f);
	blur.set_conditional(p_far ? Gles2Blur::DOF_FAR_BLUR : Gles2Blur::DOF_NEAR_BLUR, true);
	if (!p_far) {
		blur.set_conditional(Gles2Blur::DOF_NEAR_FIRST_TAP, true);
	}
	for (int q = 0; q < 3; q++) {
		blur.set_conditional(gles2_dof_qualities[q], q == quality);
	}
	blur.bind();
	set_uniforms(Vector2(1, 0));
	// Depth goes on unit 1 first, since gles2_post_sampling then switches to unit 0 and leaves the
	// source bound there.
	gl.ActiveTexture(GL_TEXTURE1);
	gl.BindTexture(GL_TEXTURE_2D, p_rt->depth);
	gles2_post_sampling(p_src, GL_NEAREST, GL_NEAREST);
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_rt->fbo);
	storage->_copy_screen();

	if (!p_far) {
		// Only the horizontal pass is the first tap. The switch changes the variant, so the
		// program is bound again before the uniforms are set.
		blur.set_conditional(Gles2Blur::DOF_NEAR_FIRST_TAP, false);
		blur.bind();
	}
	set_uniforms(Vector2(0, 1));
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, p_rt->color);
	gl.BindFramebuffer(GL_FRAMEBUFFER, s0_fbo);
	if (!p_far) {
		// The alpha from the near blur decides how much of it covers entry 0: with 0.25, three
		// quarters of the existing pixel remain. The far blur simply replaces the pixels.
		gl.Enable(GL_BLEND);
		gl.BlendEquation(GL_FUNC_ADD);
		gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	}
	storage->_copy_screen();
	if (!p_far) {
		gl.Disable(GL_BLEND);
		p_rt->dof_near_blur_used = true;
	}
	// The glow passes use the same shader object and its switches persist, so anything left on
	// here would select the wrong variant there.
	blur.set_conditional(Gles2Blur::DOF_FAR_BLUR, false);
	blur.set_conditional(Gles2Blur::DOF_NEAR_BLUR, false);
	blur.set_conditional(Gles2Blur::DOF_NEAR_FIRST_TAP, false);
	for (Gles2Blur::Conditionals q : gles2_dof_qualities) {
		blur.set_conditional(q, false);
	}
	blur.set_conditional(Gles2Blur::USE_ORTHOGONAL_PROJECTION, false);
}

// Returns the highest glow level drawn, or -1 for none, and fills r_mask with the levels to
// composite. Each level is a horizontal blur into chain 1 followed by a vertical one back into
// chain 0, one entry further on.
int RasterizerSceneGLES2::_post_glow(RasterizerStorageGLES2::RenderTarget *p_rt, Environment *p_env, uint32_t &r_mask) {
	r_mask = 0;
	if (!p_env->glow_enabled) {
		return -1;
	}
	const GLFunctions &gl = GLLoader::gl;
	Gles2Blur &blur = state.effect_blur_shader;
	const RasterizerStorageGLES2::RenderTarget::MipMaps &c0 = p_rt->mip_maps[0];
	const RasterizerStorageGLES2::RenderTarget::MipMaps &c1 = p_rt->mip_maps[1];
	const int c = c1.sizes.size();
	if (c == 0) { // a level would stand for entry -1, before the chain's start
		return -1;
	}
	int max = -1;
	for (int i = 0; i < 7; i++) {
		if (!(p_env->glow_levels & (1 << i))) {
			continue;
		}
		// A level past the chain stands for its smallest one.
		const int level = i < c ? i : c - 1;
		// Levels past the chain fall onto the same bit. With five entries, flags for levels 5 and
		// 6 both set bit 4, and that level is composited once.
		r_mask |= 1u << level;
		max = MAX(max, level);
	}
	// Tonemap keeps unit 0 for the picture and unit 1 for the ramp, and binds glow from unit 2 up.
	// Eight units give a maximum of 5, so six levels fit on units 2 to 7. The mask may keep bits
	// above the maximum, which _post_tonemap does not visit.
	max = MIN(max, storage->caps.max_texture_units - 3);
	// Level i writes chain 0 entry i + 1: a chain 0 no longer than chain 1
	// would be written past its end.
	max = MIN(max, c0.sizes.size() - 2);

	// Levels that were not selected are drawn too, because each one reads the result of the one
	// before. If only level 2 is wanted, the mask is 4, yet levels 0 to 2 all run.
	for (int i = 0; i <= max; i++) {
		const int lw = c1.sizes[i].width;
		const int lh = c1.sizes[i].height;
		gl.Viewport(0, 0, lw, lh);
		// In a single mipmapped texture level i is picked by its lod. A separate texture per entry
		// has just its base level.
		const float lod = c0.color ? float(i) : 0.0f;

		// The bloom and brightness threshold apply only when the scene itself is read. Later
		// levels start from an image that has already been through them.
		blur.set_conditional(Gles2Blur::GLOW_FIRST_PASS, i == 0);
		blur.set_conditional(Gles2Blur::GLOW_GAUSSIAN_HORIZONTAL, true);
		blur.bind();
		blur.set_uniform(Gles2Blur::PIXEL_SIZE, Vector2(1.0f / lw, 1.0f / lh));
		blur.set_uniform(Gles2Blur::LOD, lod);
		blur.set_uniform(Gles2Blur::GLOW_STRENGTH, p_env->glow_strength);
		blur.set_uniform(Gles2Blur::LUMINANCE_CAP, p_env->glow_hdr_luminance_cap);
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(GL_TEXTURE_2D, c0.color ? c0.color : c0.sizes[i].color);
		if (i == 0) {
			blur.set_uniform(Gles2Blur::GLOW_BLOOM, p_env->glow_bloom);
			blur.set_uniform(Gles2Blur::GLOW_HDR_THRESHOLD, p_env->glow_hdr_bleed_threshold);
			blur.set_uniform(Gles2Blur::GLOW_HDR_SCALE, p_env->glow_hdr_bleed_scale);
		}
		gl.BindFramebuffer(GL_FRAMEBUFFER, c1.sizes[i].fbo);
		storage->_copy_screen();
		blur.set_conditional(Gles2Blur::GLOW_GAUSSIAN_HORIZONTAL, false);
		blur.set_conditional(Gles2Blur::GLOW_FIRST_PASS, false);

		blur.set_conditional(Gles2Blur::GLOW_GAUSSIAN_VERTICAL, true);
		blur.bind();
		blur.set_uniform(Gles2Blur::PIXEL_SIZE, Vector2(1.0f / lw, 1.0f / lh));
		blur.set_uniform(Gles2Blur::LOD, lod);
		blur.set_uniform(Gles2Blur::GLOW_STRENGTH, p_env->glow_strength);
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(GL_TEXTURE_2D, c0.color ? c1.color : c1.sizes[i].color);
		// Entry i + 1 is the source of the next level. The viewport set above serves both passes,
		// so this entry has to be the same size as entry i of chain 1.
		gl.BindFramebuffer(GL_FRAMEBUFFER, c0.sizes[i + 1].fbo);
		storage->_copy_screen();
		blur.set_conditional(Gles2Blur::GLOW_GAUSSIAN_VERTICAL, false);
	}
	// Tonemap sets no viewport of its own and would otherwise cover only the area of the last glow
	// level.
	gl.Viewport(0, 0, p_rt->width, p_rt->height);
	return max;
}

void RasterizerSceneGLES2::_post_tonemap(RasterizerStorageGLES2::RenderTarget *p_rt, Environment *p_env, GLuint p_src, GLuint p_final, int p_max, uint32_t p_mask) {
	const GLFunctions &gl = GLLoader::gl;
	Gles2Tonemap &tonemap = state.tonemap_shader;
	const RasterizerStorageGLES2::RenderTarget::MipMaps &c0 = p_rt->mip_maps[0];
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_final);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, p_src);
	tonemap.set_conditional(Gles2Tonemap::USE_FXAA, p_rt->use_fxaa);
	if (p_env) {
		tonemap.set_conditional(Gles2Tonemap::USE_GLOW_FILTER_BICUBIC, p_env->glow_bicubic_upscale);
		if (p_max >= 0) {
			if (!c0.color) {
				tonemap.set_conditional(Gles2Tonemap::USE_MULTI_TEXTURE_GLOW, true);
				// Textures are packed without gaps. Mask 5 binds entries 1 and 3 to units 2 and 3
				// and turns on the first two level switches, whatever the original level numbers
				// were.
				int k = 0;
				for (int i = 0; i <= p_max; i++) {
					if (!(p_mask & (1u << i))) {
						continue;
					}
					gl.ActiveTexture(GL_TEXTURE2 + k);
					gl.BindTexture(GL_TEXTURE_2D, c0.sizes[i + 1].color);
					tonemap.set_conditional(gles2_glow_levels[k], true);
					k++;
				}
			} else {
				// Here the switch has to match the level number, since it tells the shader which
				// mip level of the one texture to read.
				for (int i = 0; i <= p_max; i++) {
					if (p_mask & (1u << i)) {
						tonemap.set_conditional(gles2_glow_levels[i], true);
					}
				}
				gl.ActiveTexture(GL_TEXTURE2);
				gl.BindTexture(GL_TEXTURE_2D, c0.color);
			}
			// At most one of the three is on. Any other blend mode leaves them all off and uses
			// the shader's base blending.
			tonemap.set_conditional(Gles2Tonemap::USE_GLOW_SCREEN, p_env->glow_blend_mode == RedoruRezize::GLOW_BLEND_MODE_SCREEN);
			tonemap.set_conditional(Gles2Tonemap::USE_GLOW_SOFTLIGHT, p_env->glow_blend_mode == RedoruRezize::GLOW_BLEND_MODE_SOFTLIGHT);
			tonemap.set_conditional(Gles2Tonemap::USE_GLOW_REPLACE, p_env->glow_blend_mode == RedoruRezize::GLOW_BLEND_MODE_REPLACE);
		}
		if (p_env->adjustments_enabled) {
			tonemap.set_conditional(Gles2Tonemap::USE_BCS, true);
			RasterizerStorageGLES2::Texture *ramp = storage->texture_owner.get_or_null(p_env->color_correction);
			if (ramp) { // a handle whose texture is gone would be read through a null pointer
				tonemap.set_conditional(Gles2Tonemap::USE_COLOR_CORRECTION, true);
				gl.ActiveTexture(GL_TEXTURE1);
				gl.BindTexture(ramp->target, ramp->tex_id);
			}
		}
	}
	// Switches choose the program variant, so they are all set before this bind, and the uniforms
	// after it go to the variant just chosen.
	tonemap.bind();
	if (p_env && p_max >= 0) {
		tonemap.set_uniform(Gles2Tonemap::GLOW_INTENSITY, p_env->glow_intensity);
		tonemap.set_uniform(Gles2Tonemap::GLOW_TEXTURE_SIZE, p_rt->width, p_rt->height);
	}
	if (p_env && p_env->adjustments_enabled) {
		tonemap.set_uniform(Gles2Tonemap::BCS, Vector3(p_env->adjustments_brightness, p_env->adjustments_contrast, p_env->adjustments_saturation));
	}
	if (p_rt->use_fxaa) {
		tonemap.set_uniform(Gles2Tonemap::PIXEL_SIZE, Vector2(1.0f / p_rt->width, 1.0f / p_rt->height));
	}
	storage->_copy_screen();
	for (Gles2Tonemap::Conditionals c : gles2_tonemap_switches) {
		tonemap.set_conditional(c, false);
	}
	for (Gles2Tonemap::Conditionals c : gles2_glow_levels) {
		tonemap.set_conditional(c, false);
	}
	// Ramp and glow binding may have left a higher unit active. Later code that binds without
	// choosing a unit gets unit 0.
	gl.ActiveTexture(GL_TEXTURE0);
}
