// A FileDialog on the X11 platform with real typing (xdotool): a file name
// typed into the shown dialog and Return choose it; a folder typed into the
// path field and Return enter it; BackSpace over the list goes back up.

#include "core/os/engine.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/tree.h"
#include "tests/platform/x11/x11_scene_suite.h"
#include "tests/scene/gui/action_input.h"
#include "tests/support/temp_dir.h"

#include <memory>

namespace QV_TEST_UNIT {

namespace {

// Records the paths the dialog reports.
class X11FileDialogLog : public Object {
	QVCLASS(X11FileDialogLog, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("rec", &X11FileDialogLog::rec); }

public:
	std::vector<std::string> entries;
	void rec(const String &p_path) { entries.push_back(p_path.utf8().get_data()); }
};

class X11FileDialog : public X11SceneSuite {
protected:
	Engine *engine = nullptr; // made when the process has none: the modal stack counts its frames
	std::unique_ptr<ActionInput> actions;
	X11FileDialogLog *log = nullptr;
	FileDialog *fd = nullptr;
	TempDir dir;
	std::string window;

	void SetUp() override {
		X11SceneSuite::SetUp();
		// An engine that already exists is left alone, and the member stays null, so TearDown
		// deletes only what this fixture made.
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		// SetUp runs once per test, but class registration lasts for the process, so a second test
		// must not register again.
		if (!ClassDB::class_exists("X11FileDialogLog")) {
			ClassDB::register_class<X11FileDialogLog>();
		}
		actions.reset(new ActionInput);
		ActionInput::bind("ui_accept", KEY_ENTER, false);
		ActionInput::bind("ui_page_up", KEY_PAGEUP, false);
		ActionInput::bind("ui_page_down", KEY_PAGEDOWN, false);
		ActionInput::bind("ui_select", KEY_SPACE, false);
		log = memnew(X11FileDialogLog);
		// Both entries exist before the dialog is pointed at the directory; the folder test relies
		// on them for its listing.
		dir.mkdir("sub");
		dir.write("old.txt", "x");
		fd = memnew(FileDialog);
		tree->get_root()->add_child(fd);
		fd->set_access(FileDialog::ACCESS_FILESYSTEM);
		fd->set_current_dir(dir.str());
		fd->connect("file_selected", log, "rec");
		window = std::to_string(X11TestAccess::window());
		focus_game_window();
		fd->popup_centered(Size2(300, 220));
		MessageQueue::get_singleton()->flush();
	}
	void TearDown() override {
		actions.reset();
		X11SceneSuite::TearDown();
		// The log is the target of the dialog's signal, so it is deleted only after the suite's
		// own teardown.
		memdelete(log);
		if (engine) {
			memdelete(engine);
		}
	}
	void xdo(std::vector<std::string> p_args) {
		// The window option goes right after the subcommand: { "key", "Return" } becomes key
		// --window <id> Return. The list must hold at least the subcommand.
		p_args.insert(p_args.begin() + 1, { "--window", window });
		run_tool(QV_XDOTOOL, p_args);
	}
	bool settles(const std::function<bool()> &p_done) {
		return pump_until([&]() {
			// Deferred calls are run before each check, so the condition sees their effects.
			MessageQueue::get_singleton()->flush();
			return p_done();
		});
	}
};

} // namespace

TEST_F(X11FileDialog, ATypedNameAndReturnChooseTheFile) {
	ASSERT_TRUE(fd->get_line_edit()->has_focus()) << "saving starts in the name field";
	xdo({ "type", "--delay", "30", "report.txt" });
	xdo({ "key", "Return" });
	EXPECT_TRUE(settles([&]() { return !log->entries.empty(); }));
	// Comparing the whole list also fails if the choice is reported twice.
	EXPECT_EQ(log->entries, (std::vector<std::string>{ dir.path("report.txt") }));
	EXPECT_FALSE(fd->is_visible());
}

TEST_F(X11FileDialog, ATypedFolderIsEnteredAndBackSpaceGoesUp) {
	fd->get_path_edit()->grab_focus();
	// Selects the path already in the field, so that the typed one replaces it.
	xdo({ "key", "ctrl+a" });
	xdo({ "type", "--delay", "20", dir.path("sub") });
	xdo({ "key", "Return" });
	// The keys are handled while this waits. Moving the focus earlier could send them to the list
	// instead of the path field.
	EXPECT_TRUE(settles([&]() { return fd->get_current_dir() == dir.str("sub"); })) << fd->get_current_dir().utf8().get_data();
	fd->get_file_tree()->grab_focus();
	xdo({ "key", "BackSpace" });
	EXPECT_TRUE(settles([&]() { return fd->get_current_dir() == dir.str(); })) << fd->get_current_dir().utf8().get_data();
	TreeItem *first = fd->get_file_tree()->get_root()->get_children();
	ASSERT_TRUE(first);
	// By name alone "old.txt" would sort before "sub", so this expects folders ahead of files.
	EXPECT_EQ(first->get_text(0), "sub");
}

} // namespace QV_TEST_UNIT
