#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"
#include "modules/stb_vorbis/vorbis_comment_check.h"

#include "core/object/class_db.h"
#include "core/templates/pool_vector.h"
#include "servers/audio_server.h"

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#include <stb_vorbis.h>

#include <cmath>

// Blocks come from the server's audio data (counted for the monitors)
// while a server exists, else from the allocator.
static void *_audio_alloc(uint32_t p_size, const uint8_t *p_from = nullptr) {
	if (AudioServer::get_singleton()) {
		return AudioServer::get_singleton()->audio_data_alloc(p_size, p_from);
	}
	void *block = memalloc(p_size);
	if (block && p_from) {
		memcpy(block, p_from, p_size);
	}
	return block;
}

static void _audio_free(void *p_block) {
	if (AudioServer::get_singleton()) {
		AudioServer::get_singleton()->audio_data_free(p_block);
	} else {
		memfree(p_block);
	}
}

// One stored file and what its header says; shared by the stream and every
// decoder made from it.
struct OggVorbisBlock {
	uint8_t *bytes = nullptr;
	uint32_t size = 0;
	int channels = 1;
	float sample_rate = 1.0f;

	~OggVorbisBlock() {
		if (bytes) {
			_audio_free(bytes);
		}
	}
};

void AudioStreamPlaybackOGGVorbis::_mix_internal(AudioFrame *p_buffer, int p_frames) {
	ERR_FAIL_COND(!active);
	int todo = p_frames;
	int start_buffer = 0;
	bool restarted = false; // a restart with no frame since would restart forever
	while (todo > 0 && active) {
		float *buffer = (float *)(p_buffer + start_buffer);
		const int mixed = stb_vorbis_get_samples_float_interleaved(ogg_stream, 2, buffer, todo * 2);
		if (data->channels == 1 && mixed > 0) {
			for (int i = 0; i < mixed; i++) {
				buffer[i * 2 + 1] = buffer[i * 2];
			}
		}
		todo -= mixed;
		frames_mixed += mixed;
		if (mixed > 0) {
			restarted = false;
		}
		if (todo > 0) {
			const bool has_frames = mixed > 0 || stb_vorbis_stream_length_in_samples(ogg_stream) > 0;
			if (vorbis_stream->loop && has_frames && !restarted) {
				seek(vorbis_stream->loop_offset);
				loops++;
				restarted = true;
				start_buffer = p_frames - todo;
				continue;
			}
			for (int i = p_frames - todo; i < p_frames; i++) {
				p_buffer[i] = AudioFrame(0, 0);
			}
			active = false;
			todo = 0;
		}
	}
}

float AudioStreamPlaybackOGGVorbis::get_stream_sampling_rate() {
	return data->sample_rate;
}

void AudioStreamPlaybackOGGVorbis::start(float p_from_pos) {
	active = true;
	seek(p_from_pos);
	loops = 0;
	_begin_resample();
}

void AudioStreamPlaybackOGGVorbis::stop() {
	active = false;
}

bool AudioStreamPlaybackOGGVorbis::is_playing() const {
	return active;
}

int AudioStreamPlaybackOGGVorbis::get_loop_count() const {
	return loops;
}

float AudioStreamPlaybackOGGVorbis::get_playback_position() const {
	return float(frames_mixed.load()) / data->sample_rate;
}

void AudioStreamPlaybackOGGVorbis::seek(float p_time) {
	if (!active) {
		return;
	}
	// A negative time would wrap to a frame far past the end.
	if (p_time >= vorbis_stream->get_length() || !(p_time > 0.0f)) {
		p_time = 0;
	}
	frames_mixed = uint32_t(int64_t(p_time * data->sample_rate));
	stb_vorbis_seek(ogg_stream, frames_mixed);
}

AudioStreamPlaybackOGGVorbis::~AudioStreamPlaybackOGGVorbis() {
	if (decoder_work) {
		if (ogg_stream) {
			stb_vorbis_close(ogg_stream);
		}
		_audio_free(decoder_work);
	}
}

