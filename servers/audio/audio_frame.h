#ifndef QV_AUDIO_FRAME_H
#define QV_AUDIO_FRAME_H

// AudioFrame: one stereo sample, left and right as 32-bit floats, with
// per-channel arithmetic. Buffers of frames are the unit of all mixing;
// the layout (two packed floats) is what the drivers and effects index.

#include "core/base/typedefs.h"

struct AudioFrame {
	float l = 0.0f; // any float; the mix clamps only at the output
	float r = 0.0f;

	QV_FORCE_INLINE AudioFrame() {}
	QV_FORCE_INLINE AudioFrame(float p_l, float p_r) :
			l(p_l), r(p_r) {}

	QV_FORCE_INLINE const float &operator[](int p_idx) const { return p_idx == 0 ? l : r; }
	QV_FORCE_INLINE float &operator[](int p_idx) { return p_idx == 0 ? l : r; }

	QV_FORCE_INLINE AudioFrame operator+(const AudioFrame &p_o) const { return AudioFrame(l + p_o.l, r + p_o.r); }
	QV_FORCE_INLINE AudioFrame operator-(const AudioFrame &p_o) const { return AudioFrame(l - p_o.l, r - p_o.r); }
	QV_FORCE_INLINE AudioFrame operator*(const AudioFrame &p_o) const { return AudioFrame(l * p_o.l, r * p_o.r); }
	QV_FORCE_INLINE AudioFrame operator/(const AudioFrame &p_o) const { return AudioFrame(l / p_o.l, r / p_o.r); }
	QV_FORCE_INLINE AudioFrame operator*(float p_s) const { return AudioFrame(l * p_s, r * p_s); }
	QV_FORCE_INLINE AudioFrame operator/(float p_s) const { return AudioFrame(l / p_s, r / p_s); }
	QV_FORCE_INLINE void operator+=(const AudioFrame &p_o) {
		l += p_o.l;
		r += p_o.r;
	}
	QV_FORCE_INLINE void operator-=(const AudioFrame &p_o) {
		l -= p_o.l;
		r -= p_o.r;
	}
	QV_FORCE_INLINE void operator*=(const AudioFrame &p_o) {
		l *= p_o.l;
		r *= p_o.r;
	}
	QV_FORCE_INLINE void operator*=(float p_s) {
		l *= p_s;
		r *= p_s;
	}
	QV_FORCE_INLINE void operator/=(float p_s) {
		l /= p_s;
		r /= p_s;
	}
};

QV_FORCE_INLINE AudioFrame operator*(float p_s, const AudioFrame &p_f) {
	return AudioFrame(p_f.l * p_s, p_f.r * p_s);
}

#endif // QV_AUDIO_FRAME_H
