// FileDialog structure and listing on a real folder: the modes with their
// texts and selection modes, the list in natural order (folders first, hidden
// entries on request), the filter selector's entries and what each lets
// through, the first row or the named one selected after a rebuild, the
// current folder, file and path, and the OK button following the selection.

#include "core/object/class_db.h"
#include "scene/gui/box_container.h"
#include "tests/scene/gui/file_dialog_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Adds nothing to the fixture; it only gives the tests below their own suite name.
class FileDialogTest : public FileDialogFixture {};

} // namespace

TEST_F(FileDialogTest, ModesSetTheTextsTheCreateButtonAndTheSelectionMode) {
	// Built outside the tree to show the constructor's state. The mode is already the saving one,
	// but OK keeps its plain text because set_mode() is what writes "Save". With no parent to free
	// it, the test deletes it.
	FileDialog *fresh = memnew(FileDialog);
	EXPECT_EQ(fresh->get_mode(), FileDialog::MODE_SAVE_FILE);
	EXPECT_EQ(fresh->get_title(), "Save a File");
	EXPECT_EQ(fresh->get_ok()->get_text(), "OK") << "the mode was never set";
	EXPECT_TRUE(fresh->get_make_folder_button()->is_visible());
	EXPECT_TRUE(fresh->is_invalidated());
	EXPECT_EQ(fresh->get_child(fresh->get_child_count() - 5), fresh->get_vbox()) << "the main column, then the four secondary dialogs";
	memdelete(fresh);

	// The saving mode comes last on purpose of the check after the loop: the title it leaves,
	// "Save a File", must survive a mode change once the override is off, while the OK text still
	// follows the mode.
	const struct Case {
		FileDialog::Mode mode;
		const char *ok, *title;
		bool make_folder;
		Tree::SelectMode select;
	} cases[] = {
		{ FileDialog::MODE_OPEN_FILE, "Open", "Open a File", false, Tree::SELECT_SINGLE },
		{ FileDialog::MODE_OPEN_FILES, "Open", "Open File(s)", false, Tree::SELECT_MULTI },
		{ FileDialog::MODE_OPEN_DIR, "Select Current Folder", "Open a Directory", true, Tree::SELECT_SINGLE },
		{ FileDialog::MODE_OPEN_ANY, "Open", "Open a File or Directory", true, Tree::SELECT_SINGLE },
		{ FileDialog::MODE_SAVE_FILE, "Save", "Save a File", true, Tree::SELECT_SINGLE },
	};
	for (const Case &c : cases) {
		fd->set_mode(c.mode);
		EXPECT_EQ(fd->get_ok()->get_text(), c.ok) << c.mode;
		EXPECT_EQ(fd->get_title(), c.title) << c.mode;
		EXPECT_EQ(fd->get_make_folder_button()->is_visible(), c.make_folder) << c.mode;
		EXPECT_EQ(fd->get_file_tree()->get_select_mode(), c.select) << c.mode;
	}
	fd->set_mode_overrides_title(false);
	fd->set_mode(FileDialog::MODE_OPEN_FILE);
	EXPECT_EQ(fd->get_title(), "Save a File");
	EXPECT_EQ(fd->get_ok()->get_text(), "Open");
	errors.clear();
	// The modes run from 0 to 4, so 5 is the first value refused. A refused mode or access leaves
	// the current one in place, as the checks after the messages show.
	fd->set_mode(FileDialog::Mode(5));
	EXPECT_EQ(errors.last(), "Index (int)p_mode = 5 is out of bounds (5 = 5).");
	fd->set_access(FileDialog::Access(-1));
	EXPECT_EQ(errors.last(), "Index p_access = -1 is out of bounds (3 = 3).");
	EXPECT_EQ(fd->get_mode(), FileDialog::MODE_OPEN_FILE);
	EXPECT_EQ(fd->get_access(), FileDialog::ACCESS_FILESYSTEM);
	EXPECT_EQ(ClassDB::get_integer_constant("FileDialog", "MODE_SAVE_FILE"), 4);
}

