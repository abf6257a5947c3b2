#ifndef QV_AUDIO_FFT_SIZE_H
#define QV_AUDIO_FFT_SIZE_H

// The analysis frame sizes that the pitch shift and the spectrum analyzer
// offer: the sample count of each FFT_SIZE_* value (both classes number
// them alike, 0 to 4, with FFT_SIZE_MAX = 5), and the registration of
// those constants on either class.

enum {
	AUDIO_FFT_SIZE_COUNT = 5
};

// 256, 512, 1024, 2048, 4096, by FFT_SIZE_* value.
extern const int audio_fft_sizes[AUDIO_FFT_SIZE_COUNT];

// Registers FFT_SIZE_256 ... FFT_SIZE_4096 and FFT_SIZE_MAX on p_class.
void audio_bind_fft_size_constants(const char *p_class);

#endif // QV_AUDIO_FFT_SIZE_H
