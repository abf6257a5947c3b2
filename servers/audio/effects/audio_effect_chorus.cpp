/*
 * Mixes modulated delays of the input over a dry copy. process cuts the block into chunks;
 * _process_chunk stores a chunk in the ring and writes the dry signal, then _mix_voice adds one
 * voice at a time by reading the ring behind the write position. The ring, filter states and
 * phases belong to the instance and carry over between chunks, while the settings are read from
 * the shared effect. Voices are numbered from 0 in the methods and from 1 in the property names.
 */
#include "servers/audio/effects/audio_effect_chorus.h"

#include "core/object/class_db.h"
#include "servers/audio/effects/audio_effect_math.h"

void AudioEffectChorusInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	int todo = p_frame_count;
	while (todo > 0) {
		const int n = MIN(todo, 256);
		_process_chunk(p_src_frames, p_dst_frames, n);
		// Moved on only after the chunk is done, since _mix_voice counts its read positions from
		// the chunk's first frame. The counter may wrap at 2^32: the ring length divides that, so
		// the masked position runs on without a jump.
		input_pos += (uint32_t)n;
		p_src_frames += n;
		p_dst_frames += n;
		todo -= n;
	}
}

void AudioEffectChorusInstance::_process_chunk(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	AudioFrame *ring = input_ring.ptrw();
	for (int i = 0; i < p_frame_count; i++) {
		// The ring takes the input before the output is written, and the voices read only the
		// ring, so source and destination may be the same buffer. The dry write also replaces what
		// the destination held; the voices then add to it.
		ring[(input_pos + (uint32_t)i) & input_mask] = p_src_frames[i];
		p_dst_frames[i] = p_src_frames[i] * base->dry;
	}
	const float rate = audio_effect_mix_rate();
	for (int v = 0; v < base->voice_count; v++) {
		_mix_voice(v, p_dst_frames, p_frame_count, rate);
	}
}

// To a 32-bit integer: halves away from zero, truncated otherwise. A value
// past the integer range (or NaN, read as 0) has no defined conversion, so
// it is held at the nearest end of the range.
static int32_t _to_int32(double p_v) {
	if (!(p_v == p_v)) {
		return 0;
	}
	if (p_v >= 2147483647.0) {
		return 2147483647;
	}
	if (p_v <= -2147483648.0) {
		return INT32_MIN;
	}
	return (int32_t)p_v;
}

// The half is added in double, where the sum of any float and 0.5 is exact:
// added in single precision it rounds odd values from 2^23 up to the even
// one above, and a delay that long would be read a frame late.
static int32_t _round_away(float p_v) {
	// Zero takes the second branch, where -0.5 truncates back to 0. 2.5 gives 3 and -2.5 gives -3.
	return _to_int32(p_v > 0.0f ? (double)p_v + 0.5 : (double)p_v - 0.5);
}

