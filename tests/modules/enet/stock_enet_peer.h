#ifndef QV_TEST_STOCK_ENET_PEER_H
#define QV_TEST_STOCK_ENET_PEER_H

// StockENetHost: a host of the stock ENet library (libenet), the foreign
// peer of the wire-compatibility tests and the benchmark's baseline. Its
// own source file is the only one that sees the stock headers, so their
// names never meet the engine's ENet layer in one translation unit.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class StockENetHost {
public:
	struct Event {
		enum Type {
			NONE,
			CONNECT,
			DISCONNECT,
			RECEIVE
		} type = NONE;
		int peer = -1; // index of the host's peer
		int channel = 0;
		uint32_t data = 0; // connect and disconnect data
		std::vector<uint8_t> packet;
		uint32_t packet_flags = 0;
	};

	// A host on 127.0.0.1 (port 0: the system picks one); null on failure.
	static std::unique_ptr<StockENetHost> create(uint16_t p_port, int p_peers, int p_channels, bool p_checksum = false);
	~StockENetHost();

	uint16_t port() const;
	// Starts a connection to 127.0.0.1:p_port; the peer's index or -1.
	int connect(uint16_t p_port, int p_channels, uint32_t p_data);
	// One service call waiting at most p_timeout_ms.
	Event service(uint32_t p_timeout_ms);
	// p_flags: 1 reliable, 2 unsequenced, 8 unreliable fragments.
	bool send(int p_peer, int p_channel, const std::vector<uint8_t> &p_data, uint32_t p_flags);
	void flush();
	void disconnect(int p_peer, uint32_t p_data);
	// The peer's address as the stock host sees it (for datagrams we forge).
	uint16_t peer_remote_id(int p_peer) const;

private:
	void *host = nullptr;
	StockENetHost() = default;
};

#endif // QV_TEST_STOCK_ENET_PEER_H
