#ifndef QV_VISUAL_SHADER_TEXTURE_H
#define QV_VISUAL_SHADER_TEXTURE_H

// VisualShaderNodeTexture: reads a 2D texture at a coordinate (UV when its
// "uv" input is not connected) and a level of detail (when connected). The
// texture is a uniform of the node's own (named per function and node id, so
// copies of the node never clash), a built-in one of the mode and function
// (screen, the canvas item's texture and normal map, depth), or a sampler
// arriving on its third input. Built-ins used outside the functions that
// have them give constant outputs.

#include "scene/resources/texture.h"
#include "scene/visual_shader/visual_shader_leaf.h"

class VisualShaderNodeTexture : public VisualShaderNode {
	QVCLASS(VisualShaderNodeTexture, VisualShaderNode);

public:
	enum Source {
		SOURCE_TEXTURE,
		SOURCE_SCREEN,
		SOURCE_2D_TEXTURE,
		SOURCE_2D_NORMAL,
		SOURCE_DEPTH,
		SOURCE_PORT,
	};
	enum TextureType {
		TYPE_DATA,
		TYPE_COLOR,
		TYPE_NORMALMAP,
	};

private:
	Ref<Texture> texture;
	int source = SOURCE_TEXTURE;
	int texture_type = TYPE_DATA;

protected:
	static void _bind_methods();

public:
	// The name of a node's own sampler uniform: p_name, the function and the id.
	static String make_unique_id(VisualShader::Type p_type, int p_id, const String &p_name);

	String get_caption() const override { return "Texture"; }
	int get_input_port_count() const override { return 3; }
	PortType get_input_port_type(int p_port) const override;
	String get_input_port_name(int p_port) const override;
	String get_input_port_default_hint(int p_port) const override { return p_port == 0 ? "UV.xy" : ""; }
	int get_output_port_count() const override { return 2; }
	PortType get_output_port_type(int p_port) const override;
	String get_output_port_name(int p_port) const override;
	Vector<StringName> get_editable_properties() const override;
	Vector<VisualShader::DefaultTextureParam> get_default_texture_parameters(VisualShader::Type p_type, int p_id) const override;
	String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;

	void set_source(int p_source);
	int get_source() const { return source; }
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_texture_type(int p_type);
	int get_texture_type() const { return texture_type; }
};

#endif // QV_VISUAL_SHADER_TEXTURE_H
