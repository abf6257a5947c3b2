/*
 * Keeps the process-wide table of script languages and the table of named script classes, and
 * supplies the shared default behaviour of scripts, script instances and the debugger. Registering
 * a language also installs thread hooks that walk the language table on whatever thread runs them,
 * so that table is atomic and its writers take turns. The class table has no such protection. At
 * shutdown, finish_languages must run before languages are unregistered. The script and instance
 * methods mostly adapt one call form to another and leave the real work to the language's own
 * subclasses.
 */
#include "core/object/script_language.h"

#include "core/object/class_db.h"
#include "core/base/error_macros.h"
#include "core/base/thread.h"
#include "core/object/property_info.h"

#include <mutex>

// Registered languages fill indices 0 to count - 1 without gaps; the slots beyond are null.
std::atomic<ScriptLanguage *> ScriptServer::_languages[MAX_LANGUAGES];
std::atomic<int> ScriptServer::_language_count{ 0 };
std::atomic<bool> ScriptServer::languages_finished{ false };

// Registration and removal change the table one at a time.
static std::mutex languages_writer_mutex;

ScriptLanguage *ScriptServer::get_language(int p_idx) {
	ERR_FAIL_INDEX_V(p_idx, _language_count, NULL);
	// The acquire load pairs with the release stores of the writers, so a language's fields are
	// visible along with its pointer. The result can still be null if the slot was emptied after
	// the index check.
	return _languages[p_idx].load(std::memory_order_acquire);
}

// Run on every engine thread around its callback: each language enters it
// before and leaves it after.
static void _languages_thread_enter() {
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		// An unregistration may shrink the table during this walk, hence the null test.
		if (ScriptLanguage *lang = ScriptServer::get_language(i)) {
			lang->thread_enter();
		}
	}
}

static void _languages_thread_exit() {
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		if (ScriptLanguage *lang = ScriptServer::get_language(i)) {
			lang->thread_exit();
		}
	}
}

void ScriptServer::register_language(ScriptLanguage *p_language) {
	{
		std::lock_guard<std::mutex> lock(languages_writer_mutex);
		ERR_FAIL_COND(_language_count >= MAX_LANGUAGES);
		const int count = _language_count.load(std::memory_order_relaxed);
		_languages[count].store(p_language, std::memory_order_release);
		_language_count.store(count + 1, std::memory_order_release);
	}
	// Each registration installs the same two functions. They look the languages up when they run,
	// so a language added later needs no hook of its own.
	Thread::set_thread_hooks(_languages_thread_enter, _languages_thread_exit);
}

void ScriptServer::unregister_language(ScriptLanguage *p_language) {
	std::lock_guard<std::mutex> lock(languages_writer_mutex);
	// The last language moves into the freed index. Objects keep binding
	// data by language index, but languages are removed only after they
	// are finished, when no binding hook runs any more.
	const int count = _language_count.load(std::memory_order_relaxed);
	for (int i = 0; i < count; i++) {
		if (_languages[i].load(std::memory_order_relaxed) == p_language) {
			const int last = count - 1;
			// The count drops before the slots change, so new readers stop short of the last
			// index. Removing A from A, B, C gives count 2, then C, B, C, then C, B, null. A
			// reader still using the old count meets the null.
			_language_count.store(last, std::memory_order_release);
			if (i < last) {
				_languages[i].store(_languages[last].load(std::memory_order_relaxed), std::memory_order_release);
			}
			_languages[last].store(nullptr, std::memory_order_release);
			return;
		}
	}
}

HashMap<StringName, ScriptServer::GlobalScriptClass> ScriptServer::global_classes;

// The base is walked to the end of its chain to catch a loop. If B is listed with base A and A is
// not listed, B's chain ends at A, so adding A with base B is refused.
void ScriptServer::add_global_class(const StringName &p_class, const StringName &p_base, const StringName &p_language, const String &p_path) {
	// A later entry for a class already in the table may still close a
	// loop; the one walk of the chain, the native base's, is bounded.
	ERR_FAIL_COND(p_class == p_base || (global_classes.has(p_base) && get_global_class_native_base(p_base) == p_class));
	GlobalScriptClass g;
	g.language = p_language;
	g.path = p_path;
	g.base = p_base;
	global_classes[p_class] = g;
}

// Classes that name p_class as their base stay in the table; their chain now ends at the removed
// name, which get_global_class_native_base then returns.
void ScriptServer::remove_global_class(const StringName &p_class) {
	global_classes.erase(p_class);
}

