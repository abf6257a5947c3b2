// The 3D renderer's background, screen-space and post-processing passes
// drawn for real on render targets whose buffers the tests fill directly
// (clears of known values), read back and compared with the equations:
// the background clear per mode, the panorama sky behind geometry, the
// tonemap operators, glow around one bright pixel, auto exposure
// converging, depth of field, ambient occlusion darkening a crease, a
// wall reflected in a mirror floor and every path of the multiple-target
// resolve.

#include "tests/drivers/gles3/gl_test_context.h"

#include "core/config/project_settings.h"
#include "drivers/gles3/rasterizer_scene_gles3.h"
#include "servers/visual/shader_types.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

typedef RedoruRezize RR;
typedef RasterizerSceneGLES3::Environment Env;
typedef RasterizerStorageGLES3::RenderTarget RT;

const double EFFECT_TOLERANCE = 2.0 / 255.0;

uint64_t effects_test_now = 0;
uint64_t effects_test_ticks() {
	return effects_test_now;
}

double fx_linear_to_srgb(double c) {
	return c < 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

double fx_srgb_to_linear(double c) {
	return c < 0.04045 ? c * (1.0 / 12.92) : std::pow((c + 0.055) * (1.0 / 1.055), 2.4);
}

double fx_clamp01(double c) {
	return std::min(1.0, std::max(0.0, c));
}

double fx_tonemap(RR::EnvironmentToneMapper p_mapper, double c, double white) {
	switch (p_mapper) {
		case RR::ENV_TONE_MAPPER_REINHARD:
			c = std::max(c, 0.0);
			return (white * c + c) / (c * white + white);
		case RR::ENV_TONE_MAPPER_FILMIC: {
			const double A = 0.88, B = 0.6, C = 0.1, D = 0.2, E = 0.01, F = 0.3;
			auto f = [&](double x) { return (x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F) - E / F; };
			return f(c) / f(white);
		}
		case RR::ENV_TONE_MAPPER_ACES: {
			const double A = 2.51 * 0.85 * 0.85, B = 0.03 * 0.85, C = 2.43 * 0.85 * 0.85, D = 0.59 * 0.85, E = 0.14;
			auto f = [&](double x) { return x * (A * x + B) / (x * (C * x + D) + E); };
			return f(c) / f(white);
		}
		default:
			return c;
	}
}

class GLSceneEffectsTest : public GLDriverTest {
protected:
	RasterizerSceneGLES3 *scene = nullptr;
	ShaderTypes *types = nullptr;
	std::vector<RID> targets;

	void SetUp() override {
		GLDriverTest::SetUp();
		if (!storage) {
			return;
		}
		// Read by the driver when it starts.
		ProjectSettings::get_singleton()->set("rendering/quality/directional_shadow/size", 256);
		restart_driver();
		// A frame start compiles the renderer's default materials.
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		// The driver's own renderer: its frame start refreshes it.
		scene = driver->scene;
		scene->ticks_usec = effects_test_ticks;
		scene->initialize();
		effects_test_now = 5000000;
	}
	void TearDown() override {
		if (scene) {
			driver->set_current_render_target(RID());
			for (RID rt : targets) {
				storage->free(rt);
			}
			scene = nullptr;
		}
		if (types) {
			memdelete(types);
			types = nullptr;
		}
		GLDriverTest::TearDown();
	}
	// A 3D target (HDR, all effect buffers), made current.
	RT *target(int p_width, int p_height, bool p_transparent = false) {
		const RID rid = storage->render_target_create();
		storage->render_target_set_flag(rid, RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT, p_transparent);
		storage->render_target_set_size(rid, p_width, p_height);
		targets.push_back(rid);
		driver->set_current_render_target(rid);
		return storage->render_target_owner.get_or_null(rid);
	}
	Env *environment() {
		return scene->environment_owner.get_or_null(scene->environment_create());
	}
	// Auto exposure at speed 1 between 0.01 and 10, towards a grey of 0.4.
	Env *auto_exposure_environment() {
		Env *env = environment();
		env->auto_exposure = true;
		env->auto_exposure_speed = 1;
		env->auto_exposure_min = 0.01f;
		env->auto_exposure_max = 10;
		env->auto_exposure_grey = 0.4f;
		return env;
	}
	// Far blur past view depth 10 (over 5), or near blur before 2 (over 1),
	// half strength, of the given quality.
	static void blur_depth_of_field(Env *p_env, bool p_far, RR::EnvironmentDOFBlurQuality p_quality) {
		if (p_far) {
			p_env->dof_blur_far_enabled = true;
			p_env->dof_blur_far_distance = 10;
			p_env->dof_blur_far_transition = 5;
			p_env->dof_blur_far_amount = 0.5f;
			p_env->dof_blur_far_quality = p_quality;
		} else {
			p_env->dof_blur_near_enabled = true;
			p_env->dof_blur_near_distance = 2;
			p_env->dof_blur_near_transition = 1;
			p_env->dof_blur_near_amount = 0.5f;
			p_env->dof_blur_near_quality = p_quality;
		}
	}
	// Clears colour attachment p_attachment of p_fbo, within p_rect when it has an area.
	void fill(GLuint p_fbo, int p_attachment, const Color &p_color, const Rect2 &p_rect = Rect2()) {
		const GLFunctions &gl = GLLoader::gl;
		gl.BindFramebuffer(GL_FRAMEBUFFER, p_fbo);
		const GLenum attachment = GL_COLOR_ATTACHMENT0 + p_attachment;
		gl.DrawBuffers(1, &attachment);
		scissor(p_rect);
		const float c[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
		gl.ClearBufferfv(GL_COLOR, 0, c);
		gl.Disable(GL_SCISSOR_TEST);
		const GLenum first = GL_COLOR_ATTACHMENT0;
		gl.DrawBuffers(1, &first);
	}
	void fill_depth(GLuint p_fbo, float p_depth, const Rect2 &p_rect = Rect2()) {
		const GLFunctions &gl = GLLoader::gl;
		gl.BindFramebuffer(GL_FRAMEBUFFER, p_fbo);
		gl.DepthMask(GL_TRUE);
		scissor(p_rect);
		gl.ClearBufferfv(GL_DEPTH, 0, &p_depth);
		gl.Disable(GL_SCISSOR_TEST);
	}
	void scissor(const Rect2 &p_rect) {
		if (p_rect.has_no_area()) {
			GLLoader::gl.Disable(GL_SCISSOR_TEST);
			return;
		}
		GLLoader::gl.Enable(GL_SCISSOR_TEST);
		GLLoader::gl.Scissor(GLint(p_rect.position.x), GLint(p_rect.position.y), GLsizei(p_rect.size.x), GLsizei(p_rect.size.y));
	}
	// RGBA floats of colour attachment p_attachment, rows from the bottom.
	std::vector<float> read(GLuint p_fbo, int p_width, int p_height, int p_attachment = 0) {
		const GLFunctions &gl = GLLoader::gl;
		std::vector<float> out(size_t(p_width) * p_height * 4);
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, p_fbo);
		gl.ReadBuffer(GL_COLOR_ATTACHMENT0 + p_attachment);
		gl.ReadPixels(0, 0, p_width, p_height, GL_RGBA, GL_FLOAT, out.data());
		gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		return out;
	}
	// The post-processing of a new p_side x p_side target, black but for a
	// 2 x 2 block of 8 at (16, 16), one texel of the half-size chain: with
	// additive glow of the first level over a threshold of 1 when p_glow,
	// and through the colour-correction ramp p_ramp when it is given.
	std::vector<float> bright_block_frame(int p_side, bool p_glow, RID p_ramp = RID()) {
		RT *rt = target(p_side, p_side);
		fill(rt->buffers.fbo, 0, Color(0, 0, 0, 1));
		fill(rt->buffers.fbo, 0, Color(8, 8, 8, 1), Rect2(16, 16, 2, 2));
		Env *env = environment();
		env->glow_enabled = p_glow;
		env->glow_levels = 1 << 0;
		env->glow_intensity = 1;
		env->glow_strength = 1;
		env->glow_bloom = 0;
		env->glow_blend_mode = RR::GLOW_BLEND_MODE_ADDITIVE;
		env->glow_hdr_bleed_threshold = 1;
		env->glow_hdr_bleed_scale = 2;
		env->adjustments_enabled = p_ramp.is_valid();
		env->color_correction = p_ramp;
		scene->_post_effects(env, perspective(60, 1));
		return read(rt->fbo, p_side, p_side);
	}
	float exposure_of(const RT *p_rt) {
		float value = 0;
		const GLFunctions &gl = GLLoader::gl;
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, p_rt->exposure.fbo);
		gl.ReadPixels(0, 0, 1, 1, GL_RED, GL_FLOAT, &value);
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		return value;
	}
	static CameraMatrix perspective(float p_fov, float p_aspect) {
		CameraMatrix p;
		p.set_perspective(p_fov, p_aspect, 0.1f, 100.0f);
		return p;
	}
	// The depth buffer's value for a point at view depth p_z.
	static float window_depth(const CameraMatrix &p_projection, double p_z) {
		const double zc = p_projection.matrix[2][2] * -p_z + p_projection.matrix[3][2];
		const double wc = p_projection.matrix[2][3] * -p_z + p_projection.matrix[3][3];
		return float((zc / wc) * 0.5 + 0.5);
	}
};

