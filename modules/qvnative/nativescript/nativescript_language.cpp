#include "modules/qvnative/nativescript/nativescript_language.h"

#include "core/base/thread.h"
#include "core/io/resource_loader.h"
#include "modules/qvnative/nativescript/nativescript.h"

NativeScriptLanguage *NativeScriptLanguage::singleton = nullptr;

namespace {

const char *const ns_language_source = "modules/qvnative/nativescript/nativescript";

void ns_language_report(const char *p_function, const String &p_message) {
	_err_print_error(p_function, ns_language_source, __LINE__, p_message);
}

// Locks for the scope when the language has a mutex.
struct NativeScriptLock {
	Mutex *mutex;
	explicit NativeScriptLock(Mutex *p_mutex) :
			mutex(p_mutex) {
		if (mutex) {
			mutex->lock();
		}
	}
	~NativeScriptLock() {
		if (mutex) {
			mutex->unlock();
		}
	}
};

// The entry p_name of a library behind its prefix, or null.
void *ns_entry(const Ref<QVNative> &p_native, const StringName &p_name) {
	void *entry = nullptr;
	const String prefix = p_native->get_library().is_valid() ? p_native->get_library()->get_symbol_prefix() : String();
	if (p_native->get_symbol(prefix + String(p_name), entry, true) != OK) {
		return nullptr;
	}
	return entry;
}

// The library's callbacks that own data, in the order they are handed back.
void ns_free_class_data(const NativeScriptDesc &p_desc) {
	auto free_record = [](void (*p_free)(void *), void *p_data) {
		if (p_free) {
			p_free(p_data);
		}
	};
	for (auto P = p_desc.properties.front(); P; P = P.next()) {
		free_record(P.value().getter.free_data, P.value().getter.data);
		free_record(P.value().setter.free_data, P.value().setter.data);
	}
	for (const auto *M = p_desc.methods.front(); M; M = M->next()) {
		free_record(M->value().callback.free_data, M->value().callback.data);
	}
	free_record(p_desc.create_callback.free_data, p_desc.create_callback.data);
	free_record(p_desc.destroy_callback.free_data, p_desc.destroy_callback.data);
}

} // namespace

NativeScriptLanguage::NativeScriptLanguage() {
	singleton = this;
	mutex = Mutex::create(true);
}

