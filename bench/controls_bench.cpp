// The controls' per-frame cost beside Dear ImGui (Debian's libimgui-dev),
// the immediate-mode toolkit a game could use instead.
//
// - Relayout of 1,001 controls in nested containers: a column of 100 rows,
//   each a row of 9 controls; every iteration resizes the column, and the
//   deferred sorts and redraws of the whole tree run (one message-queue
//   flush). Aim: 2 ms or less.
// - 100 and 1,000 labels and as many buttons laid out and drawn per frame:
//   ours are a column of rows holding a Label and a Button, resized and
//   redrawn into canvas commands each frame; ImGui's are Text and Button in
//   one window, a whole frame from NewFrame to Render (its draw lists are
//   what our canvas commands are). Both measure text with a 13-pixel
//   bitmap font. Aim: within twice ImGui's time.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "core/classes/image.h"
#include "scene/gui/box_container.h"
#include "scene/gui/button.h"
#include "scene/gui/label.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture_image.h"

#include <benchmark/benchmark.h>

#ifdef QV_HAVE_IMGUI
#include <imgui.h>
#endif

#define QV_NOINLINE_BENCH __attribute__((noinline))

namespace {

const int ROWS = 100;
const int ROW_CONTROLS = 9;

void flush() {
	MessageQueue::get_singleton()->flush();
}

// A column of ROWS rows of ROW_CONTROLS controls, every other one expanding.
VBoxContainer *nested_column() {
	VBoxContainer *column = memnew(VBoxContainer);
	for (int r = 0; r < ROWS; r++) {
		HBoxContainer *row = memnew(HBoxContainer);
		for (int c = 0; c < ROW_CONTROLS; c++) {
			Control *leaf = memnew(Control);
			leaf->set_custom_minimum_size(Size2(10, 10));
			leaf->set_h_size_flags(c % 2 ? Control::SIZE_EXPAND_FILL : Control::SIZE_FILL);
			row->add_child(leaf);
		}
		column->add_child(row);
	}
	return column;
}

void BM_Controls_Relayout(benchmark::State &state) {
	BenchScene scene;
	VBoxContainer *column = nested_column();
	scene.tree->get_root()->add_child(column);
	flush();
	int i = 0;
	for (auto _ : state) {
		column->set_size(Size2(800 + (i++ & 1), 2000));
		flush();
	}
	state.counters["controls"] = 1 + ROWS + ROWS * ROW_CONTROLS;
}
BENCHMARK(BM_Controls_Relayout)->Unit(benchmark::kMillisecond);

// A 13-pixel font of the printable ASCII characters, 7 pixels apart, on
// one glyph page.
Ref<BitmapFont> bench_font() {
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

// One frame: the column resized, every label and button asked to redraw,
// then the deferred sorts and redraws run. Not inlined, so that a profiler
// can tell the frames from the set-up.
QV_NOINLINE_BENCH void labels_and_buttons_frame(VBoxContainer *p_column, const std::vector<CanvasItem *> &p_drawn, int p_rows, int p_frame) {
	p_column->set_size(Size2(800 + (p_frame & 1), 24 * p_rows));
	for (CanvasItem *item : p_drawn) {
		item->update();
	}
	flush();
}

void BM_Controls_LabelsAndButtons(benchmark::State &state) {
	BenchScene scene;
	Ref<Theme> theme;
	theme.instance();
	theme->set_default_theme_font(bench_font());
	Ref<StyleBoxFlat> box;
	box.instance();
	box->set_border_width_all(1);
	box->set_default_margin(MARGIN_LEFT, 4);
	box->set_default_margin(MARGIN_RIGHT, 4);
	box->set_default_margin(MARGIN_TOP, 3);
	box->set_default_margin(MARGIN_BOTTOM, 3);
	for (const char *mode : { "normal", "hover", "pressed", "disabled", "focus" }) {
		theme->set_stylebox(mode, "Button", box);
	}
	VBoxContainer *column = memnew(VBoxContainer);
	column->set_theme(theme);
	std::vector<CanvasItem *> drawn;
	const int rows = state.range(0);
	for (int r = 0; r < rows; r++) {
		HBoxContainer *row = memnew(HBoxContainer);
		Label *label = memnew(Label);
		label->set_text("Label " + itos(r));
		label->set_h_size_flags(Control::SIZE_EXPAND_FILL);
		Button *button = memnew(Button("Button " + itos(r)));
		row->add_child(label);
		row->add_child(button);
		column->add_child(row);
		drawn.insert(drawn.end(), { label, button });
	}
	scene.tree->get_root()->add_child(column);
	flush();
	int i = 0;
	for (auto _ : state) {
		labels_and_buttons_frame(column, drawn, rows, i++);
	}
}
BENCHMARK(BM_Controls_LabelsAndButtons)->Arg(ROWS)->Arg(1000)->Unit(benchmark::kMicrosecond);

#ifdef QV_HAVE_IMGUI

// One ImGui frame of the same rows, not inlined for the same reason as
// labels_and_buttons_frame.
QV_NOINLINE_BENCH void imgui_frame(ImGuiIO &io, int rows, int p_frame) {
	char text[32];
	io.DisplaySize = ImVec2(800 + (p_frame & 1), 24 * rows);
	ImGui::NewFrame();
	// A window per ROWS rows: one draw list holds at most 65,536
	// vertices (16-bit indices), fewer than 1,000 rows need.
	for (int first = 0; first < rows; first += ROWS) {
		snprintf(text, sizeof(text), "column %d", first);
		ImGui::SetNextWindowPos(ImVec2(0, 24 * first));
		ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, 24 * ROWS));
		ImGui::Begin(text, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
		for (int r = first; r < first + ROWS && r < rows; r++) {
			snprintf(text, sizeof(text), "Label %d", r);
			ImGui::TextUnformatted(text);
			ImGui::SameLine();
			snprintf(text, sizeof(text), "Button %d", r);
			ImGui::Button(text);
		}
		ImGui::End();
	}
	ImGui::Render();
	benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
}

void BM_ImGui_LabelsAndButtons(benchmark::State &state) {
	ImGui::CreateContext();
	ImGuiIO &io = ImGui::GetIO();
	io.IniFilename = nullptr;
	const int rows = state.range(0);
	io.DisplaySize = ImVec2(800, 24 * rows);
	io.DeltaTime = 1.0f / 60;
	unsigned char *pixels;
	int width, height;
	io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
	int i = 0;
	for (auto _ : state) {
		imgui_frame(io, rows, i++);
	}
	ImGui::DestroyContext();
}
BENCHMARK(BM_ImGui_LabelsAndButtons)->Arg(ROWS)->Arg(1000)->Unit(benchmark::kMicrosecond);
QV_BENCH_RATIO("BM_Controls_LabelsAndButtons", "BM_ImGui_LabelsAndButtons");

#endif

} // namespace
