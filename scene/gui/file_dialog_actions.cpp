// FileDialog: turning the choice into "file_selected", "files_selected" or
// "dir_selected" per mode, the extension check and the overwrite question
// when saving, entering activated folders, the keyboard shortcuts and
// folder creation. Every successful choice hides the dialog itself (the OK
// button does not).

#include "core/io/dir_access.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/option_button.h"
#include "scene/gui/tree.h"
#include "scene/main/viewport.h"

namespace {

// Whether p_path matches a pattern of p_filter (the text before its ";").
bool file_dialog_filter_matches(const String &p_filter, const String &p_path) {
	const Vector<String> pieces = p_filter.get_slice(";", 0).split(",");
	for (int i = 0; i < pieces.size(); i++) {
		if (p_path.match(pieces[i].strip_edges())) {
			return true;
		}
	}
	return false;
}

} // namespace

void FileDialog::_action_pressed() {
	if (mode == MODE_OPEN_FILES) {
		const String dir = dir_accessor->get_current_dir();
		PoolVector<String> paths;
		for (TreeItem *ti = tree->get_next_selected(nullptr); ti; ti = tree->get_next_selected(ti)) {
			paths.push_back(dir.plus_file(ti->get_text(0)));
		}
		if (paths.size()) {
			emit_signal("files_selected", paths);
			hide();
		}
		return;
	}

	// A typed name that climbs out of the view is the caller's to refuse:
	// the file layer refuses such a path under res:// and user:// (and
	// file_exists below reports it).
	String f = dir_accessor->get_current_dir().plus_file(file_edit->get_text());
	if ((mode == MODE_OPEN_ANY || mode == MODE_OPEN_FILE) && dir_accessor->file_exists(f)) {
		emit_signal("file_selected", f);
		hide();
	} else if (mode == MODE_OPEN_ANY || mode == MODE_OPEN_DIR) {
		String path = dir_accessor->get_current_dir().replace("\\", "/");
		if (TreeItem *item = tree->get_selected()) {
			const Dictionary d = item->get_metadata(0);
			if (bool(d.get("dir", false))) {
				path = path.plus_file(d.get("name", String()));
			}
		}
		emit_signal("dir_selected", path);
		hide();
	}
	if (mode != MODE_SAVE_FILE) {
		return;
	}

	const int sel = filter_select->get_selected();
	const int count = filter_select->get_item_count();
	const int n = filters.size();
	bool valid = false;
	if (sel == count - 1 || n == 0) {
		valid = true;
	} else if (n > 1 && sel == 0) {
		for (int i = 0; i < n && !valid; i++) {
			valid = file_dialog_filter_matches(filters[i], f);
		}
	} else {
		const int idx = n > 1 ? sel - 1 : sel;
		if (idx < 0 || idx >= n) {
			valid = true;
		} else if (!filters[idx].get_slice(";", 0).empty()) {
			valid = file_dialog_filter_matches(filters[idx], f);
			if (!valid) {
				// The first pattern without its first character: ".png" for "*.png".
				f += filters[idx].get_slice(";", 0).split(",")[0].strip_edges().substr(1);
				file_edit->set_text(f.get_file());
				valid = true;
			}
		}
	}
	if (!valid) {
		extension_error->popup_centered_minsize(Size2(250, 80));
		return;
	}
	if (dir_accessor->file_exists(f)) {
		overwrite_dialog->set_text(RTR("File Exists, Overwrite?"));
		overwrite_dialog->popup_centered(Size2(200, 80));
		return;
	}
	emit_signal("file_selected", f);
	hide();
}

void FileDialog::_save_confirm_pressed() {
	const String f = dir_accessor->get_current_dir().plus_file(file_edit->get_text());
	emit_signal("file_selected", f);
	hide();
}

void FileDialog::_cancel_pressed() {
	file_edit->set_text("");
	invalidate();
	hide();
}

void FileDialog::_tree_item_activated() {
	TreeItem *item = tree->get_selected();
	if (!item) {
		return;
	}
	const Dictionary d = item->get_metadata(0);
	if (!bool(d.get("dir", false))) {
		_action_pressed();
		return;
	}
	dir_accessor->change_dir(d.get("name", String()));
	if (mode != MODE_SAVE_FILE) {
		file_edit->set_text(""); // a name typed for saving stays while moving between folders
	}
	// Not from inside the tree's own signal: it refuses to be rebuilt there.
	call_deferred("_update_file_list");
	call_deferred("_update_dir");
}

void FileDialog::_unhandled_input(const Ref<InputEvent> &p_event) {
	const Ref<InputEventKey> k = p_event;
	if (k.is_null() || !k->is_pressed() || !is_inside_tree() || get_viewport()->get_modal_stack_top() != this) {
		return;
	}
	switch (k->get_scancode()) {
		case KEY_BACKSPACE:
			_dir_entered("..");
			break;
		case KEY_F5:
			invalidate();
			break;
		case KEY_H:
			if (!k->get_command()) {
				return;
			}
			set_show_hidden_files(!show_hidden_files);
			break;
		default:
			return;
	}
	accept_event();
}

void FileDialog::_make_dir() {
	make_folder_dialog->popup_centered_minsize(Size2(250, 80));
	folder_name_edit->grab_focus();
}

void FileDialog::_make_dir_confirm() {
	const String name = folder_name_edit->get_text();
	const Error err = dir_accessor->make_dir(name);
	if (err == OK) {
		dir_accessor->change_dir(name);
		invalidate();
		update_filters();
		update_dir();
	} else {
		make_folder_error->popup_centered_minsize(Size2(250, 50));
	}
	folder_name_edit->set_text("");
}
