#include "modules/webm/register_types.h"
#include "modules/webm/video_stream_webm.h"
#include "modules/webm/webm_audio_decoder.h"
#include "modules/webm/webm_demuxer.h"
#include "tests/modules/theora/video_fixture.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace QV_TEST_UNIT {

class WebmTest : public VideoFixture {
protected:
	Ref<VideoStreamPlayback> open(const std::string &p_file, int p_track = 0) {
		Ref<VideoStreamWebm> stream = memnew(VideoStreamWebm);
		stream->set_file(String(p_file.c_str()));
		stream->set_audio_track(p_track);
		return stream->instance_playback();
	}
	int play_out(const Ref<VideoStreamPlayback> &p_pb, float p_delta = 0.04f, int p_limit = 400) {
		int n = 0;
		while (p_pb->is_playing() && n < p_limit) {
			p_pb->update(p_delta);
			n++;
		}
		return n;
	}
};

// Without sound each update reads one picture: frame 0 (at 0 s) is dropped
// on the first, and frame k (at k / 25 s) is shown once the clock is just
// before it.
TEST_F(WebmTest, PicturesMatchTheDecodedPlanes) {
	const struct {
		const char *file, *pix_fmt, *decoder;
		int shift_x, shift_y;
	} cases[] = {
		{ "vp8.webm", "yuv420p", "libvpx", 1, 1 },
		{ "vp9_444.webm", "yuv444p", "libvpx-vp9", 0, 0 },
	};
	for (const auto &c : cases) {
		const std::string file = video_fixture(c.file);
		const std::vector<uint8_t> planes = video_planes(file, c.pix_fmt, c.decoder);
		Ref<VideoStreamPlayback> pb = open(file);
		ASSERT_TRUE(pb.is_valid()) << c.file;
		EXPECT_EQ(pb->get_texture()->get_width(), 64);
		EXPECT_EQ(pb->get_texture()->get_flags(), 0x804u);
		pb->play();
		double clock = 0;
		advance_to(pb, clock, 0.035);
		EXPECT_TRUE(texture_pixels(pb).empty());
		EXPECT_EQ(pb->get_playback_position(), 0.0f);
		for (int k = 1; k < 25; k++) {
			advance_to(pb, clock, 0.04 * k - 0.004);
			ASSERT_EQ(texture_pixels(pb), video_expected_rgba(planes, 64, 48, c.shift_x, c.shift_y, k)) << c.file << " frame " << k;
			EXPECT_FLOAT_EQ(pb->get_playback_position(), 0.04f * k);
		}
		EXPECT_LT(play_out(pb), 5);
		EXPECT_FALSE(pb->is_playing());
		EXPECT_EQ(pb->get_playback_position(), 0.0f);
	}
}

TEST_F(WebmTest, SoundOfEitherCodecReachesTheCallback) {
	const struct {
		const char *file;
		int rate;
	} cases[] = { { "vp8_vorbis.webm", 44100 }, { "vp9_opus.webm", 48000 } };
	for (const auto &c : cases) {
		const std::string file = video_fixture(c.file);
		Ref<VideoStreamPlayback> pb = open(file);
		ASSERT_TRUE(pb.is_valid());
		ASSERT_EQ(pb->get_channels(), 2);
		ASSERT_EQ(pb->get_mix_rate(), c.rate);
		EXPECT_NEAR(pb->get_length(), 1.0, 0.05);
		VideoAudioSink sink;
		pb->set_mix_callback(VideoAudioSink::mix, &sink);
		pb->play();
		play_out(pb);
		// The whole second of the 440 Hz tone.
		const size_t frames = sink.samples.size() / 2;
		EXPECT_NEAR(frames, c.rate, c.rate * 0.05) << c.file;
		int changes = 0;
		for (size_t i = 2; i < frames && i < (size_t)c.rate / 2; i++) {
			changes += (sink.samples[(i - 1) * 2] < 0) != (sink.samples[i * 2] < 0);
		}
		EXPECT_NEAR(changes, 440, 12) << c.file;
	}
	// Vorbis decodes as ffmpeg decodes it.
	const std::string file = video_fixture("vp8_vorbis.webm");
	Ref<VideoStreamPlayback> pb = open(file);
	VideoAudioSink sink;
	pb->set_mix_callback(VideoAudioSink::mix, &sink);
	pb->play();
	play_out(pb);
	const std::vector<float> want = video_samples(file, 2);
	const size_t n = std::min(want.size(), sink.samples.size());
	EXPECT_GT(n, want.size() * 9 / 10);
	for (size_t i = 0; i < n; i++) {
		ASSERT_NEAR(sink.samples[i], want[i], 1e-4) << "sample " << i;
	}
}

