#include "modules/webrtc/webrtc_multiplayer.h"

#include "core/object/class_db.h"

#include <cstdint>

void WebRTCMultiplayer::_bind_methods() {
	ClassDB::bind_method("initialize", &WebRTCMultiplayer::initialize, false);
	ClassDB::bind_method("add_peer", &WebRTCMultiplayer::add_peer, 1);
	ClassDB::bind_method("remove_peer", &WebRTCMultiplayer::remove_peer);
	ClassDB::bind_method("has_peer", &WebRTCMultiplayer::has_peer);
	ClassDB::bind_method("get_peer", &WebRTCMultiplayer::get_peer);
	ClassDB::bind_method("get_peers", &WebRTCMultiplayer::get_peers);
	ClassDB::bind_method("close", &WebRTCMultiplayer::close);
}

WebRTCMultiplayer::~WebRTCMultiplayer() {
	close();
}

Error WebRTCMultiplayer::initialize(int p_self_id, bool p_server_compat) {
	// The upper bound is the largest int: every non-negative id passes.
	ERR_FAIL_COND_V(p_self_id < 0 || p_self_id > ~(1 << 31), ERR_INVALID_PARAMETER);
	unique_id = p_self_id;
	server_compat = p_server_compat;
	connection_status = (p_self_id == TARGET_PEER_SERVER || !p_server_compat) ? CONNECTION_CONNECTED : CONNECTION_CONNECTING;
	return OK;
}

int WebRTCMultiplayer::get_unique_id() const {
	ERR_FAIL_COND_V(connection_status == CONNECTION_DISCONNECTED, 1);
	return unique_id;
}

// Negotiated channels: label, fixed id, ordered, and whether the unreliable
// lifetime applies; the options dictionary is updated in place from one
// channel to the next, so its keys keep their first order.
static const struct {
	const char *label;
	int id;
	bool ordered;
	bool has_lifetime;
} CHANNEL_TABLE[WebRTCMultiplayer::CH_RESERVED_MAX] = {
	{ "reliable", 1, true, false },
	{ "ordered", 2, true, true },
	{ "unreliable", 3, false, true },
};

