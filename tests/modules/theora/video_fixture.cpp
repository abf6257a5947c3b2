/*
 * Makes test videos on demand by running command-line recipes, derives cut, overwritten or patched
 * copies from them, and computes the pixels and samples a playback is compared with. The functions
 * share one temporary folder, where a file's name is its identity: the first request runs the
 * recipe and later ones get the path back. The copying functions read a fixture whole, edit the
 * bytes in memory and write them under a new name, so the source stays intact. Edits to an Ogg
 * page end by computing its checksum, which has to come last because it covers header and body.
 */
#include "tests/modules/theora/video_fixture.h"

#include "modules/theora/register_types.h"
#include "modules/webm/register_types.h"
#include "tests/modules/theora/yuv_model.h"

#include <ogg/ogg.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace QV_TEST_UNIT {

namespace {

// Callers rely on -y: a second decode of the same file writes over its earlier output without a
// prompt. The trailing space here and in the inputs below lets the pieces be joined directly.
const char *const FFMPEG = "ffmpeg -nostdin -v error -y ";
// Grain that changes every frame, so no encoder sends a repeated picture.
const std::string SOURCE = "-f lavfi -i testsrc2=size=64x48:rate=25:duration=1,noise=alls=30:allf=t ";
const std::string SOURCE_62X46 = "-f lavfi -i testsrc2=size=62x46:rate=25:duration=1,noise=alls=30:allf=t ";
const std::string TONE_A = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 ";
const std::string TONE_B = "-f lavfi -i sine=frequency=1000:sample_rate=44100:duration=1 ";
// Opus works at 48 kHz, so this tone reaches libopus without being resampled first.
const std::string TONE_48 = "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 ";

// How each fixture is made from the ones before it (OUT: the file made).
const std::map<std::string, std::string> &video_recipes() {
	// The keys are file names, whose extension also tells ffmpeg the container unless -f is given.
	// A recipe that starts with a literal instead of SOURCE or a tone needs std::string(FFMPEG),
	// as two char pointers cannot be added. A recipe that reads other fixtures through DIR also
	// needs them requested in video_fixture.
	static const std::map<std::string, std::string> recipes = {
		{ "theora_vorbis.ogv", FFMPEG + SOURCE + TONE_A + "-ac 2 -c:v libtheora -q:v 8 -c:a libvorbis -shortest -page_duration 20000 OUT" },
		{ "theora.ogv", FFMPEG + SOURCE + "-c:v libtheora -q:v 8 OUT" },
		{ "theora_444.ogv", FFMPEG + SOURCE + "-pix_fmt yuv444p -c:v libtheora -q:v 8 OUT" },
		// A picture of 62 x 46 in a coded frame of 64 x 48, room for an offset.
		{ "theora_62x46.ogv", FFMPEG + SOURCE_62X46 + "-c:v libtheora -q:v 8 OUT" },
		{ "theora_422_62x46.ogv", FFMPEG + SOURCE_62X46 + "-pix_fmt yuv422p -c:v libtheora -q:v 8 OUT" },
		{ "theora_444_62x46.ogv", FFMPEG + SOURCE_62X46 + "-pix_fmt yuv444p -c:v libtheora -q:v 8 OUT" },
		{ "theora_422.ogv", FFMPEG + SOURCE + "-pix_fmt yuv422p -c:v libtheora -q:v 8 OUT" },
		// Pictures of 10 ms against sound packets of 512 frames (23 ms).
		{ "theora_100fps_vorbis_22k.ogv", std::string(FFMPEG) + "-f lavfi -i testsrc2=size=64x48:rate=100:duration=1,noise=alls=30:allf=t -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 -ac 1 -c:v libtheora -q:v 8 -c:a libvorbis -shortest -page_duration 20000 OUT" },
		{ "theora_two_vorbis.ogv", FFMPEG + SOURCE + TONE_A + TONE_B + "-map 0:v -map 1:a -map 2:a -c:v libtheora -q:v 8 -c:a libvorbis -page_duration 20000 OUT" },
		{ "vorbis_only.ogv", FFMPEG + TONE_A + "-c:a libvorbis OUT" },
		{ "vp8_vorbis.webm", FFMPEG + SOURCE + TONE_A + "-ac 2 -c:v libvpx -b:v 400k -c:a libvorbis -shortest OUT" },
		{ "vp8.webm", FFMPEG + SOURCE + "-c:v libvpx -b:v 400k OUT" },
		// Five clusters of five frames, each opening with a key frame.
		{ "vp8_clusters.webm", FFMPEG + SOURCE + "-c:v libvpx -b:v 400k -g 5 -cluster_time_limit 200 OUT" },
		// Two frames of 2048 x 2048: 16 MB of picture.
		{ "vp8_2048.webm", std::string(FFMPEG) + "-f lavfi -i testsrc2=size=2048x2048:rate=25:duration=0.08 -c:v libvpx -b:v 400k OUT" },
		{ "vp8_vorbis_6ch.webm", FFMPEG + SOURCE + TONE_A + "-ac 6 -c:v libvpx -b:v 400k -c:a libvorbis -shortest OUT" },
		{ "vp9_opus.webm", FFMPEG + SOURCE + TONE_48 + "-ac 2 -c:v libvpx-vp9 -b:v 400k -c:a libopus -shortest OUT" },
		{ "vp9_444.webm", FFMPEG + SOURCE + "-pix_fmt yuv444p -c:v libvpx-vp9 -b:v 400k OUT" },
		{ "vp9_10bit.webm", FFMPEG + SOURCE + "-pix_fmt yuv420p10le -c:v libvpx-vp9 -b:v 400k OUT" },
		// Written to a pipe, so no duration can be filled in afterwards.
		{ "vp8_no_duration.webm", FFMPEG + SOURCE + "-c:v libvpx -b:v 400k -f webm pipe:1 > OUT" },
		// Video VP8 then VP9; audio Vorbis then Opus.
		{ "multi.webm", "mkvmerge -q -w -o OUT DIR/vp8_vorbis.webm DIR/vp9_opus.webm" },
	};
	return recipes;
}

TempDir &video_dir() {
	// Built on first use and kept until the process exits, so tests in one process share the files
	// made so far.
	static TempDir dir;
	return dir;
}

std::vector<uint8_t> video_read_file(const std::string &p_path) {
	// Stream buffer iterators copy every byte, whitespace included. A file that cannot be opened
	// gives an empty vector, not an error, so callers have to cope with no bytes.
	std::ifstream in(p_path, std::ios::binary);
	return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string video_replace(std::string p_text, const std::string &p_what, const std::string &p_with) {
	// The search goes on after the inserted text, so a replacement that itself contains p_what is
	// not expanded again. p_what must not be empty, since an empty string matches at every
	// position.
	for (size_t at = p_text.find(p_what); at != std::string::npos; at = p_text.find(p_what, at + p_with.size())) {
		p_text.replace(at, p_what.size(), p_with);
	}
	return p_text;
}

} // namespace

} // namespace QV_TEST_UNIT

