// Text typed into a file dialog browsing the user data folder, and a tree
// cell's option list: a filter string, a folder typed into the path field,
// a name typed into the file field and confirmed for saving, a new folder's
// name, and an option list given to a number cell. Nothing crashes, hangs
// or leaves "user://": the current folder and every folder made stay inside
// the dialog's root, and a chosen file name that climbs out of it (it goes
// out as typed) is one the file layer refuses to open.
//
// The input's lines (split at "\n") are the five texts, in that order;
// bytes become characters 0..255.

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/tree.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <vector>

namespace {

std::string fuzz_user_base; // holds "user" (the root) and "outside" beside it
String fuzz_user_root;

String fuzz_user_dir() {
	return fuzz_user_root;
}

int fuzz_remove_entry(const char *p_path, const struct stat *, int, struct FTW *) {
	::remove(p_path);
	return 0;
}

// Counts the entries beside the root: anything new there escaped it.
int fuzz_entries_beside_root() {
	int n = 0;
	DirAccess *d = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	if (d->change_dir(String(fuzz_user_base.c_str())) == OK && d->list_dir_begin() == OK) {
		for (String e = d->get_next(); !e.empty(); e = d->get_next()) {
			n++;
		}
	}
	memdelete(d);
	return n;
}

bool fuzz_inside(const String &p_path) {
	String resolved;
	return p_path.begins_with("user://") && FileAccess::resolve_below(String(), p_path.substr(7), resolved);
}

} // namespace

// Checks what the dialog chose: a path out of its root must be one the
// file layer refuses to open.
class FuzzChoiceCheck : public Object {
	QVCLASS(FuzzChoiceCheck, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("chosen", &FuzzChoiceCheck::chosen); }

public:
	void chosen(const String &p_path) {
		if (fuzz_inside(p_path)) {
			return;
		}
		FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE);
		if (f) {
			fprintf(stderr, "a path out of user:// the file dialog chose opens: %s\n", p_path.utf8().get_data());
			abort();
		}
	}
};

// The folder of the run, made once (the replay driver calls no initialiser).
void fuzz_make_base() {
	if (!fuzz_user_base.empty()) {
		return;
	}
	const char *tmp = getenv("TMPDIR");
	std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-fuzz-dialog-XXXXXX";
	std::vector<char> buf(base.begin(), base.end());
	buf.push_back(0);
	const char *made = mkdtemp(buf.data());
	if (!made) {
		abort();
	}
	fuzz_user_base = made;
	fuzz_user_root = String((fuzz_user_base + "/user").c_str());
	atexit([]() { nftw(fuzz_user_base.c_str(), fuzz_remove_entry, 16, FTW_DEPTH | FTW_PHYS); });
}

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

static void run(const uint8_t *data, size_t size) {
	if (size > 4096) {
		return;
	}
	Vector<String> fields = fuzz_units_of(data, size).split("\n");
	while (fields.size() < 5) {
		fields.push_back(String());
	}
	fuzz_make_base();
	nftw((fuzz_user_base + "/user").c_str(), fuzz_remove_entry, 16, FTW_DEPTH | FTW_PHYS);
	DirAccess *fs = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	fs->make_dir_recursive(fuzz_user_root.plus_file("saves"));
	memdelete(fs);
	const int beside = fuzz_entries_beside_root();

	FileAccess::RootFunc saved = FileAccess::get_user_data_dir_func();
	FileAccess::set_user_data_dir_func(&fuzz_user_dir);
	if (!ClassDB::class_exists("FuzzChoiceCheck")) {
		ClassDB::register_class<FuzzChoiceCheck>();
	}
	FuzzChoiceCheck check;
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	FileDialog *fd = memnew(FileDialog);
	tree->get_root()->add_child(fd);
	fd->connect("file_selected", &check, "chosen");
	fd->connect("dir_selected", &check, "chosen");
	fd->set_access(FileDialog::ACCESS_USERDATA);
	fd->add_filter(fields[0]);
	fd->popup_centered(Size2(400, 300));
	fd->_dir_entered(fields[1]);
	fd->set_current_path(fields[1]);
	fd->set_mode(FileDialog::MODE_SAVE_FILE);
	fd->get_line_edit()->set_text(fields[2]);
	fd->_action_pressed();
	fd->_save_confirm_pressed();
	fd->set_mode(FileDialog::MODE_OPEN_ANY);
	fd->_action_pressed();
	fd->_make_dir();
	fd->get_folder_name_edit()->set_text(fields[3]);
	fd->_make_dir_confirm();
	fd->_tree_item_activated();
	MessageQueue::get_singleton()->flush();
	if (!fuzz_inside(fd->get_current_dir())) {
		fprintf(stderr, "file dialog left user://: %s\n", fd->get_current_dir().utf8().get_data());
		abort();
	}

	Tree *t = fd->get_file_tree();
	TreeItem *cell = t->create_item();
	cell->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	cell->set_editable(0, true);
	cell->set_text(0, fields[4]);
	cell->set_range(0, fields[4].length() % 7);
	cell->select(0);
	t->edit_selected();
	t->popup_select(fields[4].length());
	MessageQueue::get_singleton()->flush();

	tree->finish();
	memdelete(tree);
	FileAccess::set_user_data_dir_func(saved);
	if (fuzz_entries_beside_root() != beside) {
		fprintf(stderr, "something was made beside user://\n");
		abort();
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	scene_fuzz::with_kept_scene(run, data, size);
	return 0;
}
