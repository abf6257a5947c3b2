// FileDialog: the filter list and its selector, the drive selector and the
// hidden-files switch. A filter is "patterns ; description": patterns split
// at ",", each trimmed; text after a second ";" is ignored.

#include "core/io/dir_access.h"
#include "scene/gui/box_container.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/option_button.h"

namespace {

// The trimmed pattern list of a filter: the text before its first ";".
String file_dialog_pattern_text(const String &p_filter) {
	return p_filter.get_slice(";", 0).strip_edges();
}

// The patterns of one filter; an empty pattern part gives none, a blank
// piece an empty pattern (which matches nothing).
void file_dialog_append_patterns(const String &p_filter, Vector<String> &r_patterns) {
	const String text = p_filter.get_slice(";", 0);
	if (text.empty()) {
		return;
	}
	const Vector<String> pieces = text.split(",");
	for (int i = 0; i < pieces.size(); i++) {
		r_patterns.push_back(pieces[i].strip_edges());
	}
}

} // namespace

void FileDialog::add_filter(const String &p_filter) {
	filters.push_back(p_filter);
	// The selector is rebuilt before the list, because the list asks the selector which patterns
	// apply. The same order holds in clear_filters and set_filters.
	update_filters();
	invalidate();
}

void FileDialog::clear_filters() {
	filters = Vector<String>();
	update_filters();
	invalidate();
}

void FileDialog::set_filters(const Vector<String> &p_filters) {
	filters = p_filters;
	update_filters();
	invalidate();
}

void FileDialog::update_filters() {
	filter_select->clear();
	const int n = filters.size();
	// The combined entry exists only with two or more filters, and it shifts each filter's own
	// entry down by one. _selected_filter, update_file_name and the saving check in
	// _action_pressed all undo this shift, so a change of layout must reach them too.
	if (n > 1) {
		const int shown = MIN(5, n);
		String all;
		for (int i = 0; i < shown; i++) {
			if (i > 0) {
				all += ", ";
			}
			all += file_dialog_pattern_text(filters[i]);
		}
		// With seven filters the label names the first five and ends in ", ...". Only the label is
		// shortened; choosing the entry still applies all seven.
		if (n > shown) {
			all += ", ...";
		}
		filter_select->add_item(RTR("All Recognized") + " (" + all + ")");
	}
	for (int i = 0; i < n; i++) {
		const String patterns = file_dialog_pattern_text(filters[i]);
		const String description = filters[i].get_slice(";", 1).strip_edges();
		if (description.empty()) {
			filter_select->add_item("(" + patterns + ")");
		} else {
			filter_select->add_item(String(tr(description)) + " (" + patterns + ")");
		}
	}
	filter_select->add_item(RTR("All Files (*)"));
}

// Turns the selector's row into a filter index: -1 for no filtering, filters.size() for the
// combined entry. With two filters the rows are 0 combined, 1 and 2 the filters, 3 all files,
// which give 2, 0, 1 and -1.
int FileDialog::_selected_filter() const {
	const int sel = filter_select->get_selected();
	const int count = filter_select->get_item_count();
	const int n = filters.size();
	if (sel == count - 1 || n == 0) {
		return -1;
	}
	if (n > 1 && sel == 0) {
		return n; // the combined entry: every filter
	}
	const int idx = n > 1 ? sel - 1 : sel;
	return idx >= 0 && idx < n ? idx : -1;
}

// An empty result means that update_file_list shows every file, not none.
Vector<String> FileDialog::_selected_patterns() const {
	Vector<String> patterns;
	const int idx = _selected_filter();
	if (idx == filters.size()) {
		for (int i = 0; i < filters.size(); i++) {
			file_dialog_append_patterns(filters[i], patterns);
		}
	} else if (idx >= 0) {
		file_dialog_append_patterns(filters[idx], patterns);
	}
	return patterns;
}

void FileDialog::_filter_selected(int p_index) {
	// The name goes first: rebuilding the list selects the row equal to the typed name, so it must
	// already carry the new extension.
	update_file_name();
	update_file_list();
}

void FileDialog::_update_drives() {
	const int count = dir_accessor->get_drive_count();
	if (count == 0 || access != ACCESS_FILESYSTEM) {
		drive_select->hide();
		return;
	}
	drive_select->clear();
	// The selector moves between two boxes depending on what the accessor's drives are, and a node
	// must leave its old parent before it can be added to another.
	if (Node *parent = drive_select->get_parent()) {
		parent->remove_child(drive_select);
	}
	(dir_accessor->drives_are_shortcuts() ? shortcuts_box : drives_box)->add_child(drive_select);
	drive_select->show();
	for (int i = 0; i < dir_accessor->get_drive_count(); i++) {
		drive_select->add_item(dir_accessor->get_drive(i));
	}
	drive_select->select(dir_accessor->get_current_drive());
}

void FileDialog::_select_drive(int p_index) {
	const String drive = drive_select->get_item_text(p_index);
	dir_accessor->change_dir(drive);
	file_edit->set_text("");
	invalidate();
	update_dir();
}

void FileDialog::set_show_hidden_files(bool p_show) {
	show_hidden_files = p_show;
	invalidate();
}
