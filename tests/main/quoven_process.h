#ifndef QV_TEST_QUOVEN_PROCESS_H
#define QV_TEST_QUOVEN_PROCESS_H

// Runs the real executable the way a user or a script would: an argument
// vector (no shell), a working directory, and an environment the test
// controls: PATH names an empty folder (no dialog program can show an
// alert, so alerts print), LANG is fixed, HOME and the XDG folders point
// into the test's own folder; DISPLAY and the sanitizer options pass
// through. Standard output and error are captured apart.
//
// quoven_x11 carries the demo project inside; quoven_x11_bare is the same
// program without it, for tests that bring their own project.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct QuovenRun {
	int exit_code = -1; // -1 when the process did not exit normally, or never started (err says why)
	int signal = 0; // the signal that ended it, or 0
	std::string out;
	std::string err;
};

struct QuovenRunOptions {
	std::string cwd; // empty: the test's own
	std::string home; // HOME and XDG_DATA_HOME/CONFIG/CACHE below it; empty: /nonexistent
	std::vector<std::string> extra_env; // "NAME=value", after the controlled ones
	bool display = true; // pass DISPLAY through
	rlim_t file_size_limit = 0; // bytes a file may hold (RLIMIT_FSIZE); 0: no limit
	rlim_t address_space = 0; // RLIMIT_AS of the process in bytes; 0: as inherited
	int time_limit_s = 0; // seconds the run may take before the test ends it (SIGKILL); 0: none
	std::string path; // the folder PATH names; empty: an empty folder (no dialog program)
};

inline const char *quoven_exe() {
	return QV_X11_EXE;
}

inline const char *quoven_bare_exe() {
	return QV_X11_BARE_EXE;
}

// The folder PATH names: empty, made once.
inline std::string quoven_empty_path_dir() {
	static std::string dir;
	if (dir.empty()) {
		char templ[] = "/tmp/qv_path_XXXXXX";
		dir = mkdtemp(templ) ? templ : "/nonexistent";
	}
	return dir;
}

inline std::vector<std::string> _quoven_env(const QuovenRunOptions &p_options) {
	std::vector<std::string> env;
	env.push_back("PATH=" + (p_options.path.empty() ? quoven_empty_path_dir() : p_options.path));
	env.push_back("LANG=en_US.UTF-8");
	const std::string home = p_options.home.empty() ? "/nonexistent" : p_options.home;
	env.push_back("HOME=" + home);
	env.push_back("XDG_DATA_HOME=" + home + "/.local/share");
	env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
	env.push_back("XDG_CACHE_HOME=" + home + "/.cache");
	static const char *const passed[] = { "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER" };
	for (const char *name : passed) {
		if (const char *value = getenv(name)) {
			env.push_back(std::string(name) + "=" + value);
		}
	}
	if (p_options.display && getenv("DISPLAY")) {
		env.push_back(std::string("DISPLAY=") + getenv("DISPLAY"));
	}
	// An extra entry replaces a controlled one of the same name.
	for (const std::string &e : p_options.extra_env) {
		const std::string name = e.substr(0, e.find('=') + 1);
		size_t i = 0;
		while (i < env.size() && env[i].compare(0, name.size(), name) != 0) {
			i++;
		}
		if (i < env.size()) {
			env[i] = e;
		} else {
			env.push_back(e);
		}
	}
	return env;
}

