#include "servers/audio/effects/audio_effect_stereo_enhance.h"

#include "core/object/class_db.h"
#include "servers/audio/effects/audio_effect_math.h"

void AudioEffectStereoEnhanceInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	const float k = base->get_pan_pullout();
	const float s = base->get_surround();
	const double t = (double)base->get_time_pullout() / 1000.0;
	const double delay_d = (double)audio_effect_mix_rate() * t;
	// The index arithmetic below is unsigned 32-bit, so any delay wraps the
	// ring. A huge one is reduced modulo 2^32 in double first: converting it
	// straight to an integer has no defined result. NaN and infinities have
	// no frame count at all and delay nothing.
	uint32_t delay = 0;
	if (std::isfinite(delay_d)) {
		double wrapped = std::fmod(std::trunc(delay_d), 4294967296.0);
		if (wrapped < 0) {
			wrapped += 4294967296.0;
		}
		delay = (uint32_t)wrapped;
	}
	if (p_frame_count <= 0) {
		return;
	}
	if (delay_ring.empty()) {
		// The ring was refused at creation: widening still applies, the
		// delay and the surround, which both live in the ring, do not.
		for (int i = 0; i < p_frame_count; i++) {
			const float l = p_src_frames[i].l;
			const float r = p_src_frames[i].r;
			const float m = (l + r) * 0.5f;
			p_dst_frames[i].l = (l - m) * k + m;
			p_dst_frames[i].r = (r - m) * k + m;
		}
		ring_pos += (uint32_t)p_frame_count;
		return;
	}
	float *ring = delay_ring.ptrw();
	const uint32_t p = ring_pos;
	for (int i = 0; i < p_frame_count; i++) {
		const uint32_t w = (p + (uint32_t)i) & ring_mask;
		const uint32_t q = (p + (uint32_t)i - delay) & ring_mask;
		const float l = p_src_frames[i].l;
		const float r = p_src_frames[i].r;
		const float m = (l + r) * 0.5f;
		const float lw = (l - m) * k + m;
		const float rw = (r - m) * k + m;
		if (s > 0.0f) {
			ring[w] = (lw + rw) * 0.5f;
			const float v = ring[q] * s;
			p_dst_frames[i].l = lw + v;
			p_dst_frames[i].r = rw - v;
		} else {
			ring[w] = rw;
			p_dst_frames[i].l = lw;
			p_dst_frames[i].r = ring[q];
		}
	}
	ring_pos += (uint32_t)p_frame_count;
}

Ref<AudioEffectInstance> AudioEffectStereoEnhance::instance() {
	Ref<AudioEffectStereoEnhanceInstance> ins;
	ins.instance();
	ins->base = Ref<AudioEffectStereoEnhance>(this);
	const uint32_t size = audio_ring_size_above((int)(audio_effect_mix_rate() * 0.052f));
	// A refused ring (reported by the allocator) leaves the Vector empty and
	// its pointer null: the instance then runs without one (see process).
	if (ins->delay_ring.resize(size) != OK) {
		return ins;
	}
	ins->ring_mask = size - 1;
	float *ring = ins->delay_ring.ptrw();
	for (uint32_t i = 0; i < size; i++) {
		ring[i] = 0.0f;
	}
	return ins;
}

void AudioEffectStereoEnhance::_bind_methods() {
	ClassDB::bind_method("set_pan_pullout", &AudioEffectStereoEnhance::set_pan_pullout);
	ClassDB::bind_method("get_pan_pullout", &AudioEffectStereoEnhance::get_pan_pullout);
	ClassDB::bind_method("set_time_pullout", &AudioEffectStereoEnhance::set_time_pullout);
	ClassDB::bind_method("get_time_pullout", &AudioEffectStereoEnhance::get_time_pullout);
	ClassDB::bind_method("set_surround", &AudioEffectStereoEnhance::set_surround);
	ClassDB::bind_method("get_surround", &AudioEffectStereoEnhance::get_surround);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pan_pullout", PROPERTY_HINT_RANGE, "0,4,0.01"), "set_pan_pullout", "get_pan_pullout");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "time_pullout_ms", PROPERTY_HINT_RANGE, "0,50,0.01"), "set_time_pullout", "get_time_pullout");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "surround", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_surround", "get_surround");
}