using namespace QV_TEST_UNIT;

std::string video_fixture(const std::string &p_name) {
	const std::string path = video_dir().path(p_name);
	// Only the name is looked up, so a copy written earlier by one of the functions below can
	// serve as p_from too. This also means a copy should not take the name of a recipe.
	if (video_dir().exists(p_name)) {
		return path;
	}
	auto it = video_recipes().find(p_name);
	if (it == video_recipes().end()) {
		ADD_FAILURE() << "no recipe for " << p_name;
		return path;
	}
	// mkvmerge reads these two files, so they must exist before its command runs. Each call
	// returns at once when its file is already there.
	if (p_name == "multi.webm") {
		video_fixture("vp8_vorbis.webm");
		video_fixture("vp9_opus.webm");
	}
	// With a folder /tmp/x, "-o OUT DIR/vp9_opus.webm" becomes "-o /tmp/x/multi.webm
	// /tmp/x/vp9_opus.webm".
	const std::string cmd = video_replace(video_replace(it->second, "OUT", path), "DIR", video_dir().path());
	// The command goes through the shell, which the recipe with "> OUT" depends on. A failure is
	// recorded without ending the test, and the caller still gets the path.
	if (std::system(cmd.c_str()) != 0) {
		ADD_FAILURE() << "could not make " << p_name << ": " << cmd;
	}
	return path;
}

std::string video_fixture_cut(const std::string &p_from, const std::string &p_name, long p_keep) {
	std::vector<uint8_t> bytes = video_read_file(video_fixture(p_from));
	// A p_keep beyond the end leaves the copy whole. It must not be negative, as it becomes an
	// unsigned size.
	if ((long)bytes.size() > p_keep) {
		bytes.resize(p_keep);
	}
	video_dir().write(p_name, std::string(bytes.begin(), bytes.end()));
	return video_dir().path(p_name);
}

