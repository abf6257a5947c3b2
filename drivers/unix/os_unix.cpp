#include "drivers/unix/os_unix.h"

#include "core/base/memory.h"
#include "core/base/mutex.h"
#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/object/script_language.h"
#include "core/config/project_settings.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "drivers/unix/ip_unix.h"
#include "drivers/unix/net_socket_posix.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/rw_lock_posix.h"
#include "drivers/unix/semaphore_posix.h"
#include "drivers/unix/thread_posix.h"
#include "drivers/unix/unix_terminal_logger.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <limits>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

static_assert(std::atomic<int>::is_always_lock_free, "the interrupt handler needs lock-free ints");
static_assert(std::atomic<ScriptDebugger *>::is_always_lock_free, "the interrupt handler needs a lock-free pointer");

OS_Unix::OS_Unix() {
	Logger *l = memnew(UnixTerminalLogger);
	_set_logger(memnew(CompositeLogger(&l, 1)));
}

void OS_Unix::initialize_core() {
	ThreadPosix::make_default();
	MutexPosix::make_default();
	RWLockPosix::make_default();
	SemaphorePosix::make_default();

	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_USERDATA);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_USERDATA);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);

	IP_Unix::make_default();
	NetSocketPosix::make_default();

	_setup_clock();
}

void OS_Unix::finalize_core() {
}

Error OS_Unix::unix_initialize_audio(int p_audio_driver) {
	return OK;
}

/* Clocks and time */

void OS_Unix::_setup_clock() {
	struct timespec tv_now = { 0, 0 };
	// The clock is written as its value: a failed read's report quotes the
	// call that way.
	static_assert(CLOCK_MONOTONIC_RAW == 4, "the clock the report quotes");
	ERR_FAIL_COND(clock_gettime(4, &tv_now) != 0);
	_clock_start = ((uint64_t)tv_now.tv_nsec / 1000L) + (uint64_t)tv_now.tv_sec * 1000000L;
}

uint64_t OS_Unix::get_ticks_usec() const {
	struct timespec tv_now = { 0, 0 };
	clock_gettime(CLOCK_MONOTONIC_RAW, &tv_now);
	uint64_t longtime = ((uint64_t)tv_now.tv_nsec / 1000L) + (uint64_t)tv_now.tv_sec * 1000000L;
	return longtime - _clock_start;
}

void OS_Unix::delay_usec(uint32_t p_usec) const {
	struct timespec rem = { static_cast<time_t>(p_usec / 1000000), (static_cast<long>(p_usec) % 1000000) * 1000 };
	while (nanosleep(&rem, &rem) == -1 && errno == EINTR) {
	}
}

static struct tm _break_down_now(bool p_utc) {
	time_t t = time(nullptr);
	struct tm lt;
	if (p_utc) {
		gmtime_r(&t, &lt);
	} else {
		localtime_r(&t, &lt);
	}
	return lt;
}

OS::Date OS_Unix::get_date(bool utc) const {
	struct tm lt = _break_down_now(utc);
	Date ret;
	ret.year = 1900 + lt.tm_year;
	ret.month = (Month)(lt.tm_mon + 1);
	ret.day = lt.tm_mday;
	ret.weekday = (Weekday)lt.tm_wday;
	ret.dst = lt.tm_isdst != 0;
	return ret;
}

OS::Time OS_Unix::get_time(bool utc) const {
	struct tm lt = _break_down_now(utc);
	Time ret;
	ret.hour = lt.tm_hour;
	ret.min = lt.tm_min;
	ret.sec = lt.tm_sec;
	return ret;
}

OS::TimeZoneInfo OS_Unix::get_time_zone_info() const {
	struct tm lt = _break_down_now(false);
	char name[16];
	if (strftime(name, 16, "%Z", &lt) == 0) {
		name[0] = 0;
	}
	name[15] = 0;
	TimeZoneInfo ret;
	ret.name = name;

	char bias_buf[16];
	strftime(bias_buf, 16, "%z", &lt);
	int bias = 0;
	bias_buf[15] = 0;
	sscanf(bias_buf, "%d", &bias);
	// %z reads as a signed hhmm number (-530 for 05:30 west): to minutes.
	int hhmm = ABS(bias);
	ret.bias = (bias < 0 ? -1 : 1) * ((hhmm / 100) * 60 + hhmm % 100);
	return ret;
}