// Runs p_exe with p_args once, until it ends.
inline QuovenRun _run_quoven_once(const char *p_exe, const std::vector<std::string> &p_args, const QuovenRunOptions &p_options = QuovenRunOptions()) {
	QuovenRun result;
	int out_pipe[2], err_pipe[2];
	if (pipe2(out_pipe, O_CLOEXEC) != 0) {
		result.err = std::string("the test could not make a pipe: ") + strerror(errno);
		return result;
	}
	if (pipe2(err_pipe, O_CLOEXEC) != 0) {
		result.err = std::string("the test could not make a pipe: ") + strerror(errno);
		close(out_pipe[0]);
		close(out_pipe[1]);
		return result;
	}
	std::vector<std::string> env = _quoven_env(p_options);
	std::vector<char *> argv, envp;
	argv.push_back((char *)p_exe);
	for (const std::string &a : p_args) {
		argv.push_back((char *)a.c_str());
	}
	argv.push_back(nullptr);
	for (const std::string &e : env) {
		envp.push_back((char *)e.c_str());
	}
	envp.push_back(nullptr);

	fflush(stdout);
	fflush(stderr);
	const pid_t pid = fork();
	const int fork_error = errno;
	if (pid == 0) {
		dup2(out_pipe[1], 1);
		dup2(err_pipe[1], 2);
		if (!p_options.cwd.empty() && chdir(p_options.cwd.c_str()) != 0) {
			_exit(127);
		}
		if (p_options.file_size_limit) {
			// The signal as a shell leaves it: the program must ignore it itself.
			signal(SIGXFSZ, SIG_DFL);
			const struct rlimit limit = { p_options.file_size_limit, p_options.file_size_limit };
			setrlimit(RLIMIT_FSIZE, &limit);
		}
		if (p_options.address_space) {
			const struct rlimit limit = { p_options.address_space, p_options.address_space };
			if (setrlimit(RLIMIT_AS, &limit) != 0) {
				_exit(127);
			}
		}
		execve(p_exe, argv.data(), envp.data());
		_exit(127);
	}
	close(out_pipe[1]);
	close(err_pipe[1]);
	if (pid < 0) {
		// Said as such: with no output at all it would read as a run that
		// died at once, and a wait for process -1 takes any other child
		// or, with none, never ends.
		result.err = std::string("the test could not start the program: ") + strerror(fork_error);
		close(out_pipe[0]);
		close(err_pipe[0]);
		return result;
	}

	struct pollfd fds[2] = { { out_pipe[0], POLLIN, 0 }, { err_pipe[0], POLLIN, 0 } };
	std::string *sinks[2] = { &result.out, &result.err };
	int open_count = 2;
	struct timespec started;
	clock_gettime(CLOCK_MONOTONIC, &started);
	bool ended_by_test = false;
	while (open_count > 0) {
		int wait_ms = -1;
		if (p_options.time_limit_s > 0 && !ended_by_test) {
			struct timespec now;
			clock_gettime(CLOCK_MONOTONIC, &now);
			const long long elapsed_ms = (now.tv_sec - started.tv_sec) * 1000LL + (now.tv_nsec - started.tv_nsec) / 1000000;
			const long long left_ms = p_options.time_limit_s * 1000LL - elapsed_ms;
			if (left_ms <= 0) {
				// Its output ends once it is gone: the pipes close.
				kill(pid, SIGKILL);
				ended_by_test = true;
				result.err += "[the test ended the program: it was still running after " + std::to_string(p_options.time_limit_s) + " s]\n";
			} else {
				wait_ms = (int)left_ms;
			}
		}
		if (poll(fds, 2, wait_ms) <= 0) {
			continue;
		}
		for (int i = 0; i < 2; i++) {
			if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
				continue;
			}
			char buf[4096];
			const ssize_t n = read(fds[i].fd, buf, sizeof(buf));
			if (n > 0) {
				sinks[i]->append(buf, n);
			} else {
				close(fds[i].fd);
				fds[i].fd = -1;
				open_count--;
			}
		}
	}
	int status = 0;
	while (waitpid(pid, &status, 0) < 0) {
	}
	if (WIFEXITED(status)) {
		result.exit_code = WEXITSTATUS(status);
	} else if (WIFSIGNALED(status)) {
		result.signal = WTERMSIG(status);
	}
	return result;
}

// LeakSanitizer's own tracer thread sometimes dies while it stops the
// process's threads for the exit-time leak check (more often on a loaded
// machine). That is a fault of the checking tool, not a finding about the
// program, and says nothing about the run: such a run is repeated, at most
// four times (a packed game quitting in its first frame meets it about
// every other run on a loaded machine). A real leak report or any other sanitizer finding is never retried.
inline bool quoven_leak_checker_crashed(const QuovenRun &p_run) {
	return p_run.err.find("LeakSanitizer has encountered a fatal error") != std::string::npos &&
			p_run.err.find("Tracer caught signal") != std::string::npos &&
			p_run.err.find("ERROR: LeakSanitizer: detected memory leaks") == std::string::npos;
}

// Runs p_exe with p_args until it ends.
inline QuovenRun run_quoven(const char *p_exe, const std::vector<std::string> &p_args, const QuovenRunOptions &p_options = QuovenRunOptions()) {
	QuovenRun result = _run_quoven_once(p_exe, p_args, p_options);
	for (int retry = 0; retry < 4 && quoven_leak_checker_crashed(result); retry++) {
		fprintf(stderr, "note: the leak checker crashed at exit; running again\n");
		result = _run_quoven_once(p_exe, p_args, p_options);
	}
	return result;
}

// Standard output with the GL implementation's name, which start-up prints
// after "Renderer: ", as "<renderer>": it differs from machine to machine.
inline std::string quoven_renderer_masked(const std::string &p_out) {
	std::string out = p_out;
	const std::string label = " Renderer: ";
	size_t at = out.find(label);
	if (at != std::string::npos) {
		at += label.size();
		out.replace(at, out.find('\n', at) - at, "<renderer>");
	}
	return out;
}

// Standard output after what set-up prints before the game runs: the
// version banner, the GL driver's lines and the line holding one blank.
inline std::string quoven_after_banner(const std::string &p_out) {
	const size_t at = p_out.find("\n \n");
	return at == std::string::npos ? std::string() : p_out.substr(at + 3);
}

// How often p_what stands in a run's output (overlapping finds counted).
inline size_t count_of(const std::string &p_text, const std::string &p_what) {
	size_t n = 0;
	for (size_t at = p_text.find(p_what); at != std::string::npos; at = p_text.find(p_what, at + 1)) {
		n++;
	}
	return n;
}

#endif // QV_TEST_QUOVEN_PROCESS_H
