#ifndef QV_WSL_PEER_H
#define QV_WSL_PEER_H

// WSLPeer: WebSocketPeer on wslay's event interface. Its owner (client or
// server) finishes the handshake, fills a PeerData record and binds it with
// make_context; from then on poll runs wslay's receive and send steps.
// Received messages wait in a fixed-size queue; one that does not fit, or
// one longer than the queue can ever hold, is refused (wslay closes with
// 1009 for the latter). Outgoing messages wait in wslay's queue, bounded
// by the owner's outbound buffer size. Handlers run inside poll may close or
// drop the peer: the record is released only once the poll is over.

#include "core/io/stream_peer_tcp.h"
#include "core/templates/pool_vector.h"
#include "modules/websocket/packet_buffer.h"
#include "modules/websocket/websocket_peer.h"

#include <wslay/wslay.h>

class WSLPeer : public WebSocketPeer {
public:
	struct PeerData {
		bool in_poll = false; // _wsl_poll is running on the record
		bool pending_destroy = false; // release asked for during the poll, or the poll failed
		bool peer_alive = false; // the peer exists and uses the record; callbacks refuse otherwise
		bool server_side = false; // accepted by a server: server role, owner a WebSocketServer
		bool close_requested = false; // close was called; inbound messages are ignored
		Object *owner = nullptr; // the client or server that made the connection; not owned
		WSLPeer *peer_object = nullptr; // the peer using the record; not owned
		Ref<StreamPeer> stream; // the TCP stream or the TLS stream over it
		Ref<StreamPeerTCP> tcp; // the TCP stream itself
		int peer_id = 1; // the connection's id at its owner
		wslay_event_context_ptr event_context = nullptr; // owned
	};

private:
	PeerData *_data = nullptr; // the live connection; null when not connected
	bool _last_was_string = false; // the packet last taken arrived as text
	PacketBuffer<uint8_t> _inbound; // received messages; info 1 for text
	PoolVector<uint8_t> _read_buffer; // where get_packet copies the next message
	WriteMode _write_mode = WRITE_MODE_BINARY;
	uint32_t _out_max_bytes = 0; // outbound bytes wslay may hold queued
	int _close_code = -1; // code of the last close frame received; -1 before one
	String _close_reason;

	static void _release_data(PeerData *&r_data);

public:
	static WebSocketPeer *_create() { return memnew(WSLPeer); }
	static bool _wsl_poll(PeerData *p_data);
	static String compute_key_response(String p_key);

	void make_context(PeerData *p_data, unsigned int p_in_buf_size, unsigned int p_in_pkt_size, unsigned int p_out_buf_size);
	void poll();
	// Handed a message by wslay's callback (from inside poll).
	void _store_message(const uint8_t *p_data, size_t p_len, bool p_text);
	void _set_close_frame(int p_code, const String &p_reason);
	int get_close_code() const { return _close_code; }
	String get_close_reason() const { return _close_reason; }
	void detach();

	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override { return _read_buffer.size(); }

	WriteMode get_write_mode() const override { return _write_mode; }
	void set_write_mode(WriteMode p_mode) override { _write_mode = p_mode; }
	void close(int p_code = 1000, String p_reason = "") override;
	virtual void close_now();
	bool is_connected_to_host() const override { return _data != nullptr; }
	IP_Address get_connected_host() const override;
	uint16_t get_connected_port() const override;
	bool was_string_packet() const override { return _last_was_string; }
	void set_no_delay(bool p_enabled) override;

	WSLPeer() {}
	~WSLPeer();
};

#endif // QV_WSL_PEER_H
