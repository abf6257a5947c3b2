#ifndef QV_SCRIPT_DEBUGGER_REMOTE_H
#define QV_SCRIPT_DEBUGGER_REMOTE_H

// ScriptDebuggerRemote: the debugger that reports to a controlling tool
// over TCP ("--remote-debug host:port").
//
// Wire: every value is one packet (4-byte little-endian length, then the
// value's binary encoding, objects as instance ids). A message to the tool
// is its name, the count of values and the values, one packet each; a
// command from the tool is one packet holding an Array led by its name.
//
// Threads: prints, errors and script messages may come from any thread and
// only queue (under queue_mutex); every write to the connection happens on
// the main thread, in the polls and the break loop.
//
// The scene tree made while it is active hands itself and its multiplayer
// object over: the network reports are about that object. A later
// replacement of the tree's multiplayer object is not handed over.

#include "core/io/multiplayer_api.h"
#include "core/io/packet_peer.h"
#include "core/io/stream_peer_tcp.h"
#include "core/object/script_language.h"
#include "core/base/mutex.h"
#include "core/string/print_string.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/templates/rid.h"
#include "core/templates/vector.h"

#include <vector>

class SceneTree;

class ScriptDebuggerRemote : public ScriptDebugger {
	struct OutputString {
		String message;
		int type = 0; // 0 printed, 1 printed as an error
	};
	struct OutputError {
		int hr = 0, min = 0, sec = 0, msec = 0; // time since start, wrapped at 2^32 ms
		String source_file, source_func;
		int source_line = 0;
		String error, error_descr;
		bool warning = false;
		Array callstack; // file, function, line per frame
	};
	struct QueuedMessage {
		String name; // without the "message:" prefix
		Array arguments;
	};

	Ref<StreamPeerTCP> tcp_client; // never null
	Ref<PacketPeerStream> packet_stream; // over tcp_client; never null

	bool skip_breakpoints = false; // ignore stops that are not errors
	bool reload_scripts_pending = false; // served by the next idle_poll
	bool quit_requested = false; // the next idle_poll asks the tool to end the game
	bool profiler_on = false;
	bool network_profiler_on = false;
	bool skip_next_profile_frame = false; // a break happened; the next frame is not reported

public:
	// One resource of the video memory report; sorted largest first, equal
	// sizes by id.
	struct ResourceUsage {
		String path;
		String format;
		String type;
		RID id;
		int64_t vram = 0; // bytes; wide, as a texture may pass 2 GiB
		bool operator<(const ResourceUsage &p_other) const;
	};
	// Lists the resources holding video memory; set when the rendering
	// server is registered, null before.
	static void (*resource_usage_func)(List<ResourceUsage> *r_usage);

	// The override cameras of the tree's root viewport, which the tool
	// moves to look around. The tree's layer stands above this one, so
	// start-up fills these in; a null hook leaves the command unserved.
	struct CameraOverrideHooks {
		void (*enable_2d)(SceneTree *p_tree, bool p_enable) = nullptr;
		void (*set_2d)(SceneTree *p_tree, const Transform2D &p_transform) = nullptr;
		void (*enable_3d)(SceneTree *p_tree, bool p_enable) = nullptr;
		// Perspective takes a field of view, orthogonal a size.
		void (*set_3d)(SceneTree *p_tree, const Transform &p_transform, bool p_perspective, float p_fov_or_size, float p_near, float p_far) = nullptr;
	};
	static CameraOverrideHooks camera_override_hooks;

private:
	struct FrameData {
		StringName name;
		Array data;
	};
	struct ProfileInfoSort;

	// The profiler's tables, allocated once: the languages write the frame's
	// functions into profile_info, profile_info_ptrs sorts them.
	Vector<ScriptLanguage::ProfilingInfo> profile_info; // "debug/settings/profiler/max_functions" entries
	Vector<ScriptLanguage::ProfilingInfo *> profile_info_ptrs; // as many as profile_info
	// The network profiler's records, "debug/settings/profiler/max_functions"
	// entries. The multiplayer layer keeps no per-node counts, so the
	// "network_profile" report carries none of them yet.
	Vector<MultiplayerAPI::ProfilingInfo> network_profile_records;
	Map<StringName, int> profiler_signatures; // signature -> id sent with "profile_sig"; ids 0, 1, ...
	int frame_function_limit = 16; // most functions per message; never negative
	float frame_seconds = 0, idle_seconds = 0, physics_seconds = 0, physics_step_seconds = 0; // from the frame loop
	std::vector<FrameData> profiler_frame_data; // this frame's named data, one entry per name
	uint32_t last_network_profile_msec = 0, last_network_bandwidth_msec = 0; // low 32 bits of the ticks
	int64_t allow_focus_steal_pid = 0; // the process that may take the focus when a break comes
	uint32_t line_poll_counter = 0; // script lines run; every 2048th polls
	uint64_t last_performance_msec = 0;
	Object *performance_object = nullptr; // the "Performance" singleton, or null

