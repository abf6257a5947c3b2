// MultiplayerAPI: remote calls and remote property sets. The sending side
// decides from the member's RPC mode whether the call or set also runs on
// this peer and sends it through the path cache; the receiving side admits
// it only when the mode allows the sender.

#include "core/io/marshalls.h"
#include "core/io/multiplayer_api.h"
#include "core/io/multiplayer_wire.h"
#include "core/object/script_language.h"
#include "core/string/core_string_names.h"

namespace {

enum {
	MODE_COUNT = MultiplayerAPI::RPC_MODE_PUPPETSYNC + 1,
	MAX_ARGUMENTS = 255, // the count travels in one byte
};

// What the sending side does for a mode: run locally (always, only on the
// master, only elsewhere) and whether the master then skips the send.
struct LocalRule {
	enum Run {
		NEVER,
		ALWAYS,
		IF_MASTER,
		IF_NOT_MASTER
	} run;
	bool master_skips_send;
};

const LocalRule local_rules[MODE_COUNT] = {
	{ LocalRule::NEVER, false }, // disabled
	{ LocalRule::NEVER, false }, // remote
	{ LocalRule::IF_MASTER, true }, // master
	{ LocalRule::IF_NOT_MASTER, false }, // puppet
	{ LocalRule::ALWAYS, false }, // remote sync
	{ LocalRule::ALWAYS, true }, // master sync
	{ LocalRule::ALWAYS, false }, // puppet sync
};

// Whether a mode runs the member here; r_skip becomes true when it also
// stops the send.
bool _should_run_locally(int p_mode, bool p_is_master, bool &r_skip) {
	if (p_mode < 0 || p_mode >= MODE_COUNT) {
		return false;
	}
	const LocalRule &rule = local_rules[p_mode];
	const bool run = rule.run == LocalRule::ALWAYS || (rule.run == LocalRule::IF_MASTER && p_is_master) || (rule.run == LocalRule::IF_NOT_MASTER && !p_is_master);
	if (run && p_is_master && rule.master_skips_send) {
		r_skip = true;
	}
	return run;
}

// Whether an id can name a destination: a negative one means "every peer
// but minus it", and the lowest int has no negation.
bool _is_destination(int p_to) {
	return p_to != INT32_MIN;
}

// Whether a destination includes this peer.
bool _includes_self(int p_to, int p_own) {
	return p_to == 0 || p_to == p_own || (p_to < 0 && p_to != -p_own);
}

// Where a member runs here: on the node itself or in its script.
struct LocalRun {
	bool native = false;
	bool script = false;
};

// A node as the tree guards see it: core reaches nodes only through the
// hooks, and the guard reads as it would on the node itself.
struct HookedNode {
	const Object *object;
	const MultiplayerAPI::NodeHooks &hooks;
	const HookedNode *operator->() const { return this; }
	bool is_inside_tree() const { return hooks.is_inside_tree(object); }
};

} // namespace

bool MultiplayerAPI::_objects_allowed() const {
	return allow_object_decoding || (network_peer.is_valid() && network_peer->is_object_decoding_allowed());
}

int MultiplayerAPI::_receiving_mode(Object *p_node, const StringName &p_name, bool p_property) const {
	const int own = node_hooks.get_member_mode(p_node, p_name, p_property);
	if (own >= 0) {
		return own;
	}
	ScriptInstance *si = p_node->get_script_instance();
	if (!si) {
		return RPC_MODE_DISABLED;
	}
	return p_property ? si->get_rset_mode(p_name) : si->get_rpc_mode(p_name);
}

bool MultiplayerAPI::_is_sender_allowed(int p_mode, Object *p_node, int p_sender) const {
	switch (p_mode) {
		case RPC_MODE_REMOTE:
		case RPC_MODE_REMOTESYNC:
			return true;
		case RPC_MODE_MASTER:
		case RPC_MODE_MASTERSYNC:
			return node_hooks.is_network_master(p_node);
		case RPC_MODE_PUPPET:
		case RPC_MODE_PUPPETSYNC:
			return !node_hooks.is_network_master(p_node) && p_sender == node_hooks.get_network_master(p_node);
		default:
			return false; // disabled, or a value no mode has
	}
}

