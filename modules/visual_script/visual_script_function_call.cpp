/*
 * Calls a method from a visual script on one of five targets: the running object, a node at a
 * path, an object from an input, a built-in value or an engine singleton. The script node holds
 * the choice and works out its ports from the method's signature, taken from ClassDB, the Variant
 * tables or a cached MethodInfo. instance() then copies the settings and port counts into a
 * runtime object, whose step() finds the target and makes a direct or a remote call. The mode and
 * type have to be set before the function name, as set_function() reads the signature through
 * them.
 */
#include "modules/visual_script/visual_script_function_call.h"

#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/object/resource.h"
#include "core/os/engine.h"
#include "modules/visual_script/visual_script_property_nodes.h"

namespace {

// Hints and usage the property table uses that have no enumerator here.
const PropertyHint VS_CALL_HINT_TYPE_NAME = PropertyHint(24);
const PropertyHint VS_CALL_HINT_SCENE_NODE_PATH = PropertyHint(25);
const PropertyHint VS_CALL_HINT_BUILTIN_TYPE_METHOD = PropertyHint(26);
const PropertyHint VS_CALL_HINT_CLASS_METHOD = PropertyHint(27);
const PropertyHint VS_CALL_HINT_OBJECT_METHOD = PropertyHint(28);
const PropertyHint VS_CALL_HINT_SCRIPT_METHOD = PropertyHint(29);
// The NOEDITOR part keeps a property in the saved data while leaving it out of the inspector.
const uint32_t VS_CALL_USAGE_INTERNAL = PROPERTY_USAGE_NOEDITOR | 1048576;

// The engine singleton of a name; null, with the engine's report, when none.
Object *vs_singleton_object(const StringName &p_name) {
	Engine *engine = Engine::get_singleton();
	return engine ? engine->get_singleton_object(p_name) : nullptr;
}

// Relies on the order of the enum: the two to-id modes come last, as in the rpc_call_mode hint
// below, so one comparison catches both.
bool vs_call_to_peer(int p_rpc_mode) {
	return p_rpc_mode >= VisualScriptFunctionCall::RPC_RELIABLE_TO_ID;
}

// Holds a copy of the node's settings, so step() works without the script node. It keeps a plain
// pointer to the script instance, which has to outlive it.
class VisualScriptNodeInstanceFunctionCall : public VisualScriptNodeInstance {
public:
	VisualScriptFunctionCall::CallMode call_mode = VisualScriptFunctionCall::CALL_MODE_SELF;
	NodePath node_path;
	int input_arg_count = 0; // every input after the target, the peer id among them
	bool validate = true;
	int call_output_count = 0;
	VisualScriptFunctionCall::RPCCallMode rpc_call_mode = VisualScriptFunctionCall::RPC_DISABLED;
	StringName function;
	StringName singleton;
	VisualScriptInstance *script_instance = nullptr;

	void _rpc(Object *p_target, const Variant **p_args, int p_argcount) {
		visual_script_rpc(p_target, function, vs_call_to_peer(rpc_call_mode), rpc_call_mode == VisualScriptFunctionCall::RPC_UNRELIABLE || rpc_call_mode == VisualScriptFunctionCall::RPC_UNRELIABLE_TO_ID, p_args, p_argcount);
	}

	// Used where the target is not itself an input, so the arguments start at input 0. A remote
	// call gives no result: output 0 is then left untouched.
	void _call_object(Object *p_target, const Variant **p_inputs, Variant **p_outputs, Variant::CallError &r_error) {
		if (rpc_call_mode != VisualScriptFunctionCall::RPC_DISABLED) {
			_rpc(p_target, p_inputs, input_arg_count);
		} else if (call_output_count) {
			*p_outputs[0] = p_target->call(function, p_inputs, input_arg_count, r_error);
		} else {
			p_target->call(function, p_inputs, input_arg_count, r_error);
		}
	}

