/*
 * Keeps the registry of named singletons and turns constant C tables into Dictionaries and Arrays
 * for scripts. add_singleton feeds both a list, which preserves order and duplicates, and a map,
 * which answers lookups by name. Constructing an Engine also installs two function pointers
 * through which the class registry and object deletion consult this registry; destroying it
 * withdraws them. The information queries build new containers on every call and leave the tables
 * untouched.
 */
#include "core/os/engine.h"

#include "core/base/version.h"
#include "core/object/class_db.h"
#include "core/object/object_free_guard.h"
#include "core/os/engine_info.h"

Engine *Engine::singleton = nullptr;

// Table text goes through parse_utf8 so that a name with multi-byte characters is decoded as
// UTF-8.
static String _text(const char *p_utf8) {
	String text;
	text.parse_utf8(p_utf8);
	return text;
}

void Engine::set_iterations_per_second(int p_ips) {
	// Zero and negative rates are refused and the previous rate stays, unlike set_target_fps,
	// which stores them as 0. Readers can therefore divide by the rate.
	ERR_FAIL_COND(p_ips <= 0);
	iterations_per_second.store(p_ips, std::memory_order_relaxed);
}

// Adding "A" for object x and then "A" for object y leaves two list records, while the map gives
// y; get_singleton_name still answers "A" for both objects.
void Engine::add_singleton(const Singleton &p_singleton) {
	singletons.push_back(p_singleton);
	singleton_map[p_singleton.name] = p_singleton.ptr;
}

void Engine::get_singletons(List<Singleton> *p_singletons) {
	for (List<Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		p_singletons->push_back(E->get());
	}
}

bool Engine::has_singleton(const String &p_name) const {
	return singleton_map.has(p_name);
}

Object *Engine::get_singleton_object(const String &p_name) const {
	const Map<StringName, Object *>::Element *E = singleton_map.find(p_name);
	// Only an unknown name is reported here; a name added with a null object passes and returns
	// null silently.
	ERR_FAIL_COND_V(!E, NULL);
	return E->value();
}

StringName Engine::get_singleton_name(const Object *p_object) const {
	for (const List<Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		// The record's pointer is tested for null but never dereferenced, so a record may outlast
		// its object. p_object has its id read, so it must be null or alive; null gives the empty
		// name.
		if (p_object && E->get().ptr && E->get().id == p_object->get_instance_id()) {
			return E->get().name;
		}
	}
	return StringName();
}

Dictionary Engine::get_version_info() const {
	Dictionary dict;
	dict["major"] = VERSION_MAJOR;
	dict["minor"] = VERSION_MINOR;
	dict["patch"] = VERSION_PATCH;
	// One byte each for minor and patch: 3.2.1 gives 0x030201. Values order like versions as long
	// as both stay below 256.
	dict["hex"] = (VERSION_MAJOR << 16) | (VERSION_MINOR << 8) | VERSION_PATCH;
	dict["status"] = VERSION_STATUS;
	dict["build"] = VERSION_BUILD;
	dict["year"] = VERSION_YEAR;

	const String hash = VERSION_HASH;
	dict["hash"] = hash.empty() ? String("unknown") : hash;

	// A zero patch is left out: 1.4.0, status "beta", build "custom" gives "1.4-beta (custom)",
	// and patch 2 gives "1.4.2-beta (custom)".
	String stringver = String(dict["major"]) + "." + String(dict["minor"]);
	if ((int)dict["patch"] != 0) {
		stringver += "." + String(dict["patch"]);
	}
	stringver += "-" + String(dict["status"]) + " (" + String(dict["build"]) + ")";
	dict["string"] = stringver;
	return dict;
}

Array Engine::array_from_info(const char *const *p_info_list) {
	Array result;
	// The null entry is the only stop, so the list must have one; a list holding nothing else
	// gives an empty Array.
	for (int i = 0; p_info_list[i]; i++) {
		result.push_back(_text(p_info_list[i]));
	}
	return result;
}

// For tables without a null entry: p_count must not exceed the real length, as nothing else ends
// the loop.
static Array _array_from_counted(const char *const *p_list, int p_count) {
	Array result;
	for (int i = 0; i < p_count; i++) {
		result.push_back(_text(p_list[i]));
	}
	return result;
}

