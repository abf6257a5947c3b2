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
	ConsoleGame game({ "-b", "res://stepping.qv:22", "--script", "stepping.qv" });
	game.send("bt\nlv\nmv\nfr 5\nfr 0\nset\nset variable_prefix=>>\nmv\nset nope=1\nset bad\np\n"
			  "br\nbr res://stepping.qv:14\nbr nocolon\ndelete res://stepping.qv:14\nbacktrace\n\n"
			  "s\nbt\nfin\n");
	EXPECT_EQ(game.finish(), 0);
	// The interpreter keeps no call levels: the banner shows what the
	// language answers for level 0 (each query refused as out of range, on
	// standard error, which is not buffered), the back-trace is empty and
	// every frame is invalid; "fin" finds no caller and stays.
	const char *const expected =
			"start\n"
			"\nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - :-1 in function ''\n"
			"Enter \"help\" for assistance.\n"
			// "bt"
			"debug> "
			"debug> ERROR: debug_get_stack_level_locals: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:77.\n"
			"debug> ERROR: debug_get_stack_level_members: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:94.\n"
			"debug> Error: Invalid frame.\n"
			"debug> Error: Invalid frame.\n"
			"debug> \tvariable_prefix=\n"
			"debug> "
			"debug> ERROR: debug_get_stack_level_members: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:94.\n"
			"debug> Error: Unknown option nope\n"
			"debug> Error: Invalid set format. Use: set key=value\n"
			"debug> Usage: print <expre>\n"
			"debug> Breakpoint(s): 1\n\tres://stepping.qv:22\n"
			"debug> Added breakpoint at res://stepping.qv:14\n"
			"debug> Error: Invalid breakpoint format. Expected [source:line]\n"
			"debug> Removed breakpoint at res://stepping.qv:14\n"
			"debug> Error: Invalid command, enter \"help\" for assistance.\n"
			// The empty line: the banner again.
			"debug> "
			"ERROR: debug_get_stack_level_function: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:59.\n"
			"ERROR: debug_get_stack_level_line: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:50.\n"
			"ERROR: debug_get_stack_level_source: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:68.\n"
			"\nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - :-1 in function ''\n"
			"Enter \"help\" for assistance.\n"
			// "s": the next else line, in the called function.
			"debug> "
			"ERROR: debug_get_stack_level_function: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:59.\n"
			"ERROR: debug_get_stack_level_line: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:50.\n"
			"ERROR: debug_get_stack_level_source: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:68.\n"
			"\nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - :-1 in function ''\n"
			"Enter \"help\" for assistance.\n"
			// "bt", then "fin".
			"debug> debug> ERROR: debug_get_stack_level_function: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:59.\n"
			"Error: Reached last frame.\n"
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
			"*Frame 0 - :-1 in function ''\n"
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
// stepped through its start. Its scripts stop only where an else block
// starts: the settings' autoload reads the command line in a loop whose
// elif is such a block, passed once per argument ("--seed=none" is no number,
// so it is passed over like "--print-events"), and the splash screen's
// frame has an elif too. "s" steps from the first pass to the second, "c"
// goes on to the splash screen's first frame; "-q" ends the game after it.
TEST(ConsoleDebugger, SteppingTheShippedGame) {
	TempDir cwd;
	ConsoleGame game({ "-q", "--print-events", "--seed=none", "-b", "res://scripts/settings.qv:29,res://scripts/splash.qv:36" }, quoven_exe(), cwd.path());
	game.send("bt\ns\nbt\nc\nmv\nc\n");
	EXPECT_EQ(game.finish(), 0);
	// No call levels: each stop's banner and "bt" show no place (see
	// CommandsAtABreakpoint).
	const char *const expected =
			"\nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - :-1 in function ''\n"
			"Enter \"help\" for assistance.\n"
			// "bt", then "s": the same line, for the next argument.
			"debug> debug> "
			"ERROR: debug_get_stack_level_function: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:59.\n"
			"ERROR: debug_get_stack_level_line: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:50.\n"
			"ERROR: debug_get_stack_level_source: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:68.\n"
			"\nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - :-1 in function ''\n"
			"Enter \"help\" for assistance.\n"
			// "bt", then "c": on to the splash screen's first frame.
			"debug> debug> "
			"ERROR: debug_get_stack_level_function: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:59.\n"
			"ERROR: debug_get_stack_level_line: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:50.\n"
			"ERROR: debug_get_stack_level_source: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:68.\n"
			"Language: en\n"
			"\nDebugger Break, Reason: 'Breakpoint'\n"
			"*Frame 0 - :-1 in function ''\n"
			"Enter \"help\" for assistance.\n"
			// "mv": no level to read members from.
			"debug> ERROR: debug_get_stack_level_members: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).\n"
			"   At: modules/qvscript/qvscript_debugger.cpp:94.\n"
			// "c": the frame ends, and with it the run.
			"debug> ";
	const size_t first_break = game.seen.find("\nDebugger Break");
	const std::string seen = first_break == std::string::npos ? game.seen : game.seen.substr(first_break);
	EXPECT_EQ(seen, expected);
}

// An interrupt stops an endless script at its next stop (the else block
// in its loop); the tool's commands then run as at any break.
TEST(ConsoleDebugger, InterruptStopsAnEndlessScript) {
	ConsoleGame game({ "--script", "endless.qv" });
	ASSERT_TRUE(game.read_until("looping\n"));
	kill(game.pid, SIGINT);
	ASSERT_TRUE(game.read_until("debug> "));
	EXPECT_NE(game.seen.find("\nDebugger Break, Reason: 'Breakpoint'\n*Frame 0 - :-1 in function ''\n"), std::string::npos) << game.seen;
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
