// FileDialog choices on a real folder: the signal each mode emits and with
// which path, the extension check and the overwrite question when saving,
// folders entered by activation, the keyboard shortcuts, folder creation,
// the drive list from the mount table, the home folder and its bookmarks,
// and the user data view that a typed path cannot leave.

#include "core/io/dir_access.h"
#include "core/os/keyboard.h"
#include "tests/scene/gui/file_dialog_fixture.h"

#include <algorithm>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

typedef std::vector<std::string> Signals;

// A translation that knows one folder by another name.
String drive_test_key;
StringName drive_test_translate(const StringName &p_message) {
	return String(p_message) == drive_test_key ? StringName("Documents") : p_message;
}

class FileDialogActionTest : public FileDialogFixture {
protected:
	void SetUp() override {
		FileDialogFixture::SetUp();
		touch({ "docs/", "a.txt", "b.txt", "c.txt", "picture.png" });
	}
	void open_in(FileDialog::Mode p_mode, const char *p_typed = "") {
		fd->set_mode(p_mode);
		show();
		fd->get_line_edit()->set_text(p_typed);
		fd->deselect_items();
		tape->take();
	}
	void shortcut(int p_scancode, bool p_control = false) {
		Ref<InputEventKey> k = ActionInput::key(p_scancode, true);
		k->set_control(p_control);
		fd->_unhandled_input(k);
	}
};

String user_root_for_test;
String file_dialog_test_user_dir() {
	return user_root_for_test;
}
String resource_root_for_test;
String file_dialog_test_resource_dir() {
	return resource_root_for_test;
}

} // namespace

TEST_F(FileDialogActionTest, EachModeReportsItsChoiceAndHides) {
	const std::string d = in_dir("");
	const struct Case {
		FileDialog::Mode mode;
		const char *typed;
		std::vector<const char *> picked;
		Signals signals;
	} cases[] = {
		{ FileDialog::MODE_OPEN_FILES, "", { "a.txt", "c.txt", "docs" }, { "files_selected [" + d + "/docs, " + d + "/a.txt, " + d + "/c.txt]" } },
		{ FileDialog::MODE_OPEN_FILES, "", {}, {} },
		{ FileDialog::MODE_OPEN_FILE, "missing.txt", {}, {} },
		{ FileDialog::MODE_OPEN_FILE, "b.txt", {}, { "file_selected " + d + "/b.txt" } },
		{ FileDialog::MODE_OPEN_ANY, "b.txt", {}, { "file_selected " + d + "/b.txt" } },
		{ FileDialog::MODE_OPEN_ANY, "", { "docs" }, { "dir_selected " + d + "/docs" } },
		{ FileDialog::MODE_OPEN_ANY, "docs", {}, { "dir_selected " + d } }, // a typed folder name is not used
		{ FileDialog::MODE_OPEN_DIR, "b.txt", {}, { "dir_selected " + d } },
	};
	for (const Case &c : cases) {
		open_in(c.mode, c.typed);
		for (const char *name : c.picked) {
			if (c.mode == FileDialog::MODE_OPEN_FILES) {
				entry(name)->select(0);
			} else {
				pick(name);
			}
		}
		flush();
		fd->get_line_edit()->set_text(c.typed);
		fd->_action_pressed();
		EXPECT_EQ(tape->take(), c.signals) << c.mode << " " << c.typed;
		EXPECT_EQ(fd->is_visible(), c.signals.empty()) << c.mode << " " << c.typed;
	}
}

