// The POSIX OS layer against the real system: programs run from an
// argument vector (hostile arguments stay data), output and exit codes,
// sessions, environment, locale, time zones, the user data folder, the
// executable's path at any length, dynamic libraries (the executable's
// folder before the working directory), the interrupt, and a closed
// standard input.

#include "core/base/mutex.h"
#include "core/config/translation_server.h"
#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/object/script_language.h"
#include "drivers/unix/os_unix.h"
#include "tests/support/rooted_settings.h"
#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_os.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

OS *os() {
	return OS::get_singleton();
}

List<String> args_of(std::initializer_list<std::string> p_args) {
	List<String> list;
	for (const std::string &a : p_args) {
		String s;
		s.parse_utf8(a.c_str());
		list.push_back(s);
	}
	return list;
}

std::string self_exe() {
	char buf[4096];
	ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	return n > 0 ? std::string(buf, n) : std::string();
}

} // namespace

TEST(OSUnixExecute, OutputAndExitCode) {
	String out;
	int code = -1;
	ASSERT_EQ(os()->execute("/bin/sh", args_of({ "-c", "printf 'a\\n'; exit 3" }), true, nullptr, &out, &code), OK);
	EXPECT_EQ(S(out), "a\n");
	EXPECT_EQ(code, 3);

	// A name without a slash is looked for in PATH; the output mutex is taken per piece.
	Mutex *mutex = Mutex::create();
	out = String();
	ASSERT_EQ(os()->execute("echo", args_of({ "hello", "world" }), true, nullptr, &out, &code, false, mutex), OK);
	memdelete(mutex);
	EXPECT_EQ(S(out), "hello world\n");
	EXPECT_EQ(code, 0);

	// Standard error joins the output only when asked.
	for (bool with_err : { false, true }) {
		out = String();
		os()->execute("/bin/sh", args_of({ "-c", "echo out; echo err >&2" }), true, nullptr, &out, nullptr, with_err);
		EXPECT_EQ(S(out), with_err ? "out\nerr\n" : "out\n");
	}

	// Blocking without output: the exit code only.
	ASSERT_EQ(os()->execute("/bin/sh", args_of({ "-c", "exit 7" }), true, nullptr, nullptr, &code), OK);
	EXPECT_EQ(code, 7);
}

TEST(OSUnixExecute, HostileArgumentsArriveAsData) {
	TempDir dir;
	const std::vector<std::string> hostile = {
		"'; rm -rf " + dir.path() + "; echo '",
		"$(touch " + dir.path("pwned") + ")",
		"`touch " + dir.path("pwned") + "`",
		"a b  c",
		"\"quoted\" and 'single'",
		"$HOME * ? [x]",
		"",
		"-n",
		"line\nbreak",
		"caf\xC3\xA9",
	};
	std::string expected;
	List<String> args = args_of({ "-c", "for a; do printf '[%s]' \"$a\"; done", "sh" });
	for (const std::string &h : hostile) {
		String s;
		s.parse_utf8(h.c_str());
		args.push_back(s);
		expected += "[" + h + "]";
	}
	String out;
	ASSERT_EQ(os()->execute("/bin/sh", args, true, nullptr, &out), OK);
	EXPECT_EQ(S(out), expected);

	// /bin/echo prints each argument as given.
	out = String();
	os()->execute("/bin/echo", args_of({ hostile[0], hostile[1] }), true, nullptr, &out);
	EXPECT_EQ(S(out), hostile[0] + " " + hostile[1] + "\n");

	// The same without capturing: the child writes its argument to a file.
	for (const std::string &h : { hostile[0], hostile[1], hostile[4] }) {
		int code = -1;
		ASSERT_EQ(os()->execute("/bin/sh", args_of({ "-c", "printf '%s' \"$1\" > \"$2\"", "sh", h, dir.path("arg.txt") }), true, nullptr, nullptr, &code), OK);
		EXPECT_EQ(code, 0);
		EXPECT_EQ(dir.read("arg.txt"), h);
	}
	EXPECT_FALSE(dir.exists("pwned"));
	EXPECT_TRUE(dir.exists("arg.txt"));
}

