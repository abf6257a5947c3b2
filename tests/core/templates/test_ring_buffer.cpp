// RingBuffer: capacity rules, two-run copies across the wrap, growth and
// shrinking with unread values.

#include "core/templates/ring_buffer.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace QV_TEST_UNIT {

namespace {

// A size-2^p_power buffer whose positions both stand at p_pos.
RingBuffer<int> at_position(int p_power, int p_pos) {
	RingBuffer<int> rb(p_power);
	std::vector<int> scratch(p_pos);
	EXPECT_EQ(rb.write(scratch.data(), p_pos), p_pos);
	EXPECT_EQ(rb.read(scratch.data(), p_pos), p_pos);
	return rb;
}

std::vector<int> drain(RingBuffer<int> &p_rb) {
	std::vector<int> out(p_rb.data_left());
	EXPECT_EQ(p_rb.read(out.data(), (int)out.size()), (int)out.size());
	return out;
}

} // namespace

TEST(RingBuffer, CapacityIsSizeMinusOne) {
	ErrorCapture capture;
	RingBuffer<int> one; // power 0: size 1, holds nothing
	EXPECT_EQ(one.space_left(), 0);
	EXPECT_EQ(one.write(5), FAILED);
	EXPECT_EQ(capture.last(), "Condition \"space_left() < 1\" is true. Returned: FAILED");
	int v[3] = { 1, 2, 3 };
	EXPECT_EQ(one.write(v, 3), 0);

	RingBuffer<int> eight(3);
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ(eight.write(i), OK);
	}
	EXPECT_EQ(eight.write(7), FAILED);
	EXPECT_EQ(eight.data_left(), 7);
	EXPECT_EQ(eight.space_left(), 0);
	eight.clear();
	EXPECT_EQ(eight.data_left(), 0);
	EXPECT_EQ(eight.space_left(), 7);
}

TEST(RingBuffer, BulkWritesAndReadsWrap) {
	RingBuffer<int> rb = at_position(3, 6);
	int in[5] = { 10, 11, 12, 13, 14 };
	EXPECT_EQ(rb.write(in, 5), 5); // 2 values at 6 and 7, 3 at 0 to 2
	EXPECT_EQ(rb.data_left(), 5);
	EXPECT_EQ(rb.space_left(), 2);

	int out[8] = {};
	EXPECT_EQ(rb.copy(out, 2, 4), 3); // only 3 values lie past offset 2
	EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{ 12, 13, 14 }));
	EXPECT_EQ(rb.copy(out, 5, 1), 0);
	EXPECT_EQ(rb.copy(out, 6, 1), 0);
	EXPECT_EQ(rb.copy(out, 1, 0x7fffffff), 4); // offset + count past the int range
	{
		ErrorCapture capture;
		EXPECT_EQ(rb.copy(out, -2, 2), 0); // would read the stale slots before the oldest
		EXPECT_TRUE(capture.has("Condition \"p_offset < 0\" is true. Returned: 0"));
	}
	EXPECT_EQ(rb.data_left(), 5); // copy consumed nothing

	int more[4] = { 15, 16, 17, 18 };
	EXPECT_EQ(rb.write(more, 4), 2); // cut to the space left
	EXPECT_EQ(rb.read(out, 8), 7);
	EXPECT_EQ(std::vector<int>(out, out + 7), (std::vector<int>{ 10, 11, 12, 13, 14, 15, 16 }));
}

TEST(RingBuffer, GrowingKeepsWrappedValuesInOrder) {
	RingBuffer<int> rb = at_position(3, 6);
	int in[4] = { 1, 2, 3, 4 }; // read_pos 6, write_pos 2
	rb.write(in, 4);
	rb.resize(4);
	EXPECT_EQ(rb.size(), 16);
	EXPECT_EQ(rb.data_left(), 4);
	rb.write(5);
	EXPECT_EQ(drain(rb), (std::vector<int>{ 1, 2, 3, 4, 5 }));
}

TEST(RingBuffer, ShrinkingKeepsUnreadValues) {
	struct Case {
		int to_power;
		std::vector<int> expected;
	};
	const Case cases[] = {
		{ 3, { 1, 2, 3, 4, 5 } }, // all fit
		{ 2, { 1, 2, 3 } }, // the oldest that fit in size 4
		{ 0, {} },
	};
	for (const Case &c : cases) {
		RingBuffer<int> rb = at_position(4, 13);
		int in[5] = { 1, 2, 3, 4, 5 }; // wraps at 16
		rb.write(in, 5);
		rb.resize(c.to_power);
		EXPECT_EQ(rb.size(), 1 << c.to_power);
		EXPECT_EQ(drain(rb), c.expected) << c.to_power;
		EXPECT_EQ(rb.space_left(), (1 << c.to_power) - 1);
	}
}

// Sizes the buffer cannot take leave it as it was: powers past the int range
// (1 << 32 is undefined, and comes out as 1 on this machine) and a growth the
// allocator refuses, whose larger mask would index past the old storage.
static void expect_unchanged_after(int p_power) {
	SCOPED_TRACE(p_power);
	RingBuffer<int> rb = at_position(3, 6);
	int in[4] = { 1, 2, 3, 4 }; // wraps at 8
	rb.write(in, 4);
	ErrorCapture capture;
	rb.resize(p_power);
	EXPECT_GE(capture.count(), 1u); // a refused growth adds the allocator's reports
	EXPECT_EQ(rb.size(), 8);
	int more[3] = { 5, 6, 7 };
	EXPECT_EQ(rb.write(more, 3), 3);
	EXPECT_EQ(drain(rb), (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7 }));
}

TEST(RingBuffer, PowersPastTheIntRangeLeaveTheBuffer) {
	for (int power : { -1, 31, 32, 33 }) {
		expect_unchanged_after(power);
	}
}

TEST(RingBuffer, AGrowthTheAllocatorRefusesLeavesTheBuffer) {
	if (!in_allocation_capped_child("RingBuffer.AGrowthTheAllocatorRefusesLeavesTheBuffer")) {
		return;
	}
	expect_unchanged_after(20); // 4 MiB of ints
	end_allocation_capped_body();
}

// A negative count or offset moves nothing: no value is lost, none is read
// again and no stale slot is handed out.
TEST(RingBuffer, NegativeCountsMoveNothing) {
	RingBuffer<int> rb(3);
	int v[3] = { 1, 2, 3 };
	ASSERT_EQ(rb.write(v, 3), 3);
	EXPECT_EQ(rb.write(v, -1), 0);
	int out[8] = {};
	EXPECT_EQ(rb.read(out, -1), 0);
	EXPECT_EQ(rb.copy(out, 0, -1), 0);
	{
		// Nor does a negative offset reach back before the oldest value.
		ErrorCapture capture;
		EXPECT_EQ(rb.copy(out, -2, 4), 0);
		EXPECT_EQ(capture.last(), "Condition \"p_offset < 0\" is true. Returned: 0");
	}
	EXPECT_EQ(drain(rb), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(rb.data_left(), 0);
}

} // namespace QV_TEST_UNIT
