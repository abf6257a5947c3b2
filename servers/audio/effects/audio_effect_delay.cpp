/*
 * Mixes the dry input, two panned taps on the input history and a low-passed echo line, frame by
 * frame. AudioEffectDelay::instance() sizes and clears both buffers and sets the mask, which has
 * to happen before process() runs. process() cuts a block into chunks, and each chunk reads the
 * settings afresh from the shared effect, turns them into gains and frame counts, and runs the
 * loop. The ring position, echo position and low-pass state live in the instance, so sound carries
 * on from one chunk to the next.
 */
#include "servers/audio/effects/audio_effect_delay.h"

#include "core/object/class_db.h"
#include "servers/audio/effects/audio_effect_math.h"
#include "servers/audio_server.h"

#include <cmath>
#include <cstring>

// Milliseconds to frames, truncated toward zero; a count past the range of
// a 32-bit integer (or NaN, read as 0) has no defined conversion, so it is
// held at the nearest end of that range.
static int32_t _frames(float p_ms, float p_rate) {
	// The arithmetic is done in double, so large counts stay exact until the range checks: 250 ms
	// at 44100 Hz gives 11025 frames.
	const double frames = (double)p_ms / 1000.0 * (double)p_rate;
	// NaN is the one value not equal to itself. Both range checks below are false for it, so it
	// has to be caught before the cast.
	if (!(frames == frames)) {
		return 0;
	}
	if (frames >= 2147483647.0) {
		return 2147483647;
	}
	if (frames <= -2147483648.0) {
		return INT32_MIN;
	}
	return (int32_t)frames;
}

// The feedback line wraps within its buffer: a delay past the buffer, or
// negative, would move its position outside.
static unsigned int _feedback_frames(int32_t p_frames, unsigned int p_limit) {
	// A length of 0 behaves like a length of 1: the position returns to 0 after every frame, and
	// since the loop reads a slot before overwriting it, the shortest echo is one frame.
	if (p_frames <= 0) {
		return 0;
	}
	// A length equal to the limit is allowed, because the position is reset on reaching it and is
	// not used as an index at that value.
	return (unsigned int)p_frames >= p_limit ? p_limit : (unsigned int)p_frames;
}

// A side of the feedback line that is not finite (an infinite dry or tap
// gain times a zero feedback level, an echo above 0 dB grown past the float
// range, a level of NaN or so high it converts to infinity) would stay in
// the loop for good and leave NaN on the bus from then on; it becomes
// silence, as do values too small to matter.
static float _feedback_sample(float p_value) {
	return std::isfinite(p_value) ? audio_flush_tiny(p_value) : 0.0f;
}

// Splits the block into runs of at most 256 frames, so 600 frames become 256, 256 and 88. Settings
// are read again for each run, so a change can take effect inside a long block. A count of zero or
// less writes nothing.
void AudioEffectDelayInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	int todo = p_frame_count;
	while (todo > 0) {
		const int to_process = MIN(todo, 256);
		_process_chunk(p_src_frames, p_dst_frames, to_process);
		p_src_frames += to_process;
		p_dst_frames += to_process;
		todo -= to_process;
	}
}