TEST(OSUnixExecute, BackgroundChildrenAndMissingPrograms) {
	// The child reports whether it leads a session of its own.
	TempDir dir;
	OS::ProcessID pid = 0;
	ASSERT_EQ(os()->execute("/bin/sh", args_of({ "-c", "read -r pid comm state ppid pgrp sid rest < /proc/self/stat; [ \"$sid\" = \"$$\" ] && echo own > \"$1\"", "sh", dir.path("session") }), false, &pid), OK);
	ASSERT_GT(pid, 0);
	int status = 0;
	waitpid((pid_t)pid, &status, 0);
	EXPECT_EQ(dir.read("session"), "own\n");

	ASSERT_EQ(os()->execute("/bin/sleep", args_of({ "30" }), false, &pid), OK);
	EXPECT_EQ(os()->kill(pid), OK);
	EXPECT_EQ(os()->kill(pid), ERR_INVALID_PARAMETER); // gone and reaped

	// With output the shell runs it: its own message and its code for a
	// missing program, so a failure does not read as success.
	String out;
	int code = -1;
	EXPECT_EQ(os()->execute("/no/such/program", List<String>(), true, nullptr, &out, &code, true), OK);
	EXPECT_NE(S(out).find("/no/such/program"), std::string::npos) << S(out);
	EXPECT_EQ(S(out).find("**ERROR**"), std::string::npos) << S(out);
	EXPECT_EQ(code, 127);
	// Without output the child ends itself with SIGKILL: status byte 0.
	code = -1;
	EXPECT_EQ(os()->execute("/no/such/program", List<String>(), true, nullptr, nullptr, &code), OK);
	EXPECT_EQ(code, 0);
}

// Without output the program starts the way the shell's own exec would:
// a name without a slash is looked up in PATH only (never the working
// folder), and an executable text without a "#!" line runs through
// /bin/sh. Each program exits 5 when it ran; a child that could not start
// ends itself with SIGKILL, status byte 0.
TEST(OSUnixExecute, ProgramsStartAsTheShellWouldStartThem) {
	TempDir dir;
	mkdir(dir.path("bin").c_str(), 0755);
	mkdir(dir.path("work").c_str(), 0755);
	auto program = [&](const std::string &p_rel, const std::string &p_text) {
		dir.write(p_rel, p_text);
		chmod(dir.path(p_rel).c_str(), 0755);
	};
	program("bin/bare", "[ \"$1\" = arg ] && exit 5\n");
	program("bin/marked", "#!/bin/sh\n[ \"$1\" = arg ] && exit 5\n");
	program("work/here_only", "#!/bin/sh\nexit 5\n");
	ScopedEnv path("PATH", dir.path("bin").c_str());
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	ASSERT_EQ(chdir(dir.path("work").c_str()), 0);
	struct Case {
		std::string program;
		int code;
	} cases[] = {
		{ dir.path("bin/bare"), 5 },
		{ "bare", 5 },
		{ dir.path("bin/marked"), 5 },
		{ "marked", 5 },
		{ "here_only", 0 },
		{ "./here_only", 5 },
	};
	for (const Case &c : cases) {
		int code = -1;
		EXPECT_EQ(os()->execute(String(c.program.c_str()), args_of({ "arg" }), true, nullptr, nullptr, &code), OK);
		EXPECT_EQ(code, c.code) << c.program;
	}
	EXPECT_EQ(chdir(cwd), 0);
}

// The engine ignores the file-size signal for itself; the programs it
// starts get the default back, so one past its limit ends as it would
// started from a shell.
TEST(OSUnixExecute, ChildrenStartWithTheFileSizeSignalAtItsDefault) {
	struct sigaction before;
	ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &before), 0);
	signal(SIGXFSZ, SIG_IGN);
	// Exit 1 when the child's ignored set holds signal 25 (bit 24).
	const char *script = "m=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status); [ $(( 0x$m & 0x1000000 )) -eq 0 ]";
	int code = -1;
	ASSERT_EQ(os()->execute("/bin/sh", args_of({ "-c", script }), true, nullptr, nullptr, &code), OK);
	EXPECT_EQ(code, 0);
	sigaction(SIGXFSZ, &before, nullptr);
}

