// FileDialog: construction of the widget tree and its connections, the
// modes and the access kinds, the theme handling and what happens right
// after the dialog pops up.

#include "scene/gui/file_dialog.h"

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "scene/gui/box_container.h"
#include "scene/gui/button.h"
#include "scene/gui/label.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/option_button.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/tree.h"

FileDialog::FileDialog() {
	vbox = memnew(VBoxContainer);
	add_child(vbox);

	// Set directly, because set_mode works on make_folder_button and tree, which do not exist yet.
	mode = MODE_SAVE_FILE;
	set_title(RTR("Save a File"));

	HBoxContainer *path_bar = memnew(HBoxContainer);
	go_up_button = memnew(ToolButton);
	go_up_button->set_tooltip(RTR("Go to parent folder."));
	path_bar->add_child(go_up_button);
	go_up_button->connect("pressed", this, "_go_up");
	path_bar->add_child(memnew(Label(RTR("Path:"))));
	drives_box = memnew(HBoxContainer);
	path_bar->add_child(drives_box);
	drive_select = memnew(OptionButton);
	drive_select->connect("item_selected", this, "_select_drive");
	path_bar->add_child(drive_select);
	path_edit = memnew(LineEdit);
	path_bar->add_child(path_edit);
	path_edit->set_h_size_flags(SIZE_EXPAND_FILL);
	refresh_button = memnew(ToolButton);
	refresh_button->set_tooltip(RTR("Refresh files."));
	refresh_button->connect("pressed", this, "_update_file_list");
	path_bar->add_child(refresh_button);
	hidden_toggle = memnew(ToolButton);
	hidden_toggle->set_toggle_mode(true);
	// The initial state is applied before "toggled" is connected, so it cannot call
	// set_show_hidden_files on a half-built dialog.
	hidden_toggle->set_pressed(show_hidden_files);
	hidden_toggle->set_tooltip(RTR("Toggle the visibility of hidden files."));
	hidden_toggle->connect("toggled", this, "set_show_hidden_files");
	path_bar->add_child(hidden_toggle);
	shortcuts_box = memnew(HBoxContainer);
	path_bar->add_child(shortcuts_box);
	make_folder_button = memnew(Button);
	make_folder_button->set_text(RTR("Create Folder"));
	make_folder_button->connect("pressed", this, "_make_dir");
	path_bar->add_child(make_folder_button);
	vbox->add_child(path_bar);

	tree = memnew(Tree);
	tree->set_hide_root(true);
	vbox->add_margin_child(RTR("Directories & Files:"), tree, true);

	file_row = memnew(HBoxContainer);
	file_row->add_child(memnew(Label(RTR("File:"))));
	file_edit = memnew(LineEdit);
	// Together with the filter's ratio of 3, this splits the row's stretch space 4 to 3: of 700
	// pixels the name gets 400 and the filter 300.
	file_edit->set_stretch_ratio(4);
	file_edit->set_h_size_flags(SIZE_EXPAND_FILL);
	file_row->add_child(file_edit);
	filter_select = memnew(OptionButton);
	filter_select->set_stretch_ratio(3);
	filter_select->set_h_size_flags(SIZE_EXPAND_FILL);
	// Clipping keeps a long filter description from widening the whole dialog.
	filter_select->set_clip_text(true);
	file_row->add_child(filter_select);
	vbox->add_child(file_row);

	// set_access would not do here: access already holds ACCESS_RESOURCES, so it would return
	// before making an accessor.
	dir_accessor = _make_accessor(ACCESS_RESOURCES);
	access = ACCESS_RESOURCES;
	_update_drives();

	connect("confirmed", this, "_action_pressed");
	// Selection is handled deferred, after the tree has finished the input that caused it, not in
	// the middle of its signal.
	tree->connect("multi_selected", this, "_tree_multi_selected", varray(), CONNECT_DEFERRED);
	tree->connect("cell_selected", this, "_tree_selected", varray(), CONNECT_DEFERRED);
	tree->connect("item_activated", this, "_tree_item_activated");
	tree->connect("nothing_selected", this, "deselect_items");
	path_edit->connect("text_entered", this, "_dir_entered");
	file_edit->connect("text_entered", this, "_file_entered");
	filter_select->connect("item_selected", this, "_filter_selected");

	overwrite_dialog = memnew(ConfirmationDialog);
	// Being top-level keeps a nested dialog out of _is_content; otherwise the layout would stretch
	// it over the same rect as vbox.
	overwrite_dialog->set_as_toplevel(true);
	add_child(overwrite_dialog);
	overwrite_dialog->connect("confirmed", this, "_save_confirm_pressed");

	make_folder_dialog = memnew(ConfirmationDialog);
	make_folder_dialog->set_title(RTR("Create Folder"));
	VBoxContainer *folder_column = memnew(VBoxContainer);
	make_folder_dialog->add_child(folder_column);
	folder_name_edit = memnew(LineEdit);
	folder_column->add_margin_child(RTR("Name:"), folder_name_edit);
	add_child(make_folder_dialog);
	// Accepting the name field now acts like the OK button: the folder dialog hides and emits
	// confirmed, which runs _make_dir_confirm.
	make_folder_dialog->register_text_enter(folder_name_edit);
	make_folder_dialog->connect("confirmed", this, "_make_dir_confirm");

	make_folder_error = memnew(AcceptDialog);
	make_folder_error->set_text(RTR("Could not create folder."));
	add_child(make_folder_error);
	extension_error = memnew(AcceptDialog);
	extension_error->set_text(RTR("Must use a valid extension."));
	add_child(extension_error);

	update_filters();
	update_dir();
	// OK must not close the dialog by itself, since _action_pressed may still have a question or
	// an error to show.
	set_hide_on_ok(false);
	// Set last, so the first popup rebuilds the list whatever the calls above did to the flag.
	invalidated = true;
}

