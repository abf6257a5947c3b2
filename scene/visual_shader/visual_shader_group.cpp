#include "scene/visual_shader/visual_shader_group.h"

#include "core/object/class_db.h"

namespace {

// The non-empty entries of a description, in order.
Vector<String> group_entries(const String &p_text) {
	return p_text.split(";", false);
}

// The raw pieces between ";" (empty ones kept), so that an entry can be
// rewritten at its own place in the text.
Vector<String> group_pieces(const String &p_text) {
	return p_text.split(";", true);
}

String join_group_pieces(const Vector<String> &p_pieces) {
	String out;
	for (int i = 0; i < p_pieces.size(); i++) {
		if (i > 0) {
			out += ";";
		}
		out += p_pieces[i];
	}
	return out;
}

// The entry with its id field (the text before its first ",") replaced.
String with_group_id(const String &p_entry, int p_id) {
	const int comma = p_entry.find(",");
	return itos(p_id) + (comma == -1 ? String() : p_entry.substr(comma, p_entry.length() - comma));
}

// Rewrites the id of every entry from position p_from on to its position.
String renumber_group(const String &p_text, int p_from) {
	Vector<String> pieces = group_pieces(p_text);
	int position = 0;
	for (int i = 0; i < pieces.size(); i++) {
		if (pieces[i].empty()) {
			continue;
		}
		if (position >= p_from) {
			pieces.write[i] = with_group_id(pieces[i], position);
		}
		position++;
	}
	return join_group_pieces(pieces);
}

// Adds the entry at position p_id (where the p_id-th non-empty entry starts
// in the text as it stands), or at the end when p_id is past the last;
// nothing when negative. Positions are found in the raw text, so empty
// entries a stored description may carry (";;") do not shift the cut into
// another entry, and an appended entry gets a ";" before it when the last
// one has none: either would otherwise fuse two entries into one malformed.
String insert_group_entry(const String &p_text, int p_id, const String &p_entry) {
	if (p_id < 0) {
		return p_text;
	}
	const Vector<String> pieces = group_pieces(p_text);
	int at = 0;
	int position = 0;
	for (int i = 0; i < pieces.size(); i++) {
		if (!pieces[i].empty()) {
			if (position == p_id) {
				return p_text.insert(at, p_entry);
			}
			position++;
		}
		at += pieces[i].length() + 1;
	}
	if (p_text.empty() || p_text.ends_with(";")) {
		return p_text + p_entry;
	}
	return p_text + ";" + p_entry;
}

// Without the first entry whose id field reads as p_id (and its ";").
String remove_group_entry(const String &p_text, int p_id) {
	const Vector<String> pieces = group_pieces(p_text);
	String out;
	bool removed = false;
	for (int i = 0; i < pieces.size(); i++) {
		const bool last = i == pieces.size() - 1;
		if (!removed && !pieces[i].empty() && pieces[i].get_slicec(',', 0).to_int() == p_id) {
			removed = true;
			continue; // the entry and the ";" after it
		}
		out += pieces[i];
		if (!last) {
			out += ";";
		}
	}
	return out;
}

} // namespace

void VisualShaderNodeGroupBase::set_inputs(const String &p_inputs) {
	if (inputs == p_inputs) {
		return;
	}
	input_ports.clear();
	inputs = p_inputs;
	const Vector<String> entries = group_entries(inputs);
	for (int i = 0; i < entries.size(); i++) {
		const Vector<String> arr = entries[i].split(",", true);
		ERR_FAIL_COND(arr.size() != 3);
		Port port;
		port.type = PortType(arr[1].to_int());
		port.name = arr[2];
		input_ports[arr[0].to_int()] = port;
	}
}

void VisualShaderNodeGroupBase::set_outputs(const String &p_outputs) {
	if (outputs == p_outputs) {
		return;
	}
	output_ports.clear();
	outputs = p_outputs;
	const Vector<String> entries = group_entries(outputs);
	for (int i = 0; i < entries.size(); i++) {
		const Vector<String> arr = entries[i].split(",", true);
		ERR_FAIL_COND(arr.size() != 3);
		Port port;
		port.type = PortType(arr[1].to_int());
		port.name = arr[2];
		output_ports[arr[0].to_int()] = port;
	}
}

