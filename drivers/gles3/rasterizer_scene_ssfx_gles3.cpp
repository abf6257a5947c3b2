/*
 * Turns the separate attachments of a drawn scene into one lit colour. _render_mrts copies depth
 * and attachments out, then runs occlusion, scattering, reflections and the resolve in that order;
 * the running result lives in level 0 of effect chain 0, with the target's front colour as scratch
 * space. The steps share one _MrtsPass and rely on depth test, culling and blending being off, so
 * a step that changes these, or the viewport, puts them back.
 */
#include "drivers/gles3/rasterizer_scene_gles3.h"

// The screen-space effects of the multiple-target path: ambient occlusion
// on the diffuse light, subsurface scattering, screen-space reflections
// and the specular light, merged back into the diffuse attachment; and the
// blurred mip chain of the effect buffer.

namespace {

typedef RasterizerStorageGLES3::RenderTarget SsfxTarget;

void ssfx_uniform_2i(GLint p_location, int p_x, int p_y) {
	if (p_location >= 0) {
		GLLoader::gl.Uniform2i(p_location, p_x, p_y);
	}
}

void ssfx_uniform_int(GLint p_location, int p_value) {
	if (p_location >= 0) {
		GLLoader::gl.Uniform1i(p_location, p_value);
	}
}

void ssfx_uniform_matrix(GLint p_location, const CameraMatrix &p_matrix) {
	if (p_location < 0) {
		return;
	}
	GLfloat m[16];
	// Converted one by one because real_t may be double; matrix[c] is a column, the order GL
	// expects, so no transpose is asked for.
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			m[c * 4 + r] = float(p_matrix.matrix[c][r]);
		}
	}
	GLLoader::gl.UniformMatrix4fv(p_location, 1, GL_FALSE, m);
}

void ssfx_bind_texture(int p_unit, GLuint p_texture) {
	// Leaves p_unit active, which callers use: a TexParameteri right after this acts on p_texture.
	GLLoader::gl.ActiveTexture(GL_TEXTURE0 + p_unit);
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, p_texture);
}

// A blit of the full target from attachment p_attachment of p_from into p_to.
void ssfx_blit(GLuint p_from, int p_attachment, GLuint p_to, int p_width, int p_height, GLbitfield p_mask, GLenum p_filter) {
	// Both rectangles are the same, so nothing is scaled. A mask with depth needs GL_NEAREST, or
	// GL rejects the blit. Both bindings stay changed on return.
	const GLFunctions &gl = GLLoader::gl;
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, p_from);
	gl.ReadBuffer(GL_COLOR_ATTACHMENT0 + p_attachment);
	gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, p_to);
	gl.BlitFramebuffer(0, 0, p_width, p_height, 0, 0, p_width, p_height, p_mask, p_filter);
}

void ssfx_unbind_framebuffers() {
	GLLoader::gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	GLLoader::gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

// x / w of P × (1, 0, −1, 1): how far one view unit at distance 1 reaches
// in clip space.
float ssfx_unit_reach(const CameraMatrix &p_projection) {
	// The y row is left out because just x / w is asked for. A centred perspective of 90 degrees
	// across gives 1; one with matrix[0][0] of 0.5 gives 0.5.
	const real_t in[4] = { 1, 0, -1, 1 };
	real_t x = 0, w = 0;
	for (int c = 0; c < 4; c++) {
		x += p_projection.matrix[c][0] * in[c];
		w += p_projection.matrix[c][3] * in[c];
	}
	return float(x / w);
}

} // namespace

// Copies scene depth into the front framebuffer so that passes can sample rt->depth. The flag lets
// repeat calls return at once; a call that copies leaves framebuffer 0 bound, so the caller binds
// its own afterwards.
void RasterizerSceneGLES3::_prepare_depth_texture() {
	if (state.prepared_depth_texture) {
		return;
	}
	const SsfxTarget *rt = storage->frame.current_rt;
	ERR_FAIL_COND(!rt);
	const GLFunctions &gl = GLLoader::gl;
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, rt->buffers.fbo);
	gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
	gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, rt->fbo);
	gl.BlitFramebuffer(0, 0, rt->width, rt->height, 0, 0, rt->width, rt->height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
	ssfx_unbind_framebuffers();
	state.prepared_depth_texture = true;
}

