#include "modules/qvnative/qvnative.h"
#include "modules/qvnative/videodecoder/video_decoder_server.h"

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/os/os.h"
#include "modules/qvnative/c_api/api_tables.h"
#include "modules/qvnative/c_api/c_images.h"
#include "modules/qvnative/qvnative_call_registry.h"

#include <dlfcn.h>
#include <link.h>

const char *QVNative::init_symbol = "qvnative_init";
const char *QVNative::terminate_symbol = "qvnative_terminate";

namespace {

// The class registry's API hashes; all three zero until first asked for.
uint64_t qvn_core_api_hash = 0;
uint64_t qvn_editor_api_hash = 0;
uint64_t qvn_no_api_hash = 0;

void qvn_fill_api_hashes() {
	if (qvn_core_api_hash || qvn_editor_api_hash || qvn_no_api_hash) {
		return;
	}
	qvn_core_api_hash = ClassDB::get_api_hash(ClassDB::API_CORE);
	qvn_editor_api_hash = ClassDB::get_api_hash(ClassDB::API_EDITOR);
	qvn_no_api_hash = ClassDB::get_api_hash(ClassDB::API_NONE);
}

String qvn_library_path_of(const quoven_object *p_library) {
	const QVNativeLibrary *lib = Object::cast_to<QVNativeLibrary>(reinterpret_cast<const Object *>(p_library));
	return lib ? lib->get_current_library_path() : String();
}

void qvn_report_from_library(const String &p_path, const String &p_text) {
	_err_print_error("qvnative_init", p_path.utf8().get_data(), 0, p_text.utf8().get_data(), "", ERROR_TYPE_ERROR);
}

// 8-bit text as engine text, one byte per code unit, as the engine's C-text
// constructor makes it (a byte above 127 sign-extended), so a library's texts
// read alike through every entry.
String qvn_latin1(const char *p_text) {
	return p_text ? String(p_text) : String();
}

extern "C" void qvn_report_version_mismatch(const quoven_object *p_library, const char *p_what, quoven_api_version p_want, quoven_api_version p_have) {
	const String path = qvn_library_path_of(p_library);
	String message = "Error loading QVNative file " + path + ": Extension \"" + qvn_latin1(p_what) + "\" can't be loaded.\n";
	Dictionary versions;
	versions["have_major"] = (int64_t)p_have.major;
	versions["have_minor"] = (int64_t)p_have.minor;
	versions["want_major"] = (int64_t)p_want.major;
	versions["want_minor"] = (int64_t)p_want.minor;
	message += String("Got version {have_major}.{have_minor} but needs {want_major}.{want_minor}!").format(versions, "{_}");
	qvn_report_from_library(path, message);
}

extern "C" void qvn_report_loading_error(const quoven_object *p_library, const char *p_what) {
	const String path = qvn_library_path_of(p_library);
	qvn_report_from_library(path, "Error loading QVNative file " + path + ": " + qvn_latin1(p_what));
}

List<Ref<QVNative>>::Element *qvn_find_holder(List<Ref<QVNative>> &p_holders, const QVNative *p_native) {
	for (List<Ref<QVNative>>::Element *E = p_holders.front(); E; E = E->next()) {
		if (E->get().ptr() == p_native) {
			return E;
		}
	}
	return nullptr;
}

} // namespace

QVNative::QVNative() {
}

QVNative::~QVNative() {
}

bool QVNative::is_description_trusted(const Ref<QVNativeLibrary> &p_library) {
	// A description made by the game's code has no path; one read from a file
	// is the game's own only when the file lies in the game's data. The
	// library path itself is taken as given (a system library by its
	// absolute path is as fine as one in the pack): what is not to be trusted
	// is a description that came from outside, as a file from outside the
	// game attaches no script.
	const String path = p_library->get_path();
	return path.empty() || ResourceLoader::is_path_trusted(path);
}

void *QVNative::library_holding(const void *p_address) {
	// The count the hold takes is given back at once.
	void *handle = hold_library(p_address);
	if (handle) {
		dlclose(handle);
	}
	return handle;
}

