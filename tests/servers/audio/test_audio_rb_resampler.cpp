#include "servers/audio/audio_rb_resampler.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace QV_TEST_UNIT {

// Writes p_frames frames whose samples are frame index + 1 (channel c adds c / 10).
void rb_write_ramp(AudioRBResampler &p_rb, int p_frames, int p_start = 0) {
	const int c = p_rb.get_channel_count();
	float *w = p_rb.staging_buffer();
	for (int i = 0; i < p_frames; i++) {
		for (int k = 0; k < c; k++) {
			w[i * c + k] = float(p_start + i + 1) + k / 10.0f;
		}
	}
	p_rb.write(p_frames);
}

TEST(AudioRBResampler, RingSizesFollowTheBufferTime) {
	const struct {
		int rate, msec, min_frames, frames;
	} cases[] = {
		{ 44100, 500, 0, 32768 },
		{ 22050, 500, 0, 16384 },
		{ 44100, 10, 0, 512 },
		{ 16384, 1000, 0, 32768 }, // a power of two is doubled
		{ 8000, 10, 1000, 1024 }, // the minimum wins
		{ 44100, 5000, 0, 262144 }, // the longest ring
	};
	for (const auto &c : cases) {
		AudioRBResampler rb;
		ASSERT_EQ(rb.setup(2, c.rate, c.rate, c.msec, c.min_frames), OK);
		EXPECT_EQ(rb.writable_frames(), c.frames - 1) << c.rate << " Hz, " << c.msec << " ms";
		EXPECT_EQ(rb.readable_frames(), 0);
		EXPECT_EQ(rb.ready_output_frames(), 0);
	}
}

TEST(AudioRBResampler, RefusesWhatItCannotCarry) {
	AudioRBResampler rb;
	ASSERT_EQ(rb.setup(2, 44100, 44100, 10, 0), OK);
	rb_write_ramp(rb, 5);
	ErrorCapture errors(true);
	// Channels, source rate, target rate, buffer time: a channel count the
	// mix has no case for, a rate step of zero (no rate, or a source below
	// 1/8192 of the target), steps of 2^31 and past 32 bits (one output
	// frame would take more source frames than the largest ring holds, so
	// an accepted setup would never give a frame), and a ring of 2^19 frames
	// (10 s at 44100 Hz) whose fixed-point position would pass 31 bits.
	const int bad[][4] = { { 3, 44100, 44100, 500 }, { 0, 44100, 44100, 500 }, { 2, 0, 44100, 500 }, { 2, 44100, 0, 500 },
		{ 2, 1, 48000, 500 }, { 2, 262144, 1, 500 }, { 2, 0x7fffffff, 1, 0 }, { 2, 44100, 44100, 10000 } };
	for (const auto &b : bad) {
		EXPECT_EQ(rb.setup(b[0], b[1], b[2], b[3], 0), ERR_INVALID_PARAMETER) << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
	}
	EXPECT_TRUE(errors.has("Condition \"p_channels != 1 && p_channels != 2 && p_channels != 4 && p_channels != 6\" is true. Returned: ERR_INVALID_PARAMETER"));
	// The ring is as it was.
	EXPECT_EQ(rb.readable_frames(), 5);
	errors.clear();
	rb.write(512);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(rb.readable_frames(), 5);
}

TEST(AudioRBResampler, EqualRatesReadOneFramePastThePosition) {
	AudioRBResampler rb;
	ASSERT_EQ(rb.setup(2, 44100, 44100, 500, 0), OK);
	std::vector<AudioFrame> out(1024);
	EXPECT_TRUE(rb.mix(out.data(), 1024));
	for (const AudioFrame &f : out) {
		ASSERT_EQ(f.l, 0.0f);
	}
	rb_write_ramp(rb, 1024);
	EXPECT_EQ(rb.ready_output_frames(), 1024);
	EXPECT_TRUE(rb.mix(out.data(), 1024));
	// Output frame i is ring frame i + 1; the last one is past the written frames.
	for (int i = 0; i < 1023; i++) {
		ASSERT_EQ(out[i].l, float(i + 2)) << i;
		ASSERT_EQ(out[i].r, float(i + 2) + 0.1f) << i;
	}
	EXPECT_EQ(out[1023].l, 0.0f);
	EXPECT_EQ(rb.readable_frames(), 0);
}

