#ifndef QV_TEST_CSG_FIXTURE_H
#define QV_TEST_CSG_FIXTURE_H

// Brush builders and checks shared by the CSG tests: boxes wound as the
// primitives wind them, the signed volume a closed brush encloses, and the
// closed-surface test (every directed edge met once the other way round).

#include "core/object/message_queue.h"
#include "modules/csg/csg.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

// A rendering server for the materials the brushes carry.
class CSGServerFixture : public testing::Test {
protected:
	RedoruRezize *server = nullptr;
	MessageQueue *queue = nullptr; // owned when made here
	ErrorCapture errors{ true };

	void SetUp() override {
		if (!MessageQueue::get_singleton()) {
			queue = memnew(MessageQueue);
		}
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
		server->init();
	}
	void TearDown() override {
		MessageQueue::get_singleton()->flush();
		server->finish();
		memdelete(server);
		if (queue) {
			memdelete(queue);
		}
	}
	static Ref<Material> material() {
		return Ref<Material>(memnew(ShaderMaterial));
	}
};

// A box from p_min to p_max, two faces per side, clockwise seen from outside.
inline CSGBrush csg_box(const Vector3 &p_min, const Vector3 &p_max, const Ref<Material> &p_material = Ref<Material>()) {
	const Vector3 c = (p_min + p_max) * 0.5;
	const Vector3 h = (p_max - p_min) * 0.5;
	// Unit corners per side (+X, +Y, +Z, -X, -Y, -Z), as the box primitive makes them.
	static const int corners[6][4][3] = {
		{ { 1, 1, 1 }, { 1, 1, -1 }, { 1, -1, -1 }, { 1, -1, 1 } },
		{ { 1, 1, 1 }, { -1, 1, 1 }, { -1, 1, -1 }, { 1, 1, -1 } },
		{ { 1, 1, 1 }, { 1, -1, 1 }, { -1, -1, 1 }, { -1, 1, 1 } },
		{ { -1, 1, -1 }, { -1, 1, 1 }, { -1, -1, 1 }, { -1, -1, -1 } },
		{ { -1, -1, 1 }, { 1, -1, 1 }, { 1, -1, -1 }, { -1, -1, -1 } },
		{ { 1, -1, -1 }, { 1, 1, -1 }, { -1, 1, -1 }, { -1, -1, -1 } },
	};
	PoolVector<Vector3> vertices;
	PoolVector<Vector2> uvs;
	PoolVector<bool> smooth;
	PoolVector<Ref<Material>> materials;
	PoolVector<bool> invert;
	const int order[6] = { 0, 1, 2, 2, 3, 0 };
	const Vector2 square[4] = { Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0) };
	for (int side = 0; side < 6; side++) {
		for (int k = 0; k < 6; k++) {
			const int *u = corners[side][order[k]];
			vertices.push_back(c + Vector3(u[0] * h.x, u[1] * h.y, u[2] * h.z));
			uvs.push_back(square[order[k]]);
		}
		for (int f = 0; f < 2; f++) {
			smooth.push_back(false);
			materials.push_back(p_material);
			invert.push_back(false);
		}
	}
	CSGBrush brush;
	brush.build_from_faces(vertices, uvs, smooth, materials, invert);
	return brush;
}

// Enclosed volume; positive for faces wound clockwise seen from outside.
inline double csg_volume(const CSGBrush &p_brush) {
	double sum = 0;
	for (int i = 0; i < p_brush.faces.size(); i++) {
		const Vector3 *v = p_brush.faces[i].vertices;
		sum += v[0].dot(v[2].cross(v[1]));
	}
	return sum / 6.0;
}

// True when every directed edge has its reverse on another face: a closed,
// consistently wound surface without gaps or T-junctions.
inline bool csg_is_closed(const CSGBrush &p_brush) {
	typedef std::tuple<float, float, float> Key;
	std::map<std::pair<Key, Key>, int> edges;
	auto key = [](const Vector3 &p_v) { return Key(p_v.x, p_v.y, p_v.z); };
	for (int i = 0; i < p_brush.faces.size(); i++) {
		const Vector3 *v = p_brush.faces[i].vertices;
		for (int k = 0; k < 3; k++) {
			edges[{ key(v[k]), key(v[(k + 1) % 3]) }]++;
		}
	}
	for (const auto &e : edges) {
		auto reverse = edges.find({ e.first.second, e.first.first });
		if (reverse == edges.end() || reverse->second != e.second) {
			return false;
		}
	}
	return !edges.empty();
}

#endif // QV_TEST_CSG_FIXTURE_H
