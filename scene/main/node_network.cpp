// Node's multiplayer side: the modes that let peers call its methods and
// set its properties, its network master, the multiplayer object it uses
// and the remote-call entries of its script interface.

#include "core/io/multiplayer_api.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"

namespace {

// cast_to is given a non-const pointer, so the const is removed for the cast and put back by the
// return type. An object of another class gives null, which the hooks below turn into a neutral
// answer.
const Node *_as_node(const Object *p_object) {
	return Object::cast_to<Node>(const_cast<Object *>(p_object));
}

bool _hook_inside_tree(const Object *p_node) {
	const Node *n = _as_node(p_node);
	return n && n->is_inside_tree();
}

NodePath _hook_path(const Object *p_node) {
	const Node *n = _as_node(p_node);
	return n ? n->get_path() : NodePath();
}

// Unlike the other hooks this one reports an object that is not a node; get_node then reports a
// path that leads nowhere.
Object *_hook_get_node(Object *p_from, const NodePath &p_path) {
	Node *n = Object::cast_to<Node>(p_from);
	ERR_FAIL_COND_V(!n, nullptr);
	return n->get_node(p_path);
}

bool _hook_is_master(const Object *p_node) {
	const Node *n = _as_node(p_node);
	return n && n->is_network_master();
}

int _hook_master(const Object *p_node) {
	const Node *n = _as_node(p_node);
	return n ? n->get_network_master() : 0;
}

// -1 stands for "no mode set", the same value get_node_rpc_mode gives for a member that was not
// configured.
int _hook_mode(const Object *p_node, const StringName &p_member, bool p_property) {
	const Node *n = _as_node(p_node);
	return n ? n->get_node_rpc_mode(p_member, p_property) : -1;
}

} // namespace

// The multiplayer object reaches nodes through these plain functions, which take Object pointers,
// so its calls need no knowledge of the Node class. A new hook has to be assigned here as well.
void Node::install_multiplayer_hooks() {
	MultiplayerAPI::NodeHooks hooks;
	hooks.is_inside_tree = _hook_inside_tree;
	hooks.get_path = _hook_path;
	hooks.get_node = _hook_get_node;
	hooks.is_network_master = _hook_is_master;
	hooks.get_network_master = _hook_master;
	hooks.get_member_mode = _hook_mode;
	MultiplayerAPI::set_node_hooks(hooks);
}

// The node's own object wins over the tree's; a parent's object is not looked at. Outside the tree
// a node without its own gets a null reference, so callers that use the result directly check the
// tree first.
Ref<MultiplayerAPI> Node::get_multiplayer() const {
	if (data.multiplayer.is_valid()) {
		return data.multiplayer;
	}
	if (!is_inside_tree()) {
		return Ref<MultiplayerAPI>();
	}
	return get_tree()->get_multiplayer();
}

bool Node::is_network_master() const {
	ERR_FAIL_COND_V(!is_inside_tree(), false);
	Ref<MultiplayerAPI> api = get_multiplayer();
	// The node is master on the peer whose id equals the stored one: with network_master 1, only
	// the peer with id 1 gets true.
	return api->get_network_unique_id() == data.network_master;
}

void Node::rpc_config(const StringName &p_method, MultiplayerAPI::RPCMode p_mode) {
	// Disabling removes the entry, so the map holds enabled modes only and a disabled method looks
	// the same as one never configured.
	if (p_mode == MultiplayerAPI::RPC_MODE_DISABLED) {
		data.rpc_methods.erase(p_method);
	} else {
		data.rpc_methods[p_method] = p_mode;
	}
}

void Node::rset_config(const StringName &p_property, MultiplayerAPI::RPCMode p_mode) {
	if (p_mode == MultiplayerAPI::RPC_MODE_DISABLED) {
		data.rpc_properties.erase(p_property);
	} else {
		data.rpc_properties[p_property] = p_mode;
	}
}

