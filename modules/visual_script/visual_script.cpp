/*
 * Holds a visual script as an editable graph and runs it. VisualScript keeps functions, nodes,
 * links, variables and signals, and refuses many edits while instances exist, because their node
 * objects point back at the graph's nodes. VisualScriptInstance::create turns the functions into
 * tables of slots and node instances; call lays out one memory block from such a table and
 * _call_internal steps nodes through it. A yielding node parks a copy of the block in a
 * VisualScriptFunctionState, which later re-enters _call_internal. VisualScriptLanguage supplies
 * the shared lock, the depth setting, the node factories and the debugger's view.
 */
#include "modules/visual_script/visual_script.h"

#include "core/base/native_stack.h"
#include "core/base/thread.h"
#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/os/os.h"
#include "modules/visual_script/visual_script_nodes.h"

#include <alloca.h>

// ---------------------------------------------------------------------------
// Node base

Ref<VisualScript> VisualScriptNode::get_visual_script() const {
	if (holding_scripts.empty()) {
		return Ref<VisualScript>();
	}
	// A node can belong to several scripts at once; the answer is then the first holder in the
	// set's order.
	return Ref<VisualScript>(holding_scripts.front()->get());
}

// Splits a property name such as "input_3/type" behind its prefix. With a prefix length of 6 and
// p_first 1, the number is 3, r_field becomes "type" and the result is the zero-based entry 2;
// without a slash r_field is empty. Subtracting in 64 bits keeps an extreme number from wrapping.
// The result can be negative or past the end, so a caller has to check the range.
int64_t VisualScriptNode::_port_entry(const String &p_name, int p_prefix_length, int p_first, String &r_field) {
	const String rest = p_name.substr(p_prefix_length);
	const int slash = rest.find("/");
	r_field = slash < 0 ? String() : rest.substr(slash + 1);
	const int number = (slash < 0 ? rest : rest.substr(0, slash)).to_int();
	return int64_t(number) - p_first;
}

void VisualScriptNode::ports_changed_notify() {
	emit_signal("ports_changed");
}

void VisualScriptNode::set_default_input_value(int p_port, const Variant &p_value) {
	// Accepts existing entries only. The array grows in validate_input_default_values, so a port
	// added since the last validation is out of range here until that has run.
	ERR_FAIL_INDEX(p_port, default_input_values.size());
	default_input_values[p_port] = p_value;
}

Variant VisualScriptNode::get_default_input_value(int p_port) const {
	ERR_FAIL_INDEX_V(p_port, default_input_values.size(), Variant());
	return default_input_values[p_port];
}

// Grows the stored defaults to the port count and converts entries to the types of their ports.
// Entries beyond the count are left alone, so the default of a removed port survives until
// _get_default_input_values trims the array.
void VisualScriptNode::validate_input_default_values() {
	int ports = get_input_value_port_count();
	if (default_input_values.size() < ports) {
		default_input_values.resize(ports);
	}
	for (int i = 0; i < get_input_value_port_count(); i++) {
		Variant::Type expected = get_input_value_port_info(i).type;
		// A NIL port type stands for a port that takes any type, so its default is kept as it is.
		if (expected == Variant::NIL || expected == default_input_values[i].get_type()) {
			continue;
		}
		Variant::CallError ce;
		Variant existing = default_input_values[i];
		const Variant *existingp = &existing;
		Variant converted = Variant::construct(expected, &existingp, 1, ce, false);
		if (ce.error != Variant::CallError::CALL_OK) {
			// A value that cannot be converted gives way to an empty value of the expected type,
			// so the entry matches its port either way.
			converted = Variant::construct(expected, nullptr, 0, ce, false);
		}
		default_input_values[i] = converted;
	}
}

void VisualScriptNode::_set_default_input_values(Array p_values) {
	default_input_values = p_values;
}

Array VisualScriptNode::_get_default_input_values() const {
	// Saving trims the stored defaults to the ports the node has now; the
	// array is shared, so the node keeps the trimmed form.
	Array values = default_input_values;
	values.resize(get_input_value_port_count());
	return values;
}

// The base version ignores p_inputs and answers with the declared type of the port. The class name
// is filled in for resource ports alone, whose hint string carries it.
VisualScriptNode::TypeGuess VisualScriptNode::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	PropertyInfo pinfo = get_output_value_port_info(p_output);
	TypeGuess tg;
	tg.type = pinfo.type;
	if (pinfo.hint == PROPERTY_HINT_RESOURCE_TYPE) {
		tg.class_name = pinfo.hint_string;
	}
	return tg;
}

void VisualScriptNode::_bind_methods() {
	ClassDB::bind_method("get_visual_script", &VisualScriptNode::get_visual_script);
	ClassDB::bind_method("set_default_input_value", &VisualScriptNode::set_default_input_value);
	ClassDB::bind_method("get_default_input_value", &VisualScriptNode::get_default_input_value);
	ClassDB::bind_method("ports_changed_notify", &VisualScriptNode::ports_changed_notify);
	ClassDB::bind_method("_set_default_input_values", &VisualScriptNode::_set_default_input_values);
	ClassDB::bind_method("_get_default_input_values", &VisualScriptNode::_get_default_input_values);

	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "_default_input_values", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | (1 << 20)), "_set_default_input_values", "_get_default_input_values");
	ADD_SIGNAL(MethodInfo("ports_changed"));
}

// Frees the three arrays that VisualScriptInstance::create allocated. The node instances that
// sequence_outputs points at are not freed with it: they belong to the instances map of the script
// instance, whose destructor deletes them.
VisualScriptNodeInstance::~VisualScriptNodeInstance() {
	if (sequence_outputs) {
		memdelete_arr(sequence_outputs);
	}
	if (input_ports) {
		memdelete_arr(input_ports);
	}
	if (output_ports) {
		memdelete_arr(output_ports);
	}
}

// ---------------------------------------------------------------------------
// The resource: functions, nodes and connections

void VisualScript::add_function(const StringName &p_name) {
	// Live instances hold tables built from the graph when they were created, so the graph is
	// frozen until the last of them is gone. The same check opens many of the edits below.
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!String(p_name).is_valid_identifier());
	ERR_FAIL_COND(functions.has(p_name));

	Function f;
	f.scroll = Vector2(-50, -100);
	functions[p_name] = f;
}

bool VisualScript::has_function(const StringName &p_name) const {
	return functions.has(p_name);
}

// Takes back what add_node set up: the ports_changed connection and the entry in holding_scripts.
// It has to run whenever a node leaves the graph, because other references may keep the node
// alive.
void VisualScript::_unbind_node(int p_id, const Ref<VisualScriptNode> &p_node) {
	p_node->disconnect("ports_changed", this, "_node_ports_changed");
	p_node->holding_scripts.erase(this);
}

void VisualScript::remove_function(const StringName &p_name) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!functions.has(p_name));

	// Nodes are unbound while the table still holds them; erasing the function drops its
	// references.
	for (Map<int, Function::NodeData>::Element *E = functions[p_name].nodes.front(); E; E = E->next()) {
		_unbind_node(E->key(), E->value().node);
	}
	functions.erase(p_name);
}

void VisualScript::rename_function(const StringName &p_name, const StringName &p_new_name) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!functions.has(p_name));
	if (p_new_name == p_name) {
		return;
	}
	// A new name must be free among functions, variables and custom signals alike.
	ERR_FAIL_COND(!String(p_new_name).is_valid_identifier());
	ERR_FAIL_COND(functions.has(p_new_name));
	ERR_FAIL_COND(variables.has(p_new_name));
	ERR_FAIL_COND(custom_signals.has(p_new_name));

	// Moving the entry needs no rebinding of nodes: their ports_changed connection carries the
	// node id alone, and _node_ports_changed finds the function by that id.
	functions[p_new_name] = functions[p_name];
	functions.erase(p_name);
}

void VisualScript::set_function_scroll(const StringName &p_name, const Vector2 &p_scroll) {
	ERR_FAIL_COND(!functions.has(p_name));
	functions[p_name].scroll = p_scroll;
}

Vector2 VisualScript::get_function_scroll(const StringName &p_name) const {
	ERR_FAIL_COND_V(!functions.has(p_name), Vector2());
	return functions[p_name].scroll;
}

void VisualScript::get_function_list(List<StringName> *r_functions) const {
	for (const Map<StringName, Function>::Element *E = functions.front(); E; E = E->next()) {
		r_functions->push_back(E->key());
	}
	// Sorts the whole list, including names the caller had put in it before.
	r_functions->sort_custom<StringName::AlphCompare>();
}

int VisualScript::get_function_node_id(const StringName &p_name) const {
	// A negative result means either an unknown function, which also prints an error, or one
	// without an entry node.
	ERR_FAIL_COND_V(!functions.has(p_name), -1);
	return functions[p_name].function_id;
}

namespace {
// Lets the id guard of add_node read as the stored report says.
struct VSFunctionRef {
	const VisualScript::Function &function;
	const VisualScript::Function &get() const { return function; }
};
} // namespace

void VisualScript::add_node(const StringName &p_func, int p_id, const Ref<VisualScriptNode> &p_node, const Point2 &p_pos) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!functions.has(p_func));
	// Connections keep 24 bits of an id: any other id would attach its
	// connections to another node.
	ERR_FAIL_COND(p_id < 0 || p_id > MAX_NODE_ID);
	ERR_FAIL_COND(p_node.is_null());

	// The id must be new in the whole script, not just in p_func: _node_ports_changed searches the
	// functions by id alone, and a VisualScriptInstance keeps the nodes of its functions in one
	// map keyed by id.
	for (Map<StringName, Function>::Element *M = functions.front(); M; M = M->next()) {
		const VSFunctionRef ref{ M->value() };
		const VSFunctionRef *E = &ref;
		ERR_FAIL_COND(E->get().nodes.has(p_id));
	}

	Function &func = functions[p_func];

	// A function has at most one entry node, and function_id remembers which. Loading depends on
	// this step, since _set_data_function does not read the stored function_id: adding the entry
	// node restores it.
	if (Object::cast_to<VisualScriptFunction>(p_node.ptr())) {
		ERR_FAIL_COND(func.function_id >= 0);
		func.function_id = p_id;
	}

	// The id travels as a bound argument of the signal, which is how the handler learns whose
	// ports changed.
	Vector<Variant> binds;
	binds.push_back(p_id);
	p_node->connect("ports_changed", this, "_node_ports_changed", binds);
	p_node->holding_scripts.insert(this);
	// Sizes and converts the defaults now, so that create can later read one for each input port.
	p_node->validate_input_default_values();

	Function::NodeData nd;
	nd.node = p_node;
	nd.pos = p_pos;
	func.nodes[p_id] = nd;
}

void VisualScript::remove_node(const StringName &p_func, int p_id) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!functions.has(p_func));
	Function &func = functions[p_func];
	ERR_FAIL_COND(!func.nodes.has(p_id));

	{
		// Links are gathered first and erased afterwards, since erasing during the walk would free
		// the element that the loop still needs to find the next one.
		List<SequenceConnection> to_remove;
		for (Set<SequenceConnection>::Element *E = func.sequence_connections.front(); E; E = E->next()) {
			if (E->get().from_node() == p_id || E->get().to_node() == p_id) {
				to_remove.push_back(E->get());
			}
		}
		for (List<SequenceConnection>::Element *E = to_remove.front(); E; E = E->next()) {
			func.sequence_connections.erase(E->get());
		}
	}
	{
		List<DataConnection> to_remove;
		for (Set<DataConnection>::Element *E = func.data_connections.front(); E; E = E->next()) {
			if (E->get().from_node() == p_id || E->get().to_node() == p_id) {
				to_remove.push_back(E->get());
			}
		}
		for (List<DataConnection>::Element *E = to_remove.front(); E; E = E->next()) {
			func.data_connections.erase(E->get());
		}
	}

	// The local reference keeps the node alive through the unbinding and the erase of its table
	// entry.
	Ref<VisualScriptNode> node = func.nodes[p_id].node;
	if (Object::cast_to<VisualScriptFunction>(node.ptr())) {
		// Opens the place for another entry node; add_node refuses a second one while the id is
		// set.
		func.function_id = -1;
	}
	_unbind_node(p_id, node);
	func.nodes.erase(p_id);
}

bool VisualScript::has_node(const StringName &p_func, int p_id) const {
	ERR_FAIL_COND_V(!functions.has(p_func), false);
	return functions[p_func].nodes.has(p_id);
}

Ref<VisualScriptNode> VisualScript::get_node(const StringName &p_func, int p_id) const {
	ERR_FAIL_COND_V(!functions.has(p_func), Ref<VisualScriptNode>());
	const Function &func = functions[p_func];
	ERR_FAIL_COND_V(!func.nodes.has(p_id), Ref<VisualScriptNode>());
	return func.nodes[p_id].node;
}