Error WebRTCMultiplayer::add_peer(Ref<WebRTCPeerConnection> p_peer, int p_peer_id, int p_unreliable_lifetime) {
	ERR_FAIL_COND_V(p_peer_id < 0 || p_peer_id > ~(1 << 31), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_unreliable_lifetime < 0, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(refuse_connections, ERR_UNAUTHORIZED);
	ERR_FAIL_COND_V(!p_peer.is_valid(), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_peer->get_connection_state() != WebRTCPeerConnection::STATE_NEW, ERR_INVALID_PARAMETER);

	Ref<ConnectedPeer> peer = memnew(ConnectedPeer);
	peer->connection = p_peer;

	Dictionary cfg;
	cfg["negotiated"] = true;
	for (int i = 0; i < CH_RESERVED_MAX; i++) {
		cfg["ordered"] = CHANNEL_TABLE[i].ordered;
		cfg["id"] = CHANNEL_TABLE[i].id;
		if (CHANNEL_TABLE[i].has_lifetime) {
			cfg["maxPacketLifetime"] = p_unreliable_lifetime;
		}
		peer->channels.write[i] = p_peer->create_data_channel(CHANNEL_TABLE[i].label, cfg);
		switch (i) {
			case CH_RELIABLE:
				ERR_FAIL_COND_V(!peer->channels[CH_RELIABLE].is_valid(), FAILED);
				break;
			case CH_ORDERED:
				ERR_FAIL_COND_V(!peer->channels[CH_ORDERED].is_valid(), FAILED);
				break;
			default:
				ERR_FAIL_COND_V(!peer->channels[CH_UNRELIABLE].is_valid(), FAILED);
				break;
		}
	}

	peer_map[p_peer_id] = peer; // replaces any record of that id silently
	return OK;
}

void WebRTCMultiplayer::remove_peer(int p_peer_id) {
	ERR_FAIL_COND(!peer_map.has(p_peer_id));
	Ref<ConnectedPeer> peer = peer_map[p_peer_id];
	peer_map.erase(p_peer_id);

	if (peer->connected) {
		peer->connected = false;
		emit_signal("peer_disconnected", p_peer_id);
		if (server_compat && p_peer_id == TARGET_PEER_SERVER) {
			emit_signal("server_disconnected");
			connection_status = CONNECTION_DISCONNECTED;
		}
	}
}

void WebRTCMultiplayer::_peer_to_dict(Ref<ConnectedPeer> p_connected_peer, Dictionary &r_dict) {
	Array channels;
	for (int i = 0; i < p_connected_peer->channels.size(); i++) {
		channels.push_back(p_connected_peer->channels[i]);
	}
	r_dict["connection"] = p_connected_peer->connection;
	r_dict["connected"] = p_connected_peer->connected;
	r_dict["channels"] = channels;
}

Dictionary WebRTCMultiplayer::get_peer(int p_peer_id) {
	ERR_FAIL_COND_V(!peer_map.has(p_peer_id), Dictionary());
	Dictionary out;
	_peer_to_dict(peer_map[p_peer_id], out);
	return out;
}

Dictionary WebRTCMultiplayer::get_peers() {
	Dictionary out;
	for (Map<int, Ref<ConnectedPeer>>::Element *E = peer_map.front(); E; E = E->next()) {
		Dictionary d;
		_peer_to_dict(E->value(), d);
		out[E->key()] = d;
	}
	return out;
}

void WebRTCMultiplayer::close() {
	peer_map.clear();
	next_packet_peer = 0;
	unique_id = 0;
	target_peer = 0;
	connection_status = CONNECTION_DISCONNECTED;
}

// Whether the record is up: its connection connected and every channel
// open. A channel that is closing or closed marks the record lost.
enum PeerProgress {
	PEER_PENDING,
	PEER_READY,
	PEER_LOST,
};

static PeerProgress _peer_progress(const Vector<Ref<WebRTCDataChannel>> &p_channels) {
	int ready = 0;
	for (int i = 0; i < p_channels.size(); i++) {
		const Ref<WebRTCDataChannel> &ch = p_channels[i];
		if (ch.is_null()) {
			break;
		}
		switch (ch->get_ready_state()) {
			case WebRTCDataChannel::STATE_CONNECTING:
				continue;
			case WebRTCDataChannel::STATE_OPEN:
				ready++;
				continue;
			default:
				return PEER_LOST;
		}
	}
	return ready == p_channels.size() ? PEER_READY : PEER_PENDING;
}

void WebRTCMultiplayer::poll() {
	if (peer_map.size() == 0) {
		return;
	}

	// The walk goes over ids taken first: a library may emit its
	// connection's signals from poll, and their handlers may remove peers
	// or close. Removals and arrivals are applied after the walk: their
	// signals may change the map too.
	List<int> ids;
	for (Map<int, Ref<ConnectedPeer>>::Element *E = peer_map.front(); E; E = E->next()) {
		ids.push_back(E->key());
	}
	List<int> remove;
	List<int> add;
	for (List<int>::Element *I = ids.front(); I; I = I->next()) {
		const int id = I->get();
		Map<int, Ref<ConnectedPeer>>::Element *E = peer_map.find(id);
		if (!E) {
			continue;
		}
		Ref<ConnectedPeer> peer = E->value();
		peer->connection->poll();
		E = peer_map.find(id);
		if (!E || E->value() != peer) {
			// Removed or replaced by a handler: judging the old record would
			// remove or announce a peer that is gone, or the new one by the
			// old one's state.
			continue;
		}

		const WebRTCPeerConnection::ConnectionState state = peer->connection->get_connection_state();
		if (state == WebRTCPeerConnection::STATE_NEW || state == WebRTCPeerConnection::STATE_CONNECTING) {
			continue;
		}
		if (state != WebRTCPeerConnection::STATE_CONNECTED) {
			remove.push_back(id);
			continue;
		}
		const PeerProgress progress = _peer_progress(peer->channels);
		if (progress == PEER_LOST) {
			remove.push_back(id);
		} else if (progress == PEER_READY && !peer->connected) {
			peer->connected = true;
			add.push_back(id);
		}
	}

	for (List<int>::Element *E = remove.front(); E; E = E->next()) {
		// A leave handler that removed a later id of this list already gets
		// remove_peer's report for it here.
		remove_peer(E->get());
		if (next_packet_peer == E->get()) {
			next_packet_peer = 0;
		}
	}

	for (List<int>::Element *E = add.front(); E; E = E->next()) {
		const int id = E->get();
		if (!peer_map.has(id)) {
			// A handler let it go, and peer_disconnected was sent: announcing
			// it after that would leave the game a peer that never leaves.
			continue;
		}
		if (connection_status == CONNECTION_CONNECTED) {
			emit_signal("peer_connected", id);
		}
		if (server_compat && id == TARGET_PEER_SERVER) {
			_announce_server_arrival();
			break;
		}
	}

	if (next_packet_peer == 0) {
		_find_next_peer();
	}
}

void WebRTCMultiplayer::_announce_server_arrival() {
	connection_status = CONNECTION_CONNECTED;
	emit_signal("peer_connected", TARGET_PEER_SERVER);
	emit_signal("connection_succeeded");
	// Ids taken first: the handlers may change the map.
	List<int> open;
	for (Map<int, Ref<ConnectedPeer>>::Element *F = peer_map.front(); F; F = F->next()) {
		if (F->key() != TARGET_PEER_SERVER && F->value()->connected) {
			open.push_back(F->key());
		}
	}
	for (List<int>::Element *F = open.front(); F; F = F->next()) {
		emit_signal("peer_connected", F->get());
	}
}

bool WebRTCMultiplayer::_has_packet(const Ref<ConnectedPeer> &p_peer) const {
	for (int i = 0; i < p_peer->channels.size(); i++) {
		const Ref<WebRTCDataChannel> &ch = p_peer->channels[i];
		if (ch.is_valid() && ch->get_available_packet_count() > 0) {
			return true;
		}
	}
	return false;
}

void WebRTCMultiplayer::_find_next_peer() {
	// The peers after the current one first, then from the lowest id up to
	// and including the current one: every peer with packets gets a turn.
	Map<int, Ref<ConnectedPeer>>::Element *E = peer_map.find(next_packet_peer);
	for (E = E ? E->next() : nullptr; E; E = E->next()) {
		if (_has_packet(E->value())) {
			next_packet_peer = E->key();
			return;
		}
	}
	for (E = peer_map.front(); E; E = E->next()) {
		if (_has_packet(E->value())) {
			next_packet_peer = E->key();
			return;
		}
		if (E->key() == next_packet_peer) {
			break;
		}
	}
	next_packet_peer = 0;
}

int WebRTCMultiplayer::get_available_packet_count() const {
	if (next_packet_peer == 0) {
		return 0;
	}
	int size = 0;
	for (const Map<int, Ref<ConnectedPeer>>::Element *E = peer_map.front(); E; E = E->next()) {
		for (int i = 0; i < E->value()->channels.size(); i++) {
			const Ref<WebRTCDataChannel> &ch = E->value()->channels[i];
			if (ch.is_valid()) {
				size += ch->get_available_packet_count();
			}
		}
	}
	return size;
}

Error WebRTCMultiplayer::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	if (next_packet_peer == 0 || !peer_map.has(next_packet_peer)) {
		_find_next_peer();
		ERR_FAIL_V(ERR_UNAVAILABLE);
	}
	Ref<ConnectedPeer> peer = peer_map[next_packet_peer];
	for (int i = 0; i < peer->channels.size(); i++) {
		Ref<WebRTCDataChannel> ch = peer->channels[i];
		if (ch.is_valid() && ch->get_available_packet_count() > 0) {
			Error err = ch->get_packet(r_buffer, r_buffer_size);
			_find_next_peer();
			return err;
		}
	}
	_find_next_peer();
	ERR_FAIL_V(ERR_BUG);
}

