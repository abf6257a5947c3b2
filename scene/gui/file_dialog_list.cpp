// FileDialog: the list of the current folder (folders first, then the files
// the chosen filter lets through, each group in natural order), moving
// between folders, the path and file fields, the OK button's state, and the
// current folder, file and path.

#include "core/io/dir_access.h"
#include "scene/gui/button.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/option_button.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/tree.h"

namespace {

// The metadata stored on each row. The handlers read the name and the folder flag from here rather
// than from the row's text or icon.
Dictionary file_dialog_entry(const String &p_name, bool p_dir) {
	Dictionary d;
	d["name"] = p_name;
	d["dir"] = p_dir;
	return d;
}

} // namespace

void FileDialog::update_file_list() {
	tree->clear();
	tree->get_v_scroll()->set_value(0);
	dir_accessor->list_dir_begin();
	TreeItem *root = tree->create_item();
	if (!root) {
		return; // the tree is in the middle of a click and refused (it reported it)
	}
	const Ref<Texture> folder_icon = get_icon("folder");
	const Ref<Texture> file_icon = get_icon("file");
	const Color folder_modulate = get_color("folder_icon_modulate");
	const Color file_modulate = get_color("file_icon_modulate");

	// Names are gathered into two groups before any row is made, so that each can be sorted by
	// itself and folders come first whatever order the accessor reports. An empty name ends the
	// listing.
	Vector<String> dirs;
	Vector<String> files;
	for (String name = dir_accessor->get_next(); !name.empty(); name = dir_accessor->get_next()) {
		if (name == "." || name == "..") {
			continue;
		}
		if (!show_hidden_files && dir_accessor->current_is_hidden()) {
			continue;
		}
		if (dir_accessor->current_is_dir()) {
			dirs.push_back(name);
		} else {
			files.push_back(name);
		}
	}
	dirs.sort_custom<NaturalNoCaseComparator>();
	files.sort_custom<NaturalNoCaseComparator>();

	for (int i = 0; i < dirs.size(); i++) {
		TreeItem *ti = tree->create_item(root);
		ti->set_text(0, dirs[i]);
		ti->set_icon(0, folder_icon);
		ti->set_icon_modulate(0, folder_modulate);
		ti->set_metadata(0, file_dialog_entry(dirs[i], true));
	}

	const Vector<String> patterns = _selected_patterns();
	const String typed = file_edit->get_text();
	for (int i = 0; i < files.size(); i++) {
		const String &name = files[i];
		String matched;
		// No patterns at all lets every file through; otherwise the first matching pattern
		// decides, ignoring case.
		bool shown = patterns.empty();
		for (int j = 0; j < patterns.size() && !shown; j++) {
			if (name.matchn(patterns[j])) {
				matched = patterns[j];
				shown = true;
			}
		}
		if (!shown) {
			continue;
		}
		TreeItem *ti = tree->create_item(root);
		ti->set_text(0, name);
		ti->set_icon(0, file_icon);
		ti->set_icon_modulate(0, file_modulate);
		if (mode == MODE_OPEN_DIR) {
			ti->set_custom_color(0, get_color("files_disabled"));
			ti->set_selectable(0, false);
		}
		ti->set_metadata(0, file_dialog_entry(name, false));
		// Preselects the file whose name is typed, or one that a pattern names literally: the
		// pattern "project.cfg" selects that file, while "*.cfg" equals no ordinary name.
		if (typed == name || matched == name) {
			ti->select(0);
		}
	}

	// With nothing selected so far, the first row is taken. Callers that run update_dir afterwards
	// clear this selection again through deselect_items.
	if (tree->get_root() && tree->get_root()->get_children() && !tree->get_selected()) {
		tree->get_root()->get_children()->select(0);
	}
}

void FileDialog::update_dir() {
	path_edit->set_text(dir_accessor->get_current_dir_without_drive());
	// The drive selector is filled only when _update_drives shows it, so a hidden one is left
	// alone.
	if (drive_select->is_visible()) {
		drive_select->select(dir_accessor->get_current_drive());
	}
	deselect_items();
}

// Reading a folder is put off while the dialog can't be seen; the flag then records that the list
// is out of date. Several changes to a hidden dialog thus cost no listing.
void FileDialog::invalidate() {
	if (is_visible_in_tree()) {
		update_file_list();
		invalidated = false;
	} else {
		invalidated = true;
	}
}

void FileDialog::_go_up() {
	dir_accessor->change_dir("..");
	update_file_list();
	update_dir();
}

void FileDialog::_dir_entered(const String &p_dir) {
	// A folder the accessor refuses (missing, or out of the view) leaves it
	// where it was; update_dir then writes that folder back into the field.
	dir_accessor->change_dir(p_dir);
	file_edit->set_text("");
	invalidate();
	// Coming after invalidate, this drops the row the rebuild selected, so the OK button reflects
	// the folder just entered and not its first entry.
	update_dir();
}

