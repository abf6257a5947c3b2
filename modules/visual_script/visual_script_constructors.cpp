/*
 * Supplies the visual script nodes that build a built-in value from its constructor arguments and
 * split one into its members. Registration walks the constructors of the Variant types and files
 * each under a menu name in a shared map, which the creation callback later searches by that same
 * name, so registration has to come first. A node holds the editable description (type, argument
 * list or element list), and its instance() copies what running needs into a separate object whose
 * step() does the work. Splitting nodes get their element list from a default value of the chosen
 * type or from a stored cache.
 */
#include "modules/visual_script/visual_script_constructors.h"

#include "core/object/class_db.h"
#include "modules/visual_script/visual_script_property_nodes.h"

namespace {

// Keeps a property saved with the node but out of the inspector, for data that is set by code and
// not edited by hand.
const uint32_t VS_CONSTRUCT_USAGE_INTERNAL = PROPERTY_USAGE_NOEDITOR | 1048576;

struct VSConstructorEntry {
	Variant::Type type = Variant::NIL;
	MethodInfo constructor;
};

// Filled while the module registers, read by create_constructor_node.
Map<String, VSConstructorEntry> &vs_constructor_map() {
	// Built on the first call and shared by every caller after it, so registering, creating and
	// unregistering all see the same entries.
	static Map<String, VSConstructorEntry> map;
	return map;
}

class VisualScriptNodeInstanceConstructor : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	Variant::Type type = Variant::NIL;
	// Has to match the number of values in p_inputs, because construct reads that many pointers.
	int argcount = 0;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		Variant::CallError ce;
		*p_outputs[0] = Variant::construct(type, p_inputs, argcount, ce);
		// Whatever reason construct gives for failing, the graph is told of one error kind with a
		// fixed message; the detail in ce is dropped.
		if (ce.error != Variant::CallError::CALL_OK) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			r_error_str = "Invalid arguments for constructor";
		}
		return 0;
	}
};

class VisualScriptNodeInstanceDeconstruct : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	// Member names in output port order: outputs[i] is read into p_outputs[i].
	Vector<StringName> outputs;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// A copy of its own, so writing an output can't alter the value that later elements are
		// still read from.
		Variant in = *p_inputs[0];
		for (int i = 0; i < outputs.size(); i++) {
			bool valid = false;
			*p_outputs[i] = in.get(String(outputs[i]), &valid);
			// The first missing member ends the step, with earlier outputs already written. With
			// outputs x, y and z and a Vector2 as input, x and y are filled and z raises the
			// error.
			if (!valid) {
				r_error_str = "Can't obtain element '" + String(outputs[i]) + "' from " + Variant::get_type_name(in.get_type());
				r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
				return 0;
			}
		}
		return 0;
	}
};

// The type is a template argument because a creation callback receives only a name. Each
// instantiation is thus a plain function with its type built in, and needs no map lookup.
template <Variant::Type T>
Ref<VisualScriptNode> vs_create_node_deconst_typed(const String &p_name) {
	Ref<VisualScriptDeconstruct> node;
	node.instance();
	node->set_deconstruct_type(T);
	return node;
}

} // namespace

// ---------------------------------------------------------------------------
// Building a value

PropertyInfo VisualScriptConstructor::get_input_value_port_info(int p_idx) const {
	// A port past the list would be read past its end.
	ERR_FAIL_INDEX_V(p_idx, constructor.arguments.size(), PropertyInfo());
	int i = 0;
	for (const List<PropertyInfo>::Element *E = constructor.arguments.front(); E; E = E->next(), i++) {
		if (i == p_idx) {
			return E->get();
		}
	}
	return PropertyInfo();
}

// Changes the type alone and leaves the argument list as it was, so a caller switching to another
// constructor has to call set_constructor too.
void VisualScriptConstructor::set_constructor_type(int p_type) {
	if (type == p_type) {
		return;
	}
	type = Variant::Type(p_type);
	ports_changed_notify();
}

void VisualScriptConstructor::set_constructor(const Dictionary &p_info) {
	// Stored as given, unchecked here: the values on the input ports are
	// checked when the node runs, by Variant::construct.
	constructor = MethodInfo::from_dict(p_info);
	// Input ports are described from the argument list, so a new list means new ports, even when
	// the type stays the same.
	ports_changed_notify();
}

VisualScriptNodeInstance *VisualScriptConstructor::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceConstructor *instance = memnew(VisualScriptNodeInstanceConstructor);
	instance->instance = p_instance;
	instance->type = type;
	// Taken from the list at this moment; later edits to the node don't reach an instance that
	// already exists.
	instance->argcount = constructor.arguments.size();
	return instance;
}