// Fills the lower levels of chain 0 from its level 0, which must be ready and is not changed.
// Returns with the last level's framebuffer and viewport set, so callers set their own again.
void RasterizerSceneGLES3::_blur_effect_buffer() {
	const SsfxTarget *rt = storage->frame.current_rt;
	ERR_FAIL_COND(!rt);
	const SsfxTarget::Effects::MipMaps *chains = rt->effects.mip_maps;
	const GLFunctions &gl = GLLoader::gl;
	EffectBlurShaderGLES3 &blur = state.blur_program;
	typedef EffectBlurShaderGLES3 B;
	// Level i's vertical pass writes level i + 1 of chain 0, which a chain
	// 0 no longer than chain 1 (targets under 4 pixels) does not have.
	const int levels = MIN(chains[1].sizes.size(), chains[0].sizes.size() - 1);
	// With 5 levels in chain 0 and 4 in chain 1, i runs from 0 to 3 and the last write lands in
	// level 4 of chain 0. Empty chains give -1 and no pass.
	for (int i = 0; i < levels; i++) {
		const int w = chains[1].sizes[i].width, h = chains[1].sizes[i].height;
		gl.Viewport(0, 0, w, h);
		blur.set_conditional(B::GAUSSIAN_HORIZONTAL, true);
		blur.bind();
		blur.set_uniform(B::PIXEL_SIZE, Vector2(1.0f / w, 1.0f / h));
		blur.set_uniform(B::LOD, float(i));
		// Reading chain 0 while writing chain 1, then the reverse, keeps a texture from being
		// source and target of one draw; LOD picks the level read.
		ssfx_bind_texture(0, chains[0].color);
		gl.BindFramebuffer(GL_FRAMEBUFFER, chains[1].sizes[i].fbo);
		_copy_screen();
		blur.set_conditional(B::GAUSSIAN_HORIZONTAL, false);

		blur.set_conditional(B::GAUSSIAN_VERTICAL, true);
		blur.bind();
		blur.set_uniform(B::PIXEL_SIZE, Vector2(1.0f / w, 1.0f / h));
		blur.set_uniform(B::LOD, float(i));
		ssfx_bind_texture(0, chains[1].color);
		gl.BindFramebuffer(GL_FRAMEBUFFER, chains[0].sizes[i + 1].fbo);
		_copy_screen();
		blur.set_conditional(B::GAUSSIAN_VERTICAL, false);
	}
}

// What the passes of one multiple-target run share.
struct RasterizerSceneGLES3::_MrtsPass {
	SsfxTarget *rt;
	int W, H;
	CameraMatrix P;
	bool ortho;
	float z_near, z_far;
	const SsfxTarget::Effects::MipMaps *chains;
	GLuint chain0_top; // level 0 of effect chain 0
};