uint64_t OS_Unix::get_unix_time() const {
	return time(nullptr);
}

uint64_t OS_Unix::get_system_time_secs() const {
	struct timeval tv_now;
	gettimeofday(&tv_now, nullptr);
	return uint64_t(tv_now.tv_sec);
}

uint64_t OS_Unix::get_system_time_msecs() const {
	struct timeval tv_now;
	gettimeofday(&tv_now, nullptr);
	return uint64_t(tv_now.tv_sec) * 1000 + uint64_t(tv_now.tv_usec) / 1000;
}

/* Processes */

namespace {

// Everything a child needs, prepared before fork: in a threaded process the
// child may only make async-signal-safe calls, so it allocates nothing.
struct ChildPlan {
	CharString program; // the file to run, its PATH search done; empty: none found
	Vector<CharString> arg_storage;
	Vector<char *> argv; // program name, arguments, null
	Vector<char *> shell_argv; // /bin/sh, the file, the arguments, null
	CharString failure; // written when the program cannot start
};

// The program a name without a slash stands for, searched in PATH as the
// shell would; nothing (an empty name) when no entry holds it, as the
// working folder is not searched unless PATH names it.
CharString _find_program(const String &p_path) {
	CharString name = p_path.utf8();
	if (p_path.find("/") != -1) {
		return name;
	}
	const char *env_path = getenv("PATH");
	String search = env_path ? String(env_path) : String("/bin:/usr/bin");
	Vector<String> dirs = search.split(":");
	for (int i = 0; i < dirs.size(); i++) {
		String dir = dirs[i].empty() ? String(".") : dirs[i];
		CharString candidate = dir.plus_file(p_path).utf8();
		struct stat st;
		if (stat(candidate.get_data(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.get_data(), X_OK) == 0) {
			return candidate;
		}
	}
	return CharString();
}

void _prepare_child(const String &p_path, const List<String> &p_arguments, ChildPlan &r_plan) {
	r_plan.program = _find_program(p_path);
	r_plan.arg_storage.push_back(p_path.utf8());
	for (const List<String>::Element *E = p_arguments.front(); E; E = E->next()) {
		r_plan.arg_storage.push_back(E->get().utf8());
	}
	for (int i = 0; i < r_plan.arg_storage.size(); i++) {
		r_plan.argv.push_back(const_cast<char *>(r_plan.arg_storage[i].get_data()));
	}
	r_plan.argv.push_back(nullptr);
	r_plan.shell_argv.push_back(const_cast<char *>("/bin/sh"));
	r_plan.shell_argv.push_back(const_cast<char *>(r_plan.program.get_data()));
	for (int i = 1; i < r_plan.argv.size(); i++) {
		r_plan.shell_argv.push_back(r_plan.argv[i]);
	}
	String msg = "**ERROR** OS_Unix::execute - Could not create child process while executing: " + p_path + "\n";
	r_plan.failure = msg.utf8();
}

// The child's side after fork: only async-signal-safe calls from here on.
[[noreturn]] void _run_child(const ChildPlan &p_plan, bool p_new_session) {
	if (p_new_session) {
		setsid();
	}
	// The engine ignores the file-size signal for its own writes; an ignored
	// signal would pass through exec, and a program started here past its
	// limit would go on writing nothing where from a shell it ends.
	struct sigaction default_action = {};
	default_action.sa_handler = SIG_DFL;
	sigaction(SIGXFSZ, &default_action, nullptr);
	if (p_plan.program.length() > 0) {
		execv(p_plan.program.get_data(), p_plan.argv.ptr());
		if (errno == ENOEXEC) {
			// An executable text without a "#!" line: the shell runs it.
			execv("/bin/sh", p_plan.shell_argv.ptr());
		}
	}
	ssize_t unused = write(STDERR_FILENO, p_plan.failure.get_data(), p_plan.failure.length());
	(void)unused;
	raise(SIGKILL);
	_exit(127); // not reached
}

// Waits for a child, restarting after signals; the exit status byte.
int _wait_exit_code(pid_t p_pid) {
	int status = 0;
	while (waitpid(p_pid, &status, 0) < 0 && errno == EINTR) {
	}
	return (status >> 8) & 0xFF;
}

// One literal word of a POSIX shell command line: single-quoted, with each
// single quote inside closed, escaped and reopened; the shell expands
// nothing in it.
String _shell_quote(const String &p_word) {
	return "'" + p_word.replace("'", "'\\''") + "'";
}

} // namespace

Error OS_Unix::execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id, String *r_pipe, int *r_exitcode, bool read_stderr, Mutex *p_pipe_mutex) {
	if (p_blocking && r_pipe) {
		// The output comes back through the shell, which also gives the
		// exit code of a program it cannot find (127). Every word is quoted,
		// so the program receives each argument literally.
		String command = _shell_quote(p_path);
		for (const List<String>::Element *E = p_arguments.front(); E; E = E->next()) {
			command += " " + _shell_quote(E->get());
		}
		command += read_stderr ? " 2>&1" : " 2>/dev/null";

		FILE *f = popen(command.utf8().get_data(), "r");
		ERR_FAIL_COND_V(!f, ERR_CANT_OPEN);

		char buf[65535];
		while (fgets(buf, sizeof(buf), f)) {
			String piece;
			piece.parse_utf8(buf);
			MutexLock lock(p_pipe_mutex);
			(*r_pipe) += piece;
		}
		const int status = pclose(f);
		if (r_exitcode) {
			*r_exitcode = (status >> 8) & 0xFF;
		}
		return OK;
	}

	ChildPlan plan;
	_prepare_child(p_path, p_arguments, plan);

	pid_t pid = fork();
	ERR_FAIL_COND_V(pid < 0, ERR_CANT_FORK);
	if (pid == 0) {
		_run_child(plan, !p_blocking);
	}

	if (p_blocking) {
		int code = _wait_exit_code(pid);
		if (r_exitcode) {
			*r_exitcode = code;
		}
	} else if (r_child_id) {
		*r_child_id = pid;
	}
	return OK;
}

