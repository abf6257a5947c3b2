#include "modules/websocket/websocket_multiplayer_peer.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "core/templates/pool_vector.h"

#include <cstdint>
#include <cstring>

// Bits of v - 1 counted over 0 to 30; values below 1 count as 1, so a
// setting of 0 or less gives the smallest size rather than a 31-bit shift.
static int _bit_length_of_pred(int p_v) {
	uint32_t m = (uint32_t)(MAX(p_v, 1) - 1);
	int b = 0;
	for (int i = 30; i >= 0; i--) {
		if (m & (1u << i)) {
			b = i + 1;
			break;
		}
	}
	return b;
}

// Both shifts stop at 30: a value past 2^20 KiB (or 2^30 packets) would
// give a shift of 31 to 41, and 1 << 31 and beyond overflow the int sizes
// (get_max_packet_size, the ring sizes) into negative or meaningless ones.
int ws_buffer_shift(int p_kb) {
	return MIN(_bit_length_of_pred(p_kb) + 10, 30);
}

int ws_packet_shift(int p_count) {
	return MIN(_bit_length_of_pred(p_count), 30);
}

int ws_setting(const char *p_name, int p_default) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps || !ps->has_setting(p_name)) {
		return p_default;
	}
	return ps->get(p_name);
}

static void _encode_i32(uint8_t *r_dst, int32_t p_v) {
	uint32_t u = (uint32_t)p_v;
	for (int i = 0; i < 4; i++) {
		r_dst[i] = (u >> (8 * i)) & 0xFF;
	}
}

static int32_t _decode_i32(const uint8_t *p_src) {
	uint32_t u = 0;
	for (int i = 0; i < 4; i++) {
		u |= (uint32_t)p_src[i] << (8 * i);
	}
	return (int32_t)u;
}

// A negative target means "every peer but minus it". Negated in 64 bits: a
// peer's packet may name the lowest int, which has no 32-bit negation; "all
// but 2147483648" then leaves no peer out.
static int64_t _excluded_peer(int32_t p_to) {
	return -int64_t(p_to);
}

WebSocketMultiplayerPeer::~WebSocketMultiplayerPeer() {
	_reset_state();
}

void WebSocketMultiplayerPeer::_free_current() {
	if (_current.data) {
		memfree(_current.data);
	}
	_current = QueuedPacket();
}

void WebSocketMultiplayerPeer::_reset_state() {
	_peers.clear();
	_free_current();
	for (List<QueuedPacket>::Element *E = _incoming_packets.front(); E; E = E->next()) {
		if (E->get().data) {
			memfree(E->get().data);
		}
	}
	_incoming_packets.clear();
}

void WebSocketMultiplayerPeer::_bind_methods() {
	ClassDB::bind_method("set_buffers", &WebSocketMultiplayerPeer::set_buffers);
	ClassDB::bind_method("get_peer", &WebSocketMultiplayerPeer::get_peer);
	ADD_SIGNAL(MethodInfo("peer_packet", PropertyInfo(Variant::INT, "peer_source")));
}

int WebSocketMultiplayerPeer::get_available_packet_count() const {
	ERR_FAIL_COND_V(!_is_multiplayer, 0);
	return _incoming_packets.size();
}

Error WebSocketMultiplayerPeer::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	ERR_FAIL_COND_V(!_is_multiplayer, ERR_UNCONFIGURED);
	r_buffer_size = 0;
	_free_current();
	// A script's get_packet() asks without counting first (PacketPeer's
	// buffer form calls straight through): taking the front of an empty
	// queue would read a packet that is not there.
	if (_incoming_packets.size() == 0) {
		return ERR_UNAVAILABLE;
	}
	_current = _incoming_packets.front()->get();
	_incoming_packets.erase(_incoming_packets.front());
	*r_buffer = _current.data;
	r_buffer_size = _current.data_size;
	return OK;
}

Error WebSocketMultiplayerPeer::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	ERR_FAIL_COND_V(!_is_multiplayer, ERR_UNCONFIGURED);
	// A negative size would become a huge unsigned count in the packet.
	ERR_FAIL_COND_V(p_buffer_size < 0, ERR_INVALID_PARAMETER);
	PoolVector<uint8_t> pkt = _make_pkt(SYS_NONE, get_unique_id(), _target, p_buffer, p_buffer_size);
	PoolVector<uint8_t>::Read r = pkt.read();
	if (is_server()) {
		return _server_relay(1, _target, r.ptr(), pkt.size());
	}
	Ref<WebSocketPeer> server = get_peer(1);
	ERR_FAIL_COND_V(server.is_null(), FAILED); // no server connection yet: the send would go through null
	return server->put_packet(r.ptr(), pkt.size());
}

int WebSocketMultiplayerPeer::get_packet_peer() const {
	ERR_FAIL_COND_V(!_is_multiplayer, 1);
	ERR_FAIL_COND_V(_incoming_packets.size() == 0, 1);
	return _incoming_packets.front()->get().from;
}

