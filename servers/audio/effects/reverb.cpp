/*
 * Runs a mono block through a feedback echo line, an optional high-pass, parallel combs and serial
 * all-passes, then mixes the result with the dry input. Changing the rate or spread base frees and
 * reallocates the delay lines, which drops the tail, so neither may overlap process. Comb damping
 * depends on the rate but is computed only in update_parameters, so set the rate before room size
 * or damping.
 */
#include "servers/audio/effects/reverb.h"

#include "core/base/memory.h"

#include <cmath>
#include <cstring>

// Delays in seconds, so they scale with the rate: 1116 frames at 44100 Hz become 1215 at 48000.
const float Reverb::comb_tunings[COMBS] = {
	1116 / 44100.0f, 1188 / 44100.0f, 1277 / 44100.0f, 1356 / 44100.0f,
	1422 / 44100.0f, 1491 / 44100.0f, 1557 / 44100.0f, 1617 / 44100.0f
};

const float Reverb::allpass_tunings[ALLPASSES] = {
	225 / 44100.0f, 341 / 44100.0f, 441 / 44100.0f, 556 / 44100.0f
};

// Values whose biased exponent is below 16 (magnitude under 2^-111,
// subnormals and zero included) become exactly 0.
static QV_FORCE_INLINE float _undenormalize(float p_value) {
	// Copying the bits avoids reading a float through an integer pointer; infinities and NaN have
	// exponent 255 and pass unchanged.
	uint32_t bits;
	memcpy(&bits, &p_value, 4);
	return ((bits & 0x7f800000) >> 23) < 16 ? 0.0f : p_value;
}

static int _nearest(double p_value) {
	return (int)std::nearbyint(p_value);
}

// p_dst must not alias p_src: it is cleared and used as the work buffer, while p_src is read again
// in the final mix. Frames past the cap are left unwritten, so longer blocks must be split by the
// caller.
void Reverb::process(float *p_src, float *p_dst, int p_frames) {
	if (p_frames > INPUT_BUFFER_MAX_SIZE) {
		p_frames = INPUT_BUFFER_MAX_SIZE;
	}
	// Held to the int range before rounding: a longer predelay has no defined
	// conversion (on x86 it comes out as INT_MIN, the shortest predelay
	// instead of the longest). NaN takes the short end, which is always safe.
	const double predelay_d = (double)params.predelay / 1000.0 * (double)params.mix_rate;
	int predelay_frames = predelay_d == predelay_d ? _nearest(CLAMP(predelay_d, -2147483648.0, 2147483647.0)) : 10;
	if (predelay_frames < 10) {
		predelay_frames = 10;
	}
	// The delay must stay shorter than the line, or the read would land on the cell about to be
	// written.
	if (predelay_frames >= echo_buffer_size) {
		predelay_frames = echo_buffer_size - 1;
	}
	for (int i = 0; i < p_frames; i++) {
		if (echo_buffer_pos >= echo_buffer_size) {
			echo_buffer_pos = 0;
		}
		int read_pos = echo_buffer_pos - predelay_frames;
		while (read_pos < 0) {
			read_pos += echo_buffer_size;
		}
		// The input itself passes undelayed and only its repeats come from the line: with the
		// default 150 ms and 0.4, echoes of 0.4, 0.16 and so on follow 6615 frames apart at 44100
		// Hz.
		const float in = _undenormalize(echo_buffer[read_pos] * params.predelay_fb + p_src[i]);
		echo_buffer[echo_buffer_pos] = in;
		input_buffer[i] = in;
		p_dst[i] = 0;
		echo_buffer_pos++;
	}

	if (params.hpf > 0) {
		// hpf scales the corner up to 6000 Hz, so 0.5 gives 3000. a0 and a1 cancel at DC and give
		// gain 1 at the top of the band.
		const float c = (float)std::exp(-2.0 * M_PI * 6000.0 * (double)params.hpf / (double)params.mix_rate);
		const float a0 = (float)((1.0 + (double)c) / 2.0);
		const float a1 = (float)(-(1.0 + (double)c) / 2.0);
		for (int i = 0; i < p_frames; i++) {
			const float x = input_buffer[i];
			const float y = c * hp_last_out + (a0 * x + a1 * hp_last_in);
			input_buffer[i] = y;
			hp_last_out = y;
			hp_last_in = x;
		}
	}

	for (int i = 0; i < COMBS; i++) {
		Comb &c = comb[i];
		// Spread 1 uses the whole buffer and 0 only the tuned part: with a 0.01 s base at 44100
		// Hz, the first comb loops over 1557 or 1116 frames.
		const int size_limit = c.size - _nearest((double)c.extra_spread_frames * (1.0 - (double)params.extra_spread));
		for (int j = 0; j < p_frames; j++) {
			// Tested before the access because a reduced spread can leave pos beyond the new
			// limit.
			if (c.pos >= size_limit) {
				c.pos = 0;
			}
			const float out = _undenormalize(c.buffer[c.pos] * c.feedback);
			// The low-pass sits inside the loop, so high frequencies lose more on each pass and
			// die out sooner.
			c.damp_h = (float)((1.0 - (double)c.damp) * (double)out + (double)c.damp * (double)c.damp_h);
			c.buffer[c.pos] = input_buffer[j] + c.damp_h;
			p_dst[j] += c.damp_h;
			c.pos++;
		}
	}

	for (int i = 0; i < ALLPASSES; i++) {
		AllPass &a = allpass[i];
		const int size_limit = a.size - _nearest((double)a.extra_spread_frames * (1.0 - (double)params.extra_spread));
		for (int j = 0; j < p_frames; j++) {
			if (a.pos >= size_limit) {
				a.pos = 0;
			}
			const float aux = a.buffer[a.pos];
			// The same 0.7 fed back here and subtracted below keeps the level of every frequency
			// and changes only its timing. Each stage rewrites p_dst as input for the next.
			a.buffer[a.pos] = _undenormalize(0.7f * aux + p_dst[j]);
			p_dst[j] = aux - 0.7f * a.buffer[a.pos];
			a.pos++;
		}
	}

	for (int i = 0; i < p_frames; i++) {
		p_dst[i] = params.wet * p_dst[i] * 0.6f + params.dry * p_src[i];
	}
}

