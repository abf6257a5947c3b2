// Writes the seeds of the theme and style box fuzz target with the engine's
// own savers, in both resource formats, so that no binary seed is kept in
// the tree: a theme holding every kind of item (null entries and its own
// font included) and every kind of style box with values off their defaults.
//   gen_theme_seeds OUTPUT_FOLDER
// makes OUTPUT_FOLDER/theme_resource_fuzzer.

#include "core/io/resource_saver.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture_image.h"
#include "scene/resources/theme.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

std::string folder;
// Set by a failed save and not cleared again, so one bad file makes the exit code 1 while the
// others are still tried.
bool failed = false;

// Writes p_res three times: the name "flat" gives flat.tres, flat.res and flat_compressed.res. A
// failed write is reported and the next one still runs.
void save(const char *p_name, const Ref<Resource> &p_res) {
	const char *exts[] = { ".tres", ".res" };
	for (const char *ext : exts) {
		const String path = String((folder + "/" + p_name + ext).c_str());
		if (ResourceSaver::save(path, p_res) != OK) {
			fprintf(stderr, "could not write %s%s\n", p_name, ext);
			failed = true;
		}
	}
	// The compressed form needs a name of its own, as it shares the .res extension and would
	// replace the plain binary file.
	const String packed = String((folder + "/" + p_name + "_compressed.res").c_str());
	if (ResourceSaver::save(packed, p_res, ResourceSaver::FLAG_COMPRESS) != OK) {
		fprintf(stderr, "could not write %s_compressed.res\n", p_name);
		failed = true;
	}
}

// Builds a new box on each call, so the one saved alone and the one in the theme are separate
// objects with equal values.
Ref<StyleBoxFlat> flat_box() {
	Ref<StyleBoxFlat> box;
	box.instance();
	box->set_bg_color(Color(0.2, 0.3, 0.4, 0.9));
	box->set_border_width(MARGIN_LEFT, 3);
	box->set_border_width(MARGIN_BOTTOM, 7);
	box->set_corner_radius_individual(4, 0, 9, 2);
	box->set_corner_detail(5);
	box->set_expand_margin_size_individual(1, 2, 3, 4);
	box->set_shadow_size(6);
	box->set_shadow_offset(Vector2(2, -3));
	box->set_aa_size(3);
	box->set_border_blend(true);
	box->set_default_margin(MARGIN_TOP, 5);
	return box;
}

Ref<StyleBoxTexture> texture_box() {
	Ref<Image> img = memnew(Image);
	img->create(8, 8, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> tex;
	tex.instance();
	tex->create_from_image(img, 0);
	Ref<StyleBoxTexture> box;
	box.instance();
	box->set_texture(tex);
	// Starts one pixel in and ends at 7 on both axes, so the region lies inside the 8x8 image
	// without being the whole of it.
	box->set_region_rect(Rect2(1, 1, 6, 6));
	box->set_margin_size(MARGIN_LEFT, 2);
	box->set_expand_margin_size(MARGIN_TOP, 3);
	box->set_h_axis_stretch_mode(StyleBoxTexture::AXIS_STRETCH_MODE_TILE_FIT);
	box->set_modulate(Color(1, 0.5, 0.5, 1));
	box->set_draw_center(false);
	return box;
}

// The parameters are unused; they are there to fit the callback that with_scene takes. line and
// empty are saved alone first and then put in the theme as the same objects.
void write_seeds(const uint8_t *, size_t) {
	Ref<StyleBoxLine> line;
	line.instance();
	line->set_vertical(true);
	line->set_thickness(4);
	line->set_grow_begin(-3);
	Ref<StyleBoxEmpty> empty;
	empty.instance();
	empty->set_default_margin(MARGIN_RIGHT, 6);
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(12);

	save("flat", flat_box());
	save("texture", texture_box());
	save("line", line);
	save("empty", empty);

	Ref<Theme> theme;
	theme.instance();
	theme->set_icon("icon", "Button", texture_box()->get_texture());
	theme->set_icon("none", "Button", Ref<Texture>());
	theme->set_stylebox("flat", "Button", flat_box());
	theme->set_stylebox("texture", "Panel", texture_box());
	theme->set_stylebox("line", "HSeparator", line);
	theme->set_stylebox("empty", "Label", empty);
	theme->set_stylebox("none", "Label", Ref<StyleBox>());
	theme->set_font("font", "Label", font);
	// The same font object is both the Label item and the default, so the theme refers to it
	// twice.
	theme->set_default_theme_font(font);
	theme->set_color("font_color", "Label", Color(1, 0, 0, 1));
	theme->set_constant("separation", "HBoxContainer", -4);
	save("theme", theme);
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: gen_theme_seeds OUTPUT_FOLDER\n");
		return 2;
	}
	// mkdir makes one level at a time, so the output folder comes before its subfolder. A folder
	// that already exists is simply used.
	mkdir(argv[1], 0755);
	folder = std::string(argv[1]) + "/theme_resource_fuzzer";
	mkdir(folder.c_str(), 0755);
	scene_fuzz::initialize();
	scene_fuzz::with_scene(write_seeds, nullptr, 0);
	return failed ? 1 : 0;
}
