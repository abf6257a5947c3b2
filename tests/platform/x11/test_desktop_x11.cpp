// Desktop integration against programs of the test's own on PATH that
// record their arguments: the message box search, opening URIs, the user's
// folders; the trash on temporary volumes and across devices; the XDG base
// folders and the machine id.

#include "platform/x11/desktop_x11.h"
#include "tests/platform/x11/print_capture.h"
#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

typedef std::vector<std::string> Args;

// Writes a program at p_dir/p_rel that records its arguments (each ended
// by a zero byte) in p_log, prints p_output and exits with p_exit.
void fake_program(const TempDir &p_dir, const std::string &p_rel, const std::string &p_log, int p_exit = 0, const std::string &p_output = "") {
	p_dir.write(p_rel, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + p_log + "'\nprintf '" + p_output + "'\nexit " + std::to_string(p_exit) + "\n");
	chmod(p_dir.path(p_rel).c_str(), 0755);
}

Args split_args(const std::string &p_bytes) {
	Args out;
	std::string current;
	for (char c : p_bytes) {
		if (c == '\0') {
			out.push_back(current);
			current.clear();
		} else {
			current += c;
		}
	}
	return out;
}

// What a program that runs on its own wrote into the FIFO p_path: read to
// the end, or until nothing came for ten seconds.
std::string read_fifo(const std::string &p_path) {
	const int fd = open(p_path.c_str(), O_RDONLY | O_NONBLOCK);
	std::string out;
	struct pollfd pfd = { fd, POLLIN, 0 };
	while (fd >= 0 && poll(&pfd, 1, 10000) > 0) {
		char buf[512];
		const ssize_t n = read(fd, buf, sizeof(buf));
		if (n <= 0) {
			break;
		}
		out.append(buf, size_t(n));
	}
	if (fd >= 0) {
		close(fd);
	}
	return out;
}

String S(const std::string &p_text) {
	String s;
	s.parse_utf8(p_text.c_str());
	return s;
}

// An engine String as a std::string, so a failed comparison shows the text.
std::string U(const String &p_text) {
	return p_text.utf8().get_data();
}

} // namespace

TEST(DesktopAlert, ProgramSearchAndArguments) {
	struct Case {
		std::vector<std::string> programs; // placed as "<folder>/<name>"
		std::string path; // PATH, with "@" for the temporary folder
		Args recorded; // the log of the program that ran ("" first: which one)
	};
	const Case cases[] = {
		// The first folder of PATH that holds any of them wins.
		{ { "a/xmessage", "b/zenity" }, "@/a:@/b", { "a/xmessage", "-center", "-title", "Fatal", "Boom\nand more" } },
		{ { "b/zenity" }, "@/a::@/b", { "b/zenity", "--error", "--width", "500", "--title", "Fatal", "--text", "Boom\nand more" } },
		// Within a folder, zenity before kdialog before Xdialog before xmessage.
		{ { "a/xmessage", "a/kdialog" }, "@/a", { "a/kdialog", "--error", "Boom\nand more", "--title", "Fatal" } },
		{ { "a/xmessage", "a/Xdialog" }, "@/a", { "a/Xdialog", "--title", "Fatal", "--msgbox", "Boom\nand more", "0", "0" } },
	};
	for (const Case &c : cases) {
		TempDir dir;
		dir.mkdir("a");
		dir.mkdir("b");
		for (const std::string &p : c.programs) {
			fake_program(dir, p, dir.path("log-" + p.substr(0, 1) + "-" + p.substr(2)));
		}
		std::string path = c.path;
		for (size_t at; (at = path.find('@')) != std::string::npos;) {
			path.replace(at, 1, dir.path());
		}
		ScopedEnv env("PATH", path.c_str());
		PrintCapture out;
		DesktopX11::alert(S("Boom\nand more"), "Fatal");
		const std::string &ran = c.recorded[0];
		EXPECT_EQ(split_args(dir.read("log-" + ran.substr(0, 1) + "-" + ran.substr(2))), Args(c.recorded.begin() + 1, c.recorded.end())) << ran;
		EXPECT_TRUE(out.lines.empty());
	}
}

TEST(DesktopAlert, WithoutProgramThePrintedText) {
	TempDir empty;
	const char *paths[] = { "", nullptr, "/nonexistent:" };
	for (const char *path : paths) {
		std::string value = path ? std::string(path) + (path[0] ? empty.path() : "") : "";
		ScopedEnv env("PATH", path ? value.c_str() : nullptr);
		PrintCapture out;
		DesktopX11::alert("Boom", "Fatal");
		EXPECT_EQ(out.lines, Args{ "Boom" }) << (path ? path : "unset");
	}
}

