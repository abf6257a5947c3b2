// The real executable from start to exit with projects of the test's own
// (in folders, by --path or by naming the settings file) and with the
// embedded demo: exit codes, what start-up prints, the main loop choice,
// the working directory at exit, the log file, the leak reports of a
// verbose run, and the remote debugger and remote file system against
// small servers on 127.0.0.1. The runs that open a window use the test
// command's display.

#include "tests/main/quoven_process.h"
#include "tests/support/refusing_port.h"
#include "tests/support/remote_fs_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sstream>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

namespace QV_TEST_UNIT {

namespace {

const char *const project_header = "config_version=4\n\n";

// A project that runs the frame loop without a scene tree.
std::string main_loop_project(const std::string &p_name = "Startup Test") {
	return std::string(project_header) + "[application]\n\nconfig/name=\"" + p_name + "\"\nrun/main_scene=\"res://none.tscn\"\nrun/main_loop_type=\"MainLoop\"\n";
}

// What set-up prints before a game runs: the version banner, the GL
// driver's renderer and the batcher (on by default), then one blank.
const std::string banner = "Quoven Engine v3.2.4.beta1.official - https://quovenengine.org\nOpenGL ES 3.0 Renderer: <renderer>\nOpenGL ES Batching: ON\n \n";

// The leak and clean-up reports the core prints at exit.
const char *const exit_reports[] = { "leaked at exit", "Leaked instance", "Orphan StringName", "unclaimed string names", "still in use at exit", "ERROR" };

class Startup : public testing::Test {
protected:
	TempDir home; // HOME of every run
	TempDir dir; // the project, or the working folder

	QuovenRunOptions options(const std::string &p_cwd = "") const {
		QuovenRunOptions o;
		o.home = home.path();
		o.cwd = p_cwd.empty() ? dir.path() : p_cwd;
		return o;
	}
	QuovenRun run(const std::vector<std::string> &p_args, const std::string &p_cwd = "") const {
		return run_quoven(quoven_bare_exe(), p_args, options(p_cwd));
	}
};

// A listening TCP socket on 127.0.0.1, on a free port.
struct Listener {
	int fd = -1;
	int port = 0;

