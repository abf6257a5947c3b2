// Compression: bounds, round trips in every mode, the FastLZ 16-byte rule,
// our own FastLZ codec at both levels, and failures that must be negative.

#include "core/io/compression.h"
#include "core/io/fastlz.h"
#include "core/templates/pool_vector.h"
#include "core/variant/variant.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>
#define ZSTD_STATIC_LINKING_ONLY // ZSTD_getFrameHeader
#include <zstd.h>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

const Compression::Mode MODES[] = { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD, Compression::MODE_GZIP };

std::vector<uint8_t> compress(const std::vector<uint8_t> &p_src, Compression::Mode p_mode) {
	int bound = Compression::get_max_compressed_buffer_size(p_src.size(), p_mode);
	std::vector<uint8_t> out(bound > 0 ? bound : 1);
	int n = Compression::compress(out.data(), p_src.data(), p_src.size(), p_mode);
	EXPECT_GE(n, 0);
	EXPECT_LE(n, bound);
	out.resize(n > 0 ? n : 0);
	return out;
}

// Text-like data with repeats near and far, and a stretch of noise.
std::vector<uint8_t> sample(int p_size, uint32_t p_seed = 1) {
	std::vector<uint8_t> v(p_size);
	uint32_t x = p_seed;
	for (int i = 0; i < p_size; i++) {
		x = x * 1103515245 + 12345;
		if (i % 1000 < 700) {
			v[i] = "the quick brown fox "[i % 20];
		} else if (i > 20000 && i % 1000 < 900) {
			v[i] = v[i - 20000]; // only a level-2 match reaches this far
		} else {
			v[i] = x >> 24;
		}
	}
	return v;
}

} // namespace

TEST(Compression, Bounds) {
	struct Case {
		int size;
		int fastlz;
		int zstd;
	};
	const Case cases[] = { { 0, 66, 64 }, { 1, 66, 64 }, { 15, 66, 78 }, { 16, 66, 79 }, { 100, 106, 163 }, { 1000, 1060, 1066 }, { 4096, 4341, 4174 }, { 100000, 106000, 100405 }, { 131071, 138935, 131582 }, { 131072, 138936, 131584 } };
	for (const Case &c : cases) {
		EXPECT_EQ(Compression::get_max_compressed_buffer_size(c.size, Compression::MODE_FASTLZ), c.fastlz) << c.size;
		EXPECT_EQ(Compression::get_max_compressed_buffer_size(c.size, Compression::MODE_ZSTD), c.zstd) << c.size;
		EXPECT_GE(Compression::get_max_compressed_buffer_size(c.size, Compression::MODE_DEFLATE), c.size);
	}
	ErrorCapture capture;
	// A negative size is only a number to the bound: FastLZ's floor.
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(-1, Compression::MODE_FASTLZ), 66);
	EXPECT_EQ(capture.count(), 0u);
	uint8_t buf[4];
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(10, Compression::Mode(4)), -1);
	EXPECT_EQ(Compression::compress(buf, buf, 1, Compression::Mode(4)), -1);
	EXPECT_EQ(Compression::decompress(buf, 4, buf, 1, Compression::Mode(4)), -1);
	ASSERT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.errors[0].error, "Method failed. Returning: -1");
	EXPECT_EQ(capture.errors[0].function, "get_max_compressed_buffer_size");
	EXPECT_EQ(capture.errors[2].function, "decompress");
}

TEST(Compression, EveryModeRoundTrips) {
	for (int size : { 0, 1, 15, 16, 17, 4096, 70000, 300000 }) {
		std::vector<uint8_t> src = sample(size);
		for (Compression::Mode mode : MODES) {
			std::vector<uint8_t> packed = compress(src, mode);
			std::vector<uint8_t> back(size + 1);
			int n = Compression::decompress(back.data(), size, packed.data(), packed.size(), mode);
			if (mode == Compression::MODE_FASTLZ && size < 16) {
				EXPECT_EQ(n, 16); // the padded block
			} else {
				ASSERT_EQ(n, size) << "mode " << mode << " size " << size;
			}
			back.resize(size);
			EXPECT_EQ(back, src) << "mode " << mode << " size " << size;
		}
	}
}