TEST(AudioRBResampler, ShortReadsFadeOutThenGoSilent) {
	AudioRBResampler rb;
	ASSERT_EQ(rb.setup(1, 44100, 44100, 500, 0), OK);
	float *w = rb.staging_buffer();
	for (int i = 0; i < 301; i++) {
		w[i] = 1.0f;
	}
	rb.write(300);
	std::vector<AudioFrame> out(1024);
	EXPECT_TRUE(rb.mix(out.data(), 1024));
	EXPECT_EQ(out[0].l, 1.0f);
	EXPECT_EQ(out[0].r, 1.0f); // mono on both sides
	EXPECT_FLOAT_EQ(out[150].l, 150.0f / 300.0f);
	EXPECT_FLOAT_EQ(out[298].l, 2.0f / 300.0f);
	EXPECT_EQ(out[299].l, 0.0f); // ring frame 300, never written
	for (int i = 300; i < 1024; i++) {
		ASSERT_EQ(out[i].l, 0.0f);
	}
}

TEST(AudioRBResampler, RateStepsAndWrapping) {
	const struct {
		int src, dst, buffered, ready;
	} steps[] = { { 48000, 44100, 1000, 918 }, { 22050, 44100, 100, 200 }, { 44100, 48000, 1000, 1088 } };
	for (const auto &s : steps) {
		AudioRBResampler rb;
		ASSERT_EQ(rb.setup(2, s.src, s.dst, 500, 0), OK);
		rb_write_ramp(rb, s.buffered);
		EXPECT_EQ(rb.ready_output_frames(), s.ready) << s.src << " into " << s.dst;
	}

	// Writing the whole writer space fills the ring; the spaces always add up
	// to one less than the ring, also once the write index has wrapped.
	AudioRBResampler rb;
	ASSERT_EQ(rb.setup(2, 44100, 44100, 10, 0), OK); // 512 frames
	rb_write_ramp(rb, 511);
	EXPECT_EQ(rb.writable_frames(), 0);
	std::vector<AudioFrame> out(400);
	rb.mix(out.data(), 400);
	rb_write_ramp(rb, 300);
	EXPECT_EQ(rb.readable_frames() + rb.writable_frames(), 511);
	EXPECT_EQ(rb.readable_frames(), 411);
	// Of 4 and 6 channels only the first two are heard.
	for (int channels : { 4, 6 }) {
		AudioRBResampler multi;
		ASSERT_EQ(multi.setup(channels, 44100, 44100, 10, 0), OK);
		rb_write_ramp(multi, 10);
		std::vector<AudioFrame> o(3);
		multi.mix(o.data(), 3);
		EXPECT_EQ(o[0].l, 2.0f);
		EXPECT_EQ(o[0].r, 2.1f);
	}
}

TEST(AudioRBResampler, SetupAgainKeepsStorageButEmptiesIt) {
	AudioRBResampler rb;
	EXPECT_FALSE(rb.is_ready());
	std::vector<AudioFrame> out(4, AudioFrame(9, 9));
	EXPECT_FALSE(rb.mix(out.data(), 4));
	EXPECT_EQ(out[0].l, 9.0f);
	ASSERT_EQ(rb.setup(2, 44100, 44100, 10, 0), OK);
	float *storage = rb.staging_buffer();
	rb_write_ramp(rb, 100);
	ASSERT_EQ(rb.setup(2, 44100, 44100, 10, 0), OK);
	EXPECT_EQ(rb.staging_buffer(), storage);
	EXPECT_EQ(rb.readable_frames(), 0);
	EXPECT_EQ(storage[0], 0.0f);
	rb_write_ramp(rb, 50);
	rb.flush();
	EXPECT_EQ(rb.readable_frames(), 0);
	EXPECT_TRUE(rb.is_ready());
	rb.clear();
	EXPECT_FALSE(rb.is_ready());
	EXPECT_EQ(rb.get_channel_count(), 0);
	EXPECT_EQ(rb.ready_output_frames(), 0);
	// The ring's length outlives its arrays: a write after clear is refused
	// before it copies anything.
	ErrorCapture errors(true);
	rb.write(10);
	EXPECT_EQ(errors.last(), "Condition \"!ring\" is true.");
	EXPECT_EQ(rb.readable_frames(), 0);
	ASSERT_EQ(rb.setup(2, 44100, 44100, 10, 0), OK);
	rb_write_ramp(rb, 10);
	EXPECT_EQ(rb.readable_frames(), 10);
}

} // namespace QV_TEST_UNIT
