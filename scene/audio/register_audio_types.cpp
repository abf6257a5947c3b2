#include "scene/audio/register_audio_types.h"

#include "core/object/class_db.h"
#include "scene/audio/audio_stream_player.h"

void register_scene_audio_types() {
	ClassDB::register_class<AudioStreamPlayer>();
}