PoolVector<uint8_t> WebSocketMultiplayerPeer::_make_pkt(uint8_t p_type, int32_t p_from, int32_t p_to, const uint8_t *p_data, uint32_t p_data_size) {
	PoolVector<uint8_t> out;
	out.resize(PROTO_SIZE + p_data_size);
	PoolVector<uint8_t>::Write w = out.write();
	w[0] = p_type;
	_encode_i32(&w[1], p_from);
	_encode_i32(&w[5], p_to);
	if (p_data_size) {
		memcpy(&w[PROTO_SIZE], p_data, p_data_size);
	}
	return out;
}

void WebSocketMultiplayerPeer::_send_sys(Ref<WebSocketPeer> p_peer, uint8_t p_type, int32_t p_peer_id) {
	ERR_FAIL_COND(!p_peer.is_valid());
	ERR_FAIL_COND(!p_peer->is_connected_to_host());
	uint8_t id[4];
	_encode_i32(id, p_peer_id);
	PoolVector<uint8_t> pkt = _make_pkt(p_type, 1, 0, id, 4);
	PoolVector<uint8_t>::Read r = pkt.read();
	p_peer->put_packet(r.ptr(), pkt.size());
}

void WebSocketMultiplayerPeer::_store_pkt(int32_t p_from, int32_t p_to, const uint8_t *p_data, uint32_t p_data_size) {
	QueuedPacket packet;
	packet.from = p_from;
	packet.to = p_to;
	packet.data_size = p_data_size;
	packet.data = (uint8_t *)memalloc(MAX(p_data_size, 1u));
	ERR_FAIL_COND(!packet.data); // a failed allocation would be copied into through null
	if (p_data_size) {
		memcpy(packet.data, &p_data[PROTO_SIZE], p_data_size);
	}
	_incoming_packets.push_back(packet);
	emit_signal("peer_packet", p_from);
}

// Ids are copied first: a put_packet that fails may close a peer, and a
// handler may change the map.
Error WebSocketMultiplayerPeer::_server_relay(int32_t p_from, int32_t p_to, const uint8_t *p_buffer, uint32_t p_buffer_size) {
	if (p_to == 1) {
		return OK;
	}
	if (p_to <= 0) {
		Vector<int> ids;
		for (Map<int, Ref<WebSocketPeer>>::Element *E = _peers.front(); E; E = E->next()) {
			if (E->key() != p_from && E->key() != _excluded_peer(p_to)) {
				ids.push_back(E->key());
			}
		}
		for (int i = 0; i < ids.size(); i++) {
			if (_peers.has(ids[i]) && _peers[ids[i]].is_valid()) {
				_peers[ids[i]]->put_packet(p_buffer, p_buffer_size);
			}
		}
		return OK;
	}
	ERR_FAIL_COND_V(p_to == p_from, FAILED);
	Ref<WebSocketPeer> peer_to = get_peer(p_to);
	ERR_FAIL_COND_V(peer_to.is_null(), FAILED);
	return peer_to->put_packet(p_buffer, p_buffer_size);
}

void WebSocketMultiplayerPeer::_process_multiplayer(Ref<WebSocketPeer> p_peer, uint32_t p_peer_id) {
	ERR_FAIL_COND(!p_peer.is_valid());
	const uint8_t *in_buffer = nullptr;
	int size = 0;
	Error err = p_peer->get_packet(&in_buffer, size);
	ERR_FAIL_COND(err != OK);
	ERR_FAIL_COND(size < PROTO_SIZE);
	uint8_t type = in_buffer[0];
	int32_t from = _decode_i32(&in_buffer[1]);
	int32_t to = _decode_i32(&in_buffer[5]);
	uint32_t data_size = size - PROTO_SIZE;

	if (is_server()) {
		ERR_FAIL_COND(type != SYS_NONE);
		// Compared as unsigned, as the id is; the report reads as it always has.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
		ERR_FAIL_COND(from != p_peer_id);
#pragma GCC diagnostic pop
		if (to == 1 || to == 0 || (to < 0 && _excluded_peer(to) != get_unique_id())) {
			_store_pkt(from, to, in_buffer, data_size);
		}
		_server_relay(from, to, in_buffer, size);
		return;
	}
	if (type == SYS_NONE) {
		_store_pkt(from, to, in_buffer, data_size);
		return;
	}
	ERR_FAIL_COND(data_size < 4);
	int32_t id = _decode_i32(&in_buffer[PROTO_SIZE]);
	switch (type) {
		case SYS_PEER_ADDED:
			_peers[id] = Ref<WebSocketPeer>();
			emit_signal("peer_connected", id);
			if (id == 1) {
				emit_signal("connection_succeeded");
			}
			break;
		case SYS_PEER_REMOVED:
			_peers.erase(id);
			emit_signal("peer_disconnected", id);
			break;
		case SYS_ASSIGN_ID:
			_unique_id = id;
			break;
		default:
			ERR_FAIL();
	}
}
