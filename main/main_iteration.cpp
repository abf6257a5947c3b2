// One frame: fixed physics steps as the timer synchronisation decides, the
// idle pass, drawing, the per-frame work of the script languages, the
// servers and the debugger, the frame-rate count and the frame pacing. The
// servers' work comes from their rows in main/server_table.cpp.

#include "main/main.h"

#include "core/config/project_settings.h"
#include "core/object/message_queue.h"
#include "core/object/script_language.h"
#include "core/os/engine.h"
#include "core/os/main_loop.h"
#include "core/string/print_string.h"
#include "main/frame_timer.h"
#include "main/main_state.h"
#include "main/performance_monitors.h"
#include "main/server_table.h"

typedef MainState S;

// More steps than this in one frame (after a stall) are dropped, so one
// slow frame cannot make the next ones slower still.
static const int max_physics_steps = 8;

static float _usec_to_sec(uint64_t p_usec) {
	return (float)(p_usec / 1000000.0);
}

// Runs the frame's physics steps; true when the main loop asked for the end.
// r_longest: the longest step, µs.
static bool _run_physics_steps(int p_steps, float p_frame_slice, float p_time_scale, uint64_t &r_longest) {
	OS *os = OS::get_singleton();
	Engine *engine = Engine::get_singleton();
	MessageQueue *message_queue = MessageQueue::get_singleton();
	const float scaled_slice = p_frame_slice * p_time_scale;

	bool exit = false;
	engine->_set_in_physics_frame(true);
	for (int i = 0; i < p_steps; i++) {
		const uint64_t begin = os->get_ticks_usec();
		server_table_step(STEP_PHYSICS_SYNC);
		if (os->get_main_loop()->iteration(scaled_slice)) {
			exit = true;
			break;
		}
		message_queue->flush();
		server_table_step(STEP_PHYSICS, scaled_slice);
		message_queue->flush();

		r_longest = MAX(r_longest, os->get_ticks_usec() - begin);
		S::physics_process_max = MAX(S::physics_process_max, os->get_ticks_usec() - begin);
		engine->_add_physics_frame();
	}
	engine->_set_in_physics_frame(false);
	return exit;
}

bool Main::iteration() {
	OS *os = OS::get_singleton();
	Engine *engine = Engine::get_singleton();
	// A rate below 1 is no fixed rate at all: as a rate, 0 would make each
	// frame infinitely long (its step count an infinity converted to int,
	// which is undefined) and a negative rate frames of negative length.
	const bool fixed_rate = S::fixed_fps >= 1;

	const uint64_t ticks = os->get_ticks_usec();
	engine->_set_frame_ticks(ticks);
	S::main_timer_sync.set_ticks(ticks);
	S::main_timer_sync.set_fixed_fps(fixed_rate ? S::fixed_fps : -1);
	const uint64_t elapsed = ticks - last_ticks;

	const int physics_fps = engine->get_iterations_per_second();
	const float frame_slice = 1.0 / physics_fps;
	const float time_scale = engine->get_time_scale();

	FrameAdvance advance = S::main_timer_sync.advance(frame_slice, physics_fps);
	double step = advance.idle_step;
	const double scaled_step = step * time_scale;
	engine->_set_frame_step(step);
	engine->_set_physics_interpolation_fraction(advance.interpolation_fraction);

	frame += elapsed;
	last_ticks = ticks;

	if (!fixed_rate && advance.physics_steps > max_physics_steps) {
		// The accumulator has been charged for the dropped steps: their time is lost.
		step -= (float)((advance.physics_steps - max_physics_steps) * frame_slice);
		advance.physics_steps = max_physics_steps;
	}

	uint64_t physics_time = 0;
	bool exit = _run_physics_steps(advance.physics_steps, frame_slice, time_scale, physics_time);

	const uint64_t idle_begin = os->get_ticks_usec();
	if (os->get_main_loop()->idle(step * time_scale)) {
		exit = true;
	}
	MessageQueue::get_singleton()->flush();
	server_table_step(STEP_DRAW, scaled_step);

	const uint64_t idle_time = os->get_ticks_usec() - idle_begin;
	S::idle_process_max = MAX(S::idle_process_max, idle_time);
	const uint64_t frame_time = os->get_ticks_usec() - ticks;

	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		if (ScriptLanguage *language = ScriptServer::get_language(i)) {
			language->frame();
		}
	}
	server_table_step(STEP_FRAME_END);

	if (S::script_debugger) {
		if (S::script_debugger->is_profiling()) {
			S::script_debugger->profiling_set_frame_times(_usec_to_sec(frame_time), _usec_to_sec(idle_time), _usec_to_sec(physics_time), frame_slice);
		}
		S::script_debugger->idle_poll();
	}

	frames++;
	engine->_add_idle_frame();

	if (frame > 1000000) {
		if (S::print_fps || bool(ProjectSettings::get_singleton()->get_setting("debug/settings/stdout/print_fps"))) {
			print_line("Game FPS: " + itos(frames));
		}
		engine->_set_frames_per_second(frames);
		S::performance->set_process_time(_usec_to_sec(S::idle_process_max));
		S::performance->set_physics_process_time(_usec_to_sec(S::physics_process_max));
		S::idle_process_max = 0;
		S::physics_process_max = 0;
		frame %= 1000000;
		frames = 0;
	}

	if (!fixed_rate) {
		os->add_frame_delay(os->can_draw());
	}
	const bool quit = exit || (!fixed_rate && S::auto_quit);
	if (quit) {
		// The last frame's draw may still run on the render thread, and its
		// frame signals call into the scene (fonts uploading glyph pages,
		// particles, scripts), which the main loop's finish frees next.
		server_table_step(STEP_SHUTDOWN);
	}
	return quit;
}