Object *MultiplayerAPI::_process_get_node(int p_from, const uint8_t *p_packet, int p_packet_len) {
	const uint32_t target = mp_wire::decode_u32(&p_packet[1]);
	Object *root = get_root_node();
	if (target & 0x80000000) {
		const int ofs = int(target & 0x7FFFFFFF);
		ERR_FAIL_COND_V(ofs >= p_packet_len, NULL); // NULL: the reports read "Returned: __null"
		const String paths = mp_wire::decode_text(&p_packet[ofs], p_packet_len - ofs);
		Object *node = node_hooks.get_node(root, NodePath(paths));
		if (!node) {
			ERR_PRINT("Failed to get path from RPC: " + paths + ".");
		}
		return node;
	}
	Map<int, PathGetCache>::Element *E = path_get_cache.find(p_from);
	ERR_FAIL_COND_V(!E, NULL);
	Map<int, NodeInfo>::Element *F = E->value().nodes.find(int32_t(target));
	ERR_FAIL_COND_V(!F, NULL);
	const NodePath path = F->value().path; // a handler may replace the cache entry
	Object *node = node_hooks.get_node(root, path);
	if (!node) {
		ERR_PRINT("Failed to get cached path from RPC: " + String(path) + ".");
	}
	return node;
}

void MultiplayerAPI::_process_rpc(Object *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset) {
	ERR_FAIL_COND(p_offset >= p_packet_len);
	const bool can_call = _is_sender_allowed(_receiving_mode(p_node, p_name, false), p_node, p_from);
	ERR_FAIL_COND(!can_call);

	const int argc = p_packet[p_offset];
	p_offset++;
	Vector<Variant> args;
	Vector<const Variant *> argp;
	args.resize(argc);
	argp.resize(argc);
	const bool objects = _objects_allowed();
	for (int i = 0; i < argc; i++) {
		ERR_FAIL_COND(p_offset >= p_packet_len);
		int vlen = 0;
		const Error err = decode_variant(args.write[i], &p_packet[p_offset], p_packet_len - p_offset, &vlen, objects);
		ERR_FAIL_COND(err != OK);
		argp.write[i] = &args[i];
		p_offset += vlen;
	}
	Variant::CallError ce;
	p_node->call(p_name, (const Variant **)argp.ptr(), argc, ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		ERR_PRINT("RPC - " + Variant::get_call_error_text(p_node, p_name, (const Variant **)argp.ptr(), argc, ce));
	}
}

void MultiplayerAPI::_process_rset(Object *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset) {
	ERR_FAIL_COND(p_offset >= p_packet_len);
	const bool can_call = _is_sender_allowed(_receiving_mode(p_node, p_name, true), p_node, p_from);
	ERR_FAIL_COND(!can_call);

	Variant value;
	const Error err = decode_variant(value, &p_packet[p_offset], p_packet_len - p_offset, nullptr, _objects_allowed());
	ERR_FAIL_COND(err != OK);
	// Which code a node runs is never a peer's to choose, whatever the mode
	// says: an object decoded into "script" would have the node run code a
	// peer picked. Any other value (nil) only detaches the script.
	ERR_FAIL_COND_MSG(p_name == CoreStringNames::get_singleton()->_script && value.get_type() == Variant::OBJECT, "A remote set of 'script' to an object is refused.");
	bool valid = false;
	p_node->set(p_name, value, &valid);
	if (!valid) {
		ERR_PRINT("Error setting remote property '" + String(p_name) + "', not found in object of type " + p_node->get_class() + ".");
	}
}

