#ifndef QV_SCRIPT_DEBUGGER_LOCAL_H
#define QV_SCRIPT_DEBUGGER_LOCAL_H

// ScriptDebuggerLocal: the console debugger "-d" starts. A break stops the
// main thread at the "debug> " prompt, which reads commands from standard
// input until one lets the script go on. The end of input lets it go on
// too: with nobody to answer, standing would hang the game.

#include "core/object/script_language.h"
#include "core/templates/map.h"

#include <vector>

class ScriptDebuggerLocal : public ScriptDebugger {
	enum {
		PROFILE_RECORDS = 32768, // functions one report can hold
	};

	bool profiler_on = false;
	uint64_t last_profile_report_usec = 0; // ticks of the last report, or of construction
	float frame_seconds = 0, idle_seconds = 0, physics_seconds = 0, physics_step_seconds = 0; // from the frame loop
	std::vector<ScriptLanguage::ProfilingInfo> profile_records; // PROFILE_RECORDS once profiling started; reused
	Map<String, String> options; // console options, "variable_prefix" among them
	String target_function; // a pending "finish": breaks elsewhere resume at once
	int current_frame = 0; // the stack level the frame commands look at

	void _print_frame(ScriptLanguage *p_lang, int p_level, const char *p_mark);
	void _print_banner(ScriptLanguage *p_lang, int p_level);
	void _print_variables(const List<String> &p_names, const List<Variant> &p_values, const String &p_prefix);
	// The source and line of "<source>:<line>" in field 2; an empty source
	// (after a report when there is no colon) for nothing to do.
	String _to_breakpoint(const Vector<String> &p_fields, int &r_line);
	bool _finish(ScriptLanguage *p_lang);
	void _list_breakpoints();
	void _set_option(const Vector<String> &p_fields);
	// Serves one command line; true when the script goes on.
	bool _command(ScriptLanguage *p_lang, const String &p_line, int p_levels);
	// Fills profile_records from every language (the frame's or the
	// totals), sorted slowest first; the count, and the sum of self times.
	int _gather_profile(bool p_frame, float &r_script_seconds);

public:
	void debug(ScriptLanguage *p_script, bool p_can_continue = true, bool p_is_error_breakpoint = false) override;
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override;
	void idle_poll() override;
	bool is_profiling() const override { return profiler_on; }
	void profiling_start() override;
	void profiling_end() override;
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override;

	String get_option(const String &p_name) const { return options.has(p_name) ? options[p_name] : String(); }

	ScriptDebuggerLocal();
};

#endif // QV_SCRIPT_DEBUGGER_LOCAL_H
