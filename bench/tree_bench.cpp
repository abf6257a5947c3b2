// The Tree's cursor moves beside GTK 3's GtkTreeView over a GtkTreeStore
// (Debian's libgtk-3-dev), the toolkit tree a desktop program would use.
//
// 10,000 rows two levels deep (a root, 100 rows under it, 99 under each of
// those, all expanded) in an 800 x 600 view; one iteration is 1,000 presses
// of "down" from the top, each followed by a whole redraw. Ours: "ui_down"
// through the tree's input handler (the selection walk, keeping the cursor
// in view), then the draw notification recording canvas commands. GTK's:
// the next visible row made the cursor (gtk_tree_view_set_cursor selects it
// and scrolls to it; its key binding would do the same but needs a focused
// toplevel), then gtk_widget_draw into a cairo recording surface, which
// records drawing as our canvas does. GTK needs a display (DISPLAY, for
// example a private Xvfb): without one its row is skipped.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "core/classes/image.h"
#include "core/os/input_event.h"
#include "core/os/input_map.h"
#include "scene/gui/tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/texture_image.h"

#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

namespace {

const int BRANCHES = 100;
const int LEAVES = 99; // 1 + 100 + 100 x 99 = 10,000 rows
const int PRESSES = 1000;

// A 13-pixel font of the printable ASCII characters, 7 pixels apart.
Ref<BitmapFont> tree_bench_font() {
	Ref<Image> image;
	image.instance();
	image->create(7 * 95, 13, false, Image::FORMAT_LA8);
	Ref<ImageTexture> page;
	page.instance();
	page->create_from_image(image, 0);
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(13);
	font->set_ascent(10);
	font->add_texture(page);
	for (int c = 32; c < 127; c++) {
		font->add_char(c, 0, Rect2((c - 32) * 7, 0, 7, 13), Vector2(), 7);
	}
	return font;
}

void BM_Tree_DownPresses(benchmark::State &state) {
	BenchScene scene;
	// The actions the tree asks about, as a project's settings declare them.
	InputMap *map = InputMap::get_singleton() ? nullptr : memnew(InputMap);
	for (const char *a : { "ui_right", "ui_left", "ui_up", "ui_down", "ui_page_down", "ui_page_up", "ui_accept", "ui_select" }) {
		if (!InputMap::get_singleton()->has_action(a)) {
			InputMap::get_singleton()->add_action(a);
		}
	}
	Ref<Theme> theme;
	theme.instance();
	theme->set_font("font", "Tree", tree_bench_font());
	Tree *t = memnew(Tree);
	t->set_theme(theme);
	t->set_size(Size2(800, 600));
	scene.tree->get_root()->add_child(t);
	TreeItem *root = t->create_item();
	root->set_text(0, "root");
	for (int b = 0; b < BRANCHES; b++) {
		TreeItem *branch = t->create_item(root);
		branch->set_text(0, "branch " + itos(b));
		for (int l = 0; l < LEAVES; l++) {
			t->create_item(branch)->set_text(0, "leaf " + itos(b) + "." + itos(l));
		}
	}
	MessageQueue::get_singleton()->flush();
	Ref<InputEventAction> down;
	down.instance();
	down->set_action("ui_down");
	down->set_pressed(true);
	for (auto _ : state) {
		root->select(0);
		for (int i = 0; i < PRESSES; i++) {
			t->_gui_input(down);
			t->update();
			MessageQueue::get_singleton()->flush();
		}
	}
	state.SetItemsProcessed(state.iterations() * PRESSES);
	if (map) {
		memdelete(map);
	}
}
BENCHMARK(BM_Tree_DownPresses)->Unit(benchmark::kMillisecond);

// The row after p_iter in the view's order, everything being expanded.
bool gtk_bench_next_row(GtkTreeModel *p_model, GtkTreeIter *p_iter) {
	GtkTreeIter next;
	if (gtk_tree_model_iter_children(p_model, &next, p_iter)) {
		*p_iter = next;
		return true;
	}
	GtkTreeIter at = *p_iter;
	while (true) {
		next = at;
		if (gtk_tree_model_iter_next(p_model, &next)) {
			*p_iter = next;
			return true;
		}
		GtkTreeIter parent;
		if (!gtk_tree_model_iter_parent(p_model, &parent, &at)) {
			return false;
		}
		at = parent;
	}
}

void BM_GtkTreeView_DownPresses(benchmark::State &state) {
	if (!gtk_init_check(nullptr, nullptr)) {
		state.SkipWithError("GTK has no display");
		return;
	}
	GtkTreeStore *store = gtk_tree_store_new(1, G_TYPE_STRING);
	GtkTreeIter root;
	gtk_tree_store_insert_with_values(store, &root, nullptr, -1, 0, "root", -1);
	char text[32];
	for (int b = 0; b < BRANCHES; b++) {
		GtkTreeIter branch;
		snprintf(text, sizeof(text), "branch %d", b);
		gtk_tree_store_insert_with_values(store, &branch, &root, -1, 0, text, -1);
		for (int l = 0; l < LEAVES; l++) {
			GtkTreeIter leaf;
			snprintf(text, sizeof(text), "leaf %d.%d", b, l);
			gtk_tree_store_insert_with_values(store, &leaf, &branch, -1, 0, text, -1);
		}
	}
	GtkTreeModel *model = GTK_TREE_MODEL(store);
	GtkWidget *view = gtk_tree_view_new_with_model(model);
	gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
	gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, "Name", gtk_cell_renderer_text_new(), "text", 0, nullptr);
	GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
	gtk_container_add(GTK_CONTAINER(scrolled), view);
	GtkWidget *window = gtk_offscreen_window_new();
	gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
	gtk_container_add(GTK_CONTAINER(window), scrolled);
	gtk_widget_show_all(window);
	gtk_tree_view_expand_all(GTK_TREE_VIEW(view));
	while (gtk_events_pending()) {
		gtk_main_iteration();
	}
	GtkTreePath *top = gtk_tree_path_new_first();
	for (auto _ : state) {
		gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), top, nullptr, FALSE);
		GtkTreeIter at = root;
		for (int i = 0; i < PRESSES; i++) {
			if (gtk_bench_next_row(model, &at)) {
				GtkTreePath *path = gtk_tree_model_get_path(model, &at);
				gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), path, nullptr, FALSE);
				gtk_tree_path_free(path);
			}
			while (gtk_events_pending()) {
				gtk_main_iteration();
			}
			// A fresh recording per draw, as our canvas item starts empty at each.
			cairo_surface_t *recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
			cairo_t *cr = cairo_create(recording);
			gtk_widget_draw(window, cr);
			cairo_destroy(cr);
			cairo_surface_destroy(recording);
		}
	}
	state.SetItemsProcessed(state.iterations() * PRESSES);
	gtk_tree_path_free(top);
	gtk_widget_destroy(window);
	g_object_unref(store);
}
BENCHMARK(BM_GtkTreeView_DownPresses)->Unit(benchmark::kMillisecond);

QV_BENCH_RATIO("BM_Tree_DownPresses", "BM_GtkTreeView_DownPresses");

} // namespace
