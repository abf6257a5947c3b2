/*
 * Implements two visual script graph nodes, one that writes a property and one that reads it, plus
 * the runtime objects that do the work while a script runs. The nodes hold the editable settings,
 * and their port infos, captions and inspector hints are computed from those settings on request.
 * instance() copies the settings into a runtime object, whose step() picks its target by call
 * mode: the script's owner, a node found by path, or the value arriving on the first input port. A
 * write with an index or an operator reads the property first, merges the new value in and writes
 * the whole back. Both nodes keep a type cache that gives the value port its type when ClassDB
 * does not list the property.
 */
#include "modules/visual_script/visual_script_property_nodes.h"

#include "core/object/class_db.h"
#include "core/object/resource.h"

namespace {

// Hints and usage the property tables use that have no enumerator here.
const PropertyHint VS_PROP_HINT_TYPE_NAME = PropertyHint(24);
const PropertyHint VS_PROP_HINT_SCENE_NODE_PATH = PropertyHint(25);
const PropertyHint VS_PROP_HINT_BUILTIN_TYPE_PROPERTY = PropertyHint(30);
const PropertyHint VS_PROP_HINT_CLASS_PROPERTY = PropertyHint(31);
const PropertyHint VS_PROP_HINT_SCRIPT_PROPERTY = PropertyHint(33);
// Built on PROPERTY_USAGE_NOEDITOR, so a property with this usage is still saved but not shown in
// the inspector, whereas usage 0 gives up both.
const uint32_t VS_PROP_USAGE_INTERNAL = PROPERTY_USAGE_NOEDITOR | 1048576;

// Indexed by call mode for the first three modes: 0 gives "Self", 1 "Scene Node", 2 "Instance".
// Basic type has no entry, so both get_text() methods must deal with it before they index here.
const char *vs_prop_mode_texts[] = { "Self", "Scene Node", "Instance" };

// The loaded script under p_path, or null (never loads it).
Script *vs_cached_script(const String &p_path, Ref<Resource> &r_hold) {
	// Asking the cache first is what keeps a mere hint or type lookup from loading a script from
	// disk.
	if (p_path == String() || !ResourceCache::has(p_path)) {
		return nullptr;
	}
	// The function returns a raw pointer, so the reference that keeps the script alive lives in
	// the caller's r_hold. The caller must keep r_hold for as long as it uses the pointer.
	r_hold = ResourceCache::get_ref(p_path);
	// A cached resource that is not a Script also ends up as null here.
	return Object::cast_to<Script>(r_hold.ptr());
}

// The enum hint of an index: an empty first choice, then every member of a
// default value of p_type. Usage 0 when the type has no members and no index
// is set: a node built by a script has no stored type, and its index must
// still be saved.
void vs_prop_index_hint(Variant::Type p_type, const StringName &p_index, PropertyInfo &p_property) {
	// The value is built only so that it can list its members; its contents do not matter.
	Variant::CallError ce;
	Variant v = Variant::construct(p_type, nullptr, 0, ce);
	List<PropertyInfo> plist;
	v.get_property_list(&plist);
	String options;
	// Each name is put after a comma, so a Vector2 gives ",x,y". The leading comma makes the empty
	// first choice, which stands for no index.
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		options += "," + E->get().name;
	}
	p_property.hint = PROPERTY_HINT_ENUM;
	p_property.hint_string = options;
	p_property.type = Variant::STRING;
	if (options == String() && p_index == StringName()) {
		p_property.usage = 0;
	}
}

// The property hint shared by both nodes, by call mode.
void vs_prop_property_hint(int p_mode, Variant::Type p_basic_type, const Ref<VisualScript> &p_script, const StringName &p_base_type, const String &p_base_script, PropertyInfo &p_property) {
	// Both nodes pass their mode as an int and it is compared with the write node's enumerators,
	// so the two CallMode enums must keep the same numbering.
	switch (p_mode) {
		case VisualScriptPropertySet::CALL_MODE_BASIC_TYPE:
			p_property.hint = VS_PROP_HINT_BUILTIN_TYPE_PROPERTY;
			p_property.hint_string = Variant::get_type_name(p_basic_type);
			break;
		case VisualScriptPropertySet::CALL_MODE_SELF:
			// With no script the property info keeps the hint it came with.
			if (p_script.is_valid()) {
				p_property.hint = VS_PROP_HINT_SCRIPT_PROPERTY;
				// The hint carries the instance id of the live script object as text, not its
				// path.
				p_property.hint_string = itos(p_script->get_instance_id());
			}
			break;
		case VisualScriptPropertySet::CALL_MODE_INSTANCE: {
			// The class hint is the fallback. It is replaced below when the base script is in the
			// cache, since a script can add properties its base class does not have.
			p_property.hint = VS_PROP_HINT_CLASS_PROPERTY;
			p_property.hint_string = p_base_type;
			// Keeps the script alive until its id has been written into the hint; the id itself
			// holds no reference.
			Ref<Resource> hold;
			Script *script = vs_cached_script(p_base_script, hold);
			if (script) {
				p_property.hint = VS_PROP_HINT_SCRIPT_PROPERTY;
				p_property.hint_string = itos(script->get_instance_id());
			}
		} break;
		case VisualScriptPropertySet::CALL_MODE_NODE_PATH:
			p_property.hint = VS_PROP_HINT_CLASS_PROPERTY;
			p_property.hint_string = p_base_type;
			break;
	}
}

