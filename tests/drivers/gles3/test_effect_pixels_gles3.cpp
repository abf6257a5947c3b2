// The full-screen programs drawn for real and read back: each pixel is
// compared with the value its equations give for the known input (within
// 2/255), for the tonemap curves and glow blends, the copy program's
// conditionals, the blur passes, the cube-to-dual-paraboloid depth and the
// lens distortion.

#include "tests/drivers/gles3/gl_program_fixture.h"

#include "core/math/color.h"
#include "core/math/transform.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "drivers/gles3/program_classes_gles3.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace QV_TEST_UNIT {

// Two steps of an 8-bit channel, about 0.0078, used by expect_image unless a caller passes its own
// limit. It is an absolute difference, so it weighs the same on a value of 3.0 as on one of 0.02.
// Draws that should return texels exactly ask for less: 0.0, 1e-4 or 1e-3.
const double TOLERANCE = 2.0 / 255.0;

// A texel in doubles, so the expected values carry more precision than the floats read back. It
// starts at zero, which lets the filters below use a fresh one as the accumulator of a weighted
// sum. Indexing lets the channel loops run over 0 to 3; an index past 2 gives alpha.
struct RGBA {
	double r = 0, g = 0, b = 0, a = 0;
	double &operator[](int i) { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
	double operator[](int i) const { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
};

// Flattens texels to the tightly packed R, G, B, A floats that a GL_RGBA, GL_FLOAT upload reads,
// in the order given. With row-major input the first row becomes the texture's row 0, the one at v
// = 0.
std::vector<float> to_floats(const std::vector<RGBA> &p_texels) {
	std::vector<float> out;
	for (const RGBA &t : p_texels) {
		for (int c = 0; c < 4; c++) {
			out.push_back(float(t[c]));
		}
	}
	return out;
}

// The input isn't clamped: a negative takes the straight segment and a value past 1 goes on up the
// curve, so the tonemap expectation clamps before calling it. Just under the knee, 0.0031 gives
// 12.92 * 0.0031 = 0.04005.
double linear_to_srgb(double c) {
	return c < 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

double srgb_to_linear(double c) {
	return c < 0.04045 ? c * (1.0 / 12.92) : std::pow((c + 0.055) * (1.0 / 1.055), 2.4);
}

double clamp01(double c) {
	return std::min(1.0, std::max(0.0, c));
}

// Same result as GLSL's smoothstep; e0 and e1 must differ, since their difference is the divisor.
// Between 0.5 and 1.5, an x of 1.0 gives t = 0.5 and a result of 0.5.
double smoothstep(double e0, double e1, double x) {
	const double t = clamp01((x - e0) / (e1 - e0));
	return t * t * (3 - 2 * t);
}

// GLSL's mix: t isn't clamped, so a factor outside 0..1 extrapolates.
double mix(double a, double b, double t) {
	return a + (b - a) * t;
}

// y counts rows from the bottom, as uv and GL's read-back do. A NaN in the
// expected value leaves that channel unchecked.
void expect_image(const std::vector<float> &p_read, int p_width, int p_height, const std::function<RGBA(int, int)> &p_expected, const char *p_what, double p_tolerance = TOLERANCE) {
	// Reporting stops once eight channels have failed, so one broken program doesn't bury the log.
	// The count is looked at between pixels, not between channels, so the last pixel reported may
	// carry the total to 11.
	int failures = 0;
	for (int y = 0; y < p_height && failures < 8; y++) {
		for (int x = 0; x < p_width && failures < 8; x++) {
			const RGBA e = p_expected(x, y);
			for (int c = 0; c < 4; c++) {
				// p_read must hold four floats per pixel, bottom row first, whatever the target's
				// own format.
				const double got = p_read[(size_t(y) * p_width + x) * 4 + c];
				if (std::isnan(e[c])) {
					continue;
				}
				if (std::fabs(got - e[c]) > p_tolerance) {
					ADD_FAILURE() << p_what << ": pixel (" << x << ", " << y << ") channel " << c << " is " << got << ", expected " << e[c];
					failures++;
				}
			}
		}
	}
}

// A 4 x 4 source whose channels stay clear of the 4-entry ramp's edges.
std::vector<RGBA> small_source() {
	std::vector<RGBA> texels(16);
	for (int i = 0; i < 16; i++) {
		for (int c = 0; c < 3; c++) {
			// Multiplied by 4, a colour lands between 0.48 and 0.56 past a whole number, the
			// middle of a ramp entry, so rounding can't tip the lookup into a neighbour. Texel 5's
			// red is 0.12 + 0.25 * 3 + 0.01 * 2 = 0.89; times 4 that is 3.56, entry 3.
			texels[i][c] = 0.12 + 0.25 * ((i * 3 + c * 2) % 4) + 0.01 * (i % 3);
		}
		// Alpha goes by column, 0.4 to 0.7. It is never 0 or 1, so a program that drops alpha,
		// forces it to 1 or uses it as a weight gives a visibly different result.
		texels[i].a = 0.4 + 0.1 * (i % 4);
	}
	return texels;
}

// CPU counterpart of clamp-to-edge addressing: a coordinate off the image repeats the border
// texel, so column -2 reads column 0. The blur expectations rely on this at the borders.
RGBA texel_clamped(const std::vector<RGBA> &p_texels, int p_width, int p_height, int x, int y) {
	x = std::min(p_width - 1, std::max(0, x));
	y = std::min(p_height - 1, std::max(0, y));
	return p_texels[size_t(y) * p_width + x];
}

// Adds to the program fixture the textures these tests build from RGBA texels and a clear to a
// chosen value. The tests share one pattern: draw with a program, read the target back, and
// compare it with the same equation worked out on the CPU.
class GLEffectPixelsTest : public GLProgramTest {
protected:
	// Fills all four channels with one value, so that pixels a draw leaves alone can be recognised
	// afterwards. The clear colour and the framebuffer binding are then put back to zero, so
	// nothing drawn later inherits them.
	void clear(const Target &p_target, float p_value) {
		const GLFunctions &gl = GLLoader::gl;
		gl.BindFramebuffer(GL_FRAMEBUFFER, p_target.fbo);
		gl.ClearColor(p_value, p_value, p_value, p_value);
		gl.Clear(GL_COLOR_BUFFER_BIT);
		gl.ClearColor(0, 0, 0, 0);
		gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	}
	// Nearest filtering by default, so a read returns one texel unblended and the expectation can
	// index the source array. Tests whose taps fall between texels ask for GL_LINEAR and work the
	// blend out themselves.
	GLuint float_texture(const std::vector<RGBA> &p_texels, int p_width, int p_height, GLenum p_filter = GL_NEAREST) {
		const std::vector<float> data = to_floats(p_texels);
		return make_texture(GL_TEXTURE_2D, p_width, p_height, 1, GL_RGBA32F, GL_RGBA, GL_FLOAT, data.data(), p_filter);
	}
	// A texture of one colour in every mip level.
	GLuint uniform_mipmapped(const RGBA &p_color, int p_size) {
		const GLFunctions &gl = GLLoader::gl;
		// Averaging equal texels gives the same colour at every level, so the level, position and
		// filter a program reads with make no difference. That lets the glow expectations use one
		// constant and leave the sampling out.
		std::vector<RGBA> texels(size_t(p_size) * p_size, p_color);
		const GLuint id = float_texture(texels, p_size, p_size, GL_LINEAR_MIPMAP_LINEAR);
		gl.BindTexture(GL_TEXTURE_2D, id);
		// The trilinear filter above needs a complete mip chain; without these levels the texture
		// would be incomplete and sampling it would not give the colour.
		gl.GenerateMipmap(GL_TEXTURE_2D);
		gl.BindTexture(GL_TEXTURE_2D, 0);
		return id;
	}
};

// ---- tonemap ----

enum Curve {
	// Selects the CPU formula for a row. It has to agree with the row's conditional bits, which
	// select the same curve in the program; LINEAR goes with no tonemapper bit at all.
	LINEAR,
	REINHARD,
	FILMIC,
	ACES,
};

// Expected tonemapped value of one channel after exposure. LINEAR passes its input through,
// negatives and values past 1 included, while the other curves are clamped to 0..1 and reach 1 at
// c = white.
double tonemap_curve(Curve p_curve, double c, double white) {
	switch (p_curve) {
		case LINEAR:
			return c;
		case REINHARD:
			// Negatives go to zero first: at c = -1 the divisor c * white + white would be zero.
			c = std::max(c, 0.0);
			// At c = white both halves of the fraction are equal, so white lands on 1. With white
			// = 4, an input of 1 gives (4 + 1) / (4 + 4) = 0.625.
			return clamp01((white * c + c) / (c * white + white));
		case FILMIC: {
			const double A = 0.88, B = 0.6, C = 0.1, D = 0.2, E = 0.01, F = 0.3;
			// Subtracting E / F makes f(0) zero, since there the fraction is D * E / (D * F);
			// black therefore stays black. Dividing by f(white) below then puts white at 1.
			auto f = [&](double x) { return (x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F) - E / F; };
			return clamp01(f(c) / f(white));
		}
		case ACES: {
			// The factor 0.85 is an input scale folded into the constants: terms in x squared
			// carry it twice and terms in x once. f(x) is therefore the curve without the factor,
			// taken at 0.85 * x.
			const double A = 2.51 * 0.85 * 0.85, B = 0.03 * 0.85, C = 2.43 * 0.85 * 0.85, D = 0.59 * 0.85, E = 0.14;
			auto f = [&](double x) { return x * (A * x + B) / (x * (C * x + D) + E); };
			return clamp01(f(c) / f(white));
		}
	}
	return c;
}

enum GlowBlend {
	NO_GLOW,
	ADDITIVE,
	SCREEN,
	SOFTLIGHT,
	REPLACE,
};

// Blends one channel of glow, g, over the scene's c. Both have already been through the tone curve
// and the sRGB encoding. Additive and replace are not clamped here, and the float target keeps
// sums past 1.
double glow_blend(GlowBlend p_blend, double c, double g) {
	switch (p_blend) {
		case NO_GLOW:
			return c;
		case ADDITIVE:
			return c + g;
		case SCREEN:
			c = clamp01(c);
			// Screen brightens without passing 1 when both inputs are within 0..1: 0.5 over 0.5
			// gives 0.5 + 0.5 - 0.25 = 0.75. c is clamped above because the identity holds only in
			// that range.
			return std::max(c + g - c * g, 0.0);
		case SOFTLIGHT: {
			c = clamp01(c);
			// Glow is mapped to 0.5..1, so soft light can only brighten. For a glow of 0, s is 0.5
			// and the first branch returns c unchanged, because its factor 1 - 2 * s is zero.
			const double s = g * 0.5 + 0.5;
			if (s <= 0.5) {
				return c - (1 - 2 * s) * c * (1 - c);
			}
			// The polynomial for dark values and the square root for bright ones meet at c = 0.25,
			// where both multiply 2 * s - 1 by 0.25, so the switch leaves no step.
			if (c <= 0.25) {
				return c + (2 * s - 1) * (4 * c * (4 * c + 1) * (c - 1) + 7 * c);
			}
			return c + (2 * s - 1) * (std::sqrt(c) - c);
		}
		case REPLACE:
			return g;
	}
	return c;
}

// Draws a 4 x 1 HDR image with one set of conditionals per row and recomputes it on the CPU. The
// order matters and follows the steps below: auto exposure, exposure, curve, sRGB, glow, then
// brightness, contrast and saturation, and last the ramp.
TEST_F(GLEffectPixelsTest, TonemapCurvesGlowBlendsAndAdjustmentsGiveTheirEquationsValues) {
	typedef TonemapShaderGLES3 T;
	TonemapShaderGLES3 tonemap;
	tonemap.init();

	// HDR input: negatives, values past white, the sRGB knee.
	const std::vector<RGBA> source = { { 0.1, 0.5, 2.0, 1 }, { -0.5, 0.9, 1.0, 1 }, { 4.0, 8.0, 0.02, 1 }, { 0.0031, 1.0, 0.3, 1 } };
	const GLuint hdr = float_texture(source, 4, 1);
	const GLuint measure = make_texture(GL_TEXTURE_2D, 1, 1, 1, GL_R32F, GL_RED, GL_FLOAT, std::vector<float>{ 0.5f }.data());
	const RGBA glow_color = { 0.3, 0.05, 0.6, 1 };
	const GLuint glow = uniform_mipmapped(glow_color, 8);
	const std::vector<RGBA> ramp = { { 0.9, 0.1, 0.5, 1 }, { 0.7, 0.3, 0.25, 1 }, { 0.2, 0.6, 0.75, 1 }, { 0.05, 0.95, 1.0, 1 } };
	const GLuint ramp_texture = float_texture(ramp, 4, 1);
	const Target out = make_target(4, 1, GL_RGBA32F);
	// Made before binding: making a texture leaves unit 0 empty.
	bind_texture(0, GL_TEXTURE_2D, hdr);
	bind_texture(1, GL_TEXTURE_2D, measure);
	bind_texture(2, GL_TEXTURE_2D, glow);
	bind_texture(3, GL_TEXTURE_2D, ramp_texture);

	// The conditionals drive the program, the remaining fields drive the expectation. A row is
	// meaningful only when both describe the same steps, so a new bit needs its field set too.
	struct Row {
		const char *name;
		uint32_t conditionals;
		Curve curve;
		GlowBlend glow;
		double exposure, white;
		bool keep_linear, auto_exposure, bcs;
		bool ramp = false;
	};
	// The glow rows all take their glow from this one level. Since every level of the glow texture
	// holds the same colour, the choice of level does not enter the expected values.
	const uint32_t level2 = 1u << T::USE_GLOW_LEVEL2;
	const Row rows[] = {
		{ "linear", 0, LINEAR, NO_GLOW, 1.0, 1.0, false, false, false },
		{ "linear kept linear", 1u << T::KEEP_3D_LINEAR, LINEAR, NO_GLOW, 1.5, 1.0, true, false, false },
		{ "reinhard", 1u << T::USE_REINHARD_TONEMAPPER, REINHARD, NO_GLOW, 1.0, 4.0, false, false, false },
		{ "filmic", 1u << T::USE_FILMIC_TONEMAPPER, FILMIC, NO_GLOW, 0.8, 6.0, false, false, false },
		{ "aces", 1u << T::USE_ACES_TONEMAPPER, ACES, NO_GLOW, 1.2, 8.0, false, false, false },
		{ "aces, auto exposure", (1u << T::USE_ACES_TONEMAPPER) | (1u << T::USE_AUTO_EXPOSURE), ACES, NO_GLOW, 1.0, 8.0, false, true, false },
		{ "additive glow", level2, LINEAR, ADDITIVE, 1.0, 1.0, false, false, false },
		{ "screen glow", level2 | (1u << T::USE_GLOW_SCREEN) | (1u << T::USE_REINHARD_TONEMAPPER), REINHARD, SCREEN, 1.0, 4.0, false, false, false },
		{ "soft light glow", level2 | (1u << T::USE_GLOW_SOFTLIGHT) | (1u << T::USE_FILMIC_TONEMAPPER), FILMIC, SOFTLIGHT, 1.0, 6.0, false, false, false },
		{ "replacing glow", level2 | (1u << T::USE_GLOW_REPLACE), LINEAR, REPLACE, 1.0, 1.0, false, false, false },
		{ "brightness, contrast, saturation", 1u << T::USE_BCS, LINEAR, NO_GLOW, 1.0, 1.0, false, false, true },
		// The B-spline filter of a glow without detail gives the glow itself.
		{ "additive glow, bicubic", level2 | (1u << T::USE_GLOW_FILTER_BICUBIC), LINEAR, ADDITIVE, 1.0, 1.0, false, false, false },
		{ "ramp", 1u << T::USE_COLOR_CORRECTION, LINEAR, NO_GLOW, 1.0, 1.0, false, false, false, true },
	};
	// measured must equal the texel of the measure texture, 0.5. With a grey of 0.25 the auto
	// exposure row divides the scene by 0.5 / 0.25 = 2.
	const double glow_intensity = 0.8, grey = 0.25, measured = 0.5;
	const double bcs[3] = { 1.2, 0.8, 0.5 };
	for (const Row &row : rows) {
		set_conditionals(tonemap, row.conditionals, T::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(tonemap)) << row.name;
		tonemap.set_uniform(T::EXPOSURE, float(row.exposure));
		tonemap.set_uniform(T::WHITE, float(row.white));
		tonemap.set_uniform(T::AUTO_EXPOSURE_GREY, float(grey));
		tonemap.set_uniform(T::GLOW_INTENSITY, float(glow_intensity));
		tonemap.set_uniform(T::BCS, Vector3(bcs[0], bcs[1], bcs[2]));
		// The size has integer components and is set through GL by its location. It must match the
		// base level of the glow texture, 8 x 8, since the bicubic filter places its taps by it.
		GLLoader::gl.Uniform2i(tonemap.get_uniform_location(T::GLOW_TEXTURE_SIZE), 8, 8);
		draw_quad(out);
		expect_image(read_floats(out), 4, 1, [&](int x, int) {
			RGBA c = source[x];
			for (int i = 0; i < 3; i++) {
				double v = c[i];
				if (row.auto_exposure) {
					v /= measured / grey;
				}
				v = tonemap_curve(row.curve, v * row.exposure, row.white);
				// A row kept linear skips the clamp as well as the encoding: the source's -0.5 at
				// an exposure of 1.5 is expected back as -0.75, and its 2.0 as 3.0. The 32-bit
				// float target can hold both.
				if (!row.keep_linear) {
					v = linear_to_srgb(clamp01(v));
				}
				if (row.glow != NO_GLOW) {
					// Glow takes the same curve, clamp and encoding as the scene but is scaled by
					// its intensity, not by the exposure. In the additive row red glow is 0.3 *
					// 0.8 = 0.24 linear, about 0.527 encoded, before it is added.
					const double g = linear_to_srgb(clamp01(tonemap_curve(row.curve, glow_color[i] * glow_intensity, row.white)));
					v = glow_blend(row.glow, v, g);
				}
				c[i] = v;
			}
			if (row.bcs) {
				for (int i = 0; i < 3; i++) {
					// Brightness scales first, then contrast pulls towards 0.5. An encoded 0.5
					// becomes 0.6, then 0.5 + 0.1 * 0.8 = 0.58. Swapping the two would move the
					// pivot.
					c[i] = mix(0.5, c[i] * bcs[0], bcs[1]);
				}
				// The mean is taken after contrast, once all three channels are done, and
				// saturation then moves each channel towards it. Computing it inside the loop
				// would mix old and new channels.
				const double mean = (c.r + c.g + c.b) * 0.33333;
				for (int i = 0; i < 3; i++) {
					c[i] = mix(mean, c[i], bcs[2]);
				}
			}
			for (int i = 0; i < 3 && row.ramp; i++) {
				// Each channel looks up its own entry and takes that entry's same channel. The
				// four entries cover a quarter each; the minimum keeps a value of exactly 1 in the
				// last one. A red clamped to 0 reads entry 0 and becomes 0.9.
				c[i] = ramp[std::min(3, int(c[i] * 4))][i];
			}
			c.a = 1;
			return c;
		},
				row.name);
	}
	EXPECT_EQ(engine_reports(), 0u);
	tonemap.finalize();
}

// A 1:1 draw at a frame's size reads each pixel's own texel: a filtered
// read there weighs in a neighbour wherever the interpolated coordinate
// rounds off the centre, which strong neighbours make plain. Flipped, the
// rows come in reverse. Through sRGB the share shows as plain grey: black
// pixels beside highlights of 100 in a full frame stay black.
TEST_F(GLEffectPixelsTest, TonemapDrawnOneToOneReadsEachPixelsOwnTexel) {
	// Two checks of the 1:1 read. The first keeps the values linear in a float target and demands
	// exact equality, upright and flipped; the second goes through sRGB into 8 bits, where a small
	// linear share of a highlight turns into visible grey.
	typedef TonemapShaderGLES3 T;
	TonemapShaderGLES3 tonemap;
	tonemap.init();
	const int w = 960, h = 540;
	// Multiples of 4 up to 64: exact in half floats, far apart between neighbours.
	auto texel = [](int x, int y) { return float(4 * ((x * 7 + y * 13) % 17)); };
	std::vector<float> data(size_t(w) * h * 4, 1.0f);
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			for (int c = 0; c < 3; c++) {
				// Shifting each channel by one column makes the three differ: pixel (0, 0) holds
				// 0, 28 and 56. Alpha keeps the 1 the vector was filled with.
				data[(size_t(y) * w + x) * 4 + c] = texel(x + c, y);
			}
		}
	}
	// Linear filtering on purpose: under nearest filtering a coordinate slightly off the centre
	// would still give the right texel, and the test could not tell a direct texel read from a
	// filtered one.
	const GLuint hdr = make_texture(GL_TEXTURE_2D, w, h, 1, GL_RGBA16F, GL_RGBA, GL_FLOAT, data.data(), GL_LINEAR);
	const Target out = make_target(w, h, GL_RGBA32F);
	bind_texture(0, GL_TEXTURE_2D, hdr);
	for (bool flip : { false, true }) {
		// KEEP_3D_LINEAR takes the clamp and the encoding out, and an exposure of 1 leaves the
		// scale alone, so the source numbers should arrive unchanged. That is what makes the
		// tolerance of 0.0 below possible.
		set_conditionals(tonemap, (1u << T::READ_SOURCE_TEXEL) | (1u << T::KEEP_3D_LINEAR) | (flip ? 1u << T::V_FLIP : 0u), T::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(tonemap));
		tonemap.set_uniform(T::EXPOSURE, 1.0f);
		tonemap.set_uniform(T::WHITE, 1.0f);
		draw_quad(out);
		expect_image(read_floats(out), w, h, [&](int x, int y) {
			const int sy = flip ? h - 1 - y : y;
			return RGBA{ texel(x, sy), texel(x + 1, sy), texel(x + 2, sy), 1 };
		},
				flip ? "flipped" : "upright", 0.0);
	}
	const int fw = 1920, fh = 1080;
	std::vector<float> checker(size_t(fw) * fh * 4, 1.0f);
	for (int y = 0; y < fh; y++) {
		for (int x = 0; x < fw; x++) {
			for (int c = 0; c < 3; c++) {
				// Neighbours in a row or column are always of the other kind, so any horizontal or
				// vertical bleed reaches a black pixel. One ten-thousandth of 100 is 0.01 linear,
				// which encodes to about 0.1, or 25 of 255.
				checker[(size_t(y) * fw + x) * 4 + c] = (x + y) & 1 ? 100.0f : 0.0f;
			}
		}
	}
	const GLuint highlights = make_texture(GL_TEXTURE_2D, fw, fh, 1, GL_RGBA16F, GL_RGBA, GL_FLOAT, checker.data(), GL_LINEAR);
	const Target frame = make_target(fw, fh, GL_RGBA8);
	bind_texture(0, GL_TEXTURE_2D, highlights);
	// Without KEEP_3D_LINEAR the result is clamped and encoded: 100 becomes 255 and an untouched 0
	// stays 0, so only these two values are right.
	set_conditionals(tonemap, 1u << T::READ_SOURCE_TEXEL, T::CONDITIONAL_MAX);
	ASSERT_TRUE(bind_usable(tonemap));
	tonemap.set_uniform(T::EXPOSURE, 1.0f);
	tonemap.set_uniform(T::WHITE, 1.0f);
	draw_quad(frame);
	const std::vector<Pixel> px = read_pixels(frame);
	size_t wrong = 0;
	int brightest_black = 0;
	for (int y = 0; y < fh; y++) {
		for (int x = 0; x < fw; x++) {
			const Pixel &p = px[size_t(y) * fw + x];
			const int want = (x + y) & 1 ? 255 : 0;
			// The comparisons join into one truth value, so a pixel counts once however many of
			// its channels are off. Counting rather than expecting per pixel keeps a failure over
			// two million pixels to one message.
			wrong += p.r != want || p.g != want || p.b != want;
			// Kept for the failure message: the highest red found where black was wanted shows how
			// much of a highlight leaked in.
			brightest_black = want ? brightest_black : std::max(brightest_black, p.r);
		}
	}
	EXPECT_EQ(wrong, 0u) << "black pixels up to " << brightest_black << " of 255";
	EXPECT_EQ(engine_reports(), 0u);
	tonemap.finalize();
}

// ---- copy ----

TEST_F(GLEffectPixelsTest, CopyConditionalsGiveTheirEquationsValues) {
	// Runs each copy conditional over the same 4 x 4 source, with the expectation written as a
	// function of the output pixel. Float targets and nearest reads mean the comparison is of the
	// equation, not of filtering or 8-bit rounding.
	typedef CopyShaderGLES3 C;
	CopyShaderGLES3 copy;
	copy.init();
	const std::vector<RGBA> src = small_source();
	const GLuint source = float_texture(src, 4, 4);
	// Luma in red, chroma in red and green of a second texture.
	std::vector<RGBA> chroma(16);
	for (int i = 0; i < 16; i++) {
		// Both chroma channels stay near their neutral 0.5: red runs from 0.4 to 0.6, green from
		// 0.42 to 0.5. The steps of 5 and 3 keep the two from repeating together.
		chroma[i] = { 0.5 + 0.05 * (i % 5) - 0.1, 0.5 - 0.04 * (i % 3), 0, 1 };
	}
	chroma[5] = { 0.5, 0.5, 0, 1 }; // no chroma: grey
	const GLuint cbcr = float_texture(chroma, 4, 4);
	// A ramp of four entries per channel.
	std::vector<RGBA> ramp = { { 0.9, 0.1, 0.5, 1 }, { 0.7, 0.3, 0.25, 1 }, { 0.2, 0.6, 0.75, 1 }, { 0.05, 0.95, 1.0, 1 } };
	const GLuint ramp_texture = float_texture(ramp, 4, 1);
	// Two slices or layers: the second is the source scaled by 0.5.
	std::vector<RGBA> slices = src;
	// Walks src, not slices, because appending to the vector being walked could move its storage.
	// The second slice starts at element 16, which the 3D and array rows index directly.
	for (const RGBA &t : src) {
		slices.push_back({ t.r * 0.5, t.g * 0.5, t.b * 0.5, t.a });
	}
	const std::vector<float> slice_data = to_floats(slices);
	const GLuint volume = make_texture(GL_TEXTURE_3D, 4, 4, 2, GL_RGBA32F, GL_RGBA, GL_FLOAT, slice_data.data());
	const GLuint array = make_texture(GL_TEXTURE_2D_ARRAY, 4, 4, 2, GL_RGBA32F, GL_RGBA, GL_FLOAT, slice_data.data());
	const Target out = make_target(4, 4, GL_RGBA32F);
	const double bcs[3] = { 1.2, 0.8, 0.5 };
	auto at = [&](int x, int y) { return src[size_t(y) * 4 + x]; };

	// The expectations hold the local arrays by reference, so the rows must not outlive them. In
	// the section rows (-1, -1, -1, -1) means the draw should not have touched the pixel.
	struct Row {
		const char *name;
		uint32_t conditionals;
		std::function<RGBA(int, int)> expected;
	};
	// The section (0.5, 0.5, 0.5, 0.5) is the half-size quarter from the middle to the top right,
	// so pixels with x and y of 2 or more are drawn. Flipped, its two rows trade places: y = 2
	// reads row 3 and y = 3 reads row 2, hence 5 - y.
	const Row rows[] = {
		{ "plain", 0, at },
		{ "flipped", 1u << C::V_FLIP, [&](int x, int y) { return at(x, 3 - y); } },
		{ "section", 1u << C::USE_COPY_SECTION, [&](int x, int y) { return x >= 2 && y >= 2 ? at(x, y) : RGBA{ -1, -1, -1, -1 }; } },
		{ "flipped section", (1u << C::USE_COPY_SECTION) | (1u << C::V_FLIP), [&](int x, int y) { return x >= 2 && y >= 2 ? at(x, 5 - y) : RGBA{ -1, -1, -1, -1 }; } },
		{ "linear to sRGB", 1u << C::LINEAR_TO_SRGB, [&](int x, int y) { RGBA c = at(x, y); for (int i = 0; i < 3; i++) { c[i] = linear_to_srgb(c[i]); } return c; } },
		{ "sRGB to linear", 1u << C::SRGB_TO_LINEAR, [&](int x, int y) { RGBA c = at(x, y); for (int i = 0; i < 3; i++) { c[i] = srgb_to_linear(c[i]); } return c; } },
		{ "luma and chroma", (1u << C::SEP_CBCR_TEXTURE) | (1u << C::YCBCR_TO_SRGB), [&](int x, int y) {
			 // Chroma is stored around 0.5 and centred here. Texel 0 has 0.4 and 0.5, so cb is
			 // -0.1 and cr is 0: red stays at the luma, green rises by 0.0187 and blue falls by
			 // 0.1856.
			 const double Y = at(x, y).r, cb = chroma[size_t(y) * 4 + x].r - 0.5, cr = chroma[size_t(y) * 4 + x].g - 0.5;
			 return RGBA{ Y + 1.57481 * cr, Y - 0.18732 * cb - 0.46813 * cr, Y + 1.85560 * cb, 1 };
		 } },
		{ "brightness, contrast, saturation", 1u << C::USE_BCS, [&](int x, int y) {
			 RGBA c = at(x, y);
			 // Same steps as in the tonemap test, but on the stored values directly: the copy row
			 // sets no sRGB conditional, so no encoding comes in between.
			 for (int i = 0; i < 3; i++) {
				 c[i] = mix(0.5, c[i] * bcs[0], bcs[1]);
			 }
			 const double mean = (c.r + c.g + c.b) * 0.33333;
			 for (int i = 0; i < 3; i++) {
				 c[i] = mix(mean, c[i], bcs[2]);
			 }
			 return c;
		 } },
		{ "ramp", 1u << C::USE_COLOR_CORRECTION, [&](int x, int y) { RGBA c = at(x, y); for (int i = 0; i < 3; i++) { c[i] = ramp[std::min(3, int(c[i] * 4))][i]; } return c; } },
		{ "multiplier, opaque", (1u << C::USE_MULTIPLIER) | (1u << C::DISABLE_ALPHA), [&](int x, int y) { RGBA c = at(x, y); c.r *= 2.5; c.g *= 2.5; c.b *= 2.5; c.a = 1; return c; } },
		{ "horizontal Gaussian", 1u << C::GAUSSIAN_HORIZONTAL, [&](int x, int y) {
			 // The centre weight plus twice the others is 1, so the blur neither brightens nor
			 // darkens. At column 0 the two left taps repeat the border, which gives that texel
			 // 0.38774 + 0.24477 + 0.06136 = 0.69387 of the sum.
			 const double w[3] = { 0.38774, 0.24477, 0.06136 };
			 RGBA c;
			 for (int k = -2; k <= 2; k++) {
				 const RGBA t = texel_clamped(src, 4, 4, x + k, y);
				 for (int i = 0; i < 4; i++) {
					 c[i] += w[std::abs(k)] * t[i];
				 }
			 }
			 return c;
		 } },
		{ "gradient", 1u << C::DEBUG_GRADIENT, [&](int x, int y) { return RGBA{ (x + 0.5) / 4, (y + 0.5) / 4, 0, at(x, y).a }; } },
		{ "3D slice", 1u << C::USE_TEXTURE3D, [&](int x, int y) { return slices[16 + size_t(y) * 4 + x]; } },
		{ "array layer", 1u << C::USE_TEXTURE2DARRAY, [&](int x, int y) { return slices[16 + size_t(y) * 4 + x]; } },
	};
	for (const Row &row : rows) {
		set_conditionals(copy, row.conditionals, C::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(copy)) << row.name;
		// One texture unit keeps a separate binding for each target, so the 2D, 3D and array
		// textures can sit on unit 0 together. The sampler type the conditionals select decides
		// which is read.
		bind_texture(0, GL_TEXTURE_2D, source);
		bind_texture(0, GL_TEXTURE_3D, volume);
		bind_texture(0, GL_TEXTURE_2D_ARRAY, array);
		// Unit 1 serves two purposes: the chroma plane for the separate CbCr row and the colour
		// ramp for the correction row. The other rows get the ramp there as well.
		bind_texture(1, GL_TEXTURE_2D, row.conditionals & (1u << C::SEP_CBCR_TEXTURE) ? cbcr : ramp_texture);
		copy.set_uniform(C::COPY_SECTION, Color(0.5, 0.5, 0.5, 0.5));
		// A 3D texture takes a normalised depth, and 0.75 is the centre of the second of two
		// slices. An array takes the layer's number, so the same second image is 1.0.
		copy.set_uniform(C::LAYER, float(row.conditionals & (1u << C::USE_TEXTURE3D) ? 0.75 : 1.0));
		copy.set_uniform(C::MULTIPLIER, 2.5f);
		copy.set_uniform(C::PIXEL_SIZE, Vector2(0.25, 0.25));
		copy.set_uniform(C::BCS, Vector3(bcs[0], bcs[1], bcs[2]));
		// Cleared for each row to a value that no expectation produces by drawing. Otherwise the
		// pixels outside a section would still hold the row before, and could hide a draw that
		// covers too much.
		clear(out, -1);
		draw_quad(out);
		expect_image(read_floats(out), 4, 4, row.expected, row.name);
	}
	EXPECT_EQ(engine_reports(), 0u);
	copy.finalize();
}

// Equirectangular lookup of a direction, as texel indices; false too near
// a texel's edge to tell.
bool panorama_texel(const double p_n[3], int p_w, int p_h, int &r_x, int &r_y) {
	// The angle is measured from +z towards +x and brought into 0..2 pi, so the image starts at
	// +z. Rows go by the angle from +y, which puts straight up in row 0 and straight down in the
	// last one.
	double s = std::atan2(p_n[0], p_n[2]);
	if (s < 0) {
		s += 2 * M_PI;
	}
	// Rounding in the normalisation can leave y just past 1, where acos gives NaN, so y is clamped
	// first.
	const double tx = s / (2 * M_PI) * p_w, ty = std::acos(std::max(-1.0, std::min(1.0, p_n[1]))) / M_PI * p_h;
	// Expected and drawn coordinates differ by float rounding, so within a thousandth of a texel
	// of an edge either neighbour may be right. Direction +x in a 16 x 8 image gives tx = 4 and ty
	// = 4 and is turned away.
	if (std::fabs(tx - std::round(tx)) < 1e-3 || std::fabs(ty - std::round(ty)) < 1e-3) {
		return false;
	}
	r_x = std::min(p_w - 1, int(tx));
	r_y = std::min(p_h - 1, int(ty));
	return true;
}

// Covers the copy modes that look up by direction, matrix or mip level. The direction rows draw a
// quad with view rays of its own into a 12 x 12 target; the others use the fixture's quad and a 4
// x 4 one.
TEST_F(GLEffectPixelsTest, CopySkyDirectionsTransformsAndLevelsGiveTheirSamples) {
	const GLFunctions &gl = GLLoader::gl;
	typedef CopyShaderGLES3 C;
	CopyShaderGLES3 copy;
	copy.init();
	// A quad whose fourth input is the view ray (x, y, -1) of each corner,
	// as the sky is drawn.
	static const float RAYS[24] = { -1, -1, 0, -1, -1, -1, 1, -1, 0, 1, -1, -1, 1, 1, 0, 1, 1, -1, -1, 1, 0, -1, 1, -1 };
	GLuint vao = 0, vbo = 0;
	gl.GenVertexArrays(1, &vao);
	gl.BindVertexArray(vao);
	gl.GenBuffers(1, &vbo);
	gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(RAYS), RAYS, GL_STATIC_DRAW);
	gl.EnableVertexAttribArray(0);
	// A vertex is six floats, 24 bytes: the position at offset 0 and the ray at 12. Each attribute
	// remembers the buffer bound when its pointer is set, so the buffer can be unbound afterwards
	// while the vertex array still draws from it.
	gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
	gl.EnableVertexAttribArray(4);
	gl.VertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, 24, (const void *)12);
	gl.BindVertexArray(0);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);

	const int pw = 16, ph = 8;
	std::vector<RGBA> pano(size_t(pw) * ph);
	for (int i = 0; i < pw * ph; i++) {
		// Red gives the column and green the row, so a wrong colour tells which texel was read.
		// Blue alternates between neighbouring columns by 0.5.
		pano[i] = { (i % pw) / 16.0, (i / pw) / 8.0, 0.25 + 0.5 * (i % 2), 1 };
	}
	const GLuint panorama = float_texture(pano, pw, ph);
	const RGBA face_colors[6] = { { 0.9, 0.1, 0.1, 1 }, { 0.1, 0.9, 0.1, 1 }, { 0.1, 0.1, 0.9, 1 }, { 0.9, 0.9, 0.1, 1 }, { 0.1, 0.9, 0.9, 1 }, { 0.9, 0.1, 0.9, 1 } };
	std::vector<float> faces;
	for (const RGBA &c : face_colors) {
		for (int i = 0; i < 4; i++) {
			faces.insert(faces.end(), { float(c.r), float(c.g), float(c.b), 1.0f });
		}
	}
	const GLuint cube = make_texture(GL_TEXTURE_CUBE_MAP, 2, 2, 1, GL_RGBA32F, GL_RGBA, GL_FLOAT, faces.data());
	const std::vector<RGBA> src = small_source();
	const GLuint source = float_texture(src, 4, 4);
	const GLuint mipmapped = float_texture(src, 4, 4);
	gl.BindTexture(GL_TEXTURE_2D, mipmapped);
	// Nearest within and between levels, so a read of level 1 returns one of its four texels
	// unblended. Levels 0, 1 and 2 of a 4 x 4 image are 4, 2 and 1 wide, which makes level 2 the
	// last.
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 2);
	gl.GenerateMipmap(GL_TEXTURE_2D);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	const int size = 12;
	const Target sky = make_target(size, size, GL_RGBA32F);
	const Target small = make_target(4, 4, GL_RGBA32F);
	const double NONE = std::nan("");
	// The asymmetric projection's terms: centre offsets and scales.
	const double asym[4] = { 0.2, 1.5, -0.1, 0.9 };

	struct Row {
		const char *name;
		uint32_t conditionals;
		bool rays;
		std::function<RGBA(int, int)> expected;
	};
	// Rebuilds the interpolated ray of a pixel's centre: x and y run linearly between the corners
	// and z is -1 at all of them. Pixel 0 has x = 0.5 / 12 * 2 - 1 = -0.917. It is normalised
	// after interpolation, not at the corners.
	auto ray = [&](int px, int py, double r_n[3]) {
		r_n[0] = (px + 0.5) / size * 2 - 1;
		r_n[1] = (py + 0.5) / size * 2 - 1;
		r_n[2] = -1;
		const double len = std::sqrt(r_n[0] * r_n[0] + r_n[1] * r_n[1] + 1);
		for (int c = 0; c < 3; c++) {
			r_n[c] /= len;
		}
	};
	auto pano_at = [&](const double n[3]) {
		int tx, ty;
		if (!panorama_texel(n, pw, ph, tx, ty)) {
			return RGBA{ NONE, NONE, NONE, NONE };
		}
		return pano[size_t(ty) * pw + tx];
	};
	const Row rows[] = {
		{ "panorama", 1u << C::USE_PANORAMA, true, [&](int px, int py) { double n[3]; ray(px, py, n); return pano_at(n); } },
		{ "asymmetric panorama", 1u << C::USE_ASYM_PANO, true, [&](int px, int py) {
			 // The direction comes from the screen position, not from the ray input: x is shifted
			 // by 0.2 and divided by 1.5, y shifted by -0.1 and divided by 0.9. The four terms
			 // reach the program in this order as the components of a Color.
			 const double x = (px + 0.5) / size * 2 - 1, y = (py + 0.5) / size * 2 - 1;
			 double n[3] = { (x + asym[0]) / asym[1], (y + asym[2]) / asym[3], 1 }; // z turned over
			 const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
			 for (double &c : n) {
				 c /= len;
			 }
			 return pano_at(n);
		 } },
		{ "cube map", 1u << C::USE_CUBEMAP, true, [&](int px, int py) {
			 double n[3];
			 ray(px, py, n);
			 // The component of largest size picks the face, its sign the half: index 2 * axis,
			 // plus 1 when negative. These rays have z = -1 while x and y stay within 0.917, so
			 // all pixels land on index 5, the -Z face.
			 int axis = 0;
			 for (int a = 1; a < 3; a++) {
				 if (std::fabs(n[a]) > std::fabs(n[axis])) {
					 axis = a;
				 }
			 }
			 return face_colors[axis * 2 + (n[axis] < 0 ? 1 : 0)];
		 } },
		{ "display transform", 1u << C::USE_DISPLAY_TRANSFORM, false, [&](int x, int y) { return src[size_t(x) * 4 + y]; } },
		{ "level 1", 1u << C::USE_LOD, false, [&](int x, int y) {
			 // Level 1 is 2 x 2, each texel the mean of a 2 x 2 block of the source, so in the 4 x
			 // 4 output it fills a block of four pixels. Pixels (2, 0) and (3, 1) both expect the
			 // mean of columns 2 and 3, rows 0 and 1.
			 RGBA c;
			 for (int j = 0; j < 2; j++) {
				 for (int i = 0; i < 2; i++) {
					 const RGBA t = src[size_t((y / 2) * 2 + j) * 4 + (x / 2) * 2 + i];
					 for (int ch = 0; ch < 4; ch++) {
						 c[ch] += t[ch] * 0.25;
					 }
				 }
			 }
			 return c;
		 } },
	};
	// Swaps u and v: basis columns (0, 1, 0) and (1, 0, 0).
	const Transform swap_uv(Basis(Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)), Vector3());
	for (const Row &row : rows) {
		set_conditionals(copy, row.conditionals, C::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(copy)) << row.name;
		copy.set_uniform(C::SKY_TRANSFORM, Transform());
		copy.set_uniform(C::PANO_TRANSFORM, Transform());
		copy.set_uniform(C::ASYM_PROJ, Color(asym[0], asym[1], asym[2], asym[3]));
		copy.set_uniform(C::DISPLAY_TRANSFORM, swap_uv);
		copy.set_uniform(C::MIP_LEVEL, 1.0f);
		bind_texture(0, GL_TEXTURE_CUBE_MAP, cube);
		// The level row needs the copy with mip levels, the direction rows the panorama, and the
		// display transform the plain source. The cube map on the same unit is a separate binding
		// and is left in place for its row.
		bind_texture(0, GL_TEXTURE_2D, row.conditionals & (1u << C::USE_LOD) ? mipmapped : (row.rays ? panorama : source));
		if (row.rays) {
			// This quad goes around draw_quad, so the framebuffer and viewport are set here; a
			// viewport left at another target's size would shift where the rays fall.
			gl.BindFramebuffer(GL_FRAMEBUFFER, sky.fbo);
			gl.Viewport(0, 0, size, size);
			gl.BindVertexArray(vao);
			gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
			gl.BindVertexArray(0);
			expect_image(read_floats(sky), size, size, row.expected, row.name, 1e-3);
		} else {
			draw_quad(small);
			expect_image(read_floats(small), 4, 4, row.expected, row.name);
		}
	}
	gl.DeleteVertexArrays(1, &vao);
	gl.DeleteBuffers(1, &vbo);
	EXPECT_EQ(engine_reports(), 0u);
	copy.finalize();
}

