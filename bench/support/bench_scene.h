#ifndef QV_BENCH_SCENE_H
#define QV_BENCH_SCENE_H

// BenchScene: the scene classes, the working rendering server over the
// recording driver (no GPU) and a scene tree, for one run of a row; torn
// down in the reverse order.

#include "core/config/project_settings.h"
#include "core/os/engine.h"
#include "core/object/message_queue.h"
#include "scene/main/scene_tree.h"
#include "scene/register_scene_types.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"

struct BenchScene {
	Engine *engine = nullptr; // owned when made here (drawing reads its pixel snap)
	ProjectSettings *settings = nullptr; // owned when made here
	MessageQueue *queue = nullptr;
	RedoruRezize *server = nullptr;
	SceneTree *tree = nullptr;

	BenchScene() {
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		queue = memnew(MessageQueue);
		// The server first: the default theme's textures live in it.
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
		server->init();
		register_scene_types();
		tree = memnew(SceneTree);
		tree->init();
	}
	~BenchScene() {
		tree->finish();
		memdelete(tree);
		queue->flush();
		unregister_scene_types();
		server->finish();
		memdelete(server);
		memdelete(queue);
		if (settings) {
			memdelete(settings);
		}
		if (engine) {
			memdelete(engine);
		}
	}
};

#endif // QV_BENCH_SCENE_H
