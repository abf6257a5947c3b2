/*
 * Forwards script calls to the static functions of ResourceLoader, ResourceSaver and
 * ResourceCache. Queries that fill a List pass it through _to_pool, whose PoolVector is what the
 * script receives. Both classes treat their singleton pointer alike: a constructor claims it when
 * it is null, and a destructor clears it only for the instance that holds it. The _bind_methods
 * functions register the methods, their default arguments and the save flags with ClassDB.
 */
#include "core/bind/resource_bind.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object/class_db.h"

// Keeps the list's order; an empty list gives an empty pool.
static PoolVector<String> _to_pool(const List<String> &p_list) {
	PoolVector<String> out;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(E->get());
	}
	return out;
}

/* _ResourceLoader */

_ResourceLoader::_ResourceLoader() {
	if (!singleton) {
		singleton = this;
	}
}

_ResourceLoader::~_ResourceLoader() {
	// Without this test, freeing a later instance would null the pointer while its holder still
	// lives. Once cleared, only an instance constructed afterwards can claim it.
	if (singleton == this) {
		singleton = nullptr;
	}
}

Ref<ResourceInteractiveLoader> _ResourceLoader::load_interactive(const String &p_path, const String &p_type_hint) {
	return ResourceLoader::load_interactive(p_path, p_type_hint);
}

RES _ResourceLoader::load(const String &p_path, const String &p_type_hint, bool p_no_cache) {
	Error err = OK;
	RES ret = ResourceLoader::load(p_path, p_type_hint, p_no_cache, &err);
	// ret goes back either way; the check only adds an error report, so callers must test the
	// result itself.
	ERR_FAIL_COND_V(err != OK, ret);
	return ret;
}

PoolVector<String> _ResourceLoader::get_recognized_extensions_for_type(const String &p_type) {
	List<String> extensions;
	ResourceLoader::get_recognized_extensions_for_type(p_type, &extensions);
	return _to_pool(extensions);
}

void _ResourceLoader::set_abort_on_missing_resources(bool p_abort) {
	ResourceLoader::set_abort_on_missing_resources(p_abort);
}

PoolVector<String> _ResourceLoader::get_dependencies(const String &p_path) {
	List<String> dependencies;
	ResourceLoader::get_dependencies(p_path, &dependencies);
	return _to_pool(dependencies);
}

bool _ResourceLoader::has_cached(const String &p_path) {
	// Localized first, so different spellings that localize to one path share one cache lookup.
	return ResourceCache::has(ResourceLoader::localize_path(p_path));
}

bool _ResourceLoader::exists(const String &p_path, const String &p_type_hint) {
	return ResourceLoader::exists(p_path, p_type_hint);
}

// Answers for the cache, unlike exists: a resource that was never cached gives false.
bool _ResourceLoader::has(const String &p_path) {
	WARN_PRINT("ResourceLoader.has() is deprecated, please replace it with the equivalent has_cached() or the new exists().");
	return has_cached(p_path);
}

void _ResourceLoader::_bind_methods() {
	// Trailing arguments are the defaults of the last parameters: load gets an empty p_type_hint
	// and false for p_no_cache. They repeat the defaults in the class declaration, so change both
	// together.
	ClassDB::bind_method("load_interactive", &_ResourceLoader::load_interactive, "");
	ClassDB::bind_method("load", &_ResourceLoader::load, "", false);
	ClassDB::bind_method("get_recognized_extensions_for_type", &_ResourceLoader::get_recognized_extensions_for_type);
	ClassDB::bind_method("set_abort_on_missing_resources", &_ResourceLoader::set_abort_on_missing_resources);
	ClassDB::bind_method("get_dependencies", &_ResourceLoader::get_dependencies);
	ClassDB::bind_method("has_cached", &_ResourceLoader::has_cached);
	ClassDB::bind_method("exists", &_ResourceLoader::exists, "");
	ClassDB::bind_method("has", &_ResourceLoader::has);
}

/* _ResourceSaver */

_ResourceSaver::_ResourceSaver() {
	if (!singleton) {
		singleton = this;
	}
}

_ResourceSaver::~_ResourceSaver() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

Error _ResourceSaver::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	// A null resource stops here and never reaches the savers.
	ERR_FAIL_COND_V(p_resource.is_null(), ERR_INVALID_PARAMETER);
	return ResourceSaver::save(p_path, p_resource, p_flags);
}

PoolVector<String> _ResourceSaver::get_recognized_extensions(const RES &p_resource) {
	ERR_FAIL_COND_V(p_resource.is_null(), PoolVector<String>());
	List<String> extensions;
	ResourceSaver::get_recognized_extensions(p_resource, &extensions);
	return _to_pool(extensions);
}

void _ResourceSaver::_bind_methods() {
	ClassDB::bind_method("save", &_ResourceSaver::save, 0);
	ClassDB::bind_method("get_recognized_extensions", &_ResourceSaver::get_recognized_extensions);

	// A flag added to SaverFlags needs a row here before scripts can name it.
	static const struct {
		const char *name;
		int value;
	} flags[] = {
		{ "FLAG_RELATIVE_PATHS", FLAG_RELATIVE_PATHS },
		{ "FLAG_BUNDLE_RESOURCES", FLAG_BUNDLE_RESOURCES },
		{ "FLAG_CHANGE_PATH", FLAG_CHANGE_PATH },
		{ "FLAG_OMIT_EDITOR_PROPERTIES", FLAG_OMIT_EDITOR_PROPERTIES },
		{ "FLAG_SAVE_BIG_ENDIAN", FLAG_SAVE_BIG_ENDIAN },
		{ "FLAG_COMPRESS", FLAG_COMPRESS },
		{ "FLAG_REPLACE_SUBRESOURCE_PATHS", FLAG_REPLACE_SUBRESOURCE_PATHS },
	};
	for (const auto &flag : flags) {
		ClassDB::bind_integer_constant("_ResourceSaver", "", flag.name, flag.value);
	}
}