// ---- blur ----

TEST_F(GLEffectPixelsTest, BlurPassesGiveTheirWeightedSums) {
	// Checks each blur mode against a sum over the source arrays. The horizontal passes read an
	// image twice as wide as the target, because they halve while they blur; the others read the 4
	// x 4 source directly.
	typedef EffectBlurShaderGLES3 B;
	EffectBlurShaderGLES3 blur;
	blur.init();
	const std::vector<RGBA> src = small_source();
	// Twice as wide, for the horizontal passes that halve as they blur.
	std::vector<RGBA> wide(32);
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 8; x++) {
			const RGBA s = src[size_t(y) * 4 + x / 2];
			// Each source texel becomes a pair whose red is scaled by 0.5 and 1.5, so the pair's
			// mean is the source again, and whose blue is uneven in the other direction. A tap
			// that reads only one half of a pair gives a plainly wrong value.
			wide[size_t(y) * 8 + x] = { s.r * (x % 2 ? 1.5 : 0.5), s.g, s.b * (x % 2 ? 0.25 : 1.0), s.a };
		}
	}
	std::vector<RGBA> visibility(16);
	for (int i = 0; i < 16; i++) {
		visibility[i] = { (i % 5) / 4.0, 0, 0, 1 };
	}
	const GLuint source = float_texture(src, 4, 4);
	const GLuint wide_source = float_texture(wide, 8, 4, GL_LINEAR);
	const GLuint ssao = float_texture(visibility, 4, 4);
	// Scene depth: everything at one view distance, as window depth.
	const double z_near = 0.1, z_far = 100.0;
	auto depth_at = [&](double p_z) {
		// The inverse of the perspective depth equation: z_near maps to -1 and z_far to 1, and the
		// next line moves that to the 0..1 of window depth.
		const double ndc = (z_far + z_near - 2 * z_near * z_far / p_z) / (z_far - z_near);
		return make_texture(GL_TEXTURE_2D, 4, 4, 1, GL_R32F, GL_RED, GL_FLOAT, std::vector<float>(16, float((ndc + 1) / 2)).data());
	};
	// Against a far focus of 5 to 10, distance 2 is sharp and 50 fully blurred. Against a near
	// focus of 5 down to 2, distance 1 is fully blurred and 50 sharp. Keeping clear of the
	// transitions leaves their ramp out of the expectation.
	const GLuint at_2 = depth_at(2.0), at_50 = depth_at(50.0), at_1 = depth_at(1.0);
	const GLuint original = float_texture(std::vector<RGBA>(16, RGBA{ 0.9, 0.8, 0.7, 0.6 }), 4, 4);
	const Target out = make_target(4, 4, GL_RGBA32F);
	const RGBA ssao_color = { 0.2, 0.4, 0.6, 1 };
	const double glow_strength = 1.5, exposure = 2.0, threshold = 0.5, hdr_scale = 1.0, bloom = 0.1, cap = 3.0;

	auto vertical = [&](const double *p_weights, int p_taps, int x, int y) {
		RGBA c;
		for (int k = -p_taps; k <= p_taps; k++) {
			const RGBA t = texel_clamped(src, 4, 4, x, y + k);
			for (int i = 0; i < 4; i++) {
				c[i] += p_weights[std::abs(k)] * t[i];
			}
		}
		return c;
	};
	// Each horizontal tap falls between two source texels and reads both halves.
	auto horizontal = [&](const double *p_weights, int x, int y) {
		RGBA c;
		for (int k = -3; k <= 3; k++) {
			// Output pixel x covers wide texels 2x and 2x + 1, and its centre is their shared
			// edge. Tap k therefore lies between texels 2x + k and 2x + k + 1, where linear
			// filtering gives the mean of the two.
			const RGBA a = texel_clamped(wide, 8, 4, 2 * x + k, y), b = texel_clamped(wide, 8, 4, 2 * x + k + 1, y);
			for (int i = 0; i < 4; i++) {
				c[i] += p_weights[std::abs(k)] * 0.5 * (a[i] + b[i]);
			}
		}
		return c;
	};
	// Half kernels indexed by distance from the centre. The centre weight plus twice the rest
	// comes to 1 in all four sets, to about six digits, so a flat image keeps its brightness
	// through the passes.
	const double mip_h[4] = { 0.214607, 0.189879, 0.131514, 0.071303 };
	const double mip_v[3] = { 0.38774, 0.24477, 0.06136 };
	const double glow_h[4] = { 0.174938, 0.165569, 0.140367, 0.106595 };
	const double glow_v[3] = { 0.288713, 0.233062, 0.122581 };
	// First glow level: scale by strength and exposure, 1.5 * 2 = 3, then keep a share that grows
	// with the brightest channel. A brightest channel of 1.0 after scaling lies halfway from 0.5
	// to 1.5 and keeps half. Alpha is scaled along with the colours.
	auto bright_pass = [&](RGBA c) {
		for (int i = 0; i < 4; i++) {
			c[i] *= glow_strength * exposure;
		}
		// The bloom value is the floor of the share, so dark pixels still pass a tenth of their
		// light. The cap of 3.0 is applied after the share, per channel.
		const double feedback = std::max(smoothstep(threshold, threshold + hdr_scale, std::max(c.r, std::max(c.g, c.b))), bloom);
		for (int i = 0; i < 4; i++) {
			c[i] = std::min(c[i] * feedback, cap);
		}
		return c;
	};

	// Depth of field along x, one texel per tap, over a focus from 5 to 10
	// (far) or from 5 down to 2 (near).
	const double low[5] = { 0.153388, 0.221461, 0.250301, 0.221461, 0.153388 };
	const double medium[11] = { 0.055037, 0.072806, 0.090506, 0.105726, 0.116061, 0.119726, 0.116061, 0.105726, 0.090506, 0.072806, 0.055037 };
	// Full kernels, running from -p_from to p_from, so p_from must be half the kernel's length
	// rounded down: 2 for low, 5 for medium. The far blur divides by the weights it gathered; the
	// near blur takes the sum as it is.
	auto kernel_sum = [&](const double *p_kernel, int p_from, int x, int y, bool p_normalise) {
		RGBA c;
		double k = 0;
		for (int i = 0; i <= 2 * p_from; i++) {
			const RGBA t = texel_clamped(src, 4, 4, x + i - p_from, y);
			for (int ch = 0; ch < 4; ch++) {
				c[ch] += p_kernel[i] * t[ch];
			}
			k += p_kernel[i];
		}
		for (int ch = 0; ch < 4 && p_normalise; ch++) {
			c[ch] /= k;
		}
		return c;
	};
	// The quality bit and the kernel used in the rows belong together: low goes with the 5-tap
	// kernel, medium with the 11-tap one. Changing one without the other compares different blurs.
	const uint32_t far = (1u << B::DOF_FAR_BLUR) | (1u << B::DOF_QUALITY_LOW);
	const uint32_t near = (1u << B::DOF_NEAR_BLUR) | (1u << B::DOF_QUALITY_MEDIUM);

	struct Row {
		const char *name;
		uint32_t conditionals;
		GLuint texture;
		std::function<RGBA(int, int)> expected;
		GLuint second; // unit 1: occlusion or depth
		double begin, end;
	};
	const Row rows[] = {
		{ "mip chain, horizontal", 1u << B::GAUSSIAN_HORIZONTAL, wide_source, [&](int x, int y) { return horizontal(mip_h, x, y); }, ssao, 0, 0 },
		{ "mip chain, vertical", 1u << B::GAUSSIAN_VERTICAL, source, [&](int x, int y) { return vertical(mip_v, 2, x, y); }, ssao, 0, 0 },
		{ "glow, horizontal", 1u << B::GLOW_GAUSSIAN_HORIZONTAL, wide_source, [&](int x, int y) { RGBA c = horizontal(glow_h, x, y); for (int i = 0; i < 4; i++) { c[i] *= glow_strength; } return c; }, ssao, 0, 0 },
		{ "glow, vertical, first level", (1u << B::GLOW_GAUSSIAN_VERTICAL) | (1u << B::GLOW_FIRST_PASS), source, [&](int x, int y) { return bright_pass(vertical(glow_v, 2, x, y)); }, ssao, 0, 0 },
		{ "far blur, in focus", far, source, [&](int x, int y) { return src[size_t(y) * 4 + x]; }, at_2, 5, 10 },
		{ "far blur, beyond the focus", far, source, [&](int x, int y) { return kernel_sum(low, 2, x, y, true); }, at_50, 5, 10 },
		{ "near blur, nothing near", near, source, [&](int x, int y) { return kernel_sum(medium, 5, x, y, false); }, at_50, 5, 2 },
		{ "near blur, first tap, all near", near | (1u << B::DOF_NEAR_FIRST_TAP), source, [&](int x, int y) { RGBA c = kernel_sum(medium, 5, x, y, false); c.a = 1; return c; }, at_1, 5, 2 },
		{ "near blur merged, nothing near", near | (1u << B::DOF_NEAR_BLUR_MERGE), source, [&](int x, int y) {
			 // The blurred alpha says how much of the near blur covers a pixel: at 0 the original
			 // on unit 2 stays, at 1 the blur replaces it. The four literals are that original's
			 // colour.
			 const RGBA sum = kernel_sum(medium, 5, x, y, false);
			 RGBA c;
			 for (int ch = 0; ch < 4; ch++) {
				 c[ch] = mix(ch == 0 ? 0.9 : ch == 1 ? 0.8 : ch == 2 ? 0.7 : 0.6, sum[ch], sum.a);
			 }
			 return c;
		 },
				at_50, 5, 2 },
		{ "copy", 1u << B::SIMPLE_COPY, source, [&](int x, int y) { return src[size_t(y) * 4 + x]; }, ssao, 0, 0 },
		{ "ambient occlusion merge", 1u << B::SSAO_MERGE, source, [&](int x, int y) {
			 RGBA c = src[size_t(y) * 4 + x];
			 const double v = visibility[size_t(y) * 4 + x].r;
			 for (int i = 0; i < 3; i++) {
				 // Occlusion tints towards the SSAO colour, and the source's alpha says how
				 // strongly. In texel 0 visibility is 0 and alpha 0.4, so red 0.12 becomes 0.12 *
				 // (1 - 0.8 * 0.4) = 0.0816. Full visibility changes nothing.
				 c[i] = mix(c[i], c[i] * mix(ssao_color[i], 1.0, v), c.a);
			 }
			 c.a = 1;
			 return c;
		 },
				ssao, 0, 0 },
	};
	for (const Row &row : rows) {
		set_conditionals(blur, row.conditionals, B::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(blur)) << row.name;
		bind_texture(0, GL_TEXTURE_2D, row.texture);
		bind_texture(1, GL_TEXTURE_2D, row.second);
		bind_texture(2, GL_TEXTURE_2D, original);
		blur.set_uniform(B::DOF_BEGIN, float(row.begin));
		blur.set_uniform(B::DOF_END, float(row.end));
		// One texel of a 4-wide image per tap along x. With a radius of 1 each tap hits a texel
		// centre, which is why kernel_sum can step in whole texels.
		blur.set_uniform(B::DOF_DIR, Vector2(0.25, 0));
		blur.set_uniform(B::DOF_RADIUS, 1.0f);
		blur.set_uniform(B::CAMERA_Z_NEAR, float(z_near));
		blur.set_uniform(B::CAMERA_Z_FAR, float(z_far));
		blur.set_uniform(B::LOD, 0.0f);
		blur.set_uniform(B::PIXEL_SIZE, Vector2(0.25, 0.25));
		blur.set_uniform(B::SSAO_COLOR, Color(ssao_color.r, ssao_color.g, ssao_color.b, ssao_color.a));
		blur.set_uniform(B::GLOW_STRENGTH, float(glow_strength));
		blur.set_uniform(B::EXPOSURE, float(exposure));
		blur.set_uniform(B::GLOW_HDR_THRESHOLD, float(threshold));
		blur.set_uniform(B::GLOW_HDR_SCALE, float(hdr_scale));
		blur.set_uniform(B::GLOW_BLOOM, float(bloom));
		blur.set_uniform(B::LUMINANCE_CAP, float(cap));
		draw_quad(out);
		expect_image(read_floats(out), 4, 4, row.expected, row.name);
	}
	EXPECT_EQ(engine_reports(), 0u);
	blur.finalize();
}

