#ifndef QV_TIMER_H
#define QV_TIMER_H

// Timer: a node that counts down its wait time in the idle or the physics
// pass and emits "timeout", once (one-shot) or every wait time. Its counting
// rides on the node's internal processing switch of its pass, which is on
// exactly while the timer is started and not paused. The remaining time is
// a double, so long-running repeating timers do not drift.

#include "scene/main/node.h"

class Timer : public Node {
	QVCLASS(Timer, Node);

public:
	enum TimerProcessMode : int {
		TIMER_PROCESS_PHYSICS,
		TIMER_PROCESS_IDLE,
	};

private:
	float wait_time = 1.0; // > 0
	bool one_shot = false;
	bool autostart = false; // cleared once used and by stop
	bool started = false;
	bool paused = false; // the timer's own pause
	double time_left = -1.0; // zero or below: stopped
	TimerProcessMode process_mode = TIMER_PROCESS_IDLE;

	void _set_process(bool p_process);
	void _count(double p_delta);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_wait_time(float p_time);
	float get_wait_time() const { return wait_time; }
	void set_one_shot(bool p_one_shot) { one_shot = p_one_shot; }
	bool is_one_shot() const { return one_shot; }
	void set_autostart(bool p_start) { autostart = p_start; }
	bool has_autostart() const { return autostart; }
	void start(float p_time = -1);
	void stop();
	void set_paused(bool p_paused);
	bool is_paused() const { return paused; }
	bool is_stopped() const { return time_left <= 0; }
	float get_time_left() const { return time_left > 0 ? float(time_left) : 0; }
	void set_timer_process_mode(TimerProcessMode p_mode);
	TimerProcessMode get_timer_process_mode() const { return process_mode; }
};

#endif // QV_TIMER_H
