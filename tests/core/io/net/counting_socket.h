#ifndef QV_TEST_COUNTING_SOCKET_H
#define QV_TEST_COUNTING_SOCKET_H

// A POSIX socket that counts what the peers above it ask of it: polls that
// may wait (a time limit other than 0) and stream sends and receives. A
// loopback peer can then answer exactly when a client starts to wait, with
// no timing involved, and a test can tell waiting from spinning by counts.

#include "drivers/unix/net_socket_posix.h"

#include <atomic>

class CountingSocket : public NetSocketPosix {
	static NetSocket *_make() { return memnew(CountingSocket); }

public:
	static inline std::atomic<int> waits{ 0 };
	static inline std::atomic<int> transfers{ 0 };

	Error poll(PollType p_type, int p_timeout) const override {
		if (p_timeout != 0) {
			waits++;
		}
		return NetSocketPosix::poll(p_type, p_timeout);
	}
	Error recv(uint8_t *p_buffer, int p_len, int &r_read) override {
		transfers++;
		return NetSocketPosix::recv(p_buffer, p_len, r_read);
	}
	Error send(const uint8_t *p_buffer, int p_len, int &r_sent) override {
		transfers++;
		return NetSocketPosix::send(p_buffer, p_len, r_sent);
	}

	// Every socket made while this lives counts (the counts start at 0).
	struct Install {
		NetSocket *(*previous)();
		Install() :
				previous(_create) {
			waits = 0;
			transfers = 0;
			_create = _make;
		}
		~Install() { _create = previous; }
	};
};

#endif // QV_TEST_COUNTING_SOCKET_H
