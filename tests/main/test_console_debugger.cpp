// The console debugger ("-d") through the real executable: commands piped
// on standard input at a breakpoint, the end of input, and an interrupt
// that stops a script that never returns to the frame loop.

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>

namespace QV_TEST_UNIT {

namespace {

const std::string console_dir = std::string(QV_MAIN_TEST_DIR) + "/debug_programs";

// The game under "-d" with its standard input and output on pipes.
struct ConsoleGame {
	pid_t pid = -1;
	int in = -1; // the game's standard input
	int out = -1; // its standard output and error
	std::string seen; // what was read of it so far
	TempDir home;

	explicit ConsoleGame(const std::vector<std::string> &p_args, const char *p_exe = quoven_bare_exe(), const std::string &p_cwd = console_dir) {
		int in_pipe[2], out_pipe[2];
		if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
			return;
		}
		QuovenRunOptions options;
		options.home = home.path();
		std::vector<std::string> env = _quoven_env(options);
		std::vector<std::string> args = { p_exe, "--audio-driver", "Dummy", "-d" };
		args.insert(args.end(), p_args.begin(), p_args.end());
		std::vector<char *> argv, envp;
		for (std::string &a : args) {
			argv.push_back((char *)a.c_str());
		}
		argv.push_back(nullptr);
		for (std::string &e : env) {
			envp.push_back((char *)e.c_str());
		}
		envp.push_back(nullptr);
		fflush(stdout);
		pid = fork();
		if (pid == 0) {
			dup2(in_pipe[0], 0);
			dup2(out_pipe[1], 1);
			// Errors too: standard error is not buffered, so what the script
			// reports there shows at once.
			dup2(out_pipe[1], 2);
			if (chdir(p_cwd.c_str()) != 0) {
				_exit(127);
			}
			execve(argv[0], argv.data(), envp.data());
			_exit(127);
		}
		close(in_pipe[0]);
		close(out_pipe[1]);
		in = in_pipe[1];
		out = out_pipe[0];
	}

	void send(const std::string &p_text) {
		EXPECT_EQ(write(in, p_text.data(), p_text.size()), (ssize_t)p_text.size());
	}
	void close_input() {
		close(in);
		in = -1;
	}
	// Reads until p_text has appeared (or the output ends).
	bool read_until(const std::string &p_text) {
		char buf[4096];
		while (seen.find(p_text) == std::string::npos) {
			const ssize_t n = read(out, buf, sizeof(buf));
			if (n <= 0) {
				return false;
			}
			seen.append(buf, n);
		}
		return true;
	}
	// Reads to the end and waits: the exit code, -1 when it did not exit.
	int finish() {
		if (in >= 0) {
			close_input();
		}
		read_until(std::string(1, '\0'));
		close(out);
		int status = 0;
		waitpid(pid, &status, 0);
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}
};

// What came after the banner lines of the engine.
std::string after_start(const std::string &p_out) {
	const size_t at = p_out.find("start\n");
	return at == std::string::npos ? p_out : p_out.substr(at);
}

} // namespace

// Each command's answer at a breakpoint; the end of input lets the game go on.
TEST(ConsoleDebugger, CommandsAtABreakpoint) {
	ConsoleGame game({ "-b", "res://stepping.qv:11", "--script", "stepping.qv" });
	game.send("bt\nlv\nmv\nfr 5\nfr 0\nset\nset variable_prefix=>>\nmv\nset nope=1\nset bad\np\n"
			  "br\nbr res://stepping.qv:7\nbr nocolon\ndelete res://stepping.qv:7\nbacktrace\n\n"
			  "s\nbt\nfin\n");
	EXPECT_EQ(game.finish(), 0);
	const char *const expected =
			"start\n"
			"\nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - res://stepping.qv:11 in function '_init'\n"
			"Enter \"help\" for assistance.\n"
			"debug> *Frame 0 - res://stepping.qv:11 in function '_init'\n"
			"debug> total: Null\n"
			"debug> counter: 7\n"
			"debug> Error: Invalid frame.\n"
			"debug> *Frame 0 - res://stepping.qv:11 in function '_init'\n"
			"debug> \tvariable_prefix=\n"
			"debug> debug> counter:\n>>7\n"
			"debug> Error: Unknown option nope\n"
			"debug> Error: Invalid set format. Use: set key=value\n"
			"debug> Usage: print <expre>\n"
			"debug> Breakpoint(s): 1\n\tres://stepping.qv:11\n"
			"debug> Added breakpoint at res://stepping.qv:7\n"
			"debug> Error: Invalid breakpoint format. Expected [source:line]\n"
			"debug> Removed breakpoint at res://stepping.qv:7\n"
			"debug> Error: Invalid command, enter \"help\" for assistance.\n"
			"debug> \nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - res://stepping.qv:11 in function '_init'\n"
			"Enter \"help\" for assistance.\n"
			"debug> \nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - res://stepping.qv:6 in function 'add'\n"
			"Enter \"help\" for assistance.\n"
			"debug> *Frame 0 - res://stepping.qv:6 in function 'add'\n"
			" Frame 1 - res://stepping.qv:11 in function '_init'\n"
			"debug> \nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - res://stepping.qv:12 in function '_init'\n"
			"Enter \"help\" for assistance.\n"
			"debug> total 5\n";
	EXPECT_EQ(after_start(game.seen), expected);
}