// Merges the attachments of the drawn scene: 0 holds diffuse light, 1 specular light, 2 the data
// occlusion and reflections read, 3 the data scattering reads. On success rt->buffers.fbo is left
// bound, with the merged result in attachment 0.
void RasterizerSceneGLES3::_render_mrts(Environment *p_env, const CameraMatrix &p_camera_projection) {
	SsfxTarget *rt = storage->frame.current_rt;
	// The passes read the target's buffers and the environment's settings:
	// either missing would be dereferenced, a crash.
	ERR_FAIL_COND(!rt || !p_env);
	// The multiple-target path runs only on targets with effect buffers
	// and sampling; anything less has nowhere to put the passes.
	ERR_FAIL_COND(!rt->buffers.active || !rt->buffers.has_effects || rt->effects.mip_maps[0].sizes.size() == 0);
	const GLFunctions &gl = GLLoader::gl;
	_MrtsPass pass;
	pass.rt = rt;
	pass.W = rt->width;
	pass.H = rt->height;
	pass.P = p_camera_projection;
	pass.ortho = p_camera_projection.matrix[3][3] == 1.0f;
	pass.z_near = p_camera_projection.get_z_near();
	pass.z_far = p_camera_projection.get_z_far();
	pass.chains = rt->effects.mip_maps;
	pass.chain0_top = pass.chains[0].sizes[0].fbo;
	const int W = pass.W, H = pass.H;

	// Depth writes must stay off: occlusion turns the depth test on, and its far-plane quads would
	// otherwise write their own depth over the geometry's.
	gl.DepthMask(GL_FALSE);
	gl.Disable(GL_DEPTH_TEST);
	gl.Disable(GL_CULL_FACE);
	gl.Disable(GL_BLEND);
	_prepare_depth_texture();

	if (p_env->ssao_enabled || p_env->ssr_enabled) {
		ssfx_blit(rt->buffers.fbo, 2, rt->buffers.effect_framebuffer, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
	}
	if (p_env->ssao_enabled) {
		// The merge reads rt->color and writes level 0 of chain 0, so the diffuse light goes to
		// the front first; without occlusion it goes straight to level 0, where later steps expect
		// it.
		ssfx_blit(rt->buffers.fbo, 0, rt->fbo, W, H, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
		ssfx_unbind_framebuffers();
		_mrts_ssao(p_env, pass);
	} else {
		ssfx_blit(rt->buffers.fbo, 0, pass.chain0_top, W, H, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
		ssfx_unbind_framebuffers();
	}
	if (state.used_sss) {
		_mrts_subsurface(pass);
	}
	// Runs after occlusion and scattering because it blurs level 0 and reflects that result. The
	// tests before the call skip it when chain 1 has no level to write into.
	const bool use_ssr = p_env->ssr_enabled && pass.chains[1].sizes.size() > 0 && _mrts_reflections(p_env, pass);
	_mrts_resolve(pass, use_ssr);
}

// Screen-space ambient occlusion: linear depth halving per level, the
// occlusion, its blur, and the merge into level 0 of chain 0.
void RasterizerSceneGLES3::_mrts_ssao(Environment *p_env, const _MrtsPass &p_pass) {
	SsfxTarget *rt = p_pass.rt;
	const GLFunctions &gl = GLLoader::gl;
	// Linear depth, halving per level.
	SsaoMinifyShaderGLES3 &minify = state.ssao_minify_program;
	typedef SsaoMinifyShaderGLES3 M;
	int sw = p_pass.W, sh = p_pass.H;
	for (int i = 0; i < p_pass.rt->effects.ssao.depth_chain_framebuffers.size(); i++) {
		minify.set_conditional(M::MINIFY_START, i == 0);
		minify.set_conditional(M::USE_ORTHOGONAL_PROJECTION, p_pass.ortho);
		minify.bind();
		minify.set_uniform(M::CAMERA_Z_FAR, p_pass.z_far);
		minify.set_uniform(M::CAMERA_Z_NEAR, p_pass.z_near);
		// Rounds 0 and 1 both send 0: the first reads rt->depth, the second level 0 of the chain.
		// Round 2 sends 1, and so on.
		ssfx_uniform_int(minify.get_uniform(M::SOURCE_MIPMAP), MAX(0, i - 1));
		// Sent before the halving: at 1920 by 1080 the first round reads 1920 by 1080 and draws
		// 960 by 540.
		ssfx_uniform_2i(minify.get_uniform(M::FROM_SIZE), sw, sh);
		// The levels are at least one pixel (the target makes them so):
		// halving a side below 16 pixels to 0 would draw nothing into the
		// deepest, and the occlusion would read a level never written.
		sw = MAX(sw >> 1, 1);
		sh = MAX(sh >> 1, 1);
		ssfx_bind_texture(0, i == 0 ? rt->depth : p_pass.rt->effects.ssao.depth_chain);
		gl.BindFramebuffer(GL_FRAMEBUFFER, p_pass.rt->effects.ssao.depth_chain_framebuffers[i]);
		gl.Viewport(0, 0, sw, sh);
		_copy_screen();
	}
	minify.set_conditional(M::MINIFY_START, false);
	minify.set_conditional(M::USE_ORTHOGONAL_PROJECTION, false);

	gl.Viewport(0, 0, p_pass.W, p_pass.H);
	// The SSAO and blur quads lie on the far plane: only pixels with
	// geometry pass.
	gl.Enable(GL_DEPTH_TEST);
	gl.DepthFunc(GL_GREATER);

	SsaoShaderGLES3 &occlusion = state.ssao_program;
	typedef SsaoShaderGLES3 O;
	const bool two_radii = p_env->ssao_radius2 > 0.001f;
	occlusion.set_conditional(O::ENABLE_RADIUS2, two_radii);
	occlusion.set_conditional(O::USE_ORTHOGONAL_PROJECTION, p_pass.ortho);
	occlusion.set_conditional(O::SSAO_QUALITY_LOW, p_env->ssao_quality == RedoruRezize::ENV_SSAO_QUALITY_LOW);
	occlusion.set_conditional(O::SSAO_QUALITY_HIGH, p_env->ssao_quality == RedoruRezize::ENV_SSAO_QUALITY_HIGH);
	occlusion.bind();
	occlusion.set_uniform(O::CAMERA_Z_FAR, p_pass.z_far);
	occlusion.set_uniform(O::CAMERA_Z_NEAR, p_pass.z_near);
	ssfx_uniform_2i(occlusion.get_uniform(O::SCREEN_SIZE), p_pass.W, p_pass.H);
	occlusion.set_uniform(O::RADIUS, p_env->ssao_radius);
	// Divided once on the CPU: intensity 1 at radius 2 gives 1/64.
	occlusion.set_uniform(O::INTENSITY_DIV_R6, p_env->ssao_intensity / powf(p_env->ssao_radius, 6.0f));
	if (two_radii) {
		occlusion.set_uniform(O::RADIUS2, p_env->ssao_radius2);
		occlusion.set_uniform(O::INTENSITY_DIV_R62, p_env->ssao_intensity2 / powf(p_env->ssao_radius2, 6.0f));
	}
	const float p00 = p_pass.P.matrix[0][0], p11 = p_pass.P.matrix[1][1], p02 = p_pass.P.matrix[0][2], p12 = p_pass.P.matrix[1][2];
	// Factors that take a pixel to a view position per unit of depth. With width 1920, p00 of 1
	// and p02 of 0, x is 1 at pixel 0, 0 at 960 and -1 at 1920; a negative view z turns the sign
	// round.
	occlusion.set_uniform(O::PROJ_INFO, Color(-2.0f / (p_pass.W * p00), -2.0f / (p_pass.H * p11), (1.0f - p02) / p00, (1.0f + p12) / p11));
	// The pixel column where a point one unit to the right at distance 1 lands, cut to a whole
	// number: a reach of 0.5 at width 1920 gives 0.75 * 1920 = 1440.
	occlusion.set_uniform(O::PROJ_SCALE, float(int((ssfx_unit_reach(p_pass.P) * 0.5f + 0.5f) * p_pass.W)));
	occlusion.set_uniform(O::BIAS, p_env->ssao_bias);
	ssfx_bind_texture(0, rt->depth);
	ssfx_bind_texture(1, p_pass.rt->effects.ssao.depth_chain);
	ssfx_bind_texture(2, rt->buffers.effect_texture);
	const float white[4] = { 1, 1, 1, 1 };
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_pass.rt->effects.ssao.blur_framebuffers[0]);
	// The depth test skips pixels without geometry; they keep this white and so count as
	// unoccluded.
	gl.ClearBufferfv(GL_COLOR, 0, white);
	_copy_screen();
	occlusion.set_conditional(O::ENABLE_RADIUS2, false);
	occlusion.set_conditional(O::USE_ORTHOGONAL_PROJECTION, false);
	occlusion.set_conditional(O::SSAO_QUALITY_LOW, false);
	occlusion.set_conditional(O::SSAO_QUALITY_HIGH, false);

	SsaoBlurShaderGLES3 &ssao_blur = state.ssao_blur_program;
	typedef SsaoBlurShaderGLES3 SB;
	ssao_blur.bind();
	if (p_env->ssao_blur != RedoruRezize::ENV_SSAO_BLUR_DISABLED) {
		// Round 0 blurs along y from texture 0 into 1, round 1 along x from 1 back into 0. The
		// result ends in texture 0, the same place as with the blur disabled, so the merge reads
		// one texture in both cases.
		for (int i = 0; i < 2; i++) {
			ssao_blur.set_uniform(SB::CAMERA_Z_FAR, p_pass.z_far);
			ssao_blur.set_uniform(SB::CAMERA_Z_NEAR, p_pass.z_near);
			ssao_blur.set_uniform(SB::EDGE_SHARPNESS, p_env->ssao_edge_sharpness);
			ssfx_uniform_int(ssao_blur.get_uniform(SB::FILTER_SCALE), int(p_env->ssao_blur));
			ssfx_uniform_2i(ssao_blur.get_uniform(SB::AXIS), i, 1 - i);
			ssfx_uniform_2i(ssao_blur.get_uniform(SB::SCREEN_SIZE), p_pass.W, p_pass.H);
			ssfx_bind_texture(0, p_pass.rt->effects.ssao.blur_textures[i]);
			ssfx_bind_texture(1, rt->depth);
			ssfx_bind_texture(2, rt->buffers.effect_texture);
			gl.BindFramebuffer(GL_FRAMEBUFFER, p_pass.rt->effects.ssao.blur_framebuffers[1 - i]);
			if (i == 0) {
				// Texture 1 may hold an older picture; texture 0 already has white where the depth
				// test fails.
				gl.ClearBufferfv(GL_COLOR, 0, white);
			}
			_copy_screen();
		}
	}
	// The merge below has to cover pixels without geometry too, or the background would be missing
	// from level 0.
	gl.Disable(GL_DEPTH_TEST);
	gl.DepthFunc(GL_LEQUAL);

	EffectBlurShaderGLES3 &blur = state.blur_program;
	blur.set_conditional(EffectBlurShaderGLES3::SSAO_MERGE, true);
	blur.bind();
	blur.set_uniform(EffectBlurShaderGLES3::SSAO_COLOR, p_env->ssao_color);
	ssfx_bind_texture(0, rt->color);
	ssfx_bind_texture(1, p_pass.rt->effects.ssao.blur_textures[0]);
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_pass.chain0_top);
	_copy_screen();
	blur.set_conditional(EffectBlurShaderGLES3::SSAO_MERGE, false);
}

// Subsurface scattering: a horizontal pass into the front colour, a vertical one back.
void RasterizerSceneGLES3::_mrts_subsurface(const _MrtsPass &p_pass) {
	SsfxTarget *rt = p_pass.rt;
	const GLFunctions &gl = GLLoader::gl;
	const float unit_size = ssfx_unit_reach(p_pass.P);
	// Borrows the occlusion's blur buffer for the scattering data; by now any occlusion in it has
	// been merged.
	ssfx_blit(rt->buffers.fbo, 3, p_pass.rt->effects.ssao.blur_framebuffers[0], p_pass.W, p_pass.H, GL_COLOR_BUFFER_BIT, GL_LINEAR);
	SubsurfScatteringShaderGLES3 &sss = state.sss_program;
	typedef SubsurfScatteringShaderGLES3 S;
	sss.set_conditional(S::USE_ORTHOGONAL_PROJECTION, p_pass.ortho);
	sss.set_conditional(S::USE_11_SAMPLES, subsurface_scatter_quality == 0);
	sss.set_conditional(S::USE_17_SAMPLES, subsurface_scatter_quality == 1);
	sss.set_conditional(S::USE_25_SAMPLES, subsurface_scatter_quality == 2);
	sss.set_conditional(S::ENABLE_FOLLOW_SURFACE, subsurface_scatter_follow_surface);
	sss.set_conditional(S::ENABLE_STRENGTH_WEIGHTING, subsurface_scatter_weight_samples);
	sss.bind();
	sss.set_uniform(S::MAX_RADIUS, subsurface_scatter_scale);
	sss.set_uniform(S::UNIT_SIZE, unit_size);
	sss.set_uniform(S::CAMERA_Z_NEAR, p_pass.z_near);
	sss.set_uniform(S::CAMERA_Z_FAR, p_pass.z_far);
	sss.set_uniform(S::DIR, Vector2(1, 0));
	ssfx_bind_texture(0, p_pass.chains[0].color);
	// GL_NEAREST without mipmaps reads unfiltered texels of level 0. The filters have to be set
	// before unit 1 becomes active below.
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	ssfx_bind_texture(1, p_pass.rt->effects.ssao.blur_textures[0]);
	ssfx_bind_texture(2, rt->depth);
	gl.BindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	_copy_screen(); // horizontal, into the front colour
	ssfx_bind_texture(0, rt->color);
	sss.set_uniform(S::DIR, Vector2(0, 1));
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_pass.chain0_top);
	_copy_screen(); // vertical, back
	// Bound again so the filters go back onto chain 0's texture and not the front colour; the blur
	// passes that follow read its levels by LOD.
	ssfx_bind_texture(0, p_pass.chains[0].color);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	static const S::Conditionals sss_conditionals[] = { S::USE_ORTHOGONAL_PROJECTION, S::USE_11_SAMPLES, S::USE_17_SAMPLES, S::USE_25_SAMPLES, S::ENABLE_FOLLOW_SURFACE, S::ENABLE_STRENGTH_WEIGHTING };
	for (S::Conditionals c : sss_conditionals) {
		sss.set_conditional(c, false);
	}
}