// The node at p_path from the running object, or null with the node's
// error; the reading node offers its two texts to a project translation
// (p_translated), the writing node gives them as they are.
Object *vs_prop_path_target(VisualScriptInstance *p_instance, const NodePath &p_path, bool p_translated, Variant::CallError &r_error, String &r_error_str) {
	Object *owner = p_instance->get_owner_ptr();
	// get_node exists only on Node, while a script's owner can be another kind of object.
	if (!owner || !owner->is_class("Node")) {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		r_error_str = p_translated ? RTR("Base object is not a Node!") : String("Base object is not a Node!");
		return nullptr;
	}
	// The call takes an array of pointers to Variant, so the path is wrapped in a local that lives
	// until the call is over.
	Variant path = p_path;
	const Variant *path_arg = &path;
	Variant::CallError path_error;
	Object *target = visual_script_engine_call(owner, "get_node", &path_arg, 1, path_error);
	// path_error is not consulted; a null target alone marks the failure. r_error is filled in
	// before returning, so a caller that gets null only has to stop.
	if (!target) {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		r_error_str = p_translated ? RTR("Path does not lead Node!") : String("Path does not lead Node!");
	}
	return target;
}

// Indexed by AssignOp, so the order must follow that enum, as must the caption texts, the
// assign_op enum hint and the bound constant names. Entry 0 is not evaluated, because _combine()
// uses the table only for operators above ASSIGN_OP_NONE.
const Variant::Operator vs_assign_operators[VisualScriptPropertySet::ASSIGN_OP_MAX] = {
	Variant::OP_MAX, // a plain write
	Variant::OP_ADD,
	Variant::OP_SUBTRACT,
	Variant::OP_MULTIPLY,
	Variant::OP_DIVIDE,
	Variant::OP_MODULE,
	Variant::OP_SHIFT_LEFT,
	Variant::OP_SHIFT_RIGHT,
	Variant::OP_BIT_AND,
	Variant::OP_BIT_OR,
	Variant::OP_BIT_XOR,
};

// Runtime side of the write node. instance() fills the fields once, and step() works from these
// copies without going back to the node.
class VisualScriptNodeInstancePropertySet : public VisualScriptNodeInstance {
public:
	VisualScriptPropertySet::CallMode call_mode = VisualScriptPropertySet::CALL_MODE_SELF;
	NodePath base_path;
	StringName property;
	// Borrowed, not owned. step() asks it for the owner on each run instead of keeping the owner's
	// pointer.
	VisualScriptInstance *script_instance = nullptr;
	VisualScriptPropertySet::AssignOp assign_op = VisualScriptPropertySet::ASSIGN_OP_NONE;
	// Empty means that the write concerns the whole property.
	StringName index;
	bool read_before_write = false; // an index or a compound assignment

	// The value to write back: p_current with the new value put in. A value
	// that cannot take the member stays as it was, plain or compound, and
	// writing that back loses nothing. An operator's own success is not
	// asked: one that does not apply to the two values gives nil, which is
	// written, and only the target's refusal of it reports. A failed read,
	// of the property or of the member, is a nil that goes on through the
	// same steps (a dictionary lacking the key gains it), so only the last
	// write decides.
	void _combine(Variant &p_current, const Variant &p_value) {
		bool valid = true;
		// A plain write to a member does not need the member's old value: index x and value 5 turn
		// (1, 2) into (5, 2).
		if (index != StringName() && assign_op == VisualScriptPropertySet::ASSIGN_OP_NONE) {
			p_current.set_named(index, p_value);
			return;
		}
		// The operator works on the member when there is an index, otherwise on the whole
		// property. With index x, ASSIGN_OP_ADD and value 5, a property of (1, 2) gives working 1,
		// then 6, and (6, 2) is written back.
		Variant working = index != StringName() ? p_current.get_named(index, &valid) : p_current;
		if (assign_op > VisualScriptPropertySet::ASSIGN_OP_NONE && assign_op < VisualScriptPropertySet::ASSIGN_OP_MAX) {
			Variant result;
			// The old value is the left operand and the input the right one, so subtracting 3 from
			// a property of 10 gives 7.
			Variant::evaluate(vs_assign_operators[assign_op], working, p_value, result, valid);
			working = result;
		}
		if (index != StringName()) {
			p_current.set_named(index, working);
			return;
		}
		p_current = working;
	}

	// Returns whether the target accepted the final set.
	bool _write_object(Object *p_target, const Variant &p_value) {
		bool valid = true;
		if (!read_before_write) {
			p_target->set(property, p_value, &valid);
			return valid;
		}
		// get() hands back the property by value. Changing x in a Vector2 obtained this way does
		// not reach the object until the whole vector is set again, which is why the write takes
		// three steps.
		Variant current = p_target->get(property, &valid);
		_combine(current, p_value);
		p_target->set(property, current, &valid);
		return valid;
	}

