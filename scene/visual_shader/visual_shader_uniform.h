#ifndef QV_VISUAL_SHADER_UNIFORM_H
#define QV_VISUAL_SHADER_UNIFORM_H

// VisualShaderNodeUniform: the abstract base of the nodes that declare a
// uniform, holding its name. VisualShaderNodeUniformRef reads a uniform
// declared elsewhere in the shader by naming it; its ports follow the kind
// of value that uniform holds.
//
// The kind is looked up, when the reference's name is set, in a process-wide
// registry: every named uniform node is entered with its kind while it
// lives (the first entry of a name wins). The registry has a lock of its
// own, so shaders edited on different threads do not race on it.

#include "scene/visual_shader/visual_shader_node.h"

class VisualShaderNodeUniformRef : public VisualShaderNode {
	QVCLASS(VisualShaderNodeUniformRef, VisualShaderNode);

public:
	enum UniformType {
		UNIFORM_TYPE_SCALAR,
		UNIFORM_TYPE_BOOLEAN,
		UNIFORM_TYPE_VECTOR,
		UNIFORM_TYPE_TRANSFORM,
		UNIFORM_TYPE_COLOR,
		UNIFORM_TYPE_SAMPLER,
	};

private:
	String uniform_name = "[None]";
	UniformType uniform_type = UNIFORM_TYPE_SCALAR; // decided when the name is set; never stored

protected:
	static void _bind_methods();

public:
	// The registry of named uniforms; p_owner identifies the entry.
	static void register_uniform(const void *p_owner, const String &p_name, UniformType p_type);
	static void unregister_uniform(const void *p_owner);
	// The kind of the first entry of that name; scalar when there is none.
	static UniformType find_uniform_type(const String &p_name);

	String get_caption() const override { return "UniformRef"; }
	int get_input_port_count() const override { return 0; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return String(); }
	int get_output_port_count() const override;
	PortType get_output_port_type(int p_port) const override;
	String get_output_port_name(int p_port) const override;
	Vector<StringName> get_editable_properties() const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override;

	void set_uniform_name(const String &p_name);
	String get_uniform_name() const { return uniform_name; }
	UniformType get_uniform_type() const { return uniform_type; }
};

class VisualShaderNodeUniform : public VisualShaderNode {
	QVCLASS(VisualShaderNodeUniform, VisualShaderNode);

	String uniform_name;
	friend class VisualShader;
	// Set by the generation that declared this uniform up front because a
	// reference names it; node code emission then does not declare it again.
	mutable bool global_code_generated = false;

protected:
	static void _bind_methods();

public:
	// The kind a reference to this uniform reads.
	virtual VisualShaderNodeUniformRef::UniformType get_uniform_ref_type() const { return VisualShaderNodeUniformRef::UNIFORM_TYPE_SCALAR; }

	void set_uniform_name(const String &p_name);
	String get_uniform_name() const { return uniform_name; }
	bool is_global_code_generated() const { return global_code_generated; }

	~VisualShaderNodeUniform() override;
};

#endif // QV_VISUAL_SHADER_UNIFORM_H
