// The FileDialog's listing beside GLib's file-name collation keys (Debian's
// libglib2.0-dev), what a GTK file chooser sorts names with.
//
// A folder of 20,000 files (a third each of .png, .jpg and .txt names with
// numbers in them, in the order the file system gives) and two filters,
// "*.png, *.jpg ; Images" and "*.txt ; Text", with the combined entry
// chosen. Ours: update_file_list, which reads the folder, sorts folders
// and files in natural order, matches the patterns and builds the list's
// rows. GLib's: the same folder read with g_dir_read_name, each name given
// its g_utf8_collate_key_for_filename key, the keys sorted, and each name
// (lower-cased) matched with g_pattern_match_simple against the lower-cased
// patterns; the names kept go into an array. Neither draws.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/gui/file_dialog.h"
#include "scene/gui/tree.h"
#include "scene/main/viewport.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <glib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const int FILES = 20000;

// The folder of the two rows, made once.
const TempDir &listing_folder() {
	static TempDir dir;
	static bool made = false;
	if (!made) {
		const char *extensions[] = { "png", "jpg", "txt" };
		for (int i = 0; i < FILES; i++) {
			dir.write("shot " + std::to_string((i * 7919) % FILES) + "." + extensions[i % 3], "");
		}
		made = true;
	}
	return dir;
}

void BM_FileDialog_List20000(benchmark::State &state) {
	const TempDir &dir = listing_folder();
	BenchScene scene;
	FileDialog *fd = memnew(FileDialog);
	scene.tree->get_root()->add_child(fd);
	fd->set_access(FileDialog::ACCESS_FILESYSTEM);
	fd->set_current_dir(dir.str());
	fd->add_filter("*.png, *.jpg ; Images");
	fd->add_filter("*.txt ; Text");
	int rows = 0;
	for (auto _ : state) {
		fd->update_file_list();
		rows = 0;
		for (TreeItem *it = fd->get_file_tree()->get_root()->get_children(); it; it = it->get_next()) {
			rows++;
		}
	}
	state.counters["rows"] = rows;
}
BENCHMARK(BM_FileDialog_List20000)->Unit(benchmark::kMillisecond);

void BM_GLibCollate_List20000(benchmark::State &state) {
	const TempDir &dir = listing_folder();
	const char *patterns[] = { "*.png", "*.jpg", "*.txt" };
	int rows = 0;
	for (auto _ : state) {
		GDir *d = g_dir_open(dir.path().c_str(), 0, nullptr);
		std::vector<std::pair<std::string, std::string>> keyed; // key, name
		while (const char *name = g_dir_read_name(d)) {
			gchar *key = g_utf8_collate_key_for_filename(name, -1);
			keyed.emplace_back(key, name);
			g_free(key);
		}
		g_dir_close(d);
		std::sort(keyed.begin(), keyed.end());
		GPtrArray *kept = g_ptr_array_new_with_free_func(g_free);
		for (const auto &k : keyed) {
			gchar *lower = g_utf8_strdown(k.second.c_str(), -1);
			for (const char *p : patterns) {
				if (g_pattern_match_simple(p, lower)) {
					g_ptr_array_add(kept, g_strdup(k.second.c_str()));
					break;
				}
			}
			g_free(lower);
		}
		rows = int(kept->len);
		g_ptr_array_free(kept, TRUE);
	}
	state.counters["rows"] = rows;
}
BENCHMARK(BM_GLibCollate_List20000)->Unit(benchmark::kMillisecond);

QV_BENCH_RATIO("BM_FileDialog_List20000", "BM_GLibCollate_List20000");

} // namespace