// The opener gets the text as its one argument, whatever it holds: one that
// looks like an option is xdg-open's to refuse.
TEST(DesktopShellOpen, TheUriAloneAndNoOptions) {
	TempDir dir;
	dir.mkdir("bin");
	ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
	fake_program(dir, "bin/xdg-open", dir.path("fifo"));
	ScopedEnv env("PATH", dir.path("bin").c_str());

	const std::string uris[] = { "https://example.org/a b?c=1&d='e' ; echo -n", "--help", "-x=$(touch /tmp/x)" };
	for (const std::string &uri : uris) {
		ErrorCapture errors;
		EXPECT_EQ(DesktopX11::shell_open(S(uri)), OK) << uri;
		EXPECT_EQ(split_args(read_fifo(dir.path("fifo"))), Args{ uri });
		EXPECT_EQ(errors.count(), 0u) << uri;
	}
}

TEST(DesktopSystemDir, NamesAndOutput) {
	TempDir dir;
	dir.mkdir("bin");
	fake_program(dir, "bin/xdg-user-dir", dir.path("log"), 0, "  /home/u/Desktop\\n");
	ScopedEnv env("PATH", dir.path("bin").c_str());
	const struct {
		OS::SystemDir dir;
		const char *name;
	} cases[] = {
		{ OS::SYSTEM_DIR_DESKTOP, "DESKTOP" },
		{ OS::SYSTEM_DIR_DCIM, "PICTURES" },
		{ OS::SYSTEM_DIR_DOCUMENTS, "DOCUMENTS" },
		{ OS::SYSTEM_DIR_DOWNLOADS, "DOWNLOAD" },
		{ OS::SYSTEM_DIR_MOVIES, "VIDEOS" },
		{ OS::SYSTEM_DIR_MUSIC, "MUSIC" },
		{ OS::SYSTEM_DIR_PICTURES, "PICTURES" },
		{ OS::SYSTEM_DIR_RINGTONES, "MUSIC" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(DesktopX11::get_system_dir(c.dir), "/home/u/Desktop") << c.name;
		EXPECT_EQ(split_args(dir.read("log")), Args{ c.name });
	}
	// No such program: its output is empty, and so is the answer.
	ScopedEnv no_program("PATH", "/nonexistent");
	EXPECT_EQ(DesktopX11::get_system_dir(OS::SYSTEM_DIR_MUSIC), "");
}

TEST(DesktopBaseFolders, EnvironmentChoices) {
	struct Case {
		const char *home, *data, *config, *cache;
		std::string expected[3]; // data, config, cache
	};
	const Case cases[] = {
		{ "/home/u", nullptr, nullptr, nullptr, { "/home/u/.local/share", "/home/u/.config", "/home/u/.cache" } },
		// With neither, the working folder; data and cache follow the configuration folder.
		{ nullptr, nullptr, nullptr, nullptr, { ".", ".", "." } },
		{ nullptr, nullptr, "/x/config", nullptr, { "/x/config", "/x/config", "/x/config" } },
		// A value that is set is taken as it is: relative, empty, with a trailing slash.
		{ "relative", nullptr, nullptr, nullptr, { "relative/.local/share", "relative/.config", "relative/.cache" } },
		{ "/home/u", "/x/data", "relative/config", "cache/", { "/x/data", "relative/config", "cache/" } },
		{ "/home/u", "", "", "", { "", "", "" } },
		{ nullptr, nullptr, "", nullptr, { "", "", "" } },
		{ "", nullptr, nullptr, nullptr, { ".local/share", ".config", ".cache" } },
	};
	for (const Case &c : cases) {
		ScopedEnv home("HOME", c.home);
		ScopedEnv data("XDG_DATA_HOME", c.data);
		ScopedEnv config("XDG_CONFIG_HOME", c.config);
		ScopedEnv cache("XDG_CACHE_HOME", c.cache);
		const std::string row = std::string("HOME=") + (c.home ? c.home : "(unset)");
		EXPECT_EQ(U(DesktopX11::get_data_path()), c.expected[0]) << row;
		EXPECT_EQ(U(DesktopX11::get_config_path()), c.expected[1]) << row;
		EXPECT_EQ(U(DesktopX11::get_cache_path()), c.expected[2]) << row;
	}
}

TEST(DesktopMachineId, FirstNonBlankLineOnce) {
	const std::string fixtures = std::string(QV_TEST_FIXTURES) + "/desktop/";
	EXPECT_EQ(DesktopX11::read_machine_id(S(fixtures + "machine-id-blank-first-lines")), "4c4c4544005a3510804ab4c04f4e5032");
	EXPECT_EQ(DesktopX11::read_machine_id(S(fixtures + "machine-id-blank")), "");
	EXPECT_EQ(DesktopX11::read_machine_id("/nonexistent/machine-id"), "");

	const String id = DesktopX11::get_unique_id();
	EXPECT_EQ(id, DesktopX11::read_machine_id("/etc/machine-id"));
	EXPECT_EQ(DesktopX11::get_unique_id(), id);
}

// The id is what the first read gave for the whole life of the process: a
// file missing or blank then stays "" when it shows up or fills later, and
// a found id stays when the file changes.
TEST(DesktopMachineId, TheFirstReadIsKeptWhateverItGave) {
	TempDir dir;
	const struct {
		const char *first; // the file at the first get; nullptr: missing
		const char *expected;
	} cases[] = {
		{ nullptr, "" },
		{ "", "" },
		{ " \n\t\n", "" },
		{ "\n  \n  abc123 \nzzz\n", "abc123" },
	};
	int n = 0;
	for (const auto &c : cases) {
		const std::string name = "machine-id-" + std::to_string(n++);
		const std::string path = dir.path(name);
		SCOPED_TRACE(name);
		if (c.first) {
			dir.write(name, c.first);
		}
		DesktopX11::MachineId id(S(path));
		EXPECT_EQ(id.get(), c.expected);
		dir.write(name, "later0123456789\n");
		EXPECT_EQ(id.get(), c.expected);
		EXPECT_EQ(DesktopX11::MachineId(S(path)).get(), "later0123456789"); // a new reader sees the file as it is now
	}
}

class TrashTest : public testing::Test {
protected:
	TempDir dir;
	ScopedEnv data_home{ "XDG_DATA_HOME", nullptr };
	ScopedEnv home{ "HOME", nullptr };
	std::string mounts; // a mount table that lists dir/vol as a volume

	void SetUp() override {
		std::ifstream in(std::string(QV_TEST_FIXTURES) + "/desktop/mounts");
		std::stringstream table;
		table << in.rdbuf();
		mounts = table.str();
		mounts.replace(mounts.find("@VOLUME@"), 8, dir.path("vol"));
		dir.write("mounts", mounts);
		dir.mkdir("vol");
		dir.mkdir("home");
	}
	Error trash(const std::string &p_path) { return DesktopX11::move_to_trash(S(p_path), dir.path("mounts").c_str()); }
};

TEST_F(TrashTest, HomeTrashIsMadeAndNothingInItIsReplaced) {
	setenv("HOME", dir.path("home").c_str(), 1);
	dir.write("vol/notes.txt", "first");
	ASSERT_EQ(trash(dir.path("vol/notes.txt")), OK);
	EXPECT_EQ(dir.read("home/.local/share/Trash/files/notes.txt"), "first");
	EXPECT_FALSE(dir.exists("vol/notes.txt"));

	// A second item of the same name keeps the first one.
	dir.write("vol/notes.txt", "second");
	ASSERT_EQ(trash(dir.path("vol/notes.txt") + "/"), OK);
	EXPECT_EQ(dir.read("home/.local/share/Trash/files/notes.txt"), "first");
	EXPECT_EQ(dir.read("home/.local/share/Trash/files/notes.txt.2"), "second");

	// A folder moves whole; XDG_DATA_HOME comes before HOME.
	dir.mkdir("vol/album");
	dir.write("vol/album/a.png", "png");
	setenv("XDG_DATA_HOME", dir.path("data").c_str(), 1);
	ASSERT_EQ(trash(dir.path("vol/album")), OK);
	EXPECT_EQ(dir.read("data/Trash/files/album/a.png"), "png");
}

// A name the trash holds already, as mv into the trash can handles it: where
// mv refuses (a folder over a folder with something in it, a folder and a
// file either way round) the move fails and nothing changes; where mv would
// replace the earlier item (an empty folder here, a file in the test above)
// the new one takes the next free name and the earlier one stays.
TEST_F(TrashTest, ANameTheTrashHoldsAlready) {
	setenv("HOME", dir.path("home").c_str(), 1);
	const std::string can = "home/.local/share/Trash/files/";
	dir.mkdir("home/.local");
	dir.mkdir("home/.local/share");
	dir.mkdir("home/.local/share/Trash");
	dir.mkdir("home/.local/share/Trash/files");
	const struct {
		const char *name;
		bool source_is_folder, held_is_folder, held_has_item;
		bool moved; // to name.2
	} cases[] = {
		{ "full", true, true, true, false },
		{ "file-over-folder", false, true, false, false },
		{ "folder-over-file", true, false, false, false },
		{ "empty", true, true, false, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string held = can + c.name;
		if (c.held_is_folder) {
			dir.mkdir(held);
			if (c.held_has_item) {
				dir.write(held + "/old", "old");
			}
		} else {
			dir.write(held, "old");
		}
		const std::string source = std::string("vol/") + c.name;
		if (c.source_is_folder) {
			dir.mkdir(source);
			dir.write(source + "/new", "new");
		} else {
			dir.write(source, "new");
		}
		ErrorCapture errors;
		EXPECT_EQ(trash(dir.path(source)), c.moved ? OK : FAILED);
		EXPECT_EQ(dir.exists(source), !c.moved);
		EXPECT_EQ(dir.exists(held + ".2"), c.moved);
		if (c.moved) {
			EXPECT_EQ(dir.read(held + ".2/new"), "new");
		}
		EXPECT_TRUE(dir.exists(held));
		if (c.held_has_item || !c.held_is_folder) {
			EXPECT_EQ(dir.read(c.held_is_folder ? held + "/old" : held), "old");
		}
	}
}

// XDG_DATA_HOME and HOME are used whenever they are set: a relative value
// from the working folder, an empty one as the root's "/Trash/files".
TEST_F(TrashTest, TheVariablesAreTakenAsTheyAre) {
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	ASSERT_EQ(chdir(dir.path().c_str()), 0);
	dir.write("vol/a.txt", "a");
	setenv("HOME", "home", 1);
	EXPECT_EQ(trash(dir.path("vol/a.txt")), OK);
	EXPECT_EQ(dir.read("home/.local/share/Trash/files/a.txt"), "a");
	dir.write("vol/b.txt", "b");
	setenv("XDG_DATA_HOME", "data", 1);
	EXPECT_EQ(trash(dir.path("vol/b.txt")), OK);
	EXPECT_EQ(dir.read("data/Trash/files/b.txt"), "b");
	EXPECT_EQ(chdir(cwd), 0);

	// Tried by a user who cannot write at the root (root itself steps down
	// to nobody), so nothing lands there: the report names the trash can.
	setenv("HOME", dir.path("home").c_str(), 1);
	setenv("XDG_DATA_HOME", "", 1);
	const int status = run_in_child([&]() {
		if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) {
			return 2;
		}
		ErrorCapture errors;
		const Error err = trash(dir.path("vol/x"));
		return err != OK && errors.last().find("trash can \"/Trash/files\"") != std::string::npos ? 0 : 1;
	});
	EXPECT_TRUE(exited_cleanly(status)) << "status " << status;
}

TEST_F(TrashTest, VolumeTrashWhenItExists) {
	setenv("HOME", dir.path("home").c_str(), 1);
	const std::string volume_trash = "vol/.Trash-" + std::to_string(getuid());
	dir.mkdir(volume_trash);
	dir.mkdir(volume_trash + "/files");
	dir.write("vol/x", "x");
	ASSERT_EQ(trash(dir.path("vol/x")), OK);
	EXPECT_EQ(dir.read(volume_trash + "/files/x"), "x");
	EXPECT_FALSE(dir.exists("home/.local"));
}

// The volume's trash is the mount point's text as the table lists it, then
// "/.Trash-<uid>/files": a mount point listed with its closing slash (as
// "/" always is) gives a doubled slash, which the report shows.
TEST_F(TrashTest, VolumeTrashFollowsTheMountPointText) {
	std::string table = mounts;
	table.replace(table.find(dir.path("vol")), dir.path("vol").size(), dir.path("vol") + "/");
	dir.write("mounts", table);
	const std::string can = dir.path("vol") + "//.Trash-" + std::to_string(getuid()) + "/files";
	dir.mkdir("vol/.Trash-" + std::to_string(getuid()));
	dir.mkdir("vol/.Trash-" + std::to_string(getuid()) + "/files");
	dir.mkdir("vol/sub");
	ErrorCapture errors;
	EXPECT_EQ(trash(dir.path("vol/sub/..")), FAILED); // no name to move it under
	EXPECT_EQ(errors.last(), "move_to_trash: Could not move the resource \"" + dir.path("vol/sub/..") + "\" to the trash can \"" + can + "\"");
	dir.write("vol/x", "x");
	ASSERT_EQ(trash(dir.path("vol/x")), OK);
	EXPECT_EQ(dir.read("vol/.Trash-" + std::to_string(getuid()) + "/files/x"), "x");
}

TEST_F(TrashTest, Failures) {
	ErrorCapture errors;
	dir.write("vol/x", "x");
	// Nowhere to put it.
	EXPECT_EQ(trash(dir.path("vol/x")), FAILED);
	EXPECT_EQ(errors.last(), "move_to_trash: Could not determine the trash can location");
	EXPECT_EQ(errors.errors.back().function, "move_to_trash");

	// A trash can that cannot be made: a file stands where a folder should.
	setenv("XDG_DATA_HOME", dir.path("vol/x").c_str(), 1);
	EXPECT_NE(trash(dir.path("vol/x")), OK);
	EXPECT_TRUE(errors.has("move_to_trash: Could not create the trash can \"" + dir.path("vol/x/Trash/files") + "\""));

	// A path that does not exist still picks the home trash, then fails to move.
	unsetenv("XDG_DATA_HOME");
	setenv("HOME", dir.path("home").c_str(), 1);
	EXPECT_EQ(trash(dir.path("vol/missing")), FAILED);
	EXPECT_EQ(errors.last(), "move_to_trash: Could not move the resource \"" + dir.path("vol/missing") + "\" to the trash can \"" + dir.path("home/.local/share/Trash/files") + "\"");
	EXPECT_EQ(dir.read("vol/x"), "x");
}

// A link belongs to the volume of what it points to: one in the volume that
// has a trash, pointing to another device, goes to the home trash.
TEST_F(TrashTest, ALinkGoesWithItsTarget) {
	struct stat shm, tmp;
	if (stat("/dev/shm", &shm) != 0 || stat(dir.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev) {
		GTEST_SKIP() << "no second device";
	}
	setenv("HOME", dir.path("home").c_str(), 1);
	const std::string volume_trash = "vol/.Trash-" + std::to_string(getuid());
	dir.mkdir(volume_trash);
	dir.mkdir(volume_trash + "/files");
	TempDir other("/dev/shm");
	other.write("target", "t");
	dir.link(other.path("target"), "vol/link");
	ASSERT_EQ(trash(dir.path("vol/link")), OK);
	EXPECT_TRUE(dir.exists("home/.local/share/Trash/files/link"));
	EXPECT_FALSE(dir.exists(volume_trash + "/files/link"));
	EXPECT_EQ(other.read("target"), "t");
}

// From another device, mv moves the item, and "--" ends its options before
// a name that looks like one.
TEST_F(TrashTest, AcrossDevicesWithMv) {
	struct stat shm, tmp;
	if (stat("/dev/shm", &shm) != 0 || stat(dir.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev) {
		GTEST_SKIP() << "no second device";
	}
	setenv("HOME", dir.path("home").c_str(), 1);
	ScopedEnv system_path("PATH", "/usr/bin:/bin");
	TempDir other("/dev/shm");
	other.write("-rf", "data");
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	ASSERT_EQ(chdir(other.path().c_str()), 0);
	{
		// The real mv.
		EXPECT_EQ(DesktopX11::move_to_trash("-rf", "/proc/mounts"), OK);
		EXPECT_EQ(dir.read("home/.local/share/Trash/files/-rf"), "data");
		EXPECT_FALSE(other.exists("-rf"));

		// A recording mv shows the argument vector.
		other.write("-rf", "again");
		dir.mkdir("bin");
		fake_program(dir, "bin/mv", dir.path("mv-log"));
		ScopedEnv path("PATH", dir.path("bin").c_str());
		EXPECT_EQ(DesktopX11::move_to_trash("-rf", "/proc/mounts"), OK);
		EXPECT_EQ(split_args(dir.read("mv-log")), (Args{ "--", "-rf", dir.path("home/.local/share/Trash/files/-rf.2") }));
	}
	EXPECT_EQ(chdir(cwd), 0);
}

} // namespace QV_TEST_UNIT