::testing::AssertionResult texel_near(const std::vector<float> &p_read, int p_width, int p_x, int p_y, const Color &p_expected, double p_tolerance = EFFECT_TOLERANCE) {
	const float *t = &p_read[(size_t(p_y) * p_width + p_x) * 4];
	for (int c = 0; c < 4; c++) {
		const float e = c == 0 ? p_expected.r : c == 1 ? p_expected.g : c == 2 ? p_expected.b : p_expected.a;
		if (!std::isnan(e) && std::fabs(t[c] - e) > p_tolerance) {
			return ::testing::AssertionFailure() << "texel (" << p_x << ", " << p_y << ") is (" << t[0] << ", " << t[1] << ", " << t[2] << ", " << t[3] << "), expected (" << p_expected.r << ", " << p_expected.g << ", " << p_expected.b << ", " << p_expected.a << ")";
		}
	}
	return ::testing::AssertionSuccess();
}

TEST_F(GLSceneEffectsTest, BackgroundClearFollowsTheModeAndConsumesTheClearRequest) {
	GL_TEST_REQUIRE_CONTEXT();
	const float grey_linear = float(fx_srgb_to_linear(0.5));
	const Color kept(0.3f, 0.3f, 0.3f, 1);
	const RID probe_rid = scene->reflection_probe_instance_create(storage->reflection_probe_create());
	RasterizerSceneGLES3::ReflectionProbeInstance *probe = scene->reflection_probe_instance_owner.get_or_null(probe_rid);
	const RID sky_rid = storage->sky_create();
	struct Case {
		const char *what;
		int mode; // -1: no environment
		bool request, probe, transparent;
		Color expected; // the colour buffer afterwards
		bool request_left;
		bool sky;
	};
	const Color none(0, 0, 0, 0), grey(grey_linear, grey_linear, grey_linear, 1);
	const Case cases[] = {
		{ "no environment, no request", -1, false, false, false, none, false, false },
		{ "no environment, a request", -1, true, false, false, grey, false, false },
		{ "clear colour mode, a request", RR::ENV_BG_CLEAR_COLOR, true, false, false, grey, false, false },
		{ "colour mode", RR::ENV_BG_COLOR, true, false, false, grey, false, false },
		{ "sky mode", RR::ENV_BG_SKY, true, false, false, none, false, true },
		{ "colour and sky", RR::ENV_BG_COLOR_SKY, false, false, false, grey, false, true },
		{ "keep mode", RR::ENV_BG_KEEP, true, false, false, kept, false, false },
		{ "canvas mode on a probe face", RR::ENV_BG_CANVAS, false, true, false, grey, false, false },
		{ "transparent target", RR::ENV_BG_COLOR, true, false, true, none, false, false },
		{ "sky mode on a probe face", RR::ENV_BG_SKY, false, true, false, none, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		RT *rt = target(8, 8, c.transparent);
		Env *env = c.mode < 0 ? nullptr : environment();
		if (env) {
			env->bg_mode = RR::EnvironmentBG(c.mode);
			env->bg_color = Color(0.5f, 0.5f, 0.5f, 1);
			env->sky = sky_rid;
		}
		storage->frame.clear_pending = c.request;
		storage->frame.clear_color = Color(0.5f, 0.5f, 0.5f, 1);
		const GLuint fbo = rt->effects.mip_maps[0].sizes[0].fbo;
		fill(fbo, 0, kept);
		GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
		Ref<CameraFeed> feed;
		scene->_clear_background(env, c.probe, feed);
		RasterizerStorageGLES3::Sky *sky = scene->_draw_background(env, c.probe ? probe : nullptr, feed);
		EXPECT_EQ(storage->frame.clear_pending, c.request_left);
		EXPECT_TRUE(texel_near(read(fbo, 8, 8), 8, 3, 3, c.expected));
		EXPECT_EQ(sky != nullptr, c.sky);
	}
	// An interior probe sees no sky.
	storage->reflection_probe_set_as_interior(scene->reflection_probe_instance_owner.get_or_null(probe_rid)->probe, true);
	Env *env = environment();
	env->bg_mode = RR::ENV_BG_SKY;
	env->sky = sky_rid;
	Ref<CameraFeed> feed;
	EXPECT_EQ(scene->_draw_background(env, probe, feed), nullptr);
	EXPECT_NE(scene->_draw_background(env, nullptr, feed), nullptr);
	storage->free(sky_rid);
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneEffectsTest, CanvasBackgroundCopiesWhatTheCanvasDrewAsLinearOpaqueColour) {
	GL_TEST_REQUIRE_CONTEXT();
	RT *rt = target(8, 8);
	fill(rt->fbo, 0, Color(0.5f, 0.25f, 1.0f, 0.2f)); // the canvas so far
	Env *env = environment();
	env->bg_mode = RR::ENV_BG_CANVAS;
	const GLuint fbo = rt->effects.mip_maps[0].sizes[0].fbo;
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
	Ref<CameraFeed> feed;
	scene->_clear_background(env, false, feed);
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
	scene->_draw_background(env, nullptr, feed);
	const Color expected(float(fx_srgb_to_linear(0.5)), float(fx_srgb_to_linear(0.25)), 1.0f, 1.0f);
	EXPECT_TRUE(texel_near(read(fbo, 8, 8), 8, 5, 2, expected));
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneEffectsTest, PanoramaSkyFillsOnlyTheFarPlaneWithTheSkyScaledByItsEnergy) {
	GL_TEST_REQUIRE_CONTEXT();
	// An 8 x 4 panorama: the upper half of the sphere red, the lower blue.
	std::vector<uint8_t> bytes;
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 8; x++) {
			const bool up = y < 2;
			bytes.insert(bytes.end(), { uint8_t(up ? 255 : 0), 0, uint8_t(up ? 0 : 255), 255 });
		}
	}
	const RID panorama = make_texture(8, 4, bytes);
	const RID sky_rid = storage->sky_create();
	RasterizerStorageGLES3::Sky *sky = storage->sky_owner.get_or_null(sky_rid);
	sky->panorama = panorama;
	CameraMatrix off_axis;
	off_axis.set_frustum(-0.05f, 0.15f, -0.1f, 0.1f, 0.1f, 100.0f);
	struct Case {
		const char *what;
		CameraMatrix projection;
		float custom_fov;
	};
	const Case cases[] = {
		{ "the camera's projection", perspective(90, 1), 0 },
		{ "a custom field of view", perspective(90, 1), 40 },
		{ "an off-axis projection", off_axis, 0 },
	};
	const int S = 16;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		RT *rt = target(S, S);
		const GLuint fbo = rt->effects.mip_maps[0].sizes[0].fbo;
		fill(fbo, 0, Color(0, 1, 0, 1));
		fill_depth(fbo, 1.0f);
		fill_depth(fbo, 0.5f, Rect2(0, 0, S / 2, S)); // geometry on the left half
		GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
		GLLoader::gl.Viewport(0, 0, S, S);
		scene->_draw_sky_panorama(sky, c.projection, Transform(), c.custom_fov, 0.5f, Basis());
		const std::vector<float> image = read(fbo, S, S);
		const float nan = NAN;
		EXPECT_TRUE(texel_near(image, S, 12, S - 2, Color(0.5f, 0, 0, nan)));
		EXPECT_TRUE(texel_near(image, S, 12, 1, Color(0, 0, 0.5f, nan)));
		EXPECT_TRUE(texel_near(image, S, 3, S - 2, Color(0, 1, 0, nan)));
		EXPECT_TRUE(texel_near(image, S, 3, 1, Color(0, 1, 0, nan)));
	}
	storage->free(sky_rid);
	storage->free(panorama);
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneEffectsTest, TonemapOperatorsMapKnownHdrInputsByTheirEquations) {
	GL_TEST_REQUIRE_CONTEXT();
	struct Case {
		RR::EnvironmentToneMapper mapper;
		float exposure, white;
		Color input;
	};
	const Case cases[] = {
		{ RR::ENV_TONE_MAPPER_LINEAR, 1.0f, 1.0f, Color(0.2f, 0.6f, 3.0f, 1) },
		{ RR::ENV_TONE_MAPPER_LINEAR, 0.5f, 1.0f, Color(0.2f, 0.6f, 1.5f, 1) },
		{ RR::ENV_TONE_MAPPER_REINHARD, 1.0f, 6.0f, Color(0.2f, 1.5f, 5.0f, 1) },
		{ RR::ENV_TONE_MAPPER_FILMIC, 1.2f, 8.0f, Color(0.1f, 0.9f, 4.0f, 1) },
		{ RR::ENV_TONE_MAPPER_ACES, 1.0f, 2.0f, Color(0.05f, 0.7f, 2.5f, 1) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.mapper));
		RT *rt = target(8, 8);
		fill(rt->buffers.fbo, 0, c.input);
		Env *env = environment();
		env->tone_mapper = c.mapper;
		env->tone_mapper_exposure = c.exposure;
		env->tone_mapper_exposure_white = c.white;
		scene->_post_effects(env, perspective(60, 1));
		Color expected(0, 0, 0, 1);
		for (int i = 0; i < 3; i++) {
			expected[i] = float(fx_linear_to_srgb(fx_clamp01(fx_tonemap(c.mapper, c.input[i] * c.exposure, c.white))));
		}
		EXPECT_TRUE(texel_near(read(rt->fbo, 8, 8), 8, 4, 4, expected));
	}
	// Without an environment, or on a transparent target, the image is
	// only converted: its alpha kept on the transparent one.
	for (bool transparent : { false, true }) {
		RT *rt = target(8, 8, transparent);
		fill(rt->buffers.fbo, 0, Color(0.2f, 0.5f, 0.9f, 0.25f));
		scene->_post_effects(transparent ? environment() : nullptr, perspective(60, 1));
		const Color expected(float(fx_linear_to_srgb(0.2)), float(fx_linear_to_srgb(0.5)), float(fx_linear_to_srgb(0.9)), transparent ? 0.25f : 1.0f);
		EXPECT_TRUE(texel_near(read(rt->fbo, 8, 8), 8, 1, 6, expected)) << transparent;
	}
	EXPECT_EQ(errors->count(), 0u);
}

