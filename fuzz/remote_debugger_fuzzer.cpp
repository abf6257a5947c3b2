// The remote debugger's command reader against a tool whose whole output is
// the input: packets of any length and content, then the end of the
// stream. The debugger serves what arrives in its frame polls; every poll
// must come back, whatever the packets hold.

#include "core/register_core_types.h"
#include "fuzz/loopback_peer.h"
#include "scene/debugger/script_debugger_remote.h"
#include "tests/support/test_os.h"

#include <thread>

namespace {

int listen_port = 0;

// One connection: the input, then the end of the stream.
void serve_tool(int p_listener, const uint8_t *p_data, size_t p_size) {
	const int fd = fuzz_loopback_accept(p_listener);
	if (fd >= 0) {
		fuzz_send_and_drain(fd, p_data, p_size);
	}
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
	const int listener = fuzz_loopback_listener(listen_port);
	std::thread tool(serve_tool, listener, data, size);
	run_debugger();
	tool.join();
	return 0;
}
