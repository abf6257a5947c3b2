// The remote debugger's command reader against a tool whose whole output is
// the input: packets of any length and content, then the end of the
// stream. The debugger serves what arrives in its frame polls; every poll
// must come back, whatever the packets hold.

#include "core/register_core_types.h"
#include "scene/debugger/script_debugger_remote.h"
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

// One connection: sends the input, ends its side and reads what the
// debugger writes until it lets go.
void serve_tool(const uint8_t *p_data, size_t p_size) {
	pollfd waiting = { listen_fd, POLLIN, 0 };
	if (poll(&waiting, 1, 5000) != 1) {
		return;
	}
	const int fd = accept(listen_fd, nullptr, nullptr);
	if (fd < 0) {
		return;
	}
	for (size_t sent = 0; sent < p_size;) {
		const ssize_t w = send(fd, p_data + sent, p_size - sent, MSG_NOSIGNAL);
		if (w <= 0) {
			break;
		}
		sent += w;
	}
	shutdown(fd, SHUT_WR);
	uint8_t drain[4096];
	while (recv(fd, drain, sizeof(drain), 0) > 0) {
	}
	close(fd);
}

void run_debugger() {
	ScriptDebuggerRemote debugger;
	if (debugger.connect_to_host("127.0.0.1", listen_port) != OK) {
		return;
	}
	// Enough polls for the input to have arrived: the tool sends it all at
	// once, and a poll serves every packet that is complete.
	for (int i = 0; i < 8 && debugger.is_connected(); i++) {
		debugger.idle_poll();
		debugger.line_poll();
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
	if (size > 65536) {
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
	std::thread tool(serve_tool, data, size);
	run_debugger();
	tool.join();
	return 0;
}
