/*
 * Reads and writes library descriptions through the ConfigFile each QVNativeLibrary carries:
 * loading fills that file and then applies it, saving puts the general settings back into it and
 * stores it.
 */
#include "modules/qvnative/qvnative_library_format.h"

#include "modules/qvnative/qvnative_library.h"

RES QVNativeLibraryResourceLoader::load(const String &p_path, const String &p_original_path, Error *r_error) {
	Ref<QVNativeLibrary> lib;
	lib.instance();
	Ref<ConfigFile> config = lib->get_config_file();
	// ConfigFile::load opens, parses up to the first error and closes; keys
	// read before a syntax error stay set. Values never load resources.
	const Error err = config->load(p_path);
	if (r_error) {
		*r_error = err;
	}
	// Parsing alone changes no field of the description; this derives the flags, path and
	// dependencies. After a failed load it works with whatever keys were read.
	lib->set_config_file(config);
	return lib;
}

void QVNativeLibraryResourceLoader::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("qvnlib");
}

bool QVNativeLibraryResourceLoader::handles_type(const String &p_type) const {
	return p_type == "QVNativeLibrary";
}

String QVNativeLibraryResourceLoader::get_resource_type(const String &p_path) const {
	// Lower-casing makes a name ending in ".QVNLIB" count as well.
	return p_path.get_extension().to_lower() == "qvnlib" ? "QVNativeLibrary" : "";
}

Error QVNativeLibraryResourceSaver::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	// The assignment casts, so a resource of another class leaves lib null just as an empty
	// reference does, and both are refused before anything is written.
	Ref<QVNativeLibrary> lib = p_resource;
	if (lib.is_null()) {
		return ERR_INVALID_DATA;
	}
	Ref<ConfigFile> config = lib->get_config_file();
	config->set_value("general", "singleton", lib->is_singleton());
	config->set_value("general", "load_once", lib->should_load_once());
	config->set_value("general", "symbol_prefix", lib->get_symbol_prefix());
	config->set_value("general", "reloadable", lib->is_reloadable());
	return config->save(p_path);
}

bool QVNativeLibraryResourceSaver::recognize(const RES &p_resource) const {
	return Object::cast_to<QVNativeLibrary>(p_resource.ptr()) != nullptr;
}

void QVNativeLibraryResourceSaver::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	if (Object::cast_to<QVNativeLibrary>(p_resource.ptr()) != nullptr) {
		p_extensions->push_back("qvnlib");
	}
}