// ---- resolve ----

TEST_F(GLEffectPixelsTest, ResolveMergesReflectionsByTheirAlphaScaledByMetallic) {
	// Specular alone is copied with an alpha of 1. With reflections, the reflected colour is
	// scaled by the specular image's alpha and blended in by its own alpha.
	typedef ResolveShaderGLES3 R;
	ResolveShaderGLES3 resolve;
	resolve.init();
	const std::vector<RGBA> specular = small_source(); // alpha: metallic
	std::vector<RGBA> reflection(16);
	for (int i = 0; i < 16; i++) {
		reflection[i] = { 0.3 + 0.04 * i, 0.9 - 0.05 * i, 0.5, (i % 5) / 4.0 };
	}
	const GLuint specular_texture = float_texture(specular, 4, 4);
	const GLuint reflection_texture = float_texture(reflection, 4, 4, GL_LINEAR);
	const Target out = make_target(4, 4, GL_RGBA32F);
	bind_texture(0, GL_TEXTURE_2D, specular_texture);
	bind_texture(1, GL_TEXTURE_2D, reflection_texture);
	for (bool ssr : { false, true }) {
		set_conditionals(resolve, ssr ? 1u << R::USE_SSR : 0, R::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(resolve));
		draw_quad(out);
		expect_image(read_floats(out), 4, 4, [&](int x, int y) {
			const RGBA s = specular[size_t(y) * 4 + x], r = reflection[size_t(y) * 4 + x];
			RGBA c = s;
			for (int i = 0; i < 3 && ssr; i++) {
				// In texel 0 the reflection's alpha is 0 and the specular colour stays. In texel 4
				// it is 1 and the metallic value 0.4, so red is 0.46 * 0.4 = 0.184, with nothing
				// of the specular left.
				c[i] = mix(s[i], r[i] * s.a, r.a);
			}
			c.a = 1;
			return c;
		},
				ssr ? "with reflections" : "specular alone");
	}
	EXPECT_EQ(engine_reports(), 0u);
	resolve.finalize();
}

