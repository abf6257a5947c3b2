#include "scene/resources/shader_file_format.h"

#include "core/io/file_access.h"
#include "scene/resources/shader.h"

RES ResourceFormatLoaderShader::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Error err = OK;
	const Vector<uint8_t> bytes = FileAccess::get_file_as_array(p_path, &err);
	if (err != OK) {
		return RES(); // no empty shader in place of a file that could not be read
	}
	String code;
	code.parse_utf8((const char *)bytes.ptr(), bytes.size());
	Ref<Shader> shader;
	shader.instance();
	shader->set_code(code);
	if (r_error) {
		*r_error = OK;
	}
	return shader;
}

void ResourceFormatLoaderShader::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("shader");
}

bool ResourceFormatLoaderShader::handles_type(const String &p_type) const {
	return p_type == "Shader";
}

String ResourceFormatLoaderShader::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == "shader" ? "Shader" : "";
}

Error ResourceFormatSaverShader::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	Ref<Shader> shader = p_resource;
	ERR_FAIL_COND_V(shader.is_null(), ERR_INVALID_PARAMETER);
	const String code = shader->get_code();
	Error err = OK;
	FileAccess *file = FileAccess::open(p_path, FileAccess::WRITE, &err);
	ERR_FAIL_COND_V(err, err);
	file->store_string(code);
	const Error written = file->get_error();
	if (written != OK && written != ERR_FILE_EOF) {
		memdelete(file);
		return ERR_CANT_CREATE;
	}
	file->close();
	memdelete(file);
	return OK;
}

bool ResourceFormatSaverShader::recognize(const RES &p_resource) const {
	return p_resource.is_valid() && p_resource->get_class() == "Shader";
}

void ResourceFormatSaverShader::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	const Shader *shader = Object::cast_to<Shader>(p_resource.ptr());
	if (shader && shader->is_text_shader()) {
		p_extensions->push_back("shader");
	}
}