// Named lists as one dictionary, in table order.
struct NamedInfoList {
	const char *key;
	const char *const *list;
};

static Dictionary _dictionary_of_lists(const NamedInfoList *p_lists, int p_count) {
	Dictionary dict;
	for (int i = 0; i < p_count; i++) {
		dict[p_lists[i].key] = Engine::array_from_info(p_lists[i].list);
	}
	return dict;
}

Dictionary Engine::get_author_info() const {
	static const NamedInfoList authors[] = {
		{ "lead_developers", AUTHORS_LEAD_DEVELOPERS },
		{ "project_managers", AUTHORS_PROJECT_MANAGERS },
		{ "founders", AUTHORS_FOUNDERS },
		{ "developers", AUTHORS_DEVELOPERS },
	};
	// The count must follow the rows above; a row added without raising it is left out.
	return _dictionary_of_lists(authors, 4);
}

// Nests components, their parts, and each part's files and statements. A part's "license" is an
// identifier to look up in get_license_info, not the licence text.
Array Engine::get_copyright_info() const {
	Array components;
	for (int i = 0; i < COPYRIGHT_INFO_COUNT; i++) {
		const ComponentCopyright &cp_info = COPYRIGHT_INFO[i];
		Dictionary component_dict;
		component_dict["name"] = _text(cp_info.name);
		Array parts;
		for (int j = 0; j < cp_info.part_count; j++) {
			const ComponentCopyrightPart &cp_part = cp_info.parts[j];
			Dictionary part_dict;
			part_dict["files"] = _array_from_counted(cp_part.files, cp_part.file_count);
			part_dict["copyright"] = _array_from_counted(cp_part.copyright_statements, cp_part.copyright_count);
			part_dict["license"] = _text(cp_part.license);
			parts.push_back(part_dict);
		}
		component_dict["parts"] = parts;
		components.push_back(component_dict);
	}
	return components;
}

Dictionary Engine::get_donor_info() const {
	static const NamedInfoList donors[] = {
		{ "platinum_sponsors", DONORS_SPONSOR_PLAT },
		{ "gold_sponsors", DONORS_SPONSOR_GOLD },
		{ "silver_sponsors", DONORS_SPONSOR_SILVER },
		{ "bronze_sponsors", DONORS_SPONSOR_BRONZE },
		{ "mini_sponsors", DONORS_SPONSOR_MINI },
		{ "gold_donors", DONORS_GOLD },
		{ "silver_donors", DONORS_SILVER },
		{ "bronze_donors", DONORS_BRONZE },
	};
	// Tiers without names still appear, each as a key with an empty Array.
	return _dictionary_of_lists(donors, 8);
}

Dictionary Engine::get_license_info() const {
	Dictionary licenses;
	for (int i = 0; i < LICENSE_COUNT; i++) {
		// Name and body are paired by index, so both tables must keep the same order.
		licenses[_text(LICENSE_NAMES[i])] = _text(LICENSE_BODIES[i]);
	}
	return licenses;
}

String Engine::get_license_text() const {
	return _text(QUOVEN_LICENSE_TEXT);
}

// What the class registry consults before making an instance to read a
// class's default property values.
static Object *_engine_singleton_named(const StringName &p_name) {
	Engine *engine = Engine::get_singleton();
	// has_singleton is asked first because get_singleton_object would report an error for each
	// class that is not a singleton.
	return engine && engine->has_singleton(p_name) ? engine->get_singleton_object(p_name) : nullptr;
}

// What "free" consults before deleting an object.
static StringName _engine_singleton_name_of(const Object *p_object) {
	const Engine *engine = Engine::get_singleton();
	return engine ? engine->get_singleton_name(p_object) : StringName();
}

Engine::Engine() {
	// Set before the hooks, which reach the registry through this pointer.
	singleton = this;
	ClassDB::engine_singleton_func = &_engine_singleton_named;
	object_engine_singleton_name_func = &_engine_singleton_name_of;
}

Engine::~Engine() {
	// A destroyed Engine must not stay reachable through the pointer or the hook.
	if (singleton == this) {
		singleton = nullptr;
		ClassDB::engine_singleton_func = nullptr;
		object_engine_singleton_name_func = nullptr;
	}
	// Drops the records only; the objects are not owned and are not freed.
	singleton_map.clear();
	singletons.clear();
}