void FileDialog::set_current_dir(const String &p_dir) {
	dir_accessor->change_dir(p_dir);
	// Here the field is written before the list is rebuilt, the reverse of _dir_entered, so when
	// the dialog is visible the selection made by the rebuild survives.
	update_dir();
	invalidate();
}

void FileDialog::set_current_file(const String &p_file) {
	// The text must be set before invalidate, since the rebuild compares each file with it to find
	// the row to select.
	file_edit->set_text(p_file);
	update_dir();
	invalidate();
	const int lp = p_file.find_last(".");
	if (lp != -1) {
		// Selects the part before the last dot, so typing replaces the name and keeps the
		// extension: for "photo.png" the dot is at 5 and "photo" is selected.
		file_edit->select(0, lp);
		if (file_edit->is_inside_tree()) {
			file_edit->grab_focus();
		}
	}
}

void FileDialog::set_current_path(const String &p_path) {
	if (p_path.empty()) {
		return;
	}
	// Either kind of slash may come last. For "a/b/c.txt" the position is 3, giving the folder
	// "a/b" and the file "c.txt"; without a slash the current folder stays.
	const int pos = MAX(p_path.find_last("/"), p_path.find_last("\\"));
	if (pos == -1) {
		set_current_file(p_path);
		return;
	}
	set_current_dir(p_path.substr(0, pos));
	set_current_file(p_path.substr(pos + 1));
}

String FileDialog::get_current_dir() const {
	// Reads the field, not the accessor, so the result lacks the drive and follows whatever text
	// the field holds at the moment.
	return path_edit->get_text();
}

String FileDialog::get_current_file() const {
	return file_edit->get_text();
}

String FileDialog::get_current_path() const {
	return get_current_dir().plus_file(get_current_file());
}

void FileDialog::_tree_selected() {
	TreeItem *ti = tree->get_selected();
	if (!ti) {
		return;
	}
	const Dictionary d = ti->get_metadata(0);
	// Selecting a folder leaves the file field alone, so a name already typed is kept.
	if (!bool(d.get("dir", false))) {
		file_edit->set_text(d.get("name", String()));
	} else if (mode == MODE_OPEN_DIR) {
		get_ok()->set_text(RTR("Select This Folder"));
	}
	get_ok()->set_disabled(_is_open_should_be_disabled());
}

void FileDialog::deselect_items() {
	tree->deselect_all();
	if (tree->get_selected()) {
		return;
	}
	get_ok()->set_disabled(_is_open_should_be_disabled());
	if (mode == MODE_OPEN_FILE || mode == MODE_OPEN_FILES) {
		get_ok()->set_text(RTR("Open"));
	} else if (mode == MODE_OPEN_DIR) {
		get_ok()->set_text(RTR("Select Current Folder"));
	}
}

// With nothing selected, only the folder mode may confirm. With a selection, the first selected
// row must be of the kind the mode wants: a folder for MODE_OPEN_DIR, a file for the two file
// modes.
bool FileDialog::_is_open_should_be_disabled() {
	if (mode == MODE_OPEN_ANY || mode == MODE_SAVE_FILE) {
		return false;
	}
	TreeItem *ti = tree->get_next_selected(tree->get_root());
	if (!ti) {
		return mode != MODE_OPEN_DIR; // confirming then picks the current folder
	}
	const bool dir = bool(Dictionary(ti->get_metadata(0)).get("dir", false));
	return mode == MODE_OPEN_DIR ? !dir : dir;
}

void FileDialog::update_file_name() {
	const int sel = filter_select->get_selected();
	const int count = filter_select->get_item_count();
	int idx = -1;
	// Works from the row count: two rows are one filter and "All Files", more rows start with the
	// combined entry. With three filters there are five rows, so row 3 gives index 2, while rows 0
	// and 4 name no single filter and change nothing.
	if (sel == 0 && count == 2) {
		idx = 0;
	} else if (sel > 0 && count > 2 && sel - 1 < count - 2) {
		idx = sel - 1;
	}
	if (idx < 0 || idx >= filters.size()) {
		return;
	}
	// The extension is what the first pattern of the form "*.ext" fixes;
	// a filter without one leaves the name alone.
	const Vector<String> pieces = filters[idx].get_slice(";", 0).split(",");
	for (int i = 0; i < pieces.size(); i++) {
		const String pattern = pieces[i].strip_edges();
		const String ext = pattern.begins_with("*.") ? pattern.substr(2) : String();
		if (ext.empty() || ext.find("*") != -1 || ext.find("?") != -1) {
			continue;
		}
		// Only the last extension is replaced: with the pattern "*.PNG", "photo.jpg" becomes
		// "photo.png".
		file_edit->set_text(file_edit->get_text().get_basename() + "." + ext.to_lower());
		return;
	}
}
