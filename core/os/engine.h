#ifndef QV_ENGINE_H
#define QV_ENGINE_H

// STAND-IN until the Engine singleton is built: the two timing values the
// OS frame pacing reads. Start-up sets them; one instance at most.

#include "core/base/typedefs.h"

class Engine {
	static Engine *singleton;

	uint32_t frame_delay = 0; // fixed sleep per frame, milliseconds
	int target_fps = 0; // 0 or less: no target

public:
	static Engine *get_singleton() { return singleton; }

	void set_frame_delay(uint32_t p_msec) { frame_delay = p_msec; }
	uint32_t get_frame_delay() const { return frame_delay; }
	void set_target_fps(int p_fps) { target_fps = p_fps; }
	int get_target_fps() const { return target_fps; }

	Engine();
	~Engine();
	Engine(const Engine &) = delete;
	Engine &operator=(const Engine &) = delete;
};

#endif // QV_ENGINE_H
