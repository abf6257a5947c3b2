/*
 * Keeps a process-wide list of named uniforms so that a reference node can take on the ports and
 * read code of a uniform declared by another node. Naming a uniform node adds or updates its
 * record, and destroying the node removes it. Naming a reference looks the kind up once and caches
 * it in uniform_type, which then picks the row of ref_ports and the branch of generate_code. A
 * uniform should therefore be named before its references, and a reference keeps its cached kind
 * until its own name is set again.
 */
#include "scene/visual_shader/visual_shader_uniform.h"

#include "core/object/class_db.h"

#include <mutex>
#include <vector>

namespace {

struct UniformRecord {
	// Identity only, compared and never dereferenced. VisualShaderNodeUniform passes its own this
	// both to enter and to remove a record.
	const void *owner;
	String name;
	VisualShaderNodeUniformRef::UniformType type;
};

// Entries in the order their nodes were first named.
std::mutex &uniform_registry_lock() {
	static std::mutex lock;
	return lock;
}

std::vector<UniformRecord> &uniform_registry() {
	static std::vector<UniformRecord> records;
	return records;
}

// Output ports of a reference by kind: count, then type and name of each.
struct RefPorts {
	int count;
	VisualShaderNode::PortType types[2];
	const char *names[2];
};

// Indexed by UniformType, so the rows must stay in the enum's order: UNIFORM_TYPE_COLOR is 4 and
// picks the rgb and alpha row. A one-port row leaves its second type zero and its second name
// null, so readers must go by count.
const RefPorts ref_ports[] = {
	{ 1, { VisualShaderNode::PORT_TYPE_SCALAR }, { "" } },
	{ 1, { VisualShaderNode::PORT_TYPE_BOOLEAN }, { "" } },
	{ 1, { VisualShaderNode::PORT_TYPE_VECTOR }, { "" } },
	{ 1, { VisualShaderNode::PORT_TYPE_TRANSFORM }, { "" } },
	{ 2, { VisualShaderNode::PORT_TYPE_VECTOR, VisualShaderNode::PORT_TYPE_SCALAR }, { "rgb", "alpha" } },
	{ 1, { VisualShaderNode::PORT_TYPE_SAMPLER }, { "" } },
};
const int REF_KINDS = sizeof(ref_ports) / sizeof(ref_ports[0]);

} // namespace

void VisualShaderNodeUniformRef::register_uniform(const void *p_owner, const String &p_name, UniformType p_type) {
	std::lock_guard<std::mutex> guard(uniform_registry_lock());
	for (UniformRecord &r : uniform_registry()) {
		if (r.owner == p_owner) {
			// A rename rewrites the record where it stands, so it keeps its precedence over later
			// records of the same name.
			r.name = p_name;
			r.type = p_type;
			return;
		}
	}
	uniform_registry().push_back({ p_owner, p_name, p_type });
}

void VisualShaderNodeUniformRef::unregister_uniform(const void *p_owner) {
	std::lock_guard<std::mutex> guard(uniform_registry_lock());
	std::vector<UniformRecord> &records = uniform_registry();
	for (size_t i = 0; i < records.size(); i++) {
		if (records[i].owner == p_owner) {
			// The remaining records keep their order. If a colour uniform and then a scalar one
			// are both called tint, find_uniform_type answers colour until the first is destroyed,
			// then scalar.
			records.erase(records.begin() + i);
			return;
		}
	}
}

VisualShaderNodeUniformRef::UniformType VisualShaderNodeUniformRef::find_uniform_type(const String &p_name) {
	std::lock_guard<std::mutex> guard(uniform_registry_lock());
	for (const UniformRecord &r : uniform_registry()) {
		if (r.name == p_name) {
			return r.type;
		}
	}
	return UNIFORM_TYPE_SCALAR;
}

int VisualShaderNodeUniformRef::get_output_port_count() const {
	return uniform_type >= 0 && uniform_type < REF_KINDS ? ref_ports[uniform_type].count : 0;
}

VisualShaderNode::PortType VisualShaderNodeUniformRef::get_output_port_type(int p_port) const {
	if (uniform_type < 0 || uniform_type >= REF_KINDS) {
		return PORT_TYPE_SCALAR;
	}
	const RefPorts &r = ref_ports[uniform_type];
	if (r.count == 1) {
		return r.types[0];
	}
	return p_port == 0 ? r.types[0] : r.types[1];
}

String VisualShaderNodeUniformRef::get_output_port_name(int p_port) const {
	// The port is checked against count, not the array size: names[1] of a one-port row is null
	// and must not be turned into a String.
	if (uniform_type < 0 || uniform_type >= REF_KINDS || p_port < 0 || p_port >= ref_ports[uniform_type].count) {
		return String();
	}
	return ref_ports[uniform_type].names[p_port];
}

Vector<StringName> VisualShaderNodeUniformRef::get_editable_properties() const {
	Vector<StringName> props;
	props.push_back("uniform_name");
	return props;
}

String VisualShaderNodeUniformRef::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	switch (uniform_type) {
		case UNIFORM_TYPE_SCALAR:
		case UNIFORM_TYPE_BOOLEAN:
		case UNIFORM_TYPE_VECTOR:
		case UNIFORM_TYPE_TRANSFORM:
			return "\t" + p_output_vars[0] + " = " + uniform_name + ";\n";
		case UNIFORM_TYPE_COLOR:
			return "\t" + p_output_vars[0] + " = " + uniform_name + ".rgb;\n" + "\t" + p_output_vars[1] + " = " + uniform_name + ".a;\n";
		default:
			return String(); // a sampler hands its name on through get_uniform_name
	}
}

void VisualShaderNodeUniformRef::set_uniform_name(const String &p_name) {
	uniform_name = p_name;
	uniform_type = p_name == "[None]" ? UNIFORM_TYPE_SCALAR : find_uniform_type(p_name);
	emit_changed();
}

void VisualShaderNodeUniformRef::_bind_methods() {
	ClassDB::bind_method("set_uniform_name", &VisualShaderNodeUniformRef::set_uniform_name);
	ClassDB::bind_method("get_uniform_name", &VisualShaderNodeUniformRef::get_uniform_name);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "uniform_name", PROPERTY_HINT_ENUM, ""), "set_uniform_name", "get_uniform_name");
}

void VisualShaderNodeUniform::set_uniform_name(const String &p_name) {
	uniform_name = p_name;
	// The record is updated before either signal goes out, and the registry lock is free again by
	// then, so a handler can look up the new name without deadlocking on the non-recursive mutex.
	VisualShaderNodeUniformRef::register_uniform(this, uniform_name, get_uniform_ref_type());
	emit_signal("name_changed");
	emit_changed();
}

void VisualShaderNodeUniform::_bind_methods() {
	ClassDB::bind_method("set_uniform_name", &VisualShaderNodeUniform::set_uniform_name);
	ClassDB::bind_method("get_uniform_name", &VisualShaderNodeUniform::get_uniform_name);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "uniform_name"), "set_uniform_name", "get_uniform_name");
}

VisualShaderNodeUniform::~VisualShaderNodeUniform() {
	// Otherwise a later node allocated at the same address would take over this record. A node
	// that was never named has none, and the call changes nothing.
	VisualShaderNodeUniformRef::unregister_uniform(this);
}
