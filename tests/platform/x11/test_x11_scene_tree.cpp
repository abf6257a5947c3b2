// The scene tree on the real X11 platform: key presses and pointer moves
// sent by xdotool reach the "_input" callbacks of nodes through the root
// viewport, a window resize reaches the root as "screen_resized"; and the
// shipped executable (embedded demo, a scene tree main loop) shows the
// project's name as its title and ends with exit code 0 when the window
// manager asks it to close.

#include "tests/platform/x11/x11_scene_suite.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

// Records the class of every event its "_input" gets, and the tree's
// "screen_resized".
class InputProbe : public Node {
	QVCLASS(InputProbe, Node);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("_input", &InputProbe::_input);
		ClassDB::bind_method("_resized", &InputProbe::_resized);
	}

public:
	std::vector<std::string> inputs;
	int resizes = 0;

	void _input(const Ref<InputEvent> &p_event) { inputs.push_back(p_event->get_class().utf8().get_data()); }
	void _resized() { resizes++; }
	bool got(const char *p_class) const { return std::find(inputs.begin(), inputs.end(), p_class) != inputs.end(); }
};

class X11SceneTree : public X11SceneSuite {
protected:
	InputProbe *probe = nullptr;

	void SetUp() override {
		X11SceneSuite::SetUp();
		if (!ClassDB::class_exists("InputProbe")) {
			ClassDB::register_class<InputProbe>();
		}
		probe = memnew(InputProbe);
		tree->get_root()->add_child(probe);
		probe->set_process_input(true);
		tree->connect("screen_resized", probe, "_resized");
	}
};

// A child process of the test, ended (and reaped) when the test ends.
struct Child {
	pid_t pid = -1;
	int status = 0;
	bool reaped = false;

	bool exited() {
		if (!reaped && waitpid(pid, &status, WNOHANG) == pid) {
			reaped = true;
		}
		return reaped;
	}
	~Child() {
		if (pid > 0 && !exited()) {
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
		}
	}
};

// wait_until for a program that starts up under the sanitizers.
bool wait_long(const std::function<bool()> &p_done) {
	return wait_until(p_done, 2 * X11_WAIT_SECONDS);
}

} // namespace

TEST_F(X11SceneTree, KeysAndPointerMovesReachInputCallbacks) {
	focus_game_window();
	const std::string window = std::to_string(X11TestAccess::window());
	run_tool(QV_XDOTOOL, { "key", "--window", window, "q" });
	run_tool(QV_XDOTOOL, { "mousemove", "--window", window, "40", "30" });
	EXPECT_TRUE(pump_until([&]() { return probe->got("InputEventKey") && probe->got("InputEventMouseMotion"); }));
	// Handled by an earlier callback: the later ones do not see it.
	probe->inputs.clear();
	tree->set_input_as_handled();
	tree->get_root()->input(Ref<InputEvent>(memnew(InputEventKey)));
	EXPECT_TRUE(probe->inputs.empty());
}

TEST_F(X11SceneTree, AWindowResizeReachesTheRootInTheNextIdlePass) {
	const std::string window = std::to_string(X11TestAccess::window());
	run_tool(QV_XDOTOOL, { "windowsize", "--sync", window, "300", "200" });
	EXPECT_TRUE(pump_until([&]() {
		tree->idle(0.01f);
		return probe->resizes > 0;
	}));
	EXPECT_EQ(tree->get_root()->get_size(), x11_os()->get_window_size());
	run_tool(QV_XDOTOOL, { "windowsize", "--sync", window, "320", "240" });
}

TEST_F(X11SceneTree, TheShippedGameClosesWithItsWindowAndExitCodeZero) {
	Child game;
	fflush(stdout);
	fflush(stderr);
	game.pid = fork();
	if (game.pid == 0) {
		const int devnull = open("/dev/null", O_WRONLY);
		dup2(devnull, 1);
		execl(QV_X11_EXE, QV_X11_EXE, "--audio-driver", "Dummy", (char *)nullptr);
		_exit(127);
	}
	ASSERT_GT(game.pid, 0);
	std::string found;
	ASSERT_TRUE(wait_long([&]() {
		found.clear();
		return run_tool(QV_XDOTOOL, { "search", "--onlyvisible", "--name", "^Safe Plates$" }, &found) == 0 && !found.empty();
	})) << "the demo's window, titled with the project's name, never showed";
	const Window window = std::stoul(found.substr(0, found.find('\n')));
	EXPECT_FALSE(game.exited());

	// A resize and input on the way do not end it.
	run_tool(QV_XDOTOOL, { "windowsize", "--sync", std::to_string(window), "500", "300" });
	run_tool(QV_XDOTOOL, { "mousemove", "--window", std::to_string(window), "10", "10" });
	EXPECT_FALSE(game.exited());

	PeerClient peer;
	const long data[5] = { long(peer.atom("WM_DELETE_WINDOW")), CurrentTime, 0, 0, 0 };
	peer.send_client_message(window, peer.atom("WM_PROTOCOLS"), data);
	ASSERT_TRUE(wait_long([&]() { return game.exited(); })) << "the game did not end on the close request";
	ASSERT_TRUE(WIFEXITED(game.status));
	EXPECT_EQ(WEXITSTATUS(game.status), 0);
}

} // namespace QV_TEST_UNIT