// Adds one voice to the output for a chunk: it sets up delay, filter and gains, then for each
// frame reads the ring at the swept delay, filters the result and pans it.
void AudioEffectChorusInstance::_mix_voice(int p_voice, AudioFrame *p_dst_frames, int p_frame_count, float p_rate) {
	const AudioEffectChorus::Voice &vc = base->voice[p_voice];
	const float chunk_time = (float)p_frame_count / p_rate;
	const double cycles = (double)vc.rate * (double)chunk_time;
	// Any delay reads the ring modulo its length.
	uint32_t delay_frames = (uint32_t)_round_away((float)((double)vc.delay / 1000.0 * (double)p_rate));
	const float depth_frames = (float)((double)vc.depth / 1000.0 * (double)p_rate);
	// Phase units per frame. At 0.8 Hz and 44100 Hz this is about 1.19, which rounds to an
	// increment of 1; the error this builds up within a chunk is dropped at the end of the method.
	const double inc_d = cycles / (double)p_frame_count * 65536.0;
	// llround has no defined result outside the 64-bit range, so such rates hold the sweep still
	// for the chunk. A negative rate wraps as unsigned, and the masked phase then runs backwards.
	const uint64_t increment = std::isfinite(inc_d) && std::fabs(inc_d) < 9.2e18 ? (uint64_t)(int64_t)std::llround(inc_d) : 0;
	const uint32_t depth_guard = (uint32_t)_to_int32(depth_frames) + 10;
	// A 2 ms depth at 44100 Hz is 88.2 frames, so the least delay is 98. The sweep's low end,
	// floor(-88.2) = -89, still reads 9 frames behind the frame being written.
	if (delay_frames < depth_guard) {
		delay_frames = depth_guard;
	}
	// Leaves before the filter state and phase are touched, so both stay frozen until the cutoff
	// is raised again.
	if (vc.cutoff == 0.0f) {
		return;
	}
	float c1 = 1.0f, c2 = 0.0f;
	// Tested this way round so a NaN cutoff bypasses the filter: on the
	// filtered side it would make both coefficients NaN, and the NaN left in
	// voice_filter would keep the voice NaN even after the cutoff is fixed.
	if (vc.cutoff < AudioEffectChorus::MS_CUTOFF_MAX) {
		// One-pole coefficients that add up to 1, so steady levels pass unchanged. A cutoff of
		// 8000 Hz at 44100 Hz gives a of about 0.32 and c1 of about 0.68.
		const float a = std::exp((float)((double)vc.cutoff * -Math_TAU / (double)p_rate));
		c1 = 1.0f - a;
		c2 = a;
	}
	const float vol = audio_db_to_linear(vc.level) * base->wet;
	// The pan only lowers the far side: at -0.5 the left gain stays at full and the right is
	// halved, and at 0 both are full.
	const float lgain = (float)((double)vol * CLAMP(1.0 - (double)vc.pan, 0.0, 1.0));
	const float rgain = (float)((double)vol * CLAMP(1.0 + (double)vc.pan, 0.0, 1.0));

	const AudioFrame *ring = input_ring.ptr();
	uint64_t phase = voice_phase[p_voice];
	AudioFrame h = voice_filter[p_voice];
	for (int i = 0; i < p_frame_count; i++) {
		const float s = std::sin((float)((double)((float)(phase & AudioEffectChorus::CYCLES_MASK) * (1.0f / 65536.0f)) * Math_TAU));
		const float wave = depth_frames * s;
		// floor, not truncation, keeps frac from going negative on the sine's lower half: a wave
		// of -1.25 gives whole -2 and frac 0.75. As x1 is one frame older than x0, the blend lands
		// at the delay minus 1.25.
		const int32_t whole = _to_int32(std::floor(wave));
		const float frac = wave - (float)whole;
		phase += increment;
		const uint32_t pos = input_pos + (uint32_t)i - delay_frames - (uint32_t)whole;
		const AudioFrame x0 = ring[pos & input_mask];
		const AudioFrame x1 = ring[(pos - 1) & input_mask];
		const AudioFrame val = x0 + (x1 - x0) * frac;
		h = val * c1 + h * c2;
		p_dst_frames[i].l += h.l * lgain;
		p_dst_frames[i].r += h.r * rgain;
	}
	voice_filter[p_voice] = h;
	const double advance = 65536.0 * cycles;
	if (std::isfinite(advance) && std::fabs(advance) < 2147483647.0) {
		// Advances the stored phase by the whole chunk's exact amount, not by the summed
		// increments: 256 frames at 0.8 Hz and 44100 Hz give 304 units, where the loop counted
		// 256. Without this, slow sweeps would run at the wrong speed.
		voice_phase[p_voice] += (uint64_t)(int64_t)_round_away((float)advance);
	}
}

Ref<AudioEffectInstance> AudioEffectChorus::instance() {
	Ref<AudioEffectChorusInstance> ins;
	ins.instance();
	ins->base = Ref<AudioEffectChorus>(this);
	// At 44100 Hz, 0.24 s is about 10584 frames. That leaves room for the longest delay and depth
	// the property ranges offer, 50 + 20 ms, plus a chunk.
	const uint32_t size = audio_ring_size_above((int)(audio_effect_mix_rate() * 0.24f));
	ins->input_ring.resize(size);
	AudioFrame *ring = ins->input_ring.ptrw();
	for (uint32_t i = 0; i < size; i++) {
		// Voices read these entries until enough input has come in, so they must start silent.
		ring[i] = AudioFrame(0, 0);
	}
	ins->input_mask = size - 1;
	for (int i = 0; i < MAX_VOICES; i++) {
		ins->voice_filter[i] = AudioFrame(0, 0);
	}
	return ins;
}

void AudioEffectChorus::set_voice_count(int p_voices) {
	// A rejected count leaves the old one. The upper bound also protects the per-voice arrays,
	// which _mix_voice indexes without a check.
	ERR_FAIL_COND(p_voices < 1 || p_voices > MAX_VOICES);
	voice_count = p_voices;
}

// The voice accessors, one per field, through one guard each way.
#define QV_CHORUS_VOICE_FIELD(m_set, m_get, m_field)        \
	void AudioEffectChorus::m_set(int p_voice, float p_v) { \
		ERR_FAIL_INDEX(p_voice, MAX_VOICES);                \
		voice[p_voice].m_field = p_v;                       \
	}                                                       \
	float AudioEffectChorus::m_get(int p_voice) const {     \
		ERR_FAIL_INDEX_V(p_voice, MAX_VOICES, 0);           \
		return voice[p_voice].m_field;                      \
	}

// A bad index makes a setter do nothing and a getter return 0. The values themselves are stored
// unchecked, which is why _mix_voice guards its conversions.
QV_CHORUS_VOICE_FIELD(set_voice_delay_ms, get_voice_delay_ms, delay)
QV_CHORUS_VOICE_FIELD(set_voice_rate_hz, get_voice_rate_hz, rate)
QV_CHORUS_VOICE_FIELD(set_voice_depth_ms, get_voice_depth_ms, depth)
QV_CHORUS_VOICE_FIELD(set_voice_level_db, get_voice_level_db, level)
QV_CHORUS_VOICE_FIELD(set_voice_cutoff_hz, get_voice_cutoff_hz, cutoff)
QV_CHORUS_VOICE_FIELD(set_voice_pan, get_voice_pan, pan)
#undef QV_CHORUS_VOICE_FIELD

