#ifndef QV_NETWORKED_MULTIPLAYER_ENET_H
#define QV_NETWORKED_MULTIPLAYER_ENET_H

// NetworkedMultiplayerENet: the multiplayer transport over the engine's
// ENet layer, optionally under DTLS and compressed. A star: the server is
// id 1, each client picks a random 31-bit id; every user packet carries an
// 8-byte header (sender id, target: 0 all, n one peer, -n all but n), and
// the server relays client packets and announces peers with 8-byte system
// messages on channel 0. Everything happens inside the owner's calls; poll
// drains every ready event and never waits. Signal handlers may close the
// connection: poll stops touching peers once it is inactive.

#include "core/io/crypto.h"
#include "core/io/ip_address.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/templates/vector.h"
#include "modules/enet/enet.h"

class NetworkedMultiplayerENet : public NetworkedMultiplayerPeer {
	QVCLASS(NetworkedMultiplayerENet, NetworkedMultiplayerPeer);

public:
	enum CompressionMode : int {
		COMPRESS_NONE,
		COMPRESS_RANGE_CODER,
		COMPRESS_FASTLZ,
		COMPRESS_ZLIB,
		COMPRESS_ZSTD
	};

private:
	enum {
		SYSMSG_ADD_PEER,
		SYSMSG_REMOVE_PEER
	};
	enum {
		SYSCH_CONFIG,
		SYSCH_RELIABLE,
		SYSCH_UNRELIABLE,
		SYSCH_MAX
	};

	struct Packet {
		ENetPacket *packet = nullptr; // owned while queued or current
		int from = 0; // sender id
		int channel = -1; // ENet channel it arrived on
	};

	bool active = false; // a host exists and the peer runs
	bool server = false;
	uint32_t unique_id = 0; // 1 on a server, random on a client
	int target_peer = 0; // destination of the next put_packet
	TransferMode transfer_mode = TRANSFER_MODE_RELIABLE;
	int transfer_channel = -1; // > 0 forces the channel of user packets
	int channel_count = SYSCH_MAX; // ENet channels per connection, system ones included
	bool always_ordered = false; // unreliable goes sequenced, not unsequenced
	ENetHost *host = nullptr; // present while active
	bool refuse_new_connections = false;
	bool server_relay = true;
	ConnectionStatus connection_status = CONNECTION_DISCONNECTED;
	Map<int, ENetPeer *> peer_map; // server: clients; client: 1 -> server, others -> null
	CompressionMode compression_mode = COMPRESS_NONE;
	List<Packet> incoming_packets; // oldest first
	Packet current_packet; // the one get_packet handed out
	Vector<uint8_t> compress_src_buffer; // only grows
	Vector<uint8_t> compress_dst_buffer; // only grows
	ENetCompressor compressor_hooks; // context is this object
	IP_Address bind_ip; // local address of the next host; wildcard by default
	bool dtls_enabled = false;
	Ref<CryptoKey> dtls_key; // server's private key
	Ref<X509Certificate> dtls_cert; // server: own certificate; client: the one to trust
	bool dtls_verify = true;

	uint32_t _gen_unique_id() const;
	void _pop_current_packet();
	void _setup_compressor();
	ENetAddress _bind_address(int p_port) const;
	void _send_sys(ENetPeer *p_peer, uint32_t p_message, uint32_t p_id);
	void _send_sys_all(uint32_t p_message, uint32_t p_id, int p_except);
	void _send_copy(ENetPeer *p_peer, int p_channel, const ENetPacket *p_packet);
	static void _free_id(ENetPeer *p_peer);

	void _on_connect(const ENetEvent &p_event);
	void _on_disconnect(const ENetEvent &p_event);
	void _on_system_message(const ENetEvent &p_event);
	void _on_user_packet(const ENetEvent &p_event);

	static size_t enet_compress(void *context, const ENetBuffer *inBuffers, size_t inBufferCount, size_t inLimit, uint8_t *outData, size_t outLimit);
	static size_t enet_decompress(void *context, const uint8_t *inData, size_t inLimit, uint8_t *outData, size_t outLimit);
	static void enet_compressor_destroy(void *context);

protected:
	static void _bind_methods();

public:
	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override;

	void set_transfer_mode(TransferMode p_mode) override;
	TransferMode get_transfer_mode() const override;
	void set_target_peer(int p_peer) override;
	int get_packet_peer() const override;
	bool is_server() const override;
	void poll() override;
	int get_unique_id() const override;
	void set_refuse_new_connections(bool p_enable) override;
	bool is_refusing_new_connections() const override;
	ConnectionStatus get_connection_status() const override;

	virtual IP_Address get_peer_address(int p_peer_id) const;
	virtual int get_peer_port(int p_peer_id) const;

	Error create_server(int p_port, int p_max_clients = 32, int p_in_bandwidth = 0, int p_out_bandwidth = 0);
	Error create_client(const String &p_address, int p_port, int p_in_bandwidth = 0, int p_out_bandwidth = 0, int p_client_port = 0);
	void close_connection(uint32_t p_wait_usec = 100);
	void disconnect_peer(int p_peer, bool p_now = false);

	void set_compression_mode(CompressionMode p_mode);
	CompressionMode get_compression_mode() const;
	int get_packet_channel() const;
	int get_last_packet_channel() const;
	void set_transfer_channel(int p_channel);
	int get_transfer_channel() const;
	void set_channel_count(int p_channel);
	int get_channel_count() const;
	void set_always_ordered(bool p_ordered);
	bool is_always_ordered() const;
	void set_server_relay_enabled(bool p_enabled);
	bool is_server_relay_enabled() const;
	void set_bind_ip(const IP_Address &p_ip);
	void set_dtls_enabled(bool p_enabled);
	bool is_dtls_enabled() const;
	void set_dtls_verify_enabled(bool p_enabled);
	bool is_dtls_verify_enabled() const;
	void set_dtls_key(Ref<CryptoKey> p_key);
	void set_dtls_certificate(Ref<X509Certificate> p_cert);

	NetworkedMultiplayerENet();
	~NetworkedMultiplayerENet() override;
};

#endif // QV_NETWORKED_MULTIPLAYER_ENET_H
