#ifndef QV_AUDIO_EFFECT_MATH_H
#define QV_AUDIO_EFFECT_MATH_H

// Decibels to a linear factor as every effect computes it: in double, then
// rounded to a float (ln 10 / 20 = 0.11512925464970228).

#include <cmath>

inline float audio_db_to_linear(float p_db) {
	return (float)std::exp((double)p_db * 0.11512925464970228);
}

#endif // QV_AUDIO_EFFECT_MATH_H
