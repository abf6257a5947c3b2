// The command line of the real executable: the help and version texts, the
// message and exit code of every option whose value is missing or refused,
// and what the reading of the options does with the arguments around them.
// None of these runs get as far as a window.

#include "tests/main/quoven_process.h"

#include <gtest/gtest.h>

#include <sstream>

namespace QV_TEST_UNIT {

namespace {

QuovenRun run_bare(const std::vector<std::string> &p_args) {
	QuovenRunOptions options;
	options.display = false;
	return run_quoven(quoven_bare_exe(), p_args, options);
}

std::vector<std::string> lines_of(const std::string &p_text) {
	std::vector<std::string> lines;
	std::istringstream in(p_text);
	std::string line;
	while (std::getline(in, line)) {
		lines.push_back(line);
	}
	return lines;
}

const std::string not_found_tail = "\". Is the .pck file missing?\nIf you've renamed the executable, the associated .pck file should also be renamed to match the executable's name (without the extension).\n";

} // namespace

TEST(CommandLine, HelpTextAndExitCode) {
	QuovenRun r = run_bare({ "--help", "--audio-driver" });
	EXPECT_EQ(r.exit_code, 255);
	const std::vector<std::string> lines = lines_of(r.out);
	ASSERT_GT(lines.size(), 50u);
	EXPECT_EQ(lines[0], "Quoven Engine v3.2.4.beta1.official - https://quovenengine.org");
	EXPECT_EQ(lines[4], "");
	EXPECT_EQ(lines[5], std::string("Usage: ") + quoven_bare_exe() + " [options] [path to scene or 'project.quoven' file]");

	// Sections in order, each after an empty line.
	const char *const sections[] = { "General options:", "Run options:", "Display options:", "Debug options:", "Standalone tools:" };
	size_t at = 0;
	for (const char *section : sections) {
		while (at < lines.size() && lines[at] != section) {
			at++;
		}
		ASSERT_LT(at, lines.size()) << section;
		EXPECT_EQ(lines[at - 1], "") << section;
	}

	// Every option line starts its description in column 36.
	int option_lines = 0;
	for (const std::string &line : lines) {
		if (line.rfind("  -", 0) != 0) {
			continue;
		}
		option_lines++;
		ASSERT_GT(line.size(), 36u) << line;
		EXPECT_EQ(line[34], ' ') << line;
		EXPECT_NE(line[35], ' ') << line;
	}
	EXPECT_EQ(option_lines, 37);

	const std::string text = r.out;
	EXPECT_NE(text.find("\n  --audio-driver <driver>          Audio driver ('PulseAudio', 'ALSA', 'Dummy').\n"), std::string::npos);
	EXPECT_NE(text.find("\n  --video-driver <driver>          Video driver ('GLES3', 'GLES2').\n"), std::string::npos);
	EXPECT_NE(text.find("\n  --tablet-driver                  Tablet input driver () (Windows only).\n"), std::string::npos);
	// Printed as it stands: a help line is never a format.
	EXPECT_NE(text.find("no spaces (use %20 instead).\n"), std::string::npos);
	EXPECT_EQ(text.find("--skip-breakpoints"), std::string::npos);
	EXPECT_EQ(text.find("--allow_focus_steal_pid"), std::string::npos);
	// Reading stopped at --help: the option after it was not looked at.
	EXPECT_EQ(text.find("Missing audio driver"), std::string::npos);
	EXPECT_TRUE(text.size() > 0 && text.back() == '\n');
}

TEST(CommandLine, ShortHelpFormsAreTheSame) {
	const QuovenRun long_form = run_bare({ "--help" });
	for (const char *form : { "-h", "/?" }) {
		QuovenRun r = run_bare({ form });
		EXPECT_EQ(r.exit_code, 255) << form;
		EXPECT_EQ(r.out, long_form.out) << form;
	}
}

TEST(CommandLine, TheUsageLineNamesTheProgramAsItWasCalled) {
	std::string exe = quoven_bare_exe();
	QuovenRunOptions options;
	options.display = false;
	options.cwd = exe.substr(0, exe.rfind('/'));
	QuovenRun r = run_quoven("./quoven_x11_bare", { "-h" }, options);
	EXPECT_EQ(r.exit_code, 255);
	EXPECT_NE(r.out.find("\nUsage: ./quoven_x11_bare [options]"), std::string::npos) << r.out;
}

TEST(CommandLine, MissingValuesEndSetUp) {
	struct Case {
		const char *option;
		const char *message;
	};
	const Case cases[] = {
		{ "--audio-driver", "Missing audio driver argument, aborting.\n" },
		{ "--video-driver", "Missing video driver argument, aborting.\n" },
		{ "--resolution", "Missing resolution argument, aborting.\n" },
		{ "--position", "Missing position argument, aborting.\n" },
		{ "--tablet-driver", "Missing tablet driver argument, aborting.\n" },
		{ "-l", "Missing language argument, aborting.\n" },
		{ "--language", "Missing language argument, aborting.\n" },
		{ "--remote-fs", "Missing remote filesystem address, aborting.\n" },
		{ "--remote-fs-password", "Missing remote filesystem password, aborting.\n" },
		{ "--render-thread", "Missing render thread mode argument, aborting.\n" },
		{ "--path", "Missing relative or absolute path, aborting.\n" },
		{ "-b", "Missing list of breakpoints, aborting.\n" },
		{ "--breakpoints", "Missing list of breakpoints, aborting.\n" },
		{ "--frame-delay", "Missing frame delay argument, aborting.\n" },
		{ "--time-scale", "Missing time scale argument, aborting.\n" },
		{ "--main-pack", "Missing path to main pack file, aborting.\n" },
		{ "--remote-debug", "Missing remote debug host address, aborting.\n" },
		{ "--allow_focus_steal_pid", "Missing editor PID argument, aborting.\n" },
		{ "--fixed-fps", "Missing fixed-fps argument, aborting.\n" },
	};
	for (const Case &c : cases) {
		QuovenRun r = run_bare({ "--verbose", c.option });
		EXPECT_EQ(r.exit_code, 255) << c.option;
		EXPECT_EQ(r.out, c.message) << c.option;
	}
}

TEST(CommandLine, RefusedValuesEndSetUp) {
	struct Case {
		std::vector<std::string> args;
		const char *message;
	};
	const Case cases[] = {
		{ { "--resolution", "800" }, "Invalid resolution '800', it should be e.g. '1280x720'.\n" },
		{ { "--resolution", "0x600" }, "Invalid resolution '0x600', width and height must be above 0.\n" },
		{ { "--resolution", "800x-1" }, "Invalid resolution '800x-1', width and height must be above 0.\n" },
		{ { "--position", "80" }, "Invalid position '80', it should be e.g. '80,128'.\n" },
		{ { "--audio-driver", "Beep" }, "Unknown audio driver 'Beep', aborting.\nValid options are 'PulseAudio', 'ALSA' and 'Dummy'.\n" },
		{ { "--video-driver", "gles3" }, "Unknown video driver 'gles3', aborting.\nValid options are 'GLES3' and 'GLES2'.\n" },
		{ { "--tablet-driver", "wintab" }, "Unknown tablet driver 'wintab', aborting.\n" },
		{ { "--remote-debug", "localhost" }, "Invalid debug host address, it should be of the form <host/IP>:<port>.\n" },
		// A "%" in a refused value is printed as it is.
		{ { "--resolution", "100%d" }, "Invalid resolution '100%d', it should be e.g. '1280x720'.\n" },
		// Options after the first failing one are not read.
		{ { "--position", "1", "--fixed-fps" }, "Invalid position '1', it should be e.g. '80,128'.\n" },
	};
	for (const Case &c : cases) {
		QuovenRun r = run_bare(c.args);
		EXPECT_EQ(r.exit_code, 255) << c.args[0] << " " << c.args[1];
		EXPECT_EQ(r.out, c.message) << c.args[0] << " " << c.args[1];
	}
}

TEST(CommandLine, AcceptedValuesReachTheProjectSearch) {
	// Every option here is accepted, so set-up goes on to look for the
	// project, which an empty folder does not hold.
	// Under the test run's own temporary folder: a stray project file in
	// /tmp (or above it) would be found by the upward search.
	const char *tmp = getenv("TMPDIR");
	std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv_cl_XXXXXX";
	ASSERT_TRUE(mkdtemp(&templ[0]));
	const std::string dir = templ;
	QuovenRunOptions options;
	options.display = false;
	options.cwd = dir;
	QuovenRun r = run_quoven(quoven_bare_exe(),
			{ "--audio-driver", "Dummy", "--video-driver", "GLES2", "--render-thread", "sideways", "--resolution", "640x480", "--position", "-10,20",
					"-f", "-m", "-w", "-t", "--low-dpi", "--profiling", "-l", "fr", "-u", "-q", "-b", "a.qv:3,b.qv:4", "--frame-delay", "-5",
					"--time-scale", "2", "--allow_focus_steal_pid", "42", "--disable-render-loop", "--fixed-fps", "0", "--print-fps",
					"--disable-crash-handler", "--skip-breakpoints", "--enable-vsync-via-compositor", "--disable-vsync-via-compositor", "--quiet" },
			options);
	EXPECT_EQ(r.exit_code, 255);
	// The project path the search started from: the working folder.
	const std::string message = "Error: Couldn't load project data at path \"." + not_found_tail;
	EXPECT_EQ(r.out.substr(0, message.size()), message);
	rmdir(dir.c_str());
}

TEST(CommandLine, PathTakesTheNextArgumentWhateverItIs) {
	// "--quit" is the directory; it does not exist, so it is searched as the project path.
	QuovenRun r = run_bare({ "--path", "--quit" });
	EXPECT_EQ(r.exit_code, 255);
	const std::string message = "Error: Couldn't load project data at path \"--quit" + not_found_tail;
	// Printed, then shown as an alert, which prints the same text without a dialog program.
	EXPECT_EQ(r.out, message + message + "\n");
}

} // namespace QV_TEST_UNIT
