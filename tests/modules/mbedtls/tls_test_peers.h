#ifndef QV_TLS_TEST_PEERS_H
#define QV_TLS_TEST_PEERS_H

// What the TLS tests share: certificates made for the run by the openssl
// command (a CA, a server certificate for "localhost" signed by it, and a
// second CA that signed nothing we meet), an outside program run as a
// child with pipes on its standard input and output, and free loopback
// ports. Nothing secret is checked in; every wait is time-limited.

#include "tests/core/io/net/net_wait.h"
#include "tests/support/temp_dir.h"

#include <arpa/inet.h>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The run's certificates, made once (RSA key generation takes a while).
class TlsFixtures {
	TempDir dir;
	bool made = false;

	TlsFixtures() {
		dir.write("san.ext", "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n");
		std::string cd = "cd '" + dir.path() + "' && ";
		const char *steps[] = {
			"openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2 -subj '/CN=Quoven Test CA'",
			"openssl req -x509 -newkey rsa:2048 -nodes -keyout other_ca.key -out other_ca.crt -days 2 -subj '/CN=Other CA'",
			"openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj '/CN=localhost'",
			"openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out server.crt -days 2 -extfile san.ext",
			"cat server.crt ca.crt > server_chain.crt",
		};
		made = true;
		for (const char *s : steps) {
			made = made && system((cd + "(" + s + ") >/dev/null 2>&1").c_str()) == 0;
		}
	}

public:
	static TlsFixtures &get() {
		static TlsFixtures f;
		return f;
	}
	bool ok() const { return made; }
	std::string path(const std::string &p_name) const { return dir.path(p_name); }
	String str(const std::string &p_name) const { return dir.str(p_name); }
};

// An outside program with its standard input and output on pipes; stopped
// (SIGTERM, then reaped) when the object goes, and killed by the kernel if
// the test process dies first (a server left behind would hold its port).
// Made on the test's main thread: the kernel ties it to the thread.
class ChildProgram {
	pid_t pid = -1;
	int in_fd = -1; // our end of its standard input
	int out_fd = -1; // our end of its standard output (non-blocking)

public:
	std::string output; // everything it printed so far

	ChildProgram(const std::vector<std::string> &p_argv, const std::string &p_cwd = "") {
		int in_pipe[2], out_pipe[2];
		if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) {
			return;
		}
		const pid_t parent = getpid();
		pid = fork();
		if (pid == 0) {
			// Armed only now: a parent that died before prctl would go
			// unnoticed, hence the getppid check after it.
			if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
				_exit(127);
			}
			dup2(in_pipe[0], 0);
			dup2(out_pipe[1], 1);
			int devnull = open("/dev/null", O_WRONLY);
			dup2(devnull, 2);
			close(in_pipe[1]);
			close(out_pipe[0]);
			if (!p_cwd.empty() && chdir(p_cwd.c_str()) != 0) {
				_exit(126);
			}
			std::vector<char *> argv;
			for (const std::string &a : p_argv) {
				argv.push_back((char *)a.c_str());
			}
			argv.push_back(nullptr);
			execvp(argv[0], argv.data());
			_exit(127);
		}
		close(in_pipe[0]);
		close(out_pipe[1]);
		in_fd = in_pipe[1];
		out_fd = out_pipe[0];
		fcntl(out_fd, F_SETFL, O_NONBLOCK);
		signal(SIGPIPE, SIG_IGN);
	}
	~ChildProgram() {
		if (in_fd >= 0) {
			close(in_fd);
		}
		if (out_fd >= 0) {
			close(out_fd);
		}
		if (pid > 0) {
			kill(pid, SIGTERM);
			waitpid(pid, nullptr, 0);
		}
	}
	bool started() const { return pid > 0; }
	void send(const std::string &p_text) {
		if (in_fd >= 0 && write(in_fd, p_text.data(), p_text.size()) < 0) {
			close(in_fd);
			in_fd = -1;
		}
	}
	void close_input() {
		if (in_fd >= 0) {
			close(in_fd);
			in_fd = -1;
		}
	}
	// Takes in what it printed since the last call.
	void read_output() {
		char buf[4096];
		ssize_t n;
		while (out_fd >= 0 && (n = read(out_fd, buf, sizeof(buf))) > 0) {
			output.append(buf, n);
		}
	}
	bool printed(const std::string &p_text) {
		read_output();
		return output.find(p_text) != std::string::npos;
	}
	// The port at the end of the first line it printed that begins with
	// p_word ("ACCEPT [::]:4433", "ready 4433"), waited for: a server that
	// picks its own port says so once it listens, so the port is both known
	// to be served and nobody else's. 0 when none came in time or it ended.
	uint16_t printed_port(const std::string &p_word, int p_limit_ms = 20000) {
		long port = 0;
		wait_for([&]() {
			read_output();
			size_t at = 0;
			if (output.compare(0, p_word.size(), p_word) != 0) {
				at = output.find("\n" + p_word);
				at = at == std::string::npos ? at : at + 1;
			}
			const size_t end = at == std::string::npos ? at : output.find('\n', at);
			if (end == std::string::npos) {
				return ended();
			}
			size_t digits = end;
			while (digits > at && isdigit((unsigned char)output[digits - 1])) {
				digits--;
			}
			port = strtol(output.c_str() + digits, nullptr, 10);
			return true;
		}, p_limit_ms);
		return port > 0 && port < 65536 ? (uint16_t)port : 0;
	}
	// True once it has ended; its exit status in r_status.
	bool ended(int *r_status = nullptr) {
		int st = 0;
		if (pid > 0 && waitpid(pid, &st, WNOHANG) == pid) {
			pid = -1;
			if (r_status) {
				*r_status = st;
			}
			return true;
		}
		return pid <= 0;
	}
};

// A loopback port nothing listens on right now (TCP or UDP).
inline uint16_t free_port(int p_type = SOCK_STREAM) {
	int s = socket(AF_INET, p_type, 0);
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	bind(s, (sockaddr *)&addr, sizeof(addr));
	socklen_t len = sizeof(addr);
	getsockname(s, (sockaddr *)&addr, &len);
	close(s);
	return ntohs(addr.sin_port);
}

#endif // QV_TLS_TEST_PEERS_H
