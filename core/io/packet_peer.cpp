#include "core/io/packet_peer.h"

#include "core/io/marshalls.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"

#include <cstring>

// The smallest power of two not below p_value (p_value >= 1).
static int _next_po2(int p_value) {
	int n = 1;
	while (n < p_value && n < (1 << 30)) {
		n <<= 1;
	}
	return n;
}

static int _po2_exponent(int p_power) {
	int e = 0;
	while ((1 << e) < p_power) {
		e++;
	}
	return e;
}

void PacketPeer::set_allow_object_decoding(bool p_enable) {
	allow_object_decoding = p_enable;
}

void PacketPeer::set_encode_buffer_max_size(int p_max_size) {
	ERR_FAIL_COND(p_max_size < 1024);
	ERR_FAIL_COND(p_max_size > 256 * 1024 * 1024);
	encode_buffer_max_size = _next_po2(p_max_size);
	encode_buffer.resize(0);
}

Error PacketPeer::get_packet_buffer(PoolVector<uint8_t> &r_buffer) {
	const uint8_t *buffer;
	int buffer_size;
	Error err = get_packet(&buffer, buffer_size);
	if (err) {
		return err;
	}
	r_buffer.resize(buffer_size);
	if (buffer_size == 0) {
		return OK;
	}
	PoolVector<uint8_t>::Write w = r_buffer.write();
	memcpy(w.ptr(), buffer, buffer_size);
	return OK;
}

Error PacketPeer::put_packet_buffer(const PoolVector<uint8_t> &p_buffer) {
	int len = p_buffer.size();
	if (len == 0) {
		return OK;
	}
	PoolVector<uint8_t>::Read r = p_buffer.read();
	return put_packet(&r[0], len);
}

Error PacketPeer::get_var(Variant &r_variant, bool p_allow_objects) {
	const uint8_t *buffer;
	int buffer_size;
	Error err = get_packet(&buffer, buffer_size);
	if (err) {
		return err;
	}
	return decode_variant(r_variant, buffer, buffer_size, nullptr, p_allow_objects || allow_object_decoding);
}

Error PacketPeer::put_var(const Variant &p_packet, bool p_full_objects) {
	bool full = p_full_objects || allow_object_decoding;
	int len;
	Error err = encode_variant(p_packet, nullptr, len, full);
	if (err) {
		return err;
	}
	if (len == 0) {
		return OK;
	}
	ERR_FAIL_COND_V(len > encode_buffer_max_size, ERR_OUT_OF_MEMORY);
	if (encode_buffer.size() < len) {
		encode_buffer.resize(0);
		if (encode_buffer.resize(_next_po2(len)) != OK) {
			return ERR_OUT_OF_MEMORY; // refused, and reported, by the buffer
		}
	}
	PoolVector<uint8_t>::Write w = encode_buffer.write();
	err = encode_variant(p_packet, w.ptr(), len, full);
	ERR_FAIL_COND_V(err != OK, err);
	return put_packet(w.ptr(), len);
}

Variant PacketPeer::_bnd_get_var(bool p_allow_objects) {
	Variant var;
	Error err = get_var(var, p_allow_objects);
	ERR_FAIL_COND_V(err != OK, Variant());
	return var;
}

Error PacketPeer::_put_packet(const PoolVector<uint8_t> &p_buffer) {
	return put_packet_buffer(p_buffer);
}

PoolVector<uint8_t> PacketPeer::_get_packet() {
	PoolVector<uint8_t> raw;
	last_get_error = get_packet_buffer(raw);
	return raw;
}

void PacketPeer::_bind_methods() {
	ClassDB::bind_method("get_var", &PacketPeer::_bnd_get_var, false);
	ClassDB::bind_method("put_var", &PacketPeer::put_var, false);
	ClassDB::bind_method("get_packet", &PacketPeer::_get_packet);
	ClassDB::bind_method("put_packet", &PacketPeer::_put_packet);
	ClassDB::bind_method("get_packet_error", &PacketPeer::_get_packet_error);
	ClassDB::bind_method("get_available_packet_count", &PacketPeer::get_available_packet_count);
	ClassDB::bind_method("set_allow_object_decoding", &PacketPeer::set_allow_object_decoding);
	ClassDB::bind_method("is_object_decoding_allowed", &PacketPeer::is_object_decoding_allowed);
	ClassDB::bind_method("get_encode_buffer_max_size", &PacketPeer::get_encode_buffer_max_size);
	ClassDB::bind_method("set_encode_buffer_max_size", &PacketPeer::set_encode_buffer_max_size);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "encode_buffer_max_size"), "set_encode_buffer_max_size", "get_encode_buffer_max_size");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_object_decoding"), "set_allow_object_decoding", "is_object_decoding_allowed");
}

