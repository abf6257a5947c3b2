#ifndef QV_TEST_LOOPBACK_WEBRTC_H
#define QV_TEST_LOOPBACK_WEBRTC_H

// A native WebRTC library for the tests, bound through the same C tables a
// real one uses: connections in one process pair up through their offers
// and answers ("loop:<n>" session descriptions), reach STATE_CONNECTED on
// the poll after both sides have the other's description, and open each
// negotiated channel once the other side has a channel of the same id.
// Packets are copied into the remote channel's queue. Every record lives
// until reset(), since the engine never says when an object is gone.

#include "modules/webrtc/webrtc_native_api.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class Object;

namespace loopback_webrtc {

struct Connection;

struct Channel {
	webrtc_data_channel_interface table = {};
	Connection *owner = nullptr;
	std::string label;
	std::string protocol;
	int id = -1;
	bool ordered = true;
	bool negotiated = false;
	int lifetime = -1;
	int retransmits = -1;
	int state = 0; // ChannelState
	int write_mode = 1;
	bool last_was_string = false;
	bool label_is_null = false; // answer get_label with a null pointer
	std::deque<std::vector<uint8_t>> inbox;
	std::vector<uint8_t> current; // the packet last handed out
	Channel *remote = nullptr;
	std::vector<std::string> option_keys; // as the options dictionary held them
	std::vector<int> write_modes; // every mode set_write_mode passed
	int polls = 0;
	int closes = 0;
};

struct Connection {
	webrtc_peer_connection_interface table = {};
	Object *object = nullptr; // the engine object; the test keeps it alive
	int serial = 0;
	int state = 0; // ConnectionState
	Connection *remote = nullptr;
	bool have_remote = false;
	std::vector<Channel *> channels;
	std::vector<std::string> calls; // initialize/descriptions/candidates, as text
	bool fail_channels = false; // create_data_channel answers null
	std::vector<std::string> poll_candidates; // reported from the next poll, as real libraries do
};

struct Library {
	webrtc_library_interface table = {};
	std::vector<std::unique_ptr<Connection>> connections;
	std::vector<std::unique_ptr<Channel>> channels;
	int replaced = 0; // calls of on_replaced
	int setups = 0;
	quoven_error setup_result = 0; // what setup_peer_connection answers
	bool bind_on_setup = true;
};

// The one library of the process, its records emptied.
Library &library();
void reset();
// Registers it as the default WebRTC library.
void install();

Connection *connection_of(Object *p_obj);
Channel *channel_of(Object *p_obj);

// Runs the offer/answer exchange between two fresh connections directly.
void pair(Object *p_a, Object *p_b);

} // namespace loopback_webrtc

#endif // QV_TEST_LOOPBACK_WEBRTC_H
