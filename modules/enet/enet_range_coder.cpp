#include "modules/enet/enet.h"

#include <cstring>

// The range-coder compressor of the ENet layer: an adaptive order-0 model
// over bytes with a carry-less range coder. A datagram body compresses to
// its 16-bit length (big-endian) and the coded bytes; each datagram starts
// from a fresh model, so a lost datagram never desynchronises the next.
// Both ends of a connection must use this compressor.

namespace {

constexpr uint32_t RC_TOP = 1u << 24;
constexpr uint32_t RC_BOTTOM = 1u << 16;
constexpr uint32_t MODEL_LIMIT = 1u << 16; // totals stay below the coder's bottom
constexpr uint32_t MODEL_STEP = 24;

struct Model {
	uint16_t freq[256];
	uint32_t total;

	void reset() {
		for (uint16_t &f : freq) {
			f = 1;
		}
		total = 256;
	}
	void update(int p_symbol) {
		freq[p_symbol] += MODEL_STEP;
		total += MODEL_STEP;
		if (total >= MODEL_LIMIT) {
			total = 0;
			for (uint16_t &f : freq) {
				f = uint16_t((f + 1) / 2);
				total += f;
			}
		}
	}
	uint32_t cumulative(int p_symbol) const {
		uint32_t c = 0;
		for (int i = 0; i < p_symbol; i++) {
			c += freq[i];
		}
		return c;
	}
};

struct Encoder {
	uint32_t low = 0;
	uint32_t range = 0xFFFFFFFFu;
	uint8_t *out;
	size_t limit;
	size_t pos = 0;
	bool overflow = false;

	void put(uint8_t p_byte) {
		if (pos < limit) {
			out[pos++] = p_byte;
		} else {
			overflow = true;
		}
	}
	void encode(uint32_t p_cum, uint32_t p_freq, uint32_t p_total) {
		range /= p_total;
		low += p_cum * range;
		range *= p_freq;
		while (true) {
			if ((low ^ (low + range)) >= RC_TOP) {
				if (range >= RC_BOTTOM) {
					break;
				}
				range = (0u - low) & (RC_BOTTOM - 1);
			}
			put(uint8_t(low >> 24));
			low <<= 8;
			range <<= 8;
		}
	}
	void finish() {
		for (int i = 0; i < 4; i++) {
			put(uint8_t(low >> 24));
			low <<= 8;
		}
	}
};

struct Decoder {
	uint32_t low = 0;
	uint32_t range = 0xFFFFFFFFu;
	uint32_t code = 0;
	const uint8_t *in;
	size_t size;
	size_t pos = 0;
	size_t overrun = 0; // bytes read past the end

	uint8_t get() {
		if (pos < size) {
			return in[pos++];
		}
		overrun++;
		return 0;
	}
	void start() {
		for (int i = 0; i < 4; i++) {
			code = (code << 8) | get();
		}
	}
	uint32_t target(uint32_t p_total) {
		range /= p_total;
		uint32_t t = (code - low) / range;
		return t < p_total ? t : p_total - 1;
	}
	void consume(uint32_t p_cum, uint32_t p_freq) {
		low += p_cum * range;
		range *= p_freq;
		while (true) {
			if ((low ^ (low + range)) >= RC_TOP) {
				if (range >= RC_BOTTOM) {
					break;
				}
				range = (0u - low) & (RC_BOTTOM - 1);
			}
			code = (code << 8) | get();
			low <<= 8;
			range <<= 8;
		}
	}
};

} // namespace

void *enet_range_coder_create() {
	return new Model;
}

void enet_range_coder_destroy(void *p_context) {
	delete static_cast<Model *>(p_context);
}

size_t enet_range_coder_compress(void *p_context, const ENetBuffer *p_in_buffers, size_t p_in_buffer_count, size_t p_in_limit, uint8_t *r_out_data, size_t p_out_limit) {
	if (!p_context || p_in_limit == 0 || p_in_limit > 0xFFFF || p_out_limit < 2) {
		return 0;
	}
	Model &model = *static_cast<Model *>(p_context);
	model.reset();
	r_out_data[0] = uint8_t(p_in_limit >> 8);
	r_out_data[1] = uint8_t(p_in_limit);
	Encoder enc;
	enc.out = r_out_data + 2;
	enc.limit = p_out_limit - 2;
	size_t left = p_in_limit;
	for (size_t b = 0; b < p_in_buffer_count && left > 0 && !enc.overflow; b++) {
		const uint8_t *data = static_cast<const uint8_t *>(p_in_buffers[b].data);
		size_t n = p_in_buffers[b].dataLength < left ? p_in_buffers[b].dataLength : left;
		for (size_t i = 0; i < n && !enc.overflow; i++) {
			enc.encode(model.cumulative(data[i]), model.freq[data[i]], model.total);
			model.update(data[i]);
		}
		left -= n;
	}
	enc.finish();
	return enc.overflow ? 0 : enc.pos + 2;
}

size_t enet_range_coder_decompress(void *p_context, const uint8_t *p_in_data, size_t p_in_limit, uint8_t *r_out_data, size_t p_out_limit) {
	if (!p_context || p_in_limit < 2) {
		return 0;
	}
	size_t length = (size_t(p_in_data[0]) << 8) | p_in_data[1];
	if (length == 0 || length > p_out_limit) {
		return 0;
	}
	Model &model = *static_cast<Model *>(p_context);
	model.reset();
	Decoder dec;
	dec.in = p_in_data + 2;
	dec.size = p_in_limit - 2;
	dec.start();
	for (size_t i = 0; i < length; i++) {
		uint32_t t = dec.target(model.total);
		int symbol = 0;
		uint32_t cum = 0;
		while (symbol < 255 && cum + model.freq[symbol] <= t) {
			cum += model.freq[symbol];
			symbol++;
		}
		dec.consume(cum, model.freq[symbol]);
		// Garbage decodes to some bytes; a coded stream that ran past its
		// end is known to be damaged, and a few bytes claiming a long body
		// must not buy a whole body's decoding.
		if (dec.overrun > 4) {
			return 0;
		}
		r_out_data[i] = uint8_t(symbol);
		model.update(symbol);
	}
	return length;
}