TEST_F(FileDialogActionTest, SavingChecksTheExtensionAndAsksBeforeOverwriting) {
	const std::string d = in_dir("");
	const struct Case {
		std::vector<const char *> filters;
		int entry;
		const char *typed;
		const char *field; // afterwards
		Signals signals;
		bool extension_error, overwrite;
	} cases[] = {
		{ { "*.png ; Images" }, 0, "drawing", "drawing.png", { "file_selected " + d + "/drawing.png" }, false, false },
		{ { "*.png ; Images" }, 0, "drawing.PNG", "drawing.PNG.png", { "file_selected " + d + "/drawing.PNG.png" }, false, false }, // the check minds the case
		{ { "*.png ; Images", "*.jpg ; Photos" }, 0, "drawing.gif", "drawing.gif", {}, true, false },
		{ { "*.png ; Images", "*.jpg ; Photos" }, 2, "drawing", "drawing.jpg", { "file_selected " + d + "/drawing.jpg" }, false, false },
		{ { "*.png ; Images", "*.jpg ; Photos" }, 3, "anything", "anything", { "file_selected " + d + "/anything" }, false, false },
		{ { "; Nothing" }, 0, "x", "x", {}, true, false },
		{ {}, 0, "picture.png", "picture.png", {}, false, true },
	};
	for (const Case &c : cases) {
		Vector<String> filters;
		for (const char *f : c.filters) {
			filters.push_back(f);
		}
		fd->set_filters(filters);
		open_in(FileDialog::MODE_SAVE_FILE, c.typed);
		fd->get_filter_select()->select(c.entry);
		fd->get_extension_error()->hide();
		fd->_action_pressed();
		EXPECT_EQ(tape->take(), c.signals) << c.typed;
		EXPECT_EQ(fd->get_line_edit()->get_text(), c.field) << c.typed;
		EXPECT_EQ(fd->get_extension_error()->is_visible(), c.extension_error) << c.typed;
		EXPECT_EQ(fd->get_overwrite_dialog()->is_visible(), c.overwrite) << c.typed;
	}
	EXPECT_EQ(fd->get_overwrite_dialog()->get_text(), "File Exists, Overwrite?");
	EXPECT_EQ(fd->get_overwrite_dialog()->get_size(), Size2(200, 80));
	EXPECT_TRUE(fd->is_visible());
	fd->get_overwrite_dialog()->get_ok()->emit_signal("pressed");
	EXPECT_EQ(tape->take(), Signals{ "file_selected " + d + "/picture.png" });
	EXPECT_FALSE(fd->is_visible());
	// Choosing a filter rewrites the name with its extension.
	fd->set_filters(Vector<String>());
	fd->add_filter("*.tar.gz, *.tgz ; Archives");
	fd->add_filter("* ; Anything");
	fd->get_line_edit()->set_text("backup.old");
	fd->get_filter_select()->select(1);
	fd->_filter_selected(1);
	EXPECT_EQ(fd->get_line_edit()->get_text(), "backup.tar.gz");
	fd->get_filter_select()->select(2);
	fd->_filter_selected(2);
	EXPECT_EQ(fd->get_line_edit()->get_text(), "backup.tar.gz") << "a pattern fixing no extension leaves the name";
}

TEST_F(FileDialogActionTest, ActivatedFoldersAreEnteredAndActivatedFilesChosen) {
	dir.write("docs/inside.txt", "x");
	const struct Case {
		FileDialog::Mode mode;
		const char *kept;
	} cases[] = { { FileDialog::MODE_SAVE_FILE, "typed" }, { FileDialog::MODE_OPEN_FILE, "" } };
	for (const Case &c : cases) {
		fd->set_current_dir(dir.str());
		open_in(c.mode, "typed");
		pick("docs");
		fd->get_line_edit()->set_text("typed");
		fd->_tree_item_activated();
		EXPECT_EQ(fd->get_line_edit()->get_text(), c.kept) << c.mode;
		flush(); // the list and the path follow later
		EXPECT_EQ(fd->get_current_dir(), dir.str("docs"));
		EXPECT_EQ(listing(), "inside.txt");
	}
	pick("inside.txt");
	fd->_tree_item_activated();
	EXPECT_EQ(tape->take(), Signals{ "file_selected " + in_dir("docs/inside.txt") });
}

TEST_F(FileDialogActionTest, ShortcutsActOnlyWhileTheDialogIsOnTop) {
	dir.write(".secret", "x");
	open_in(FileDialog::MODE_OPEN_FILE);
	fd->set_current_dir(dir.str("docs"));
	shortcut(KEY_BACKSPACE);
	EXPECT_EQ(fd->get_current_dir(), dir.str());
	shortcut(KEY_H);
	EXPECT_FALSE(fd->is_showing_hidden_files()) << "H alone is no shortcut";
	shortcut(KEY_H, true);
	EXPECT_TRUE(fd->is_showing_hidden_files());
	EXPECT_NE(entry(".secret"), nullptr);
	dir.write("fresh", "x");
	shortcut(KEY_F5);
	EXPECT_NE(entry("fresh"), nullptr);
	fd->_make_dir();
	ASSERT_TRUE(fd->get_make_folder_dialog()->is_visible());
	shortcut(KEY_H, true);
	EXPECT_TRUE(fd->is_showing_hidden_files()) << "the folder dialog is on top";
	fd->get_make_folder_dialog()->hide();
	fd->hide();
	EXPECT_FALSE(fd->is_processing_unhandled_input());
}

