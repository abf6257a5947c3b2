/*
 * Checks the coefficients AudioFilterSW works out and how its Processor applies them to samples.
 * The first two tests fill in a filter's settings and read back what prepare_coefficients makes of
 * them, once against fixed numbers and once for settings past their limits. The last binds a
 * Processor to a filter and changes the cutoff, after which the coefficients have to glide to
 * their new values as samples pass through.
 */
#include "servers/audio/audio_filter_sw.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

TEST(AudioFilterSWTest, CoefficientTable) {
	struct Case {
		AudioFilterSW::Mode mode;
		float cutoff, resonance, gain;
		int stages;
		float a1, a2, b0, b1, b2;
	};
	// The feedback terms a1 and a2 are stored with the sign for adding. In the low-pass row b0 +
	// b1 + b2 is 0.0177453, the same as 1 - a1 - a2, so a constant input passes at a gain of 1.
	const Case cases[] = {
		{ AudioFilterSW::MODE_LOW_PASS, 1000, 0.5f, 1, 1, 1.7335769f, -0.7513222f, 0.0044363f, 0.0088727f, 0.0044363f },
		{ AudioFilterSW::MODE_BAND_PASS, 1000, 0.5f, 1, 1, 1.8484969f, -0.8674186f, 0.0937492f, 0.0f, -0.0937492f },
		{ AudioFilterSW::MODE_HIGH_SHELF, 1000, 1, 0.5f, 1, 1.8944918f, -0.9041634f, 0.2637930f, -0.4699962f, 0.2158747f },
	};
	for (const Case &c : cases) {
		AudioFilterSW f;
		f.set_mode(c.mode);
		f.set_cutoff(c.cutoff);
		f.set_resonance(c.resonance);
		f.set_gain(c.gain);
		f.set_stages(c.stages);
		AudioFilterSW::Coeffs k;
		f.prepare_coefficients(&k);
		EXPECT_NEAR(k.a1, c.a1, 1e-6) << c.mode;
		EXPECT_NEAR(k.a2, c.a2, 1e-6) << c.mode;
		EXPECT_NEAR(k.b0, c.b0, 1e-6) << c.mode;
		EXPECT_NEAR(k.b1, c.b1, 1e-6) << c.mode;
		EXPECT_NEAR(k.b2, c.b2, 1e-6) << c.mode;
	}
}

TEST(AudioFilterSWTest, LimitsOfTheDescription) {
	auto coeffs = [](float p_cutoff, float p_resonance, float p_gain, AudioFilterSW::Mode p_mode) {
		AudioFilterSW f;
		f.set_mode(p_mode);
		f.set_cutoff(p_cutoff);
		f.set_resonance(p_resonance);
		f.set_gain(p_gain);
		AudioFilterSW::Coeffs k;
		f.prepare_coefficients(&k);
		return std::vector<float>({ k.a1, k.a2, k.b0, k.b1, k.b2 });
	};
	// Both calls end at the same held cutoff, so the results match exactly: 30000 comes down to
	// what 22562 gives, and 0.2 goes up to 1.
	EXPECT_EQ(coeffs(30000, 0.5f, 1, AudioFilterSW::MODE_LOW_PASS), coeffs(22562, 0.5f, 1, AudioFilterSW::MODE_LOW_PASS));
	EXPECT_EQ(coeffs(0.2f, 0.5f, 1, AudioFilterSW::MODE_LOW_PASS), coeffs(1, 0.5f, 1, AudioFilterSW::MODE_LOW_PASS));
	// The floors are doubles, the settings floats: equal up to that rounding.
	auto near = [](const std::vector<float> &p_a, const std::vector<float> &p_b) {
		for (size_t i = 0; i < p_a.size(); i++) {
			EXPECT_NEAR(p_a[i], p_b[i], 1e-5) << i;
		}
	};
	near(coeffs(1000, -3, 1, AudioFilterSW::MODE_LOW_PASS), coeffs(1000, 0.0001f, 1, AudioFilterSW::MODE_LOW_PASS));
	near(coeffs(1000, 1, 0, AudioFilterSW::MODE_LOW_SHELF), coeffs(1000, 1, 0.001f, AudioFilterSW::MODE_LOW_SHELF));
	// A band limit whose lower frequency is 0 or below still gives numbers.
	for (float v : coeffs(2000, 0, 1, AudioFilterSW::MODE_BAND_LIMIT)) {
		EXPECT_TRUE(std::isfinite(v));
	}
}

TEST(AudioFilterSWTest, ProcessorGlidesAndKeepsHistoryWhenAsked) {
	AudioFilterSW f;
	f.set_cutoff(1000);
	AudioFilterSW::Processor p;
	p.update_coefficients(); // unbound: nothing
	EXPECT_EQ(p.get_coeffs().b0, 0.0f);
	p.bind_filter(&f);
	p.update_coefficients();
	const AudioFilterSW::Coeffs first = p.get_coeffs();
	f.set_cutoff(4000);
	// With a length of 64 the update leaves the coefficients where they are and spreads the change
	// over the next 64 samples. It is process, called with its last argument true, that moves
	// them; the target is reached by repeated float additions, hence the tolerance.
	p.update_coefficients(64);
	EXPECT_EQ(p.get_coeffs().b0, first.b0);
	std::vector<float> samples(64, 0.5f);
	p.process(samples.data(), 64, 1, true);
	AudioFilterSW::Coeffs target;
	f.prepare_coefficients(&target);
	EXPECT_NEAR(p.get_coeffs().b0, target.b0, 1e-5);
	EXPECT_NEAR(p.get_coeffs().a1, target.a1, 1e-5);
	// Rebinding without clearing continues the signal: a constant input stays near its level.
	p.bind_filter(&f, false);
	float s = 0.5f;
	p.process_sample(s);
	EXPECT_NEAR(s, 0.5f, 0.05f);
}

} // namespace

} // namespace QV_TEST_UNIT
