// OpenSimplexNoise: every query and both images against the model of the
// fractal sum over freshly seeded contexts, the setters' checks and signals,
// and the image limits.

#include "modules/opensimplex/open_simplex_noise.h"
#include "tests/modules/opensimplex/noise_fixture.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <cmath>

namespace QV_TEST_UNIT {

class OpenSimplexNoiseTest : public testing::Test {
protected:
	Ref<OpenSimplexNoise> noise;
	void SetUp() override {
		ClassDB::register_class<OpenSimplexNoise>();
		NoiseChangeCounter::register_once();
		noise.instance();
	}
	static std::vector<uint8_t> pixels(const Ref<Image> &p_image) {
		const PoolVector<uint8_t> data = p_image->get_data();
		PoolVector<uint8_t>::Read r = data.read();
		return std::vector<uint8_t>(r.ptr(), r.ptr() + data.size());
	}
};

TEST_F(OpenSimplexNoiseTest, QueriesAreTheWeightedMeanOfTheOctaves) {
	NoiseSettings octave1;
	octave1.octaves = 1;
	NoiseSettings deep;
	deep.octaves = 9;
	deep.persistence = 0.8f;
	deep.lacunarity = 1.7f;
	deep.period = 13.5f;
	NoiseSettings wrapping; // seed + 2i wraps past the largest int
	wrapping.seed = INT_MAX - 3;
	wrapping.octaves = 4;
	NoiseSettings negative;
	negative.seed = -12345;
	negative.period = 0.75f;
	const NoiseSettings settings[] = { NoiseSettings(), octave1, deep, wrapping, negative };
	const float points[][4] = { { 0, 0, 0, 0 }, { 10.25f, -3.5f, 7, 1 }, { -200, 55.5f, -0.125f, 300 }, { 1e4f, 2e4f, -3e4f, 4e4f } };
	for (const NoiseSettings &s : settings) {
		noise_apply(noise.ptr(), s);
		for (const float *p : points) {
			SCOPED_TRACE(testing::Message() << "seed " << s.seed << " octaves " << s.octaves << " at " << p[0] << "," << p[1]);
			EXPECT_EQ(noise->get_noise_2d(p[0], p[1]), noise_model(s, { p[0], p[1] }));
			EXPECT_EQ(noise->get_noise_3d(p[0], p[1], p[2]), noise_model(s, { p[0], p[1], p[2] }));
			EXPECT_EQ(noise->get_noise_4d(p[0], p[1], p[2], p[3]), noise_model(s, { p[0], p[1], p[2], p[3] }));
			EXPECT_EQ(noise->get_noise_1d(p[0]), noise_model(s, { p[0], 1.0f }));
			EXPECT_EQ(noise->get_noise_2dv(Vector2(p[0], p[1])), noise->get_noise_2d(p[0], p[1]));
			EXPECT_EQ(noise->get_noise_3dv(Vector3(p[0], p[1], p[2])), noise->get_noise_3d(p[0], p[1], p[2]));
			// Through the bound methods too.
			EXPECT_EQ((float)noise->call("get_noise_2d", p[0], p[1], Variant(), Variant(), Variant()), noise->get_noise_2d(p[0], p[1]));
		}
	}
}

TEST_F(OpenSimplexNoiseTest, TheKitGivesVariedValuesInRangeThatFollowTheSeed) {
	osn_context a, b;
	open_simplex_noise(0, &a);
	open_simplex_noise(1, &b);
	int differ = 0, nonzero = 0;
	double lo = 0, hi = 0;
	for (int i = 0; i < 2000; i++) {
		const double x = i * 0.37 - 300, y = i * 0.11 + 5, z = i * -0.07, w = i * 0.23;
		for (double v : { open_simplex_noise2(&a, x, y), open_simplex_noise3(&a, x, y, z), open_simplex_noise4(&a, x, y, z, w) }) {
			ASSERT_TRUE(v >= -1.0 && v <= 1.0) << v;
			lo = std::min(lo, v);
			hi = std::max(hi, v);
			nonzero += v != 0;
		}
		differ += open_simplex_noise2(&a, x, y) != open_simplex_noise2(&b, x, y);
		// Continuous: a tiny step changes the value a little.
		EXPECT_NEAR(open_simplex_noise3(&a, x, y, z), open_simplex_noise3(&a, x + 1e-4, y, z), 1e-2);
	}
	EXPECT_GT(differ, 1900);
	EXPECT_GT(nonzero, 5900);
	EXPECT_LT(lo, -0.5);
	EXPECT_GT(hi, 0.5);
	// Integer lattice points of the 2D noise are not all zero (it is not a
	// plain gradient noise on the square grid).
	bool any = false;
	for (int i = 1; i < 20; i++) {
		any |= open_simplex_noise2(&a, i, 2 * i) != 0;
	}
	EXPECT_TRUE(any);
}

TEST_F(OpenSimplexNoiseTest, ImagesCarryTheNoiseAsGreyBytes) {
	NoiseSettings s;
	s.period = 3.0f;
	noise_apply(noise.ptr(), s);
	// The row index is the first coordinate.
	const Ref<Image> img = noise->get_image(4, 2);
	ASSERT_EQ(img->get_width(), 4);
	ASSERT_EQ(img->get_height(), 2);
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGBA8);
	EXPECT_FALSE(img->has_mipmaps());
	const std::vector<uint8_t> px = pixels(img);
	for (int row = 0; row < 2; row++) {
		for (int col = 0; col < 4; col++) {
			const uint8_t expected = noise_model_byte(noise_model(s, { (float)row, (float)col }));
			const uint8_t *p = &px[(row * 4 + col) * 4];
			EXPECT_EQ(p[0], expected) << row << "," << col;
			EXPECT_EQ(p[1], expected);
			EXPECT_EQ(p[2], expected);
			EXPECT_EQ(p[3], 255);
		}
	}

