/*
 * Stands in for a native WebRTC library inside one process, behind the same C function tables a
 * real one would fill in. One static Library owns a record for each connection and channel, and
 * each table's data pointer leads back to its record. A session description is just "loop:" and a
 * connection's serial number, which is how one side finds the other. Nothing runs in the
 * background: descriptions link two connections, polls move them on and open their channels, and a
 * sent packet goes straight into the partner's inbox.
 */
#include "tests/modules/webrtc/loopback_webrtc.h"

#include "core/base/error_list.h"
#include "core/variant/dictionary.h"
#include "modules/webrtc/webrtc_data_channel_qvnative.h"
#include "modules/webrtc/webrtc_peer_connection_qvnative.h"
#include "core/object/class_db.h"

#include <cstring>

namespace loopback_webrtc {

static Library the_library;

Library &library() { return the_library; }

// The tables' data pointers lead into the records freed here, so objects bound to them must not be
// used afterwards. The library table itself is left alone, and serial numbers start again at 1.
void reset() {
	the_library.connections.clear();
	the_library.channels.clear();
	the_library.replaced = 0;
	the_library.setups = 0;
	the_library.setup_result = OK;
	the_library.bind_on_setup = true;
}

// ---- channels ----------------------------------------------------------------

static Channel *ch(void *p) { return static_cast<Channel *>(p); }

static quoven_error ch_get_packet(void *p, const uint8_t **r_buffer, int *r_size) {
	Channel *c = ch(p);
	if (c->inbox.empty()) {
		return ERR_UNAVAILABLE;
	}
	// The bytes move into the record before the queue entry goes, because the caller receives only
	// a pointer. That pointer holds until the next packet is taken from this channel. An empty
	// inbox returns earlier and leaves both outputs untouched.
	c->current = std::move(c->inbox.front());
	c->inbox.pop_front();
	*r_buffer = c->current.data();
	*r_size = (int)c->current.size();
	return OK;
}

static quoven_error ch_put_packet(void *p, const uint8_t *p_buffer, int p_size) {
	Channel *c = ch(p);
	if (c->state != WebRTCDataChannel::STATE_OPEN || !c->remote) {
		return ERR_UNCONFIGURED;
	}
	c->remote->inbox.emplace_back(p_buffer, p_buffer + p_size);
	c->remote->last_was_string = c->write_mode == WebRTCDataChannel::WRITE_MODE_TEXT;
	return OK;
}

// The lambdas capture nothing, so they convert to plain C function pointers, and all state has to
// come in through the data pointer.
static void fill_channel_table(Channel *c) {
	webrtc_data_channel_interface &t = c->table;
	t.data = c;
	t.get_packet = ch_get_packet;
	t.put_packet = ch_put_packet;
	t.get_available_packet_count = [](void *p) { return (int)ch(p)->inbox.size(); };
	t.get_max_packet_size = [](void *) { return 1200; };
	t.set_write_mode = [](void *p, int m) { ch(p)->write_mode = m; ch(p)->write_modes.push_back(m); };
	t.get_write_mode = [](void *p) { return ch(p)->write_mode; };
	t.was_string_packet = [](void *p) { return ch(p)->last_was_string; };
	t.get_ready_state = [](void *p) { return ch(p)->state; };
	t.get_label = [](void *p) { return ch(p)->label_is_null ? (const char *)nullptr : ch(p)->label.c_str(); };
	t.is_ordered = [](void *p) { return ch(p)->ordered; };
	t.get_id = [](void *p) { return ch(p)->id; };
	t.get_max_packet_life_time = [](void *p) { return ch(p)->lifetime; };
	t.get_max_retransmits = [](void *p) { return ch(p)->retransmits; };
	t.get_protocol = [](void *p) { return ch(p)->protocol.c_str(); };
	t.is_negotiated = [](void *p) { return ch(p)->negotiated; };
	t.poll = [](void *p) { ch(p)->polls++; return (quoven_error)OK; };
	// Closes this end only; the partner keeps its state and its link.
	t.close = [](void *p) { ch(p)->closes++; ch(p)->state = WebRTCDataChannel::STATE_CLOSED; };
}

// ---- connections --------------------------------------------------------------

static Connection *cn(void *p) { return static_cast<Connection *>(p); }

static void note(Connection *c, const std::string &p_text) { c->calls.push_back(p_text); }

static quoven_object *cn_create_data_channel(void *p, const char *p_label, quoven_dictionary *p_options) {
	Connection *c = cn(p);
	// Noted before the failure check, so refused attempts show up in the calls too.
	note(c, std::string("channel ") + p_label);
	if (c->fail_channels && c->channels.size() >= 1) {
		return nullptr; // the second and later ones fail
	}
	const Dictionary &opts = *static_cast<Dictionary *>(p_options);
	the_library.channels.push_back(std::make_unique<Channel>());
	Channel *chan = the_library.channels.back().get();
	chan->owner = c;
	chan->label = p_label;
	chan->negotiated = opts.get("negotiated", false);
	chan->ordered = opts.get("ordered", true);
	chan->id = opts.get("id", -1);
	chan->lifetime = opts.get("maxPacketLifetime", -1);
	// The keys are kept because the defaults above hide what was passed: an id of -1 may be given
	// or merely absent.
	Array keys = opts.keys();
	for (int i = 0; i < keys.size(); i++) {
		chan->option_keys.push_back(String(keys[i]).utf8().get_data());
	}
	fill_channel_table(chan);
	// A borrowed pointer: the library's own list keeps the channel alive.
	c->channels.push_back(chan);

	// As a library must: made by class name, then bound.
	Object *obj = ClassDB::instance("WebRTCDataChannelQVNative");
	quoven_net_bind_webrtc_data_channel(obj, &chan->table);
	return obj;
}

static Connection *find_serial(int p_serial) {
	for (auto &c : the_library.connections) {
		if (c->serial == p_serial) {
			return c.get();
		}
	}
	return nullptr;
}

// One call links one direction only. With connections 1 and 2, giving "loop:2" to the first
// changes no state; giving "loop:1" to the second then finds the link mutual and sets both to
// connecting. Text without a number after "loop:" reads as 0, which no connection has, so it is
// refused like an unknown serial.
static quoven_error cn_set_remote(void *p, const char *p_type, const char *p_sdp) {
	Connection *c = cn(p);
	note(c, std::string("remote ") + p_type + " " + p_sdp);
	if (strncmp(p_sdp, "loop:", 5) != 0) {
		return ERR_INVALID_PARAMETER;
	}
	c->remote = find_serial(atoi(p_sdp + 5));
	if (!c->remote) {
		return ERR_INVALID_PARAMETER;
	}
	c->have_remote = true;
	if (c->remote->have_remote && c->remote->remote == c) {
		c->state = c->remote->state = WebRTCPeerConnection::STATE_CONNECTING;
	}
	return OK;
}

// Needs a linked remote. Channels pair up only when both sides negotiated them under the same id;
// others stay connecting. Both ends open together, whichever side polled.
static void open_channels(Connection *c) {
	for (Channel *mine : c->channels) {
		if (mine->state != WebRTCDataChannel::STATE_CONNECTING) {
			continue;
		}
		for (Channel *theirs : c->remote->channels) {
			if (theirs->negotiated && mine->negotiated && theirs->id == mine->id && theirs->state == WebRTCDataChannel::STATE_CONNECTING) {
				mine->remote = theirs;
				theirs->remote = mine;
				mine->state = theirs->state = WebRTCDataChannel::STATE_OPEN;
			}
		}
	}
}

static quoven_error cn_poll(void *p) {
	Connection *c = cn(p);
	std::vector<std::string> candidates;
	// Emptied before emitting, so a handler that polls again does not repeat these candidates, and
	// one that queues more leaves them for a later poll.
	candidates.swap(c->poll_candidates);
	for (const std::string &name : candidates) {
		c->object->emit_signal("ice_candidate_created", String("0"), 0, String(name.c_str()));
	}
	// One step per poll. After pairing, polling a, b, then a again makes a connected, then b
	// connected, then opens the channels. Later polls look again, so channels added afterwards
	// open as well.
	if (c->state == WebRTCPeerConnection::STATE_CONNECTING) {
		c->state = WebRTCPeerConnection::STATE_CONNECTED;
	} else if (c->state == WebRTCPeerConnection::STATE_CONNECTED && c->remote && c->remote->state == WebRTCPeerConnection::STATE_CONNECTED) {
		open_channels(c);
	}
	return OK;
}

static void fill_connection_table(Connection *c) {
	webrtc_peer_connection_interface &t = c->table;
	t.data = c;
	t.get_connection_state = [](void *p) { return cn(p)->state; };
	t.initialize = [](void *p, quoven_dictionary *d) {
		note(cn(p), "initialize " + std::to_string(static_cast<Dictionary *>(d)->size()));
		return (quoven_error)OK;
	};
	t.create_data_channel = cn_create_data_channel;
	// Both signals fire before this returns, so handlers run inside the caller's create_offer.
	t.create_offer = [](void *p) {
		Connection *c = cn(p);
		note(c, "offer");
		String sdp = String("loop:") + itos(c->serial);
		c->object->emit_signal("session_description_created", String("offer"), sdp);
		c->object->emit_signal("ice_candidate_created", String("0"), 0, String("candidate:loop"));
		return (quoven_error)OK;
	};
	t.set_remote_description = cn_set_remote;
	t.set_local_description = [](void *p, const char *type, const char *sdp) {
		note(cn(p), std::string("local ") + type + " " + sdp);
		return (quoven_error)OK;
	};
	t.add_ice_candidate = [](void *p, const char *media, int index, const char *name) {
		note(cn(p), std::string("candidate ") + media + " " + std::to_string(index) + " " + name);
		return (quoven_error)OK;
	};
	t.poll = cn_poll;
	t.close = [](void *p) {
		Connection *c = cn(p);
		c->state = WebRTCPeerConnection::STATE_CLOSED;
		for (Channel *chan : c->channels) {
			chan->state = WebRTCDataChannel::STATE_CLOSED;
		}
	};
}

static quoven_error setup(quoven_object *p_obj) {
	the_library.setups++;
	the_library.connections.push_back(std::make_unique<Connection>());
	Connection *c = the_library.connections.back().get();
	c->object = static_cast<Object *>(p_obj);
	// Taken after the push, so the first serial is 1.
	c->serial = (int)the_library.connections.size();
	fill_connection_table(c);
	// The record is kept even when binding is switched off or the result is an error, so
	// connection_of still finds it.
	if (the_library.bind_on_setup) {
		quoven_net_bind_webrtc_peer_connection(p_obj, &c->table);
	}
	return the_library.setup_result;
}

void install() {
	the_library.table.on_replaced = [] { the_library.replaced++; };
	the_library.table.setup_peer_connection = setup;
	quoven_net_set_webrtc_library(&the_library.table);
}

// Newest first: records outlive their objects, and a new object may take a
// freed one's address; the newest record holding an address is the live one.
Connection *connection_of(Object *p_obj) {
	for (auto c = the_library.connections.rbegin(); c != the_library.connections.rend(); ++c) {
		if ((*c)->object == p_obj) {
			return c->get();
		}
	}
	return nullptr;
}

// Gives null for another class or an unbound object. The cast relies on the table having been
// bound by cn_create_data_channel.
Channel *channel_of(Object *p_obj) {
	WebRTCDataChannelQVNative *obj = Object::cast_to<WebRTCDataChannelQVNative>(p_obj);
	return obj && obj->interface ? static_cast<Channel *>(obj->interface->data) : nullptr;
}

// Both objects must already have been set up by this library, since their serials are read from
// the records. No offer is created, so no description signal is emitted, and the connections still
// need polling before they count as connected.
void pair(Object *p_a, Object *p_b) {
	WebRTCPeerConnection *a = Object::cast_to<WebRTCPeerConnection>(p_a);
	WebRTCPeerConnection *b = Object::cast_to<WebRTCPeerConnection>(p_b);
	const String sa = String("loop:") + itos(connection_of(p_a)->serial);
	const String sb = String("loop:") + itos(connection_of(p_b)->serial);
	a->set_local_description("offer", sa);
	b->set_remote_description("offer", sa);
	b->set_local_description("answer", sb);
	a->set_remote_description("answer", sb);
}

} // namespace loopback_webrtc
