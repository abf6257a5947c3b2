/*
 * Holds the shared FFT size table and binds its constant names to a class.
 */
#include "servers/audio/effects/audio_fft_size.h"

#include "core/object/class_db.h"

const int audio_fft_sizes[AUDIO_FFT_SIZE_COUNT] = { 256, 512, 1024, 2048, 4096 };

void audio_bind_fft_size_constants(const char *p_class) {
	static const char *const names[AUDIO_FFT_SIZE_COUNT + 1] = {
		"FFT_SIZE_256", "FFT_SIZE_512", "FFT_SIZE_1024", "FFT_SIZE_2048", "FFT_SIZE_4096", "FFT_SIZE_MAX"
	};
	// The inclusive bound also registers FFT_SIZE_MAX, with value 5.
	for (int i = 0; i <= AUDIO_FFT_SIZE_COUNT; i++) {
		ClassDB::bind_integer_constant(p_class, "", names[i], i);
	}
}