	// False when the step ends at once with its own error (validate does not clear it).
	bool _call_value(const Variant **p_inputs, Variant **p_outputs, Variant::CallError &r_error, String &r_error_str) {
		// The call runs on a copy because the inputs are const.
		Variant v = *p_inputs[0];
		bool instance_mode = call_mode == VisualScriptFunctionCall::CALL_MODE_INSTANCE;
		if (rpc_call_mode != VisualScriptFunctionCall::RPC_DISABLED) {
			// A remote call needs an object that still exists; for another kind of value, or a
			// freed object, it is skipped without an error.
			Object *obj = visual_script_live_object(v);
			if (obj) {
				_rpc(obj, p_inputs + 1, input_arg_count);
			}
		} else if (call_output_count) {
			if (instance_mode) {
				// In instance mode output 0 passes the target on, so a return value goes to output
				// 1. With one output only, the method declares no return value and the call's
				// result is dropped.
				if (call_output_count >= 2) {
					*p_outputs[1] = v.call(function, p_inputs + 1, input_arg_count, r_error);
				} else if (call_output_count == 1) {
					v.call(function, p_inputs + 1, input_arg_count, r_error);
				} else {
					r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
					r_error_str = "Invalid returns count for call_mode == CALL_MODE_INSTANCE";
					return false;
				}
			} else {
				*p_outputs[0] = v.call(function, p_inputs + 1, input_arg_count, r_error);
			}
		} else {
			v.call(function, p_inputs + 1, input_arg_count, r_error);
		}
		// Passing the target through lets the next node in a chain use the same object. It is
		// written after the call, whether that succeeded or not.
		if (instance_mode) {
			*p_outputs[0] = *p_inputs[0];
		}
		return true;
	}

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		switch (call_mode) {
			case VisualScriptFunctionCall::CALL_MODE_SELF:
				_call_object(script_instance->get_owner_ptr(), p_inputs, p_outputs, r_error);
				break;
			case VisualScriptFunctionCall::CALL_MODE_NODE_PATH: {
				Object *owner = script_instance->get_owner_ptr();
				// get_node is a method of Node, so another kind of owner is refused before the
				// path is tried.
				if (!owner->is_class("Node")) {
					r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
					r_error_str = "Base object is not a Node!";
					return 0;
				}
				Variant path = node_path;
				const Variant *path_arg = &path;
				Variant::CallError path_error;
				Object *target = visual_script_engine_call(owner, "get_node", &path_arg, 1, path_error);
				if (!target) {
					r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
					r_error_str = "Path does not lead Node!";
					return 0;
				}
				_call_object(target, p_inputs, p_outputs, r_error);
			} break;
			case VisualScriptFunctionCall::CALL_MODE_INSTANCE:
			case VisualScriptFunctionCall::CALL_MODE_BASIC_TYPE:
				if (!_call_value(p_inputs, p_outputs, r_error, r_error_str)) {
					return 0;
				}
				break;
			case VisualScriptFunctionCall::CALL_MODE_SINGLETON: {
				Object *target = vs_singleton_object(singleton);
				if (!target) {
					r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
					r_error_str = "Invalid singleton name: '" + String(singleton) + "'";
					return 0;
				}
				_call_object(target, p_inputs, p_outputs, r_error);
			} break;
		}
		// Without validation a failed method call counts as success. The early returns above skip
		// this, so a path or singleton name that leads nowhere is still reported.
		if (!validate) {
			r_error.error = Variant::CallError::CALL_OK;
			r_error_str = "";
		}
		return 0;
	}
};

} // namespace

// Goes through the instance id instead of a stored pointer, so an object freed in the meantime
// gives null and not a dangling pointer.
Object *visual_script_live_object(const Variant &p_value) {
	if (p_value.get_type() != Variant::OBJECT) {
		return nullptr;
	}
	ObjectID id = p_value.get_object_instance_id();
	return id ? ObjectDB::get_instance(id) : nullptr;
}

// Reliable and unreliable, broadcast and single-peer calls share this path. With a peer, the
// arguments (7, a, b) become the engine call (7, method, a, b); without one, (a, b) becomes (0,
// method, a, b), and peer 0 stands for all peers.
void visual_script_rpc(Object *p_target, const StringName &p_function, bool p_to_peer, bool p_unreliable, const Variant **p_args, int p_argcount) {
	// A null target or one that is not a Node is ignored silently.
	if (!p_target || !p_target->is_class("Node")) {
		return;
	}
	int peer = 0;
	if (p_to_peer && p_argcount > 0) {
		peer = *p_args[0];
		p_args++;
		p_argcount--;
	}
	// The node's own remote-call entry: (peer id, method, arguments...).
	Variant peer_arg = peer;
	// argp stores pointers only, so this local and peer_arg must live until the call below is
	// done.
	Variant method_arg = p_function;
	Vector<const Variant *> argp;
	argp.push_back(&peer_arg);
	argp.push_back(&method_arg);
	for (int i = 0; i < p_argcount; i++) {
		argp.push_back(p_args[i]);
	}
	Variant::CallError ce;
	visual_script_engine_call(p_target, p_unreliable ? "rpc_unreliable_id" : "rpc_id", const_cast<const Variant **>(argp.ptr()), argp.size(), ce);
}

