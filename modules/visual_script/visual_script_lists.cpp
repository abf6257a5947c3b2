/*
 * Lets a node's value ports be edited as two lists of name and type, and runs the node that packs
 * its inputs into an array. Ports change by two routes: dynamic properties such as "input_2/type",
 * answered by _set, _get and _get_property_list, and the bound add, set and remove methods. Both
 * routes check the node's edit flags before touching a list and follow a change with
 * ports_changed_notify. The compose node hands its input count to a step object when a script
 * instance is made, so a running step does not read the lists.
 */
#include "modules/visual_script/visual_script_lists.h"

#include "core/object/class_db.h"

#include <cstring>

namespace {

// Names follow Variant::Type order with "Any" standing for Nil at 0, so the position picked in the
// editor is the type's own number.
String vs_lists_type_hint() {
	String hint = "Any";
	for (int i = 1; i < Variant::VARIANT_MAX; i++) {
		hint += "," + Variant::get_type_name(Variant::Type(i));
	}
	return hint;
}

// Resizes p_ports to p_count, naming new ports "arg" + their 1-based position.
void vs_lists_resize(Vector<VisualScriptLists::Port> &p_ports, int p_count) {
	// Ports below the old size keep their name and type. Growing from 2 to 4 fills in "arg3" and
	// "arg4"; shrinking leaves the loop nothing to do.
	int from = p_ports.size();
	// After a failed resize the loop must not run, since it would write to slots that do not
	// exist.
	if (p_ports.resize(p_count) != OK) {
		return;
	}
	for (int i = from; i < p_count; i++) {
		p_ports.write[i].name = "arg" + itos(i + 1);
		p_ports.write[i].type = Variant::NIL;
	}
}

class VisualScriptComposeArrayNode : public VisualScriptNodeInstance {
public:
	// Set once by VisualScriptComposeArray::instance; step reads exactly this many entries of
	// p_inputs.
	int input_count = 0;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (input_count > 0) {
			// A new array for each step: copies of an array share their contents, so a reused one
			// would alter results already passed on. Elements keep the order of the ports.
			Array arr;
			for (int i = 0; i < input_count; i++) {
				arr.push_back(*p_inputs[i]);
			}
			*p_outputs[0] = arr;
		}
		return 0;
	}
};

Ref<VisualScriptNode> vs_create_compose_array_node(const String &p_name) {
	Ref<VisualScriptComposeArray> node;
	node.instance();
	return node;
}

} // namespace

PropertyInfo VisualScriptLists::get_input_value_port_info(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, inputports.size(), PropertyInfo());
	return PropertyInfo(inputports[p_idx].type, inputports[p_idx].name);
}

PropertyInfo VisualScriptLists::get_output_value_port_info(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, outputports.size(), PropertyInfo());
	return PropertyInfo(outputports[p_idx].type, outputports[p_idx].name);
}

// One table row per side lets inputs and outputs share the same code. Names of a side that may not
// be edited are passed over and end in false, like unknown names.
bool VisualScriptLists::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	struct Side {
		const char *count;
		const char *prefix;
		bool editable;
		Vector<Port> *ports;
		const char *size_text; // the list's size as its index guard names it
	};
	Side sides[] = {
		{ "input_count", "input_", is_input_port_editable(), &inputports, "inputports.size()" },
		{ "output_count", "output_", is_output_port_editable(), &outputports, "outputports.size()" },
	};
	for (Side &side : sides) {
		if (!side.editable) {
			continue;
		}
		// Has to be tested before the prefix, because "input_count" itself begins with "input_"
		// and would be parsed as a port entry.
		if (name == side.count) {
			int count = p_value;
			// Returns true although the value is refused: the property is known, only its count is
			// rejected.
			ERR_FAIL_COND_V(count > MAX_PORTS, true);
			if (count == side.ports->size()) {
				return true;
			}
			vs_lists_resize(*side.ports, count);
			ports_changed_notify();
			return true;
		}
		if (name.begins_with(side.prefix)) {
			String what;
			const int64_t idx = _port_entry(name, strlen(side.prefix), 1, what);
			if (idx < 0 || idx >= side.ports->size()) {
				_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, idx, side.ports->size(), "idx", side.size_text);
				return false;
			}
			// The type is stored as given, with no check against the type table.
			if (what == "type") {
				int type = p_value;
				side.ports->write[idx].type = Variant::Type(type);
				ports_changed_notify();
				return true;
			}
			if (what == "name") {
				side.ports->write[idx].name = p_value;
				ports_changed_notify();
				return true;
			}
		}
	}
	if (name == "sequenced/sequenced") {
		sequenced = p_value;
		ports_changed_notify();
		return true;
	}
	return false;
}

