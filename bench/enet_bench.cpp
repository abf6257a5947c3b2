// ENet on loopback, the engine's layer beside stock ENet (libenet): reliable
// packets per second (1000 packets of 64 bytes, client to server, until the
// server has them all) and the round trip of one reliable packet echoed by
// the server. Both run client and server hosts in one thread, serviced in
// turn without waiting.

#include "bench/support/bench_ratio.h"
#include "tests/modules/enet/enet_test_support.h"
#include "tests/modules/enet/stock_enet_peer.h"

#include <benchmark/benchmark.h>

namespace {

// Each row opens a connected pair of hosts in its own setup, outside the timed loop, then pushes
// packets through the pair's static receive, which drains one host's pending events and returns
// how many packets arrived. No thread runs in the background, so traffic moves as the loops
// service or flush the two hosts, and a wait has to keep turning both ends. The burst rows add up
// the server's counts until the whole burst is in, while the round-trip rows pass receive a peer
// to echo to and wait for the client's count.
const int BURST = 1000;
// Parentheses matter here: they give 64 bytes of 'p', whereas braces would give a vector of two
// elements, 64 and 'p'.
const std::vector<uint8_t> PAYLOAD(64, 'p');

struct OurPair {
	ENetHost *server = nullptr;
	ENetHost *client = nullptr;
	ENetPeer *to_server = nullptr;
	ENetPeer *to_client = nullptr;

	// The connect call merely starts the handshake, which needs both hosts serviced in alternation
	// to finish. The peer to_server is known at once, but to_client comes from the server's own
	// connect event, so success needs both sides to have reported one.
	bool open() {
		uint16_t port = 0;
		server = enet_host_on_free_port(1, 2, port);
		client = enet_host_create(nullptr, 1, 2, 0, 0);
		if (!server || !client) {
			return false;
		}
		ENetAddress a = enet_loopback(port);
		to_server = enet_host_connect(client, &a, 2, 0);
		bool client_up = false;
		return enet_pump_until(
				[&] {
					ENetEvent e;
					while (enet_host_service(server, &e, 0) > 0) {
						if (e.type == ENET_EVENT_TYPE_CONNECT) {
							to_client = e.peer;
						}
					}
					while (enet_host_service(client, &e, 0) > 0) {
						client_up = client_up || e.type == ENET_EVENT_TYPE_CONNECT;
					}
				},
				[&] { return to_client && client_up; });
	}
	// Received packets of one host (destroyed), counted.
	static int receive(ENetHost *p_host, ENetPeer *p_echo_to) {
		int n = 0;
		ENetEvent e;
		while (enet_host_service(p_host, &e, 0) > 0) {
			if (e.type == ENET_EVENT_TYPE_RECEIVE) {
				n++;
				if (p_echo_to) {
					// The received packet itself is sent back, without a copy. Its flags are
					// overwritten first so that the echo is reliable too.
					e.packet->flags = ENET_PACKET_FLAG_RELIABLE;
					// A successful send hands the packet to ENet, so the loop skips the destroy
					// below; a failed send leaves it owned here, and it falls through to be
					// destroyed.
					if (enet_peer_send(p_echo_to, 0, e.packet) == 0) {
						continue;
					}
				}
				enet_packet_destroy(e.packet);
			}
		}
		return n;
	}
	~OurPair() {
		enet_host_destroy(client);
		enet_host_destroy(server);
	}
};

struct StockPair {
	std::unique_ptr<StockENetHost> server, client;
	// Peers are plain ints on this side, with -1 for none. Zero counts as a peer, which is why the
	// tests are for >= 0 and not for truth.
	int to_server = -1, to_client = -1;

