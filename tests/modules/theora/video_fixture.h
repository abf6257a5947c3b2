#ifndef QV_TEST_VIDEO_FIXTURE_H
#define QV_TEST_VIDEO_FIXTURE_H

// Video files made by Debian's ffmpeg and mkvtoolnix the first time a test
// asks for them (kept in one folder for the test process), the planes and
// samples ffmpeg decodes from them, a rendering server over the recording
// driver for the playbacks' textures, and a mix callback that records what
// a playback hands over.

#include "core/config/project_settings.h"
#include "scene/resources/video_stream.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

// The absolute path of a fixture by name (see video_fixture.cpp for the
// list); fails the test when the tools could not make it.
std::string video_fixture(const std::string &p_name);
// A copy of a fixture's first p_keep bytes, or with p_length bytes from
// p_at overwritten by p_fill; named p_name in the fixture folder.
std::string video_fixture_cut(const std::string &p_from, const std::string &p_name, long p_keep);
std::string video_fixture_damaged(const std::string &p_from, const std::string &p_name, long p_at, long p_length, unsigned char p_fill);
// A copy of a Theora fixture whose identification header (the first page)
// gives a coded frame of p_mb_wide x p_mb_tall macroblocks of 16 pixels,
// the page's checksum made again so that only the size is unusual.
std::string video_fixture_theora_frame(const std::string &p_from, const std::string &p_name, int p_mb_wide, int p_mb_tall);
// The same with the picture's offset inside the coded frame set to p_x, p_y
// (from the top left; the file counts y from the bottom).
std::string video_fixture_theora_offset(const std::string &p_from, const std::string &p_name, int p_x, int p_y);
// A copy of an Ogg fixture with the first p_find replaced by p_with (of the
// same length), the checksum of the page holding it made again so that the
// packet alone is damaged.
std::string video_fixture_ogg_patched(const std::string &p_from, const std::string &p_name, const std::string &p_find, const std::string &p_with);
// A copy of an Ogg fixture whose p_nth first page of a stream (counted from
// 0) keeps its header but holds no packet: no segments and no body, the
// checksum made again.
std::string video_fixture_ogg_first_page_emptied(const std::string &p_from, const std::string &p_name, int p_nth);

// Every frame ffmpeg decodes from p_file as planes of p_pix_fmt (yuv420p,
// yuv422p or yuv444p), concatenated.
std::vector<uint8_t> video_planes(const std::string &p_file, const std::string &p_pix_fmt, const std::string &p_decoder = "");
// Interleaved float samples ffmpeg decodes from the file's audio track p_track.
std::vector<float> video_samples(const std::string &p_file, int p_channels, int p_track = 0, const std::string &p_decoder = "");

// The RGBA the converters' rule gives for frame p_index of planes of a
// p_width x p_height picture.
std::vector<uint8_t> video_expected_rgba(const std::vector<uint8_t> &p_planes, int p_width, int p_height, int p_shift_x, int p_shift_y, int p_index);

// Records the samples handed over; accepts at most accept frames per call.
struct VideoAudioSink {
	std::vector<float> samples;
	int channels = 2;
	int accept = INT_MAX;
	int calls = 0;

	static int mix(void *p_udata, const float *p_data, int p_frames);
};

class VideoFixture : public testing::Test {
protected:
	ProjectSettings *settings = nullptr; // owned when made here
	RedoruRezize *server = nullptr;

	void SetUp() override;
	void TearDown() override;

	// The texture's current pixels (empty when none were given).
	std::vector<uint8_t> texture_pixels(const Ref<VideoStreamPlayback> &p_playback);
	// Drives update so that the playback's clock reaches p_clock.
	void advance_to(const Ref<VideoStreamPlayback> &p_playback, double &r_clock, double p_clock);
};

#endif // QV_TEST_VIDEO_FIXTURE_H