// kill takes a number from a game script. 0 and the negative numbers make
// kill(2) signal a whole group or every process of the user, and a number
// past pid_t's range wraps into them: each is refused before the system
// call. The system call is replaced for the whole test, so no signal can
// leave it whatever the guard does.
TEST(OSUnixKill, OnlyASingleProcessIsEverSignalled) {
	struct Sent {
		pid_t pid;
		int signal;
	};
	static std::vector<Sent> sent;
	struct FakeKill {
		int (*saved)(pid_t, int) = OS_Unix::kill_func;
		FakeKill() {
			OS_Unix::kill_func = [](pid_t p_pid, int p_signal) -> int {
				sent.push_back({ p_pid, p_signal });
				errno = ESRCH;
				return -1;
			};
		}
		~FakeKill() { OS_Unix::kill_func = saved; }
	} fake;
	sent.clear();

	const OS::ProcessID refused[] = { 0, -1, -2, -4242, INT64_MIN, 4294967295LL, 4294967296LL, 2147483648LL };
	for (OS::ProcessID pid : refused) {
		SCOPED_TRACE(pid);
		ErrorCapture errors;
		EXPECT_EQ(os()->kill(pid), ERR_INVALID_PARAMETER);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.errors[0].function, "kill");
		EXPECT_EQ(errors.errors[0].message, "Process id " + std::to_string(pid) + " names no single process; nothing was killed.");
	}
	EXPECT_TRUE(sent.empty());

	// A single process goes to the system call, which here refuses it
	// without a report of the engine's own.
	ErrorCapture errors;
	EXPECT_EQ(os()->kill(2147483647), ERR_INVALID_PARAMETER);
	EXPECT_EQ(errors.count(), 0u);
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].pid, 2147483647);
	EXPECT_EQ(sent[0].signal, SIGKILL);
}

TEST(OSUnix, EnvironmentAndLocale) {
	ScopedEnv unset("QV_TEST_VAR", nullptr);
	EXPECT_FALSE(os()->has_environment("QV_TEST_VAR"));
	EXPECT_EQ(os()->get_environment("QV_TEST_VAR"), String());
	EXPECT_TRUE(os()->set_environment("QV_TEST_VAR", ""));
	EXPECT_TRUE(os()->has_environment("QV_TEST_VAR"));
	EXPECT_TRUE(os()->set_environment("QV_TEST_VAR", "v=1"));
	EXPECT_EQ(S(os()->get_environment("QV_TEST_VAR")), "v=1");
	EXPECT_FALSE(os()->set_environment("", "x"));

	struct Case {
		const char *lang;
		const char *locale;
	};
	// LANG up to its first ".", whatever it names: only an unset LANG is
	// English. A locale the translation server does not know (C, POSIX, the
	// empty one) is its to refuse, with its reports, and English.
	const Case cases[] = { { nullptr, "en" }, { "de_DE.UTF-8", "de_DE" }, { "C", "C" }, { "C.UTF-8", "C" }, { "POSIX", "POSIX" }, { "", "" } };
	for (const Case &c : cases) {
		ScopedEnv lang("LANG", c.lang);
		EXPECT_EQ(S(os()->get_locale()), c.locale);
	}
	{
		ScopedEnv lang("LANG", "C.UTF-8");
		TranslationServer server;
		ErrorCapture capture;
		server.set_locale(os()->get_locale());
		EXPECT_EQ(capture.last(), "Unsupported locale 'C', falling back to 'en'.");
		EXPECT_EQ(S(server.get_locale()), "en");
	}
	EXPECT_GE(os()->get_processor_count(), 1);
	EXPECT_EQ(os()->get_process_id(), getpid());
}

