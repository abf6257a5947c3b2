// The language's side of debugging: handing a break to the active debugger
// and answering its queries about the stopped script (the error, the call
// levels with their lines, locals and members, and the globals).
//
// A recorded parse error stands in for the whole stack until the next break:
// every level query then answers with its file and line.

#include "modules/qvscript/qvscript.h"

#include "core/base/thread.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "core/variant/global_constants.h"

// Passes a break on the main thread to the debugger together with this language object, so that
// the debugger can ask it about the stopped script. The answers come from _debug_call_stack, whose
// first _debug_call_stack_pos entries are the calls in progress, outermost first, while level 0
// means the innermost. Locals, members and globals come back as two parallel lists, a name and its
// value at the same position. Without a debugger, or off the main thread, a break returns false
// and leaves the recorded error as it was.
bool QVScriptLanguage::debug_break(const String &p_error, bool p_allow_continue) {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!debugger || Thread::get_caller_id() != Thread::get_main_id()) {
		return false;
	}
	// Reset before debug() is entered: the level queries test this line first, so a value of 0 or
	// more left by an earlier parse error would hide the call stack.
	_debug_parse_error_line = -1;
	_debug_parse_error_file = "";
	_debug_error_text = p_error;
	// The text decides the last argument: exactly "Breakpoint" gives false, a different text gives
	// true.
	debugger->debug(this, p_allow_continue, p_error != "Breakpoint");
	return true;
}

// p_line must be 0 or more for the error to take effect: the queries test for >= 0, so -1 would
// leave them reading the call stack. The record stays after the debugger returns.
bool QVScriptLanguage::debug_break_parse(const String &p_file, int p_line, const String &p_error) {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!debugger || Thread::get_caller_id() != Thread::get_main_id()) {
		return false;
	}
	_debug_parse_error_line = p_line;
	_debug_parse_error_file = p_file;
	_debug_error_text = p_error;
	debugger->debug(this, false, true);
	return true;
}

int QVScriptLanguage::debug_get_stack_level_count() const {
	if (_debug_parse_error_line >= 0) {
		return 1;
	}
	return _debug_call_stack_pos;
}

int QVScriptLanguage::debug_get_stack_level_line(int p_level) const {
	if (_debug_parse_error_line >= 0) {
		return _debug_parse_error_line;
	}
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, -1);
	// With three calls in progress, level 0 reads entry 3 - 0 - 1 = 2, the innermost, and level 2
	// reads entry 0. The range check above keeps the index inside the live entries.
	const CallLevel &level = _debug_call_stack[_debug_call_stack_pos - p_level - 1];
	return level.line ? *level.line : -1;
}

String QVScriptLanguage::debug_get_stack_level_function(int p_level) const {
	if (_debug_parse_error_line >= 0) {
		return "";
	}
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, "");
	const CallLevel &level = _debug_call_stack[_debug_call_stack_pos - p_level - 1];
	return level.function ? String(level.function->get_name()) : String();
}

String QVScriptLanguage::debug_get_stack_level_source(int p_level) const {
	if (_debug_parse_error_line >= 0) {
		return _debug_parse_error_file;
	}
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, "");
	const CallLevel &level = _debug_call_stack[_debug_call_stack_pos - p_level - 1];
	return level.function ? String(level.function->get_source()) : String();
}

void QVScriptLanguage::debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (_debug_parse_error_line >= 0) {
		return;
	}
	ERR_FAIL_INDEX(p_level, _debug_call_stack_pos);
	const CallLevel &level = _debug_call_stack[_debug_call_stack_pos - p_level - 1];
	// The line picks which scope changes count and the function holds them; without both, the
	// lists stay as they were passed in.
	if (!level.function || !level.line) {
		return;
	}
	List<Pair<StringName, int>> locals;
	level.function->debug_get_stack_member_state(*level.line, &locals);
	for (List<Pair<StringName, int>>::Element *E = locals.front(); E; E = E->next()) {
		p_locals->push_back(E->get().first);
		p_values->push_back(level.stack[E->get().second]);
	}
}

void QVScriptLanguage::debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (_debug_parse_error_line >= 0) {
		return;
	}
	ERR_FAIL_INDEX(p_level, _debug_call_stack_pos);
	QVScriptInstance *instance = _debug_call_stack[_debug_call_stack_pos - p_level - 1].instance;
	if (!instance) {
		return;
	}
	Ref<QVScript> script = instance->get_script();
	ERR_FAIL_COND(script.is_null());
	const Map<StringName, QVScript::MemberInfo> &mi = script->get_member_indices();
	const Variant *members = instance->get_member_ptr();
	const int member_count = instance->get_member_count();
	for (const Map<StringName, QVScript::MemberInfo>::Element *E = mi.front(); E; E = E->next()) {
		// The slot table and the member array are kept in step; a slot past
		// the array would be a broken reload, shown as nothing.
		if (E->value().index >= member_count) {
			continue;
		}
		p_members->push_back(E->key());
		p_values->push_back(members[E->value().index]);
	}
}

ScriptInstance *QVScriptLanguage::debug_get_stack_level_instance(int p_level) {
	if (_debug_parse_error_line >= 0) {
		return nullptr;
	}
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, nullptr);
	return _debug_call_stack[_debug_call_stack_pos - p_level - 1].instance;
}

// Lists what is left after the filters: names of engine classes, singletons and built-in constants
// are dropped, and so are values that wrap an engine class.
void QVScriptLanguage::debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	List<Pair<String, Variant>> cinfo;
	get_public_constants(&cinfo);
	Set<StringName> global_constant_names;
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		global_constant_names.insert(GlobalConstants::get_global_constant_name(i));
	}
	for (const Map<StringName, int>::Element *E = globals.front(); E; E = E->next()) {
		const StringName &name = E->key();
		if (ClassDB::class_exists(name) || (Engine::get_singleton() && Engine::get_singleton()->has_singleton(name))) {
			continue;
		}
		bool is_constant = false;
		for (List<Pair<String, Variant>>::Element *C = cinfo.front(); C; C = C->next()) {
			if (C->get().first == String(name)) {
				is_constant = true;
				break;
			}
		}
		if (is_constant || global_constant_names.has(name)) {
			continue;
		}
		const Variant &value = global_array[E->value()];
		// The order of the tests matters: the cast reads the object, so a freed one has to be
		// ruled out first. Such a value is not skipped and still appears in the list.
		if (value.get_type() == Variant::OBJECT && !value.is_invalid_object() && Object::cast_to<QVScriptNativeClass>(value.operator Object *())) {
			continue;
		}
		p_globals->push_back(name);
		p_values->push_back(value);
	}
}

Vector<ScriptLanguage::StackInfo> QVScriptLanguage::debug_get_current_stack_info() {
	Vector<StackInfo> csi;
	if (Thread::get_caller_id() != Thread::get_main_id()) {
		return csi;
	}
	csi.resize(_debug_call_stack_pos);
	for (int i = 0; i < _debug_call_stack_pos; i++) {
		const CallLevel &level = _debug_call_stack[i];
		// Filled from the far end: with three calls, entry 0 (the outermost) goes to position 2
		// and entry 2 to position 0, the same order as the levels.
		StackInfo &info = csi.write[_debug_call_stack_pos - i - 1];
		// A call with no line gives 0 here, where debug_get_stack_level_line() gives -1.
		info.line = level.line ? *level.line : 0;
		if (level.function) {
			info.func = level.function->get_name();
			info.file = level.function->get_script() ? level.function->get_script()->get_path() : String();
		}
	}
	return csi;
}