void Reverb::set_room_size(float p_size) {
	params.room_size = p_size;
	update_parameters();
}

void Reverb::set_damp(float p_damp) {
	params.damp = p_damp;
	update_parameters();
}

void Reverb::set_extra_spread(float p_spread) {
	params.extra_spread = p_spread < 0 ? 0 : (p_spread > 1 ? 1 : p_spread);
	// NaN fails both comparisons above and would otherwise reach the integer conversion in
	// process.
	if (p_spread != p_spread) {
		params.extra_spread = 1;
	}
}

void Reverb::set_highpass(float p_frq) {
	params.hpf = p_frq > 1 ? 1 : (p_frq < 0 ? 0 : p_frq);
	if (p_frq != p_frq) {
		params.hpf = 0;
	}
}

void Reverb::set_mix_rate(float p_mix_rate) {
	params.mix_rate = p_mix_rate;
	configure_buffers();
}

void Reverb::set_extra_spread_base(float p_sec) {
	params.extra_spread_base = p_sec;
	configure_buffers();
}

void Reverb::configure_buffers() {
	// Frees the old lines first, since the pointers are overwritten below.
	clear_buffers();
	for (int i = 0; i < COMBS; i++) {
		Comb &c = comb[i];
		c.extra_spread_frames = _nearest(params.extra_spread_base * params.mix_rate);
		c.size = c.extra_spread_frames + _nearest(comb_tunings[i] * params.mix_rate);
		if (c.size < 5) {
			c.size = 5;
		}
		c.buffer = memnew_arr(float, c.size);
		c.pos = 0;
		for (int j = 0; j < c.size; j++) {
			c.buffer[j] = 0;
		}
	}
	for (int i = 0; i < ALLPASSES; i++) {
		AllPass &a = allpass[i];
		a.extra_spread_frames = _nearest(params.extra_spread_base * params.mix_rate);
		a.size = a.extra_spread_frames + _nearest(allpass_tunings[i] * params.mix_rate);
		if (a.size < 5) {
			a.size = 5;
		}
		a.buffer = memnew_arr(float, a.size);
		a.pos = 0;
		for (int j = 0; j < a.size; j++) {
			a.buffer[j] = 0;
		}
	}
	// Half a second plus one frame, 22051 at 44100 Hz, which limits the predelay to 22050 frames.
	echo_buffer_size = (int)((double)params.mix_rate * 0.5 + 1.0);
	// At least one entry, so a zero rate still leaves a line to read.
	if (echo_buffer_size < 2) {
		echo_buffer_size = 2;
	}
	echo_buffer = memnew_arr(float, echo_buffer_size);
	for (int i = 0; i < echo_buffer_size; i++) {
		echo_buffer[i] = 0;
	}
	echo_buffer_pos = 0;
}

void Reverb::update_parameters() {
	for (int i = 0; i < COMBS; i++) {
		Comb &c = comb[i];
		// The default room size 0.8 gives 0.924; the cap of 0.98 keeps the loop gain below 1 so
		// the tail decays.
		c.feedback = params.room_size * 0.28f + 0.7f;
		if (c.feedback < 0.7f) {
			c.feedback = 0.7f;
		} else if (c.feedback > 0.98f) {
			c.feedback = 0.98f;
		}
		const double a = 0.5 + 0.5 * (double)params.damp;
		// A larger damp setting gives a smaller coefficient and a brighter tail: at 44100 Hz, 0
		// gives about 0.70 and 1 about 0.24.
		c.damp = (float)std::exp(-2.0 * M_PI * 10000.0 * a * a / (double)params.mix_rate);
	}
}

// Pointers are nulled after freeing, so repeated calls are harmless. The fixed-size input_buffer
// is left to the destructor.
void Reverb::clear_buffers() {
	if (echo_buffer) {
		memdelete_arr(echo_buffer);
		echo_buffer = nullptr;
	}
	for (int i = 0; i < COMBS; i++) {
		if (comb[i].buffer) {
			memdelete_arr(comb[i].buffer);
			comb[i].buffer = nullptr;
		}
	}
	for (int i = 0; i < ALLPASSES; i++) {
		if (allpass[i].buffer) {
			memdelete_arr(allpass[i].buffer);
			allpass[i].buffer = nullptr;
		}
	}
}

Reverb::Reverb() {
	input_buffer = memnew_arr(float, INPUT_BUFFER_MAX_SIZE);
	configure_buffers();
	update_parameters();
}

Reverb::~Reverb() {
	memdelete_arr(input_buffer);
	clear_buffers();
}
