/*
 * Keeps the node graphs of a visual shader and decides when the generated text is out of date.
 * Adding or removing a node and changing the mode first check their arguments, then alter the
 * graphs, and end in _queue_update. A node's own "changed" signal leads there too, so an edit
 * inside a node has the same effect as an edit of the graph. Input and output nodes carry copies
 * of the shader mode, which must be kept in step with the shader's.
 */
#include "scene/visual_shader/visual_shader.h"

#include "core/object/class_db.h"
#include "scene/visual_shader/visual_shader_custom.h"
#include "scene/visual_shader/visual_shader_input.h"
#include "scene/visual_shader/visual_shader_output.h"
#include "scene/visual_shader/visual_shader_uniform.h"

#include <climits>

namespace {

bool is_ascii_letter(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(CharType c) {
	return c >= '0' && c <= '9';
}

// A uniform name made of letters, digits and "_" that starts with a letter;
// spaces become "_", other characters go.
String clean_uniform_name(const String &p_name) {
	// Skips everything before the first letter, so "9 base color!" comes out as "base_color"; a
	// name without an ASCII letter comes out empty.
	int start = 0;
	while (start < p_name.length() && !is_ascii_letter(p_name[start])) {
		start++;
	}
	String out;
	for (int i = start; i < p_name.length(); i++) {
		const CharType c = p_name[i];
		if (is_ascii_letter(c) || is_ascii_digit(c) || c == '_') {
			out += String::chr(c);
		} else if (c == ' ') {
			out += "_";
		}
	}
	return out;
}

} // namespace

// Returns a name no other uniform holds in any of the three graphs, which share one set of names.
// A name that cleans to nothing is replaced by the node's caption.
String VisualShader::validate_uniform_name(const String &p_name, const Ref<VisualShaderNode> &p_uniform) const {
	String name = clean_uniform_name(p_name);
	if (name.empty()) {
		name = p_uniform->get_caption();
	}
	int attempt = 0;
	while (true) {
		bool exists = false;
		for (int i = 0; i < TYPE_MAX && !exists; i++) {
			for (const Map<int, Node>::Element *E = graphs[i].nodes.front(); E; E = E->next()) {
				const Ref<VisualShaderNodeUniform> other = E->value().node;
				// Nodes that aren't uniforms convert to a null reference. The uniform itself is
				// passed over so that its present name doesn't count as taken.
				if (other.is_null() || static_cast<VisualShaderNode *>(other.ptr()) == p_uniform.ptr()) {
					continue;
				}
				if (other->get_uniform_name() == name) {
					exists = true;
					break;
				}
			}
		}
		if (!exists) {
			return name;
		}
		// Old trailing digits go before the new number is added: if "Tint" and "Tint2" are taken,
		// "Tint" becomes "Tint2", is stripped back to "Tint", then becomes "Tint3".
		while (name.length() && is_ascii_digit(name[name.length() - 1])) {
			name = name.substr(0, name.length() - 1);
		}
		// A cleaned name starts with a letter and can't be stripped to nothing; a caption that is
		// empty or all digits can, and then the result is empty.
		ERR_FAIL_COND_V(name == String(), String());
		name += itos(attempt + 2);
		attempt++;
	}
}

// All checks come before the first change, so a refused call leaves graph, node and signals as
// they were. Ids below 2 are refused, which protects the output node.
void VisualShader::add_node(Type p_type, const Ref<VisualShaderNode> &p_node, const Vector2 &p_position, int p_id) {
	ERR_FAIL_COND(p_node.is_null());
	ERR_FAIL_COND(p_id < 2);
	ERR_FAIL_INDEX(p_type, TYPE_MAX);
	TypeGraph *g = &graphs[p_type];
	ERR_FAIL_COND(g->nodes.has(p_id));
	Node n;
	n.node = p_node;
	n.position = p_position;

	Ref<VisualShaderNodeUniform> uniform = p_node;
	if (uniform.is_valid()) {
		uniform->set_uniform_name(validate_uniform_name(uniform->get_uniform_name(), uniform));
	}
	Ref<VisualShaderNodeInput> input = p_node;
	if (input.is_valid()) {
		input->shader_mode = shader_mode;
		input->shader_type = p_type;
		// The bound type and id follow the signal's arguments, which is how _input_type_changed
		// learns which node in which graph sent it.
		Vector<Variant> binds;
		binds.push_back(int(p_type));
		binds.push_back(p_id);
		input->connect("input_type_changed", this, "_input_type_changed", binds);
	}
	p_node->connect("changed", this, "_queue_update");
	Ref<VisualShaderNodeCustom> custom = p_node;
	if (custom.is_valid()) {
		custom->update_ports();
	}
	g->nodes[p_id] = n;
	_queue_update();
}

void VisualShader::remove_node(Type p_type, int p_id) {
	ERR_FAIL_INDEX(p_type, TYPE_MAX);
	ERR_FAIL_COND(p_id < 2);
	TypeGraph *g = &graphs[p_type];
	ERR_FAIL_COND(!g->nodes.has(p_id));
	// This reference keeps the node alive once its map entry is erased.
	Ref<VisualShaderNode> node = g->nodes[p_id].node;
	Ref<VisualShaderNodeInput> input = node;
	if (input.is_valid()) {
		input->disconnect("input_type_changed", this, "_input_type_changed");
	}
	node->disconnect("changed", this, "_queue_update");
	// The entry goes before the connections do, so _drop_connection updates only the neighbours
	// that remain.
	g->nodes.erase(p_id);

	List<Connection>::Element *E = g->connections.front();
	while (E) {
		// Read before the drop, which removes the element E points to.
		List<Connection>::Element *next = E->next();
		if (E->get().from_node == p_id || E->get().to_node == p_id) {
			_drop_connection(*g, E);
		}
		E = next;
	}
	_queue_update();
}

Ref<VisualShaderNode> VisualShader::get_node(Type p_type, int p_id) const {
	ERR_FAIL_INDEX_V(p_type, TYPE_MAX, Ref<VisualShaderNode>());
	const TypeGraph *g = &graphs[p_type];
	ERR_FAIL_COND_V(!g->nodes.has(p_id), Ref<VisualShaderNode>());
	return g->nodes[p_id].node;
}

Vector<int> VisualShader::get_node_list(Type p_type) const {
	ERR_FAIL_INDEX_V(p_type, TYPE_MAX, Vector<int>());
	Vector<int> ids;
	for (const Map<int, Node>::Element *E = graphs[p_type].nodes.front(); E; E = E->next()) {
		ids.push_back(E->key());
	}
	return ids;
}

// Map iterates in ascending key order, so the last key seen is the largest. With ids 0, 2 and 7
// the answer is 8, and gaps are not reused; with only the output node it is MAX(2, 1) = 2.
int VisualShader::get_valid_node_id(Type p_type) const {
	ERR_FAIL_INDEX_V(p_type, TYPE_MAX, NODE_ID_INVALID);
	const Map<int, Node> &nodes = graphs[p_type].nodes;
	int largest = INT_MIN;
	for (const Map<int, Node>::Element *E = nodes.front(); E; E = E->next()) {
		largest = E->key();
	}
	if (largest == INT_MIN) {
		return 2;
	}
	if (largest == INT_MAX) {
		// No id above the largest: the first free one from 2 up instead.
		int id = 2;
		while (nodes.has(id)) {
			id++;
		}
		return id;
	}
	return MAX(2, largest + 1);
}

void VisualShader::set_node_position(Type p_type, int p_id, const Vector2 &p_position) {
	ERR_FAIL_INDEX(p_type, TYPE_MAX);
	TypeGraph *g = &graphs[p_type];
	ERR_FAIL_COND(!g->nodes.has(p_id));
	// Queues no update, since a position is layout and doesn't affect the text.
	g->nodes[p_id].position = p_position;
}

Vector2 VisualShader::get_node_position(Type p_type, int p_id) const {
	ERR_FAIL_INDEX_V(p_type, TYPE_MAX, Vector2());
	const TypeGraph *g = &graphs[p_type];
	ERR_FAIL_COND_V(!g->nodes.has(p_id), Vector2());
	return g->nodes[p_id].position;
}

void VisualShader::set_mode(int p_mode) {
	// Generation looks the mode up in a table of three.
	ERR_FAIL_COND(p_mode < MODE_SPATIAL || p_mode > MODE_PARTICLES);
	// Setting the current mode again must not reach the lines below, which clear the render modes
	// and flags and drop connections.
	if (shader_mode == p_mode) {
		return;
	}
	modes.clear();
	flags.clear();
	shader_mode = Mode(p_mode);
	for (int i = 0; i < TYPE_MAX; i++) {
		TypeGraph &g = graphs[i];
		for (Map<int, Node>::Element *E = g.nodes.front(); E; E = E->next()) {
			Ref<VisualShaderNodeInput> input = E->value().node;
			if (input.is_valid()) {
				input->shader_mode = shader_mode;
			}
		}
		Ref<VisualShaderNodeOutput> output = g.nodes[NODE_ID_OUTPUT].node;
		output->shader_mode = shader_mode;

		// The ports of input and output nodes change with the mode, so their
		// connections go.
		List<Connection>::Element *E = g.connections.front();
		while (E) {
			List<Connection>::Element *next = E->next();
			const Connection &c = E->get();
			// Tested before the lookups below, because operator[] on a missing id would insert an
			// empty node. Connections naming a missing node are dropped as well.
			bool keep = g.nodes.has(c.from_node) && g.nodes.has(c.to_node);
			if (keep) {
				const Ref<VisualShaderNode> &from = g.nodes[c.from_node].node;
				const Ref<VisualShaderNode> &to = g.nodes[c.to_node].node;
				keep = !from->is_class("VisualShaderNodeOutput") && !from->is_class("VisualShaderNodeInput") &&
						!to->is_class("VisualShaderNodeOutput") && !to->is_class("VisualShaderNodeInput");
			}
			if (!keep) {
				_drop_connection(g, E);
			}
			E = next;
		}
	}
	_queue_update();
}

void VisualShader::_queue_update() {
	// While the flag is set, further edits queue nothing. It starts out true, so that also holds
	// for edits made before it is first cleared.
	if (code_dirty) {
		return;
	}
	code_dirty = true;
	call_deferred("_update_shader");
}

void VisualShader::_bind_methods() {
	ClassDB::bind_method("set_mode", &VisualShader::set_mode);
	ClassDB::bind_method("add_node", &VisualShader::add_node);
	ClassDB::bind_method("get_node", &VisualShader::get_node);
	ClassDB::bind_method("set_node_position", &VisualShader::set_node_position);
	ClassDB::bind_method("get_node_position", &VisualShader::get_node_position);
	ClassDB::bind_method("get_node_list", &VisualShader::get_node_list);
	ClassDB::bind_method("get_valid_node_id", &VisualShader::get_valid_node_id);
	ClassDB::bind_method("remove_node", &VisualShader::remove_node);
	ClassDB::bind_method("is_node_connection", &VisualShader::is_node_connection);
	// Registered on the same operation: it tells whether the connection exists.
	ClassDB::bind_method("can_connect_nodes", &VisualShader::is_node_connection);
	ClassDB::bind_method("connect_nodes", &VisualShader::connect_nodes);
	ClassDB::bind_method("disconnect_nodes", &VisualShader::disconnect_nodes);
	ClassDB::bind_method("connect_nodes_forced", &VisualShader::connect_nodes_forced);
	// Scripts get the variant that returns an Array; the public one fills a List through a
	// pointer.
	ClassDB::bind_method("get_node_connections", &VisualShader::_get_node_connections);
	ClassDB::bind_method("set_graph_offset", &VisualShader::set_graph_offset);
	ClassDB::bind_method("get_graph_offset", &VisualShader::get_graph_offset);
	// These three are reached by name, through signals or call_deferred, and so must be bound
	// although they are internal.
	ClassDB::bind_method("_queue_update", &VisualShader::_queue_update);
	ClassDB::bind_method("_update_shader", &VisualShader::_update_shader);
	ClassDB::bind_method("_input_type_changed", &VisualShader::_input_type_changed);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "graph_offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_graph_offset", "get_graph_offset");
	ClassDB::set_property_default_value(get_class_static(), "code", String());

	BIND_CONSTANT(TYPE_VERTEX);
	BIND_CONSTANT(TYPE_FRAGMENT);
	BIND_CONSTANT(TYPE_LIGHT);
	BIND_CONSTANT(TYPE_MAX);
	BIND_CONSTANT(NODE_ID_INVALID);
	BIND_CONSTANT(NODE_ID_OUTPUT);
}

VisualShader::VisualShader() {
	for (int i = 0; i < TYPE_MAX; i++) {
		Ref<VisualShaderNodeOutput> output;
		output.instance();
		output->shader_type = Type(i);
		output->shader_mode = shader_mode;
		// Written straight into the map because add_node refuses id 0. Other methods, set_mode
		// among them, use this entry without checking that it exists.
		graphs[i].nodes[NODE_ID_OUTPUT].node = output;
		graphs[i].nodes[NODE_ID_OUTPUT].position = Vector2(400, 150);
	}
}

VisualShader::~VisualShader() {
}
