#ifndef QV_MULTIPLAYER_API_H
#define QV_MULTIPLAYER_API_H

// MultiplayerAPI: the high-level multiplayer object. It owns one network
// peer, keeps the ids of the peers connected through it, relays the peer's
// connection signals and carries raw packets and the node path cache of
// the packet protocol: every packet starts with a command byte; node paths
// are taught once per peer (simplify path, confirm path) and then named by
// a 32-bit id. poll pumps the peer and processes every waiting packet.
//
// Packets come from strangers: every length, offset and id is checked
// before use, and values never decode into objects unless allowed. A
// remote call reaches only a method, a remote set only a property, that the
// node (or its script) marked with an RPC mode admitting the sender; no
// peer can ever set a node's "script".
//
// Nodes live in a layer above this one: what the API needs of them (their
// paths, masters and modes) comes through NodeHooks, which the scene tree
// installs when its classes are registered. Without hooks every remote call
// and set is refused.
//
// The root node is held by instance id, so a freed root is seen as gone.

#include "core/io/networked_multiplayer_peer.h"
#include "core/string/node_path.h"
#include "core/templates/hash_map.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"

class MultiplayerAPI : public Reference {
	QVCLASS(MultiplayerAPI, Reference);

public:
	enum RPCMode : int {
		RPC_MODE_DISABLED,
		RPC_MODE_REMOTE,
		RPC_MODE_MASTER,
		RPC_MODE_PUPPET,
		RPC_MODE_SLAVE = RPC_MODE_PUPPET,
		RPC_MODE_REMOTESYNC,
		RPC_MODE_SYNC = RPC_MODE_REMOTESYNC,
		RPC_MODE_MASTERSYNC,
		RPC_MODE_PUPPETSYNC,
	};

	enum NetworkCommands {
		NETWORK_COMMAND_REMOTE_CALL,
		NETWORK_COMMAND_REMOTE_SET,
		NETWORK_COMMAND_SIMPLIFY_PATH,
		NETWORK_COMMAND_CONFIRM_PATH,
		NETWORK_COMMAND_RAW,
	};

	// What remote calls need of a scene node (all set, or none).
	struct NodeHooks {
		bool (*is_inside_tree)(const Object *p_node) = nullptr;
		NodePath (*get_path)(const Object *p_node) = nullptr;
		Object *(*get_node)(Object *p_from, const NodePath &p_path) = nullptr; // reports a miss
		bool (*is_network_master)(const Object *p_node) = nullptr;
		int (*get_network_master)(const Object *p_node) = nullptr;
		// The node's own mode for a method (or property), -1 when it sets none.
		int (*get_member_mode)(const Object *p_node, const StringName &p_member, bool p_property) = nullptr;
	};
	static void set_node_hooks(const NodeHooks &p_hooks) { node_hooks = p_hooks; }

	// One node's remote calls and sets, a record of the debugger's network
	// profiler.
	struct ProfilingInfo {
		ObjectID node = 0;
		String node_path;
		int incoming_rpc = 0;
		int incoming_rset = 0;
		int outgoing_rpc = 0;
		int outgoing_rset = 0;
	};

private:
	static NodeHooks node_hooks;

	struct SentPathInfo {
		Map<int, bool> peer_confirmed; // absent: never told; false: told; true: confirmed
		int cache_id = 0;
	};

	struct NodeInfo {
		NodePath path;
		ObjectID instance = 0;
		int64_t text_size = 0; // bytes of the path as it came on the wire
	};

	struct PathGetCache {
		Map<int, NodeInfo> nodes; // taught paths by the sender's cache id; at most PATH_CACHE_MAX_PATHS
		int64_t bytes = 0; // path text held in nodes; at most PATH_CACHE_MAX_BYTES
	};

	// What one peer may make us remember: a sender that never stops teaching
	// paths would otherwise grow our memory without end.
	enum {
		PATH_CACHE_MAX_PATHS = 16384,
		PATH_CACHE_MAX_BYTES = 4 * 1024 * 1024,
	};