// ---- subsurface scattering ----

TEST_F(GLEffectPixelsTest, SubsurfaceScatteringBlursByStrengthAndDistanceWithItsKernels) {
	// Recomputes the blur along x tap by tap: where each tap falls, what a linear read gives
	// there, and how depth and strength change its weight. The two rows of the image differ in
	// alpha, which has to come through unchanged.
	typedef SubsurfScatteringShaderGLES3 U;
	SubsurfScatteringShaderGLES3 sss;
	sss.init();
	const int w = 16, h = 2;
	// A curved row, filtered linearly, so the taps' weights and places show.
	std::vector<RGBA> diffuse(size_t(w) * h);
	for (int i = 0; i < w * h; i++) {
		const double x = i % w;
		diffuse[i] = { 0.1 + 0.003 * x * x, 0.8 - 0.04 * x, 0.2 + 0.02 * ((i * 7) % 5), 0.25 + 0.5 * (i / w) };
	}
	// Strength (stored as its square root) and window depth, read nearest.
	std::vector<float> strength_sqrt(size_t(w) * h), depth_window(size_t(w) * h);
	const double z_near = 0.1, z_far = 100.0;
	auto window_of = [&](double p_z) { return ((z_far + z_near - 2 * z_near * z_far / p_z) / (z_far - z_near) + 1) / 2; };
	for (int i = 0; i < w * h; i++) {
		// Column 2 has no strength, so its pixels must come back exactly as they went in.
		// Elsewhere the stored root runs from 0.6 to 1.0.
		strength_sqrt[i] = (i % w) == 2 ? 0.0f : float(0.6 + 0.4 * ((i * 3) % 4) / 3.0);
		// A depth step between columns 8 and 9, for the row that follows the surface: taps that
		// cross it must not bring in colour from the other side.
		depth_window[i] = float(window_of((i % w) < 9 ? 4.0 : 4.5));
	}
	const GLuint diffuse_texture = float_texture(diffuse, w, h, GL_LINEAR);
	const GLuint sss_texture = make_texture(GL_TEXTURE_2D, w, h, 1, GL_R32F, GL_RED, GL_FLOAT, strength_sqrt.data());
	const GLuint depth_texture = make_texture(GL_TEXTURE_2D, w, h, 1, GL_R32F, GL_RED, GL_FLOAT, depth_window.data());
	const Target out = make_target(w, h, GL_RGBA32F);
	bind_texture(0, GL_TEXTURE_2D, diffuse_texture);
	bind_texture(1, GL_TEXTURE_2D, sss_texture);
	bind_texture(2, GL_TEXTURE_2D, depth_texture);

	// Taps on one side of the centre, spaced by the square of their number: the wide set is 3 * (k
	// / 12)^2 and the narrow one 2 * (k / 5)^2, so they crowd near the centre. Twice these weights
	// plus the centre's 0.530605 or 0.560479 comes to 1.
	const double k25_offsets[12] = { 0.0208333, 0.0833333, 0.1875, 0.333333, 0.520833, 0.75, 1.02083, 1.33333, 1.6875, 2.08333, 2.52083, 3.0 };
	const double k25_weights[12] = { 0.0211412, 0.0402784, 0.0493588, 0.0410172, 0.0263642, 0.017924, 0.0128496, 0.0094389, 0.00700976, 0.00500364, 0.00333804, 0.000973794 };
	const double k11_offsets[5] = { 0.08, 0.32, 0.72, 1.28, 2.0 };
	const double k11_weights[5] = { 0.0771802, 0.0821904, 0.03639, 0.0192831, 0.00471691 };
	const double NONE = std::nan("");
	auto linear_depth = [&](double p_window, bool p_ortho) {
		const double ndc = 2 * p_window - 1;
		// Both forms give z_near for a window depth of 0 and z_far for 1. The orthogonal one is
		// linear in between.
		return p_ortho ? ((ndc + (z_far + z_near) / (z_far - z_near)) * (z_far - z_near)) / 2 : 2 * z_near * z_far / (z_far + z_near - ndc * (z_far - z_near));
	};
	// Bilinear read along x of row y at texture coordinate u (clamped).
	auto bilinear = [&](double u, int y) {
		// Shifted by half a texel so that whole numbers are texel centres: u = 0.5 / 16 gives t =
		// 0 and texel 0 alone, and a fraction is the share of the next texel.
		const double t = u * w - 0.5;
		const int i0 = int(std::floor(t));
		const double f = t - i0;
		const RGBA a = texel_clamped(diffuse, w, h, i0, y), b = texel_clamped(diffuse, w, h, i0 + 1, y);
		RGBA c;
		for (int ch = 0; ch < 4; ch++) {
			c[ch] = a[ch] + (b[ch] - a[ch]) * f;
		}
		return c;
	};
	// Nearest texel along x, or -1 when u lies too near a texel's edge to tell.
	auto nearest = [&](double u) {
		const double t = u * w;
		if (std::fabs(t - std::round(t)) < 1e-3) {
			return -1;
		}
		return std::min(w - 1, std::max(0, int(std::floor(t))));
	};

	struct Row {
		const char *name;
		uint32_t conditionals;
		bool ortho, follow, weighting, wide;
		double max_radius, unit_size;
	};
	const Row rows[] = {
		{ "25 taps, orthogonal", (1u << U::USE_25_SAMPLES) | (1u << U::USE_ORTHOGONAL_PROJECTION), true, false, false, true, 3.0, 1.0 },
		{ "11 taps, perspective", 1u << U::USE_11_SAMPLES, false, false, false, false, 3.0, 4.0 },
		{ "25 taps, strength weighting", (1u << U::USE_25_SAMPLES) | (1u << U::USE_ORTHOGONAL_PROJECTION) | (1u << U::ENABLE_STRENGTH_WEIGHTING), true, false, true, true, 3.0, 1.0 },
		{ "11 taps, following the surface", (1u << U::USE_11_SAMPLES) | (1u << U::USE_ORTHOGONAL_PROJECTION) | (1u << U::ENABLE_FOLLOW_SURFACE), true, true, false, false, 2.0, 1.0 },
	};
	for (const Row &row : rows) {
		set_conditionals(sss, row.conditionals, U::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(sss)) << row.name;
		sss.set_uniform(U::MAX_RADIUS, float(row.max_radius));
		sss.set_uniform(U::CAMERA_Z_FAR, float(z_far));
		sss.set_uniform(U::CAMERA_Z_NEAR, float(z_near));
		sss.set_uniform(U::UNIT_SIZE, float(row.unit_size));
		sss.set_uniform(U::DIR, Vector2(1.0 / w, 0));
		draw_quad(out);
		expect_image(read_floats(out), w, h, [&](int px, int py) {
			const size_t at = size_t(py) * w + px;
			const RGBA base = diffuse[at];
			// The texture holds the root, so it is squared here for the blur's width. The strength
			// weighting further down uses the stored value as it is.
			const double strength = double(strength_sqrt[at]) * strength_sqrt[at];
			if (strength <= 0) {
				return base;
			}
			const double d = linear_depth(depth_window[at], row.ortho);
			// Under perspective the radius shrinks with distance: a unit size of 4 at depth 4
			// gives a scale of 1, and at 4.5 about 0.89. An orthogonal view keeps one size at all
			// depths.
			const double scale = row.ortho ? row.unit_size : row.unit_size / d;
			// The division by 3 matches the widest offset, 3.0, so the last of the 25 taps lands
			// at the full radius. With a radius of 3, scale 1 and strength 1, one offset unit is
			// one texel of the 16 and the farthest tap is 3 texels away.
			const double step = row.max_radius * scale * (1.0 / w) * strength * (1.0 / 3.0);
			const double u = (px + 0.5) / w;
			const double *offsets = row.wide ? k25_offsets : k11_offsets;
			const double *weights = row.wide ? k25_weights : k11_weights;
			const int taps = row.wide ? 12 : 5;
			RGBA sum;
			double total = row.wide ? 0.530605 : 0.560479;
			for (int ch = 0; ch < 3; ch++) {
				sum[ch] = base[ch] * total;
			}
			for (int k = 0; k < taps; k++) {
				for (int side : { -1, 1 }) {
					const double tu = u + side * offsets[k] * step;
					RGBA c = bilinear(tu, py);
					const int texel = nearest(tu);
					// The colour is read with linear filtering and can be predicted anywhere, but
					// depth and strength are read from the nearest texel. If one such tap lies on
					// a texel's edge the entire pixel goes unchecked.
					if ((row.follow || row.weighting) && texel < 0) {
						return RGBA{ NONE, NONE, NONE, NONE };
					}
					if (row.follow) {
						const double di = linear_depth(depth_window[size_t(py) * w + texel], row.ortho);
						// A tap at another depth fades to the centre's own colour instead of being
						// dropped, so the weights still add up. Read as orthogonal depth the step
						// between columns 8 and 9 is about 0.28, and 300 * 2 * 0.28 is far past 1:
						// such taps count as the centre.
						const double s = clamp01(300 * scale * row.max_radius * std::fabs(d - di));
						for (int ch = 0; ch < 3; ch++) {
							c[ch] = mix(c[ch], base[ch], s);
						}
					}
					double factor = weights[k];
					if (row.weighting) {
						const double si = strength_sqrt[size_t(py) * w + texel];
						// With weighting, a tap counts by its own strength, so the weights no
						// longer add up to 1. Their total is gathered, starting from the centre's
						// weight, and divided out after the loop.
						total += si * weights[k];
						factor *= si;
					}
					for (int ch = 0; ch < 3; ch++) {
						sum[ch] += c[ch] * factor;
					}
				}
			}
			for (int ch = 0; ch < 3 && row.weighting; ch++) {
				sum[ch] /= total;
			}
			sum.a = base.a;
			return sum;
		},
				row.name);
	}
	EXPECT_EQ(engine_reports(), 0u);
	sss.finalize();
}

