// The graph stored as properties: "mode", the render-mode keys and, per
// function, every node with its position and extra data and then the
// function's connections (four ints each). Set in list order, they rebuild
// the graph; connections from a file pass through connect_nodes_forced,
// which refuses a link naming a node the graph lacks.

#include "scene/visual_shader/visual_shader.h"

#include "core/object/class_db.h"
#include "scene/visual_shader/visual_shader_expression.h"
#include "scene/visual_shader/visual_shader_group.h"
#include "servers/redoru_rezize.h"
#include "servers/visual/shader_types.h"

namespace {

// Indexed by Type, so the order must follow that enum. The names are part of every stored key, as
// in "nodes/fragment/5/position"; renaming one would send old keys to the vertex graph through the
// fallback below.
const char *const stored_function_names[VisualShader::TYPE_MAX] = { "vertex", "fragment", "light" };

// Unknown function names read as vertex, as stored files always have.
VisualShader::Type stored_function_of(const String &p_name) {
	for (int i = 0; i < VisualShader::TYPE_MAX; i++) {
		if (p_name == stored_function_names[i]) {
			return VisualShader::Type(i);
		}
	}
	return VisualShader::TYPE_VERTEX;
}

} // namespace

// Returns true for a key it recognises even when the value is dropped, and false only for a key
// outside these groups or an unknown node field. _get takes the same keys apart in the same way,
// so a new key has to be added to both and to _get_property_list.
bool VisualShader::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "mode") {
		set_mode(int(p_value));
		return true;
	}
	if (name.begins_with("flags/")) {
		const StringName flag = name.get_slicec('/', 1);
		// Only flags that are on are kept: false erases the entry, and _get reads an absent flag
		// as false.
		if (bool(p_value)) {
			flags.insert(flag);
		} else {
			flags.erase(flag);
		}
		_queue_update();
		return true;
	}
	if (name.begins_with("modes/")) {
		const String group = name.get_slicec('/', 1);
		const int value = p_value;
		// Zero is the first option of a group and is stored as no entry at all; _get turns the
		// absence back into 0.
		if (value == 0) {
			modes.erase(group);
		} else {
			modes[group] = value;
		}
		_queue_update();
		return true;
	}
	if (!name.begins_with("nodes/")) {
		return false;
	}
	// For "nodes/fragment/5/position", slice 1 is the function, slice 2 the node id and slice 3
	// the field. The connections key has no id, so it is told apart before slice 2 is read as a
	// number.
	const Type type = stored_function_of(name.get_slicec('/', 1));
	const String what = name.get_slicec('/', 2);
	if (what == "connections") {
		const PoolVector<int> conns = p_value;
		// An array whose length is not a multiple of four is ignored whole, rather than read up to
		// its last full group. Eight ints make two connections, starting at indices 0 and 4.
		if (conns.size() % 4 == 0) {
			PoolVector<int>::Read r = conns.read();
			for (int i = 0; i < conns.size(); i += 4) {
				connect_nodes_forced(type, r[i], r[i + 1], r[i + 2], r[i + 3]);
			}
		}
		return true;
	}
	const int id = what.to_int();
	const String field = name.get_slicec('/', 3);
	if (field == "node") {
		// The node goes in at the origin; its real place comes with the "position" key, which
		// therefore has to follow "node" in the list.
		add_node(type, Ref<VisualShaderNode>(Object::cast_to<VisualShaderNode>(p_value.operator Object *())), Vector2(), id);
		return true;
	}
	if (field == "position") {
		set_node_position(type, id, p_value);
		return true;
	}
	// The extra data of group and expression nodes: a key naming a node of
	// another class, or none, is taken and dropped.
	const Map<int, Node>::Element *E = graphs[type].nodes.find(id);
	VisualShaderNodeGroupBase *group = E ? Object::cast_to<VisualShaderNodeGroupBase>(E->value().node.ptr()) : nullptr;
	VisualShaderNodeExpression *expression = Object::cast_to<VisualShaderNodeExpression>(group);
	if (field == "size") {
		if (group) {
			group->set_size(p_value);
		}
		return true;
	}
	if (field == "input_ports") {
		if (group) {
			group->set_inputs(p_value);
		}
		return true;
	}
	if (field == "output_ports") {
		if (group) {
			group->set_outputs(p_value);
		}
		return true;
	}
	if (field == "expression") {
		if (expression) {
			expression->set_expression(p_value);
		}
		return true;
	}
	return false;
}