	// The same steps for a target held in a Variant. p_target itself is changed, so step() passes
	// its own copy and then puts that copy on the output port.
	bool _write_value(Variant &p_target, const Variant &p_value) {
		bool valid = true;
		if (!read_before_write) {
			p_target.set_named(property, p_value, &valid);
			return valid;
		}
		Variant current = p_target.get_named(property, &valid);
		_combine(current, p_value);
		p_target.set_named(property, current, &valid);
		return valid;
	}

	// The message names the input value, not the combined one: a refused Add of 5 reports 5,
	// whatever the sum was.
	String _object_error(Object *p_target, const Variant &p_value) const {
		return "Invalid set value '" + String(p_value) + "' on property '" + String(property) + "' of type " + p_target->get_class();
	}

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		switch (call_mode) {
			case VisualScriptPropertySet::CALL_MODE_SELF:
			case VisualScriptPropertySet::CALL_MODE_NODE_PATH: {
				// The owner is the target in self mode; in node path mode it is only the starting
				// point and is replaced below.
				Object *target = script_instance->get_owner_ptr();
				if (call_mode == VisualScriptPropertySet::CALL_MODE_NODE_PATH) {
					target = vs_prop_path_target(script_instance, base_path, false, r_error, r_error_str);
					if (!target) {
						// vs_prop_path_target() has already set the error and its text.
						return 0;
					}
				}
				// In these two modes the value is on port 0. In the two modes below port 0 carries
				// the target and the value is on port 1, matching get_input_value_port_count().
				if (!_write_object(target, *p_inputs[0])) {
					r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
					r_error_str = _object_error(target, *p_inputs[0]);
				}
			} break;
			case VisualScriptPropertySet::CALL_MODE_INSTANCE:
			case VisualScriptPropertySet::CALL_MODE_BASIC_TYPE: {
				// Inputs are const, so the write goes to a copy. A changed Vector2 therefore
				// reaches the graph only through the output port, while a Variant holding an
				// object still refers to that same object, which is changed directly and then
				// passed on.
				Variant v = *p_inputs[0];
				if (!_write_value(v, *p_inputs[1])) {
					r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
					r_error_str = "Invalid set value '" + String(*p_inputs[1]) + "' (" + Variant::get_type_name(p_inputs[1]->get_type()) + ") on property '" + String(property) + "' of type " + Variant::get_type_name(v.get_type());
				}
				*p_outputs[0] = v;
			} break;
			// A mode outside the four writes nothing and reports no error.
			default:
				break;
		}
		return 0;
	}
};

// Runtime side of the read node, set up by instance() in the same way as the writing one.
class VisualScriptNodeInstancePropertyGet : public VisualScriptNodeInstance {
public:
	VisualScriptPropertyGet::CallMode call_mode = VisualScriptPropertyGet::CALL_MODE_SELF;
	NodePath base_path;
	StringName property;
	StringName index; // empty: the whole value
	VisualScriptInstance *script_instance = nullptr;

	// Narrows p_value to the index member; a member the value lacks gives nil
	// and is not a failure of the read.
	void _apply_index(Variant &p_value) const {
		// get_named() is called without a validity flag, so the result of the property read stays
		// as the caller recorded it.
		if (index != StringName()) {
			p_value = p_value.get_named(index);
		}
	}

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		bool valid = false;
		Variant &out = *p_outputs[0];
		switch (call_mode) {
			case VisualScriptPropertyGet::CALL_MODE_SELF:
				out = script_instance->get_owner_ptr()->get(property, &valid);
				// Narrowing before the check is harmless: valid still tells whether the property
				// itself was found, and a nil left by a failed read simply stays nil.
				_apply_index(out);
				if (!valid) {
					r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
					r_error_str = RTR("Invalid index property name.");
				}
				break;
			case VisualScriptPropertyGet::CALL_MODE_NODE_PATH: {
				Object *target = vs_prop_path_target(script_instance, base_path, true, r_error, r_error_str);
				if (!target) {
					return 0;
				}
				out = target->get(property, &valid);
				_apply_index(out);
				if (!valid) {
					r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
					// The node's own name: a script variable "name" would read as the node's.
					Variant::CallError name_error;
					const Variant node_name = visual_script_engine_call(target, "get_name", nullptr, 0, name_error);
					r_error_str = vformat(RTR("Invalid index property name '%s' in node %s."), String(property), node_name);
				}
			} break;
			// Instance and basic type share this branch, because Variant::get() reaches an
			// object's properties as well as the members of a built-in value.
			default: {
				Variant v = *p_inputs[0];
				out = v.get(property, &valid);
				_apply_index(out);
				if (!valid) {
					r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
					r_error_str = RTR("Invalid index property name.");
				}
			} break;
		}
		return 0;
	}
};

} // namespace