std::string video_fixture_damaged(const std::string &p_from, const std::string &p_name, long p_at, long p_length, unsigned char p_fill) {
	std::vector<uint8_t> bytes = video_read_file(video_fixture(p_from));
	// The range is clipped at the end of the file: 10 bytes from 100 in a file of 105 change bytes
	// 100 to 104. Checksums are left as they were, so an Ogg page hit here no longer matches its
	// own, unlike the pages changed by the functions further down.
	for (long i = p_at; i < p_at + p_length && i < (long)bytes.size(); i++) {
		bytes[i] = p_fill;
	}
	video_dir().write(p_name, std::string(bytes.begin(), bytes.end()));
	return video_dir().path(p_name);
}

namespace {

// A copy of a Theora fixture with its identification header (the first
// page's body: 0x80, "theora", three version bytes, then the fields) changed
// by p_patch, the page's checksum made again so that only those fields are
// unusual.
template <typename F>
std::string video_fixture_theora_identification(const std::string &p_from, const std::string &p_name, F p_patch) {
	std::vector<uint8_t> bytes = video_read_file(video_fixture(p_from));
	// Page header: 27 bytes, then one lacing value per segment.
	const size_t header_len = bytes.size() > 27 ? 27 + bytes[26] : 0;
	size_t body_len = 0;
	for (size_t i = 27; i < header_len && i < bytes.size(); i++) {
		body_len += bytes[i];
	}
	// The length tests come first so that the comparisons stay inside the buffer. The minimum of
	// 42 bytes, the size of a Theora identification header, also keeps every index the patches use
	// (10 to 21) within the body.
	if (header_len == 0 || header_len + body_len > bytes.size() || body_len < 42 || memcmp(&bytes[0], "OggS", 4) != 0 || memcmp(&bytes[header_len], "\x80theora", 7) != 0) {
		ADD_FAILURE() << p_from << " does not start with a Theora identification page";
		return video_dir().path(p_name);
	}
	// Points into bytes, so p_patch edits the file's copy in place. The page below borrows the
	// same memory, which holds because nothing resizes the vector before the write.
	uint8_t *body = &bytes[header_len];
	p_patch(body);
	ogg_page page;
	page.header = &bytes[0];
	page.header_len = long(header_len);
	page.body = body;
	page.body_len = long(body_len);
	ogg_page_checksum_set(&page);
	video_dir().write(p_name, std::string(bytes.begin(), bytes.end()));
	return video_dir().path(p_name);
}

} // namespace

std::string video_fixture_theora_frame(const std::string &p_from, const std::string &p_name, int p_mb_wide, int p_mb_tall) {
	// The frame's width and height in macroblocks, 16 bits each, most
	// significant first.
	return video_fixture_theora_identification(p_from, p_name, [&](uint8_t *p_body) {
		// 300 macroblocks are stored as 1 and 44 (256 + 44). Bits above the lowest 16 are dropped.
		// The picture size that follows is not touched, so the frame can be made smaller than its
		// picture.
		p_body[10] = uint8_t(p_mb_wide >> 8);
		p_body[11] = uint8_t(p_mb_wide);
		p_body[12] = uint8_t(p_mb_tall >> 8);
		p_body[13] = uint8_t(p_mb_tall);
	});
}

std::string video_fixture_theora_offset(const std::string &p_from, const std::string &p_name, int p_x, int p_y) {
	// After the frame size: the picture's width and height (24 bits each),
	// then its x offset and its offset from the frame's bottom, a byte each.
	return video_fixture_theora_identification(p_from, p_name, [&](uint8_t *p_body) {
		// Both heights come from the file itself. For a picture 46 high in a frame of 3
		// macroblocks (48), p_y 0 is stored as 48 - 46 - 0 = 2 and p_y 2 as 0. The result is kept
		// as one byte, so a p_y outside that range wraps.
		const int frame_height = ((p_body[12] << 8) | p_body[13]) * 16;
		const int picture_height = (p_body[17] << 16) | (p_body[18] << 8) | p_body[19];
		p_body[20] = uint8_t(p_x);
		p_body[21] = uint8_t(frame_height - picture_height - p_y);
	});
}

