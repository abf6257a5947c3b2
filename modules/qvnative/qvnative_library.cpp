/*
 * Turns a ConfigFile into the values the getters hand out: settings mirrored in fields, plus a
 * path and a dependency list picked by the platform's feature tags. The plain setters write file
 * and field together. Edits of "entry/" and "dependency/" properties go into the file first and
 * then through set_config_file, which derives everything again and is where the path and the
 * dependencies are chosen.
 */
#include "modules/qvnative/qvnative_library.h"

#include "core/object/class_db.h"
#include "core/os/os.h"
#include "modules/qvnative/qvnative.h"

const String QVNativeLibrary::default_symbol_prefix = "quoven_";
Map<String, List<Ref<QVNative>>> QVNativeLibrary::loaded_libraries;

namespace {

// The value of the first key of p_section whose "."-separated tags are all
// features of the running platform; Nil when none matches.
Variant qvnlib_first_matching_value(const Ref<ConfigFile> &p_config, const String &p_section) {
	if (!p_config->has_section(p_section)) {
		return Variant();
	}
	List<String> keys;
	p_config->get_section_keys(p_section, &keys);
	// The order in which the keys are listed decides, not how specific they are: with "X11.64"
	// listed before "X11", a 64-bit X11 machine takes the first, while the reverse order would
	// give it the general value.
	for (const List<String>::Element *E = keys.front(); E; E = E->next()) {
		const Vector<String> tags = E->get().split(".");
		bool matches = true;
		for (int i = 0; i < tags.size() && matches; i++) {
			matches = OS::get_singleton()->has_feature(tags[i]);
		}
		if (matches) {
			return p_config->get_value(p_section, E->get());
		}
	}
	return Variant();
}

// Takes a generic array or a string pool; a value of another type, including the Nil of a section
// without a match, gives an empty list.
Vector<String> qvnlib_dependency_list(const Variant &p_value) {
	Vector<String> out;
	if (p_value.get_type() == Variant::ARRAY) {
		const Array list = p_value;
		for (int i = 0; i < list.size(); i++) {
			out.push_back(list[i]);
		}
	} else if (p_value.get_type() == Variant::POOL_STRING_ARRAY) {
		const PoolStringArray list = p_value;
		for (int i = 0; i < list.size(); i++) {
			out.push_back(list[i]);
		}
	}
	return out;
}

// Lists the keys of all platforms, not just the matching ones. The name built here, prefix plus
// key, is what _get and _set cut apart again.
void qvnlib_list_section(const Ref<ConfigFile> &p_config, const String &p_section, const String &p_prefix, List<PropertyInfo> *p_list) {
	if (!p_config->has_section(p_section)) {
		return;
	}
	List<String> keys;
	p_config->get_section_keys(p_section, &keys);
	for (const List<String>::Element *E = keys.front(); E; E = E->next()) {
		p_list->push_back(PropertyInfo(Variant::STRING, p_prefix + E->get(), PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT));
	}
}

} // namespace

// The config file has to exist before a setter runs, because each of them writes through it
// without a null test.
QVNativeLibrary::QVNativeLibrary() :
		symbol_prefix(default_symbol_prefix) {
	config_file.instance();
}

QVNativeLibrary::~QVNativeLibrary() {
}

Ref<ConfigFile> QVNativeLibrary::get_config_file() {
	return config_file;
}

void QVNativeLibrary::set_config_file(Ref<ConfigFile> p_config_file) {
	// An empty reference (a script's null) would be read through a null
	// pointer: refused, the description keeps what it has.
	ERR_FAIL_COND(p_config_file.is_null());
	// The setters write into the description's own config file, so when that same object is
	// applied, "general" keys it lacked are filled in with the defaults given here.
	set_singleton(p_config_file->get_value("general", "singleton", false).booleanize());
	set_load_once(p_config_file->get_value("general", "load_once", true).booleanize());
	set_symbol_prefix(p_config_file->get_value("general", "symbol_prefix", default_symbol_prefix));
	set_reloadable(p_config_file->get_value("general", "reloadable", true).booleanize());

	const Variant entry = qvnlib_first_matching_value(p_config_file, "entry");
	// Nil is turned into an empty path explicitly instead of being left to the Variant's own
	// conversion to text.
	current_library_path = entry.get_type() == Variant::NIL ? String() : String(entry);
	current_dependencies = qvnlib_dependency_list(qvnlib_first_matching_value(p_config_file, "dependencies"));
}

