#ifndef QV_EQ_H
#define QV_EQ_H

// EQ: a bank of second-order band-pass filters at the fixed centre
// frequencies of one layout. Each band's coefficients give gain 1 at its
// centre and half power at a lower edge set by the band's width in octaves
// (the mean distance to its neighbours); they are computed in double once,
// when the layout or the mix rate is set, and stored as floats.

#include "core/templates/vector.h"

class EQ {
public:
	enum Preset {
		PRESET_6_BANDS,
		PRESET_8_BANDS,
		PRESET_10_BANDS,
		PRESET_21_BANDS,
	};

	struct Band {
		float frequency = 0.0f; // Hz
		float c_in = 0.0f; // times (x - x2)
		float c_fb2 = 0.0f; // times y2, subtracted
		float c_fb1 = 0.0f; // times y1, added
	};

	// The running filter of one band on one signal.
	struct BandProcess {
		float c_in = 0, c_fb2 = 0, c_fb1 = 0;
		float x0 = 0, x1 = 0, x2 = 0;
		float y0 = 0, y1 = 0, y2 = 0;

		inline float process(float p_x) {
			x0 = p_x;
			y0 = ((p_x - x2) * c_in + c_fb1 * y1) - c_fb2 * y2;
			x2 = x1;
			x1 = p_x;
			y2 = y1;
			y1 = y0;
			return y0;
		}
	};

private:
	Vector<Band> band; // layout order, ascending frequency
	float mix_rate = 44100.0f;

	void recalculate_band_coefficients();

public:
	// Any value but 1, 2 or 3 is the 6-band layout.
	void set_preset_band_mode(Preset p_preset);
	void set_mix_rate(float p_mix_rate);
	int get_band_count() const { return band.size(); }
	float get_band_frequency(int p_band);
	BandProcess get_band_processor(int p_band) const;
	const Band &get_band(int p_band) const { return band[p_band]; }
};


#endif // QV_EQ_H
