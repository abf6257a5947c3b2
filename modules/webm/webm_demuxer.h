#ifndef QV_WEBM_DEMUXER_H
#define QV_WEBM_DEMUXER_H

// The WebM container layer under the WebM playback: MkvReader hands the
// file to libwebm's parser through FileAccess; WebmTrackReader picks one
// video and one audio track and hands out their compressed frames in file
// order as WebmPacket records.
//
// The construction walks the document's headers and the index of its
// clusters (each cluster's id and size, its body skipped): a file whose
// headers or index do not parse does not open, and one cut inside its
// clusters opens and plays up to the cut. Reading then starts again at the
// top with a fresh parser, which runs incrementally: each read_packets()
// feeds it until the next frame of a wanted track has been read, and pauses
// there (a callback that answers "would block" is called again when parsing
// resumes). Frames of other tracks are skipped without being read. Damage
// met while reading ends the stream there, with a report naming the file.

#include <cstdint>
#include <string>
#include <vector>

#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/webm_parser.h>

#include "core/string/ustring.h"

class FileAccess;

class MkvReader : public webm::Reader {
	FileAccess *file_access = nullptr; // owned; null when it did not open
	String path; // for reports
	uint64_t position = 0; // the parser's position; the file is sought to it when they differ
	uint64_t file_length = 0; // see length()

public:
	webm::Status Read(std::size_t p_num_to_read, std::uint8_t *p_buffer, std::uint64_t *p_num_actually_read) override;
	webm::Status Skip(std::uint64_t p_num_to_skip, std::uint64_t *p_num_actually_skipped) override;
	std::uint64_t Position() const override { return position; }
	bool is_open() const { return file_access != nullptr; }
	// The file's length in bytes, read at the open (0 when it did not open
	// or the length is not known).
	uint64_t length() const { return file_length; }
	const String &get_path() const { return path; }
	// Back to the first byte, for a parser that starts again at the top.
	void rewind() { position = 0; }

	explicit MkvReader(const String &p_file);
	~MkvReader() override;
};

// One compressed frame. A new packet is all zero.
struct WebmPacket {
	int64_t size = 0; // bytes of data; 0: empty
	int64_t capacity = 0; // allocated size of data
	uint8_t *data = nullptr; // realloc'd, freed with free()
	double time = 0; // seconds

	WebmPacket() {}
	WebmPacket(const WebmPacket &) = delete;
	WebmPacket &operator=(const WebmPacket &) = delete;
	~WebmPacket();
};

class WebmTrackReader {
public:
	enum VideoCodec {
		NO_VIDEO,
		VIDEO_VP8,
		VIDEO_VP9,
	};
	enum AudioCodec {
		NO_AUDIO,
		AUDIO_VORBIS,
		AUDIO_OPUS,
	};

	struct Track {
		uint64_t number = 0;
		std::string codec_id;
		std::vector<uint8_t> codec_private;
		uint64_t width = 0; // video
		uint64_t height = 0;
		uint64_t channels = 0; // audio
		double sampling_rate = 0;
	};

private:
	class Events;
	friend class Events;

	MkvReader *reader = nullptr; // owned
	webm::WebmParser parser;
	Events *events = nullptr; // owned

	std::vector<Track> video_tracks; // in file order
	std::vector<Track> audio_tracks;
	int video_track = -1; // index into video_tracks of the chosen one
	int audio_track = -1;
	VideoCodec video_codec = NO_VIDEO;
	AudioCodec audio_codec = NO_AUDIO;
	bool ebml_seen = false; // an EBML header was met (whatever document type it names)
	bool segment_seen = false;
	bool clusters_seen = false; // the open's walk got past the headers to the first cluster
	bool walking = false; // the construction's walk over the headers and the cluster index
	bool walked = false; // headers are known: the reading pass leaves them be
	uint64_t timecode_scale = 1000000; // nanoseconds per timecode unit
	double duration = -1; // in timecode units; -1 when the file declares none

	uint64_t cluster_timecode = 0;
	uint64_t block_track = 0; // track of the block being parsed
	int64_t block_timecode = 0; // relative to the cluster
	uint64_t want_video = 0; // track numbers read_packets wants; 0: none
	uint64_t want_audio = 0;
	WebmPacket *target_video = nullptr;
	WebmPacket *target_audio = nullptr;
	bool frame_taken = false; // read_packets got its frame; the next pauses the parser
	bool is_open = false;
	bool end_of_stream = false;
	bool cluster_has_blocks = false; // the cluster being parsed has met a block
	bool stalled = false; // a cluster without blocks was met: nothing more is read
	uint64_t refused_frame_bytes = 0; // a packet buffer the allocator refused for a frame this long

	void _choose_tracks(int p_video_index, int p_audio_index);
	webm::Status _read_frame(webm::Reader *p_reader, uint64_t *p_bytes_remaining);

public:
	bool get_is_open() const { return is_open; }
	// Fills the packet of the frame's track (the other gets size 0); false
	// at the end of the stream, on a read error, on damaged or cut data in
	// the clusters, when the packet's buffer cannot grow (the packet is left
	// empty), and from a cluster without blocks on. Each of these ends the
	// stream there.
	bool read_packets(WebmPacket *p_video, WebmPacket *p_audio);
	bool is_end_of_stream() const { return end_of_stream; }

	VideoCodec get_video_codec() const { return video_codec; }
	AudioCodec get_audio_codec() const { return audio_codec; }
	const Track *get_video_track() const { return video_track >= 0 ? &video_tracks[video_track] : nullptr; }
	const Track *get_audio_track() const { return audio_track >= 0 ? &audio_tracks[audio_track] : nullptr; }
	int get_width() const;
	int get_height() const;
	int get_channels() const;
	double get_sample_rate() const;
	double get_length() const; // seconds; -1e-9 without a declared duration

	// Takes the reader. Video index 0 and the stream's audio track.
	WebmTrackReader(MkvReader *p_reader, int p_video_index, int p_audio_index);
	WebmTrackReader(const WebmTrackReader &) = delete;
	WebmTrackReader &operator=(const WebmTrackReader &) = delete;
	~WebmTrackReader();
};

#endif // QV_WEBM_DEMUXER_H
