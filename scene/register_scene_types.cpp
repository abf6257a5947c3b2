#include "scene/register_scene_types.h"

#include "core/object/class_db.h"
#include "scene/resources/audio_stream_sample.h"

void register_scene_types() {
	ClassDB::register_class<AudioStreamSample>();
	ClassDB::register_virtual_class<AudioStreamPlaybackSample>();
}

void unregister_scene_types() {
}
