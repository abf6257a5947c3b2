// The table of easing curves, [transition][ease], in the order of Tween's
// TransitionType and EaseType.

#include "scene/animation/easing_equations.h"

namespace easing {

#define QV_EASING_ROW(m_name) \
	{ &m_name::in, &m_name::out, &m_name::in_out, &m_name::out_in }

const Interpolater interpolaters[TRANSITION_COUNT][EASE_COUNT] = {
	QV_EASING_ROW(linear),
	QV_EASING_ROW(sine),
	QV_EASING_ROW(quint),
	QV_EASING_ROW(quart),
	QV_EASING_ROW(quad),
	QV_EASING_ROW(expo),
	QV_EASING_ROW(elastic),
	QV_EASING_ROW(cubic),
	QV_EASING_ROW(circ),
	QV_EASING_ROW(bounce),
	QV_EASING_ROW(back),
};

#undef QV_EASING_ROW

} // namespace easing
