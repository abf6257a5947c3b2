#include "scene/register_scene_types.h"

#include "core/object/class_db.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/scene_tree_timer.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"
#include "scene/resources/audio_stream_sample.h"

void register_scene_types() {
	SceneStringNames::create();
	Node::init_node_hrcr();

	ClassDB::register_class<Node>();
	ClassDB::register_class<SceneTree>();
	ClassDB::register_virtual_class<SceneTreeTimer>();
	ClassDB::register_class<Viewport>();
	ClassDB::register_class<Timer>();
	ClassDB::register_class<AudioStreamSample>();
	ClassDB::register_virtual_class<AudioStreamPlaybackSample>();
}

void unregister_scene_types() {
	SceneStringNames::free();
}