// In self mode the type is read from the script itself, so it follows a change of the script's
// base even while base_type still holds the earlier one.
StringName VisualScriptFunctionCall::_get_base_type() const {
	if (call_mode == CALL_MODE_SELF) {
		Ref<VisualScript> vs = get_visual_script();
		if (vs.is_valid()) {
			return vs->get_instance_base_type();
		}
	}
	return base_type;
}

// Counts the arguments that get a port, without the target and the peer id. A class method of 3
// arguments with use_default_args = 1 gives 2.
int VisualScriptFunctionCall::_passed_argument_count() const {
	if (call_mode == CALL_MODE_BASIC_TYPE) {
		return Variant::get_method_argument_types(basic_type, function).size();
	}
	MethodBind *mb = ClassDB::get_method(_get_base_type(), function);
	int count = mb ? mb->get_argument_count() : method_cache.arguments.size();
	// MIN keeps the result from going below 0: 5 defaults set for a method of 3 arguments give 0
	// ports, not -2.
	return count - MIN(count, use_default_args);
}

int VisualScriptFunctionCall::get_output_sequence_port_count() const {
	return has_input_sequence_port() ? 1 : 0;
}

// A const method needs no place in the flow, so it gets no sequence ports and is used through its
// values alone. Instance mode keeps the ports unless the method cache is irrelevant to the choice,
// which means a const method there still sits in the flow.
bool VisualScriptFunctionCall::has_input_sequence_port() const {
	if ((method_cache.flags & METHOD_FLAG_CONST) && call_mode != CALL_MODE_INSTANCE) {
		return false;
	}
	return !(call_mode == CALL_MODE_BASIC_TYPE && Variant::is_method_const(basic_type, function));
}

// Adds up the target, the peer id and the arguments. In instance mode, a to-id call with 2 passed
// arguments has 4 ports: instance, peer_id and the two arguments.
int VisualScriptFunctionCall::get_input_value_port_count() const {
	int count = _passed_argument_count();
	if (call_mode == CALL_MODE_INSTANCE || call_mode == CALL_MODE_BASIC_TYPE) {
		count++;
	}
	if (vs_call_to_peer(rpc_call_mode)) {
		count++;
	}
	return count;
}

int VisualScriptFunctionCall::get_output_value_port_count() const {
	if (call_mode == CALL_MODE_BASIC_TYPE) {
		bool has_return = false;
		Variant::get_method_return_type(basic_type, function, &has_return);
		return has_return ? 1 : 0;
	}
	MethodBind *mb = ClassDB::get_method(_get_base_type(), function);
	// A method not known to ClassDB, such as one defined in a script, is taken to return
	// something, so its result can still be connected.
	int count = !mb || mb->has_return() ? 1 : 0;
	return count + (call_mode == CALL_MODE_INSTANCE ? 1 : 0);
}

PropertyInfo VisualScriptFunctionCall::get_input_value_port_info(int p_idx) const {
	if (call_mode == CALL_MODE_INSTANCE || call_mode == CALL_MODE_BASIC_TYPE) {
		if (p_idx == 0) {
			if (call_mode == CALL_MODE_INSTANCE) {
				return PropertyInfo(Variant::OBJECT, "instance");
			}
			return PropertyInfo(basic_type, Variant::get_type_name(basic_type).to_lower());
		}
		// From here on the index is counted without the target, so the peer id, when there is one,
		// is at 0 again.
		p_idx--;
	}
	if (vs_call_to_peer(rpc_call_mode) && p_idx == 0) {
		return PropertyInfo(Variant::INT, "peer_id");
	}
	return PropertyInfo();
}

