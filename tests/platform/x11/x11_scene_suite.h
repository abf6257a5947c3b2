#ifndef QV_X11_SCENE_SUITE_H
#define QV_X11_SCENE_SUITE_H

// X11SceneSuite: the X11 suite with a scene tree as the platform's main
// loop, the scene types registered (and the default theme made again for
// this suite's rendering server), and a message queue when the process has
// none. The includer includes x11_test_support.h first (under the Font
// renaming it needs).

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "tests/platform/x11/x11_default_theme.h"

class X11SceneSuite : public X11Suite {
protected:
	MessageQueue *queue = nullptr; // owned when made here
	SceneTree *tree = nullptr; // owned by the OS as its main loop

	void SetUp() override {
		X11Suite::SetUp();
		if (!ClassDB::class_exists("Viewport")) {
			register_scene_types();
		} else {
			x11_make_default_theme();
		}
		if (!MessageQueue::get_singleton()) {
			queue = memnew(MessageQueue);
		}
		x11_os()->delete_main_loop();
		tree = memnew(SceneTree);
		x11_os()->set_main_loop(tree);
		tree->init();
	}
	void TearDown() override {
		tree->finish();
		X11Suite::TearDown(); // deletes the tree
		x11_clear_default_theme(); // its textures live in this suite's rendering server
		if (queue) {
			MessageQueue::get_singleton()->flush();
			memdelete(queue);
		}
	}
};

#endif // QV_X11_SCENE_SUITE_H
