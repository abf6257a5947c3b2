#include "scene/resources/audio_stream_sample.h"
#include "scene/resources/audio_ima_adpcm.h"

#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "servers/audio_server.h"

void AudioStreamPlaybackSample::start(float p_from_pos) {
	if (base->format == AudioStreamSample::FORMAT_IMA_ADPCM) {
		for (int i = 0; i < 2; i++) {
			ima_adpcm[i] = IMA_ADPCM_State();
		}
		offset = 0;
	} else {
		seek(p_from_pos);
	}
	sign = 1;
	active = true;
}

void AudioStreamPlaybackSample::stop() {
	active = false;
}

bool AudioStreamPlaybackSample::is_playing() const {
	return active;
}

int AudioStreamPlaybackSample::get_loop_count() const {
	return 0;
}

float AudioStreamPlaybackSample::get_playback_position() const {
	return float(offset >> 13) / base->mix_rate;
}

void AudioStreamPlaybackSample::seek(float p_time) {
	if (base->format == AudioStreamSample::FORMAT_IMA_ADPCM) {
		return;
	}
	const float max = base->get_length();
	if (max <= 0 || p_time < 0) {
		p_time = 0;
	} else if (p_time >= max) {
		// Just before the end. A sample shorter than that margin starts over:
		// its time would be negative, and the conversion to an unsigned
		// position undefined, putting the playback before the data, where
		// the next mix would read outside the block.
		p_time = MAX((float)(max - 0.001), 0.0f);
	}
	offset = (int64_t)((uint64_t)(p_time * base->mix_rate) << 13);
}

static QV_FORCE_INLINE void _ima_decode(AudioStreamPlaybackSample::IMA_ADPCM_State &p_state, const uint8_t *p_src, int p_channel, bool p_stereo) {
	p_state.last_nibble++;
	const int32_t n = p_state.last_nibble;
	const uint8_t byte = p_stereo ? p_src[(n & ~1) | p_channel] : p_src[n >> 1];
	const uint8_t nibble = (n & 1) ? byte >> 4 : byte & 0xF;
	const int16_t step = _ima_adpcm_step_table[p_state.step_index];
	p_state.step_index = CLAMP(p_state.step_index + _ima_adpcm_index_table[nibble], 0, 88);
	int32_t diff = step >> 3;
	if (nibble & 1) {
		diff += step >> 2;
	}
	if (nibble & 2) {
		diff += step >> 1;
	}
	if (nibble & 4) {
		diff += step;
	}
	if (nibble & 8) {
		diff = -diff;
	}
	p_state.predictor = CLAMP(p_state.predictor + diff, -32768, 32767);
	if (n == p_state.loop_pos) {
		p_state.loop_predictor = p_state.predictor;
		p_state.loop_step_index = p_state.step_index;
	}
}

template <class Depth, bool is_stereo, bool is_ima_adpcm>
void AudioStreamPlaybackSample::do_resample(const Depth *p_src, AudioFrame *p_dst, int64_t &offset, int32_t &increment, uint32_t amount, IMA_ADPCM_State *ima_adpcm) {
	while (amount) {
		amount--;
		const int64_t pos = offset >> 13;
		const int32_t frac = int32_t(offset & 0x1FFF);
		int32_t l;
		int32_t r = 0;
		if (is_ima_adpcm) {
			while (ima_adpcm[0].last_nibble < pos) {
				_ima_decode(ima_adpcm[0], (const uint8_t *)p_src, 0, is_stereo);
				if (is_stereo) {
					_ima_decode(ima_adpcm[1], (const uint8_t *)p_src, 1, is_stereo);
				}
			}
			l = ima_adpcm[0].predictor;
			if (is_stereo) {
				r = ima_adpcm[1].predictor;
			}
		} else {
			const int64_t at = is_stereo ? pos << 1 : pos;
			const int64_t next = is_stereo ? at + 2 : at + 1;
			const int32_t scale = sizeof(Depth) == 1 ? 256 : 1;
			int32_t l0 = int32_t(p_src[at]) * scale;
			int32_t l1 = int32_t(p_src[next]) * scale;
			l = l0 + (((l1 - l0) * frac) >> 13);
			if (is_stereo) {
				const int32_t r0 = int32_t(p_src[at + 1]) * scale;
				const int32_t r1 = int32_t(p_src[next + 1]) * scale;
				r = r0 + (((r1 - r0) * frac) >> 13);
			}
		}
		const float fl = (float)(l / 32767.0);
		p_dst->l = fl;
		p_dst->r = is_stereo ? (float)(r / 32767.0) : fl;
		p_dst++;
		offset += increment;
	}
}