bool VisualScriptLists::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	struct Side {
		const char *count;
		const char *prefix;
		bool editable;
		const Vector<Port> *ports;
		const char *size_text; // the list's size as its index guard names it
	};
	const Side sides[] = {
		{ "input_count", "input_", is_input_port_editable(), &inputports, "inputports.size()" },
		{ "output_count", "output_", is_output_port_editable(), &outputports, "outputports.size()" },
	};
	// Answers the same names under the same edit flags as _set, so a side that cannot be written
	// cannot be read here either.
	for (const Side &side : sides) {
		if (!side.editable) {
			continue;
		}
		if (name == side.count) {
			r_ret = side.ports->size();
			return true;
		}
		if (name.begins_with(side.prefix)) {
			String what;
			const int64_t idx = _port_entry(name, strlen(side.prefix), 1, what);
			if (idx < 0 || idx >= side.ports->size()) {
				_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, idx, side.ports->size(), "idx", side.size_text);
				return false;
			}
			if (what == "type") {
				r_ret = (*side.ports)[idx].type;
				return true;
			}
			if (what == "name") {
				r_ret = (*side.ports)[idx].name;
				return true;
			}
		}
	}
	if (name == "sequenced/sequenced") {
		r_ret = sequenced;
		return true;
	}
	return false;
}

void VisualScriptLists::_get_property_list(List<PropertyInfo> *p_list) const {
	String types = vs_lists_type_hint();
	if (is_input_port_editable()) {
		// The count precedes the entries, so properties set in list order size the list first;
		// _set refuses an entry past its end. Entries are numbered from 1: the port at index 0 is
		// "input_1".
		p_list->push_back(PropertyInfo(Variant::INT, "input_count", PROPERTY_HINT_RANGE, "0,256"));
		for (int i = 0; i < inputports.size(); i++) {
			p_list->push_back(PropertyInfo(Variant::INT, "input_" + itos(i + 1) + "/type", PROPERTY_HINT_ENUM, types));
			p_list->push_back(PropertyInfo(Variant::STRING, "input_" + itos(i + 1) + "/name"));
		}
	}
	if (is_output_port_editable()) {
		p_list->push_back(PropertyInfo(Variant::INT, "output_count", PROPERTY_HINT_RANGE, "0,256"));
		for (int i = 0; i < outputports.size(); i++) {
			p_list->push_back(PropertyInfo(Variant::INT, "output_" + itos(i + 1) + "/type", PROPERTY_HINT_ENUM, types));
			p_list->push_back(PropertyInfo(Variant::STRING, "output_" + itos(i + 1) + "/name"));
		}
	}
	p_list->push_back(PropertyInfo(Variant::BOOL, "sequenced/sequenced"));
}

void VisualScriptLists::add_input_data_port(int p_type, const String &p_name, int p_index) {
	if (!is_input_port_editable()) {
		return;
	}
	Port inp;
	inp.name = p_name;
	inp.type = Variant::Type(p_type);
	// A negative index, the default, appends; otherwise the port goes in at p_index and later ones
	// move up.
	if (p_index < 0) {
		inputports.push_back(inp);
	} else {
		inputports.insert(p_index, inp);
	}
	ports_changed_notify();
}