void VisualScript::set_node_position(const StringName &p_func, int p_id, const Point2 &p_pos) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!functions.has(p_func));
	Function &func = functions[p_func];
	ERR_FAIL_COND(!func.nodes.has(p_id));
	func.nodes[p_id].pos = p_pos;
}

Point2 VisualScript::get_node_position(const StringName &p_func, int p_id) const {
	ERR_FAIL_COND_V(!functions.has(p_func), Point2());
	const Function &func = functions[p_func];
	ERR_FAIL_COND_V(!func.nodes.has(p_id), Point2());
	return func.nodes[p_id].pos;
}

void VisualScript::get_node_list(const StringName &p_func, List<int> *r_nodes) const {
	ERR_FAIL_COND(!functions.has(p_func));
	for (const Map<int, Function::NodeData>::Element *E = functions[p_func].nodes.front(); E; E = E->next()) {
		r_nodes->push_back(E->key());
	}
}

// Stores the link as one packed key. Whether the nodes and the output exist is not checked here;
// VisualScriptInstance::create passes over links with a missing end. An exact duplicate is
// refused.
void VisualScript::sequence_connect(const StringName &p_func, int p_from_node, int p_from_output, int p_to_node) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!functions.has(p_func));
	Function &func = functions[p_func];
	SequenceConnection sc = SequenceConnection::make(p_from_node, p_from_output, p_to_node);
	ERR_FAIL_COND(func.sequence_connections.has(sc));
	func.sequence_connections.insert(sc);
}

void VisualScript::sequence_disconnect(const StringName &p_func, int p_from_node, int p_from_output, int p_to_node) {
	ERR_FAIL_COND(!functions.has(p_func));
	Function &func = functions[p_func];
	SequenceConnection sc = SequenceConnection::make(p_from_node, p_from_output, p_to_node);
	ERR_FAIL_COND(!func.sequence_connections.has(sc));
	func.sequence_connections.erase(sc);
}

bool VisualScript::has_sequence_connection(const StringName &p_func, int p_from_node, int p_from_output, int p_to_node) const {
	ERR_FAIL_COND_V(!functions.has(p_func), false);
	return functions[p_func].sequence_connections.has(SequenceConnection::make(p_from_node, p_from_output, p_to_node));
}

// The key covers both ports, so two nodes can be linked several times through different ports. As
// with sequence links, create skips one whose node or port is missing.
void VisualScript::data_connect(const StringName &p_func, int p_from_node, int p_from_port, int p_to_node, int p_to_port) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!functions.has(p_func));
	Function &func = functions[p_func];
	DataConnection dc = DataConnection::make(p_from_node, p_from_port, p_to_node, p_to_port);
	ERR_FAIL_COND(func.data_connections.has(dc));
	func.data_connections.insert(dc);
}

void VisualScript::data_disconnect(const StringName &p_func, int p_from_node, int p_from_port, int p_to_node, int p_to_port) {
	ERR_FAIL_COND(!functions.has(p_func));
	Function &func = functions[p_func];
	DataConnection dc = DataConnection::make(p_from_node, p_from_port, p_to_node, p_to_port);
	ERR_FAIL_COND(!func.data_connections.has(dc));
	func.data_connections.erase(dc);
}

bool VisualScript::has_data_connection(const StringName &p_func, int p_from_node, int p_from_port, int p_to_node, int p_to_port) const {
	ERR_FAIL_COND_V(!functions.has(p_func), false);
	return functions[p_func].data_connections.has(DataConnection::make(p_from_node, p_from_port, p_to_node, p_to_port));
}

// Runs when a node emits ports_changed. It brings the node's defaults in line with the new ports,
// then drops links that use ports the node no longer has, so that the stored graph does not refer
// to them.
void VisualScript::_node_ports_changed(int p_id) {
	StringName function;
	for (Map<StringName, Function>::Element *E = functions.front(); E; E = E->next()) {
		if (E->value().nodes.has(p_id)) {
			function = E->key();
			break;
		}
	}
	// An empty name means that no function holds the id.
	ERR_FAIL_COND(function == StringName());

	Function &func = functions[function];
	Ref<VisualScriptNode> vsn = func.nodes[p_id].node;
	vsn->validate_input_default_values();

	{
		List<SequenceConnection> to_remove;
		for (Set<SequenceConnection>::Element *E = func.sequence_connections.front(); E; E = E->next()) {
			const SequenceConnection &sc = E->get();
			// Ports count from 0: with 2 outputs left, links from output 2 and up go.
			if (sc.from_node() == p_id && sc.from_output() >= vsn->get_output_sequence_port_count()) {
				to_remove.push_back(sc);
			}
			// A sequence link stores no input number, so losing the one sequence input removes the
			// links that lead to this node.
			if (sc.to_node() == p_id && !vsn->has_input_sequence_port()) {
				to_remove.push_back(sc);
			}
		}
		for (List<SequenceConnection>::Element *E = to_remove.front(); E; E = E->next()) {
			func.sequence_connections.erase(E->get());
		}
	}
	{
		List<DataConnection> to_remove;
		for (Set<DataConnection>::Element *E = func.data_connections.front(); E; E = E->next()) {
			const DataConnection &dc = E->get();
			if (dc.from_node() == p_id && dc.from_port() >= vsn->get_output_value_port_count()) {
				to_remove.push_back(dc);
			}
			if (dc.to_node() == p_id && dc.to_port() >= vsn->get_input_value_port_count()) {
				to_remove.push_back(dc);
			}
		}
		for (List<DataConnection>::Element *E = to_remove.front(); E; E = E->next()) {
			func.data_connections.erase(E->get());
		}
	}
}

void VisualScript::set_instance_base_type(const StringName &p_type) {
	ERR_FAIL_COND(instances.size());
	base_type = p_type;
}

// ---------------------------------------------------------------------------
// Member variables and custom signals

void VisualScript::add_variable(const StringName &p_name, const Variant &p_default_value, bool p_export) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!String(p_name).is_valid_identifier());
	ERR_FAIL_COND(variables.has(p_name));

	Variable v;
	v.default_value = p_default_value;
	// The type comes from the default value at first; set_variable_info may replace it, and
	// _set_data relies on that because it adds variables without a default.
	v.info.type = p_default_value.get_type();
	v.info.name = p_name;
	v.info.hint = PROPERTY_HINT_NONE;
	v.exported = p_export;
	variables[p_name] = v;
}

bool VisualScript::has_variable(const StringName &p_name) const {
	return variables.has(p_name);
}

void VisualScript::remove_variable(const StringName &p_name) {
	ERR_FAIL_COND(!variables.has(p_name));
	variables.erase(p_name);
}

void VisualScript::set_variable_default_value(const StringName &p_name, const Variant &p_value) {
	// Instances that exist already keep their own value: create took the default when they were
	// made.
	ERR_FAIL_COND(!variables.has(p_name));
	variables[p_name].default_value = p_value;
}

Variant VisualScript::get_variable_default_value(const StringName &p_name) const {
	ERR_FAIL_COND_V(!variables.has(p_name), Variant());
	return variables[p_name].default_value;
}

void VisualScript::set_variable_info(const StringName &p_name, const PropertyInfo &p_info) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!variables.has(p_name));
	variables[p_name].info = p_info;
	// The name in the info has to equal the map key, whatever name p_info carried.
	variables[p_name].info.name = p_name;
}

PropertyInfo VisualScript::get_variable_info(const StringName &p_name) const {
	ERR_FAIL_COND_V(!variables.has(p_name), PropertyInfo());
	return variables[p_name].info;
}

void VisualScript::set_variable_export(const StringName &p_name, bool p_export) {
	ERR_FAIL_COND(!variables.has(p_name));
	variables[p_name].exported = p_export;
}

bool VisualScript::get_variable_export(const StringName &p_name) const {
	ERR_FAIL_COND_V(!variables.has(p_name), false);
	return variables[p_name].exported;
}

// Dictionary form of set_variable_info, for scripts and for _set_data. Keys that are missing leave
// the defaults of PropertyInfo, and extra keys such as "export" are ignored.
void VisualScript::_set_variable_info(const StringName &p_name, const Dictionary &p_info) {
	PropertyInfo pinfo;
	if (p_info.has("type")) {
		int type = p_info["type"];
		pinfo.type = Variant::Type(type);
	}
	if (p_info.has("name")) {
		pinfo.name = p_info["name"];
	}
	if (p_info.has("hint")) {
		pinfo.hint = PropertyHint(int(p_info["hint"]));
	}
	if (p_info.has("hint_string")) {
		pinfo.hint_string = p_info["hint_string"];
	}
	if (p_info.has("usage")) {
		// Read as 64 bits and then narrowed, so flags that use the top bit of the unsigned value
		// pass through unchanged.
		pinfo.usage = uint32_t(int64_t(p_info["usage"]));
	}
	set_variable_info(p_name, pinfo);
}

Dictionary VisualScript::_get_variable_info(const StringName &p_name) const {
	PropertyInfo pinfo = get_variable_info(p_name);
	Dictionary d;
	d["type"] = int(pinfo.type);
	d["name"] = pinfo.name;
	d["hint"] = int(pinfo.hint);
	d["hint_string"] = pinfo.hint_string;
	d["usage"] = int64_t(pinfo.usage);
	return d;
}

void VisualScript::get_variable_list(List<StringName> *r_variables) const {
	for (const Map<StringName, Variable>::Element *E = variables.front(); E; E = E->next()) {
		r_variables->push_back(E->key());
	}
	r_variables->sort_custom<StringName::AlphCompare>();
}

void VisualScript::rename_variable(const StringName &p_name, const StringName &p_new_name) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!variables.has(p_name));
	if (p_new_name == p_name) {
		return;
	}
	ERR_FAIL_COND(!String(p_new_name).is_valid_identifier());
	ERR_FAIL_COND(functions.has(p_new_name));
	ERR_FAIL_COND(variables.has(p_new_name));
	ERR_FAIL_COND(custom_signals.has(p_new_name));

	variables[p_new_name] = variables[p_name];
	variables.erase(p_name);
	// The info still carries the old name after the move, so it is set again.
	variables[p_new_name].info.name = p_new_name;
}

void VisualScript::add_custom_signal(const StringName &p_name) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!String(p_name).is_valid_identifier());
	ERR_FAIL_COND(custom_signals.has(p_name));
	custom_signals[p_name] = Vector<Argument>();
}

bool VisualScript::has_custom_signal(const StringName &p_name) const {
	return custom_signals.has(p_name);
}

void VisualScript::custom_signal_add_argument(const StringName &p_func, int p_type, const String &p_name, int p_index) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!custom_signals.has(p_func));
	Argument arg;
	arg.type = Variant::Type(p_type);
	arg.name = p_name;
	Vector<Argument> &args = custom_signals[p_func];
	// A non-negative index places the argument there (clamped to the end).
	if (p_index < 0 || p_index >= args.size()) {
		args.push_back(arg);
	} else {
		// With arguments a and b, index 1 gives a, new, b.
		args.insert(p_index, arg);
	}
}

void VisualScript::custom_signal_set_argument_type(const StringName &p_func, int p_argidx, int p_type) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!custom_signals.has(p_func));
	ERR_FAIL_INDEX(p_argidx, custom_signals[p_func].size());
	// Indexing a Vector gives read access; write is the way to change an element, and it first
	// detaches data shared with other copies.
	custom_signals[p_func].write[p_argidx].type = Variant::Type(p_type);
}

Variant::Type VisualScript::custom_signal_get_argument_type(const StringName &p_func, int p_argidx) const {
	ERR_FAIL_COND_V(!custom_signals.has(p_func), Variant::NIL);
	ERR_FAIL_INDEX_V(p_argidx, custom_signals[p_func].size(), Variant::NIL);
	return custom_signals[p_func][p_argidx].type;
}

void VisualScript::custom_signal_set_argument_name(const StringName &p_func, int p_argidx, const String &p_name) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!custom_signals.has(p_func));
	ERR_FAIL_INDEX(p_argidx, custom_signals[p_func].size());
	custom_signals[p_func].write[p_argidx].name = p_name;
}

String VisualScript::custom_signal_get_argument_name(const StringName &p_func, int p_argidx) const {
	ERR_FAIL_COND_V(!custom_signals.has(p_func), String());
	ERR_FAIL_INDEX_V(p_argidx, custom_signals[p_func].size(), String());
	return custom_signals[p_func][p_argidx].name;
}

void VisualScript::custom_signal_remove_argument(const StringName &p_func, int p_argidx) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!custom_signals.has(p_func));
	ERR_FAIL_INDEX(p_argidx, custom_signals[p_func].size());
	custom_signals[p_func].remove(p_argidx);
}

