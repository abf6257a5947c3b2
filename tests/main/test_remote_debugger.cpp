// The remote debugger's wire protocol against a tool of our own (a python3
// peer listening on loopback): the game connects, stops at breakpoints,
// steps, dumps its stack and frame variables, forwards output and errors
// within their limits, shrugs off malformed commands and goes on when the
// tool hangs up. The peer prints every message it gets; the whole transcript
// is compared.

#include "tests/main/quoven_process.h"
#include "tests/support/refusing_port.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

const std::string debug_dir = std::string(QV_MAIN_TEST_DIR) + "/debug_programs";

struct Session {
	QuovenRun game;
	std::string transcript; // the peer's lines after its port
};

// Starts the peer with p_scenario, runs p_program of the project in p_dir
// under it with p_args.
Session run_session(const std::string &p_scenario, const std::string &p_program, const std::vector<std::string> &p_args, const std::string &p_dir = debug_dir) {
	Session s;
	const std::string cmd = "python3 " + std::string(QV_MAIN_TEST_DIR) + "/remote_debug_editor.py " + p_scenario + " res://" + p_program;
	FILE *peer = popen(cmd.c_str(), "r");
	if (!peer) {
		return s;
	}
	int port = 0;
	if (fscanf(peer, "port %d", &port) != 1) {
		pclose(peer);
		return s;
	}
	TempDir home;
	QuovenRunOptions options;
	options.cwd = p_dir;
	options.home = home.path();
	std::vector<std::string> args = { "--audio-driver", "Dummy", "--remote-debug", "127.0.0.1:" + std::to_string(port) };
	args.insert(args.end(), p_args.begin(), p_args.end());
	args.push_back("--script");
	args.push_back(p_program);
	s.game = run_quoven(quoven_bare_exe(), args, options);
	char buf[4096];
	size_t n;
	fgetc(peer); // the line feed after the port
	while ((n = fread(buf, 1, sizeof(buf), peer)) > 0) {
		s.transcript.append(buf, n);
	}
	pclose(peer);
	return s;
}

void expect_clean_exit(const QuovenRun &p_run) {
	EXPECT_EQ(p_run.exit_code, 0) << p_run.err;
	for (const char *bad : { "AddressSanitizer", "LeakSanitizer", "runtime error" }) {
		EXPECT_EQ(p_run.err.find(bad), std::string::npos) << p_run.err;
	}
}

// Runs the session; the game must end cleanly and the peer's transcript
// be p_expected.
Session expect_transcript(const std::string &p_scenario, const std::string &p_program, const std::vector<std::string> &p_args, const char *p_expected, const std::string &p_dir = debug_dir) {
	Session s = run_session(p_scenario, p_program, p_args, p_dir);
	expect_clean_exit(s.game);
	EXPECT_EQ(s.transcript, p_expected);
	return s;
}

} // namespace

// Break at an else line, malformed commands, step into a call (its first
// else line), next, a break while broken; the tool's breakpoint at line 14
// is what the "next" meets.
TEST(RemoteDebugger, BreaksStepsAndAnswersTheTool) {
	const char *const expected =
			"debug_enter [True, 'Breakpoint']\n"
			"output [['<long>', 0], ['<renderer>', 0], ['OpenGL ES Batching: ON', 0], [' ', 0], ['start', 0]]\n"
			// The interpreter keeps no call levels: no stack, and a frame's
			// variables are none, each query refused as out of range.
			"stack_dump []\n"
			"stack_frame_vars locals=[] members=[]\n"
			"error debug_get_stack_level_instance: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"error debug_get_stack_level_members: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"error debug_get_stack_level_locals: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"error debug: Condition \"cmd.size() != 1\" is true. Continuing. |  warning=False frames=0\n"
			"error debug: Condition \"var.get_type() != Variant::ARRAY\" is true. Continuing. |  warning=False frames=0\n"
			"error debug: Condition \"cmd.size() == 0\" is true. Continuing. |  warning=False frames=0\n"
			"error debug: Condition \"cmd[0].get_type() != Variant::STRING\" is true. Continuing. |  warning=False frames=0\n"
			"error decode_variant: Condition \"(type & 0xFF) >= Variant::VARIANT_MAX\" is true. Returned: ERR_INVALID_DATA |  warning=False frames=0\n"
			"error debug: Condition \"err != OK\" is true. Continuing. |  warning=False frames=0\n"
			"debug_exit []\n"
			"debug_enter [True, 'Breakpoint']\n"
			"stack_dump []\n"
			"debug_exit []\n"
			"debug_enter [True, 'Breakpoint']\n"
			"stack_frame_vars locals=[] members=[]\n"
			"error debug_get_stack_level_instance: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"error debug_get_stack_level_members: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"error debug_get_stack_level_locals: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"debug_exit []\n"
			"output [['total 5', 0]]\n"
			"error debug: Got break when already broke! |  warning=False frames=0\n"
			"closed\n";
	expect_transcript("break", "stepping.qv", { "-b", "res://stepping.qv:22" }, expected);
}

