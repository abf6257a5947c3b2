/*
 * Runs the console prompt that a script break lands on. debug() prints the reason and the top
 * frame, then reads lines and hands each to _command, which answers from the language's stack
 * queries or changes breakpoints and options, and returns true once the script may go on. Stepping
 * commands first set the depth and line count kept by the base class. A finish can span several
 * breaks: _finish stores a function name in target_function, and later calls of debug() return at
 * once until that function is on top.
 */
#include "scene/debugger/script_debugger_local.h"

#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/string/print_string.h"

#include <cstdio>

void ScriptDebuggerLocal::_print_frame(ScriptLanguage *p_lang, int p_level, const char *p_mark) {
	print_line(String(p_mark) + "Frame " + itos(p_level) + " - " + p_lang->debug_get_stack_level_source(p_level) + ":" + itos(p_lang->debug_get_stack_level_line(p_level)) + " in function '" + p_lang->debug_get_stack_level_function(p_level) + "'");
}

void ScriptDebuggerLocal::_print_banner(ScriptLanguage *p_lang, int p_level) {
	print_line("\nDebugger Break, Reason: '" + p_lang->debug_get_error() + "'");
	_print_frame(p_lang, p_level, "*");
	print_line("Enter \"help\" for assistance.");
}

// Walks names and values in step and stops at the end of the shorter list. With an empty prefix a
// variable is printed as "x: 5". Otherwise the name stands alone and the value follows line by
// line behind the prefix: with "--", a value of two lines, a and b, prints as "x:", "--a", "--b".
void ScriptDebuggerLocal::_print_variables(const List<String> &p_names, const List<Variant> &p_values, const String &p_prefix) {
	const List<Variant>::Element *V = p_values.front();
	for (const List<String>::Element *E = p_names.front(); E && V; E = E->next(), V = V->next()) {
		const String text = V->get();
		if (p_prefix.empty()) {
			print_line(E->get() + ": " + text);
			continue;
		}
		print_line(E->get() + ":");
		const Vector<String> pieces = text.split("\n");
		for (int i = 0; i < pieces.size(); i++) {
			print_line(p_prefix + pieces[i]);
		}
	}
}

// Reads the second field unchecked, so callers first make sure that the command has an argument.
String ScriptDebuggerLocal::_to_breakpoint(const Vector<String> &p_fields, int &r_line) {
	r_line = 0;
	const String text = p_fields[1];
	const int colon = text.find_last(":");
	if (colon == -1) {
		print_line("Error: Invalid breakpoint format. Expected [source:line]");
		return String();
	}
	r_line = text.substr(colon, text.length()).strip_edges().to_int();
	return text.substr(0, colon).strip_edges();
}

// Takes as target the first function down the stack whose name differs from the running one. Only
// names are compared, so direct recursion is left as a whole: with f, f, g on the stack the target
// is g.
bool ScriptDebuggerLocal::_finish(ScriptLanguage *p_lang) {
	const String here = p_lang->debug_get_stack_level_function(0);
	for (int i = 0; i < p_lang->debug_get_stack_level_count(); i++) {
		target_function = p_lang->debug_get_stack_level_function(i);
		if (target_function != here) {
			set_lines_left(1);
			set_depth(0);
			return true;
		}
	}
	print_line("Error: Reached last frame.");
	// The search stores each name it tries, so a failed one must clear the field; a name left here
	// would make debug() pass over breaks in other functions.
	target_function = "";
	return false;
}

void ScriptDebuggerLocal::_list_breakpoints() {
	const Map<int, Set<StringName>> &table = get_breakpoints();
	if (table.empty()) {
		print_line("No Breakpoints.");
		return;
	}
	print_line("Breakpoint(s): " + itos(table.size()));
	for (const Map<int, Set<StringName>>::Element *E = table.front(); E; E = E->next()) {
		print_line("\t" + String(E->value().front()->get()) + ":" + itos(E->key()));
	}
}

void ScriptDebuggerLocal::_set_option(const Vector<String> &p_fields) {
	if (p_fields.size() == 1) {
		for (const Map<String, String>::Element *E = options.front(); E; E = E->next()) {
			print_line("\t" + E->key() + "=" + E->value());
		}
		return;
	}
	const String assignment = p_fields[1];
	// The first equals sign splits the field, so a value may contain more of them:
	// "variable_prefix=a=b" stores "a=b".
	const int eq = assignment.find("=");
	if (eq == -1) {
		print_line("Error: Invalid set format. Use: set key=value");
		return;
	}
	const String key = assignment.left(eq);
	// Only keys already in the map can be set, so a new option has to be entered in the
	// constructor.
	if (!options.has(key)) {
		print_line("Error: Unknown option " + key);
		return;
	}
	// A typed backslash and t become a real tab.
	options[key] = assignment.substr(eq + 1, assignment.length()).replace("\\t", "\t");
}

static const char *const help_lines[] = {
	"Built-In Debugger command list:\n",
	"\tc,continue\t\t Continue execution.",
	"\tbt,backtrace\t\t Show stack trace (frames).",
	"\tfr,frame <frame>:\t Change current frame.",
	"\tlv,locals\t\t Show local variables for current frame.",
	"\tmv,members\t\t Show member variables for \"this\" in frame.",
	"\tgv,globals\t\t Show global variables.",
	"\tp,print <expr>\t\t Execute and print variable in expression.",
	"\ts,step\t\t\t Step to next line.",
	"\tn,next\t\t\t Next line.",
	"\tfin,finish\t\t Step out of current frame.",
	"\tbr,break [source:line]\t List all breakpoints or place a breakpoint.",
	"\tdelete [source:line]:\t Delete one/all breakpoints.",
	"\tset [key=value]:\t List all options, or set one.",
	"\tq,quit\t\t\t Quit application.",
};