NativeScriptLanguage::~NativeScriptLanguage() {
	for (auto *E = natives_by_library.front(); E; E = E->next()) {
		const Ref<QVNative> &native = E->value();
		if (native.is_null()) {
			continue;
		}
		// Singleton libraries belong to the module, which ends them itself.
		if (native->get_library().is_valid() && native->get_library()->is_singleton()) {
			continue;
		}
		native->terminate();
	}
	classes_by_library.clear();
	natives_by_library.clear();
	scripts_by_library.clear();
	if (mutex) {
		memdelete(mutex);
		mutex = nullptr;
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}

void NativeScriptLanguage::init_library(const Ref<QVNativeLibrary> &p_library) {
	NativeScriptLock lock(mutex);
	const String lib_path = p_library.is_valid() ? p_library->get_current_library_path() : String();
	if (lib_path.length() == 0) {
		ns_language_report("init_library", "Condition \"lib_path.length() == 0\" is true.");
		return;
	}
	if (natives_by_library.has(lib_path)) {
		return;
	}
	Ref<QVNative> native;
	native.instance();
	native->set_library(p_library);
	// A library that fails to open stays recorded, so it is not retried.
	native->initialize();
	{
		std::lock_guard<std::mutex> natives_lock(natives_mutex);
		natives_by_library[lib_path] = native;
	}
	classes_by_library[lib_path] = NativeScriptClassMap();
	if (!scripts_by_library.has(lib_path)) {
		scripts_by_library[lib_path] = Set<NativeScript *>();
	}

	void *entry = ns_entry(native, init_entry_name);
	if (!entry) {
		ns_language_report("init_library", "No " + String(init_entry_name) + " in \"" + lib_path + "\" found");
		return;
	}
	// The handle is this call's own copy of the path; the registration
	// entries accept it only while the call runs.
	const String handle = lib_path;
	const String *outer = init_handle;
	init_handle = &handle;
	reinterpret_cast<void (*)(void *)>(entry)((void *)&handle);
	init_handle = outer;
}

void NativeScriptLanguage::register_script(NativeScript *p_script) {
	NativeScriptLock lock(mutex);
	scripts_by_library[p_script->get_lib_path()].insert(p_script);
}

void NativeScriptLanguage::unregister_script(NativeScript *p_script) {
	NativeScriptLock lock(mutex);
	auto *E = scripts_by_library.find(p_script->get_lib_path());
	if (E) {
		E->value().erase(p_script);
		if (E->value().empty()) {
			scripts_by_library.erase(p_script->get_lib_path());
		}
	}
	scripts_waiting.erase(p_script);
}

void NativeScriptLanguage::defer_library(const Ref<QVNativeLibrary> &p_library, NativeScript *p_script) {
	NativeScriptLock lock(mutex);
	libraries_waiting.insert(p_library);
	scripts_waiting.insert(p_script);
	has_waiting = true;
}

void NativeScriptLanguage::call_libraries_cb(const StringName &p_name) {
	// Thread events arrive on any thread while the main thread may be adding
	// a library, so off the main thread the libraries are copied under
	// natives_mutex; walking the map bare there races with the insertion.
	// Not under mutex: init_library holds it while the library's init entry
	// runs, so an init entry that starts a thread and waits for it would
	// wait for ever on that thread, stuck here on its way in. The main
	// thread is the only one that adds libraries: it copies without a lock,
	// and a frame takes none.
	Vector<Ref<QVNative>> natives;
	auto copy = [&]() {
		for (const auto *E = natives_by_library.front(); E; E = E->next()) {
			if (E->value().is_valid() && E->value()->is_initialized()) {
				natives.push_back(E->value());
			}
		}
	};
	if (Thread::get_caller_id() == Thread::get_main_id()) {
		copy();
	} else {
		std::lock_guard<std::mutex> natives_lock(natives_mutex);
		copy();
	}
	for (int i = 0; i < natives.size(); i++) {
		void *entry = ns_entry(natives[i], p_name);
		if (entry) {
			reinterpret_cast<void (*)()>(entry)();
		}
	}
}

void NativeScriptLanguage::frame() {
	if (has_waiting) {
		NativeScriptLock lock(mutex);
		for (const auto *E = libraries_waiting.front(); E; E = E->next()) {
			init_library(E->get());
		}
		libraries_waiting.clear();
		for (const auto *E = scripts_waiting.front(); E; E = E->next()) {
			register_script(E->get());
		}
		scripts_waiting.clear();
		has_waiting = false;
	}
	call_libraries_cb(frame_entry_name);
}

void NativeScriptLanguage::finish() {
	Map<String, Ref<QVNative>> unloaded;
	for (const auto *L = classes_by_library.front(); L; L = L->next()) {
		const NativeScriptClassMap classes = L->value();
		for (const auto *C = classes.front(); C; C = C->next()) {
			ns_free_class_data(C->value());
		}
		const auto *N = natives_by_library.find(L->key());
		unloaded[L->key()] = N ? N->value() : Ref<QVNative>();
	}
	for (const auto *E = unloaded.front(); E; E = E->next()) {
		classes_by_library.erase(E->key());
		const Ref<QVNative> &native = E->value();
		if (native.is_null() || native->get_library().is_null()) {
			continue;
		}
		void *entry = ns_entry(native, terminate_entry_name);
		if (entry) {
			const String handle = E->key();
			reinterpret_cast<void (*)(void *)>(entry)((void *)&handle);
		}
	}
}

NativeScriptClassMap *NativeScriptLanguage::classes_for_handle(const void *p_handle, const char *p_function) {
	if (!p_handle || p_handle != init_handle) {
		_err_print_error(p_function, "modules/qvnative/nativescript/quoven_nativescript", __LINE__,
				"A library handle is only valid during the library's nativescript_init call.");
		return nullptr;
	}
	return &classes_by_library[*init_handle];
}

NativeScriptDesc *NativeScriptLanguage::find_desc(const String &p_lib_path, const StringName &p_class) {
	auto *L = classes_by_library.find(p_lib_path);
	if (!L) {
		return nullptr;
	}
	auto *C = L->value().find(p_class);
	return C ? &C->value() : nullptr;
}

Script *NativeScriptLanguage::create_script() const {
	return memnew(NativeScript);
}

Ref<Script> NativeScriptLanguage::get_template(const String &p_class_name, const String &p_base_class_name) const {
	Ref<NativeScript> script = Ref<NativeScript>(memnew(NativeScript));
	script->set_class_name(p_class_name);
	return script;
}

String NativeScriptLanguage::get_global_class_name(const String &p_path, String *r_base_type, String *r_icon_path) const {
	if (p_path.empty()) {
		return String();
	}
	Ref<NativeScript> script = ResourceLoader::load(p_path, "NativeScript");
	if (script.is_valid()) {
		if (r_base_type) {
			*r_base_type = script->get_instance_base_type();
		}
		if (r_icon_path) {
			*r_icon_path = script->get_script_class_icon_path();
		}
		return script->get_script_class_name();
	}
	if (r_base_type) {
		*r_base_type = String();
	}
	if (r_icon_path) {
		*r_icon_path = String();
	}
	return String();
}
