#ifndef QV_SHADER_FILE_FORMAT_H
#define QV_SHADER_FILE_FORMAT_H

// ".shader" files: the code of one Shader as UTF-8 text, nothing else (no
// header, no defines, no default textures). Reading skips a leading
// byte-order mark and stops at a zero byte; writing adds nothing. A file
// that cannot be read gives no resource and ERR_FILE_CANT_OPEN.
//
// Stateless; one instance of each lives in the registries for the run.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

class ResourceFormatLoaderShader : public ResourceFormatLoader {
public:
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

class ResourceFormatSaverShader : public ResourceFormatSaver {
public:
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	// Plain text shaders only: a class derived from Shader is not one.
	bool recognize(const RES &p_resource) const override;
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;
};

#endif // QV_SHADER_FILE_FORMAT_H