void AudioEffectChorus::_validate_property(PropertyInfo &p_property) const {
	if (!p_property.name.begins_with("voice/")) {
		return;
	}
	const int voice_idx = p_property.name.get_slice("/", 1).to_int();
	// The index in the name starts at 1, so with two voices "voice/2/pan" stays and "voice/3/pan"
	// loses its usage flags.
	if (voice_idx > voice_count) {
		p_property.usage = 0;
	}
}

namespace {

// One per-voice property: the last part of its name, its range hint and the names of its bound
// accessors.
struct VoiceProperty {
	const char *suffix;
	const char *hint;
	const char *setter;
	const char *getter;
};

// The accessor names must match those bound in _bind_methods. The cutoff range starts at 1,
// leaving out the 0 that silences a voice, and from 16000 up the filter is bypassed.
const VoiceProperty voice_properties[] = {
	{ "delay_ms", "0,50,0.01", "set_voice_delay_ms", "get_voice_delay_ms" },
	{ "rate_hz", "0.1,20,0.1", "set_voice_rate_hz", "get_voice_rate_hz" },
	{ "depth_ms", "0,20,0.01", "set_voice_depth_ms", "get_voice_depth_ms" },
	{ "level_db", "-60,24,0.1", "set_voice_level_db", "get_voice_level_db" },
	{ "cutoff_hz", "1,20500,1", "set_voice_cutoff_hz", "get_voice_cutoff_hz" },
	{ "pan", "-1,1,0.01", "set_voice_pan", "get_voice_pan" },
};

} // namespace

void AudioEffectChorus::_bind_methods() {
	ClassDB::bind_method("set_voice_count", &AudioEffectChorus::set_voice_count);
	ClassDB::bind_method("get_voice_count", &AudioEffectChorus::get_voice_count);
	ClassDB::bind_method("set_voice_delay_ms", &AudioEffectChorus::set_voice_delay_ms);
	ClassDB::bind_method("get_voice_delay_ms", &AudioEffectChorus::get_voice_delay_ms);
	ClassDB::bind_method("set_voice_rate_hz", &AudioEffectChorus::set_voice_rate_hz);
	ClassDB::bind_method("get_voice_rate_hz", &AudioEffectChorus::get_voice_rate_hz);
	ClassDB::bind_method("set_voice_depth_ms", &AudioEffectChorus::set_voice_depth_ms);
	ClassDB::bind_method("get_voice_depth_ms", &AudioEffectChorus::get_voice_depth_ms);
	ClassDB::bind_method("set_voice_level_db", &AudioEffectChorus::set_voice_level_db);
	ClassDB::bind_method("get_voice_level_db", &AudioEffectChorus::get_voice_level_db);
	ClassDB::bind_method("set_voice_cutoff_hz", &AudioEffectChorus::set_voice_cutoff_hz);
	ClassDB::bind_method("get_voice_cutoff_hz", &AudioEffectChorus::get_voice_cutoff_hz);
	ClassDB::bind_method("set_voice_pan", &AudioEffectChorus::set_voice_pan);
	ClassDB::bind_method("get_voice_pan", &AudioEffectChorus::get_voice_pan);
	ClassDB::bind_method("set_wet", &AudioEffectChorus::set_wet);
	ClassDB::bind_method("get_wet", &AudioEffectChorus::get_wet);
	ClassDB::bind_method("set_dry", &AudioEffectChorus::set_dry);
	ClassDB::bind_method("get_dry", &AudioEffectChorus::get_dry);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "voice_count", PROPERTY_HINT_RANGE, "1,4,1"), "set_voice_count", "get_voice_count");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "dry", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_dry", "get_dry");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wet", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_wet", "get_wet");
	// Registers all 24 properties whatever the voice count, leaving _validate_property to hide the
	// surplus. The index v goes to the accessors, so "voice/1/pan" ends in set_voice_pan(0, ...).
	for (int v = 0; v < MAX_VOICES; v++) {
		for (const VoiceProperty &p : voice_properties) {
			const String name = "voice/" + itos(v + 1) + "/" + p.suffix;
			ADD_PROPERTYI(PropertyInfo(Variant::REAL, name, PROPERTY_HINT_RANGE, p.hint), p.setter, p.getter, v);
		}
	}
}

// Sets up the two voices active by default, panned to opposite sides and swept at different rates.
// The other two keep the struct's defaults, with no sweep and the filter bypassed.
AudioEffectChorus::AudioEffectChorus() {
	voice[0].delay = 15;
	voice[0].rate = 0.8f;
	voice[0].depth = 2;
	voice[0].cutoff = 8000;
	voice[0].pan = -0.5f;
	voice[1].delay = 20;
	voice[1].rate = 1.2f;
	voice[1].depth = 3;
	voice[1].cutoff = 8000;
	voice[1].pan = 0.5f;
}
