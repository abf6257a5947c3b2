// Wrapping 100 KB of text to a 600-pixel width: a Label's word cache (one
// advance per character, no shaping) beside Pango (Debian's
// libpango1.0-dev, over FreeType) laying out the same paragraphs, with
// kerning and ligatures turned off so that neither substitutes glyphs.
// Pango still shapes each run through HarfBuzz; that is the work a label
// does not do. Both use DejaVu Sans at 16 pixels.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/gui/label.h"
#include "scene/resources/dynamic_font.h"

#include <benchmark/benchmark.h>

#include <string>

#ifdef QV_HAVE_PANGO
#include <pango/pangoft2.h>
#endif

namespace {

const char *const WRAP_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int WRAP_TEXT_BYTES = 100 * 1024;
const int WRAP_WIDTH = 600;

// Paragraphs of about 60 words of ASCII prose, 100 KB in all.
std::string wrap_text() {
	static const char *const words[] = { "the", "engine", "wraps", "every", "paragraph", "of", "plain", "text", "at", "its", "width", "while", "measuring", "glyph", "advances", "once" };
	std::string s;
	for (int i = 0; int(s.size()) < WRAP_TEXT_BYTES; i++) {
		s += words[(i * 7) % 16];
		s += (i % 60 == 59) ? "\n" : " ";
	}
	s.resize(WRAP_TEXT_BYTES);
	return s;
}

void BM_Label_Wrap100K(benchmark::State &state) {
	BenchScene scene;
	Ref<DynamicFontData> data;
	data.instance();
	data->set_font_path(WRAP_FONT_PATH);
	Ref<DynamicFont> font;
	font.instance();
	font->set_size(16);
	font->set_font_data(data);
	Label *label = memnew(Label);
	label->add_font_override("font", font);
	label->set_autowrap(true);
	label->set_size(Size2(WRAP_WIDTH, 10));
	label->set_text(String(wrap_text().c_str()));
	label->regenerate_word_cache(); // the glyphs' first measuring
	for (auto _ : state) {
		label->regenerate_word_cache();
		benchmark::DoNotOptimize(label->get_word_cache().size());
	}
	int lines = 1;
	for (uint32_t i = 0; i < label->get_word_cache().size(); i++) {
		lines += label->get_word_cache()[i].is_break();
	}
	state.counters["lines"] = lines;
	state.SetBytesProcessed(int64_t(state.iterations()) * WRAP_TEXT_BYTES);
	memdelete(label);
}
BENCHMARK(BM_Label_Wrap100K)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_PANGO
void BM_Pango_Wrap100K(benchmark::State &state) {
	PangoFontMap *map = pango_ft2_font_map_new();
	pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 72, 72);
	PangoContext *context = pango_font_map_create_context(map);
	PangoFontDescription *desc = pango_font_description_from_string("DejaVu Sans");
	pango_font_description_set_absolute_size(desc, 16 * PANGO_SCALE);
	PangoAttrList *attrs = pango_attr_list_new();
	pango_attr_list_insert(attrs, pango_attr_font_features_new("kern 0, liga 0, clig 0"));
	const std::string text = wrap_text();
	PangoLayout *layout = pango_layout_new(context);
	pango_layout_set_font_description(layout, desc);
	pango_layout_set_attributes(layout, attrs);
	pango_layout_set_width(layout, WRAP_WIDTH * PANGO_SCALE);
	pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
	int lines = 0;
	for (auto _ : state) {
		// Setting the text drops the previous layout.
		pango_layout_set_text(layout, text.c_str(), int(text.size()));
		lines = pango_layout_get_line_count(layout);
		benchmark::DoNotOptimize(lines);
	}
	state.counters["lines"] = lines;
	state.SetBytesProcessed(int64_t(state.iterations()) * WRAP_TEXT_BYTES);
	g_object_unref(layout);
	pango_attr_list_unref(attrs);
	pango_font_description_free(desc);
	g_object_unref(context);
	g_object_unref(map);
}
BENCHMARK(BM_Pango_Wrap100K)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_Label_Wrap100K", "BM_Pango_Wrap100K");
#endif

} // namespace