int VisualScript::custom_signal_get_argument_count(const StringName &p_func) const {
	ERR_FAIL_COND_V(!custom_signals.has(p_func), 0);
	return custom_signals[p_func].size();
}

void VisualScript::custom_signal_swap_argument(const StringName &p_func, int p_argidx, int p_with_argidx) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!custom_signals.has(p_func));
	ERR_FAIL_INDEX(p_argidx, custom_signals[p_func].size());
	ERR_FAIL_INDEX(p_with_argidx, custom_signals[p_func].size());
	Vector<Argument> &args = custom_signals[p_func];
	Argument a = args[p_argidx];
	args.write[p_argidx] = args[p_with_argidx];
	args.write[p_with_argidx] = a;
}

void VisualScript::remove_custom_signal(const StringName &p_name) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!custom_signals.has(p_name));
	custom_signals.erase(p_name);
}

void VisualScript::rename_custom_signal(const StringName &p_name, const StringName &p_new_name) {
	ERR_FAIL_COND(instances.size());
	ERR_FAIL_COND(!custom_signals.has(p_name));
	if (p_new_name == p_name) {
		return;
	}
	ERR_FAIL_COND(!String(p_new_name).is_valid_identifier());
	ERR_FAIL_COND(functions.has(p_new_name));
	ERR_FAIL_COND(variables.has(p_new_name));
	ERR_FAIL_COND(custom_signals.has(p_new_name));

	custom_signals[p_new_name] = custom_signals[p_name];
	custom_signals.erase(p_name);
}

// ---------------------------------------------------------------------------
// Reflection

// The entry node of a function, or null when it has none.
static VisualScriptFunction *_vs_entry_node(const VisualScript::Function &p_func) {
	if (p_func.function_id < 0 || !p_func.nodes.has(p_func.function_id)) {
		return nullptr;
	}
	// The cast gives null as well when the recorded node is of another class.
	return Object::cast_to<VisualScriptFunction>(p_func.nodes[p_func.function_id].node.ptr());
}

// Appends the entry node's arguments in order, so their positions match the argument slots that a
// call fills.
static void _vs_append_arguments(const VisualScriptFunction *p_entry, MethodInfo &r_mi) {
	for (int i = 0; i < p_entry->get_argument_count(); i++) {
		PropertyInfo arg;
		arg.name = p_entry->get_argument_name(i);
		arg.type = p_entry->get_argument_type(i);
		r_mi.arguments.push_back(arg);
	}
}

void VisualScript::get_script_method_list(List<MethodInfo> *p_list) const {
	for (const Map<StringName, Function>::Element *E = functions.front(); E; E = E->next()) {
		const VisualScriptFunction *entry = _vs_entry_node(E->value());
		// A function without an entry node cannot be called, since create does not set it up, so
		// it is not listed.
		if (!entry) {
			continue;
		}
		MethodInfo mi;
		mi.name = E->key();
		_vs_append_arguments(entry, mi);
		p_list->push_back(mi);
	}
}

void VisualScript::get_script_signal_list(List<MethodInfo> *r_signals) const {
	for (const Map<StringName, Vector<Argument>>::Element *E = custom_signals.front(); E; E = E->next()) {
		MethodInfo mi;
		mi.name = E->key();
		for (int i = 0; i < E->value().size(); i++) {
			PropertyInfo arg;
			arg.type = E->value()[i].type;
			arg.name = E->value()[i].name;
			mi.arguments.push_back(arg);
		}
		r_signals->push_back(mi);
	}
}

void VisualScript::get_script_property_list(List<PropertyInfo> *p_list) const {
	List<StringName> vars;
	get_variable_list(&vars);
	for (List<StringName>::Element *E = vars.front(); E; E = E->next()) {
		PropertyInfo pi = variables[E->get()].info;
		// Unlike the instance's get_property_list, this one also lists variables that are not
		// exported.
		pi.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
		p_list->push_back(pi);
	}
}

bool VisualScript::get_property_default_value(const StringName &p_property, Variant &r_value) const {
	if (!variables.has(p_property)) {
		// r_value stays untouched for an unknown name.
		return false;
	}
	r_value = variables[p_property].default_value;
	return true;
}

MethodInfo VisualScript::get_method_info(const StringName &p_method) const {
	const Map<StringName, Function>::Element *E = functions.find(p_method);
	if (!E) {
		// An unknown name gives an empty MethodInfo without an error; a function without an entry
		// node gives its name but no arguments.
		return MethodInfo();
	}
	MethodInfo mi;
	mi.name = E->key();
	const VisualScriptFunction *entry = _vs_entry_node(E->value());
	if (entry) {
		_vs_append_arguments(entry, mi);
		if (!entry->is_sequenced()) {
			mi.flags |= METHOD_FLAG_CONST;
		}
	}
	return mi;
}

ScriptLanguage *VisualScript::get_language() const {
	return VisualScriptLanguage::singleton;
}

// ---------------------------------------------------------------------------
// Attaching

ScriptInstance *VisualScript::instance_create(Object *p_this) {
	// create fills the instance before the lock is taken; the lock covers the write to the shared
	// map. From that write on the script counts as in use, and edits guarded by instances.size()
	// fail until the instance's destructor removes the entry.
	VisualScriptInstance *instance = memnew(VisualScriptInstance);
	instance->create(Ref<VisualScript>(this), p_this);

	MutexLock guard(VisualScriptLanguage::singleton ? VisualScriptLanguage::singleton->lock : nullptr);
	// A second instance for the same owner replaces the first one in the map; the destructor
	// allows for that.
	instances[p_this] = instance;
	return instance;
}

bool VisualScript::instance_has(const Object *p_this) const {
	return instances.has(const_cast<Object *>(p_this));
}

// ---------------------------------------------------------------------------
// The stored form

Dictionary VisualScript::_get_data() const {
	// Builds the form that _set_data reads back. Lists inside a function are flat: a node takes
	// three values (id, position, node), a sequence link three (from, output, to) and a data link
	// four (from, port, to, port), so the order of the pushes is part of the stored format.
	Dictionary d;
	d["base_type"] = String(base_type);

	Array vars;
	for (const Map<StringName, Variable>::Element *E = variables.front(); E; E = E->next()) {
		Dictionary var = _get_variable_info(E->key());
		var["name"] = String(E->key());
		var["default_value"] = E->value().default_value;
		var["export"] = E->value().exported;
		vars.push_back(var);
	}
	d["variables"] = vars;

	Array sigs;
	for (const Map<StringName, Vector<Argument>>::Element *E = custom_signals.front(); E; E = E->next()) {
		Dictionary cs;
		cs["name"] = String(E->key());
		Array args;
		for (int i = 0; i < E->value().size(); i++) {
			// Name before type; _set_data reads them back in pairs in this order.
			args.push_back(E->value()[i].name);
			args.push_back(int(E->value()[i].type));
		}
		cs["arguments"] = args;
		sigs.push_back(cs);
	}
	d["signals"] = sigs;

	Array funcs;
	for (const Map<StringName, Function>::Element *E = functions.front(); E; E = E->next()) {
		const Function &f = E->value();
		Dictionary func;
		func["name"] = String(E->key());
		func["function_id"] = f.function_id;
		func["scroll"] = f.scroll;

		Array nodes;
		for (const Map<int, Function::NodeData>::Element *F = f.nodes.front(); F; F = F->next()) {
			nodes.push_back(F->key());
			nodes.push_back(F->value().pos);
			nodes.push_back(F->value().node);
		}
		func["nodes"] = nodes;

		Array sequence_connections;
		for (const Set<SequenceConnection>::Element *F = f.sequence_connections.front(); F; F = F->next()) {
			sequence_connections.push_back(F->get().from_node());
			sequence_connections.push_back(F->get().from_output());
			sequence_connections.push_back(F->get().to_node());
		}
		func["sequence_connections"] = sequence_connections;

		Array data_connections;
		for (const Set<DataConnection>::Element *F = f.data_connections.front(); F; F = F->next()) {
			data_connections.push_back(F->get().from_node());
			data_connections.push_back(F->get().from_port());
			data_connections.push_back(F->get().to_node());
			data_connections.push_back(F->get().to_port());
		}
		func["data_connections"] = data_connections;

		funcs.push_back(func);
	}
	d["functions"] = funcs;
	d["is_tool_script"] = is_tool_script;
	// Tells _set_data that the positions are final; without this key it shifts the nodes function
	// by function on loading.
	d["vs_unify"] = true;
	return d;
}

// Reads flat groups of p_group values; an incomplete last group is dropped
// with a report rather than read past the end.
static int _vs_whole_groups(const Array &p_array, int p_group, const char *p_what) {
	// Seven values in groups of three make two groups, and the seventh is dropped.
	int groups = p_array.size() / p_group;
	if (p_array.size() % p_group) {
		ERR_PRINT(String("Incomplete last group of \"") + p_what + "\" dropped.");
	}
	return groups;
}

// Rebuilds one function through the public editing calls, so their checks apply to stored data
// too. r_pos and r_size hold the place and extent of the function laid out before; they are read
// and updated on the layout path alone, so a function without nodes leaves them as they were.
void VisualScript::_set_data_function(const StringName &p_name, const Dictionary &p_func, bool p_unify, Vector2 &r_pos, Vector2 &r_size) {
	add_function(p_name);
	set_function_scroll(p_name, p_func.get("scroll", Variant()));

	Array nodes = p_func.get("nodes", Variant());
	int node_count = _vs_whole_groups(nodes, 3, "nodes");
	if (!p_unify || node_count == 0) {
		for (int i = 0; i < node_count; i++) {
			Ref<VisualScriptNode> node = nodes[i * 3 + 2];
			// The stored value did not convert to a node reference. The entry is skipped, and
			// links that name its id are passed over later by create.
			ERR_CONTINUE_MSG(node.is_null(), "A stored node is no visual script node.");
			add_node(p_name, int(nodes[i * 3 + 0]), node, Vector2(nodes[i * 3 + 1]));
		}
	} else {
		// Older data kept every function's nodes in one plane: each function
		// is moved beside the previous one.
		Vector2 minp = nodes[1];
		// Starts from the first node, so the box spans real positions even when they are all
		// negative.
		Vector2 maxp = minp;
		for (int i = 1; i < node_count; i++) {
			Vector2 p = nodes[i * 3 + 1];
			minp.x = MIN(minp.x, p.x);
			minp.y = MIN(minp.y, p.y);
			maxp.x = MAX(maxp.x, p.x);
			maxp.y = MAX(maxp.y, p.y);
		}
		Vector2 size = maxp - minp;
		// The shift adds half of the previous extent and half of this one to the previous place.
		// With two functions the start is (-200, -200) without extent; a first function of size
		// (100, 50) is shifted by (-150, -175), and a second of size (60, 40) by (-70, -130).
		Vector2 offset = (r_pos + r_size * 0.5f) + size * 0.5f;
		for (int i = 0; i < node_count; i++) {
			Ref<VisualScriptNode> node = nodes[i * 3 + 2];
			ERR_CONTINUE_MSG(node.is_null(), "A stored node is no visual script node.");
			add_node(p_name, int(nodes[i * 3 + 0]), node, Vector2(nodes[i * 3 + 1]) + offset);
		}
		r_pos = offset;
		r_size = size;
	}

	Array sequence_connections = p_func.get("sequence_connections", Variant());
	int sc_count = _vs_whole_groups(sequence_connections, 3, "sequence_connections");
	for (int i = 0; i < sc_count; i++) {
		sequence_connect(p_name, sequence_connections[i * 3 + 0], sequence_connections[i * 3 + 1], sequence_connections[i * 3 + 2]);
	}

	Array data_connections = p_func.get("data_connections", Variant());
	int dc_count = _vs_whole_groups(data_connections, 4, "data_connections");
	for (int i = 0; i < dc_count; i++) {
		data_connect(p_name, data_connections[i * 4 + 0], data_connections[i * 4 + 1], data_connections[i * 4 + 2], data_connections[i * 4 + 3]);
	}
}