	const int size = 24;
	const Ref<Image> tile = noise->get_seamless_image(size);
	ASSERT_EQ(tile->get_width(), size);
	ASSERT_EQ(tile->get_height(), size);
	const std::vector<uint8_t> tp = pixels(tile);
	const float radius = (float)(size / 6.283185307179586);
	auto on_circle = [&](int p_i, float &r_sin, float &r_cos) {
		const float angle = (float)(((float)p_i / size) * 6.283185307179586);
		r_sin = radius * std::sin(angle);
		r_cos = radius * std::cos(angle);
	};
	for (int row = 0; row < size; row++) {
		for (int col = 0; col < size; col++) {
			float z, w, x, y;
			on_circle(row, z, w);
			on_circle(col, x, y);
			ASSERT_EQ(tp[(row * size + col) * 4], noise_model_byte(noise_model(s, { x, y, z, w }))) << row << "," << col;
		}
	}
	// One step past the last column is the circle point of column 0.
	float x0, y0, z0, w0, xn, yn;
	on_circle(0, x0, y0);
	on_circle(0, z0, w0);
	const float past = (float)(((float)size / size) * 6.283185307179586);
	xn = radius * std::sin(past);
	yn = radius * std::cos(past);
	EXPECT_NEAR(noise->get_noise_4d(xn, yn, z0, w0), noise->get_noise_4d(x0, y0, z0, w0), 1e-5);

	// Two resources with the same settings make the same image.
	Ref<OpenSimplexNoise> twin;
	twin.instance();
	noise_apply(twin.ptr(), s);
	EXPECT_EQ(pixels(twin->get_seamless_image(size)), tp);
}

TEST_F(OpenSimplexNoiseTest, ImageSidesOutsideTheLimitsGiveAnEmptyImageAndAReport) {
	const struct {
		int width, height;
		const char *report;
	} cases[] = {
		{ 0, 4, "Condition \"p_width <= 0\" is true." },
		{ 4, -1, "Condition \"p_height <= 0\" is true." },
		{ 16385, 1, "Condition \"p_width > MAX_WIDTH\" is true." },
		{ 65536, 65536, "Condition \"p_width > MAX_WIDTH\" is true." },
	};
	for (const auto &c : cases) {
		ErrorCapture errors;
		const Ref<Image> img = noise->get_image(c.width, c.height);
		ASSERT_TRUE(img.is_valid());
		EXPECT_TRUE(img->empty()) << c.width << "x" << c.height;
		EXPECT_EQ(errors.last(), c.report) << c.width << "x" << c.height;
	}
	ErrorCapture errors;
	EXPECT_TRUE(noise->get_seamless_image(0)->empty());
	EXPECT_EQ(errors.count(), 1u);
}