void AudioEffectDelayInstance::_process_chunk(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	const AudioEffectDelay *b = base.ptr();
	const float rate = audio_effect_mix_rate();
	const unsigned int ring_len = ring_mask + 1;
	const float main_level_f = b->dry;

	const float tap_1_level_f = b->tap_1_active ? audio_db_to_linear(b->tap_1_level) : 0.0f;
	// A tap reads the ring modulo its length, whatever its delay.
	const unsigned int tap_1_delay_frames = (unsigned int)_frames(b->tap_1_delay_ms, rate);
	const float tap_2_level_f = b->tap_2_active ? audio_db_to_linear(b->tap_2_level) : 0.0f;
	const unsigned int tap_2_delay_frames = (unsigned int)_frames(b->tap_2_delay_ms, rate);
	// Switching feedback off does not clear the line. Stored echoes up to the current delay still
	// play once, while the slots are refilled with the fading low-pass state alone.
	const float feedback_level_f = b->feedback_active ? audio_db_to_linear(b->feedback_level) : 0.0f;
	const unsigned int feedback_delay_frames = _feedback_frames(_frames(b->feedback_delay_ms, rate), ring_len);

	// Panning turns down the far side and never raises the near one: a pan of 0.2 gives 0.8 left
	// and 1.0 right, and the centre gives full level on both. The clamp also keeps a pan beyond
	// -1..1 from inverting or boosting a side.
	const AudioFrame tap1_vol = AudioFrame(
			(float)((double)tap_1_level_f * CLAMP(1.0 - (double)b->tap_1_pan, 0.0, 1.0)),
			(float)((double)tap_1_level_f * CLAMP(1.0 + (double)b->tap_1_pan, 0.0, 1.0)));
	const AudioFrame tap2_vol = AudioFrame(
			(float)((double)tap_2_level_f * CLAMP(1.0 - (double)b->tap_2_pan, 0.0, 1.0)),
			(float)((double)tap_2_level_f * CLAMP(1.0 + (double)b->tap_2_pan, 0.0, 1.0)));

	// One-pole coefficient, exp(-2 pi f / rate): 16000 Hz at 44100 Hz gives about 0.10, so little
	// of the old state is kept, while a low cutoff brings it near 1. The two weights add up to 1,
	// so the filter itself does not change the level of a steady signal.
	const float lpf_c = (float)std::exp((float)((double)b->feedback_lowpass * -6.283185307179586 / (double)rate));
	const float lpf_ic = 1.0f - lpf_c;

	AudioFrame *rb_buf = ring.ptrw();
	AudioFrame *fb_buf = feedback_buffer.ptrw();
	for (int i = 0; i < p_frame_count; i++) {
		// The input is stored before the taps are read, so a tap with a delay of 0 hears the
		// current frame.
		rb_buf[(ring_pos + i) & ring_mask] = p_src_frames[i];
		// The subtraction is unsigned and may wrap below zero; masking still finds the right slot
		// because the length is a power of two. With a ring of 262144 frames, position 100 and a
		// delay of 11025 read slot 251219.
		const AudioFrame tap1 = rb_buf[(ring_pos + i - tap_1_delay_frames) & ring_mask];
		const AudioFrame tap2 = rb_buf[(ring_pos + i - tap_2_delay_frames) & ring_mask];
		const AudioFrame out = p_src_frames[i] * main_level_f + tap1 * tap1_vol + tap2 * tap2_vol + fb_buf[feedback_buffer_pos];
		// What is fed back is the whole output, taps and earlier echoes included. The old state is
		// added after the feedback level is applied, so the level scales new signal and not the
		// filter's memory.
		AudioFrame fed = out * feedback_level_f * lpf_ic + h * lpf_c;
		fed.l = _feedback_sample(fed.l);
		fed.r = _feedback_sample(fed.r);
		// The state takes the cleaned value, so a sample that was not finite is kept out of both
		// the filter and the buffer.
		h = fed;
		fb_buf[feedback_buffer_pos] = fed;
		p_dst_frames[i] = out;
		// The test is >= and not == because the delay can shrink between chunks: at position 14000
		// with a new length of 4410, one more frame is handled there and the position then returns
		// to 0.
		if (++feedback_buffer_pos >= feedback_delay_frames) {
			feedback_buffer_pos = 0;
		}
	}
	// Left to grow and wrap at the unsigned limit; the ring length divides that range evenly, so
	// the masked position runs on without a jump.
	ring_pos += p_frame_count;
}

Ref<AudioEffectInstance> AudioEffectDelay::instance() {
	Ref<AudioEffectDelayInstance> ins;
	ins.instance();
	ins->base = Ref<AudioEffectDelay>(this);
	// The size is fixed by the mix rate at this moment. If the rate rises later, long feedback
	// delays are held at the buffer length.
	const int n = (int)(audio_effect_mix_rate() * 3.1f);
	unsigned int len = 1;
	if (n > 0) {
		// Finds the first power of two above n: at 44100 Hz n is about 136710, so 131072 is
		// doubled to 262144. A rate of zero or less leaves one frame and a mask of 0, which still
		// indexes correctly.
		while (len <= (unsigned int)n) {
			len <<= 1;
		}
	}
	ins->ring.resize(len);
	ins->feedback_buffer.resize(len);
	AudioFrame *r = ins->ring.ptrw();
	AudioFrame *f = ins->feedback_buffer.ptrw();
	// Cleared so that taps and echoes read silence until real input has reached those slots.
	for (unsigned int i = 0; i < len; i++) {
		r[i] = AudioFrame(0, 0);
		f[i] = AudioFrame(0, 0);
	}
	ins->ring_mask = len - 1;
	return ins;
}