int Node::get_node_rpc_mode(const StringName &p_member, bool p_property) const {
	// Methods and properties have separate maps, so a method and a property of the same name can
	// have different modes.
	const Map<StringName, MultiplayerAPI::RPCMode> &modes = p_property ? data.rpc_properties : data.rpc_methods;
	const Map<StringName, MultiplayerAPI::RPCMode>::Element *E = modes.find(p_member);
	return E ? int(E->value()) : -1;
}

void Node::rpcp(int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount) {
	// Has to come before get_multiplayer, which can return a null reference outside the tree.
	ERR_FAIL_COND(!is_inside_tree());
	get_multiplayer()->rpcp(this, p_peer_id, p_unreliable, p_method, p_arg, p_argcount);
}

// Each of the four entries checks the tree itself, so its report names it.
void Node::rset(const StringName &p_property, const Variant &p_value) {
	ERR_FAIL_COND(!is_inside_tree());
	get_multiplayer()->rsetp(this, 0, false, p_property, p_value);
}

// Differs from rset only in naming the peer, where rset passes 0.
void Node::rset_id(int p_peer_id, const StringName &p_property, const Variant &p_value) {
	ERR_FAIL_COND(!is_inside_tree());
	get_multiplayer()->rsetp(this, p_peer_id, false, p_property, p_value);
}

// The true passed on asks for unreliable sending; the peer is 0, as in rset.
void Node::rset_unreliable(const StringName &p_property, const Variant &p_value) {
	ERR_FAIL_COND(!is_inside_tree());
	get_multiplayer()->rsetp(this, 0, true, p_property, p_value);
}

void Node::rset_unreliable_id(int p_peer_id, const StringName &p_property, const Variant &p_value) {
	ERR_FAIL_COND(!is_inside_tree());
	get_multiplayer()->rsetp(this, p_peer_id, true, p_property, p_value);
}

// The four variable-argument entries: an optional peer id, then the method
// name, then the call's own arguments.
Variant Node::_rpc_entry(bool p_with_id, bool p_unreliable, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	// Number of leading arguments that belong to the entry itself. For an id entry called with (5,
	// "hit", 10) it is 2: the peer is 5, the method "hit", and one argument, 10, is passed on.
	const int lead = p_with_id ? 2 : 1;
	if (p_argcount < lead) {
		r_error.error = Variant::CallError::CALL_TOO_FEW_ARGUMENTS;
		// For too few arguments this field carries the number required, not the position of a bad
		// argument.
		r_error.arg_index = lead;
		return Variant();
	}
	// The type has to match exactly: a float peer id is refused, not rounded.
	if (p_with_id && p_args[0]->get_type() != Variant::INT) {
		r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
		r_error.arg_index = 0;
		r_error.expected_type = Variant::INT;
		return Variant();
	}
	const Variant &method = *p_args[lead - 1];
	if (method.get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
		r_error.arg_index = lead - 1;
		r_error.expected_type = Variant::STRING;
		return Variant();
	}
	const int peer = p_with_id ? int(*p_args[0]) : 0;
	// With no further arguments the count is 0 and the pointer, then just past the last entry, is
	// not to be read.
	rpcp(peer, p_unreliable, StringName(String(method)), &p_args[lead], p_argcount - lead);
	// Says only that the arguments were well formed. rpcp returns nothing, so a call refused
	// outside the tree shows up in its own report and not here.
	r_error.error = Variant::CallError::CALL_OK;
	return Variant();
}

// The two flags passed on are, in order, whether a peer id comes first and whether sending is
// unreliable; the four binds cover the four combinations.
Variant Node::_rpc_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _rpc_entry(false, false, p_args, p_argcount, r_error);
}

Variant Node::_rpc_unreliable_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _rpc_entry(false, true, p_args, p_argcount, r_error);
}

Variant Node::_rpc_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _rpc_entry(true, false, p_args, p_argcount, r_error);
}

Variant Node::_rpc_unreliable_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _rpc_entry(true, true, p_args, p_argcount, r_error);
}
