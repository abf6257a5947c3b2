#ifndef QV_SCRIPT_DEBUGGER_LOCAL_H
#define QV_SCRIPT_DEBUGGER_LOCAL_H

// ScriptDebuggerLocal: the console debugger "-d" starts. A break stops the
// main thread at the "debug> " prompt, which reads commands from standard
// input until one lets the script go on. The end of input lets it go on
// too: with nobody to answer, standing would hang the game.

#include "core/object/script_language.h"
#include "core/templates/map.h"

class ScriptDebuggerLocal : public ScriptDebugger {
	bool profiling = false;
	uint64_t idle_accum = 0; // µs, the clock when idle time was last taken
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

public:
	void debug(ScriptLanguage *p_script, bool p_can_continue = true, bool p_is_error_breakpoint = false) override;
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type) override;
	bool is_profiling() const override { return profiling; }
	void profiling_start() override { profiling = true; }
	void profiling_end() override { profiling = false; }
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}

	String get_option(const String &p_name) const { return options.has(p_name) ? options[p_name] : String(); }

	ScriptDebuggerLocal();
};

#endif // QV_SCRIPT_DEBUGGER_LOCAL_H
