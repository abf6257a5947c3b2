#ifndef QV_TEST_ENET_SUPPORT_H
#define QV_TEST_ENET_SUPPORT_H

// Helpers of the ENet tests: hosts of the engine's layer on a free loopback
// port, an event log, and a pump that services hosts until a condition
// holds or five seconds have passed (never a sleep: each round either
// handles traffic or waits on a socket with a short time-out).

#include "core/os/os.h"
#include "modules/enet/enet.h"
#include "modules/enet/enet_socket.h"

#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

struct OurEvent {
	ENetEventType type = ENET_EVENT_TYPE_NONE;
	ENetPeer *peer = nullptr;
	int channel = 0;
	uint32_t data = 0;
	std::vector<uint8_t> packet;
};

inline ENetAddress enet_loopback(uint16_t p_port) {
	ENetAddress a;
	enet_address_set_ip(a, IP_Address("127.0.0.1"));
	a.port = p_port;
	return a;
}

// A host bound to 127.0.0.1 on some free port (tests run in parallel).
inline ENetHost *enet_host_on_free_port(size_t p_peers, size_t p_channels, uint16_t &r_port) {
	for (int i = 0; i < 400; i++) {
		r_port = uint16_t(20000 + (getpid() * 31 + i * 97) % 40000);
		ENetAddress a = enet_loopback(r_port);
		ENetHost *host = enet_host_create(&a, p_peers, p_channels, 0, 0);
		if (host) {
			return host;
		}
	}
	return nullptr;
}

// Services the host once (no wait) and logs what came out.
inline void enet_service_into(ENetHost *p_host, std::vector<OurEvent> &r_log) {
	ENetEvent ev;
	while (enet_host_service(p_host, &ev, 0) > 0) {
		OurEvent e;
		e.type = ev.type;
		e.peer = ev.peer;
		e.channel = ev.channelID;
		e.data = ev.data;
		if (ev.packet) {
			e.packet.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
			enet_packet_destroy(ev.packet);
		}
		r_log.push_back(e);
	}
}

// Runs p_round until p_done or twenty seconds (a limit that only ends a
// failed wait, generous for a loaded machine); false on time-out.
inline bool enet_pump_until(const std::function<void()> &p_round, const std::function<bool()> &p_done) {
	uint64_t deadline = OS::get_singleton()->get_ticks_msec() + 20000;
	while (!p_done()) {
		if (OS::get_singleton()->get_ticks_msec() > deadline) {
			return false;
		}
		p_round();
	}
	return true;
}

inline std::vector<uint8_t> enet_bytes(const std::string &p_text) {
	return std::vector<uint8_t>(p_text.begin(), p_text.end());
}

// n bytes of a repeating but not trivially compressible pattern.
inline std::vector<uint8_t> enet_pattern(size_t p_size, uint32_t p_seed) {
	std::vector<uint8_t> v(p_size);
	uint32_t x = p_seed;
	for (size_t i = 0; i < p_size; i++) {
		x = x * 1103515245u + 12345u;
		v[i] = uint8_t((x >> 16) & 0x3F);
	}
	return v;
}

#endif // QV_TEST_ENET_SUPPORT_H