TEST_F(FileDialogTest, TheListShowsFoldersThenFilesInNaturalOrder) {
	// A trailing slash makes a folder. The names tell natural order from plain order: case is
	// ignored, so A.txt and b.txt come before file2, and digits compare as numbers, so file2 comes
	// before file10.
	touch({ "b.txt", "A.txt", "file10", "file2", ".hidden", "zeta/", "Alpha/", ".config/" });
	EXPECT_EQ(listing(), "") << "nothing is read before the dialog shows";
	show();
	EXPECT_EQ(listing(), "Alpha/ zeta/ A.txt b.txt file2 file10");
	// On a visible dialog the setter rebuilds the list at once; no invalidate() is needed.
	fd->set_show_hidden_files(true);
	EXPECT_EQ(listing(), ".config/ Alpha/ zeta/ .hidden A.txt b.txt file2 file10");
	EXPECT_FALSE(fd->get_hidden_toggle()->is_pressed()) << "the toggle button is not moved by the setter";
	// Names are shown as the file system gives them, bytes that look like markup included.
	touch({ "[b]bold[i]" });
	fd->invalidate();
	EXPECT_NE(entry("[b]bold[i]"), nullptr);
	// Hidden: changes wait for the next showing.
	fd->hide();
	touch({ "late" });
	// While hidden, invalidate() only marks the list as out of date. The mark stays until show()
	// reads the folder again and clears it.
	fd->invalidate();
	EXPECT_TRUE(fd->is_invalidated());
	EXPECT_EQ(entry("late"), nullptr);
	show();
	EXPECT_NE(entry("late"), nullptr);
	EXPECT_FALSE(fd->is_invalidated());
}

TEST_F(FileDialogTest, TheFilterSelectorOffersEachFilterTheirUnionAndAllFiles) {
	const struct Case {
		std::vector<const char *> filters;
		std::vector<const char *> entries;
	} cases[] = {
		{ {}, { "All Files (*)" } },
		{ { "*.png, *.jpg ; Images" }, { "Images (*.png, *.jpg)", "All Files (*)" } },
		{ { "*.png ; Images", "*.txt;Text" }, { "All Recognized (*.png, *.txt)", "Images (*.png)", "Text (*.txt)", "All Files (*)" } },
		{ { "  *.a  ;  Spaced  ; ignored" }, { "Spaced (*.a)", "All Files (*)" } },
		{ { "*.a ;" }, { "(*.a)", "All Files (*)" } },
		{ { "*.a" }, { "*.a (*.a)", "All Files (*)" } }, // no ";": the whole text describes too
		{ { "; Nothing" }, { "Nothing ()", "All Files (*)" } },
		{ { "*.1", "*.2", "*.3", "*.4", "*.5", "*.6" }, { "All Recognized (*.1, *.2, *.3, *.4, *.5, ...)", "*.1 (*.1)", "*.2 (*.2)", "*.3 (*.3)", "*.4 (*.4)", "*.5 (*.5)", "*.6 (*.6)", "All Files (*)" } },
	};
	for (const Case &c : cases) {
		Vector<String> filters;
		for (const char *f : c.filters) {
			filters.push_back(f);
		}
		fd->set_filters(filters);
		OptionButton *select = fd->get_filter_select();
		// Stops the test on a wrong count, because the loop below indexes c.entries by the
		// selector's count.
		ASSERT_EQ(select->get_item_count(), int(c.entries.size())) << c.entries[0];
		for (int i = 0; i < select->get_item_count(); i++) {
			EXPECT_EQ(select->get_item_text(i), c.entries[i]);
		}
		EXPECT_EQ(select->get_selected(), 0);
	}
}

TEST_F(FileDialogTest, EachFilterEntryListsTheFilesItsPatternsMatch) {
	touch({ "a.png", "PHOTO.PNG", "c.txt", "abc", "a.c", "notes", "pics/" });
	const struct Case {
		std::vector<const char *> filters;
		int entry;
		const char *listed;
	} cases[] = {
		{ { "*.png ; Images", "*.txt ; Text" }, 0, "pics/ a.png c.txt PHOTO.PNG" },
		{ { "*.png ; Images", "*.txt ; Text" }, 1, "pics/ a.png PHOTO.PNG" },
		{ { "*.png ; Images", "*.txt ; Text" }, 2, "pics/ c.txt" },
		{ { "*.png ; Images", "*.txt ; Text" }, 3, "pics/ a.c a.png abc c.txt notes PHOTO.PNG" },
		{ { "a?c" }, 0, "pics/ abc" }, // "?" is no "."
		{ { "; Everything" }, 0, "pics/ a.c a.png abc c.txt notes PHOTO.PNG" },
		{ { "   ; Blank" }, 0, "pics/" },
		{ { "notes, *.txt" }, 0, "pics/ c.txt notes" },
	};
	show();
	for (const Case &c : cases) {
		Vector<String> filters;
		for (const char *f : c.filters) {
			filters.push_back(f);
		}
		fd->set_filters(filters);
		// Must follow set_filters(), which puts the selection back on entry 0.
		choose_filter(c.entry);
		EXPECT_EQ(listing(), c.listed) << c.filters[0] << " entry " << c.entry;
	}
	// A plain name as a pattern also selects its file; else the first row is selected.
	EXPECT_EQ(fd->get_file_tree()->get_selected(), entry("notes"));
	fd->clear_filters();
	EXPECT_EQ(fd->get_file_tree()->get_selected(), entry("pics"));
}

