/*
 * Runs loads from the requested path to the finished resource, and keeps the table of format
 * loaders that do the reading. A path is localised, looked up in the cache, entered in the loading
 * map under the calling thread, remapped, and then offered to the loaders in table order. The
 * localised path stays the identity of the resource throughout; the remapped one only says which
 * file to read. An entry in the loading map must be taken out on every way out of a load, or the
 * same thread is refused that path from then on. initialize has to run before loads on several
 * threads, since it makes the mutex that guards the map.
 */
#include "core/io/resource_loader.h"

#include "core/base/mutex.h"
#include "core/base/native_stack.h"
#include "core/io/resource_format_registry.h"
#include "core/object/script_language.h"
#include "core/string/print_string.h"
#include "core/variant/variant.h"
#include "core/variant/variant_parser.h"


Ref<ResourceFormatLoader> ResourceLoader::loader[ResourceLoader::MAX_LOADERS];
int ResourceLoader::loader_count = 0;
Mutex *ResourceLoader::loading_map_mutex = nullptr;
HashMap<ResourceLoader::LoadingMapKey, int, ResourceLoader::LoadingMapKeyHasher> ResourceLoader::loading_map;
uint32_t ResourceLoader::loading_count = 0;
bool ResourceLoader::abort_on_missing_resource = true;
ResourceLoaderHooks ResourceLoader::hooks;

// Mixes the bits of the thread id before cutting it to 32 bits and adding the path's hash, so that
// one path loaded by several threads tends to spread over different buckets.
uint32_t ResourceLoader::LoadingMapKeyHasher::hash(const LoadingMapKey &p_key) {
	uint64_t t = p_key.thread;
	t = (t << 18) - t - 1;
	t = t ^ (t >> 31);
	t = t * 21;
	t = t ^ (t >> 11);
	t = t + (t << 6);
	t = t ^ (t >> 22);
	return p_key.path.hash() + (uint32_t)t;
}

// Whether the component ending just before c[p_end] is "." or "..".
static inline bool _is_dot_component(const CharType *c, int p_end) {
	return c[p_end - 1] == '.' && (c[p_end - 2] == '/' || (c[p_end - 2] == '.' && c[p_end - 3] == '/'));
}

// Whether p_path is a "res://" path that localisation gives back as it is:
// no backslash, no empty, "." or ".." component. The common case, and on
// the cache's hot path, so it is told in one pass without building a string
// (letters and digits, all above '/', cost one comparison each).
static bool _is_plain_resource_path(const String &p_path) {
	const int len = p_path.length();
	const CharType *c = p_path.ptr();
	// The bare prefix, six characters long, is not plain either, so the loop and the last test
	// have at least one character after it.
	if (len <= 6 || c[0] != 'r' || c[1] != 'e' || c[2] != 's' || c[3] != ':' || c[4] != '/' || c[5] != '/') {
		return false;
	}
	for (int i = 6; i < len; i++) {
		const CharType ch = c[i];
		// The dot sorts below the slash, so it falls to the second branch and passes; dots are
		// judged only at the slash that ends their component, or after the loop for the last one.
		if (ch > '/') {
			if (ch == '\\') {
				return false;
			}
		} else if (ch == '/' && (c[i - 1] == '/' || _is_dot_component(c, i))) {
			return false;
		}
	}
	return c[len - 1] != '/' && !_is_dot_component(c, len);
}

String ResourceLoader::localize(const String &p_path) {
	if (_is_plain_resource_path(p_path)) {
		return p_path;
	}
	if (!p_path.is_abs_path()) {
		return "res://" + p_path;
	}
	return localize_path(p_path);
}

bool ResourceLoader::is_path_trusted(const String &p_path) {
	return p_path.begins_with("res://");
}

String ResourceLoader::get_file_type(const String &p_path) {
	for (int i = 0; i < loader_count; i++) {
		if (loader[i]->recognize_path(p_path)) {
			const String own = loader[i]->get_resource_type(p_path);
			// A loader that recognises the path but reports no type does not end the search; the
			// next one is asked. The path is used as given, neither localised nor remapped.
			if (!own.empty()) {
				return own;
			}
		}
	}
	return String();
}

bool ResourceLoader::refers_to_script(const String &p_path, const String &p_declared) {
	// The declared type is tested first, so the loaders are asked about the file only when it does
	// not already name a script.
	return VariantParser::names_script(p_declared) || VariantParser::names_script(get_file_type(p_path));
}

/* The loading map */

