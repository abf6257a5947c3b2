// Wrapping 100 KB of text to a 600-pixel width: a Label's word cache (one
// advance per character, no shaping) beside Pango (Debian's
// libpango1.0-dev, over FreeType) laying out the same paragraphs, with
// kerning and ligatures turned off so that neither substitutes glyphs.
// Pango still shapes each run through HarfBuzz; that is the work a label
// does not do. Both use DejaVu Sans at 16 pixels.
//
// Wrapping and drawing 1 MB and 2 MB: a wrapping label in the tree, as
// tall as its lines, rebuilt and drawn into its canvas item (one command
// per glyph), beside Pango laying out the same text and walking every
// positioned glyph, which is what a renderer is handed. The time per byte
// stays level from 1 MB to 2 MB; it doubled while the canvas item searched
// its command memory from the start each time a block of it was full.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/gui/label.h"
#include "scene/main/viewport.h"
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

// Paragraphs of about 60 words of ASCII prose, p_bytes in all.
std::string wrap_text(int p_bytes = WRAP_TEXT_BYTES) {
	static const char *const words[] = { "the", "engine", "wraps", "every", "paragraph", "of", "plain", "text", "at", "its", "width", "while", "measuring", "glyph", "advances", "once" };
	std::string s;
	for (int i = 0; int(s.size()) < p_bytes; i++) {
		s += words[(i * 7) % 16];
		s += (i % 60 == 59) ? "\n" : " ";
	}
	s.resize(p_bytes);
	return s;
}

Ref<DynamicFont> wrap_font() {
	Ref<DynamicFontData> data;
	data.instance();
	data->set_font_path(WRAP_FONT_PATH);
	Ref<DynamicFont> font;
	font.instance();
	font->set_size(16);
	font->set_font_data(data);
	return font;
}

void BM_Label_Wrap100K(benchmark::State &state) {
	BenchScene scene;
	Ref<DynamicFont> font = wrap_font();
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

// The argument is the text's size in MB.
void BM_Label_WrapDraw(benchmark::State &state) {
	BenchScene scene;
	const int bytes = int(state.range(0)) << 20;
	Ref<DynamicFont> font = wrap_font();
	Label *label = memnew(Label);
	label->add_font_override("font", font);
	label->set_autowrap(true);
	scene.tree->get_root()->add_child(label);
	label->set_size(Size2(WRAP_WIDTH, 10)); // grows to its lines' height
	label->set_text(String(wrap_text(bytes).c_str()));
	scene.queue->flush(); // the first measuring and drawing of the glyphs
	for (auto _ : state) {
		label->regenerate_word_cache();
		label->update();
		scene.queue->flush();
	}
	state.counters["lines"] = label->get_line_count();
	state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
	memdelete(label);
}
BENCHMARK(BM_Label_WrapDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_PANGO
// A Pango layout of DejaVu Sans at 16 pixels, word-wrapped at the width,
// without kerning or ligatures.
struct PangoWrap {
	PangoFontMap *map = pango_ft2_font_map_new();
	PangoContext *context = nullptr;
	PangoFontDescription *desc = pango_font_description_from_string("DejaVu Sans");
	PangoAttrList *attrs = pango_attr_list_new();
	PangoLayout *layout = nullptr;

	PangoWrap() {
		pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 72, 72);
		context = pango_font_map_create_context(map);
		pango_font_description_set_absolute_size(desc, 16 * PANGO_SCALE);
		pango_attr_list_insert(attrs, pango_attr_font_features_new("kern 0, liga 0, clig 0"));
		layout = pango_layout_new(context);
		pango_layout_set_font_description(layout, desc);
		pango_layout_set_attributes(layout, attrs);
		pango_layout_set_width(layout, WRAP_WIDTH * PANGO_SCALE);
		pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
	}
	~PangoWrap() {
		g_object_unref(layout);
		pango_attr_list_unref(attrs);
		pango_font_description_free(desc);
		g_object_unref(context);
		g_object_unref(map);
	}
};

void BM_Pango_Wrap100K(benchmark::State &state) {
	PangoWrap pango;
	const std::string text = wrap_text();
	int lines = 0;
	for (auto _ : state) {
		// Setting the text drops the previous layout.
		pango_layout_set_text(pango.layout, text.c_str(), int(text.size()));
		lines = pango_layout_get_line_count(pango.layout);
		benchmark::DoNotOptimize(lines);
	}
	state.counters["lines"] = lines;
	state.SetBytesProcessed(int64_t(state.iterations()) * WRAP_TEXT_BYTES);
}
BENCHMARK(BM_Pango_Wrap100K)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_Label_Wrap100K", "BM_Pango_Wrap100K");

// The argument is the text's size in MB. One layout per paragraph (Pango
// takes time above linear in the length of one layout), every glyph of
// every run read with its advance, as a renderer reads them.
void BM_Pango_WrapGlyphs(benchmark::State &state) {
	PangoWrap pango;
	const int bytes = int(state.range(0)) << 20;
	const std::string text = wrap_text(bytes);
	int lines = 0;
	for (auto _ : state) {
		int64_t advance = 0;
		lines = 0;
		for (size_t from = 0; from <= text.size();) {
			size_t to = text.find('\n', from);
			to = to == std::string::npos ? text.size() : to;
			pango_layout_set_text(pango.layout, text.c_str() + from, int(to - from));
			for (GSList *l = pango_layout_get_lines_readonly(pango.layout); l; l = l->next, lines++) {
				for (GSList *r = static_cast<PangoLayoutLine *>(l->data)->runs; r; r = r->next) {
					const PangoGlyphString *glyphs = static_cast<PangoLayoutRun *>(r->data)->glyphs;
					for (int i = 0; i < glyphs->num_glyphs; i++) {
						advance += glyphs->glyphs[i].geometry.width;
					}
				}
			}
			from = to + 1;
		}
		benchmark::DoNotOptimize(advance);
	}
	state.counters["lines"] = lines;
	state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_Pango_WrapGlyphs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_Label_WrapDraw", "BM_Pango_WrapGlyphs");
#endif

} // namespace