// A breakpoint on an "else:" line stops once each time that branch runs.
TEST(RemoteDebugger, AnElseLineStopsOnce) {
	const char *const expected =
			"debug_enter [True, 'Breakpoint']\n"
			"output [['<long>', 0], ['<renderer>', 0], ['OpenGL ES Batching: ON', 0], [' ', 0], ['start', 0]]\n"
			"stack_dump []\n"
			"debug_exit []\n"
			"output [['2', 0]]\n"
			"closed\n";
	expect_transcript("stops", "branches.qv", { "-b", "res://branches.qv:6" }, expected);
}

// The tool reads the stopped script's object and an orphan node (by the
// ids the script prints: a stopped script shows no frames), writes
// members and properties back (a constant's name changes nothing), and the
// script goes on with what it wrote; an id of no object gets no reply.
TEST(RemoteDebugger, InspectsAndEditsLiveObjects) {
	const char *const expected =
			"debug_enter [True, 'Breakpoint']\n"
			"output [['<long>', 0], ['<renderer>', 0], ['OpenGL ES Batching: ON', 0], [' ', 0], ['ids', 0]]\n"
			"stack_frame_vars locals=[] members=[]\n"
			"error debug_get_stack_level_instance: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"error debug_get_stack_level_members: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"error debug_get_stack_level_locals: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"inspect_object SceneTree [('Members/counter', 2, 0, '', 7, 7), ('Members/label', 4, 0, '', 7, 'none'), ('Constants/LIMIT', 2, 0, '', 7, 3), ('script', 17, 17, 'Script', 7, 'res://inspect.qv')] categories=['Script Variables', 'SceneTree', 'MainLoop']\n"
			"error is_refusing_new_network_connections: Condition \"!network_peer.is_valid()\" is true. Returned: false |  warning=False frames=0\n"
			"inspect_object Node [('Node/path', 4, 0, '', 7, '[Orphan]'), ('Node', 0, 0, '', 256, None), ('pause_mode', 2, 3, 'Inherit,Stop,Process', 7, 0), ('script', 17, 17, 'Script', 7, <object>)] categories=['Node']\n"
			"error _serve_common: Condition \"p_cmd.size() < 4\" is true. Returned: true |  warning=False frames=0\n"
			"inspect_object Node [('Node/path', 4, 0, '', 7, '[Orphan]'), ('Node', 0, 0, '', 256, None), ('pause_mode', 2, 3, 'Inherit,Stop,Process', 7, 2), ('script', 17, 17, 'Script', 7, <object>)] categories=['Node']\n"
			"stack_frame_vars locals=[] members=[]\n"
			"error debug_get_stack_level_instance: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"error debug_get_stack_level_members: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"error debug_get_stack_level_locals: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"debug_exit []\n"
			"output [['counter 42 label edited limit 3', 0], ['counter 42 label edited limit 3', 0]]\n"
			"closed\n";
	expect_transcript("inspect", "inspect.qv", { "-b", "res://inspect.qv:14" }, expected);
}

// A node in the tree whose script has methods of the engine's names
// (get_path, is_inside_tree, answering "fake/path" and false) shows its
// real path: the inspector asks the engine, not the script.
TEST(RemoteDebugger, InspectsTheRealPathOfANodeWhoseScriptSharesTheNames) {
	const char *const expected =
			"inspect_object Node [('Node/path', 15, 0, '', 7, '/root/Inspected'), ('Node', 0, 0, '', 256, None), ('pause_mode', 2, 3, 'Inherit,Stop,Process', 7, 0), ('script', 17, 17, 'Script', 7, 'res://impostor_node.qv')] categories=['Script Variables', 'Node']\n"
			"closed\n";
	expect_transcript("inspect_path", "inspect_path.qv", { "-b", "res://inspect_path.qv:16" }, expected);
}

// The tool profiles a running game: its profiler frames, the video memory
// list, the totals, then the network reports, each in its wire shape.
TEST(RemoteDebugger, ProfilesFramesAndReportsVideoMemory) {
	const char *const expected =
			"output 'OpenGL ES Batching: ON'\n"
			"output 'PROFILING ALRIGHT!'\n"
			// The built-in 3D and 2D physics add their sections to every frame.
			"profile_frame values=12 data=['physics', 'physics_2d'] functions=0 script_time=0.0\n"
			// The GLES3 storage lists no textures, so the video memory list
			// is empty (still in its wire shape).
			"message:video_mem rows>0=False whole_rows=True types=[] formats=True largest_first=True\n"
			"profile_total values=8 data=[] functions=0 script_time=0.0\n"
			"output 'PROFILING END!'\n"
			"network_bandwidth [0, 0]\n"
			"network_profile []\n"
			"closed\n";
	expect_transcript("profile", "frames.qv", {}, expected);
}