int (*OS_Unix::kill_func)(pid_t p_pid, int p_signal) = &::kill;

Error OS_Unix::kill(const ProcessID &p_pid) {
	// The number comes from a game script. kill(2) reads 0 as every process
	// of the caller's group, -1 as every process the user may signal and
	// any other negative number as a whole group: SIGKILL there ends far
	// more than a process the game started, the engine itself included. A
	// number past the range of pid_t would wrap into one of those.
	ERR_FAIL_COND_V_MSG(p_pid <= 0 || p_pid > std::numeric_limits<pid_t>::max(), ERR_INVALID_PARAMETER, "Process id " + itos(p_pid) + " names no single process; nothing was killed.");
	if (kill_func((pid_t)p_pid, SIGKILL) != 0) {
		return ERR_INVALID_PARAMETER;
	}
	int status;
	while (waitpid((pid_t)p_pid, &status, 0) < 0 && errno == EINTR) {
	}
	return OK;
}

int OS_Unix::get_process_id() const {
	return getpid();
}

int OS_Unix::get_processor_count() const {
	return sysconf(_SC_NPROCESSORS_CONF);
}

/* Environment, files and input */

bool OS_Unix::has_environment(const String &p_var) const {
	return getenv(p_var.utf8().get_data()) != nullptr;
}

String OS_Unix::get_environment(const String &p_var) const {
	const char *value = getenv(p_var.utf8().get_data());
	return value ? String(value) : String();
}

bool OS_Unix::set_environment(const String &p_var, const String &p_value) const {
	return setenv(p_var.utf8().get_data(), p_value.utf8().get_data(), 1) == 0;
}

Error OS_Unix::set_cwd(const String &p_cwd) {
	return chdir(p_cwd.utf8().get_data()) == 0 ? OK : ERR_CANT_OPEN;
}

String OS_Unix::get_name() const {
	return "Unix";
}

void OS_Unix::alert(const String &p_alert, const String &p_title) {
	fprintf(stderr, "ERROR: %s\n", p_alert.utf8().get_data());
}