	Listener() {
		fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(fd, (sockaddr *)&addr, sizeof(addr));
		listen(fd, 4);
		socklen_t len = sizeof(addr);
		getsockname(fd, (sockaddr *)&addr, &len);
		port = ntohs(addr.sin_port);
	}
	~Listener() { close(fd); }
};

} // namespace

// The message names the project path the search started from ("." unless
// "--path" named a folder that cannot be entered), on the standard output,
// then once more as the alert (printed here: no dialog program).
TEST_F(Startup, NoProjectEndsWithTheMessageAndAnAlert) {
	QuovenRun r = run({ "--audio-driver", "Dummy" });
	EXPECT_EQ(r.exit_code, 255);
	const std::string message = "Error: Couldn't load project data at path \".\". Is the .pck file missing?\nIf you've renamed the executable, the associated .pck file should also be renamed to match the executable's name (without the extension).\n";
	EXPECT_EQ(r.out, message + message + "\n");
	EXPECT_EQ(r.err, "");
}

// The dialog waits for the player; a game ended while it waits has still
// printed the message in full (here the dialog program ends the game).
TEST_F(Startup, TheMessageIsOutBeforeTheAlertWaits) {
	TempDir bin;
	bin.write("xmessage", "#!/bin/sh\nkill -9 $PPID\n");
	ASSERT_EQ(chmod((bin.path() + "/xmessage").c_str(), 0755), 0);
	QuovenRunOptions o = options();
	o.path = bin.path();
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy" }, o);
	EXPECT_EQ(r.signal, SIGKILL);
	EXPECT_EQ(r.out, "Error: Couldn't load project data at path \".\". Is the .pck file missing?\nIf you've renamed the executable, the associated .pck file should also be renamed to match the executable's name (without the extension).\n");
}

// Whatever kept the project from loading (a missing or foreign pack, a
// damaged settings file, a folder that cannot be entered), the message is
// the same one about the project path.
TEST_F(Startup, AProjectThatDoesNotLoadNamesTheProjectPath) {
	dir.mkdir("game");
	dir.write("game/project.quoven", main_loop_project());
	dir.write("not_a_pack.pck", "plain text");
	// A pack of a newer format: the header's format version is 2.
	std::string newer = "QVPC";
	newer += std::string("\x02\0\0\0\x03\0\0\0\x02\0\0\0\x04\0\0\0", 16) + std::string(64, '\0') + std::string(4, '\0');
	dir.write("newer.pck", newer);
	dir.mkdir("garbage");
	dir.write("garbage/project.quoven", "config_version=4\n\n[application]\nconfig/name=\"x\n");
	dir.mkdir("damaged");
	dir.write("damaged/project.binary", "ECFG\x01\0\0\0\xff\xff\0\0");

	const struct {
		std::vector<std::string> args;
		std::string project_path;
	} cases[] = {
		{ { "--main-pack", dir.path("missing.pck") }, "." },
		{ { "--main-pack", dir.path("not_a_pack.pck") }, "." },
		{ { "--main-pack", dir.path("newer.pck") }, "." },
		{ { "--path", dir.path("garbage") }, "." },
		{ { "--path", dir.path("damaged") }, "." },
		{ { "--path", dir.path("game/project.quoven") + "/x" }, dir.path("game/project.quoven") + "/x" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.args[1]);
		std::vector<std::string> args = c.args;
		args.insert(args.end(), { "--audio-driver", "Dummy", "--quit" });
		QuovenRun r = run(args);
		EXPECT_EQ(r.exit_code, 255);
		const std::string message = "Error: Couldn't load project data at path \"" + c.project_path + "\". Is the .pck file missing?\nIf you've renamed the executable, the associated .pck file should also be renamed to match the executable's name (without the extension).\n";
		EXPECT_EQ(r.out, message + message + "\n");
		EXPECT_EQ(r.err.find("Couldn't load project data"), std::string::npos) << r.err;
	}
}

TEST_F(Startup, NoMainSceneEndsSetUpUnlessAMainArgumentIsGiven) {
	dir.write("project.quoven", std::string(project_header) + "[application]\n\nrun/main_loop_type=\"MainLoop\"\n");
	QuovenRun r = run({ "--audio-driver", "Dummy", "--quit" });
	EXPECT_EQ(r.exit_code, 255);
	EXPECT_EQ(r.out, "Error: Can't run project: no main scene defined.\n");

	// Any argument no option claims skips the check.
	r = run({ "--audio-driver", "Dummy", "--quit", "anything" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_renderer_masked(r.out), banner);
}

TEST_F(Startup, AMainLoopProjectRunsAFrameAndQuits) {
	dir.write("project.quoven", main_loop_project());
	TempDir elsewhere;
	QuovenRun r = run({ "--path", dir.path(), "--audio-driver", "Dummy", "--quit" }, elsewhere.path());
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_renderer_masked(r.out), banner);
	EXPECT_EQ(r.err, "");
}

// A fixed frame rate below 1 is none: the clock times the frames and --quit
// ends the game after the first (as a rate, 0 is a frame of infinite length
// and a negative one a frame of negative length).
TEST_F(Startup, AFixedRateBelowOneIsNoneAndTheGameQuits) {
	dir.write("project.quoven", main_loop_project());
	for (const char *rate : { "0", "-2" }) {
		QuovenRun r = run({ "--audio-driver", "Dummy", "--fixed-fps", rate, "--quit" });
		EXPECT_EQ(r.exit_code, 0) << rate << "\n" << r.err;
		EXPECT_EQ(r.err, "") << rate;
	}
}

// Each GL driver names its renderer as it starts, and the batcher says it is
// on (with its options in a verbose run) and nothing when it is off.
TEST_F(Startup, TheGLDriverNamesItsRendererAndTheBatcher) {
	const std::string version = "Quoven Engine v3.2.4.beta1.official - https://quovenengine.org\n";
	const struct {
		std::vector<std::string> args;
		const char *settings; // the [rendering] section
		std::string out;
	} cases[] = {
		{ {}, "", version + "OpenGL ES 3.0 Renderer: <renderer>\nOpenGL ES Batching: ON\n \n" },
		{ { "--video-driver", "GLES2" }, "", version + "OpenGL ES 2.0 Renderer: <renderer>\nOpenGL ES Batching: ON\n \n" },
		{ {}, "batching/options/use_batching=false\n", version + "OpenGL ES 3.0 Renderer: <renderer>\n \n" },
		{ { "--video-driver", "GLES2" }, "batching/options/use_batching=false\n", version + "OpenGL ES 2.0 Renderer: <renderer>\n \n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.out);
		dir.write("project.quoven", main_loop_project() + "\n[rendering]\n\n" + c.settings);
		std::vector<std::string> args = c.args;
		args.insert(args.end(), { "--audio-driver", "Dummy", "--quit" });
		QuovenRun r = run(args);
		EXPECT_EQ(r.exit_code, 0) << r.err;
		EXPECT_EQ(quoven_renderer_masked(r.out), c.out);
		EXPECT_EQ(r.out.find("Renderer: \n"), std::string::npos) << r.out;
	}

	dir.write("project.quoven", main_loop_project());
	QuovenRun r = run({ "--audio-driver", "Dummy", "--verbose", "--quit" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_NE(r.out.find("\nOpenGL ES Batching: ON\n\tOPTIONS\n\tmax_join_item_commands 16\n"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("\n\tdiagnose_frame False\n"), std::string::npos) << r.out;
}

// The project's certificate file is read by start only for a scene tree
// main loop (with or without a scene); another main loop gets none.
TEST_F(Startup, OnlyASceneTreeMainLoopReadsTheProjectCertificates) {
	dir.write("project.quoven", main_loop_project() + "\n[network]\n\nssl/certificates=\"res://missing.crt\"\n");
	dir.write("tree.qv", "extends SceneTree\n");
	dir.write("loop.qv", "extends MainLoop\n");
	const std::string report = "load: Condition \"!f\" is true. Returned: ERR_INVALID_PARAMETER";
	const struct {
		std::vector<std::string> args;
		bool read;
		int code;
	} cases[] = {
		{ { "--quit" }, false, 0 }, // the project's MainLoop
		{ { "--quit", "-s", "res://loop.qv" }, false, 0 },
		{ { "--quit", "-s", "res://tree.qv" }, true, 0 },
		{ { "--quit", "--test", "anything" }, true, 1 }, // the project's main scene, read after them, is missing
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.args.back());
		std::vector<std::string> args = { "--audio-driver", "Dummy" };
		args.insert(args.end(), c.args.begin(), c.args.end());
		QuovenRun r = run(args);
		EXPECT_EQ(r.exit_code, c.code) << r.err;
		EXPECT_EQ(r.err.find(report) != std::string::npos, c.read) << r.err;
	}
}

TEST_F(Startup, AWindowThatCannotOpenEndsSetUpAfterTheBanner) {
	dir.write("project.quoven", main_loop_project());
	QuovenRunOptions o = options();
	o.display = false;
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--quit" }, o);
	EXPECT_EQ(r.exit_code, 255);
	EXPECT_EQ(r.out, "Quoven Engine v3.2.4.beta1.official - https://quovenengine.org\n");
	// Only the report: nothing is freed behind the object tables at exit.
	EXPECT_EQ(r.err, "ERROR: initialize: X11 Display is not available\n   At: platform/x11/os_x11.cpp:59.\n");
}

// The project's window size is read as an integer, as every declared
// setting is; a side below one pixel is fitted by the window, as a size set
// at run time is, with its warning, and the game runs (a 0-pixel window's GL
// context corrupted the driver's heap: the window code holds every size to
// at least 1x1 where the window is made).
TEST_F(Startup, TheWindowSizeIsAnIntegerFittedByTheWindow) {
	const struct {
		const char *display; // the [display] section
		const char *size; // the window's size in the game
		const char *warning; // the size the window's warning names; null: none
	} cases[] = {
		{ "window/size/width=0", "(1, 600)", "0x600" },
		{ "window/size/height=0", "(1024, 1)", "1024x0" },
		{ "window/size/width=-640", "(1, 600)", "-640x600" },
		{ "window/size/width=\"wide\"", "(1, 600)", "0x600" },
		{ "window/size/width=0.5", "(1, 600)", "0x600" },
		{ "window/size/test_width=-1\nwindow/size/height=0", "(1024, 1)", "1024x0" },
		{ "window/size/width=0\nwindow/size/test_width=800", "(800, 600)", nullptr }, // the test size stands for it
		{ "window/size/width=\"800\"", "(800, 600)", nullptr },
		{ "window/size/width=800.9\nwindow/size/height=true", "(800, 1)", nullptr },
	};
	dir.write("size.qv", "extends SceneTree\nfunc _init():\n\tprint(OS.window_size)\n\tquit()\n");
	for (const auto &c : cases) {
		SCOPED_TRACE(c.display);
		dir.write("project.quoven", main_loop_project() + "\n[display]\n\n" + c.display + "\n");
		QuovenRun r = run({ "--audio-driver", "Dummy", "-s", "size.qv" });
		EXPECT_EQ(r.signal, 0);
		EXPECT_EQ(r.exit_code, 0) << r.err;
		EXPECT_EQ(quoven_after_banner(r.out), std::string(c.size) + "\n") << r.err;
		const std::string warning = c.warning ? std::string("Window size ") + c.warning + " is outside" : std::string("Window size");
		EXPECT_EQ(r.err.find(warning) != std::string::npos, c.warning != nullptr) << r.err;
	}
}

// A window past what X and OpenGL allow hung at exit (a side of 65536
// wrapped to 0, no window was made and shutdown waited for the event
// thread) or, within X's limits but past OpenGL's, showed no picture (see
// the next test): it is held to the limits with a warning, and every run
// ends. The hanging case ran
// several times, as it hung only in some runs.
TEST_F(Startup, AWindowPastTheLimitsIsFittedAndTheGameEnds) {
	const struct {
		std::vector<std::string> args;
		std::string display; // the [display] section
		const char *size; // as the warning names it
	} cases[] = {
		{ { "--resolution", "100000x64" }, "", "100000x64" },
		{ {}, "window/size/width=100000\nwindow/size/height=64\n", "100000x64" },
		{ { "--resolution", "65536x600" }, "", "65536x600" },
		{ { "--resolution", "65536x600" }, "", "65536x600" },
		{ { "--resolution", "65536x600" }, "", "65536x600" },
		{ { "--resolution", "20000x64" }, "", "20000x64" }, // X allows it; the GL limits do not
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.size);
		dir.write("project.quoven", main_loop_project() + (c.display.empty() ? "" : "\n[display]\n\n" + c.display));
		std::vector<std::string> args = c.args;
		args.insert(args.end(), { "--audio-driver", "Dummy", "--quit" });
		QuovenRun r = run(args);
		EXPECT_EQ(r.signal, 0);
		EXPECT_EQ(r.exit_code, 0) << r.err;
		EXPECT_NE(r.err.find(std::string("WARNING: _fit_window_size: Window size ") + c.size + " is outside what X and OpenGL allow here (1x1 to "), std::string::npos) << r.err;
	}
}

// A window wider than the GL driver's textures left the game with no
// picture on either driver: the root viewport's render target is made at
// the window's size, its framebuffer could not be complete (reported at
// start) and nothing was drawn, though X made the window. It is fitted to
// what the context can draw, and the picture is there at its far side.
// (The software rasteriser here holds textures to 16384 pixels.)
TEST_F(Startup, AWindowWiderThanTheGLCanDrawIsFittedAndDrawn) {
	dir.write("project.quoven", std::string(project_header) + "[application]\n\nconfig/name=\"Wide\"\n");
	dir.write("wide.qv", "extends SceneTree\n"
						 "func _init():\n"
						 "\tvar band = ColorRect.new()\n"
						 "\tband.color = Color(1, 0, 0)\n"
						 "\tband.rect_size = Vector2(20000, 64)\n"
						 "\troot.add_child(band)\n"
						 "\tyield(RedoruRezize, \"frame_post_draw\")\n"
						 "\tvar image = root.get_texture().get_data()\n"
						 "\tif image == null:\n"
						 "\t\tprint(OS.window_size, \" no picture\")\n"
						 "\telse:\n"
						 "\t\timage.lock()\n"
						 "\t\tprint(OS.window_size.x < 20000, \" \", image.get_size() == OS.window_size, \" \", image.get_pixel(image.get_width() - 1, 32))\n"
						 "\t\timage.unlock()\n"
						 "\tquit()\n");
	for (const char *driver : { "GLES3", "GLES2" }) {
		SCOPED_TRACE(driver);
		QuovenRun r = run({ "--video-driver", driver, "--resolution", "20000x64", "--audio-driver", "Dummy", "-s", "wide.qv" });
		EXPECT_EQ(r.exit_code, 0) << r.err;
		const std::string out = quoven_after_banner(r.out);
		EXPECT_EQ(out, "True True 1,0,0,1\n") << r.out << r.err;
		EXPECT_NE(r.err.find("WARNING: _fit_window_size: Window size 20000x64 is outside what X and OpenGL allow here (1x1 to "), std::string::npos) << r.err;
		EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
		EXPECT_EQ(r.err.find("framebuffer"), std::string::npos) << r.err;
	}
}

// A project setting may hold any object the file describes, as a script
// reads it back.
TEST_F(Startup, AProjectSettingHoldsTheObjectTheFileDescribes) {
	dir.write("project.quoven", main_loop_project() + "\n[custom]\n\nrng=Object(RandomNumberGenerator,\"seed\":5)\nafter=2\n");
	dir.write("read.qv", "extends SceneTree\nfunc _init():\n"
						 "\tvar rng = ProjectSettings.get_setting(\"custom/rng\")\n"
						 "\tprint(rng.get_class(), \" \", rng.seed, \" \", ProjectSettings.get_setting(\"custom/after\"))\n\tquit()\n");
	QuovenRun r = run({ "--audio-driver", "Dummy", "-s", "read.qv" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), "RandomNumberGenerator 5 2\n") << r.err;
	EXPECT_EQ(r.err, "");
}

TEST_F(Startup, QuietRunsPrintNothingButErrors) {
	const std::pair<std::string, std::vector<std::string>> cases[] = {
		{ main_loop_project(), { "--quiet" } },
		{ main_loop_project() + "run/disable_stdout=true\n", {} },
	};
	for (const auto &c : cases) {
		dir.write("project.quoven", c.first + "boot_splash/image=\"res://no_splash.png\"\n");
		std::vector<std::string> args = c.second;
		args.insert(args.end(), { "--audio-driver", "Dummy", "--quit" });
		QuovenRun r = run(args);
		EXPECT_EQ(r.exit_code, 0) << r.err;
		EXPECT_EQ(r.out, "");
		EXPECT_NE(r.err.find("Non-existing or invalid boot splash"), std::string::npos) << r.err;
	}
}

TEST_F(Startup, TheSettingsFileArgumentNamesTheProjectFolder) {
	dir.mkdir("game");
	dir.write("game/project.quoven", main_loop_project());
	// A relative path from the working folder, then the file name alone inside the folder.
	const std::pair<std::string, std::string> cases[] = {
		{ dir.path(), "game/project.quoven" },
		{ dir.path("game"), "project.quoven" },
	};
	for (const auto &c : cases) {
		QuovenRun r = run({ c.second, "--audio-driver", "Dummy", "--quit" }, c.first);
		EXPECT_EQ(r.exit_code, 0) << c.second << ": " << r.out << r.err;
		EXPECT_EQ(quoven_renderer_masked(r.out), banner) << c.second;
	}
}

TEST_F(Startup, TheWorkingDirectoryIsRestoredAtExit) {
	dir.write("project.quoven", main_loop_project());
	TempDir start;
	QuovenRunOptions o = options(start.path());
	o.extra_env.push_back(std::string("LD_PRELOAD=") + QV_CWD_PROBE);
	o.extra_env.push_back("QV_CWD_PROBE=" + home.path("cwd.txt"));
	// The probe is loaded ahead of the sanitizer runtime.
	const char *asan = getenv("ASAN_OPTIONS");
	o.extra_env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--path", dir.path(), "--audio-driver", "Dummy", "--quit" }, o);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	char real_start[4096];
	ASSERT_TRUE(realpath(start.path().c_str(), real_start));
	EXPECT_EQ(home.read("cwd.txt"), real_start);
}

// A start that runs nothing ends with exit code 1 however it failed (a main
// scene that does not load: below); only a passed "--check-only" ends with 0.
TEST_F(Startup, AStartThatRunsNothingFailsTheRun) {
	dir.write("node.qv", "extends Node\nfunc _init():\n\tprint(\"ran\")\n");
	dir.write("good.qv", "extends SceneTree\nfunc _init():\n\tprint(\"ran\")\n\tquit()\n");
	dir.write("bad.qv", "extends SceneTree\nfunc _init(:\n");
	const struct {
		const char *what;
		std::string project;
		std::vector<std::string> args;
		int code;
		const char *out; // after the banner
		const char *err; // a report the run makes; null: none
	} cases[] = {
		{ "a missing script", main_loop_project(), { "-s", "missing.qv" }, 1, "", "ERROR: start: Condition \"script_res.is_null()\" is true. Returned: false" },
		{ "a script of a Node", main_loop_project(), { "-s", "node.qv" }, 1, "", "ERROR: start: Method failed. Returning: false" },
		{ "an unknown main loop type", std::string(project_header) + "[application]\n\nrun/main_scene=\"res://none.tscn\"\nrun/main_loop_type=\"NoSuchLoop\"\n", {}, 1, "Error: MainLoop type doesn't exist: NoSuchLoop\n", nullptr },
		{ "a main loop type that is no main loop", std::string(project_header) + "[application]\n\nrun/main_scene=\"res://none.tscn\"\nrun/main_loop_type=\"Object\"\n", {}, 1, "", "ERROR: start: Method failed. Returning: false" },
		{ "a passed check", main_loop_project(), { "-s", "good.qv", "--check-only" }, 0, "", nullptr },
		{ "a failed check", main_loop_project(), { "-s", "bad.qv", "--check-only" }, 1, "", "Parse Error: Expected an identifier for an argument." },
		{ "a script that runs", main_loop_project(), { "-s", "good.qv" }, 0, "ran\n", nullptr },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		dir.write("project.quoven", c.project);
		std::vector<std::string> args = { "--audio-driver", "Dummy" };
		args.insert(args.end(), c.args.begin(), c.args.end());
		QuovenRun r = run(args);
		EXPECT_EQ(r.exit_code, c.code) << r.err;
		EXPECT_EQ(quoven_after_banner(r.out), c.out) << r.err;
		if (c.err) {
			EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
		}
	}
}

// A start that fails once the window is open (its script is missing) ends
// with that failure's report and nothing after it: the GL driver goes before
// drawing a frame without reports of its own, whichever driver runs, also
// the 2.1 one reached by the fall-back from a refused 3.3 context (Mesa's
// version override refuses it).
TEST_F(Startup, AStartThatFailsAfterTheWindowOpenedReportsOnlyTheFailure) {
	const std::string failure = "ERROR: start: Condition \"script_res.is_null()\" is true. Returned: false";
	const struct {
		const char *what;
		std::vector<std::string> args;
		const char *settings; // the [rendering] section
		std::vector<std::string> env;
		const char *renderer;
	} cases[] = {
		{ "GLES3", {}, "", {}, "OpenGL ES 3.0 Renderer" },
		{ "GLES2", { "--video-driver", "GLES2" }, "", {}, "OpenGL ES 2.0 Renderer" },
		{ "the fall-back", {}, "quality/driver/fallback_to_gles2=true\n", { "MESA_GL_VERSION_OVERRIDE=3.0" }, "OpenGL ES 2.0 Renderer" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		dir.write("project.quoven", main_loop_project() + "\n[rendering]\n\n" + c.settings);
		std::vector<std::string> args = c.args;
		args.insert(args.end(), { "--audio-driver", "Dummy", "-s", "missing.qv" });
		QuovenRunOptions o = options();
		o.extra_env = c.env;
		QuovenRun r = run_quoven(quoven_bare_exe(), args, o);
		EXPECT_EQ(r.exit_code, 1) << r.err;
		EXPECT_NE(r.out.find(c.renderer), std::string::npos) << r.out;
		const size_t at = r.err.find(failure);
		ASSERT_NE(at, std::string::npos) << r.err;
		EXPECT_EQ(r.err.find("ERROR", at + failure.size()), std::string::npos) << r.err;
	}
}

TEST_F(Startup, AScriptThatDoesNotLoadRunsNothing) {
	dir.write("project.quoven", main_loop_project());
	QuovenRun r = run({ "--audio-driver", "Dummy", "-s", "res://missing.qv", "--check-only" });
	EXPECT_EQ(r.exit_code, 1);
	EXPECT_NE(r.err.find("ERROR: start: Condition \"script_res.is_null()\" is true. Returned: false"), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("Can't load script"), std::string::npos) << r.err;
	EXPECT_EQ(quoven_renderer_masked(r.out), banner);

	// "--check-only" without a script changes nothing.
	r = run({ "--audio-driver", "Dummy", "--check-only", "--quit" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_renderer_masked(r.out), banner);
}

// No sound server and no sound device (ALSA's cards named after one no
// machine has): the ALSA driver's guard report says its device did not open,
// then the warning that the game goes on without sound; none of ALSA's own
// trail of the configuration it could not evaluate.
TEST_F(Startup, NoSoundDeviceIsSaidInOneReport) {
	dir.write("project.quoven", main_loop_project());
	QuovenRunOptions o = options();
	o.extra_env.push_back("PULSE_SERVER=unix:" + home.path("no-sound-server"));
	o.extra_env.push_back("ALSA_CARD=NoSuchCard");
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--quit" }, o);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	// The engine's own lines; what libasound prints of its search for the
	// device ("ALSA lib ...") is its own.
	std::string engine;
	std::istringstream lines(r.err);
	for (std::string line; std::getline(lines, line);) {
		if (line.rfind("ALSA lib ", 0) != 0) {
			engine += line + "\n";
		}
	}
	const std::string warning = "WARNING: initialize: All audio drivers failed, falling back to the dummy driver.\n   At: servers/audio_server.cpp:";
	EXPECT_EQ(engine.rfind("ERROR: init_device: Condition \"status < 0\" is true. Returned: ERR_CANT_OPEN\n   At: drivers/alsa/audio_driver_alsa.cpp:", 0), 0u) << r.err;
	EXPECT_NE(engine.find(warning), std::string::npos) << r.err;
	EXPECT_EQ(std::count(engine.begin(), engine.end(), '\n'), 4) << r.err;
}

TEST_F(Startup, AMissingSplashAndAnOddRemapListAreReportedAndTheGameRuns) {
	dir.write("project.quoven", main_loop_project() + "boot_splash/image=\"res://no_splash.png\"\n\n[path_remap]\n\nremapped_paths=PoolStringArray( \"res://a\", \"res://b\", \"res://c\" )\n");
	QuovenRun r = run({ "--audio-driver", "Dummy", "--quit" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_NE(r.err.find("ERROR: setup2: Non-existing or invalid boot splash at 'res://no_splash.png'. Loading default splash."), std::string::npos) << r.err;
	EXPECT_NE(r.err.find("Condition \"rc & 1\" is true."), std::string::npos) << r.err;

	// A path of blanks is no path.
	dir.write("project.quoven", main_loop_project() + "boot_splash/image=\"   \"\n");
	r = run({ "--audio-driver", "Dummy", "--quit" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(r.err, "");
}

TEST_F(Startup, AVerboseRunReportsNoLeaks) {
	dir.write("project.quoven", main_loop_project());
	QuovenRun r = run({ "--audio-driver", "Dummy", "--verbose", "--quit" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	for (const char *report : exit_reports) {
		EXPECT_EQ(r.out.find(report), std::string::npos) << report << " in:\n" << r.out;
		EXPECT_EQ(r.err.find(report), std::string::npos) << report << " in:\n" << r.err;
	}
}

TEST_F(Startup, TheEmbeddedDemoRunsWithNothingBesideIt) {
	// A folder with a project of its own: the pack inside the executable comes first.
	dir.write("project.quoven", std::string(project_header) + "[application]\n\nrun/main_loop_type=\"NoSuchLoop\"\n");
	QuovenRun r = run_quoven(quoven_exe(), { "--audio-driver", "Dummy", "--verbose", "--quit" }, options());
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(r.out.find("doesn't exist"), std::string::npos) << r.out;
	for (const char *report : exit_reports) {
		EXPECT_EQ(r.err.find(report), std::string::npos) << report << " in:\n" << r.err;
	}
}

// With the render thread, the last frame's draw may still be running when
// the game quits; its "frame_post_draw" calls into the scene (here a script
// that takes its time over it), so the scene is freed only once it is over.
// The script quits once a frame of it has been drawn, while the next draw
// is under way.
TEST_F(Startup, TheLastFramesDrawEndsBeforeTheSceneGoes) {
	dir.write("project.quoven", std::string(project_header) +
										"[application]\n\nrun/main_scene=\"res://slow.tscn\"\n\n[rendering]\n\nthreads/thread_model=2\n");
	dir.write("slow.tscn", "[qv_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://slow.qv\" type=\"Script\" id=1]\n\n"
						   "[node name=\"Slow\" type=\"Node\"]\nscript = ExtResource( 1 )\n");
	dir.write("slow.qv", "extends Node\nvar lock = Mutex.new()\nvar draws = 0\n\n"
						 "func _ready():\n\tRedoruRezize.connect(\"frame_post_draw\", self, \"_after_draw\")\n\n"
						 "func _process(_delta):\n\tlock.lock()\n\tif draws > 0:\n\t\tget_tree().quit()\n\tlock.unlock()\n\n"
						 "func _after_draw():\n\tOS.delay_msec(300)\n\tlock.lock()\n\tdraws += 1\n\tprint(\"drawn \", draws)\n\tlock.unlock()\n");
	QuovenRun r = run({ "--audio-driver", "Dummy" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_NE(r.out.find("drawn 1\n"), std::string::npos) << r.out << r.err;
	for (const char *report : exit_reports) {
		EXPECT_EQ(r.err.find(report), std::string::npos) << report << " in:\n" << r.err;
	}
}

TEST_F(Startup, TheLogFileGoesToTheUserFolder) {
	dir.write("project.quoven", main_loop_project("Logged Game"));
	QuovenRun r = run({ "--audio-driver", "Dummy", "--quit" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_renderer_masked(home.read(".local/share/quoven/app_userdata/Logged Game/logs/quoven.log")), banner);
}

// Under a file size limit writes fail as on a full disk: a save past the
// limit answers an error (save-and-swap keeps the old file), the log file
// stays within the limit, and the game runs on to its end.
TEST_F(Startup, AFileSizeLimitFailsWritesAndEndsNothing) {
	dir.write("project.quoven", main_loop_project("Limited Game"));
	dir.write("save.qv", "extends SceneTree\n\nfunc _init():\n"
						 "\tOS.set_use_file_access_save_and_swap(true)\n"
						 "\tvar small = ConfigFile.new()\n\tsmall.set_value(\"a\", \"b\", 1)\n"
						 "\tprint(\"small: \", small.save(\"user://settings.cfg\"))\n"
						 "\tvar big = ConfigFile.new()\n\tbig.set_value(\"a\", \"b\", \"0123456789\".repeat(1000))\n"
						 "\tprint(\"big: \", big.save(\"user://settings.cfg\"))\n"
						 "\tvar back = ConfigFile.new()\n\tprint(\"kept: \", back.load(\"user://settings.cfg\"), \" \", back.get_value(\"a\", \"b\"))\n"
						 "\tquit()\n");
	const std::string log = ".local/share/quoven/app_userdata/Limited Game/logs/quoven.log";
	const struct {
		rlim_t limit;
		int log_reports; // of the log file itself
	} cases[] = { { 4096, 0 }, { 16, 1 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.limit);
		QuovenRunOptions o = options("");
		o.file_size_limit = c.limit;
		QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "save.qv" }, o);
		EXPECT_EQ(r.signal, 0) << r.err;
		EXPECT_EQ(r.exit_code, 0) << r.err;
		EXPECT_EQ(quoven_after_banner(r.out), "small: 0\nbig: 13\nkept: 0 1\n") << r.err;
		int log_reports = 0;
		for (size_t at = r.err.find("logs/quoven.log"); at != std::string::npos; at = r.err.find("logs/quoven.log", at + 1)) {
			log_reports++;
		}
		EXPECT_EQ(log_reports, c.log_reports) << r.err;
		EXPECT_LE(home.read(log).size(), c.limit);
	}
}

// An address-space limit cannot be set under the address or thread
// sanitizer: their shadow alone reserves terabytes of addresses. There the
// sanitizer's own ceiling on one allocation refuses the same requests.
#if defined(__SANITIZE_ADDRESS__)
#define QV_SANITIZER_OPTIONS "ASAN_OPTIONS"
#elif defined(__SANITIZE_THREAD__)
#define QV_SANITIZER_OPTIONS "TSAN_OPTIONS"
#endif

// The program a test runs under an address-space limit. The sanitized
// build cannot run under one (the sanitizers' shadow alone is larger):
// there it is the same program built without them, which scripts/test.sh
// builds beside the tests and names in QV_UNSANITIZED_BARE; empty when
// there is none.
std::string address_space_limited_exe() {
#ifdef QV_SANITIZER_OPTIONS
	const char *plain = getenv("QV_UNSANITIZED_BARE");
	return plain ? plain : "";
#else
	return quoven_bare_exe();
#endif
}

const char *const no_limited_exe = "no address-space limit under a sanitizer's shadow, and QV_UNSANITIZED_BARE names no program built without them";

// A script under 1 GiB of address space runs: the process reserves about
// what it uses. It held 3 GiB on a 15-core machine, 2.2 GiB of it the C
// library's arenas of the GL driver's threads, and died in set-up by a
// signal under this limit. The software GL driver draws with a thread per
// core (up to 32, about 16 MiB each): eight of them here, so the limit
// holds on a machine of any size and still meets an arena per thread.
TEST_F(Startup, AScriptRunsUnderAGibibyteOfAddressSpace) {
	const std::string exe = address_space_limited_exe();
	if (exe.empty()) {
		GTEST_SKIP() << no_limited_exe;
	}
	dir.write("project.quoven", main_loop_project("Limited Game"));
	dir.write("one.qv", "extends SceneTree\n\nfunc _init():\n\tprint(\"ran\")\n\tquit()\n");
	QuovenRunOptions o = options();
	o.address_space = rlim_t(1) << 30;
	o.extra_env.push_back("LP_NUM_THREADS=8");
	QuovenRun r = run_quoven(exe.c_str(), { "--audio-driver", "Dummy", "--script", "one.qv" }, o);
	EXPECT_EQ(r.signal, 0) << r.err;
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), "ran\n") << r.err;
	EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
}

// What keeps the reservation that small where the test above cannot run
// (the sanitizers' allocator stands in for the C library's there), through
// a small program without them that sets up the allocator as the
// executable's main does, then has 16 threads allocate at once: they share
// one arena of 64 MiB beside the main thread's, where each had one of its
// own (8 per core at most), unless the environment tunes the allocator.
TEST(StartupAllocator, ThreadsShareOneArenaUnlessTheEnvironmentTunesIt) {
	const struct {
		const char *env;
		long min_mib, max_mib; // the address space the 16 threads add
	} cases[] = {
		{ nullptr, 0, 127 },
		{ "MALLOC_ARENA_MAX=16", 512, 4096 },
		{ "GLIBC_TUNABLES=glibc.malloc.arena_max=16", 512, 4096 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.env ? c.env : "no tuning");
		QuovenRunOptions o;
		if (c.env) {
			o.extra_env.push_back(c.env);
		}
		QuovenRun r = run_quoven(QV_ARENA_PROBE, {}, o);
		ASSERT_EQ(r.exit_code, 0) << r.err;
		const long grown = std::stol(r.out);
		EXPECT_GE(grown, c.min_mib);
		EXPECT_LE(grown, c.max_mib);
	}
}

// Set-up that cannot get the memory it asks for ends with the reason and
// set-up's failure code, never by a signal: a refusal of the engine's
// allocator (the message queue's buffer) and one of the GL driver (the 2D
// renderer's polygon buffer, which the GL check after the 2D renderer's
// set-up finds). The first ran on with a message queue of no buffer, and
// the script's deferred call was written through its null pointer; the
// second died by SIGILL.
TEST_F(Startup, SetUpThatCannotGetItsMemoryEndsWithTheReason) {
	dir.write("one.qv", "extends SceneTree\n\nfunc _init():\n\tcall_deferred(\"_ran\")\n\nfunc _ran():\n\tprint(\"ran\")\n\tquit()\n");
	const struct {
		const char *settings; // each asks for 8 GiB or more
		const char *report;
	} cases[] = {
		{ "[memory]\n\nlimits/message_queue/max_size_kb=4194303\n", "ERROR: alloc_static: Condition \"!mem\" is true. Returned: __null\n" },
		{ "[rendering]\n\nlimits/buffers/canvas_polygon_buffer_size_kb=4194303\n", "ERROR: gl_checkerror: FATAL: Condition \"e != 0\" is true.\n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.settings);
		dir.write("project.quoven", main_loop_project("Limited Game") + "\n" + c.settings);
		QuovenRunOptions o = options();
#ifdef QV_SANITIZER_OPTIONS
		const char *given = getenv(QV_SANITIZER_OPTIONS);
		o.extra_env.push_back(std::string(QV_SANITIZER_OPTIONS "=") + (given ? std::string(given) + ":" : "") + "allocator_may_return_null=1:max_allocation_size_mb=2048");
#else
		o.address_space = rlim_t(2) << 30;
#endif
		QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "one.qv" }, o);
		EXPECT_EQ(r.signal, 0) << r.err;
		EXPECT_EQ(r.exit_code, 255) << r.err;
		EXPECT_EQ(r.out.find("ran"), std::string::npos) << r.out;
		EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
		const std::string reason = "Not enough memory to start.\n";
		EXPECT_TRUE(r.err.size() >= reason.size() && r.err.compare(r.err.size() - reason.size(), reason.size(), reason) == 0) << r.err;
	}
}

// A negative queue size is the 32-bit byte count it makes: -4194296 KiB is
// a queue of 8 KiB, and a deferred call runs (it was a queue of no buffer,
// which refused every deferred call).
TEST_F(Startup, ANegativeMessageQueueSizeStillQueues) {
	dir.write("one.qv", "extends SceneTree\n\nfunc _init():\n\tcall_deferred(\"_ran\")\n\nfunc _ran():\n\tprint(\"ran\")\n\tquit()\n");
	dir.write("project.quoven", main_loop_project("Queued Game") + "\n[memory]\n\nlimits/message_queue/max_size_kb=-4194296\n");
	QuovenRunOptions o = options();
	o.time_limit_s = 60; // a queue that refuses the call never quits
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "one.qv" }, o);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), "ran\n") << r.err;
	EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
}

// A start under an address-space limit too small for the GL context and
// its first frames ends with the reason and set-up's failure code before
// the context is made. Inside the GL library the driver's refusals hung
// the main thread after the banner (450 MB) or ended the process by a
// signal (300 MB); with eight drawing threads (set, so the limits hold on a
// machine of any size: one thread draws in 414 MiB) each limit is below
// what the context takes.
TEST_F(Startup, ALimitTooSmallForTheGLContextEndsTheStartWithTheReason) {
	const std::string exe = address_space_limited_exe();
	if (exe.empty()) {
		GTEST_SKIP() << no_limited_exe;
	}
	dir.write("project.quoven", main_loop_project("Limited Game"));
	dir.write("one.qv", "extends SceneTree\n\nfunc _init():\n\tprint(\"ran\")\n\tquit()\n");
	for (const rlim_t mb : { 300, 450 }) {
		SCOPED_TRACE(mb);
		QuovenRunOptions o = options();
		o.address_space = mb << 20;
		o.time_limit_s = 60;
		o.extra_env.push_back("LP_NUM_THREADS=8");
		QuovenRun r = run_quoven(exe.c_str(), { "--audio-driver", "Dummy", "--script", "one.qv" }, o);
		EXPECT_EQ(r.signal, 0) << r.err;
		EXPECT_EQ(r.exit_code, 255) << r.err;
		EXPECT_EQ(r.out.find("Renderer"), std::string::npos) << r.out; // no context was made
		const std::string reason = "Not enough memory to start.\n";
		EXPECT_TRUE(r.err.size() >= reason.size() && r.err.compare(r.err.size() - reason.size(), reason.size(), reason) == 0) << r.err;
	}
}

// The check before the GL context counts the drawing threads as the driver
// does and refuses only limits too small for them. Under 700 MiB fifteen
// threads start (they draw from 623 MiB on, and were once refused there),
// while a count the driver reads as 32 (0x20; a negative one, taken as
// unsigned) ends with the reason: read as 0, it let through starts that
// hung or crashed in the library.
TEST_F(Startup, TheGLContextCheckCountsTheDriversThreads) {
	const std::string exe = address_space_limited_exe();
	if (exe.empty()) {
		GTEST_SKIP() << no_limited_exe;
	}
	dir.write("project.quoven", main_loop_project("Limited Game"));
	dir.write("one.qv", "extends SceneTree\n\nfunc _init():\n\tprint(\"ran\")\n\tquit()\n");
	const struct {
		const char *threads;
		bool starts;
	} cases[] = { { "15", true }, { "0x20", false }, { "-3", false } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.threads);
		QuovenRunOptions o = options();
		o.address_space = rlim_t(700) << 20;
		o.time_limit_s = 60;
		o.extra_env.push_back(std::string("LP_NUM_THREADS=") + c.threads);
		QuovenRun r = run_quoven(exe.c_str(), { "--audio-driver", "Dummy", "--script", "one.qv" }, o);
		EXPECT_EQ(r.signal, 0) << r.err;
		if (c.starts) {
			EXPECT_EQ(r.exit_code, 0) << r.err;
			EXPECT_EQ(quoven_after_banner(r.out), "ran\n") << r.err;
		} else {
			EXPECT_EQ(r.exit_code, 255) << r.err;
			EXPECT_EQ(r.out.find("Renderer"), std::string::npos) << r.out;
			const std::string reason = "Not enough memory to start.\n";
			EXPECT_TRUE(r.err.size() >= reason.size() && r.err.compare(r.err.size() - reason.size(), reason.size(), reason) == 0) << r.err;
		}
	}
}

// The log path of the project, or of an override.cfg beside it, is taken
// as given, also outside the user data folder.
TEST_F(Startup, ALogPathOutsideTheUserFolderIsTakenAsGiven) {
	const std::string log = dir.path("game.log");
	const std::string logging = "[logging]\n\nfile_logging/log_path=\"" + log + "\"\nfile_logging/max_log_files=1\n";
	const struct {
		const char *where;
		std::string project;
		std::string override_cfg;
	} cases[] = {
		{ "project", main_loop_project("Logged Game") + "\n" + logging, "" },
		{ "override.cfg", main_loop_project("Logged Game"), logging },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.where);
		::remove(log.c_str());
		dir.write("project.quoven", c.project);
		::remove(dir.path("override.cfg").c_str());
		if (!c.override_cfg.empty()) {
			dir.write("override.cfg", c.override_cfg);
		}
		QuovenRun r = run({ "--audio-driver", "Dummy", "--quit" });
		EXPECT_EQ(r.exit_code, 0) << r.err;
		EXPECT_EQ(r.err.find("outside the user data folder"), std::string::npos) << r.err;
		EXPECT_EQ(quoven_renderer_masked(dir.read("game.log")), banner);
	}
}

// A log kept outside the user folder makes no user folder: a game whose
// set-up then ends (no main scene here) leaves nothing in the player's data.
TEST_F(Startup, ALogOutsideTheUserFolderMakesNoUserFolder) {
	const std::string log = dir.path("game.log");
	dir.write("project.quoven", std::string(project_header) + "[application]\n\nconfig/name=\"No Folder\"\n\n[logging]\n\nfile_logging/log_path=\"" + log + "\"\n");
	QuovenRun r = run({ "--audio-driver", "Dummy" });
	EXPECT_EQ(r.exit_code, 255) << r.err;
	EXPECT_NE(r.out.find("no main scene"), std::string::npos) << r.out;
	struct stat st;
	EXPECT_EQ(stat(home.path(".local/share/quoven/app_userdata/No Folder").c_str(), &st), -1);
	EXPECT_EQ(stat(log.c_str(), &st), 0); // the log was kept where it was asked for
}

TEST_F(Startup, ARemoteDebuggerThatListensIsConnected) {
	dir.write("project.quoven", main_loop_project());
	Listener debugger;
	bool accepted = false;
	std::thread peer([&]() {
		const int client = accept(debugger.fd, nullptr, nullptr);
		accepted = client >= 0;
		if (client >= 0) {
			char buf[64];
			while (recv(client, buf, sizeof(buf), 0) > 0) {
			}
			close(client);
		}
	});
	QuovenRun r = run({ "--audio-driver", "Dummy", "--remote-debug", "127.0.0.1:" + std::to_string(debugger.port), "--quit" });
	peer.join();
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_TRUE(accepted);
	EXPECT_EQ(quoven_renderer_masked(r.out), banner);
}

TEST_F(Startup, ADebuggerThatCannotBeReachedDoesNotStopTheGame) {
	dir.write("project.quoven", main_loop_project());
	RefusingPort closed;
	QuovenRun r = run({ "--audio-driver", "Dummy", "--remote-debug", "127.0.0.1:" + std::to_string(closed.port), "--quit" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_NE(r.err.find("Remote Debugger: Unable to connect."), std::string::npos) << r.err;
	EXPECT_NE(quoven_renderer_masked(r.out).find(banner), std::string::npos);
}

TEST_F(Startup, AHugeConnectTimeoutSettingDoesNotBreakTheDebuggerConnection) {
	dir.write("project.quoven", main_loop_project() + "\n[network]\n\nlimits/tcp/connect_timeout_seconds=3000000\n");
	RefusingPort closed;
	QuovenRun r = run({ "--audio-driver", "Dummy", "--remote-debug", "127.0.0.1:" + std::to_string(closed.port), "--quit" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_NE(r.err.find("Remote Debugger: Unable to connect."), std::string::npos) << r.err;
}

TEST_F(Startup, ABreakpointWithoutALineIsReportedAndSkipped) {
	dir.write("project.quoven", main_loop_project());
	QuovenRun r = run({ "--audio-driver", "Dummy", "-d", "-b", "res://a.qv:3,no_line,res://c:d:5", "--quit" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_renderer_masked(r.out), banner);
	// One report, for the entry without ":".
	EXPECT_EQ(r.err.rfind("ERROR: setup: Condition \"sp == -1\" is true. Continuing.\n   At: main/main.cpp:", 0), 0u) << r.err;
	EXPECT_EQ(r.err.find("ERROR", 1), std::string::npos) << r.err;
}

TEST_F(Startup, TheProjectComesFromARemoteFileSystem) {
	RemoteFSTestServer server;
	server.expected_password = "pass word";
	server.files["res://project.quoven"] = main_loop_project("Remote Game");
	ASSERT_TRUE(server.start());
	// The folder holds another project: the remote one is used.
	dir.write("project.quoven", std::string(project_header) + "[application]\n\nrun/main_loop_type=\"NoSuchLoop\"\n");
	QuovenRun r = run({ "--remote-fs", "127.0.0.1:" + std::to_string(server.port), "--remote-fs-password", "pass%20word", "--audio-driver", "Dummy", "--quit" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_renderer_masked(r.out), banner);
	EXPECT_EQ(server.password(), "pass word");
	EXPECT_TRUE(home.exists(".local/share/quoven/app_userdata/Remote Game/logs/quoven.log"));
}

// The project read from the server sets how the files after it are paged.
TEST_F(Startup, ARemoteProjectSetsHowItsLaterFilesArePaged) {
	RemoteFSTestServer server;
	server.files["res://project.quoven"] = std::string(project_header) + "[application]\n\nconfig/name=\"Remote Game\"\nrun/main_scene=\"res://main.tscn\"\n\n[network]\n\nremote_fs/page_size=4096\nremote_fs/page_read_ahead=1\n";
	server.files["res://main.tscn"] = "[qv_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n\neditor_description = \"" + std::string(10000, 'x') + "\"\n";
	ASSERT_TRUE(server.start());
	QuovenRun r = run({ "--remote-fs", "127.0.0.1:" + std::to_string(server.port), "--audio-driver", "Dummy", "--quit" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	std::vector<uint32_t> sizes;
	for (const RemoteFSRequest &q : server.log()) {
		if (q.code == 1) {
			sizes.push_back(q.size);
		}
	}
	ASSERT_FALSE(sizes.empty());
	EXPECT_EQ(sizes.front(), 65536u); // the project itself, with the defaults
	EXPECT_GE(std::count(sizes.begin(), sizes.end(), 4096u), 3) << r.err; // the scene's three pages, at least
}

// Only a loaded pack makes a relative scene path a "res://" one: with the
// project on a remote file system it names the file beside the game.
TEST_F(Startup, ARelativeScenePathBesideARemoteProjectIsTheLocalFile) {
	RemoteFSTestServer server;
	server.files["res://project.quoven"] = std::string(project_header) + "[application]\n\nconfig/name=\"Remote Game\"\n";
	ASSERT_TRUE(server.start());
	dir.write("here.tscn", "[qv_scene format=2]\n\n[node name=\"Here\" type=\"Node\"]\n");
	QuovenRun r = run({ "--remote-fs", "127.0.0.1:" + std::to_string(server.port), "--audio-driver", "Dummy", "--quit", "here.tscn" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(r.err, "");
}

TEST_F(Startup, ARemoteFileSystemThatRefusesEndsSetUpWithoutShowingThePassword) {
	RemoteFSTestServer server;
	server.expected_password = "another";
	ASSERT_TRUE(server.start());
	QuovenRun r = run({ "--remote-fs", "127.0.0.1:" + std::to_string(server.port), "--remote-fs-password", "s3cret pw" });
	EXPECT_EQ(r.exit_code, 255);
	EXPECT_EQ(server.password(), "s3cret pw");
	// That line alone.
	EXPECT_EQ(r.err, "Could not connect to remotefs: 127.0.0.1:" + std::to_string(server.port) + ".\n");
	EXPECT_EQ(r.out.find("s3cret"), std::string::npos);
}

TEST_F(Startup, ARemoteFileSystemWithoutAPortIsOnTheDefaultPort) {
	RemoteFSTestServer server;
	server.expected_password = "not this";
	if (!server.start(6010)) {
		GTEST_SKIP() << "port 6010 is taken";
	}
	QuovenRun r = run({ "--remote-fs", "127.0.0.1" });
	EXPECT_EQ(r.exit_code, 255);
	// The empty password went out as a zero length.
	EXPECT_EQ(server.password(), "");
	EXPECT_NE(r.err.find("Could not connect to remotefs: 127.0.0.1:6010.\n"), std::string::npos) << r.err;
}

// A connection that is refused once started is said by the start-up line
// alone (so is port 0, an empty port text, which the system refuses); a
// name that does not resolve (the resolver says so) reaches the stream peer
// as no address, which refuses the call, and the failed call is reported
// before that line.
TEST_F(Startup, ARemoteFileSystemThatCannotBeReachedEndsSetUp) {
	RefusingPort closed;
	const std::string refused = "127.0.0.1:" + std::to_string(closed.port);
	const struct {
		std::string address;
		std::string shown; // in the start-up line
		std::vector<std::string> reports; // before the start-up line, in order
	} cases[] = {
		{ refused, refused, {} },
		{ "127.0.0.1:", "127.0.0.1:0", {} },
		{ "no-such-host.invalid:6010", "no-such-host.invalid:6010",
				{ "ERROR: _resolve_hostname: getaddrinfo failed! Cannot resolve hostname.",
						"ERROR: connect_to_host: Condition \"!p_host.is_valid()\" is true. Returned: ERR_INVALID_PARAMETER",
						"ERROR: connect: Condition \"err != OK\" is true. Returned: err" } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.address);
		QuovenRun r = run({ "--remote-fs", c.address });
		EXPECT_EQ(r.exit_code, 255);
		size_t at = 0;
		for (const std::string &report : c.reports) {
			at = r.err.find(report, at);
			ASSERT_NE(at, std::string::npos) << report << "\n" << r.err;
		}
		const std::string line = "Could not connect to remotefs: " + c.shown + ".\n";
		EXPECT_NE(r.err.find(line, at), std::string::npos) << r.err;
		size_t errors = 0;
		for (size_t i = r.err.find("ERROR: "); i != std::string::npos; i = r.err.find("ERROR: ", i + 1)) {
			errors++;
		}
		EXPECT_EQ(errors, c.reports.size()) << r.err;
	}
}

TEST_F(Startup, AutoloadsComeUnderTheRootInOrderBeforeTheMainScene) {
	// Two autoloads (a script, then a scene) and one that does not load;
	// the main scene prints the root's children once it is ready.
	dir.write("project.quoven", std::string(project_header) +
			"[application]\n\nconfig/name=\"Autoloads\"\nrun/main_scene=\"res://main.tscn\"\n\n"
			"[autoload]\n\nScore=\"*res://score.qv\"\nGone=\"*res://gone.qv\"\nHud=\"res://hud.tscn\"\n");
	dir.write("score.qv", "extends Node\n\nfunc _ready():\n\tprint(\"score ready \", get_parent().get_child_count())\n");
	dir.write("hud.tscn", "[qv_scene format=2]\n\n[node name=\"HudRoot\" type=\"Node\"]\n");
	dir.write("main.qv", "extends Node\n\nfunc _ready():\n\tvar names = []\n\tfor c in get_parent().get_children():\n\t\tnames.append(c.name)\n\tprint(names)\n\tprint(get_tree().current_scene == self)\n");
	dir.write("main.tscn", "[qv_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://main.qv\" type=\"Script\" id=1]\n\n[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n");
	QuovenRun r = run({ "--path", dir.path(), "--audio-driver", "Dummy", "--quit" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	// Every autoload is under the root before any of them is ready.
	EXPECT_NE(r.out.find("score ready 3\n"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("[Score, Hud, Main]\nTrue\n"), std::string::npos) << r.out;
	EXPECT_NE(r.err.find("ERROR: start: Condition \"res.is_null()\" is true. Continuing."), std::string::npos) << r.err;
}

// An autoload that makes no node is skipped with one report of its own:
// one that does not load, a script whose base is no node or cannot be made,
// and a resource that is neither a scene nor a script. The others are made.
TEST_F(Startup, AutoloadsThatMakeNoNodeAreReportedAndSkipped) {
	dir.write("project.quoven", std::string(project_header) +
			"[application]\n\nconfig/name=\"Autoloads\"\nrun/main_scene=\"res://main.tscn\"\n\n"
			"[autoload]\n\nGone=\"*res://gone.qv\"\nData=\"res://data.tres\"\nRes=\"res://res_script.qv\"\nAbstract=\"res://abstract.qv\"\nKept=\"res://kept.qv\"\n");
	dir.write("data.tres", "[qv_resource type=\"Theme\" format=2]\n\n[resource]\n");
	dir.write("res_script.qv", "extends Resource\n");
	dir.write("abstract.qv", "extends CanvasItem\n");
	dir.write("kept.qv", "extends Node\n");
	dir.write("main.qv", "extends Node\n\nfunc _ready():\n\tvar names = []\n\tfor c in get_parent().get_children():\n\t\tnames.append(c.name)\n\tprint(names)\n");
	dir.write("main.tscn", "[qv_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://main.qv\" type=\"Script\" id=1]\n\n[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n");
	QuovenRun r = run({ "--audio-driver", "Dummy", "--quit" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_renderer_masked(r.out), banner + "[Kept, Main]\n");
	const auto count = [&](const std::string &p_text) {
		int n = 0;
		for (size_t at = r.err.find(p_text); at != std::string::npos; at = r.err.find(p_text, at + 1)) {
			n++;
		}
		return n;
	};
	for (const char *report : { "start: Condition \"res.is_null()\" is true. Continuing.", "start: Condition \"!n\" is true. Continuing.",
				 "start: Condition \"!valid_type\" is true. Continuing.", "start: Condition \"obj == __null\" is true. Continuing." }) {
		EXPECT_EQ(count(report), 1) << report << "\n" << r.err;
	}
}

// The loader and saver that global script classes of the project define
// are registered at start, before the main scene: it loads a file of the
// loader's format by its extension, and the saver is made (its script runs).
TEST_F(Startup, ScriptDefinedLoadersAndSaversAreRegisteredAtStart) {
	dir.write("project.quoven", std::string(project_header) +
			"_global_script_classes=[ {\n\"base\": \"ResourceFormatLoader\",\n\"class\": \"GreetingLoader\",\n\"language\": \"QVScript\",\n\"path\": \"res://greeting_loader.qv\"\n}, {\n"
			"\"base\": \"ResourceFormatSaver\",\n\"class\": \"GreetingSaver\",\n\"language\": \"QVScript\",\n\"path\": \"res://greeting_saver.qv\"\n} ]\n\n"
			"[application]\n\nconfig/name=\"Script formats\"\nrun/main_scene=\"res://main.tscn\"\n");
	dir.write("greeting_loader.qv",
			"extends ResourceFormatLoader\nclass_name GreetingLoader\n\n"
			"func get_recognized_extensions():\n\treturn PoolStringArray([\"greet\"])\n\n"
			"func handles_type(type):\n\treturn type == \"Resource\"\n\n"
			"func get_resource_type(path):\n\treturn \"Resource\" if path.get_extension() == \"greet\" else \"\"\n\n"
			"func load(path, original_path):\n\tvar r = Resource.new()\n\tr.resource_name = \"greeting from \" + path.get_file()\n\treturn r\n");
	dir.write("greeting_saver.qv",
			"extends ResourceFormatSaver\nclass_name GreetingSaver\n\n"
			"func _init():\n\tprint(\"saver made\")\n\n"
			"func get_recognized_extensions(resource):\n\treturn PoolStringArray([\"greet\"])\n");
	dir.write("hello.greet", "");
	dir.write("main.qv", "extends Node\n\nfunc _ready():\n\tprint(load(\"res://hello.greet\").resource_name)\n");
	dir.write("main.tscn", "[qv_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://main.qv\" type=\"Script\" id=1]\n\n[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n");
	QuovenRun r = run({ "--audio-driver", "Dummy", "--quit" });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_renderer_masked(r.out), banner + "saver made\ngreeting from hello.greet\n");
	EXPECT_EQ(r.err, "");
}

// A main scene that does not load ends the run with the guard's report and
// exit code 1, and the tree made for it goes with its autoloads (no leak
// reports at exit).
TEST_F(Startup, AMainSceneThatDoesNotLoadEndsTheRunAndNothingLeaks) {
	const struct {
		const char *scene; // the setting's value
	} cases[] = {
		{ "res://missing.tscn" },
		{ "broken.tscn" },
	};
	dir.write("broken.tscn", "[qv_scene format=2]\n\n[node name=\"Cut\" type=\n");
	dir.write("autoload.qv", "extends Node\n");
	for (const auto &c : cases) {
		SCOPED_TRACE(c.scene);
		dir.write("project.quoven", std::string(project_header) + "[application]\n\nconfig/name=\"No scene\"\nrun/main_scene=\"" + c.scene + "\"\n\n[autoload]\n\nHelper=\"*res://autoload.qv\"\n");
		QuovenRun r = run({ "--audio-driver", "Dummy", "--quit", "--verbose" });
		EXPECT_EQ(r.exit_code, 1) << r.err;
		EXPECT_NE(r.err.find("ERROR: start: Condition \"!scene\" is true. Returned: false"), std::string::npos) << r.err;
		EXPECT_EQ(r.err.find("ERROR: _start_main_scene: Can't"), std::string::npos) << r.err;
		for (const char *report : { "leaked at exit", "Leaked instance", "Orphan StringName" }) {
			EXPECT_EQ(r.err.find(report), std::string::npos) << report << "\n" << r.err;
			EXPECT_EQ(r.out.find(report), std::string::npos) << report << "\n" << r.out;
		}
	}
}
} // namespace QV_TEST_UNIT
