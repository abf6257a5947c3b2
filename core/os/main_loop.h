#ifndef QV_MAIN_LOOP_H
#define QV_MAIN_LOOP_H

// MainLoop: the interface the frame loop drives: init once, iteration per
// physics step, idle per frame, input events, dropped files and window
// requests (as notifications), finish at the end. The scene tree is the
// main loop of every game; a plain MainLoop passes each call on to its
// attached script, whose callbacks are found by name ("_idle", ...).
// Owned by the platform (set_main_loop / delete_main_loop); main thread only.

#include "core/object/object.h"
#include "core/object/reference.h"

class InputEvent;
class Script;

class MainLoop : public Object {
	QVCLASS(MainLoop, Object);

	Ref<Script> startup_script; // attached by init before "_initialize" runs

protected:
	static void _bind_methods();
	// The two halves of finish(), for main loops that do more between them.
	void _finalize_script();
	void _release_script();
	static void _wait_for_script_threads();

public:
	// Window and system requests the platform sends as notifications.
	enum {
		NOTIFICATION_WM_MOUSE_ENTER = 1002,
		NOTIFICATION_WM_MOUSE_EXIT = 1003,
		NOTIFICATION_WM_FOCUS_IN = 1004,
		NOTIFICATION_WM_FOCUS_OUT = 1005,
		NOTIFICATION_WM_QUIT_REQUEST = 1006,
		NOTIFICATION_WM_GO_BACK_REQUEST = 1007,
		NOTIFICATION_WM_UNFOCUS_REQUEST = 1008,
		NOTIFICATION_OS_MEMORY_WARNING = 1009,
		NOTIFICATION_TRANSLATION_CHANGED = 1010,
		NOTIFICATION_WM_ABOUT = 1011,
		NOTIFICATION_CRASH = 1012,
		NOTIFICATION_OS_IME_UPDATE = 1013,
		NOTIFICATION_APP_RESUMED = 1014,
		NOTIFICATION_APP_PAUSED = 1015,
	};

	virtual void input_event(const Ref<InputEvent> &p_event);
	virtual void input_text(const String &p_text);
	// Attaches the startup script, if any, then calls "_initialize".
	virtual void init();
	// One physics step; true ends the loop after this frame.
	virtual bool iteration(float p_time);
	// One frame; true ends the loop after this frame.
	virtual bool idle(float p_time);
	// Calls "_finalize", waits for the script threads, then detaches the script.
	virtual void finish();
	virtual void drop_files(const Vector<String> &p_files, int p_from_screen = 0);
	virtual void global_menu_action(const Variant &p_id, const Variant &p_meta);

	void set_startup_script(const Ref<Script> &p_startup_script);

	// Waits for every thread a script started; null until the layer that
	// owns those threads sets it. A main loop finishing runs it after the
	// last callbacks of its script and nodes, before their memory goes: a
	// thread still inside one of their methods would run on freed memory.
	static void (*wait_for_script_threads)();

	MainLoop();
	virtual ~MainLoop();
};

#endif // QV_MAIN_LOOP_H