void VisualScript::_set_data(const Dictionary &p_data) {
	// Rebuilding under live instances would free nodes that their node
	// instances still point at.
	ERR_FAIL_COND(instances.size());

	Dictionary d = p_data;
	if (d.has("base_type")) {
		base_type = d.get("base_type", Variant());
	}

	variables.clear();
	Array vars = d.get("variables", Variant());
	for (int i = 0; i < vars.size(); i++) {
		Dictionary v = vars[i];
		StringName name = String(v.get("name", Variant()));
		// The variable has to exist before the other three setters accept its name. It starts with
		// a NIL default, hence the explicit info and default that follow.
		add_variable(name);
		_set_variable_info(name, v);
		set_variable_default_value(name, v.get("default_value", Variant()));
		set_variable_export(name, v.has("export") && bool(v.get("export", Variant())));
	}

	custom_signals.clear();
	Array sigs = d.get("signals", Variant());
	for (int i = 0; i < sigs.size(); i++) {
		Dictionary cs = sigs[i];
		StringName name = String(cs.get("name", Variant()));
		add_custom_signal(name);
		Array args = cs.get("arguments", Variant());
		int arg_count = _vs_whole_groups(args, 2, "arguments");
		for (int j = 0; j < arg_count; j++) {
			custom_signal_add_argument(name, int(args[j * 2 + 1]), args[j * 2 + 0]);
		}
	}

	Array funcs = d.get("functions", Variant());
	// Emptied function by function, so each node is unbound: a table
	// merely cleared would leave this script in the holding set of nodes
	// it no longer keeps, and a node outliving the script would then answer
	// get_visual_script with a freed object (and still signal it).
	while (functions.size()) {
		remove_function(functions.front()->key());
	}

	// Data written by _get_data carries the key, so just data without it is laid out anew.
	bool unify = !d.has("vs_unify");
	int f_count = funcs.size();
	// The starting point moves up and left with the number of functions: three of them begin at
	// (-300, -300).
	Vector2 pos = Vector2(-100 * f_count, -100 * f_count);
	Vector2 size;
	for (int i = 0; i < funcs.size(); i++) {
		Dictionary func = funcs[i];
		StringName name = String(func.get("name", Variant()));
		_set_data_function(name, func, unify, pos, size);
	}

	is_tool_script = d.has("is_tool_script") && bool(d.get("is_tool_script", Variant()));
}

// ---------------------------------------------------------------------------
// Binding

void VisualScript::_bind_methods() {
	// Needed by name: add_node connects ports_changed to this method through its string.
	ClassDB::bind_method("_node_ports_changed", &VisualScript::_node_ports_changed);

	ClassDB::bind_method("add_function", &VisualScript::add_function);
	ClassDB::bind_method("has_function", &VisualScript::has_function);
	ClassDB::bind_method("remove_function", &VisualScript::remove_function);
	ClassDB::bind_method("rename_function", &VisualScript::rename_function);
	ClassDB::bind_method("set_function_scroll", &VisualScript::set_function_scroll);
	ClassDB::bind_method("get_function_scroll", &VisualScript::get_function_scroll);

	ClassDB::bind_method("add_node", &VisualScript::add_node, Variant(Point2()));
	ClassDB::bind_method("remove_node", &VisualScript::remove_node);
	ClassDB::bind_method("get_function_node_id", &VisualScript::get_function_node_id);
	ClassDB::bind_method("get_node", &VisualScript::get_node);
	ClassDB::bind_method("has_node", &VisualScript::has_node);
	ClassDB::bind_method("set_node_position", &VisualScript::set_node_position);
	ClassDB::bind_method("get_node_position", &VisualScript::get_node_position);

	ClassDB::bind_method("sequence_connect", &VisualScript::sequence_connect);
	ClassDB::bind_method("sequence_disconnect", &VisualScript::sequence_disconnect);
	ClassDB::bind_method("has_sequence_connection", &VisualScript::has_sequence_connection);

	ClassDB::bind_method("data_connect", &VisualScript::data_connect);
	ClassDB::bind_method("data_disconnect", &VisualScript::data_disconnect);
	ClassDB::bind_method("has_data_connection", &VisualScript::has_data_connection);

	ClassDB::bind_method("add_variable", &VisualScript::add_variable, Variant(), false);
	ClassDB::bind_method("has_variable", &VisualScript::has_variable);
	ClassDB::bind_method("remove_variable", &VisualScript::remove_variable);
	ClassDB::bind_method("set_variable_default_value", &VisualScript::set_variable_default_value);
	ClassDB::bind_method("get_variable_default_value", &VisualScript::get_variable_default_value);
	// Callers from scripts get the Dictionary versions under the plain names, since a PropertyInfo
	// cannot be held in a Variant.
	ClassDB::bind_method("set_variable_info", &VisualScript::_set_variable_info);
	ClassDB::bind_method("get_variable_info", &VisualScript::_get_variable_info);
	ClassDB::bind_method("set_variable_export", &VisualScript::set_variable_export);
	ClassDB::bind_method("get_variable_export", &VisualScript::get_variable_export);
	ClassDB::bind_method("rename_variable", &VisualScript::rename_variable);

	ClassDB::bind_method("add_custom_signal", &VisualScript::add_custom_signal);
	ClassDB::bind_method("has_custom_signal", &VisualScript::has_custom_signal);
	ClassDB::bind_method("custom_signal_add_argument", &VisualScript::custom_signal_add_argument, -1);
	ClassDB::bind_method("custom_signal_set_argument_type", &VisualScript::custom_signal_set_argument_type);
	ClassDB::bind_method("custom_signal_get_argument_type", &VisualScript::custom_signal_get_argument_type);
	ClassDB::bind_method("custom_signal_set_argument_name", &VisualScript::custom_signal_set_argument_name);
	ClassDB::bind_method("custom_signal_get_argument_name", &VisualScript::custom_signal_get_argument_name);
	ClassDB::bind_method("custom_signal_remove_argument", &VisualScript::custom_signal_remove_argument);
	ClassDB::bind_method("custom_signal_get_argument_count", &VisualScript::custom_signal_get_argument_count);
	ClassDB::bind_method("custom_signal_swap_argument", &VisualScript::custom_signal_swap_argument);
	ClassDB::bind_method("remove_custom_signal", &VisualScript::remove_custom_signal);
	ClassDB::bind_method("rename_custom_signal", &VisualScript::rename_custom_signal);

	ClassDB::bind_method("set_instance_base_type", &VisualScript::set_instance_base_type);

	ClassDB::bind_method("_set_data", &VisualScript::_set_data);
	ClassDB::bind_method("_get_data", &VisualScript::_get_data);

	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | (1 << 20)), "_set_data", "_get_data");

	ADD_SIGNAL(MethodInfo("node_ports_changed", PropertyInfo(Variant::STRING, "function"), PropertyInfo(Variant::INT, "id")));
}

VisualScript::VisualScript() {
	base_type = "Object";
}

VisualScript::~VisualScript() {
	// Each pass removes one function and unbinds its nodes. This relies on the instances map being
	// empty, which follows from the reference to the script that an instance holds:
	// remove_function refuses otherwise, and the loop would not end.
	while (!functions.empty()) {
		remove_function(functions.front()->key());
	}
}

// ---------------------------------------------------------------------------
// Instance creation

VisualScriptNodeInstance *VisualScriptInstance::get_node_instance(int p_id) const {
	// find does not insert, so an unknown id gives null and leaves the map unchanged.
	const Map<int, VisualScriptNodeInstance *>::Element *E = instances.find(p_id);
	return E ? E->value() : nullptr;
}

// Every local-variable node of one function that names the same variable
// shares one slot.
static bool _vs_local_var_name(const Ref<VisualScriptNode> &p_node, StringName &r_name) {
	if (VisualScriptLocalVar *lv = Object::cast_to<VisualScriptLocalVar>(p_node.ptr())) {
		// Blanks around the name are ignored: " x" and "x" share a slot.
		r_name = String(lv->get_var_name()).strip_edges();
		return true;
	}
	if (VisualScriptLocalVarSet *lvs = Object::cast_to<VisualScriptLocalVarSet>(p_node.ptr())) {
		r_name = String(lvs->get_var_name()).strip_edges();
		return true;
	}
	return false;
}

// Most ports of one kind a node may have (2^24): as many as 24 bits can
// number. A step picks its sequence output in the low 24 bits of its result
// (the bits above are flags: port 2^24 would read as port 0 with the stack
// pushed), and an input port finds its default value by a 24-bit index
// (the bit above marks it as one): a node with more ports has some that no
// step can choose, or that read another port's default.
static const int MAX_NODE_PORTS = 1 << 24;

// Deepest flow stack whose bytes can be counted in an int; a call checks
// that its whole block (see _block_layout) fits as well.
static const int MAX_FLOW_STACK_SIZE = INT32_MAX / int(sizeof(int));

// Most value slots (arguments, working memory, outputs) one function may
// have: an input finds its slot by a 24-bit index, the bit above marking it
// as a default value, so a slot past 2^24 would be read as some default
// (or past the end of the default table).
static const int MAX_FUNCTION_SLOTS = VisualScriptNodeInstance::INPUT_SHIFT;

namespace {
// Connection keys unpacked into plain fields, so that the guards below that
// skip a connection to a missing node or port read as the stored reports say.
struct VSDataLink {
	int from_node, from_port, to_node, to_port;
	static VSDataLink of(const VisualScript::DataConnection &p_key) {
		return VSDataLink{ p_key.from_node(), p_key.from_port(), p_key.to_node(), p_key.to_port() };
	}
};
struct VSSequenceLink {
	int from_node, from_output, to_node;
	static VSSequenceLink of(const VisualScript::SequenceConnection &p_key) {
		return VSSequenceLink{ p_key.from_node(), p_key.from_output(), p_key.to_node() };
	}
};
} // namespace

