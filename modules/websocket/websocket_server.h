#ifndef QV_WEBSOCKET_SERVER_H
#define QV_WEBSOCKET_SERVER_H

// WebSocketServer: the script-visible server. Holds the bind address and
// the TLS material (TLS is used when both key and certificate are set) and
// turns the implementation's events into signals, or into the relay's
// system messages and the multiplayer signals in multiplayer mode. Its
// unique id is 1. Abstract; the module's create hook makes the wslay server.

#include "core/io/crypto.h"
#include "core/io/ip_address.h"
#include "modules/websocket/websocket_multiplayer_peer.h"

class WebSocketServer : public WebSocketMultiplayerPeer {
	QVCLASS(WebSocketServer, WebSocketMultiplayerPeer);

protected:
	IP_Address bind_ip; // the wildcard unless set while not listening
	Ref<CryptoKey> private_key;
	Ref<X509Certificate> ssl_cert;
	Ref<X509Certificate> ca_chain; // optional, sent with the certificate

	static void _bind_methods();
	String _get_peer_address_text(int p_peer_id) const { return get_peer_address(p_peer_id); }

public:
	// Installed by the module's registration; null until then.
	static inline WebSocketServer *(*_create)() = nullptr;
	static WebSocketServer *create() { return _create ? _create() : nullptr; }

	virtual Error listen(int p_port, const Vector<String> &p_protocols = Vector<String>(), bool p_multiplayer = false) = 0;
	virtual void stop() = 0;
	virtual bool is_listening() const = 0;
	virtual bool has_peer(int p_id) const = 0;
	virtual IP_Address get_peer_address(int p_peer_id) const = 0;
	virtual int get_peer_port(int p_peer_id) const = 0;
	virtual void disconnect_peer(int p_peer_id, int p_code = 1000, String p_reason = "") = 0;

	bool is_server() const override { return true; }
	ConnectionStatus get_connection_status() const override { return is_listening() ? CONNECTION_CONNECTED : CONNECTION_DISCONNECTED; }

	String get_bind_ip() const { return bind_ip; }
	void set_bind_ip(const IP_Address &p_bind_ip);
	Ref<CryptoKey> get_private_key() const { return private_key; }
	void set_private_key(Ref<CryptoKey> p_key);
	Ref<X509Certificate> get_ssl_certificate() const { return ssl_cert; }
	void set_ssl_certificate(Ref<X509Certificate> p_cert);
	Ref<X509Certificate> get_ca_chain() const { return ca_chain; }
	void set_ca_chain(Ref<X509Certificate> p_ca_chain);

	// Events of the connections, called from inside poll.
	void _on_peer_packet(int32_t p_peer_id);
	void _on_connect(int32_t p_peer_id, String p_protocol);
	void _on_disconnect(int32_t p_peer_id, bool p_was_clean);
	void _on_close_request(int32_t p_peer_id, int p_code, String p_reason);

	WebSocketServer();
};

#endif // QV_WEBSOCKET_SERVER_H