void VisualScriptConstructor::_bind_methods() {
	ClassDB::bind_method("set_constructor_type", &VisualScriptConstructor::set_constructor_type);
	ClassDB::bind_method("get_constructor_type", &VisualScriptConstructor::get_constructor_type);
	ClassDB::bind_method("set_constructor", &VisualScriptConstructor::set_constructor);
	ClassDB::bind_method("get_constructor", &VisualScriptConstructor::get_constructor);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type", PROPERTY_HINT_NONE, "", VS_CONSTRUCT_USAGE_INTERNAL), "set_constructor_type", "get_constructor_type");
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "constructor", PROPERTY_HINT_NONE, "", VS_CONSTRUCT_USAGE_INTERNAL), "set_constructor", "get_constructor");
}

// One callback serves all constructors, so p_name must be the full registered name, prefix and
// argument text included. An unknown name gives a null reference.
Ref<VisualScriptNode> create_constructor_node(const String &p_name) {
	Map<String, VSConstructorEntry> &constructor_map = vs_constructor_map();
	ERR_FAIL_COND_V(!constructor_map.has(p_name), Ref<VisualScriptNode>());
	Map<String, VSConstructorEntry>::Element *E = constructor_map.find(p_name);
	Ref<VisualScriptConstructor> vsc;
	vsc.instance();
	vsc->set_constructor_type(E->value().type);
	vsc->set_constructor(E->value().constructor);
	return vsc;
}

// ---------------------------------------------------------------------------
// Splitting a value

PropertyInfo VisualScriptDeconstruct::get_output_value_port_info(int p_idx) const {
	// A port past the list would be read past its end.
	ERR_FAIL_INDEX_V(p_idx, elements.size(), PropertyInfo());
	return PropertyInfo(elements[p_idx].type, elements[p_idx].name);
}

// Finds the members by building a default value of the type and asking it for its property list,
// so no table of members per type is kept here.
void VisualScriptDeconstruct::_update_elements() {
	elements.resize(0);
	Variant::CallError ce;
	Variant v = Variant::construct(type, nullptr, 0, ce);
	List<PropertyInfo> pinfo;
	v.get_property_list(&pinfo);
	for (List<PropertyInfo>::Element *E = pinfo.front(); E; E = E->next()) {
		Element e;
		e.name = E->get().name;
		e.type = E->get().type;
		elements.push_back(e);
	}
}

void VisualScriptDeconstruct::set_deconstruct_type(int p_type) {
	if (type == p_type) {
		return;
	}
	type = Variant::Type(p_type);
	// Rebuilt before the notification, so that listeners asking for the ports get the members of
	// the new type.
	_update_elements();
	ports_changed_notify();
}

void VisualScriptDeconstruct::_set_elem_cache(const Array &p_elements) {
	// The array is flat, a name followed by its type number, so an odd size means a broken pair
	// and the current elements are kept.
	ERR_FAIL_COND(p_elements.size() % 2 == 1);
	Vector<Element> read;
	for (int i = 0; i < p_elements.size() / 2; i++) {
		Element e;
		// Pair i sits at 2i and 2i + 1: an array of four gives two elements, the second read from
		// indexes 2 and 3.
		e.name = String(p_elements[i * 2 + 0]);
		int t = p_elements[i * 2 + 1];
		e.type = Variant::Type(t);
		read.push_back(e);
	}
	elements = read;
}

// Writes the same flat name and type pairs that _set_elem_cache reads, so the two layouts must
// change together.
Array VisualScriptDeconstruct::_get_elem_cache() const {
	Array ret;
	for (int i = 0; i < elements.size(); i++) {
		ret.push_back(String(elements[i].name));
		ret.push_back(int(elements[i].type));
	}
	return ret;
}

VisualScriptNodeInstance *VisualScriptDeconstruct::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceDeconstruct *instance = memnew(VisualScriptNodeInstanceDeconstruct);
	instance->instance = p_instance;
	// Only names are copied, since step() looks members up by name; keeping their order ties each
	// one to its output port.
	for (int i = 0; i < elements.size(); i++) {
		instance->outputs.push_back(elements[i].name);
	}
	return instance;
}