// ---- exposure ----

TEST_F(GLEffectPixelsTest, ExposureAveragesBlocksReducesByNineAndEasesTowardsThePrevious) {
	// Follows the exposure chain: a 3 x 3 level of block averages, its reduction to one value, and
	// the easing from the previous value. A last draw feeds the first pass an image smaller than
	// its target.
	const GLFunctions &gl = GLLoader::gl;
	typedef ExposureShaderGLES3 E;
	ExposureShaderGLES3 exposure;
	exposure.init();
	// A 9 x 7 image: the 3 x 3 first level reads blocks of 3 x 2 or 3 x 3.
	const int w = 9, h = 7;
	std::vector<RGBA> image(size_t(w) * h);
	for (int i = 0; i < w * h; i++) {
		image[i] = { 0.1 + 0.013 * (i % 11), 0.05 * (i % 7), 0.2 + 0.3 * ((i / 5) % 2), 1 };
	}
	std::vector<RGBA> tiny = { { 0.2, 0.4, 0.1, 1 }, { 0.8, 0.1, 0.3, 1 }, { 0.5, 0.5, 0.5, 1 }, { 0.05, 0.9, 0.2, 1 } };
	const GLuint source = float_texture(image, w, h);
	const GLuint small = float_texture(tiny, 2, 2);
	const GLuint previous = make_texture(GL_TEXTURE_2D, 1, 1, 1, GL_R32F, GL_RED, GL_FLOAT, std::vector<float>{ 0.2f }.data());
	const Target level = make_target(3, 3, GL_R32F);
	const Target result = make_target(1, 1, GL_R32F);

	// The first level: each pixel the brightest channel of its block's mean.
	auto first_level = [](const std::vector<RGBA> &p_image, int p_w, int p_h, int p_target) {
		std::vector<double> out;
		for (int y = 0; y < p_target; y++) {
			for (int x = 0; x < p_target; x++) {
				// Integer division places the block edges so that neighbours meet without gap or
				// overlap. Seven rows over three texels give rows 0-1, 2-3 and 4-6.
				const int x0 = x * p_w / p_target, y0 = y * p_h / p_target;
				// A block is at least one pixel wide and high. From 2 columns to 3 texels the
				// first block would run from 0 to 0; it is widened to 1, and the texels read
				// columns 0, 0 and 1.
				const int x1 = std::max((x + 1) * p_w / p_target, x0 + 1), y1 = std::max((y + 1) * p_h / p_target, y0 + 1);
				RGBA sum;
				for (int j = y0; j < y1; j++) {
					for (int i = x0; i < x1; i++) {
						for (int c = 0; c < 3; c++) {
							sum[c] += p_image[size_t(j) * p_w + i][c];
						}
					}
				}
				const double n = double((x1 - x0) * (y1 - y0));
				// The brightest of the averaged channels, not the average of each pixel's
				// brightest channel; the two differ when different channels peak in different
				// pixels.
				out.push_back(std::max(sum.r, std::max(sum.g, sum.b)) / n);
			}
		}
		return out;
	};
	auto begin = [&](GLuint p_source, int p_w, int p_h) {
		set_conditionals(exposure, 1u << E::EXPOSURE_BEGIN, E::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(exposure));
		gl.Uniform2i(exposure.get_uniform_location(E::SOURCE_RENDER_SIZE), p_w, p_h);
		gl.Uniform2i(exposure.get_uniform_location(E::TARGET_SIZE), 3, 3);
		bind_texture(0, GL_TEXTURE_2D, p_source);
		draw_quad(level);
	};
	begin(source, w, h);
	const std::vector<double> measured = first_level(image, w, h, 3);
	const std::vector<float> read = read_floats(level, GL_RED);
	for (int i = 0; i < 9; i++) {
		EXPECT_NEAR(read[i], measured[i], 1e-5) << "first level texel " << i;
	}
	double mean = 0;
	for (double v : measured) {
		mean += v;
	}
	// The reduction averages the nine texels. It starts from the CPU values rather than the texels
	// read back, so an error in the first level would show in the rows below too.
	mean *= 1.0 / 9.0;

	struct Row {
		const char *name;
		uint32_t conditionals;
		double adjust, min, max, expected;
	};
	// Easing goes from the previous 0.2 towards the mean by the adjust factor, then clamps to the
	// limits. With a factor of 0 the 0.2 is kept and raised to the minimum of 0.3. Forcing takes
	// the mean and ignores both the previous value and the limits.
	const Row rows[] = {
		{ "reduced", 0, 0, 0, 0, mean },
		{ "eased halfway", 1u << E::EXPOSURE_END, 0.5, 0.0, 10.0, 0.2 + (mean - 0.2) * 0.5 },
		{ "taken at once, clamped", 1u << E::EXPOSURE_END, 1.0, 0.0, 0.25, std::min(mean, 0.25) },
		{ "kept, clamped from below", 1u << E::EXPOSURE_END, 0.0, 0.3, 10.0, 0.3 },
		{ "forced", (1u << E::EXPOSURE_END) | (1u << E::EXPOSURE_FORCE_SET), 0.0, 0.3, 0.31, mean },
	};
	for (const Row &row : rows) {
		set_conditionals(exposure, row.conditionals, E::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(exposure)) << row.name;
		exposure.set_uniform(E::EXPOSURE_ADJUST, float(row.adjust));
		exposure.set_uniform(E::MIN_LUMINANCE, float(row.min));
		exposure.set_uniform(E::MAX_LUMINANCE, float(row.max));
		bind_texture(0, GL_TEXTURE_2D, level.texture);
		bind_texture(1, GL_TEXTURE_2D, previous);
		draw_quad(result);
		EXPECT_NEAR(read_floats(result, GL_RED)[0], row.expected, 1e-5) << row.name;
	}

	// A first level larger than the image still reads one pixel per texel.
	begin(small, 2, 2);
	const std::vector<double> spread = first_level(tiny, 2, 2, 3);
	const std::vector<float> spread_read = read_floats(level, GL_RED);
	for (int i = 0; i < 9; i++) {
		EXPECT_NEAR(spread_read[i], spread[i], 1e-5) << "spread texel " << i;
	}
	EXPECT_EQ(engine_reports(), 0u);
	exposure.finalize();
}

