// The soft-body vertex writer over the recording driver: where it puts a
// vertex's position and normal in the packed records, what it leaves
// alone, and the writes it refuses (past the buffer, into elements not
// stored as three floats, before it is prepared).

#include "servers/soft_body_redoru_rezize_handler.h"
#include "tests/servers/server_fixture.h"
#include "tests/support/error_capture.h"

#include <cstring>

namespace QV_TEST_UNIT {

namespace {

class SoftBodyHandler : public RecordingServer {
protected:
	// Four vertices with position, normal and uv (32-byte records); the
	// normals left out when p_normals is false.
	RID mesh(uint32_t p_compress, bool p_normals = true) {
		Array arrays;
		arrays.resize(RedoruRezize::ARRAY_MAX);
		PoolVector<Vector3> v, n;
		PoolVector<Vector2> uv;
		for (int i = 0; i < 4; i++) {
			v.push_back(Vector3(i, 0, 0));
			n.push_back(Vector3(0, 1, 0));
			uv.push_back(Vector2(0.25f * i, 0.5f));
		}
		arrays[RedoruRezize::ARRAY_VERTEX] = v;
		if (p_normals) {
			arrays[RedoruRezize::ARRAY_NORMAL] = n;
		}
		arrays[RedoruRezize::ARRAY_TEX_UV] = uv;
		const RID m = server->mesh_create();
		server->mesh_add_surface_from_arrays(m, RedoruRezize::PRIMITIVE_TRIANGLES, arrays, Array(), p_compress);
		return m;
	}
	static void read3(const PoolVector<uint8_t> &p_bytes, int p_at, float *r_out) {
		memcpy(r_out, p_bytes.read().ptr() + p_at, 12);
	}
};

TEST_F(SoftBodyHandler, WritesPositionAndNormalAtTheirOffsetsAndKeepsTheRest) {
	const RID m = mesh(0);
	const PoolVector<uint8_t> before = server->mesh_surface_get_array(m, 0);
	SoftBodyRedoruRezizeHandler h;
	EXPECT_FALSE(h.is_prepared());
	h.prepare(m, 0);
	ASSERT_TRUE(h.is_prepared());
	EXPECT_EQ(h.get_record_stride(), 32u);
	EXPECT_EQ(h.get_vertex_offset(), 0u);
	EXPECT_EQ(h.get_normal_offset(), 12u);

	const float p[3] = { 7, 8, 9 };
	const float n[3] = { 0, 0, -1 };
	h.begin_write();
	h.store_vertex(3, p);
	h.store_normal(3, n);
	h.end_write();
	h.store_aabb(AABB(Vector3(-1, -2, -3), Vector3(4, 5, 6)));
	h.commit();

	const PoolVector<uint8_t> after = server->mesh_surface_get_array(m, 0);
	ASSERT_EQ(after.size(), 128);
	float got[3];
	read3(after, 96, got);
	EXPECT_EQ(Vector3(got[0], got[1], got[2]), Vector3(7, 8, 9));
	read3(after, 108, got);
	EXPECT_EQ(Vector3(got[0], got[1], got[2]), Vector3(0, 0, -1));
	// Everything but bytes 96..119 is as first read: the uv of vertex 3 too.
	EXPECT_EQ(memcmp(after.read().ptr(), before.read().ptr(), 96), 0);
	EXPECT_EQ(memcmp(after.read().ptr() + 120, before.read().ptr() + 120, 8), 0);
	EXPECT_EQ(server->mesh_get_custom_aabb(m), AABB(Vector3(-1, -2, -3), Vector3(4, 5, 6)));
	server->free(m);
}

TEST_F(SoftBodyHandler, RefusesWritesThatWouldCorruptTheRecords) {
	ErrorCapture errors;
	const float p[3] = { 7, 8, 9 };
	struct Case {
		const char *what;
		uint32_t compress;
		bool normals;
		int vertex;
	};
	const Case cases[] = {
		{ "vertex past the buffer", 0, true, 4 },
		{ "negative vertex", 0, true, -1 },
		{ "compressed normals", RedoruRezize::ARRAY_COMPRESS_NORMAL, true, 1 },
		{ "no normals", 0, false, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		errors.clear();
		const RID m = mesh(c.compress, c.normals);
		const PoolVector<uint8_t> before = server->mesh_surface_get_array(m, 0);
		SoftBodyRedoruRezizeHandler h;
		h.prepare(m, 0);
		h.begin_write();
		h.store_normal(c.vertex, p);
		if (c.vertex != 1) {
			h.store_vertex(c.vertex, p);
		}
		h.end_write();
		h.commit();
		const PoolVector<uint8_t> after = server->mesh_surface_get_array(m, 0);
		ASSERT_EQ(after.size(), before.size());
		EXPECT_EQ(memcmp(after.read().ptr(), before.read().ptr(), before.size()), 0);
		// Refused quietly: a body that asks for such a write asks every frame.
		EXPECT_TRUE(errors.errors.empty()) << errors.last();
		server->free(m);
	}
}

TEST_F(SoftBodyHandler, AnInvalidMeshLeavesItUnprepared) {
	ErrorCapture errors;
	SoftBodyRedoruRezizeHandler h;
	h.prepare(RID(), 0);
	EXPECT_FALSE(h.is_prepared());
	EXPECT_TRUE(errors.has("Condition \"!p_mesh.is_valid()\" is true."));
	// Stores without a write access go nowhere.
	const float p[3] = { 1, 2, 3 };
	h.store_vertex(0, p);

	const RID m = mesh(0);
	h.prepare(m, 0);
	h.reset();
	EXPECT_FALSE(h.is_prepared());
	server->free(m);
}

} // namespace

} // namespace QV_TEST_UNIT
