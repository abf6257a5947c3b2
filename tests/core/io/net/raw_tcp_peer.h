#ifndef QV_TEST_RAW_TCP_PEER_H
#define QV_TEST_RAW_TCP_PEER_H

// A loopback TCP server written straight on POSIX sockets, so the engine's
// clients are tested against a peer that shares none of their code: it
// accepts one connection, records what arrives and sends exact bytes.
// Every wait is time-limited.

#include "tests/core/io/net/net_wait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <poll.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

class RawTcpPeer {
	int listener = -1;
	int conn = -1;

public:
	uint16_t port = 0;
	std::string received; // everything the client sent so far

	RawTcpPeer() {
		listener = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(listener, (sockaddr *)&addr, sizeof(addr));
		socklen_t len = sizeof(addr);
		getsockname(listener, (sockaddr *)&addr, &len);
		port = ntohs(addr.sin_port);
		listen(listener, 4);
		fcntl(listener, F_SETFL, O_NONBLOCK);
	}
	~RawTcpPeer() {
		close_connection();
		::close(listener);
	}

	// Accepts the pending connection; false when none came in time.
	bool accept_one() {
		return wait_for([&]() { conn = ::accept(listener, nullptr, nullptr); return conn >= 0; });
	}
	// Reads whatever waits into `received`.
	void pump() {
		char buf[4096];
		fcntl(conn, F_SETFL, O_NONBLOCK);
		ssize_t n;
		while ((n = ::recv(conn, buf, sizeof(buf), 0)) > 0) {
			received.append(buf, n);
		}
	}
	// Waits until `received` holds p_text.
	bool wait_received(const std::string &p_text) {
		return wait_for([&]() { pump(); return received.find(p_text) != std::string::npos; });
	}
	void send(const std::string &p_bytes) {
		size_t off = 0;
		while (off < p_bytes.size()) {
			ssize_t n = ::send(conn, p_bytes.data() + off, p_bytes.size() - off, MSG_NOSIGNAL);
			if (n < 0 && errno != EAGAIN) {
				return; // the client hung up
			}
			if (n <= 0) {
				pollfd pfd = { conn, POLLOUT, 0 };
				if (::poll(&pfd, 1, 5000) <= 0) {
					return;
				}
				continue;
			}
			off += n;
		}
	}
	void close_connection() {
		if (conn >= 0) {
			::close(conn);
			conn = -1;
		}
	}
	// Aborts the connection: with a zero linger the close sends a reset,
	// not the orderly end of the stream.
	void reset_connection() {
		if (conn >= 0) {
			linger l = { 1, 0 };
			setsockopt(conn, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
			close_connection();
		}
	}
};

#endif // QV_TEST_RAW_TCP_PEER_H
