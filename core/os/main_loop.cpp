/*
 * Forwards engine callbacks to the script attached to a main loop, finding each script method by
 * name. The handlers pack their arguments into Variants and pass them through one static helper,
 * which returns an empty Variant when no script is attached. init() attaches the stored startup
 * script, and finish() ends the script's life in a fixed order.
 */
#include "core/os/main_loop.h"

#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/os/input_event.h"

// Scripts see only what is listed here, so a notification added to the enum needs its own line,
// which keeps its number (quit request is 1006).
void MainLoop::_bind_methods() {
	ClassDB::bind_method("input_event", &MainLoop::input_event);
	ClassDB::bind_method("input_text", &MainLoop::input_text);
	ClassDB::bind_method("init", &MainLoop::init);
	ClassDB::bind_method("iteration", &MainLoop::iteration);
	ClassDB::bind_method("idle", &MainLoop::idle);
	ClassDB::bind_method("finish", &MainLoop::finish);

	BIND_CONSTANT(NOTIFICATION_WM_MOUSE_ENTER);
	BIND_CONSTANT(NOTIFICATION_WM_MOUSE_EXIT);
	BIND_CONSTANT(NOTIFICATION_WM_FOCUS_IN);
	BIND_CONSTANT(NOTIFICATION_WM_FOCUS_OUT);
	BIND_CONSTANT(NOTIFICATION_WM_QUIT_REQUEST);
	BIND_CONSTANT(NOTIFICATION_WM_GO_BACK_REQUEST);
	BIND_CONSTANT(NOTIFICATION_WM_UNFOCUS_REQUEST);
	BIND_CONSTANT(NOTIFICATION_OS_MEMORY_WARNING);
	BIND_CONSTANT(NOTIFICATION_TRANSLATION_CHANGED);
	BIND_CONSTANT(NOTIFICATION_WM_ABOUT);
	BIND_CONSTANT(NOTIFICATION_CRASH);
	BIND_CONSTANT(NOTIFICATION_OS_IME_UPDATE);
	BIND_CONSTANT(NOTIFICATION_APP_RESUMED);
	BIND_CONSTANT(NOTIFICATION_APP_PAUSED);

	ADD_SIGNAL(MethodInfo("on_request_permissions_result", PropertyInfo(Variant::STRING, "permission"), PropertyInfo(Variant::BOOL, "granted")));
}

// Calls a script callback with exactly the given arguments (a Nil among
// them included); the script's missing method is no error.
// The name is made only when there is a script: a main loop without one
// (the scene tree of most games) interns nothing per frame.
static Variant _call_script(Object *p_self, const char *p_method, const Variant **p_args = nullptr, int p_argcount = 0) {
	ScriptInstance *si = p_self->get_script_instance();
	if (!si) {
		return Variant();
	}
	Variant::CallError error;
	return si->call(StringName(p_method), p_args, p_argcount, error);
}

// Only stores the reference; the script is attached at the next init().
void MainLoop::set_startup_script(const Ref<Script> &p_startup_script) {
	startup_script = p_startup_script;
}

void MainLoop::input_event(const Ref<InputEvent> &p_event) {
	Variant event = p_event;
	// The array holds pointers, so the local Variant must outlive the call.
	const Variant *args[1] = { &event };
	_call_script(this, "_input_event", args, 1);
}

void MainLoop::input_text(const String &p_text) {
	Variant text = p_text;
	const Variant *args[1] = { &text };
	_call_script(this, "_input_text", args, 1);
}

void MainLoop::init() {
	// With no startup script, a script attached earlier stays and still receives "_initialize".
	if (startup_script.is_valid()) {
		set_script(startup_script.ptr());
	}
	_call_script(this, "_initialize");
}

bool MainLoop::iteration(float p_time) {
	Variant time = (double)p_time;
	const Variant *args[1] = { &time };
	// An empty Variant converts to false, so a missing script or callback lets the loop go on.
	return _call_script(this, "_iteration", args, 1);
}

bool MainLoop::idle(float p_time) {
	Variant time = (double)p_time;
	const Variant *args[1] = { &time };
	return _call_script(this, "_idle", args, 1);
}

void MainLoop::drop_files(const Vector<String> &p_files, int p_from_screen) {
	Variant files = p_files;
	Variant screen = p_from_screen;
	const Variant *args[2] = { &files, &screen };
	_call_script(this, "_drop_files", args, 2);
}

void MainLoop::global_menu_action(const Variant &p_id, const Variant &p_meta) {
	// The arguments are already Variants, so the caller's own are pointed to.
	const Variant *args[2] = { &p_id, &p_meta };
	_call_script(this, "_global_menu_action", args, 2);
}

void (*MainLoop::wait_for_script_threads)() = nullptr;

void MainLoop::_finalize_script() {
	if (get_script_instance()) {
		_call_script(this, "_finalize");
	}
}

void MainLoop::_release_script() {
	if (get_script_instance()) {
		set_script(nullptr); // frees the script instance
	}
}

void MainLoop::_wait_for_script_threads() {
	if (wait_for_script_threads) {
		wait_for_script_threads();
	}
}

// Waiting after "_finalize" also covers threads which that callback starts. On a second call there
// is no script instance left, so only the wait runs again.
void MainLoop::finish() {
	_finalize_script();
	_wait_for_script_threads();
	_release_script();
}

MainLoop::MainLoop() {
}

// Does not run finish(); the owner must call it first for "_finalize" and the wait to happen.
MainLoop::~MainLoop() {
}
