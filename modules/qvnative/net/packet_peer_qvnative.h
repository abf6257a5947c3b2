#ifndef QV_NATIVE_PACKET_PEER_QVNATIVE_H
#define QV_NATIVE_PACKET_PEER_QVNATIVE_H

// PacketPeerQVNative: a packet channel whose transport a native library
// implements; the base class's buffer and value operations run over it.

#include "core/io/packet_peer.h"
#include "modules/qvnative/include/quoven_native.h"

class PacketPeerQVNative : public PacketPeer {
	QVCLASS(PacketPeerQVNative, PacketPeer);

protected:
	static void _bind_methods() {}

public:
	const quoven_net_packet_peer *interface = nullptr; // the library's; null while unbound

	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override;
};

#endif // QV_NATIVE_PACKET_PEER_QVNATIVE_H