void MultiplayerAPI::_send_rpc(Object *p_from, int p_to, bool p_unreliable, bool p_set, const StringName &p_name, const Variant **p_arg, int p_argcount) {
	ERR_FAIL_COND(network_peer.is_null());
	ERR_FAIL_COND(network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
	ERR_FAIL_COND(network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	ERR_FAIL_COND(p_argcount > 255); // the count travels in one byte
	// The lowest int has no negation: as "every peer but" it names none
	// there can be, and is refused as a peer not connected (never negated).
	if (p_to != 0 && (!_is_destination(p_to) || !connected_peers.has(ABS(p_to)))) {
		ERR_FAIL_COND(p_to == network_peer->get_unique_id());
		ERR_FAIL();
	}
	Object *root = get_root_node();
	// An API never given a root node (one set on a node as its own) has
	// nothing to take the node's path from: the root's own path would be
	// asked of a null object, a call through null.
	ERR_FAIL_COND(!root);
	const NodePath from_path = node_hooks.get_path(root).rel_path_to(node_hooks.get_path(p_from));
	ERR_FAIL_COND(from_path.is_empty());

	// The path's entry exists (its id taken) even when a value then fails
	// to encode.
	if (!path_send_cache.find_value(from_path)) {
		SentPathInfo info;
		info.cache_id = last_id++;
		path_send_cache[from_path] = info;
	}

	// Every value is sized before it is written, so the buffer only grows
	// between writes.
	const bool objects = _objects_allowed();
	const CharString name = String(p_name).utf8();
	int ofs = 5 + name.length() + 1;
	int total = ofs + (p_set ? 0 : 1);
	Vector<int> sizes;
	const int count = p_set ? 1 : p_argcount;
	// A refused list or buffer would be written through (heap corruption)
	// and a refused value sent as part of a packet: nothing is sent then.
	ERR_FAIL_COND(sizes.resize(count) != OK);
	for (int i = 0; i < count; i++) {
		int len = 0;
		const Error err = encode_variant(*p_arg[i], nullptr, len, objects);
		ERR_FAIL_COND(err != OK);
		sizes.write[i] = len;
		total += len;
	}
	// Teaches the path where needed; has_all: every target knows its id.
	int cache_id = 0;
	const bool has_all = send_path_to(from_path, p_to, cache_id);
	const CharString path_text = String(from_path).utf8();
	const int plen = path_text.length() + 1;
	if (packet_cache.size() < total + plen) {
		// A refused buffer (reported) sends nothing: the values would be written past it.
		ERR_FAIL_COND(packet_cache.resize(total + plen) != OK);
	}
	uint8_t *w = packet_cache.ptrw();
	w[0] = p_set ? NETWORK_COMMAND_REMOTE_SET : NETWORK_COMMAND_REMOTE_CALL;
	mp_wire::encode_u32(&w[1], uint32_t(cache_id));
	memcpy(&w[5], name.get_data(), name.length() + 1);
	if (!p_set) {
		w[ofs++] = uint8_t(p_argcount);
	}
	for (int i = 0; i < count; i++) {
		int len = sizes[i];
		// A writing refused where the sizing was not (the allocator, reported) sends nothing partial.
		ERR_FAIL_COND(encode_variant(*p_arg[i], &w[ofs], len, objects) != OK);
		ofs += sizes[i];
	}

	network_peer->set_transfer_mode(p_unreliable ? NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE : NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	if (has_all) {
		network_peer->set_target_peer(p_to);
		network_peer->put_packet(w, ofs);
		return;
	}
	// Peers that have not confirmed the path get it appended, the target
	// word then giving its offset.
	memcpy(&w[ofs], path_text.get_data(), plen);
	SentPathInfo *psc = path_send_cache.find_value(from_path);
	for (Set<int>::Element *E = connected_peers.front(); E; E = E->next()) {
		const int peer = E->get();
		if ((p_to < 0 && peer == -p_to) || (p_to > 0 && peer != p_to)) {
			continue;
		}
		Map<int, bool>::Element *F = psc->peer_confirmed.find(peer);
		ERR_CONTINUE(!F);
		network_peer->set_target_peer(peer);
		if (F->value()) {
			mp_wire::encode_u32(&w[1], uint32_t(cache_id));
			network_peer->put_packet(w, ofs);
		} else {
			mp_wire::encode_u32(&w[1], uint32_t(ofs) | 0x80000000);
			network_peer->put_packet(w, ofs + plen);
		}
	}
}

void MultiplayerAPI::rpcp(Object *p_object, int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount) {
	ERR_FAIL_COND(!network_peer.is_valid());
	ERR_FAIL_COND_MSG(!_hooks_ready(), "Remote calls need the scene tree.");
	{
		const HookedNode p_node{ p_object, node_hooks };
		ERR_FAIL_COND(!p_node->is_inside_tree());
	}
	Object *const p_node = p_object;
	ERR_FAIL_COND(network_peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED);

	const int own = network_peer->get_unique_id();
	const bool is_master = node_hooks.is_network_master(p_node);
	bool skip = p_peer_id == own;
	LocalRun local;
	if (_includes_self(p_peer_id, own)) {
		local.native = _should_run_locally(node_hooks.get_member_mode(p_node, p_method, false), is_master, skip);
		ScriptInstance *si = p_node->get_script_instance();
		if (!local.native && si) {
			local.script = _should_run_locally(si->get_rpc_mode(p_method), is_master, skip);
		}
	}
	if (!skip) {
		_send_rpc(p_node, p_peer_id, p_unreliable, false, p_method, p_arg, p_argcount);
	}
	if (local.native || local.script) {
		// The sent packet is done with the buffer, so a call that sends
		// again cannot disturb it. The instance id guards against a send
		// handler that freed the node.
		const ObjectID id = p_node->get_instance_id();
		if (ObjectDB::get_instance(id) != p_node) {
			return;
		}
		const int saved = rpc_sender_id;
		rpc_sender_id = get_network_unique_id();
		Variant::CallError ce;
		if (local.native) {
			p_node->call(p_method, p_arg, p_argcount, ce);
		} else {
			p_node->get_script_instance()->call(p_method, p_arg, p_argcount, ce);
		}
		rpc_sender_id = saved;
		if (ce.error != Variant::CallError::CALL_OK) {
			const String where = local.native ? "rpc() aborted in local call:  - " : "rpc() aborted in script local call:  - ";
			ERR_PRINT(where + Variant::get_call_error_text(p_node, p_method, p_arg, p_argcount, ce) + ".");
		}
		return;
	}
	const bool skip_rpc = skip, call_local_native = local.native, call_local_script = local.script;
	ERR_FAIL_COND(skip_rpc && !(call_local_native || call_local_script));
}

void MultiplayerAPI::rsetp(Object *p_object, int p_peer_id, bool p_unreliable, const StringName &p_property, const Variant &p_value) {
	ERR_FAIL_COND(!network_peer.is_valid());
	ERR_FAIL_COND_MSG(!_hooks_ready(), "Remote sets need the scene tree.");
	{
		const HookedNode p_node{ p_object, node_hooks };
		ERR_FAIL_COND(!p_node->is_inside_tree());
	}
	Object *const p_node = p_object;
	ERR_FAIL_COND(network_peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED);

	const int own = network_peer->get_unique_id();
	const bool is_master = node_hooks.is_network_master(p_node);
	bool skip = p_peer_id == own;
	bool set_local = false;
	if (_includes_self(p_peer_id, own)) {
		const bool native = _should_run_locally(node_hooks.get_member_mode(p_node, p_property, true), is_master, skip);
		ScriptInstance *si = p_node->get_script_instance();
		const bool script = !native && si && _should_run_locally(si->get_rset_mode(p_property), is_master, skip);
		if (native || script) {
			set_local = true;
			const int saved = rpc_sender_id;
			rpc_sender_id = get_network_unique_id();
			bool valid = false;
			if (native) {
				p_node->set(p_property, p_value, &valid);
			} else {
				valid = si->set(p_property, p_value);
			}
			rpc_sender_id = saved;
			if (!valid) {
				const String where = native ? "rset() aborted in local set, property not found:  - " : "rset() aborted in local script set, property not found:  - ";
				ERR_PRINT(where + String(p_property) + ".");
				return;
			}
		}
	}
	if (skip) {
		ERR_FAIL_COND(!set_local);
		return;
	}
	const Variant *vptr = &p_value;
	_send_rpc(p_node, p_peer_id, p_unreliable, true, p_property, &vptr, 1);
}
