#ifndef QV_JPEG_DECODER_H
#define QV_JPEG_DECODER_H

// The small JPEG decoder interface the JPEG loader is written against, over
// libjpeg-turbo: a memory stream, the size and component count from the
// headers, then one scan line at a time (1 byte per pixel for gray, 4 for
// colour: R, G, B and a padding byte). Baseline and progressive streams;
// chroma is upsampled by interpolation, not replicated, at every sampling:
// libjpeg's fancy upsampling for the 2x ones it interpolates, and here for
// the others (4x across, 4x down, 3x, and planes too narrow for libjpeg's
// own), which libjpeg would replicate. libjpeg's errors end in a longjmp
// back into this class, which holds no C++ object across it, and so do its
// warnings of damaged or cut scan data. Four-component (CMYK) streams are
// refused.

#include <cstddef>
#include <cstdint>

struct JpegDecoderState;

class JpegDecoder {
	JpegDecoderState *state = nullptr; // null once failed or finished

public:
	// Reads the headers; error() tells whether that worked.
	JpegDecoder(const uint8_t *p_data, size_t p_size);
	~JpegDecoder();
	JpegDecoder(const JpegDecoder &) = delete;
	JpegDecoder &operator=(const JpegDecoder &) = delete;

	bool error() const;
	int width() const;
	int height() const;
	int components() const; // as stored: 1, 3 or 4
	// Starts decompression; false on failure.
	bool begin_decoding();
	// Writes the next scan line into p_line (width x 1 or x 4 bytes).
	bool decode_scanline(uint8_t *p_line);
};

#endif // QV_JPEG_DECODER_H
