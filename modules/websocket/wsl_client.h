#ifndef QV_WSL_CLIENT_H
#define QV_WSL_CLIENT_H

// WSLClient: the WebSocket client over TCP, optionally TLS, on WSLPeer.
// poll drives the attempt (TCP connect, TLS handshake, the upgrade request,
// the answer read one byte at a time into a 4 KiB head so no frame byte is
// taken from the stream) and then the connection. The answer must prove
// the key and name a requested sub-protocol, if any. The attempt has no
// time limit of its own: it is polled, never blocks, and the caller ends it
// with disconnect_from_host when it has waited long enough.

#include "core/io/stream_peer_tcp.h"
#include "modules/websocket/websocket_client.h"
#include "modules/websocket/websocket_handshake.h"
#include "modules/websocket/wsl_peer.h"

class WSLClient : public WebSocketClient {
	int _in_buf_shift = 0;
	int _in_pkt_shift = 0;
	int _out_buf_shift = 0;
	int _out_pkt_shift = 0; // stored with the others; connections are not given it
	Ref<WSLPeer> _peer; // never null; a new one per attempt
	Ref<StreamPeerTCP> _tcp; // never null; a new one after every disconnect
	Ref<StreamPeer> _connection; // null when idle; the TCP stream, then the TLS stream over it
	CharString _request; // the upgrade request
	int _requested = 0; // request bytes written
	uint8_t _response[WS_HANDSHAKE_MAX]; // the answer head so far
	int _resp_pos = 0; // where the next answer byte goes
	String _key; // this attempt's Sec-WebSocket-Key
	String _host;
	Vector<String> _protocols; // requested sub-protocols, trimmed
	bool _use_ssl = false;

	void _do_handshake();
	void _fail();

public:
	static WebSocketClient *_create() { return memnew(WSLClient); }

	Error set_buffers(int p_in_buffer, int p_in_packets, int p_out_buffer, int p_out_packets) override;
	Error connect_to_host(String p_host, String p_path, uint16_t p_port, bool p_ssl, const Vector<String> &p_protocol = Vector<String>(), const Vector<String> &p_custom_headers = Vector<String>()) override;
	int get_max_packet_size() const override { return (1 << _out_buf_shift) - PROTO_SIZE; }
	Ref<WebSocketPeer> get_peer(int p_peer_id) const override;
	void disconnect_from_host(int p_code = 1000, String p_reason = "") override;
	IP_Address get_connected_host() const override;
	uint16_t get_connected_port() const override;
	ConnectionStatus get_connection_status() const override;
	void poll() override;

	WSLClient();
	~WSLClient();
};

#endif // QV_WSL_CLIENT_H