// The frames between a forward loop's last frame and its far point, at the
// data's end: interpolated toward the loop's first frame (p_partner), which
// follows them, instead of toward the silent padding behind the data.
template <class Depth, bool is_stereo>
static void _resample_toward(const Depth *p_src, AudioFrame *p_dst, int64_t &r_offset, int32_t p_increment, uint32_t p_amount, int64_t p_partner) {
	const int32_t scale = sizeof(Depth) == 1 ? 256 : 1;
	const int64_t next = is_stereo ? p_partner << 1 : p_partner;
	for (uint32_t i = 0; i < p_amount; i++) {
		const int64_t pos = r_offset >> 13;
		const int32_t frac = int32_t(r_offset & 0x1FFF);
		const int64_t at = is_stereo ? pos << 1 : pos;
		const int32_t l0 = int32_t(p_src[at]) * scale;
		const int32_t l = l0 + (((int32_t(p_src[next]) * scale - l0) * frac) >> 13);
		const float fl = (float)(l / 32767.0);
		p_dst[i].l = fl;
		p_dst[i].r = fl;
		if (is_stereo) {
			const int32_t r0 = int32_t(p_src[at + 1]) * scale;
			const int32_t r = r0 + (((int32_t(p_src[next + 1]) * scale - r0) * frac) >> 13);
			p_dst[i].r = (float)(r / 32767.0);
		}
		r_offset += p_increment;
	}
}

