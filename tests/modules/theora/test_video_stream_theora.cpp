#include "modules/theora/register_types.h"
#include "modules/theora/video_stream_theora.h"
#include "tests/modules/theora/video_fixture.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/error_capture.h"
#include "tests/support/stderr_capture.h"

#include "core/object/class_db.h"

#include <cmath>
#include <cstring>

class TheoraPlaybackTestAccess {
public:
	static void set_pixel_format(VideoStreamPlaybackTheora &p_playback, th_pixel_fmt p_format) { p_playback.px_fmt = p_format; }
};

namespace QV_TEST_UNIT {

class TheoraTest : public VideoFixture {
protected:
	Ref<VideoStreamPlaybackTheora> open(const std::string &p_file, int p_track = 0) {
		Ref<VideoStreamTheora> stream = memnew(VideoStreamTheora);
		stream->set_file(String(p_file.c_str()));
		stream->set_audio_track(p_track);
		return stream->instance_playback();
	}
	// Plays to the end with 25 updates a second; the number of updates it took.
	int play_out(const Ref<VideoStreamPlaybackTheora> &p_pb, int p_limit = 200) {
		int n = 0;
		while (p_pb->is_playing() && n < p_limit) {
			p_pb->update(0.04f);
			n++;
		}
		return n;
	}
};

// Each picture shown is frame k of what ffmpeg decodes, converted by the
// rule; frame k ends at (k + 1) / 25 s, so it is shown once the clock is
// past the end of frame k - 1.
TEST_F(TheoraTest, PicturesMatchTheDecodedPlanesForEachLayout) {
	const struct {
		const char *file, *pix_fmt;
		int shift_x, shift_y;
	} layouts[] = {
		{ "theora.ogv", "yuv420p", 1, 1 },
		{ "theora_422.ogv", "yuv422p", 1, 0 },
		{ "theora_444.ogv", "yuv444p", 0, 0 },
	};
	for (const auto &l : layouts) {
		const std::string file = video_fixture(l.file);
		const std::vector<uint8_t> planes = video_planes(file, l.pix_fmt);
		Ref<VideoStreamPlaybackTheora> pb = open(file);
		ASSERT_TRUE(pb.is_valid());
		EXPECT_EQ(pb->get_texture()->get_width(), 64);
		EXPECT_EQ(pb->get_texture()->get_height(), 48);
		EXPECT_EQ(pb->get_texture()->get_flags(), 2052u);
		pb->play();
		double clock = 0;
		for (int k = 0; k < 25; k++) {
			advance_to(pb, clock, 0.04 * k + 0.005);
			ASSERT_TRUE(pb->is_playing()) << l.file << " frame " << k;
			ASSERT_EQ(texture_pixels(pb), video_expected_rgba(planes, 64, 48, l.shift_x, l.shift_y, k)) << l.file << " frame " << k;
		}
	}
}

TEST_F(TheoraTest, ClockAndEndOfStream) {
	Ref<VideoStreamPlaybackTheora> pb = open(video_fixture("theora.ogv"));
	EXPECT_EQ(pb->get_channels(), 0);
	EXPECT_EQ(pb->get_mix_rate(), 0);
	EXPECT_EQ(pb->get_length(), 0.0f);
	pb->update(0.5f); // not playing: nothing moves
	EXPECT_EQ(pb->get_playback_position(), 0.0f);
	pb->play();
	pb->set_paused(true);
	pb->update(0.5f);
	EXPECT_EQ(pb->get_playback_position(), 0.0f);
	EXPECT_TRUE(texture_pixels(pb).empty());
	pb->set_paused(false);
	pb->set_loop(true);
	pb->seek(10.0f);
	EXPECT_FALSE(pb->has_loop());
	pb->update(0.01f);
	const std::vector<uint8_t> first = texture_pixels(pb);
	EXPECT_FALSE(first.empty());
	// Still before the end of the first picture: nothing read, nothing changed.
	pb->update(0.01f);
	EXPECT_FLOAT_EQ(pb->get_playback_position(), 0.02f);
	EXPECT_EQ(texture_pixels(pb), first);

	// A large step decodes every late picture and shows the first one due.
	const std::vector<uint8_t> planes = video_planes(video_fixture("theora.ogv"), "yuv420p");
	pb->update(0.5f); // clock 0.52: frame 12 ends at 0.52
	EXPECT_EQ(texture_pixels(pb), video_expected_rgba(planes, 64, 48, 1, 1, 12));

	// A playing playback keeps its file.
	{
		ErrorCapture errors;
		pb->set_file(String(video_fixture("theora_444.ogv").c_str()));
		EXPECT_EQ(errors.last(), "Condition \"playing\" is true.");
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_TRUE(pb->is_playing());
	}

	const int updates = play_out(pb);
	EXPECT_FALSE(pb->is_playing());
	EXPECT_LT(updates, 20);
	EXPECT_EQ(pb->get_playback_position(), 0.0f);
	// Played again from the beginning.
	pb->play();
	pb->update(0.01f);
	EXPECT_EQ(texture_pixels(pb), first);
}

TEST_F(TheoraTest, SoundGoesToTheCallbackAheadOfThePictures) {
	const std::string file = video_fixture("theora_vorbis.ogv");
	Ref<VideoStreamPlaybackTheora> pb = open(file);
	ASSERT_EQ(pb->get_channels(), 2);
	ASSERT_EQ(pb->get_mix_rate(), 44100);
	VideoAudioSink sink;
	pb->set_mix_callback(VideoAudioSink::mix, &sink);
	pb->play();
	// Sound is decoded until it runs past the time of the picture decoded
	// before (each picture ends 0.04 s after the one before it).
	for (int k = 1; k <= 5; k++) {
		pb->update(0.04f);
		EXPECT_GT(sink.samples.size() / 2, 0.04 * (k - 1) * 44100) << k;
		EXPECT_LT(sink.samples.size() / 2, 0.04 * (k + 2) * 44100) << k;
	}
	play_out(pb);
	const std::vector<float> want = video_samples(file, 2);
	ASSERT_GT(want.size(), 40000u);
	const size_t n = std::min(want.size(), sink.samples.size());
	EXPECT_GT(n, want.size() * 9 / 10);
	for (size_t i = 0; i < n; i++) {
		ASSERT_NEAR(sink.samples[i], want[i], 1e-4) << "sample " << i;
	}
}

TEST_F(TheoraTest, AFullCallbackKeepsTheRestForLater) {
	Ref<VideoStreamPlaybackTheora> pb = open(video_fixture("theora_vorbis.ogv"));
	VideoAudioSink all;
	Ref<VideoStreamPlaybackTheora> reference = open(video_fixture("theora_vorbis.ogv"));
	reference->set_mix_callback(VideoAudioSink::mix, &all);
	reference->play();
	play_out(reference);

	VideoAudioSink sink;
	sink.accept = 300;
	pb->set_mix_callback(VideoAudioSink::mix, &sink);
	pb->play();
	for (int i = 0; i < 400 && pb->is_playing(); i++) {
		pb->update(0.04f);
		sink.accept = i % 2 ? 300 : 0;
	}
	// Nothing dropped or repeated: what arrived is the start of the whole.
	ASSERT_FALSE(sink.samples.empty());
	ASSERT_LE(sink.samples.size(), all.samples.size());
	EXPECT_TRUE(std::equal(sink.samples.begin(), sink.samples.end(), all.samples.begin()));
}

// Once the picture is decoded and the callback takes no more sound, the
// update reads no further: reading on until the sound's last page would
// pile the rest of the file up in the stream buffers within one frame.
TEST_F(TheoraTest, AFullCallbackEndsTheReadingOfThatUpdate) {
	if (!AllocationProbe::available()) {
		GTEST_SKIP() << "allocations are seen only under a sanitizer";
	}
	const std::string file = video_fixture("theora_vorbis.ogv");
	FILE *f = fopen(file.c_str(), "rb");
	ASSERT_NE(f, nullptr);
	fseek(f, 0, SEEK_END);
	const long size = ftell(f);
	fclose(f);
	ASSERT_GT(size, 40000);
	Ref<VideoStreamPlaybackTheora> pb = open(file);
	VideoAudioSink sink;
	sink.accept = 0;
	pb->set_mix_callback(VideoAudioSink::mix, &sink);
	pb->play();
	AllocationProbe probe;
	pb->update(0.04f);
	EXPECT_FALSE(texture_pixels(pb).empty());
	EXPECT_LT(probe.get_largest(), size_t(size / 4));
}

// Sound packets longer than a picture: an update that finds no sound
// decoded and no packet of it read reads on until it has one, even when the
// sound handed over is already past the picture before, so what one update
// decodes the next hands over and no two updates in a row go without sound.
// Judged done before reading, an update handed nothing over and the sound
// fell behind the pictures.
TEST_F(TheoraTest, SoundKeepsUpWhenItsPacketsOutlastAPicture) {
	Ref<VideoStreamPlaybackTheora> pb = open(video_fixture("theora_100fps_vorbis_22k.ogv"));
	ASSERT_EQ(pb->get_channels(), 1);
	ASSERT_EQ(pb->get_mix_rate(), 22050);
	VideoAudioSink sink;
	sink.channels = 1;
	pb->set_mix_callback(VideoAudioSink::mix, &sink);
	pb->play();
	// One picture per update, over the first half of the clip: before the
	// sound's last page is read, after which nothing more is read for it.
	double clock = 0;
	std::string handed; // frames handed over by each update
	int first_silent_pair = -1;
	size_t last = 1; // frames handed over by the update before
	for (int k = 0; k < 50; k++) {
		const size_t before = sink.samples.size();
		advance_to(pb, clock, 0.01 * k + 0.005);
		ASSERT_TRUE(pb->is_playing()) << k;
		const size_t frames = sink.samples.size() - before;
		handed += std::to_string(frames) + " ";
		if (!frames && !last && first_silent_pair < 0) {
			first_silent_pair = k - 1;
		}
		last = frames;
	}
	EXPECT_EQ(first_silent_pair, -1) << "frames per update: " << handed;
}

TEST_F(TheoraTest, AudioTrackPicksTheVorbisStreamInPageOrder) {
	const std::string file = video_fixture("theora_two_vorbis.ogv");
	const struct {
		int track;
		int channels;
		int sign_changes_min, sign_changes_max; // of channel 0 over the first 0.2 s
	} cases[] = { { 0, 1, 150, 200 }, { 1, 1, 380, 420 }, { 2, 0, 0, 0 } };
	for (const auto &c : cases) {
		Ref<VideoStreamPlaybackTheora> pb = open(file, c.track);
		ASSERT_EQ(pb->get_channels(), c.channels) << "track " << c.track;
		if (!c.channels) {
			continue;
		}
		VideoAudioSink sink;
		sink.channels = 1;
		pb->set_mix_callback(VideoAudioSink::mix, &sink);
		pb->play();
		for (int i = 0; i < 10; i++) {
			pb->update(0.04f);
		}
		ASSERT_GE(sink.samples.size(), 8820u);
		int changes = 0;
		for (size_t i = 1; i < 8820; i++) {
			changes += (sink.samples[i - 1] < 0) != (sink.samples[i] < 0);
		}
		// 440 Hz and 1000 Hz change sign 176 and 400 times in 0.2 s.
		EXPECT_GE(changes, c.sign_changes_min) << "track " << c.track;
		EXPECT_LE(changes, c.sign_changes_max) << "track " << c.track;
	}
}

TEST_F(TheoraTest, DelayCompensationHoldsThePicturesBack) {
	ProjectSettings::get_singleton()->set_setting("audio/video_delay_compensation_ms", 100);
	Ref<VideoStreamPlaybackTheora> pb = open(video_fixture("theora.ogv"));
	pb->play();
	EXPECT_FLOAT_EQ(pb->get_playback_position(), -0.1f);
	pb->update(0.05f);
	EXPECT_FLOAT_EQ(pb->get_playback_position(), -0.05f);
	ProjectSettings::get_singleton()->set_setting("audio/video_delay_compensation_ms", 0);
}

// Bad files end with a report and never leave a playback that plays forever.
// An odd picture offset widens the picture by two columns (or rows) past the
// coded frame. libtheora's planes have a border of their own there, so the
// whole picture is converted: the coded frame as without the offset, and the
// added columns and rows opaque, not left transparent.
TEST_F(TheoraTest, AnOddOffsetConvertsTheWidenedPicture) {
	const char *const layouts[] = { "theora_62x46.ogv", "theora_422_62x46.ogv", "theora_444_62x46.ogv" };
	const struct {
		int x, y;
	} offsets[] = { { 1, 0 }, { 0, 1 }, { 1, 1 } };
	for (const char *layout : layouts) {
		Ref<VideoStreamPlaybackTheora> plain = open(video_fixture(layout));
		ASSERT_EQ(plain->get_texture()->get_width(), 64);
		plain->play();
		plain->update(0.005f);
		const std::vector<uint8_t> frame = texture_pixels(plain);
		ASSERT_EQ(frame.size(), 64u * 48 * 4);
		for (const auto &o : offsets) {
			const std::string name = std::to_string(o.x) + "_" + std::to_string(o.y) + "_" + layout;
			SCOPED_TRACE(name);
			Ref<VideoStreamPlaybackTheora> pb = open(video_fixture_theora_offset(layout, name, o.x, o.y));
			const int w = 64 + 2 * o.x, h = 48 + 2 * o.y;
			ASSERT_EQ(pb->get_texture()->get_width(), w);
			ASSERT_EQ(pb->get_texture()->get_height(), h);
			pb->play();
			pb->update(0.005f);
			const std::vector<uint8_t> pixels = texture_pixels(pb);
			ASSERT_EQ(pixels.size(), size_t(w) * h * 4);
			int transparent = 0, differing = 0;
			for (int y = 0; y < h; y++) {
				for (int x = 0; x < w; x++) {
					const uint8_t *p = &pixels[(size_t(y) * w + x) * 4];
					transparent += p[3] != 255;
					differing += x < 64 && y < 48 && memcmp(p, &frame[(size_t(y) * 64 + x) * 4], 4) != 0;
				}
			}
			EXPECT_EQ(transparent, 0);
			EXPECT_EQ(differing, 0);
		}
	}
}

TEST_F(TheoraTest, DamagedAndForeignFiles) {
	ErrorCapture errors;
	const std::string good = video_fixture("theora.ogv");
	const std::string headers_cut = video_fixture_cut("theora.ogv", "theora_headers_cut.ogv", 200);
	std::string out = capture_stderr([&] {
		Ref<VideoStreamPlaybackTheora> pb = open(headers_cut);
		pb->play();
		EXPECT_FALSE(pb->is_playing());
	});
	EXPECT_NE(out.find("End of file while searching for codec headers."), std::string::npos) << out;

	// Cut in the middle of the pictures: played up to the cut, then stopped.
	FILE *f = fopen(good.c_str(), "rb");
	fseek(f, 0, SEEK_END);
	const long size = ftell(f);
	fclose(f);
	Ref<VideoStreamPlaybackTheora> cut = open(video_fixture_cut("theora.ogv", "theora_cut.ogv", size / 2));
	cut->play();
	errors.clear();
	EXPECT_LT(play_out(cut), 30);
	EXPECT_FALSE(cut->is_playing());
	EXPECT_TRUE(errors.has("Theora video ends before its last page; the file is cut short or damaged."));

	// Picture packets overwritten: decoding fails quietly, the end still comes.
	Ref<VideoStreamPlaybackTheora> damaged = open(video_fixture_damaged("theora.ogv", "theora_damaged.ogv", size / 3, 2000, 0x5A));
	damaged->play();
	EXPECT_LT(play_out(damaged), 60);

	// Sound only, or no Ogg at all: nothing to show, and the end comes at once.
	for (const std::string &name : { video_fixture("vorbis_only.ogv"), video_fixture("vp8.webm") }) {
		Ref<VideoStreamPlaybackTheora> pb = open(name);
		pb->play();
		EXPECT_LT(play_out(pb), 60) << name;
	}

	// A comment header libtheora rejects (its signature damaged) ends the
	// set-up with its report: counted as a header, it set up a stream whose
	// decoder never started, and the first update read the whole file.
	const std::string bad_comment = video_fixture_ogg_patched("theora.ogv", "theora_bad_comment.ogv", "\x81theora", "\x81theorb");
	out = capture_stderr([&] {
		Ref<VideoStreamPlaybackTheora> pb = open(bad_comment);
		pb->play();
		EXPECT_LT(play_out(pb), 60);
		EXPECT_FALSE(pb->is_playing());
	});
	EXPECT_NE(out.find("Error parsing Theora stream headers; corrupt stream?\n"), std::string::npos) << out;

	errors.clear();
	Ref<VideoStreamPlaybackTheora> missing = open("/nonexistent/video.ogv");
	ASSERT_TRUE(missing.is_valid());
	EXPECT_TRUE(errors.has("Condition \"!file\" is true."));
	missing->play();
	EXPECT_FALSE(missing->is_playing());
}

// A stream whose first page holds no packet is passed over, and the others
// are chosen as if it were not there. Nothing is read from such a page: what
// was there to read was the packet before it, or one whose memory went with
// a stream skipped just before.
TEST_F(TheoraTest, AStreamWhoseFirstPageHoldsNoPacketIsPassedOver) {
	// First pages: the pictures, then the 440 Hz and the 1000 Hz sound.
	const std::string original = video_fixture("theora_two_vorbis.ogv");
	const struct {
		int emptied; // the first page left without its packet
		int track;
		bool pictures;
		int heard; // the track of the original that is heard, -1 for none
	} cases[] = {
		{ 0, 0, false, 0 },
		{ 1, 0, true, 1 },
		{ 2, 1, true, -1 },
	};
	for (const auto &c : cases) {
		const std::string name = "theora_two_vorbis_first_page_" + std::to_string(c.emptied) + "_empty.ogv";
		SCOPED_TRACE(name + " track " + std::to_string(c.track));
		Ref<VideoStreamPlaybackTheora> pb = open(video_fixture_ogg_first_page_emptied("theora_two_vorbis.ogv", name, c.emptied), c.track);
		EXPECT_EQ(pb->get_texture()->get_width(), c.pictures ? 64 : 0);
		ASSERT_EQ(pb->get_channels(), c.heard < 0 ? 0 : 1);
		VideoAudioSink sink;
		sink.channels = 1;
		pb->set_mix_callback(VideoAudioSink::mix, &sink);
		pb->play();
		EXPECT_LT(play_out(pb), 60);
		EXPECT_FALSE(pb->is_playing());
		EXPECT_EQ(texture_pixels(pb).empty(), !c.pictures);
		if (c.heard < 0) {
			EXPECT_TRUE(sink.samples.empty());
			continue;
		}
		const std::vector<float> want = video_samples(original, 1, c.heard);
		ASSERT_FALSE(sink.samples.empty());
		ASSERT_LE(sink.samples.size(), want.size());
		for (size_t i = 0; i < sink.samples.size(); i++) {
			ASSERT_NEAR(sink.samples[i], want[i], 1e-4) << "sample " << i;
		}
	}
}

// A coded frame wider or taller than an image can be is refused with a
// report before a decoder or a picture is made from it: the picture stays
// 0 x 0 and the playback has nothing to play. 16384 a side is taken.
TEST_F(TheoraTest, FramesLargerThanAnImageAreRefused) {
	struct Case {
		const char *name;
		int mb_wide, mb_tall;
		int width, height;
		bool refused;
	};
	const Case cases[] = {
		{ "theora_tall.ogv", 4, 1026, 64, 16416, true },
		{ "theora_wide.ogv", 1026, 3, 16416, 48, true },
		{ "theora_tallest.ogv", 4, 1024, 64, 16384, false },
		{ "theora_widest.ogv", 1024, 3, 16384, 48, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string file = video_fixture_theora_frame("theora.ogv", c.name, c.mb_wide, c.mb_tall);
		ErrorCapture errors;
		Ref<VideoStreamPlaybackTheora> pb = open(file);
		const std::string report = "Theora frame of " + std::to_string(c.width) + "x" + std::to_string(c.height) + " in \"" + file + "\" is larger than the 16384 pixels a side an image can hold.";
		EXPECT_EQ(errors.has(report), c.refused);
		EXPECT_EQ(pb->get_texture()->get_width(), c.refused ? 0 : c.width);
		EXPECT_EQ(pb->get_texture()->get_height(), c.refused ? 0 : c.height);
		if (c.refused) {
			pb->play();
			EXPECT_FALSE(pb->is_playing());
		}
	}
}

// A picture of a pixel format that has no converter still reaches the
// texture, unconverted: transparent black in a new playback, never a
// texture left without a picture while the video plays.
TEST_F(TheoraTest, APixelFormatWithoutAConverterStillGivesThePicture) {
	Ref<VideoStreamPlaybackTheora> pb = open(video_fixture("theora.ogv"));
	ASSERT_TRUE(pb.is_valid());
	TheoraPlaybackTestAccess::set_pixel_format(*pb.ptr(), TH_PF_RSVD);
	pb->play();
	pb->update(0.005f);
	ASSERT_TRUE(pb->is_playing());
	const std::vector<uint8_t> pixels = texture_pixels(pb);
	EXPECT_EQ(pixels, std::vector<uint8_t>(64 * 48 * 4, 0));
}

TEST_F(TheoraTest, LoaderAndRegistration) {
	register_theora_types();
	ResourceFormatLoaderTheora loader;
	List<String> ext;
	loader.get_recognized_extensions(&ext);
	EXPECT_EQ(ext.size(), 1);
	EXPECT_EQ(ext.front()->get(), "ogv");
	EXPECT_TRUE(loader.handles_type("VideoStream"));
	EXPECT_TRUE(loader.handles_type("VideoStreamTheora"));
	EXPECT_FALSE(loader.handles_type("Texture"));
	EXPECT_EQ(loader.get_resource_type("a/b.OGV"), "VideoStreamTheora");
	EXPECT_EQ(loader.get_resource_type("a/b.webm"), "");
	Error err = OK;
	EXPECT_TRUE(loader.load("/nonexistent.ogv", "", &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
	// Any readable file loads; its content is looked at only by a playback.
	Ref<VideoStreamTheora> s = loader.load(String(video_fixture("vp8.webm").c_str()), "", &err);
	ASSERT_TRUE(s.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(s->get_save_class(), "VideoStream");
	EXPECT_EQ(s->get("file"), Variant(String(video_fixture("vp8.webm").c_str())));
	unregister_theora_types();
}

} // namespace QV_TEST_UNIT