void ScriptServer::init_languages() {
	// The count is read again on each pass, so a language registered by another's init is
	// initialised too.
	for (int i = 0; i < get_language_count(); i++) {
		if (ScriptLanguage *lang = get_language(i)) {
			lang->init();
		}
	}
}

void ScriptServer::finish_languages() {
	for (int i = 0; i < get_language_count(); i++) {
		if (ScriptLanguage *lang = get_language(i)) {
			lang->finish();
		}
	}
	// Cleared after the loop, so a language can still look up global classes in its finish. The
	// flag is set last, so are_languages_finished does not turn true here while a language is
	// still finishing.
	clear_global_classes();
	languages_finished = true;
}

void ScriptServer::clear_global_classes() {
	global_classes.clear();
}

bool ScriptServer::is_global_class(const StringName &p_class) {
	return global_classes.has(p_class);
}

StringName ScriptServer::get_global_class_language(const StringName &p_class) {
	// Indexing with an unknown name would insert an empty entry, which is how add_global_class
	// adds one, so membership is tested first.
	ERR_FAIL_COND_V(!global_classes.has(p_class), StringName());
	return global_classes[p_class].language;
}

String ScriptServer::get_global_class_path(const String &p_class) {
	ERR_FAIL_COND_V(!global_classes.has(p_class), String());
	return global_classes[p_class].path;
}

StringName ScriptServer::get_global_class_base(const String &p_class) {
	ERR_FAIL_COND_V(!global_classes.has(p_class), String());
	return global_classes[p_class].base;
}

StringName ScriptServer::get_global_class_native_base(const String &p_class) {
	ERR_FAIL_COND_V(!global_classes.has(p_class), String());
	String base = global_classes[p_class].base;
	// A later entry may close a cycle; a chain longer than the table has one.
	int steps = global_classes.size();
	// With Boss on Enemy and Enemy on Node2D, the walk goes from Enemy to Node2D, which is not
	// listed, and returns it. With X on Y and Y on X, steps starts at 2, two passes succeed and
	// the third reports the cycle.
	while (global_classes.has(base)) {
		ERR_FAIL_COND_V_MSG(steps-- <= 0, String(), "Cyclic inheritance in script class.");
		base = global_classes[base].base;
	}
	return base;
}

void ScriptServer::get_global_class_list(List<StringName> *r_global_classes) {
	// Sorted in a list of its own, so names already in r_global_classes keep their place and the
	// result does not depend on hash order.
	List<StringName> classes;
	for (const StringName *k = global_classes.next(nullptr); k; k = global_classes.next(k)) {
		classes.push_back(*k);
	}
	classes.sort_custom<StringName::AlphCompare>();
	for (List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		r_global_classes->push_back(E->get());
	}
}

// ScriptInstance

void ScriptInstance::get_property_state(List<Pair<StringName, Variant>> &state) {
	List<PropertyInfo> pinfo;
	get_property_list(&pinfo);
	for (List<PropertyInfo>::Element *E = pinfo.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			Pair<StringName, Variant> p;
			p.first = E->get().name;
			// A property that is listed but that get refuses is left out, rather than recorded as
			// Nil.
			if (get(p.first, p.second)) {
				state.push_back(p);
			}
		}
	}
}

Variant ScriptInstance::call(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *argptr[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	Variant::CallError error;
	// A Nil ends the count: the values 1, Nil, 3 pass one argument. To pass a Nil, use the pointer
	// form.
	return call(p_method, argptr, count_leading_values(argptr, 5), error);
}

// This default makes a single call and walks no inheritance; an instance class with several script
// levels has to override it to reach each one.
void ScriptInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError error;
	call(p_method, p_args, p_argcount, error);
}

void ScriptInstance::call_multilevel(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *argptr[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	// Goes through the virtual pointer form, so a subclass's override of that form serves this one
	// too.
	call_multilevel(p_method, argptr, count_leading_values(argptr, 5));
}

void ScriptInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	// With the default call_multilevel there is one call and no order to reverse; a subclass that
	// walks levels needs its own version here.
	call_multilevel(p_method, p_args, p_argcount);
}

// Script