void QVNativeLibrary::set_load_once(bool p_load_once) {
	config_file->set_value("general", "load_once", p_load_once);
	load_once = p_load_once;
}

void QVNativeLibrary::set_singleton(bool p_singleton) {
	config_file->set_value("general", "singleton", p_singleton);
	singleton = p_singleton;
}

void QVNativeLibrary::set_symbol_prefix(String p_symbol_prefix) {
	config_file->set_value("general", "symbol_prefix", p_symbol_prefix);
	symbol_prefix = p_symbol_prefix;
}

void QVNativeLibrary::set_reloadable(bool p_reloadable) {
	config_file->set_value("general", "reloadable", p_reloadable);
	reloadable = p_reloadable;
}

// The part after the slash is the whole tag key: "entry/X11.64" cuts six characters and sets
// "X11.64" in section "entry", while "dependency/" is eleven characters long and leads to the
// section "dependencies".
bool QVNativeLibrary::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name.begins_with("entry/")) {
		config_file->set_value("entry", name.substr(6, name.length() - 6), p_value);
	} else if (name.begins_with("dependency/")) {
		config_file->set_value("dependencies", name.substr(11, name.length() - 11), p_value);
	} else {
		return false;
	}
	// Applies the file to itself: the edited key may be the one matching this platform, and
	// without this step the cached path and dependencies would stay at their old values.
	set_config_file(config_file);
	return true;
}

// Reads what is stored under the named key, for whichever platform, and not the value chosen for
// the running one. Names without either prefix are left to the regular property lookup.
bool QVNativeLibrary::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name.begins_with("entry/")) {
		r_ret = config_file->get_value("entry", name.substr(6, name.length() - 6));
		return true;
	}
	if (name.begins_with("dependency/")) {
		r_ret = config_file->get_value("dependencies", name.substr(11, name.length() - 11));
		return true;
	}
	return false;
}

void QVNativeLibrary::_get_property_list(List<PropertyInfo> *p_list) const {
	qvnlib_list_section(config_file, "entry", "entry/", p_list);
	qvnlib_list_section(config_file, "dependencies", "dependency/", p_list);
}

void QVNativeLibrary::_bind_methods() {
	ClassDB::bind_method("get_config_file", &QVNativeLibrary::get_config_file);
	ClassDB::bind_method("set_config_file", &QVNativeLibrary::set_config_file);
	ClassDB::bind_method("get_current_library_path", &QVNativeLibrary::get_current_library_path);
	ClassDB::bind_method("get_current_dependencies", &QVNativeLibrary::get_current_dependencies);
	ClassDB::bind_method("should_load_once", &QVNativeLibrary::should_load_once);
	ClassDB::bind_method("is_singleton", &QVNativeLibrary::is_singleton);
	ClassDB::bind_method("get_symbol_prefix", &QVNativeLibrary::get_symbol_prefix);
	ClassDB::bind_method("is_reloadable", &QVNativeLibrary::is_reloadable);
	ClassDB::bind_method("set_load_once", &QVNativeLibrary::set_load_once);
	ClassDB::bind_method("set_singleton", &QVNativeLibrary::set_singleton);
	ClassDB::bind_method("set_symbol_prefix", &QVNativeLibrary::set_symbol_prefix);
	ClassDB::bind_method("set_reloadable", &QVNativeLibrary::set_reloadable);

	// Usage 0 sets neither the storage nor the editor flag, so the ConfigFile object itself is not
	// shown or stored as a property; its contents appear through the properties below and the
	// prefixed ones.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "config_file", PROPERTY_HINT_RESOURCE_TYPE, "ConfigFile", 0), "set_config_file", "get_config_file");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "load_once"), "set_load_once", "should_load_once");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "singleton"), "set_singleton", "is_singleton");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "symbol_prefix"), "set_symbol_prefix", "get_symbol_prefix");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "reloadable"), "set_reloadable", "is_reloadable");
}
