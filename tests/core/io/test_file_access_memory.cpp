// The in-memory accessor: reads, writes and positions over a borrowed
// buffer, including what happens at and beyond its end.

#include "core/io/file_access_memory.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(FileAccessMemory, ReadsPastTheEndAdvanceByTheRequestedCount) {
	const uint8_t bytes[4] = { 1, 2, 3, 4 };
	FileAccessMemory f;
	ASSERT_EQ(f.open_custom(bytes, 4), OK);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(f.get_8(), bytes[i]);
	}
	// At the end: an error already, but no failed read yet.
	EXPECT_EQ(f.get_error(), ERR_FILE_EOF);
	EXPECT_FALSE(f.eof_reached());
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_TRUE(f.eof_reached());

	ErrorCapture capture;
	uint8_t dst[10] = {};
	f.seek(2);
	EXPECT_EQ(f.get_buffer(dst, 10), 2);
	EXPECT_EQ(dst[0], 3);
	EXPECT_EQ(f.get_position(), 12u);
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Reading less data than requested");
	EXPECT_EQ(capture.errors.back().type, ERROR_TYPE_WARNING);

	f.seek_end(-1);
	EXPECT_EQ(f.get_position(), 3u);
	f.seek(100);
	EXPECT_EQ(f.get_buffer(dst, 1), 0);
	f.seek_end(-10); // before the start: nothing to read
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_EQ(f.get_buffer(dst, 2), 0);
	// Far past the end is past the end, not back inside the data where the
	// position's low 32 bits would point.
	f.seek_end((int64_t(1) << 32) - 2);
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_TRUE(f.eof_reached());
}

TEST(FileAccessMemory, WritesStayInsideTheBuffer) {
	uint8_t bytes[4] = { 0, 0, 0, 0 };
	FileAccessMemory f;
	f.open_custom(bytes, 4);
	f.store_16(0x0201);
	EXPECT_EQ(bytes[0], 1);
	EXPECT_EQ(bytes[1], 2);

	ErrorCapture capture;
	const uint8_t src[3] = { 7, 8, 9 };
	f.seek(3);
	f.store_buffer(src, 3);
	EXPECT_EQ(bytes[3], 7);
	EXPECT_EQ(f.get_position(), 6u);
	EXPECT_EQ(capture.last(), "Writing less data than requested");
	f.store_8(5);
	EXPECT_EQ(capture.last(), "Condition \"pos >= length\" is true.");
	EXPECT_EQ(f.get_position(), 6u);
}

TEST(FileAccessMemory, NoPathsAndNothingAfterClose) {
	const uint8_t bytes[1] = { 1 };
	FileAccessMemory f;
	ErrorCapture capture;
	EXPECT_EQ(f._open("anything", FileAccess::READ), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(capture.last(), "Condition \"!files\" is true. Returned: ERR_FILE_NOT_FOUND");
	EXPECT_FALSE(f.file_exists("anything"));

	f.open_custom(bytes, 1);
	EXPECT_TRUE(f.is_open());
	f.close();
	EXPECT_FALSE(f.is_open());
	EXPECT_EQ(f.get_len(), 0u);
	EXPECT_EQ(capture.last(), "Condition \"!data\" is true. Returned: 0");
	uint8_t dst[1];
	EXPECT_EQ(f.get_buffer(dst, 1), -1);
	EXPECT_EQ(capture.last(), "Condition \"!data\" is true. Returned: -1");
}

// A negative count copies nothing and leaves the position where it was;
// taken as the smaller of it and the bytes left, it reached memcpy as a
// huge size.
TEST(FileAccessMemory, ANegativeCountIsRefused) {
	uint8_t bytes[4] = { 1, 2, 3, 4 };
	const uint8_t src[4] = { 9, 9, 9, 9 };
	uint8_t dst[4] = { 0, 0, 0, 0 };
	FileAccessMemory f;
	f.open_custom(bytes, 4);
	f.seek(2);
	ErrorCapture capture;
	EXPECT_EQ(f.get_buffer(dst, -1), -1);
	EXPECT_EQ(capture.last(), "Condition \"p_length < 0\" is true. Returned: -1");
	f.store_buffer(src, -1);
	EXPECT_EQ(capture.last(), "Condition \"p_length < 0\" is true.");
	EXPECT_EQ(f.get_position(), 2u);
	EXPECT_EQ(dst[0], 0);
	EXPECT_EQ(bytes[0] + bytes[1] + bytes[2] + bytes[3], 10);
}

} // namespace QV_TEST_UNIT