void VisualScriptDeconstruct::_bind_methods() {
	ClassDB::bind_method("set_deconstruct_type", &VisualScriptDeconstruct::set_deconstruct_type);
	ClassDB::bind_method("get_deconstruct_type", &VisualScriptDeconstruct::get_deconstruct_type);
	ClassDB::bind_method("_set_elem_cache", &VisualScriptDeconstruct::_set_elem_cache);
	ClassDB::bind_method("_get_elem_cache", &VisualScriptDeconstruct::_get_elem_cache);
	// The position in the hint is the stored value, so "Any" takes place 0, that of NIL, and the
	// loop starts at 1 to keep the rest in line.
	String argt = "Any";
	for (int i = 1; i < Variant::VARIANT_MAX; i++) {
		argt += "," + Variant::get_type_name(Variant::Type(i));
	}
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type", PROPERTY_HINT_ENUM, argt), "set_deconstruct_type", "get_deconstruct_type");
	// Setting the type rebuilds the elements, so a stored cache has to be applied after the type
	// for its list to be the one that stays.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "elem_cache", PROPERTY_HINT_NONE, "", VS_CONSTRUCT_USAGE_INTERNAL), "_set_elem_cache", "_get_elem_cache");
}

// ---------------------------------------------------------------------------

void register_visual_script_constructor_nodes() {
	VisualScriptLanguage *lang = VisualScriptLanguage::singleton;
	for (int i = 1; i < Variant::VARIANT_MAX; i++) {
		List<MethodInfo> constructors;
		Variant::get_constructor_list(Variant::Type(i), &constructors);
		for (List<MethodInfo>::Element *E = constructors.front(); E; E = E->next()) {
			const MethodInfo &mi = E->get();
			if (mi.arguments.size() == 0) {
				continue;
			}
			String args;
			// A lone argument is shown by its type, which tells one-argument conversions apart;
			// longer lists show argument names, as in "Vector2(x, y)" for arguments x and y.
			if (mi.arguments.size() == 1) {
				args = Variant::get_type_name(mi.arguments.front()->get().type);
			} else {
				for (const List<PropertyInfo>::Element *A = mi.arguments.front(); A; A = A->next()) {
					if (A != mi.arguments.front()) {
						args += ", ";
					}
					args += A->get().name;
				}
			}
			String name = "functions/constructors/" + Variant::get_type_name(Variant::Type(i)) + "(" + args + ")";
			VSConstructorEntry entry;
			entry.type = Variant::Type(i);
			entry.constructor = mi;
			// The key must equal the name registered on the next line, or creation would fail to
			// find it. A repeated name replaces the earlier entry.
			vs_constructor_map()[name] = entry;
			lang->add_register_func(name, &create_constructor_node);
		}
	}

	// Only these ten types get a ready-made splitting node; the type property can be set to others
	// afterwards.
	lang->add_register_func("functions/deconstruct/" + Variant::get_type_name(Variant::VECTOR2), &vs_create_node_deconst_typed<Variant::VECTOR2>);
	lang->add_register_func("functions/deconstruct/" + Variant::get_type_name(Variant::VECTOR3), &vs_create_node_deconst_typed<Variant::VECTOR3>);
	lang->add_register_func("functions/deconstruct/" + Variant::get_type_name(Variant::COLOR), &vs_create_node_deconst_typed<Variant::COLOR>);
	lang->add_register_func("functions/deconstruct/" + Variant::get_type_name(Variant::RECT2), &vs_create_node_deconst_typed<Variant::RECT2>);
	lang->add_register_func("functions/deconstruct/" + Variant::get_type_name(Variant::TRANSFORM2D), &vs_create_node_deconst_typed<Variant::TRANSFORM2D>);
	lang->add_register_func("functions/deconstruct/" + Variant::get_type_name(Variant::PLANE), &vs_create_node_deconst_typed<Variant::PLANE>);
	lang->add_register_func("functions/deconstruct/" + Variant::get_type_name(Variant::QUAT), &vs_create_node_deconst_typed<Variant::QUAT>);
	lang->add_register_func("functions/deconstruct/" + Variant::get_type_name(Variant::AABB), &vs_create_node_deconst_typed<Variant::AABB>);
	lang->add_register_func("functions/deconstruct/" + Variant::get_type_name(Variant::BASIS), &vs_create_node_deconst_typed<Variant::BASIS>);
	lang->add_register_func("functions/deconstruct/" + Variant::get_type_name(Variant::TRANSFORM), &vs_create_node_deconst_typed<Variant::TRANSFORM>);
}

void unregister_visual_script_constructor_nodes() {
	// The map is static and would otherwise hold its method descriptions until the process exits.
	// After this, create_constructor_node refuses every name.
	vs_constructor_map().clear();
}