// Builds a file filter from the extensions of the registered script languages; gd and vs would
// give "*.gd,*.vs". Both _bind_methods() evaluate it once while binding, so a language registered
// after that does not appear in the hint.
String visual_script_script_file_hint() {
	String hint;
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		List<String> exts;
		ScriptServer::get_language(i)->get_recognized_extensions(&exts);
		for (List<String>::Element *E = exts.front(); E; E = E->next()) {
			if (hint != String()) {
				hint += ",";
			}
			hint += "*." + E->get();
		}
	}
	return hint;
}

// Lists the names in Variant::Type order without gaps, so that the position picked in the enum is
// the basic_type value itself. Leaving a type out would shift all those after it.
String visual_script_type_names_hint() {
	String hint;
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		if (i > 0) {
			hint += ",";
		}
		hint += Variant::get_type_name(Variant::Type(i));
	}
	return hint;
}

// ---------------------------------------------------------------------------
// Writing a property

int VisualScriptPropertySet::get_input_value_port_count() const {
	// Basic type and instance take the target on port 0 and the value on port 1; the other modes
	// find the target themselves. step() indexes p_inputs by this layout, so the two must change
	// together.
	return (call_mode == CALL_MODE_BASIC_TYPE || call_mode == CALL_MODE_INSTANCE) ? 2 : 1;
}

int VisualScriptPropertySet::get_output_value_port_count() const {
	// Only a target that came in through a port is passed on through one.
	return (call_mode == CALL_MODE_BASIC_TYPE || call_mode == CALL_MODE_INSTANCE) ? 1 : 0;
}

void VisualScriptPropertySet::_adjust_input_index(PropertyInfo &r_info) const {
	if (index == StringName()) {
		return;
	}
	// The member's type is read off a default value: Vector2 with index x becomes REAL. A default
	// Dictionary is empty, so any key in it gives nil.
	Variant::CallError ce;
	Variant v = Variant::construct(r_info.type, nullptr, 0, ce);
	r_info.type = v.get(index).get_type();
}

PropertyInfo VisualScriptPropertySet::get_input_value_port_info(int p_idx) const {
	if ((call_mode == CALL_MODE_INSTANCE || call_mode == CALL_MODE_BASIC_TYPE) && p_idx == 0) {
		PropertyInfo pi;
		pi.type = call_mode == CALL_MODE_INSTANCE ? Variant::OBJECT : basic_type;
		pi.name = call_mode == CALL_MODE_INSTANCE ? String("instance") : Variant::get_type_name(basic_type).to_lower();
		_adjust_input_index(pi);
		return pi;
	}

	// In self mode the script's current base class takes precedence over the stored base_type,
	// which serves the other modes and a node that is not in a script.
	StringName search = base_type;
	Ref<VisualScript> vs = get_visual_script();
	if (call_mode == CALL_MODE_SELF && vs.is_valid()) {
		search = vs->get_instance_base_type();
	}
	List<PropertyInfo> props;
	// The false asks for inherited properties too, so one declared on a parent class is also
	// found.
	ClassDB::get_property_list(search, &props, false);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == String(property)) {
			PropertyInfo pinfo = PropertyInfo(E->get().type, "value", VS_PROP_HINT_TYPE_NAME, E->get().hint_string);
			_adjust_input_index(pinfo);
			return pinfo;
		}
	}
	// ClassDB does not list the property, as with a script variable, so the cached info is used.
	// It is a copy, so renaming it leaves the cache unchanged.
	PropertyInfo pinfo = type_cache;
	pinfo.name = "value";
	_adjust_input_index(pinfo);
	return pinfo;
}

PropertyInfo VisualScriptPropertySet::get_output_value_port_info(int p_idx) const {
	if (call_mode == CALL_MODE_BASIC_TYPE) {
		return PropertyInfo(basic_type, "out");
	}
	if (call_mode == CALL_MODE_INSTANCE) {
		return PropertyInfo(Variant::OBJECT, "pass", VS_PROP_HINT_TYPE_NAME, base_type);
	}
	// Self and node path modes have no output port, so there is nothing to describe.
	return PropertyInfo();
}

String VisualScriptPropertySet::get_caption() const {
	static const char *opname[ASSIGN_OP_MAX] = {
		"Set", "Add", "Subtract", "Multiply", "Divide", "Mod", "ShiftLeft", "ShiftRight", "BitAnd", "BitOr", "BitXor"
	};
	// set_assign_op() keeps the operator within this table. ASSIGN_OP_ADD on property position
	// with index x reads "Add position.x".
	String prop = String(opname[assign_op]) + " " + String(property);
	if (index != StringName()) {
		prop += "." + String(index);
	}
	return prop;
}

String VisualScriptPropertySet::get_text() const {
	if (call_mode == CALL_MODE_BASIC_TYPE) {
		return "On " + Variant::get_type_name(basic_type);
	}
	if (call_mode < CALL_MODE_SELF || call_mode > CALL_MODE_INSTANCE) {
		return "On "; // a mode none of the targets knows names none
	}
	return "On " + String(vs_prop_mode_texts[call_mode]);
}