bool ResourceLoader::_add_to_loading_map(const String &p_local_path) {
	// The test and the insertion share one lock. The key holds the thread as well as the path, so
	// two threads may load the same path at once; only a thread meeting its own unfinished load
	// gets false.
	MutexLock lock(loading_map_mutex);
	LoadingMapKey key = { p_local_path, Thread::get_caller_id() };
	if (loading_map.has(key)) {
		return false;
	}
	loading_map[key] = 1;
	// Stored while the mutex is still held, so the count follows the map's changes in order;
	// _is_loading_here reads it without the lock.
	__atomic_store_n(&loading_count, (uint32_t)loading_map.size(), __ATOMIC_RELEASE);
	return true;
}

// The thread is a parameter because an interactive loader may be destroyed on a thread other than
// the one that made the entry, and the caller's own id would then miss it.
void ResourceLoader::_remove_from_loading_map_and_thread(const String &p_local_path, Thread::ID p_thread) {
	MutexLock lock(loading_map_mutex);
	loading_map.erase({ p_local_path, p_thread });
	__atomic_store_n(&loading_count, (uint32_t)loading_map.size(), __ATOMIC_RELEASE);
}

void ResourceLoader::_remove_from_loading_map(const String &p_local_path) {
	_remove_from_loading_map_and_thread(p_local_path, Thread::get_caller_id());
}

bool ResourceLoader::_is_loading_here(const String &p_local_path) {
	// This thread's own entries were counted before it got here, so a zero
	// count (other threads' entries aside) means it loads nothing.
	if (__atomic_load_n(&loading_count, __ATOMIC_ACQUIRE) == 0) {
		return false;
	}
	MutexLock lock(loading_map_mutex);
	return loading_map.has({ p_local_path, Thread::get_caller_id() });
}

/* Loading */

// Whether the native stack of this thread is too nearly used up for one more
// nested load. A resource whose loading loads another (a script's base or
// preload, a scene's sub-scene) runs the nested load inside its own, so a
// chain of files thousands long would run the thread off its stack.
static bool _native_stack_too_low() {
	char probe;
	// The address of a local shows how deep the stack is now. The stack grows towards lower
	// addresses, so an address under the floor means the reserve has been reached.
	return uintptr_t(&probe) < native_stack_floor();
}

RES ResourceLoader::_load(const String &p_path, const String &p_original_path, const String &p_type_hint, bool p_no_cache, Error *r_error) {
	bool found = false;
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize_path(p_path, p_type_hint)) {
			continue;
		}
		found = true;
		// A null result is not final: the walk goes on to the next loader that recognises the
		// path, which may write r_error again. Without an original path, the file's own path
		// stands in for it.
		RES res = loader[i]->load(p_path, p_original_path != String() ? p_original_path : p_path, r_error);
		if (res.is_valid()) {
			return res;
		}
	}
	// Both lines return null; they differ in the report, the first for loaders that recognised the
	// path but gave nothing, the second for a path that no loader recognised.
	ERR_FAIL_COND_V(found, RES());
	ERR_FAIL_V(RES());
}

RES ResourceLoader::load(const String &p_path, const String &p_type_hint, bool p_no_cache, Error *r_error) {
	// Set before anything can fail, so that a refusal further down, such as a cyclic load, leaves
	// an error behind without setting one itself.
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	String localized;
	// Most paths are already in their local form: used as they are, uncopied.
	const String &local_path = _is_plain_resource_path(p_path) ? p_path : (localized = localize(p_path));

	if (!p_no_cache) {
		// A hit takes neither the loading map's mutex nor an entry of it; only
		// a path this thread is loading itself goes on to be refused below.
		if (!_is_loading_here(local_path)) {
			RES cached = ResourceCache::get_ref(local_path);
			if (cached.is_valid()) {
				if (r_error) {
					*r_error = OK;
				}
				return cached;
			}
		}
		// Fails when this thread is already loading the path, as when a.tscn needs b.tscn and
		// b.tscn needs a.tscn: the second request for a.tscn ends here instead of recursing.
		bool success = _add_to_loading_map(local_path);
		ERR_FAIL_COND_V(!success, RES());
		// Another thread may have finished the same load meanwhile.
		RES cached = ResourceCache::get_ref(local_path);
		if (cached.is_valid()) {
			if (r_error) {
				*r_error = OK;
			}
			_remove_from_loading_map(local_path);
			return cached;
		}
	}

	// A load with p_no_cache makes no entry in the loading map, so for a chain of such loads that
	// leads back to itself this is the check that ends it.
	if (unlikely(_native_stack_too_low())) {
		// The failure macro returns at once, so the entry has to be given back before it; the
		// exits below keep the same order.
		if (!p_no_cache) {
			_remove_from_loading_map(local_path);
		}
		ERR_FAIL_V_MSG(RES(), "Resource loads nested too deep (each file's load loads the next), refusing: " + local_path);
	}

	bool xl_remapped = false;
	const String path = _path_remap(local_path, &xl_remapped);
	if (path == "") {
		if (!p_no_cache) {
			_remove_from_loading_map(local_path);
		}
		ERR_FAIL_V(RES());
	}
	print_verbose("Loading resource: " + path);

	RES res = _load(path, local_path, p_type_hint, p_no_cache, r_error);
	if (res.is_null()) {
		if (!p_no_cache) {
			_remove_from_loading_map(local_path);
		}
		return RES();
	}
	// The resource gets the path that was asked for, not that of the file read, so later requests
	// find it under the same name. A no-cache result is given no path here and so does not compete
	// with a cached one.
	if (!p_no_cache) {
		res->set_path(local_path);
	}
	if (xl_remapped) {
		res->set_as_translation_remapped(true);
	}
	if (!p_no_cache) {
		_remove_from_loading_map(local_path);
	}
	return res;
}

