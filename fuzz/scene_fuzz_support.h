#ifndef QV_SCENE_FUZZ_SUPPORT_H
#define QV_SCENE_FUZZ_SUPPORT_H

// What the scene fuzz targets share: the one-time core set-up, and a scene
// environment: a rendering server over the recording driver (resources such
// as shaders and materials make server objects), 2D and 3D physics servers
// (bodies and tile maps make server bodies), the settings, the message queue
// and the scene classes. with_scene makes it around each input and tears it
// down after, so nothing one input leaves behind reaches the next;
// with_kept_scene makes it once for the run.

#include "core/config/project_settings.h"
#include "core/object/message_queue.h"
#include "core/os/engine.h"
#include "core/register_core_types.h"
#include "fuzz/fuzz_at_exit.h"
#include "scene/main/node.h"
#include "scene/register_scene_types.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/support/test_os.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace scene_fuzz {

// A text scene or resource hands the plain (not reference-counted) objects
// its "Object(Class, ...)" values make to whoever loads it, as read:
// nothing else owns them. For an input that may hold such a value, the
// plain objects it left alive are freed when the sweep goes (a node in a
// tree with its root); other inputs are left to the leak checker.
class ObjectValueSweep {
	std::vector<ObjectID> before;
	bool active;

	static void collect(Object *p_object, void *p_ids) {
		static_cast<std::vector<ObjectID> *>(p_ids)->push_back(p_object->get_instance_id());
	}

public:
	ObjectValueSweep(const uint8_t *p_data, size_t p_size) {
		static const char word[] = "Object";
		active = std::search(p_data, p_data + p_size, word, word + sizeof(word) - 1) != p_data + p_size;
		if (active) {
			ObjectDB::for_each_object(collect, &before);
			std::sort(before.begin(), before.end());
		}
	}
	~ObjectValueSweep() {
		if (!active) {
			return;
		}
		std::vector<ObjectID> now;
		ObjectDB::for_each_object(collect, &now);
		for (ObjectID id : now) {
			Object *obj = std::binary_search(before.begin(), before.end(), id) ? nullptr : ObjectDB::get_instance(id);
			const Node *node = Object::cast_to<Node>(obj);
			if (obj && !Object::cast_to<Reference>(obj) && !(node && node->get_parent())) {
				memdelete(obj);
			}
		}
	}
};

inline void initialize() {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
}

// The scene environment: made and put away in the same order for every
// input, or once for a whole run.
struct Environment {
	Engine *engine = nullptr;
	ProjectSettings *settings = nullptr;
	MessageQueue *queue = nullptr;
	RedoruRezize *server = nullptr;
	Physics2DServer *physics = nullptr;
	PhysicsServer *physics_3d = nullptr;

	Environment() {
		engine = Engine::get_singleton() ? nullptr : memnew(Engine);
		settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		queue = MessageQueue::get_singleton() ? nullptr : memnew(MessageQueue);
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
		server->init();
		physics = Physics2DServer::get_singleton() ? nullptr : memnew(Physics2DServerSW);
		if (physics) {
			physics->init();
		}
		physics_3d = PhysicsServer::get_singleton() ? nullptr : memnew(PhysicsServerSW);
		if (physics_3d) {
			physics_3d->init();
		}
		register_scene_types();
	}

	~Environment() {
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
};

// Runs p_body on the input inside a scene environment of its own.
inline void with_scene(void (*p_body)(const uint8_t *, size_t), const uint8_t *p_data, size_t p_size) {
	Environment env;
	p_body(p_data, p_size);
}

// Runs p_body on the input inside one scene environment made for the first
// input and kept until the run ends, for targets whose inputs leave nothing
// in it (the trees, nodes and resources an input makes are freed with it,
// and with them their server records; no input sets a setting or caches a
// resource past its end), and whose set-up would otherwise cost far more
// than the input: the servers, the settings and the classes with their
// default theme are the same for every input. The message queue is emptied
// after each input, so no call one input queued runs in the next.
inline void with_kept_scene(void (*p_body)(const uint8_t *, size_t), const uint8_t *p_data, size_t p_size) {
	fuzz_exit::kept<Environment>();
	const ObjectValueSweep sweep(p_data, p_size);
	p_body(p_data, p_size);
	MessageQueue::get_singleton()->flush();
}

} // namespace scene_fuzz

#endif // QV_SCENE_FUZZ_SUPPORT_H