// Screen-space reflections into level 0 of chain 1. Always true: the
// caller's test decides whether they run.
bool RasterizerSceneGLES3::_mrts_reflections(Environment *p_env, const _MrtsPass &p_pass) {
	SsfxTarget *rt = p_pass.rt;
	const GLFunctions &gl = GLLoader::gl;
	// Rough surfaces read blurred levels of chain 0, so these are made first. This shrinks the
	// viewport, which is set again before the draw.
	_blur_effect_buffer();
	ScreenSpaceReflectionShaderGLES3 &ssr = state.ssr_program;
	typedef ScreenSpaceReflectionShaderGLES3 R;
	ssr.set_conditional(R::REFLECT_ROUGHNESS, p_env->ssr_roughness);
	ssr.set_conditional(R::USE_ORTHOGONAL_PROJECTION, p_pass.ortho);
	ssr.bind();
	const int w = p_pass.chains[1].sizes[0].width, h = p_pass.chains[1].sizes[0].height;
	ssr.set_uniform(R::PIXEL_SIZE, Vector2(1.0f / (w * 0.5f), 1.0f / (h * 0.5f)));
	ssr.set_uniform(R::CAMERA_Z_NEAR, p_pass.z_near);
	ssr.set_uniform(R::CAMERA_Z_FAR, p_pass.z_far);
	ssfx_uniform_matrix(ssr.get_uniform(R::PROJECTION), p_pass.P);
	ssfx_uniform_matrix(ssr.get_uniform(R::INVERSE_PROJECTION), p_pass.P.inverse());
	ssr.set_uniform(R::VIEWPORT_SIZE, Vector2(w, h));
	ssr.set_uniform(R::FILTER_MIPMAP_LEVELS, float(p_pass.chains[0].sizes.size()));
	ssfx_uniform_int(ssr.get_uniform(R::NUM_STEPS), p_env->ssr_max_steps);
	ssr.set_uniform(R::DEPTH_TOLERANCE, p_env->ssr_depth_tolerance);
	ssr.set_uniform(R::DISTANCE_FADE, p_env->ssr_fade_out);
	ssr.set_uniform(R::CURVE_FADE_IN, p_env->ssr_fade_in);
	ssfx_bind_texture(0, p_pass.chains[0].color);
	ssfx_bind_texture(1, rt->buffers.effect_texture);
	ssfx_bind_texture(2, rt->depth);
	// Acts on rt->depth, the texture bound last: with comparison off, sampling returns the depth
	// itself.
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_pass.chains[1].sizes[0].fbo);
	gl.Viewport(0, 0, w, h);
	_copy_screen();
	gl.Viewport(0, 0, p_pass.W, p_pass.H);
	ssr.set_conditional(R::REFLECT_ROUGHNESS, false);
	ssr.set_conditional(R::USE_ORTHOGONAL_PROJECTION, false);
	return true;
}