// Under an allocation cap: pixels the allocator refuses give an empty image,
// as a size past the limits does, and the process goes on.
TEST_F(OpenSimplexNoiseTest, PixelsTheAllocatorRefusesGiveAnEmptyImage) {
	if (!in_allocation_capped_child("OpenSimplexNoiseTest.PixelsTheAllocatorRefusesGiveAnEmptyImage", 8)) {
		return;
	}
	const struct {
		const char *call;
		std::function<Ref<Image>()> make;
	} calls[] = {
		{ "get_image", [&]() { return noise->get_image(2000, 1500); } }, // 12 MB
		{ "get_seamless_image", [&]() { return noise->get_seamless_image(1500); } }, // 9 MB
	};
	for (const auto &c : calls) {
		ErrorCapture errors;
		const Ref<Image> img = c.make();
		ASSERT_TRUE(img.is_valid()) << c.call;
		EXPECT_TRUE(img->empty()) << c.call;
		EXPECT_EQ(errors.count(), 1u) << c.call; // the allocator's, no second one
		EXPECT_TRUE(errors.has_from("alloc_static", "Condition \"!mem\" is true. Returned: __null")) << c.call << ": " << errors.last();
	}
	EXPECT_EQ(noise->get_image(4, 2)->get_width(), 4);
	end_allocation_capped_body();
}

TEST_F(OpenSimplexNoiseTest, SettersCheckEmitAndNeverReseedOnOctaveChanges) {
	NoiseChangeCounter counter;
	counter.watch(noise.ptr());
	EXPECT_EQ(noise->get_seed(), 0);
	EXPECT_EQ(noise->get_octaves(), 3);
	EXPECT_EQ(noise->get_period(), 64.0f);
	EXPECT_EQ(noise->get_persistence(), 0.5f);
	EXPECT_EQ(noise->get_lacunarity(), 2.0f);

	const struct {
		int ask, stored, signals;
		bool reports;
	} octaves[] = {
		{ 3, 3, 0, false }, // unchanged
		{ 10, 3, 0, true }, // above nine: refused
		{ -5, 1, 1, false },
		{ 0, 1, 1, false }, // compared before clamping: stores 1 again
		{ 9, 9, 1, false },
	};
	for (const auto &o : octaves) {
		ErrorCapture errors;
		counter.count = 0;
		noise->set_octaves(o.ask);
		EXPECT_EQ(noise->get_octaves(), o.stored) << o.ask;
		EXPECT_EQ(counter.count, o.signals) << o.ask;
		EXPECT_EQ(errors.has("Condition \"p_octaves > 9\" is true."), o.reports) << o.ask;
	}

	// Lowering and raising the count again gives the values of before.
	const float before = noise->get_noise_3d(5, 6, 7);
	noise->set_octaves(2);
	noise->set_octaves(9);
	EXPECT_EQ(noise->get_noise_3d(5, 6, 7), before);

	counter.count = 0;
	noise->set_seed(0);
	noise->set_period(64);
	noise->set_persistence(0.5f);
	noise->set_lacunarity(2);
	EXPECT_EQ(counter.count, 0);
	noise->set_seed(7);
	noise->set_period(10);
	noise->set_persistence(0.25f);
	noise->set_lacunarity(3);
	EXPECT_EQ(counter.count, 4);
	// A NaN never equals the stored one.
	noise->set_period(NAN);
	noise->set_period(NAN);
	EXPECT_EQ(counter.count, 6);
	// No range is enforced besides the octaves.
	noise->set_persistence(-4);
	EXPECT_EQ(noise->get_persistence(), -4.0f);

	EXPECT_EQ(noise->get_save_class(), "OpenSimplexNoise");
}

} // namespace QV_TEST_UNIT
