// String builders: piece order, byte widening, C-string pieces read at the
// join; the inline buffer's thresholds and growth.

#include "core/string/string_buffer.h"
#include "core/string/string_builder.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace QV_TEST_UNIT {

TEST(StringBuilder, JoinsPiecesInOrder) {
	StringBuilder empty;
	EXPECT_TRUE(empty.as_string() == String());
	empty.append(String());
	empty.append("");
	empty.append("");
	EXPECT_EQ(empty.as_string().ptr(), nullptr);

	StringBuilder sb;
	sb.append(String("one")).append(", ").append(String("two")).append("").append(" \xE9");
	String joined = sb.as_string();
	EXPECT_TRUE(joined == "one, two \xE9");
	EXPECT_EQ(joined[joined.length() - 1], -23); // widened, not decoded
	EXPECT_EQ(joined.length(), 10);

	// The builder keeps its pieces: append and join again.
	sb.append(String(L"\u263A"));
	String again = sb.as_string();
	EXPECT_EQ(again.length(), 11);
	EXPECT_EQ(again[10], 0x263A);
	EXPECT_TRUE(sb.as_string() == again);
}

TEST(StringBuilder, CStringPiecesAreReadAtTheJoin) {
	// Only the pointer is kept: bytes changed after the append are the ones joined.
	char buffer[8] = "abc";
	StringBuilder sb;
	sb.append(buffer).append(String("-"));
	EXPECT_TRUE(sb.as_string() == "abc-");
	buffer[0] = 'x';
	buffer[2] = '\xE9';
	String joined = sb.as_string();
	EXPECT_TRUE(joined == "xb\xE9-");
	EXPECT_EQ(joined[2], -23);
}

// The list of pieces takes twice the room of their order: past the cap it is
// refused while the order still grows. The pieces that found room are joined
// (no piece that has none is read).
TEST(StringBuilder, PiecesTheAllocatorRefusesAreLeftOut) {
	if (!in_allocation_capped_child("StringBuilder.PiecesTheAllocatorRefusesAreLeftOut")) {
		return;
	}
	const int pieces = 70000;
	for (const bool c_strings : { false, true }) {
		StringBuilder builder;
		const String piece("a");
		const auto append = [&]() {
			if (c_strings) {
				builder.append("a");
			} else {
				builder.append(piece);
			}
		};
		for (int i = 0; i < pieces; i++) {
			append();
		}
		ErrorCapture capture;
		append();
		EXPECT_TRUE(capture.has_from("push_back", "Condition \"err\" is true. Returned: true")) << c_strings;
		const String text = builder.as_string();
		EXPECT_GT(text.length(), 0) << c_strings;
		EXPECT_LT(text.length(), pieces) << c_strings;
		bool only_pieces = true;
		for (int i = 0; i < text.length(); i++) {
			only_pieces = only_pieces && text[i] == 'a';
		}
		EXPECT_TRUE(only_pieces) << c_strings;
	}
	end_allocation_capped_body();
}

// Null C strings are no text: refused with a report, the text kept.
TEST(StringBuilders, NullCStringsAreRefused) {
	ErrorCapture capture;
	StringBuilder builder;
	builder.append("a").append((const char *)nullptr).append("b");
	EXPECT_TRUE(builder.as_string() == "ab");
	StringBuffer<64> buffer;
	buffer.append("a").append((const char *)nullptr).append("b");
	EXPECT_TRUE(buffer.as_string() == "ab");
	EXPECT_EQ(capture.count(), 2u);
}

// Appending makes no copy of a C-string piece: one larger than any block
// the allocator gives is taken without a refusal (its bytes sit in static
// storage); only the join needs the room.
char wide_piece[2 << 20];

TEST(StringBuilder, ACStringPieceIsNotCopiedWhenAppended) {
	if (!in_allocation_capped_child("StringBuilder.ACStringPieceIsNotCopiedWhenAppended")) {
		return;
	}
	memset(wide_piece, 'w', sizeof(wide_piece) - 1);
	StringBuilder builder;
	ErrorCapture capture;
	builder.append("a").append(wide_piece).append("b");
	EXPECT_EQ(capture.count(), 0u);
	end_allocation_capped_body();
}