FileDialog::~FileDialog() {
	// The accessor is not a node, so the tree does not free it as it does the widgets. It is null
	// if the factory failed in the constructor.
	if (dir_accessor) {
		memdelete(dir_accessor);
	}
}

DirAccess *FileDialog::_make_accessor(Access p_access) {
	// The direct cast requires Access and DirAccess::AccessType to number their kinds in the same
	// order.
	DirAccess *da = DirAccess::create(DirAccess::AccessType(p_access));
	ERR_FAIL_NULL_V(da, nullptr);
	// The factory's accessor starts where the process runs. Left there, a
	// resources or user-data dialog would list a folder outside its view,
	// hand out absolute paths from it and create folders in it, while the
	// accessor refuses every step from it back into the view but a typed
	// root: these views start at their roots instead.
	if (p_access == ACCESS_RESOURCES && FileAccess::has_resource_path()) {
		// For user data, the condition of the next branch does the entering itself; its body runs
		// only if that failed, then creates the folder and tries once more. A second failure is
		// printed and the accessor is returned all the same.
		da->change_dir("res://");
	} else if (p_access == ACCESS_USERDATA && da->change_dir("user://") != OK) {
		// A game that never saved has no user folder yet.
		da->make_dir_recursive("user://");
		if (da->change_dir("user://") != OK) {
			ERR_PRINT("The user data folder cannot be entered.");
		}
	}
	return da;
}

// ---- Modes and access ---------------------------------------------------------------------------

void FileDialog::set_mode(Mode p_mode) {
	// The range check also guards the table below, whose rows must follow the order of the Mode
	// enum.
	ERR_FAIL_INDEX((int)p_mode, 5);
	mode = p_mode;
	struct ModeTexts {
		const char *ok;
		const char *title;
		bool make_folder;
	};
	// The table holds the source texts; they are translated at each use, so a static table does
	// not freeze one language.
	static const ModeTexts texts[5] = {
		{ "Open", "Open a File", false },
		{ "Open", "Open File(s)", false },
		{ "Select Current Folder", "Open a Directory", true },
		{ "Open", "Open a File or Directory", true },
		{ "Save", "Save a File", true },
	};
	get_ok()->set_text(RTR(texts[p_mode].ok));
	if (mode_overrides_title) {
		set_title(RTR(texts[p_mode].title));
	}
	if (texts[p_mode].make_folder) {
		make_folder_button->show();
	} else {
		make_folder_button->hide();
	}
	// The mode also decides which signal reports a selection: multi_selected for several files,
	// cell_selected otherwise.
	tree->set_select_mode(mode == MODE_OPEN_FILES ? Tree::SELECT_MULTI : Tree::SELECT_SINGLE);
}

void FileDialog::set_access(Access p_access) {
	ERR_FAIL_INDEX(p_access, 3);
	if (access == p_access) {
		return;
	}
	// The new accessor is made before the old one is freed, so a failure leaves the dialog working
	// with its previous access.
	DirAccess *da = _make_accessor(p_access);
	ERR_FAIL_NULL(da);
	memdelete(dir_accessor);
	dir_accessor = da;
	access = p_access;
	// Accessor and access are both switched by now; the refreshes below must not see one without
	// the other.
	_update_drives();
	invalidate();
	update_filters();
	update_dir();
}

// ---- Theme and showing --------------------------------------------------------------------------

void FileDialog::_set_tool_icon_colors() {
	const Color normal = get_color("font_color", "ToolButton");
	const Color hover = get_color("font_color_hover", "ToolButton");
	const Color pressed = get_color("font_color_pressed", "ToolButton");
	// The icons take the text colors of ToolButton, state by state, so they match its labels under
	// any theme.
	for (ToolButton *b : { go_up_button, refresh_button, hidden_toggle }) {
		b->add_color_override("icon_color_normal", normal);
		b->add_color_override("icon_color_hover", hover);
		b->add_color_override("icon_color_pressed", pressed);
	}
}

void FileDialog::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			go_up_button->set_icon(get_icon("parent_folder"));
			refresh_button->set_icon(get_icon("reload"));
			hidden_toggle->set_icon(get_icon("toggle_hidden"));
			_set_tool_icon_colors();
			break;
		case NOTIFICATION_THEME_CHANGED:
			_set_tool_icon_colors();
			break;
		case NOTIFICATION_POPUP_HIDE:
			// Pairs with _post_popup, which turns this on; a hidden dialog must not react to keys
			// meant for others.
			set_process_unhandled_input(false);
			break;
		default:
			break;
	}
}

void FileDialog::_post_popup() {
	// The base gives focus to the OK button, so it has to run before the focus is moved below.
	ConfirmationDialog::_post_popup();
	// Changes made while hidden only set the flag; the rebuild is paid for once, here.
	if (invalidated) {
		update_file_list();
		invalidated = false;
	}
	if (mode == MODE_SAVE_FILE) {
		file_edit->grab_focus();
	} else {
		tree->grab_focus();
	}
	set_process_unhandled_input(true);
	if (mode == MODE_OPEN_DIR) {
		// Choosing a folder starts with nothing selected and hides the name and filter row. The
		// other branch shows the row again because the mode may change between popups.
		deselect_items();
		file_row->hide();
	} else {
		file_row->show();
	}
}
