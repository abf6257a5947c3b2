// Remote calls and remote property sets from a stranger: the first input
// byte splits the rest into packets from peer 2 to a scene tree whose node
// "Game" (a Timer) opens a few methods and properties, "script" included,
// to remote peers; peer 2 has taught the path "Game" under id 1. Never a
// crash, a read outside a packet, a call of an unmarked method or a
// script set.

#include "core/io/multiplayer_api.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/main/scene_tree.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "tests/core/io/net/loopback_multiplayer_peer.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

static void run(const uint8_t *data, size_t size) {
	if (size < 1 || size > (1 << 16)) {
		return;
	}
	std::map<int, LoopbackMultiplayerPeer *> network;
	Ref<LoopbackMultiplayerPeer> server, client;
	server.instance();
	client.instance();
	client->id = 2;
	server->network = &network;
	client->network = &network;
	network[1] = server.ptr();
	network[2] = client.ptr();

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Timer *game = memnew(Timer);
	game->set_name("Game");
	tree->get_root()->add_child(game);
	game->rpc_config("start", MultiplayerAPI::RPC_MODE_REMOTE);
	game->rpc_config("set_wait_time", MultiplayerAPI::RPC_MODE_PUPPETSYNC);
	game->rpc_config("queue_free", MultiplayerAPI::RPC_MODE_REMOTE);
	game->rset_config("wait_time", MultiplayerAPI::RPC_MODE_REMOTE);
	game->rset_config("script", MultiplayerAPI::RPC_MODE_REMOTE);
	game->set_network_master(2);
	tree->set_network_peer(server);
	server->pending_joins.push_back(2);
	tree->get_multiplayer()->poll();
	server->inbox.push_back({ 2, { 2, 1, 0, 0, 0, 'G', 'a', 'm', 'e', 0 } });

	// Packets of (first byte + 1) bytes each, the last one what remains.
	const size_t piece = size_t(data[0]) + 1;
	for (size_t pos = 1; pos < size; pos += piece) {
		const size_t n = pos + piece <= size ? piece : size - pos;
		server->inbox.push_back({ 2, std::vector<uint8_t>(data + pos, data + pos + n) });
	}
	tree->get_multiplayer()->poll();
	if (tree->get_root()->get_child_count() && game->get_script_instance()) {
		abort(); // a peer attached code
	}
	tree->idle(0.0f);
	tree->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	tree->finish();
	memdelete(tree);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	scene_fuzz::with_kept_scene(run, data, size);
	return 0;
}