namespace {

// Calls p_page(start, header length, body length) on each whole page of an
// Ogg file, from the first, until it answers true; false when none did.
// Pages: "OggS", a 27-byte header with the segment count last, one lacing
// value per segment, then the body.
template <class F>
bool video_ogg_pages(const std::vector<uint8_t> &p_bytes, F p_page) {
	size_t page = 0;
	while (page + 27 <= p_bytes.size() && memcmp(&p_bytes[page], "OggS", 4) == 0) {
		const size_t header_len = 27 + p_bytes[page + 26];
		size_t body_len = 0;
		for (size_t i = page + 27; i < page + header_len && i < p_bytes.size(); i++) {
			// Lacing values add up to the body's length: a packet of 300 bytes is stored as 255
			// and 45.
			body_len += p_bytes[i];
		}
		if (page + header_len + body_len > p_bytes.size()) {
			return false;
		}
		// The callback may resize p_bytes only if it then answers true. After false the walk steps
		// on by the lengths measured before the call.
		if (p_page(page, header_len, body_len)) {
			return true;
		}
		page += header_len + body_len;
	}
	return false;
}

// Sets the page's checksum and writes the file as p_name.
std::string video_ogg_written(std::vector<uint8_t> &p_bytes, size_t p_page, size_t p_header_len, size_t p_body_len, const std::string &p_name) {
	ogg_page og;
	// The pointers are taken here, after the caller's edits, since erasing moves the bytes behind
	// the cut. The returned path is never empty on success, which the callers use to tell that a
	// page was written.
	og.header = &p_bytes[p_page];
	og.header_len = long(p_header_len);
	og.body = &p_bytes[p_page + p_header_len];
	og.body_len = long(p_body_len);
	ogg_page_checksum_set(&og);
	video_dir().write(p_name, std::string(p_bytes.begin(), p_bytes.end()));
	return video_dir().path(p_name);
}

} // namespace

std::string video_fixture_ogg_patched(const std::string &p_from, const std::string &p_name, const std::string &p_find, const std::string &p_with) {
	std::vector<uint8_t> bytes = video_read_file(video_fixture(p_from));
	const std::string text(bytes.begin(), bytes.end());
	const size_t at = text.find(p_find);
	std::string written;
	// Lengths must agree because the lacing values and the positions of later pages stay as they
	// are. A mismatch leaves written empty and ends in the failure below.
	if (at != std::string::npos && p_with.size() == p_find.size()) {
		video_ogg_pages(bytes, [&](size_t p_page, size_t p_header_len, size_t p_body_len) {
			// Pages are visited in order, so the first one ending at or after the match's end
			// holds it. With pages ending at 100 and 300, a match at 150 to 154 passes over the
			// first and takes the second. p_find has to lie within one page, as only one checksum
			// is made again.
			if (at + p_find.size() > p_page + p_header_len + p_body_len) {
				return false;
			}
			memcpy(&bytes[at], p_with.data(), p_with.size());
			written = video_ogg_written(bytes, p_page, p_header_len, p_body_len, p_name);
			return true;
		});
	}
	if (written.empty()) {
		ADD_FAILURE() << p_from << " holds no page with the bytes to replace";
		return video_dir().path(p_name);
	}
	return written;
}

std::string video_fixture_ogg_first_page_emptied(const std::string &p_from, const std::string &p_name, int p_nth) {
	std::vector<uint8_t> bytes = video_read_file(video_fixture(p_from));
	int nth = 0;
	std::string written;
	video_ogg_pages(bytes, [&](size_t p_page, size_t p_header_len, size_t p_body_len) {
		// Header type 2: the first page of its stream.
		if (!(bytes[p_page + 5] & 2) || nth++ != p_nth) {
			return false;
		}
		// Removes the lacing values together with the body and leaves the 27 fixed bytes. The
		// segment count must then be 0, or a reader would take the next page's bytes for lacing
		// values.
		bytes.erase(bytes.begin() + long(p_page + 27), bytes.begin() + long(p_page + p_header_len + p_body_len));
		bytes[p_page + 26] = 0;
		written = video_ogg_written(bytes, p_page, 27, 0, p_name);
		return true;
	});
	if (written.empty()) {
		ADD_FAILURE() << p_from << " has no first page " << p_nth;
		return video_dir().path(p_name);
	}
	return written;
}

std::vector<uint8_t> video_planes(const std::string &p_file, const std::string &p_pix_fmt, const std::string &p_decoder) {
	const std::string out = p_file + "." + p_pix_fmt + ".yuv";
	const std::string dec = p_decoder.empty() ? "" : "-c:v " + p_decoder + " ";
	// A decoder named before -i applies to the input. Raw video has no header or frame marks, so
	// the reader must know the picture size to find a frame.
	const std::string cmd = std::string(FFMPEG) + dec + "-i " + p_file + " -f rawvideo -pix_fmt " + p_pix_fmt + " " + out;
	EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
	return video_read_file(out);
}

