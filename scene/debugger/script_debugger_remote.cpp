#include "scene/debugger/script_debugger_remote.h"

#include "core/config/project_settings.h"
#include "core/os/os.h"
#include "core/string/print_string.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

static int _setting_int(const char *p_name, int p_default) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings && settings->has_setting(p_name) ? int(settings->get_setting(p_name)) : p_default;
}

// Connects one socket of the address within the time; the socket, or -1.
static int _connect_socket(const struct addrinfo *p_ai, int p_timeout_msec) {
	const int fd = socket(p_ai->ai_family, p_ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, p_ai->ai_protocol);
	if (fd < 0) {
		return -1;
	}
	int result = connect(fd, p_ai->ai_addr, p_ai->ai_addrlen) == 0 ? 0 : errno;
	if (result == EINPROGRESS) {
		struct pollfd pfd = { fd, POLLOUT, 0 };
		result = ETIMEDOUT;
		if (poll(&pfd, 1, p_timeout_msec) > 0) {
			socklen_t len = sizeof(result);
			if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &len) != 0) {
				result = errno;
			}
		}
	}
	if (result != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

Error ScriptDebuggerRemote::_connect_once(const String &p_host, uint16_t p_port, int p_timeout_msec) {
	struct addrinfo hints;
	memset(&hints, 0, sizeof(hints));
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	struct addrinfo *found = nullptr;
	const String port = itos(p_port);
	if (getaddrinfo(p_host.utf8().get_data(), port.utf8().get_data(), &hints, &found) != 0 || !found) {
		return ERR_CANT_RESOLVE;
	}
	for (const struct addrinfo *ai = found; ai && socket_fd < 0; ai = ai->ai_next) {
		socket_fd = _connect_socket(ai, p_timeout_msec);
	}
	freeaddrinfo(found);
	if (socket_fd < 0) {
		return ERR_CANT_CONNECT;
	}
	int flag = 1;
	setsockopt(socket_fd, IPPROTO_TCP, TCP_NODELAY, &flag, sizeof(flag));
	return OK;
}

Error ScriptDebuggerRemote::connect_to_host(const String &p_host, uint16_t p_port) {
	ERR_FAIL_COND_V(socket_fd >= 0, ERR_ALREADY_IN_USE);
	// Read as an unsigned number of seconds: a negative or very large setting
	// waits as long as poll() can, rather than overflowing.
	const int64_t timeout_msec64 = (int64_t)_setting_int("network/limits/tcp/connect_timeout_seconds", 30) * 1000;
	const int timeout_msec = (timeout_msec64 < 0 || timeout_msec64 > INT_MAX) ? INT_MAX : (int)timeout_msec64;
	for (int i = 0; i < CONNECT_TRIES; i++) {
		if (_connect_once(p_host, p_port, timeout_msec) == OK) {
			print_verbose("Remote Debugger: Connected!");
			return OK;
		}
		if (i + 1 < CONNECT_TRIES) {
			OS::get_singleton()->print("Remote Debugger: Connection failed, retrying in %d msec.\n", (int)RETRY_WAIT_MSEC);
			OS::get_singleton()->delay_usec(RETRY_WAIT_MSEC * 1000);
		}
	}
	ERR_PRINT("Remote Debugger: Unable to connect. Status: " + itos(ERR_CANT_CONNECT) + ".");
	return ERR_CANT_CONNECT;
}

ScriptDebuggerRemote::ScriptDebuggerRemote() {
	max_chars_per_second = _setting_int("network/limits/debugger_stdout/max_chars_per_second", max_chars_per_second);
	max_messages_per_frame = _setting_int("network/limits/debugger_stdout/max_messages_per_frame", max_messages_per_frame);
	max_errors_per_second = _setting_int("network/limits/debugger_stdout/max_errors_per_second", max_errors_per_second);
	max_warnings_per_second = _setting_int("network/limits/debugger_stdout/max_warnings_per_second", max_warnings_per_second);
}

ScriptDebuggerRemote::~ScriptDebuggerRemote() {
	if (socket_fd >= 0) {
		close(socket_fd);
	}
}
