// Rich text: 10,000 characters of paragraphs whose words change colour and
// font (regular, bold, oblique DejaVu Sans at 16 px, glyphs cached) laid out
// at 600 pixels and drawn by a RichTextLabel, beside Pango laying out and
// rendering the same text from its own markup through FreeType.
//
// Two pairs of rows: the layout and drawing of text already parsed (the
// label measures every line again and records one canvas command per
// glyph; Pango lays out again after a context change and renders into a
// grey bitmap), and the same after parsing the markup each time. Pango
// shapes every run through HarfBuzz (kerning and ligatures are off); the
// label does not shape. Pango needs libpango1.0-dev (scripts/install-deps.sh
// --timing).

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/gui/rich_text_label.h"
#include "scene/main/viewport.h"
#include "scene/resources/dynamic_font.h"

#include <benchmark/benchmark.h>

#include <string>

#ifdef QV_HAVE_PANGO
#include <ft2build.h>
#include FT_BITMAP_H
#include <pango/pangoft2.h>
#endif

namespace {

const char *const RICH_FONT_DIR = "/usr/share/fonts/truetype/dejavu/";
const int RICH_TEXT_CHARACTERS = 10000;
const int RICH_WIDTH = 600;

// The same text twice: as BBCode for the label and as Pango markup. Every
// third word is coloured, every fifth bold, every seventh oblique; a
// paragraph ends every 60 words. Only the shown characters are counted.
struct RichMarkup {
	std::string bbcode;
	std::string pango;
};

RichMarkup rich_markup() {
	static const char *const words[] = { "rich", "text", "draws", "every", "coloured", "word", "in", "its", "own", "font", "and", "wraps", "lines" };
	static const char *const colours[] = { "#ff4000", "#20a0ff", "#40c040", "#c040c0" };
	RichMarkup m;
	int shown = 0;
	for (int i = 0; shown < RICH_TEXT_CHARACTERS; i++) {
		std::string word = words[(i * 5) % 13];
		if (shown + int(word.size()) + 1 > RICH_TEXT_CHARACTERS) {
			word.resize(RICH_TEXT_CHARACTERS - shown - 1);
		}
		std::string b = word, p = word;
		if (i % 3 == 0) {
			const char *c = colours[(i / 3) % 4];
			b = std::string("[color=") + c + "]" + b + "[/color]";
			p = std::string("<span foreground=\"") + c + "\">" + p + "</span>";
		}
		if (i % 5 == 0) {
			b = "[b]" + b + "[/b]";
			p = "<b>" + p + "</b>";
		} else if (i % 7 == 0) {
			b = "[i]" + b + "[/i]";
			p = "<i>" + p + "</i>";
		}
		const char *sep = (i % 60 == 59) ? "\n" : " ";
		m.bbcode += b + sep;
		m.pango += p + sep;
		shown += int(word.size()) + 1;
	}
	return m;
}

Ref<DynamicFont> rich_font(const char *p_file) {
	Ref<DynamicFontData> data;
	data.instance();
	data->set_font_path(String(RICH_FONT_DIR) + p_file);
	Ref<DynamicFont> font;
	font.instance();
	font->set_size(16);
	font->set_font_data(data);
	return font;
}

// A label tall enough to draw every line, filled from the BBCode.
struct RichLabel {
	BenchScene scene;
	RichTextLabel *label = memnew(RichTextLabel);
	String bbcode;

