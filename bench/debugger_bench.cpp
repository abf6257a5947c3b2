// A printed line forwarded by the remote debugger (queued by the print
// handler, written by the frame's flush as one "output" message) beside
// the same text written straight to a socket. Both go to a loopback peer
// that reads everything and throws it away.

#include "bench/support/bench_ratio.h"
#include "core/config/project_settings.h"
#include "scene/debugger/script_debugger_remote.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const char *const LINE = "enemy 12 reached the gate at 1042.5";

// A loopback listener whose one connection is read to its end.
class DrainingPeer {
	int listener = -1;
	std::thread worker;

public:
	int port = 0;

	DrainingPeer() {
		listener = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t len = sizeof(addr);
		bind(listener, (sockaddr *)&addr, sizeof(addr));
		listen(listener, 1);
		getsockname(listener, (sockaddr *)&addr, &len);
		port = ntohs(addr.sin_port);
		worker = std::thread([this]() {
			const int conn = accept(listener, nullptr, nullptr);
			char buf[65536];
			while (conn >= 0 && recv(conn, buf, sizeof(buf), 0) > 0) {
			}
			close(conn);
		});
	}
	~DrainingPeer() {
		worker.join();
		close(listener);
	}
};

void BM_Debugger_PrintForwarded(benchmark::State &state) {
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	// No rate limit: the row measures forwarding, not dropping.
	ProjectSettings::get_singleton()->set_setting("network/limits/debugger_stdout/max_chars_per_second", 1 << 30);
	{
		DrainingPeer peer;
		ScriptDebuggerRemote *debugger = memnew(ScriptDebuggerRemote);
		if (debugger->connect_to_host("127.0.0.1", peer.port) != OK) {
			state.SkipWithError("no connection");
		} else {
			const String line = LINE;
			for (auto _ : state) {
				print_line(line);
				debugger->idle_poll();
			}
		}
		memdelete(debugger);
	}
	if (settings) {
		memdelete(settings);
	}
}
BENCHMARK(BM_Debugger_PrintForwarded);

void BM_Socket_PrintWritten(benchmark::State &state) {
	DrainingPeer peer;
	const int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	addr.sin_port = htons(peer.port);
	if (connect(fd, (sockaddr *)&addr, sizeof(addr)) != 0) {
		state.SkipWithError("no connection");
	} else {
		const std::string line = std::string(LINE) + "\n";
		for (auto _ : state) {
			benchmark::DoNotOptimize(send(fd, line.data(), line.size(), MSG_NOSIGNAL));
		}
	}
	close(fd);
}
BENCHMARK(BM_Socket_PrintWritten);

QV_BENCH_RATIO("BM_Debugger_PrintForwarded", "BM_Socket_PrintWritten");

} // namespace