void Script::_notification(int p_what) {
	// get_language is pure virtual in Script, so it cannot be called from the constructor; this
	// notification comes once the object is complete. The most recently created script decides the
	// break language.
	if (p_what == NOTIFICATION_POSTINITIALIZE && ScriptDebugger::get_singleton()) {
		ScriptDebugger::get_singleton()->set_break_language(get_language());
	}
}

// The list form takes a pointer that scripts cannot pass, so this wrapper returns an Array and is
// bound under the name without the underscore.
Array Script::_get_script_property_list() {
	List<PropertyInfo> list;
	get_script_property_list(&list);
	return convert_property_list(&list);
}

Array Script::_get_script_method_list() {
	List<MethodInfo> list;
	get_script_method_list(&list);
	return convert_method_list(&list);
}

Array Script::_get_script_signal_list() {
	List<MethodInfo> list;
	get_script_signal_list(&list);
	return convert_method_list(&list);
}

Dictionary Script::_get_script_constant_map() {
	Dictionary ret;
	Map<StringName, Variant> map;
	get_constants(&map);
	for (Map<StringName, Variant>::Element *E = map.front(); E; E = E->next()) {
		// Keys become String. A language that leaves get_constants at its empty default yields an
		// empty Dictionary.
		ret[String(E->key())] = E->value();
	}
	return ret;
}

Variant Script::_get_property_default_value(const StringName &p_property) {
	Variant ret;
	// The success result is dropped, so a caller cannot tell a missing default from one that is
	// Nil.
	get_property_default_value(p_property, ret);
	return ret;
}

void Script::_bind_methods() {
	ClassDB::bind_method("can_instance", &Script::can_instance);
	ClassDB::bind_method("instance_has", &Script::instance_has);
	ClassDB::bind_method("has_source_code", &Script::has_source_code);
	ClassDB::bind_method("get_source_code", &Script::get_source_code);
	ClassDB::bind_method("set_source_code", &Script::set_source_code);
	// The trailing false is the default for p_keep_state, so a bare reload() does not ask to keep
	// the instances' members.
	ClassDB::bind_method("reload", &Script::reload, false);
	ClassDB::bind_method("get_base_script", &Script::get_base_script);
	ClassDB::bind_method("get_instance_base_type", &Script::get_instance_base_type);
	ClassDB::bind_method("has_script_signal", &Script::has_script_signal);
	ClassDB::bind_method("get_script_property_list", &Script::_get_script_property_list);
	ClassDB::bind_method("get_script_method_list", &Script::_get_script_method_list);
	ClassDB::bind_method("get_script_signal_list", &Script::_get_script_signal_list);
	ClassDB::bind_method("get_script_constant_map", &Script::_get_script_constant_map);
	ClassDB::bind_method("get_property_default_value", &Script::_get_property_default_value);
	ClassDB::bind_method("is_tool", &Script::is_tool);

	// Usage 0 leaves out the storage flag, so the source text is not among the stored properties
	// that duplicate copies.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "source_code", PROPERTY_HINT_NONE, "", 0), "set_source_code", "get_source_code");
}

// ScriptDebugger

std::atomic<ScriptDebugger *> ScriptDebugger::singleton{ nullptr };

ScriptDebugger::ScriptDebugger() {
	// The newest debugger replaces an earlier one without deleting it.
	singleton = this;
}

ScriptDebugger::~ScriptDebugger() {
	// Only the active debugger clears the pointer. If A is made and then B, destroying A leaves B
	// active, and destroying B leaves none.
	if (singleton == this) {
		singleton = nullptr;
	}
}

bool ScriptDebugger::is_breakpoint(int p_line, const StringName &p_source) const {
	const Map<int, Set<StringName>>::Element *E = breakpoints.find(p_line);
	// Uses find because indexing would add an empty set for the line.
	return E && E->value().has(p_source);
}

bool ScriptDebugger::is_breakpoint_line(int p_line) const {
	// Testing the key is enough only because remove_breakpoint erases a line along with its last
	// source.
	return breakpoints.has(p_line);
}

void ScriptDebugger::insert_breakpoint(int p_line, const StringName &p_source) {
	breakpoints[p_line].insert(p_source);
}

void ScriptDebugger::remove_breakpoint(int p_line, const StringName &p_source) {
	Map<int, Set<StringName>>::Element *E = breakpoints.find(p_line);
	if (!E) {
		return;
	}
	E->value().erase(p_source);
	if (E->value().empty()) {
		breakpoints.erase(E);
	}
}

void ScriptDebugger::clear_breakpoints() {
	breakpoints.clear();
}