// The tonemap of a frame-sized target shows each texel of the 3D image on
// its own: a black texel between ones near the half-float limit stays
// black, which any weight of a neighbour, however small, would light.
TEST_F(GLSceneEffectsTest, TonemapShowsEachTexelOfTheImageOnItsOwn) {
	GL_TEST_REQUIRE_CONTEXT();
	const int w = 960, h = 540;
	const float bright = 60000.0f;
	auto lit = [](int x, int y) { return (x + y) % 2 == 0; };
	std::vector<float> image(size_t(w) * h * 4, 1.0f);
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			for (int c = 0; c < 3; c++) {
				image[(size_t(y) * w + x) * 4 + c] = lit(x, y) ? bright : 0.0f;
			}
		}
	}
	RT *rt = target(w, h);
	const GLFunctions &gl = GLLoader::gl;
	gl.BindTexture(GL_TEXTURE_2D, rt->effects.mip_maps[0].color);
	gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, image.data());
	gl.BindTexture(GL_TEXTURE_2D, 0);
	// Into the 3D buffer, where post-processing takes the image from.
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, rt->effects.mip_maps[0].sizes[0].fbo);
	gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, rt->buffers.fbo);
	gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	scene->_post_effects(environment(), perspective(60, float(w) / h));
	const std::vector<float> out = read(rt->fbo, w, h);
	int wrong = 0;
	for (int y = 0; y < h && wrong < 8; y++) {
		for (int x = 0; x < w && wrong < 8; x++) {
			// White within the encoding's rounding; black exactly.
			const float e = lit(x, y) ? 1.0f : 0.0f;
			const double tolerance = lit(x, y) ? 1.0 / 255.0 : 0.0;
			if (!texel_near(out, w, x, y, Color(e, e, e, 1), tolerance)) {
				ADD_FAILURE() << texel_near(out, w, x, y, Color(e, e, e, 1), tolerance).message();
				wrong++;
			}
		}
	}
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneEffectsTest, GlowSpreadsOneBrightPixelSymmetricallyAndFadesWithDistance) {
	GL_TEST_REQUIRE_CONTEXT();
	const int S = 32;
	const std::vector<float> plain = bright_block_frame(S, false), glowing = bright_block_frame(S, true);
	auto red = [&](const std::vector<float> &p_image, int x, int y) { return p_image[(size_t(y) * S + x) * 4]; };
	EXPECT_FLOAT_EQ(red(plain, 18, 16), 0.0f);
	EXPECT_NEAR(red(plain, 16, 16), 1.0, EFFECT_TOLERANCE);
	// Additive glow lands on top of the clamped image.
	EXPECT_GT(red(glowing, 16, 16), 1.1f);
	const float near_right = red(glowing, 18, 16);
	EXPECT_GT(near_right, 0.05f);
	// The block's centre is the corner of pixels (16, 16) and (17, 17);
	// the horizontal and vertical kernels differ, each is symmetric.
	EXPECT_NEAR(red(glowing, 15, 16), near_right, 0.02);
	EXPECT_GT(red(glowing, 16, 18), 0.05f);
	EXPECT_NEAR(red(glowing, 16, 15), red(glowing, 16, 18), 0.02);
	EXPECT_LT(red(glowing, 22, 16), near_right);
	EXPECT_NEAR(red(glowing, 2, 2), 0.0, EFFECT_TOLERANCE);
	EXPECT_EQ(errors->count(), 0u);
}