TEST(OSUnix, TimeZonesAndClocks) {
	struct Case {
		const char *tz;
		int bias;
		const char *name;
	};
	// POSIX TZ strings count west as positive: "QVT-05:30" is 5h30 east of UTC.
	const Case cases[] = {
		{ "QVT-05:30", 330, "QVT" },
		{ "QVT+05:30", -330, "QVT" },
		{ "PST+08", -480, "PST" },
		{ "UTC0", 0, "UTC" },
	};
	for (const Case &c : cases) {
		ScopedEnv tz("TZ", c.tz);
		tzset();
		OS::TimeZoneInfo info = os()->get_time_zone_info();
		EXPECT_EQ(info.bias, c.bias) << c.tz;
		EXPECT_EQ(S(info.name), c.name);
	}
	tzset();

	OS::Date date = os()->get_date(true);
	EXPECT_GE(date.year, 2024);
	EXPECT_GE(date.month, 1);
	EXPECT_LE(date.month, 12);
	uint64_t secs = os()->get_system_time_secs();
	EXPECT_LE(secs * 1000, os()->get_system_time_msecs());
	EXPECT_GE(os()->get_unix_time() + 1, secs);
	uint64_t t0 = os()->get_ticks_usec();
	EXPECT_GE(os()->get_ticks_usec(), t0);
}

TEST(OSUnix, UserDataDirFromTheProjectSettings) {
	TempDir dir;
	ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
	struct Case {
		const char *name;
		bool custom;
		const char *custom_name;
		std::string dir;
	};
	const Case cases[] = {
		{ "My Game", false, "", dir.path("quoven/app_userdata/My Game") },
		{ "My Game", true, "", dir.path("My Game") },
		{ "My Game", true, "studio/game:2", dir.path("studio/game-2") },
		{ "a/b", false, "", dir.path("quoven/app_userdata/a-b") },
		{ "", false, "", "/res/root" },
	};
	for (const Case &c : cases) {
		RootedSettings settings("/res/root");
		settings.set("application/config/name", c.name);
		settings.set("application/config/use_custom_user_dir", c.custom);
		settings.set("application/config/custom_user_dir_name", c.custom_name);
		EXPECT_EQ(S(os()->get_user_data_dir()), c.dir) << c.name << " " << c.custom_name;
	}
}

TEST(OSUnixChild, DISABLED_PrintExecutablePath) {
	// Run by ExecutablePathOfAnyLength in a copy of this program.
	printf("EXE[%s]\n", os()->get_executable_path().utf8().get_data());
}

TEST(OSUnix, ExecutablePathOfAnyLength) {
	const std::string exe = self_exe();
	EXPECT_EQ(S(os()->get_executable_path()), exe);

	// A copy of this program far below its folder: a link target over 600 bytes.
	TempDir dir(exe.substr(0, exe.rfind('/')));
	std::string rel;
	for (int i = 0; i < 6; i++) {
		rel += (i ? "/" : "") + std::string(100, 'a' + i);
		dir.mkdir(rel);
	}
	const std::string copy = dir.path(rel + "/copy_of_tests");
	if (link(exe.c_str(), copy.c_str()) != 0) {
		DirAccessRef da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
		ASSERT_EQ(da->copy(String(exe.c_str()), String(copy.c_str()), 0755), OK);
	}
	ASSERT_GT(copy.size(), 600u);

	String out;
	int code = -1;
	ASSERT_EQ(os()->execute(String(copy.c_str()), args_of({ "--gtest_also_run_disabled_tests", "--gtest_filter=OSUnixChild.DISABLED_PrintExecutablePath" }), true, nullptr, &out, &code), OK);
	EXPECT_EQ(code, 0);
	EXPECT_NE(S(out).find("EXE[" + copy + "]"), std::string::npos) << S(out);
}

