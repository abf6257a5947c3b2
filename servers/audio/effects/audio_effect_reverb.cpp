/*
 * Runs the two sides of a stereo block through two separate mono reverbs. Creating an instance
 * fixes each reverb's mix rate and spread base; after that, every block first copies the effect's
 * current settings into both, then splits the frames into single-channel runs, filters them and
 * writes them back. The two sides take turns with the same pair of scratch arrays, so one side's
 * result must be stored before the other is processed.
 */
#include "servers/audio/effects/audio_effect_reverb.h"

#include "core/object/class_db.h"
#include "servers/audio_server.h"

void AudioEffectReverbInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	// The settings are pushed again for every block, so a change made on the effect reaches
	// instances that are already playing.
	for (int i = 0; i < 2; i++) {
		Reverb &r = reverb[i];
		r.set_predelay(base->predelay);
		r.set_predelay_feedback(base->predelay_fb);
		r.set_highpass(base->hpf);
		r.set_room_size(base->room_size);
		r.set_damp(base->damping);
		r.set_extra_spread(base->spread);
		r.set_wet(base->wet);
		r.set_dry(base->dry);
	}
	int todo = p_frame_count;
	int offset = 0;
	while (todo) {
		const int to_mix = MIN(todo, (int)Reverb::INPUT_BUFFER_MAX_SIZE);
		for (int j = 0; j < to_mix; j++) {
			tmp_src[j] = p_src_frames[offset + j].l;
		}
		reverb[0].process(tmp_src, tmp_dst, to_mix);
		// Only the left field is written here, so the right input is still intact when it is
		// loaded, even if source and destination are the same buffer.
		for (int j = 0; j < to_mix; j++) {
			p_dst_frames[offset + j].l = tmp_dst[j];
			tmp_src[j] = p_src_frames[offset + j].r;
		}
		reverb[1].process(tmp_src, tmp_dst, to_mix);
		for (int j = 0; j < to_mix; j++) {
			p_dst_frames[offset + j].r = tmp_dst[j];
		}
		offset += to_mix;
		todo -= to_mix;
	}
}

void AudioEffectReverb::set_predelay_feedback(float p_feedback) {
	// The one setter here that limits its value: 1.5 is stored, and read back, as 0.98. A feedback
	// gain below 1 makes each repeat quieter than the last.
	predelay_fb = CLAMP(p_feedback, 0.0f, 0.98f);
}

Ref<AudioEffectInstance> AudioEffectReverb::instance() {
	Ref<AudioEffectReverbInstance> ins;
	ins.instance();
	ins->base = Ref<AudioEffectReverb>(this);
	const float rate = AudioServer::get_singleton() ? AudioServer::get_singleton()->get_mix_rate() : 44100.0f;
	ins->reverb[0].set_mix_rate(rate);
	ins->reverb[0].set_extra_spread_base(0);
	ins->reverb[1].set_mix_rate(rate);
	// At 44100 Hz this is about 23 samples. The left side's base is 0, so the two sides do not
	// ring alike.
	ins->reverb[1].set_extra_spread_base(0.000521f);
	return ins;
}

void AudioEffectReverb::_bind_methods() {
	ClassDB::bind_method("set_predelay_msec", &AudioEffectReverb::set_predelay_msec);
	ClassDB::bind_method("get_predelay_msec", &AudioEffectReverb::get_predelay_msec);
	ClassDB::bind_method("set_predelay_feedback", &AudioEffectReverb::set_predelay_feedback);
	ClassDB::bind_method("get_predelay_feedback", &AudioEffectReverb::get_predelay_feedback);
	ClassDB::bind_method("set_room_size", &AudioEffectReverb::set_room_size);
	ClassDB::bind_method("get_room_size", &AudioEffectReverb::get_room_size);
	ClassDB::bind_method("set_damping", &AudioEffectReverb::set_damping);
	ClassDB::bind_method("get_damping", &AudioEffectReverb::get_damping);
	ClassDB::bind_method("set_spread", &AudioEffectReverb::set_spread);
	ClassDB::bind_method("get_spread", &AudioEffectReverb::get_spread);
	ClassDB::bind_method("set_dry", &AudioEffectReverb::set_dry);
	ClassDB::bind_method("get_dry", &AudioEffectReverb::get_dry);
	ClassDB::bind_method("set_wet", &AudioEffectReverb::set_wet);
	ClassDB::bind_method("get_wet", &AudioEffectReverb::get_wet);
	ClassDB::bind_method("set_hpf", &AudioEffectReverb::set_hpf);
	ClassDB::bind_method("get_hpf", &AudioEffectReverb::get_hpf);

	ADD_GROUP("Predelay", "predelay_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "predelay_msec", PROPERTY_HINT_RANGE, "20,500,1"), "set_predelay_msec", "get_predelay_msec");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "predelay_feedback", PROPERTY_HINT_RANGE, "0,0.98,0.01"), "set_predelay_feedback", "get_predelay_feedback");
	// The empty group closes Predelay, so the properties below are not listed under it.
	ADD_GROUP("", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "room_size", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_room_size", "get_room_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "damping", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_damping", "get_damping");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "spread", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_spread", "get_spread");
	// The property is called hipass although its methods say hpf; scripts that use the property
	// depend on that name.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "hipass", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_hpf", "get_hpf");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "dry", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_dry", "get_dry");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wet", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_wet", "get_wet");
}
