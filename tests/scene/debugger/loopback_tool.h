#ifndef QV_TEST_LOOPBACK_TOOL_H
#define QV_TEST_LOOPBACK_TOOL_H

// LoopbackTool: the remote debugger's tool played by a plain loopback
// socket. It takes the game's one connection, reads the values the game
// wrote (each a length-prefixed binary encoding) and sends commands.

#include "core/io/marshalls.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"
#include "scene/debugger/script_debugger_remote.h"
#include "tests/core/io/net/net_wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

struct LoopbackTool {
	int listener = -1;
	int conn = -1;
	uint16_t port = 0;
	std::vector<uint8_t> pending;

	LoopbackTool() {
		listener = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t len = sizeof(addr);
		bind(listener, (sockaddr *)&addr, sizeof(addr));
		listen(listener, 1);
		getsockname(listener, (sockaddr *)&addr, &len);
		port = ntohs(addr.sin_port);
	}
	~LoopbackTool() {
		close(conn);
		close(listener);
	}
	void accept_game() { conn = accept(listener, nullptr, nullptr); }
	// The next value the game wrote (it is all written before this reads),
	// past any performance report.
	Variant next() {
		Variant v = next_value();
		if (v.get_type() == Variant::STRING && String(v) == "performance") {
			next_value();
			next_value();
			v = next_value();
		}
		return v;
	}
	Variant next_value() {
		Variant v;
		if (!need(4)) {
			return v;
		}
		const uint32_t n = decode_uint32(pending.data());
		if (!need(4 + n)) {
			return v;
		}
		decode_variant(v, pending.data() + 4, n);
		pending.erase(pending.begin(), pending.begin() + 4 + n);
		return v;
	}
	// The values of the next message after checking its name and count;
	// messages named p_skip before it are passed over.
	Array message(const String &p_name, const String &p_skip = String()) {
		Array values;
		String name = next();
		while (!p_skip.empty() && name == p_skip) {
			const int count = next_value();
			for (int i = 0; i < count; i++) {
				next_value();
			}
			name = next();
		}
		if (name != p_name) {
			ADD_FAILURE() << "message " << name.utf8().get_data() << " instead of " << p_name.utf8().get_data();
			return values;
		}
		const int count = next_value();
		for (int i = 0; i < count; i++) {
			values.push_back(next_value());
		}
		return values;
	}
	// Whether the game wrote anything that has not been read.
	bool has_more() {
		uint8_t byte;
		return !pending.empty() || recv(conn, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
	}
	void send(const Variant &p_command) {
		int len = 0;
		encode_variant(p_command, nullptr, len);
		std::vector<uint8_t> bytes(4 + len);
		encode_uint32(len, bytes.data());
		encode_variant(p_command, bytes.data() + 4, len);
		::send(conn, bytes.data(), bytes.size(), MSG_NOSIGNAL);
	}

private:
	bool need(size_t p_n) {
		uint8_t buf[65536];
		while (pending.size() < p_n) {
			const ssize_t got = recv(conn, buf, sizeof(buf), 0);
			if (got <= 0) {
				return false;
			}
			pending.insert(pending.end(), buf, buf + got);
		}
		return true;
	}
};

// Polls the game's debugger until p_done holds (the bytes between the tool
// and the game need a moment over loopback), for at most wait_for's twenty
// seconds; whether it holds.
template <class F>
bool poll_debugger_until(ScriptDebuggerRemote *p_debugger, F p_done) {
	return wait_for([&]() {
		if (p_done()) {
			return true;
		}
		p_debugger->idle_poll();
		return false;
	});
}

#endif // QV_TEST_LOOPBACK_TOOL_H