TEST(OSUnix, DynamicLibrariesFromTheGivenPathFirst) {
	void *lib = nullptr;
	ASSERT_EQ(os()->open_dynamic_library("/lib/x86_64-linux-gnu/libm.so.6", lib), OK);
	void *sym = nullptr;
	EXPECT_EQ(os()->get_dynamic_library_symbol_handle(lib, "cos", sym), OK);
	EXPECT_NE(sym, nullptr);
	{
		ErrorCapture capture;
		EXPECT_EQ(os()->get_dynamic_library_symbol_handle(lib, "no_such_symbol", sym, true), ERR_CANT_RESOLVE);
		EXPECT_EQ(capture.count(), 0u);
		EXPECT_EQ(os()->get_dynamic_library_symbol_handle(lib, "no_such_symbol", sym), ERR_CANT_RESOLVE);
		EXPECT_EQ(capture.last(), "Condition \"!p_optional\" is true. Returned: ERR_CANT_RESOLVE");
	}
	EXPECT_EQ(os()->close_dynamic_library(lib), OK);

	// The same name beside the executable and in the working directory.
	const std::string exe_dir = self_exe().substr(0, self_exe().rfind('/'));
	const std::string name = "libqv_dl_test_" + std::to_string(getpid()) + ".so";
	TempDir cwd_dir;
	DirAccessRef da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	ASSERT_EQ(da->copy("/lib/x86_64-linux-gnu/libm.so.6", String((exe_dir + "/" + name).c_str())), OK);
	ASSERT_EQ(da->copy("/lib/x86_64-linux-gnu/libm.so.6", String(cwd_dir.path(name).c_str())), OK);

	char saved_cwd[4096];
	ASSERT_TRUE(getcwd(saved_cwd, sizeof(saved_cwd)));
	ASSERT_EQ(chdir(cwd_dir.path().c_str()), 0);
	std::vector<std::string> loaded;
	for (int round = 0; round < 2; round++) {
		void *handle = nullptr;
		Error err = os()->open_dynamic_library(String(name.c_str()), handle);
		struct link_map *map = nullptr;
		if (err == OK && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0) {
			loaded.push_back(map->l_name);
		}
		if (handle) {
			os()->close_dynamic_library(handle);
		}
		unlink(cwd_dir.path(name).c_str()); // then only the executable's folder has it
	}
	EXPECT_EQ(chdir(saved_cwd), 0);
	unlink((exe_dir + "/" + name).c_str());
	ASSERT_EQ(loaded.size(), 2u);
	EXPECT_EQ(loaded[0], "./" + name);
	EXPECT_EQ(loaded[1], exe_dir + "/" + name);

	// The failed condition alone.
	ErrorCapture capture;
	EXPECT_EQ(os()->open_dynamic_library("libqv_missing_library.so", lib), ERR_CANT_OPEN);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Condition \"!p_library_handle\" is true. Returned: ERR_CANT_OPEN");
	EXPECT_EQ(capture.errors.back().function, "open_dynamic_library");
	EXPECT_EQ(capture.errors.back().message, "");
}

namespace {
class InterruptDebugger : public ScriptDebugger {
public:
	void debug(ScriptLanguage *, bool, bool) override {}
	void send_message(const String &, const Array &) override {}
	void send_error(const String &, const String &, int, const String &, const String &, ErrorHandlerType, const Vector<ScriptLanguage::StackInfo> &) override {}
	bool is_profiling() const override { return false; }
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float, float, float, float) override {}
};
} // namespace

TEST(OSUnix, InterruptStopsTheDebuggerInsteadOfTheProcess) {
	{
		InterruptDebugger debugger;
		debugger.set_lines_left(-1);
		debugger.set_depth(5);
		os()->initialize_debugging();
		raise(SIGINT);
		EXPECT_EQ(debugger.get_lines_left(), 1);
		EXPECT_EQ(debugger.get_depth(), -1);
	}
	raise(SIGINT); // no debugger any more: nothing happens
	signal(SIGINT, SIG_DFL);
}

TEST(OSUnix, ClosedStandardInputEndsDialogs) {
	int status = run_in_child([]() {
		int null_fd = open("/dev/null", O_RDONLY);
		dup2(null_fd, STDIN_FILENO);
		_print_line_enabled = false;
		int code = 0;
		if (os()->get_stdin_string(true) != String()) {
			code |= 1;
		}
		Vector<String> buttons;
		buttons.push_back("OK");
		if (os()->dialog_show("T", "D", buttons, nullptr, "") != ERR_UNAVAILABLE) {
			code |= 2;
		}
		return code;
	});
	EXPECT_TRUE(exited_cleanly(status)) << status;
}

} // namespace QV_TEST_UNIT
