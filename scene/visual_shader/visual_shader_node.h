#ifndef QV_VISUAL_SHADER_NODE_H
#define QV_VISUAL_SHADER_NODE_H

// VisualShaderNode: the abstract node of a visual shader graph. A node
// tells its ports (count, type and name of each), holds default values for
// unconnected inputs, and writes shading-language text when the graph is
// generated. The graph keeps, in every node, which inputs are connected and
// how many connections leave each output; nodes read that while emitting.
//
// inline_output_declarations decides who declares the output variables:
// set, the node's own statement does ("float n_out5p0 = ..."); clear, the
// generator declares them on lines of their own first and hands the node
// bare names, so its code may assign them piecewise or inside a block.

#include "core/object/resource.h"
#include "scene/visual_shader/visual_shader.h"

class VisualShaderNode : public Resource {
	QVCLASS(VisualShaderNode, Resource);

public:
	// Held as an int: a group's description or a custom node's script may
	// name any number, and that number is kept as the port's type.
	enum PortType : int {
		PORT_TYPE_SCALAR,
		PORT_TYPE_VECTOR,
		PORT_TYPE_BOOLEAN,
		PORT_TYPE_TRANSFORM,
		PORT_TYPE_SAMPLER,
		PORT_TYPE_MAX,
	};

private:
	int port_preview = -1; // output port an editor previews; -1 none; never checked
	Map<int, Variant> default_input_values; // by input port; entries for any port number stay
	Map<int, bool> input_port_connected; // kept by the graph
	Map<int, int> output_port_connections; // kept by the graph: connections leaving each output

	friend class VisualShader;

protected:
	bool inline_output_declarations = true;

	static void _bind_methods();

public:
	virtual String get_caption() const = 0;

	virtual int get_input_port_count() const = 0;
	virtual PortType get_input_port_type(int p_port) const = 0;
	virtual String get_input_port_name(int p_port) const = 0;

	virtual int get_output_port_count() const = 0;
	virtual PortType get_output_port_type(int p_port) const = 0;
	virtual String get_output_port_name(int p_port) const = 0;

	virtual String get_input_port_default_hint(int p_port) const { return String(); }
	virtual bool is_port_separator(int p_port) const { return false; }
	virtual bool is_generate_input_var(int p_port) const { return true; }
	virtual bool is_code_generated() const { return true; }
	virtual Vector<StringName> get_editable_properties() const { return Vector<StringName>(); }
	virtual Vector<VisualShader::DefaultTextureParam> get_default_texture_parameters(VisualShader::Type p_type, int p_id) const;

	virtual String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const { return String(); }
	virtual String generate_global_per_node(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const { return String(); }
	virtual String generate_global_per_func(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const { return String(); }
	// input_vars and output_vars hold one entry per port, in port order.
	virtual String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const = 0;
	virtual String get_warning(Shader::Mode p_mode, VisualShader::Type p_type) const { return String(); }

	void set_input_port_default_value(int p_port, const Variant &p_value);
	Variant get_input_port_default_value(int p_port) const;
	// Alternating port and value entries; an empty or odd-sized array stores nothing.
	void set_default_input_values(const Array &p_values);
	Array get_default_input_values() const;

	void set_output_port_for_preview(int p_port) { port_preview = p_port; }
	int get_output_port_for_preview() const { return port_preview; }

	bool has_input_connection(int p_port) const;
	bool has_output_connection(int p_port) const;
	bool get_inline_output_declarations() const { return inline_output_declarations; }

	VisualShaderNode();
	~VisualShaderNode() override;
};

#endif // QV_VISUAL_SHADER_NODE_H
