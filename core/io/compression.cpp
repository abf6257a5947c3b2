#include "core/io/compression.h"

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/io/fastlz.h"

#include <climits>
#include <cstring>
#include <zlib.h>
// For ZSTD_getFrameHeader: the frame's window is checked here (see below).
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

int Compression::zlib_level = Z_DEFAULT_COMPRESSION;
int Compression::gzip_level = Z_DEFAULT_COMPRESSION;
int Compression::zstd_level = 3;
bool Compression::zstd_long_distance_matching = false;
int Compression::zstd_window_log_size = 27; // 128 MiB

namespace {

// zlib takes its memory from the engine allocator, zero-filled. A product
// past INT_MAX (which 32 bits would wrap) gives no block.
voidpf zipio_alloc(voidpf opaque, uInt items, uInt size) {
	uint64_t bytes = (uint64_t)items * size;
	if (bytes > INT_MAX) {
		return nullptr;
	}
	void *block = Memory::alloc_static((size_t)bytes);
	if (block) {
		memset(block, 0, (size_t)bytes);
	}
	return block;
}

void zipio_free(voidpf opaque, voidpf address) {
	Memory::free_static(address);
}

int window_bits(Compression::Mode p_mode) {
	return p_mode == Compression::MODE_DEFLATE ? 15 : 15 + 16; // +16: the gzip wrapper
}

z_stream new_stream() {
	z_stream strm;
	memset(&strm, 0, sizeof(strm));
	strm.zalloc = zipio_alloc;
	strm.zfree = zipio_free;
	strm.opaque = Z_NULL;
	return strm;
}

int as_int(uint64_t p_size) {
	return p_size <= INT_MAX ? (int)p_size : -1;
}

// A Zstandard result as the contract has it: the size, or a negative code.
int zstd_result(size_t p_ret) {
	if (ZSTD_isError(p_ret)) {
		return -(int)ZSTD_getErrorCode(p_ret);
	}
	return as_int(p_ret);
}

int deflate_buffer(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, Compression::Mode p_mode) {
	z_stream strm = new_stream();
	int level = p_mode == Compression::MODE_DEFLATE ? Compression::zlib_level : Compression::gzip_level;
	if (deflateInit2(&strm, level, Z_DEFLATED, window_bits(p_mode), 8, Z_DEFAULT_STRATEGY) != Z_OK) {
		return -1;
	}
	uLong capacity = deflateBound(&strm, p_src_size);
	strm.avail_in = p_src_size;
	strm.next_in = (Bytef *)p_src;
	strm.avail_out = (uInt)capacity;
	strm.next_out = p_dst;
	int err = deflate(&strm, Z_FINISH);
	int produced = as_int(capacity - strm.avail_out);
	deflateEnd(&strm);
	// With the bound as room the stream always ends; anything else is a failure, not data.
	return err == Z_STREAM_END ? produced : -1;
}

int inflate_buffer(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, Compression::Mode p_mode) {
	QV_REPORTS_AS("decompress"); // the deflate and gzip branch of decompress
	z_stream strm = new_stream();
	int err = inflateInit2(&strm, window_bits(p_mode));
	ERR_FAIL_COND_V(err != 0, -1); // Z_OK
	strm.avail_in = p_src_size;
	strm.next_in = (Bytef *)p_src;
	strm.avail_out = p_dst_max_size;
	strm.next_out = p_dst;
	err = inflate(&strm, Z_FINISH);
	uLong total = strm.total_out;
	inflateEnd(&strm);
	ERR_FAIL_COND_V(err != 1, -1); // Z_STREAM_END
	return as_int(total);
}

int zstd_compress_buffer(uint8_t *p_dst, const uint8_t *p_src, int p_src_size) {
	ZSTD_CCtx *cctx = ZSTD_createCCtx();
	if (!cctx) {
		return -1;
	}
	// The parameters go through the advanced call: the plain one-shot call
	// takes its window from the level and drops them, and a high level's
	// window then exceeds the limit decompress applies under the same
	// settings, so the engine could not read back what it wrote.
	ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, Compression::zstd_level);
	if (Compression::zstd_long_distance_matching) {
		ZSTD_CCtx_setParameter(cctx, ZSTD_c_enableLongDistanceMatching, 1);
		ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, Compression::zstd_window_log_size);
	}
	int max_dst_size = Compression::get_max_compressed_buffer_size(p_src_size, Compression::MODE_ZSTD);
	size_t ret = ZSTD_compress2(cctx, p_dst, max_dst_size, p_src, p_src_size);
	ZSTD_freeCCtx(cctx);
	return zstd_result(ret);
}

