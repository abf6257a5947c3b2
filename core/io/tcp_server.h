#ifndef QV_TCP_SERVER_H
#define QV_TCP_SERVER_H

// TCP_Server: listens on one port and hands each accepted connection out as
// a StreamPeerTCP. Never waits: callers poll is_connection_available or
// simply call take_connection. Connections handed out outlive the server.

#include "core/io/ip_address.h"
#include "core/io/net_socket.h"
#include "core/io/stream_peer_tcp.h"

class TCP_Server : public Reference {
	QVCLASS(TCP_Server, Reference);

	enum {
		MAX_PENDING_CONNECTIONS = 8
	};

	Ref<NetSocket> _sock; // the listening socket; null without a platform socket

protected:
	static void _bind_methods();

public:
	Error listen(uint16_t p_port, const IP_Address &p_bind_address = IP_Address("*"));
	bool is_listening() const;
	bool is_connection_available() const;
	Ref<StreamPeerTCP> take_connection(); // null when none is pending
	void stop();

	TCP_Server();
	~TCP_Server() override;
};

#endif // QV_TCP_SERVER_H