// ---- PacketPeerStream

static uint32_t _decode_u32_le(const uint8_t *p) {
	return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

Error PacketPeerStream::_poll_buffer() const {
	ERR_FAIL_COND_V(peer.is_null(), ERR_UNCONFIGURED);
	// With a full ring the stream is still asked (for nothing), so a stream
	// that has failed is said to have failed.
	int want = MIN(ring_buffer.space_left(), input_buffer.size());
	int read = 0;
	Error err = peer->get_partial_data(const_cast<uint8_t *>(input_buffer.ptr()), want, read);
	if (err) {
		return err;
	}
	if (read == 0) {
		return OK;
	}
	int w = ring_buffer.write(input_buffer.ptr(), read);
	ERR_FAIL_COND_V(w != read, ERR_BUG);
	return OK;
}

// The largest payload a packet can have and still be handed out: it must fit
// the input buffer, and with its prefix the ring.
int PacketPeerStream::_largest_packet() const {
	return MAX(0, MIN(input_buffer.size(), ring_buffer.size() - 5));
}

void PacketPeerStream::_drop_refused() const {
	while (refused_left > 0 && ring_buffer.data_left() > 0) {
		int n = int(MIN(refused_left, int64_t(MIN(ring_buffer.data_left(), input_buffer.size()))));
		ring_buffer.read(const_cast<uint8_t *>(input_buffer.ptr()), n);
		refused_left -= n;
	}
}

// A packet too large to be handed out would otherwise wait forever at the
// head of the ring and hold back every packet behind it. Its prefix is
// consumed and its payload dropped as it arrives, so the packets after it
// still come through. True when the packet at the head was refused now.
bool PacketPeerStream::_refuse_oversized() const {
	_drop_refused();
	if (refused_left > 0 || ring_buffer.data_left() < 4) {
		return false;
	}
	uint8_t lbuf[4];
	ring_buffer.copy(lbuf, 0, 4);
	uint32_t len = _decode_u32_le(lbuf);
	if (len <= uint32_t(_largest_packet())) {
		return false;
	}
	ring_buffer.read(lbuf, 4);
	refused_left = len;
	ERR_PRINT("Packet of " + String::num_uint64(len) + " bytes exceeds the " + itos(_largest_packet()) + " bytes the input buffer takes: dropped.");
	_drop_refused();
	return true;
}

int PacketPeerStream::get_available_packet_count() const {
	_poll_buffer();
	while (_refuse_oversized()) {
	}
	const uint32_t largest = uint32_t(_largest_packet());
	uint32_t remaining = ring_buffer.data_left();
	int ofs = 0;
	int count = 0;
	while (remaining >= 4) {
		uint8_t lbuf[4];
		ring_buffer.copy(lbuf, ofs, 4);
		uint32_t len = _decode_u32_le(lbuf);
		remaining -= 4;
		ofs += 4;
		if (len > remaining || len > largest) {
			break; // incomplete, or refused once it reaches the head
		}
		remaining -= len;
		ofs += len;
		count++;
	}
	return count;
}

Error PacketPeerStream::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	ERR_FAIL_COND_V(peer.is_null(), ERR_UNCONFIGURED);
	_poll_buffer();
	if (_refuse_oversized()) {
		return ERR_UNAVAILABLE; // the code a packet too large for the buffer has always answered
	}
	uint32_t remaining = ring_buffer.data_left();
	ERR_FAIL_COND_V(remaining < 4, ERR_UNAVAILABLE);
	uint8_t lbuf[4];
	ring_buffer.copy(lbuf, 0, 4);
	remaining -= 4;
	uint32_t len = _decode_u32_le(lbuf);
	// remaining is unsigned, so the int goes back to unsigned and a prefix of
	// 2^31 or more fails here; past it len fits an int for the next guard.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
	ERR_FAIL_COND_V(remaining < (int)len, ERR_UNAVAILABLE);
#pragma GCC diagnostic pop
	ERR_FAIL_COND_V(input_buffer.size() < (int)len, ERR_UNAVAILABLE);
	ring_buffer.read(lbuf, 4);
	ring_buffer.read(input_buffer.ptrw(), len);
	*r_buffer = input_buffer.ptr();
	r_buffer_size = len;
	return OK;
}

