#ifndef QV_VISUAL_SHADER_GROUP_H
#define QV_VISUAL_SHADER_GROUP_H

// VisualShaderNodeGroupBase: a node whose ports are defined node by node.
// Each side is described by a text of entries "id,type,name;" (the stored
// form); the ports are parsed from it into a map. Edits (add, remove,
// rename, retype) rewrite the text and rebuild both maps from the texts,
// keyed by entry position. Port names may not hold "," or ";", which the
// description cannot carry.

#include "scene/visual_shader/visual_shader_node.h"

class VisualShaderNodeGroupBase : public VisualShaderNode {
	QVCLASS(VisualShaderNodeGroupBase, VisualShaderNode);

public:
	struct Port {
		PortType type = PORT_TYPE_SCALAR; // as the description names it, not range checked
		String name;
	};

private:
	Vector2 size;
	String inputs; // input description
	String outputs; // output description
	Map<int, Port> input_ports; // parsed from inputs
	Map<int, Port> output_ports; // parsed from outputs

	void _apply_port_changes();

protected:
	static void _bind_methods();

public:
	void set_size(const Vector2 &p_size) { size = p_size; }
	Vector2 get_size() const { return size; }

	void set_inputs(const String &p_inputs);
	String get_inputs() const { return inputs; }
	void set_outputs(const String &p_outputs);
	String get_outputs() const { return outputs; }

	bool is_valid_port_name(const String &p_name) const;

	void add_input_port(int p_id, int p_type, const String &p_name);
	void remove_input_port(int p_id);
	bool has_input_port(int p_id) const { return input_ports.has(p_id); }
	void clear_input_ports() { input_ports.clear(); }
	void add_output_port(int p_id, int p_type, const String &p_name);
	void remove_output_port(int p_id);
	bool has_output_port(int p_id) const { return output_ports.has(p_id); }
	void clear_output_ports() { output_ports.clear(); }

	void set_input_port_name(int p_id, const String &p_name);
	void set_input_port_type(int p_id, int p_type);
	void set_output_port_name(int p_id, const String &p_name);
	void set_output_port_type(int p_id, int p_type);

	int get_free_input_port_id() const { return input_ports.size(); }
	int get_free_output_port_id() const { return output_ports.size(); }

	String get_caption() const override { return "Group"; }
	int get_input_port_count() const override { return input_ports.size(); }
	PortType get_input_port_type(int p_id) const override;
	String get_input_port_name(int p_id) const override;
	int get_output_port_count() const override { return output_ports.size(); }
	PortType get_output_port_type(int p_id) const override;
	String get_output_port_name(int p_id) const override;
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override { return String(); }

	VisualShaderNodeGroupBase();
};

#endif // QV_VISUAL_SHADER_GROUP_H