// A Vorbis packet can hold more frames than 4096 floats spread over many
// channels: the decoder's buffer holds a whole long block, so nothing stays
// behind in libvorbis (which then refuses every later packet) and the sound
// plays to its end: the whole second of the 440 Hz tone, on the channel
// that carries it.
TEST_F(WebmTest, ManyChannelsOfVorbisPlayToTheEnd) {
	Ref<VideoStreamPlayback> pb = open(video_fixture("vp8_vorbis_6ch.webm"));
	ASSERT_TRUE(pb.is_valid());
	ASSERT_EQ(pb->get_channels(), 6);
	VideoAudioSink sink;
	sink.channels = 6;
	pb->set_mix_callback(VideoAudioSink::mix, &sink);
	pb->play();
	play_out(pb);
	const size_t frames = sink.samples.size() / 6;
	EXPECT_NEAR(frames, 44100, 44100 * 0.05);
	int most = 0;
	for (int c = 0; c < 6; c++) {
		int changes = 0;
		for (size_t i = 1; i < frames && i < 44100; i++) {
			changes += (sink.samples[(i - 1) * 6 + c] < 0) != (sink.samples[i * 6 + c] < 0);
		}
		most = MAX(most, changes);
	}
	EXPECT_NEAR(most, 880, 24);
}

TEST_F(WebmTest, AFullCallbackGetsTheRestFirst) {
	const std::string file = video_fixture("vp8_vorbis.webm");
	VideoAudioSink all;
	Ref<VideoStreamPlayback> ref = open(file);
	ref->set_mix_callback(VideoAudioSink::mix, &all);
	ref->play();
	play_out(ref);

	VideoAudioSink half;
	Ref<VideoStreamPlayback> pb = open(file);
	pb->set_mix_callback(VideoAudioSink::mix, &half);
	pb->play();
	for (int i = 0; i < 400 && pb->is_playing(); i++) {
		half.accept = i % 3 ? 200 : 0;
		pb->update(0.02f);
	}
	ASSERT_FALSE(half.samples.empty());
	ASSERT_LE(half.samples.size(), all.samples.size());
	EXPECT_TRUE(std::equal(half.samples.begin(), half.samples.end(), all.samples.begin()));
}