// ---- cubemap filter ----

TEST_F(GLEffectPixelsTest, CubemapFilterWritesEachFaceFromTheSourceInItsDirection) {
	// Four uses of the filter: a direct write of the faces, radiance at roughness 0, the two
	// dual-paraboloid halves and irradiance. Flat faces and unfiltered panorama texels make the
	// expected colour depend on nothing but the direction.
	typedef CubemapFilterShaderGLES3 F;
	CubemapFilterShaderGLES3 filter;
	filter.init();
	// One colour per source face, in GL's order +X, -X, +Y, -Y, +Z, -Z.
	const RGBA face_colors[6] = { { 0.9, 0.1, 0.1, 1 }, { 0.1, 0.9, 0.1, 1 }, { 0.1, 0.1, 0.9, 1 }, { 0.9, 0.9, 0.1, 1 }, { 0.1, 0.9, 0.9, 1 }, { 0.9, 0.1, 0.9, 1 } };
	std::vector<float> faces;
	for (const RGBA &c : face_colors) {
		for (int i = 0; i < 16; i++) {
			faces.insert(faces.end(), { float(c.r), float(c.g), float(c.b), 1.0f });
		}
	}
	const GLuint cube = make_texture(GL_TEXTURE_CUBE_MAP, 4, 4, 1, GL_RGBA32F, GL_RGBA, GL_FLOAT, faces.data());
	// A panorama of 8 x 4 texels, each its own colour.
	const int pw = 8, ph = 4;
	std::vector<RGBA> pano(size_t(pw) * ph);
	for (int i = 0; i < pw * ph; i++) {
		pano[i] = { (i % pw) / 8.0, (i / pw) / 4.0, 0.5, 1 };
	}
	const GLuint panorama = float_texture(pano, pw, ph);
	const int size = 8;
	const Target out = make_target(size, size, GL_RGBA32F);
	// The face table: the directions of u, v and of each target face, -X first.
	const double U[6][3] = { { 0, 0, 1 }, { 0, 0, -1 }, { 1, 0, 0 }, { 1, 0, 0 }, { -1, 0, 0 }, { 1, 0, 0 } };
	const double V[6][3] = { { 0, -1, 0 }, { 0, -1, 0 }, { 0, 0, -1 }, { 0, 0, 1 }, { 0, -1, 0 }, { 0, -1, 0 } };
	const double FWD[6][3] = { { -1, 0, 0 }, { 1, 0, 0 }, { 0, -1, 0 }, { 0, 1, 0 }, { 0, 0, -1 }, { 0, 0, 1 } };
	const double NONE = std::nan("");

	struct Row {
		const char *name;
		uint32_t conditionals;
		bool from_panorama;
	};
	const Row rows[] = {
		{ "cube, direct", 1u << F::USE_DIRECT_WRITE, false },
		{ "panorama, direct", (1u << F::USE_DIRECT_WRITE) | (1u << F::USE_SOURCE_PANORAMA), true },
		// Roughness 0: every sample reflects along N.
		{ "panorama, radiance at roughness 0", (1u << F::USE_SOURCE_PANORAMA) | (1u << F::LOW_QUALITY), true },
	};
	for (const Row &row : rows) {
		set_conditionals(filter, row.conditionals, F::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(filter)) << row.name;
		filter.set_uniform(F::ROUGHNESS, 0.0f);
		filter.set_uniform(F::SOURCE_RESOLUTION, 4.0f);
		bind_texture(0, row.from_panorama ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, row.from_panorama ? panorama : cube);
		for (int face = 0; face < 6; face++) {
			filter.set_uniform(F::FACE_ID, face);
			draw_quad(out);
			const std::string what = std::string(row.name) + ", face " + std::to_string(face);
			expect_image(read_floats(out), size, size, [&](int px, int py) {
				const double u = (px + 0.5) / size * 2 - 1, v = (py + 0.5) / size * 2 - 1;
				double n[3];
				for (int c = 0; c < 3; c++) {
					n[c] = U[face][c] * u + V[face][c] * v + FWD[face][c];
				}
				const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
				for (double &c : n) {
					c /= len;
				}
				if (!row.from_panorama) {
					// The cube is read with y turned over.
					const double d[3] = { n[0], -n[1], n[2] };
					// u and v stay within 0.875 while the forward part is 1, so a whole target has
					// one colour. Target 2 looks along -Y; with y turned over that is +Y, colour
					// index 2.
					int axis = 0;
					for (int a = 1; a < 3; a++) {
						if (std::fabs(d[a]) > std::fabs(d[axis])) {
							axis = a;
						}
					}
					return face_colors[axis * 2 + (d[axis] < 0 ? 1 : 0)];
				}
				double s = std::atan2(n[0], n[2]);
				if (s < 0) {
					s += 2 * M_PI;
				}
				// acos needs no clamp here: with 8 pixels across no centre has u or v of zero, so
				// y stays below 1 even on the top and bottom faces.
				const double tx = s / (2 * M_PI) * pw, ty = std::acos(n[1]) / M_PI * ph;
				if (std::fabs(tx - std::round(tx)) < 1e-3 || std::fabs(ty - std::round(ty)) < 1e-3) {
					return RGBA{ NONE, NONE, NONE, NONE };
				}
				RGBA c = pano[size_t(std::min(ph - 1, int(ty))) * pw + std::min(pw - 1, int(tx))];
				c.a = 1;
				return c;
			},
					what.c_str(), 1e-4);
		}
	}

	// Dual-paraboloid halves from the cube: the disk's point (x, y) looks
	// along (x, y, 0.5 - 0.5 (x^2 + y^2)); the flipped half turns y and z over.
	set_conditionals(filter, (1u << F::USE_DIRECT_WRITE) | (1u << F::USE_DUAL_PARABOLOID), F::CONDITIONAL_MAX);
	ASSERT_TRUE(bind_usable(filter));
	bind_texture(0, GL_TEXTURE_CUBE_MAP, cube);
	for (bool z_flip : { false, true }) {
		filter.set_uniform(F::Z_FLIP, z_flip);
		draw_quad(out);
		expect_image(read_floats(out), size, size, [&](int px, int py) {
			const double x = (px + 0.5) / size * 2 - 1, y = (py + 0.5) / size * 2 - 1;
			// The paraboloid's z is 0.5 in the middle, 0 on the unit circle and negative in the
			// corners of the square, which are drawn and compared as well. Leaving the direction
			// unnormalised does not change which component is largest.
			double n[3] = { x, y, 0.5 - 0.5 * (x * x + y * y) };
			if (z_flip) {
				n[1] = -n[1];
				n[2] = -n[2];
			}
			const double d[3] = { n[0], -n[1], n[2] };
			int axis = 0;
			for (int a = 1; a < 3; a++) {
				if (std::fabs(d[a]) > std::fabs(d[axis])) {
					axis = a;
				}
			}
			double second = 0;
			for (int a = 0; a < 3; a++) {
				second = a == axis ? second : std::max(second, std::fabs(d[a]));
			}
			// Where the two largest components nearly tie, as on the diagonals where x and y
			// outweigh z, either face may be read, so the pixel is not compared.
			if (std::fabs(d[axis]) - second < 1e-3) {
				return RGBA{ NONE, NONE, NONE, NONE };
			}
			return face_colors[axis * 2 + (d[axis] < 0 ? 1 : 0)];
		},
				z_flip ? "dual paraboloid, flipped half" : "dual paraboloid", 1e-4);
	}

	// Irradiance of an even sky is the sky itself, up to the fixed angle
	// steps: pi times the mean of cos(theta) sin(theta) over the grid.
	const RGBA even = { 0.4, 0.7, 0.2, 1 };
	const GLuint flat = float_texture(std::vector<RGBA>(32, even), 8, 4);
	const Target irradiance = make_target(2, 2, GL_RGBA32F);
	for (bool low : { true, false }) {
		set_conditionals(filter, (1u << F::COMPUTE_IRRADIANCE) | (1u << F::USE_SOURCE_PANORAMA) | (low ? 1u << F::LOW_QUALITY : 0), F::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(filter));
		filter.set_uniform(F::SOURCE_MIP_LEVEL, 0.0f);
		// Any face would do: the sky has one colour, so the hemisphere around every direction
		// holds the same light.
		filter.set_uniform(F::FACE_ID, 1);
		bind_texture(0, GL_TEXTURE_2D, flat);
		draw_quad(irradiance);
		const float delta = low ? 0.1f : 0.03f, pi = 3.14159265359f;
		double sum = 0, count = 0;
		// Stepped in floats on purpose: adding 0.1f or 0.03f over and over rounds, and the
		// rounding decides whether a last step fits. The counts below pin it: 63 * 16 = 1008 and
		// 210 * 53 = 11130.
		for (float phi = 0.0f; phi < 2.0f * pi; phi += delta) {
			for (float theta = 0.0f; theta < 0.5f * pi; theta += delta) {
				sum += std::cos(double(theta)) * std::sin(double(theta));
				count += 1;
			}
		}
		EXPECT_EQ(count, low ? 1008.0 : 11130.0);
		// Over the quarter circle cos * sin averages 1 / pi, so the factor tends to 1 as the steps
		// shrink. The coarse grid misses it slightly, and the expected colour is scaled by the
		// same amount.
		const double factor = M_PI * sum / count;
		expect_image(read_floats(irradiance), 2, 2, [&](int, int) { return RGBA{ even.r * factor, even.g * factor, even.b * factor, 1 }; }, low ? "irradiance, low quality" : "irradiance");
	}
	EXPECT_EQ(engine_reports(), 0u);
	filter.finalize();
}

