/*
 * Drives the caller's Timer and keeps no state, so each switch or restart must be told whether the
 * field has the focus.
 */
#include "scene/gui/caret_blink.h"

#include "scene/main/timer.h"

// Without focus the timer stays untouched.
void caret_blink_switch(Timer *p_timer, bool p_enabled, bool p_focused) {
	if (!p_focused) {
		return;
	}
	if (p_enabled) {
		p_timer->start();
	} else {
		p_timer->stop();
	}
}

void caret_blink_restart(Timer *p_timer, bool p_focused) {
	if (p_focused) {
		p_timer->stop();
		p_timer->start();
	}
}

void caret_blink_set_speed(Timer *p_timer, float p_speed) {
	p_timer->set_wait_time(p_speed);
}

float caret_blink_get_speed(const Timer *p_timer) {
	return p_timer->get_wait_time();
}
