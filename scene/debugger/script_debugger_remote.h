#ifndef QV_SCRIPT_DEBUGGER_REMOTE_H
#define QV_SCRIPT_DEBUGGER_REMOTE_H

// ScriptDebuggerRemote: the debugger that reports to a controlling tool
// over TCP ("--remote-debug host:port").
//
// STAND-IN until the script debuggers are built: it connects (a few tries,
// each within "network/limits/tcp/connect_timeout_seconds") and keeps the
// connection and its settings for the run; no message travels yet. The
// output limits are read when it is made. Main thread only; owns its
// socket.
//
// The scene tree made while it is active hands itself and its multiplayer
// object over: the network reports are about that object. A later
// replacement of the tree's multiplayer object is not handed over.

#include "core/io/multiplayer_api.h"
#include "core/object/script_language.h"

class SceneTree;

class ScriptDebuggerRemote : public ScriptDebugger {
	int socket_fd = -1; // the connection, -1 before one is made
	bool skip_breakpoints = false;
	int64_t allow_focus_steal_pid = 0; // the process that may take the focus when a break comes
	int max_chars_per_second = 2048; // output limits, from the settings
	int max_messages_per_frame = 10;
	int max_errors_per_second = 100;
	int max_warnings_per_second = 100;
	SceneTree *scene_tree = nullptr; // the tree made while this is active; cleared when that tree goes
	Ref<MultiplayerAPI> multiplayer; // what the tree handed over; empty before a tree is made

	// One try; OK once connected.
	Error _connect_once(const String &p_host, uint16_t p_port, int p_timeout_msec);

public:
	enum {
		CONNECT_TRIES = 3,
		RETRY_WAIT_MSEC = 100,
	};

	// Connects to the controlling tool; an error when every try failed (each
	// reported as it happens).
	Error connect_to_host(const String &p_host, uint16_t p_port);
	bool is_connected() const { return socket_fd >= 0; }

	void set_skip_breakpoints(bool p_skip) { skip_breakpoints = p_skip; }
	bool is_skipping_breakpoints() const { return skip_breakpoints; }
	void set_allow_focus_steal_pid(int64_t p_pid) { allow_focus_steal_pid = p_pid; }

	// The tree whose nodes the debugger reports on (null for none).
	void set_scene_tree(SceneTree *p_tree) { scene_tree = p_tree; }
	SceneTree *get_scene_tree() const { return scene_tree; }
	Ref<MultiplayerAPI> get_multiplayer() const { return multiplayer; }

	bool is_remote() const override { return true; }
	void set_multiplayer(const Ref<MultiplayerAPI> &p_multiplayer) override { multiplayer = p_multiplayer; }
	void debug(ScriptLanguage *p_script, bool p_can_continue = true, bool p_is_error_breakpoint = false) override {}
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type) override {}
	bool is_profiling() const override { return false; }
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}

	ScriptDebuggerRemote();
	~ScriptDebuggerRemote() override;
};

#endif // QV_SCRIPT_DEBUGGER_REMOTE_H