// A colour-correction ramp uploaded as one level gets its levels in the
// first tonemap that reads it, while the glow chain is bound for the same
// pass: that frame reads the glow from its own unit, and looks as every
// later frame does.
TEST_F(GLSceneEffectsTest, AColourRampsFirstLevelsLeaveTheGlowItsUnit) {
	GL_TEST_REQUIRE_CONTEXT();
	const int S = 32;
	std::vector<uint8_t> ramp_texels;
	for (int i = 0; i < 16; i++) {
		const uint8_t v = uint8_t(i * 17);
		ramp_texels.insert(ramp_texels.end(), { v, uint8_t(255 - v), v, 255 });
	}
	const RID ramp = make_texture(16, 1, ramp_texels, RR::TEXTURE_FLAG_MIPMAPS | RR::TEXTURE_FLAG_FILTER);
	const std::vector<float> first = bright_block_frame(S, true, ramp), later = bright_block_frame(S, true, ramp);
	// The glow reaches past the bright block and no further than the corner.
	EXPECT_GT(later[(size_t(16) * S + 19) * 4], later[(size_t(2) * S + 2) * 4] + 0.05f);
	for (int y = 0; y < S; y++) {
		for (int x = 0; x < S; x++) {
			const float *t = &later[(size_t(y) * S + x) * 4];
			ASSERT_TRUE(texel_near(first, S, x, y, Color(t[0], t[1], t[2], t[3])));
		}
	}
	storage->free(ramp);
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneEffectsTest, AutoExposureStartsAtTheSceneLuminanceThenAdaptsAtItsSpeed) {
	GL_TEST_REQUIRE_CONTEXT();
	RT *rt = target(16, 16);
	Env *env = auto_exposure_environment();
	// The first frame takes the luminance as it is (the brightest channel
	// of the mean colour), and the tonemap scales by grey / luminance.
	fill(rt->buffers.fbo, 0, Color(0.8f, 0.3f, 0.1f, 1));
	scene->_post_effects(env, perspective(60, 1));
	EXPECT_NEAR(exposure_of(rt), 0.8, 1e-3); // the image is half-float
	EXPECT_TRUE(texel_near(read(rt->fbo, 16, 16), 16, 8, 8, Color(float(fx_linear_to_srgb(0.4)), float(fx_linear_to_srgb(0.15)), float(fx_linear_to_srgb(0.05)), 1)));

	// A darker scene, 0.1 s per frame at speed 1: a tenth of the way each frame.
	fill(rt->buffers.fbo, 0, Color(0.2f, 0.2f, 0.2f, 1));
	double expected = 0.8;
	for (int frame = 0; frame < 40; frame++) {
		effects_test_now += 100000;
		scene->_post_effects(env, perspective(60, 1));
		expected += (0.2 - expected) * 0.1;
		ASSERT_NEAR(exposure_of(rt), expected, 1e-3) << frame;
	}
	EXPECT_LT(std::fabs(exposure_of(rt) - 0.2f), 0.01f);
	// More than a second without a frame: the new luminance at once.
	fill(rt->buffers.fbo, 0, Color(1.5f, 1.5f, 1.5f, 1));
	effects_test_now += 1500000;
	scene->_post_effects(env, perspective(60, 1));
	EXPECT_NEAR(exposure_of(rt), 1.5, 1e-3);
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneEffectsTest, AutoExposureOnATargetWithoutExposureBuffersLeavesOtherTargetsTheirs) {
	// A target made without 3D effects has no exposure buffers to swap
	// with the shared chain: its auto exposure is passed over, and the next
	// target's exposure still starts at its own luminance.
	GL_TEST_REQUIRE_CONTEXT();
	const RID plain = storage->render_target_create();
	storage->render_target_set_flag(plain, RasterizerStorage::RENDER_TARGET_FLAG_NO_3D_EFFECTS, true);
	storage->render_target_set_size(plain, 16, 16);
	targets.push_back(plain);
	Env *env = auto_exposure_environment();
	driver->set_current_render_target(plain);
	fill(storage->render_target_owner.get_or_null(plain)->effects.mip_maps[0].sizes[0].fbo, 0, Color(0.5f, 0.5f, 0.5f, 1));
	scene->_post_effects(env, perspective(60, 1));
	RT *rt = target(16, 16);
	fill(rt->buffers.fbo, 0, Color(0.8f, 0.3f, 0.1f, 1));
	scene->_post_effects(env, perspective(60, 1));
	EXPECT_NE(rt->exposure.fbo, 0u);
	EXPECT_NEAR(exposure_of(rt), 0.8, 1e-3);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLSceneEffectsTest, AColourCorrectionWithoutPixelsLeavesTheImageAsItIs) {
	// A ramp texture never given an image has nothing to map colours
	// through: the image is shown as without one, not blackened.
	GL_TEST_REQUIRE_CONTEXT();
	const RID empty = storage->texture_create();
	const int S = 32;
	const std::vector<float> through_empty = bright_block_frame(S, false, empty);
	const std::vector<float> without = bright_block_frame(S, false);
	EXPECT_GT(without[(size_t(16) * S + 16) * 4], 0.9f); // the bright block shows
	for (int y = 0; y < S; y++) {
		for (int x = 0; x < S; x++) {
			const float *t = &without[(size_t(y) * S + x) * 4];
			ASSERT_TRUE(texel_near(through_empty, S, x, y, Color(t[0], t[1], t[2], t[3])));
		}
	}
	storage->free(empty);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLSceneEffectsTest, AmbientOcclusionDarkensTheFloorOfACrease) {
	GL_TEST_REQUIRE_CONTEXT();
	const int W = 64, H = 32;
	RT *rt = target(W, H);
	const CameraMatrix projection = perspective(60, float(W) / H);
	// A V-shaped valley running up the screen: view depth 2 at the sides,
	// 3 at the middle column. Each column gets its window depth by a clear.
	for (int x = 0; x < W; x++) {
		const double z = 2.0 + 1.0 * (1.0 - std::fabs(x + 0.5 - W / 2.0) / (W / 2.0));
		fill_depth(rt->buffers.fbo, window_depth(projection, z), Rect2(x, 0, 1, H));
	}
	fill(rt->buffers.fbo, 0, Color(1, 1, 1, 1)); // diffuse light
	fill(rt->buffers.fbo, 1, Color(0, 0, 0, 0)); // no specular
	fill(rt->buffers.fbo, 2, Color(0.5f, 0.5f, 1, 0.5f));
	Env *env = environment();
	env->ssao_enabled = true;
	env->ssao_radius = 1;
	env->ssao_intensity = 1;
	env->ssao_radius2 = 0;
	env->ssao_bias = 0.01f;
	env->ssao_color = Color(0, 0, 0, 1);
	env->ssao_blur = RR::ENV_SSAO_BLUR_DISABLED;
	scene->state.prepared_depth_texture = false;
	scene->state.used_sss = false;
	scene->state.used_screen_texture = false;
	scene->_render_mrts(env, projection);
	const std::vector<float> image = read(rt->buffers.fbo, W, H);
	auto lit = [&](int x) { return image[(size_t(H / 2) * W + x) * 4]; };
	// The floor of the valley sees less of the sky than its flanks, and
	// every pixel keeps at most the light it had.
	EXPECT_LT(lit(W / 2), lit(W / 4) - 0.05f);
	EXPECT_LT(lit(W / 2), lit(3 * W / 4) - 0.05f);
	for (int x = 0; x < W; x++) {
		EXPECT_LE(lit(x), 1.0f + 1e-3f) << x;
	}
	EXPECT_TRUE(scene->state.prepared_depth_texture);
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneEffectsTest, EveryScreenSpacePathAddsTheSpecularLightAndCopiesTheResultBack) {
	GL_TEST_REQUIRE_CONTEXT();
	struct Case {
		bool ssao, ssr, sss, screen_texture;
		RR::ViewportMSAA msaa;
	};
	const Case cases[] = {
		{ false, false, false, false, RR::VIEWPORT_MSAA_DISABLED }, // chosen for depth of field alone
		{ true, false, false, false, RR::VIEWPORT_MSAA_DISABLED },
		{ false, true, false, false, RR::VIEWPORT_MSAA_DISABLED },
		{ false, false, true, false, RR::VIEWPORT_MSAA_DISABLED },
		{ false, false, false, true, RR::VIEWPORT_MSAA_DISABLED },
		{ true, true, true, true, RR::VIEWPORT_MSAA_DISABLED },
		{ true, true, true, true, RR::VIEWPORT_MSAA_4X },
	};
	const int W = 16, H = 8;
	int i = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(i++);
		RT *rt = target(W, H);
		storage->render_target_set_msaa(targets.back(), c.msaa);
		// Nothing but background (depth 1): occlusion, scattering and
		// reflections find no geometry, so the result is diffuse + specular.
		fill_depth(rt->buffers.fbo, 1.0f);
		fill(rt->buffers.fbo, 0, Color(0.25f, 0.25f, 0.25f, 1));
		fill(rt->buffers.fbo, 1, Color(0.5f, 0.25f, 0, 0));
		fill(rt->buffers.fbo, 2, Color(0.5f, 0.5f, 1, 0.5f));
		fill(rt->buffers.fbo, 3, Color(0, 0, 0, 0));
		Env *env = environment();
		env->ssao_enabled = c.ssao;
		env->ssr_enabled = c.ssr;
		scene->state.prepared_depth_texture = false;
		scene->state.used_sss = c.sss;
		scene->state.used_screen_texture = c.screen_texture;
		scene->_render_mrts(env, perspective(60, float(W) / H));
		const Color lit(0.75f, 0.5f, 0.25f, NAN);
		GLint fbo = 0;
		GLLoader::gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
		EXPECT_EQ(GLuint(fbo), rt->buffers.fbo);
		EXPECT_TRUE(texel_near(read(rt->effects.mip_maps[0].sizes[0].fbo, W, H), W, 5, 3, lit));
		if (c.msaa == RR::VIEWPORT_MSAA_DISABLED) {
			EXPECT_TRUE(texel_near(read(rt->buffers.fbo, W, H), W, 5, 3, lit));
		}
		if (c.screen_texture) {
			// The blurred copy of a uniform image is that image, half size.
			EXPECT_TRUE(texel_near(read(rt->effects.mip_maps[0].sizes[1].fbo, W / 2, H / 2), W / 2, 2, 1, lit));
		}
	}
	EXPECT_EQ(errors->count(), 0u);
}