// Turns the script's graph into run-time tables. For each function it hands out value slots in
// order (arguments, then working memory and local variables, one trash slot, then connected
// outputs), points inputs and outputs at them, links the sequence outputs and gathers the data
// nodes each node depends on. A function skipped by a check is left out of functions, so call
// answers it with CALL_METHOD_NOT_FOUND.
void VisualScriptInstance::create(const Ref<VisualScript> &p_script, Object *p_owner) {
	script = p_script;
	owner = p_owner;
	source = p_script->get_path();
	max_input_args = 0;
	max_output_args = 0;

	// A Node gets these callbacks only once the matching switch is on, so a script that defines
	// one turns it on here.
	if (p_owner && p_owner->is_class("Node")) {
		static const char *callbacks[][2] = {
			{ "_process", "set_process" },
			{ "_physics_process", "set_physics_process" },
			{ "_input", "set_process_input" },
			{ "_unhandled_input", "set_process_unhandled_input" },
			{ "_unhandled_key_input", "set_process_unhandled_key_input" },
		};
		for (const auto &cb : callbacks) {
			if (p_script->functions.has(cb[0])) {
				p_owner->call(cb[1], true, Variant(), Variant(), Variant(), Variant());
			}
		}
	}

	for (const Map<StringName, VisualScript::Variable>::Element *E = script->variables.front(); E; E = E->next()) {
		variables[E->key()] = E->value().default_value;
	}

	for (const Map<StringName, VisualScript::Function>::Element *E = script->functions.front(); E; E = E->next()) {
		const VisualScript::Function &vsfn = E->value();
		// This name is left out here and hidden by get_method_list, has_method and get_rpc_mode as
		// well; the four tests must stay in step.
		if (E->key() == "f_312843592") {
			continue;
		}

		Function function;
		function.node = vsfn.function_id;
		function.max_stack = 0;
		function.flow_stack_size = 0;
		function.pass_stack_size = 0;
		function.node_count = 0;

		if (function.node < 0) {
			// The debugger, if it can stop, shows the problem first; then the function is reported
			// and skipped.
			VisualScriptLanguage::singleton->debug_break_parse(script->get_path(), 0, "No start node in function: " + String(E->key()));
			ERR_CONTINUE(function.node < 0);
		}

		{
			Ref<VisualScriptFunction> func_node = script->get_node(E->key(), vsfn.function_id);
			if (func_node.is_null()) {
				VisualScriptLanguage::singleton->debug_break_parse(script->get_path(), 0, "No VisualScriptFunction typed start node in function: " + String(E->key()));
			}
			ERR_CONTINUE(!func_node.is_valid());

			function.argument_count = func_node->get_argument_count();
			// Arguments take slots 0 to argument_count - 1, where call copies them and
			// _call_internal binds the entry node's inputs.
			function.max_stack += function.argument_count;
			// A size of 0 means no flow stack: _call_internal then follows sequence links without
			// remembering the way back.
			function.flow_stack_size = func_node->is_stack_less() ? 0 : func_node->get_stack_size();
			// The stack size comes unchecked from files and scripts; a call
			// block cannot hold a negative flow stack, nor one whose bytes
			// do not fit its size, so such a function is not set up.
			ERR_CONTINUE_MSG(function.flow_stack_size < 0 || function.flow_stack_size > MAX_FLOW_STACK_SIZE, "The flow stack size of function \"" + String(E->key()) + "\" must lie between 0 and " + itos(MAX_FLOW_STACK_SIZE) + " (it is " + itos(function.flow_stack_size) + ").");
			max_input_args = MAX(max_input_args, function.argument_count);
		}

		Map<StringName, int> local_var_indices;
		function.node_count = 0;
		// Set once the slots pass MAX_FUNCTION_SLOTS; the count then stops
		// growing, so many nodes with large working memory cannot wrap it.
		bool too_many_slots = function.max_stack > MAX_FUNCTION_SLOTS;

		for (const Map<int, VisualScript::Function::NodeData>::Element *F = vsfn.nodes.front(); F; F = F->next()) {
			Ref<VisualScriptNode> node = F->value().node;
			VisualScriptNodeInstance *instance = node->instance(this);
			ERR_FAIL_COND(!instance);

			// A plain pointer: the script's graph keeps the node alive, which is one reason why
			// edits are refused while instances exist.
			instance->base = node.ptr();
			instance->id = F->key();
			instance->input_port_count = node->get_input_value_port_count();
			instance->input_ports = nullptr;
			instance->output_port_count = node->get_output_value_port_count();
			instance->output_ports = nullptr;
			instance->sequence_output_count = node->get_output_sequence_port_count();
			// Numbers the nodes of this function from 0; it indexes the sequence bits of a call
			// block.
			instance->sequence_index = function.node_count++;
			instance->sequence_outputs = nullptr;
			instance->pass_idx = -1;

			// Port counts come from node settings and scripts (a script's
			// node may answer any count); past MAX_NODE_PORTS some ports
			// cannot be told apart (see there), so such a node is treated
			// as one that makes no run-time object.
			if (instance->input_port_count > MAX_NODE_PORTS || instance->output_port_count > MAX_NODE_PORTS || instance->sequence_output_count > MAX_NODE_PORTS) {
				// The node instance is not in the instances map yet, so nothing else would free
				// it.
				memdelete(instance);
				ERR_FAIL_MSG("Node " + itos(F->key()) + " of function \"" + String(E->key()) + "\" has more ports than a graph can hold.");
			}

			if (instance->input_port_count) {
				instance->input_ports = memnew_arr(int, instance->input_port_count);
				for (int i = 0; i < instance->input_port_count; i++) {
					// -1 marks an unconnected port until the end of the setup, when inputs get a
					// default and outputs the trash slot.
					instance->input_ports[i] = -1;
				}
			}
			if (instance->output_port_count) {
				instance->output_ports = memnew_arr(int, instance->output_port_count);
				for (int i = 0; i < instance->output_port_count; i++) {
					instance->output_ports[i] = -1;
				}
			}
			if (instance->sequence_output_count) {
				instance->sequence_outputs = memnew_arr(VisualScriptNodeInstance *, instance->sequence_output_count);
				for (int i = 0; i < instance->sequence_output_count; i++) {
					instance->sequence_outputs[i] = nullptr;
				}
			}

			StringName var_name;
			if (_vs_local_var_name(node, var_name)) {
				if (!local_var_indices.has(var_name)) {
					// The first node naming the variable takes the slot; later ones find it in the
					// map.
					local_var_indices[var_name] = function.max_stack;
					function.max_stack++;
				}
				instance->working_mem_idx = local_var_indices[var_name];
			} else if (instance->get_working_memory_size()) {
				// The node's memory is a run of slots from here on: with size 3 at slot 2, it
				// takes 2, 3 and 4.
				instance->working_mem_idx = function.max_stack;
				if (int64_t(function.max_stack) + instance->get_working_memory_size() > MAX_FUNCTION_SLOTS) {
					too_many_slots = true;
				} else {
					function.max_stack += instance->get_working_memory_size();
				}
			} else {
				instance->working_mem_idx = -1;
			}

			// Maxima over the whole script, because a call block reserves its argument arrays by
			// them. The entry node's inputs are the function's arguments, which is why
			// argument_count went into the maximum as well.
			max_input_args = MAX(max_input_args, instance->input_port_count);
			max_output_args = MAX(max_output_args, instance->output_port_count);

			// From here the map owns the node instance; the destructor frees it even if the
			// function is dropped below.
			instances[F->key()] = instance;
		}

		// One slot receives whatever unconnected outputs write, so a step can store its outputs
		// without asking whether they are used. It also means that max_stack is at least 1.
		function.trash_pos = function.max_stack++;

		for (const Set<VisualScript::DataConnection>::Element *F = vsfn.data_connections.front(); F; F = F->next()) {
			const VSDataLink dc = VSDataLink::of(F->get());
			ERR_CONTINUE(!instances.has(dc.from_node));
			VisualScriptNodeInstance *from = instances[dc.from_node];
			ERR_CONTINUE(!instances.has(dc.to_node));
			VisualScriptNodeInstance *to = instances[dc.to_node];
			ERR_CONTINUE(dc.from_port >= from->output_port_count);
			ERR_CONTINUE(dc.to_port >= to->input_port_count);

			// An output gets its slot with its first link; further links from it reuse the slot,
			// so one write reaches all its readers. With 2 arguments and 3 slots of working
			// memory, trash is slot 5 and the first linked output slot 6.
			if (from->output_ports[dc.from_port] == -1) {
				from->output_ports[dc.from_port] = function.max_stack++;
			}

			// A node without sequence outputs is run on demand for the nodes that read it.
			// pass_idx gives it one int in the pass stack, and the find keeps it in the list once
			// even when several of its ports are linked to the same reader.
			if (from->sequence_output_count == 0 && to->dependencies.find(from) == -1) {
				if (from->pass_idx == -1) {
					from->pass_idx = function.pass_stack_size;
					function.pass_stack_size++;
				}
				to->dependencies.push_back(from);
			}

			to->input_ports[dc.to_port] = from->output_ports[dc.from_port];
		}

		// Such a function is not set up (a call to it finds no method);
		// its node instances go with the script instance.
		if (too_many_slots || function.max_stack > MAX_FUNCTION_SLOTS) {
			ERR_PRINT("Function \"" + String(E->key()) + "\" of " + (script->get_path().empty() ? String("a visual script") : script->get_path()) + " needs more than " + itos(MAX_FUNCTION_SLOTS) + " value slots (its arguments, working memory and outputs), more than a function can hold.");
			continue;
		}

		for (const Set<VisualScript::SequenceConnection>::Element *F = vsfn.sequence_connections.front(); F; F = F->next()) {
			const VSSequenceLink sc = VSSequenceLink::of(F->get());
			ERR_CONTINUE(!instances.has(sc.from_node));
			VisualScriptNodeInstance *from = instances[sc.from_node];
			ERR_CONTINUE(!instances.has(sc.to_node));
			VisualScriptNodeInstance *to = instances[sc.to_node];
			ERR_CONTINUE(sc.from_output >= from->sequence_output_count);
			from->sequence_outputs[sc.from_output] = to;
		}

		// The default table is the script's, and an input finds its entry
		// by a 24-bit index as well: a function whose defaults would pass
		// that is not set up, and its entries go, so the functions after it
		// still fit.
		const int defaults_before = default_values.size();
		bool too_many_defaults = false;
		for (const Map<int, VisualScript::Function::NodeData>::Element *F = vsfn.nodes.front(); F && !too_many_defaults; F = F->next()) {
			ERR_CONTINUE(!instances.has(F->key()));
			Ref<VisualScriptNode> node = F->value().node;
			VisualScriptNodeInstance *instance = instances[F->key()];
			for (int i = 0; i < instance->input_port_count; i++) {
				if (instance->input_ports[i] == -1) {
					// Index 2^24 would spill into the marker bit, so the table holds 2^24 entries
					// at most.
					if (default_values.size() > VisualScriptNodeInstance::INPUT_MASK) {
						too_many_defaults = true;
						break;
					}
					// The low 24 bits are the index, and the bit above says that it points into
					// default_values rather than into the call's slots. Entry 5 is stored as 5 |
					// 2^24.
					instance->input_ports[i] = default_values.size() | VisualScriptNodeInstance::INPUT_DEFAULT_VALUE_BIT;
					default_values.push_back(node->get_default_input_value(i));
				}
			}
			for (int i = 0; i < instance->output_port_count; i++) {
				if (instance->output_ports[i] == -1) {
					instance->output_ports[i] = function.trash_pos;
				}
			}
		}
		if (too_many_defaults) {
			default_values.resize(defaults_before);
			ERR_PRINT("Function \"" + String(E->key()) + "\" of " + (script->get_path().empty() ? String("a visual script") : script->get_path()) + " has more unconnected inputs than the default values of its script can number (" + itos(VisualScriptNodeInstance::INPUT_SHIFT) + ").");
			continue;
		}

		// Stored last, so functions holds completed entries alone.
		functions[E->key()] = function;
	}
}

// ---------------------------------------------------------------------------
// The executor

// Regions of a call block, in this order; each starts on an 8-byte boundary.
enum {
	VS_BLOCK_VARIANTS,
	VS_BLOCK_SEQUENCE_BITS,
	VS_BLOCK_INPUT_ARGS,
	VS_BLOCK_OUTPUT_ARGS,
	VS_BLOCK_FLOW_STACK,
	VS_BLOCK_PASS_STACK,
	VS_BLOCK_DEPENDENCY_WALK,
	VS_BLOCK_REGIONS
};

static int64_t _vs_align8(int64_t p_size) {
	// Rounds up to a multiple of 8: 13 gives 16, and 16 stays 16.
	return (p_size + 7) & ~int64_t(7);
}

// Counted in 64 bits: a big flow stack and wide nodes together pass an
// int, and a block laid out from a wrapped size would be written past its
// end. False (and nothing laid out) for a block whose size is no int.
bool VisualScriptInstance::_block_layout(const Function &p_function, int *r_offsets, int &r_size) const {
	const int64_t sizes[VS_BLOCK_REGIONS] = {
		int64_t(sizeof(Variant)) * p_function.max_stack,
		p_function.node_count,
		int64_t(sizeof(Variant *)) * max_input_args,
		int64_t(sizeof(Variant *)) * max_output_args,
		int64_t(sizeof(int)) * p_function.flow_stack_size,
		int64_t(sizeof(int)) * p_function.pass_stack_size,
		// Each node on the walk is a distinct dependency (it is marked in
		// the pass stack before it is entered), so it is never deeper.
		int64_t(sizeof(DependencyFrame)) * p_function.pass_stack_size,
	};
	int64_t offsets[VS_BLOCK_REGIONS];
	int64_t offset = 0;
	for (int i = 0; i < VS_BLOCK_REGIONS; i++) {
		offsets[i] = offset;
		// A flow stack of 3 four-byte ints needs 12 bytes and takes 16, which keeps the region
		// after it aligned.
		offset += _vs_align8(sizes[i]);
	}
	if (offset > INT32_MAX) {
		r_size = 0;
		return false;
	}
	for (int i = 0; i < VS_BLOCK_REGIONS; i++) {
		r_offsets[i] = int(offsets[i]);
	}
	r_size = int(offset);
	return true;
}

// Nesting depth of visual script calls on this thread.
static thread_local int vs_call_depth = 0;

// Largest call block reserved on the native stack (see call).
static const int VS_STACK_BLOCK_BYTES = 4096;

