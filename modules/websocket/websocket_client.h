#ifndef QV_WEBSOCKET_CLIENT_H
#define QV_WEBSOCKET_CLIENT_H

// WebSocketClient: the script-visible client. Parses "ws://" and "wss://"
// URLs, holds the TLS settings (verification on by default) and turns the
// connection's events into signals: its own in plain mode, the
// multiplayer transport's in multiplayer mode. Abstract; the module's
// create hook makes the wslay client.

#include "core/io/crypto.h"
#include "modules/websocket/websocket_multiplayer_peer.h"

class WebSocketClient : public WebSocketMultiplayerPeer {
	QVCLASS(WebSocketClient, WebSocketMultiplayerPeer);

protected:
	bool verify_ssl = true; // check the server's chain and host name under TLS
	Ref<X509Certificate> ssl_cert; // trusted instead of the default CAs when set

	static void _bind_methods();
	String _get_connected_host_text() const { return get_connected_host(); }

public:
	// Installed by the module's registration; null until then.
	static inline WebSocketClient *(*_create)() = nullptr;
	static WebSocketClient *create() { return _create ? _create() : nullptr; }

	Error connect_to_url(String p_url, const Vector<String> &p_protocols = Vector<String>(), bool p_multiplayer = false, const Vector<String> &p_custom_headers = Vector<String>());

	void set_verify_ssl_enabled(bool p_verify_ssl) { verify_ssl = p_verify_ssl; }
	bool is_verify_ssl_enabled() const { return verify_ssl; }
	Ref<X509Certificate> get_trusted_ssl_certificate() const { return ssl_cert; }
	void set_trusted_ssl_certificate(Ref<X509Certificate> p_cert);

	virtual Error connect_to_host(String p_host, String p_path, uint16_t p_port, bool p_ssl, const Vector<String> &p_protocol = Vector<String>(), const Vector<String> &p_custom_headers = Vector<String>()) = 0;
	virtual void disconnect_from_host(int p_code = 1000, String p_reason = "") = 0;
	virtual IP_Address get_connected_host() const = 0;
	virtual uint16_t get_connected_port() const = 0;

	bool is_server() const override { return false; }

	// Events of the connection, called from inside poll.
	void _on_peer_packet();
	void _on_connect(String p_protocol);
	void _on_close_request(int p_code, String p_reason);
	void _on_disconnect(bool p_was_clean);
	void _on_error();
};

#endif // QV_WEBSOCKET_CLIENT_H