// Keeps base_type in step with the script's base class while in self mode. In the other modes, or
// before the node belongs to a script, the stored value is left alone.
void VisualScriptPropertySet::_update_base_type() {
	Ref<VisualScript> vs = get_visual_script();
	if (call_mode == CALL_MODE_SELF && vs.is_valid()) {
		base_type = vs->get_instance_base_type();
	}
}

void VisualScriptPropertySet::set_basic_type(int p_type) {
	// As in the other setters, an equal value returns early and spares a needless port
	// notification.
	if (basic_type == p_type) {
		return;
	}
	basic_type = Variant::Type(p_type);
	_update_base_type();
	ports_changed_notify();
}

void VisualScriptPropertySet::set_base_type(const StringName &p_type) {
	if (base_type == p_type) {
		return;
	}
	base_type = p_type;
	ports_changed_notify();
}

void VisualScriptPropertySet::set_base_script(const String &p_path) {
	if (base_script == p_path) {
		return;
	}
	base_script = p_path;
	ports_changed_notify();
}

void VisualScriptPropertySet::set_property(const StringName &p_type) {
	if (property == p_type) {
		return;
	}
	property = p_type;
	// An index names a member of the old property's type, so a new property starts without one.
	// Code that sets both must set the property first.
	index = StringName();
	ports_changed_notify();
}

void VisualScriptPropertySet::set_base_path(const NodePath &p_type) {
	if (base_path == p_type) {
		return;
	}
	base_path = p_type;
	_update_base_type();
	ports_changed_notify();
}

void VisualScriptPropertySet::set_call_mode(int p_mode) {
	if (call_mode == p_mode) {
		return;
	}
	call_mode = CallMode(p_mode);
	// Has to follow the assignment, because it tests the new mode.
	_update_base_type();
	ports_changed_notify();
}

void VisualScriptPropertySet::set_index(const StringName &p_type) {
	if (index == p_type) {
		return;
	}
	index = p_type;
	ports_changed_notify();
}

void VisualScriptPropertySet::set_assign_op(int p_op) {
	// Turns away negative and too large values, since the operator indexes both the caption texts
	// and vs_assign_operators.
	ERR_FAIL_INDEX(p_op, ASSIGN_OP_MAX);
	if (assign_op == p_op) {
		return;
	}
	assign_op = AssignOp(p_op);
	ports_changed_notify();
}

void VisualScriptPropertySet::_set_type_cache(const Dictionary &p_type) {
	// The cache travels as a dictionary, and from_dict() rebuilds the info that _get_type_cache()
	// gave out. No port notification is sent.
	type_cache = PropertyInfo::from_dict(p_type);
}

Dictionary VisualScriptPropertySet::_get_type_cache() const {
	return type_cache;
}

VisualScriptNode::TypeGuess VisualScriptPropertySet::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	// In instance mode output 0 is the target passed through, so it has whatever type was guessed
	// for input 0.
	if (p_output == 0 && call_mode == CALL_MODE_INSTANCE) {
		return p_inputs[0];
	}
	return VisualScriptNode::guess_output_type(p_inputs, p_output);
}

void VisualScriptPropertySet::_validate_property(PropertyInfo &p_property) const {
	const String &name = p_property.name;
	// base_type is hidden but still saved, because it is also used outside instance mode, for
	// instance for the property hint of a node path. The settings below get usage 0 when their
	// mode is not active.
	if (name == "base_type" && call_mode != CALL_MODE_INSTANCE) {
		p_property.usage = VS_PROP_USAGE_INTERNAL;
	}
	if (name == "base_script" && call_mode != CALL_MODE_INSTANCE) {
		p_property.usage = 0;
	}
	if (name == "basic_type" && call_mode != CALL_MODE_BASIC_TYPE) {
		p_property.usage = 0;
	}
	if (name == "node_path" && call_mode != CALL_MODE_NODE_PATH) {
		p_property.usage = 0;
	}
	if (name == "property") {
		// The choices depend on the mode and the current base, so the hint is worked out on each
		// request and not fixed at binding.
		vs_prop_property_hint(call_mode, basic_type, get_visual_script(), base_type, base_script, p_property);
	}
	if (name == "index") {
		vs_prop_index_hint(type_cache.type, index, p_property);
	}
}

VisualScriptNodeInstance *VisualScriptPropertySet::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstancePropertySet *instance = memnew(VisualScriptNodeInstancePropertySet);
	instance->script_instance = p_instance;
	instance->property = property;
	instance->call_mode = call_mode;
	instance->base_path = base_path;
	instance->assign_op = assign_op;
	instance->index = index;
	// Decided once here, so a plain write without an index skips the read on each run. Index x
	// alone, or ASSIGN_OP_ADD alone, is enough to make it true.
	instance->read_before_write = index != StringName() || assign_op != ASSIGN_OP_NONE;
	return instance;
}

