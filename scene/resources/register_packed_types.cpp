/*
 * Supplies the registration table for packed scenes and the text format, and the teardown that
 * takes the format out again. The two static references link both ends: the table's step fills
 * them, and the unregister function uses them to remove the same objects.
 */
#include "scene/resources/register_packed_types.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object/class_db.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

static Ref<ResourceFormatSaverText> resource_saver_text;
static Ref<ResourceFormatLoaderText> resource_loader_text;

// The text format goes to the front of the saver and loader lists.
static void _add_text_formats() {
	resource_saver_text.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_text, true);
	resource_loader_text.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_text, true);
}

static const SceneRegistrationEntry packed_entries[] = {
	{ "step:text_formats", &_add_text_formats },
	QV_SCENE_VIRTUAL_CLASS(SceneState),
	QV_SCENE_CLASS(PackedScene),
};

SceneRegistrationTable scene_packed_registration() {
	return make_scene_registration_table(packed_entries);
}

void unregister_scene_packed_types() {
	// Each removal comes before its unref, which empties the reference that names the object.
	ResourceSaver::remove_resource_format_saver(resource_saver_text);
	resource_saver_text.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_text);
	resource_loader_text.unref();
}
