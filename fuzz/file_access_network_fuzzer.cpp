// The remote file system client against a server whose whole answer is the
// input: the password reply, then whatever replies and blocks it holds,
// then the end of the stream. The client opens a file, reads it in small
// pages, seeks, and asks whether a file exists and when it changed. Every
// call must come back (an error at worst, never a wait past the server's
// end), and no reply may size a buffer beyond a page.

#include "core/io/file_access_network.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

int listen_fd = -1;
int listen_port = 0;

bool read_all(int p_fd, uint8_t *p_buf, size_t p_n) {
	while (p_n > 0) {
		const ssize_t got = recv(p_fd, p_buf, p_n, 0);
		if (got <= 0) {
			return false;
		}
		p_buf += got;
		p_n -= got;
	}
	return true;
}

// One connection: takes the password, sends the input, ends its side and
// reads whatever the client still sends until it closes.
void serve(const uint8_t *p_data, size_t p_size) {
	pollfd waiting = { listen_fd, POLLIN, 0 };
	if (poll(&waiting, 1, 5000) != 1) {
		return; // the client never connected
	}
	const int fd = accept(listen_fd, nullptr, nullptr);
	if (fd < 0) {
		return;
	}
	uint8_t len[4];
	if (read_all(fd, len, 4)) {
		const uint32_t n = len[0] | (len[1] << 8) | (len[2] << 16) | ((uint32_t)len[3] << 24);
		uint8_t password[64];
		if (n <= sizeof(password) && read_all(fd, password, n)) {
			for (size_t sent = 0; sent < p_size;) {
				const ssize_t w = send(fd, p_data + sent, p_size - sent, MSG_NOSIGNAL);
				if (w <= 0) {
					break;
				}
				sent += w;
			}
		}
	}
	shutdown(fd, SHUT_WR);
	uint8_t drain[4096];
	while (recv(fd, drain, sizeof(drain), 0) > 0) {
	}
	close(fd);
}

void use_client() {
	FileAccessNetworkClient client;
	client.set_page_settings(16, 2);
	// The server's answer is all there before the first request: a reply
	// that does not come is the end of the stream, not a slow server.
	client.set_timeout(5000);
	if (client.connect("127.0.0.1", listen_port, "pw") != OK) {
		return;
	}
	{
		FileAccessNetwork f;
		if (f._open("res://a.bin", FileAccess::READ) == OK) {
			uint8_t buf[64];
			f.get_len();
			f.get_buffer(buf, sizeof(buf));
			f.seek(40);
			f.get_8();
			f.seek_end(-3);
			f.get_buffer(buf, 3);
			f.eof_reached();
			f.close();
		}
		f.file_exists("res://b.bin");
		f._get_modified_time("res://b.bin");
	}
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 4096) {
		return 0;
	}
	if (listen_fd < 0) {
		listen_fd = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t addr_len = sizeof(addr);
		if (listen_fd < 0 || bind(listen_fd, (sockaddr *)&addr, sizeof(addr)) != 0 || listen(listen_fd, 4) != 0 ||
				getsockname(listen_fd, (sockaddr *)&addr, &addr_len) != 0) {
			__builtin_trap();
		}
		listen_port = ntohs(addr.sin_port);
	}
	std::thread server(serve, data, size);
	use_client();
	server.join();
	return 0;
}