void VisualScriptPropertySet::_bind_methods() {
	// Methods are bound before the properties below, which refer to their setters and getters by
	// name.
	ClassDB::bind_method("set_base_type", &VisualScriptPropertySet::set_base_type);
	ClassDB::bind_method("get_base_type", &VisualScriptPropertySet::get_base_type);
	ClassDB::bind_method("set_base_script", &VisualScriptPropertySet::set_base_script);
	ClassDB::bind_method("get_base_script", &VisualScriptPropertySet::get_base_script);
	ClassDB::bind_method("set_basic_type", &VisualScriptPropertySet::set_basic_type);
	ClassDB::bind_method("get_basic_type", &VisualScriptPropertySet::get_basic_type);
	ClassDB::bind_method("_set_type_cache", &VisualScriptPropertySet::_set_type_cache);
	ClassDB::bind_method("_get_type_cache", &VisualScriptPropertySet::_get_type_cache);
	ClassDB::bind_method("set_property", &VisualScriptPropertySet::set_property);
	ClassDB::bind_method("get_property", &VisualScriptPropertySet::get_property);
	ClassDB::bind_method("set_call_mode", &VisualScriptPropertySet::set_call_mode);
	ClassDB::bind_method("get_call_mode", &VisualScriptPropertySet::get_call_mode);
	ClassDB::bind_method("set_base_path", &VisualScriptPropertySet::set_base_path);
	ClassDB::bind_method("get_base_path", &VisualScriptPropertySet::get_base_path);
	ClassDB::bind_method("set_index", &VisualScriptPropertySet::set_index);
	ClassDB::bind_method("get_index", &VisualScriptPropertySet::get_index);
	ClassDB::bind_method("set_assign_op", &VisualScriptPropertySet::set_assign_op);
	ClassDB::bind_method("get_assign_op", &VisualScriptPropertySet::get_assign_op);

	// The property names are the keys in saved scripts and can differ from the fields: set_mode
	// holds call_mode and node_path holds base_path. _validate_property() compares these same
	// strings. The enum labels must follow CallMode order.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "set_mode", PROPERTY_HINT_ENUM, "Self,Node Path,Instance,Basic Type"), "set_call_mode", "get_call_mode");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_type", VS_PROP_HINT_TYPE_NAME, "Object"), "set_base_type", "get_base_type");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_script", PROPERTY_HINT_FILE, visual_script_script_file_hint()), "set_base_script", "get_base_script");
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "type_cache", PROPERTY_HINT_NONE, "", VS_PROP_USAGE_INTERNAL), "_set_type_cache", "_get_type_cache");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "basic_type", PROPERTY_HINT_ENUM, visual_script_type_names_hint()), "set_basic_type", "get_basic_type");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "node_path", VS_PROP_HINT_SCENE_NODE_PATH), "set_base_path", "get_base_path");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "property"), "set_property", "get_property");
	// Registered after property on purpose of order: set_property() clears the index, so restoring
	// values in this sequence keeps a saved index.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "index"), "set_index", "get_index");
	// Only the position of a label counts: picking Mul, position 3, stores 3, which is the entry
	// of OP_MULTIPLY in vs_assign_operators.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "assign_op", PROPERTY_HINT_ENUM, "Assign,Add,Sub,Mul,Div,Mod,ShiftLeft,ShiftRight,BitAnd,BitOr,Bitxor"), "set_assign_op", "get_assign_op");

	const char *cls = get_class_cstr_static();
	const char *modes[] = { "CALL_MODE_SELF", "CALL_MODE_NODE_PATH", "CALL_MODE_INSTANCE", "CALL_MODE_BASIC_TYPE" };
	// Each name is bound to its position in the array, so the array must list the modes in enum
	// order. The loop over the operators below relies on the same rule.
	for (int i = 0; i < CALL_MODE_COUNT; i++) {
		ClassDB::bind_integer_constant(cls, "", modes[i], i);
	}
	const char *ops[] = { "ASSIGN_OP_NONE", "ASSIGN_OP_ADD", "ASSIGN_OP_SUB", "ASSIGN_OP_MUL", "ASSIGN_OP_DIV", "ASSIGN_OP_MOD", "ASSIGN_OP_SHIFT_LEFT", "ASSIGN_OP_SHIFT_RIGHT", "ASSIGN_OP_BIT_AND", "ASSIGN_OP_BIT_OR", "ASSIGN_OP_BIT_XOR" };
	for (int i = 0; i < ASSIGN_OP_MAX; i++) {
		ClassDB::bind_integer_constant(cls, "", ops[i], i);
	}
}

// ---------------------------------------------------------------------------
// Reading a property

StringName VisualScriptPropertyGet::_get_base_type() const {
	Ref<VisualScript> vs = get_visual_script();
	if (call_mode == CALL_MODE_SELF && vs.is_valid()) {
		return vs->get_instance_base_type();
	}
	return base_type;
}

int VisualScriptPropertyGet::get_input_value_port_count() const {
	// Only the target comes in through a port here. In the other two modes step() does not read
	// p_inputs at all.
	return (call_mode == CALL_MODE_BASIC_TYPE || call_mode == CALL_MODE_INSTANCE) ? 1 : 0;
}

