/*
 * Turns the signals of a multiplayer peer into text lines that a test can compare. watch()
 * connects the signals to the on_id and on_plain slots, and each slot appends one line to events
 * in arrival order. register_enet_signal_log() has to run first, since signals find the slots by
 * their bound names.
 */
#ifndef QV_TEST_ENET_SIGNAL_LOG_H
#define QV_TEST_ENET_SIGNAL_LOG_H

// What a multiplayer peer announced, as "signal id" lines in order.

#include "core/object/class_db.h"
#include "core/object/object.h"

#include <algorithm>
#include <string>
#include <vector>

class ENetSignalLog : public Object {
	QVCLASS(ENetSignalLog, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_id", &ENetSignalLog::on_id);
		ClassDB::bind_method("on_plain", &ENetSignalLog::on_plain);
		ClassDB::bind_method("on_packet", &ENetSignalLog::on_packet);
	}

public:
	std::vector<std::string> events;
	void on_id(int p_id, const String &p_what) { events.push_back(std::string(p_what.utf8().get_data()) + " " + std::to_string(p_id)); }
	void on_plain(const String &p_what) { events.push_back(p_what.utf8().get_data()); }
	void on_packet(int p_id, PoolVector<uint8_t> p_bytes) {
		std::string text;
		for (int i = 0; i < p_bytes.size(); i++) {
			// Copied byte by byte, so a zero byte stays in the text instead of ending it.
			text.push_back(char(p_bytes[i]));
		}
		events.push_back("packet " + std::to_string(p_id) + " " + text);
	}
	bool has(const std::string &p_event) const { return std::find(events.begin(), events.end(), p_event) != events.end(); }

	void watch(Object *p_peer) {
		for (const char *s : { "peer_connected", "peer_disconnected" }) {
			Vector<Variant> binds;
			// Bound arguments follow the signal's own, so peer_connected with id 77 calls
			// on_id(77, "peer_connected") and logs "peer_connected 77".
			binds.push_back(String(s));
			p_peer->connect(s, this, "on_id", binds);
		}
		for (const char *s : { "server_disconnected", "connection_succeeded", "connection_failed" }) {
			Vector<Variant> binds;
			binds.push_back(String(s));
			p_peer->connect(s, this, "on_plain", binds);
		}
	}
};

// Registers the log class once per test program.
inline void register_enet_signal_log() {
	static bool registered = (ClassDB::register_class<ENetSignalLog>(), true);
	(void)registered;
}

#endif
