/*
 * Lists the stream players in one constant array and returns it as a registration table; a further
 * audio node class is added there.
 */
#include "scene/audio/register_audio_types.h"

#include "core/object/class_db.h"
#include "scene/audio/audio_stream_player.h"
#include "scene/audio/audio_stream_player_2d.h"
#include "scene/audio/audio_stream_player_3d.h"

static const SceneRegistrationEntry audio_entries[] = {
	QV_SCENE_CLASS(AudioStreamPlayer),
	QV_SCENE_CLASS(AudioStreamPlayer2D),
	QV_SCENE_CLASS(AudioStreamPlayer3D),
};

SceneRegistrationTable scene_audio_registration() {
	return make_scene_registration_table(audio_entries);
}
