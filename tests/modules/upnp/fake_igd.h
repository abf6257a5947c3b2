#ifndef QV_TEST_FAKE_IGD_H
#define QV_TEST_FAKE_IGD_H

// FakeIgd: runs fake_igd.py (a loopback Internet gateway: descriptions,
// SOAP answers and, with p_ssdp, SSDP answers) as a child process and
// waits, within a time limit, for the port it listens on. Stopped and
// reaped by the destructor; killed by the kernel if the test process dies
// first (an aborted test must not leave ctest waiting on the child's pipe).
// log() reads the control requests it saw.

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class FakeIgd {
	pid_t pid = -1;
	std::string log_path;

public:
	int port = 0; // 0 when it did not start

	FakeIgd(const std::string &p_log_path, bool p_ssdp = false, int p_port = 0) :
			log_path(p_log_path) {
		int out[2];
		if (pipe(out) != 0) {
			return;
		}
		const std::string log_arg = "log=" + p_log_path;
		const std::string port_arg = "port=" + std::to_string(p_port);
		const pid_t parent = getpid();
		pid = fork();
		if (pid == 0) {
			// The death signal is armed only now: a parent that died before
			// prctl would go unnoticed, hence the getppid check after it.
			if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
				_exit(127);
			}
			dup2(out[1], 1);
			close(out[0]);
			close(out[1]);
			execl("/usr/bin/python3", "python3", QV_UPNP_FAKE_IGD, log_arg.c_str(), port_arg.c_str(), p_ssdp ? "ssdp=1" : "ssdp=0", (char *)nullptr);
			_exit(127);
		}
		close(out[1]);
		// A loaded machine starts python slowly: wait up to a minute.
		std::string line;
		struct pollfd pfd = { out[0], POLLIN, 0 };
		while (line.find('\n') == std::string::npos && poll(&pfd, 1, 60000) == 1) {
			char buf[64];
			ssize_t n = read(out[0], buf, sizeof(buf));
			if (n <= 0) {
				break;
			}
			line.append(buf, n);
		}
		close(out[0]);
		if (line.rfind("port ", 0) == 0) {
			port = atoi(line.c_str() + 5);
		}
	}

	~FakeIgd() {
		if (pid > 0) {
			kill(pid, SIGTERM);
			waitpid(pid, nullptr, 0);
		}
	}

	std::string url(const std::string &p_path) const { return "http://127.0.0.1:" + std::to_string(port) + p_path; }

	// Every line logged so far.
	std::string log() const {
		std::string text;
		FILE *f = fopen(log_path.c_str(), "rb");
		if (f) {
			char buf[4096];
			size_t n;
			while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
				text.append(buf, n);
			}
			fclose(f);
		}
		return text;
	}
};

#endif // QV_TEST_FAKE_IGD_H
