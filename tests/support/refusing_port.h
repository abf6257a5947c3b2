#ifndef QV_TEST_REFUSING_PORT_H
#define QV_TEST_REFUSING_PORT_H

// RefusingPort: a loopback TCP port that refuses every connection for as
// long as the object lives. Its socket is bound but never listens, so the
// port stays ours: a port merely found free and closed again could be
// taken meanwhile by a test running beside this one, which would then
// answer a connection meant to be refused.

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class RefusingPort {
	int fd = -1; // bound to 127.0.0.1:port, never listening

public:
	uint16_t port = 0; // 0 when no socket could be bound

	RefusingPort() {
		fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t len = sizeof(addr);
		if (fd >= 0 && bind(fd, (sockaddr *)&addr, sizeof(addr)) == 0 && getsockname(fd, (sockaddr *)&addr, &len) == 0) {
			port = ntohs(addr.sin_port);
		}
	}
	~RefusingPort() {
		if (fd >= 0) {
			close(fd);
		}
	}
	RefusingPort(const RefusingPort &) = delete;
	RefusingPort &operator=(const RefusingPort &) = delete;
};

#endif // QV_TEST_REFUSING_PORT_H
