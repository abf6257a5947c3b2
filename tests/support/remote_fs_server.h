#ifndef QV_TEST_REMOTE_FS_SERVER_H
#define QV_TEST_REMOTE_FS_SERVER_H

// A small remote file system server of the test's own on 127.0.0.1, for the
// client's tests and the start-up tests: it takes the password, serves
// files from memory to one client as the protocol says and records every
// request; a test may take over the answer to any request.

#include "core/base/error_list.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

struct RemoteFSRequest {
	uint32_t id = 0;
	uint32_t code = 0;
	std::string path;
	uint64_t offset = 0;
	uint32_t size = 0;
};

class RemoteFSTestServer {
	int listen_fd = -1;
	std::atomic<int> client_fd{ -1 }; // the client being served, -1 before the first
	std::thread thread;
	std::mutex lock;
	std::condition_variable logged; // a request was recorded
	std::vector<RemoteFSRequest> requests;
	std::string password_seen;

	bool read_all(void *p_buf, size_t p_n) {
		uint8_t *b = (uint8_t *)p_buf;
		while (p_n > 0) {
			ssize_t got = recv(client_fd, b, p_n, 0);
			if (got <= 0) {
				return false;
			}
			b += got;
			p_n -= got;
		}
		return true;
	}
	bool get32(uint32_t &r) { return read_all(&r, 4); }
	bool get64(uint64_t &r) { return read_all(&r, 8); }
	bool get_string(std::string &r) {
		uint32_t n;
		if (!get32(n)) {
			return false;
		}
		r.resize(n);
		return n == 0 || read_all(&r[0], n);
	}

	// Clients one after another: an engine run started again (after the
	// leak checker's crash at exit) connects anew and is served the same.
	void serve() {
		while (true) {
			const int fd = accept(listen_fd, nullptr, nullptr);
			if (fd < 0) {
				return;
			}
			const int previous = client_fd.exchange(fd);
			if (previous >= 0) {
				::close(previous);
			}
			session();
		}
	}
	void session() {
		std::string pw;
		if (!get_string(pw)) {
			return;
		}
		{
			std::lock_guard<std::mutex> g(lock);
			password_seen = pw;
		}
		put32(pw == expected_password ? 0 : 1);
		while (true) {
			RemoteFSRequest r;
			if (!get32(r.id) || !get32(r.code)) {
				return;
			}
			bool ok = true;
			if (r.code == 0 || r.code == 3 || r.code == 4) {
				ok = get_string(r.path);
			} else if (r.code == 1) {
				ok = get64(r.offset) && get32(r.size);
			}
			if (!ok) {
				return;
			}
			{
				std::lock_guard<std::mutex> g(lock);
				requests.push_back(r);
			}
			logged.notify_all();
			if (!(on_request && on_request(r))) {
				answer(r);
			}
		}
	}

public:
	std::map<std::string, std::string> files;
	std::string expected_password;
	// Answers a request itself when it returns true.
	std::function<bool(const RemoteFSRequest &)> on_request;
	int port = 0;

	void put(const std::string &p_bytes) {
		size_t at = 0;
		while (at < p_bytes.size()) {
			ssize_t sent = send(client_fd, p_bytes.data() + at, p_bytes.size() - at, MSG_NOSIGNAL);
			if (sent <= 0) {
				return;
			}
			at += sent;
		}
	}
	static std::string le32(uint32_t p_v) { return std::string((const char *)&p_v, 4); }
	static std::string le64(uint64_t p_v) { return std::string((const char *)&p_v, 8); }
	void put32(uint32_t p_v) { put(le32(p_v)); }

	std::string block(uint32_t p_id, uint64_t p_offset, const std::string &p_data) {
		return le32(p_id) + le32(1) + le64(p_offset) + le32((uint32_t)p_data.size()) + p_data;
	}

	// The protocol's own answer.
	void answer(const RemoteFSRequest &r) {
		auto f = files.find(r.path);
		switch (r.code) {
			case 0:
				if (f == files.end()) {
					put(le32(r.id) + le32(0) + le32(ERR_FILE_NOT_FOUND));
				} else {
					put(le32(r.id) + le32(0) + le32(0) + le64(f->second.size()));
				}
				break;
			case 1: {
				const std::string &data = files[open_path(r.id)];
				put(block(r.id, r.offset, r.offset < data.size() ? data.substr(r.offset, r.size) : ""));
			} break;
			case 3:
				put(le32(r.id) + le32(2) + le32(f != files.end() ? 1 : 0));
				break;
			case 4:
				put(le32(r.id) + le32(3) + le64(1234567));
				break;
			default:
				break;
		}
	}

	// The path the id last opened.
	std::string open_path(uint32_t p_id) {
		std::lock_guard<std::mutex> g(lock);
		for (size_t i = requests.size(); i-- > 0;) {
			if (requests[i].id == p_id && requests[i].code == 0) {
				return requests[i].path;
			}
		}
		return std::string();
	}

	std::vector<RemoteFSRequest> log() {
		std::lock_guard<std::mutex> g(lock);
		return requests;
	}
	// Offsets of the block requests so far, once there are at least p_count
	// (or a minute has gone by: the test then fails instead of hanging).
	std::vector<uint64_t> block_offsets(size_t p_count = 0) {
		std::unique_lock<std::mutex> g(lock);
		std::vector<uint64_t> out;
		logged.wait_for(g, std::chrono::minutes(1), [&]() {
			out.clear();
			for (const RemoteFSRequest &r : requests) {
				if (r.code == 1) {
					out.push_back(r.offset);
				}
			}
			return out.size() >= p_count;
		});
		return out;
	}
	std::string password() {
		std::lock_guard<std::mutex> g(lock);
		return password_seen;
	}
	void hang_up() { ::shutdown(client_fd, SHUT_RDWR); }

	// Listens on p_port (0: a free one); false when that port is taken.
	bool start(int p_port = 0) {
		listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		int reuse = 1;
		setsockopt(listen_fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		addr.sin_port = htons(p_port);
		if (bind(listen_fd, (sockaddr *)&addr, sizeof(addr)) != 0) {
			return false;
		}
		listen(listen_fd, 1);
		socklen_t len = sizeof(addr);
		getsockname(listen_fd, (sockaddr *)&addr, &len);
		port = ntohs(addr.sin_port);
		thread = std::thread([this]() { serve(); });
		return true;
	}
	~RemoteFSTestServer() {
		::shutdown(listen_fd, SHUT_RDWR);
		if (client_fd >= 0) {
			::shutdown(client_fd, SHUT_RDWR);
		}
		if (thread.joinable()) {
			thread.join();
		}
		::close(listen_fd);
		if (client_fd >= 0) {
			::close(client_fd);
		}
	}
};

#endif // QV_TEST_REMOTE_FS_SERVER_H
