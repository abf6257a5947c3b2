// The multi-line editor on a generated C file of 100,000 lines (5 MB)
// beside GtkSourceView 4 (Debian's libgtksourceview-4-dev), both with
// DejaVu Sans Mono at 14 pixels in an 800 x 600 view, syntax colouring
// off, word wrap off (/0) and on (/1):
//
// - Load: the whole text set, then one draw of the first page.
// - ScrollPages: top to bottom a page at a time, one draw per page.
// - Type1000: 1,000 characters typed one by one at the end of line 50,000
//   (the edits and their undo records; no draws).
// - UndoAll: the typing above undone to nothing.
// - WholeWordSearch: a case-sensitive whole-word search from the top for a
//   word that stands alone only near the end (inside longer words on one
//   line in ten before it).
//
// The engine draws into the recording rasteriser (canvas commands, no
// GPU); GtkSourceView draws onto cairo's recording surface, so neither
// rasterises. GtkSourceView needs an X display (scripts/bench.sh under
// Xvfb); its rows skip without one.
//
// Paste10MBx100 is the memory row: 10 MB replacing the whole text 100
// times through paste, every paste kept whole in the undo history, which
// is bounded by entries only (scripts/text_edit_memory.sh runs it under
// heaptrack or valgrind's massif).

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/gui/text_edit.h"
#include "scene/main/viewport.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/style_box.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#ifdef QV_HAVE_GTKSOURCEVIEW
#include <gtksourceview/gtksource.h>
#endif

namespace {

const char *const TE_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const int TE_LINES = 100000;
const int TE_TYPE_LINE = 50000;
const int TE_TYPED = 1000;
const int TE_WIDTH = 800;
const int TE_HEIGHT = 600;

// One line in ten is a long comment (it wraps at 800 pixels); the others
// are short statements. The whole-word needle stands alone once, near the
// end; before that it is only part of longer words.
std::string te_source() {
	std::string s;
	s.reserve(TE_LINES * 51);
	char line[256];
	for (int i = 0; i < TE_LINES; i++) {
		if (i == TE_LINES - 10) {
			snprintf(line, sizeof(line), "\tint zebra = %06d;", i);
		} else if (i % 10 == 0) {
			snprintf(line, sizeof(line), "\t/* line %06d: zebras and zebrafish keep the long comment of this block going well past the width of one row of the view, twice */", i);
		} else {
			snprintf(line, sizeof(line), "\tvalue_%06d = compute(value, %6d) + 1;", i, i % 977);
		}
		s += line;
		if (i + 1 < TE_LINES) {
			s += '\n';
		}
	}
	return s;
}

const std::string &te_source_cached() {
	static const std::string text = te_source();
	return text;
}

// ---- The engine --------------------------------------------------------------------------------

struct TextEditBench {
	BenchScene scene;
	TextEdit *te = nullptr;

