#ifndef QV_TEST_MESH_FIXTURE_H
#define QV_TEST_MESH_FIXTURE_H

// Helpers of the mesh tests: a fixture whose rendering server runs over the
// GLES3 driver (Xvfb + llvmpipe), so surfaces go through the real packing,
// GL buffers and read-back; a generator's own arrays, before the server
// compresses them; a "changed" counter; array set builders.

#include "core/object/message_queue.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "scene/resources/mesh.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/drivers/gles3/gl_test_context.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

class MeshGLFixture : public testing::Test {
protected:
	RedoruRezize *server = nullptr;
	MessageQueue *queue = nullptr;
	ErrorCapture errors{ true };

	void SetUp() override {
		GL_TEST_REQUIRE_CONTEXT();
		if (!MessageQueue::get_singleton()) {
			queue = memnew(MessageQueue);
		}
		RasterizerGLES3::make_current();
		server = memnew(RedoruRezizeRaster);
		server->init();
	}
	void TearDown() override {
		if (server) {
			server->finish();
			memdelete(server);
		}
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		if (queue) {
			memdelete(queue);
		}
	}
};

// The arrays a primitive shape generates, as it hands them to the server.
template <class T>
struct Generated : public T {
	Array arrays() const {
		Array a;
		a.resize(Mesh::ARRAY_MAX);
		this->_create_mesh_array(a);
		return a;
	}
};

// Counts "changed" emissions of what it watches.
class MeshChangeCounter : public Object {
	QVCLASS(MeshChangeCounter, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("_on_changed", &MeshChangeCounter::_on_changed); }

public:
	int changes = 0;
	void _on_changed() { changes++; }
	void watch(Object *p_object) {
		if (!ClassDB::class_exists("MeshChangeCounter")) {
			ClassDB::register_class<MeshChangeCounter>();
		}
		p_object->connect("changed", this, "_on_changed");
	}
};

// An array set with the given slots filled.
inline Array mesh_arrays(std::initializer_list<std::pair<int, Variant>> p_slots) {
	Array a;
	a.resize(Mesh::ARRAY_MAX);
	for (const auto &s : p_slots) {
		a[s.first] = s.second;
	}
	return a;
}

template <class T>
PoolVector<T> pool_of(std::initializer_list<T> p_values) {
	PoolVector<T> out;
	for (const T &v : p_values) {
		out.push_back(v);
	}
	return out;
}

#endif // QV_TEST_MESH_FIXTURE_H
