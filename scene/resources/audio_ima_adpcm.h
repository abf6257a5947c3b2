#ifndef QV_AUDIO_IMA_ADPCM_H
#define QV_AUDIO_IMA_ADPCM_H

// IMA ADPCM as the sample stream plays it and the recorder writes it: the
// standard step and index tables, and an encoder of one channel as a
// single block (a 4-byte zero header, then a nibble per sample, low nibble
// first, from predictor 0 and step index 0; an odd count is padded with a
// target of 0).

#include "core/templates/pool_vector.h"

#include <cstdint>

extern const int16_t _ima_adpcm_step_table[89];
extern const int8_t _ima_adpcm_index_table[16];

// Samples nominally in -1..1; returns 4 + ceil(count / 2) bytes.
PoolVector<uint8_t> audio_ima_adpcm_encode(const float *p_samples, int p_count, int p_stride);

#endif // QV_AUDIO_IMA_ADPCM_H