String VisualScriptFunctionCall::get_caption() const {
	switch (call_mode) {
		case CALL_MODE_SELF:
			return "  " + String(function) + "()";
		case CALL_MODE_NODE_PATH:
			return " [" + String(base_path.simplified()) + "]." + String(function) + "()";
		case CALL_MODE_BASIC_TYPE:
			return Variant::get_type_name(basic_type) + "." + String(function) + "()";
		case CALL_MODE_SINGLETON:
			return String(singleton) + ":" + String(function) + "()";
		default:
			return "  " + String(base_type) + "." + String(function) + "()";
	}
}

String VisualScriptFunctionCall::get_text() const {
	return rpc_call_mode != RPC_DISABLED ? "RPC" : "";
}

VisualScriptNode::TypeGuess VisualScriptFunctionCall::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	// Output 0 repeats input 0 here, so what is known about the input holds for the output too.
	if (p_output == 0 && call_mode == CALL_MODE_INSTANCE) {
		return p_inputs[0];
	}
	return VisualScriptNode::guess_output_type(p_inputs, p_output);
}

void VisualScriptFunctionCall::set_basic_type(int p_type) {
	if (basic_type == p_type) {
		return;
	}
	basic_type = Variant::Type(p_type);
	ports_changed_notify();
}

void VisualScriptFunctionCall::set_base_type(const StringName &p_type) {
	if (base_type == p_type) {
		return;
	}
	base_type = p_type;
	ports_changed_notify();
}

void VisualScriptFunctionCall::set_base_script(const String &p_path) {
	if (base_script == p_path) {
		return;
	}
	base_script = p_path;
	ports_changed_notify();
}

void VisualScriptFunctionCall::set_singleton(const StringName &p_name) {
	if (singleton == p_name) {
		return;
	}
	singleton = p_name;
	// The class of the singleton becomes the base type, which the method lookups for the ports
	// use. An unknown name keeps the earlier base type.
	Object *obj = vs_singleton_object(singleton);
	if (obj) {
		base_type = obj->get_class();
	}
	ports_changed_notify();
}

// Refreshes the argument count, const flag and default count of the chosen function, looking in
// ClassDB first and in the script second. If neither knows the method, the earlier cache stays.
void VisualScriptFunctionCall::_update_method_cache() {
	StringName type;
	Ref<Script> script;
	if (call_mode == CALL_MODE_SELF) {
		Ref<VisualScript> vs = get_visual_script();
		if (vs.is_valid()) {
			type = vs->get_instance_base_type();
			base_type = type;
			script = vs;
		}
	} else if (call_mode == CALL_MODE_SINGLETON) {
		Object *obj = vs_singleton_object(singleton);
		if (obj) {
			type = obj->get_class();
			script = Ref<Script>(Object::cast_to<Script>(obj->get_script()));
		}
	} else if (call_mode == CALL_MODE_INSTANCE) {
		type = base_type;
		if (base_script != String()) {
			// The cache never loads the script: a stored one stays until it is loaded.
			if (!ResourceCache::has(base_script)) {
				return;
			}
			Ref<Resource> res = ResourceCache::get_ref(base_script);
			script = Ref<Script>(Object::cast_to<Script>(res.ptr()));
		}
	}

	MethodBind *mb = ClassDB::get_method(type, function);
	if (mb) {
		// All defaults are used at first, so ports appear just for the arguments without one.
		use_default_args = mb->get_default_argument_count();
		method_cache = MethodInfo();
		for (int i = 0; i < mb->get_argument_count(); i++) {
			// The ports need the number of arguments and not their details, so blank entries are
			// enough.
			method_cache.arguments.push_back(PropertyInfo());
		}
		if (mb->is_const()) {
			method_cache.flags |= METHOD_FLAG_CONST;
		}
		} else if (script.is_valid() && script->has_method(function)) {
		method_cache = script->get_method_info(function);
		use_default_args = method_cache.default_arguments.size();
	}
}

// A successful lookup overwrites use_default_args, so a different count has to be set after the
// function. Setting the same name again returns early and leaves both the count and the cache
// alone.
void VisualScriptFunctionCall::set_function(const StringName &p_type) {
	if (function == p_type) {
		return;
	}
	function = p_type;
	if (call_mode == CALL_MODE_BASIC_TYPE) {
		use_default_args = Variant::get_method_default_arguments(basic_type, function).size();
	} else {
		_update_method_cache();
	}
	ports_changed_notify();
}

