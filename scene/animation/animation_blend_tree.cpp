// AnimationNodeBlendTree: the graph of named entries, its edits and signals,
// its evaluation through the "output" entry, and its stored form.

#include "scene/animation/animation_blend_tree.h"

#include "scene/animation/animation_node_entries.h"

#include "scene/scene_string_names.h"

// Evaluates a graph of named entries by starting at the fixed "output" entry and following its
// inputs. An entry pairs a node with a graph position and one source name per input, so a
// connection is just a name that the edits must keep in step with the map. The constructor puts
// "output" in directly, with one input, because add_node refuses that name. Signals from child
// nodes come back through _tree_changed and _node_changed. The stored form is restored through
// add_node and connect_node, so loaded data meets the same checks as live edits, and entries have
// to come before connections.
AnimationNodeBlendTree::AnimationNodeBlendTree() {
	Node output;
	output.node = Ref<AnimationNode>(memnew(AnimationNodeOutput));
	output.position = Vector2(300, 150);
	output.connections.resize(1);
	nodes[SceneStringNames::get_singleton()->output] = output;
}

void AnimationNodeBlendTree::add_node(const StringName &p_name, Ref<AnimationNode> p_node, const Vector2 &p_position) {
	ERR_FAIL_COND(nodes.has(p_name));
	ERR_FAIL_COND(p_node.is_null());
	ERR_FAIL_COND(p_name == SceneStringNames::get_singleton()->output);
	// Property paths are split at "/": an entry called "a/b" would be stored as "nodes/a/b/node"
	// and read back as entry "a" with the field "b".
	ERR_FAIL_COND(String(p_name).find("/") != -1);
	// The empty name marks an unconnected input; an entry under it would feed them all.
	ERR_FAIL_COND(String(p_name) == String());

	Node entry;
	entry.node = p_node;
	entry.position = p_position;
	// One slot per input of the node. New slots hold the empty name, so they start out
	// unconnected.
	entry.connections.resize(p_node->get_input_count());
	nodes[p_name] = entry;

	emit_changed();
	_emit_tree_changed();

	p_node->connect("tree_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
	// The bound name tells _node_changed which entry to resize, so rename_node has to renew this
	// connection.
	p_node->connect("changed", this, "_node_changed", varray(p_name), CONNECT_REFERENCE_COUNTED);
}

Ref<AnimationNode> AnimationNodeBlendTree::get_node(const StringName &p_name) const {
	ERR_FAIL_COND_V(!nodes.has(p_name), Ref<AnimationNode>());
	return nodes[p_name].node;
}

// Element i names the entry that feeds input i, or is empty if nothing does.
Vector<StringName> AnimationNodeBlendTree::get_node_connection_array(const StringName &p_name) const {
	ERR_FAIL_COND_V(!nodes.has(p_name), Vector<StringName>());
	return nodes[p_name].connections;
}

void AnimationNodeBlendTree::remove_node(const StringName &p_name) {
	ERR_FAIL_COND(!nodes.has(p_name));
	ERR_FAIL_COND(p_name == SceneStringNames::get_singleton()->output);

	// Held until the signals are out: the entry may be its last owner, and
	// the child may be this tree itself (a tree held only by its own
	// entry), which the erase would free before its signals go out.
	const Ref<AnimationNode> node = nodes[p_name].node;
	node->disconnect("tree_changed", this, "_tree_changed");
	node->disconnect("changed", this, "_node_changed");
	nodes.erase(p_name);

	// Clears the inputs that the removed entry fed, so that no connection names an entry that is
	// gone.
	for (Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		Vector<StringName> &conns = E->value().connections;
		for (int i = 0; i < conns.size(); i++) {
			if (conns[i] == p_name) {
				conns.write[i] = StringName();
			}
		}
	}
	emit_changed();
	_emit_tree_changed();
}

void AnimationNodeBlendTree::rename_node(const StringName &p_name, const StringName &p_new_name) {
	ERR_FAIL_COND(!nodes.has(p_name));
	// This also refuses renaming an entry to its own name.
	ERR_FAIL_COND(nodes.has(p_new_name));
	ERR_FAIL_COND(p_name == SceneStringNames::get_singleton()->output);
	ERR_FAIL_COND(p_new_name == SceneStringNames::get_singleton()->output);
	ERR_FAIL_COND(String(p_new_name).find("/") != -1);
	// As in add_node: an entry under the empty name would feed every unconnected input.
	ERR_FAIL_COND(String(p_new_name) == String());

	const Ref<AnimationNode> node = nodes[p_name].node;
	// Only "changed" is reconnected, since it carries the old name as a bound argument;
	// "tree_changed" has none and stays as it is.
	node->disconnect("changed", this, "_node_changed");
	nodes[p_new_name] = nodes[p_name];
	nodes.erase(p_name);

	// Connections are held by name, so inputs fed by the old name must be switched to the new one.
	for (Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		Vector<StringName> &conns = E->value().connections;
		for (int i = 0; i < conns.size(); i++) {
			if (conns[i] == p_name) {
				conns.write[i] = p_new_name;
			}
		}
	}
	node->connect("changed", this, "_node_changed", varray(p_new_name), CONNECT_REFERENCE_COUNTED);
	_emit_tree_changed();
}

// Lets p_output_node feed input p_input_index of p_input_node. A source already on that input is
// replaced.
void AnimationNodeBlendTree::connect_node(const StringName &p_input_node, int p_input_index, const StringName &p_output_node) {
	ERR_FAIL_COND(!nodes.has(p_output_node));
	ERR_FAIL_COND(!nodes.has(p_input_node));
	ERR_FAIL_COND(p_output_node == SceneStringNames::get_singleton()->output);
	ERR_FAIL_COND(p_input_node == p_output_node);
	ERR_FAIL_INDEX(p_input_index, nodes[p_input_node].connections.size());

	// An entry may feed only one input in the whole graph. Since "output" can't be a source
	// either, following the connections from "output" never meets an entry twice, and a loop can
	// exist only apart from it. To move a source to another input, disconnect it first.
	for (Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		const Vector<StringName> &conns = E->value().connections;
		for (int i = 0; i < conns.size(); i++) {
			const StringName &output = conns[i];
			ERR_FAIL_COND(output == p_output_node);
		}
	}
	nodes[p_input_node].connections.write[p_input_index] = p_output_node;
	emit_changed();
}

void AnimationNodeBlendTree::disconnect_node(const StringName &p_node, int p_input_index) {
	ERR_FAIL_COND(!nodes.has(p_node));
	ERR_FAIL_INDEX(p_input_index, nodes[p_node].connections.size());
	nodes[p_node].connections.write[p_input_index] = StringName();
}

void AnimationNodeBlendTree::set_node_position(const StringName &p_node, const Vector2 &p_position) {
	ERR_FAIL_COND(!nodes.has(p_node));
	nodes[p_node].position = p_position;
}

Vector2 AnimationNodeBlendTree::get_node_position(const StringName &p_node) const {
	ERR_FAIL_COND_V(!nodes.has(p_node), Vector2());
	return nodes[p_node].position;
}

void AnimationNodeBlendTree::_tree_changed() {
	_relay_tree_changed();
}

void AnimationNodeBlendTree::_node_changed(const StringName &p_node) {
	ERR_FAIL_COND(!nodes.has(p_node));
	// The node may now have more or fewer inputs. Added ones start unconnected, and cut ones lose
	// their source: going from three to two forgets what fed the third. connect_node takes its
	// index limit from this size.
	nodes[p_node].connections.resize(nodes[p_node].node->get_input_count());
}

void AnimationNodeBlendTree::get_child_nodes(List<ChildNode> *r_child_nodes) {
	const Vector<StringName> names = animation_entry_names(nodes);
	for (int i = 0; i < names.size(); i++) {
		ChildNode child;
		child.name = names[i];
		child.node = nodes[names[i]].node;
		r_child_nodes->push_back(child);
	}
}

float AnimationNodeBlendTree::process(float p_time, bool p_seek) {
	const StringName &output = SceneStringNames::get_singleton()->output;
	// The lookup needs no check: the constructor adds this entry, and both remove_node and
	// rename_node refuse to touch it.
	const Node &entry = nodes[output];
	return _blend_node(output, entry.connections, this, entry.node, p_time, p_seek, 1.0, FILTER_IGNORE, true);
}

bool AnimationNodeBlendTree::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	// "nodes/walk/position" splits into the entry "walk" and the field "position".
	if (name.begins_with("nodes/")) {
		const StringName node_name = name.get_slicec('/', 1);
		const String what = name.get_slicec('/', 2);
		if (what == "node") {
			Ref<AnimationNode> node = p_value;
			// A null node adds no entry, yet the property still counts as handled.
			if (node.is_valid()) {
				add_node(node_name, node);
			}
			return true;
		}
		if (what == "position") {
			// A position for an unknown entry is dropped, so an entry's node has to be set before
			// its position.
			if (nodes.has(node_name)) {
				nodes[node_name].position = p_value;
			}
			return true;
		}
	} else if (name == "node_connections") {
		const Array conns = p_value;
		ERR_FAIL_COND_V(conns.size() % 3 != 0, false);
		// Each triple holds the receiving entry, its input index and the source: "output", 0,
		// "walk" lets walk feed the output. connect_node refuses a bad triple with an error, and
		// the loop goes on to the next.
		for (int i = 0; i < conns.size(); i += 3) {
			connect_node(conns[i], conns[i + 1], conns[i + 2]);
		}
		return true;
	}
	return false;
}

