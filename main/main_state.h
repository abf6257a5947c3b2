#ifndef QV_MAIN_STATE_H
#define QV_MAIN_STATE_H

// The start-up module's state, shared by the files of main/ (set-up one and
// two, start, the frame loop, shutdown) and read by their tests; nothing
// else includes it.
//
// Main thread only. The owned objects are made and freed by the rows of
// main/server_table.cpp (the script debugger and the message queue by
// set-up one itself), which clear each pointer once its object is gone;
// the servers that only the rows use are kept there.

#include "core/base/memory.h"
#include "core/math/vector2.h"
#include "core/os/os.h"
#include "main/frame_timer.h"

class AudioServer;
class Engine;
class FileAccessNetworkClient;
class InputMap;
class MessageQueue;
class PackedData;
class Performance;
class ProjectSettings;
class ScriptDebugger;
class TranslationServer;

struct MainState {
	/* Owned objects */
	static Engine *engine;
	static ProjectSettings *globals;
	static InputMap *input_map;
	static TranslationServer *translation_server;
	static Performance *performance;
	static PackedData *packed_data;
	static FileAccessNetworkClient *file_access_network_client;
	static ScriptDebugger *script_debugger; // null: no debugger
	static MessageQueue *message_queue;
	static AudioServer *audio_server;

	/* Requests of the command line and the settings, for set-up two */
	static OS::VideoMode video_mode; // 1024 x 600, resizable, nothing else at first
	static int video_driver_idx; // -1 until set-up one chooses
	static int audio_driver_idx; // -1 until set-up one chooses
	static String locale; // "-l"; emptied once set-up two applied it
	static bool show_help;
	static bool init_fullscreen;
	static bool init_maximized;
	static bool init_windowed;
	static bool init_always_on_top;
	static bool init_use_custom_pos;
	static Vector2 init_custom_pos; // screen pixels
	static bool force_lowdpi;
	static bool disable_render_loop;
	static bool use_debug_profiler;
	static int64_t allow_focus_steal_pid; // 0: none

	/* Frame loop */
	static bool auto_quit; // "--quit": the first frame ends the loop
	static bool print_fps;
	static int fixed_fps; // -1: none
	static int frame_delay; // milliseconds
	static MainTimerSync main_timer_sync;
	static uint64_t idle_process_max; // longest idle pass since the last report, µs
	static uint64_t physics_process_max; // longest physics step since the last report, µs

	static bool start_success; // set-up two finished; start and cleanup refuse to run before

	// Deletes an object of the state, if it was made.
	template <class T>
	static void delete_if_made(T *p_object) {
		if (p_object) {
			memdelete(p_object);
		}
	}
};

#endif // QV_MAIN_STATE_H
