#include "scene/resources/font_types.h"

#include "core/object/class_db.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/dynamic_font_face.h"
#include "scene/resources/font_bmfont.h"

static Ref<ResourceFormatLoaderBMFont> resource_loader_bmfont;
static Ref<ResourceFormatLoaderDynamicFont> resource_loader_dynamic_font;

void register_font_types() {
	ClassDB::register_virtual_class<Font>();
	ClassDB::register_class<BitmapFont>();
	// Its base extension: a bitmap font saved as ".font" (the extension the
	// custom-font setting offers) must be one the binary loader reads back.
	ClassDB::add_resource_base_extension("font", "BitmapFont");
	resource_loader_bmfont.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_bmfont, true);

	resource_loader_dynamic_font.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_dynamic_font);
	ClassDB::register_class<DynamicFontData>();
	ClassDB::register_class<DynamicFont>();
	DynamicFont::initialize_dynamic_fonts();
}

void unregister_font_types() {
	ResourceLoader::remove_resource_format_loader(resource_loader_dynamic_font);
	resource_loader_dynamic_font.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_bmfont);
	resource_loader_bmfont.unref();
	DynamicFont::finish_dynamic_fonts();
}
