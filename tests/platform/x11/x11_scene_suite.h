#ifndef QV_TEST_X11_SCENE_SUITE_H
#define QV_TEST_X11_SCENE_SUITE_H

// X11SceneSuite: the X11 suite with a fresh scene tree as the platform's
// main loop for each test, the scene classes registered (the built-in theme
// made again in this suite's rendering server after the first test) and a
// message queue when the process has none.

// Xlib names a type Font, as the engine names its font resource; the X
// headers take it under another name here, where both are seen.
#define Font XFont
#include "tests/platform/x11/x11_test_support.h"
#undef Font

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "tests/platform/x11/x11_default_theme.h"

class X11SceneSuite : public X11Suite {
protected:
	MessageQueue *queue = nullptr; // owned when made here
	SceneTree *tree = nullptr; // owned by the platform as its main loop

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

#endif // QV_TEST_X11_SCENE_SUITE_H
