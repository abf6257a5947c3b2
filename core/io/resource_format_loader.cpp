// The defaults of the loader interfaces: ResourceInteractiveLoader's wait and
// its loading-map entry, the default one-stage loader, and
// ResourceFormatLoader, whose every default forwards to the attached
// script's method of the same name when there is one.

#include "core/io/resource_loader.h"

#include "core/io/file_access.h"
#include "core/object/property_info.h"
#include "core/object/script_language.h"
#include "core/variant/variant.h"
#include "core/templates/pool_vector.h"

/* ResourceInteractiveLoader */

Error ResourceInteractiveLoader::wait() {
	// OK from poll() means more stages remain, so the loop ends on any other value. Success
	// therefore comes back as ERR_FILE_EOF, not OK; callers must not treat each nonzero result as
	// a failure.
	Error err = poll();
	while (err == OK) {
		err = poll();
	}
	return err;
}

ResourceInteractiveLoader::~ResourceInteractiveLoader() {
	// An empty loading_path means there is no entry to remove. The stored loading_thread is
	// passed, not the current thread, because the last reference may be dropped on a different
	// one.
	if (loading_path != String()) {
		ResourceLoader::_remove_from_loading_map_and_thread(loading_path, loading_thread);
	}
}

void ResourceInteractiveLoader::_bind_methods() {
	ClassDB::bind_method("get_resource", &ResourceInteractiveLoader::get_resource);
	ClassDB::bind_method("poll", &ResourceInteractiveLoader::poll);
	ClassDB::bind_method("wait", &ResourceInteractiveLoader::wait);
	ClassDB::bind_method("get_stage", &ResourceInteractiveLoader::get_stage);
	ClassDB::bind_method("get_stage_count", &ResourceInteractiveLoader::get_stage_count);
}

void ResourceInteractiveLoaderDefault::set_translation_remapped(bool p_remapped) {
	// The resource is handed over already loaded, so the flag can go straight to it; with no
	// resource the call does nothing.
	if (loaded_resource.is_valid()) {
		loaded_resource->set_as_translation_remapped(p_remapped);
	}
}

/* ResourceFormatLoader */

// The loader whose default load is on the interactive road on this thread:
// a loader overriding neither load nor load_interactive would otherwise have
// the two defaults call each other for ever.
static thread_local const ResourceFormatLoader *default_load_of = nullptr;

bool ResourceFormatLoader::_script_has(const StringName &p_method) const {
	return get_script_instance() && get_script_instance()->has_method(p_method);
}

// Appends to r_out without clearing it, so entries the caller already gathered stay in front.
static void _append_strings(const Variant &p_list, List<String> *r_out) {
	PoolVector<String> strings = p_list;
	PoolVector<String>::Read r = strings.read();
	for (int i = 0; i < strings.size(); i++) {
		r_out->push_back(r[i]);
	}
}

Ref<ResourceInteractiveLoader> ResourceFormatLoader::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
	// Reached when the default load() below called back into this default for the same loader:
	// load_interactive, load, load_interactive, stop. The comparison is by instance, so a
	// different loader used inside this one is not stopped.
	if (default_load_of == this) {
		if (r_error) {
			*r_error = ERR_UNAVAILABLE;
		}
		ERR_FAIL_V_MSG(Ref<ResourceInteractiveLoader>(), "The loader of '" + p_path + "' implements neither load nor load_interactive.");
	}
	// The whole load happens here, before any poll(); the returned object only carries the
	// finished resource. On failure r_error holds what load() put there.
	RES res = load(p_path, p_original_path, r_error);
	if (res.is_null()) {
		return Ref<ResourceInteractiveLoader>();
	}
	Ref<ResourceInteractiveLoaderDefault> ril = memnew(ResourceInteractiveLoaderDefault);
	ril->loaded_resource = res;
	return ril;
}

