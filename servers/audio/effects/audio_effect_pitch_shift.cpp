#include "servers/audio/effects/audio_effect_pitch_shift.h"

#include "core/object/class_db.h"
#include "servers/audio/effects/audio_effect_math.h"
#include "servers/audio/effects/audio_fft_size.h"

void AudioEffectPitchShiftInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	const float rate = audio_effect_mix_rate();
	float pitch = base->get_pitch_scale();
	// A NaN slips past the setter's test, and a NaN or infinite factor makes
	// a bin index far outside the shifter's arrays (a write out of bounds).
	// A finite factor is held where a bin index (bin times factor, in 64
	// bits) still fits for the largest frame: up to there every factor
	// keeps its own sound (the lowest bin stays, moved by the factor).
	pitch = std::isfinite(pitch) ? MIN(pitch, 2.0e15f) : 1.0f;
	const int over = MIN(base->get_oversampling(), frame_samples);
	float *in_l = (float *)const_cast<AudioFrame *>(p_src_frames);
	float *out_l = (float *)p_dst_frames;
	shift_l.PitchShift(pitch, p_frame_count, frame_samples, over, rate, in_l, out_l, 2);
	shift_r.PitchShift(pitch, p_frame_count, frame_samples, over, rate, in_l + 1, out_l + 1, 2);
}

Ref<AudioEffectInstance> AudioEffectPitchShift::instance() {
	Ref<AudioEffectPitchShiftInstance> ins;
	ins.instance();
	ins->base = Ref<AudioEffectPitchShift>(this);
	ins->frame_samples = audio_fft_sizes[fft_size];
	return ins;
}

void AudioEffectPitchShift::set_pitch_scale(float p_pitch_scale) {
	ERR_FAIL_COND(p_pitch_scale <= 0.0);
	pitch_scale.store(p_pitch_scale, std::memory_order_relaxed);
}

void AudioEffectPitchShift::set_oversampling(int p_oversampling) {
	ERR_FAIL_COND(p_oversampling < 4);
	oversampling.store(p_oversampling, std::memory_order_relaxed);
}

void AudioEffectPitchShift::set_fft_size(int p_fft_size) {
	ERR_FAIL_INDEX(p_fft_size, FFT_SIZE_MAX);
	fft_size = (FFT_Size)p_fft_size;
}

void AudioEffectPitchShift::_bind_methods() {
	ClassDB::bind_method("set_pitch_scale", &AudioEffectPitchShift::set_pitch_scale);
	ClassDB::bind_method("get_pitch_scale", &AudioEffectPitchShift::get_pitch_scale);
	ClassDB::bind_method("set_oversampling", &AudioEffectPitchShift::set_oversampling);
	ClassDB::bind_method("get_oversampling", &AudioEffectPitchShift::get_oversampling);
	ClassDB::bind_method("set_fft_size", &AudioEffectPitchShift::set_fft_size);
	ClassDB::bind_method("get_fft_size", &AudioEffectPitchShift::get_fft_size);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pitch_scale", PROPERTY_HINT_RANGE, "0.01,16,0.01"), "set_pitch_scale", "get_pitch_scale");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "oversampling", PROPERTY_HINT_RANGE, "4,32,1"), "set_oversampling", "get_oversampling");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fft_size", PROPERTY_HINT_ENUM, "256,512,1024,2048,4096"), "set_fft_size", "get_fft_size");
	audio_bind_fft_size_constants(get_class_cstr_static());
}
