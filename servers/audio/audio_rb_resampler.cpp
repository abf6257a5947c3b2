#include "servers/audio/audio_rb_resampler.h"

#include <cstring>

#include "core/base/error_macros.h"
#include "core/base/memory.h"

AudioRBResampler::~AudioRBResampler() {
	_free_storage();
}

void AudioRBResampler::_free_storage() {
	if (ring) {
		memdelete_arr(ring);
		memdelete_arr(staging);
		ring = nullptr;
		staging = nullptr;
	}
}

// The source step per output frame in 13-bit fixed point. Computed in 64 bits:
// source rates of 2^19 and above would overflow 32.
uint32_t AudioRBResampler::_increment() const {
	return (uint32_t)(((uint64_t)source_rate << FRACTION_BITS) / output_rate);
}

Error AudioRBResampler::setup(int p_channels, int p_src_rate, int p_target_rate, int p_buffer_msec, int p_minbuff_needed) {
	ERR_FAIL_COND_V(p_channels != 1 && p_channels != 2 && p_channels != 4 && p_channels != 6, ERR_INVALID_PARAMETER);
	// A zero step would divide by zero in ready_output_frames(). A step of
	// 2^31 or more takes 2^18 source frames or more for one output frame,
	// more than the largest ring holds (2^18, one frame always free): setup
	// would answer OK and the resampler never give a frame.
	ERR_FAIL_COND_V(p_src_rate <= 0 || p_target_rate <= 0, ERR_INVALID_PARAMETER);
	const uint64_t step = ((uint64_t)p_src_rate << FRACTION_BITS) / (uint64_t)p_target_rate;
	ERR_FAIL_COND_V(step == 0 || step > 0x7fffffff, ERR_INVALID_PARAMETER);

	double want_d = p_buffer_msec / 1000.0 * p_src_rate;
	if (want_d < p_minbuff_needed) {
		want_d = p_minbuff_needed;
	}
	const int want = want_d > 0x7fffffff ? 0x7fffffff : (int)want_d;
	uint32_t bits = 0;
	for (int i = 30; i >= 0; i--) {
		if (want & (1 << i)) {
			bits = i + 1;
			break;
		}
	}
	// The ring with its position must fit the signed 32-bit fixed point: a
	// longer ring (a long buffer time at a high rate) would overflow the
	// position and the shift of its mask, and the reads would land on the
	// wrong frames.
	ERR_FAIL_COND_V(bits > 31 - FRACTION_BITS, ERR_INVALID_PARAMETER);

	if (ring && (bits != ring_bits || (uint32_t)p_channels != channels)) {
		_free_storage();
	}
	if (!ring) {
		channels = p_channels;
		ring_bits = bits;
		rb_len = 1u << bits;
		ring_mask = rb_len - 1;
		ring = memnew_arr(float, rb_len * channels);
		staging = memnew_arr(float, rb_len * channels);
	}
	source_rate = p_src_rate;
	output_rate = p_target_rate;
	offset = 0;
	read_index.store(0);
	write_index.store(0);
	memset(ring, 0, sizeof(float) * rb_len * channels);
	memset(staging, 0, sizeof(float) * rb_len * channels);
	return OK;
}

void AudioRBResampler::clear() {
	if (!ring) {
		return;
	}
	_free_storage();
	offset = 0;
	read_index.store(0);
	write_index.store(0);
}

void AudioRBResampler::flush() {
	read_index.store(0);
	write_index.store(0);
	offset = 0;
}

int AudioRBResampler::get_reader_space() const {
	const int r = read_index.load(std::memory_order_acquire);
	const int w = write_index.load(std::memory_order_acquire);
	if (r == w) {
		return 0;
	}
	return w > r ? w - r : (int)rb_len - r + w;
}

int AudioRBResampler::get_writer_space() const {
	return (int)rb_len - 1 - get_reader_space();
}

int AudioRBResampler::ready_output_frames() const {
	if (!ring) {
		return 0;
	}
	return (int)(((int64_t)get_reader_space() << FRACTION_BITS) / _increment());
}

void AudioRBResampler::write(uint32_t p_frames) {
	// clear() frees the arrays but keeps rb_len: without this check a write
	// after it would pass the length check and copy through the freed
	// (null) arrays, a crash.
	ERR_FAIL_COND(!ring);
	ERR_FAIL_COND(p_frames >= rb_len);
	int w = write_index.load(std::memory_order_relaxed);
	for (uint32_t i = 0; i < p_frames; i++) {
		memcpy(ring + (size_t)w * channels, staging + (size_t)i * channels, sizeof(float) * channels);
		w = (w + 1) & ring_mask;
	}
	// Published after the frames are in the ring.
	write_index.store(w, std::memory_order_release);
}

template <int C>
uint32_t AudioRBResampler::_resample(AudioFrame *p_dest, int p_frames, uint32_t p_increment) {
	uint32_t read = offset & FRACTION_MASK;
	const uint32_t position_mask = (1u << (ring_bits + FRACTION_BITS)) - 1;
	const float *rb = ring;
	for (int i = 0; i < p_frames; i++) {
		offset = (int)(((uint32_t)offset + p_increment) & position_mask);
		read += p_increment;
		const uint32_t pos = (uint32_t)offset >> FRACTION_BITS;
		const float frac = float(offset & FRACTION_MASK) / float(FRACTION_ONE);
		const uint32_t next = (pos + 1) & ring_mask;
		if (C == 1) {
			const float v = rb[pos] + (rb[next] - rb[pos]) * frac;
			p_dest[i] = AudioFrame(v, v);
		} else {
			const float l = rb[pos * C] + (rb[next * C] - rb[pos * C]) * frac;
			const float r = rb[pos * C + 1] + (rb[next * C + 1] - rb[pos * C + 1]) * frac;
			p_dest[i] = AudioFrame(l, r);
		}
	}
	return read >> FRACTION_BITS;
}

bool AudioRBResampler::mix(AudioFrame *p_dest, int p_frames) {
	if (!ring) {
		return false;
	}
	const uint32_t increment = _increment();
	const int space = get_reader_space();
	int n = ready_output_frames();
	if (n > p_frames) {
		n = p_frames;
	}
	uint32_t consumed = 0;
	switch (channels) {
		case 1:
			consumed = _resample<1>(p_dest, n, increment);
			break;
		case 2:
			consumed = _resample<2>(p_dest, n, increment);
			break;
		case 4:
			consumed = _resample<4>(p_dest, n, increment);
			break;
		case 6:
			consumed = _resample<6>(p_dest, n, increment);
			break;
	}
	if (consumed > (uint32_t)space) {
		consumed = space;
	}
	// Published after the frames consumed were read.
	read_index.store((read_index.load(std::memory_order_relaxed) + (int)consumed) & ring_mask, std::memory_order_release);

	if (p_frames - n > 0) {
		for (int i = 0; i < n; i++) {
			p_dest[i] = p_dest[i] * float(n - i) / float(n);
		}
	}
	for (int i = n; i < p_frames; i++) {
		p_dest[i] = AudioFrame(0, 0);
	}
	return true;
}