void AudioStreamPlaybackSample::mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) {
	const AudioStreamSample *s = base.ptr();
	const int format = s->format;
	const bool known = format == AudioStreamSample::FORMAT_8_BITS || format == AudioStreamSample::FORMAT_16_BITS || format == AudioStreamSample::FORMAT_IMA_ADPCM;
	if (!s->data || !active || !known) {
		for (int i = 0; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0, 0);
		}
		return;
	}

	const int64_t len = s->get_frame_count();
	const int64_t data_end_pos = len << 13;
	const bool ima = format == AudioStreamSample::FORMAT_IMA_ADPCM;
	// A loop has to lie inside the data and hold at least one frame: an
	// empty or inverted loop has no frame to repeat, and a run toward a
	// negative loop point would read before the data block, so these play
	// as no loop.
	const bool loop_ordered = s->loop_begin >= 0 && s->loop_begin < s->loop_end;
	const bool loop_valid = loop_ordered && s->loop_begin < len;
	const bool mode_known = s->loop_mode >= AudioStreamSample::LOOP_DISABLED && s->loop_mode <= AudioStreamSample::LOOP_BACKWARD;
	// A backward loop wholly past the data still turns the playback
	// backward, and its first wrap lands on the loop, past the data, where
	// there is nothing to play: the sound ends at once, without reading
	// beyond the block (a forward or ping-pong loop there plays as no loop).
	if (!ima && s->loop_mode == AudioStreamSample::LOOP_BACKWARD && loop_ordered && s->loop_begin >= len) {
		sign = -1;
		active = false;
		for (int i = 0; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0, 0);
		}
		return;
	}
	int loop_mode = loop_valid ? s->loop_mode : (int)AudioStreamSample::LOOP_DISABLED;
	const int64_t begin_pos = int64_t(s->loop_begin) * 8192;
	const int64_t end_pos = int64_t(s->loop_end) * 8192;
	int64_t low_limit = 0;
	int64_t high_limit = data_end_pos;
	if (loop_mode != AudioStreamSample::LOOP_DISABLED) {
		low_limit = begin_pos;
		high_limit = MIN(end_pos, data_end_pos);
	}
	if (loop_mode == AudioStreamSample::LOOP_BACKWARD && !ima) {
		sign = -1;
	}

	const float x = float(s->mix_rate) * p_rate_scale / AudioServer::get_singleton()->get_mix_rate() * 8192.0f;
	// A step past the int32 range (a huge rate or rate scale) has no int32
	// value to convert to; the largest float below the limit stands in.
	int32_t increment = x > 1.0f ? (x > 2147483520.0f ? 2147483520 : (int32_t)x) : 1;
	increment *= sign;

	if (ima && loop_mode != AudioStreamSample::LOOP_DISABLED) {
		ima_adpcm[0].loop_pos = s->loop_begin;
		ima_adpcm[1].loop_pos = s->loop_begin;
		loop_mode = AudioStreamSample::LOOP_FORWARD;
	}
	// A mode of no known kind (on other than ADPCM data) keeps the loop's
	// limits but has no rule at its points: the sound plays up to the
	// loop's end and stops there.
	const bool looping = loop_mode != AudioStreamSample::LOOP_DISABLED && (ima || mode_known);
	const int64_t loop_len = end_pos - begin_pos;
	// A wrap carries the distance the position went past a loop point whole.
	// A playback that starts further outside the loop than its length (before
	// a backward loop, past a forward loop's end) lands outside it again,
	// and the run from there ends the sound. A loop shorter than one step
	// would leave itself so at its first wraps and end though the sound never
	// left it: there the distance is carried up to one full loop, so the
	// position lands inside the loop (its far point included) and it plays.
	const bool shorter_than_step = loop_len < (increment < 0 ? -int64_t(increment) : int64_t(increment));
	auto into_loop = [loop_len, shorter_than_step](int64_t p_past) {
		return shorter_than_step && p_past > loop_len ? (p_past - 1) % loop_len + 1 : p_past;
	};
	// A forward loop that ends where the data ends starts over at its far
	// point instead of playing it: there is no frame there, only the silent
	// padding, and playing it put a silent frame (a click) into every pass
	// of a sound looped whole. Its position is the loop's first one, so a
	// wrap lands inside [begin, end), and the frames just before it are
	// interpolated toward the first frame (see _resample_toward).
	const bool wrap_at_data_end = loop_mode == AudioStreamSample::LOOP_FORWARD && !ima && end_pos == data_end_pos;
	const int64_t last_frame_pos = end_pos - 8192;
	// For the same reason a ping-pong loop that ends there turns at its last
	// frame, as it turns at its first one at the other end, instead of
	// playing the padding at every turn. Its turns stay between the two
	// frames: a loop of one frame then holds it, and a step longer than the
	// loop, turned back past the other end, would leave the loop and end
	// the sound.
	const bool turn_at_last_frame = loop_mode == AudioStreamSample::LOOP_PING_PONG && end_pos == data_end_pos;
	const int64_t turn_pos = turn_at_last_frame ? last_frame_pos : end_pos;
	if (turn_at_last_frame) {
		high_limit = last_frame_pos;
	}

	const uint8_t *data = (const uint8_t *)s->data + AudioStreamSample::DATA_PAD;
	AudioFrame *dst = p_buffer;
	int remaining = p_frames;
	while (remaining > 0) {
		bool ended = false;
		if (increment < 0) {
			if (looping && offset < begin_pos) {
				if (loop_mode == AudioStreamSample::LOOP_PING_PONG) {
					offset = begin_pos + (begin_pos - offset);
					if (turn_at_last_frame) {
						offset = MIN(offset, turn_pos);
					}
					increment = -increment;
					sign *= -1;
				} else {
					offset = end_pos - into_loop(begin_pos - offset);
				}
			} else if (offset < 0) {
				ended = true;
			}
		} else {
			if (looping && (offset >= end_pos || (turn_at_last_frame && offset > turn_pos))) {
				if (loop_mode == AudioStreamSample::LOOP_PING_PONG) {
					offset = turn_pos - (offset - turn_pos);
					if (turn_at_last_frame) {
						offset = MAX(offset, begin_pos);
					}
					increment = -increment;
					sign *= -1;
				} else if (ima) {
					for (int i = 0; i < 2; i++) {
						ima_adpcm[i].step_index = ima_adpcm[i].loop_step_index;
						ima_adpcm[i].predictor = ima_adpcm[i].loop_predictor;
						ima_adpcm[i].last_nibble = s->loop_begin;
					}
					offset = begin_pos;
				} else if (wrap_at_data_end) {
					offset = begin_pos + (offset - end_pos) % loop_len;
				} else {
					offset = begin_pos + into_loop(offset - end_pos);
				}
			} else if (offset >= data_end_pos) {
				ended = true;
			}
		}
		int64_t run = 0;
		// Past the last frame of a loop that wraps at the data's end, before
		// its far point.
		const bool before_wrap = wrap_at_data_end && increment > 0 && offset > last_frame_pos;
		if (!ended) {
			const int64_t limit = increment < 0 ? low_limit : (before_wrap ? end_pos - 1 : (wrap_at_data_end ? last_frame_pos : high_limit));
			// Counted in 64 bits: at the smallest step (an 8192th of a
			// frame) the distance to the end of a sample of 262,144 frames
			// or more passes the int32 range, and a count cut to 32 bits
			// would come out negative and end the sound at once.
			run = (limit - offset) / increment + 1;
			// A ping-pong turn of a loop shorter than one step, or a backward
			// wrap to a loop end past the data, can leave the position outside
			// the data; a run from there would read outside the data block.
			ended = run <= 0 || offset < 0 || offset > data_end_pos;
		}
		if (ended) {
			active = false;
			for (int i = 0; i < remaining; i++) {
				dst[i] = AudioFrame(0, 0);
			}
			return;
		}
		const uint32_t amount = (uint32_t)MIN(run, (int64_t)remaining);
		remaining -= amount;
		if (before_wrap) {
			switch (format * 2 + (s->stereo ? 1 : 0)) {
				case 0:
					_resample_toward<int8_t, false>((const int8_t *)data, dst, offset, increment, amount, s->loop_begin);
					break;
				case 1:
					_resample_toward<int8_t, true>((const int8_t *)data, dst, offset, increment, amount, s->loop_begin);
					break;
				case 2:
					_resample_toward<int16_t, false>((const int16_t *)data, dst, offset, increment, amount, s->loop_begin);
					break;
				default:
					_resample_toward<int16_t, true>((const int16_t *)data, dst, offset, increment, amount, s->loop_begin);
					break;
			}
			dst += amount;
			continue;
		}
		switch (format * 2 + (s->stereo ? 1 : 0)) {
			case 0:
				do_resample<int8_t, false, false>((const int8_t *)data, dst, offset, increment, amount, ima_adpcm);
				break;
			case 1:
				do_resample<int8_t, true, false>((const int8_t *)data, dst, offset, increment, amount, ima_adpcm);
				break;
			case 2:
				do_resample<int16_t, false, false>((const int16_t *)data, dst, offset, increment, amount, ima_adpcm);
				break;
			case 3:
				do_resample<int16_t, true, false>((const int16_t *)data, dst, offset, increment, amount, ima_adpcm);
				break;
			case 4:
				do_resample<int8_t, false, true>((const int8_t *)data, dst, offset, increment, amount, ima_adpcm);
				break;
			default:
				do_resample<int8_t, true, true>((const int8_t *)data, dst, offset, increment, amount, ima_adpcm);
				break;
		}
		dst += amount;
	}
}