// ---- SSAO depth chain ----

TEST_F(GLEffectPixelsTest, SsaoMinifyStoresLinearDepthAsSixteenBitFractionsOfFar) {
	const GLFunctions &gl = GLLoader::gl;
	typedef SsaoMinifyShaderGLES3 M;
	SsaoMinifyShaderGLES3 minify;
	minify.init();
	const int n = 8;
	std::vector<float> depth(size_t(n) * n);
	for (int i = 0; i < n * n; i++) {
		// 37 and 64 share no factor, so the 64 texels take 64 different depths and a read from the
		// wrong texel cannot pass as the right one by repeating its value.
		depth[i] = 0.5f + 0.49f * float((i * 37) % 64) / 64.0f;
	}
	const GLuint source = make_texture(GL_TEXTURE_2D, n, n, 1, GL_R32F, GL_RED, GL_FLOAT, depth.data());
	// Two levels of the chain, unsigned 16-bit.
	struct Level {
		GLuint texture = 0, fbo = 0;
		int size = 0;
	};
	Level levels[2];
	for (int l = 0; l < 2; l++) {
		levels[l].size = n >> (l + 1);
		// An integer texture stores the numbers unscaled. It has to be read and uploaded with the
		// _INTEGER formats, which is why this test reads the levels itself rather than through
		// read_floats.
		levels[l].texture = make_texture(GL_TEXTURE_2D, levels[l].size, levels[l].size, 1, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, nullptr);
		gl.GenFramebuffers(1, &levels[l].fbo);
		gl.BindFramebuffer(GL_FRAMEBUFFER, levels[l].fbo);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, levels[l].texture, 0);
		EXPECT_EQ(gl.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
	}
	auto read_level = [&](const Level &p_level) {
		std::vector<uint32_t> out(size_t(p_level.size) * p_level.size);
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, p_level.fbo);
		gl.ReadPixels(0, 0, p_level.size, p_level.size, GL_RED_INTEGER, GL_UNSIGNED_INT, out.data());
		// Binding GL_FRAMEBUFFER resets both the read and the draw binding, so the read binding
		// set above does not linger.
		gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
		return out;
	};
	auto draw_level = [&](const Level &p_level) {
		gl.BindFramebuffer(GL_FRAMEBUFFER, p_level.fbo);
		gl.Viewport(0, 0, p_level.size, p_level.size);
		draw_quad(Target{ p_level.fbo, p_level.texture, p_level.size, p_level.size });
	};
	// The texel each output pixel takes: a rotated grid in every 2 x 2 block.
	auto taken = [](int x, int y, int p_from) {
		// The column is shifted by the parity of y and the row by the parity of x: output (1, 0)
		// takes source (2, 1) and (0, 1) takes (1, 2). Always taking the same corner of a block
		// would favour one side of thin shapes. The minimum keeps odd sizes inside the source.
		return std::make_pair(std::min(p_from - 1, 2 * x + (y & 1)), std::min(p_from - 1, 2 * y + (x & 1)));
	};
	const double z_near = 0.05, z_far = 100.0;

	for (bool orthogonal : { false, true }) {
		set_conditionals(minify, (1u << M::MINIFY_START) | (orthogonal ? 1u << M::USE_ORTHOGONAL_PROJECTION : 0), M::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(minify));
		minify.set_uniform(M::CAMERA_Z_FAR, float(z_far));
		minify.set_uniform(M::CAMERA_Z_NEAR, float(z_near));
		minify.set_uniform(M::SOURCE_MIPMAP, 0);
		gl.Uniform2i(minify.get_uniform_location(M::FROM_SIZE), n, n);
		bind_texture(0, GL_TEXTURE_2D, source);
		draw_level(levels[0]);
		const std::vector<uint32_t> first = read_level(levels[0]);
		for (int y = 0; y < levels[0].size; y++) {
			for (int x = 0; x < levels[0].size; x++) {
				const std::pair<int, int> t = taken(x, y, n);
				const double ndc = 2.0 * depth[size_t(t.second) * n + t.first] - 1.0;
				const double z = orthogonal ? ((ndc + (z_far + z_near) / (z_far - z_near)) * (z_far - z_near)) / 2.0 : 2.0 * z_near * z_far / (z_far + z_near - ndc * (z_far - z_near));
				// Depth becomes a fraction of z_far in 65535 steps, cut down to a whole number and
				// not rounded. The comparison allows one step, because float and double may fall
				// on different sides of a whole number.
				const double expected = std::floor(std::min(65535.0, std::max(0.0, z / z_far * 65535.0)));
				EXPECT_NEAR(double(first[size_t(y) * levels[0].size + x]), expected, 1.0) << (orthogonal ? "orthogonal " : "perspective ") << x << ", " << y;
			}
		}
	}
	// Later levels carry the integers over unchanged.
	const std::vector<uint32_t> first = read_level(levels[0]);
	// Level 0 now holds the orthogonal pass, the last one the loop drew. With MINIFY_START off,
	// the program reads integers that are already linear depth, so no camera uniforms are needed
	// and the comparison is exact.
	set_conditionals(minify, 0, M::CONDITIONAL_MAX);
	ASSERT_TRUE(bind_usable(minify));
	minify.set_uniform(M::SOURCE_MIPMAP, 0);
	gl.Uniform2i(minify.get_uniform_location(M::FROM_SIZE), levels[0].size, levels[0].size);
	bind_texture(0, GL_TEXTURE_2D, levels[0].texture);
	draw_level(levels[1]);
	const std::vector<uint32_t> second = read_level(levels[1]);
	for (int y = 0; y < levels[1].size; y++) {
		for (int x = 0; x < levels[1].size; x++) {
			const std::pair<int, int> t = taken(x, y, levels[0].size);
			EXPECT_EQ(second[size_t(y) * levels[1].size + x], first[size_t(t.second) * levels[0].size + t.first]) << x << ", " << y;
		}
	}
	// The framebuffers were generated by hand above, not through make_target, so they are deleted
	// by hand.
	for (Level &l : levels) {
		gl.DeleteFramebuffers(1, &l.fbo);
	}
	EXPECT_EQ(engine_reports(), 0u);
	minify.finalize();
}

