// Font files FreeType is handed by DynamicFontData: truncated, garbage or
// hostile bytes read through the engine's stream callbacks. A file
// FreeType refuses leaves a face that is not loaded (a clear error); one
// it accepts is measured and has glyphs rasterised, plain and stroked, into
// pages; never a crash or a hang. The seeds are cut-off copies of DejaVu
// Sans (its notice: tools/font_art/DEJAVU_LICENSE.txt) and other bytes.

#include "fuzz/fuzz_temp_file.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/dynamic_font_face.h"

static FuzzTempFile *fuzz_file = nullptr;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	static FuzzTempFile file("font.ttf");
	fuzz_file = &file;
	return 0;
}

static void load_font(const uint8_t *data, size_t size) {
	const String path = fuzz_file->write(data, size);
	if (path.empty()) {
		return;
	}
	Ref<DynamicFontData> fd;
	fd.instance();
	fd->set_font_path(path);
	Ref<DynamicFont> font;
	font.instance();
	font->set_size(12);
	font->set_font_data(fd);
	font->get_string_size("Ag\xc3\xa9\xe2\x8c\x92");
	font->set_outline_size(1);
	RedoruRezize *rs = RedoruRezize::get_singleton();
	const RID item = rs->canvas_item_create();
	font->draw(item, Point2(0, 20), "Ag", Color(1, 1, 1), -1, Color(0, 0, 0));
	rs->free(item);
	font->get_available_chars();
	rs->emit_signal("frame_pre_draw"); // a frame: the pages are sent
	font.unref();
	fd.unref();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (!fuzz_file || size > (1 << 20)) {
		return 0;
	}
	scene_fuzz::with_kept_scene(load_font, data, size);
	return 0;
}
