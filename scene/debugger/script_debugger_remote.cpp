#include "scene/debugger/script_debugger_remote.h"

#include "core/config/project_settings.h"
#include "core/io/ip.h"
#include "core/io/marshalls.h"
#include "core/os/engine.h"
#include "core/os/os.h"

static int _setting_int(const char *p_name, int p_default) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings && settings->has_setting(p_name) ? int(settings->get_setting(p_name)) : p_default;
}

Error ScriptDebuggerRemote::connect_to_host(const String &p_host, uint16_t p_port) {
	const IP_Address ip = p_host.is_valid_ip_address() ? IP_Address(p_host) : IP::get_singleton()->resolve_hostname(p_host);
	tcp_client->connect_to_host(ip, p_port);

	// Growing waits, about three seconds in all: a tool on this machine
	// answers at once, one across a network within a second or two.
	static const int waits_msec[] = { 1, 10, 100, 1000, 1000, 1000 };
	for (int wait : waits_msec) {
		if (tcp_client->get_status() == StreamPeerTCP::STATUS_CONNECTED) {
			print_verbose("Remote Debugger: Connected!");
			break;
		}
		OS::get_singleton()->delay_usec(wait * 1000);
		print_verbose("Remote Debugger: Connection failed with status: '" + itos(tcp_client->get_status()) + "', retrying in " + itos(wait) + " msec.");
	}
	const StreamPeerTCP::Status status = tcp_client->get_status();
	if (status != StreamPeerTCP::STATUS_CONNECTED) {
		ERR_PRINT("Remote Debugger: Unable to connect. Status: " + itos(status) + ".");
		return FAILED;
	}
	return OK;
}

void ScriptDebuggerRemote::_put_value(const Variant &p_value) {
	packet_stream->put_var(p_value);
}

void ScriptDebuggerRemote::_put_message(const String &p_name, const Array &p_values) {
	_put_value(p_name);
	_put_value(p_values.size());
	for (int i = 0; i < p_values.size(); i++) {
		_put_value(p_values[i]);
	}
}

bool ScriptDebuggerRemote::_read_command(Array &r_cmd, const char *p_func) {
	Variant var;
	const Error err = packet_stream->get_var(var);
	// The guard texts name the reader's own conditions; the reports carry
	// the caller's function, so the tool's log shows where the loop stood.
	if (err != OK) {
		_err_print_error(p_func, __FILE__, __LINE__, "Condition \"err != OK\" is true. Continuing.");
		return false;
	}
	if (var.get_type() != Variant::ARRAY) {
		_err_print_error(p_func, __FILE__, __LINE__, "Condition \"var.get_type() != Variant::ARRAY\" is true. Continuing.");
		return false;
	}
	r_cmd = var;
	if (r_cmd.size() == 0) {
		_err_print_error(p_func, __FILE__, __LINE__, "Condition \"cmd.size() == 0\" is true. Continuing.");
		return false;
	}
	if (r_cmd[0].get_type() != Variant::STRING) {
		_err_print_error(p_func, __FILE__, __LINE__, "Condition \"cmd[0].get_type() != Variant::STRING\" is true. Continuing.");
		return false;
	}
	return true;
}

bool ScriptDebuggerRemote::_serve_common(const String &p_name, const Array &p_cmd) {
	// A command short of arguments is not served: made-up values could
	// change breakpoints the tool never asked about.
	if (p_name == "request_scene_tree") {
	} else if (p_name == "reload_scripts") {
		reload_scripts_pending = true;
	} else if (p_name == "breakpoint") {
		ERR_FAIL_COND_V(p_cmd.size() < 4, true);
		if (bool(p_cmd[3])) {
			insert_breakpoint(p_cmd[2], p_cmd[1]);
		} else {
			remove_breakpoint(p_cmd[2], p_cmd[1]);
		}
	} else if (p_name == "set_skip_breakpoints") {
		ERR_FAIL_COND_V(p_cmd.size() < 2, true);
		skip_breakpoints = p_cmd[1];
	} else if (_serve_camera_override(p_name, p_cmd)) {
	} else if (p_name == "request_video_mem") {
		_send_video_memory();
	} else if (p_name == "inspect_object") {
		ERR_FAIL_COND_V(p_cmd.size() < 2, true);
		_send_object_id(uint64_t(p_cmd[1]));
	} else if (p_name == "set_object_property") {
		ERR_FAIL_COND_V(p_cmd.size() < 4, true);
		_set_object_property(uint64_t(p_cmd[1]), p_cmd[2], p_cmd[3]);
	} else {
		return false;
	}
	return true;
}