TEST(Compression, FastLZShortInputIsPaddedTo16) {
	std::vector<uint8_t> five = { 1, 2, 3, 4, 5 };
	std::vector<uint8_t> sixteen = five;
	sixteen.resize(16, 0);
	EXPECT_EQ(compress(five, Compression::MODE_FASTLZ), compress(sixteen, Compression::MODE_FASTLZ));
	std::vector<uint8_t> packed = compress(five, Compression::MODE_FASTLZ);
	uint8_t dst[8] = { 9, 9, 9, 9, 9, 9, 9, 9 };
	EXPECT_EQ(Compression::decompress(dst, 5, packed.data(), packed.size(), Compression::MODE_FASTLZ), 16);
	EXPECT_EQ(std::vector<uint8_t>(dst, dst + 8), std::vector<uint8_t>({ 1, 2, 3, 4, 5, 9, 9, 9 }));
}

TEST(Compression, FastLZBothLevelsAndDamage) {
	std::vector<uint8_t> src = sample(100000, 7);
	for (int level : { 1, 2 }) {
		std::vector<uint8_t> out(src.size() + src.size() / 32 + 1);
		int n = FastLZ::compress_level(level, src.data(), src.size(), out.data());
		ASSERT_GT(n, 0);
		EXPECT_LT(n, (int)src.size()); // it does compress
		EXPECT_EQ(out[0] >> 5, level - 1);
		std::vector<uint8_t> back(src.size());
		ASSERT_EQ(FastLZ::decompress(out.data(), n, back.data(), back.size()), (int)src.size());
		EXPECT_EQ(back, src);
		// Too little room, a cut block and a reference before the start all fail.
		EXPECT_EQ(FastLZ::decompress(out.data(), n, back.data(), back.size() - 1), -1);
		EXPECT_EQ(FastLZ::decompress(out.data(), n / 2, back.data(), back.size()), -1);
	}
	const uint8_t before_start[] = { 0, 'a', 0x20, 0x05 }; // literal "a", then 3 bytes from 6 back
	uint8_t dst[16];
	EXPECT_EQ(FastLZ::decompress(before_start, sizeof(before_start), dst, 16), -1);
	const uint8_t level3[] = { 0x40, 'a' };
	EXPECT_EQ(FastLZ::decompress(level3, 2, dst, 16), -1);
	// A failed decode leaves what it got to in the caller's room, also in a
	// room below 16 (decoded in a scratch block first): "abc", then a match
	// from 10 back.
	const uint8_t cut_after_abc[] = { 0x02, 'a', 'b', 'c', 0x20, 0x09 };
	for (int room : { 5, 20 }) {
		std::vector<uint8_t> got(room, 0xAA);
		EXPECT_EQ(Compression::decompress(got.data(), room, cut_after_abc, sizeof(cut_after_abc), Compression::MODE_FASTLZ), -1) << room;
		EXPECT_EQ(std::string(got.begin(), got.begin() + 3), "abc") << room;
	}
	// Incompressible input stays within the wrapper's bound.
	std::vector<uint8_t> noise(5000);
	uint32_t x = 3;
	for (uint8_t &b : noise) {
		x = x * 1664525 + 1013904223;
		b = x >> 24;
	}
	compress(noise, Compression::MODE_FASTLZ);
}