// Runs a function from its entry node: checks the argument count and the native stack, reserves
// and prepares the block, and hands it to _call_internal. That function uses the Variants up, by
// destroying them or by moving them into a parked copy, so only the raw block is left to free
// here.
Variant VisualScriptInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;

	const Map<StringName, Function>::Element *F = functions.find(p_method);
	if (!F) {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		return Variant();
	}
	const Function *f = &F->value();

	VisualScriptNodeInstance *node = get_node_instance(f->node);
	if (!node) {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		ERR_FAIL_V(Variant());
	}
	// The count must match exactly, since no defaults are filled in for arguments. arg_index
	// carries the expected count here, not a position; the error text in _call_internal reads it
	// the same way.
	if (p_argcount < f->argument_count) {
		r_error.error = Variant::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.arg_index = f->argument_count;
		return Variant();
	}
	if (p_argcount > f->argument_count) {
		r_error.error = Variant::CallError::CALL_TOO_MANY_ARGUMENTS;
		r_error.arg_index = f->argument_count;
		return Variant();
	}

	// Recursion through script calls would otherwise run out of native
	// stack: a call is refused near the end of this thread's stack, however
	// deep the calls are nested until then. Only on a thread whose stack is
	// unknown (no end to test) does the depth setting bound them instead.
	int max_depth = VisualScriptLanguage::singleton ? VisualScriptLanguage::singleton->max_call_depth : 1024;
	// The address of a local variable shows how far the native stack has grown. The stack grows
	// downwards, so an address below the floor means that too little is left.
	char probe;
	const bool too_deep = native_stack_floor() == 1 && vs_call_depth >= max_depth;
	if (too_deep || uintptr_t(&probe) < native_stack_floor()) {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		String err = too_deep ? "Stack overflow: visual script calls nested deeper than " + itos(max_depth) + "." : "Stack overflow: the thread's stack ran out after " + itos(vs_call_depth) + " nested visual script calls.";
		if (!VisualScriptLanguage::singleton || !VisualScriptLanguage::singleton->debug_break_error(err)) {
			_err_print_error(String(p_method).utf8().get_data(), String(source).utf8().get_data(), f->node, err, ERROR_TYPE_SCRIPT);
		}
		return Variant();
	}

	int offsets[VS_BLOCK_REGIONS];
	int total = 0;
	if (!_block_layout(*f, offsets, total)) {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		_err_print_error(String(p_method).utf8().get_data(), String(source).utf8().get_data(), f->node, "The call block of function \"" + String(p_method) + "\" is larger than 2 GiB: its flow stack or its nodes are too large.", ERROR_TYPE_SCRIPT);
		return Variant();
	}

	// The block is reserved in this frame, at its own size, so a call
	// allocates nothing. One past VS_STACK_BLOCK_BYTES (a big flow stack
	// from a file) comes from the heap: calls nest up to max_call_stack
	// deep (1024 by default), and that many blocks of this size, with the
	// native frames between them, must still fit a main thread's stack.
	const bool on_heap = total > VS_STACK_BLOCK_BYTES;
	// Memory from alloca lasts until call returns, which is long enough: a yield copies the block
	// to the heap.
	uint8_t *block = on_heap ? (uint8_t *)Memory::alloc_static(total) : (uint8_t *)alloca(total);
	if (!block) {
		// A big block the allocator refused (memory running out) is a call
		// that cannot run, not one to write through a null pointer.
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		_err_print_error(String(p_method).utf8().get_data(), String(source).utf8().get_data(), f->node, "Out of memory for the call block of function \"" + String(p_method) + "\" (" + itos(total) + " bytes).", ERROR_TYPE_SCRIPT);
		return Variant();
	}

	// Clears the regions behind the Variants with one write. The zeros count: no sequence bit is
	// set, and a 0 in the pass stack means not yet run, because passes start at 1.
	memset(block + offsets[VS_BLOCK_SEQUENCE_BITS], 0, total - offsets[VS_BLOCK_SEQUENCE_BITS]);
	Variant *variant_stack = (Variant *)(block + offsets[VS_BLOCK_VARIANTS]);
	for (int i = 0; i < f->max_stack; i++) {
		// The slots need real construction, as later assignments release the old value first.
		memnew_placement(&variant_stack[i], Variant);
	}
	if (f->flow_stack_size) {
		int *flow_stack = (int *)(block + offsets[VS_BLOCK_FLOW_STACK]);
		// The entry node sits at the bottom without the pushed bit, so its first step starts in
		// BEGIN_SEQUENCE mode.
		flow_stack[0] = node->id;
	}
	for (int i = 0; i < p_argcount; i++) {
		// The count was checked against argument_count, and slots 0 to argument_count - 1 are set
		// aside for this.
		variant_stack[i] = *p_args[i];
	}

	vs_call_depth++;
	Variant ret = _call_internal(p_method, block, total, node, 0, 0, false, r_error);
	vs_call_depth--;

	if (on_heap) {
		Memory::free_static(block);
	}
	return ret;
}

// Points each input of p_node at its value: a default of the script or a
// slot of the call's stack.
inline void VisualScriptInstance::_bind_inputs(const VisualScriptNodeInstance *p_node, const Variant **r_input_args, Variant *p_variant_stack) const {
	for (int i = 0; i < p_node->input_port_count; i++) {
		const int index = p_node->input_ports[i] & VisualScriptNodeInstance::INPUT_MASK;
		if (p_node->input_ports[i] & VisualScriptNodeInstance::INPUT_DEFAULT_VALUE_BIT) {
			r_input_args[i] = &default_values[index];
		} else {
			r_input_args[i] = &p_variant_stack[index];
		}
	}
}

// Whether p_node is to run in pass p_pass, marking it as run; false for
// one that already ran in it.
static bool _vs_dependency_enter(VisualScriptNodeInstance *p_node, int p_pass, int *pass_stack) {
	ERR_FAIL_COND_V(p_node->pass_idx == -1, false);
	// The pass number rises with each sequence step, so a data node runs once per step however
	// many nodes read it, and runs again in a later step to give fresh values.
	if (pass_stack[p_node->pass_idx] == p_pass) {
		return false;
	}
	pass_stack[p_node->pass_idx] = p_pass;
	return true;
}

// Runs p_node after its own dependencies, depth first, in the order of each
// node's list. The walk keeps its path in p_walk (a region of the call
// block) rather than on the native stack: a chain of data nodes is as long
// as a file makes it, and one native frame per node ran out of stack (a
// crash) at some tens of thousands.
void VisualScriptInstance::_dependency_step(VisualScriptNodeInstance *p_node, int p_pass, int *pass_stack, DependencyFrame *p_walk, const Variant **input_args, Variant **output_args, Variant *variant_stack, Variant::CallError &r_error, String &error_str, VisualScriptNodeInstance **r_error_node) {
	if (!_vs_dependency_enter(p_node, p_pass, pass_stack)) {
		return;
	}
	int depth = 0;
	// next is the position in the node's own dependency list, so a frame resumes where it left off
	// once its child is done. For A reading B and C, and B reading C, the order of steps is C, B,
	// A: C is marked when B enters it, and A then skips it.
	p_walk[depth++] = { p_node, 0 };

	while (depth) {
		DependencyFrame &top = p_walk[depth - 1];
		VisualScriptNodeInstance *node = top.node;
		if (top.next < node->dependencies.size()) {
			VisualScriptNodeInstance *dependency = node->dependencies[top.next++];
			// Nodes are marked on entry, so a loop among data nodes is cut where it closes instead
			// of being walked forever.
			if (_vs_dependency_enter(dependency, p_pass, pass_stack)) {
				p_walk[depth++] = { dependency, 0 };
			}
			continue;
		}
		depth--;

		// Bound just before the step, because the nodes of a call share input_args and
		// output_args, which still hold the pointers of the node before.
		_bind_inputs(node, input_args, variant_stack);
		for (int i = 0; i < node->output_port_count; i++) {
			output_args[i] = &variant_stack[node->output_ports[i]];
		}

		Variant *working_mem = node->working_mem_idx >= 0 ? &variant_stack[node->working_mem_idx] : nullptr;
		node->step(input_args, output_args, VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE, working_mem, r_error, error_str);
		if (r_error.error != Variant::CallError::CALL_OK) {
			// The nodes below it on the walk do not run.
			*r_error_node = node;
			return;
		}
	}
}