// At a break the tool moves the 2D override camera and sees the stopped
// game redraw; it saves a node under user:// but nowhere outside the
// project's folders, and not an object that is no node.
TEST(RemoteDebugger, OverrideCameraRedrawsAndSavesNodesAtABreak) {
	const char *const expected =
			"debug_enter [True, 'Breakpoint']\n"
			"stack_frame_vars locals=[] members=[]\n"
			"red square moved by 100\n"
			"error debug_get_stack_level_instance: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"error debug_get_stack_level_members: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"error debug_get_stack_level_locals: Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0). |  warning=False frames=0\n"
			"error _save_node: Condition \"!p_path.begins_with(\"res://\") && !p_path.begins_with(\"user://\")\" is true. | Refusing to save a node outside res:// and user://: '/tmp/outside.tscn'. warning=False frames=0\n"
			"error _save_node: Condition \"!node\" is true. |  warning=False frames=0\n"
			"error debug: Condition \"cmd.size() < 3\" is true. Continuing. |  warning=False frames=0\n"
			"debug_exit []\n"
			"closed\n";
	Session s = expect_transcript("camera", "camera.qv", { "-b", "res://camera.qv:18" }, expected);
	EXPECT_NE(s.game.out.find("drawn\nsaved True\n"), std::string::npos) << s.game.out;
}

// Start runs the project's script-defined resource loaders before the
// autoloads; one that makes and keeps a tree of its own takes the debugger
// from the main tree. The main tree takes it back: the tool's 2D view shift
// moves the main tree's drawing.
TEST(RemoteDebugger, CommandsActOnTheMainTreeThoughStartMadeAnother) {
	TempDir project;
	project.write("project.quoven", "config_version=4\n\n_global_script_classes=[ {\n\"base\": \"ResourceFormatLoader\",\n\"class\": \"TreeLoader\",\n"
									"\"language\": \"QVScript\",\n\"path\": \"res://tree_loader.qv\"\n} ]\n\n[application]\n\nconfig/name=\"Second tree\"\n");
	project.write("tree_loader.qv", "extends ResourceFormatLoader\nclass_name TreeLoader\n\n"
									"func _init():\n\tEngine.set_meta(\"other_tree\", SceneTree.new())\n");
	// Once the tool has sent its commands it sets "moved"; a few frames on,
	// the script reads where its red band (the window's height) was drawn.
	project.write("band.qv", "extends SceneTree\n\nvar moved = false\nvar frames_moved = 0\nvar deadline\n\n"
							 "func _init():\n\tvar band = Polygon2D.new()\n\tband.color = Color(1, 0, 0)\n"
							 "\tband.polygon = PoolVector2Array([Vector2(10, 0), Vector2(50, 0), Vector2(50, 4000), Vector2(10, 4000)])\n"
							 "\troot.add_child(band)\n\tdeadline = OS.get_ticks_msec() + 60000\n\tprint(\"ids self=\", get_instance_id())\n\n"
							 "func _idle(delta):\n\tif moved:\n\t\tframes_moved += 1\n\tif frames_moved == 3 or OS.get_ticks_msec() > deadline:\n"
							 "\t\tvar image = root.get_texture().get_data()\n\t\timage.lock()\n\t\tvar x = 0\n"
							 "\t\twhile x < image.get_width() and not (image.get_pixel(x, 0).r > 0.5 and image.get_pixel(x, 0).g < 0.5):\n\t\t\tx += 1\n"
							 "\t\timage.unlock()\n\t\tprint(\"red from \", x)\n"
							 "\t\tEngine.get_meta(\"other_tree\").free()\n\t\tEngine.remove_meta(\"other_tree\")\n\t\tquit()\n");
	expect_transcript("second_tree", "band.qv", {}, "red from 110\nclosed\n", project.path());
}

// One long line fills the second's characters (the banner counts too) and
// the next line vanishes; errors past the limit give one notice.
TEST(RemoteDebugger, OutputAndErrorsKeepTheirLimits) {
	const char *const expected =
			"output [['<long>', 0], ['<renderer>', 0], ['OpenGL ES Batching: ON', 0], [' ', 0], ['<long>[...]', 0], ['[output overflow, print less text!]', 1]]\n"
			// An error carries no script frames: the interpreter keeps none.
			"error call: boom |  warning=False frames=0 (x100)\n"
			"error call: careful |  warning=True frames=0 (x2)\n"
			"error : TOO_MANY_ERRORS | Too many errors! Ignoring errors for up to 1 second. warning=False frames=0\n"
			"closed\n";
	Session s = expect_transcript("quiet", "limits.qv", {}, expected);
	// Standard output is not limited.
	EXPECT_NE(s.game.out.find("lost in the same second\n"), std::string::npos);
}

