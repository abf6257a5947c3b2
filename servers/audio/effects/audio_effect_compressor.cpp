/*
 * Turns a signal's level above a threshold into a gain reduction, frame by frame. process reads
 * the settings once per block, picks the signal to measure, and runs its overshoot through
 * envelope_db, which carries over between blocks. The gain found is applied to the channel's own
 * input even when a sidechain is measured. The numeric settings are atomics, while the sidechain
 * name relies on the server lock.
 */
#include "servers/audio/effects/audio_effect_compressor.h"

#include "core/object/class_db.h"
#include "servers/audio/effects/audio_effect_math.h"

// 2.08136898 x linear-to-dB(FLT_MAX): no finite peak/threshold goes past it.
static constexpr float kMaxOvershootDb = 1604.0f;

void AudioEffectCompressorInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	const AudioEffectCompressor *b = base.ptr();
	const float threshold = audio_db_to_linear(b->get_threshold());
	const float rate = audio_effect_mix_rate();
	// The share of the old envelope kept per frame, so about 63% of a gap closes in the set time.
	// At 44100 Hz, 20 us is 0.882 frames and gives about 0.32; a release of 250 ms is 11025 frames
	// and gives about 0.9999.
	const float attack = std::exp(-1.0f / ((b->get_attack_us() / 1000000.0f) * rate));
	const float release = std::exp(-1.0f / ((b->get_release_ms() / 1000.0f) * rate));
	const float makeup = audio_db_to_linear(b->get_gain());
	const float mix = b->get_mix();
	const float ratio = b->get_ratio();

	const AudioFrame *detect = p_src_frames;
	AudioServer *as = AudioServer::get_singleton();
	if (as && channel_index != -1 && b->sidechain != StringName()) {
		const int bus = as->thread_find_bus_index(b->sidechain);
		// The other bus may have fewer channels than this one. When a check fails or there is no
		// buffer, the input itself is measured.
		if (bus >= 0 && bus < as->get_bus_count() && channel_index < as->get_bus_channels(bus)) {
			const AudioFrame *side = as->thread_get_channel_mix_buffer(bus, channel_index);
			detect = side ? side : p_src_frames;
		}
	}

	for (int i = 0; i < p_frame_count; i++) {
		// The louder side drives one gain for both, so the stereo balance holds.
		const float peak = MAX(std::fabs(detect[i].l), std::fabs(detect[i].r));
		float over = 2.08136898f * audio_linear_to_db(peak / threshold);
		// A threshold whose linear value rounds to 0 makes silence 0/0 (NaN,
		// taken as no overshoot) and sound x/0 (infinity, taken as the largest
		// overshoot a finite ratio reaches). Either, let into the envelope,
		// would make it NaN and the output NaN from then on.
		if (!(over >= 0.0f)) {
			over = 0.0f;
		} else if (over > kMaxOvershootDb) {
			over = kMaxOvershootDb;
		}
		const float coef = over > envelope_db ? attack : release;
		envelope_db = over + coef * (envelope_db - over);
		// A peak of 0.5 over a threshold of 0.25 is 6.02 dB, or 12.53 after scaling. Once the
		// envelope has settled there, ratio 4 gives -12.53 * 3 / 4 = -9.4 dB, a factor of about
		// 0.34. Ratio 1 gives no reduction.
		const float g = audio_db_to_linear(-envelope_db * (ratio - 1.0f) / ratio);
		const AudioFrame x = p_src_frames[i];
		// Makeup gain acts on the compressed share only, so a mix of 0 returns the input.
		p_dst_frames[i].l = x.l * g * makeup * mix + x.l * (1.0f - mix);
		p_dst_frames[i].r = x.r * g * makeup * mix + x.r * (1.0f - mix);
	}
}

Ref<AudioEffectInstance> AudioEffectCompressor::instance() {
	Ref<AudioEffectCompressorInstance> ins;
	ins.instance();
	ins->base = Ref<AudioEffectCompressor>(this);
	return ins;
}

void AudioEffectCompressor::set_sidechain(const StringName &p_bus) {
	AudioServer *as = AudioServer::get_singleton();
	if (as) {
		// Unlike the float settings the name is not atomic, so the lock keeps the mix from reading
		// it half written.
		as->lock();
	}
	sidechain = p_bus;
	if (as) {
		as->unlock();
	}
}

StringName AudioEffectCompressor::get_sidechain() const {
	return sidechain;
}

void AudioEffectCompressor::_validate_property(PropertyInfo &p_property) const {
	AudioServer *as = AudioServer::get_singleton();
	if (p_property.name != "sidechain" || !as) {
		return;
	}
	String buses;
	for (int i = 0; i < as->get_bus_count(); i++) {
		// The comma goes before each name, so buses A and B give ",A,B". The blank first choice
		// stands for no sidechain.
		buses += ",";
		buses += as->get_bus_name(i);
	}
	p_property.hint_string = buses;
}

void AudioEffectCompressor::_bind_methods() {
	ClassDB::bind_method("set_threshold", &AudioEffectCompressor::set_threshold);
	ClassDB::bind_method("get_threshold", &AudioEffectCompressor::get_threshold);
	ClassDB::bind_method("set_ratio", &AudioEffectCompressor::set_ratio);
	ClassDB::bind_method("get_ratio", &AudioEffectCompressor::get_ratio);
	ClassDB::bind_method("set_gain", &AudioEffectCompressor::set_gain);
	ClassDB::bind_method("get_gain", &AudioEffectCompressor::get_gain);
	ClassDB::bind_method("set_attack_us", &AudioEffectCompressor::set_attack_us);
	ClassDB::bind_method("get_attack_us", &AudioEffectCompressor::get_attack_us);
	ClassDB::bind_method("set_release_ms", &AudioEffectCompressor::set_release_ms);
	ClassDB::bind_method("get_release_ms", &AudioEffectCompressor::get_release_ms);
	ClassDB::bind_method("set_mix", &AudioEffectCompressor::set_mix);
	ClassDB::bind_method("get_mix", &AudioEffectCompressor::get_mix);
	ClassDB::bind_method("set_sidechain", &AudioEffectCompressor::set_sidechain);
	ClassDB::bind_method("get_sidechain", &AudioEffectCompressor::get_sidechain);
	// The ranges are hints for the editor; the setters store whatever they are given.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "threshold", PROPERTY_HINT_RANGE, "-60,0,0.1"), "set_threshold", "get_threshold");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ratio", PROPERTY_HINT_RANGE, "1,48,0.1"), "set_ratio", "get_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gain", PROPERTY_HINT_RANGE, "-20,20,0.1"), "set_gain", "get_gain");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "attack_us", PROPERTY_HINT_RANGE, "20,2000,1"), "set_attack_us", "get_attack_us");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "release_ms", PROPERTY_HINT_RANGE, "20,2000,1"), "set_release_ms", "get_release_ms");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "mix", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_mix", "get_mix");
	// Has no choices here because the buses can change; _validate_property fills them in from the
	// server's current list.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "sidechain", PROPERTY_HINT_ENUM), "set_sidechain", "get_sidechain");
}
