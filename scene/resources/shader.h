#ifndef QV_SHADER_H
#define QV_SHADER_H

// Shader: the source text of one shader in the engine's shading language,
// kept in a rendering-server shader that the resource owns for its whole
// life (the text lives there, not here). The "shader_type" statement at the
// start of the code gives the mode; the server's uniforms become properties
// "shader_param/<uniform>" that ShaderMaterial exposes. Default textures and
// custom defines are forwarded to the server and are not saved.
//
// Used from the thread that owns it; takes no lock.

#include "core/object/resource.h"
#include "core/templates/map.h"
#include "scene/resources/texture.h"

class Shader : public Resource {
	QVCLASS(Shader, Resource);

public:
	enum Mode {
		MODE_SPATIAL,
		MODE_CANVAS_ITEM,
		MODE_PARTICLES,
	};

private:
	RID shader_rid; // the server shader; made in the constructor, freed in the destructor
	Mode mode = MODE_SPATIAL; // from the code's shader type declaration
	String custom_defines; // what the server holds as this shader's custom defines
	mutable bool param_list_stale = true; // property_to_uniform is from older code
	mutable Map<StringName, StringName> property_to_uniform; // "shader_param/u" -> "u"; a cache
	Map<StringName, Ref<Texture>> default_texture_params; // uniform -> default texture; not saved

protected:
	static void _bind_methods();

public:
	// A hook for shaders that build their code from other data.
	virtual void _update_shader() const {}
	virtual Mode get_mode() const { return mode; }
	virtual bool is_text_shader() const { return true; }

	void set_code(const String &p_code);
	String get_code() const;
	void set_custom_defines(const String &p_defines);
	String get_custom_defines() const { return custom_defines; }

	// Appends a "shader_param/<uniform>" property per uniform (p_list may be
	// null) and rebuilds the property map.
	void get_param_list(List<PropertyInfo> *p_list) const;
	// From the map as the last listing left it (not rebuilt when stale).
	bool has_param(const StringName &p_param) const;
	// The uniform a property name stands for; empty when none.
	StringName uniform_for_property(const StringName &p_property) const {
		if (param_list_stale) {
			get_param_list(nullptr);
		}
		const Map<StringName, StringName>::Element *E = property_to_uniform.find(p_property);
		return E ? E->value() : StringName();
	}

	void set_default_texture_param(const StringName &p_param, const Ref<Texture> &p_texture);
	Ref<Texture> get_default_texture_param(const StringName &p_param) const;

	String get_save_class() const override { return "Shader"; }
	RID get_rid() const override;

	Shader();
	~Shader() override;
};

#endif // QV_SHADER_H