// Blurs along x with a weight that falls off with the difference in depth, for taps one and two
// pixels apart, and checks that taps past the border repeat it.
TEST_F(GLEffectPixelsTest, SsaoBlurKeepsToItsOwnDepthAndRepeatsTheEdge) {
	const GLFunctions &gl = GLLoader::gl;
	typedef SsaoBlurShaderGLES3 B;
	SsaoBlurShaderGLES3 blur;
	blur.init();
	const int w = 12, h = 3;
	const double z_near = 0.1, z_far = 100.0;
	std::vector<float> visibility(size_t(w) * h), window(size_t(w) * h);
	std::vector<double> linear(size_t(w) * h);
	for (int i = 0; i < w * h; i++) {
		visibility[i] = float(((i * 7) % 10) / 9.0);
		// A depth step of 3 between columns 5 and 6, a gentle slope elsewhere.
		linear[i] = (i % w) < 6 ? 4.0 + 0.05 * (i % w) : 7.0;
		const double ndc = (z_far + z_near - 2 * z_near * z_far / linear[i]) / (z_far - z_near);
		window[i] = float((ndc + 1) / 2);
		// Linear depth is worked out again from the window depth after rounding to float, the
		// number the program gets. Near the far plane that rounding is no longer negligible, so
		// the starting values would not be quite the right reference.
		linear[i] = 2 * z_near * z_far / (z_far + z_near - (2.0 * window[i] - 1) * (z_far - z_near));
	}
	const GLuint ssao = make_texture(GL_TEXTURE_2D, w, h, 1, GL_R32F, GL_RED, GL_FLOAT, visibility.data());
	const GLuint depth = make_texture(GL_TEXTURE_2D, w, h, 1, GL_R32F, GL_RED, GL_FLOAT, window.data());
	const Target out = make_target(w, h, GL_R32F);
	bind_texture(0, GL_TEXTURE_2D, ssao);
	bind_texture(1, GL_TEXTURE_2D, depth);
	// Centre weight first, then the weights at distances 1 to 4, shared by both sides. The taps
	// add 0.3 to theirs; the centre does not.
	const double gaussian[5] = { 0.153170, 0.144893, 0.122649, 0.092902, 0.062970 };
	const double sharpness = 0.5;
	for (int scale : { 1, 2 }) {
		ASSERT_TRUE(bind_usable(blur));
		blur.set_uniform(B::EDGE_SHARPNESS, float(sharpness));
		blur.set_uniform(B::FILTER_SCALE, scale);
		blur.set_uniform(B::CAMERA_Z_FAR, float(z_far));
		blur.set_uniform(B::CAMERA_Z_NEAR, float(z_near));
		gl.Uniform2i(blur.get_uniform_location(B::AXIS), 1, 0);
		gl.Uniform2i(blur.get_uniform_location(B::SCREEN_SIZE), w, h);
		draw_quad(out);
		const std::vector<float> read = read_floats(out, GL_RED);
		for (int y = 0; y < h; y++) {
			for (int x = 0; x < w; x++) {
				const size_t c = size_t(y) * w + x;
				double sum = visibility[c] * gaussian[0], weight = gaussian[0];
				for (int r = -4; r <= 4; r++) {
					if (r == 0) {
						continue;
					}
					const size_t p = size_t(y) * w + std::min(w - 1, std::max(0, x + r * scale));
					// The weight reaches zero once depths differ by 1 / 0.5 = 2. Across the step
					// from 4.25 to 7 the difference is 2.75, so nothing leaks over it, while
					// neighbours on the slope differ by 0.05 and keep 0.975 of theirs.
					const double tap = (0.3 + gaussian[std::abs(r)]) * std::max(0.0, 1.0 - sharpness * std::fabs(linear[p] - linear[c]));
					sum += visibility[p] * tap;
					weight += tap;
				}
				// The small addition to the divisor is part of the expected equation. The centre
				// always contributes its weight, so the divisor is well above zero and the result
				// is only lowered by a trace.
				EXPECT_NEAR(read[c], sum / (weight + 0.0001), 1e-4) << "step " << scale << ", pixel " << x << ", " << y;
			}
		}
	}
	EXPECT_EQ(engine_reports(), 0u);
	blur.finalize();
}

// ---- cube to dual paraboloid ----

TEST_F(GLEffectPixelsTest, CubeToDualParaboloidWritesTheBiasedDistanceOverFar) {
	const GLFunctions &gl = GLLoader::gl;
	typedef CubeToDpShaderGLES3 D;
	CubeToDpShaderGLES3 to_dp;
	to_dp.init();
	// One window depth per face, in GL's face order +X, -X, +Y, -Y, +Z, -Z.
	const float face_depth[6] = { 0.3f, 0.5f, 0.7f, 0.9f, 0.95f, 0.6f };
	std::vector<float> faces;
	for (int f = 0; f < 6; f++) {
		// One depth for a whole face means that the place within a face does not matter, just
		// which face is chosen and how slanted the ray is.
		faces.insert(faces.end(), 8 * 8, face_depth[f]);
	}
	const GLuint cube = make_texture(GL_TEXTURE_CUBE_MAP, 8, 8, 1, GL_R32F, GL_RED, GL_FLOAT, faces.data());
	const int size = 16;
	const Target out = make_target(size, size, GL_DEPTH_COMPONENT32F);
	bind_texture(0, GL_TEXTURE_CUBE_MAP, cube);
	const double z_near = 0.1, z_far = 10.0, bias = 0.05;

	for (bool z_flip : { true, false }) {
		ASSERT_TRUE(bind_usable(to_dp));
		to_dp.set_uniform(D::Z_FLIP, z_flip);
		to_dp.set_uniform(D::Z_FAR, float(z_far));
		to_dp.set_uniform(D::Z_NEAR, float(z_near));
		to_dp.set_uniform(D::BIAS, float(bias));
		gl.BindFramebuffer(GL_FRAMEBUFFER, out.fbo);
		gl.ClearDepth(1.0);
		gl.Clear(GL_DEPTH_BUFFER_BIT);
		// GL writes depth only while the depth test is enabled, so it is switched on even though
		// no test is wanted; GL_ALWAYS then lets every fragment through. Both are put back after
		// the draw for the passes that follow.
		gl.Enable(GL_DEPTH_TEST);
		gl.DepthFunc(GL_ALWAYS);
		draw_quad(out);
		gl.Disable(GL_DEPTH_TEST);
		gl.DepthFunc(GL_LESS);
		const std::vector<float> depth = read_floats(out, GL_DEPTH_COMPONENT);
		int checked = 0;
		for (int py = 0; py < size; py++) {
			for (int px = 0; px < size; px++) {
				const double x = (px + 0.5) / size * 2 - 1, y = (py + 0.5) / size * 2 - 1;
				double n[3] = { x, y, 0.5 - 0.5 * (x * x + y * y) };
				const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
				for (double &c : n) {
					c /= len;
				}
				// Turning z over selects the other half of the sphere. The flag keeps z as the
				// paraboloid gives it, and its absence mirrors it; y is left alone in both cases.
				if (!z_flip) {
					n[2] = -n[2];
				}
				int axis = 0;
				for (int a = 1; a < 3; a++) {
					if (std::fabs(n[a]) > std::fabs(n[axis])) {
						axis = a;
					}
				}
				// Directions near a cube edge may read either face.
				double second = 0;
				for (int a = 0; a < 3; a++) {
					if (a != axis) {
						second = std::max(second, std::fabs(n[a]));
					}
				}
				if (std::fabs(n[axis]) - second < 1e-3) {
					continue;
				}
				// Same face index as in the cubemap tests: twice the axis, plus 1 for the negative
				// side.
				const double d = face_depth[axis * 2 + (n[axis] < 0 ? 1 : 0)];
				const double ndc = 2 * d - 1;
				const double linear = 2 * z_near * z_far / (z_far + z_near - ndc * (z_far - z_near));
				// A cube face stores depth along its own axis; dividing by the direction's
				// component on that axis gives the distance along the ray. Straight along +Z a
				// depth of 0.95 is 1.681 away, and with the bias (1.681 + 0.05) / 10 = 0.173. The
				// result is capped at 1, the farthest depth.
				const double expected = std::min(1.0, (linear / std::fabs(n[axis]) + bias) / z_far);
				EXPECT_NEAR(depth[size_t(py) * size + px], expected, 1e-4) << "pixel " << px << ", " << py << (z_flip ? " z >= 0" : " z <= 0");
				checked++;
			}
		}
		// Guards the comparison itself: if too many pixels were skipped near cube edges the loop
		// could pass while checking next to nothing.
		EXPECT_GT(checked, size * size / 2);
	}
	EXPECT_EQ(engine_reports(), 0u);
	to_dp.finalize();
}

// ---- lens distortion ----

TEST_F(GLEffectPixelsTest, LensDistortionSamplesWhereThePolynomialSendsEachPixel) {
	typedef LensDistortedShaderGLES3 L;
	LensDistortedShaderGLES3 lens;
	lens.init();
	const int n = 8;
	std::vector<uint8_t> pattern;
	for (int y = 0; y < n; y++) {
		for (int x = 0; x < n; x++) {
			// Red tells the column, green the row, and blue mixes both, so a lookup that swaps or
			// mirrors the axes shows. The largest red is 7 * 32 + 16 = 240, so the values fit a
			// byte.
			pattern.insert(pattern.end(), { uint8_t(x * 32 + 16), uint8_t(y * 32 + 16), uint8_t((x ^ y) * 30), 255 });
		}
	}
	const GLuint image = make_texture(GL_TEXTURE_2D, n, n, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, pattern.data());
	const int size = 24;
	const Target out = make_target(size, size, GL_RGBA32F);
	bind_texture(0, GL_TEXTURE_2D, image);

	struct Row {
		double eye_x, eye_y, k1, k2, upscale, aspect;
	};
	const Row rows[] = {
		{ 0, 0, 0, 0, 1, 1 }, // a plain copy
		{ 0.1, -0.05, 0.22, 0.24, 1.0, 1.25 }, // black beyond the image's edge
		{ 0.1, -0.05, 0.22, 0.24, 1.6, 1.25 }, // pulled back in
		{ -0.2, 0.1, -0.3, 0.05, 0.9, 0.8 },
	};
	for (const Row &row : rows) {
		ASSERT_TRUE(bind_usable(lens));
		// Offset -1 and scale 2 carry 0..1 to -1..1, the range in which the expectation below
		// works.
		lens.set_uniform(L::OFFSET, Vector2(-1, -1));
		lens.set_uniform(L::SCALE, Vector2(2, 2));
		lens.set_uniform(L::EYE_CENTER, Vector2(row.eye_x, row.eye_y));
		lens.set_uniform(L::K1, float(row.k1));
		lens.set_uniform(L::K2, float(row.k2));
		lens.set_uniform(L::UPSCALE, float(row.upscale));
		lens.set_uniform(L::ASPECT_RATIO, float(row.aspect));
		draw_unit_quad(out);
		int black = 0, sampled = 0;
		expect_image(read_floats(out), size, size, [&](int px, int py) {
			// The distortion is centred on the eye, so its centre is subtracted first, and y is
			// divided by the aspect so that the radius is a true circle. Both are undone after the
			// polynomial, and the upscale divides last, shrinking the result towards the middle.
			double o[2] = { (px + 0.5) / size * 2 - 1 - row.eye_x, ((py + 0.5) / size * 2 - 1 - row.eye_y) / row.aspect };
			const double r2 = o[0] * o[0] + o[1] * o[1];
			// With k1 and k2 at 0 the factor is 1 and each pixel reads its own place: pixel 0 of
			// 24 is at -0.958, which is 0.167 of the way into texel 0.
			const double f = 1 + row.k1 * r2 + row.k2 * r2 * r2;
			const double p[2] = { (o[0] * f + row.eye_x) / row.upscale, (o[1] * f * row.aspect + row.eye_y) / row.upscale };
			const double NONE = std::nan("");
			for (double c : p) {
				// Too close to the image's edge or a texel's to tell which side wins.
				const double t = (c + 1) / 2 * n;
				if (std::fabs(std::fabs(c) - 1) < 1e-3 || std::fabs(t - std::round(t)) < 1e-3) {
					return RGBA{ NONE, NONE, NONE, NONE };
				}
			}
			// Past the edge the program should give opaque black instead of repeating the border
			// texel. The pixels are counted so the checks below can tell that both outcomes
			// occurred.
			if (std::fabs(p[0]) > 1 || std::fabs(p[1]) > 1) {
				black++;
				return RGBA{ 0, 0, 0, 1 };
			}
			sampled++;
			const int tx = std::min(n - 1, int((p[0] + 1) / 2 * n)), ty = std::min(n - 1, int((p[1] + 1) / 2 * n));
			const uint8_t *t = &pattern[(size_t(ty) * n + tx) * 4];
			return RGBA{ t[0] / 255.0, t[1] / 255.0, t[2] / 255.0, t[3] / 255.0 };
		},
				"lens");
		EXPECT_GT(sampled, 0);
		// Positive coefficients push the corners outwards, so without an upscale some pixels must
		// miss the image. A larger upscale pulls them back and the negative k1 pulls inwards, so
		// those rows promise no black.
		if (row.k1 > 0 && row.upscale == 1.0) {
			EXPECT_GT(black, 0);
		}
	}
	EXPECT_EQ(engine_reports(), 0u);
	lens.finalize();
}

} // namespace QV_TEST_UNIT
