#ifndef QV_WSL_SERVER_H
#define QV_WSL_SERVER_H

// WSLServer: the WebSocket server over a TCP_Server, optionally TLS, on
// WSLPeer. poll services the connected peers, then the pending ones (TLS
// handshake, the upgrade request read one byte at a time into a 4 KiB
// head, the answer), then takes new connections. A pending peer has one
// second from accept to finish; a refused one is simply closed. Peer ids
// are random and never collide with a live one.

#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"
#include "core/templates/list.h"
#include "modules/websocket/websocket_handshake.h"
#include "modules/websocket/websocket_server.h"
#include "modules/websocket/wsl_peer.h"

class WSLServer : public WebSocketServer {
	class PendingPeer : public Reference {
	public:
		Ref<StreamPeerTCP> tcp;
		Ref<StreamPeer> connection; // the TCP stream or the TLS stream over it
		bool use_ssl = false;
		uint64_t time = 0; // msec clock at accept
		uint8_t req_buf[WS_HANDSHAKE_MAX]; // the request head so far
		int req_pos = 0; // where the next request byte goes
		String key; // the client's Sec-WebSocket-Key
		String protocol; // the agreed sub-protocol, empty when none
		bool has_request = false; // the request was accepted; the answer is being written
		CharString response;
		int response_sent = 0;

		Error do_handshake(const Vector<String> &p_protocols);
	};

	int _in_buf_shift = 0;
	int _in_pkt_shift = 0;
	int _out_buf_shift = 0;
	int _out_pkt_shift = 0; // stored with the others; connections are not given it
	List<Ref<PendingPeer>> _pending; // accepted, handshake under way, in order of acceptance
	Ref<TCP_Server> _server; // for the server's whole life
	Vector<String> _protocols; // offered sub-protocols, trimmed

	int32_t _new_peer_id() const;
	void _poll_peers();
	void _poll_pending();
	void _promote(Ref<PendingPeer> p_pending);
	void _accept_new();

public:
	static WebSocketServer *_create() { return memnew(WSLServer); }

	Error set_buffers(int p_in_buffer, int p_in_packets, int p_out_buffer, int p_out_packets) override;
	Error listen(int p_port, const Vector<String> &p_protocols = Vector<String>(), bool p_multiplayer = false) override;
	void stop() override;
	bool is_listening() const override;
	int get_max_packet_size() const override { return (1 << _out_buf_shift) - PROTO_SIZE; }
	bool has_peer(int p_id) const override { return _peers.has(p_id); }
	Ref<WebSocketPeer> get_peer(int p_id) const override;
	IP_Address get_peer_address(int p_peer_id) const override;
	int get_peer_port(int p_peer_id) const override;
	void disconnect_peer(int p_peer_id, int p_code = 1000, String p_reason = "") override;
	void poll() override;

	WSLServer();
	~WSLServer();
};

#endif // QV_WSL_SERVER_H
