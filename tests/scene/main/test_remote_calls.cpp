// Remote calls and remote property sets between two scene trees over the
// in-memory multiplayer transport: the RPC modes decide what runs locally,
// what is sent and what a receiver admits; ids, counts and names from the
// wire are bounded; "script" never takes an object from a peer; a node
// freed by a remote call does not disturb the packets after it.

#include "core/io/multiplayer_api.h"
#include "core/object/class_db.h"
#include "tests/core/io/net/loopback_multiplayer_peer.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/bare_script.h"

namespace QV_TEST_UNIT {

namespace {

// Records who called it and what it received.
class RemoteNode : public Node {
	QVCLASS(RemoteNode, Node);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("hit", &RemoteNode::hit);
		ClassDB::bind_method("vanish", &RemoteNode::vanish);
		ClassDB::bind_method("set_score", &RemoteNode::set_score);
		ClassDB::bind_method("get_score", &RemoteNode::get_score);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "score"), "set_score", "get_score");
	}

public:
	std::vector<std::string> calls;
	int score = 0;
	void hit(int p_value) {
		const int sender = get_multiplayer()->get_rpc_sender_id();
		calls.push_back("hit " + std::to_string(p_value) + " from " + std::to_string(sender));
	}
	void vanish() { memdelete(this); }
	void set_score(int p_score) { score = p_score; }
	int get_score() const { return score; }
};

class RemoteCalls : public SceneFixture {
protected:
	std::map<int, LoopbackMultiplayerPeer *> network;
	Ref<LoopbackMultiplayerPeer> server_peer, client_peer;
	SceneTree *client_tree = nullptr;
	RemoteNode *on_server = nullptr; // /root/Game on the server (peer 1)
	RemoteNode *on_client = nullptr; // /root/Game on the client (peer 2)