// The specular light and reflections added onto the diffuse result, the
// screen texture's blur when a material reads it, and the result back
// into the target's buffers.
void RasterizerSceneGLES3::_mrts_resolve(const _MrtsPass &p_pass, bool p_use_ssr) {
	SsfxTarget *rt = p_pass.rt;
	const GLFunctions &gl = GLLoader::gl;
	// Specular light into the front colour, then added with the
	// reflections onto the diffuse result.
	ssfx_blit(rt->buffers.fbo, 1, rt->fbo, p_pass.W, p_pass.H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
	// The blit left rt->buffers.fbo as read framebuffer with attachment 1 selected. This puts
	// attachment 0 back, and has to come before the unbind to reach that framebuffer.
	gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
	ssfx_unbind_framebuffers();
	ResolveShaderGLES3 &resolve = state.resolve_program;
	resolve.set_conditional(ResolveShaderGLES3::USE_SSR, p_use_ssr);
	resolve.bind();
	resolve.set_uniform(ResolveShaderGLES3::PIXEL_SIZE, Vector2(1.0f / p_pass.W, 1.0f / p_pass.H));
	ssfx_bind_texture(0, rt->color);
	if (p_use_ssr) {
		ssfx_bind_texture(1, p_pass.chains[1].color);
	}
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_pass.chain0_top);
	gl.Enable(GL_BLEND);
	gl.BlendEquation(GL_FUNC_ADD);
	gl.BlendFunc(GL_ONE, GL_ONE);
	_copy_screen();
	// Left on, the blur and copy below would add to their targets instead of replacing them.
	gl.Disable(GL_BLEND);
	resolve.set_conditional(ResolveShaderGLES3::USE_SSR, false);

	if (state.used_screen_texture) {
		// Made again even after reflections, whose blur lacked the specular light added since.
		// Framebuffer and viewport are then put back to full size.
		_blur_effect_buffer();
		gl.BindFramebuffer(GL_FRAMEBUFFER, p_pass.chain0_top);
		gl.Viewport(0, 0, p_pass.W, p_pass.H);
	}

	EffectBlurShaderGLES3 &blur = state.blur_program;
	blur.set_conditional(EffectBlurShaderGLES3::SIMPLE_COPY, true);
	blur.bind();
	blur.set_uniform(EffectBlurShaderGLES3::LOD, 0.0f);
	const GLenum first_attachment = GL_COLOR_ATTACHMENT0;
	gl.BindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
	// From now on drawing into this framebuffer reaches attachment 0 alone, until its draw buffers
	// are set again; the copy leaves the other attachments as they are.
	gl.DrawBuffers(1, &first_attachment);
	ssfx_bind_texture(0, p_pass.chains[0].color);
	_copy_screen();
	blur.set_conditional(EffectBlurShaderGLES3::SIMPLE_COPY, false);
}
