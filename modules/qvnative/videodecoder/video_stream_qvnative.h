#ifndef QV_NATIVE_VIDEO_STREAM_QVNATIVE_H
#define QV_NATIVE_VIDEO_STREAM_QVNATIVE_H

// VideoStreamQVNative: a video file played by a decoder a native library
// registered for its extension; each playback gets its own decoder data and
// its own open file. Its loader accepts every registered extension and
// only checks that the file opens.

#include "core/io/resource_loader.h"
#include "scene/resources/video_stream.h"

class VideoStreamQVNative : public VideoStream {
	QVCLASS(VideoStreamQVNative, VideoStream);

	String file; // as set; the loader passes the resolved path
	int audio_track = 0; // handed to each new playback

protected:
	static void _bind_methods();

public:
	void set_file(const String &p_file) { file = p_file; }
	String get_file() const { return file; }
	void set_audio_track(int p_track) override { audio_track = p_track; }
	Ref<VideoStreamPlayback> instance_playback() override;
};

class ResourceFormatLoaderVideoStreamQVNative : public ResourceFormatLoader {
public:
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // QV_NATIVE_VIDEO_STREAM_QVNATIVE_H
