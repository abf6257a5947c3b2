// The BMFont text reader on arbitrary bytes (as a .fnt file would give
// them): keys without values, unterminated quotes, huge or negative
// numbers, pages that climb out of the font's folder; never a crash or a
// hang, and the font it leaves measures and lists its glyphs.

#include "fuzz/fuzz_temp_file.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/resources/font.h"

static FuzzTempFile *fuzz_file = nullptr;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	static FuzzTempFile file("font.fnt");
	fuzz_file = &file;
	return 0;
}

static void read_font(const uint8_t *data, size_t size) {
	const String path = fuzz_file->write(data, size);
	if (path.empty()) {
		return;
	}
	Ref<BitmapFont> font;
	font.instance();
	if (font->create_from_fnt(path) == OK) {
		font->get_string_size("AV fi\xc3\xa9");
		font->get("chars");
		font->get("kernings");
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (!fuzz_file || size > (1 << 16)) {
		return 0;
	}
	scene_fuzz::with_kept_scene(read_font, data, size);
	return 0;
}