TEST_F(FileDialogTest, OpeningAFolderListsFilesDimmedAndUnselectable) {
	touch({ "docs/", "readme" });
	fd->set_mode(FileDialog::MODE_OPEN_DIR);
	show();
	TreeItem *file = entry("readme");
	EXPECT_FALSE(file->is_selectable(0));
	EXPECT_EQ(file->get_custom_color(0), fd->get_color("files_disabled"));
	EXPECT_FALSE(fd->get_file_row()->is_visible());
	EXPECT_EQ(fd->get_file_tree()->get_selected(), nullptr) << "nothing selected after showing";
	// In this mode no selection is a valid answer, meaning the folder being shown, so OK stays
	// enabled and its text says which folder it would take.
	EXPECT_FALSE(fd->get_ok()->is_disabled());
	EXPECT_EQ(fd->get_ok()->get_text(), "Select Current Folder");
	pick("docs");
	EXPECT_EQ(fd->get_ok()->get_text(), "Select This Folder");
	fd->set_mode(FileDialog::MODE_SAVE_FILE);
	EXPECT_FALSE(fd->get_file_row()->is_visible()) << "the row comes back at the next showing";
	show();
	EXPECT_TRUE(fd->get_file_row()->is_visible());
}

TEST_F(FileDialogTest, TheOkButtonFollowsWhatIsSelected) {
	touch({ "docs/", "notes.txt" });
	fd->set_mode(FileDialog::MODE_OPEN_FILE);
	show();
	// Clears whatever row showing the dialog selected, so the check starts from no selection.
	fd->deselect_items();
	EXPECT_TRUE(fd->get_ok()->is_disabled());
	pick("docs");
	// A folder is no answer when a file is asked for: it neither enables OK nor fills the file
	// field.
	EXPECT_TRUE(fd->get_ok()->is_disabled());
	EXPECT_EQ(fd->get_line_edit()->get_text(), "");
	pick("notes.txt");
	EXPECT_FALSE(fd->get_ok()->is_disabled());
	EXPECT_EQ(fd->get_line_edit()->get_text(), "notes.txt");
	// A rebuild selects the row the file field names.
	fd->invalidate();
	EXPECT_EQ(fd->get_file_tree()->get_selected(), entry("notes.txt"));
}

TEST_F(FileDialogTest, TheCurrentFolderFileAndPathGoThroughTheirFields) {
	touch({ "sub/" });
	show();
	// The path is split at the last slash: the folder goes to one field and the name to the other.
	// Of "doc.txt" the first 3 characters are selected, so typing replaces the name and keeps the
	// extension.
	fd->set_current_path(dir.str("sub/doc.txt"));
	EXPECT_EQ(fd->get_current_dir(), dir.str("sub"));
	EXPECT_EQ(fd->get_current_file(), "doc.txt");
	EXPECT_EQ(fd->get_line_edit()->get_selection().end, 3) << "the name without its extension is selected";
	EXPECT_EQ(fd->get_current_path(), dir.str("sub/doc.txt"));
	// An empty path is ignored and doesn't clear the fields.
	fd->set_current_path("");
	EXPECT_EQ(fd->get_current_file(), "doc.txt");
	// Nothing is selected without an extension, nor when the only dot is the first character, as
	// there is no name before it.
	fd->set_current_file("README");
	EXPECT_FALSE(fd->get_line_edit()->get_selection().enabled);
	fd->set_current_file(".config");
	EXPECT_FALSE(fd->get_line_edit()->get_selection().enabled);
	EXPECT_TRUE(fd->get_line_edit()->has_focus());
	// A folder that cannot be entered leaves the dialog where it was.
	fd->get_line_edit()->set_text("kept?");
	fd->_dir_entered(dir.str("missing"));
	EXPECT_EQ(fd->get_current_dir(), dir.str("sub"));
	// The file field is emptied even though the folder didn't change.
	EXPECT_EQ(fd->get_current_file(), "");
	fd->_go_up();
	EXPECT_EQ(fd->get_current_dir(), dir.str());
	EXPECT_EQ(listing(), "sub/");
	// The path is put together from the text of the two fields, without entering the folder. A
	// folder text that already ends in a slash gets no second one: "/" and "a.txt" give "/a.txt".
	fd->get_path_edit()->set_text("/");
	fd->get_line_edit()->set_text("a.txt");
	EXPECT_EQ(fd->get_current_path(), "/a.txt");
}

} // namespace QV_TEST_UNIT