std::vector<float> video_samples(const std::string &p_file, int p_channels, int p_track, const std::string &p_decoder) {
	const std::string out = p_file + "." + std::to_string(p_track) + ".f32";
	const std::string dec = p_decoder.empty() ? "" : "-c:a " + p_decoder + " ";
	// The track is counted among audio streams only, from 0. With -ac, ffmpeg mixes to p_channels
	// when the track has another count.
	const std::string cmd = std::string(FFMPEG) + dec + "-i " + p_file + " -map 0:a:" + std::to_string(p_track) + " -f f32le -ac " + std::to_string(p_channels) + " " + out;
	EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
	const std::vector<uint8_t> bytes = video_read_file(out);
	// Division drops an incomplete last sample. The copy takes the bytes as they are, which suits
	// a little-endian machine, matching f32le.
	std::vector<float> samples(bytes.size() / 4);
	memcpy(samples.data(), bytes.data(), samples.size() * 4);
	return samples;
}

std::vector<uint8_t> video_expected_rgba(const std::vector<uint8_t> &p_planes, int p_width, int p_height, int p_shift_x, int p_shift_y, int p_index) {
	// Chroma sizes round up so that an odd last column or row keeps a sample: at shift 1, 62 gives
	// 31 and 63 gives 32. A 62 x 46 frame in 4:2:0 takes 2852 + 2 * 31 * 23 = 4278 bytes.
	const int cw = (p_width + (1 << p_shift_x) - 1) >> p_shift_x;
	const int ch = (p_height + (1 << p_shift_y) - 1) >> p_shift_y;
	const size_t frame = (size_t)p_width * p_height + 2 * (size_t)cw * ch;
	std::vector<uint8_t> rgba((size_t)p_width * p_height * 4);
	// A missing frame still returns a buffer of full size, all zero, so a caller may index it
	// after the failure.
	if (frame * (p_index + 1) > p_planes.size()) {
		ADD_FAILURE() << "ffmpeg decoded no frame " << p_index;
		return rgba;
	}
	const uint8_t *y = p_planes.data() + frame * p_index;
	const uint8_t *u = y + (size_t)p_width * p_height;
	const uint8_t *v = u + (size_t)cw * ch;
	for (int row = 0; row < p_height; row++) {
		for (int col = 0; col < p_width; col++) {
			// Pixels share the chroma sample of their block with no interpolation. At shifts 1 and
			// 1 with cw 32, row 5 and column 7 use 2 * 32 + 3 = 67.
			const int ci = (row >> p_shift_y) * cw + (col >> p_shift_x);
			yuv_model_pixel(y[row * p_width + col], u[ci], v[ci], &rgba[((size_t)row * p_width + col) * 4]);
		}
	}
	return rgba;
}

int VideoAudioSink::mix(void *p_udata, const float *p_data, int p_frames) {
	VideoAudioSink *sink = (VideoAudioSink *)p_udata;
	sink->calls++;
	// With accept 100, an offer of 512 stereo frames stores 200 floats and returns 100, which
	// shows how a playback treats a partial acceptance. channels must match the playback, as it
	// sets how many floats are read per frame.
	const int n = p_frames < sink->accept ? p_frames : sink->accept;
	sink->samples.insert(sink->samples.end(), p_data, p_data + (size_t)n * sink->channels);
	return n;
}

void VideoFixture::SetUp() {
	// An existing singleton is used and left alone by TearDown, which deletes settings only when
	// it was made here. The value set below stays in such a singleton after the test.
	if (!ProjectSettings::get_singleton()) {
		settings = memnew(ProjectSettings);
	}
	ProjectSettings::get_singleton()->set_setting("audio/video_delay_compensation_ms", 0);
	// Set before the server is made and initialised, so that it comes up on the recording driver.
	Rasterizer::set_create_func(RasterizerRecording::create_current);
	server = memnew(RedoruRezizeRaster);
	server->init();
}

void VideoFixture::TearDown() {
	// Runs in the reverse order of SetUp: the server finishes and goes while the project settings
	// still exist.
	server->finish();
	memdelete(server);
	if (settings) {
		memdelete(settings);
	}
}

std::vector<uint8_t> VideoFixture::texture_pixels(const Ref<VideoStreamPlayback> &p_playback) {
	const Ref<Image> img = p_playback->get_texture()->get_data();
	if (img.is_null()) {
		return std::vector<uint8_t>();
	}
	const PoolVector<uint8_t> data = img->get_data();
	// The read access must outlive the copy made in the next statement, as the pointers belong to
	// it.
	PoolVector<uint8_t>::Read r = data.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + data.size());
}

void VideoFixture::advance_to(const Ref<VideoStreamPlayback> &p_playback, double &r_clock, double p_clock) {
	const float delta = (float)(p_clock - r_clock);
	p_playback->update(delta);
	// Adds the float that was passed to update, not the exact difference, so rounding does not
	// build up. Going to 0.1 may leave r_clock slightly above it, and the next step to 0.2 is then
	// that much shorter.
	r_clock += delta;
}
