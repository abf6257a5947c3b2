#ifndef QV_SCENE_FUZZ_SUPPORT_H
#define QV_SCENE_FUZZ_SUPPORT_H

// What the scene fuzz targets share: the one-time core set-up, and around
// each input a rendering server over the recording driver (resources such
// as shaders and materials make server objects), 2D and 3D physics servers
// (bodies and tile maps make server bodies), the settings, the message queue and the
// scene classes, all torn down after the input so nothing one input leaves
// behind reaches the next.

#include "core/config/project_settings.h"
#include "core/object/message_queue.h"
#include "core/os/engine.h"
#include "core/register_core_types.h"
#include "scene/register_scene_types.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

namespace scene_fuzz {

inline void initialize() {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
}

// Runs p_body on the input inside a scene environment of its own.
inline void with_scene(void (*p_body)(const uint8_t *, size_t), const uint8_t *p_data, size_t p_size) {
	Engine *engine = Engine::get_singleton() ? nullptr : memnew(Engine);
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	MessageQueue *queue = MessageQueue::get_singleton() ? nullptr : memnew(MessageQueue);
	Rasterizer::set_create_func(RasterizerRecording::create_current);
	RedoruRezize *server = memnew(RedoruRezizeRaster);
	server->init();
	Physics2DServer *physics = Physics2DServer::get_singleton() ? nullptr : memnew(Physics2DServerSW);
	if (physics) {
		physics->init();
	}
	PhysicsServer *physics_3d = PhysicsServer::get_singleton() ? nullptr : memnew(PhysicsServerSW);
	if (physics_3d) {
		physics_3d->init();
	}
	register_scene_types();
	p_body(p_data, p_size);
	unregister_scene_types();
	MessageQueue::get_singleton()->flush();
	if (physics_3d) {
		physics_3d->finish();
		memdelete(physics_3d);
	}
	if (physics) {
		physics->finish();
		memdelete(physics);
	}
	server->finish();
	memdelete(server);
	if (queue) {
		memdelete(queue);
	}
	if (settings) {
		memdelete(settings);
	}
	if (engine) {
		memdelete(engine);
	}
}

} // namespace scene_fuzz

#endif // QV_SCENE_FUZZ_SUPPORT_H