String OS_Unix::get_stdin_string(bool p_block) {
	if (!p_block) {
		return String();
	}
	char buff[1024];
	if (!fgets(buff, sizeof(buff), stdin)) {
		return String(); // the end of input
	}
	return String(buff);
}

String OS_Unix::get_locale() const {
	if (!has_environment("LANG")) {
		return "en";
	}
	// Whatever LANG names ("C", "POSIX", empty): the translation server
	// refuses what it does not know and falls back to English.
	String locale = get_environment("LANG");
	int dot = locale.find(".");
	return dot != -1 ? locale.substr(0, dot) : locale;
}

String OS_Unix::get_executable_path() const {
	// Grown until the whole link fits: deep install paths are not cut short.
	String path;
	for (size_t size = 256; size <= 1024 * 1024; size *= 2) {
		Vector<char> buf;
		buf.resize((int)size);
		ssize_t len = readlink("/proc/self/exe", buf.ptrw(), size);
		if (len < 0) {
			break;
		}
		if ((size_t)len < size) {
			path.parse_utf8(buf.ptr(), (int)len);
			break;
		}
	}
	if (path.empty()) {
		WARN_PRINT("Couldn't get executable path from /proc/self/exe, using argv[0]");
		return OS::get_executable_path();
	}
	return path;
}

static String _setting_text(ProjectSettings *p_settings, const char *p_name) {
	Variant v = p_settings->get(p_name);
	return v.get_type() == Variant::NIL ? String() : String(v);
}

String OS_Unix::get_user_data_dir() const {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps) {
		return String();
	}
	String appname = get_safe_dir_name(_setting_text(ps, "application/config/name"));
	if (appname.empty()) {
		return ps->get_resource_path();
	}
	if (bool(ps->get("application/config/use_custom_user_dir"))) {
		String custom_dir = get_safe_dir_name(_setting_text(ps, "application/config/custom_user_dir_name"), true);
		if (custom_dir.empty()) {
			custom_dir = appname;
		}
		return get_data_path().plus_file(custom_dir);
	}
	return get_data_path().plus_file(get_quoven_dir_name()).plus_file("app_userdata").plus_file(appname);
}

/* Dynamic libraries */

Error OS_Unix::open_dynamic_library(const String p_path, void *&p_library_handle, bool p_also_set_library_path) {
	// The path as given when a file is there, else beside the executable,
	// else in the lib folder beside it (opened even when missing, so the
	// loader says why it fails).
	String path = p_path;
	if (FileAccess::exists(path)) {
		if (path.is_rel_path()) {
			path = "./" + path;
		}
	} else {
		const String exe_dir = get_executable_path().get_base_dir();
		path = exe_dir.plus_file(p_path.get_file());
		if (!FileAccess::exists(path)) {
			path = exe_dir.plus_file("../lib").plus_file(p_path.get_file());
		}
	}

	p_library_handle = dlopen(path.utf8().get_data(), RTLD_NOW);
	ERR_FAIL_COND_V(!p_library_handle, ERR_CANT_OPEN);
	return OK;
}

Error OS_Unix::close_dynamic_library(void *p_library_handle) {
	return dlclose(p_library_handle) ? FAILED : OK;
}

Error OS_Unix::get_dynamic_library_symbol_handle(void *p_library_handle, const String p_name, void *&p_symbol_handle, bool p_optional) {
	dlerror(); // clears a pending error
	p_symbol_handle = dlsym(p_library_handle, p_name.utf8().get_data());
	const char *error = dlerror();
	if (error) {
		ERR_FAIL_COND_V(!p_optional, ERR_CANT_RESOLVE);
		return ERR_CANT_RESOLVE;
	}
	return OK;
}

/* Console debugger interrupt */

// Signal context: only lock-free atomic stores.
static void handle_interrupt(int p_signal) {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (debugger) {
		debugger->set_depth(-1);
		debugger->set_lines_left(1);
	}
}

void OS_Unix::initialize_debugging() {
	if (ScriptDebugger::get_singleton()) {
		struct sigaction action;
		memset(&action, 0, sizeof(action));
		sigemptyset(&action.sa_mask);
		action.sa_handler = handle_interrupt;
		sigaction(SIGINT, &action, nullptr);
	}
}
