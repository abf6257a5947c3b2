#ifndef QV_TEST_SPATIAL_FIXTURE_H
#define QV_TEST_SPATIAL_FIXTURE_H

// SpatialFixture: a scene tree (frames driven by hand) with a ServerSpy in
// front of the working rendering server, so a test can check the exact
// calls the 3D nodes make (recording starts off). LogSpatial records the
// notifications of the 3D nodes it gets into the shared scene log as
// "name:WHAT".

#include "scene/3d/spatial.h"
#include "scene/resources/spatial_material.h"
#include "tests/scene/3d/server_spy.h"
#include "tests/scene/scene_fixture.h"

#include <functional>

class LogSpatial : public Spatial {
	QVCLASS(LogSpatial, Spatial);

protected:
	void _notification(int p_what) {
		const char *what = nullptr;
		switch (p_what) {
			case NOTIFICATION_TRANSFORM_CHANGED:
				what = "TRANSFORM";
				break;
			case NOTIFICATION_LOCAL_TRANSFORM_CHANGED:
				what = "LOCAL";
				break;
			case NOTIFICATION_ENTER_WORLD:
				what = "ENTER_WORLD";
				break;
			case NOTIFICATION_EXIT_WORLD:
				what = "EXIT_WORLD";
				break;
			case NOTIFICATION_VISIBILITY_CHANGED:
				what = "VISIBILITY";
				break;
			case NOTIFICATION_ENTER_TREE:
				what = "ENTER";
				break;
			case NOTIFICATION_EXIT_TREE:
				what = "EXIT";
				break;
			default:
				break;
		}
		if (what) {
			scene_log().push_back(std::string(String(get_name()).utf8().get_data()) + ":" + what);
		}
		if (on_notification && p_what != NOTIFICATION_PREDELETE) {
			on_notification(this, p_what);
		}
	}
	static void _bind_methods() {}

public:
	std::function<void(LogSpatial *, int)> on_notification;
	explicit LogSpatial(const String &p_name = "") {
		if (p_name != "") {
			set_name(p_name);
		}
	}
};

class SpatialFixture : public SceneFixture {
protected:
	ServerSpy *spy = nullptr;

	void SetUp() override {
		SceneFixture::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<LogSpatial>();
		}
		spy = memnew(ServerSpy(server));
		spy->recording = false;
	}
	void TearDown() override {
		if (tree) {
			tree->finish();
			memdelete(tree);
			tree = nullptr;
		}
		MessageQueue::get_singleton()->flush();
		memdelete(spy);
		// The shared sprite materials belong to this test's server.
		SpatialMaterial::finish_shaders();
		SpatialMaterial::init_shaders();
		SceneFixture::TearDown();
	}
	// A LogSpatial added below p_parent (or outside the tree without one).
	LogSpatial *spatial(Node *p_parent, const String &p_name) {
		LogSpatial *s = memnew(LogSpatial(p_name));
		if (p_parent) {
			p_parent->add_child(s);
		}
		return s;
	}
	void flush() { tree->flush_transform_notifications(); }
	void record() {
		spy->clear();
		spy->recording = true;
	}
};

#endif // QV_TEST_SPATIAL_FIXTURE_H
