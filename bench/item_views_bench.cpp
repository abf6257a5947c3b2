// An item list of 10,000 items beside Dear ImGui (Debian's libimgui-dev)
// doing the same per frame. Both measure text with a 13-pixel font.
//
// - Relayout: the list's texts flow into as many columns as fit 800
//   pixels; every iteration changes one text, so the next draw lays all
//   10,000 out again and draws the visible rows. ImGui places the same
//   items one after another, wrapping at the window's width, in a whole
//   frame from NewFrame to Render (it keeps no layout, so every frame
//   places every item). Aim: within twice ImGui's time.
// - Scroll: one column scrolled to a new place each iteration: only the
//   visible rows are found (by bisection) and drawn; ImGui's list clipper
//   does the same for its rows. Aim: within twice ImGui's time.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "core/classes/image.h"
#include "scene/gui/item_list.h"
#include "scene/gui/scroll_bar.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/texture_image.h"

#include <benchmark/benchmark.h>

#ifdef QV_HAVE_IMGUI
#include <imgui.h>
#endif

namespace {

const int ITEMS = 10000;
const int WIDTH = 800;
const int HEIGHT = 600;

void flush() {
	MessageQueue::get_singleton()->flush();
}

// A 13-pixel font of the printable ASCII characters, 7 pixels apart.
Ref<BitmapFont> item_views_font() {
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

ItemList *filled_list(BenchScene &p_scene, int p_max_columns) {
	ItemList *l = memnew(ItemList);
	l->add_font_override("font", item_views_font());
	l->set_max_columns(p_max_columns);
	l->set_size(Size2(WIDTH, HEIGHT));
	for (int i = 0; i < ITEMS; i++) {
		l->add_item("Item " + itos(i));
	}
	p_scene.tree->get_root()->add_child(l);
	flush();
	return l;
}

void BM_ItemList_Relayout(benchmark::State &state) {
	BenchScene scene;
	ItemList *l = filled_list(scene, 0);
	int i = 0;
	for (auto _ : state) {
		l->set_item_text(0, (i++ & 1) ? "Item 0" : "Item zero");
		flush();
	}
	state.counters["columns"] = l->get_column_count();
	state.counters["items"] = ITEMS;
}
BENCHMARK(BM_ItemList_Relayout)->Unit(benchmark::kMicrosecond);

void BM_ItemList_Scroll(benchmark::State &state) {
	BenchScene scene;
	ItemList *l = filled_list(scene, 1);
	const double range = l->get_v_scroll()->get_max() - l->get_v_scroll()->get_page();
	int i = 0;
	for (auto _ : state) {
		l->get_v_scroll()->set_value(range * ((i++ * 37) % 100) / 100.0);
		flush();
	}
	state.counters["items"] = ITEMS;
}
BENCHMARK(BM_ItemList_Scroll)->Unit(benchmark::kMicrosecond);

#ifdef QV_HAVE_IMGUI

struct ImGuiFrame {
	ImGuiFrame() {
		ImGui::CreateContext();
		ImGuiIO &io = ImGui::GetIO();
		io.IniFilename = nullptr;
		io.DisplaySize = ImVec2(WIDTH, HEIGHT);
		io.DeltaTime = 1.0f / 60;
		unsigned char *pixels;
		int width, height;
		io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
	}
	~ImGuiFrame() { ImGui::DestroyContext(); }
	static void begin() {
		ImGui::NewFrame();
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(ImVec2(WIDTH, HEIGHT));
		ImGui::Begin("list", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
	}
	static void end() {
		ImGui::End();
		ImGui::Render();
		benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
	}
};

void BM_ImGui_FlowList(benchmark::State &state) {
	ImGuiFrame frame;
	char text[32];
	int selected = 0;
	for (auto _ : state) {
		ImGuiFrame::begin();
		const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
		const ImGuiStyle &style = ImGui::GetStyle();
		for (int i = 0; i < ITEMS; i++) {
			snprintf(text, sizeof(text), "Item %d", i);
			const ImVec2 size = ImGui::CalcTextSize(text);
			if (i > 0) {
				const float next = ImGui::GetItemRectMax().x + style.ItemSpacing.x + size.x;
				if (next < right) {
					ImGui::SameLine();
				}
			}
			if (ImGui::Selectable(text, i == selected, 0, size)) {
				selected = i;
			}
		}
		ImGuiFrame::end();
	}
	state.counters["items"] = ITEMS;
}
BENCHMARK(BM_ImGui_FlowList)->Unit(benchmark::kMicrosecond);
QV_BENCH_RATIO("BM_ItemList_Relayout", "BM_ImGui_FlowList");

void BM_ImGui_ClippedList(benchmark::State &state) {
	ImGuiFrame frame;
	char text[32];
	int i = 0;
	for (auto _ : state) {
		ImGuiFrame::begin();
		ImGui::SetScrollY(ImGui::GetScrollMaxY() * ((i++ * 37) % 100) / 100.0f);
		ImGuiListClipper clipper;
		clipper.Begin(ITEMS);
		while (clipper.Step()) {
			for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; row++) {
				snprintf(text, sizeof(text), "Item %d", row);
				ImGui::Selectable(text, row == 0);
			}
		}
		ImGuiFrame::end();
	}
	state.counters["items"] = ITEMS;
}
BENCHMARK(BM_ImGui_ClippedList)->Unit(benchmark::kMicrosecond);
QV_BENCH_RATIO("BM_ItemList_Scroll", "BM_ImGui_ClippedList");

#endif

} // namespace
