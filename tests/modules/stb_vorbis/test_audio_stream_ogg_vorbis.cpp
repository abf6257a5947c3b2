#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"
#include "modules/stb_vorbis/register_types.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include "core/object/class_db.h"
#include "core/templates/pool_vector.h"

#include <fstream>
#include <iterator>

namespace QV_TEST_UNIT {

namespace {

PoolVector<uint8_t> read_file(const char *p_name) {
	std::ifstream in(std::string(QV_OGG_TEST_DATA) + "/" + p_name, std::ios::binary);
	const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	PoolVector<uint8_t> pv;
	pv.resize(bytes.size());
	PoolVector<uint8_t>::Write w = pv.write();
	memcpy(w.ptr(), bytes.data(), bytes.size());
	return pv;
}

// Rising zero crossings per second of one channel.
double crossings_hz(const std::vector<AudioFrame> &p_frames, int p_channel, double p_rate) {
	int n = 0;
	for (size_t i = 1; i < p_frames.size(); i++) {
		n += p_frames[i - 1][p_channel] < 0 && p_frames[i][p_channel] >= 0;
	}
	return n * p_rate / p_frames.size();
}

class AudioStreamOGGVorbisTest : public AudioServerFixture {
protected:
	Ref<AudioStreamOGGVorbis> ogg;

