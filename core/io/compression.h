#ifndef QV_COMPRESSION_H
#define QV_COMPRESSION_H

// Compression: one-shot compression of one buffer into another in four
// modes (FastLZ blocks, zlib streams, Zstandard frames, gzip streams). Every
// call builds and frees its own library context; the only state is five
// settings that start-up copies from the project settings once, before other
// threads compress, so calls may run on any thread.
//
// Contract of every user: a result of 0 or more is the number of bytes
// written, a negative result is a failure, and get_max_compressed_buffer_size
// is enough room for any compress output of that size and mode. FastLZ data
// always encodes at least 16 bytes: shorter input is padded with zeros.

#include "core/base/typedefs.h"

class Compression {
public:
	static int zlib_level; // -1: zlib's default (6)
	static int gzip_level; // -1: zlib's default (6)
	static int zstd_level; // 1 to 22; 0 is the library's default
	static bool zstd_long_distance_matching;
	static int zstd_window_log_size; // window limit of decompression with long-distance matching
	// FastLZ works on at least this many bytes: shorter input is padded with zeros.
	static constexpr int FASTLZ_MIN_BLOCK = 16;

	enum Mode : int32_t {
		MODE_FASTLZ,
		MODE_DEFLATE,
		MODE_ZSTD,
		MODE_GZIP
	};

	// Bytes written to p_dst, or negative.
	static int compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, Mode p_mode = MODE_ZSTD);
	// Room compress needs for p_src_size bytes; -1 for an unknown mode.
	static int get_max_compressed_buffer_size(int p_src_size, Mode p_mode = MODE_ZSTD);
	// Bytes produced in p_dst (at most p_dst_max_size), or negative.
	static int decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, Mode p_mode = MODE_ZSTD);
};

#endif // QV_COMPRESSION_H
