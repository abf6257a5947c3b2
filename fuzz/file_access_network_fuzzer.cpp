// The remote file system client against a server whose whole answer is the
// input: the password reply, then whatever replies and blocks it holds,
// then the end of the stream. The client opens a file, reads it in small
// pages, seeks, and asks whether a file exists and when it changed. Every
// call must come back (an error at worst, never a wait past the server's
// end), and no reply may size a buffer beyond a page.

#include "core/io/file_access_network.h"
#include "core/register_core_types.h"
#include "fuzz/loopback_peer.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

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
void serve(int p_listener, const uint8_t *p_data, size_t p_size) {
	const int fd = fuzz_loopback_accept(p_listener);
	if (fd < 0) {
		return; // the client never connected
	}
	uint8_t len[4];
	bool heard = false; // the password came: the answer may go
	if (read_all(fd, len, 4)) {
		const uint32_t n = len[0] | (len[1] << 8) | (len[2] << 16) | ((uint32_t)len[3] << 24);
		uint8_t password[64];
		heard = n <= sizeof(password) && read_all(fd, password, n);
	}
	fuzz_send_and_drain(fd, p_data, heard ? p_size : 0);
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
	const int listener = fuzz_loopback_listener(listen_port);
	std::thread server(serve, listener, data, size);
	use_client();
	server.join();
	return 0;
}