TEST_F(WebmTest, TrackChoiceAndDuration) {
	const std::string multi = video_fixture("multi.webm");
	const struct {
		int audio_index;
		WebmTrackReader::AudioCodec codec;
	} cases[] = {
		{ 0, WebmTrackReader::AUDIO_VORBIS },
		{ 1, WebmTrackReader::AUDIO_OPUS },
		{ 5, WebmTrackReader::AUDIO_OPUS }, // beyond the last: the last supported one
	};
	for (const auto &c : cases) {
		WebmTrackReader reader(new MkvReader(String(multi.c_str())), 0, c.audio_index);
		ASSERT_TRUE(reader.get_is_open());
		EXPECT_EQ(reader.get_video_codec(), WebmTrackReader::VIDEO_VP8);
		EXPECT_EQ(reader.get_audio_codec(), c.codec) << c.audio_index;
		EXPECT_EQ(reader.get_width(), 64);
		EXPECT_EQ(reader.get_height(), 48);
		// Packets come in file order, of the two chosen tracks only.
		WebmPacket video, audio;
		int video_packets = 0, audio_packets = 0;
		double last_video = -1;
		while (reader.read_packets(&video, &audio)) {
			EXPECT_TRUE((video.size > 0) != (audio.size > 0));
			if (video.size > 0) {
				EXPECT_GT(video.time, last_video);
				last_video = video.time;
				video_packets++;
			} else {
				audio_packets++;
			}
		}
		EXPECT_TRUE(reader.is_end_of_stream());
		EXPECT_EQ(video_packets, 25);
		EXPECT_GT(audio_packets, 10);
	}
	WebmTrackReader plain(new MkvReader(String(video_fixture("vp8.webm").c_str())), 0, 0);
	EXPECT_NEAR(plain.get_length(), 1.0, 0.05);
	EXPECT_EQ(plain.get_audio_codec(), WebmTrackReader::NO_AUDIO);
	WebmTrackReader no_duration(new MkvReader(String(video_fixture("vp8_no_duration.webm").c_str())), 0, 0);
	ASSERT_TRUE(no_duration.get_is_open());
	EXPECT_EQ(no_duration.get_length(), -1e-9);
	// Still plays through.
	Ref<VideoStreamPlayback> pb = open(video_fixture("vp8_no_duration.webm"));
	ASSERT_TRUE(pb.is_valid());
	pb->play();
	EXPECT_GT(play_out(pb), 20);
	EXPECT_FALSE(pb->is_playing());
}

TEST_F(WebmTest, HighBitDepthDecodesButIsNotShown) {
	Ref<VideoStreamPlayback> pb = open(video_fixture("vp9_10bit.webm"));
	ASSERT_TRUE(pb.is_valid());
	pb->play();
	for (int i = 0; i < 10; i++) {
		pb->update(0.04f);
	}
	EXPECT_GT(pb->get_playback_position(), 0.2f);
	EXPECT_TRUE(texture_pixels(pb).empty());
}

TEST_F(WebmTest, ClockPauseAndRestart) {
	Ref<VideoStreamPlayback> pb = open(video_fixture("vp8.webm"));
	pb->update(1.0f); // not playing
	pb->play();
	pb->set_paused(true);
	pb->update(1.0f);
	EXPECT_EQ(pb->get_playback_position(), 0.0f);
	pb->set_paused(false);
	pb->set_loop(true);
	pb->seek(0.5f);
	EXPECT_FALSE(pb->has_loop());
	// A 2-second hitch: the queue holds one picture at a time, so it is dropped.
	pb->update(2.0f);
	EXPECT_TRUE(texture_pixels(pb).empty());
	EXPECT_LT(play_out(pb, 0.04f), 30);
	pb->play();
	pb->update(0.01f);
	pb->update(0.02f);
	EXPECT_FLOAT_EQ(pb->get_playback_position(), 0.04f);
}