// A negative size for the profiler's tables (the function table and the
// network profiler's records) is refused by each table itself, with its own
// report (the debugger's handlers, already in place, pass nothing on before
// the tool is connected); the game and the session go on with empty tables.
TEST(RemoteDebugger, ANegativeFunctionTableIsRefusedByTheTable) {
	TempDir project;
	project.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Table\"\n\n[debug]\n\n"
									"settings/profiler/max_functions=-1\n");
	project.write("ran.qv", "extends SceneTree\nfunc _init():\n\tprint(\"ran\")\n\tquit()\n");
	Session s = expect_transcript("quiet", "ran.qv", {}, "output [['<long>', 0], ['<renderer>', 0], ['OpenGL ES Batching: ON', 0], [' ', 0], ['ran', 0]]\nclosed\n", project.path());
	EXPECT_EQ(count_of(s.game.err, "ERROR: resize: Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER"), 2u) << s.game.err;
}

// A tool that sends garbage and hangs up during a break: the game runs on
// to its end.
TEST(RemoteDebugger, TheGameOutlivesTheTool) {
	Session s = run_session("hang_up", "stepping.qv", { "-b", "res://stepping.qv:22" });
	expect_clean_exit(s.game);
	EXPECT_NE(s.game.out.find("start\ntotal 5\n"), std::string::npos);
	// The break comes before any output is sent: output goes out as the
	// script passes its stops, and this is its first.
	EXPECT_EQ(s.transcript, "debug_enter [True, 'Breakpoint']\n");
}

// A tool that stops reading: once its window is full, the game's writes to
// it wait out the network time-out (1 s here), then the game drops the
// connection and plays on to its end, printing only to its own output.
TEST(RemoteDebugger, AToolThatStopsReadingIsLeftBehind) {
	TempDir project;
	project.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Flood\"\n\n[network]\n\n"
									"limits/tcp/connect_timeout_seconds=1\nlimits/debugger_stdout/max_chars_per_second=1000000000\n");
	project.write("flood.qv", "extends SceneTree\n"
							  "var frames = 0\nvar chunk = \"\"\n"
							  "func _init():\n\tfor i in range(1024):\n\t\tchunk += \"0123456789abcdef\"\n"
							  "func _idle(delta):\n\tframes += 1\n\tfor i in range(4):\n\t\tprint(chunk)\n"
							  "\tif frames == 300:\n\t\tprint(\"done\")\n\t\tquit()\n");
	// The peer waits on this pipe's read end; its write end closes after the game.
	int done[2];
	ASSERT_EQ(pipe(done), 0);
	fcntl(done[1], F_SETFD, FD_CLOEXEC);
	const std::string cmd = "python3 " + std::string(QV_MAIN_TEST_DIR) + "/remote_debug_editor.py stall " + std::to_string(done[0]);
	FILE *peer = popen(cmd.c_str(), "r");
	ASSERT_TRUE(peer);
	close(done[0]);
	int port = 0;
	ASSERT_EQ(fscanf(peer, "port %d", &port), 1);
	TempDir home;
	QuovenRunOptions options;
	options.cwd = project.path();
	options.home = home.path();
	const QuovenRun game = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--remote-debug", "127.0.0.1:" + std::to_string(port), "--script", "flood.qv" }, options);
	close(done[1]);
	std::string transcript;
	char buf[4096];
	size_t n;
	fgetc(peer);
	while ((n = fread(buf, 1, sizeof(buf), peer)) > 0) {
		transcript.append(buf, n);
	}
	pclose(peer);
	expect_clean_exit(game);
	EXPECT_NE(game.out.find("done\n"), std::string::npos);
	EXPECT_EQ(transcript, "stalled until the game ended\n");
}

// Nothing listens: the game gives up after its waits and runs without a
// debugger.
TEST(RemoteDebugger, NoToolNoDebugger) {
	TempDir home;
	QuovenRunOptions options;
	options.cwd = debug_dir;
	options.home = home.path();
	RefusingPort refusing;
	ASSERT_NE(refusing.port, 0);
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--remote-debug", "127.0.0.1:" + std::to_string(refusing.port), "-b", "res://stepping.qv:22", "--script", "stepping.qv" }, options);
	expect_clean_exit(r);
	EXPECT_NE(r.err.find("Remote Debugger: Unable to connect. Status: "), std::string::npos) << r.err;
	EXPECT_NE(r.out.find("start\ntotal 5\n"), std::string::npos);
}

} // namespace QV_TEST_UNIT