void VisualScriptFunctionCall::set_base_path(const NodePath &p_type) {
	if (base_path == p_type) {
		return;
	}
	base_path = p_type;
	ports_changed_notify();
}

void VisualScriptFunctionCall::set_call_mode(int p_mode) {
	if (call_mode == p_mode) {
		return;
	}
	call_mode = CallMode(p_mode);
	ports_changed_notify();
}

void VisualScriptFunctionCall::set_use_default_args(int p_amount) {
	if (use_default_args == p_amount) {
		return;
	}
	use_default_args = p_amount;
	ports_changed_notify();
}

void VisualScriptFunctionCall::set_rpc_call_mode(int p_mode) {
	if (rpc_call_mode == p_mode) {
		return;
	}
	rpc_call_mode = RPCCallMode(p_mode);
	ports_changed_notify();
}

// The cache is saved with the node, so that the argument count is known on load even when the
// script it came from is not loaded yet.
void VisualScriptFunctionCall::_set_argument_cache(const Dictionary &p_cache) {
	method_cache = MethodInfo::from_dict(p_cache);
}

Dictionary VisualScriptFunctionCall::_get_argument_cache() const {
	return method_cache;
}

// Adapts the inspector to the call mode. Usage 0 takes a property out of both the inspector and
// the saved data, which is how fields that belong to another mode are dropped.
void VisualScriptFunctionCall::_validate_property(PropertyInfo &p_property) const {
	const String &name = p_property.name;
	if (name == "base_type" && call_mode != CALL_MODE_INSTANCE) {
		// Hidden but still saved, since self and singleton mode fill base_type themselves and the
		// method lookups read it.
		p_property.usage = VS_CALL_USAGE_INTERNAL;
	}
	if (name == "base_script" && call_mode != CALL_MODE_INSTANCE) {
		p_property.usage = 0;
	}
	if (name == "basic_type" && call_mode != CALL_MODE_BASIC_TYPE) {
		p_property.usage = 0;
	}
	if (name == "singleton") {
		if (call_mode != CALL_MODE_SINGLETON) {
			p_property.usage = 0;
		} else {
			List<Engine::Singleton> singletons;
			if (Engine::get_singleton()) {
				Engine::get_singleton()->get_singletons(&singletons);
			}
			String hint;
			for (List<Engine::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
				if (hint != String()) {
					hint += ",";
				}
				hint += String(E->get().name);
			}
			p_property.hint = PROPERTY_HINT_ENUM;
			p_property.hint_string = hint;
		}
	}
	if (name == "node_path" && call_mode != CALL_MODE_NODE_PATH) {
		p_property.usage = 0;
	}
	if (name == "function") {
		_validate_function_property(p_property);
	}
	if (name == "use_default_args") {
		int n = 0;
		if (call_mode == CALL_MODE_BASIC_TYPE) {
			n = Variant::get_method_default_arguments(basic_type, function).size();
		} else {
			MethodBind *mb = ClassDB::get_method(_get_base_type(), function);
			n = mb ? mb->get_default_argument_count() : 0;
		}
		p_property.hint = PROPERTY_HINT_RANGE;
		// With n = 0 there is nothing to choose. For n = 2 the range hint becomes "0,2,1".
		if (n == 0) {
			p_property.usage = 0;
		} else {
			p_property.hint_string = "0," + itos(n) + ",1";
		}
	}
	if (name == "rpc_call_mode" && call_mode == CALL_MODE_BASIC_TYPE) {
		p_property.usage = 0;
	}
}

