#ifndef QV_NATIVE_PLUGINSCRIPT_LOADER_H
#define QV_NATIVE_PLUGINSCRIPT_LOADER_H

// The files of one PluginScript language: UTF-8 source text under the
// language's extension. One loader and one saver per language.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

class PluginScriptLanguage;

class ResourceFormatLoaderPluginScript : public ResourceFormatLoader {
	PluginScriptLanguage *language; // outlives the loader

public:
	explicit ResourceFormatLoaderPluginScript(PluginScriptLanguage *p_language) :
			language(p_language) {}
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

class ResourceFormatSaverPluginScript : public ResourceFormatSaver {
	PluginScriptLanguage *language; // outlives the saver

public:
	explicit ResourceFormatSaverPluginScript(PluginScriptLanguage *p_language) :
			language(p_language) {}
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const RES &p_resource) const override;
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;
};

#endif // QV_NATIVE_PLUGINSCRIPT_LOADER_H
