#include "scene/audio/register_audio_types.h"

#include "core/object/class_db.h"
#include "scene/audio/audio_stream_player.h"
#include "scene/audio/audio_stream_player_2d.h"
#include "scene/audio/audio_stream_player_3d.h"

void register_scene_audio_types() {
	ClassDB::register_class<AudioStreamPlayer>();
	ClassDB::register_class<AudioStreamPlayer2D>();
	ClassDB::register_class<AudioStreamPlayer3D>();
}
