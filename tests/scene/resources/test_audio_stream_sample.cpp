#include "scene/resources/audio_stream_sample.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include "core/object/class_db.h"

#include <fstream>
#include <iterator>

namespace QV_TEST_UNIT {

namespace {

class AudioStreamSampleTest : public AudioServerFixture {
protected:
	Ref<AudioStreamSample> sample;

	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<AudioStreamSample>();
		ClassDB::register_virtual_class<AudioStreamPlaybackSample>();
		sample.instance();
	}
	void TearDown() override {
		sample.unref();
		AudioServerFixture::TearDown();
	}

	void set_bytes(const std::vector<uint8_t> &p_bytes) {
		PoolVector<uint8_t> pv;
		pv.resize(p_bytes.size());
		if (!p_bytes.empty()) {
			PoolVector<uint8_t>::Write w = pv.write();
			memcpy(w.ptr(), p_bytes.data(), p_bytes.size());
		}
		sample->set_data(pv);
	}
	void set_16(const std::vector<int16_t> &p_values) {
		std::vector<uint8_t> bytes(p_values.size() * 2);
		memcpy(bytes.data(), p_values.data(), bytes.size());
		sample->set_format(AudioStreamSample::FORMAT_16_BITS);
		set_bytes(bytes);
	}
	// p_frames left samples of a started playback, as 16-bit integers.
	std::vector<int> play(int p_frames, float p_scale = 1.0f, Ref<AudioStreamPlayback> *r_playback = nullptr, float p_from = 0.0f) {
		Ref<AudioStreamPlayback> pb = sample->instance_playback();
		pb->start(p_from);
		std::vector<AudioFrame> out(p_frames, AudioFrame(9, 9));
		pb->mix(out.data(), p_scale, p_frames);
		std::vector<int> values;
		for (const AudioFrame &f : out) {
			values.push_back((int)std::lround(f.l * 32767.0));
		}
		if (r_playback) {
			*r_playback = pb;
		}
		return values;
	}
};

TEST_F(AudioStreamSampleTest, LoopModesTable) {
	struct Case {
		int mode, begin, end;
		std::vector<int> out;
		float from_frame = 0; // where the playback starts, in frames
		float scale = 1;
	};
	// Frames hold their own index times 100; 0 also stands for silence.
	const Case cases[] = {
		{ AudioStreamSample::LOOP_DISABLED, 0, 0, { 0, 100, 200, 300, 400, 0, 0, 0 } },
		{ AudioStreamSample::LOOP_FORWARD, 1, 3, { 0, 100, 200, 300, 200, 300, 200, 300 } },
		// Ending at the data's end, the loop starts over at its far point,
		// which holds no frame.
		{ AudioStreamSample::LOOP_FORWARD, 1, 5, { 0, 100, 200, 300, 400, 100, 200, 300 } },
		{ AudioStreamSample::LOOP_PING_PONG, 1, 3, { 0, 100, 200, 300, 200, 100, 200, 300 } },
		// ... and a ping-pong loop turns at its last frame, as at its first;
		// over that frame alone, it holds it.
		{ AudioStreamSample::LOOP_PING_PONG, 1, 5, { 0, 100, 200, 300, 400, 300, 200, 100 } },
		{ AudioStreamSample::LOOP_PING_PONG, 4, 5, { 0, 100, 200, 300, 400, 400, 400, 400 } },
		{ AudioStreamSample::LOOP_BACKWARD, 0, 3, { 0, 200, 100, 0, 200, 100, 0, 200 } },
		// A loop of one frame: the wrap carries one frame past its far point
		// to its end frame forward, to its begin frame backward.
		{ AudioStreamSample::LOOP_FORWARD, 2, 3, { 0, 100, 200, 300, 300, 300, 300, 300 } },
		{ AudioStreamSample::LOOP_BACKWARD, 2, 3, { 200, 200, 200, 200, 200, 200, 200, 200 }, 2 },
		// Started further outside the loop than its length, the position
		// wraps by that distance, lands outside the loop again and the sound
		// ends at once.
		{ AudioStreamSample::LOOP_BACKWARD, 2, 3, { 0, 0, 0, 0, 0, 0, 0, 0 } },
		{ AudioStreamSample::LOOP_BACKWARD, 3, 5, { 0, 0, 0, 0, 0, 0, 0, 0 } },
		{ AudioStreamSample::LOOP_FORWARD, 0, 1, { 0, 0, 0, 0, 0, 0, 0, 0 }, 4.5f },
		// A loop shorter than one step (two frames) keeps the position
		// inside it, forward and backward, and plays on.
		{ AudioStreamSample::LOOP_FORWARD, 1, 2, { 0, 200, 200, 200, 200, 200, 200, 200 }, 0, 2 },
		{ AudioStreamSample::LOOP_BACKWARD, 1, 2, { 100, 100, 100, 100, 100, 100, 100, 100 }, 0, 2 },
		// A loop past the data ends the sound at its end, never reads on.
		{ AudioStreamSample::LOOP_FORWARD, 1, 1000, { 0, 100, 200, 300, 400, 0, 0, 0 } },
		// A backward loop past the data ends the sound at once: its wrap
		// lands where there is nothing to play.
		{ AudioStreamSample::LOOP_BACKWARD, 15, 16, { 0, 0, 0, 0, 0, 0, 0, 0 } },
		{ AudioStreamSample::LOOP_BACKWARD, 5, 6, { 0, 0, 0, 0, 0, 0, 0, 0 } },
		{ AudioStreamSample::LOOP_BACKWARD, 6, 100, { 0, 0, 0, 0, 0, 0, 0, 0 } },
		// Empty, inverted and negative loops play as no loop.
		{ AudioStreamSample::LOOP_FORWARD, 3, 3, { 0, 100, 200, 300, 400, 0, 0, 0 } },
		{ AudioStreamSample::LOOP_PING_PONG, 4, 2, { 0, 100, 200, 300, 400, 0, 0, 0 } },
		{ AudioStreamSample::LOOP_BACKWARD, -5, 2, { 0, 100, 200, 300, 400, 0, 0, 0 } },
		// A mode of no known kind has no rule at the loop's points: the sound
		// plays up to the loop's end and stops there.
		{ 5, 1, 3, { 0, 100, 200, 300, 0, 0, 0, 0 } },
		{ -1, 0, 2, { 0, 100, 200, 0, 0, 0, 0, 0 } },
	};
	set_16({ 0, 100, 200, 300, 400 });
	for (const Case &c : cases) {
		sample->set_loop_mode(c.mode);
		sample->set_loop_begin(c.begin);
		sample->set_loop_end(c.end);
		Ref<AudioStreamPlayback> pb;
		EXPECT_EQ(play(8, c.scale, &pb, c.from_frame / sample->get_mix_rate()), c.out) << c.mode << " " << c.begin << ".." << c.end << " from " << c.from_frame << " at " << c.scale;
		const bool loops = c.out[7] != 0;
		EXPECT_EQ(pb->is_playing(), loops) << c.mode << " " << c.begin << ".." << c.end << " from " << c.from_frame << " at " << c.scale;
	}
}

// A sound of one level looped over its whole length plays that
// level without a break, at any rate, in each depth and channel layout:
// the frames at the loop point are neither the silence behind the data nor
// interpolated toward it.
TEST_F(AudioStreamSampleTest, ASoundLoopedWholeHasNoGapAtAnyRate) {
	struct Case {
		int mode, format;
		bool stereo;
		float scale;
	};
	const int forward = AudioStreamSample::LOOP_FORWARD;
	const int ping_pong = AudioStreamSample::LOOP_PING_PONG;
	const Case cases[] = {
		{ forward, AudioStreamSample::FORMAT_16_BITS, false, 1.0f },
		{ forward, AudioStreamSample::FORMAT_16_BITS, false, 0.5f },
		{ forward, AudioStreamSample::FORMAT_16_BITS, false, 0.3f },
		{ forward, AudioStreamSample::FORMAT_16_BITS, false, 1.7f },
		{ forward, AudioStreamSample::FORMAT_16_BITS, true, 0.5f },
		{ forward, AudioStreamSample::FORMAT_8_BITS, false, 0.3f },
		{ forward, AudioStreamSample::FORMAT_8_BITS, true, 1.7f },
		{ ping_pong, AudioStreamSample::FORMAT_16_BITS, false, 1.0f },
		{ ping_pong, AudioStreamSample::FORMAT_16_BITS, true, 0.3f },
		{ ping_pong, AudioStreamSample::FORMAT_8_BITS, false, 1.7f },
		{ ping_pong, AudioStreamSample::FORMAT_16_BITS, false, 9.0f }, // a step longer than the loop
	};
	const int frames = 7;
	for (const Case &c : cases) {
		const int depth = c.format == AudioStreamSample::FORMAT_16_BITS ? 2 : 1;
		std::vector<uint8_t> bytes;
		for (int i = 0; i < frames * (c.stereo ? 2 : 1); i++) {
			bytes.push_back(0);
			if (depth == 2) {
				bytes.push_back(0x20); // 8192
			} else {
				bytes.back() = 0x20; // 32 * 256
			}
		}
		sample->set_format(c.format);
		sample->set_stereo(c.stereo);
		set_bytes(bytes);
		sample->set_loop_mode(c.mode);
		sample->set_loop_begin(0);
		sample->set_loop_end(frames);
		Ref<AudioStreamPlayback> pb = sample->instance_playback();
		pb->start();
		// Several loops, mixed in pieces that end anywhere in a loop.
		std::vector<AudioFrame> out(frames * 10);
		for (int at = 0; at < (int)out.size(); at += 3) {
			pb->mix(out.data() + at, c.scale, MIN(3, (int)out.size() - at));
		}
		for (size_t i = 0; i < out.size(); i++) {
			ASSERT_EQ(std::lround(out[i].l * 32767), 8192) << c.mode << " " << c.format << " " << c.stereo << " " << c.scale << " frame " << i;
			ASSERT_EQ(std::lround(out[i].r * 32767), 8192) << c.mode << " " << c.format << " " << c.stereo << " " << c.scale << " frame " << i;
		}
		EXPECT_TRUE(pb->is_playing());
	}
	sample->set_stereo(false);
}

TEST_F(AudioStreamSampleTest, RatesAndDepths) {
	set_16({ 0, 1000, 2000, 3000 });
	EXPECT_EQ(play(4, 0.5f), std::vector<int>({ 0, 500, 1000, 1500 }));
	EXPECT_EQ(play(3, 2.0f), std::vector<int>({ 0, 2000, 0 }));
	// A scale too small to move still moves by the smallest step.
	EXPECT_EQ(play(2, 1e-9f), std::vector<int>({ 0, 0 }));
	// ... and keeps playing a sample whose distance to the end, in such
	// steps, passes the int32 range.
	std::vector<int16_t> long_sample(262144, 1000);
	set_16(long_sample);
	Ref<AudioStreamPlayback> slow;
	EXPECT_EQ(play(3, 1e-4f, &slow), std::vector<int>({ 1000, 1000, 1000 }));
	EXPECT_TRUE(slow->is_playing());

	sample->set_format(AudioStreamSample::FORMAT_8_BITS);
	set_bytes({ 0x80, 0x7F, 0x00 });
	EXPECT_EQ(play(3), std::vector<int>({ -32768, 32512, 0 }));

	sample->set_stereo(true);
	sample->set_format(AudioStreamSample::FORMAT_16_BITS);
	set_bytes({ 0x10, 0x00, 0xF0, 0xFF });
	Ref<AudioStreamPlayback> pb = sample->instance_playback();
	pb->start();
	AudioFrame out;
	pb->mix(&out, 1.0f, 1);
	EXPECT_EQ(std::lround(out.l * 32767), 16);
	EXPECT_EQ(std::lround(out.r * 32767), -16);
}

TEST_F(AudioStreamSampleTest, ImaAdpcmDecodesAndLoopsFromTheSavedState) {
	sample->set_format(AudioStreamSample::FORMAT_IMA_ADPCM);
	// Code 4 adds the step and moves the index by 2: 7, then 10, 12 and 14.
	set_bytes({ 0x44, 0x44, 0x00, 0x00 });
	const std::vector<int> first = play(4);
	EXPECT_EQ(first, std::vector<int>({ 7, 17, 29, 43 }));
	sample->set_loop_mode(AudioStreamSample::LOOP_PING_PONG); // plays as forward
	sample->set_loop_begin(1);
	sample->set_loop_end(3);
	EXPECT_EQ(play(9), std::vector<int>({ 7, 17, 29, 43, 17, 29, 43, 17, 29 }));
	sample->set_loop_mode(5); // so does a mode of no known kind
	EXPECT_EQ(play(9), std::vector<int>({ 7, 17, 29, 43, 17, 29, 43, 17, 29 }));
	// start ignores its position on ADPCM data.
	Ref<AudioStreamPlayback> pb = sample->instance_playback();
	pb->start(0.5f);
	EXPECT_EQ(pb->get_playback_position(), 0.0f);
	// Leading zero bytes are silence and leave the decoder as it was.
	set_bytes({ 0x00, 0x44 });
	sample->set_loop_mode(AudioStreamSample::LOOP_DISABLED);
	EXPECT_EQ(play(4), std::vector<int>({ 0, 0, 7, 17 }));
}

TEST_F(AudioStreamSampleTest, LengthSeekAndPosition) {
	struct Case {
		int format;
		bool stereo;
		int bytes, rate;
		float length;
	};
	const Case cases[] = {
		{ AudioStreamSample::FORMAT_16_BITS, true, 176400, 44100, 1.0f },
		{ AudioStreamSample::FORMAT_IMA_ADPCM, false, 1000, 22050, 2000.0f / 22050.0f },
		{ AudioStreamSample::FORMAT_8_BITS, false, 441, 44100, 0.01f },
		{ 7, false, 441, 44100, 0.0f }, // an unknown format holds nothing
	};
	for (const Case &c : cases) {
		sample->set_format(c.format);
		sample->set_stereo(c.stereo);
		sample->set_mix_rate(c.rate);
		set_bytes(std::vector<uint8_t>(c.bytes, 1));
		EXPECT_FLOAT_EQ(sample->get_length(), c.length) << c.format;
	}
	EXPECT_EQ(play(3), std::vector<int>({ 0, 0, 0 })); // the unknown format plays silence

	sample->set_format(AudioStreamSample::FORMAT_16_BITS);
	sample->set_stereo(false);
	sample->set_mix_rate(44100);
	set_bytes(std::vector<uint8_t>(44100 * 4, 0));
	Ref<AudioStreamPlayback> pb = sample->instance_playback();
	pb->seek(1.0f);
	EXPECT_FLOAT_EQ(pb->get_playback_position(), 1.0f);
	pb->seek(-3.0f);
	EXPECT_EQ(pb->get_playback_position(), 0.0f);
	pb->seek(9.0f);
	EXPECT_NEAR(pb->get_playback_position(), 2.0f - 0.001f, 1.0f / 44100);
	EXPECT_EQ(pb->get_loop_count(), 0);
	// Shorter than the margin left before the end: a seek past it starts over.
	set_bytes(std::vector<uint8_t>(8, 0));
	pb = sample->instance_playback();
	pb->seek(9.0f);
	EXPECT_EQ(pb->get_playback_position(), 0.0f);

	ErrorCapture errors;
	sample->set_mix_rate(0);
	EXPECT_TRUE(errors.has("Condition \"p_hz == 0\" is true."));
	EXPECT_EQ(sample->get_mix_rate(), 44100);
	// Only 0 is refused: a negative rate is stored, and a playback of it
	// creeps forward by the smallest step.
	errors.clear();
	sample->set_mix_rate(-8000);
	EXPECT_EQ(sample->get_mix_rate(), -8000);
	EXPECT_EQ(errors.count(), 0u);
	set_16({ 1000, 2000 });
	EXPECT_EQ(play(2), std::vector<int>({ 1000, 1000 }));
}

TEST_F(AudioStreamSampleTest, DataRoundTripsAndCountsAsAudioData) {
	set_bytes({ 1, 2, 3 });
	EXPECT_EQ(server->get_audio_data_total_bytes(), 3u + 32u);
	PoolVector<uint8_t> back = sample->get_data();
	ASSERT_EQ(back.size(), 3);
	EXPECT_EQ(back[2], 3);
	set_bytes({});
	EXPECT_EQ(sample->get_data().size(), 0);
	EXPECT_EQ(server->get_audio_data_total_bytes(), 0u);
	EXPECT_EQ(play(2), std::vector<int>({ 0, 0 }));
}

TEST_F(AudioStreamSampleTest, SavesWavFiles) {
	TempDir dir;
	struct Case {
		int format;
		bool stereo;
		std::vector<uint8_t> data;
		const char *path, *written;
		std::vector<uint8_t> samples;
		uint16_t channels, bits;
	};
	const Case cases[] = {
		{ AudioStreamSample::FORMAT_8_BITS, false, { 0x00, 0x80, 0x7F }, "a", "a.wav", { 0x80, 0x00, 0xFF }, 1, 8 },
		{ AudioStreamSample::FORMAT_16_BITS, true, { 1, 2, 3, 4 }, "b.WAV", "b.WAV.wav", { 1, 2, 3, 4 }, 2, 16 },
		{ AudioStreamSample::FORMAT_16_BITS, false, {}, "c.wav", "c.wav", {}, 1, 16 },
		// An odd last byte is written too: the data chunk holds the size
		// its header gives.
		{ AudioStreamSample::FORMAT_16_BITS, false, { 1, 2, 3 }, "e", "e.wav", { 1, 2, 3 }, 1, 16 },
	};
	for (const Case &c : cases) {
		sample->set_format(c.format);
		sample->set_stereo(c.stereo);
		sample->set_mix_rate(22050);
		set_bytes(c.data);
		ASSERT_EQ(sample->save_to_wav(String(dir.path(c.path).c_str())), OK);
		std::ifstream in(dir.path(c.written), std::ios::binary);
		const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		ASSERT_EQ(file.size(), 44 + c.samples.size()) << c.path;
		EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
		uint32_t riff, rate, data_size;
		uint16_t channels, bits;
		memcpy(&riff, &file[4], 4);
		memcpy(&channels, &file[22], 2);
		memcpy(&rate, &file[24], 4);
		memcpy(&bits, &file[34], 2);
		memcpy(&data_size, &file[40], 4);
		EXPECT_EQ(riff, 36 + c.samples.size());
		EXPECT_EQ(channels, c.channels);
		EXPECT_EQ(rate, 22050u);
		EXPECT_EQ(bits, c.bits);
		EXPECT_EQ(data_size, c.samples.size());
		EXPECT_EQ(std::vector<uint8_t>(file.begin() + 44, file.end()), c.samples);
	}
	ErrorCapture errors;
	sample->set_format(AudioStreamSample::FORMAT_IMA_ADPCM);
	EXPECT_EQ(sample->save_to_wav(String(dir.path("d").c_str())), ERR_UNAVAILABLE);
	EXPECT_TRUE(errors.has("Saving IMA_ADPC samples are not supported yet"));
	// A format of no known layout is not written under a PCM header either.
	sample->set_format(7);
	EXPECT_EQ(sample->save_to_wav(String(dir.path("f").c_str())), ERR_UNAVAILABLE);
	EXPECT_FALSE(std::ifstream(dir.path("f.wav")).good());
	sample->set_format(AudioStreamSample::FORMAT_16_BITS);
	EXPECT_EQ(sample->save_to_wav(String(dir.path("no/such/folder/x").c_str())), ERR_FILE_CANT_WRITE);
}

TEST_F(AudioStreamSampleTest, ScriptInterface) {
	EXPECT_EQ(ClassDB::get_integer_constant("AudioStreamSample", "LOOP_BACKWARD"), 3);
	EXPECT_EQ(ClassDB::get_integer_constant("AudioStreamSample", "FORMAT_IMA_ADPCM"), 2);
	sample->set("mix_rate", 8000);
	EXPECT_EQ((int)sample->get("mix_rate"), 8000);
	EXPECT_EQ(sample->get_base_extension(), "sample");
}

} // namespace

} // namespace QV_TEST_UNIT
