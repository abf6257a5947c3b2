/*
 * Splits each sample with a one-pole low-pass, bends the low part with the chosen curve and adds
 * the rest back. process() reads the settings once per block and turns them into the constants of
 * a Shape, whose apply() then runs for every sample. The filter memory is kept per side in the
 * instance and carries over between blocks, while the settings belong to the shared effect.
 */
#include "servers/audio/effects/audio_effect_distortion.h"

#include "core/object/class_db.h"
#include "servers/audio/effects/audio_effect_math.h"

namespace {

// What one block needs of the settings, computed once.
struct Shape {
	int mode;
	float drive;
	float atan_mult; // M
	float atan_div; // D
	float lofi; // grid L
	float clip_exp;
	float wave_k;

	float apply(float x) const {
		switch (mode) {
			case AudioEffectDistortion::MODE_CLIP: {
				// The power is taken of the magnitude and the sign put back after. At drive 0.5
				// the exponent is about 0.5, so 0.25 becomes about 0.5 and -0.25 about -0.5.
				const float a = std::fabs(x);
				float p = std::pow(a, clip_exp);
				p = x < 0.0f ? -p : p;
				return p > 1.0f ? 1.0f : (p < -1.0f ? -1.0f : p);
			}
			case AudioEffectDistortion::MODE_ATAN:
				return std::atan(x * atan_mult) * atan_div;
			case AudioEffectDistortion::MODE_LOFI:
				// Rounds to the nearest multiple of 1/lofi: with a grid of 4, 0.3 becomes 0.25.
				return std::floor(x * lofi + 0.5f) / lofi;
			case AudioEffectDistortion::MODE_OVERDRIVE: {
				const double X = (double)x * 0.686306;
				// z falls from 2 at silence towards 1 for loud input, which makes the curve
				// lopsided: X = 1 gives about 0.81 but X = -1 about -1.29. Drive plays no part in
				// this mode.
				const double z = 1.0 + std::exp(-0.75 * std::sqrt(std::fabs(X)));
				const float ex = std::exp((float)X);
				return (ex - std::exp((float)(-X * z))) / (ex + std::exp((float)-X));
			}
			case AudioEffectDistortion::MODE_WAVESHAPE: {
				// Keeps 0, 1 and -1 in place for any wave_k of zero or more and lifts what lies
				// between: with wave_k 2, 0.5 becomes 0.75.
				const float ka = wave_k * std::fabs(x);
				return (float)((1.0 + (double)wave_k) * (double)x / (1.0 + (double)ka));
			}
			default:
				return x;
		}
	}
};

} // namespace

// Each setting is loaded separately, so a block may combine old and new values while several are
// being changed, but each value stays the same throughout the block.
void AudioEffectDistortionInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	const AudioEffectDistortion *b = base.ptr();
	const float drive = b->get_drive();
	const float a = std::exp((float)(-Math_TAU * (double)b->get_keep_hf_hz() / (double)audio_effect_mix_rate()));
	const float pre = audio_db_to_linear(b->get_pre_gain());
	const float post = audio_db_to_linear(b->get_post_gain());
	Shape shape;
	shape.mode = b->get_mode();
	shape.drive = drive;
	// The added 0.001 keeps the multiplier above zero at drive 0, where the power term cancels out
	// and the next line would divide by atan(0).
	shape.atan_mult = (float)(std::pow(10.0, 3.0 * (double)(drive * drive)) - 1.0 + 0.001);
	// Scales a full-scale input to 1 / (1 + 8 * drive): 1 at drive 0, 0.2 at drive 0.5.
	shape.atan_div = (float)(1.0 / ((1.0 + (double)(8.0f * drive)) * (double)std::atan(shape.atan_mult)));
	// Drive 0 gives 65536 steps per unit, drive 1 gives 4.
	shape.lofi = std::pow(2.0f, (float)((1.0 - (double)drive) * 14.0 + 2.0));
	shape.clip_exp = (float)(1.0001 - (double)drive);
	// The small excess over 1 here and in clip_exp keeps the divisor and the exponent above zero
	// at drive 1.
	shape.wave_k = (float)((double)(2.0f * drive) / (1.00001 - (double)drive));

	// Frames are walked as interleaved floats, left on even n and right on odd, which relies on
	// AudioFrame being exactly two floats in that order.
	const float *src = (const float *)p_src_frames;
	float *dst = (float *)p_dst_frames;
	for (int n = 0; n < p_frame_count * 2; n++) {
		const int side = n & 1;
		const float s = src[n];
		const float w = audio_flush_tiny((1.0f - a) * s + a * lowpass_state[side]);
		lowpass_state[side] = w;
		// s - w is exactly what the low-pass removed, so the gains and the curve leave it alone.
		dst[n] = shape.apply(w * pre) * post + (s - w);
	}
}

Ref<AudioEffectInstance> AudioEffectDistortion::instance() {
	Ref<AudioEffectDistortionInstance> ins;
	ins.instance();
	ins->base = Ref<AudioEffectDistortion>(this);
	return ins;
}

void AudioEffectDistortion::_bind_methods() {
	ClassDB::bind_method("set_mode", &AudioEffectDistortion::set_mode);
	ClassDB::bind_method("get_mode", &AudioEffectDistortion::get_mode);
	ClassDB::bind_method("set_pre_gain", &AudioEffectDistortion::set_pre_gain);
	ClassDB::bind_method("get_pre_gain", &AudioEffectDistortion::get_pre_gain);
	ClassDB::bind_method("set_keep_hf_hz", &AudioEffectDistortion::set_keep_hf_hz);
	ClassDB::bind_method("get_keep_hf_hz", &AudioEffectDistortion::get_keep_hf_hz);
	ClassDB::bind_method("set_drive", &AudioEffectDistortion::set_drive);
	ClassDB::bind_method("get_drive", &AudioEffectDistortion::get_drive);
	ClassDB::bind_method("set_post_gain", &AudioEffectDistortion::set_post_gain);
	ClassDB::bind_method("get_post_gain", &AudioEffectDistortion::get_post_gain);
	// The hint names are in the order of the Mode values, so a mode added to the enum needs its
	// name at the same place here.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Clip,ATan,LoFi,Overdrive,WaveShape"), "set_mode", "get_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pre_gain", PROPERTY_HINT_RANGE, "-60,60,0.01"), "set_pre_gain", "get_pre_gain");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "keep_hf_hz", PROPERTY_HINT_RANGE, "1,20500,1"), "set_keep_hf_hz", "get_keep_hf_hz");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "drive", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drive", "get_drive");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "post_gain", PROPERTY_HINT_RANGE, "-80,24,0.01"), "set_post_gain", "get_post_gain");
	BIND_CONSTANT(MODE_CLIP);
	BIND_CONSTANT(MODE_ATAN);
	BIND_CONSTANT(MODE_LOFI);
	BIND_CONSTANT(MODE_OVERDRIVE);
	BIND_CONSTANT(MODE_WAVESHAPE);
}