	explicit TextEditBench(bool p_wrap) {
		Ref<DynamicFontData> data;
		data.instance();
		data->set_font_path(TE_FONT_PATH);
		Ref<DynamicFont> font;
		font.instance();
		font->set_size(14);
		font->set_font_data(data);
		te = memnew(TextEdit);
		te->add_font_override("font", font);
		te->set_wrap_enabled(p_wrap);
		scene.tree->get_root()->add_child(te);
		te->set_size(Size2(TE_WIDTH, TE_HEIGHT));
		draw();
	}
	void draw() {
		te->update();
		MessageQueue::get_singleton()->flush();
	}
	void load() {
		String text;
		text.parse_utf8(te_source_cached().c_str(), int(te_source_cached().size()));
		te->set_text(text);
		draw();
	}
	void type(int p_count) {
		Ref<InputEventKey> k;
		k.instance();
		k->set_pressed(true);
		for (int i = 0; i < p_count; i++) {
			const CharType c = 'a' + i % 26;
			k->set_scancode(KEY_A + i % 26);
			k->set_unicode(c);
			te->_gui_input(k);
		}
	}
	void caret_to_typing_line() {
		te->cursor_set_line(TE_TYPE_LINE);
		te->cursor_set_column(te->get_line(TE_TYPE_LINE).length());
	}
};

void BM_TextEdit_Load(benchmark::State &state) {
	TextEditBench b(state.range(0));
	for (auto _ : state) {
		b.load();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(te_source_cached().size()));
}
BENCHMARK(BM_TextEdit_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TextEdit_ScrollPages(benchmark::State &state) {
	TextEditBench b(state.range(0));
	b.load();
	const int page = b.te->get_visible_rows();
	int pages = 0;
	for (auto _ : state) {
		pages = 0;
		for (double v = 0;; v += page) {
			b.te->set_v_scroll(v);
			b.draw();
			pages++;
			if (b.te->get_v_scroll() < v) {
				break; // held at the end of the range: the last page
			}
		}
	}
	state.counters["pages"] = pages;
}
BENCHMARK(BM_TextEdit_ScrollPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TextEdit_Type1000(benchmark::State &state) {
	TextEditBench b(state.range(0));
	b.load();
	for (auto _ : state) {
		state.PauseTiming();
		b.te->clear_undo_history();
		b.caret_to_typing_line();
		state.ResumeTiming();
		b.type(TE_TYPED);
		state.PauseTiming();
		b.te->undo();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_TextEdit_Type1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TextEdit_UndoAll(benchmark::State &state) {
	TextEditBench b(state.range(0));
	b.load();
	const String original = b.te->get_line(TE_TYPE_LINE);
	for (auto _ : state) {
		state.PauseTiming();
		b.te->clear_undo_history();
		b.caret_to_typing_line();
		b.type(TE_TYPED);
		state.ResumeTiming();
		for (int steps = 0; b.te->get_line(TE_TYPE_LINE) != original && steps < TE_TYPED; steps++) {
			b.te->undo();
		}
	}
}
BENCHMARK(BM_TextEdit_UndoAll)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMicrosecond);

void BM_TextEdit_WholeWordSearch(benchmark::State &state) {
	TextEditBench b(state.range(0));
	b.load();
	PoolVector<int> found;
	for (auto _ : state) {
		found = b.te->_search_bind("zebra", TextEdit::SEARCH_MATCH_CASE | TextEdit::SEARCH_WHOLE_WORDS, 0, 0);
		benchmark::DoNotOptimize(found.size());
	}
	state.counters["line"] = found.size() == 2 ? found[TextEdit::SEARCH_RESULT_LINE] : -1;
}
BENCHMARK(BM_TextEdit_WholeWordSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// How many pastes the memory row makes: 100, or QV_TEXT_EDIT_PASTES.
int te_pastes() {
	const char *count = getenv("QV_TEXT_EDIT_PASTES");
	return count ? atoi(count) : 100;
}

// 10 MB of text put on the clipboard and pasted over the whole text 100
// times; the peak memory is the measure (see the script).
void BM_TextEdit_Paste10MBx100(benchmark::State &state) {
	TextEditBench b(false);
	std::string chunk;
	while (chunk.size() < 10 * 1000 * 1000) {
		chunk += te_source_cached().substr(0, 10 * 1000 * 1000 - chunk.size());
		chunk += '\n';
	}
	String clip;
	clip.parse_utf8(chunk.c_str(), int(chunk.size()));
	for (auto _ : state) {
		b.te->set_text("");
		b.te->clear_undo_history();
		OS::get_singleton()->set_clipboard(clip);
		for (int i = 0; i < te_pastes(); i++) {
			b.te->select_all();
			b.te->paste();
		}
		benchmark::DoNotOptimize(b.te->get_line_count());
	}
}
BENCHMARK(BM_TextEdit_Paste10MBx100)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- GtkSourceView 4 --------------------------------------------------------------------------

#ifdef QV_HAVE_GTKSOURCEVIEW

bool te_gtk_ready() {
	static const bool ready = getenv("DISPLAY") && gtk_init_check(nullptr, nullptr);
	return ready;
}

void te_gtk_settle() {
	while (gtk_events_pending()) {
		gtk_main_iteration_do(FALSE);
	}
}

struct SourceViewBench {
	GtkWidget *window = nullptr;
	GtkSourceBuffer *buffer = nullptr;
	GtkWidget *view = nullptr;
	double ink = 0; // the area the last draw covered, to show it drew

	explicit SourceViewBench(bool p_wrap) {
		buffer = gtk_source_buffer_new(nullptr);
		gtk_source_buffer_set_highlight_syntax(buffer, FALSE);
		view = gtk_source_view_new_with_buffer(buffer);
		gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), p_wrap ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
		GtkCssProvider *css = gtk_css_provider_new();
		gtk_css_provider_load_from_data(css, "textview { font-family: \"DejaVu Sans Mono\"; font-size: 14px; }", -1, nullptr);
		gtk_style_context_add_provider(gtk_widget_get_style_context(view), GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
		g_object_unref(css);
		GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
		gtk_container_add(GTK_CONTAINER(scrolled), view);
		window = gtk_offscreen_window_new();
		gtk_window_set_default_size(GTK_WINDOW(window), TE_WIDTH, TE_HEIGHT);
		gtk_container_add(GTK_CONTAINER(window), scrolled);
		gtk_widget_show_all(window);
		te_gtk_settle();
	}
	~SourceViewBench() {
		gtk_widget_destroy(window);
		g_object_unref(buffer);
		te_gtk_settle();
	}
	// One frame of the view, recorded by cairo (nothing rasterised): the
	// frame clock's layout step (the allocation a change queued), then the
	// paint.
	void draw() {
		gtk_container_check_resize(GTK_CONTAINER(window));
		cairo_rectangle_t extents = { 0, 0, double(TE_WIDTH), double(TE_HEIGHT) };
		cairo_surface_t *surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
		cairo_t *cr = cairo_create(surface);
		gtk_widget_draw(view, cr);
		cairo_destroy(cr);
		double x, y, w, h;
		cairo_recording_surface_ink_extents(surface, &x, &y, &w, &h);
		ink = w * h;
		cairo_surface_destroy(surface);
	}
	GtkTextBuffer *text() { return GTK_TEXT_BUFFER(buffer); }
	void load() {
		gtk_text_buffer_set_text(text(), te_source_cached().c_str(), int(te_source_cached().size()));
		draw();
	}
	void caret_to_typing_line() {
		GtkTextIter it;
		gtk_text_buffer_get_iter_at_line(text(), &it, TE_TYPE_LINE);
		gtk_text_iter_forward_to_line_end(&it);
		gtk_text_buffer_place_cursor(text(), &it);
	}
	void type(int p_count) {
		for (int i = 0; i < p_count; i++) {
			const char c = char('a' + i % 26);
			gtk_text_buffer_insert_interactive_at_cursor(text(), &c, 1, TRUE);
		}
	}
	void forget_undo() {
		gtk_source_buffer_begin_not_undoable_action(buffer);
		gtk_source_buffer_end_not_undoable_action(buffer);
	}
};

#define TE_NEED_GTK(m_state)                                     \
	if (!te_gtk_ready()) {                                       \
		m_state.SkipWithError("no X display for GtkSourceView"); \
		return;                                                  \
	}

void BM_SourceView_Load(benchmark::State &state) {
	TE_NEED_GTK(state);
	SourceViewBench b(state.range(0));
	for (auto _ : state) {
		b.load();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(te_source_cached().size()));
}
BENCHMARK(BM_SourceView_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_TextEdit_Load", "BM_SourceView_Load");

void BM_SourceView_ScrollPages(benchmark::State &state) {
	TE_NEED_GTK(state);
	SourceViewBench b(state.range(0));
	b.load();
	te_gtk_settle(); // every line laid out, so the range is exact
	GtkAdjustment *v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(b.view));
	int pages = 0;
	for (auto _ : state) {
		pages = 0;
		const double page = gtk_adjustment_get_page_size(v);
		const double end = gtk_adjustment_get_upper(v) - page;
		for (double value = 0;; value += page) {
			gtk_adjustment_set_value(v, value < end ? value : end);
			b.draw();
			pages++;
			if (value >= end) {
				break;
			}
		}
	}
	state.counters["pages"] = pages;
	state.counters["ink"] = b.ink;
}
BENCHMARK(BM_SourceView_ScrollPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_TextEdit_ScrollPages", "BM_SourceView_ScrollPages");

void BM_SourceView_Type1000(benchmark::State &state) {
	TE_NEED_GTK(state);
	SourceViewBench b(state.range(0));
	b.load();
	te_gtk_settle();
	for (auto _ : state) {
		state.PauseTiming();
		b.forget_undo();
		b.caret_to_typing_line();
		state.ResumeTiming();
		b.type(TE_TYPED);
		state.PauseTiming();
		while (gtk_source_buffer_can_undo(b.buffer)) {
			gtk_source_buffer_undo(b.buffer);
		}
		state.ResumeTiming();
	}
}
BENCHMARK(BM_SourceView_Type1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_TextEdit_Type1000", "BM_SourceView_Type1000");

void BM_SourceView_UndoAll(benchmark::State &state) {
	TE_NEED_GTK(state);
	SourceViewBench b(state.range(0));
	b.load();
	te_gtk_settle();
	for (auto _ : state) {
		state.PauseTiming();
		b.forget_undo();
		b.caret_to_typing_line();
		b.type(TE_TYPED);
		state.ResumeTiming();
		while (gtk_source_buffer_can_undo(b.buffer)) {
			gtk_source_buffer_undo(b.buffer);
		}
	}
}
BENCHMARK(BM_SourceView_UndoAll)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMicrosecond);
QV_BENCH_RATIO("BM_TextEdit_UndoAll", "BM_SourceView_UndoAll");

void BM_SourceView_WholeWordSearch(benchmark::State &state) {
	TE_NEED_GTK(state);
	SourceViewBench b(state.range(0));
	b.load();
	te_gtk_settle();
	GtkSourceSearchSettings *settings = gtk_source_search_settings_new();
	gtk_source_search_settings_set_search_text(settings, "zebra");
	gtk_source_search_settings_set_case_sensitive(settings, TRUE);
	gtk_source_search_settings_set_at_word_boundaries(settings, TRUE);
	GtkTextIter start, match_start, match_end;
	gtk_text_buffer_get_start_iter(b.text(), &start);
	int line = -1;
	for (auto _ : state) {
		// A new context each time: one keeps what it found, and a search
		// that only reads that back is not a search.
		GtkSourceSearchContext *search = gtk_source_search_context_new(b.buffer, settings);
		gtk_source_search_context_set_highlight(search, FALSE);
		gboolean wrapped = FALSE;
		if (gtk_source_search_context_forward(search, &start, &match_start, &match_end, &wrapped)) {
			line = gtk_text_iter_get_line(&match_start);
		}
		benchmark::DoNotOptimize(line);
		g_object_unref(search);
	}
	state.counters["line"] = line;
	g_object_unref(settings);
	te_gtk_settle();
}
BENCHMARK(BM_SourceView_WholeWordSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_TextEdit_WholeWordSearch", "BM_SourceView_WholeWordSearch");

#endif

} // namespace
