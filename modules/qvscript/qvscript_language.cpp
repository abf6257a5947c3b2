// The language object (global table, orphaned inner classes, debugger
// breaks) and the script file loader and saver.

#include "modules/qvscript/qvscript.h"

#include "core/base/thread.h"
#include "core/config/project_settings.h"
#include "core/io/file_access.h"
#include "core/io/file_access_encrypted.h"
#include "core/math/math_defs.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "core/os/os.h"
#include "core/variant/global_constants.h"
#include "modules/qvscript/qvscript_parser.h"

#include <cmath>

QVScriptLanguage *QVScriptLanguage::singleton = nullptr;

// What the parser's name typing and constant expressions see of the global
// table.
static bool _lookup_global_constant(const StringName &p_name, Variant &r_value, bool &r_named) {
	QVScriptLanguage *lang = QVScriptLanguage::get_singleton();
	if (!lang) {
		return false;
	}
	const Map<StringName, int>::Element *E = lang->get_global_map().find(p_name);
	if (E) {
		r_value = lang->get_global_array()[E->value()];
		r_named = false;
		return true;
	}
	const Map<StringName, Variant>::Element *N = lang->get_named_globals().find(p_name);
	if (N) {
		r_value = N->value();
		r_named = true;
		return true;
	}
	return false;
}

QVScriptLanguage::QVScriptLanguage() {
	ERR_FAIL_COND(singleton);
	singleton = this;
	QVScriptParser::set_global_constant_lookup(&_lookup_global_constant);
	strings._init = StaticCString::create("_init");
	strings._notification = StaticCString::create("_notification");
	strings._set = StaticCString::create("_set");
	strings._get = StaticCString::create("_get");
	strings._get_property_list = StaticCString::create("_get_property_list");
	strings._script_source = StaticCString::create("script/source");
	strings._to_string = StaticCString::create("_to_string");
	strings._ready = StaticCString::create("_ready");
	max_call_stack = GLOBAL_DEF("debug/settings/qvscript/max_call_stack", 1024);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("debug/settings/qvscript/max_call_stack", PropertyInfo(Variant::INT, "debug/settings/qvscript/max_call_stack", PROPERTY_HINT_RANGE, "1024,4096,1,or_greater"));
	}
	if (max_call_stack < 1) {
		max_call_stack = 1; // the call-level array below is sized from it: negative, the allocation would be asked for a negative count
	}
	// The debugger's call-level array exists only when a debugger is active
	// now; one that comes later finds none.
	if (ScriptDebugger::get_singleton()) {
		_debug_call_stack_max = max_call_stack;
		_debug_call_stack = memnew_arr(CallLevel, _debug_call_stack_max + 1);
	}
}

QVScriptLanguage::~QVScriptLanguage() {
	{
		// Scripts still listed belong to objects leaked at exit (an instance
		// holds its script): they outlive the language and are never freed,
		// which the object registry reports. They leave the list here, as a
		// script freed now would, so the list goes empty.
		std::lock_guard<std::recursive_mutex> guard(lock);
		while (SelfList<QVScript> *S = script_list.first()) {
			script_list.remove(S);
		}
	}
	QVScriptParser::set_global_constant_lookup(nullptr);
	if (_debug_call_stack) {
		memdelete_arr(_debug_call_stack);
	}
	singleton = nullptr;
}

int QVScriptLanguage::_add_global(const StringName &p_name, const Variant &p_value) {
	if (const Map<StringName, int>::Element *E = globals.find(p_name)) {
		global_array.write[E->value()] = p_value;
		_global_array = global_array.ptrw();
		return E->value();
	}
	const int idx = global_array.size();
	globals[p_name] = idx;
	global_array.push_back(p_value);
	_global_array = global_array.ptrw();
	return idx;
}

void QVScriptLanguage::add_global_constant(const StringName &p_variable, const Variant &p_value) {
	_add_global(p_variable, p_value);
}

void QVScriptLanguage::add_named_global_constant(const StringName &p_name, const Variant &p_value) {
	named_globals[p_name] = p_value;
}