// Tells the editor where to take the list of methods from: a type name, a class name, or the id of
// a live object or script.
void VisualScriptFunctionCall::_validate_function_property(PropertyInfo &p_property) const {
	switch (call_mode) {
		case CALL_MODE_BASIC_TYPE:
			p_property.hint = VS_CALL_HINT_BUILTIN_TYPE_METHOD;
			p_property.hint_string = Variant::get_type_name(basic_type);
			break;
		case CALL_MODE_SELF: {
			Ref<VisualScript> vs = get_visual_script();
			if (vs.is_valid()) {
				p_property.hint = VS_CALL_HINT_SCRIPT_METHOD;
				p_property.hint_string = itos(vs->get_instance_id());
			}
		} break;
		case CALL_MODE_SINGLETON: {
			Object *obj = vs_singleton_object(singleton);
			if (obj) {
				p_property.hint = VS_CALL_HINT_OBJECT_METHOD;
				p_property.hint_string = itos(obj->get_instance_id());
			} else {
				// Without the live singleton, the class name held in base_type serves instead.
				p_property.hint = VS_CALL_HINT_CLASS_METHOD;
				p_property.hint_string = base_type;
			}
		} break;
		case CALL_MODE_INSTANCE: {
			p_property.hint = VS_CALL_HINT_CLASS_METHOD;
			p_property.hint_string = base_type;
			// The script is consulted only if it is already in the resource cache; otherwise the
			// list falls back to the class.
			if (base_script != String() && ResourceCache::has(base_script)) {
				Ref<Resource> res = ResourceCache::get_ref(base_script);
				Script *script = Object::cast_to<Script>(res.ptr());
				if (script) {
					p_property.hint = VS_CALL_HINT_SCRIPT_METHOD;
					p_property.hint_string = itos(script->get_instance_id());
				}
			}
		} break;
		case CALL_MODE_NODE_PATH:
			p_property.hint = VS_CALL_HINT_CLASS_METHOD;
			p_property.hint_string = base_type;
			break;
	}
}

VisualScriptNodeInstance *VisualScriptFunctionCall::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceFunctionCall *instance = memnew(VisualScriptNodeInstanceFunctionCall);
	instance->function = function;
	instance->call_mode = call_mode;
	instance->node_path = base_path;
	// Takes the target off but leaves the peer id in, which visual_script_rpc() strips later. The
	// 4 ports instance, peer_id and two arguments give 3.
	instance->input_arg_count = get_input_value_port_count() - ((call_mode == CALL_MODE_BASIC_TYPE || call_mode == CALL_MODE_INSTANCE) ? 1 : 0);
	instance->rpc_call_mode = rpc_call_mode;
	instance->singleton = singleton;
	instance->validate = validate;
	instance->call_output_count = get_output_value_port_count();
	instance->script_instance = p_instance;
	return instance;
}