RES ResourceFormatLoader::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (_script_has("load")) {
		Variant res = get_script_instance()->call("load", p_path, p_original_path);
		// A script reports failure by returning an integer, which is taken as an Error code and
		// gives a null resource. Any other type counts as success and is converted to RES.
		if (res.get_type() == Variant::INT) {
			if (r_error) {
				*r_error = (Error)res.operator int64_t();
			}
			return RES();
		}
		if (r_error) {
			*r_error = OK;
		}
		return res;
	}

	// Loads can nest on one thread, so the previous marker is kept and put back instead of being
	// reset to null. It is restored before polling starts: the marker covers just the
	// load_interactive() call, not the stages that may load other resources.
	const ResourceFormatLoader *outer = default_load_of;
	default_load_of = this;
	Ref<ResourceInteractiveLoader> ril = load_interactive(p_path, p_original_path, r_error);
	default_load_of = outer;
	if (ril.is_null()) {
		return RES();
	}
	ril->set_local_path(p_original_path);

	// Each turn runs one stage: OK goes round again, ERR_FILE_EOF means the resource is complete
	// and is reported to the caller as OK, and any other code ends the load with a null resource.
	while (true) {
		Error err = ril->poll();
		if (err == ERR_FILE_EOF) {
			if (r_error) {
				*r_error = OK;
			}
			return ril->get_resource();
		}
		if (r_error) {
			*r_error = err;
		}
		ERR_FAIL_COND_V(err != OK, RES());
	}
}

bool ResourceFormatLoader::exists(const String &p_path) const {
	return FileAccess::exists(p_path);
}

void ResourceFormatLoader::get_recognized_extensions(List<String> *p_extensions) const {
	if (_script_has("get_recognized_extensions")) {
		_append_strings(get_script_instance()->call("get_recognized_extensions"), p_extensions);
	}
}

void ResourceFormatLoader::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	// An empty type means no filter. A type this loader doesn't handle adds nothing, which is not
	// an error.
	if (p_type == "" || handles_type(p_type)) {
		get_recognized_extensions(p_extensions);
	}
}

// Decides by extension alone, without opening the file. Case is ignored, so "A.TRES" matches a
// listed "tres".
bool ResourceFormatLoader::recognize_path(const String &p_path, const String &p_for_type) const {
	const String extension = p_path.get_extension();
	List<String> extensions;
	if (p_for_type == String()) {
		get_recognized_extensions(&extensions);
	} else {
		get_recognized_extensions_for_type(p_for_type, &extensions);
	}
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		if (E->get().nocasecmp_to(extension) == 0) {
			return true;
		}
	}
	return false;
}

bool ResourceFormatLoader::handles_type(const String &p_type) const {
	if (_script_has("handles_type")) {
		return get_script_instance()->call("handles_type", p_type).booleanize();
	}
	// Without an override no type is handled, so recognize_path() with a type given finds no
	// extensions and answers false, unless get_recognized_extensions_for_type() is overridden too.
	return false;
}

String ResourceFormatLoader::get_resource_type(const String &p_path) const {
	if (_script_has("get_resource_type")) {
		return get_script_instance()->call("get_resource_type", p_path);
	}
	return String();
}

void ResourceFormatLoader::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	if (_script_has("get_dependencies")) {
		_append_strings(get_script_instance()->call("get_dependencies", p_path, p_add_types), p_dependencies);
	}
}

Error ResourceFormatLoader::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	if (_script_has("rename_dependencies")) {
		// The script receives the renames as a Dictionary, old path to new path, and its integer
		// result is returned as an Error.
		Dictionary deps_dict;
		for (const Map<String, String>::Element *E = p_map.front(); E; E = E->next()) {
			deps_dict[E->key()] = E->value();
		}
		return (Error)get_script_instance()->call("rename_dependencies", p_path, deps_dict).operator int64_t();
	}
	// With no script method nothing is renamed, and that still counts as success.
	return OK;
}

void ResourceFormatLoader::_bind_methods() {
	{
		MethodInfo info = MethodInfo(Variant::NIL, "load", PropertyInfo(Variant::STRING, "path"), PropertyInfo(Variant::STRING, "original_path"));
		// A NIL return type would read as "returns nothing"; this flag makes it mean any Variant,
		// needed because load may return either a resource or an error number.
		info.return_value.usage |= PROPERTY_USAGE_NIL_IS_VARIANT;
		ClassDB::add_virtual_method(get_class_static(), info);
	}
	// These entries only describe the methods a script may define. The calls above look them up by
	// name, so a name changed here must change there as well.
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::POOL_STRING_ARRAY, "get_recognized_extensions"));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::BOOL, "handles_type", PropertyInfo(Variant::STRING, "typename")));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::STRING, "get_resource_type", PropertyInfo(Variant::STRING, "path")));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo("get_dependencies", PropertyInfo(Variant::STRING, "path"), PropertyInfo(Variant::STRING, "add_types")));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::INT, "rename_dependencies", PropertyInfo(Variant::STRING, "path"), PropertyInfo(Variant::STRING, "renames")));
}