	void SetUp() override {
		AudioServerFixture::SetUp();
		register_stb_vorbis_types();
		ogg.instance();
	}
	void TearDown() override {
		ogg.unref();
		AudioServerFixture::TearDown();
	}
	std::vector<AudioFrame> play(Ref<AudioStreamPlayback> p_pb, int p_frames) {
		std::vector<AudioFrame> out(p_frames);
		p_pb->mix(out.data(), 1.0f, p_frames);
		return out;
	}
};

// The module registers the stream as creatable by name; the playback class
// comes with the first playback, and cannot be made by name. Its suite is
// defined first in this file so that it runs before any other playback is
// made in the process (a class, once registered, stays registered).
class AudioStreamOGGVorbisClassTest : public AudioStreamOGGVorbisTest {};

TEST_F(AudioStreamOGGVorbisClassTest, ThePlaybackClassComesWithTheFirstPlayback) {
	EXPECT_FALSE(ClassDB::class_exists("AudioStreamPlaybackOGGVorbis"));
	ogg->set_data(read_file("sine_mono.ogg"));
	ASSERT_TRUE(ogg->instance_playback().is_valid());
	EXPECT_EQ(ClassDB::get_parent_class("AudioStreamPlaybackOGGVorbis"), "AudioStreamPlaybackResampled");
	EXPECT_FALSE(ClassDB::can_instance("AudioStreamPlaybackOGGVorbis"));
}

TEST_F(AudioStreamOGGVorbisTest, ANewStreamHasNothingToPlay) {
	EXPECT_EQ(ogg->get_length(), 0.0f);
	EXPECT_EQ(ogg->get_data().size(), 0);
	EXPECT_EQ(ogg->get_stream_name(), "");
	EXPECT_EQ(ogg->get_base_extension(), "oggstr");
	ErrorCapture errors;
	EXPECT_TRUE(ogg->instance_playback().is_null());
	// The same report, alone, for one loaded from a file.
	ogg->set_path("res://audio/tune.oggstr");
	EXPECT_TRUE(ogg->instance_playback().is_null());
	ASSERT_EQ(errors.count(), 2u);
	for (int i = 0; i < 2; i++) {
		EXPECT_EQ(errors.errors[i].error, "Condition \"data == __null\" is true. Returned: ovs");
		EXPECT_EQ(errors.errors[i].message, "");
		EXPECT_EQ(errors.errors[i].function, "instance_playback");
	}
}

TEST_F(AudioStreamOGGVorbisTest, FilesDecodeToTheirTonesTable) {
	struct Case {
		const char *file;
		int channels;
		float rate, length, left_hz, right_hz;
	};
	const Case cases[] = {
		{ "sine_mono.ogg", 1, 44100, 0.5f, 440, 440 },
		{ "sine_stereo.ogg", 2, 22050, 0.3f, 440, 660 },
		{ "three.ogg", 3, 8000, 0.2f, 300, 700 }, // the first two channels in Vorbis order (left, centre)
	};
	for (const Case &c : cases) {
		const PoolVector<uint8_t> bytes = read_file(c.file);
		ogg->set_data(bytes);
		EXPECT_EQ(ogg->get_channels(), c.channels) << c.file;
		EXPECT_EQ(ogg->get_sampling_rate(), c.rate);
		EXPECT_NEAR(ogg->get_length(), c.length, 0.001);
		const int work = ogg->get_decoder_work_size();
		EXPECT_GE(work, 1024);
		EXPECT_EQ(work & (work - 1), 0);
		const PoolVector<uint8_t> back = ogg->get_data();
		ASSERT_EQ(back.size(), bytes.size());
		EXPECT_EQ(memcmp(back.read().ptr(), bytes.read().ptr(), bytes.size()), 0);

		const uint64_t before = server->get_audio_data_total_bytes();
		Ref<AudioStreamPlayback> pb = ogg->instance_playback();
		EXPECT_EQ(server->get_audio_data_total_bytes() - before, (uint64_t)work); // the decoder's area, no copy of the file
		pb->start();
		// The output runs at 44100 Hz whatever the file's rate.
		const std::vector<AudioFrame> out = play(pb, (int)(44100 * c.length * 0.9f));
		EXPECT_NEAR(crossings_hz(out, 0, 44100), c.left_hz, c.left_hz * 0.03) << c.file;
		EXPECT_NEAR(crossings_hz(out, 1, 44100), c.right_hz, c.right_hz * 0.03) << c.file;
		if (c.channels == 1) {
			for (const AudioFrame &f : out) {
				ASSERT_EQ(f.l, f.r);
			}
		}
	}
}

TEST_F(AudioStreamOGGVorbisTest, BadBytesLeaveTheStoredFile) {
	ogg->set_data(read_file("sine_mono.ogg"));
	ErrorCapture errors;
	PoolVector<uint8_t> junk;
	junk.resize(3000);
	{
		PoolVector<uint8_t>::Write w = junk.write();
		for (int i = 0; i < 3000; i++) {
			w[i] = (uint8_t)(i * 31);
		}
	}
	ogg->set_data(junk);
	ogg->set_data(PoolVector<uint8_t>());
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_TRUE(errors.has("Condition \"ogg_stream == __null\" is true."));
	EXPECT_NEAR(ogg->get_length(), 0.5f, 0.001);
	Ref<AudioStreamPlayback> pb = ogg->instance_playback();
	ASSERT_TRUE(pb.is_valid());
	pb->start();
	EXPECT_NEAR(crossings_hz(play(pb, 11025), 0, 44100), 440, 15);
}

// Blocks the allocator refuses: a playback's work area (256 KiB for this
// file), and the stream's copy of a file (padded to 4 MiB). No playback is
// made, and the stream keeps the file it had and goes on playing it.
TEST_F(AudioStreamOGGVorbisTest, RefusedBlocksMakeNoPlaybackAndKeepTheFile) {
	if (!in_allocation_capped_child("AudioStreamOGGVorbisTest.RefusedBlocksMakeNoPlaybackAndKeepTheFile", 16)) {
		return;
	}
	const PoolVector<uint8_t> file = read_file("sine_mono.ogg");
	ogg->set_data(file);
	PoolVector<uint8_t> padded = file;
	ASSERT_EQ(padded.resize(4 << 20), OK);
	ErrorCapture errors;
	{
		AddressSpaceRoom room(128 << 10);
		EXPECT_TRUE(ogg->instance_playback().is_null());
		EXPECT_TRUE(errors.has("Condition \"!ovs->decoder_work\" is true. Returned: Ref<AudioStreamPlaybackOGGVorbis>()"));
	}
	{
		AddressSpaceRoom room(2 << 20);
		ogg->set_data(padded);
		EXPECT_TRUE(errors.has("Condition \"!block->bytes\" is true."));
	}
	const PoolVector<uint8_t> kept = ogg->get_data();
	ASSERT_EQ(kept.size(), file.size());
	EXPECT_EQ(memcmp(kept.read().ptr(), file.read().ptr(), file.size()), 0);
	Ref<AudioStreamPlayback> pb = ogg->instance_playback();
	ASSERT_TRUE(pb.is_valid());
	pb->start();
	EXPECT_NEAR(crossings_hz(play(pb, 11025), 0, 44100), 440, 15);
	end_allocation_capped_body();
}

// The decoder sizes comment texts in int arithmetic that a length near 2^31
// or past the packet's end overflows; such files are refused before it
// reads them. The lengths patched are those of sine_mono.ogg's comment
// header: the vendor text's and the comment count.
TEST_F(AudioStreamOGGVorbisTest, CommentLengthsThatCannotBeSizedAreRefused) {
	const PoolVector<uint8_t> good = read_file("sine_mono.ogg");
	const int vendor = 58 + 27 + 15 + 7; // first page, second page's header, packet type and "vorbis"
	const int count = vendor + 4 + 52;
	struct Case {
		int offset;
		uint32_t value;
	};
	const Case cases[] = {
		{ vendor, 0x7FFFFFFF }, // its size plus the ending zero overflows
		{ vendor, 0xFFFFFFF9 }, // negative
		{ vendor, 100000 }, // longer than the whole file
		{ count, 0x20000000 }, // the table's size wraps to 0
		{ count, 1 }, // one comment, whose length runs past the packet's end
	};
	ogg->set_data(good);
	for (const Case &c : cases) {
		PoolVector<uint8_t> bad = good;
		{
			PoolVector<uint8_t>::Write w = bad.write();
			for (int i = 0; i < 4; i++) {
				w[c.offset + i] = (uint8_t)(c.value >> (8 * i));
			}
		}
		ErrorCapture errors;
		ogg->set_data(bad);
		ASSERT_EQ(errors.count(), 1u) << c.offset << " " << c.value;
		EXPECT_EQ(errors.errors[0].message, "Ogg Vorbis file whose comment lengths do not fit the file.");
	}
	EXPECT_NEAR(ogg->get_length(), 0.5f, 0.001); // the good file stays
}

// The work area a file needs follows from its headers alone. This one
// (data/make_wide_codebooks.py, 3.6 KB) adds to tiny.ogg an unused codebook
// whose vectors the decoder expands to about 270 MB when it opens the file,
// so each playback would take a 512 MiB area. It is refused before any
// such area is taken, and the stream keeps the file it had.
TEST_F(AudioStreamOGGVorbisTest, AFileAskingForAHugeWorkAreaIsRefused) {
	ogg->set_data(read_file("sine_mono.ogg"));
	const uint64_t before = server->get_audio_data_total_bytes();
	ErrorCapture errors;
	ogg->set_data(read_file("wide_codebooks.ogg"));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].error, "Condition \"alloc_try == MAX_TEST_MEM\" is true.");
	EXPECT_EQ(errors.errors[0].function, "set_data");
	EXPECT_NEAR(ogg->get_length(), 0.5f, 0.001);
	EXPECT_EQ(server->get_audio_data_total_bytes(), before);
	// A few playbacks take a few small areas.
	Ref<AudioStreamPlayback> playbacks[4];
	for (Ref<AudioStreamPlayback> &pb : playbacks) {
		pb = ogg->instance_playback();
		ASSERT_TRUE(pb.is_valid());
	}
	EXPECT_LE(server->get_audio_data_total_bytes() - before, 4u * AudioStreamOGGVorbis::MAX_WORK_MEM);
}

