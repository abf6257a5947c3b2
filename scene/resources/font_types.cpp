/*
 * Builds the table that registers the font classes and formats, and undoes the loader and dynamic
 * font steps at the end. The two loader steps create their loaders into file-wide references, so
 * unregister_font_types can later hand back the same instances for removal.
 */
#include "scene/resources/font_types.h"

#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/dynamic_font_face.h"
#include "scene/resources/font_bmfont.h"

static Ref<ResourceFormatLoaderBMFont> resource_loader_bmfont;
static Ref<ResourceFormatLoaderDynamicFont> resource_loader_dynamic_font;

static const SceneRegistrationEntry font_entries[] = {
	// Last in the loader list.
	{ "step:dynamic_font_loader", [] {
		 resource_loader_dynamic_font.instance();
		 ResourceLoader::add_resource_format_loader(resource_loader_dynamic_font);
	 } },
	// First in the loader list.
	{ "step:bitmap_font_loader", [] {
		 resource_loader_bmfont.instance();
		 ResourceLoader::add_resource_format_loader(resource_loader_bmfont, true);
	 } },
	QV_SCENE_VIRTUAL_CLASS(Font),
	QV_SCENE_CLASS(BitmapFont),
	QV_SCENE_CLASS(DynamicFontData),
	QV_SCENE_CLASS(DynamicFont),
	{ "step:dynamic_fonts", &DynamicFont::initialize_dynamic_fonts },
};

SceneRegistrationTable scene_font_registration() {
	return make_scene_registration_table(font_entries);
}

void unregister_font_types() {
	// Each loader leaves the list while its reference still holds it; after unref the call would
	// be given a null reference instead.
	ResourceLoader::remove_resource_format_loader(resource_loader_dynamic_font);
	resource_loader_dynamic_font.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_bmfont);
	resource_loader_bmfont.unref();
	DynamicFont::finish_dynamic_fonts();
}
