#ifndef QV_FUZZ_LOOPBACK_PEER_H
#define QV_FUZZ_LOOPBACK_PEER_H

// The far end of a connection for the fuzz targets of network clients: a
// loopback listener made once, and the sending of a whole input followed by
// the end of the stream.

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The listener on 127.0.0.1 (made at the first call) and its port.
inline int fuzz_loopback_listener(int &r_port) {
	static int fd = -1;
	static int port = 0;
	if (fd < 0) {
		fd = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t addr_len = sizeof(addr);
		if (fd < 0 || bind(fd, (sockaddr *)&addr, sizeof(addr)) != 0 || listen(fd, 4) != 0 ||
				getsockname(fd, (sockaddr *)&addr, &addr_len) != 0) {
			__builtin_trap();
		}
		port = ntohs(addr.sin_port);
	}
	r_port = port;
	return fd;
}

// The next connection within five seconds, or -1.
inline int fuzz_loopback_accept(int p_listener) {
	pollfd waiting = { p_listener, POLLIN, 0 };
	if (poll(&waiting, 1, 5000) != 1) {
		return -1;
	}
	return accept(p_listener, nullptr, nullptr);
}

// Sends all of the input, ends this side, reads whatever the client still
// sends until it closes, and closes the connection.
inline void fuzz_send_and_drain(int p_fd, const uint8_t *p_data, size_t p_size) {
	for (size_t sent = 0; sent < p_size;) {
		const ssize_t w = send(p_fd, p_data + sent, p_size - sent, MSG_NOSIGNAL);
		if (w <= 0) {
			break;
		}
		sent += w;
	}
	shutdown(p_fd, SHUT_WR);
	uint8_t drain[4096];
	while (recv(p_fd, drain, sizeof(drain), 0) > 0) {
	}
	close(p_fd);
}

#endif // QV_FUZZ_LOOPBACK_PEER_H
