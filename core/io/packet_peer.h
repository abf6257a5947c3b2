#ifndef QV_PACKET_PEER_H
#define QV_PACKET_PEER_H

// PacketPeer: the interface of every connection that moves whole packets.
// Transports supply four raw operations; this class adds byte-array packets
// for scripts and one encoded Variant per packet, bounded in size, with
// objects refused unless asked for (decoding a stranger's object builds it).
// get_packet hands out a pointer into the peer's own storage, valid until
// the next operation on the peer.
//
// PacketPeerStream: packets over any StreamPeer, each as a 4-byte
// little-endian length and the payload. Received bytes gather in a ring
// whose capacity takes the largest packet the peer may send.

#include "core/io/stream_peer.h"
#include "core/object/reference.h"
#include "core/templates/pool_vector.h"
#include "core/templates/ring_buffer.h"

class PacketPeer : public Reference {
	QVCLASS(PacketPeer, Reference);

	Variant _bnd_get_var(bool p_allow_objects = false);
	Error _put_packet(const PoolVector<uint8_t> &p_buffer);
	PoolVector<uint8_t> _get_packet();
	Error _get_packet_error() const { return last_get_error; }

	Error last_get_error = OK; // the result of the last script get_packet
	int encode_buffer_max_size = 8 * 1024 * 1024; // a power of two
	PoolVector<uint8_t> encode_buffer; // put_var's scratch; a power of two long

protected:
	bool allow_object_decoding = false; // every get_var may build objects

	static void _bind_methods();

public:
	virtual int get_available_packet_count() const = 0;
	virtual Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) = 0;
	virtual Error put_packet(const uint8_t *p_buffer, int p_buffer_size) = 0;
	virtual int get_max_packet_size() const = 0;

	virtual Error get_packet_buffer(PoolVector<uint8_t> &r_buffer);
	virtual Error put_packet_buffer(const PoolVector<uint8_t> &p_buffer);
	virtual Error get_var(Variant &r_variant, bool p_allow_objects = false);
	virtual Error put_var(const Variant &p_packet, bool p_full_objects = false);

	void set_allow_object_decoding(bool p_enable);
	bool is_object_decoding_allowed() const { return allow_object_decoding; }
	// 1 KiB to 256 MiB, rounded up to a power of two.
	void set_encode_buffer_max_size(int p_max_size);
	int get_encode_buffer_max_size() const { return encode_buffer_max_size; }
};

class PacketPeerStream : public PacketPeer {
	QVCLASS(PacketPeerStream, PacketPeer);

	Ref<StreamPeer> peer; // null: unconfigured
	mutable RingBuffer<uint8_t> ring_buffer; // received bytes, prefixes included; twice the input size
	mutable Vector<uint8_t> input_buffer; // staging of reads and storage of the packet handed out
	Vector<uint8_t> output_buffer; // prefix and payload of the packet being sent
	mutable int64_t refused_left = 0; // payload bytes of a refused packet still to drop as they arrive

	Error _poll_buffer() const;
	int _largest_packet() const;
	void _drop_refused() const;
	bool _refuse_oversized() const;

protected:
	static void _bind_methods();

public:
	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override { return output_buffer.size(); }

	void set_stream_peer(const Ref<StreamPeer> &p_peer);
	Ref<StreamPeer> get_stream_peer() const { return peer; }
	void set_input_buffer_max_size(int p_max_size);
	int get_input_buffer_max_size() const { return input_buffer.size() - 4; }
	void set_output_buffer_max_size(int p_max_size);
	int get_output_buffer_max_size() const { return output_buffer.size() - 4; }

	PacketPeerStream();
};

#endif // QV_PACKET_PEER_H