TEST(StringBuffer, InlineThresholdsAndGrowth) {
	// 62 single units stay inline (no allocation); the 63rd moves the text to one heap block.
	const uint64_t blocks = Memory::get_alloc_count();
	StringBuffer<64> sb;
	for (int i = 0; i < 62; i++) {
		sb.append((CharType)('a' + i % 26));
	}
	EXPECT_EQ(Memory::get_alloc_count(), blocks);
	sb.append((CharType)'!');
	EXPECT_EQ(Memory::get_alloc_count(), blocks + 1);
	sb.append((CharType)'?'); // grows that block to 128 units
	EXPECT_EQ(Memory::get_alloc_count(), blocks + 1);
	String s64 = sb.as_string();
	EXPECT_EQ(s64.length(), 64);
	EXPECT_EQ(s64[62], '!');
	EXPECT_EQ(s64[63], '?');

	// A String of 62 units stays inline, one of 63 moves to the heap.
	String text62;
	for (int i = 0; i < 62; i++) {
		text62 += (CharType)('A' + i % 26);
	}
	const String text63 = text62 + "x";
	const String text126 = text62 + text62 + "xy";
	const uint64_t before = Memory::get_alloc_count();
	{
		StringBuffer<64> wide;
		wide.append(text62);
		wide.reserve(10); // below N: nothing
		EXPECT_EQ(Memory::get_alloc_count(), before);
		StringBuffer<64> wide2;
		wide2.append(text63);
		EXPECT_EQ(Memory::get_alloc_count(), before + 1);
		StringBuffer<128> b128;
		b128.append(text126);
		EXPECT_EQ(Memory::get_alloc_count(), before + 1);
		b128.append("z");
		EXPECT_EQ(Memory::get_alloc_count(), before + 2);
		EXPECT_TRUE(wide.as_string() == text62);
		EXPECT_TRUE(wide2.as_string() == text63);
		EXPECT_TRUE(b128.as_string() == text126 + "z");
	}
}

TEST(StringBuffer, ReturnedStringsKeepTheirValue) {
	StringBuffer<64> sb;
	EXPECT_TRUE(sb.as_string() == String());
	sb.append("ab\xFF");
	String first = sb.as_string();
	EXPECT_TRUE(first == sb.as_string());
	EXPECT_EQ(first[2], -1);
	sb.append("cd");
	EXPECT_TRUE(first == "ab\xFF");

	// In the heap buffer a returned String shares it until the next append.
	StringBuffer<64> heap;
	for (int i = 0; i < 100; i++) {
		heap.append((CharType)'q');
	}
	String h1 = heap.as_string();
	heap.append((CharType)'r');
	EXPECT_EQ(h1.length(), 100);
	EXPECT_EQ(heap.as_string().length(), 101);
	EXPECT_EQ(h1[99], 'q');

	// A 0 unit ends the text while inline, and stays inside it once on the heap.
	StringBuffer<64> zin;
	zin.append("ab");
	zin.append((CharType)0);
	zin.append("cd");
	EXPECT_TRUE(zin.as_string() == "ab");
	StringBuffer<64> zheap;
	for (int i = 0; i < 70; i++) {
		zheap.append((CharType)'z');
	}
	zheap.append((CharType)0);
	zheap.append("cd");
	EXPECT_EQ(zheap.as_string().length(), 73);

	StringBuffer<128> big;
	String part("0123456789");
	for (int i = 0; i < 20; i++) {
		big.append(part).append("-");
	}
	EXPECT_EQ(big.as_string().length(), 220);
}

// Room past the largest String is refused by the String's own resize, and
// the text stays.
TEST(StringBuffer, RoomPastTheLargestStringIsRefusedByTheResize) {
	for (const int units : { (1 << 29) + 1, INT32_MAX }) {
		SCOPED_TRACE(units);
		StringBuffer<64> sb;
		for (int i = 0; i < 70; i++) {
			sb.append((CharType)'q');
		}
		ErrorCapture capture;
		sb.reserve(units);
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.errors[0].function, "resize");
		sb.append((CharType)'r');
		EXPECT_EQ(sb.as_string().length(), 71);
	}
}

} // namespace QV_TEST_UNIT