void QVScriptLanguage::remove_named_global_constant(const StringName &p_name) {
	ERR_FAIL_COND(!named_globals.has(p_name));
	named_globals.erase(p_name);
}

void QVScriptLanguage::init() {
	// Engine classes, then the global constants, the math constants and
	// the singletons; indices once given never change.
	List<StringName> class_list;
	ClassDB::get_class_list(&class_list);
	for (List<StringName>::Element *E = class_list.front(); E; E = E->next()) {
		StringName n = E->get();
		String s = String(n);
		if (s.begins_with("_")) {
			n = s.substr(1, s.length());
		}
		if (globals.has(n)) {
			continue;
		}
		Ref<QVScriptNativeClass> nc = memnew(QVScriptNativeClass(E->get()));
		_add_global(n, nc);
	}
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		_add_global(StaticCString::create(GlobalConstants::get_global_constant_name(i)), GlobalConstants::get_global_constant_value(i));
	}
	_add_global(StaticCString::create("PI"), Math_PI);
	_add_global(StaticCString::create("TAU"), Math_TAU);
	_add_global(StaticCString::create("INF"), INFINITY);
	_add_global(StaticCString::create("NAN"), NAN);
	if (Engine::get_singleton()) {
		List<Engine::Singleton> singletons;
		Engine::get_singleton()->get_singletons(&singletons);
		for (List<Engine::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
			_add_global(E->get().name, E->get().ptr);
		}
	}
}

void QVScriptLanguage::finish() {}

void QVScriptLanguage::frame() {}

Ref<QVScript> QVScriptLanguage::take_orphan_subclass(const String &p_qualified_name) {
	Map<String, ObjectID>::Element *E = orphan_subclasses.find(p_qualified_name);
	if (!E) {
		return Ref<QVScript>();
	}
	const ObjectID id = E->value();
	orphan_subclasses.erase(E);
	Object *obj = ObjectDB::get_instance(id);
	if (!obj) {
		return Ref<QVScript>();
	}
	return Ref<QVScript>(Object::cast_to<QVScript>(obj));
}

void QVScriptLanguage::add_orphan_subclass(const String &p_qualified_name, const ObjectID &p_subclass) {
	orphan_subclasses[p_qualified_name] = p_subclass;
}

void QVScriptLanguage::add_script(SelfList<QVScript> *p_entry) {
	std::lock_guard<std::recursive_mutex> guard(lock);
	script_list.add(p_entry);
}

void QVScriptLanguage::remove_script(SelfList<QVScript> *p_entry) {
	std::lock_guard<std::recursive_mutex> guard(lock);
	if (p_entry->in_list()) {
		script_list.remove(p_entry);
	}
}

// A shipped game's scripts change only by their own code's reloads: a
// request to reload every script from its file does nothing.
void QVScriptLanguage::reload_all_scripts() {}

// The text of a script file, "" when it cannot be read as one; a file that
// does not open is no report of the caller's.
static bool _read_script_text(const String &p_path, String &r_text) {
	Error err;
	FileAccessRef file(FileAccess::open(p_path, FileAccess::READ, &err));
	if (!file || err) {
		return false;
	}
	r_text = file->get_as_utf8_string();
	return true;
}

// The header of a script file: its class as the parser reads it when it
// looks for dependencies only, or null.
static const QVScriptParser::ClassNode *_parse_class_header(QVScriptParser &r_parser, const String &p_path, const String &p_text, Error *r_error = nullptr) {
	const Error err = r_parser.parse(p_text, p_path.get_base_dir(), true, p_path, false, nullptr, true);
	if (r_error) {
		*r_error = err;
	}
	const QVScriptParser::Node *head = r_parser.get_parse_tree();
	return head && head->kind == QVScriptParser::Node::NODE_CLASS ? static_cast<const QVScriptParser::ClassNode *>(head) : nullptr;
}

// Files whose headers name each other as bases would be read for ever:
// the walk through them stops after this many files.
static const int GLOBAL_CLASS_BASE_DEPTH = 64;