PropertyInfo VisualScriptPropertyGet::get_input_value_port_info(int p_idx) const {
	if ((call_mode == CALL_MODE_INSTANCE || call_mode == CALL_MODE_BASIC_TYPE) && p_idx == 0) {
		if (call_mode == CALL_MODE_INSTANCE) {
			return PropertyInfo(Variant::OBJECT, "instance");
		}
		return PropertyInfo(basic_type, Variant::get_type_name(basic_type).to_lower());
	}
	return PropertyInfo();
}

PropertyInfo VisualScriptPropertyGet::get_output_value_port_info(int p_idx) const {
	List<PropertyInfo> props;
	ClassDB::get_property_list(_get_base_type(), &props, false);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == String(property)) {
			return PropertyInfo(E->get().type, "value." + String(index));
		}
	}
	// Reached for a property ClassDB does not list; the type is the one that _update_cache() or
	// the saved value left behind.
	return PropertyInfo(type_cache, "value");
}

String VisualScriptPropertyGet::get_text() const {
	if (call_mode == CALL_MODE_BASIC_TYPE) {
		return "On " + Variant::get_type_name(basic_type);
	}
	// The lookup needs no range check, because set_call_mode() rejects modes outside the enum and
	// basic type has already returned.
	return "On " + String(vs_prop_mode_texts[call_mode]);
}

void VisualScriptPropertyGet::_update_cache() {
	// Looks for the property's type and overwrites type_cache only on a hit, so a failed lookup
	// leaves the previous type in place. A basic type is searched through the members of a default
	// value: property x on Vector2 gives REAL.
	if (call_mode == CALL_MODE_BASIC_TYPE) {
		Variant::CallError ce;
		Variant v = Variant::construct(basic_type, nullptr, 0, ce);
		List<PropertyInfo> pinfo;
		v.get_property_list(&pinfo);
		for (List<PropertyInfo>::Element *E = pinfo.front(); E; E = E->next()) {
			if (E->get().name == String(property)) {
				type_cache = E->get().type;
				return;
			}
		}
		return;
	}

	Ref<Script> script;
	Ref<Resource> hold;
	if (call_mode == CALL_MODE_SELF) {
		Ref<VisualScript> vs = get_visual_script();
		if (vs.is_valid()) {
			// Brought up to date before the ClassDB lookup below, which searches base_type.
			base_type = vs->get_instance_base_type();
			script = vs;
		}
	} else if (call_mode == CALL_MODE_INSTANCE && base_script != String()) {
		if (!ResourceCache::has(base_script)) {
			return; // never loaded here: the stored type stays
		}
		// Wrapping the pointer in a Ref gives script its own reference to the resource.
		script = Ref<Script>(vs_cached_script(base_script, hold));
	}

	bool valid = false;
	// The engine class is asked first; a hit there ends the search without consulting the script.
	Variant::Type type = ClassDB::get_property_type(base_type, property, &valid);
	if (valid) {
		type_cache = type;
		return;
	}
	if (script.is_null()) {
		return;
	}
	type = ClassDB::get_property_type(script->get_class(), property, &valid);
	if (!valid && script->get_script_instance()) {
		type = script->get_script_instance()->get_property_type(property, &valid);
	}
	if (valid) {
		type_cache = type;
	}
}

void VisualScriptPropertyGet::set_base_type(const StringName &p_type) {
	if (base_type == p_type) {
		return;
	}
	base_type = p_type;
	ports_changed_notify();
}

void VisualScriptPropertyGet::set_base_script(const String &p_path) {
	if (base_script == p_path) {
		return;
	}
	base_script = p_path;
	ports_changed_notify();
}

void VisualScriptPropertyGet::set_property(const StringName &p_type) {
	if (property == p_type) {
		return;
	}
	property = p_type;
	// Runs after the new property is stored, since the lookup uses it, and before the
	// notification, so that port info requested in response already has the new type.
	_update_cache();
	ports_changed_notify();
}

void VisualScriptPropertyGet::set_base_path(const NodePath &p_type) {
	if (base_path == p_type) {
		return;
	}
	base_path = p_type;
	Ref<VisualScript> vs = get_visual_script();
	// The same step as the write node's _update_base_type(): self mode follows the script's base
	// class.
	if (call_mode == CALL_MODE_SELF && vs.is_valid()) {
		base_type = vs->get_instance_base_type();
	}
	ports_changed_notify();
}

void VisualScriptPropertyGet::set_call_mode(int p_mode) {
	// The mode indexes the node's text table and chooses its input port: a
	// mode past them (from a file or a script) would be read out of bounds.
	ERR_FAIL_INDEX(p_mode, int(CALL_MODE_COUNT));
	if (call_mode == p_mode) {
		return;
	}
	call_mode = CallMode(p_mode);
	Ref<VisualScript> vs = get_visual_script();
	// Tests the mode just assigned, so switching to self takes over the script's base class at
	// once.
	if (call_mode == CALL_MODE_SELF && vs.is_valid()) {
		base_type = vs->get_instance_base_type();
	}
	ports_changed_notify();
}

void VisualScriptPropertyGet::set_basic_type(int p_type) {
	if (basic_type == p_type) {
		return;
	}
	basic_type = Variant::Type(p_type);
	ports_changed_notify();
}

