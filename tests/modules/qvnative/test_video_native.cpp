// Video decoders from a C library (libdecoder, built from the shipped header
// alone, decoding a tiny format of known frames): the registry and loader,
// a playback's clock, frames and audio hand-over, the file entries, and the
// records leaving with their library.

#include "core/io/file_access.h"
#include "modules/qvnative/videodecoder/video_decoder_server.h"
#include "modules/qvnative/videodecoder/video_playback_qvnative.h"
#include "modules/qvnative/videodecoder/video_stream_qvnative.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/modules/qvnative/native_fixture.h"

#include <climits>
#include <vector>

namespace QV_TEST_UNIT {

// Records what a playback hands over; accepts at most accept frames a call.
struct NativeVideoSink {
	// Interleaved stereo, two floats to a frame, so sizes here are twice the frame counts.
	std::vector<float> samples;
	int accept = INT_MAX;
	int calls = 0;

	// Returning fewer frames than offered tells the playback how many it still owes. With accept
	// at 300 and 1024 frames offered, 600 floats are stored and 300 is returned.
	static int mix(void *p_udata, const float *p_data, int p_frames) {
		NativeVideoSink *self = static_cast<NativeVideoSink *>(p_udata);
		self->calls++;
		const int taken = p_frames < self->accept ? p_frames : self->accept;
		self->samples.insert(self->samples.end(), p_data, p_data + taken * 2);
		return taken;
	}
};

class NativeVideoTest : public NativeFixture {
protected:
	RedoruRezize *server = nullptr;
	Ref<QVNative> native;
	ResourceFormatLoaderVideoStreamQVNative loader;

	void SetUp() override {
		NativeFixture::SetUp();
		// Set before the server is made and initialised, so the textures of the playbacks go to
		// the recording rasterizer.
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
		server->init();
		native = native_for(describe("res://libdecoder.so", false));
		ASSERT_TRUE(native->initialize());
		// The length is given so that the byte after the six letters counts as content. The
		// decoder logs it as "open 5;". The tests below show five frames of 0.1 s, the first byte
		// of frame n being 10 * n, counted from 0.
		dir.write("clip.frames", std::string("FRAMES\x05", 7));
	}
	void TearDown() override {
		// A test may already have closed the library itself, as the first one does.
		if (native->is_initialized()) {
			native->terminate();
		}
		native.unref();
		server->finish();
		memdelete(server);
		NativeFixture::TearDown();
	}
	// Returns what the library has logged since the last call: the text is copied out, then the
	// library's own buffer is cut to an empty string. A missing symbol gives an empty text.
	std::string take_log() const {
		char *log = symbol<char>(native, "decoder_log");
		std::string text = log ? log : "";
		if (log) {
			log[0] = 0;
		}
		return text;
	}
	// A file the decoder refuses still gives a stream here; the refusal shows later, as a null
	// instance_playback().
	Ref<VideoStreamQVNative> stream_of(const String &p_path) {
		Ref<VideoStreamQVNative> stream = loader.load(p_path);
		return stream;
	}
	// Tells which frame is showing by the first byte of the texture's image. A byte is never
	// negative, so -1 can stand for "no image data".
	static int first_pixel(const Ref<VideoStreamPlayback> &p_playback) {
		const Ref<Image> image = p_playback->get_texture()->get_data();
		return image.is_valid() && image->get_data().size() ? image->get_data()[0] : -1;
	}
};

TEST_F(NativeVideoTest, TheLoaderServesTheExtensionsDecodersRegistered) {
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 2);
	EXPECT_EQ(extensions.front()->get(), "MKV");
	EXPECT_EQ(extensions.back()->get(), "frames");
	const struct {
		const char *path;
		const char *type;
	} paths[] = { { "a.frames", "VideoStreamQVNative" }, { "a.FRAMES", "VideoStreamQVNative" }, { "a.mkv", "" }, { "a.txt", "" } };
	// The path's extension is matched in lower case: a.FRAMES finds "frames", while a.mkv does not
	// find the "MKV" registered in capitals.
	for (const auto &c : paths) {
		EXPECT_EQ(loader.get_resource_type(c.path), c.type) << c.path;
	}
	EXPECT_TRUE(loader.handles_type("VideoStream"));
	EXPECT_FALSE(loader.handles_type("Texture"));