TEST_F(FileDialogActionTest, NewFoldersAreMadeWhereTheirNameSaysAndEntered) {
	open_in(FileDialog::MODE_SAVE_FILE, "keep.txt");
	// The name is handed to the folder maker as typed: a relative path is
	// made from the current folder, separators and all.
	const struct Case {
		const char *from;
		const char *name;
		const char *made; // the folder entered, or nullptr when none is made
	} cases[] = {
		{ "", "docs", nullptr },
		{ "", "", nullptr },
		{ "", "..", nullptr },
		{ "", "new folder", "new folder" },
		{ "", "docs/new", "docs/new" },
		{ "docs", "../up", "up" },
	};
	for (const Case &c : cases) {
		fd->set_current_dir(dir.str(c.from));
		fd->_make_dir();
		fd->get_folder_name_edit()->set_text(c.name);
		fd->get_make_folder_error()->hide();
		fd->_make_dir_confirm();
		EXPECT_EQ(fd->get_make_folder_error()->is_visible(), c.made == nullptr) << c.name;
		EXPECT_EQ(fd->get_current_dir(), dir.str(c.made ? c.made : c.from)) << c.name;
		EXPECT_EQ(fd->get_folder_name_edit()->get_text(), "") << c.name;
		if (c.made) {
			EXPECT_TRUE(dir.exists(c.made)) << c.name;
		}
	}
}

TEST_F(FileDialogActionTest, DrivesComeFromTheHomeFolderAndItsBookmarks) {
	TempDir home;
	home.mkdir(".config");
	home.mkdir(".config/gtk-3.0");
	home.write(".config/gtk-3.0/bookmarks", "file://" + dir.path("docs") + " Docs\nsftp://elsewhere x\nfile://" + dir.path() + "\n");
	ScopedEnv env("HOME", home.path().c_str());
	fd->set_access(FileDialog::ACCESS_RESOURCES);
	fd->set_access(FileDialog::ACCESS_FILESYSTEM); // the drive list is made on an access change
	OptionButton *drives = fd->get_drive_select();
	ASSERT_TRUE(drives->is_visible());
	std::vector<std::string> listed;
	for (int i = 0; i < drives->get_item_count(); i++) {
		listed.push_back(drives->get_item_text(i).utf8().get_data());
	}
	for (const std::string &expected : { home.path(), dir.path("docs"), dir.path() }) {
		EXPECT_NE(std::find(listed.begin(), listed.end(), expected), listed.end()) << expected;
	}
	EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
	EXPECT_EQ(drives->get_parent()->get_index(), fd->get_hidden_toggle()->get_index() + 1) << "shortcuts sit right after the hidden-files toggle";
	// The entries are the selector's menu items like any other: shown
	// through the translation, their texts kept as the folders' paths.
	{
		drive_test_key = dir.path("docs").c_str();
		StringName (*saved)(const StringName &) = Object::translate_func;
		Object::translate_func = &drive_test_translate;
		fd->set_access(FileDialog::ACCESS_RESOURCES);
		fd->set_access(FileDialog::ACCESS_FILESYSTEM);
		Object::translate_func = saved;
		const int at = int(std::find(listed.begin(), listed.end(), dir.path("docs")) - listed.begin());
		EXPECT_EQ(drives->get_item_text(at), drive_test_key);
		EXPECT_EQ(drives->get_popup()->get_item(at).translated_text, String("Documents"));
	}
	show();
	fd->get_line_edit()->set_text("typed");
	const int docs = int(std::find(listed.begin(), listed.end(), dir.path("docs")) - listed.begin());
	drives->select(docs);
	fd->_select_drive(docs);
	EXPECT_EQ(fd->get_current_dir(), dir.str("docs"));
	EXPECT_EQ(fd->get_line_edit()->get_text(), "");
	fd->set_access(FileDialog::ACCESS_USERDATA);
	EXPECT_FALSE(drives->is_visible());
}

// A file system mounted under /mnt is offered: a bind mount of the test's
// folder made in a mount namespace of a child process of its own (root
// only), which lists the drives there.
TEST_F(FileDialogActionTest, AFileSystemMountedUnderMntIsADrive) {
	if (geteuid() != 0) {
		GTEST_SKIP() << "mounting needs root";
	}
	char point[] = "/mnt/qv-drive-XXXXXX";
	if (!mkdtemp(point)) {
		GTEST_SKIP() << "no /mnt to mount under";
	}
	const pid_t child = fork();
	if (child == 0) {
		int code = 2; // could not mount
		if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 && mount(dir.path().c_str(), point, nullptr, MS_BIND, nullptr) == 0) {
			fd->set_access(FileDialog::ACCESS_RESOURCES);
			fd->set_access(FileDialog::ACCESS_FILESYSTEM);
			code = 1;
			OptionButton *drives = fd->get_drive_select();
			for (int i = 0; i < drives->get_item_count(); i++) {
				if (drives->get_item_text(i) == point) {
					code = 0;
				}
			}
		}
		_exit(code);
	}
	int status = -1;
	waitpid(child, &status, 0);
	rmdir(point);
	if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
		GTEST_SKIP() << "no mount namespace here";
	}
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the mount was not among the drives";
}