Error WebRTCMultiplayer::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	ERR_FAIL_COND_V(connection_status == CONNECTION_DISCONNECTED, ERR_UNCONFIGURED);

	int ch = CH_RELIABLE;
	if (transfer_mode == TRANSFER_MODE_UNRELIABLE) {
		ch = CH_UNRELIABLE;
	} else if (transfer_mode == TRANSFER_MODE_UNRELIABLE_ORDERED) {
		ch = CH_ORDERED;
	}

	if (target_peer > 0) {
		Map<int, Ref<ConnectedPeer>>::Element *E = peer_map.find(target_peer);
		ERR_FAIL_COND_V(!E, ERR_INVALID_PARAMETER);
		ERR_FAIL_COND_V(E->value()->channels.size() <= ch, ERR_BUG);
		ERR_FAIL_COND_V(!E->value()->channels[ch].is_valid(), ERR_BUG);
		return E->value()->channels[ch]->put_packet(p_buffer, p_buffer_size);
	}

	// Negated in 64 bits: the lowest int has no 32-bit negation, and "all
	// but 2147483648" leaves no peer out.
	const int64_t exclude = -int64_t(target_peer);
	for (Map<int, Ref<ConnectedPeer>>::Element *F = peer_map.front(); F; F = F->next()) {
		if (target_peer && F->key() == exclude) {
			continue;
		}
		ERR_CONTINUE(F->value()->channels.size() <= ch || !F->value()->channels[ch].is_valid());
		F->value()->channels[ch]->put_packet(p_buffer, p_buffer_size);
	}
	return OK;
}
