/*
 * Drives the resampling playback base class with a numbered ramp, so that each output value tells
 * which source position it was read from. The test playback supplies blocks through
 * `_mix_internal`, `mix` turns them into output frames, and the fixture's `left` keeps one channel
 * for comparison. The tests need `start` before the first `mix`, since it rewinds the ramp and
 * begins the resampling. The last test calls the step calculation directly, without a playback or
 * the server fixture.
 */
#include "tests/servers/audio/audio_test_driver.h"

#include "servers/audio/audio_stream.h"

#include <limits>
#include <utility>

namespace QV_TEST_UNIT {

namespace {

// A source whose frame n holds n (left) and -n (right), ending after `length`.
class RampPlayback : public AudioStreamPlaybackResampled {
	QVCLASS(RampPlayback, AudioStreamPlaybackResampled);

public:
	float rate = 44100;
	// Far beyond what the tests consume: the fastest case asks for 2049 blocks of 256, or 524544
	// frames, which a float also still holds exactly.
	int length = 1 << 30;
	int next = 0;
	bool playing = false;
	int blocks = 0;

	void _mix_internal(AudioFrame *p_buffer, int p_frames) override {
		blocks++;
		for (int i = 0; i < p_frames; i++) {
			const float v = next < length ? (float)next : 0.0f;
			p_buffer[i] = AudioFrame(v, -v);
			next++;
		}
		// Playback ends by block, not by frame: the block in which the ramp runs out is still
		// filled to its end with zeros. With a length of 300, the first block leaves `next` at 256
		// and playing on, the second leaves it at 512 and turns playing off.
		playing = next < length;
	}
	float get_stream_sampling_rate() override { return rate; }
	void start(float p_from = 0.0) override {
		next = 0;
		playing = true;
		_begin_resample();
	}
	void stop() override { playing = false; }
	bool is_playing() const override { return playing; }
	int get_loop_count() const override { return 0; }
	float get_playback_position() const override { return 0; }
	void seek(float p_time) override {}
};

class AudioStreamResampled : public AudioServerFixture {
protected:
	std::vector<float> left(RampPlayback &p_pb, int p_frames, float p_scale) {
		std::vector<AudioFrame> out(p_frames);
		p_pb.mix(out.data(), p_scale, p_frames);
		std::vector<float> l;
		for (const AudioFrame &f : out) {
			l.push_back(f.l);
		}
		return l;
	}
};

TEST_F(AudioStreamResampled, StepsTable) {
	struct Case {
		float source_rate, scale, global;
		std::vector<float> out;
	};
	const Case cases[] = {
		{ 44100, 1.0f, 1.0f, { 0, 0, 0, 1, 2, 3 } }, // two frames behind, exact
		{ 44100, 2.0f, 1.0f, { 0, 0, 2, 4, 6, 8 } },
		{ 22050, 1.0f, 1.0f, { 0, 0, 0, -0.125f, 0, 0.375f } }, // the cubic overshoots before the ramp
		{ 44100, 1.0f, 2.0f, { 0, 0, 0, -0.125f, 0, 0.375f } }, // the global scale slows down
		// A global scale no stream can play at holds every stream on its first frame.
		{ 44100, 1.0f, 0.0f, { 0, 0, 0, 0, 0, 0 } },
		{ 44100, 1.0f, -1.0f, { 0, 0, 0, 0, 0, 0 } },
		{ 44100, 1.0f, std::numeric_limits<float>::quiet_NaN(), { 0, 0, 0, 0, 0, 0 } },
		{ 44100, 1.0f, std::numeric_limits<float>::infinity(), { 0, 0, 0, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		// The scale lives on the server and outlasts a case, so every case sets its own and the
		// loop is followed by a reset to 1.
		server->set_global_rate_scale(c.global);
		Ref<RampPlayback> pb(memnew(RampPlayback));
		pb->rate = c.source_rate;
		pb->start();
		EXPECT_EQ(left(*pb.ptr(), 6, c.scale), c.out) << c.source_rate << " " << c.scale << " " << c.global;
	}
	server->set_global_rate_scale(1.0f);
}

TEST_F(AudioStreamResampled, RefillsEvery256FramesAndSilenceAfterTheEnd) {
	Ref<RampPlayback> pb(memnew(RampPlayback));
	pb->length = 300;
	pb->start();
	const std::vector<float> out = left(*pb.ptr(), 1024, 1.0f);
	EXPECT_EQ(out[257], 255.0f);
	// Frame 299 is the last of the ramp and comes out two frames late, at index 301.
	EXPECT_EQ(out[301], 299.0f);
	EXPECT_EQ(out[302], 0.0f);
	EXPECT_EQ(out[1023], 0.0f);
	EXPECT_EQ(pb->blocks, 2); // the third block was silence: is_playing had turned false
	// The buffer has one real frame holding 5, so a mix of zero frames that wrote anything would
	// show.
	std::vector<AudioFrame> none(1, AudioFrame(5, 5));
	pb->mix(none.data(), 1.0f, 0);
	EXPECT_EQ(none[0].l, 5.0f);
}

TEST_F(AudioStreamResampled, HighPitchesReadAtTheirOwnSpeed) {
	// Scale, and the step it is held to: 256 blocks per output frame.
	const std::pair<float, int> cases[] = { { 1024, 1024 }, { 2048, 2048 }, { 65536, 65536 }, { 1e30f, 65536 } };
	for (const auto &c : cases) {
		Ref<RampPlayback> pb(memnew(RampPlayback));
		pb->start();
		const std::vector<float> out = left(*pb.ptr(), 8, c.first);
		// One block to begin with, then the frames stepped over: at 1024 that is 1 + 8 * 1024 /
		// 256 = 33 blocks.
		EXPECT_EQ(pb->blocks, 1 + 8 * c.second / 256) << c.first;
		// Output 0 lies two frames before the ramp, so the formula holds from 1 on: at 1024,
		// output 3 reads frame 3070.
		for (int i = 1; i < 8; i++) {
			EXPECT_EQ(out[i], float(i * c.second - 2)) << c.first << " frame " << i;
		}
	}
}

TEST(AudioStreamStep, BadRatesGiveNoStep) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	EXPECT_EQ(AudioStreamPlaybackResampled::compute_step(44100, 1, 44100, 1), 65536u);
	EXPECT_EQ(AudioStreamPlaybackResampled::compute_step(44100, 1, 44100, 0), 0u);
	EXPECT_EQ(AudioStreamPlaybackResampled::compute_step(44100, nan, 44100, 1), 0u);
	EXPECT_EQ(AudioStreamPlaybackResampled::compute_step(44100, 1, 0, 1), 0u);
	EXPECT_EQ(AudioStreamPlaybackResampled::compute_step(44100, -1, 44100, 1), 0u);
	// Steps are counted in 1/65536 of a source frame and capped at 65536 frames, which is 2^32 and
	// needs 64 bits. A huge pitch and a tiny global scale, which divides, both reach the cap.
	EXPECT_EQ(AudioStreamPlaybackResampled::compute_step(44100, 1e30f, 44100, 1), 256ull * 256 * 65536);
	EXPECT_EQ(AudioStreamPlaybackResampled::compute_step(44100, 1, 44100, 1e-30f), 256ull * 256 * 65536);
}

} // namespace

} // namespace QV_TEST_UNIT
