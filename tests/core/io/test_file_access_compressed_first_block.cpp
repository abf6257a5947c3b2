// The first block of a compressed file is decompressed by the open itself:
// one that is damaged, or gives fewer bytes than the header promises, is
// reported and its reads are refused as any damaged block's are (nothing
// delivered, the end of file, ERR_FILE_CORRUPT), never garbage or stale
// bytes; the open succeeds and the file's other blocks stay readable.

#include "core/io/compression.h"
#include "core/io/file_access_compressed.h"
#include "core/io/file_access_memory.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"
#include "tests/support/le_bytes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace QV_TEST_UNIT {

namespace {

// Everything after the magic: one zstd block of p_text under a header that
// says p_total bytes, with p_flip (when not negative) changed in the block.
std::string container(const std::string &p_text, uint32_t p_total, int p_flip = -1, uint32_t p_block_size = 4096) {
	std::string block(Compression::get_max_compressed_buffer_size(p_text.size(), Compression::MODE_ZSTD), '\0');
	block.resize(Compression::compress((uint8_t *)&block[0], (const uint8_t *)p_text.data(), p_text.size(), Compression::MODE_ZSTD));
	if (p_flip >= 0) {
		block[p_flip] ^= 0x55;
	}
	return le32(Compression::MODE_ZSTD) + le32(p_block_size) + le32(p_total) + le32(block.size()) + block + "QCMP";
}

bool reported_damaged(const ErrorCapture &p_capture) {
	for (const CapturedError &e : p_capture.errors) {
		if (e.message == "Compressed file block 0 is damaged.") {
			return true;
		}
	}
	return false;
}

// The accessor after a damaged first block: open, its length the header's,
// and nothing to read there.
void expect_first_block_refused(FileAccessCompressed &p_f, uint64_t p_len) {
	EXPECT_TRUE(p_f.is_open());
	EXPECT_EQ(p_f.get_len(), p_len);
	uint8_t byte = 0x7E;
	EXPECT_EQ(p_f.get_buffer(&byte, 1), 0);
	EXPECT_EQ(byte, 0x7E);
	EXPECT_EQ(p_f.get_8(), 0);
	EXPECT_TRUE(p_f.eof_reached());
	EXPECT_EQ(p_f.get_error(), ERR_FILE_CORRUPT);
}

} // namespace

TEST(FileAccessCompressed, AFirstBlockThatIsDamagedOrShortOpensWithItsReadsRefused) {
	const std::string text = "hello world, hello world";
	struct Case {
		const char *what;
		std::string bytes;
		uint64_t len;
	};
	const Case cases[] = {
		{ "damaged", container(text, text.size(), 5), text.size() },
		{ "fewer bytes than the header says", container(text, text.size() + 20), text.size() + 20 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		FileAccessMemory *base = memnew(FileAccessMemory);
		ASSERT_EQ(base->open_custom((const uint8_t *)c.bytes.data(), c.bytes.size()), OK);
		ErrorCapture capture;
		FileAccessCompressed f;
		ASSERT_EQ(f.open_after_magic(base), OK); // the accessor owns base now
		EXPECT_TRUE(reported_damaged(capture)) << capture.last();
		expect_first_block_refused(f, c.len);
	}

	// The same block under a true header opens and reads back.
	const std::string good = container(text, text.size());
	FileAccessMemory *base = memnew(FileAccessMemory);
	ASSERT_EQ(base->open_custom((const uint8_t *)good.data(), good.size()), OK);
	FileAccessCompressed f;
	ASSERT_EQ(f.open_after_magic(base), OK);
	std::string back(text.size(), '\0');
	EXPECT_EQ(f.get_buffer((uint8_t *)&back[0], back.size()), (int)text.size());
	EXPECT_EQ(back, text);
}

// A file of two blocks whose first is damaged, opened by path: the second
// reads back after a seek to it, and a seek back to the first is refused
// again.
TEST(FileAccessCompressed, AfterADamagedFirstBlockTheNextOneStillReads) {
	TempDir dir;
	std::string text;
	for (int i = 0; i < 5000; i++) {
		text += char('A' + i % 26);
	}
	{
		FileAccessCompressed w;
		w.configure("QCMP");
		ASSERT_EQ(w._open(dir.str("two.bin"), FileAccess::WRITE), OK);
		w.store_buffer((const uint8_t *)text.data(), text.size());
		w.close();
	}
	std::string bytes = dir.read("two.bin");
	ASSERT_EQ(bytes.substr(12, 4), le32(5000)); // two blocks: the table's two sizes, then block 0
	bytes.replace(24, 4, le32(0)); // block 0 loses its frame magic
	dir.write("two.bin", bytes);

	ErrorCapture capture;
	FileAccessCompressed f;
	ASSERT_EQ(f._open(dir.str("two.bin"), FileAccess::READ), OK);
	EXPECT_TRUE(reported_damaged(capture)) << capture.last();
	expect_first_block_refused(f, 5000);
	f.seek(4096);
	std::string back(5000 - 4096, '\0');
	EXPECT_EQ(f.get_buffer((uint8_t *)&back[0], back.size()), (int)back.size());
	EXPECT_EQ(back, text.substr(4096));
	EXPECT_EQ(f.get_error(), OK);
	f.seek(0);
	uint8_t byte = 0;
	EXPECT_EQ(f.get_buffer(&byte, 1), 0);
	EXPECT_EQ(f.get_error(), ERR_FILE_CORRUPT);
}

// A block is given the room the file can fill, not the header's claim: a
// one-block file whose header claims a block of 1 GiB opens in the memory
// its total needs, and one that also claims a total of nearly 1 GiB, which
// its few compressed bytes cannot hold, opens with that block reported
// damaged rather than failing for memory (run under a 4 MiB allocation
// cap, where asking for the claimed block fails).
TEST(FileAccessCompressed, ABlockIsGivenTheRoomTheFileCanFillNotTheHeadersClaim) {
	if (!in_allocation_capped_child("FileAccessCompressed.ABlockIsGivenTheRoomTheFileCanFillNotTheHeadersClaim", 4)) {
		return;
	}
	const std::string text = "hello world, hello world";
	{
		const std::string bytes = container(text, text.size(), -1, 1u << 30);
		FileAccessMemory *base = memnew(FileAccessMemory);
		ASSERT_EQ(base->open_custom((const uint8_t *)bytes.data(), bytes.size()), OK);
		FileAccessCompressed f;
		ASSERT_EQ(f.open_after_magic(base), OK);
		std::string back(text.size(), '\0');
		EXPECT_EQ(f.get_buffer((uint8_t *)&back[0], back.size()), (int)text.size());
		EXPECT_EQ(back, text);
		f.close();
	}
	{
		const std::string bytes = container(text, (1u << 30) - 1, -1, 1u << 30);
		FileAccessMemory *base = memnew(FileAccessMemory);
		ASSERT_EQ(base->open_custom((const uint8_t *)bytes.data(), bytes.size()), OK);
		ErrorCapture capture;
		FileAccessCompressed f;
		ASSERT_EQ(f.open_after_magic(base), OK);
		EXPECT_TRUE(reported_damaged(capture)) << capture.last();
		expect_first_block_refused(f, (1u << 30) - 1);
		f.close();
	}
	end_allocation_capped_body();
}

} // namespace QV_TEST_UNIT