Ref<ResourceInteractiveLoader> ResourceLoader::load_interactive(const String &p_path, const String &p_type_hint) {
	const String local_path = localize(p_path);
	// Entered before the cache is looked at, unlike in load, because even a cached result is
	// handed out in a loader that holds an entry.
	bool success = _add_to_loading_map(local_path);
	ERR_FAIL_COND_V(!success, RES());

	// The loader handed out owns the map entry from here on.
	const Thread::ID thread = Thread::get_caller_id();
	RES cached = ResourceCache::get_ref(local_path);
	if (cached.is_valid()) {
		print_verbose("Loading resource: " + local_path + " (cached)");
		// A hit is wrapped so that callers can poll as usual: the first poll answers ERR_FILE_EOF
		// and the resource is there.
		Ref<ResourceInteractiveLoaderDefault> ril = memnew(ResourceInteractiveLoaderDefault);
		ril->loaded_resource = cached;
		ril->loading_path = local_path;
		ril->loading_thread = thread;
		return ril;
	}

	bool xl_remapped = false;
	const String path = _path_remap(local_path, &xl_remapped);
	if (path == "") {
		_remove_from_loading_map(local_path);
		ERR_FAIL_V(RES());
	}
	print_verbose("Loading resource: " + path);

	bool found = false;
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize_path(path, p_type_hint)) {
			continue;
		}
		found = true;
		Ref<ResourceInteractiveLoader> ril = loader[i]->load_interactive(path, local_path);
		if (ril.is_null()) {
			// The entry stays in the map while the next loader is tried; it is given back below
			// only if none produces a loader.
			continue;
		}
		ril->set_local_path(local_path);
		// Path and thread together are the key of the map entry. They are stored in the loader
		// because it may outlive this call by many polls and be destroyed on another thread.
		ril->loading_path = local_path;
		ril->loading_thread = thread;
		if (xl_remapped) {
			ril->set_translation_remapped(true);
		}
		return ril;
	}

	_remove_from_loading_map(local_path);
	ERR_FAIL_COND_V(found, Ref<ResourceInteractiveLoader>());
	ERR_FAIL_V(Ref<ResourceInteractiveLoader>());
}

bool ResourceLoader::exists(const String &p_path, const String &p_type_hint) {
	const String local_path = localize(p_path);
	// A cached resource counts as existing even if no file is there. Otherwise one loader has to
	// both recognise the remapped path and find it.
	if (ResourceCache::has(local_path)) {
		return true;
	}
	const String path = _path_remap(local_path);
	for (int i = 0; i < loader_count; i++) {
		if (loader[i]->recognize_path(path, p_type_hint) && loader[i]->exists(path)) {
			return true;
		}
	}
	return false;
}

void ResourceLoader::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	const String local_path = localize(_path_remap(p_path));
	// Does not stop at the first match: each loader that recognises the path appends its own list.
	// The importer's loader calls back in here with the converted file's path.
	for (int i = 0; i < loader_count; i++) {
		if (loader[i]->recognize_path(local_path)) {
			loader[i]->get_dependencies(local_path, p_dependencies, p_add_types);
		}
	}
}

void ResourceLoader::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) {
	for (int i = 0; i < loader_count; i++) {
		loader[i]->get_recognized_extensions_for_type(p_type, p_extensions);
	}
}

