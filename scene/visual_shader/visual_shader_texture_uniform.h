#ifndef QV_VISUAL_SHADER_TEXTURE_UNIFORM_H
#define QV_VISUAL_SHADER_TEXTURE_UNIFORM_H

// Sampler uniforms and cube maps: the texture uniform (read at a coordinate,
// and handed on to sampler ports by its name), its triplanar form (three
// projected reads blended by the normal, with a shared function, uniforms,
// varyings and vertex code written once per shader), the cube map uniform
// (handed on only) and the cube map sampling node.

#include "scene/resources/cube_map.h"
#include "scene/visual_shader/visual_shader_leaf.h"
#include "scene/visual_shader/visual_shader_uniform.h"

class VisualShaderNodeTextureUniform : public VisualShaderNodeUniform {
	QVCLASS(VisualShaderNodeTextureUniform, VisualShaderNodeUniform);

public:
	enum TextureType {
		TYPE_DATA,
		TYPE_COLOR,
		TYPE_NORMALMAP,
		TYPE_ANISO,
	};
	enum ColorDefault {
		COLOR_DEFAULT_WHITE,
		COLOR_DEFAULT_BLACK,
	};

protected:
	int texture_type = TYPE_DATA;
	int color_default = COLOR_DEFAULT_WHITE;

	static void _bind_methods();
	// "uniform <p_sampler> <name><hint>;\n".
	String declaration(const char *p_sampler) const;
	// The block that reads the uniform through p_read_line into the outputs.
	static String read_block(const String &p_read_line, const String *p_output_vars);

public:
	VisualShaderNodeUniformRef::UniformType get_uniform_ref_type() const override { return VisualShaderNodeUniformRef::UNIFORM_TYPE_SAMPLER; }
	String get_caption() const override { return "TextureUniform"; }
	int get_input_port_count() const override { return 2; }
	PortType get_input_port_type(int p_port) const override { return p_port == 0 ? PORT_TYPE_VECTOR : PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "uv" : "lod"; }
	String get_input_port_default_hint(int p_port) const override { return p_port == 0 ? "UV.xy" : ""; }
	int get_output_port_count() const override { return 3; }
	PortType get_output_port_type(int p_port) const override;
	String get_output_port_name(int p_port) const override;
	// Written only while its colour or alpha is in use; a node that only
	// hands its sampler on is declared and nothing more.
	bool is_code_generated() const override { return has_output_connection(0) || has_output_connection(1); }
	Vector<StringName> get_editable_properties() const override;
	String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override { return declaration("sampler2D"); }
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;

	void set_texture_type(int p_type);
	int get_texture_type() const { return texture_type; }
	void set_color_default(int p_default);
	int get_color_default() const { return color_default; }

	VisualShaderNodeTextureUniform();
};

class VisualShaderNodeTextureUniformTriplanar : public VisualShaderNodeTextureUniform {
	QVCLASS(VisualShaderNodeTextureUniformTriplanar, VisualShaderNodeTextureUniform);

public:
	String get_caption() const override { return "TextureUniformTriplanar"; }
	PortType get_input_port_type(int p_port) const override { return p_port == 0 || p_port == 1 ? PORT_TYPE_VECTOR : PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override;
	String get_input_port_default_hint(int p_port) const override { return p_port == 0 || p_port == 1 ? "default" : ""; }
	String generate_global_per_node(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override;
	String generate_global_per_func(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;
};

class VisualShaderNodeCubeMapUniform : public VisualShaderNodeTextureUniform {
	QVCLASS(VisualShaderNodeCubeMapUniform, VisualShaderNodeTextureUniform);

public:
	String get_caption() const override { return "CubeMapUniform"; }
	int get_input_port_count() const override { return 0; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return String(); }
	String get_input_port_default_hint(int p_port) const override { return String(); }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_SAMPLER; }
	String get_output_port_name(int p_port) const override { return "samplerCube"; }
	String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override { return declaration("samplerCube"); }
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override { return String(); }
};

// Reads a cube map in a direction (UV when not connected): its own uniform,
// named per function and node, or a sampler arriving on its third input. A
// cube map is not a Texture; it reaches the shader's defaults by its RID.
class VisualShaderNodeCubeMap : public VisualShaderNode {
	QVCLASS(VisualShaderNodeCubeMap, VisualShaderNode);

public:
	enum Source {
		SOURCE_TEXTURE,
		SOURCE_PORT,
	};
	enum TextureType {
		TYPE_DATA,
		TYPE_COLOR,
		TYPE_NORMALMAP,
	};

private:
	Ref<CubeMap> cube_map;
	int source = SOURCE_TEXTURE;
	int texture_type = TYPE_DATA;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "CubeMap"; }
	int get_input_port_count() const override { return 3; }
	PortType get_input_port_type(int p_port) const override;
	String get_input_port_name(int p_port) const override;
	String get_input_port_default_hint(int p_port) const override { return p_port == 0 ? "vec3(UV, 0.0)" : ""; }
	int get_output_port_count() const override { return 2; }
	PortType get_output_port_type(int p_port) const override { return p_port == 0 ? PORT_TYPE_VECTOR : PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return p_port == 0 ? "rgb" : "alpha"; }
	Vector<StringName> get_editable_properties() const override;
	Vector<VisualShader::DefaultTextureParam> get_default_texture_parameters(VisualShader::Type p_type, int p_id) const override;
	String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;

	void set_source(int p_source);
	int get_source() const { return source; }
	void set_cube_map(const Ref<CubeMap> &p_cube_map);
	Ref<CubeMap> get_cube_map() const { return cube_map; }
	void set_texture_type(int p_type);
	int get_texture_type() const { return texture_type; }

	VisualShaderNodeCubeMap();
};

#endif // QV_VISUAL_SHADER_TEXTURE_UNIFORM_H
