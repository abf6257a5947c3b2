// Script programs run by the real executable in a game folder holding the C
// library, its description and the program: one that uses a native class,
// one with two holders of a load-once library, one playing a video through
// a library's decoder, and one in a project whose singleton library has no
// singleton entry.

#include "tests/main/quoven_process.h"
#include "tests/modules/qvnative/native_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace QV_TEST_UNIT {

std::string native_program_text(const std::string &p_name) {
	std::ifstream in(std::string(QV_NATIVE_PROGRAMS) + "/" + p_name, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

TEST(NativeScriptProgram, ANativeClassWorksFromAScript) {
	TempDir game, home;
	game.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Native classes\"\n");
	game.write("libclasses.so", native_lib_bytes("classes"));
	game.write("classes.qvnlib", "[entry]\n\n64=\"res://libclasses.so\"\n");
	game.write("nativescript.qv", native_program_text("nativescript.qv"));

	QuovenRunOptions options;
	options.cwd = game.path();
	options.home = home.path();
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "nativescript.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), native_program_text("nativescript.out")) << r.err;
	for (const char *bad : { "LeakSanitizer", "leaked at exit", "AddressSanitizer", "runtime error" }) {
		EXPECT_EQ(r.err.find(bad), std::string::npos) << r.err;
	}
	// The library's own registration mistakes and the refused copy are the only reports.
	EXPECT_NE(r.err.find("Condition \"!E\" is true."), std::string::npos) << r.err;
	EXPECT_NE(r.err.find("A file from outside the game makes a script: NativeScript"), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("SCRIPT ERROR"), std::string::npos) << r.err;
}

// A holder of a load-once library that terminated before the last one
// looked its procedures up in the closed library.
TEST(NativeScriptProgram, AnEarlyHolderCallsNothingOnceTheLibraryIsClosed) {
	TempDir game, home;
	game.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Load once\"\n");
	game.write("libbasic.so", native_lib_bytes("basic"));
	game.write("basic.qvnlib", "[general]\n\nload_once=true\n\n[entry]\n\n64=\"res://libbasic.so\"\n");
	game.write("load_once.qv", native_program_text("load_once.qv"));

	QuovenRunOptions options;
	options.cwd = game.path();
	options.home = home.path();
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "load_once.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), native_program_text("load_once.out")) << r.err;
	EXPECT_EQ(r.err, "");
}

// A playback still held when the script terminated the library that made
// it: releasing it ran the decoder's destructor in the unloaded library and
// the process died.
TEST(NativeScriptProgram, AVideoPlaybackOutlivingItsLibrarysTerminateEndsCleanly) {
	TempDir game, home;
	game.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Native video\"\n");
	game.write("libdecoder.so", native_lib_bytes("decoder"));
	game.write("decoder.qvnlib", "[general]\n\nload_once=false\n\n[entry]\n\n64=\"res://libdecoder.so\"\n");
	game.write("clip.frames", std::string("FRAMES\x05", 7));
	game.write("video_playback_outlives_library.qv", native_program_text("video_playback_outlives_library.qv"));

	QuovenRunOptions options;
	options.cwd = game.path();
	options.home = home.path();
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "video_playback_outlives_library.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << (r.signal ? "ended by signal " + std::to_string(r.signal) + "\n" : std::string()) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), native_program_text("video_playback_outlives_library.out")) << r.err;
	EXPECT_EQ(r.err, "");
}

TEST(NativeScriptProgram, ARefusedSingletonLibraryLeavesNothingAtExit) {
	TempDir game, home;
	game.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Refused singleton\"\n\n"
								 "[qvnative]\n\nsingletons=[ \"res://plain.qvnlib\" ]\n");
	game.write("libplain.so", native_lib_bytes("plain"));
	game.write("plain.qvnlib", "[general]\n\nsingleton=true\n\n[entry]\n\n64=\"res://libplain.so\"\n");
	game.write("main.qv", "extends SceneTree\n\nfunc _init():\n\tprint(\"ran\")\n\tquit()\n");

	QuovenRunOptions options;
	options.cwd = game.path();
	options.home = home.path();
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "main.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), "ran\n") << r.err;
	// The refusal is the one report, through to the end of shut-down.
	const std::string refusal = "ERROR: register_qvnative_types: No quoven_qvnative_singleton in \"res://libplain.so\" found";
	const size_t at = r.err.find(refusal);
	ASSERT_NE(at, std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("ERROR", at + 1), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
}

} // namespace QV_TEST_UNIT