static String _global_class_name(const String &p_path, String *r_base_type, String *r_icon_path, int p_depth) {
	String text;
	if (!_read_script_text(p_path, text)) {
		return String();
	}
	QVScriptParser parser;
	const QVScriptParser::ClassNode *head = _parse_class_header(parser, p_path, text);
	if (!head) {
		return String();
	}
	if (r_icon_path) {
		const String icon = head->icon_path;
		*r_icon_path = icon == "" || icon.is_abs_path() ? icon : p_path.get_base_dir().plus_file(icon).simplify_path();
	}
	if (r_base_type) {
		// Each file read on the way keeps its tree until the walk ends.
		struct Parsers {
			List<QVScriptParser *> list;
			~Parsers() {
				for (List<QVScriptParser *>::Element *E = list.front(); E; E = E->next()) {
					memdelete(E->get());
				}
			}
		} parsers;
		const QVScriptParser::ClassNode *c = head;
		String current = p_path;
		for (int depth = p_depth; depth < GLOBAL_CLASS_BASE_DEPTH; depth++) {
			if (!c->has_extends) {
				*r_base_type = "Reference";
				break;
			}
			if (c->extends_path == StringName()) {
				if (c->extends_names.size() == 1) {
					*r_base_type = c->extends_names[0];
				}
				break;
			}
			// A relative base path is joined to the current file's folder
			// before the file is opened: opened as written it would be looked
			// up in the process's working folder, so the base found would
			// depend on where the game was started.
			String path = c->extends_path;
			if (path.is_rel_path()) {
				path = current.get_base_dir().plus_file(path).simplify_path();
			}
			if (c->extends_names.empty()) {
				_global_class_name(path, r_base_type, nullptr, depth + 1);
				break;
			}
			const Vector<StringName> chain = c->extends_names;
			String base_text;
			if (!_read_script_text(path, base_text) || base_text == "") {
				break;
			}
			parsers.list.push_back(memnew(QVScriptParser));
			Error parsed;
			const QVScriptParser::ClassNode *base = _parse_class_header(*parsers.list.back()->get(), path, base_text, &parsed);
			if (!base || parsed != OK) {
				break;
			}
			current = path;
			for (int i = 0; i < chain.size() && base; i++) {
				const QVScriptParser::ClassNode *inner = nullptr;
				for (int j = 0; j < base->subclasses.size() && !inner; j++) {
					if (base->subclasses[j]->name == chain[i]) {
						inner = base->subclasses[j];
					}
				}
				base = inner;
			}
			if (!base) {
				break;
			}
			c = base;
		}
	}
	return head->name;
}

String QVScriptLanguage::get_global_class_name(const String &p_path, String *r_base_type, String *r_icon_path) const {
	return _global_class_name(p_path, r_base_type, r_icon_path, 0);
}

// ---------------------------------------------------------------------------
// Loader and saver.

// A script's base is loaded while the script compiles, inside its load, so
// a chain of scripts each extending the next nests one load per script on
// the native stack, and thousands of them ran the thread off its end. Every
// this many nested script loads, the rest of the chain is found from the
// files' headers and loaded from its far end: each of those loads finds its
// base loaded already and nests no further.
static const int BASE_CHAIN_LOAD_DEPTH = 32;
static thread_local int script_load_depth = 0;

// Loads the bases of the script at p_path that no load has cached yet, the
// farthest first, into r_held (which keeps them cached until the caller's
// own load has taken its base). The walk stops at a base it cannot read
// from a header (an engine class, a tokenised file, a file that does not
// parse): that one loads the usual way.
static void _load_base_chain_first(const String &p_path, Vector<RES> &r_held) {
	Vector<String> bases; // nearest first
	Set<String> seen;
	String at = p_path;
	while (true) {
		String text;
		if (!at.ends_with(".qv") || !_read_script_text(at, text) || text == "") {
			break;
		}
		QVScriptParser parser;
		const QVScriptParser::ClassNode *head = _parse_class_header(parser, at, text);
		if (!head || !head->has_extends) {
			break;
		}
		String base;
		if (head->extends_path != StringName()) {
			base = head->extends_path;
			if (base.is_rel_path()) {
				base = at.get_base_dir().plus_file(base).simplify_path();
			}
		} else if (head->extends_names.size() && ScriptServer::is_global_class(head->extends_names[0])) {
			base = ScriptServer::get_global_class_path(head->extends_names[0]);
		} else {
			break;
		}
		if (base == "" || seen.has(base) || ResourceCache::has(base)) {
			break; // loaded, or the chain comes back on itself (its loads report that)
		}
		seen.insert(base);
		bases.push_back(base);
		at = base;
	}
	for (int i = bases.size() - 1; i >= 0; i--) {
		// One that fails is reported by its load; the scripts above it
		// still load here (and fail on it), not nested.
		RES res = ResourceLoader::load(bases[i]);
		if (res.is_valid()) {
			r_held.push_back(res);
		}
	}
}

