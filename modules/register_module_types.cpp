#include "modules/register_module_types.h"

#include "core/object/class_db.h"
#include "modules/qvscript/register_types.h"
#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"

void register_module_types() {
	register_qvscript_types();
	ClassDB::register_class<AudioStreamOGGVorbis>();
	ClassDB::register_virtual_class<AudioStreamPlaybackOGGVorbis>();
	ClassDB::add_resource_base_extension("oggstr", "AudioStreamOGGVorbis");
}

void unregister_module_types() {
	unregister_qvscript_types();
}