void AudioEffectDelay::_bind_methods() {
	ClassDB::bind_method("set_dry", &AudioEffectDelay::set_dry);
	ClassDB::bind_method("get_dry", &AudioEffectDelay::get_dry);
	ClassDB::bind_method("set_tap1_active", &AudioEffectDelay::set_tap1_active);
	ClassDB::bind_method("is_tap1_active", &AudioEffectDelay::is_tap1_active);
	ClassDB::bind_method("set_tap1_delay_ms", &AudioEffectDelay::set_tap1_delay_ms);
	ClassDB::bind_method("get_tap1_delay_ms", &AudioEffectDelay::get_tap1_delay_ms);
	ClassDB::bind_method("set_tap1_level_db", &AudioEffectDelay::set_tap1_level_db);
	ClassDB::bind_method("get_tap1_level_db", &AudioEffectDelay::get_tap1_level_db);
	ClassDB::bind_method("set_tap1_pan", &AudioEffectDelay::set_tap1_pan);
	ClassDB::bind_method("get_tap1_pan", &AudioEffectDelay::get_tap1_pan);
	ClassDB::bind_method("set_tap2_active", &AudioEffectDelay::set_tap2_active);
	ClassDB::bind_method("is_tap2_active", &AudioEffectDelay::is_tap2_active);
	ClassDB::bind_method("set_tap2_delay_ms", &AudioEffectDelay::set_tap2_delay_ms);
	ClassDB::bind_method("get_tap2_delay_ms", &AudioEffectDelay::get_tap2_delay_ms);
	ClassDB::bind_method("set_tap2_level_db", &AudioEffectDelay::set_tap2_level_db);
	ClassDB::bind_method("get_tap2_level_db", &AudioEffectDelay::get_tap2_level_db);
	ClassDB::bind_method("set_tap2_pan", &AudioEffectDelay::set_tap2_pan);
	ClassDB::bind_method("get_tap2_pan", &AudioEffectDelay::get_tap2_pan);
	ClassDB::bind_method("set_feedback_active", &AudioEffectDelay::set_feedback_active);
	ClassDB::bind_method("is_feedback_active", &AudioEffectDelay::is_feedback_active);
	ClassDB::bind_method("set_feedback_delay_ms", &AudioEffectDelay::set_feedback_delay_ms);
	ClassDB::bind_method("get_feedback_delay_ms", &AudioEffectDelay::get_feedback_delay_ms);
	ClassDB::bind_method("set_feedback_level_db", &AudioEffectDelay::set_feedback_level_db);
	ClassDB::bind_method("get_feedback_level_db", &AudioEffectDelay::get_feedback_level_db);
	ClassDB::bind_method("set_feedback_lowpass", &AudioEffectDelay::set_feedback_lowpass);
	ClassDB::bind_method("get_feedback_lowpass", &AudioEffectDelay::get_feedback_lowpass);

	// The ranges are hints for the editor. The setters store whatever they are given, so the
	// limits that matter for memory are applied in _process_chunk. The accessor names have to
	// match those bound above.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "dry", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_dry", "get_dry");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "tap1/active"), "set_tap1_active", "is_tap1_active");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tap1/delay_ms", PROPERTY_HINT_RANGE, "0,1500,1"), "set_tap1_delay_ms", "get_tap1_delay_ms");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tap1/level_db", PROPERTY_HINT_RANGE, "-60,0,0.01"), "set_tap1_level_db", "get_tap1_level_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tap1/pan", PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_tap1_pan", "get_tap1_pan");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "tap2/active"), "set_tap2_active", "is_tap2_active");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tap2/delay_ms", PROPERTY_HINT_RANGE, "0,1500,1"), "set_tap2_delay_ms", "get_tap2_delay_ms");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tap2/level_db", PROPERTY_HINT_RANGE, "-60,0,0.01"), "set_tap2_level_db", "get_tap2_level_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tap2/pan", PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_tap2_pan", "get_tap2_pan");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "feedback/active"), "set_feedback_active", "is_feedback_active");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "feedback/delay_ms", PROPERTY_HINT_RANGE, "0,1500,1"), "set_feedback_delay_ms", "get_feedback_delay_ms");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "feedback/level_db", PROPERTY_HINT_RANGE, "-60,0,0.01"), "set_feedback_level_db", "get_feedback_level_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "feedback/lowpass", PROPERTY_HINT_RANGE, "1,16000,1"), "set_feedback_lowpass", "get_feedback_lowpass");
}