	void SetUp() override {
		SceneFixture::SetUp();
		static bool registered = (ClassDB::register_class<RemoteNode>(), true);
		(void)registered;
		client_tree = memnew(SceneTree);
		client_tree->init();
		server_peer.instance();
		client_peer.instance();
		client_peer->id = 2;
		for (LoopbackMultiplayerPeer *p : { server_peer.ptr(), client_peer.ptr() }) {
			p->network = &network;
			network[p->id] = p;
		}
		tree->set_network_peer(server_peer);
		client_tree->set_network_peer(client_peer);
		server_peer->pending_joins.push_back(2);
		client_peer->pending_joins.push_back(1);
		pump();
		on_server = memnew(RemoteNode);
		on_server->set_name("Game");
		root()->add_child(on_server);
		on_client = memnew(RemoteNode);
		on_client->set_name("Game");
		client_tree->get_root()->add_child(on_client);
	}
	void TearDown() override {
		client_tree->finish();
		memdelete(client_tree);
		SceneFixture::TearDown();
	}
	// Delivers every waiting packet both ways, twice (paths, confirmations).
	void pump() {
		for (int i = 0; i < 2; i++) {
			tree->get_multiplayer()->poll();
			client_tree->get_multiplayer()->poll();
		}
	}
	void configure(MultiplayerAPI::RPCMode p_mode) {
		on_server->rpc_config("hit", p_mode);
		on_client->rpc_config("hit", p_mode);
	}
	// rpc("hit", 7) through the script entry.
	Variant call_entry(Node *p_node, const char *p_entry, std::initializer_list<Variant> p_args, Variant::CallError &r_error) {
		std::vector<Variant> args(p_args);
		std::vector<const Variant *> ptrs;
		for (const Variant &v : args) {
			ptrs.push_back(&v);
		}
		return p_node->call(p_entry, ptrs.data(), int(ptrs.size()), r_error);
	}
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(RemoteCalls, ModesDecideLocalRunsSendsAndAdmission) {
	struct Case {
		MultiplayerAPI::RPCMode mode;
		Strings on_server; // after the server calls rpc("hit", 7)
		Strings on_client;
		size_t packets_sent;
	};
	const Case cases[] = {
		{ MultiplayerAPI::RPC_MODE_DISABLED, {}, {}, 2 }, // sent (path + call), refused on arrival
		{ MultiplayerAPI::RPC_MODE_REMOTE, {}, { "hit 7 from 1" }, 2 },
		{ MultiplayerAPI::RPC_MODE_REMOTESYNC, { "hit 7 from 1" }, { "hit 7 from 1" }, 2 },
		{ MultiplayerAPI::RPC_MODE_MASTER, { "hit 7 from 1" }, {}, 0 }, // the server is master: runs here only
		{ MultiplayerAPI::RPC_MODE_PUPPET, {}, { "hit 7 from 1" }, 2 }, // client is a puppet of 1
		{ MultiplayerAPI::RPC_MODE_MASTERSYNC, { "hit 7 from 1" }, {}, 0 },
		{ MultiplayerAPI::RPC_MODE_PUPPETSYNC, { "hit 7 from 1" }, { "hit 7 from 1" }, 2 },
	};
	for (const Case &c : cases) {
		configure(c.mode);
		on_server->calls.clear();
		on_client->calls.clear();
		server_peer->sent.clear();
		errors.clear();
		Variant::CallError ce;
		call_entry(on_server, "rpc", { "hit", 7 }, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		pump();
		EXPECT_EQ(on_server->calls, c.on_server) << c.mode;
		EXPECT_EQ(on_client->calls, c.on_client) << c.mode;
		EXPECT_LE(server_peer->sent.size(), c.packets_sent) << c.mode;
		EXPECT_EQ(server_peer->sent.empty(), c.packets_sent == 0) << c.mode;
		EXPECT_EQ(tree->get_rpc_sender_id(), 0);
	}
	// A method without any mode is refused on arrival.
	on_client->calls.clear();
	on_client->rpc_config("hit", MultiplayerAPI::RPC_MODE_DISABLED);
	errors.clear();
	Variant::CallError ce;
	on_server->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
	call_entry(on_server, "rpc", { "hit", 1 }, ce);
	pump();
	EXPECT_TRUE(on_client->calls.empty());
	EXPECT_TRUE(errors.count() > 0);
}

TEST_F(RemoteCalls, PuppetCallsAreAdmittedOnlyFromTheMaster) {
	// The client's node names the server as master; a puppet method called
	// by a peer that is not the master is refused.
	configure(MultiplayerAPI::RPC_MODE_PUPPET);
	on_client->set_network_master(3);
	Variant::CallError ce;
	errors.clear();
	call_entry(on_server, "rpc_id", { 2, "hit", 4 }, ce);
	pump();
	EXPECT_TRUE(on_client->calls.empty());
	EXPECT_TRUE(errors.count() > 0);
	on_client->set_network_master(1);
	call_entry(on_server, "rpc_id", { 2, "hit", 5 }, ce);
	pump();
	EXPECT_EQ(on_client->calls, (Strings{ "hit 5 from 1" }));
	EXPECT_TRUE(on_server->is_network_master());
	EXPECT_FALSE(on_client->is_network_master());
}

TEST_F(RemoteCalls, OwnIdDestinationsAndEntryArguments) {
	configure(MultiplayerAPI::RPC_MODE_MASTER);
	server_peer->sent.clear();
	Variant::CallError ce;
	call_entry(on_server, "rpc_id", { 1, "hit", 3 }, ce);
	EXPECT_EQ(on_server->calls, (Strings{ "hit 3 from 1" }));
	EXPECT_TRUE(server_peer->sent.empty());
	// A remote-only method aimed at oneself runs nowhere and is reported.
	configure(MultiplayerAPI::RPC_MODE_REMOTE);
	errors.clear();
	call_entry(on_server, "rpc_id", { 1, "hit", 3 }, ce);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"skip_rpc && !(call_local_native || call_local_script)\" is true.");
	EXPECT_TRUE(server_peer->sent.empty());
	// Minus the own id never runs here.
	configure(MultiplayerAPI::RPC_MODE_REMOTESYNC);
	on_server->calls.clear();
	call_entry(on_server, "rpc_id", { -1, "hit", 2 }, ce);
	EXPECT_TRUE(on_server->calls.empty());
	// Destination 7 is not connected.
	errors.clear();
	server_peer->sent.clear();
	call_entry(on_server, "rpc_unreliable_id", { 7, "hit", 2 }, ce);
	EXPECT_TRUE(server_peer->sent.empty());
	EXPECT_EQ(errors.last(), "Method failed.");
	EXPECT_EQ(errors.errors.back().message, "");
	// The lowest int has no "every peer but" form: its send is refused as to
	// a peer not connected, never negated, and the local call still runs.
	errors.clear();
	on_server->calls.clear();
	call_entry(on_server, "rpc_id", { int64_t(INT32_MIN), "hit", 2 }, ce);
	EXPECT_EQ(errors.last(), "Method failed.");
	EXPECT_EQ(on_server->calls.size(), 1u);
	on_server->rset_id(INT32_MIN, "score", 4);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_TRUE(server_peer->sent.empty());

	// Argument checks of the four entries.
	call_entry(on_server, "rpc", {}, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.arg_index, 1);
	call_entry(on_server, "rpc_id", { 2 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.arg_index, 2);
	call_entry(on_server, "rpc_id", { "2", "hit" }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE);
	EXPECT_EQ(ce.arg_index, 0);
	call_entry(on_server, "rpc_unreliable", { 5 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE);

	// Too many arguments: nothing is sent.
	std::vector<Variant> many(257, Variant(1));
	many[0] = "hit";
	std::vector<const Variant *> ptrs;
	for (const Variant &v : many) {
		ptrs.push_back(&v);
	}
	server_peer->sent.clear();
	errors.clear();
	on_server->call("rpc", ptrs.data(), int(ptrs.size()), ce);
	EXPECT_TRUE(server_peer->sent.empty());
	EXPECT_EQ(errors.last(), "Condition \"p_argcount > 255\" is true.");

	// Outside the tree nothing happens; each entry reports under its own name.
	RemoteNode *loose = memnew(RemoteNode);
	errors.clear();
	loose->rset("score", 3);
	loose->rset_id(2, "score", 3);
	loose->rset_unreliable("score", 3);
	loose->rset_unreliable_id(2, "score", 3);
	ASSERT_EQ(errors.count(), 4u);
	const char *const rset_entries[] = { "rset", "rset_id", "rset_unreliable", "rset_unreliable_id" };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(errors.errors[i].function, rset_entries[i]);
		EXPECT_EQ(errors.errors[i].error, "Condition \"!is_inside_tree()\" is true.");
	}
	errors.clear();
	call_entry(loose, "rpc", { "hit", 1 }, ce);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_FALSE(loose->get_multiplayer().is_valid());
	memdelete(loose);
}

TEST_F(RemoteCalls, RemoteSetsFollowTheirModesAndNeverTakeAScriptObject) {
	on_server->rset_config("score", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	on_client->rset_config("score", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	on_server->rset("score", 12);
	EXPECT_EQ(on_server->score, 12); // set here before it is sent
	pump();
	EXPECT_EQ(on_client->score, 12);
	on_client->rset_config("score", MultiplayerAPI::RPC_MODE_DISABLED);
	errors.clear();
	on_server->rset_unreliable("score", 13);
	pump();
	EXPECT_EQ(on_client->score, 12);
	EXPECT_TRUE(errors.count() > 0);

	// A set of "script" that the receiver's mode refuses is refused like any
	// other. Opened, a nil set detaches the script like any set; an object
	// (decoded only when objects are allowed) is refused even then, so a
	// peer never picks the code a node runs.
	on_server->rset_config("script", MultiplayerAPI::RPC_MODE_REMOTE);
	Ref<BareScript> code;
	code.instance();
	struct ScriptCase {
		bool open;
		bool send_object;
		bool kept;
		const char *error; // nullptr: the set applies without a report
	};
	const ScriptCase script_cases[] = {
		{ false, false, true, "Condition \"!can_call\" is true." },
		{ true, true, true, "Condition \"p_name == CoreStringNames::get_singleton()->_script && value.get_type() == Variant::OBJECT\" is true." },
		{ true, false, false, nullptr },
	};
	for (const ScriptCase &c : script_cases) {
		SCOPED_TRACE(std::string(c.open ? "open" : "closed") + (c.send_object ? ", object" : ", nil"));
		on_client->set_script(code.ptr());
		on_client->rset_config("script", c.open ? MultiplayerAPI::RPC_MODE_REMOTE : MultiplayerAPI::RPC_MODE_DISABLED);
		tree->get_multiplayer()->set_allow_object_decoding(c.send_object);
		client_tree->get_multiplayer()->set_allow_object_decoding(c.send_object);
		Ref<Reference> object;
		object.instance();
		errors.clear();
		on_server->rset_id(2, "script", c.send_object ? Variant(object) : Variant());
		pump();
		EXPECT_EQ(on_client->get_script(), c.kept ? code.ptr() : nullptr);
		if (c.error) {
			ASSERT_EQ(errors.count(), 1u);
			EXPECT_EQ(errors.errors[0].function, "_process_rset");
			EXPECT_EQ(errors.errors[0].error, c.error);
		} else {
			EXPECT_EQ(errors.count(), 0u);
		}
	}
	tree->get_multiplayer()->set_allow_object_decoding(false);
	client_tree->get_multiplayer()->set_allow_object_decoding(false);
	// A property that does not exist, set here first: reported, not sent.
	on_server->rset_config("missing", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	server_peer->sent.clear();
	errors.clear();
	on_server->rset("missing", 1);
	EXPECT_TRUE(server_peer->sent.empty());
	EXPECT_EQ(errors.last(), "rset() aborted in local set, property not found:  - missing.");
}

TEST_F(RemoteCalls, HostilePacketsAreBoundedAndFreedNodesAreSafe) {
	// Forged packets from peer 1 to the client: unknown cache ids, paths
	// past the end, names without an end, argument counts past the data.
	struct Forged {
		std::vector<uint8_t> bytes;
		const char *first; // a report of the refusal, bare
		const char *then; // the last report, when it is another
	};
	const char *const no_node = "Condition \"node == __null\" is true.";
	const Forged forged[] = {
		{ { 0, 99, 0, 0, 0, 'h', 'i', 't', 0, 0 }, "Condition \"!F\" is true. Returned: __null", no_node },
		{ { 0, 0xff, 0xff, 0xff, 0x7f, 'h', 0, 0 }, "Condition \"!F\" is true. Returned: __null", no_node },
		{ { 0, 9, 0, 0, 0x80, 'h', 'i', 't' }, "Condition \"ofs >= p_packet_len\" is true. Returned: __null", no_node },
		{ { 0, 10, 0, 0, 0x80, 'h', 'i', 't', 0, 200, 'G', 'a', 'm', 'e', 0 }, "Condition \"err != OK\" is true.", "" }, // 200 arguments, none decodable
		{ { 1, 11, 0, 0, 0x80, 's', 'c', 'o', 'r', 'e', 0, 'G', 'a', 'm', 'e', 0 }, "Condition \"err != OK\" is true.", "" }, // no value before the path
		{ { 0, 5, 0, 0, 0x80, 'G', 'a', 'm', 'e', 0 }, "Condition \"p_offset >= p_packet_len\" is true.", "" }, // no argument count
		{ { 0, 9, 0, 0, 0x80, 'h', 'i', 't', 0, 'N', 'o', 'n', 'e', 0 }, "Failed to get path from RPC: None.", no_node },
	};
	configure(MultiplayerAPI::RPC_MODE_REMOTE);
	on_client->rset_config("score", MultiplayerAPI::RPC_MODE_REMOTE);
	for (const Forged &f : forged) {
		client_peer->inbox.push_back({ 1, f.bytes });
		errors.clear();
		client_tree->get_multiplayer()->poll();
		ASSERT_GT(errors.count(), 0u);
		EXPECT_TRUE(errors.has(f.first)) << errors.last();
		EXPECT_EQ(errors.last(), f.then[0] ? f.then : f.first);
		for (const CapturedError &e : errors.errors) {
			EXPECT_EQ(e.message, "") << e.error;
		}
		EXPECT_TRUE(client_peer->inbox.empty());
	}
	EXPECT_TRUE(on_client->calls.empty());
	EXPECT_EQ(on_client->score, 0);

	// A remote call that frees its node; the packet after it names the
	// freed node's path and is refused cleanly.
	on_server->rpc_config("vanish", MultiplayerAPI::RPC_MODE_REMOTE);
	on_client->rpc_config("vanish", MultiplayerAPI::RPC_MODE_REMOTE);
	Variant::CallError ce;
	call_entry(on_server, "rpc", { "vanish" }, ce);
	call_entry(on_server, "rpc", { "hit", 1 }, ce);
	errors.clear();
	pump();
	EXPECT_EQ(client_tree->get_root()->get_child_count(), 0);
	EXPECT_GT(errors.count(), 0u);
	on_client = nullptr;
}

// A node's own multiplayer object that was never given a root node has no
// path to name the node by: its remote calls and sets are refused, and
// nothing is sent.
TEST_F(RemoteCalls, AMultiplayerObjectWithoutARootSendsNothing) {
	std::map<int, LoopbackMultiplayerPeer *> own_network;
	Ref<LoopbackMultiplayerPeer> own_peer;
	own_peer.instance();
	own_peer->network = &own_network;
	own_network[own_peer->id] = own_peer.ptr();
	Ref<MultiplayerAPI> own;
	own.instance();
	own->set_network_peer(own_peer);
	on_server->set_custom_multiplayer(own);
	configure(MultiplayerAPI::RPC_MODE_REMOTE);
	on_server->rset_config("score", MultiplayerAPI::RPC_MODE_REMOTE);
	errors.clear();
	Variant::CallError ce;
	call_entry(on_server, "rpc", { "hit", 1 }, ce);
	on_server->rset("score", 4);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last(), "Condition \"!root\" is true.");
	EXPECT_TRUE(own_peer->sent.empty());
	EXPECT_TRUE(on_server->calls.empty());
	on_server->set_custom_multiplayer(Ref<MultiplayerAPI>());
}

TEST_F(RemoteCalls, TreeForwardsAndRelaysTheMultiplayerObject) {
	LogNode *log = add(root(), "Log");
	tree->connect("network_peer_connected", log, "touch");
	tree->connect("network_peer_disconnected", log, "touch");
	tree->connect("connected_to_server", log, "_on_signal", Node::make_binds(String("connected_to_server")));
	EXPECT_TRUE(tree->has_network_peer());
	EXPECT_TRUE(tree->is_network_server());
	EXPECT_EQ(tree->get_network_unique_id(), 1);
	EXPECT_EQ(tree->get_network_connected_peers().size(), 1);
	scene_log().clear();
	server_peer->pending_joins.push_back(5);
	tree->get_multiplayer()->poll();
	server_peer->emit_signal("peer_disconnected", 5);
	server_peer->emit_signal("connection_succeeded");
	EXPECT_EQ(scene_log(), (Strings{ "Log:touch 5", "Log:touch 5", "Log:\"connected_to_server\"" }));

	// A replaced multiplayer object no longer reaches the tree's signals.
	Ref<MultiplayerAPI> old = tree->get_multiplayer();
	Ref<MultiplayerAPI> fresh = memnew(MultiplayerAPI);
	tree->set_multiplayer(fresh);
	errors.clear();
	tree->set_multiplayer(Ref<MultiplayerAPI>());
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_TRUE(tree->get_multiplayer() == fresh);
	scene_log().clear();
	old->emit_signal("connected_to_server");
	EXPECT_TRUE(scene_log().empty());
	EXPECT_FALSE(on_server->is_network_master()); // the fresh object has no peer: id 0
	// A node's own multiplayer object wins over the tree's.
	on_server->set_custom_multiplayer(old);
	EXPECT_TRUE(on_server->get_multiplayer() == old);
	EXPECT_TRUE(on_server->is_network_master());
	on_server->set_custom_multiplayer(Ref<MultiplayerAPI>());
	tree->set_multiplayer(old);
}

} // namespace QV_TEST_UNIT