Error PacketPeerStream::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	ERR_FAIL_COND_V(peer.is_null(), ERR_UNCONFIGURED);
	Error err = _poll_buffer();
	if (err) {
		return err;
	}
	if (p_buffer_size == 0) {
		return OK;
	}
	ERR_FAIL_COND_V(p_buffer_size < 0, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_buffer_size + 4 > output_buffer.size(), ERR_INVALID_PARAMETER);
	uint8_t *out = output_buffer.ptrw();
	for (int i = 0; i < 4; i++) {
		out[i] = uint8_t(uint32_t(p_buffer_size) >> (i * 8));
	}
	memcpy(&out[4], p_buffer, p_buffer_size);
	return peer->put_data(out, p_buffer_size + 4);
}

void PacketPeerStream::set_stream_peer(const Ref<StreamPeer> &p_peer) {
	if (p_peer.ptr() != peer.ptr()) {
		ring_buffer.clear();
		refused_left = 0;
	}
	peer = p_peer;
}

void PacketPeerStream::set_input_buffer_max_size(int p_max_size) {
	ERR_FAIL_COND(p_max_size < 0);
	// The ring is twice the input buffer, and a ring of 2^31 bytes has a size
	// no int holds (1 << 31 overflows). Sizes that round to an input buffer
	// of 2^30 are refused: taken, the ring would refuse its own resize and
	// stay at its old size behind a buffer of 2^30, so the peer would announce
	// packets its ring can never hold and drop each of them.
	ERR_FAIL_COND_MSG(p_max_size > (1 << 29) - 4, "Buffer size too large.");
	ERR_FAIL_COND(ring_buffer.data_left());
	int size = _next_po2(p_max_size + 4);
	// The ring holds one byte less than its size: twice the input size
	// leaves room for the largest packet the input buffer takes.
	ring_buffer.resize(_po2_exponent(size) + 1);
	input_buffer.resize(size);
}

void PacketPeerStream::set_output_buffer_max_size(int p_max_size) {
	// Past 2^30 the rounded size would not fit the 32-bit sizes.
	ERR_FAIL_COND_MSG(p_max_size > (1 << 30) - 4, "Buffer size too large.");
	// No lower bound: -4 or less leaves no output buffer, and put_packet's
	// size guard then refuses every packet.
	const int framed = p_max_size < -4 ? 0 : p_max_size + 4;
	output_buffer.resize(framed <= 0 ? 0 : _next_po2(framed));
}

void PacketPeerStream::_bind_methods() {
	ClassDB::bind_method("set_stream_peer", &PacketPeerStream::set_stream_peer);
	ClassDB::bind_method("get_stream_peer", &PacketPeerStream::get_stream_peer);
	ClassDB::bind_method("set_input_buffer_max_size", &PacketPeerStream::set_input_buffer_max_size);
	ClassDB::bind_method("set_output_buffer_max_size", &PacketPeerStream::set_output_buffer_max_size);
	ClassDB::bind_method("get_input_buffer_max_size", &PacketPeerStream::get_input_buffer_max_size);
	ClassDB::bind_method("get_output_buffer_max_size", &PacketPeerStream::get_output_buffer_max_size);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "input_buffer_max_size"), "set_input_buffer_max_size", "get_input_buffer_max_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "output_buffer_max_size"), "set_output_buffer_max_size", "get_output_buffer_max_size");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "stream_peer", PROPERTY_HINT_RESOURCE_TYPE, "StreamPeer", 0), "set_stream_peer", "get_stream_peer");
}

PacketPeerStream::PacketPeerStream() {
	Variant po2_setting = 16;
	ResourceLoader::get_setting("network/limits/packet_peer_stream/max_buffer_po2", po2_setting);
	// Above 29 the ring, twice the input buffer, would need 2^31 bytes or
	// more, a size no int holds.
	int po2 = CLAMP(int(po2_setting), 0, 29);
	ring_buffer.resize(po2 + 1);
	input_buffer.resize(1 << po2);
	output_buffer.resize(1 << po2);
}