// Whether some frame of the input asks for a window past 1 << p_log bytes.
// The library's limit binds its streaming reader only, and the one-shot
// reader would decode such a frame whatever the limit. Parsing stops at
// the first frame whose header cannot be read: the decoder then says why.
bool zstd_window_too_large(const uint8_t *p_src, size_t p_size, int p_log) {
	const unsigned long long limit = 1ULL << p_log;
	while (p_size > 0) {
		ZSTD_frameHeader header;
		if (ZSTD_getFrameHeader(&header, p_src, p_size) != 0) {
			return false;
		}
		if (header.frameType == ZSTD_frame && header.windowSize > limit) {
			return true;
		}
		const size_t frame_size = ZSTD_findFrameCompressedSize(p_src, p_size);
		if (ZSTD_isError(frame_size) || frame_size == 0 || frame_size > p_size) {
			return false;
		}
		p_src += frame_size;
		p_size -= frame_size;
	}
	return false;
}

int zstd_decompress_buffer(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size) {
	if (Compression::zstd_long_distance_matching) {
		// The library's own reading of the setting: 0 is its default limit,
		// and a value outside 10 to 31 leaves that default.
		int log = Compression::zstd_window_log_size;
		if (log < ZSTD_WINDOWLOG_MIN || log > ZSTD_WINDOWLOG_MAX) {
			log = ZSTD_WINDOWLOG_LIMIT_DEFAULT;
		}
		if (zstd_window_too_large(p_src, p_src_size, log)) {
			return -(int)ZSTD_error_frameParameter_windowTooLarge;
		}
	}
	ZSTD_DCtx *dctx = ZSTD_createDCtx();
	if (!dctx) {
		return -1;
	}
	if (Compression::zstd_long_distance_matching) {
		ZSTD_DCtx_setParameter(dctx, ZSTD_d_windowLogMax, Compression::zstd_window_log_size);
	}
	size_t ret = ZSTD_decompressDCtx(dctx, p_dst, p_dst_max_size, p_src, p_src_size);
	ZSTD_freeDCtx(dctx);
	return zstd_result(ret);
}

} // namespace

int Compression::compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	// A negative size would clear the short-block scratch from before its
	// start (FastLZ) or be read as a huge count (the other codecs): a crash.
	ERR_FAIL_COND_V(p_src_size < 0, -1);
	switch (p_mode) {
		case MODE_FASTLZ: {
			if (p_src_size < FASTLZ_MIN_BLOCK) {
				uint8_t src[FASTLZ_MIN_BLOCK];
				memset(&src[p_src_size], 0, FASTLZ_MIN_BLOCK - p_src_size);
				if (p_src_size) {
					memcpy(src, p_src, p_src_size);
				}
				return FastLZ::compress(src, FASTLZ_MIN_BLOCK, p_dst);
			}
			return FastLZ::compress(p_src, p_src_size, p_dst);
		}
		case MODE_DEFLATE:
		case MODE_GZIP:
			return deflate_buffer(p_dst, p_src, p_src_size, p_mode);
		case MODE_ZSTD:
			return zstd_compress_buffer(p_dst, p_src, p_src_size);
	}
	ERR_FAIL_V(-1);
}

int Compression::get_max_compressed_buffer_size(int p_src_size, Mode p_mode) {
	switch (p_mode) {
		case MODE_FASTLZ: {
			// In 64 bits: the 32-bit product wraps for inputs above about
			// 358 MB, and the bound would then be smaller than the output
			// compress writes into a buffer of that size.
			int64_t ss = p_src_size + (int64_t)p_src_size * 6 / 100;
			return as_int(ss < 66 ? 66 : ss);
		}
		case MODE_DEFLATE:
		case MODE_GZIP: {
			z_stream strm = new_stream();
			if (deflateInit2(&strm, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits(p_mode), 8, Z_DEFAULT_STRATEGY) != Z_OK) {
				return -1;
			}
			uLong bound = deflateBound(&strm, p_src_size);
			deflateEnd(&strm);
			return as_int(bound);
		}
		case MODE_ZSTD:
			return as_int(ZSTD_compressBound(p_src_size));
	}
	ERR_FAIL_V(-1);
}

int Compression::decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	// A negative room would be copied out of the short-block scratch as a
	// huge count, and a negative size read as one: a crash either way.
	ERR_FAIL_COND_V(p_dst_max_size < 0 || p_src_size < 0, -1);
	switch (p_mode) {
		case MODE_FASTLZ: {
			if (p_dst_max_size < FASTLZ_MIN_BLOCK) {
				uint8_t dst[FASTLZ_MIN_BLOCK] = {};
				int ret = FastLZ::decompress(p_src, p_src_size, dst, FASTLZ_MIN_BLOCK);
				// Also after a failure: the caller gets what was decoded
				// before it, as a decode straight into a larger room leaves it.
				if (p_dst_max_size) {
					memcpy(p_dst, dst, p_dst_max_size);
				}
				return ret;
			}
			return FastLZ::decompress(p_src, p_src_size, p_dst, p_dst_max_size);
		}
		case MODE_DEFLATE:
		case MODE_GZIP:
			return inflate_buffer(p_dst, p_dst_max_size, p_src, p_src_size, p_mode);
		case MODE_ZSTD:
			return zstd_decompress_buffer(p_dst, p_dst_max_size, p_src, p_src_size);
	}
	ERR_FAIL_V(-1);
}
