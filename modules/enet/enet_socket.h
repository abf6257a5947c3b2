#ifndef QV_ENET_SOCKET_H
#define QV_ENET_SOCKET_H

// The ENet layer's sockets as engine objects. An ENetSocket points to an
// ENetQuovenSocket, owned by its host and deleted by enet_socket_destroy.
// Every host starts on an ENetUDP (one engine NetSocket); a DTLS host swaps
// it right after creation for an ENetDTLSClient (one DTLS connection to
// the one server) or an ENetDTLSServer (one DTLS connection per remote
// address and port). Every socket sends and receives whole datagrams and
// never waits: would-block answers ERR_BUSY.

#include "core/io/crypto.h"
#include "core/io/dtls_server.h"
#include "core/io/net_socket.h"
#include "core/io/packet_peer_dtls.h"
#include "core/io/udp_server.h"
#include "core/templates/map.h"
#include "modules/enet/enet.h"

class ENetQuovenSocket {
public:
	virtual Error bind(IP_Address p_ip, uint16_t p_port) = 0;
	virtual Error sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) = 0;
	virtual Error recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port) = 0;
	// 0 applied, -1 not supported.
	virtual int set_option(ENetSocketOption p_option, int p_value) = 0;
	virtual void close() = 0;
	virtual void set_refuse_new_connections(bool p_refuse) {}
	virtual ~ENetQuovenSocket() {}
};

class ENetUDP : public ENetQuovenSocket {
	friend class ENetDTLSClient;
	friend class ENetDTLSServer;

	Ref<NetSocket> sock; // opened for UDP, both families, when made
	IP_Address local_address; // as given to bind
	uint16_t local_port = 0;
	bool bound = false; // bind was called (even if it failed)

public:
	Error bind(IP_Address p_ip, uint16_t p_port) override;
	Error sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) override;
	Error recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port) override;
	int set_option(ENetSocketOption p_option, int p_value) override;
	void close() override;
	// Waits up to p_msec for a datagram (service calls with a time-out).
	void wait_input(int p_msec) const;

	ENetUDP();
	~ENetUDP() override;
};

class ENetDTLSClient : public ENetQuovenSocket {
	bool connected = false; // the first sendto started the DTLS connection
	Ref<PacketPeerUDP> udp; // carries the DTLS records
	Ref<PacketPeerDTLS> dtls; // null when no TLS back end is installed
	bool verify = false; // check the server's certificate
	String for_hostname; // name the certificate must carry
	Ref<X509Certificate> cert; // trusted certificate; null: the default CA chain

public:
	Error bind(IP_Address p_ip, uint16_t p_port) override;
	Error sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) override;
	Error recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port) override;
	int set_option(ENetSocketOption p_option, int p_value) override { return -1; }
	void close() override;

	ENetDTLSClient(ENetUDP *p_base, Ref<X509Certificate> p_cert, bool p_verify, const String &p_for_hostname);
	~ENetDTLSClient() override;
};

class ENetDTLSServer : public ENetQuovenSocket {
	Ref<DTLSServer> dtls_server; // null when no TLS back end is installed
	Ref<UDPServer> udp_server; // hands out one UDP peer per remote address and port
	Map<String, Ref<PacketPeerDTLS>> peers; // "address:port" -> handshaking or connected session

public:
	Error bind(IP_Address p_ip, uint16_t p_port) override;
	Error sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) override;
	Error recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port) override;
	int set_option(ENetSocketOption p_option, int p_value) override { return -1; }
	void close() override;
	void set_refuse_new_connections(bool p_refuse) override;

	ENetDTLSServer(ENetUDP *p_base, Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert);
	~ENetDTLSServer() override;
};

// Host entry points of the engine's ENet: both set-ups replace a freshly
// created host's ENetUDP (taking over its address and port) and return 0.
int enet_host_dtls_server_setup(ENetHost *p_host, void *p_key, void *p_cert);
int enet_host_dtls_client_setup(ENetHost *p_host, void *p_cert, uint8_t p_verify, const char *p_for_hostname);
void enet_host_refuse_new_connections(ENetHost *p_host, bool p_refuse);

// Address conversions: the 16-byte host form and the engine's address.
IP_Address enet_address_to_ip(const ENetAddress &p_address);
void enet_address_set_ip(ENetAddress &r_address, const IP_Address &p_ip);

#endif // QV_ENET_SOCKET_H