// The project's resources lie elsewhere than the folder the process runs
// in: the view still starts at the project, lists it and names its files
// from there.
TEST_F(FileDialogActionTest, TheResourceViewStartsAtTheProjectWhereverTheProcessRuns) {
	dir.mkdir("project");
	dir.write("project/level.tscn", "x");
	resource_root_for_test = dir.str("project");
	FileAccess::RootFunc saved = FileAccess::get_resource_path_func();
	FileAccess::set_resource_path_func(&file_dialog_test_resource_dir);
	fd->set_access(FileDialog::ACCESS_RESOURCES);
	EXPECT_EQ(fd->get_current_dir(), "res://");
	open_in(FileDialog::MODE_OPEN_FILE, "level.tscn");
	EXPECT_EQ(listing(), "level.tscn");
	fd->_action_pressed();
	EXPECT_EQ(tape->take(), Signals{ "file_selected res://level.tscn" });
	FileAccess::set_resource_path_func(saved);
}

// A game that never saved has no user folder: the view makes it and starts
// there, not in the folder the process runs in; one that cannot be made is
// reported.
TEST_F(FileDialogActionTest, TheUserDataViewStartsInItsFolderEvenBeforeTheGameMadeIt) {
	FileAccess::RootFunc saved = FileAccess::get_user_data_dir_func();
	FileAccess::set_user_data_dir_func(&file_dialog_test_user_dir);
	user_root_for_test = dir.str("fresh");
	fd->set_access(FileDialog::ACCESS_USERDATA);
	EXPECT_EQ(fd->get_current_dir(), "user://");
	EXPECT_TRUE(dir.exists("fresh"));
	fd->set_access(FileDialog::ACCESS_FILESYSTEM);
	dir.write("plain", "x");
	user_root_for_test = dir.str("plain/user");
	errors.clear();
	fd->set_access(FileDialog::ACCESS_USERDATA);
	EXPECT_TRUE(errors.has("The user data folder cannot be entered."));
	FileAccess::set_user_data_dir_func(saved);
}

TEST_F(FileDialogActionTest, TheUserDataViewKeepsEveryTypedPathInside) {
	dir.mkdir("user");
	dir.write("user/save.dat", "x");
	user_root_for_test = dir.str("user");
	FileAccess::RootFunc saved = FileAccess::get_user_data_dir_func();
	FileAccess::set_user_data_dir_func(&file_dialog_test_user_dir);
	fd->set_access(FileDialog::ACCESS_USERDATA);
	EXPECT_EQ(fd->get_current_dir(), "user://") << "the view starts at its root";
	show();
	EXPECT_EQ(listing(), "save.dat");
	for (const char *escape : { "..", "../..", "/etc", "user://../", "user://../user2" }) {
		fd->_dir_entered(escape);
		EXPECT_EQ(fd->get_current_dir(), "user://") << escape;
	}
	fd->set_current_path("/etc/passwd");
	EXPECT_EQ(fd->get_current_dir(), "user://");
	// A typed file name goes out as typed, one that climbs out too: the file
	// layer refuses to open such a path (file_exists reports it here).
	fd->set_mode(FileDialog::MODE_SAVE_FILE);
	for (const char *name : { "../escape.dat", "sub/../../escape.dat" }) {
		fd->get_line_edit()->set_text(name);
		fd->_action_pressed();
		EXPECT_EQ(tape->take(), Signals{ "file_selected user://" + std::string(name) }) << name;
		fd->_save_confirm_pressed();
		EXPECT_EQ(tape->take(), Signals{ "file_selected user://" + std::string(name) }) << name;
	}
	fd->get_line_edit()->set_text("slot/../new.dat");
	fd->_action_pressed();
	EXPECT_EQ(tape->take(), Signals{ "file_selected user://slot/../new.dat" }) << "a path that stays inside is taken";
	fd->add_filter("*/../../escape ; Climbing");
	fd->get_line_edit()->set_text("name");
	fd->_action_pressed();
	EXPECT_EQ(tape->take(), Signals{ "file_selected user://name/../../escape" }) << "a filter's extension is text too";
	fd->clear_filters();
	for (const char *name : { "..", "../escape", "slot/../../escape" }) {
		fd->get_folder_name_edit()->set_text(name);
		fd->_make_dir_confirm();
		EXPECT_EQ(fd->get_current_dir(), "user://") << name;
	}
	EXPECT_FALSE(dir.exists("escape"));
	FileAccess::set_user_data_dir_func(saved);
}

} // namespace QV_TEST_UNIT
