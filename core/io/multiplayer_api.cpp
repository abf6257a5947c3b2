/*
 * Drains packets from one NetworkedMultiplayerPeer, dispatches them on their first byte, and keeps
 * the caches that let a node path travel as an integer. poll() feeds _process_packet(), which
 * handles path teaching and confirmation, emits raw bytes as a signal, or passes remote calls and
 * sets on with their node and name. In the sending direction send_path_to() teaches an id to a
 * peer, and that peer's confirmation marks it as known. The peer's own signals, connected in
 * set_network_peer(), keep connected_peers and both path caches in step. A root node has to be set
 * before polling, since packets are refused without one.
 */
#include "core/io/multiplayer_api.h"
#include "core/io/multiplayer_wire.h"

#include "core/object/class_db.h"
#include "core/variant/variant.h"

#include <cstring>

// Static, so one set of hooks serves all MultiplayerAPI objects and a change to it reaches them
// all.
MultiplayerAPI::NodeHooks MultiplayerAPI::node_hooks;

// The peer's signals and the handlers they reach, in connection order.
static const char *const _peer_signals[5][2] = {
	{ "peer_connected", "_add_peer" },
	{ "peer_disconnected", "_del_peer" },
	{ "connection_succeeded", "_connected_to_server" },
	{ "connection_failed", "_connection_failed" },
	{ "server_disconnected", "_server_disconnected" },
};

void MultiplayerAPI::poll() {
	if (!network_peer.is_valid() || network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
		return;
	}
	network_peer->poll();
	if (!network_peer.is_valid()) {
		return; // a handler dropped the peer
	}
	// The handler of any packet may drop the peer as well, so validity is tested again before each
	// one.
	while (network_peer.is_valid() && network_peer->get_available_packet_count()) {
		int sender = network_peer->get_packet_peer();
		const uint8_t *packet;
		int len;
		Error err = network_peer->get_packet(&packet, len);
		if (err != OK) {
			ERR_PRINT("Error getting packet!");
			// Packets still queued wait for the next poll(); rpc_sender_id has not been touched
			// yet.
			return;
		}
		// Holds the sender only while its packet is being handled, so get_rpc_sender_id() has a
		// meaning inside handlers and is 0 again afterwards.
		rpc_sender_id = sender;
		_process_packet(sender, packet, len);
		rpc_sender_id = 0;
	}
}

// Forgets everything tied to the current session. The root node, the network peer and
// allow_object_decoding are left as they are.
void MultiplayerAPI::clear() {
	connected_peers.clear();
	path_get_cache.clear();
	path_send_cache.clear();
	packet_cache.resize(0);
	// last_id is the next id to hand out. It may restart only together with path_send_cache: were
	// the old entries kept, a new path could get an id that already names another one.
	last_id = 1;
}

// Keeps the instance id and not the pointer, so a root freed elsewhere shows up as a null lookup
// in get_root_node() instead of a dangling pointer. Null clears the root.
void MultiplayerAPI::set_root_node(Object *p_node) {
	root_node_id = p_node ? p_node->get_instance_id() : 0;
}

Object *MultiplayerAPI::get_root_node() const {
	return root_node_id ? ObjectDB::get_instance(root_node_id) : nullptr;
}

// Scripts hand over any object; only a node can hold the paths the
// packets name, and anything else leaves the API without a root.
void MultiplayerAPI::_set_root_node_object(Object *p_node) {
	set_root_node(p_node && p_node->is_class("Node") ? p_node : nullptr);
}