	bool open() {
		server = StockENetHost::create(0, 1, 2);
		client = StockENetHost::create(0, 1, 2);
		if (!server || !client) {
			return false;
		}
		to_server = client->connect(server->port(), 2, 0);
		bool client_up = false;
		return enet_pump_until(
				[&] {
					for (StockENetHost::Event e = server->service(0); e.type != StockENetHost::Event::NONE; e = server->service(0)) {
						if (e.type == StockENetHost::Event::CONNECT) {
							to_client = e.peer;
						}
					}
					for (StockENetHost::Event e = client->service(0); e.type != StockENetHost::Event::NONE; e = client->service(0)) {
						client_up = client_up || e.type == StockENetHost::Event::CONNECT;
					}
				},
				[&] { return to_client >= 0 && client_up; });
	}
	// Counts like OurPair::receive, with a negative p_echo_to meaning no echo.
	static int receive(StockENetHost *p_host, int p_echo_to) {
		int n = 0;
		for (StockENetHost::Event e = p_host->service(0); e.type != StockENetHost::Event::NONE; e = p_host->service(0)) {
			if (e.type == StockENetHost::Event::RECEIVE) {
				n++;
				if (p_echo_to >= 0) {
					p_host->send(p_echo_to, 0, e.packet, 1);
				}
			}
		}
		return n;
	}
};

void BM_ENet_ReliablePackets(benchmark::State &state) {
	OurPair p;
	if (!p.open()) {
		state.SkipWithError("no connection");
		return;
	}
	for (auto _ : state) {
		for (int i = 0; i < BURST; i++) {
			// ENet copies the payload into the packet, so the one shared PAYLOAD serves every
			// send.
			ENetPacket *packet = enet_packet_create(PAYLOAD.data(), PAYLOAD.size(), ENET_PACKET_FLAG_RELIABLE);
			enet_peer_send(p.to_server, 0, packet);
		}
		int got = 0;
		while (got < BURST) {
			// The client expects no packets, but servicing it sends what is queued and takes in
			// the server's acknowledgements. Without this the burst would stall and the loop would
			// not end.
			OurPair::receive(p.client, nullptr);
			got += OurPair::receive(p.server, nullptr);
		}
	}
	state.SetItemsProcessed(state.iterations() * BURST);
}
BENCHMARK(BM_ENet_ReliablePackets)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StockENet_ReliablePackets(benchmark::State &state) {
	StockPair p;
	if (!p.open()) {
		state.SkipWithError("no connection");
		return;
	}
	for (auto _ : state) {
		for (int i = 0; i < BURST; i++) {
			p.client->send(p.to_server, 0, PAYLOAD, 1);
		}
		int got = 0;
		while (got < BURST) {
			StockPair::receive(p.client.get(), -1);
			got += StockPair::receive(p.server.get(), -1);
		}
	}
	state.SetItemsProcessed(state.iterations() * BURST);
}
BENCHMARK(BM_StockENet_ReliablePackets)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ENet_RoundTrip(benchmark::State &state) {
	OurPair p;
	if (!p.open()) {
		state.SkipWithError("no connection");
		return;
	}
	for (auto _ : state) {
		ENetPacket *packet = enet_packet_create(PAYLOAD.data(), PAYLOAD.size(), ENET_PACKET_FLAG_RELIABLE);
		enet_peer_send(p.to_server, 0, packet);
		// Sends the packet now; otherwise it would wait for the client's next service call, at the
		// end of the first pass, and that pass would find nothing at the server.
		enet_host_flush(p.client);
		int back = 0;
		while (back == 0) {
			OurPair::receive(p.server, p.to_client);
			enet_host_flush(p.server);
			back = OurPair::receive(p.client, nullptr);
		}
	}
}
BENCHMARK(BM_ENet_RoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_StockENet_RoundTrip(benchmark::State &state) {
	StockPair p;
	if (!p.open()) {
		state.SkipWithError("no connection");
		return;
	}
	for (auto _ : state) {
		p.client->send(p.to_server, 0, PAYLOAD, 1);
		p.client->flush();
		int back = 0;
		while (back == 0) {
			StockPair::receive(p.server.get(), p.to_client);
			// Pushes the echo out before the client is polled, so that one pass can complete the
			// trip.
			p.server->flush();
			back = StockPair::receive(p.client.get(), -1);
		}
	}
}
BENCHMARK(BM_StockENet_RoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

QV_BENCH_RATIO("BM_ENet_ReliablePackets", "BM_StockENet_ReliablePackets");
QV_BENCH_RATIO("BM_ENet_RoundTrip", "BM_StockENet_RoundTrip");