void VisualScriptPropertyGet::_set_type_cache(int p_type) {
	// Stored as given, without a notification, and kept until a later _update_cache() finds a
	// type.
	type_cache = Variant::Type(p_type);
}

void VisualScriptPropertyGet::set_index(const StringName &p_type) {
	if (index == p_type) {
		return;
	}
	index = p_type;
	_update_cache();
	ports_changed_notify();
}

void VisualScriptPropertyGet::_validate_property(PropertyInfo &p_property) const {
	const String &name = p_property.name;
	if (name == "base_type" && call_mode != CALL_MODE_INSTANCE) {
		p_property.usage = VS_PROP_USAGE_INTERNAL;
	}
	if (name == "base_script" && call_mode != CALL_MODE_INSTANCE) {
		p_property.usage = 0;
	}
	if (name == "basic_type" && call_mode != CALL_MODE_BASIC_TYPE) {
		p_property.usage = 0;
	}
	if (name == "node_path" && call_mode != CALL_MODE_NODE_PATH) {
		p_property.usage = 0;
	}
	if (name == "property") {
		vs_prop_property_hint(call_mode, basic_type, get_visual_script(), base_type, base_script, p_property);
	}
	if (name == "index") {
		// The cache is a bare Variant::Type here, where the write node keeps a whole PropertyInfo.
		vs_prop_index_hint(type_cache, index, p_property);
	}
}

VisualScriptNodeInstance *VisualScriptPropertyGet::instance(VisualScriptInstance *p_instance) {
	// The new object is handed to the caller and gets copies of the settings, so later edits to
	// the node do not reach it.
	VisualScriptNodeInstancePropertyGet *instance = memnew(VisualScriptNodeInstancePropertyGet);
	instance->script_instance = p_instance;
	instance->property = property;
	instance->call_mode = call_mode;
	instance->base_path = base_path;
	instance->index = index;
	return instance;
}

void VisualScriptPropertyGet::_bind_methods() {
	ClassDB::bind_method("set_base_type", &VisualScriptPropertyGet::set_base_type);
	ClassDB::bind_method("get_base_type", &VisualScriptPropertyGet::get_base_type);
	ClassDB::bind_method("set_base_script", &VisualScriptPropertyGet::set_base_script);
	ClassDB::bind_method("get_base_script", &VisualScriptPropertyGet::get_base_script);
	ClassDB::bind_method("set_basic_type", &VisualScriptPropertyGet::set_basic_type);
	ClassDB::bind_method("get_basic_type", &VisualScriptPropertyGet::get_basic_type);
	ClassDB::bind_method("_set_type_cache", &VisualScriptPropertyGet::_set_type_cache);
	ClassDB::bind_method("_get_type_cache", &VisualScriptPropertyGet::_get_type_cache);
	ClassDB::bind_method("set_property", &VisualScriptPropertyGet::set_property);
	ClassDB::bind_method("get_property", &VisualScriptPropertyGet::get_property);
	ClassDB::bind_method("set_call_mode", &VisualScriptPropertyGet::set_call_mode);
	ClassDB::bind_method("get_call_mode", &VisualScriptPropertyGet::get_call_mode);
	ClassDB::bind_method("set_base_path", &VisualScriptPropertyGet::set_base_path);
	ClassDB::bind_method("get_base_path", &VisualScriptPropertyGet::get_base_path);
	ClassDB::bind_method("set_index", &VisualScriptPropertyGet::set_index);
	ClassDB::bind_method("get_index", &VisualScriptPropertyGet::get_index);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "set_mode", PROPERTY_HINT_ENUM, "Self,Node Path,Instance,Basic Type"), "set_call_mode", "get_call_mode");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_type", VS_PROP_HINT_TYPE_NAME, "Object"), "set_base_type", "get_base_type");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_script", PROPERTY_HINT_FILE, visual_script_script_file_hint()), "set_base_script", "get_base_script");
	// An integer here, but a dictionary on the write node. It comes before property, so when
	// values are restored in this sequence the saved type is in place by the time set_property()
	// runs _update_cache(), which keeps it if the lookup finds nothing.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type_cache", PROPERTY_HINT_NONE, "", VS_PROP_USAGE_INTERNAL), "_set_type_cache", "_get_type_cache");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "basic_type", PROPERTY_HINT_ENUM, visual_script_type_names_hint()), "set_basic_type", "get_basic_type");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "node_path", VS_PROP_HINT_SCENE_NODE_PATH), "set_base_path", "get_base_path");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "property"), "set_property", "get_property");
	// The enum has no choices yet; _validate_property() fills them in from the cached type.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "index", PROPERTY_HINT_ENUM), "set_index", "get_index");

	const char *cls = get_class_cstr_static();
	const char *modes[] = { "CALL_MODE_SELF", "CALL_MODE_NODE_PATH", "CALL_MODE_INSTANCE", "CALL_MODE_BASIC_TYPE" };
	// The position in the array is the bound value, so the names must stay in CallMode order.
	for (int i = 0; i < CALL_MODE_COUNT; i++) {
		ClassDB::bind_integer_constant(cls, "", modes[i], i);
	}
}
