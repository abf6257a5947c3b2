// The block-compressed container: exact layout with its extra empty block,
// reading and seeking across blocks, and headers or blocks that lie
// (refused before anything is sized by them).

#include "core/io/file_access_compressed.h"
#include "core/io/marshalls.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

String write_container(const TempDir &p_dir, const std::string &p_bytes, Compression::Mode p_mode = Compression::MODE_ZSTD, const String &p_magic = "QCMP") {
	String path = p_dir.str("c.bin");
	FileAccessCompressed *fac = memnew(FileAccessCompressed);
	fac->configure(p_magic, p_mode);
	EXPECT_EQ(fac->_open(path, FileAccess::WRITE), OK);
	fac->store_buffer((const uint8_t *)p_bytes.data(), p_bytes.size());
	memdelete(fac); // deleting an open writer writes the container
	return path;
}

std::string pattern(int p_size) {
	std::string s(p_size, 0);
	for (int i = 0; i < p_size; i++) {
		s[i] = (char)(i * 7 + i / 300);
	}
	return s;
}

uint32_t word_at(const std::string &p_file, int p_ofs) {
	return decode_uint32((const uint8_t *)p_file.data() + p_ofs);
}

} // namespace

TEST(FileAccessCompressed, LayoutHasTheExtraEmptyBlock) {
	TempDir dir;
	for (Compression::Mode mode : { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD, Compression::MODE_GZIP }) {
		for (int size : { 0, 1, 4096, 4097, 10000 }) {
			write_container(dir, pattern(size), mode);
			std::string file = dir.read("c.bin");
			ASSERT_GE(file.size(), 20u);
			EXPECT_EQ(file.substr(0, 4), "QCMP");
			EXPECT_EQ(file.substr(file.size() - 4), "QCMP");
			EXPECT_EQ(word_at(file, 4), (uint32_t)mode);
			EXPECT_EQ(word_at(file, 8), 4096u);
			EXPECT_EQ(word_at(file, 12), (uint32_t)size);
			uint32_t blocks = size / 4096 + 1;
			uint64_t total = 16 + 4 * blocks + 4;
			for (uint32_t i = 0; i < blocks; i++) {
				total += word_at(file, 16 + 4 * i);
			}
			EXPECT_EQ(total, file.size()) << "mode " << mode << " size " << size;

			FileAccessCompressed reader;
			ASSERT_EQ(reader._open(dir.str("c.bin"), FileAccess::READ), OK);
			EXPECT_EQ(reader.get_len(), (uint64_t)size);
			if (size) {
				std::string back(size, 0);
				EXPECT_EQ(reader.get_buffer((uint8_t *)back.data(), size), size);
				EXPECT_EQ(back, pattern(size));
				EXPECT_FALSE(reader.eof_reached());
			}
			EXPECT_EQ(reader.get_position(), (uint64_t)size);
			EXPECT_EQ(reader.get_8(), 0);
			EXPECT_TRUE(reader.eof_reached());
			EXPECT_EQ(reader.get_error(), ERR_FILE_EOF);
		}
	}
}

TEST(FileAccessCompressed, MagicIsCutOrPadded) {
	TempDir dir;
	write_container(dir, "x", Compression::MODE_ZSTD, "AB");
	EXPECT_EQ(dir.read("c.bin").substr(0, 4), "AB  ");
	write_container(dir, "x", Compression::MODE_ZSTD, "RSCCLONG");
	EXPECT_EQ(dir.read("c.bin").substr(0, 4), "RSCC");
	// A reader expecting another magic does not recognise it.
	FileAccessCompressed reader;
	EXPECT_EQ(reader._open(dir.str("c.bin"), FileAccess::READ), ERR_FILE_UNRECOGNIZED);
	EXPECT_FALSE(reader.is_open());
}

TEST(FileAccessCompressed, ReadsAndSeeksAcrossBlocks) {
	TempDir dir;
	std::string src = pattern(10000);
	write_container(dir, src);
	FileAccessCompressed f;
	ASSERT_EQ(f._open(dir.str("c.bin"), FileAccess::READ), OK);
	uint8_t buf[16];
	f.seek(9990);
	EXPECT_EQ(f.get_buffer(buf, 16), 10); // 10 left: short, end-of-file set
	EXPECT_TRUE(f.eof_reached());
	f.seek(4095); // back into an earlier block
	EXPECT_FALSE(f.eof_reached());
	EXPECT_EQ(f.get_buffer(buf, 2), 2);
	EXPECT_EQ(buf[0], (uint8_t)src[4095]);
	EXPECT_EQ(buf[1], (uint8_t)src[4096]);
	f.seek_end(0);
	EXPECT_EQ(f.get_position(), 10000u);
	f.seek(9996);
	ErrorCapture capture;
	// A length of 0 or less delivers nothing and answers the length, silently.
	EXPECT_EQ(f.get_buffer(buf, 0), 0);
	EXPECT_EQ(f.get_buffer(buf, -3), -3);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(f.get_position(), 9996u);
	EXPECT_FALSE(f.eof_reached());
	EXPECT_EQ(f.get_buffer(buf, 4), 4); // exactly the rest: no end-of-file yet
	EXPECT_FALSE(f.eof_reached());
	EXPECT_EQ(f.get_buffer(buf, -3), 0); // at the end: the end-of-file flag first
	EXPECT_TRUE(f.eof_reached());

	f.seek(10001);
	EXPECT_EQ(capture.last(), "Condition \"p_position > read_total\" is true.");
	f.store_8(1);
	EXPECT_EQ(capture.last(), "Condition \"!writing\" is true.");
}