void ScriptDebuggerRemote::_poll_events() {
	while (packet_stream->get_available_packet_count() > 0) {
		_get_output();
		Array cmd;
		if (!_read_command(cmd, "_poll_events")) {
			continue;
		}
		const String name = cmd[0];
		if (_serve_common(name, cmd)) {
			continue;
		}
		if (name == "break") {
			if (get_break_language()) {
				debug(get_break_language());
			}
		} else if (name == "start_profiling") {
			_start_profiling(cmd);
		} else if (name == "stop_profiling") {
			_stop_profiling();
		} else if (name == "start_network_profiling" || name == "stop_network_profiling") {
			network_profiler_on = name == "start_network_profiling";
		}
	}
}

void ScriptDebuggerRemote::_send_performance() {
	if (!performance_object) {
		return;
	}
	const uint64_t now = OS::get_singleton()->get_ticks_msec();
	if (now - last_performance_msec <= 1000) {
		return;
	}
	last_performance_msec = now;
	const int count = performance_object->get("MONITOR_MAX");
	Array values;
	values.resize(count);
	for (int i = 0; i < count; i++) {
		const Variant id = i;
		const Variant *args[] = { &id };
		VariantCallError ce;
		values[i] = performance_object->call("get_monitor", args, 1, ce);
	}
	Array message;
	message.push_back(values);
	_put_message("performance", message);
}

void ScriptDebuggerRemote::idle_poll() {
	_get_output();
	if (quit_requested) {
		_put_message("kill_me", Array());
		quit_requested = false;
	}
	_send_performance();
	_send_profiler_frames();
	if (reload_scripts_pending) {
		for (int i = 0; i < ScriptServer::get_language_count(); i++) {
			ScriptServer::get_language(i)->reload_all_scripts();
		}
		reload_scripts_pending = false;
	}
	_poll_events();
}

void ScriptDebuggerRemote::line_poll() {
	// A script that never returns to the frame loop still hears "break".
	if ((line_poll_counter & LINE_POLL_MASK) == 0) {
		_poll_events();
	}
	line_poll_counter++;
}

ScriptDebuggerRemote::ScriptDebuggerRemote() :
		tcp_client(memnew(StreamPeerTCP)),
		packet_stream(memnew(PacketPeerStream)) {
	Engine *engine = Engine::get_singleton();
	performance_object = engine && engine->has_singleton("Performance") ? engine->get_singleton_object("Performance") : nullptr;
	queue_mutex = Mutex::create(true);
	max_messages_per_frame = _setting_int("network/limits/debugger_stdout/max_messages_per_frame", max_messages_per_frame);
	max_errors_per_second = _setting_int("network/limits/debugger_stdout/max_errors_per_second", max_errors_per_second);
	max_warnings_per_second = _setting_int("network/limits/debugger_stdout/max_warnings_per_second", max_warnings_per_second);
	max_chars_per_second = _setting_int("network/limits/debugger_stdout/max_chars_per_second", max_chars_per_second);
	packet_stream->set_stream_peer(tcp_client);
	packet_stream->set_output_buffer_max_size(OUTPUT_BUFFER_SIZE - 4); // the buffer holds the length too
	// A tool that stops reading must not stand the game for good: a write it
	// leaves unfinished for the network time-out ends the connection, and the
	// game goes on as when the tool hangs up. A time-out of 0 sets no bound.
	const uint64_t send_limit_msec = StreamPeerTCP::connect_timeout_msec();
	tcp_client->set_blocking_timeout(send_limit_msec == 0 ? -1 : int(MIN(send_limit_msec, uint64_t(INT32_MAX))));

	// From here every print and report of the process reaches the tool,
	// those of the connection attempt included.
	print_handler.printfunc = _print_handler;
	print_handler.userdata = this;
	add_print_handler(&print_handler);
	error_handler.errfunc = _err_handler;
	error_handler.userdata = this;
	add_error_handler(&error_handler);

	// After the handlers, so that the tool hears the refusal of a negative
	// size (each table refuses it and stays empty; the profiler then sends
	// no functions).
	profile_info.resize(_setting_int("debug/settings/profiler/max_functions", 16384));
	network_profile_records.resize(_setting_int("debug/settings/profiler/max_functions", 16384));
	profile_info_ptrs.resize(profile_info.size());
}

ScriptDebuggerRemote::~ScriptDebuggerRemote() {
	remove_print_handler(&print_handler);
	remove_error_handler(&error_handler);
	memdelete(queue_mutex);
}
