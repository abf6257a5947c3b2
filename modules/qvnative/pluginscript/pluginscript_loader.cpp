/*
 * Reads and writes the source files of one script language, turning a file into a bound and
 * reloaded PluginScript and a PluginScript back into plain text. Loading creates the script, binds
 * it to the language, reads the text and then reloads it, in that order, since reload needs both.
 * Both classes take the file extension from the language's description.
 */
#include "modules/qvnative/pluginscript/pluginscript_loader.h"

#include "core/io/file_access.h"
#include "modules/qvnative/pluginscript/pluginscript_language.h"
#include "modules/qvnative/pluginscript/pluginscript_script.h"

namespace {

const char *const ps_loader_source = "modules/qvnative/pluginscript/pluginscript_loader";

} // namespace

RES ResourceFormatLoaderPluginScript::load(const String &p_path, const String &p_original_path, Error *r_error) {
	// The error is preset, so the early return below reports a failure whatever the cause; callers
	// may pass null.
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Ref<PluginScript> script = Ref<PluginScript>(memnew(PluginScript));
	script->init(language);
	if (script->load_source_code(p_path) != OK) {
		_err_print_error("load", ps_loader_source, __LINE__, "Condition \"err != OK\" is true. Returned: RES()");
		return RES();
	}
	script->set_path(p_original_path);
	// The outcome of reload does not change the result: once the text is read, the script is
	// returned with OK, and can_instance() tells whether the reload succeeded.
	script->reload(false);
	if (r_error) {
		*r_error = OK;
	}
	return script;
}

void ResourceFormatLoaderPluginScript::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back(String(language->get_desc().extension));
}

bool ResourceFormatLoaderPluginScript::handles_type(const String &p_type) const {
	return p_type == "Script" || p_type == "PluginScript";
}

String ResourceFormatLoaderPluginScript::get_resource_type(const String &p_path) const {
	// Only the path's extension is lowered: "a.XYZ" matches a language whose extension is "xyz".
	return p_path.get_extension().to_lower() == String(language->get_desc().extension) ? "PluginScript" : "";
}

Error ResourceFormatSaverPluginScript::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	Ref<PluginScript> sqscr = p_resource;
	if (sqscr.is_null()) {
		_err_print_error("save", ps_loader_source, __LINE__, "Condition \"sqscr.is_null()\" is true. Returned: ERR_INVALID_PARAMETER");
		return ERR_INVALID_PARAMETER;
	}
	Error err = OK;
	FileAccess *file = FileAccess::open(p_path, FileAccess::WRITE, &err);
	if (err) {
		_err_print_error("save", ps_loader_source, __LINE__, "Condition \"err\" is true. Returned: err");
		return err;
	}
	file->store_string(sqscr->get_source_code());
	// ERR_FILE_EOF does not count as a failed write.
	if (file->get_error() != OK && file->get_error() != ERR_FILE_EOF) {
		memdelete(file);
		return ERR_CANT_CREATE;
	}
	file->close();
	memdelete(file);
	return OK;
}

bool ResourceFormatSaverPluginScript::recognize(const RES &p_resource) const {
	return Object::cast_to<PluginScript>(p_resource.ptr()) != nullptr;
}

void ResourceFormatSaverPluginScript::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	if (Object::cast_to<PluginScript>(p_resource.ptr())) {
		p_extensions->push_back(String(language->get_desc().extension));
	}
}