void AudioStreamSample::set_format(int p_format) {
	format = p_format;
}

void AudioStreamSample::set_loop_mode(int p_loop_mode) {
	loop_mode = p_loop_mode;
}

void AudioStreamSample::set_mix_rate(int p_hz) {
	ERR_FAIL_COND(p_hz == 0);
	mix_rate = p_hz;
}

int64_t AudioStreamSample::get_frame_count() const {
	int64_t len = data_bytes;
	switch (format) {
		case FORMAT_8_BITS:
			break;
		case FORMAT_16_BITS:
			len /= 2;
			break;
		case FORMAT_IMA_ADPCM:
			len *= 2;
			break;
		default:
			return 0;
	}
	return stereo ? len / 2 : len;
}

float AudioStreamSample::get_length() const {
	return float(get_frame_count()) / float(mix_rate);
}

void AudioStreamSample::_free_data() {
	if (!data) {
		return;
	}
	if (AudioServer::get_singleton()) {
		AudioServer::get_singleton()->audio_data_free(data);
	} else {
		memfree(data);
	}
	data = nullptr;
	data_bytes = 0;
}

void AudioStreamSample::set_data(const PoolVector<uint8_t> &p_data) {
	AudioServer *as = AudioServer::get_singleton();
	if (as) {
		as->lock();
	}
	_free_data();
	const int size = p_data.size();
	if (size > 0) {
		const uint32_t total = (uint32_t)size + DATA_PAD * 2;
		// Without a server (a tool that only reads and writes resources)
		// the block comes from the allocator directly.
		uint8_t *block = (uint8_t *)(as ? as->audio_data_alloc(total) : memalloc(total));
		if (block) {
			memset(block, 0, total);
			PoolVector<uint8_t>::Read r = p_data.read();
			memcpy(block + DATA_PAD, r.ptr(), size);
			data = block;
			data_bytes = size;
		}
	}
	if (as) {
		as->unlock();
	}
}

PoolVector<uint8_t> AudioStreamSample::get_data() const {
	PoolVector<uint8_t> pv;
	if (data) {
		pv.resize(data_bytes);
		PoolVector<uint8_t>::Write w = pv.write();
		memcpy(w.ptr(), (const uint8_t *)data + DATA_PAD, data_bytes);
	}
	return pv;
}