	Error err = OK;
	EXPECT_TRUE(loader.load("res://missing.frames", "", &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
	dir.write("a.mkv", "x");
	Ref<VideoStreamQVNative> stream = loader.load("res://a.mkv", "", &err);
	ASSERT_TRUE(stream.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(stream->get_file(), "res://a.mkv");
	EXPECT_TRUE(stream->instance_playback().is_null()); // "MKV" is never looked up as such

	// The library's records leave with it: not while another holder still
	// has it open, but once the last one has closed it.
	Ref<QVNative> second = native_for(describe("res://libdecoder.so", false));
	ASSERT_TRUE(second->initialize());
	second->terminate();
	EXPECT_EQ(loader.get_resource_type("a.frames"), "VideoStreamQVNative");
	// The playback is a temporary and is gone when this statement ends, so it does not outlive the
	// library closed on the next line.
	EXPECT_TRUE(stream_of("res://clip.frames")->instance_playback().is_valid());
	native->terminate();
	EXPECT_EQ(loader.get_resource_type("a.frames"), "");
	// The file still loads as a stream without a decoder; it is the playback that cannot be made.
	EXPECT_TRUE(stream_of("res://clip.frames")->instance_playback().is_null());
}

TEST_F(NativeVideoTest, APlaybackFetchesFramesUntilTheDecoderCatchesUpWithItsClock) {
	Ref<VideoStreamQVNative> stream = stream_of("res://clip.frames");
	// Chosen before the playback is made: the log below shows the track reaching the decoder ahead
	// of the open.
	stream->set_audio_track(2);
	Ref<VideoStreamPlayback> playback = stream->instance_playback();
	ASSERT_TRUE(playback.is_valid());
	EXPECT_EQ(take_log(), "track 2;open 5;");
	EXPECT_EQ(playback->get_texture()->get_width(), 2);
	EXPECT_EQ(playback->get_channels(), 2);
	EXPECT_EQ(playback->get_mix_rate(), 44100);
	EXPECT_FLOAT_EQ(playback->get_length(), 0.5f);

	playback->update(1.0f); // not playing: nothing moves
	EXPECT_FLOAT_EQ(playback->get_playback_position(), 0.0f);
	playback->play();
	playback->update(0.25f);
	// The clock stands at 0.25, so frames are fetched until the decoder's position is no longer
	// behind it: 0.1, 0.2, 0.3. The third frame, with byte 20, is left showing.
	EXPECT_FLOAT_EQ(playback->get_playback_position(), 0.3f);
	EXPECT_EQ(first_pixel(playback), 20);

	// Back to 0.1: the next update shows one frame whatever the position.
	playback->seek(0.1f);
	playback->update(0.0f);
	EXPECT_EQ(first_pixel(playback), 10);
	playback->set_paused(true);
	playback->update(1.0f);
	// Pausing stops the clock but does not end the playback, so is_playing stays true.
	EXPECT_TRUE(playback->is_playing());
	playback->set_paused(false);
	// The clock passes the 0.5 s length, so the decoder runs out of frames. Playing ends and the
	// last frame, 10 * 4, stays in the texture.
	playback->update(1.0f); // past the last frame
	EXPECT_FALSE(playback->is_playing());
	EXPECT_EQ(first_pixel(playback), 40);

	// Empties the log, so that what follows comes from dropping the last reference alone.
	take_log();
	playback.unref();
	EXPECT_EQ(take_log(), "destructor;");
	EXPECT_EQ(counter(native, "decoder_live"), 0);
}

TEST_F(NativeVideoTest, AudioTheCallbackLeavesIsOfferedFirstNextTime) {
	Ref<VideoStreamPlayback> playback = stream_of("res://clip.frames")->instance_playback();
	ASSERT_TRUE(playback.is_valid());
	NativeVideoSink sink;
	sink.accept = 300;
	playback->set_mix_callback(NativeVideoSink::mix, &sink);
	playback->play();
	playback->update(0.01f);
	ASSERT_EQ(sink.samples.size(), 600u);
	// A callback that takes less than it was offered is not called again in the same update.
	EXPECT_EQ(sink.calls, 1);

	// The 724 frames left, from frame 300 on, then the next pull in the same update.
	sink.accept = INT_MAX;
	playback->update(0.01f);
	EXPECT_EQ(sink.calls, 3);
	ASSERT_EQ(sink.samples.size(), 600u + 724 * 2 + 1024 * 2);
	// The decoder's samples count up from 0, so a value equals its index in the whole stream.
	// Frame 300 starts at float 600, and the next pull starts at 1024 * 2 = 2048; a lost or
	// repeated frame would shift both.
	EXPECT_EQ(sink.samples[600], 600.0f);
	EXPECT_EQ(sink.samples[600 + 724 * 2], 2048.0f);
}

TEST_F(NativeVideoTest, FilesTheDecoderRefusesGiveNoPlayback) {
	dir.write("bad.frames", "NOT FRAMES");
	take_log();
	EXPECT_TRUE(stream_of("res://bad.frames")->instance_playback().is_null());
	// The decoder object is made before the file is tried, so a refusal must still destroy it.
	EXPECT_EQ(take_log(), "track 0;refused;destructor;");

	// A playback without a decoder interface: its calls report an error and return a default value
	// instead of going through the null pointer.
	VideoStreamPlaybackQVNative bare;
	ErrorCapture errors;
	EXPECT_FALSE(bare.open_file("res://clip.frames"));
	EXPECT_EQ(errors.last(), "Condition \"interface == __null\" is true. Returned: false");
	EXPECT_EQ(bare.get_length(), 0.0f);
	EXPECT_EQ(errors.last(), "Condition \"interface == __null\" is true. Returned: 0");
	bare.set_interface(nullptr);
	EXPECT_EQ(errors.last(), "Condition \"p_interface == __null\" is true.");
}

// whence 0, 1 and 2 count from the start, the position and the end; 3 returns the length. Unlike
// POSIX lseek, a target past the end is refused: 101 in this file of 100 bytes gives -1.
TEST_F(NativeVideoTest, FileEntriesSeekAsLseekDoes) {
	dir.write("hundred.bin", std::string(100, 'x'));
	FileAccess *f = FileAccess::open("res://hundred.bin", FileAccess::READ);
	ASSERT_NE(f, nullptr);
	const struct {
		int64_t start; // position before the call
		int64_t offset;
		int whence;
		int64_t result;
	} cases[] = {
		{ 0, 100, 0, 100 }, { 0, 101, 0, -1 }, { 0, -1, 0, -1 }, { 0, 0, 2, 100 }, { 0, -100, 2, 0 }, { 0, 1, 2, -1 },
		{ 10, -11, 1, -1 }, { 10, -10, 1, 0 }, { 10, 0, 3, 100 },
	};
	for (const auto &c : cases) {
		// Each case sets its own start, so none depends on where the one before left the file.
		f->seek(c.start);
		EXPECT_EQ(quoven_videodecoder_file_seek(f, c.offset, c.whence), c.result) << c.offset << " " << c.whence;
		if (c.result < 0 || c.whence == 3) {
			EXPECT_EQ((int64_t)f->get_position(), c.start); // not moved
		}
	}
	uint8_t bytes[8];
	f->seek(96);
	// Four bytes remain from 96 to 100, and a short read returns their count rather than an error.
	EXPECT_EQ(quoven_videodecoder_file_read(f, bytes, 8), 4);
	{
		// Handed to the file, whose reader refuses it.
		ErrorCapture errors;
		EXPECT_EQ(quoven_videodecoder_file_read(f, bytes, -1), -1);
		EXPECT_EQ(errors.last(), "Condition \"p_length < 0\" is true. Returned: -1");
	}
	EXPECT_EQ(quoven_videodecoder_file_read(nullptr, bytes, 8), -1);
	EXPECT_EQ(quoven_videodecoder_file_seek(nullptr, 0, 0), -1);
	memdelete(f);
}

// Every entry of a decoder record is called without a test later on, so a
// record that lacks one is refused at once and serves no extension.
TEST_F(NativeVideoTest, ARecordMissingAnEntryIsRefused) {
	struct Fields {
		static const char *name() { return "partial"; }
		static const char **extensions(int *r_count) {
			static const char *list[] = { "partial" };
			*r_count = 1;
			return list;
		}
	};
	// The empty braces null every entry that is not filled in below.
	quoven_videodecoder_interface partial = {};
	partial.get_decoder_name = Fields::name;
	partial.get_file_extensions = Fields::extensions;
	ErrorCapture errors;
	quoven_videodecoder_register_decoder(&partial);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(loader.get_resource_type("a.partial"), "");
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	// Still the two extensions of the fixture's library.
	EXPECT_EQ(extensions.size(), 2);
}

// A decoder that claims more audio than the pull's room and whose position
// never advances: the playback hands over no sample past its buffer and
// still returns from update.
struct StuckDecoder {
	static int fetched;
	// Raw storage of the C type, which runs no PoolByteArray constructor; the test builds the
	// array in it and destroys it by hand.
	static quoven_pool_byte_array frame;
	// The address of the counter serves as a non-null decoder object that needs no allocation.
	static void *constructor(quoven_object *) { return &fetched; }
	static void destructor(void *) {}
	static const char *name() { return "stuck"; }
	static const char **extensions(int *r_count) {
		*r_count = 0;
		return nullptr;
	}
	static quoven_bool open(void *, void *) { return true; }
	// Stands for both the length and the position, so the position stays behind any clock above 0.
	static quoven_real zero(const void *) { return 0; }
	static void seek(void *, quoven_real) {}
	static void track(void *, quoven_int) {}
	static void update(void *, quoven_real) {}
	static quoven_pool_byte_array *next_frame(void *) {
		fetched++;
		return &frame;
	}
	// Writes no more than the room it is given, but claims 5000 frames. The playback must limit
	// that count itself before passing it on.
	static quoven_int audio(void *, float *p_buffer, int p_frames) {
		for (int i = 0; i < p_frames * 2; i++) {
			p_buffer[i] = 1;
		}
		return 5000;
	}
	static quoven_int channels(const void *) { return 2; }
	static quoven_int rate(const void *) { return 44100; }
	static quoven_vector2 size(const void *) {
		const Vector2 two(2, 2);
		return *reinterpret_cast<const quoven_vector2 *>(&two);
	}
};
int StuckDecoder::fetched = 0;
quoven_pool_byte_array StuckDecoder::frame;

TEST_F(NativeVideoTest, AStuckDecoderCannotHoldUpdateOrOverrunTheAudioBuffer) {
	// The entries are matched by position, so they must keep the order of the header's struct.
	// Some share a signature, and swapping those would still build.
	const quoven_videodecoder_interface stuck = { { 0, 1 }, nullptr, StuckDecoder::constructor, StuckDecoder::destructor,
		StuckDecoder::name, StuckDecoder::extensions, StuckDecoder::open, StuckDecoder::zero, StuckDecoder::zero,
		StuckDecoder::seek, StuckDecoder::track, StuckDecoder::update, StuckDecoder::next_frame, StuckDecoder::audio,
		StuckDecoder::channels, StuckDecoder::rate, StuckDecoder::size };
	PoolByteArray pixels;
	// Four bytes for each pixel of the 2 by 2 size.
	pixels.resize(16);
	memnew_placement(&StuckDecoder::frame, PoolByteArray(pixels));
	StuckDecoder::fetched = 0;
	{
		// Held in an inner block so that the playback is gone before the frame's pixels are
		// destroyed below.
		Ref<VideoStreamPlaybackQVNative> playback = memnew(VideoStreamPlaybackQVNative);
		playback->set_interface(&stuck);
		ASSERT_TRUE(playback->open_file("res://clip.frames"));
		NativeVideoSink sink;
		playback->set_mix_callback(NativeVideoSink::mix, &sink);
		playback->play();
		// The clock reaches 1.0 while the position stays 0, so waiting for the decoder to catch up
		// would never end. Coming back from this call is itself part of the test.
		playback->update(1.0f);
		// Of the 5000 frames claimed, the 1024 of one pull are handed over.
		EXPECT_EQ(sink.samples.size(), 1024u * 2);
		EXPECT_GT(StuckDecoder::fetched, 0);
		EXPECT_TRUE(playback->is_playing());
	}
	reinterpret_cast<PoolByteArray *>(&StuckDecoder::frame)->~PoolByteArray();
}

} // namespace QV_TEST_UNIT