void *QVNative::hold_library(const void *p_address) {
	Dl_info info;
	if (!p_address || !dladdr(p_address, &info) || !info.dli_fname) {
		return nullptr;
	}
	// Asking for a library already loaded hands back its handle and counts
	// one more opening of it.
	return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

void QVNative::release_library(void *p_handle) {
	if (!p_handle) {
		return;
	}
	// The library's handle is shared by every opening of it, and the file
	// stays loaded until the last of them closes it. The decoder records and
	// call types the library registered leave only when this close really
	// unloads it: earlier, the other holders still use them. After the close
	// the handle serves only as their key.
	String loaded_file;
	struct link_map *map = nullptr;
	if (dlinfo(p_handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
		loaded_file = map->l_name;
	}
	dlclose(p_handle);
	// No name: the program itself, which never unloads.
	if (loaded_file.empty()) {
		return;
	}
	void *still_loaded = dlopen(loaded_file.utf8().get_data(), RTLD_NOW | RTLD_NOLOAD);
	if (still_loaded) {
		dlclose(still_loaded);
		return;
	}
	if (VideoDecoderServer::instance) {
		VideoDecoderServer::instance->remove_decoders_of(p_handle);
	}
	if (QVNativeCallRegistry::singleton) {
		QVNativeCallRegistry::singleton->remove_call_types_of(p_handle);
	}
}

void QVNative::set_library(Ref<QVNativeLibrary> p_library) {
	ERR_FAIL_COND(library.is_valid());
	library = p_library;
}

bool QVNative::initialize() {
	if (library.is_null()) {
		ERR_PRINT("No library set, can't initialize QVNative object");
		return false;
	}
	const String lib_path = library->get_current_library_path();
	if (lib_path.empty()) {
		ERR_PRINT("No library set for this platform");
		return false;
	}
	if (!is_description_trusted(library)) {
		ERR_PRINT("Library description \"" + library->get_path() + "\" is not one of the game's own files, its library is not opened");
		return false;
	}
	const String path = ProjectSettings::get_singleton() ? ProjectSettings::get_singleton()->globalize_path(lib_path) : lib_path;

	if (library->should_load_once()) {
		Map<String, List<Ref<QVNative>>>::Element *E = QVNativeLibrary::loaded_libraries.find(lib_path);
		if (E) {
			library_handle = E->value().front()->get()->library_handle;
			initialized = true;
			if (!qvn_find_holder(E->value(), this)) {
				E->value().push_back(Ref<QVNative>(this));
			}
			return true;
		}
	}

	if (OS::get_singleton()->open_dynamic_library(path, library_handle, true) != OK) {
		library_handle = nullptr;
		return false;
	}

	void *init_address = nullptr;
	initialized = true;
	const Error err = get_symbol(library->get_symbol_prefix() + init_symbol, init_address, false);
	initialized = false;
	if (err != OK || !init_address) {
		OS::get_singleton()->close_dynamic_library(library_handle);
		library_handle = nullptr;
		ERR_PRINT("Failed to obtain " + library->get_symbol_prefix() + "qvnative_init symbol");
		return false;
	}

	qvn_fill_api_hashes();
	String opened_path = path;
	quoven_qvnative_init_options options = {};
	options.editor_hint = false;
	options.core_api_hash = qvn_core_api_hash;
	options.editor_api_hash = qvn_editor_api_hash;
	options.no_api_hash = qvn_no_api_hash;
	options.report_version_mismatch = &qvn_report_version_mismatch;
	options.report_loading_error = &qvn_report_loading_error;
	options.library = library.ptr();
	options.api_struct = &qvnative_api_struct;
	options.opened_library_path = reinterpret_cast<const quoven_string *>(&opened_path);

	reinterpret_cast<void (*)(quoven_qvnative_init_options *)>(init_address)(&options);

	initialized = true;
	if (library->should_load_once() && !QVNativeLibrary::loaded_libraries.has(lib_path)) {
		List<Ref<QVNative>> holders;
		holders.push_back(Ref<QVNative>(this));
		QVNativeLibrary::loaded_libraries[lib_path] = holders;
	}
	return true;
}

bool QVNative::terminate() {
	if (!initialized) {
		ERR_PRINT("No valid library handle, can't terminate QVNative object");
		return false;
	}
	// Keeps this object alive while it leaves the registry's list (which may
	// hold its last reference).
	Ref<QVNative> self;
	if (library->should_load_once()) {
		const String lib_path = library->get_current_library_path();
		Map<String, List<Ref<QVNative>>>::Element *E = QVNativeLibrary::loaded_libraries.find(lib_path);
		List<Ref<QVNative>>::Element *me = E ? qvn_find_holder(E->value(), this) : nullptr;
		if (me) {
			self = me->get();
		}
		if (E && E->value().size() > 1) {
			if (me) {
				E->value().erase(me);
			}
			initialized = false;
			return true;
		}
		if (E) {
			QVNativeLibrary::loaded_libraries.erase(E);
		}
	}

	void *terminate_address = nullptr;
	const Error err = get_symbol(library->get_symbol_prefix() + terminate_symbol, terminate_address, true);
	if (err == OK && terminate_address) {
		quoven_qvnative_terminate_options options = {};
		options.editor_hint = false;
		reinterpret_cast<void (*)(quoven_qvnative_terminate_options *)>(terminate_address)(&options);
	}
	initialized = false;
	// Holders of a description that is not load-once, and video playbacks
	// the library's decoders made, share the loader's handle: the library
	// stays loaded, its records registered, until the last of them lets go.
	void *closed = library_handle;
	library_handle = nullptr;
	release_library(closed);
	return true;
}

Error QVNative::get_symbol(StringName p_procedure_name, void *&r_handle, bool p_optional) const {
	if (!initialized) {
		ERR_PRINT("No valid library handle, can't get symbol from QVNative object");
		return ERR_CANT_OPEN;
	}
	return OS::get_singleton()->get_dynamic_library_symbol_handle(library_handle, p_procedure_name, r_handle, p_optional);
}

// A load-once holder that terminated while others held the library keeps
// the shared handle, and its native calls still reach the library while it
// stays open. Once the last holder has closed it the handle names freed
// memory, which the symbol lookup would read: it counts only while this
// object is initialised or the registry's entry for the path still holds
// that very handle, and is dropped otherwise.
bool QVNative::_handle_still_open() {
	if (!library_handle) {
		return false;
	}
	if (initialized) {
		return true;
	}
	if (library.is_valid() && library->should_load_once()) {
		const Map<String, List<Ref<QVNative>>>::Element *E = QVNativeLibrary::loaded_libraries.find(library->get_current_library_path());
		if (E && !E->value().empty() && E->value().front()->get()->library_handle == library_handle) {
			return true;
		}
	}
	library_handle = nullptr;
	return false;
}

Variant QVNative::call_native(StringName p_calling_type, StringName p_procedure_name, Array p_arguments) {
	quoven_native_call_handler handler = QVNativeCallRegistry::singleton ? QVNativeCallRegistry::singleton->get_handler(p_calling_type) : nullptr;
	if (!handler) {
		ERR_PRINT("No handler for native call type \"" + String(p_calling_type) + "\" found");
		return Variant();
	}
	if (!_handle_still_open()) {
		return Variant();
	}
	void *procedure = nullptr;
	const Error err = OS::get_singleton()->get_dynamic_library_symbol_handle(library_handle, p_procedure_name, procedure, false);
	if (err != OK || !procedure) {
		return Variant();
	}
	quoven_variant result = handler(procedure, reinterpret_cast<quoven_array *>(&p_arguments));
	Variant *value = qvn_value<Variant>(&result);
	Variant out = *value;
	value->~Variant();
	return out;
}

void QVNative::_bind_methods() {
	ClassDB::bind_method("set_library", &QVNative::set_library);
	ClassDB::bind_method("get_library", &QVNative::get_library);
	ClassDB::bind_method("initialize", &QVNative::initialize);
	ClassDB::bind_method("terminate", &QVNative::terminate);
	ClassDB::bind_method("call_native", &QVNative::call_native);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "library", PROPERTY_HINT_RESOURCE_TYPE, "QVNativeLibrary", PROPERTY_USAGE_DEFAULT), "set_library", "get_library");
}
