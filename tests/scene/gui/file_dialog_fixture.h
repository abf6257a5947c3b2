#ifndef QV_TEST_FILE_DIALOG_FIXTURE_H
#define QV_TEST_FILE_DIALOG_FIXTURE_H

// FileDialogFixture: the popup fixture with a FileDialog in the root that
// browses the whole file system from a temporary folder of the test's own,
// a tape of its three result signals, and helpers to read the list, pick
// a filter and select rows as the user would (the tree's selection reaches
// the dialog deferred, so they flush).

#include "core/io/file_access.h"
#include "scene/gui/button.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/option_button.h"
#include "scene/gui/tree.h"
#include "tests/scene/gui/popup_fixture.h"
#include "tests/support/temp_dir.h"

class FileDialogFixture : public PopupFixture {
protected:
	TempDir dir;
	FileDialog *fd = nullptr;

	void SetUp() override {
		PopupFixture::SetUp();
		root()->set_size(Size2(1024, 600));
		fd = memnew(FileDialog);
		root()->add_child(fd);
		fd->set_access(FileDialog::ACCESS_FILESYSTEM);
		fd->set_current_dir(dir.str());
		tape->watch(fd, "file_selected", 1);
		tape->watch(fd, "files_selected", 1);
		tape->watch(fd, "dir_selected", 1);
	}
	void touch(const std::vector<std::string> &p_names) {
		for (const std::string &n : p_names) {
			if (n.back() == '/') {
				dir.mkdir(n.substr(0, n.size() - 1));
			} else {
				dir.write(n, n);
			}
		}
	}
	void show() {
		fd->popup_centered(Size2(600, 400));
		flush();
	}
	// The names the list shows, in order; folders end in "/".
	std::string listing() {
		std::string out;
		TreeItem *root_item = fd->get_file_tree()->get_root();
		for (TreeItem *it = root_item ? root_item->get_children() : nullptr; it; it = it->get_next()) {
			const Dictionary d = it->get_metadata(0);
			out += std::string(out.empty() ? "" : " ") + String(d["name"]).utf8().get_data() + (bool(d["dir"]) ? "/" : "");
		}
		return out;
	}
	TreeItem *entry(const char *p_name) {
		TreeItem *root_item = fd->get_file_tree()->get_root();
		for (TreeItem *it = root_item ? root_item->get_children() : nullptr; it; it = it->get_next()) {
			if (it->get_text(0) == p_name) {
				return it;
			}
		}
		return nullptr;
	}
	// Selects the list row as a click would, and lets the dialog hear of it.
	void pick(const char *p_name) {
		entry(p_name)->select(0);
		flush();
	}
	void choose_filter(int p_index) {
		fd->get_filter_select()->select(p_index);
		fd->_filter_selected(p_index);
	}
	std::string in_dir(const std::string &p_rel) const { return dir.path(p_rel); }
};

#endif // QV_TEST_FILE_DIALOG_FIXTURE_H
