/*
 * Holds the step and index tables shared with playback and encodes one channel by running each
 * sample through _encode_one, which carries predictor and step index on to the next sample.
 */
#include "scene/resources/audio_ima_adpcm.h"

#include "core/math/math_funcs.h"

const int16_t _ima_adpcm_step_table[89] = {
	7, 8, 9, 10, 11, 12, 13, 14, 16, 17,
	19, 21, 23, 25, 28, 31, 34, 37, 41, 45,
	50, 55, 60, 66, 73, 80, 88, 97, 107, 118,
	130, 143, 157, 173, 190, 209, 230, 253, 279, 307,
	337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
	876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066,
	2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358,
	5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899,
	15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767
};

const int8_t _ima_adpcm_index_table[16] = {
	-1, -1, -1, -1, 2, 4, 6, 8,
	-1, -1, -1, -1, 2, 4, 6, 8
};

// Picks the nibble by successive subtraction: with step 7, predictor 0 and target 10 it takes 7,
// then 3, giving nibble 6, predictor 10 and step index 6.
static uint8_t _encode_one(int32_t p_target, int32_t &r_predictor, int &r_step_index) {
	const int32_t step = _ima_adpcm_step_table[r_step_index];
	int32_t diff = p_target - r_predictor;
	uint8_t nibble = 0;
	if (diff < 0) {
		nibble = 8;
		diff = -diff;
	}
	int32_t vpdiff = step >> 3;
	if (diff >= step) {
		nibble |= 4;
		diff -= step;
		vpdiff += step;
	}
	if (diff >= (step >> 1)) {
		nibble |= 2;
		diff -= step >> 1;
		vpdiff += step >> 1;
	}
	if (diff >= (step >> 2)) {
		nibble |= 1;
		vpdiff += step >> 2;
	}
	// Follows the value _ima_decode will rebuild, not the target, so rounding errors do not pile
	// up.
	r_predictor += (nibble & 8) ? -vpdiff : vpdiff;
	r_predictor = CLAMP(r_predictor, -32768, 32767);
	r_step_index = CLAMP(r_step_index + _ima_adpcm_index_table[nibble], 0, 88);
	return nibble;
}

PoolVector<uint8_t> audio_ima_adpcm_encode(const float *p_samples, int p_count, int p_stride) {
	const int padded = p_count + (p_count & 1);
	PoolVector<uint8_t> out;
	out.resize(4 + padded / 2);
	PoolVector<uint8_t>::Write w = out.write();
	for (int i = 0; i < 4 + padded / 2; i++) {
		// Nibbles are or-ed in below, so the bytes must start at zero.
		w[i] = 0;
	}
	int32_t predictor = 0;
	int step_index = 0;
	for (int i = 0; i < padded; i++) {
		int32_t target = 0;
		if (i < p_count) {
			const double v = (double)p_samples[(size_t)i * p_stride] * 32767.0;
			target = v != v ? 0 : (int32_t)CLAMP(v, -32768.0, 32767.0);
		}
		const uint8_t nibble = _encode_one(target, predictor, step_index);
		// Nibbles 6 and 1 for samples 0 and 1 give byte 0x16.
		w[4 + i / 2] |= (i & 1) ? (uint8_t)(nibble << 4) : nibble;
	}
	return out;
}
