#ifndef QV_SCENE_TREE_TIMER_H
#define QV_SCENE_TREE_TIMER_H

// SceneTreeTimer: a one-shot countdown that needs no node. Only
// SceneTree::create_timer makes one; the tree's list holds a reference until
// it emits "timeout" (once, when its time left goes below 0) or the tree
// finishes (then it never emits).

#include "core/object/reference.h"

class SceneTreeTimer : public Reference {
	QVCLASS(SceneTreeTimer, Reference);

	float time_left = 0; // seconds
	bool process_pause = true; // counts while the tree is paused

protected:
	static void _bind_methods();

public:
	void set_time_left(float p_time) { time_left = p_time; }
	float get_time_left() const { return time_left; }
	void set_pause_mode_process(bool p_process) { process_pause = p_process; }
	bool is_pause_mode_process() const { return process_pause; }
};

#endif // QV_SCENE_TREE_TIMER_H
