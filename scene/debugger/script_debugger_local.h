#ifndef QV_SCRIPT_DEBUGGER_LOCAL_H
#define QV_SCRIPT_DEBUGGER_LOCAL_H

// ScriptDebuggerLocal: the console debugger "-d" starts, which stops at
// breaks and takes commands on standard input.
//
// STAND-IN until the script debuggers are built: it keeps its profiling
// switch, the time its idle measurement starts from and its options; with
// no script language able to break yet, nothing else happens.

#include "core/object/script_language.h"
#include "core/templates/map.h"

class ScriptDebuggerLocal : public ScriptDebugger {
	bool profiling = false;
	uint64_t idle_accum = 0; // µs, the clock when idle time was last taken
	Map<String, String> options; // console options, "variable_prefix" among them

public:
	void debug(ScriptLanguage *p_script, bool p_can_continue = true, bool p_is_error_breakpoint = false) override {}
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type) override {}
	bool is_profiling() const override { return profiling; }
	void profiling_start() override { profiling = true; }
	void profiling_end() override { profiling = false; }
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}

	String get_option(const String &p_name) const { return options.has(p_name) ? options[p_name] : String(); }

	ScriptDebuggerLocal();
};

#endif // QV_SCRIPT_DEBUGGER_LOCAL_H