// A bad Vorbis header leaves the video without sound; a file cut in its
// headers is refused at the open with a report naming it, one cut inside its
// clusters opens and reads up to the cut, where its stream ends with a report
// naming it; files that are no WebM give no playback.
TEST_F(WebmTest, DamagedAndForeignFiles) {
	ErrorCapture errors;
	const std::string good = video_fixture("vp8_vorbis.webm");
	std::ifstream in(good, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// CodecPrivate (0x63 0xA2), its size (a variable-length number whose
	// leading zero bits count its extra bytes), then the packet count byte 2.
	const size_t id = bytes.find("\x63\xA2");
	ASSERT_NE(id, std::string::npos);
	const uint8_t size_byte = bytes[id + 2];
	int size_length = 1;
	while (size_length < 8 && !(size_byte & (0x80 >> (size_length - 1)))) {
		size_length++;
	}
	const size_t at = id + 2 + size_length;
	ASSERT_EQ(bytes[at], 2);
	Ref<VideoStreamPlayback> silent = open(video_fixture_damaged("vp8_vorbis.webm", "bad_codec_private.webm", (long)at, 1, 3));
	ASSERT_TRUE(silent.is_valid());
	EXPECT_EQ(silent->get_channels(), 0);
	EXPECT_EQ(silent->get_mix_rate(), 0);

	// The packets a reader hands out up to the end of its stream.
	auto packets_of = [](WebmTrackReader &p_reader) {
		WebmPacket video, audio;
		int packets = 0;
		while (packets < 1000 && p_reader.read_packets(&video, &audio)) {
			packets++;
		}
		return packets;
	};
	WebmTrackReader whole(new MkvReader(String(good.c_str())), 0, 0);
	const int all_packets = packets_of(whole);
	ASSERT_EQ(errors.count(), 0u);

	// Cut in its last cluster, at the header only, and one byte short (in
	// the cue index after the last cluster, so every frame is there).
	const struct {
		const char *name;
		long keep;
		bool opens, every_frame;
	} cuts[] = {
		{ "vp8_cut_half.webm", (long)bytes.size() / 2, true, false },
		{ "vp8_cut_header.webm", 40, false, false },
		{ "vp8_cut_last_byte.webm", (long)bytes.size() - 1, true, true },
	};
	for (const auto &c : cuts) {
		SCOPED_TRACE(c.name);
		errors.clear();
		const std::string cut = video_fixture_cut("vp8_vorbis.webm", c.name, c.keep);
		const std::string report = "WebM file \"" + cut + "\" is damaged or cut short near byte ";
		EXPECT_EQ(open(cut).is_valid(), c.opens);
		WebmTrackReader reader(new MkvReader(String(cut.c_str())), 0, 0);
		EXPECT_EQ(reader.get_is_open(), c.opens);
		if (!c.opens) {
			ASSERT_EQ(errors.count(), 2u);
			EXPECT_NE(errors.last().find(report), std::string::npos) << errors.last();
			continue;
		}
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		const int packets = packets_of(reader);
		EXPECT_GT(packets, 0);
		if (c.every_frame) {
			EXPECT_EQ(packets, all_packets);
		} else {
			EXPECT_LT(packets, all_packets);
		}
		EXPECT_TRUE(reader.is_end_of_stream());
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_NE(errors.last().find(report), std::string::npos) << errors.last();
	}

	// An EBML header whose document type claims more than the whole file.
	errors.clear();
	TempDir dir;
	dir.write("huge_doc_type.webm", std::string("\x1A\x45\xDF\xA3\x8E\x42\x82\x01\x00\x00\x25\x00\x00\x00\x26webm", 19));
	EXPECT_TRUE(open(dir.path("huge_doc_type.webm")).is_null());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_NE(errors.last().find("WebM file \"" + dir.path("huge_doc_type.webm") + "\" is damaged or cut short near byte "), std::string::npos) << errors.last();

	Ref<VideoStreamPlayback> damaged = open(video_fixture_damaged("vp8.webm", "vp8_damaged.webm", (long)bytes.size() / 3, 4000, 0xFF));
	if (damaged.is_valid()) {
		damaged->play();
		EXPECT_LT(play_out(damaged), 60);
	}

	errors.clear();
	EXPECT_TRUE(open(video_fixture("theora.ogv")).is_null());
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_TRUE(open("/nonexistent/video.webm").is_null());
	EXPECT_TRUE(errors.has("Condition \"!file\" is true."));
}

// A file that is cut after the open (it changed under the reader) ends its
// stream where the data stops, with a report, and the playback stops.
TEST_F(WebmTest, AFileCutWhilePlayingEndsWithAReport) {
	const std::string copy = video_fixture_cut("vp8_vorbis.webm", "vp8_cut_later.webm", LONG_MAX);
	std::ifstream in(copy, std::ios::binary | std::ios::ate);
	const long half = (long)in.tellg() / 2;
	ErrorCapture errors;
	WebmTrackReader reader(new MkvReader(String(copy.c_str())), 0, 0);
	ASSERT_TRUE(reader.get_is_open());
	Ref<VideoStreamPlayback> pb = open(copy);
	ASSERT_TRUE(pb.is_valid());
	video_fixture_cut("vp8_vorbis.webm", "vp8_cut_later.webm", half);
	WebmPacket video, audio;
	int packets = 0;
	while (packets < 1000 && reader.read_packets(&video, &audio)) {
		packets++;
	}
	EXPECT_GT(packets, 10);
	EXPECT_TRUE(reader.is_end_of_stream());
	const std::string report = "WebM file \"" + copy + "\" is damaged or cut short near byte ";
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_NE(errors.last().find(report), std::string::npos) << errors.last();
	errors.clear();
	pb->play();
	EXPECT_LT(play_out(pb), 40);
	EXPECT_FALSE(pb->is_playing());
	ASSERT_GE(errors.count(), 1u);
	EXPECT_NE(errors.errors[0].error.find(report), std::string::npos) << errors.errors[0].error;
}

// Cut inside its fourth cluster of five, a file still has whole headers and
// a readable cluster index: it opens, shows the pictures before the cut as
// the whole file's, then its playback finishes, with one report naming the
// file and where its data stops.
TEST_F(WebmTest, AFileCutInALaterClusterPlaysUpToTheCut) {
	const std::string whole = video_fixture("vp8_clusters.webm");
	std::ifstream in(whole, std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::vector<size_t> clusters;
	for (size_t at = bytes.find("\x1F\x43\xB6\x75"); at != std::string::npos; at = bytes.find("\x1F\x43\xB6\x75", at + 1)) {
		clusters.push_back(at);
	}
	ASSERT_EQ(clusters.size(), 5u);
	const std::string cut = video_fixture_cut("vp8_clusters.webm", "vp8_clusters_cut.webm", (long)(clusters[3] + clusters[4]) / 2);
	const std::vector<uint8_t> planes = video_planes(whole, "yuv420p", "libvpx");

	ErrorCapture errors;
	WebmTrackReader reader(new MkvReader(String(cut.c_str())), 0, 0);
	ASSERT_TRUE(reader.get_is_open());
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	WebmPacket packet;
	int intact = 0;
	while (intact < 100 && reader.read_packets(&packet, nullptr)) {
		intact++;
	}
	// Three whole clusters of five frames, and part of the fourth.
	EXPECT_GE(intact, 15);
	EXPECT_LT(intact, 20);
	EXPECT_TRUE(reader.is_end_of_stream());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_NE(errors.last().find("WebM file \"" + cut + "\" is damaged or cut short near byte "), std::string::npos) << errors.last();

	errors.clear();
	Ref<VideoStreamPlayback> pb = open(cut);
	ASSERT_TRUE(pb.is_valid());
	pb->play();
	// Frame 0 is dropped at the first update, as in the whole file.
	double clock = 0;
	advance_to(pb, clock, 0.035);
	for (int k = 1; k < intact; k++) {
		advance_to(pb, clock, 0.04 * k - 0.004);
		ASSERT_EQ(texture_pixels(pb), video_expected_rgba(planes, 64, 48, 1, 1, k)) << "frame " << k;
	}
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	EXPECT_LT(play_out(pb), 5);
	EXPECT_FALSE(pb->is_playing());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_NE(errors.last().find("WebM file \"" + cut + "\" is damaged or cut short near byte "), std::string::npos) << errors.last();
}

// The EBML header's document type is not looked at: a file whose header
// names another type plays as its segment says.
TEST_F(WebmTest, AnyDocumentTypePlays) {
	std::ifstream in(video_fixture("vp8.webm"), std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// DocType (0x42 0x82), a one-byte size of 4, then "webm".
	const size_t at = bytes.find("\x42\x82\x84webm");
	ASSERT_NE(at, std::string::npos);
	ErrorCapture errors;
	Ref<VideoStreamPlayback> pb = open(video_fixture_damaged("vp8.webm", "doc_type_xxxx.webm", (long)at + 3, 4, 'x'));
	ASSERT_TRUE(pb.is_valid());
	pb->play();
	EXPECT_GT(play_out(pb), 20);
	EXPECT_FALSE(pb->is_playing());
	EXPECT_EQ(errors.count(), 0u);
}

// Under an allocation cap: a track whose picture the allocator refuses room
// for is not opened, as one too large for an image is not; the process goes
// on. Two frames of 2048 x 2048, 16 MB of picture.
TEST_F(WebmTest, APictureTheAllocatorRefusesIsNotOpened) {
	if (!in_allocation_capped_child("WebmTest.APictureTheAllocatorRefusesIsNotOpened", 8)) {
		return;
	}
	const std::string large = video_fixture("vp8_2048.webm");
	ErrorCapture errors;
	EXPECT_TRUE(open(large).is_null());
	EXPECT_GE(errors.count(), 1u);
	EXPECT_TRUE(open(video_fixture("vp8.webm")).is_valid());
	end_allocation_capped_body();
}

namespace {

// One EBML element: its id bytes, then its size as an eight-byte number
// (all ones: unknown), then its payload.
std::string webm_element(const std::string &p_id, const std::string &p_payload, bool p_unknown_size = false) {
	std::string out = p_id + '\x01';
	for (int shift = 48; shift >= 0; shift -= 8) {
		out += p_unknown_size ? '\xFF' : char((uint64_t(p_payload.size()) >> shift) & 0xFF);
	}
	return out + p_payload;
}

// The start of a file of one VP8 track of 16 x 16 whose one cluster (of
// unknown size) holds one simple block of p_frame bytes on it at time 0:
// everything up to the frame's first byte.
std::string webm_head_of_one_frame(uint32_t p_frame) {
	const std::string header = webm_element("\x1A\x45\xDF\xA3", webm_element("\x42\x82", "webm"));
	const std::string video = webm_element("\xE0", webm_element("\xB0", "\x10") + webm_element("\xBA", "\x10"));
	const std::string track = webm_element("\xAE", webm_element("\xD7", "\x01") + webm_element("\x83", "\x01") + webm_element("\x86", "V_VP8") + video);
	// The block's four header bytes, after its four-byte size.
	const uint32_t block_size = p_frame + 4;
	const std::string block_head = std::string("\xA3", 1) + char(0x10 | (block_size >> 24)) + char(block_size >> 16) + char(block_size >> 8) + char(block_size) + std::string("\x81\x00\x00\x80", 4);
	const std::string cluster_head = std::string("\x1F\x43\xB6\x75\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12) + webm_element("\xE7", std::string(1, '\0'));
	return header + std::string("\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12) + webm_element("\x16\x54\xAE\x6B", track) + cluster_head + block_head;
}

} // namespace

// A block that declares a frame beyond the demuxer's cap is refused before
// anything is allocated by its size: the open walks past it without reading
// it, and reading it ends the stream with a report.
TEST_F(WebmTest, AFrameBeyondTheCapIsRefusedUnallocated) {
	if (!AllocationProbe::available()) {
		GTEST_SKIP() << "allocations are seen only under a sanitizer";
	}
	// A frame of 100 MiB, all there or cut to 16 bytes.
	const uint32_t frame = 100 * 1024 * 1024;
	const std::string head = webm_head_of_one_frame(frame);
	TempDir dir;
	dir.write_large("huge_frame.webm", head, std::string(1024, '\0'), frame / 1024);
	dir.write("huge_frame_cut.webm", head + std::string(16, '\0'));

	AllocationProbe probe;
	// Both have whole headers, so both open.
	for (const char *name : { "huge_frame.webm", "huge_frame_cut.webm" }) {
		SCOPED_TRACE(name);
		ErrorCapture errors;
		WebmTrackReader reader(new MkvReader(dir.str(name)), 0, 0);
		ASSERT_TRUE(reader.get_is_open());
		EXPECT_EQ(reader.get_width(), 16);
		WebmPacket packet;
		EXPECT_FALSE(reader.read_packets(&packet, nullptr));
		EXPECT_TRUE(reader.is_end_of_stream());
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_NE(errors.last().find("WebM file \"" + dir.path(name) + "\" is damaged or cut short near byte "), std::string::npos) << errors.last();
	}
	EXPECT_LT(probe.get_largest(), size_t(1024 * 1024));
}

// A frame whose packet buffer the allocator refuses (2 MiB under a cap of
// 1 MiB a block) leaves the packet empty and ends the stream, with a report
// that says memory ran out rather than that the file is damaged.
TEST_F(WebmTest, AFrameWhoseBufferIsRefusedLeavesThePacketEmpty) {
	if (!in_allocation_capped_child("WebmTest.AFrameWhoseBufferIsRefusedLeavesThePacketEmpty")) {
		return;
	}
	const uint32_t frame = 2 * 1024 * 1024;
	const std::string head = webm_head_of_one_frame(frame);
	TempDir dir;
	dir.write_large("large_frame.webm", head, std::string(256, '\0'), frame / 256);
	ErrorCapture errors;
	WebmTrackReader reader(new MkvReader(dir.str("large_frame.webm")), 0, 0);
	ASSERT_TRUE(reader.get_is_open());
	WebmPacket packet;
	EXPECT_FALSE(reader.read_packets(&packet, nullptr));
	EXPECT_EQ(packet.size, 0);
	EXPECT_EQ(packet.capacity, 0);
	EXPECT_EQ(packet.data, nullptr);
	EXPECT_TRUE(reader.is_end_of_stream());
	EXPECT_FALSE(reader.read_packets(&packet, nullptr));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "WebM file \"" + dir.path("large_frame.webm") + "\": no memory for a frame of 2097152 bytes near byte " + std::to_string(head.size()) + "; playback ends there.");
	end_allocation_capped_body();
}

// Reading walks cluster by cluster and stops for good at a cluster that
// holds no blocks; the stream ends there, so a playback of such a file stops
// (and its player says "finished") instead of playing on with nothing to
// show. Blocks of an unplayed track still count.
TEST_F(WebmTest, AClusterWithoutBlocksStopsReading) {
	const std::string header = webm_element("\x1A\x45\xDF\xA3", webm_element("\x42\x82", "webm"));
	const std::string video = webm_element("\xE0", webm_element("\xB0", "\x10") + webm_element("\xBA", "\x10"));
	const std::string track = webm_element("\xAE", webm_element("\xD7", "\x01") + webm_element("\x83", "\x01") + webm_element("\x86", "V_VP8") + video);
	// A cluster of simple blocks, each four bytes of data on the given track.
	auto cluster = [](const std::string &p_tracks) {
		std::string blocks;
		for (char t : p_tracks) {
			blocks += webm_element("\xA3", std::string(1, char(0x80 | (t - '0'))) + std::string("\x00\x00\x80", 3) + "abcd");
		}
		return webm_element("\x1F\x43\xB6\x75", webm_element("\xE7", std::string(1, '\0')) + blocks);
	};
	struct Case {
		const char *name;
		std::vector<std::string> clusters; // track numbers of each cluster's blocks
		int packets;
		bool end_of_stream;
	};
	const Case cases[] = {
		{ "every cluster has blocks", { "1", "11" }, 3, true },
		{ "an empty cluster between", { "1", "", "1" }, 1, true },
		{ "an empty first cluster", { "", "1" }, 0, true },
		{ "no cluster at all", {}, 0, true },
		{ "only another track's blocks", { "2", "1" }, 1, true },
	};
	TempDir dir;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string body = webm_element("\x16\x54\xAE\x6B", track);
		for (const std::string &tracks : c.clusters) {
			body += cluster(tracks);
		}
		dir.write("clusters.webm", header + webm_element("\x18\x53\x80\x67", body));
		ErrorCapture errors;
		WebmTrackReader reader(new MkvReader(dir.str("clusters.webm")), 0, 0);
		ASSERT_TRUE(reader.get_is_open());
		WebmPacket packet;
		int packets = 0;
		while (packets < 10 && reader.read_packets(&packet, nullptr)) {
			EXPECT_EQ(std::string((const char *)packet.data, packet.size), "abcd");
			packets++;
		}
		EXPECT_EQ(packets, c.packets);
		EXPECT_EQ(reader.is_end_of_stream(), c.end_of_stream);
		EXPECT_FALSE(reader.read_packets(&packet, nullptr));
		EXPECT_EQ(packet.size, 0);
		EXPECT_EQ(reader.is_end_of_stream(), c.end_of_stream);

		Ref<VideoStreamPlayback> pb = open(dir.path("clusters.webm"));
		ASSERT_TRUE(pb.is_valid());
		pb->play();
		play_out(pb, 0.04f, 50);
		EXPECT_FALSE(pb->is_playing());
		EXPECT_EQ(errors.count(), 0u);
	}
}

// The track's size sizes the picture buffer: a side past what an image can
// hold is refused before anything of that size is made (at 65536 x 65536 the
// buffer's byte count would not fit an int).
TEST_F(WebmTest, APictureSideTheImagesCannotHoldIsRefused) {
	const struct {
		uint32_t width, height;
		bool opens;
	} cases[] = {
		{ 16384, 1, true },
		{ 16385, 1, false },
		{ 1, 16385, false },
		{ 65536, 65536, false },
	};
	TempDir dir;
	for (const auto &c : cases) {
		auto number = [](uint32_t p_value) {
			return std::string(1, char(p_value >> 24)) + char(p_value >> 16) + char(p_value >> 8) + char(p_value);
		};
		const std::string header = webm_element("\x1A\x45\xDF\xA3", webm_element("\x42\x82", "webm"));
		const std::string video = webm_element("\xE0", webm_element("\xB0", number(c.width)) + webm_element("\xBA", number(c.height)));
		const std::string track = webm_element("\xAE", webm_element("\xD7", "\x01") + webm_element("\x83", "\x01") + webm_element("\x86", "V_VP8") + video);
		dir.write("side.webm", header + webm_element("\x18\x53\x80\x67", webm_element("\x16\x54\xAE\x6B", track)));
		Ref<VideoStreamPlayback> pb = open(dir.path("side.webm"));
		EXPECT_EQ(pb.is_valid(), c.opens) << c.width << " x " << c.height;
	}
}

TEST_F(WebmTest, LoaderAndRegistration) {
	register_webm_types();
	ResourceFormatLoaderWebm loader;
	List<String> ext;
	loader.get_recognized_extensions(&ext);
	EXPECT_EQ(ext.front()->get(), "webm");
	EXPECT_TRUE(loader.handles_type("VideoStream"));
	EXPECT_EQ(loader.get_resource_type("x.WebM"), "VideoStreamWebm");
	EXPECT_EQ(loader.get_resource_type("x.ogv"), "");
	Error err = OK;
	EXPECT_TRUE(loader.load("/nonexistent.webm", "", &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
	// An Ogg file named .webm loads as a stream, whose playback is refused.
	Ref<VideoStreamWebm> s = loader.load(String(video_fixture("theora.ogv").c_str()), "", &err);
	ASSERT_TRUE(s.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(s->get_save_class(), "VideoStream");
	EXPECT_TRUE(s->instance_playback().is_null());
	unregister_webm_types();
}

} // namespace QV_TEST_UNIT