// Swaps the peer. The same peer again is a no-op that keeps the caches, null just detaches, and a
// peer that is already disconnected is refused with the old one left in place.
void MultiplayerAPI::set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_peer) {
	if (p_peer.ptr() == network_peer.ptr()) {
		return;
	}
	ERR_FAIL_COND(p_peer.is_valid() && p_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	if (network_peer.is_valid()) {
		// Unhooked before the swap, so late signals of the old peer cannot change the peer list or
		// caches that now belong to the new one.
		for (const auto &pair : _peer_signals) {
			network_peer->disconnect(pair[0], this, pair[1]);
		}
		clear();
	}
	network_peer = p_peer;
	if (network_peer.is_valid()) {
		for (const auto &pair : _peer_signals) {
			network_peer->connect(pair[0], this, pair[1]);
		}
	}
}

void MultiplayerAPI::_set_network_peer_object(Object *p_peer) {
	set_network_peer(Ref<NetworkedMultiplayerPeer>(Object::cast_to<NetworkedMultiplayerPeer>(p_peer)));
}

// Layout of calls and sets: command byte, four bytes passed on unread to _process_get_node(), a
// zero-terminated name from offset 5, then the arguments. The root check comes first, so it
// applies to raw and path packets too.
void MultiplayerAPI::_process_packet(int p_from, const uint8_t *p_packet, int p_packet_len) {
	Object *root_node = get_root_node();
	ERR_FAIL_COND(root_node == NULL); // NULL, so the report reads "root_node == __null"
	ERR_FAIL_COND(p_packet_len < 1);
	switch (p_packet[0]) {
		case NETWORK_COMMAND_SIMPLIFY_PATH:
			_process_simplify_path(p_from, p_packet, p_packet_len);
			return;
		case NETWORK_COMMAND_CONFIRM_PATH:
			_process_confirm_path(p_from, p_packet, p_packet_len);
			return;
		case NETWORK_COMMAND_RAW:
			_process_raw(p_from, p_packet, p_packet_len);
			return;
		case NETWORK_COMMAND_REMOTE_CALL:
		case NETWORK_COMMAND_REMOTE_SET:
			break;
		default:
			return; // an unknown command is dropped quietly
	}
	// Six bytes is the least that reaches offset 5, where the name starts.
	ERR_FAIL_COND(p_packet_len < 6);
	ERR_FAIL_COND_MSG(!_hooks_ready(), "Remote calls and remote property sets need the scene tree.");
	Object *node = _process_get_node(p_from, p_packet, p_packet_len);
	ERR_FAIL_COND(node == NULL);
	// Looks for the name's zero byte without leaving the packet. For the name "hi" at bytes 5 and
	// 6 the zero is at 7, so len_end is 7, the name is 2 bytes long and the arguments start at 8.
	int len_end = 5;
	while (len_end < p_packet_len && p_packet[len_end] != 0) {
		len_end++;
	}
	// No zero byte was found, so the name is unterminated. Past this check len_end + 1 is at most
	// p_packet_len, which means the argument part may be empty but never starts beyond the end.
	ERR_FAIL_COND(len_end >= p_packet_len);
	const StringName name = mp_wire::decode_text(&p_packet[5], len_end - 5);
	if (p_packet[0] == NETWORK_COMMAND_REMOTE_CALL) {
		_process_rpc(node, name, p_from, p_packet, p_packet_len, len_end + 1);
	} else {
		_process_rset(node, name, p_from, p_packet, p_packet_len, len_end + 1);
	}
}

// Stores a path that p_from teaches under an id of its own choosing, then confirms it. Ids are
// kept per sender, so two peers may use the same number for different paths.
void MultiplayerAPI::_process_simplify_path(int p_from, const uint8_t *p_packet, int p_packet_len) {
	ERR_FAIL_COND(p_packet_len < 5);
	int id = int32_t(mp_wire::decode_u32(&p_packet[1]));
	// The bounds are judged on the raw sizes first: a refused path is never
	// decoded, and a sender that is refused leaves no cache behind.
	Map<int, PathGetCache>::Element *C = path_get_cache.find(p_from);
	const Map<int, NodeInfo>::Element *old = C ? C->value().nodes.find(id) : nullptr;
	const int path_count = C ? C->value().nodes.size() : 0;
	const int64_t cached_bytes = C ? C->value().bytes : 0;
	const int64_t old_bytes = old ? old->value().text_size : 0;
	// Everything after the command byte and the 4-byte id, including the zero byte send_path_to()
	// appends: a 10-byte path counts as 11.
	const int64_t text_size = p_packet_len - 5;
	// Refused paths are not confirmed: the sender keeps naming the node in full.
	ERR_FAIL_COND_MSG(!old && path_count >= PATH_CACHE_MAX_PATHS, "Invalid packet received. Peer " + itos(p_from) + " taught more than " + itos(PATH_CACHE_MAX_PATHS) + " node paths: path refused.");
	// Teaching a known id again replaces its path, so the old size is taken off first: with 100
	// bytes cached, an old text of 20 and a new one of 12, the total checked and then stored is
	// 92. That also works when the path count is already at its limit.
	ERR_FAIL_COND_MSG(cached_bytes - old_bytes + text_size > PATH_CACHE_MAX_BYTES, "Invalid packet received. Peer " + itos(p_from) + " taught more than " + itos(PATH_CACHE_MAX_BYTES) + " bytes of node paths: path refused.");
	NodePath path = mp_wire::decode_text(&p_packet[5], p_packet_len - 5);
	PathGetCache &cache = C ? C->value() : path_get_cache[p_from];
	NodeInfo ni;
	ni.path = path;
	ni.text_size = text_size;
	cache.nodes[id] = ni;
	cache.bytes += text_size - old_bytes;

	// Confirm, naming the path as we understood it.
	CharString pname = String(path).utf8();
	Vector<uint8_t> packet;
	packet.resize(1 + pname.length() + 1);
	packet.write[0] = NETWORK_COMMAND_CONFIRM_PATH;
	memcpy(&packet.write[1], pname.get_data(), pname.length() + 1);
	// Target and mode are settings that stay on the peer between sends, so every send in this code
	// sets both before put_packet().
	network_peer->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	network_peer->set_target_peer(p_from);
	network_peer->put_packet(packet.ptr(), packet.size());
}

// Marks a path as known to p_from. The confirmation carries the path text and not the id, so the
// lookup is by path.
void MultiplayerAPI::_process_confirm_path(int p_from, const uint8_t *p_packet, int p_packet_len) {
	ERR_FAIL_COND(p_packet_len < 2);
	NodePath path = mp_wire::decode_text(&p_packet[1], p_packet_len - 1);
	SentPathInfo *psc = path_send_cache.find_value(path);
	ERR_FAIL_COND(!psc);
	Map<int, bool>::Element *E = psc->peer_confirmed.find(p_from);
	// An entry exists only if send_path_to() taught this peer the path; a confirmation nobody
	// asked for is refused and creates nothing.
	ERR_FAIL_COND(!E);
	E->value() = true;
}

void MultiplayerAPI::_process_raw(int p_from, const uint8_t *p_packet, int p_packet_len) {
	ERR_FAIL_COND(p_packet_len < 2);
	PoolVector<uint8_t> out;
	int len = p_packet_len - 1;
	out.resize(len);
	{
		PoolVector<uint8_t>::Write w = out.write();
		memcpy(w.ptr(), &p_packet[1], len);
	}
	emit_signal("network_peer_packet", p_from, out);
}

// Picks the id for p_path and teaches it where needed. p_peer_id is 0 for all connected peers,
// positive for one, negative for all but one: -3 skips peer 3. A false result means some addressed
// peer has not confirmed yet, so the id alone would not be understood there; r_cache_id is filled
// in either way, except when INT32_MIN is refused.
bool MultiplayerAPI::send_path_to(const NodePath &p_path, int p_peer_id, int &r_cache_id) {
	ERR_FAIL_COND_V(p_peer_id == INT32_MIN, false); // "every peer but" would negate it
	SentPathInfo *psc = path_send_cache.find_value(p_path);
	if (!psc) {
		SentPathInfo info;
		info.cache_id = last_id++;
		path_send_cache[p_path] = info;
		psc = path_send_cache.find_value(p_path);
	}
	r_cache_id = psc->cache_id;
	bool has_all_peers = true;
	Vector<int> to_teach;
	for (Set<int>::Element *E = connected_peers.front(); E; E = E->next()) {
		int peer = E->get();
		if (p_peer_id < 0 && peer == -p_peer_id) {
			continue; // every peer but this one
		}
		if (p_peer_id > 0 && peer != p_peer_id) {
			continue;
		}
		Map<int, bool>::Element *F = psc->peer_confirmed.find(peer);
		if (!F) {
			// The entry is made at once with false, so further calls before the confirmation
			// arrives do not teach the path again.
			psc->peer_confirmed[peer] = false;
			to_teach.push_back(peer);
			has_all_peers = false;
		} else if (!F->value()) {
			// Already taught, answer still pending: nothing is resent, but the id cannot be relied
			// on yet.
			has_all_peers = false;
		}
	}
	if (to_teach.size() == 0) {
		return has_all_peers;
	}
	CharString pname = String(p_path).utf8();
	Vector<uint8_t> packet;
	packet.resize(1 + 4 + pname.length() + 1);
	packet.write[0] = NETWORK_COMMAND_SIMPLIFY_PATH;
	mp_wire::encode_u32(&packet.write[1], uint32_t(psc->cache_id));
	memcpy(&packet.write[5], pname.get_data(), pname.length() + 1);
	for (int i = 0; i < to_teach.size(); i++) {
		network_peer->set_target_peer(to_teach[i]);
		// Must be reliable: the path is taught once per peer, so a lost packet would leave it
		// unconfirmed for as long as the peer stays.
		network_peer->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
		network_peer->put_packet(packet.ptr(), packet.size());
	}
	return has_all_peers;
}

// Sends p_data behind a raw command byte, which _process_raw() strips at the other end. Empty data
// is refused here, just as the receiver refuses a packet without payload.
Error MultiplayerAPI::send_bytes(PoolVector<uint8_t> p_data, int p_to, NetworkedMultiplayerPeer::TransferMode p_mode) {
	ERR_FAIL_COND_V(p_data.size() < 1, ERR_INVALID_DATA);
	ERR_FAIL_COND_V(!network_peer.is_valid(), ERR_UNCONFIGURED);
	ERR_FAIL_COND_V(network_peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED, ERR_UNCONFIGURED);
	// The buffer only grows here and is reused between sends, so it may be longer than this
	// packet. The length passed to put_packet() therefore comes from p_data, not from
	// packet_cache.
	if (packet_cache.size() < p_data.size() + 1) {
		packet_cache.resize(p_data.size() + 1);
	}
	PoolVector<uint8_t>::Read r = p_data.read();
	packet_cache.write[0] = NETWORK_COMMAND_RAW;
	memcpy(&packet_cache.write[1], &r[0], p_data.size());
	network_peer->set_target_peer(p_to);
	network_peer->set_transfer_mode(p_mode);
	return network_peer->put_packet(packet_cache.ptr(), p_data.size() + 1);
}

void MultiplayerAPI::_add_peer(int p_id) {
	connected_peers.insert(p_id);
	// Starts with an empty cache, replacing any left under the same id.
	path_get_cache[p_id] = PathGetCache();
	emit_signal("network_peer_connected", p_id);
}

// Both caches are cleaned before the signal goes out, so handlers already see the peer gone. If
// the same id connects again, send_path_to() finds no entry for it and teaches its paths anew.
void MultiplayerAPI::_del_peer(int p_id) {
	connected_peers.erase(p_id);
	// The cache ids this peer taught us mean nothing any more, and it has
	// forgotten what we taught it.
	path_get_cache.erase(p_id);
	for (const NodePath *K = path_send_cache.next(nullptr); K; K = path_send_cache.next(K)) {
		path_send_cache.find_value(*K)->peer_confirmed.erase(p_id);
	}
	emit_signal("network_peer_disconnected", p_id);
}

void MultiplayerAPI::_connected_to_server() {
	emit_signal("connected_to_server");
}

void MultiplayerAPI::_connection_failed() {
	emit_signal("connection_failed");
}

// Only passes the signal on; the peer and the caches stay until set_network_peer() or clear() is
// called.
void MultiplayerAPI::_server_disconnected() {
	emit_signal("server_disconnected");
}

// Ids come out in the ascending order of the Set. Without a peer this reports an error and returns
// an empty list.
Vector<int> MultiplayerAPI::get_network_connected_peers() const {
	ERR_FAIL_COND_V(!network_peer.is_valid(), Vector<int>());
	Vector<int> ret;
	for (Set<int>::Element *E = connected_peers.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

// Copies the list into a PoolVector, the form bound for scripts under get_network_connected_peers.
PoolVector<int> MultiplayerAPI::_get_connected_peers_array() const {
	Vector<int> peers = get_network_connected_peers();
	PoolVector<int> ret;
	for (int i = 0; i < peers.size(); i++) {
		ret.push_back(peers[i]);
	}
	return ret;
}

int MultiplayerAPI::get_network_unique_id() const {
	ERR_FAIL_COND_V(!network_peer.is_valid(), 0);
	return network_peer->get_unique_id();
}

// False can mean a client or no peer at all; the latter also reports an error.
bool MultiplayerAPI::is_network_server() const {
	ERR_FAIL_COND_V(!network_peer.is_valid(), false);
	return network_peer->is_server();
}

// The setting lives in the peer, not here, so it does not carry over to a peer set later.
void MultiplayerAPI::set_refuse_new_network_connections(bool p_refuse) {
	ERR_FAIL_COND(!network_peer.is_valid());
	network_peer->set_refuse_new_connections(p_refuse);
}

bool MultiplayerAPI::is_refusing_new_network_connections() const {
	ERR_FAIL_COND_V(!network_peer.is_valid(), false);
	return network_peer->is_refusing_new_connections();
}

void MultiplayerAPI::set_allow_object_decoding(bool p_enable) {
	allow_object_decoding = p_enable;
}

// Names here must match the strings used elsewhere: set_network_peer() connects the peer's signals
// to the underscored handlers by name, and the properties below find their setters and getters the
// same way.
void MultiplayerAPI::_bind_methods() {
	ClassDB::bind_method("set_root_node", &MultiplayerAPI::_set_root_node_object);
	// The two trailing values are defaults, so a script that passes only the data broadcasts it
	// reliably.
	ClassDB::bind_method("send_bytes", &MultiplayerAPI::send_bytes, NetworkedMultiplayerPeer::TARGET_PEER_BROADCAST, NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	ClassDB::bind_method("has_network_peer", &MultiplayerAPI::has_network_peer);
	ClassDB::bind_method("get_network_peer", &MultiplayerAPI::get_network_peer);
	ClassDB::bind_method("get_network_unique_id", &MultiplayerAPI::get_network_unique_id);
	ClassDB::bind_method("is_network_server", &MultiplayerAPI::is_network_server);
	ClassDB::bind_method("get_rpc_sender_id", &MultiplayerAPI::get_rpc_sender_id);
	ClassDB::bind_method("_add_peer", &MultiplayerAPI::_add_peer);
	ClassDB::bind_method("_del_peer", &MultiplayerAPI::_del_peer);
	ClassDB::bind_method("set_network_peer", &MultiplayerAPI::_set_network_peer_object);
	ClassDB::bind_method("poll", &MultiplayerAPI::poll);
	ClassDB::bind_method("clear", &MultiplayerAPI::clear);
	ClassDB::bind_method("_connected_to_server", &MultiplayerAPI::_connected_to_server);
	ClassDB::bind_method("_connection_failed", &MultiplayerAPI::_connection_failed);
	ClassDB::bind_method("_server_disconnected", &MultiplayerAPI::_server_disconnected);
	ClassDB::bind_method("get_network_connected_peers", &MultiplayerAPI::_get_connected_peers_array);
	ClassDB::bind_method("set_refuse_new_network_connections", &MultiplayerAPI::set_refuse_new_network_connections);
	ClassDB::bind_method("is_refusing_new_network_connections", &MultiplayerAPI::is_refusing_new_network_connections);
	ClassDB::bind_method("set_allow_object_decoding", &MultiplayerAPI::set_allow_object_decoding);
	ClassDB::bind_method("is_object_decoding_allowed", &MultiplayerAPI::is_object_decoding_allowed);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_object_decoding"), "set_allow_object_decoding", "is_object_decoding_allowed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "refuse_new_network_connections"), "set_refuse_new_network_connections", "is_refusing_new_network_connections");
	// Usage 0 keeps the peer out of both saved data and the editor.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "network_peer", PROPERTY_HINT_RESOURCE_TYPE, "NetworkedMultiplayerPeer", 0), "set_network_peer", "get_network_peer");

	ADD_SIGNAL(MethodInfo("network_peer_connected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("network_peer_disconnected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("network_peer_packet", PropertyInfo(Variant::INT, "id"), PropertyInfo(Variant::POOL_BYTE_ARRAY, "packet")));
	ADD_SIGNAL(MethodInfo("connected_to_server"));
	ADD_SIGNAL(MethodInfo("connection_failed"));
	ADD_SIGNAL(MethodInfo("server_disconnected"));

	BIND_CONSTANT(RPC_MODE_DISABLED);
	BIND_CONSTANT(RPC_MODE_REMOTE);
	BIND_CONSTANT(RPC_MODE_MASTER);
	BIND_CONSTANT(RPC_MODE_PUPPET);
	BIND_CONSTANT(RPC_MODE_SLAVE);
	BIND_CONSTANT(RPC_MODE_REMOTESYNC);
	BIND_CONSTANT(RPC_MODE_SYNC);
	BIND_CONSTANT(RPC_MODE_MASTERSYNC);
	BIND_CONSTANT(RPC_MODE_PUPPETSYNC);
}

MultiplayerAPI::MultiplayerAPI() {
	// Gives last_id its starting value, so the first path sent gets id 1.
	clear();
}

MultiplayerAPI::~MultiplayerAPI() {
	clear();
}