TEST_F(AudioStreamOGGVorbisTest, SeekStartAndTheEnd) {
	ogg->set_data(read_file("sine_mono.ogg"));
	Ref<AudioStreamPlayback> pb = ogg->instance_playback();
	pb->seek(0.25f); // ignored while stopped
	EXPECT_EQ(pb->get_playback_position(), 0.0f);
	struct Case {
		float from, position;
	};
	const Case cases[] = { { 0.25f, 0.25f }, { 7.0f, 0.0f }, { -3.0f, 0.0f }, { 0.5f, 0.0f } };
	for (const Case &c : cases) {
		pb->start(c.from);
		pb->seek(c.from);
		EXPECT_FLOAT_EQ(pb->get_playback_position(), c.position) << c.from;
	}
	pb->start(0.4f);
	const std::vector<AudioFrame> out = play(pb, 8192);
	EXPECT_FALSE(pb->is_playing());
	EXPECT_NEAR(pb->get_playback_position(), 0.5f, 0.001);
	EXPECT_EQ(out[8191].l, 0.0f);
	EXPECT_EQ(pb->get_loop_count(), 0);
}

TEST_F(AudioStreamOGGVorbisTest, LoopsRestartWithinOneRequest) {
	ogg->set_data(read_file("tiny.ogg")); // 441 frames: many restarts per block
	ogg->set_loop(true);
	Ref<AudioStreamPlayback> pb = ogg->instance_playback();
	pb->start();
	const std::vector<AudioFrame> out = play(pb, 4410);
	EXPECT_TRUE(pb->is_playing());
	EXPECT_GE(pb->get_loop_count(), 9);
	EXPECT_NEAR(crossings_hz(out, 0, 44100), 1000, 60);
	// An offset past the end restarts at the beginning, a negative one too.
	for (float offset : { 5.0f, -1.0f }) {
		ogg->set_loop_offset(offset);
		pb->start();
		play(pb, 2048);
		EXPECT_TRUE(pb->is_playing());
		EXPECT_LT(pb->get_playback_position(), 0.011f);
	}
}

TEST_F(AudioStreamOGGVorbisTest, ANewFileNeverFreesWhatAPlaybackReads) {
	ogg->set_data(read_file("sine_mono.ogg"));
	Ref<AudioStreamPlayback> old = ogg->instance_playback();
	old->start();
	play(old, 4096);
	ogg->set_data(read_file("sine_stereo.ogg"));
	// The old decoder still reads its own file, at its own rate.
	EXPECT_NEAR(crossings_hz(play(old, 8192), 0, 44100), 440, 15);
	old.unref();
	Ref<AudioStreamPlayback> fresh = ogg->instance_playback();
	fresh->start();
	EXPECT_NEAR(crossings_hz(play(fresh, 8192), 1, 44100), 660, 20);
}

TEST_F(AudioStreamOGGVorbisTest, ScriptInterface) {
	ogg->set("loop", true);
	ogg->set("loop_offset", 0.25f);
	EXPECT_TRUE(ogg->has_loop());
	EXPECT_EQ((float)ogg->get("loop_offset"), 0.25f);
	EXPECT_EQ(ClassDB::get_parent_class("AudioStreamOGGVorbis"), "AudioStream");
	EXPECT_TRUE(ClassDB::can_instance("AudioStreamOGGVorbis"));
}


} // namespace

} // namespace QV_TEST_UNIT
