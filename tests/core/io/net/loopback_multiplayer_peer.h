#ifndef QV_TEST_LOOPBACK_MULTIPLAYER_PEER_H
#define QV_TEST_LOOPBACK_MULTIPLAYER_PEER_H

// An in-memory multiplayer transport: peers linked into one network deliver
// each packet to the queues of its targets, and connect() announces the
// peers to each other on the next poll, as a real transport would.

#include "core/io/networked_multiplayer_peer.h"

#include <deque>
#include <map>
#include <vector>

class LoopbackMultiplayerPeer : public NetworkedMultiplayerPeer {
	struct Packet {
		int from;
		std::vector<uint8_t> bytes;
	};

public:
	int id = 1;
	std::map<int, LoopbackMultiplayerPeer *> *network = nullptr; // every peer by id; not owned
	std::deque<Packet> inbox;
	std::vector<int> pending_joins; // announced on the next poll
	std::vector<uint8_t> current; // the packet handed out last
	int target = 0;
	TransferMode mode = TRANSFER_MODE_RELIABLE;
	bool refusing = false;
	ConnectionStatus status = CONNECTION_CONNECTED;
	std::vector<std::pair<int, TransferMode>> sent; // destination and mode of each send

	void set_transfer_mode(TransferMode p_mode) override { mode = p_mode; }
	TransferMode get_transfer_mode() const override { return mode; }
	void set_target_peer(int p_peer_id) override { target = p_peer_id; }
	int get_packet_peer() const override { return inbox.empty() ? 0 : inbox.front().from; }
	bool is_server() const override { return id == 1; }
	void poll() override {
		std::vector<int> joins;
		joins.swap(pending_joins);
		for (int j : joins) {
			emit_signal("peer_connected", j);
		}
	}
	int get_unique_id() const override { return id; }
	void set_refuse_new_connections(bool p_enable) override { refusing = p_enable; }
	bool is_refusing_new_connections() const override { return refusing; }
	ConnectionStatus get_connection_status() const override { return status; }

	int get_available_packet_count() const override { return int(inbox.size()); }
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override {
		if (inbox.empty()) {
			return ERR_UNAVAILABLE;
		}
		current = inbox.front().bytes;
		inbox.pop_front();
		*r_buffer = current.data();
		r_buffer_size = int(current.size());
		return OK;
	}
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override {
		sent.push_back({ target, mode });
		for (auto &entry : *network) {
			bool to = target == 0 ? entry.first != id : target > 0 ? entry.first == target : (entry.first != -target && entry.first != id);
			if (to) {
				entry.second->inbox.push_back({ id, std::vector<uint8_t>(p_buffer, p_buffer + p_buffer_size) });
			}
		}
		return OK;
	}
	int get_max_packet_size() const override { return 1 << 24; }
};

#endif // QV_TEST_LOOPBACK_MULTIPLAYER_PEER_H