Ref<Resource> ResourceLoader::_reload(const String &p_path, const String &p_type_hint) {
	// The cache has to be passed by, since it would hand back the very resource that is to be
	// reloaded.
	return load(_path_remap(p_path), p_type_hint, true);
}

/* The loader table */

void ResourceLoader::add_resource_format_loader(const Ref<ResourceFormatLoader> &p_format_loader, bool p_at_front) {
	ERR_FAIL_COND(p_format_loader.is_null());
	// Checked here because the slot insertion has no bounds check and would write past the array.
	ERR_FAIL_COND(loader_count >= MAX_LOADERS);
	ResourceFormatSlots::insert(loader, loader_count, p_format_loader, p_at_front);
}

void ResourceLoader::remove_resource_format_loader(const Ref<ResourceFormatLoader> &p_format_loader) {
	ERR_FAIL_COND(p_format_loader.is_null());
	int i = ResourceFormatSlots::find(loader, loader_count, p_format_loader);
	// The search returns loader_count when the loader is not in the table, so this catches a
	// loader that was never added or is already removed.
	ERR_FAIL_COND(i >= loader_count);
	ResourceFormatSlots::remove_at(loader, loader_count, i);
}

Ref<ResourceFormatLoader> ResourceLoader::get_resource_format_loader(int p_index) {
	ERR_FAIL_INDEX_V(p_index, loader_count, Ref<ResourceFormatLoader>());
	return loader[p_index];
}

void ResourceLoader::register_script_loaders() {
	List<String> paths = ResourceFormatSlots::script_classes_of("ResourceFormatLoader");
	for (List<String>::Element *E = paths.front(); E; E = E->next()) {
		// The result is not looked at, so a script that cannot be registered does not keep the
		// later ones out.
		add_custom_resource_format_loader(E->get());
	}
}

bool ResourceLoader::add_custom_resource_format_loader(const String &p_path) {
	if (ResourceFormatSlots::has_script(loader, loader_count, p_path)) {
		return false; // registered already
	}

	RES res = load(p_path);
	ERR_FAIL_COND_V(res.is_null(), false);
	ERR_FAIL_COND_V(!res->is_class("Script"), false);

	Ref<Script> s = res;
	StringName ibt = s->get_instance_base_type();
	// The script's native base must be ResourceFormatLoader or a class derived from it; otherwise
	// the cast below would give null.
	bool valid_type = ClassDB::is_parent_class(ibt, "ResourceFormatLoader");
	ERR_FAIL_COND_V(!valid_type, false);

	Object *obj = ClassDB::instance(ibt);
	ERR_FAIL_COND_V(obj == NULL, false);

	// The reference takes ownership of the new object, so it is freed on return if the table does
	// not keep it.
	Ref<ResourceFormatLoader> crl = Object::cast_to<ResourceFormatLoader>(obj);
	crl->set_script(s.ptr());
	// Adding returns nothing, so growth of the count is the only answer: with all 64 slots in use
	// the test is 64 > 64, hence false.
	const int count_before = loader_count;
	add_resource_format_loader(crl);
	// A full table refused it (reported): the loader is not registered.
	return loader_count > count_before;
}

void ResourceLoader::unregister_script_loaders() {
	// Collected into a list first because removal shifts the table: in A, S1, S2, taking out S1
	// moves S2 into its slot, and a loop over the indices would step past it.
	List<Ref<ResourceFormatLoader>> scripted = ResourceFormatSlots::scripted(loader, loader_count);
	for (List<Ref<ResourceFormatLoader>>::Element *E = scripted.front(); E; E = E->next()) {
		remove_resource_format_loader(E->get());
	}
}

/* Start and end */

void ResourceLoader::initialize() {
	// A repeated call keeps the mutex that exists, which other threads may be using.
	if (!loading_map_mutex) {
		loading_map_mutex = Mutex::create();
	}
	Resource::file_reload_func = _reload;
}

void ResourceLoader::finalize() {
	{
		// The lock lives in its own block so that it is released before the mutex is deleted
		// below.
		MutexLock lock(loading_map_mutex);
		for (const LoadingMapKey *K = loading_map.next(nullptr); K; K = loading_map.next(K)) {
			ERR_PRINT("Exited while resource is being loaded: " + K->path);
		}
		loading_map.clear();
		__atomic_store_n(&loading_count, 0, __ATOMIC_RELEASE);
	}
	Resource::file_reload_func = nullptr;
	if (loading_map_mutex) {
		memdelete(loading_map_mutex);
		loading_map_mutex = nullptr;
	}
}