void VisualShaderNodeGroupBase::_apply_port_changes() {
	const Vector<String> in_entries = group_entries(inputs);
	const Vector<String> out_entries = group_entries(outputs);
	input_ports.clear();
	output_ports.clear();
	for (int i = 0; i < in_entries.size(); i++) {
		const Vector<String> arr = in_entries[i].split(",", true);
		ERR_FAIL_COND(arr.size() != 3);
		Port port;
		port.type = PortType(arr[1].to_int());
		port.name = arr[2];
		input_ports[i] = port;
	}
	for (int i = 0; i < out_entries.size(); i++) {
		const Vector<String> arr = out_entries[i].split(",", true);
		ERR_FAIL_COND(arr.size() != 3);
		Port port;
		port.type = PortType(arr[1].to_int());
		port.name = arr[2];
		output_ports[i] = port;
	}
}

bool VisualShaderNodeGroupBase::is_valid_port_name(const String &p_name) const {
	if (!p_name.is_valid_identifier()) {
		return false;
	}
	for (int i = 0; i < get_input_port_count(); i++) {
		if (get_input_port_name(i) == p_name) {
			return false;
		}
	}
	for (int i = 0; i < get_output_port_count(); i++) {
		if (get_output_port_name(i) == p_name) {
			return false;
		}
	}
	return true;
}

void VisualShaderNodeGroupBase::add_input_port(int p_id, int p_type, const String &p_name) {
	// The description could not carry such a name, nor read such a type back as a port.
	ERR_FAIL_COND(p_name.find(",") != -1 || p_name.find(";") != -1);
	ERR_FAIL_COND(p_type < 0 || p_type >= PORT_TYPE_MAX);
	const String entry = itos(p_id) + "," + itos(p_type) + "," + p_name + ";";
	inputs = renumber_group(insert_group_entry(inputs, p_id, entry), 0);
	_apply_port_changes();
}

void VisualShaderNodeGroupBase::add_output_port(int p_id, int p_type, const String &p_name) {
	// As for the inputs: such a name or type would corrupt the stored description.
	ERR_FAIL_COND(p_name.find(",") != -1 || p_name.find(";") != -1);
	ERR_FAIL_COND(p_type < 0 || p_type >= PORT_TYPE_MAX);
	const String entry = itos(p_id) + "," + itos(p_type) + "," + p_name + ";";
	outputs = renumber_group(insert_group_entry(outputs, p_id, entry), 0);
	_apply_port_changes();
}

void VisualShaderNodeGroupBase::remove_input_port(int p_id) {
	ERR_FAIL_COND(!has_input_port(p_id));
	inputs = renumber_group(remove_group_entry(inputs, p_id), MAX(p_id, 0));
	_apply_port_changes();
}

void VisualShaderNodeGroupBase::remove_output_port(int p_id) {
	ERR_FAIL_COND(!has_output_port(p_id));
	outputs = renumber_group(remove_group_entry(outputs, p_id), MAX(p_id, 0));
	_apply_port_changes();
}

namespace {

// Replaces field p_field of the first entry whose id reads as p_id; false
// (text unchanged) when an entry before it or it is malformed, reported as
// p_function, the setter it serves.
bool set_group_field(String &r_text, int p_id, int p_field, const String &p_value, const char *p_function) {
	QV_REPORTS_FOR(p_function);
	Vector<String> pieces = group_pieces(r_text);
	for (int i = 0; i < pieces.size(); i++) {
		if (pieces[i].empty()) {
			continue;
		}
		Vector<String> arr = pieces[i].split(",", true);
		if (arr.size() != 3) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"arr.size() != 3\" is true."); // as the setter's own check
			return false;
		}
		if (arr[0].to_int() == p_id) {
			arr.write[p_field] = p_value;
			pieces.write[i] = arr[0] + "," + arr[1] + "," + arr[2];
			break;
		}
	}
	r_text = join_group_pieces(pieces);
	return true;
}

} // namespace

void VisualShaderNodeGroupBase::set_input_port_name(int p_id, const String &p_name) {
	ERR_FAIL_COND(!has_input_port(p_id));
	ERR_FAIL_COND(!is_valid_port_name(p_name));
	if (input_ports[p_id].name == p_name) {
		return;
	}
	if (set_group_field(inputs, p_id, 2, p_name, "set_input_port_name")) {
		_apply_port_changes();
	}
}

void VisualShaderNodeGroupBase::set_output_port_name(int p_id, const String &p_name) {
	ERR_FAIL_COND(!has_output_port(p_id));
	ERR_FAIL_COND(!is_valid_port_name(p_name));
	if (output_ports[p_id].name == p_name) {
		return;
	}
	if (set_group_field(outputs, p_id, 2, p_name, "set_output_port_name")) {
		_apply_port_changes();
	}
}