TEST(FileAccessCompressed, WriterOverwritesAfterSeekAndRefusesReads) {
	TempDir dir;
	FileAccessCompressed w;
	w.configure("QCMP");
	ASSERT_EQ(w._open(dir.str("c.bin"), FileAccess::WRITE_READ), OK);
	w.store_32(0x04030201);
	w.seek(1);
	w.store_8(9);
	EXPECT_EQ(w.get_len(), 4u);
	ErrorCapture capture;
	w.seek(5);
	EXPECT_EQ(capture.last(), "Condition \"p_position > write_max\" is true.");
	EXPECT_EQ(w.get_8(), 0);
	EXPECT_EQ(capture.last(), "Condition \"writing\" is true. Returned: 0");
	EXPECT_EQ(w._open(dir.str("c.bin"), FileAccess::READ_WRITE), ERR_UNAVAILABLE);
	w.close();

	FileAccessCompressed r;
	ASSERT_EQ(r._open(dir.str("c.bin"), FileAccess::READ), OK);
	EXPECT_EQ(r.get_32(), 0x04030901u);
}

TEST(FileAccessCompressed, LyingHeadersAndDamagedBlocksAreErrors) {
	TempDir dir;
	std::string good = (write_container(dir, pattern(9000)), dir.read("c.bin"));
	auto with_word = [&](int p_ofs, uint32_t p_value) {
		std::string bad = good;
		for (int i = 0; i < 4; i++) {
			bad[p_ofs + i] = (char)(p_value >> (8 * i));
		}
		return bad;
	};
	struct Case {
		const char *what;
		std::string bytes;
		Error err = ERR_FILE_UNRECOGNIZED;
	};
	std::string damaged = good;
	damaged[30] ^= 0x55;
	const Case cases[] = {
		{ "block size 0", with_word(8, 0) },
		{ "huge block size", with_word(8, 0xFFFFFFF0) },
		{ "unknown mode", with_word(4, 9) },
		{ "table past the end", with_word(12, 0xFFFFFFFF) },
		{ "block past the end", with_word(16, 0x7FFFFFFF) },
		{ "a block a byte, table past the end", with_word(12, 0x7FFFFFFF).substr(0, 8) + std::string("\x01\0\0\0", 4) + with_word(12, 0x7FFFFFFF).substr(12) },
		{ "damaged first block", damaged, OK }, // opens; its reads are refused
		{ "cut short", good.substr(0, 12) },
	};
	for (const Case &c : cases) {
		dir.write("bad.bin", c.bytes);
		ErrorCapture capture;
		FileAccessCompressed f;
		{
			// Lengths are checked against the file before anything is sized
			// by them (a decoder takes some 100 KiB): a check after the
			// allocation would ask for gigabytes.
			AllocationProbe probe;
			EXPECT_EQ(f._open(dir.str("bad.bin"), FileAccess::READ), c.err) << c.what;
			if (AllocationProbe::available()) {
				EXPECT_LT(probe.get_largest(), 1024u * 1024) << c.what;
			}
		}
		EXPECT_FALSE(capture.has("Condition \"!mem\" is true. Returned: NULL")) << c.what;
		EXPECT_EQ(f.is_open(), c.err == OK) << c.what;
	}

	// open_after_magic itself says what is wrong; the caller keeps its file.
	dir.write("bad.bin", with_word(8, 0));
	FileAccess *base = FileAccess::open(dir.str("bad.bin"), FileAccess::READ);
	base->seek(4);
	ErrorCapture capture;
	FileAccessCompressed f;
	EXPECT_EQ(f.open_after_magic(base), ERR_FILE_CORRUPT);
	EXPECT_EQ(capture.last(), "Method failed. Returning: ERR_FILE_CORRUPT");
	memdelete(base);

	// A later block that does not decompress stops reading with an error, not garbage.
	std::string late = good;
	uint32_t first = word_at(good, 16);
	late[16 + 4 * 3 + first + 5] ^= 0x55;
	dir.write("late.bin", late);
	FileAccessCompressed r;
	ASSERT_EQ(r._open(dir.str("late.bin"), FileAccess::READ), OK);
	std::string back(9000, 0);
	EXPECT_EQ(r.get_buffer((uint8_t *)back.data(), 9000), 4096);
	EXPECT_EQ(r.get_error(), ERR_FILE_CORRUPT);
	// The position stays at the damaged block, and reads stay refused.
	EXPECT_EQ(r.get_position(), 4096u);
	EXPECT_EQ(r.get_buffer((uint8_t *)back.data(), 1), 0);
	bool reported = false;
	for (const CapturedError &e : capture.errors) {
		reported = reported || e.message == "Compressed file block 1 is damaged.";
	}
	EXPECT_TRUE(reported);
}

} // namespace QV_TEST_UNIT