// A mirror floor (the plane y = -1, metallic, smooth) in front of a red
// wall at view depth 6: the reflections traced at half size show the wall
// on the floor below it, added by the resolve, and the floor stays as it
// was without them.
TEST_F(GLSceneEffectsTest, ReflectionsShowTheWallOnAMirrorFloor) {
	GL_TEST_REQUIRE_CONTEXT();
	const int W = 64, H = 32;
	const CameraMatrix projection = perspective(60, float(W) / H);
	const double wall = 6.0;
	float floor_red[2] = {};
	int floor_row = -1;
	for (int ssr = 0; ssr < 2; ssr++) {
		RT *rt = target(W, H);
		// Every row starts as wall; rows whose floor lies nearer get the floor.
		fill(rt->buffers.fbo, 0, Color(1, 0, 0, 1)); // diffuse: red wall
		fill(rt->buffers.fbo, 1, Color(0, 0, 0, 0));
		fill(rt->buffers.fbo, 2, Color(0.5f, 0.5f, 1, 0)); // facing the camera
		fill_depth(rt->buffers.fbo, window_depth(projection, wall));
		for (int y = 0; y < H / 2; y++) {
			const double ndc_y = (y + 0.5) / H * 2.0 - 1.0;
			const double z = projection.matrix[1][1] / -ndc_y; // the ray's reach to y = -1
			if (z >= wall) {
				continue;
			}
			if (floor_row < 0 || y > floor_row) {
				floor_row = y; // the floor's row nearest the wall
			}
			const Rect2 row(0, y, W, 1);
			fill(rt->buffers.fbo, 0, Color(0, 0, 0, 1), row); // black floor
			fill(rt->buffers.fbo, 1, Color(0, 0, 0, 1), row); // metallic, no specular of its own
			fill(rt->buffers.fbo, 2, Color(0.5f, 1, 0.5f, 0), row); // up, roughness 0
			fill_depth(rt->buffers.fbo, window_depth(projection, z), row);
		}
		Env *env = environment();
		env->ssr_enabled = ssr == 1;
		env->ssr_max_steps = 64;
		env->ssr_fade_in = 0.15f;
		env->ssr_fade_out = 2;
		env->ssr_depth_tolerance = 1;
		env->ssr_roughness = false;
		scene->state.prepared_depth_texture = false;
		scene->state.used_sss = false;
		scene->state.used_screen_texture = false;
		scene->_render_mrts(env, projection);
		const std::vector<float> image = read(rt->buffers.fbo, W, H);
		ASSERT_GE(floor_row, 2);
		// A few rows below the wall's foot, in the middle column.
		floor_red[ssr] = image[(size_t(floor_row - 2) * W + W / 2) * 4];
		// The wall itself stays red either way.
		EXPECT_TRUE(texel_near(image, W, W / 2, H - 4, Color(1, 0, 0, NAN)));
	}
	EXPECT_NEAR(floor_red[0], 0.0f, EFFECT_TOLERANCE);
	EXPECT_GT(floor_red[1], 0.2f);
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneEffectsTest, SubsurfaceScatteringRunsWithTheProjectsSettingsFromTheNextFrame) {
	// Each frame start reads the four settings; the scattering pass of that
	// frame builds its program with the sample count and switches they
	// give and blurs as far as the scale.
	GL_TEST_REQUIRE_CONTEXT();
	typedef SubsurfScatteringShaderGLES3 U;
	struct Case {
		const char *what;
		bool set;
		int quality;
		float scale;
		bool follow_surface, weight_samples;
		const char *samples_define;
	};
	const Case cases[] = {
		{ "as declared", false, 1, 1.0f, false, true, "#define USE_17_SAMPLES\n" },
		{ "low, near, following the surface, unweighted", true, 0, 0.25f, true, false, "#define USE_11_SAMPLES\n" },
		{ "high, far", true, 2, 3.0f, false, true, "#define USE_25_SAMPLES\n" },
	};
	ProjectSettings *settings = ProjectSettings::get_singleton();
	const int W = 16, H = 8;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		if (c.set) {
			settings->set("rendering/quality/subsurface_scattering/quality", c.quality);
			settings->set("rendering/quality/subsurface_scattering/scale", c.scale);
			settings->set("rendering/quality/subsurface_scattering/follow_surface", c.follow_surface);
			settings->set("rendering/quality/subsurface_scattering/weight_samples", c.weight_samples);
		}
		driver->begin_frame(0.016);
		RT *rt = target(W, H);
		fill_depth(rt->buffers.fbo, 0.5f);
		fill(rt->buffers.fbo, 0, Color(0.25f, 0.25f, 0.25f, 1));
		fill(rt->buffers.fbo, 1, Color(0, 0, 0, 0));
		fill(rt->buffers.fbo, 2, Color(0.5f, 0.5f, 1, 0.5f));
		fill(rt->buffers.fbo, 3, Color(1, 1, 1, 1));
		scene->state.prepared_depth_texture = false;
		scene->state.used_sss = true;
		scene->state.used_screen_texture = false;
		scene->_render_mrts(environment(), perspective(60, float(W) / H));
		const GLuint program = scene->state.sss_program.get_program();
		const std::string source = gl_program_source(program);
		ASSERT_FALSE(source.empty());
		EXPECT_NE(source.find(c.samples_define), std::string::npos);
		EXPECT_EQ(source.find("#define ENABLE_FOLLOW_SURFACE\n") != std::string::npos, c.follow_surface);
		EXPECT_EQ(source.find("#define ENABLE_STRENGTH_WEIGHTING\n") != std::string::npos, c.weight_samples);
		GLfloat max_radius = -1;
		GLLoader::gl.GetUniformfv(program, scene->state.sss_program.get_uniform_location(U::MAX_RADIUS), &max_radius);
		EXPECT_FLOAT_EQ(max_radius, c.scale);
	}
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLSceneEffectsTest, DepthOfFieldBlursOnlyWhatLiesPastItsDistance) {
	GL_TEST_REQUIRE_CONTEXT();
	const int W = 32, H = 8;
	const CameraMatrix projection = perspective(60, float(W) / H);
	auto frame = [&](bool p_far_blur, double p_view_depth) {
		RT *rt = target(W, H);
		// White left of x = 16, black right of it.
		fill(rt->buffers.fbo, 0, Color(0, 0, 0, 1));
		fill(rt->buffers.fbo, 0, Color(1, 1, 1, 1), Rect2(0, 0, W / 2, H));
		fill_depth(rt->fbo, window_depth(projection, p_view_depth));
		Env *env = environment();
		blur_depth_of_field(env, p_far_blur, p_far_blur ? RR::ENV_DOF_BLUR_QUALITY_MEDIUM : RR::ENV_DOF_BLUR_QUALITY_LOW);
		scene->_post_effects(env, projection);
		return read(rt->fbo, W, H);
	};
	auto red = [&](const std::vector<float> &p_image, int x) { return p_image[(size_t(H / 2) * W + x) * 4]; };
	struct Case {
		bool far_blur;
		double sharp_depth, blurred_depth;
	};
	const Case cases[] = { { true, 2, 50 }, { false, 50, 0.5 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.far_blur ? "far" : "near");
		const std::vector<float> sharp = frame(c.far_blur, c.sharp_depth), blurred = frame(c.far_blur, c.blurred_depth);
		EXPECT_NEAR(red(sharp, 15), 1.0, EFFECT_TOLERANCE);
		EXPECT_NEAR(red(sharp, 16), 0.0, EFFECT_TOLERANCE);
		EXPECT_LT(red(blurred, 15), 0.99f);
		EXPECT_GT(red(blurred, 16), 0.01f);
		EXPECT_NEAR(red(blurred, 2), 1.0, EFFECT_TOLERANCE);
		EXPECT_NEAR(red(blurred, W - 3), 0.0, EFFECT_TOLERANCE);
		if (c.far_blur) {
			// The far blur spreads the edge evenly over both sides: before
			// the sRGB step the two pixels beside it sum to white.
			EXPECT_NEAR(fx_srgb_to_linear(red(blurred, 15)) + fx_srgb_to_linear(red(blurred, 16)), 1.0, 0.02);
		}
	}
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLSceneEffectsTest, DepthOfFieldQualitiesPastTheirRangeBlurAsTheNearestQuality) {
	// The environment stores any quality number; one past high blurs as
	// high and one below low as low, rather than taking a step count from
	// outside the table of three.
	GL_TEST_REQUIRE_CONTEXT();
	const int W = 32, H = 8;
	const CameraMatrix projection = perspective(60, float(W) / H);
	auto frame = [&](bool p_far, int p_quality) {
		RT *rt = target(W, H);
		fill(rt->buffers.fbo, 0, Color(0, 0, 0, 1));
		fill(rt->buffers.fbo, 0, Color(1, 1, 1, 1), Rect2(0, 0, W / 2, H));
		// Everything at the far plane: past the far distance, before the near one.
		fill_depth(rt->fbo, p_far ? 0.9999f : 0.0f);
		Env *env = environment();
		blur_depth_of_field(env, p_far, RR::EnvironmentDOFBlurQuality(p_quality));
		scene->_post_effects(env, projection);
		return read(rt->fbo, W, H);
	};
	struct Case {
		bool far;
		int quality, same_as;
	};
	const Case cases[] = {
		{ true, 7, RR::ENV_DOF_BLUR_QUALITY_HIGH },
		{ true, -3, RR::ENV_DOF_BLUR_QUALITY_LOW },
		{ false, 7, RR::ENV_DOF_BLUR_QUALITY_HIGH },
		{ false, -3, RR::ENV_DOF_BLUR_QUALITY_LOW },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.far ? "far " : "near ") + std::to_string(c.quality));
		const std::vector<float> image = frame(c.far, c.quality), expected = frame(c.far, c.same_as);
		EXPECT_LT(expected[(size_t(H / 2) * W + 15) * 4], 0.99f); // blurred
		for (int x = 0; x < W; x++) {
			const float *t = &expected[(size_t(H / 2) * W + x) * 4];
			ASSERT_TRUE(texel_near(image, W, x, H / 2, Color(t[0], t[1], t[2], t[3])));
		}
	}
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

} // namespace QV_TEST_UNIT