// The main loop, entered by call with a fresh block and by a resumed state with its parked one.
// Each turn runs the data nodes that the current node reads, then the node itself, and picks the
// next node from the step result: flags say yield, leave, push or go back, and the low bits choose
// a sequence output. Errors set r_error and end the loop, and their text is put together once,
// below it.
Variant VisualScriptInstance::_call_internal(const StringName &p_method, void *p_stack, int p_stack_size, VisualScriptNodeInstance *p_node, int p_flow_stack_pos, int p_pass, bool p_resuming_yield, Variant::CallError &r_error) {
	const Map<StringName, Function>::Element *F = functions.find(p_method);
	ERR_FAIL_COND_V(!F, Variant());
	const Function *f = &F->value();

	int offsets[VS_BLOCK_REGIONS];
	int total = 0;
	_block_layout(*f, offsets, total); // fits: the block was made from it
	uint8_t *block = (uint8_t *)p_stack;

	Variant *variant_stack = (Variant *)(block + offsets[VS_BLOCK_VARIANTS]);
	bool *sequence_bits = (bool *)(block + offsets[VS_BLOCK_SEQUENCE_BITS]);
	const Variant **input_args = (const Variant **)(block + offsets[VS_BLOCK_INPUT_ARGS]);
	Variant **output_args = (Variant **)(block + offsets[VS_BLOCK_OUTPUT_ARGS]);
	int flow_max = f->flow_stack_size;
	int *flow_stack = flow_max ? (int *)(block + offsets[VS_BLOCK_FLOW_STACK]) : nullptr;
	int *pass_stack = (int *)(block + offsets[VS_BLOCK_PASS_STACK]);
	DependencyFrame *dependency_walk = (DependencyFrame *)(block + offsets[VS_BLOCK_DEPENDENCY_WALK]);

	String error_str;
	VisualScriptNodeInstance *node = p_node;
	bool error = false;
	int current_node_id = f->node;
	Variant return_value;
	Variant *working_mem = nullptr;
	int flow_stack_pos = p_flow_stack_pos;

	while (true) {
		// A new pass makes the data nodes count as not yet run. The first is 1 on a fresh call,
		// since the cleared pass stack holds zeros; a resumed call goes on from the number it was
		// parked with.
		p_pass++;
		current_node_id = node->id;
		working_mem = node->working_mem_idx >= 0 ? &variant_stack[node->working_mem_idx] : nullptr;

		// The entry node reads the arguments themselves; its ports are not looked up through
		// input_ports.
		if (current_node_id == f->node) {
			for (int i = 0; i < f->argument_count; i++) {
				input_args[i] = &variant_stack[i];
			}
		} else {
			for (int i = 0; i < node->dependencies.size(); i++) {
				VisualScriptNodeInstance *error_node = nullptr;
				_dependency_step(node->dependencies[i], p_pass, pass_stack, dependency_walk, input_args, output_args, variant_stack, r_error, error_str, &error_node);
				if (r_error.error != Variant::CallError::CALL_OK) {
					if (error_node) {
						// Blames the data node that failed, so that the report names it and not
						// its reader.
						node = error_node;
						current_node_id = node->id;
					}
					error = true;
					break;
				}
			}
			if (error) {
				break;
			}
			// Comes after the dependencies, which use the same input_args array for their own
			// steps.
			_bind_inputs(node, input_args, variant_stack);
		}

		// The pointer arrays are filled anew on each turn. That is also what lets a parked block
		// move to another address, since the old pointers copied with it are not read.
		for (int i = 0; i < node->output_port_count; i++) {
			output_args[i] = &variant_stack[node->output_ports[i]];
		}

		VisualScriptNodeInstance::StartMode start_mode;
		// Tells the node why it runs: woken after a yield, returned to after pushing itself, or
		// entered anew. The yield test is first because a parked node's entry may carry the pushed
		// bit too.
		if (p_resuming_yield) {
			start_mode = VisualScriptNodeInstance::START_MODE_RESUME_YIELD;
		} else if (flow_stack && (flow_stack[flow_stack_pos] & VisualScriptNodeInstance::FLOW_STACK_PUSHED_BIT)) {
			start_mode = VisualScriptNodeInstance::START_MODE_CONTINUE_SEQUENCE;
		} else {
			start_mode = VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE;
		}

		int ret = node->step(input_args, output_args, start_mode, working_mem, r_error, error_str);

		if (r_error.error != Variant::CallError::CALL_OK) {
			error = true;
			break;
		}

		if (ret & VisualScriptNodeInstance::STEP_YIELD_BIT) {
			// The state is passed through the first working memory slot, so a node without working
			// memory cannot yield.
			if (node->get_working_memory_size() == 0) {
				r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
				error_str = RTR("A node yielded without working memory, please read the docs on how to yield properly!");
				error = true;
				break;
			}
			Ref<VisualScriptFunctionState> state = *working_mem;
			if (!state.is_valid()) {
				r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
				error_str = RTR("Node yielded, but did not return a function state in the first working memory.");
				error = true;
				break;
			}
			// The copy is taken first: a big block the allocator refused
			// (memory running out) fails the call with the stack still its
			// own, rather than being written through a null pointer.
			uint8_t *parked = (uint8_t *)Memory::alloc_static(p_stack_size);
			if (!parked) {
				r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
				error_str = RTR("Out of memory for the parked copy of the call block: ") + itos(p_stack_size) + " bytes.";
				error = true;
				break;
			}
			// The state takes the block over: its Variants move in and are
			// not destroyed here.
			state->_release_stack();
			state->instance_id = owner ? owner->get_instance_id() : 0;
			state->script_id = script->get_instance_id();
			state->instance = this;
			state->function = p_method;
			state->working_mem_index = node->working_mem_idx;
			state->variant_stack_size = f->max_stack;
			// node and instance are plain pointers; _resume_with checks _instance_alive before it
			// uses either.
			state->node = node;
			state->flow_stack_pos = flow_stack_pos;
			state->stack_size = p_stack_size;
			state->stack = parked;
			memcpy(state->stack, p_stack, p_stack_size);
			// The parked copy must not hold the state itself (a cycle that
			// would keep a never-resumed state alive); the slot gets the
			// resume payload anyway.
			((Variant *)state->stack)[node->working_mem_idx] = Variant();
			state->pass = p_pass;
			r_error.error = Variant::CallError::CALL_OK;
			return state;
		}

		if (ret & VisualScriptNodeInstance::STEP_EXIT_FUNCTION_BIT) {
			// The return value is taken from the first working memory slot, before the slots are
			// destroyed at the end.
			if (node->get_working_memory_size() == 0) {
				r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
				error_str = RTR("Return value must be assigned to first element of node working memory! Fix your node please.");
				error = true;
			} else {
				return_value = *working_mem;
			}
			break;
		}

		int output = ret & VisualScriptNodeInstance::STEP_MASK;
		VisualScriptNodeInstance *next = nullptr;
		if (node->sequence_output_count) {
			// An output is followed when the result has no flags or when it asks to push the node.
			// A result of 1 takes output 1; 1 with the push bit takes output 1 as well, and this
			// node is stepped again when that branch ends.
			if (!(ret & ~VisualScriptNodeInstance::STEP_MASK) || (ret & VisualScriptNodeInstance::STEP_PUSH_STACK_BIT)) {
				if (output >= node->sequence_output_count) {
					r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
					error_str = RTR("Node returned an invalid sequence output: ") + itos(output);
					error = true;
					break;
				}
				// Null when the output has no link, which ends the branch below.
				next = node->sequence_outputs[output];
			}
		}

		// Without a flow stack there is nothing to return to, so the function ends as soon as
		// there is no next node.
		if (!flow_stack) {
			if (!next) {
				break;
			}
			node = next;
			p_resuming_yield = false;
			continue;
		}

		bool pushed = ret & VisualScriptNodeInstance::STEP_PUSH_STACK_BIT;
		// The current entry is rewritten after each step, so the pushed bit reflects the latest
		// result: a node that does not push itself this time loses its mark and is not returned
		// to.
		flow_stack[flow_stack_pos] = node->id | (pushed ? VisualScriptNodeInstance::FLOW_STACK_PUSHED_BIT : 0);
		sequence_bits[node->sequence_index] = pushed;

		if (ret & VisualScriptNodeInstance::STEP_GO_BACK_BIT) {
			// Going back from the bottom entry ends the function.
			if (flow_stack_pos == 0) {
				break;
			}
			flow_stack_pos--;
			// The node below is stepped again, in CONTINUE_SEQUENCE mode if its entry has the
			// pushed bit.
			node = get_node_instance(flow_stack[flow_stack_pos] & VisualScriptNodeInstance::FLOW_STACK_MASK);
			if (!node) {
				break;
			}
		} else if (!next) {
			bool found = false;
			// The branch has ended: look down the stack for the nearest node that pushed itself.
			// The search begins at the current entry, so a node that pushed itself with an
			// unlinked output is stepped again at once and can move on to its next output. Entries
			// above the one found are abandoned.
			for (int i = flow_stack_pos; i >= 0; i--) {
				if (flow_stack[i] & VisualScriptNodeInstance::FLOW_STACK_PUSHED_BIT) {
					found = true;
					node = get_node_instance(flow_stack[i] & VisualScriptNodeInstance::FLOW_STACK_MASK);
					flow_stack_pos = i;
					break;
				}
			}
			if (!found || !node) {
				break;
			}
		} else if (!sequence_bits[next->sequence_index]) {
			// The usual step forward: next is not marked as pushed, so it gets an entry of its own
			// on top. The stack therefore grows with the length of a branch, and a link loop
			// through nodes that do not push themselves ends in the overflow error.
			flow_stack_pos++;
			if (flow_stack_pos >= flow_max) {
				r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
				error_str = RTR("Stack overflow with stack depth: ") + itos(flow_max);
				error = true;
				break;
			}
			node = next;
			flow_stack[flow_stack_pos] = node->id;
		} else {
			// Going back to a node pushed lower down: the stack rolls back
			// to its lowest entry and the node starts afresh.
			bool found = false;
			for (int i = flow_stack_pos; i >= 0; i--) {
				// The loop runs to the bottom without stopping, so with entries for next at 1 and
				// 4 flow_stack_pos ends at 1. The pushed bit is cleared on both, which makes the
				// node begin anew.
				if ((flow_stack[i] & VisualScriptNodeInstance::FLOW_STACK_MASK) == next->id) {
					flow_stack[i] &= ~VisualScriptNodeInstance::FLOW_STACK_PUSHED_BIT;
					flow_stack_pos = i;
					found = true;
				}
			}
			if (!found) {
				r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
				error_str = RTR("Found sequence bit but not the node in the stack, report bug!");
				error = true;
				break;
			}
			node = next;
			// The bit mirrors the pushed mark on the stack, so both are cleared together.
			sequence_bits[node->sequence_index] = false;
		}
		// The resume mode holds for the first step alone.
		p_resuming_yield = false;
	}

	if (error) {
		String err_text;
		// CALL_METHOD_NOT_FOUND doubles as the code for the executor's own errors, whose text is
		// complete; other codes add what they know to the node's text.
		if (r_error.error == Variant::CallError::CALL_METHOD_NOT_FOUND && error_str != String()) {
			err_text = error_str;
		} else {
			// The node's own text (if any), then what the kind of failure says.
			err_text = error_str;
			if (err_text != String()) {
				err_text += " ";
			}
			switch (r_error.error) {
				case Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE:
					err_text += "Cannot convert argument " + itos(r_error.arg_index + 1) + " to " + Variant::get_type_name(r_error.expected_type) + ".";
					break;
				case Variant::CallError::CALL_TOO_MANY_ARGUMENTS:
				case Variant::CallError::CALL_TOO_FEW_ARGUMENTS:
					// arg_index is the expected count for these two codes.
					err_text += "Expected " + itos(r_error.arg_index) + " arguments.";
					break;
				case Variant::CallError::CALL_METHOD_NOT_FOUND:
					err_text += "Invalid Call.";
					break;
				case Variant::CallError::CALL_NULL_INSTANCE:
					err_text += "Base Instance is null";
					break;
				default:
					break;
			}
		}
		// A stop in the debugger replaces the printed message; without one the error is printed
		// with the node id in the place of a line number.
		if (!VisualScriptLanguage::singleton->debug_break_error(err_text)) {
			_err_print_error(String(p_method).utf8().get_data(), String(source).utf8().get_data(), current_node_id, err_text, ERROR_TYPE_SCRIPT);
		}
	}

	// Reached on errors too, with a NIL return value. A yield has left the function above and
	// skips this, since its Variants live on in the parked copy.
	for (int i = 0; i < f->max_stack; i++) {
		variant_stack[i].~Variant();
	}
	return return_value;
}

// ---------------------------------------------------------------------------
// The script-instance interface

bool VisualScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	Map<StringName, Variant>::Element *E = variables.find(p_name);
	if (!E) {
		return false;
	}
	// The value is stored as given, without a conversion to the declared type.
	E->value() = p_value;
	return true;
}

bool VisualScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	const Map<StringName, Variant>::Element *E = variables.find(p_name);
	if (!E) {
		return false;
	}
	r_ret = E->value();
	return true;
}

void VisualScriptInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	for (const Map<StringName, VisualScript::Variable>::Element *E = script->variables.front(); E; E = E->next()) {
		if (!E->value().exported) {
			continue;
		}
		PropertyInfo p = E->value().info;
		p.name = String(E->key());
		p.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
		p_properties->push_back(p);
	}
}

Variant::Type VisualScriptInstance::get_property_type(const StringName &p_name, bool *r_is_valid) const {
	// Answers with the declared type, which can differ from the type of the value held now.
	const Map<StringName, VisualScript::Variable>::Element *E = script->variables.find(p_name);
	if (!E) {
		if (r_is_valid) {
			*r_is_valid = false;
		}
		ERR_FAIL_V(Variant::NIL);
	}
	if (r_is_valid) {
		*r_is_valid = true;
	}
	return E->value().info.type;
}

void VisualScriptInstance::get_method_list(List<MethodInfo> *p_list) const {
	for (const Map<StringName, VisualScript::Function>::Element *E = script->functions.front(); E; E = E->next()) {
		if (E->key() == "f_312843592") {
			continue;
		}
		MethodInfo mi;
		mi.name = E->key();
		mi.flags = METHOD_FLAGS_DEFAULT;
		const VisualScriptFunction *entry = _vs_entry_node(E->value());
		if (entry) {
			_vs_append_arguments(entry, mi);
			if (!entry->is_sequenced()) {
				mi.flags |= METHOD_FLAG_CONST;
			}
		}
		p_list->push_back(mi);
	}
}

bool VisualScriptInstance::has_method(const StringName &p_method) const {
	if (p_method == "f_312843592") {
		return false;
	}
	// Looks at the script and not at the functions that create set up, so a function skipped there
	// is still reported.
	return script->functions.has(p_method);
}

void VisualScriptInstance::notification(int p_notification) {
	Variant what = p_notification;
	const Variant *whatp = &what;
	Variant::CallError ce;
	// A script without a handler answers with CALL_METHOD_NOT_FOUND in ce, which is not looked at,
	// so notifications it does not handle pass silently.
	call(VisualScriptLanguage::singleton->notification_name, &whatp, 1, ce);
}

String VisualScriptInstance::to_string(bool *r_valid) {
	// Tested first, so that a script without the method causes no error; r_valid then ends up
	// false.
	if (has_method("_to_string")) {
		Variant::CallError ce;
		Variant ret = call("_to_string", nullptr, 0, ce);
		if (ce.error == Variant::CallError::CALL_OK) {
			// A result of another type is reported and counts as invalid.
			if (ret.get_type() != Variant::STRING) {
				if (r_valid) {
					*r_valid = false;
				}
				ERR_FAIL_V(String());
			}
			if (r_valid) {
				*r_valid = true;
			}
			return ret;
		}
	}
	if (r_valid) {
		*r_valid = false;
	}
	return String();
}

Ref<Script> VisualScriptInstance::get_script() const {
	return script;
}

ScriptLanguage *VisualScriptInstance::get_language() {
	return VisualScriptLanguage::singleton;
}

int VisualScriptInstance::get_rpc_mode(const StringName &p_method) const {
	if (p_method == "f_312843592") {
		return 0;
	}
	const Map<StringName, VisualScript::Function>::Element *E = script->functions.find(p_method);
	if (!E) {
		return 0;
	}
	const VisualScriptFunction *entry = _vs_entry_node(E->value());
	return entry ? entry->get_rpc_mode() : 0;
}

VisualScriptInstance::~VisualScriptInstance() {
	// A null script means that create has not set it, so there is no map entry to remove.
	if (script.is_valid()) {
		MutexLock guard(VisualScriptLanguage::singleton ? VisualScriptLanguage::singleton->lock : nullptr);
		// Only the entry that names this instance goes. Another instance can
		// be made for the same owner while this one lives (the script swapped
		// away and back from one of its running functions, which keep this
		// one until they end); dropping its entry would lift the editing lock
		// while it lives, and remove_node could then free nodes its node
		// instances still use.
		Map<Object *, VisualScriptInstance *>::Element *E = script->instances.find(owner);
		if (E && E->value() == this) {
			script->instances.erase(E);
		}
	}
	// The script reference is a member and is released after this body, so the nodes behind the
	// base pointers outlive their node instances.
	for (Map<int, VisualScriptNodeInstance *>::Element *E = instances.front(); E; E = E->next()) {
		memdelete(E->value());
	}
}

// ---------------------------------------------------------------------------
// Suspended calls

void VisualScriptFunctionState::connect_to_signal(Object *p_obj, const String &p_signal, Array p_binds) {
	ERR_FAIL_NULL(p_obj);
	Vector<Variant> binds;
	for (int i = 0; i < p_binds.size(); i++) {
		binds.push_back(p_binds[i]);
	}
	// The state is bound as the last argument, where _signal_callback expects it, and the
	// connection thereby keeps it alive while it waits. The caller's own binds come between the
	// signal's arguments and the state. The connection is one-shot, so the signal resumes the call
	// once.
	binds.push_back(Ref<VisualScriptFunctionState>(this));
	p_obj->connect(p_signal, this, "_signal_callback", binds, CONNECT_ONESHOT);
}

bool VisualScriptFunctionState::is_valid() const {
	// The function name is the mark of a pending call: a yield sets it, and it is emptied once the
	// run is over or the call is dropped.
	return function != StringName();
}

bool VisualScriptFunctionState::_instance_alive() const {
	// The instance may be gone, so its pointer is compared and not followed; the ids are looked up
	// in ObjectDB, which answers without touching the object. An id of 0 stands for a call parked
	// without an owner, which counts as dead.
	if (!ObjectDB::get_instance(script_id)) {
		return false;
	}
	if (instance_id == 0) {
		return false;
	}
	Object *obj = ObjectDB::get_instance(instance_id);
	return obj && obj->get_script_instance() == instance;
}