	Ref<NetworkedMultiplayerPeer> network_peer; // at most one
	int rpc_sender_id = 0; // sender of the packet being processed, else 0
	Set<int> connected_peers;
	struct PathHasher {
		static uint32_t hash(const NodePath &p_path) { return p_path.hash(); }
	};

	HashMap<NodePath, SentPathInfo, PathHasher> path_send_cache;
	Map<int, PathGetCache> path_get_cache; // per peer, the paths it taught us
	int last_id = 1; // the next cache id handed out
	Vector<uint8_t> packet_cache; // outgoing packets are built here
	// Resolves node paths; 0 for none. Kept by id, not as a pointer: a root
	// node freed while the API lives then reads as none, where a pointer
	// would be read after the node is gone.
	ObjectID root_node_id = 0;
	bool allow_object_decoding = false;

	void _process_packet(int p_from, const uint8_t *p_packet, int p_packet_len);
	void _process_simplify_path(int p_from, const uint8_t *p_packet, int p_packet_len);
	void _process_confirm_path(int p_from, const uint8_t *p_packet, int p_packet_len);
	void _process_raw(int p_from, const uint8_t *p_packet, int p_packet_len);
	Object *_process_get_node(int p_from, const uint8_t *p_packet, int p_packet_len);
	void _process_rpc(Object *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset);
	void _process_rset(Object *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset);
	void _send_rpc(Object *p_from, int p_to, bool p_unreliable, bool p_set, const StringName &p_name, const Variant **p_arg, int p_argcount);
	// The mode that admits a received call or set (node's own, else script's).
	int _receiving_mode(Object *p_node, const StringName &p_name, bool p_property) const;
	bool _is_sender_allowed(int p_mode, Object *p_node, int p_sender) const;
	bool _objects_allowed() const;
	bool _hooks_ready() const { return node_hooks.is_inside_tree != nullptr; }
	void _set_network_peer_object(Object *p_peer);
	void _set_root_node_object(Object *p_node);
	PoolVector<int> _get_connected_peers_array() const;

protected:
	static void _bind_methods();

public:
	void poll();
	void clear();
	// A remote call (set) of p_node's member: to every peer for 0, to one
	// for p_peer_id > 0, to all but -p_peer_id for a negative id; run here
	// too when its mode says so.
	void rpcp(Object *p_node, int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount);
	void rsetp(Object *p_node, int p_peer_id, bool p_unreliable, const StringName &p_property, const Variant &p_value);
	void set_root_node(Object *p_node);
	Object *get_root_node() const; // null once the node is freed
	void set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_peer);
	Ref<NetworkedMultiplayerPeer> get_network_peer() const { return network_peer; }
	Error send_bytes(PoolVector<uint8_t> p_data, int p_to = NetworkedMultiplayerPeer::TARGET_PEER_BROADCAST, NetworkedMultiplayerPeer::TransferMode p_mode = NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);

	// Teaches p_path to p_peer_id (or every connected peer for 0) unless it
	// knows it; the path's cache id in r_cache_id. True when every target
	// has confirmed it already.
	bool send_path_to(const NodePath &p_path, int p_peer_id, int &r_cache_id);

	void _add_peer(int p_id);
	void _del_peer(int p_id);
	void _connected_to_server();
	void _connection_failed();
	void _server_disconnected();

	bool has_network_peer() const { return network_peer.is_valid(); }
	Vector<int> get_network_connected_peers() const;
	int get_rpc_sender_id() const { return rpc_sender_id; }
	int get_network_unique_id() const;
	bool is_network_server() const;
	void set_refuse_new_network_connections(bool p_refuse);
	bool is_refusing_new_network_connections() const;
	void set_allow_object_decoding(bool p_enable);
	bool is_object_decoding_allowed() const { return allow_object_decoding; }

	MultiplayerAPI();
	~MultiplayerAPI() override;
};

DECLARE_RELOCATABLE(MultiplayerAPI::ProfilingInfo); // an id, a string and four counts

#endif // QV_MULTIPLAYER_API_H
