#include "modules/webm/webm_demuxer.h"

#include <cstdlib>
#include <cstring>

#include "core/base/error_macros.h"
#include "core/io/file_access.h"

namespace {

// A frame above this is taken for damaged sizes rather than allocated.
const uint64_t WEBM_MAX_FRAME_BYTES = 64 * 1024 * 1024;

bool webm_status_ok(const webm::Status &p_status) {
	return p_status.code == webm::Status::kOkCompleted;
}

bool webm_status_goes_on(const webm::Status &p_status) {
	return p_status.code == webm::Status::kOkCompleted || p_status.code == webm::Status::kOkPartial;
}

} // namespace

MkvReader::MkvReader(const String &p_file) :
		path(p_file) {
	FileAccess *file = FileAccess::open(p_file, FileAccess::READ);
	ERR_FAIL_COND(!file);
	file_access = file;
	file_length = file->get_len();
}

MkvReader::~MkvReader() {
	if (file_access) {
		memdelete(file_access);
	}
}

webm::Status MkvReader::Read(std::size_t p_num_to_read, std::uint8_t *p_buffer, std::uint64_t *p_num_actually_read) {
	*p_num_actually_read = 0;
	if (!file_access) {
		return webm::Status(webm::Status::kEndOfFile);
	}
	if (p_num_to_read == 0) {
		return webm::Status(webm::Status::kOkCompleted);
	}
	if (file_access->get_position() != position) {
		file_access->seek(position);
	}
	const int want = p_num_to_read > 0x40000000 ? 0x40000000 : (int)p_num_to_read;
	const int got = file_access->get_buffer(p_buffer, want);
	if (got <= 0) {
		return webm::Status(webm::Status::kEndOfFile);
	}
	position += got;
	*p_num_actually_read = got;
	return webm::Status((std::size_t)got == p_num_to_read ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
}

webm::Status MkvReader::Skip(std::uint64_t p_num_to_skip, std::uint64_t *p_num_actually_skipped) {
	*p_num_actually_skipped = 0;
	if (!file_access) {
		return webm::Status(webm::Status::kEndOfFile);
	}
	if (p_num_to_skip == 0) {
		return webm::Status(webm::Status::kOkCompleted);
	}
	// The length from the open, and no seek until the next read: frames of
	// other tracks (and at the open every cluster body) are skipped, and
	// asking the file each time (get_len seeks to the end and back) threw
	// its read buffer away at every frame. Skipping stops at the end of the
	// file, so a cut file ends there.
	const uint64_t len = file_length != 0 ? file_length : file_access->get_len();
	const uint64_t left = len > position ? len - position : 0;
	if (left == 0) {
		return webm::Status(webm::Status::kEndOfFile);
	}
	const uint64_t n = p_num_to_skip < left ? p_num_to_skip : left;
	position += n;
	*p_num_actually_skipped = n;
	return webm::Status(n == p_num_to_skip ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
}

WebmPacket::~WebmPacket() {
	free(data);
}

class WebmTrackReader::Events : public webm::Callback {
	WebmTrackReader *owner;

public:
	explicit Events(WebmTrackReader *p_owner) :
			owner(p_owner) {}

	// The parser holds a text or binary element whole, sized as the file
	// declares it: a size past the whole file would have it ask for as
	// much as the size says and end the process when that is refused. The
	// segment, its clusters and their blocks are read as they stream (a
	// frame through the frame reader, which checks what is there).
	webm::Status OnElementBegin(const webm::ElementMetadata &p_metadata, webm::Action *r_action) override {
		const webm::Id id = p_metadata.id;
		const bool streamed = id == webm::Id::kSegment || id == webm::Id::kCluster || id == webm::Id::kBlockGroup || id == webm::Id::kBlock || id == webm::Id::kSimpleBlock;
		if (id == webm::Id::kEbml) {
			owner->ebml_seen = true; // reported from here on when it fails
		}
		const uint64_t file_length = owner->reader->length(); // 0: not known, nothing to compare with
		if (!streamed && file_length != 0 && p_metadata.size != webm::kUnknownElementSize && p_metadata.size > file_length) {
			return webm::Status(webm::Status::kInvalidElementSize);
		}
		*r_action = webm::Action::kRead;
		if (id == webm::Id::kCluster && owner->walking) {
			// The open takes each cluster's place and size, its index entry;
			// what is inside is read when it is played. A cluster of unknown
			// size ends only where the next top-level element begins, so its
			// blocks are walked (their frames skipped) to find it.
			owner->clusters_seen = true;
			if (p_metadata.size != webm::kUnknownElementSize) {
				*r_action = webm::Action::kSkip;
			}
		}
		return webm::Status(webm::Status::kOkCompleted);
	}

	webm::Status OnSegmentBegin(const webm::ElementMetadata &p_metadata, webm::Action *r_action) override {
		owner->segment_seen = true;
		*r_action = webm::Action::kRead;
		return webm::Status(webm::Status::kOkCompleted);
	}

	// Headers are taken from the walk; the reading pass meets them again.
	webm::Status OnInfo(const webm::ElementMetadata &p_metadata, const webm::Info &p_info) override {
		if (owner->walked) {
			return webm::Status(webm::Status::kOkCompleted);
		}
		if (p_info.timecode_scale.value() > 0) {
			owner->timecode_scale = p_info.timecode_scale.value();
		}
		owner->duration = p_info.duration.is_present() ? p_info.duration.value() : -1;
		return webm::Status(webm::Status::kOkCompleted);
	}

	webm::Status OnTrackEntry(const webm::ElementMetadata &p_metadata, const webm::TrackEntry &p_entry) override {
		// A track without a codec id takes no part in the choice.
		if (owner->walked || !p_entry.codec_id.is_present()) {
			return webm::Status(webm::Status::kOkCompleted);
		}
		Track t;
		t.number = p_entry.track_number.value();
		t.codec_id = p_entry.codec_id.value();
		t.codec_private = p_entry.codec_private.value();
		if (p_entry.track_type.value() == webm::TrackType::kVideo) {
			t.width = p_entry.video.value().pixel_width.value();
			t.height = p_entry.video.value().pixel_height.value();
			owner->video_tracks.push_back(t);
		} else if (p_entry.track_type.value() == webm::TrackType::kAudio) {
			t.channels = p_entry.audio.value().channels.value();
			t.sampling_rate = p_entry.audio.value().sampling_frequency.value();
			owner->audio_tracks.push_back(t);
		}
		return webm::Status(webm::Status::kOkCompleted);
	}

	webm::Status OnClusterBegin(const webm::ElementMetadata &p_metadata, const webm::Cluster &p_cluster, webm::Action *r_action) override {
		owner->cluster_timecode = p_cluster.timecode.value();
		owner->cluster_has_blocks = false;
		*r_action = webm::Action::kRead;
		return webm::Status(webm::Status::kOkCompleted);
	}

	webm::Status OnClusterEnd(const webm::ElementMetadata &p_metadata, const webm::Cluster &p_cluster) override {
		if (!owner->cluster_has_blocks && !owner->walking) {
			// Reading stops for good at a cluster without blocks, and the
			// stream ends there: the parser is never resumed past it. Left
			// short of the end, a playback would wait for a frame that
			// never comes and play on forever with nothing to show.
			owner->stalled = true;
			owner->end_of_stream = true;
			return webm::Status(webm::Status::kWouldBlock);
		}
		return webm::Status(webm::Status::kOkCompleted);
	}

	webm::Status OnBlockGroupBegin(const webm::ElementMetadata &p_metadata, webm::Action *r_action) override {
		owner->cluster_has_blocks = true;
		*r_action = webm::Action::kRead;
		return webm::Status(webm::Status::kOkCompleted);
	}

	webm::Status OnSimpleBlockBegin(const webm::ElementMetadata &p_metadata, const webm::SimpleBlock &p_block, webm::Action *r_action) override {
		owner->cluster_has_blocks = true;
		owner->block_track = p_block.track_number;
		owner->block_timecode = p_block.timecode;
		*r_action = webm::Action::kRead;
		return webm::Status(webm::Status::kOkCompleted);
	}

	webm::Status OnBlockBegin(const webm::ElementMetadata &p_metadata, const webm::Block &p_block, webm::Action *r_action) override {
		owner->block_track = p_block.track_number;
		owner->block_timecode = p_block.timecode;
		*r_action = webm::Action::kRead;
		return webm::Status(webm::Status::kOkCompleted);
	}

	webm::Status OnFrame(const webm::FrameMetadata &p_metadata, webm::Reader *p_reader, std::uint64_t *p_bytes_remaining) override {
			return owner->_read_frame(p_reader, p_bytes_remaining);
	}
};

webm::Status WebmTrackReader::_read_frame(webm::Reader *p_reader, uint64_t *p_bytes_remaining) {
	const bool wanted = !walking && block_track != 0 && (block_track == want_video || block_track == want_audio);
	if (!wanted) {
		while (*p_bytes_remaining > 0) {
			uint64_t skipped = 0;
			const webm::Status s = p_reader->Skip(*p_bytes_remaining, &skipped);
			*p_bytes_remaining -= skipped;
			if (!webm_status_goes_on(s)) {
				return s;
			}
		}
		return webm::Status(webm::Status::kOkCompleted);
	}
	if (frame_taken) {
		// Resumed here by the next read_packets.
		return webm::Status(webm::Status::kWouldBlock);
	}
	WebmPacket *target = block_track == want_video ? target_video : target_audio;
	const uint64_t size = *p_bytes_remaining;
	if (size > WEBM_MAX_FRAME_BYTES) {
		return webm::Status(webm::Status::kInvalidElementSize);
	}
	if ((int64_t)size > target->capacity) {
		uint8_t *grown = (uint8_t *)realloc(target->data, size);
		if (!grown) {
			// The packet keeps its buffer, capacity and size 0.
			refused_frame_bytes = size;
			return webm::Status(webm::Status::kNotEnoughMemory);
		}
		target->data = grown;
		target->capacity = size;
	}
	uint64_t done = 0;
	while (done < size) {
		uint64_t got = 0;
		const webm::Status s = p_reader->Read(size - done, target->data + done, &got);
		done += got;
		*p_bytes_remaining -= got;
		if (!webm_status_goes_on(s)) {
			return s;
		}
	}
	target->size = size;
	target->time = ((double)((int64_t)cluster_timecode + block_timecode) * (double)timecode_scale) / 1e9;
	frame_taken = true;
	return webm::Status(webm::Status::kOkCompleted);
}

WebmTrackReader::WebmTrackReader(MkvReader *p_reader, int p_video_index, int p_audio_index) :
		reader(p_reader) {
	events = new Events(this);
	if (!reader->is_open()) {
		return;
	}
	// The headers and the index of the clusters (their bodies skipped).
	// A file cut inside its clusters opens: it plays up to the cut, where
	// reading meets the end of the data.
	walking = true;
	const webm::Status s = parser.Feed(events, reader);
	walking = false;
	// Past the first cluster only damage (a parse error) fails the open; the
	// data running out there is a cut inside the clusters.
	const bool cut_in_clusters = clusters_seen && !s.is_parsing_error();
	if (!webm_status_ok(s) && !cut_in_clusters) {
		// Bytes that are no EBML document at all (another format under
		// this name) are refused without a word, as before any parse.
		if (ebml_seen) {
			ERR_PRINT(String("WebM file \"") + reader->get_path() + "\" is damaged or cut short near byte " + itos((int64_t)reader->Position()) + "; it is not played.");
		}
		return;
	}
	// Bytes of another format under this name parse as unknown elements:
	// without an EBML header and a segment there is nothing to play.
	if (!ebml_seen || !segment_seen) {
		return;
	}
	_choose_tracks(p_video_index, p_audio_index);
	is_open = video_track >= 0 || audio_track >= 0;
	// Reading starts again at the top, the headers already known.
	walked = true;
	webm::WebmParser fresh;
	parser.Swap(&fresh);
	reader->rewind();
	cluster_has_blocks = false;
}

WebmTrackReader::~WebmTrackReader() {
	delete events;
	delete reader;
}

// Each type is walked in file order; a supported track replaces the choice
// while the track at the index has not been examined with one chosen. So the
// track at the index wins when supported, else the last supported one before
// it, else the last supported one of the file.
void WebmTrackReader::_choose_tracks(int p_video_index, int p_audio_index) {
	int v = -1;
	for (int i = 0; i < (int)video_tracks.size(); i++) {
		if (video_track < 0 || v != p_video_index) {
			const std::string &id = video_tracks[i].codec_id;
			const VideoCodec codec = id == "V_VP8" ? VIDEO_VP8 : (id == "V_VP9" ? VIDEO_VP9 : NO_VIDEO);
			if (codec != NO_VIDEO) {
				video_codec = codec;
				video_track = i;
			}
			v++;
		}
	}
	int a = -1;
	for (int i = 0; i < (int)audio_tracks.size(); i++) {
		if (audio_track < 0 || a != p_audio_index) {
			const std::string &id = audio_tracks[i].codec_id;
			const AudioCodec codec = id == "A_VORBIS" ? AUDIO_VORBIS : (id == "A_OPUS" ? AUDIO_OPUS : NO_AUDIO);
			if (codec != NO_AUDIO) {
				audio_codec = codec;
				audio_track = i;
			}
			a++;
		}
	}
}

bool WebmTrackReader::read_packets(WebmPacket *p_video, WebmPacket *p_audio) {
	want_video = (p_video && video_track >= 0) ? video_tracks[video_track].number : 0;
	want_audio = (p_audio && audio_track >= 0) ? audio_tracks[audio_track].number : 0;
	if (p_video) {
		p_video->size = 0;
	}
	if (p_audio) {
		p_audio->size = 0;
	}
	if ((!p_video && !p_audio) || (want_video == 0 && want_audio == 0) || end_of_stream) {
		return false;
	}
	target_video = p_video;
	target_audio = p_audio;
	frame_taken = false;
	const webm::Status s = parser.Feed(events, reader);
	if (frame_taken) {
		return true;
	}
	if (stalled) {
		return false; // a cluster without blocks: no damage to report
	}
	// Damage or a cut in the clusters (the open read only their index), a
	// refused packet buffer, or the end of the last cluster: the stream ends
	// here. The parser cannot go on past damage, and a stream left open
	// would make its playback wait for frames that never come and play on
	// for ever. A frame the allocator refused room for is not read past
	// either: the pictures after it are decoded from it, and would come out
	// wrong without it.
	if (refused_frame_bytes != 0) {
		ERR_PRINT(String("WebM file \"") + reader->get_path() + "\": no memory for a frame of " + itos((int64_t)refused_frame_bytes) + " bytes near byte " + itos((int64_t)reader->Position()) + "; playback ends there.");
		refused_frame_bytes = 0;
	} else if (!webm_status_ok(s)) {
		// Bad input gets a clear error: ended without a word, a damaged or
		// cut file would pass for one played through to its end.
		ERR_PRINT(String("WebM file \"") + reader->get_path() + "\" is damaged or cut short near byte " + itos((int64_t)reader->Position()) + "; playback ends there.");
	}
	end_of_stream = true;
	return false;
}

int WebmTrackReader::get_width() const {
	return video_track >= 0 ? (int)video_tracks[video_track].width : 0;
}

int WebmTrackReader::get_height() const {
	return video_track >= 0 ? (int)video_tracks[video_track].height : 0;
}

int WebmTrackReader::get_channels() const {
	return audio_track >= 0 ? (int)audio_tracks[audio_track].channels : 0;
}

double WebmTrackReader::get_sample_rate() const {
	return audio_track >= 0 ? audio_tracks[audio_track].sampling_rate : 0;
}

double WebmTrackReader::get_length() const {
	if (duration < 0) {
		return -1 / 1e9;
	}
	const double nanoseconds = duration * (double)timecode_scale;
	// A declared duration past what 64-bit nanoseconds hold (or not a
	// number) gives no length, as an absent one does.
	if (!(nanoseconds < 9.2e18)) {
		return -1 / 1e9;
	}
	return (double)(int64_t)nanoseconds / 1e9;
}