TEST(Compression, WrongFormatAndShortRoomFail) {
	std::vector<uint8_t> src = sample(5000);
	std::vector<uint8_t> gz = compress(src, Compression::MODE_GZIP);
	std::vector<uint8_t> zl = compress(src, Compression::MODE_DEFLATE);
	std::vector<uint8_t> out(src.size());
	ErrorCapture capture;
	EXPECT_EQ(Compression::decompress(out.data(), out.size(), gz.data(), gz.size(), Compression::MODE_DEFLATE), -1);
	EXPECT_EQ(capture.last(), "Condition \"err != 1\" is true. Returned: -1");
	EXPECT_EQ(capture.errors.back().function, "decompress");
	EXPECT_EQ(Compression::decompress(out.data(), out.size(), zl.data(), zl.size(), Compression::MODE_GZIP), -1);
	EXPECT_EQ(Compression::decompress(out.data(), out.size() - 1, zl.data(), zl.size(), Compression::MODE_DEFLATE), -1);
	std::vector<uint8_t> zs = compress(src, Compression::MODE_ZSTD);
	EXPECT_LT(Compression::decompress(out.data(), out.size() - 1, zs.data(), zs.size(), Compression::MODE_ZSTD), 0);
	zs[zs.size() / 2] ^= 0xFF;
	int n = Compression::decompress(out.data(), out.size(), zs.data(), zs.size(), Compression::MODE_ZSTD);
	EXPECT_TRUE(n < 0 || out != src);
}

TEST(Compression, ZstdSettings) {
	std::vector<uint8_t> src = sample(300000, 5);
	// Level 0 is the default level 3; levels past 22 act as 22.
	Compression::zstd_level = 0;
	std::vector<uint8_t> l0 = compress(src, Compression::MODE_ZSTD);
	Compression::zstd_level = 3;
	EXPECT_EQ(l0, compress(src, Compression::MODE_ZSTD));
	Compression::zstd_level = 30;
	std::vector<uint8_t> l30 = compress(src, Compression::MODE_ZSTD);
	Compression::zstd_level = 22;
	EXPECT_EQ(l30, compress(src, Compression::MODE_ZSTD));
	Compression::zstd_level = 3;

	// With long-distance matching on, the window limit holds for every
	// frame: one made with the default settings, whose window is its whole
	// content, is refused under a 1 KiB limit (alone, or after a frame
	// that fits) and read without the switch.
	std::vector<uint8_t> packed = compress(src, Compression::MODE_ZSTD);
	std::vector<uint8_t> tiny_src(500, 'a');
	std::vector<uint8_t> tiny = compress(tiny_src, Compression::MODE_ZSTD);
	std::vector<uint8_t> both = tiny;
	both.insert(both.end(), packed.begin(), packed.end());
	std::vector<uint8_t> out(src.size() + tiny_src.size());
	Compression::zstd_long_distance_matching = true;
	for (int log : { 10, 18 }) {
		Compression::zstd_window_log_size = log;
		EXPECT_LT(Compression::decompress(out.data(), out.size(), packed.data(), packed.size(), Compression::MODE_ZSTD), 0) << log;
		EXPECT_LT(Compression::decompress(out.data(), out.size(), both.data(), both.size(), Compression::MODE_ZSTD), 0) << log;
		EXPECT_EQ(Compression::decompress(out.data(), out.size(), tiny.data(), tiny.size(), Compression::MODE_ZSTD), (int)tiny_src.size()) << log;
	}
	// 19 holds the window; 0 and values the library refuses are its default limit.
	for (int log : { 19, 0, 5, 40 }) {
		Compression::zstd_window_log_size = log;
		EXPECT_EQ(Compression::decompress(out.data(), out.size(), packed.data(), packed.size(), Compression::MODE_ZSTD), (int)src.size()) << log;
	}
	Compression::zstd_window_log_size = 10;
	Compression::zstd_long_distance_matching = false;
	EXPECT_EQ(Compression::decompress(out.data(), out.size(), both.data(), both.size(), Compression::MODE_ZSTD), (int)(src.size() + tiny_src.size()));
	Compression::zstd_window_log_size = 27;
	EXPECT_EQ(Compression::decompress(out.data(), out.size(), packed.data(), packed.size(), Compression::MODE_ZSTD), (int)src.size());
	out.resize(src.size());
	EXPECT_EQ(out, src);
}