void VisualScriptLists::set_input_data_port_type(int p_idx, int p_type) {
	// Types have their own flag, 16, apart from the flag for adding and removing. With flags of 8,
	// as on the compose node, this call does nothing.
	if (!is_input_port_type_editable()) {
		return;
	}
	ERR_FAIL_INDEX(p_idx, inputports.size());
	inputports.write[p_idx].type = Variant::Type(p_type);
	ports_changed_notify();
}

void VisualScriptLists::set_input_data_port_name(int p_idx, const String &p_name) {
	// Needs all four low flag bits: flags of 15 pass, flags of 8 or 9 do not.
	if (!is_input_port_name_editable()) {
		return;
	}
	ERR_FAIL_INDEX(p_idx, inputports.size());
	inputports.write[p_idx].name = p_name;
	ports_changed_notify();
}

void VisualScriptLists::remove_input_data_port(int p_argidx) {
	if (!is_input_port_editable()) {
		return;
	}
	ERR_FAIL_INDEX(p_argidx, inputports.size());
	// Later ports move down one: after removing index 1 of 3, the former port 2 is port 1.
	inputports.remove(p_argidx);
	ports_changed_notify();
}

void VisualScriptLists::add_output_data_port(int p_type, const String &p_name, int p_index) {
	// Outputs are governed by flag 1 where inputs use flag 8, so one side can be open while the
	// other is fixed.
	if (!is_output_port_editable()) {
		return;
	}
	Port out;
	out.name = p_name;
	out.type = Variant::Type(p_type);
	if (p_index < 0) {
		outputports.push_back(out);
	} else {
		outputports.insert(p_index, out);
	}
	ports_changed_notify();
}

void VisualScriptLists::set_output_data_port_type(int p_idx, int p_type) {
	if (!is_output_port_type_editable()) {
		return;
	}
	ERR_FAIL_INDEX(p_idx, outputports.size());
	outputports.write[p_idx].type = Variant::Type(p_type);
	ports_changed_notify();
}

void VisualScriptLists::set_output_data_port_name(int p_idx, const String &p_name) {
	if (!is_output_port_name_editable()) {
		return;
	}
	ERR_FAIL_INDEX(p_idx, outputports.size());
	outputports.write[p_idx].name = p_name;
	ports_changed_notify();
}

void VisualScriptLists::remove_output_data_port(int p_argidx) {
	if (!is_output_port_editable()) {
		return;
	}
	ERR_FAIL_INDEX(p_argidx, outputports.size());
	outputports.remove(p_argidx);
	ports_changed_notify();
}

void VisualScriptLists::_bind_methods() {
	ClassDB::bind_method("add_input_data_port", &VisualScriptLists::add_input_data_port);
	ClassDB::bind_method("set_input_data_port_name", &VisualScriptLists::set_input_data_port_name);
	ClassDB::bind_method("set_input_data_port_type", &VisualScriptLists::set_input_data_port_type);
	ClassDB::bind_method("remove_input_data_port", &VisualScriptLists::remove_input_data_port);
	ClassDB::bind_method("add_output_data_port", &VisualScriptLists::add_output_data_port);
	ClassDB::bind_method("set_output_data_port_name", &VisualScriptLists::set_output_data_port_name);
	ClassDB::bind_method("set_output_data_port_type", &VisualScriptLists::set_output_data_port_type);
	ClassDB::bind_method("remove_output_data_port", &VisualScriptLists::remove_output_data_port);
}

VisualScriptNodeInstance *VisualScriptComposeArray::instance(VisualScriptInstance *p_instance) {
	VisualScriptComposeArrayNode *instance = memnew(VisualScriptComposeArrayNode);
	// A snapshot: ports added to the node later do not reach instances already made.
	instance->input_count = inputports.size();
	return instance;
}

void register_visual_script_list_nodes() {
	VisualScriptLanguage::singleton->add_register_func("functions/compose_array", &vs_create_compose_array_node);
}
