// The multiplayer packet decoder on a stranger's packets: the first input
// byte splits the rest into packets from peer 2 to a server API that knows
// a few paths. Never a crash, a read outside the packet or a hang.

#include "core/io/multiplayer_api.h"
#include "core/register_core_types.h"
#include "core/variant/variant.h"
#include "tests/core/io/net/loopback_multiplayer_peer.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > (1 << 16)) {
		return 0;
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
	Object *root = memnew(Object);
	Ref<MultiplayerAPI> api;
	api.instance();
	api->set_root_node(root);
	api->set_network_peer(server);
	server->pending_joins.push_back(2);
	api->poll();
	int id;
	api->send_path_to(NodePath("a/b"), 2, id);

	// Packets of (first byte + 1) bytes each, the last one what remains.
	size_t piece = size_t(data[0]) + 1;
	for (size_t pos = 1; pos < size; pos += piece) {
		size_t n = pos + piece <= size ? piece : size - pos;
		server->inbox.push_back({ 2, std::vector<uint8_t>(data + pos, data + pos + n) });
	}
	api->poll();
	api->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	memdelete(root);
	return 0;
}