Error AudioStreamSample::save_to_wav(const String &p_path) {
	if (format == FORMAT_IMA_ADPCM) {
		WARN_PRINT("Saving IMA_ADPC samples are not supported yet");
		return ERR_UNAVAILABLE;
	}
	// An unknown format has no WAV form either: the layout of its bytes is
	// not known, and a PCM header would pass them off as 16-bit samples.
	ERR_FAIL_COND_V_MSG(format != FORMAT_8_BITS && format != FORMAT_16_BITS, ERR_UNAVAILABLE, "Unknown sample format " + itos(format) + ".");
	const int bytes_per_sample = format == FORMAT_8_BITS ? 1 : 2;
	const int channels = stereo ? 2 : 1;
	String file_path = p_path;
	if (file_path.substr(file_path.length() - 4, 4) != ".wav") {
		file_path += ".wav";
	}
	FileAccess *file = FileAccess::open(file_path, FileAccess::WRITE);
	ERR_FAIL_COND_V(!file, ERR_FILE_CANT_WRITE);

	file->store_string("RIFF");
	file->store_32(data_bytes + 36);
	file->store_string("WAVE");
	file->store_string("fmt ");
	file->store_32(16);
	file->store_16(1);
	file->store_16(channels);
	file->store_32(mix_rate);
	file->store_32(mix_rate * channels * bytes_per_sample);
	file->store_16(channels * bytes_per_sample);
	file->store_16(bytes_per_sample * 8);
	file->store_string("data");
	file->store_32(data_bytes);

	// Every stored byte is written, an odd last byte of 16-bit data too: the
	// data chunk then holds exactly the size its header gives. Writing only
	// whole 16-bit values would leave the file one byte short of that size,
	// a truncated file to any reader.
	const uint8_t *src = data ? (const uint8_t *)data + DATA_PAD : nullptr;
	for (uint32_t i = 0; i < data_bytes; i++) {
		file->store_8(format == FORMAT_8_BITS ? uint8_t(src[i] + 128) : src[i]);
	}
	file->close();
	memdelete(file);
	return OK;
}

Ref<AudioStreamPlayback> AudioStreamSample::instance_playback() {
	Ref<AudioStreamPlaybackSample> sample;
	sample.instance();
	sample->base = Ref<AudioStreamSample>(this);
	return sample;
}

AudioStreamSample::~AudioStreamSample() {
	_free_data();
}

void AudioStreamSample::_bind_methods() {
	ClassDB::bind_method("set_data", &AudioStreamSample::set_data);
	ClassDB::bind_method("get_data", &AudioStreamSample::get_data);
	ClassDB::bind_method("set_format", &AudioStreamSample::set_format);
	ClassDB::bind_method("get_format", &AudioStreamSample::get_format);
	ClassDB::bind_method("set_loop_mode", &AudioStreamSample::set_loop_mode);
	ClassDB::bind_method("get_loop_mode", &AudioStreamSample::get_loop_mode);
	ClassDB::bind_method("set_loop_begin", &AudioStreamSample::set_loop_begin);
	ClassDB::bind_method("get_loop_begin", &AudioStreamSample::get_loop_begin);
	ClassDB::bind_method("set_loop_end", &AudioStreamSample::set_loop_end);
	ClassDB::bind_method("get_loop_end", &AudioStreamSample::get_loop_end);
	ClassDB::bind_method("set_mix_rate", &AudioStreamSample::set_mix_rate);
	ClassDB::bind_method("get_mix_rate", &AudioStreamSample::get_mix_rate);
	ClassDB::bind_method("set_stereo", &AudioStreamSample::set_stereo);
	ClassDB::bind_method("is_stereo", &AudioStreamSample::is_stereo);
	ClassDB::bind_method("save_to_wav", &AudioStreamSample::save_to_wav);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_data", "get_data");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "format", PROPERTY_HINT_ENUM, "8-Bit,16-Bit,IMA-ADPCM"), "set_format", "get_format");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "loop_mode", PROPERTY_HINT_ENUM, "Disabled,Forward,Ping-Pong,Backward"), "set_loop_mode", "get_loop_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "loop_begin"), "set_loop_begin", "get_loop_begin");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "loop_end"), "set_loop_end", "get_loop_end");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mix_rate"), "set_mix_rate", "get_mix_rate");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "stereo"), "set_stereo", "is_stereo");

	BIND_CONSTANT(FORMAT_8_BITS);
	BIND_CONSTANT(FORMAT_16_BITS);
	BIND_CONSTANT(FORMAT_IMA_ADPCM);
	BIND_CONSTANT(LOOP_DISABLED);
	BIND_CONSTANT(LOOP_FORWARD);
	BIND_CONSTANT(LOOP_PING_PONG);
	BIND_CONSTANT(LOOP_BACKWARD);
}