void VisualScriptFunctionState::_release_stack() {
	if (!stack) {
		return;
	}
	// An empty name means that no live Variants are in the block, so just the bytes are freed.
	if (function != StringName()) {
		Variant *variants = (Variant *)stack;
		for (int i = 0; i < variant_stack_size; i++) {
			variants[i].~Variant();
		}
	}
	Memory::free_static(stack);
	stack = nullptr;
	stack_size = 0;
}

Variant VisualScriptFunctionState::_resume_with(const Array &p_payload, Variant::CallError &r_error) {
	// A resume from inside its own run would reuse the stack that run is on.
	ERR_FAIL_COND_V_MSG(running, Variant(), "A suspended visual script call cannot be resumed from inside its own run.");
	if (!_instance_alive()) {
		// The object or the script went while the call was parked: its
		// instance is gone, so the call is dropped.
		ERR_PRINT("Resumed a visual script call whose object or script was freed.");
		_release_stack();
		function = StringName();
		return Variant();
	}
	Variant *variants = (Variant *)stack;
	// The node finds the payload in the slot where it had put its state, and can read it in its
	// step in RESUME_YIELD mode.
	variants[working_mem_index] = p_payload;

	Ref<VisualScriptFunctionState> keep = this; // the run may drop the last holder
	running = true;
	// The parked block serves in place as the block of the resumed run. It is freed afterwards
	// whether that run ended, failed or parked itself again, since a new yield takes a fresh copy.
	uint8_t *block = stack;
	int block_size = stack_size;
	StringName fn = function;
	// The run consumes the Variants (destroys them or moves them into a new
	// state), so this state lets go of the block first, or they would be
	// destroyed twice. It stays valid until the run is over.
	stack = nullptr;
	stack_size = 0;
	Variant ret = instance->_call_internal(fn, block, block_size, node, flow_stack_pos, pass, true, r_error);
	Memory::free_static(block);
	if (!stack) {
		// Not parked again by its own run (a node may yield into this state).
		function = StringName();
	}
	running = false;
	return ret;
}

Variant VisualScriptFunctionState::_signal_callback(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	// A call that has finished or was dropped has an empty name and is refused.
	ERR_FAIL_COND_V(function == StringName(), Variant());

	r_error.error = Variant::CallError::CALL_OK;
	if (p_argcount == 0) {
		r_error.error = Variant::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.arg_index = 1;
		return Variant();
	}
	// The last argument is the state bound by connect_to_signal; those before it make up the
	// payload. A signal with 2 arguments and no extra binds arrives with 3 and gives an array of
	// 2.
	Array args;
	for (int i = 0; i < p_argcount - 1; i++) {
		args.push_back(*p_args[i]);
	}
	Ref<VisualScriptFunctionState> self = *p_args[p_argcount - 1];
	if (self.is_null()) {
		r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
		r_error.arg_index = p_argcount - 1;
		r_error.expected_type = Variant::OBJECT;
		return Variant();
	}
	return _resume_with(args, r_error);
}

// Manual counterpart of the signal path: p_args becomes the payload as it is. The call error is
// not passed on to the caller; _call_internal reports a failed run itself.
Variant VisualScriptFunctionState::resume(Array p_args) {
	ERR_FAIL_COND_V(function == StringName(), Variant());
	Variant::CallError ce;
	return _resume_with(p_args, ce);
}

void VisualScriptFunctionState::_bind_methods() {
	ClassDB::bind_method("connect_to_signal", &VisualScriptFunctionState::connect_to_signal);
	ClassDB::bind_method("resume", &VisualScriptFunctionState::resume, Variant());
	ClassDB::bind_method("is_valid", &VisualScriptFunctionState::is_valid);
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "_signal_callback", &VisualScriptFunctionState::_signal_callback, MethodInfo("_signal_callback"));
}

VisualScriptFunctionState::~VisualScriptFunctionState() {
	// A call that was never resumed still owns its Variants; they are destroyed here.
	_release_stack();
}

// ---------------------------------------------------------------------------
// The language

VisualScriptLanguage *VisualScriptLanguage::singleton = nullptr;

// The class name is not used; the new script differs from an empty one in its base type alone.
Ref<Script> VisualScriptLanguage::get_template(const String &p_class_name, const String &p_base_class_name) const {
	Ref<VisualScript> script;
	script.instance();
	script->set_instance_base_type(p_base_class_name);
	return script;
}

void VisualScriptLanguage::make_template(const String &p_class_name, const String &p_base_class_name, Ref<Script> &p_script) {
	Ref<VisualScript> script = p_script;
	ERR_FAIL_COND(script.is_null());
	script->set_instance_base_type(p_base_class_name);
}

Script *VisualScriptLanguage::create_script() const {
	return memnew(VisualScript);
}

void VisualScriptLanguage::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("vs");
}

void VisualScriptLanguage::add_register_func(const String &p_name, VisualScriptNodeRegisterFunc p_func) {
	// The first function under a name stays; a second is refused.
	ERR_FAIL_COND(register_funcs.has(p_name));
	register_funcs[p_name] = p_func;
}

Ref<VisualScriptNode> VisualScriptLanguage::create_node_from_name(const String &p_name) const {
	const Map<String, VisualScriptNodeRegisterFunc>::Element *E = register_funcs.find(p_name);
	if (!E) {
		return Ref<VisualScriptNode>();
	}
	// The name is passed on, so one function can serve several node names.
	return E->value()(p_name);
}

void VisualScriptLanguage::get_registered_node_names(List<String> *r_names) const {
	for (const Map<String, VisualScriptNodeRegisterFunc>::Element *E = register_funcs.front(); E; E = E->next()) {
		r_names->push_back(E->key());
	}
}

// Debugger stops are taken only on the main thread.
static bool _vs_can_break() {
	return ScriptDebugger::get_singleton() && Thread::get_caller_id() == Thread::get_main_id();
}

// Returns whether the debugger took the error; on false the caller has to report it itself. The
// parse node is set to -1 so that the stack queries below answer from the call stack and not from
// a parse error shown before.
bool VisualScriptLanguage::debug_break_error(const String &p_error) {
	if (!_vs_can_break()) {
		return false;
	}
	_debug_parse_error_node = -1;
	_debug_parse_error_file = "";
	_debug_error_text = p_error;
	ScriptDebugger::get_singleton()->debug(this, false, true);
	return true;
}

// A node of 0 or more switches the stack queries below to a single level made of p_file and
// p_node.
bool VisualScriptLanguage::debug_break_parse(const String &p_file, int p_node, const String &p_error) {
	if (!_vs_can_break()) {
		return false;
	}
	_debug_parse_error_node = p_node;
	_debug_parse_error_file = p_file;
	_debug_error_text = p_error;
	ScriptDebugger::get_singleton()->debug(this, false, true);
	return true;
}

String VisualScriptLanguage::debug_get_error() const {
	return _debug_error_text;
}

int VisualScriptLanguage::debug_get_stack_level_count() const {
	if (_debug_parse_error_node >= 0) {
		return 1;
	}
	return _debug_call_stack_pos;
}

int VisualScriptLanguage::debug_get_stack_level_line(int p_level) const {
	if (_debug_parse_error_node >= 0) {
		return _debug_parse_error_node;
	}
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, -1);
	// Level 0 is the newest call: with 3 entries, level 0 reads index 2 and level 2 reads index 0.
	int l = _debug_call_stack_pos - p_level - 1;
	return *(_call_stack[l].current_node);
}

String VisualScriptLanguage::debug_get_stack_level_function(int p_level) const {
	if (_debug_parse_error_node >= 0) {
		return "";
	}
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, "");
	int l = _debug_call_stack_pos - p_level - 1;
	return *_call_stack[l].function_name;
}

String VisualScriptLanguage::debug_get_stack_level_source(int p_level) const {
	if (_debug_parse_error_node >= 0) {
		return _debug_parse_error_file;
	}
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, "");
	int l = _debug_call_stack_pos - p_level - 1;
	return _call_stack[l].instance->get_script()->get_path();
}

void VisualScriptLanguage::debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (_debug_parse_error_node >= 0) {
		return;
	}
	ERR_FAIL_INDEX(p_level, _debug_call_stack_pos);
	int l = _debug_call_stack_pos - p_level - 1;
	const StringName *f = _call_stack[l].function_name;
	ERR_FAIL_COND(!_call_stack[l].instance->functions.has(*f));

	VisualScriptNodeInstance *node = _call_stack[l].instance->get_node_instance(*_call_stack[l].current_node);
	ERR_FAIL_COND(!node);

	// Names and values are pushed in pairs, so both lists must grow together.
	p_locals->push_back("node_name");
	p_values->push_back(node->base->get_text());

	for (int i = 0; i < node->input_port_count; i++) {
		String name = node->base->get_input_value_port_info(i).name;
		if (name == String()) {
			name = "in_" + itos(i);
		}
		p_locals->push_back("input/" + name);
		// Decoded as in _bind_inputs: the marker bit chooses between the instance's defaults and
		// the slots of this level.
		int in_from = node->input_ports[i];
		int in_value = in_from & VisualScriptNodeInstance::INPUT_MASK;
		if (in_from & VisualScriptNodeInstance::INPUT_DEFAULT_VALUE_BIT) {
			p_values->push_back(_call_stack[l].instance->default_values[in_value]);
		} else {
			p_values->push_back(_call_stack[l].variant_stack[in_value]);
		}
	}
	for (int i = 0; i < node->output_port_count; i++) {
		String name = node->base->get_output_value_port_info(i).name;
		if (name == String()) {
			name = "out_" + itos(i);
		}
		p_locals->push_back("output/" + name);
		// An unlinked output shows the trash slot, so its value may come from another node.
		p_values->push_back(_call_stack[l].variant_stack[node->output_ports[i]]);
	}
	for (int i = 0; i < node->get_working_memory_size(); i++) {
		p_locals->push_back("working_mem/mem_" + itos(i));
		p_values->push_back((*_call_stack[l].working_memory)[i]);
	}
}

void VisualScriptLanguage::debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (_debug_parse_error_node >= 0) {
		return;
	}
	ERR_FAIL_INDEX(p_level, _debug_call_stack_pos);
	int l = _debug_call_stack_pos - p_level - 1;
	Ref<VisualScript> vs = _call_stack[l].instance->get_script();
	if (vs.is_null()) {
		return;
	}
	List<StringName> vars;
	vs->get_variable_list(&vars);
	for (List<StringName>::Element *E = vars.front(); E; E = E->next()) {
		Variant v;
		if (_call_stack[l].instance->get_variables().has(E->get())) {
			v = _call_stack[l].instance->get_variables()[E->get()];
			p_members->push_back("variables/" + String(E->get()));
			p_values->push_back(v);
		}
	}
}

VisualScriptLanguage::VisualScriptLanguage() {
	notification_name = "_notification";
	step_name = "_step";
	subcall_name = "_subcall";
	singleton = this;
	lock = Mutex::create(true);

	_debug_parse_error_node = -1;
	_debug_parse_error_file = "";
	_debug_call_stack_pos = 0;
	int dmcs = GLOBAL_DEF("debug/settings/visual_script/max_call_stack", 1024);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("debug/settings/visual_script/max_call_stack", PropertyInfo(Variant::INT, "debug/settings/visual_script/max_call_stack", PROPERTY_HINT_RANGE, "1024,4096,1,or_greater"));
	}
	// At least 1, so a setting of 0 or less still lets an outermost call run.
	max_call_depth = MAX(dmcs, 1);

	// The array of call levels is made only if a debugger exists when the language is created;
	// otherwise the pointer stays null, which the destructor tests.
	if (ScriptDebugger::get_singleton()) {
		_debug_call_stack_max = dmcs;
		_call_stack = memnew_arr(CallLevel, _debug_call_stack_max + 1);
	} else {
		_debug_call_stack_max = 0;
		_call_stack = nullptr;
	}
}

VisualScriptLanguage::~VisualScriptLanguage() {
	if (lock) {
		memdelete(lock);
	}
	if (_call_stack) {
		memdelete_arr(_call_stack);
	}
	// instance_create, call and the instance destructor test singleton against null, so they can
	// still run after this.
	singleton = nullptr;
}

// Calls the native method that ClassDB knows for the object's class, passing by a script attached
// to the object, so an override in that script is not run. A null object gives
// CALL_METHOD_NOT_FOUND, the same as an unknown method.
Variant visual_script_engine_call(Object *p_object, const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	MethodBind *method = p_object ? ClassDB::get_method(p_object->get_class_name(), p_method) : nullptr;
	if (!method) {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		return Variant();
	}
	return method->call(p_object, p_args, p_argcount, r_error);
}