void VisualShaderNodeGroupBase::set_input_port_type(int p_id, int p_type) {
	ERR_FAIL_COND(!has_input_port(p_id));
	ERR_FAIL_COND(p_type < 0 || p_type >= PORT_TYPE_MAX);
	if (input_ports[p_id].type == p_type) {
		return;
	}
	if (set_group_field(inputs, p_id, 1, itos(p_type), "set_input_port_type")) {
		_apply_port_changes();
	}
}

void VisualShaderNodeGroupBase::set_output_port_type(int p_id, int p_type) {
	ERR_FAIL_COND(!has_output_port(p_id));
	ERR_FAIL_COND(p_type < 0 || p_type >= PORT_TYPE_MAX);
	if (output_ports[p_id].type == p_type) {
		return;
	}
	if (set_group_field(outputs, p_id, 1, itos(p_type), "set_output_port_type")) {
		_apply_port_changes();
	}
}

VisualShaderNode::PortType VisualShaderNodeGroupBase::get_input_port_type(int p_id) const {
	ERR_FAIL_COND_V(!input_ports.has(p_id), (PortType)0);
	return input_ports[p_id].type;
}

String VisualShaderNodeGroupBase::get_input_port_name(int p_id) const {
	ERR_FAIL_COND_V(!input_ports.has(p_id), "");
	return input_ports[p_id].name;
}

VisualShaderNode::PortType VisualShaderNodeGroupBase::get_output_port_type(int p_id) const {
	ERR_FAIL_COND_V(!output_ports.has(p_id), (PortType)0);
	return output_ports[p_id].type;
}

String VisualShaderNodeGroupBase::get_output_port_name(int p_id) const {
	ERR_FAIL_COND_V(!output_ports.has(p_id), "");
	return output_ports[p_id].name;
}

void VisualShaderNodeGroupBase::_bind_methods() {
	ClassDB::bind_method("set_size", &VisualShaderNodeGroupBase::set_size);
	ClassDB::bind_method("get_size", &VisualShaderNodeGroupBase::get_size);
	ClassDB::bind_method("set_inputs", &VisualShaderNodeGroupBase::set_inputs);
	ClassDB::bind_method("get_inputs", &VisualShaderNodeGroupBase::get_inputs);
	ClassDB::bind_method("set_outputs", &VisualShaderNodeGroupBase::set_outputs);
	ClassDB::bind_method("get_outputs", &VisualShaderNodeGroupBase::get_outputs);
	ClassDB::bind_method("is_valid_port_name", &VisualShaderNodeGroupBase::is_valid_port_name);
	ClassDB::bind_method("add_input_port", &VisualShaderNodeGroupBase::add_input_port);
	ClassDB::bind_method("remove_input_port", &VisualShaderNodeGroupBase::remove_input_port);
	ClassDB::bind_method("get_input_port_count", &VisualShaderNodeGroupBase::get_input_port_count);
	ClassDB::bind_method("has_input_port", &VisualShaderNodeGroupBase::has_input_port);
	ClassDB::bind_method("clear_input_ports", &VisualShaderNodeGroupBase::clear_input_ports);
	ClassDB::bind_method("add_output_port", &VisualShaderNodeGroupBase::add_output_port);
	ClassDB::bind_method("remove_output_port", &VisualShaderNodeGroupBase::remove_output_port);
	ClassDB::bind_method("get_output_port_count", &VisualShaderNodeGroupBase::get_output_port_count);
	ClassDB::bind_method("has_output_port", &VisualShaderNodeGroupBase::has_output_port);
	ClassDB::bind_method("clear_output_ports", &VisualShaderNodeGroupBase::clear_output_ports);
	ClassDB::bind_method("set_input_port_name", &VisualShaderNodeGroupBase::set_input_port_name);
	ClassDB::bind_method("set_input_port_type", &VisualShaderNodeGroupBase::set_input_port_type);
	ClassDB::bind_method("set_output_port_name", &VisualShaderNodeGroupBase::set_output_port_name);
	ClassDB::bind_method("set_output_port_type", &VisualShaderNodeGroupBase::set_output_port_type);
	ClassDB::bind_method("get_free_input_port_id", &VisualShaderNodeGroupBase::get_free_input_port_id);
	ClassDB::bind_method("get_free_output_port_id", &VisualShaderNodeGroupBase::get_free_output_port_id);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "size"), "set_size", "get_size");
}

VisualShaderNodeGroupBase::VisualShaderNodeGroupBase() {
	inline_output_declarations = false;
}