	RichLabel() {
		label->add_font_override("normal_font", rich_font("DejaVuSans.ttf"));
		label->add_font_override("bold_font", rich_font("DejaVuSans-Bold.ttf"));
		label->add_font_override("italics_font", rich_font("DejaVuSans-Oblique.ttf"));
		label->set_scroll_active(false);
		label->set_size(Size2(RICH_WIDTH, 8000));
		scene.tree->get_root()->add_child(label);
		bbcode.parse_utf8(rich_markup().bbcode.c_str());
		label->append_bbcode(bbcode);
		draw(); // the glyphs' first measuring
	}
	~RichLabel() {
		label->get_parent()->remove_child(label);
		memdelete(label);
	}
	int visual_lines() const {
		int n = 0;
		for (int i = 0; i < label->main->lines.size(); i++) {
			n += label->main->lines[i].offset_caches.size();
		}
		return n;
	}
	void draw() {
		label->main->first_dirty_line = 0; // every line measured again
		label->update();
		scene.queue->flush();
	}
};

void BM_RichText_LayoutAndDraw10K(benchmark::State &state) {
	RichLabel rich;
	for (auto _ : state) {
		rich.draw();
	}
	state.counters["lines"] = rich.visual_lines();
	state.SetItemsProcessed(state.iterations() * RICH_TEXT_CHARACTERS);
}
BENCHMARK(BM_RichText_LayoutAndDraw10K)->Unit(benchmark::kMicrosecond);

void BM_RichText_ParseLayoutAndDraw10K(benchmark::State &state) {
	RichLabel rich;
	for (auto _ : state) {
		rich.label->parse_bbcode(rich.bbcode);
		rich.draw();
	}
	state.SetItemsProcessed(state.iterations() * RICH_TEXT_CHARACTERS);
}
BENCHMARK(BM_RichText_ParseLayoutAndDraw10K)->Unit(benchmark::kMicrosecond);

#ifdef QV_HAVE_PANGO
struct PangoRich {
	PangoFontMap *map = pango_ft2_font_map_new();
	PangoContext *context = nullptr;
	PangoLayout *layout = nullptr;
	std::string markup = rich_markup().pango;
	FT_Bitmap bitmap;
	std::string pixels;

	PangoRich() {
		pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 72, 72);
		context = pango_font_map_create_context(map);
		layout = pango_layout_new(context);
		PangoFontDescription *desc = pango_font_description_from_string("DejaVu Sans");
		pango_font_description_set_absolute_size(desc, 16 * PANGO_SCALE);
		pango_layout_set_font_description(layout, desc);
		pango_font_description_free(desc);
		pango_layout_set_width(layout, RICH_WIDTH * PANGO_SCALE);
		pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
		set_markup();
		int w = 0, h = 0;
		pango_layout_get_pixel_size(layout, &w, &h);
		FT_Bitmap_Init(&bitmap);
		bitmap.width = RICH_WIDTH;
		bitmap.rows = unsigned(h);
		bitmap.pitch = RICH_WIDTH;
		bitmap.num_grays = 256;
		bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
		pixels.assign(size_t(bitmap.pitch) * bitmap.rows, '\0');
		bitmap.buffer = reinterpret_cast<unsigned char *>(&pixels[0]);
		pango_ft2_render_layout(&bitmap, layout, 0, 0); // the glyphs' first rendering
	}
	~PangoRich() {
		g_object_unref(layout);
		g_object_unref(context);
		g_object_unref(map);
	}
	// The markup's spans, then kerning and ligatures switched off over all.
	void set_markup() {
		pango_layout_set_markup(layout, markup.c_str(), int(markup.size()));
		PangoAttrList *attrs = pango_attr_list_copy(pango_layout_get_attributes(layout));
		pango_attr_list_insert(attrs, pango_attr_font_features_new("kern 0, liga 0, clig 0"));
		pango_layout_set_attributes(layout, attrs);
		pango_attr_list_unref(attrs);
	}
	void render() { pango_ft2_render_layout(&bitmap, layout, 0, 0); }
};

void BM_Pango_LayoutAndDraw10K(benchmark::State &state) {
	PangoRich p;
	for (auto _ : state) {
		pango_layout_context_changed(p.layout); // drops the layout, keeps the text
		p.render();
	}
	state.counters["lines"] = pango_layout_get_line_count(p.layout);
	state.SetItemsProcessed(state.iterations() * RICH_TEXT_CHARACTERS);
}
BENCHMARK(BM_Pango_LayoutAndDraw10K)->Unit(benchmark::kMicrosecond);

void BM_Pango_ParseLayoutAndDraw10K(benchmark::State &state) {
	PangoRich p;
	for (auto _ : state) {
		p.set_markup();
		p.render();
	}
	state.SetItemsProcessed(state.iterations() * RICH_TEXT_CHARACTERS);
}
BENCHMARK(BM_Pango_ParseLayoutAndDraw10K)->Unit(benchmark::kMicrosecond);
QV_BENCH_RATIO("BM_RichText_LayoutAndDraw10K", "BM_Pango_LayoutAndDraw10K");
QV_BENCH_RATIO("BM_RichText_ParseLayoutAndDraw10K", "BM_Pango_ParseLayoutAndDraw10K");
#endif

} // namespace