bool ScriptDebuggerLocal::_command(ScriptLanguage *p_lang, const String &p_line, int p_levels) {
	const Vector<String> fields = p_line.split(" ");
	const String prefix = options["variable_prefix"];
	List<String> names;
	List<Variant> values;
	int line = 0;
	if (p_line.empty()) {
		_print_banner(p_lang, current_frame);
	} else if (p_line == "c" || p_line == "continue") {
		return true;
	} else if (p_line == "bt" || p_line == "breakpoint") {
		for (int i = 0; i < p_levels; i++) {
			_print_frame(p_lang, i, i == current_frame ? "*" : " ");
		}
	} else if (p_line.begins_with("fr")) {
		if (fields.size() == 1) {
			_print_frame(p_lang, current_frame, "*");
		} else {
			const int frame = fields[1].to_int();
			// Levels count from 0 at the top: with three levels, "fr 2" is valid and "fr 3" is
			// refused, leaving current_frame as it was. Locals, members and print then read the
			// chosen frame.
			if (frame < 0 || frame >= p_levels) {
				print_line("Error: Invalid frame.");
			} else {
				current_frame = frame;
				_print_frame(p_lang, frame, "*");
			}
		}
	} else if (p_line.begins_with("set")) {
		_set_option(fields);
	} else if (p_line == "lv" || p_line == "locals") {
		p_lang->debug_get_stack_level_locals(current_frame, &names, &values, -1, -1);
		_print_variables(names, values, prefix);
	} else if (p_line == "gv" || p_line == "globals") {
		p_lang->debug_get_globals(&names, &values, -1, -1);
		_print_variables(names, values, prefix);
	} else if (p_line == "mv" || p_line == "members") {
		p_lang->debug_get_stack_level_members(current_frame, &names, &values, -1, -1);
		_print_variables(names, values, prefix);
	} else if (p_line.begins_with("p")) {
		if (fields.size() < 2) {
			print_line("Usage: print <expre>");
		} else {
			print_line(p_lang->debug_parse_stack_level_expression(current_frame, fields[1], -1, -1));
		}
	} else if (p_line == "s" || p_line == "step" || p_line == "n" || p_line == "next") {
		// The two commands differ only in depth, -1 for step and 0 for next; both ask for one
		// line.
		set_depth(p_line.begins_with("s") ? -1 : 0);
		set_lines_left(1);
		return true;
	} else if (p_line == "fin" || p_line == "finish") {
		return _finish(p_lang);
	} else if (p_line.begins_with("br")) {
		if (fields.size() == 1) {
			_list_breakpoints();
		} else {
			const String source = _to_breakpoint(fields, line);
			if (!source.empty()) {
				insert_breakpoint(line, source);
				print_line("Added breakpoint at " + source + ":" + itos(line));
			}
		}
	} else if (p_line == "q" || p_line == "quit") {
		// Returning true lets the script run on after the quit call, so the breakpoints go first;
		// otherwise one of them could open the prompt again.
		clear_breakpoints();
		set_depth(-1);
		set_lines_left(-1);
		if (MainLoop *main_loop = OS::get_singleton()->get_main_loop()) {
			main_loop->call("quit");
		}
		return true;
	} else if (p_line.begins_with("delete")) {
		if (fields.size() == 1) {
			clear_breakpoints();
		} else {
			const String source = _to_breakpoint(fields, line);
			if (!source.empty()) {
				remove_breakpoint(line, source);
				print_line("Removed breakpoint at " + source + ":" + itos(line));
			}
		}
	} else if (p_line == "h" || p_line == "help") {
		for (const char *help : help_lines) {
			print_line(help);
		}
	} else {
		print_line("Error: Invalid command, enter \"help\" for assistance.");
	}
	return false;
}

void ScriptDebuggerLocal::debug(ScriptLanguage *p_script, bool p_can_continue, bool p_is_error_breakpoint) {
	// While a finish is pending, a break in another function sets the same one-line step again and
	// returns without a prompt. The break that finds the target on top clears it and goes on to
	// the prompt.
	if (!target_function.empty()) {
		if (p_script->debug_get_stack_level_function(0) != target_function) {
			set_lines_left(1);
			set_depth(0);
			return;
		}
		target_function = "";
	}
	_print_banner(p_script, 0);
	const int levels = p_script->debug_get_stack_level_count();
	// Each prompt starts at the top frame, since a level chosen during an earlier break may not
	// exist in this stack.
	current_frame = 0;
	for (;;) {
		OS::get_singleton()->print("debug> ");
		// Whoever answers must see the question, even through a pipe.
		fflush(stdout);
		const String raw = OS::get_singleton()->get_stdin_string();
		// Tested before stripping, so a line of mere whitespace does not count as the end of
		// input; it reaches _command empty and prints the banner again.
		if (raw.empty()) {
			return; // the end of input: nobody is left to answer
		}
		if (_command(p_script, raw.strip_edges(), levels)) {
			return;
		}
	}
}

void ScriptDebuggerLocal::send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) {
	// The description is preferred, and the bare error text stands in when there is none.
	print_line("ERROR: '" + (p_descr.empty() ? p_err : p_descr) + "'");
}

ScriptDebuggerLocal::ScriptDebuggerLocal() {
	// Starting from the present tick makes the first profile report wait a full second from
	// construction.
	last_profile_report_usec = OS::get_singleton()->get_ticks_usec();
	options["variable_prefix"] = "";
}