// A breakpoint on an "else:" line stops once each time that branch runs.
TEST(ConsoleDebugger, AnElseLineStopsOnce) {
	ConsoleGame game({ "-b", "res://branches.qv:6", "--script", "branches.qv" });
	game.send("c\n");
	EXPECT_EQ(game.finish(), 0);
	EXPECT_EQ(after_start(game.seen),
			"start\n"
			"\nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - res://branches.qv:6 in function 'pick'\n"
			"Enter \"help\" for assistance.\n"
			"debug> 2\n");
}

// "--profiling" starts the console profiler before the script runs; its
// languages time nothing, so the totals at the end print nothing.
TEST(ConsoleDebugger, ProfilingStartsWithTheGame) {
	ConsoleGame game({ "--profiling", "--script", "stepping.qv" });
	EXPECT_EQ(game.finish(), 0) << game.seen;
	const size_t begin = game.seen.find("BEGIN PROFILING\n");
	EXPECT_NE(begin, std::string::npos) << game.seen;
	EXPECT_LT(begin, game.seen.find("start\ntotal 5\n")) << game.seen;
}

// The shipped game (its pack inside the executable, its scripts tokenised)
// stepped through its start: the settings' autoload, then the splash
// screen's first frame; "-q" ends it after that frame (and
// "--print-events" has the game print the language it speaks).
TEST(ConsoleDebugger, SteppingTheShippedGame) {
	TempDir cwd;
	ConsoleGame game({ "-q", "--print-events", "-b", "res://scripts/settings.qv:24,res://scripts/splash.qv:25" }, quoven_exe(), cwd.path());
	game.send("bt\ns\nbt\nc\nmv\nn\nbt\nc\n");
	EXPECT_EQ(game.finish(), 0);
	const char *const expected =
			"\nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - res://scripts/settings.qv:24 in function '_enter_tree'\n"
			"Enter \"help\" for assistance.\n"
			"debug> *Frame 0 - res://scripts/settings.qv:24 in function '_enter_tree'\n"
			// "s": into the call that reads the saved language.
			"debug> \nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - res://scripts/settings.qv:71 in function '_saved_language'\n"
			"Enter \"help\" for assistance.\n"
			"debug> *Frame 0 - res://scripts/settings.qv:71 in function '_saved_language'\n"
			" Frame 1 - res://scripts/settings.qv:24 in function '_enter_tree'\n"
			"debug> Language: en\n"
			"\nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - res://scripts/splash.qv:25 in function '_process'\n"
			"Enter \"help\" for assistance.\n"
			// "mv": the splash's members before its first step (in the
			// member map's key order, the order of the names' entries in
			// memory, which differs from build to build: compared sorted).
			"debug> _shown: False\n"
			"_time: 0\n"
			"debug> \nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - res://scripts/splash.qv:26 in function '_process'\n"
			"Enter \"help\" for assistance.\n"
			"debug> *Frame 0 - res://scripts/splash.qv:26 in function '_process'\n"
			// "c": the frame ends, and with it the run.
			"debug> ";
	const size_t first_break = game.seen.find("\nDebugger Break");
	std::string seen = first_break == std::string::npos ? game.seen : game.seen.substr(first_break);
	const std::string other_order = "debug> _time: 0\n_shown: False\n";
	const size_t members = seen.find(other_order);
	if (members != std::string::npos) {
		seen.replace(members, other_order.size(), "debug> _shown: False\n_time: 0\n");
	}
	EXPECT_EQ(seen, expected);
}

// An interrupt stops an endless script at its next line; the tool's
// commands then run as at any break.
TEST(ConsoleDebugger, InterruptStopsAnEndlessScript) {
	ConsoleGame game({ "--script", "endless.qv" });
	ASSERT_TRUE(game.read_until("looping\n"));
	kill(game.pid, SIGINT);
	ASSERT_TRUE(game.read_until("debug> "));
	EXPECT_NE(game.seen.find("in function '_init'"), std::string::npos) << game.seen;
	// Let the loop end, then go on.
	std::string dir = game.home.path();
	for (const char *part : { "/.local", "/share", "/quoven", "/app_userdata", "/Script programs" }) {
		dir += part;
		mkdir(dir.c_str(), 0700);
	}
	std::ofstream(dir + "/stop").put('\n');
	game.send("c\n");
	EXPECT_EQ(game.finish(), 0);
	EXPECT_NE(game.seen.find("stopped\n"), std::string::npos) << game.seen;
}

} // namespace QV_TEST_UNIT