// The window settings shape the frames compress makes: with long-distance
// matching on, the frame's window is the configured one (for an input
// larger than it), and what compress makes, decompress reads back under the
// same settings. A high level's own window (2^25 and up) would otherwise
// exceed a smaller configured limit and be refused by the engine's reader.
TEST(Compression, ZstdFramesTakeTheWindowSettings) {
	struct Case {
		bool ldm;
		int level;
		int window_log;
		int size;
		unsigned long long window;
	};
	const Case cases[] = {
		{ false, 3, 24, (1 << 24) + 4096, 1ULL << 21 }, // level 3's own window
		{ true, 3, 24, (1 << 24) + 4096, 1ULL << 24 },
		{ true, 19, 16, 300000, 1ULL << 16 }, // level 19's own would be 2^19
	};
	for (const Case &c : cases) {
		Compression::zstd_long_distance_matching = c.ldm;
		Compression::zstd_level = c.level;
		Compression::zstd_window_log_size = c.window_log;
		std::vector<uint8_t> src = sample(c.size, 7);
		std::vector<uint8_t> zs = compress(src, Compression::MODE_ZSTD);
		ZSTD_frameHeader header;
		ASSERT_EQ(ZSTD_getFrameHeader(&header, zs.data(), zs.size()), 0u) << c.level;
		EXPECT_EQ(header.windowSize, c.window) << c.ldm << " " << c.level;
		std::vector<uint8_t> out(src.size());
		EXPECT_EQ(Compression::decompress(out.data(), out.size(), zs.data(), zs.size(), Compression::MODE_ZSTD), c.size) << c.ldm << " " << c.level;
		EXPECT_TRUE(out == src) << c.ldm << " " << c.level;
	}
	Compression::zstd_long_distance_matching = false;
	Compression::zstd_level = 3;
	Compression::zstd_window_log_size = 27;
}

// Scripts reach the codecs through PoolByteArray.compress and decompress:
// every mode round-trips, and a mode number that names no codec gives an
// empty array instead of reaching the codec.
TEST(Compression, PoolByteArrayMethodsUseTheCodecs) {
	PoolByteArray data;
	for (int i = 0; i < 1000; i++) {
		data.push_back((uint8_t)(i % 7));
	}
	const Variant source = data;
	auto call = [](const Variant &p_self, const char *p_method, std::vector<Variant> p_args) {
		std::vector<const Variant *> ptrs;
		for (const Variant &a : p_args) {
			ptrs.push_back(&a);
		}
		Variant self = p_self;
		Variant::CallError ce;
		Variant r = self.call(p_method, ptrs.data(), (int)ptrs.size(), ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << p_method;
		return r;
	};
	for (int mode = Compression::MODE_FASTLZ; mode <= Compression::MODE_GZIP; mode++) {
		Variant packed = call(source, "compress", { mode });
		PoolByteArray packed_bytes = packed;
		EXPECT_GT(packed_bytes.size(), 0) << mode;
		EXPECT_LT(packed_bytes.size(), data.size()) << mode;
		PoolByteArray back = call(packed, "decompress", { data.size(), mode });
		ASSERT_EQ(back.size(), data.size()) << mode;
		EXPECT_TRUE(Variant(back) == source) << mode;
	}
	// A short block: FastLZ answers 16, the result is the size asked for.
	PoolByteArray ten;
	for (int i = 0; i < 10; i++) {
		ten.push_back((uint8_t)i);
	}
	PoolByteArray ten_back = call(call(ten, "compress", { 0 }), "decompress", { 10 });
	EXPECT_TRUE(Variant(ten_back) == Variant(ten));

	// An unknown mode: the codecs say so, and the result is empty.
	ErrorCapture capture;
	PoolByteArray refused = call(source, "compress", { 9 });
	EXPECT_EQ(refused.size(), 0);
	ASSERT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.errors[0].function, "get_max_compressed_buffer_size");
	EXPECT_EQ(capture.errors[1].function, "resize");
	EXPECT_EQ(capture.errors[2].function, "compress");
	capture.clear();
	EXPECT_EQ(PoolByteArray(call(source, "decompress", { 4, 9 })).size(), 0);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.errors[0].function, "decompress");
}

} // namespace QV_TEST_UNIT