bool AnimationNodeBlendTree::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name.begins_with("nodes/")) {
		return animation_entry_get(nodes, name, name.get_slicec('/', 2), r_ret);
	} else if (name == "node_connections") {
		Array conns;
		for (const Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
			const Vector<StringName> &c = E->value().connections;
			for (int i = 0; i < c.size(); i++) {
				// Unconnected inputs need no record, as add_node creates them empty. The index is
				// stored with each connection, so gaps survive: if only the second input of "mix"
				// is fed, the triple is "mix", 1 and the source.
				if (c[i] == StringName()) {
					continue;
				}
				conns.push_back(String(E->key()));
				conns.push_back(i);
				conns.push_back(String(c[i]));
			}
		}
		r_ret = conns;
		return true;
	}
	return false;
}

void AnimationNodeBlendTree::_get_property_list(List<PropertyInfo> *p_list) const {
	const Vector<StringName> names = animation_entry_names(nodes);
	for (int i = 0; i < names.size(); i++) {
		const String prop = "nodes/" + String(names[i]);
		// The constructor creates the output node itself, so only its position is listed.
		if (names[i] != SceneStringNames::get_singleton()->output) {
			p_list->push_back(PropertyInfo(Variant::OBJECT, prop + "/node", PROPERTY_HINT_RESOURCE_TYPE, "AnimationNode", PROPERTY_USAGE_NOEDITOR));
		}
		p_list->push_back(PropertyInfo(Variant::VECTOR2, prop + "/position", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	}
	// Listed after the entries, because connect_node needs both ends of a connection to exist.
	p_list->push_back(PropertyInfo(Variant::ARRAY, "node_connections", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
}

void AnimationNodeBlendTree::_bind_methods() {
	ClassDB::bind_method("add_node", &AnimationNodeBlendTree::add_node, Vector2());
	ClassDB::bind_method("get_node", &AnimationNodeBlendTree::get_node);
	ClassDB::bind_method("remove_node", &AnimationNodeBlendTree::remove_node);
	ClassDB::bind_method("rename_node", &AnimationNodeBlendTree::rename_node);
	ClassDB::bind_method("has_node", &AnimationNodeBlendTree::has_node);
	ClassDB::bind_method("connect_node", &AnimationNodeBlendTree::connect_node);
	ClassDB::bind_method("disconnect_node", &AnimationNodeBlendTree::disconnect_node);
	ClassDB::bind_method("set_node_position", &AnimationNodeBlendTree::set_node_position);
	ClassDB::bind_method("get_node_position", &AnimationNodeBlendTree::get_node_position);
	ClassDB::bind_method("set_graph_offset", &AnimationNodeBlendTree::set_graph_offset);
	ClassDB::bind_method("get_graph_offset", &AnimationNodeBlendTree::get_graph_offset);
	// Both handlers are bound so that the connections made by name in add_node and rename_node can
	// find them.
	ClassDB::bind_method("_tree_changed", &AnimationNodeBlendTree::_tree_changed);
	ClassDB::bind_method("_node_changed", &AnimationNodeBlendTree::_node_changed);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "graph_offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_graph_offset", "get_graph_offset");

	BIND_CONSTANT(CONNECTION_OK);
	BIND_CONSTANT(CONNECTION_ERROR_NO_INPUT);
	BIND_CONSTANT(CONNECTION_ERROR_NO_INPUT_INDEX);
	BIND_CONSTANT(CONNECTION_ERROR_NO_OUTPUT);
	BIND_CONSTANT(CONNECTION_ERROR_SAME_NODE);
	BIND_CONSTANT(CONNECTION_ERROR_CONNECTION_EXISTS);
}