Ref<AudioStreamPlayback> AudioStreamOGGVorbis::instance_playback() {
	Ref<AudioStreamPlaybackOGGVorbis> ovs;
	ERR_FAIL_COND_V(data == NULL, ovs); // NULL, so the report reads "data == __null"
	ovs.instance();
	ovs->vorbis_stream = Ref<AudioStreamOGGVorbis>(this);
	ovs->data = data;
	ovs->decoder_work = _audio_alloc(decoder_mem_size);
	// Out of memory. Given no work area the decoder would take its memory
	// from the heap, and the playback, which closes only a decoder living in
	// its work block, would never release it.
	ERR_FAIL_COND_V(!ovs->decoder_work, Ref<AudioStreamPlaybackOGGVorbis>());
	stb_vorbis_alloc work;
	work.alloc_buffer = (char *)ovs->decoder_work;
	work.alloc_buffer_length_in_bytes = decoder_mem_size;
	int error = 0;
	ovs->ogg_stream = stb_vorbis_open_memory(data->bytes, data->size, &error, &work);
	if (!ovs->ogg_stream) {
		_audio_free(ovs->decoder_work);
		ovs->decoder_work = nullptr;
		ERR_FAIL_COND_V(!ovs->ogg_stream, Ref<AudioStreamPlaybackOGGVorbis>());
	}
	return ovs;
}

void AudioStreamOGGVorbis::set_data(const PoolVector<uint8_t> &p_data) {
	const int src_data_len = p_data.size();
	PoolVector<uint8_t>::Read r = p_data.read();
	const uint8_t *src = src_data_len ? r.ptr() : nullptr;
	const uint32_t MAX_TEST_MEM = MAX_WORK_MEM * 2;
	ERR_FAIL_COND_MSG(src && !vorbis_comment_header_is_safe(src, src_data_len), "Ogg Vorbis file whose comment lengths do not fit the file.");

	// The decoder can only say that an area is too small, so the size is
	// found by doubling, up to MAX_WORK_MEM (see there for why not further).
	uint32_t alloc_try = 1024;
	Vector<char> alloc_mem;
	stb_vorbis *ogg_stream = nullptr;
	stb_vorbis_info info;
	float file_length = 0.0f;
	while (alloc_try < MAX_TEST_MEM) {
		alloc_mem.resize(alloc_try);
		stb_vorbis_alloc work;
		work.alloc_buffer = alloc_mem.ptrw();
		work.alloc_buffer_length_in_bytes = alloc_try;
		int error = 0;
		ogg_stream = src ? stb_vorbis_open_memory(src, src_data_len, &error, &work) : nullptr;
		if (!ogg_stream && error == VORBIS_outofmem) {
			alloc_try *= 2;
			continue;
		}
		break;
	}
	ERR_FAIL_COND(alloc_try == MAX_TEST_MEM);
	ERR_FAIL_COND(ogg_stream == NULL); // NULL, so the report reads "ogg_stream == __null"
	info = stb_vorbis_get_info(ogg_stream);
	file_length = stb_vorbis_stream_length_in_seconds(ogg_stream);
	stb_vorbis_close(ogg_stream);
	// A file whose header gives no rate would divide every position by 0.
	ERR_FAIL_COND_MSG(info.sample_rate == 0 || info.channels <= 0, "Ogg Vorbis file without a sample rate or channels.");

	std::shared_ptr<OggVorbisBlock> block = std::make_shared<OggVorbisBlock>();
	block->bytes = (uint8_t *)_audio_alloc(src_data_len, src);
	// Out of memory: a stream with a size and no bytes would hand the decoder
	// a null file and copy from null in get_data. The new block is made
	// before the old one goes, so the stored file stays.
	ERR_FAIL_COND(!block->bytes);
	block->size = src_data_len;
	block->channels = info.channels;
	block->sample_rate = (float)info.sample_rate;

	channels = info.channels;
	sample_rate = (float)info.sample_rate;
	decoder_mem_size = alloc_try;
	length = file_length;
	// Live playbacks keep the old block through their own reference.
	data = block;
}

PoolVector<uint8_t> AudioStreamOGGVorbis::get_data() const {
	PoolVector<uint8_t> vdata;
	if (data && data->size) {
		vdata.resize(data->size);
		PoolVector<uint8_t>::Write w = vdata.write();
		memcpy(w.ptr(), data->bytes, data->size);
	}
	return vdata;
}

void AudioStreamOGGVorbis::_bind_methods() {
	ClassDB::bind_method("set_data", &AudioStreamOGGVorbis::set_data);
	ClassDB::bind_method("get_data", &AudioStreamOGGVorbis::get_data);
	ClassDB::bind_method("set_loop", &AudioStreamOGGVorbis::set_loop);
	ClassDB::bind_method("has_loop", &AudioStreamOGGVorbis::has_loop);
	ClassDB::bind_method("set_loop_offset", &AudioStreamOGGVorbis::set_loop_offset);
	ClassDB::bind_method("get_loop_offset", &AudioStreamOGGVorbis::get_loop_offset);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_data", "get_data");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "loop"), "set_loop", "has_loop");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "loop_offset"), "set_loop_offset", "get_loop_offset");
}
