#ifndef QV_REVERB_H
#define QV_REVERB_H

// Reverb: one channel's room reverberation: a predelay line with feedback,
// an optional one-pole high-pass, eight damped combs in parallel and four
// all-passes in series. Buffers are sized for the mix rate and spread base
// given at set-up; process allocates nothing and takes at most 1024 frames.
// Recirculating values below 2^-111 are flushed to zero, so tails end in
// exact silence instead of running on subnormal numbers.

#include "core/base/typedefs.h"

class Reverb {
public:
	enum {
		INPUT_BUFFER_MAX_SIZE = 1024,
	};

private:
	enum {
		COMBS = 8,
		ALLPASSES = 4,
	};

	struct Comb {
		int size = 0; // entries in buffer, at least 5 once configured
		float *buffer = nullptr;
		float feedback = 0;
		float damp = 0;
		float damp_h = 0; // low-pass state
		int pos = 0; // below size
		int extra_spread_frames = 0; // the part of size that comes from the spread base
	};

	struct AllPass {
		int size = 0;
		float *buffer = nullptr;
		int pos = 0;
		int extra_spread_frames = 0;
	};

	static const float comb_tunings[COMBS];
	static const float allpass_tunings[ALLPASSES];

	float *input_buffer = nullptr; // INPUT_BUFFER_MAX_SIZE entries
	Comb comb[COMBS];
	AllPass allpass[ALLPASSES];
	float *echo_buffer = nullptr; // the predelay line
	int echo_buffer_size = 0;
	int echo_buffer_pos = 0;
	float hp_last_in = 0; // high-pass state
	float hp_last_out = 0;

	struct Parameters {
		float room_size = 0.8f;
		float damp = 0.5f;
		float wet = 0.0f;
		float dry = 1.0f;
		float mix_rate = 44100;
		float extra_spread_base = 0;
		float extra_spread = 1.0f; // 0..1 once stored
		float predelay = 150;
		float predelay_fb = 0.4f;
		float hpf = 0; // 0..1 once stored
	} params;

	void configure_buffers();
	void update_parameters();
	void clear_buffers();

public:
	void set_room_size(float p_size);
	void set_damp(float p_damp);
	void set_wet(float p_wet) { params.wet = p_wet; }
	void set_dry(float p_dry) { params.dry = p_dry; }
	void set_predelay(float p_predelay) { params.predelay = p_predelay; }
	void set_predelay_feedback(float p_predelay_fb) { params.predelay_fb = p_predelay_fb; }
	// Kept within 0..1: a wider spread would run the filters past their buffers.
	void set_extra_spread(float p_spread);
	void set_mix_rate(float p_mix_rate);
	void set_extra_spread_base(float p_sec);
	void set_highpass(float p_frq);

	void process(float *p_src, float *p_dst, int p_frames);

	Reverb();
	~Reverb();
	Reverb(const Reverb &) = delete;
	Reverb &operator=(const Reverb &) = delete;
};

#endif // QV_REVERB_H