void VisualScriptFunctionCall::_bind_methods() {
	ClassDB::bind_method("set_base_type", &VisualScriptFunctionCall::set_base_type);
	ClassDB::bind_method("get_base_type", &VisualScriptFunctionCall::get_base_type);
	ClassDB::bind_method("set_base_script", &VisualScriptFunctionCall::set_base_script);
	ClassDB::bind_method("get_base_script", &VisualScriptFunctionCall::get_base_script);
	ClassDB::bind_method("set_basic_type", &VisualScriptFunctionCall::set_basic_type);
	ClassDB::bind_method("get_basic_type", &VisualScriptFunctionCall::get_basic_type);
	ClassDB::bind_method("set_singleton", &VisualScriptFunctionCall::set_singleton);
	ClassDB::bind_method("get_singleton", &VisualScriptFunctionCall::get_singleton);
	ClassDB::bind_method("set_function", &VisualScriptFunctionCall::set_function);
	ClassDB::bind_method("get_function", &VisualScriptFunctionCall::get_function);
	ClassDB::bind_method("set_call_mode", &VisualScriptFunctionCall::set_call_mode);
	ClassDB::bind_method("get_call_mode", &VisualScriptFunctionCall::get_call_mode);
	ClassDB::bind_method("set_base_path", &VisualScriptFunctionCall::set_base_path);
	ClassDB::bind_method("get_base_path", &VisualScriptFunctionCall::get_base_path);
	ClassDB::bind_method("set_use_default_args", &VisualScriptFunctionCall::set_use_default_args);
	ClassDB::bind_method("get_use_default_args", &VisualScriptFunctionCall::get_use_default_args);
	ClassDB::bind_method("_set_argument_cache", &VisualScriptFunctionCall::_set_argument_cache);
	ClassDB::bind_method("_get_argument_cache", &VisualScriptFunctionCall::_get_argument_cache);
	ClassDB::bind_method("set_rpc_call_mode", &VisualScriptFunctionCall::set_rpc_call_mode);
	ClassDB::bind_method("get_rpc_call_mode", &VisualScriptFunctionCall::get_rpc_call_mode);
	ClassDB::bind_method("set_validate", &VisualScriptFunctionCall::set_validate);
	ClassDB::bind_method("get_validate", &VisualScriptFunctionCall::get_validate);

	// The names stand in the order of the enum values, since an enum hint stores the position of
	// the chosen name as the number.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "call_mode", PROPERTY_HINT_ENUM, "Self,Node Path,Instance,Basic Type,Singleton"), "set_call_mode", "get_call_mode");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_type", VS_CALL_HINT_TYPE_NAME, "Object"), "set_base_type", "get_base_type");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_script", PROPERTY_HINT_FILE, visual_script_script_file_hint()), "set_base_script", "get_base_script");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "singleton"), "set_singleton", "get_singleton");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "basic_type", PROPERTY_HINT_ENUM, visual_script_type_names_hint()), "set_basic_type", "get_basic_type");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "node_path", VS_CALL_HINT_SCENE_NODE_PATH), "set_base_path", "get_base_path");
	// Listed before "function", with "use_default_args" after it. When they are applied in this
	// order, set_function() can refresh a restored cache, and the stored default count then
	// replaces the one it computed.
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "argument_cache", PROPERTY_HINT_NONE, "", VS_CALL_USAGE_INTERNAL), "_set_argument_cache", "_get_argument_cache");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "function"), "set_function", "get_function");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "use_default_args"), "set_use_default_args", "get_use_default_args");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "validate"), "set_validate", "get_validate");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "rpc_call_mode", PROPERTY_HINT_ENUM, "Disabled,Reliable,Unreliable,ReliableToID,UnreliableToID"), "set_rpc_call_mode", "get_rpc_call_mode");

	const char *cls = get_class_cstr_static();
	ClassDB::bind_integer_constant(cls, "", "CALL_MODE_SELF", CALL_MODE_SELF);
	ClassDB::bind_integer_constant(cls, "", "CALL_MODE_NODE_PATH", CALL_MODE_NODE_PATH);
	ClassDB::bind_integer_constant(cls, "", "CALL_MODE_INSTANCE", CALL_MODE_INSTANCE);
	ClassDB::bind_integer_constant(cls, "", "CALL_MODE_BASIC_TYPE", CALL_MODE_BASIC_TYPE);
	ClassDB::bind_integer_constant(cls, "", "CALL_MODE_SINGLETON", CALL_MODE_SINGLETON);
	ClassDB::bind_integer_constant(cls, "", "RPC_DISABLED", RPC_DISABLED);
	ClassDB::bind_integer_constant(cls, "", "RPC_RELIABLE", RPC_RELIABLE);
	ClassDB::bind_integer_constant(cls, "", "RPC_UNRELIABLE", RPC_UNRELIABLE);
	ClassDB::bind_integer_constant(cls, "", "RPC_RELIABLE_TO_ID", RPC_RELIABLE_TO_ID);
	ClassDB::bind_integer_constant(cls, "", "RPC_UNRELIABLE_TO_ID", RPC_UNRELIABLE_TO_ID);
}

// A name like "functions/by_type/String/length" splits into four parts, with the type at index 2
// and the method at index 3. A shorter name or an unknown type gives a null reference.
Ref<VisualScriptNode> create_basic_type_call_node(const String &p_name) {
	Vector<String> path = p_name.split("/");
	ERR_FAIL_COND_V(path.size() < 4, Ref<VisualScriptNode>());
	String base_type = path[2];
	String method = path[3];

	int type = Variant::VARIANT_MAX;
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		if (Variant::get_type_name(Variant::Type(i)) == base_type) {
			type = i;
			break;
		}
	}
	ERR_FAIL_COND_V(type == Variant::VARIANT_MAX, Ref<VisualScriptNode>());

	Ref<VisualScriptFunctionCall> node;
	node.instance();
	// Mode and type come first because set_function() uses both to look up the default arguments.
	node->set_call_mode(VisualScriptFunctionCall::CALL_MODE_BASIC_TYPE);
	node->set_basic_type(type);
	node->set_function(method);
	return node;
}
