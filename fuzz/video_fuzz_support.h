#ifndef QV_VIDEO_FUZZ_SUPPORT_H
#define QV_VIDEO_FUZZ_SUPPORT_H

// What the video fuzz targets share: the core, made once; the settings the
// playbacks read and a rendering server for their textures, made for the
// first input and kept for the run (the playbacks free their textures;
// making the server and the settings cost more than most inputs); and a run
// of a playback over the input written to a file: played for up to ten
// seconds of updates with a mix callback that takes everything.

#include "core/config/project_settings.h"
#include "core/register_core_types.h"
#include "fuzz/fuzz_at_exit.h"
#include "fuzz/fuzz_temp_file.h"
#include "scene/resources/video_stream.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

namespace video_fuzz {

const size_t MAX_INPUT = 256 * 1024;

inline void initialize() {
	static TestOS os;
	os.initialize_core();
	register_core_types();
}

// The settings and the server.
struct Servers {
	ProjectSettings *settings = nullptr;
	RedoruRezize *server = nullptr;

	Servers() {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		ProjectSettings::get_singleton()->set_setting("audio/video_delay_compensation_ms", 0);
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
		server->init();
	}
	~Servers() {
		server->finish();
		memdelete(server);
		if (settings) {
			memdelete(settings);
		}
	}
};

inline int take_all(void *p_udata, const float *p_data, int p_frames) {
	return p_frames;
}

inline void play(const Ref<VideoStream> &p_stream) {
	Ref<VideoStreamPlayback> pb = p_stream->instance_playback();
	if (pb.is_null()) {
		return;
	}
	pb->get_channels();
	pb->get_mix_rate();
	pb->get_length();
	pb->set_mix_callback(take_all, nullptr);
	pb->play();
	for (int i = 0; i < 250 && pb->is_playing(); i++) {
		pb->update(0.04f);
	}
	pb->stop();
}

} // namespace video_fuzz

#endif // QV_VIDEO_FUZZ_SUPPORT_H
