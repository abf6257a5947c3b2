#ifndef QV_FILE_DIALOG_H
#define QV_FILE_DIALOG_H

// FileDialog: a confirmation dialog for choosing what to open or where to
// save: one file, several files, a folder, a file or a folder, or a name to
// save under. A path bar, a Tree listing the current folder (folders first,
// then the files the chosen filter lets through, each group in natural
// order) and a row with the file name and the filter, plus four secondary
// dialogs of its own (overwrite question, folder creation and its error,
// extension error).
//
// It browses the game's resources, the user data folder or the whole file
// system through a directory accessor it owns. Under the first two, every
// path stays inside "res://" or "user://": the accessor drops steps out of
// its root and refuses a path that climbs out of it.
// The list shows the names from the file system as they are.
//
// Every list item carries in column 0 {"name": String, "dir": bool}; the
// dialog learns what an item stands for from it, never from its text. The
// list is rebuilt lazily: while hidden, changes only mark it invalid.
//
// Sources: file_dialog.cpp (construction, modes, access, showing),
// file_dialog_filters.cpp (filters, drives, hidden files),
// file_dialog_list.cpp (listing and navigation), file_dialog_actions.cpp
// (choosing, overwriting, shortcuts, folder creation), file_dialog_bind.cpp
// (the script interface).

#include "scene/gui/dialogs.h"

class DirAccess;
class HBoxContainer;
class LineEdit;
class OptionButton;
class ToolButton;
class Tree;
class VBoxContainer;

class FileDialog : public ConfirmationDialog {
	QVCLASS(FileDialog, ConfirmationDialog);

public:
	enum Access : int {
		ACCESS_RESOURCES,
		ACCESS_USERDATA,
		ACCESS_FILESYSTEM,
	};

	enum Mode : int {
		MODE_OPEN_FILE,
		MODE_OPEN_FILES,
		MODE_OPEN_DIR,
		MODE_OPEN_ANY,
		MODE_SAVE_FILE,
	};

private:
	// Every widget is made by the constructor, lives in the dialog's subtree
	// and is never replaced.
	ConfirmationDialog *make_folder_dialog;
	LineEdit *folder_name_edit;
	Button *make_folder_button;
	Access access = ACCESS_RESOURCES;
	VBoxContainer *vbox;
	Mode mode = MODE_SAVE_FILE;
	LineEdit *path_edit;
	HBoxContainer *drives_box; // holds drive_select when drives are real drives
	HBoxContainer *shortcuts_box; // holds drive_select when drives are shortcuts
	OptionButton *drive_select;
	Tree *tree; // the list of the current folder
	HBoxContainer *file_row;
	LineEdit *file_edit;
	OptionButton *filter_select;
	AcceptDialog *make_folder_error;
	AcceptDialog *extension_error;
	DirAccess *dir_accessor = nullptr; // owned; always of the type numbered like access
	ConfirmationDialog *overwrite_dialog;
	ToolButton *go_up_button;
	ToolButton *refresh_button;
	ToolButton *hidden_toggle;
	Vector<String> filters; // "patterns ; description" each
	bool mode_overrides_title = true;
	bool show_hidden_files = false;
	bool invalidated = true; // the list must be rebuilt before it is next shown

	// A new accessor of p_access, placed at the root of its view.
	static DirAccess *_make_accessor(Access p_access);
	// Whether p_path stays in the view of the current access.
	// The patterns the filter selector's choice stands for.
	Vector<String> _selected_patterns() const;
	// The filter entry the selector's choice stands for, -1 for all files.
	int _selected_filter() const;
	void _set_tool_icon_colors();

	// Script forms.
	void _tree_multi_selected(Object *p_object, int p_cell, bool p_selected) { _tree_selected(); }

protected:
	void _post_popup() override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Modes and access (file_dialog.cpp).
	void set_mode(Mode p_mode);
	Mode get_mode() const { return mode; }
	void set_access(Access p_access);
	Access get_access() const { return access; }
	void set_mode_overrides_title(bool p_override) { mode_overrides_title = p_override; }
	bool is_mode_overriding_title() const { return mode_overrides_title; }
	VBoxContainer *get_vbox() { return vbox; }
	LineEdit *get_line_edit() { return file_edit; }

	// Filters, drives, hidden files (file_dialog_filters.cpp).
	void add_filter(const String &p_filter);
	void clear_filters();
	void set_filters(const Vector<String> &p_filters);
	Vector<String> get_filters() const { return filters; }
	void update_filters();
	void _filter_selected(int p_index);
	void _update_drives();
	void _select_drive(int p_index);
	void set_show_hidden_files(bool p_show);
	bool is_showing_hidden_files() const { return show_hidden_files; }

	// Listing and navigation (file_dialog_list.cpp).
	void update_file_list();
	void update_dir();
	void invalidate();
	void _go_up();
	void _dir_entered(const String &p_dir);
	void set_current_dir(const String &p_dir);
	void set_current_file(const String &p_file);
	void set_current_path(const String &p_path);
	String get_current_dir() const;
	String get_current_file() const;
	String get_current_path() const;
	void _tree_selected();
	void deselect_items();
	void update_file_name();
	bool _is_open_should_be_disabled();

	// Choosing, shortcuts, folder creation (file_dialog_actions.cpp).
	void _action_pressed();
	void _file_entered(const String &p_file) { _action_pressed(); }
	void _save_confirm_pressed();
	void _cancel_pressed();
	void _tree_item_activated();
	void _unhandled_input(const Ref<InputEvent> &p_event);
	void _make_dir();
	void _make_dir_confirm();

	// The inner widgets, for the tests.
	Tree *get_file_tree() const { return tree; }
	LineEdit *get_path_edit() const { return path_edit; }
	OptionButton *get_filter_select() const { return filter_select; }
	OptionButton *get_drive_select() const { return drive_select; }
	HBoxContainer *get_file_row() const { return file_row; }
	Button *get_make_folder_button() const { return make_folder_button; }
	ToolButton *get_hidden_toggle() const { return hidden_toggle; }
	ConfirmationDialog *get_make_folder_dialog() const { return make_folder_dialog; }
	LineEdit *get_folder_name_edit() const { return folder_name_edit; }
	AcceptDialog *get_make_folder_error() const { return make_folder_error; }
	AcceptDialog *get_extension_error() const { return extension_error; }
	ConfirmationDialog *get_overwrite_dialog() const { return overwrite_dialog; }
	bool is_invalidated() const { return invalidated; }

	FileDialog();
	~FileDialog() override;
};

#endif // QV_FILE_DIALOG_H