	// Queues and their limits and counters; all guarded by queue_mutex.
	Mutex *queue_mutex = nullptr; // recursive; owned
	List<OutputString> output_queue;
	List<QueuedMessage> script_messages;
	List<OutputError> error_queue;
	int max_chars_per_second = 2048;
	int max_messages_per_frame = 10;
	int max_errors_per_second = 100;
	int max_warnings_per_second = 100;
	int dropped_messages = 0; // refused since the last flush
	int dropped_errors = 0, dropped_warnings = 0; // refused in the current window
	bool errors_noticed = false, warnings_noticed = false; // the drop notice went out in this window
	int chars_this_second = 0, errors_this_second = 0, warnings_this_second = 0;
	uint64_t last_print_msec = 0, print_window_msec = 0; // the shared one-second window
	bool flushing_output = false; // what the flushing thread reports meanwhile is dropped

	PrintHandlerList print_handler;
	ErrorHandlerList error_handler;

	SceneTree *scene_tree = nullptr; // the tree made while this is active; cleared when that tree goes
	Ref<MultiplayerAPI> multiplayer; // what the tree handed over; empty before a tree is made

	static void _print_handler(void *p_this, const String &p_string, bool p_error);
	static void _err_handler(void *p_this, const char *p_func, const char *p_file, int p_line, const char *p_err, const char *p_descr, ErrorHandlerType p_type);
	void _advance_window(bool p_error_path);
	void _stamp(OutputError &r_err) const;
	// Writes one value as one packet of the stream; a value the packet
	// layer refuses is reported there and not written.
	void _put_value(const Variant &p_value);
	void _put_message(const String &p_name, const Array &p_values);

	// Reads one command into r_cmd; false (after a report naming p_func) for
	// a packet that is not a command.
	bool _read_command(Array &r_cmd, const char *p_func);
	// Serves a command both the break loop and the running game take; false
	// when p_name is not one of them.
	bool _serve_common(const String &p_name, const Array &p_cmd);
	// Serves a break-loop command; true when it ends the break.
	bool _serve_broken(ScriptLanguage *p_lang, const String &p_name, Array &p_cmd);
	// The override camera commands; false when p_name is none of them.
	bool _serve_camera_override(const String &p_name, const Array &p_cmd);
	void _save_node(ObjectID p_id, const String &p_path);
	// Keeps the window drawn while the game stands in the break loop.
	void _redraw_in_break(uint64_t p_pass_start_usec);
	void _send_stack_dump(ScriptLanguage *p_lang);
	void _send_stack_frame_vars(ScriptLanguage *p_lang, Array &p_cmd);
	void _send_performance();

	// Profiling: the commands, one frame's (or the totals') message, the
	// per-poll sends and the video memory report.
	void _start_profiling(const Array &p_cmd);
	void _stop_profiling();
	void _send_profiling_data(bool p_for_frame);
	void _send_network_reports();
	void _send_profiler_frames();
	void _send_video_memory();

	// Inspection: a snapshot of a live object for the tool, a property
	// write from it, and one named frame variable written to the stream.
	void _send_object_id(ObjectID p_id);
	void _set_object_property(ObjectID p_id, const String &p_property, const Variant &p_value);
	void _put_variable(const String &p_name, const Variant &p_value);
	void _get_output();
	void _poll_events();

public:
	enum {
		LINE_POLL_MASK = 2047, // line_poll polls when the counter's low bits are all zero
		OUTPUT_BUFFER_SIZE = 8 * 1024 * 1024,
		IDLE_PASS_USEC = 10000, // a break loop pass with nothing to serve waits this long
	};

	// OK once connected; FAILED (after the report) when the tool does not
	// answer within a few growing waits.
	Error connect_to_host(const String &p_host, uint16_t p_port);
	bool is_connected() const { return tcp_client->is_connected_to_host(); }

	virtual void set_skip_breakpoints(bool p_skip) { skip_breakpoints = p_skip; }
	bool is_skipping_breakpoints() const { return skip_breakpoints; }
	void set_allow_focus_steal_pid(int64_t p_pid) { allow_focus_steal_pid = p_pid; }

	// The tree whose nodes the debugger reports on (null for none).
	void set_scene_tree(SceneTree *p_tree) { scene_tree = p_tree; }
	SceneTree *get_scene_tree() const { return scene_tree; }
	Ref<MultiplayerAPI> get_multiplayer() const { return multiplayer; }

	void debug(ScriptLanguage *p_script, bool p_can_continue = true, bool p_is_error_breakpoint = false) override;
	void idle_poll() override;
	void line_poll() override;
	void send_message(const String &p_message, const Array &p_args) override;
	// An error or warning for the tool, with the scripts' call stack at the report.
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override;
	bool is_remote() const override { return true; }
	void request_quit() override { quit_requested = true; }
	void set_multiplayer(const Ref<MultiplayerAPI> &p_multiplayer) override { multiplayer = p_multiplayer; }
	bool is_profiling() const override { return profiler_on; }
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override;
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override;

	ScriptDebuggerRemote();
	~ScriptDebuggerRemote() override;
};

// The textures the rendering server holds, as the video memory report
// lists them; what start-up gives resource_usage_func.
void _debugger_get_resource_usage(List<ScriptDebuggerRemote::ResourceUsage> *r_usage);

#endif // QV_SCRIPT_DEBUGGER_REMOTE_H
