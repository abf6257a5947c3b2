/*
 * Turns a preset's centre frequencies into band-pass coefficients and hands out filters that use
 * them. Choosing a layout refills the band array, changing the rate keeps it, and both then
 * recompute the coefficients. A processor receives a copy, so one taken earlier must be fetched
 * again after either call.
 */
#include "servers/audio/effects/eq.h"

#include "core/base/error_macros.h"
#include "core/math/math_defs.h"

#include <cmath>

namespace {

const double bands_6[] = { 32, 100, 320, 1000, 3200, 10000 };
const double bands_8[] = { 32, 72, 192, 512, 1200, 3000, 7500, 16000 };
const double bands_10[] = { 31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 16000 };
const double bands_21[] = { 22, 32, 44, 63, 90, 125, 175, 250, 350, 500, 700, 1000, 1400, 2000, 2800, 4000, 5600, 8000, 11000, 16000, 22000 };

struct Layout {
	const double *freqs;
	int count;
};

// Indexed by Preset value, so the order must follow that enum.
const Layout layouts[] = {
	{ bands_6, 6 },
	{ bands_8, 8 },
	{ bands_10, 10 },
	{ bands_21, 21 },
};

const double LN2 = 0.6931471805599453;
// The half-power gain, and its multiples as the quadratic uses them.
const double G = 0.5000000000000001;

// The root of the band's quadratic, or false when it has none usable.
bool solve_band(double p_theta, double p_theta_l, double &r_root) {
	const double c = std::cos(p_theta), cl = std::cos(p_theta_l), sl = std::sin(p_theta_l);
	const double a = G * c * c - 1.0000000000000002 * cl * c + G - sl * sl;
	const double b = 1.0000000000000002 * cl * cl + G * c * c - 1.0000000000000002 * cl * c - G + sl * sl;
	const double cc = 0.12500000000000003 * c * c - 0.25000000000000006 * cl * c + 0.12500000000000003 - 0.25 * sl * sl;
	const double disc = b * b - 4.0 * a * cc;
	// Guards the division and the square root below.
	if (2.0 * a == 0.0 || disc < 0.0) {
		return false;
	}
	r_root = (-b + std::sqrt(disc)) / (2.0 * a);
	return true;
}

} // namespace

void EQ::recalculate_band_coefficients() {
	const int n = band.size();
	for (int i = 0; i < n; i++) {
		const double f = band[i].frequency;
		const double lf = std::log(f) / LN2;
		double octave;
		// An end band has one neighbour, whose distance serves as the width; band[1] exists
		// because the smallest layout has six bands.
		if (i == 0) {
			octave = std::log(band[1].frequency) / LN2 - lf;
		} else if (i == n - 1) {
			octave = lf - std::log(band[i - 1].frequency) / LN2;
		} else {
			const double next = std::log(band[i + 1].frequency) / LN2 - lf;
			const double prev = lf - std::log(band[i - 1].frequency) / LN2;
			octave = (next + prev) * 0.5;
		}
		// Half the width below the centre, in whole hertz: for 1000 between 320 and 3200, octave
		// is about 1.661 and the edge 1000 / 1.778, rounded to 562.
		const double frq_l = std::round(f / std::pow(2.0, octave * 0.5));
		const double theta = Math_TAU * f / (double)mix_rate;
		const double theta_l = Math_TAU * frq_l / (double)mix_rate;
		double r = 0.0;
		const int roots = solve_band(theta, theta_l, r) ? 1 : 0;
		// A skipped band keeps its previous coefficients, which are zeros just after a layout
		// change.
		ERR_CONTINUE(roots == 0);
		Band &b = band.write[i];
		// This combination makes the gain at theta 1 for whatever root was found; r sets only the
		// width.
		b.c_in = (float)(0.5 - r);
		b.c_fb2 = (float)(2.0 * r);
		b.c_fb1 = (float)(2.0 * (0.5 + r) * std::cos(theta));
	}
}

void EQ::set_preset_band_mode(Preset p_preset) {
	const int idx = (p_preset >= PRESET_8_BANDS && p_preset <= PRESET_21_BANDS) ? (int)p_preset : 0;
	band.resize(0);
	for (int i = 0; i < layouts[idx].count; i++) {
		Band b;
		b.frequency = (float)layouts[idx].freqs[i];
		band.push_back(b);
	}
	recalculate_band_coefficients();
}

void EQ::set_mix_rate(float p_mix_rate) {
	mix_rate = p_mix_rate;
	recalculate_band_coefficients();
}

float EQ::get_band_frequency(int p_band) {
	ERR_FAIL_INDEX_V(p_band, band.size(), 0);
	return band[p_band].frequency;
}

EQ::BandProcess EQ::get_band_processor(int p_band) const {
	BandProcess bp;
	// A bad index yields zero coefficients, a filter that outputs silence.
	ERR_FAIL_INDEX_V(p_band, band.size(), bp);
	bp.c_in = band[p_band].c_in;
	bp.c_fb1 = band[p_band].c_fb1;
	bp.c_fb2 = band[p_band].c_fb2;
	return bp;
}
