/*
 * Holds the state that graph nodes share: default values for inputs, and lookups in the connection
 * maps. Defaults sit in a map keyed by port number, filled one port at a time or from a flat
 * array, and both setters end with emit_changed. The array form is also a bound property, so
 * storing and restoring a node's defaults goes through the same pair of functions. The connection
 * lookups only read; nothing here writes those maps.
 */
#include "scene/visual_shader/visual_shader_node.h"

#include "core/object/class_db.h"

namespace {

// Saved with the node, never shown: storage and network plus the internal bit.
const uint32_t DEFAULT_INPUTS_USAGE = PROPERTY_USAGE_NOEDITOR | 1048576;

} // namespace

Vector<VisualShader::DefaultTextureParam> VisualShaderNode::get_default_texture_parameters(VisualShader::Type p_type, int p_id) const {
	return Vector<VisualShader::DefaultTextureParam>();
}

void VisualShaderNode::set_input_port_default_value(int p_port, const Variant &p_value) {
	default_input_values[p_port] = p_value;
	emit_changed();
}

// A port without an entry gives an empty Variant, the same answer as a port whose stored value is
// empty.
Variant VisualShaderNode::get_input_port_default_value(int p_port) const {
	const Map<int, Variant>::Element *E = default_input_values.find(p_port);
	return E ? E->value() : Variant();
}

// Merges into the map: ports the array does not name keep the values they had, including those a
// constructor set.
void VisualShaderNode::set_default_input_values(const Array &p_values) {
	if (p_values.size() % 2 == 0) {
		// Steps over pairs: [0, 1.5, 2, 0.0] stores 1.5 for port 0 and 0.0 for port 2.
		for (int i = 0; i < p_values.size(); i += 2) {
			default_input_values[int(p_values[i])] = p_values[i + 1];
		}
	}
	emit_changed();
}

Array VisualShaderNode::get_default_input_values() const {
	Array out;
	for (const Map<int, Variant>::Element *E = default_input_values.front(); E; E = E->next()) {
		out.push_back(E->key());
		out.push_back(E->value());
	}
	return out;
}

bool VisualShaderNode::has_input_connection(int p_port) const {
	const Map<int, bool>::Element *E = input_port_connected.find(p_port);
	return E && E->value();
}

// A count of zero answers the same as a missing entry.
bool VisualShaderNode::has_output_connection(int p_port) const {
	const Map<int, int>::Element *E = output_port_connections.find(p_port);
	return E && E->value() > 0;
}

void VisualShaderNode::_bind_methods() {
	ClassDB::bind_method("set_output_port_for_preview", &VisualShaderNode::set_output_port_for_preview);
	ClassDB::bind_method("get_output_port_for_preview", &VisualShaderNode::get_output_port_for_preview);
	ClassDB::bind_method("set_input_port_default_value", &VisualShaderNode::set_input_port_default_value);
	ClassDB::bind_method("get_input_port_default_value", &VisualShaderNode::get_input_port_default_value);
	ClassDB::bind_method("set_default_input_values", &VisualShaderNode::set_default_input_values);
	ClassDB::bind_method("get_default_input_values", &VisualShaderNode::get_default_input_values);

	// Properties find their accessors by these strings, so a renamed method must change here and
	// in its binding above.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "output_port_for_preview"), "set_output_port_for_preview", "get_output_port_for_preview");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "default_input_values", PROPERTY_HINT_NONE, "", DEFAULT_INPUTS_USAGE), "set_default_input_values", "get_default_input_values");
	ADD_SIGNAL(MethodInfo("editor_refresh_request"));

	BIND_CONSTANT(PORT_TYPE_SCALAR);
	BIND_CONSTANT(PORT_TYPE_VECTOR);
	BIND_CONSTANT(PORT_TYPE_BOOLEAN);
	BIND_CONSTANT(PORT_TYPE_TRANSFORM);
	BIND_CONSTANT(PORT_TYPE_SAMPLER);
	BIND_CONSTANT(PORT_TYPE_MAX);
}

VisualShaderNode::VisualShaderNode() {
}

VisualShaderNode::~VisualShaderNode() {
}
