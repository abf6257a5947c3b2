/*
 * Reads and writes ".qvns" files by handing the work to the text resource code, so the contents
 * are ordinary text resources. Loading goes through the shared text loader, while saving uses a
 * writer local to each call. The remaining methods decide which paths, type names and resources
 * are accepted.
 */
#include "modules/qvnative/nativescript/nativescript_format.h"

#include "modules/qvnative/nativescript/nativescript.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

RES ResourceFormatLoaderNativeScript::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (!ResourceFormatLoaderText::singleton) {
		if (r_error) {
			*r_error = ERR_FILE_UNRECOGNIZED;
		}
		// r_error is filled in before this macro, which reports and returns at once with an empty
		// resource.
		ERR_FAIL_V_MSG(RES(), "The text resource format is not registered; \"" + p_path + "\" can't be read.");
	}
	return ResourceFormatLoaderText::singleton->load(p_path, p_original_path, r_error);
}

void ResourceFormatLoaderNativeScript::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("qvns");
}

bool ResourceFormatLoaderNativeScript::handles_type(const String &p_type) const {
	return p_type == "Script" || p_type == "NativeScript";
}

String ResourceFormatLoaderNativeScript::get_resource_type(const String &p_path) const {
	// The extension is lowered first, so "A.QVNS" matches too; any other extension gives an empty
	// type.
	return p_path.get_extension().to_lower() == "qvns" ? "NativeScript" : "";
}

Error ResourceFormatSaverNativeScript::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	// The text saver's own writer, used directly: the file is the one a
	// text saver writes, and no saver object is made for each save.
	ResourceFormatSaverTextInstance saver;
	return saver.save(p_path, p_resource, p_flags);
}

bool ResourceFormatSaverNativeScript::recognize(const RES &p_resource) const {
	// The cast yields null for a null or differently typed resource, so both are refused.
	return Object::cast_to<NativeScript>(p_resource.ptr()) != nullptr;
}

void ResourceFormatSaverNativeScript::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	if (Object::cast_to<NativeScript>(p_resource.ptr())) {
		p_extensions->push_back("qvns");
	}
}
