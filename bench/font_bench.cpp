// Text: measuring and drawing 10,000 characters with a DynamicFont (DejaVu
// Sans, 16 px, glyphs cached; no shaping, no kerning) beside Pango laying
// out and rendering the same text with the same font through FreeType
// (Pango shapes, so it does more per character); and rasterising the
// glyphs of a new face (Latin-1, face opened each time) beside FreeType's
// own load-and-render of the same glyphs, the limit of that path.
//
// The engine's drawing records one canvas command per glyph (the GPU
// draws them later); Pango's renders into a grey bitmap. The Pango rows
// need libpango1.0-dev (scripts/install-deps.sh --timing).

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/dynamic_font_face.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#ifdef QV_HAVE_PANGO
#include <pango/pangoft2.h>
#endif

#include <string>

namespace {

const char *const FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int TEXT_LENGTH = 10000;

String from_utf8(const std::string &p_text) {
	String s;
	s.parse_utf8(p_text.c_str());
	return s;
}

// Words of Latin-1 letters and digits, spaces between: one line of
// TEXT_LENGTH characters, as UTF-8.
std::string bench_text() {
	static const char *const words[] = { "Quoven", "engine", "draws", "0123", "glyphs", "fast", "caf\xc3\xa9", "na\xc3\xafve", "text" };
	String s;
	for (int i = 0; s.length() < TEXT_LENGTH; i++) {
		s += from_utf8(words[i % 9]) + " ";
	}
	return s.substr(0, TEXT_LENGTH).utf8().get_data();
}

Ref<DynamicFont> bench_font() {
	Ref<DynamicFontData> data;
	data.instance();
	data->set_font_path(FONT_PATH);
	Ref<DynamicFont> font;
	font.instance();
	font->set_font_data(data);
	return font;
}

void BM_DynamicFont_MeasureText(benchmark::State &state) {
	BenchScene scene;
	const String text = from_utf8(bench_text());
	Ref<DynamicFont> font = bench_font();
	font->get_string_size(text); // the glyphs cached
	for (auto _ : state) {
		benchmark::DoNotOptimize(font->get_string_size(text));
	}
	state.SetItemsProcessed(state.iterations() * TEXT_LENGTH);
}
BENCHMARK(BM_DynamicFont_MeasureText)->Unit(benchmark::kMicrosecond);

void BM_DynamicFont_DrawText(benchmark::State &state) {
	BenchScene scene;
	const String text = from_utf8(bench_text());
	Ref<DynamicFont> font = bench_font();
	RedoruRezize *rs = RedoruRezize::get_singleton();
	const RID item = rs->canvas_item_create();
	font->draw(item, Point2(0, 20), text);
	scene.queue->flush();
	for (auto _ : state) {
		rs->canvas_item_clear(item);
		font->draw(item, Point2(0, 20), text);
	}
	rs->free(item);
	state.SetItemsProcessed(state.iterations() * TEXT_LENGTH);
}
BENCHMARK(BM_DynamicFont_DrawText)->Unit(benchmark::kMicrosecond);

// Latin-1's printable characters, rasterised into a new face each time.
void BM_DynamicFont_RasteriseGlyphs(benchmark::State &state) {
	BenchScene scene;
	Ref<DynamicFontData> data;
	data.instance();
	data->set_font_path(FONT_PATH);
	DynamicFontData::CacheID id;
	id.size = int(state.range(0));
	for (auto _ : state) {
		Ref<DynamicFontAtSize> face = data->_get_dynamic_font_at_size(id);
		for (int c = 0x21; c <= 0xFF; c++) {
			if (c < 0x7F || c > 0xA0) {
				face->_cache_char(CharType(c));
			}
		}
	}
}
BENCHMARK(BM_DynamicFont_RasteriseGlyphs)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_FreeType_RasteriseGlyphs(benchmark::State &state) {
	for (auto _ : state) {
		FT_Library library;
		FT_Face face;
		FT_Init_FreeType(&library);
		FT_New_Face(library, FONT_PATH, 0, &face);
		FT_Set_Pixel_Sizes(face, 0, FT_UInt(state.range(0)));
		for (int c = 0x21; c <= 0xFF; c++) {
			if ((c < 0x7F || c > 0xA0) && FT_Load_Char(face, FT_ULong(c), FT_LOAD_TARGET_NORMAL) == 0) {
				FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
				benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
			}
		}
		FT_Done_Face(face);
		FT_Done_FreeType(library);
	}
}
BENCHMARK(BM_FreeType_RasteriseGlyphs)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_DynamicFont_RasteriseGlyphs", "BM_FreeType_RasteriseGlyphs");

#ifdef QV_HAVE_PANGO
// One layout of the text in DejaVu Sans at 16 px over FreeType.
struct PangoText {
	PangoFontMap *map = pango_ft2_font_map_new();
	PangoContext *context = pango_font_map_create_context(map);
	PangoLayout *layout = pango_layout_new(context);
	const std::string text = bench_text();

	PangoText() {
		pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 72, 72);
		PangoFontDescription *desc = pango_font_description_from_string("DejaVu Sans");
		pango_font_description_set_absolute_size(desc, 16 * PANGO_SCALE);
		pango_layout_set_font_description(layout, desc);
		pango_font_description_free(desc);
	}
	~PangoText() {
		g_object_unref(layout);
		g_object_unref(context);
		g_object_unref(map);
	}
	// Setting the text again drops the layout's cached lines.
	void layout_again() { pango_layout_set_text(layout, text.c_str(), int(text.size())); }
};

void BM_Pango_MeasureText(benchmark::State &state) {
	PangoText p;
	for (auto _ : state) {
		p.layout_again();
		int w = 0, h = 0;
		pango_layout_get_pixel_size(p.layout, &w, &h);
		benchmark::DoNotOptimize(w);
	}
	state.SetItemsProcessed(state.iterations() * TEXT_LENGTH);
}
BENCHMARK(BM_Pango_MeasureText)->Unit(benchmark::kMicrosecond);

void BM_Pango_DrawText(benchmark::State &state) {
	PangoText p;
	p.layout_again();
	int w = 0, h = 0;
	pango_layout_get_pixel_size(p.layout, &w, &h);
	// A bitmap as wide as the viewport the engine's rows stand for: the
	// glyphs past it are laid out and clipped, as the canvas would.
	FT_Bitmap bitmap;
	FT_Bitmap_Init(&bitmap);
	bitmap.width = 2048;
	bitmap.rows = unsigned(h);
	bitmap.pitch = 2048;
	bitmap.num_grays = 256;
	bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
	std::string pixels(size_t(bitmap.pitch) * bitmap.rows, '\0');
	bitmap.buffer = reinterpret_cast<unsigned char *>(&pixels[0]);
	for (auto _ : state) {
		pango_ft2_render_layout(&bitmap, p.layout, 0, 0);
	}
	state.SetItemsProcessed(state.iterations() * TEXT_LENGTH);
}
BENCHMARK(BM_Pango_DrawText)->Unit(benchmark::kMicrosecond);
QV_BENCH_RATIO("BM_DynamicFont_MeasureText", "BM_Pango_MeasureText");
QV_BENCH_RATIO("BM_DynamicFont_DrawText", "BM_Pango_DrawText");
#endif

} // namespace