RES ResourceFormatLoaderQVScript::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	struct DepthCount {
		DepthCount() { script_load_depth++; }
		~DepthCount() { script_load_depth--; }
	} depth_count;
	Vector<RES> bases_held;
	if (script_load_depth % BASE_CHAIN_LOAD_DEPTH == 0) {
		_load_base_chain_first(p_original_path, bases_held);
	}
	QVScript *script = memnew(QVScript);
	Ref<QVScript> scriptres(script);
	// Cached only once compiled: a load of the same path on another thread
	// takes what the cache holds, and given a script whose compile is still
	// running it would read (and instance) its tables while they are written.
	script->set_load_path(p_original_path);
	Error err;
	// Tokenised files by their exact ending; any other file is source text.
	if (p_path.ends_with(".qvc") || p_path.ends_with(".qve")) {
		err = script->load_byte_code(p_path);
		ERR_FAIL_COND_V(err != OK, RES());
	} else {
		err = script->load_source_code(p_path);
		ERR_FAIL_COND_V(err != OK, RES());
		script->set_load_path(p_original_path); // the read named it after the file
		// A script that does not compile is still the file's script: it
		// stays invalid, and its text can be fixed and reloaded.
		script->reload();
	}
	if (r_error) {
		*r_error = OK;
	}
	script->enter_cache_after_load(p_original_path);
	return scriptres;
}

void ResourceFormatLoaderQVScript::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("qv");
	p_extensions->push_back("qvc");
	p_extensions->push_back("qve");
}

bool ResourceFormatLoaderQVScript::handles_type(const String &p_type) const {
	return p_type == "Script" || p_type == "QVScript";
}

String ResourceFormatLoaderQVScript::get_resource_type(const String &p_path) const {
	const String el = p_path.get_extension().to_lower();
	if (el == "qv" || el == "qvc" || el == "qve") {
		return "QVScript";
	}
	return "";
}

void ResourceFormatLoaderQVScript::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	FileAccessRef file(FileAccess::open(p_path, FileAccess::READ));
	ERR_FAIL_COND(!file);
	const String source = file->get_as_utf8_string();
	if (source.empty()) {
		return;
	}
	QVScriptParser parser;
	if (parser.parse(source, p_path.get_base_dir(), true, p_path, false, nullptr, true) != OK) {
		return;
	}
	for (const List<String>::Element *E = parser.get_dependencies().front(); E; E = E->next()) {
		p_dependencies->push_back(E->get());
	}
}

Error ResourceFormatSaverQVScript::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	Ref<QVScript> sqscr = p_resource;
	ERR_FAIL_COND_V(sqscr.is_null(), ERR_INVALID_PARAMETER);
	const String source = sqscr->get_source_code();
	Error err;
	FileAccess *file = FileAccess::open(p_path, FileAccess::WRITE, &err);
	ERR_FAIL_COND_V(err, err);
	file->store_string(source);
	if (file->get_error() != OK && file->get_error() != ERR_FILE_EOF) {
		memdelete(file);
		return ERR_CANT_CREATE;
	}
	file->close();
	memdelete(file);
	return OK;
}

void ResourceFormatSaverQVScript::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	if (Object::cast_to<QVScript>(p_resource.ptr())) {
		p_extensions->push_back("qv");
	}
}

bool ResourceFormatSaverQVScript::recognize(const RES &p_resource) const {
	return Object::cast_to<QVScript>(p_resource.ptr()) != nullptr;
}
