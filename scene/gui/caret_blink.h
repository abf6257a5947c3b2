#ifndef QV_CARET_BLINK_H
#define QV_CARET_BLINK_H

// The blinking caret the text fields share: a repeating timer, a child of
// the field, whose timeouts flip whether the caret is drawn. It runs only
// while the field has the focus and blinking is on.

class Timer;

// Starts or stops the timer for blinking switched on or off.
void caret_blink_switch(Timer *p_timer, bool p_enabled, bool p_focused);
// A new full visible phase: the timer starts over (only while focused).
void caret_blink_restart(Timer *p_timer, bool p_focused);
// The time of one phase (the fields refuse a zero or negative one first).
void caret_blink_set_speed(Timer *p_timer, float p_speed);
float caret_blink_get_speed(const Timer *p_timer);

#endif // QV_CARET_BLINK_H