bool VisualShader::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "mode") {
		r_ret = int(get_mode());
		return true;
	}
	if (name.begins_with("flags/")) {
		r_ret = flags.has(StringName(name.get_slicec('/', 1)));
		return true;
	}
	if (name.begins_with("modes/")) {
		const String group = name.get_slicec('/', 1);
		r_ret = modes.has(group) ? modes.get(group) : 0;
		return true;
	}
	if (!name.begins_with("nodes/")) {
		return false;
	}
	const Type type = stored_function_of(name.get_slicec('/', 1));
	const String what = name.get_slicec('/', 2);
	if (what == "connections") {
		PoolVector<int> conns;
		// Each connection is flattened in the order _set reads it: a link from node 2 port 0 to
		// node 0 port 1 becomes 2, 0, 0, 1.
		for (const List<Connection>::Element *E = graphs[type].connections.front(); E; E = E->next()) {
			conns.push_back(E->get().from_node);
			conns.push_back(E->get().from_port);
			conns.push_back(E->get().to_node);
			conns.push_back(E->get().to_port);
		}
		r_ret = conns;
		return true;
	}
	const int id = what.to_int();
	const String field = name.get_slicec('/', 3);
	if (field == "node") {
		r_ret = get_node(type, id);
		return true;
	}
	if (field == "position") {
		r_ret = get_node_position(type, id);
		return true;
	}
	const Map<int, Node>::Element *E = graphs[type].nodes.find(id);
	const VisualShaderNodeGroupBase *group = E ? Object::cast_to<VisualShaderNodeGroupBase>(E->value().node.ptr()) : nullptr;
	const VisualShaderNodeExpression *expression = Object::cast_to<VisualShaderNodeExpression>(group);
	if (field == "size") {
		// A node without this data, or a missing one, reads as an empty Variant, yet the key still
		// counts as handled.
		r_ret = group ? Variant(group->get_size()) : Variant();
		return true;
	}
	if (field == "input_ports") {
		r_ret = group ? Variant(group->get_inputs()) : Variant();
		return true;
	}
	if (field == "output_ports") {
		r_ret = group ? Variant(group->get_outputs()) : Variant();
		return true;
	}
	if (field == "expression") {
		r_ret = expression ? Variant(expression->get_expression()) : Variant();
		return true;
	}
	return false;
}

// The order of the entries is the order in which a graph is restored, so each entry must come
// after those it relies on.
void VisualShader::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Spatial,CanvasItem,Particles"));

	Map<String, String> group_options; // ordered by group name
	Set<String> flag_names;
	ShaderTypes *types = ShaderTypes::get_singleton();
	// The render modes offered depend on the current shader mode. Without a ShaderTypes singleton
	// no flags or modes are listed, but the nodes still are.
	const Vector<StringName> names = types ? types->get_render_modes(RedoruRezize::ShaderMode(shader_mode)) : Vector<StringName>();
	for (int i = 0; i < names.size(); i++) {
		const String mode_name = names[i];
		bool grouped = false;
		// The table ends at an entry with a null string. The first matching prefix takes the mode,
		// so if one prefix began with another, their order in the table would decide the group.
		for (int j = 0; render_mode_enums[j].string; j++) {
			const String prefix = render_mode_enums[j].string;
			if (!mode_name.begins_with(prefix)) {
				continue;
			}
			// With the prefix "blend", the modes "blend_mix" and "blend_add" build the options
			// "mix,add". The stored value is the position in this text, so add is 1, and a changed
			// order of render modes would change what stored numbers mean.
			String &options = group_options[prefix];
			if (!options.empty()) {
				options += ",";
			}
			options += mode_name.replace_first(prefix + "_", "");
			grouped = true;
			break;
		}
		if (!grouped) {
			flag_names.insert(mode_name);
		}
	}
	for (const Map<String, String>::Element *E = group_options.front(); E; E = E->next()) {
		p_list->push_back(PropertyInfo(Variant::INT, "modes/" + E->key(), PROPERTY_HINT_ENUM, E->value()));
	}
	for (const Set<String>::Element *E = flag_names.front(); E; E = E->next()) {
		p_list->push_back(PropertyInfo(Variant::BOOL, "flags/" + E->get()));
	}

	// The usage of a node entry: stored, and copied (not shared) by duplicate.
	const uint32_t node_usage = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK | 2097152;
	for (int i = 0; i < TYPE_MAX; i++) {
		const String function = stored_function_names[i];
		for (const Map<int, Node>::Element *E = graphs[i].nodes.front(); E; E = E->next()) {
			const String prefix = "nodes/" + function + "/" + itos(E->key());
			// The output node gets no "node" entry, only its position.
			if (E->key() != NODE_ID_OUTPUT) {
				p_list->push_back(PropertyInfo(Variant::OBJECT, prefix + "/node", PROPERTY_HINT_RESOURCE_TYPE, "VisualShaderNode", node_usage));
			}
			p_list->push_back(PropertyInfo(Variant::VECTOR2, prefix + "/position", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
			if (Object::cast_to<VisualShaderNodeGroupBase>(E->value().node.ptr())) {
				p_list->push_back(PropertyInfo(Variant::VECTOR2, prefix + "/size", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
				p_list->push_back(PropertyInfo(Variant::STRING, prefix + "/input_ports", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
				p_list->push_back(PropertyInfo(Variant::STRING, prefix + "/output_ports", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
			}
			// A separate test, not an else: _set and _get reach an expression through the group
			// cast, so an expression node lists the group fields as well.
			if (Object::cast_to<VisualShaderNodeExpression>(E->value().node.ptr())) {
				p_list->push_back(PropertyInfo(Variant::STRING, prefix + "/expression", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
			}
		}
		// Has to stay after the loop over the nodes: listed earlier, the links would be set before
		// their end nodes had been added.
		p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "nodes/" + function + "/connections", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	}
}
