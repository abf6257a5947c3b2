// Meshes, multimeshes, immediate geometry and skeletons of the GLES3
// storage under a real context, and the canvas's mesh and multimesh
// commands checked by reading pixels back.

#include "tests/drivers/gles3/gl_test_context.h"

#include "drivers/gles3/material_uniforms_gles3.h"
#include "servers/visual/shader_types.h"

#include <cstring>
#include <functional>
#include <limits>

namespace QV_TEST_UNIT {

typedef RasterizerCanvas::Item Item;
typedef RasterizerStorageGLES3 S;
typedef RedoruRezize RR;

namespace {

template <class T>
PoolVector<uint8_t> bytes_of(const std::vector<T> &p_values) {
	PoolVector<uint8_t> out;
	out.resize(int(p_values.size() * sizeof(T)));
	if (!p_values.empty()) {
		PoolVector<uint8_t>::Write w = out.write();
		memcpy(w.ptr(), p_values.data(), p_values.size() * sizeof(T));
	}
	return out;
}

// A scene instance that counts what its base tells it; optionally unlinks
// itself when the base goes.
struct CountingInstance : public RasterizerScene::InstanceBase {
	RasterizerStorage *storage = nullptr;
	int aabb_changes = 0;
	int material_changes = 0;
	int removed = 0;
	bool unlink_on_remove = false;

	void base_changed(bool p_aabb, bool p_materials) override {
		aabb_changes += p_aabb;
		material_changes += p_materials;
	}
	void base_removed() override {
		removed++;
		if (unlink_on_remove) {
			storage->instance_remove_dependency(base, this);
		}
	}
};

::testing::AssertionResult aabb_near(const AABB &p_actual, const AABB &p_expected) {
	for (int i = 0; i < 3; i++) {
		if (Math::abs(p_actual.position[i] - p_expected.position[i]) > 1e-5f || Math::abs(p_actual.size[i] - p_expected.size[i]) > 1e-5f) {
			return ::testing::AssertionFailure() << "box axis " << i << ": " << p_actual.position[i] << " + " << p_actual.size[i];
		}
	}
	return ::testing::AssertionSuccess();
}

const uint32_t F_VERTEX = RR::ARRAY_FORMAT_VERTEX;
const uint32_t F_2D = RR::ARRAY_FLAG_USE_2D_VERTICES;
const uint32_t F_INDEX = RR::ARRAY_FORMAT_INDEX;

} // namespace

class GLGeometryTest : public GLDriverTest {
protected:
	// A mesh of one 2D surface (x, y floats), indexed when indices are given.
	RID mesh_2d(const std::vector<float> &p_xy, const std::vector<uint16_t> &p_indices, RR::PrimitiveType p_primitive = RR::PRIMITIVE_TRIANGLES, const AABB &p_aabb = AABB()) {
		const RID mesh = storage->mesh_create();
		const int vertices = int(p_xy.size() / 2);
		storage->mesh_add_surface(mesh, F_VERTEX | F_2D | (p_indices.empty() ? 0 : F_INDEX), p_primitive, bytes_of(p_xy), vertices, bytes_of(p_indices), int(p_indices.size()), p_aabb, Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		return mesh;
	}
	// The unit square as two indexed triangles.
	RID unit_square() {
		return mesh_2d({ 0, 0, 1, 0, 1, 1, 0, 1 }, { 0, 1, 2, 0, 2, 3 }, RR::PRIMITIVE_TRIANGLES, AABB(Vector3(), Vector3(1, 1, 0)));
	}
	const S::Surface *surface_of(RID p_mesh, int p_index = 0) {
		return storage->mesh_owner.get_or_null(p_mesh)->surfaces[p_index];
	}
};

// ---- meshes ----

TEST_F(GLGeometryTest, SurfaceLayoutFollowsTheFormatBits) {
	struct Case {
		uint32_t format;
		int vertex_bytes_per_vertex;
		std::vector<std::pair<int, uint32_t>> offsets; // array index, offset
	};
	const Case cases[] = {
		// Compressed normal (4 bytes) and half-float uv after a float position.
		{ F_VERTEX | RR::ARRAY_FORMAT_NORMAL | RR::ARRAY_FORMAT_TEX_UV | RR::ARRAY_COMPRESS_NORMAL | RR::ARRAY_COMPRESS_TEX_UV, 20, { { 0, 0 }, { 1, 12 }, { 4, 16 } } },
		{ F_VERTEX | F_2D | RR::ARRAY_COMPRESS_VERTEX, 4, { { 0, 0 } } },
		{ F_VERTEX | RR::ARRAY_FORMAT_COLOR | RR::ARRAY_COMPRESS_COLOR | RR::ARRAY_FORMAT_TEX_UV2, 24, { { 3, 12 }, { 5, 16 } } },
		{ F_VERTEX | F_2D | RR::ARRAY_FORMAT_BONES | RR::ARRAY_FORMAT_WEIGHTS | RR::ARRAY_FLAG_USE_16_BIT_BONES | RR::ARRAY_COMPRESS_WEIGHTS, 24, { { 6, 8 }, { 7, 16 } } },
		{ F_VERTEX | RR::ARRAY_FORMAT_TANGENT | RR::ARRAY_COMPRESS_TANGENT | RR::ARRAY_FORMAT_BONES | RR::ARRAY_FORMAT_WEIGHTS, 36, { { 2, 12 }, { 6, 16 }, { 7, 20 } } },
	};
	for (const Case &c : cases) {
		const RID mesh = storage->mesh_create();
		std::vector<uint8_t> data(size_t(c.vertex_bytes_per_vertex) * 3);
		storage->mesh_add_surface(mesh, c.format, RR::PRIMITIVE_POINTS, bytes_of(data), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1) << std::hex << c.format;
		const S::Surface *s = surface_of(mesh);
		EXPECT_EQ(s->attribs[0].stride, c.vertex_bytes_per_vertex);
		EXPECT_EQ(s->array_byte_size, c.vertex_bytes_per_vertex * 3);
		for (const auto &o : c.offsets) {
			EXPECT_TRUE(s->attribs[o.first].enabled);
			EXPECT_EQ(s->attribs[o.first].offset, o.second) << "array " << o.first;
		}
		// Only bones are fed as integers.
		EXPECT_EQ(s->attribs[RR::ARRAY_BONES].integer, bool(c.format & RR::ARRAY_FORMAT_BONES));
		storage->free(mesh);
	}
	EXPECT_EQ(storage->info.vertex_memory, 0u);
}

TEST_F(GLGeometryTest, AddSurfaceRefusesBadInputWithItsMessage) {
	const RID mesh = storage->mesh_create();
	const std::vector<float> tri = { 0, 0, 1, 0, 0, 1 };
	// 65536 vertices take 32-bit indices: 2^30 + 3 of them are 2^32 + 12
	// bytes, 12 once cut to 32 bits, the size of the three given.
	const std::vector<float> wide(65536 * 2, 0.0f);
	struct Case {
		uint32_t format;
		PoolVector<uint8_t> array;
		int vertices;
		PoolVector<uint8_t> indices;
		int index_count;
		const char *message;
	};
	const Case cases[] = {
		{ RR::ARRAY_FORMAT_NORMAL, bytes_of(tri), 3, PoolVector<uint8_t>(), 0, "Condition \"!(p_format & RedoruRezize::ARRAY_FORMAT_VERTEX)\" is true." },
		{ F_VERTEX | F_2D | RR::ARRAY_FORMAT_BONES, bytes_of(tri), 3, PoolVector<uint8_t>(), 0, "Condition \"(p_format & bones_weight) && (p_format & bones_weight) != bones_weight\" is true." },
		{ F_VERTEX | F_2D | RR::ARRAY_FORMAT_WEIGHTS, bytes_of(tri), 3, PoolVector<uint8_t>(), 0, "Condition \"(p_format & bones_weight) && (p_format & bones_weight) != bones_weight\" is true." },
		{ F_VERTEX | F_2D, bytes_of(tri), 5, PoolVector<uint8_t>(), 0, "Condition \"array.size() != array_size\" is true." },
		// Indices without the index bit.
		{ F_VERTEX | F_2D, bytes_of(tri), 3, bytes_of(std::vector<uint16_t>{ 0, 1, 2 }), 3, "Condition \"p_index_array.size() != index_array_size\" is true." },
		{ F_VERTEX | F_2D | F_INDEX, bytes_of(tri), 3, bytes_of(std::vector<uint16_t>{ 0, 1 }), 3, "Condition \"p_index_array.size() != index_array_size\" is true." },
		// Negative counts fail the size checks.
		{ F_VERTEX | F_2D, bytes_of(tri), -3, PoolVector<uint8_t>(), 0, "Condition \"array.size() != array_size\" is true." },
		{ F_VERTEX | F_2D | F_INDEX, bytes_of(tri), 3, bytes_of(std::vector<uint16_t>{ 0, 1, 2 }), -3, "Condition \"p_index_array.size() != index_array_size\" is true." },
		{ F_VERTEX | F_2D | F_INDEX, bytes_of(wide), 65536, bytes_of(std::vector<uint32_t>{ 0, 1, 2 }), (1 << 30) + 3, "Condition \"index_array_size_64 > (2147483647)\" is true." },
	};
	for (const Case &c : cases) {
		errors->clear();
		storage->mesh_add_surface(mesh, c.format, RR::PRIMITIVE_TRIANGLES, c.array, c.vertices, c.indices, c.index_count, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		bool reported = errors->has(c.message);
		for (const CapturedError &e : errors->errors) {
			reported = reported || e.message == c.message;
		}
		EXPECT_TRUE(reported) << c.message;
		EXPECT_EQ(storage->mesh_get_surface_count(mesh), 0);
	}
	// Blend shapes: the count must match, then each size.
	storage->mesh_set_blend_shape_count(mesh, 2);
	errors->clear();
	Vector<PoolVector<uint8_t>> one;
	one.push_back(bytes_of(tri));
	storage->mesh_add_surface(mesh, F_VERTEX | F_2D, RR::PRIMITIVE_TRIANGLES, bytes_of(tri), 3, PoolVector<uint8_t>(), 0, AABB(), one, Vector<AABB>());
	EXPECT_TRUE(errors->has("Condition \"p_blend_shapes.size() != mesh->blend_shape_count\" is true."));
	Vector<PoolVector<uint8_t>> two = one;
	two.push_back(bytes_of(std::vector<float>{ 1, 2 }));
	errors->clear();
	storage->mesh_add_surface(mesh, F_VERTEX | F_2D, RR::PRIMITIVE_TRIANGLES, bytes_of(tri), 3, PoolVector<uint8_t>(), 0, AABB(), two, Vector<AABB>());
	EXPECT_TRUE(errors->has("Condition \"p_blend_shapes[i].size() != array_size\" is true."));
	two.write[1] = bytes_of(std::vector<float>{ 5, 5, 6, 6, 7, 7 });
	storage->mesh_add_surface(mesh, F_VERTEX | F_2D, RR::PRIMITIVE_TRIANGLES, bytes_of(tri), 3, PoolVector<uint8_t>(), 0, AABB(), two, Vector<AABB>());
	ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1);
	EXPECT_EQ(surface_of(mesh)->total_data_size, 24 * 3);
	const Vector<PoolVector<uint8_t>> shapes = storage->mesh_surface_get_blend_shapes(mesh, 0);
	ASSERT_EQ(shapes.size(), 2);
	EXPECT_EQ(memcmp(shapes[1].read().ptr(), two[1].read().ptr(), 24), 0);
	// The count changes only while the mesh has no surface, even to itself.
	errors->clear();
	storage->mesh_set_blend_shape_count(mesh, 2);
	EXPECT_TRUE(errors->has("Condition \"mesh->surfaces.size() != 0\" is true."));
	errors->clear();
	storage->mesh_add_surface(RID(), F_VERTEX, RR::PRIMITIVE_POINTS, PoolVector<uint8_t>(), 0, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	EXPECT_TRUE(errors->has("Condition \"!mesh\" is true."));
	storage->free(mesh);
}

// Only the size of the index array is checked: an index past the vertices
// reaches the index buffer as given, and the canvas draws the surface.
TEST_F(GLGeometryTest, IndexValuesReachTheBufferAsGiven) {
	const RID rt = begin_target(8, 8, Color(0, 0, 0, 1));
	const std::vector<uint16_t> indices = { 0, 1, 3, 0, 65535, 2 };
	const RID mesh = mesh_2d({ 0, 0, 8, 0, 0, 8 }, indices);
	ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1) << errors->last();
	const PoolVector<uint8_t> back = storage->mesh_surface_get_index_array(mesh, 0);
	ASSERT_EQ(back.size(), int(indices.size() * 2));
	EXPECT_EQ(memcmp(back.read().ptr(), indices.data(), indices.size() * 2), 0);
	Item *item = new_item();
	Item::CommandMesh *cmd = item->alloc_command<Item::CommandMesh>();
	cmd->mesh = mesh;
	draw_items({ item });
	read_target(rt, 8, 8);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
	storage->free(mesh);
	storage->free(rt);
}

// A surface keeps the primitive it was given, also one past the seven
// kinds the draws have GL modes for: the draws pass over it (drawn, it
// shows nothing), the store refuses nothing.
TEST_F(GLGeometryTest, PrimitivesPastTheModeTableAreStoredAsGiven) {
	const RID rt = begin_target(8, 8, Color(0, 0, 0, 1));
	const RID mesh = mesh_2d({ 0, 0, 8, 0, 0, 8 }, {}, RR::PRIMITIVE_MAX);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
	ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1);
	EXPECT_EQ(storage->mesh_surface_get_primitive_type(mesh, 0), RR::PRIMITIVE_MAX);
	EXPECT_EQ(storage->mesh_surface_get_array_len(mesh, 0), 3);
	Item *item = new_item();
	Item::CommandMesh *cmd = item->alloc_command<Item::CommandMesh>();
	cmd->mesh = mesh;
	draw_items({ item });
	EXPECT_TRUE(pixel_near(read_target(rt, 8, 8)[2 * 8 + 2], { 0, 0, 0, 255 }));
	storage->free(mesh);
	storage->free(rt);
}

// Every reader of one surface names the index and the list when the index
// is past the surfaces.
TEST_F(GLGeometryTest, SurfaceReadersReportAnIndexPastTheSurfaces) {
	const RID mesh = mesh_2d({ 0, 0, 1, 0, 0, 1 }, {});
	const std::pair<const char *, std::function<void()>> readers[] = {
		{ "get_array", [&] { storage->mesh_surface_get_array(mesh, 3); } },
		{ "get_index_array", [&] { storage->mesh_surface_get_index_array(mesh, 3); } },
		{ "get_blend_shapes", [&] { storage->mesh_surface_get_blend_shapes(mesh, 3); } },
		{ "remove_surface", [&] { storage->mesh_remove_surface(mesh, 3); } },
	};
	for (const auto &r : readers) {
		errors->clear();
		r.second();
		EXPECT_EQ(errors->count(), 1u) << r.first;
		EXPECT_TRUE(errors->has("Index p_surface = 3 is out of bounds (mesh->surfaces.size() = 1).")) << r.first << ": " << errors->last();
	}
	EXPECT_EQ(storage->mesh_get_surface_count(mesh), 1);
	storage->free(mesh);
}

TEST_F(GLGeometryTest, IndexWidthFollowsTheVertexCount) {
	for (int vertices : { 65535, 65536 }) {
		const int width = vertices > 65535 ? 4 : 2;
		std::vector<float> xy(size_t(vertices) * 2, 0.0f);
		std::vector<uint8_t> indices(size_t(3) * width, 0);
		indices[width] = 1; // 0, 1, 0 in either width (little endian)
		const RID mesh = storage->mesh_create();
		storage->mesh_add_surface(mesh, F_VERTEX | F_2D | F_INDEX, RR::PRIMITIVE_TRIANGLES, bytes_of(xy), vertices, bytes_of(indices), 3, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1) << vertices;
		EXPECT_EQ(surface_of(mesh)->attribs[RR::ARRAY_INDEX].stride, width);
		EXPECT_EQ(storage->mesh_surface_get_index_array(mesh, 0).size(), 3 * width);
		storage->free(mesh);
	}
}

TEST_F(GLGeometryTest, OlderHalfFloatPositionsWidenToFourWithOne) {
	// Three vertices of three half-floats each (18 bytes) for a format whose
	// compressed position is four half-floats.
	const std::vector<uint16_t> old = { 0x3C00, 0x4000, 0x4200, 0x4400, 0x4500, 0x4600, 0x4700, 0x4800, 0x4880 };
	const RID mesh = storage->mesh_create();
	storage->mesh_add_surface(mesh, F_VERTEX | RR::ARRAY_COMPRESS_VERTEX, RR::PRIMITIVE_POINTS, bytes_of(old), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1);
	const PoolVector<uint8_t> back = storage->mesh_surface_get_array(mesh, 0);
	ASSERT_EQ(back.size(), 24);
	const uint16_t *words = (const uint16_t *)back.read().ptr();
	for (int v = 0; v < 3; v++) {
		for (int k = 0; k < 3; k++) {
			EXPECT_EQ(words[v * 4 + k], old[v * 3 + k]);
		}
		EXPECT_EQ(words[v * 4 + 3], 0x3C00);
	}
	storage->free(mesh);
}

TEST_F(GLGeometryTest, ShortTwoDimensionalHalfPositionsAreRefusedNotWidened) {
	// Two half-float 2D positions take four bytes: data two bytes short per
	// vertex is not the older layout (no room for a fourth half) and must be
	// refused rather than widened past its buffer.
	const std::vector<uint16_t> short_data = { 0x3C00, 0x4000, 0x4200 };
	const RID mesh = storage->mesh_create();
	storage->mesh_add_surface(mesh, F_VERTEX | F_2D | RR::ARRAY_COMPRESS_VERTEX, RR::PRIMITIVE_POINTS, bytes_of(short_data), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	EXPECT_EQ(storage->mesh_get_surface_count(mesh), 0);
	storage->free(mesh);
}

TEST_F(GLGeometryTest, SurfacesReadBackUpdateInPlaceAndRemoveInOrder) {
	const RID mesh = storage->mesh_create();
	for (int i = 0; i < 3; i++) {
		const std::vector<float> xy = { float(i), 0, 1, 1 };
		storage->mesh_add_surface(mesh, F_VERTEX | F_2D, RR::PRIMITIVE_LINES, bytes_of(xy), 2, PoolVector<uint8_t>(), 0, AABB(Vector3(float(i), 0, 0), Vector3(1, 1, 0)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	}
	EXPECT_EQ(storage->info.vertex_memory, 48u);
	EXPECT_EQ(storage->get_render_info(RR::INFO_VERTEX_MEM_USED), 48);
	// A region that ends at the buffer's end is taken; one byte more is not.
	storage->mesh_surface_update_region(mesh, 2, 8, bytes_of(std::vector<float>{ 7, 9 }));
	errors->clear();
	storage->mesh_surface_update_region(mesh, 2, 9, bytes_of(std::vector<float>{ 7, 9 }));
	EXPECT_TRUE(errors->has("Condition \"p_offset + total_size > mesh->surfaces[p_surface]->array_byte_size\" is true."));
	// A negative offset is the GL's to refuse: nothing is written.
	errors->clear();
	storage->mesh_surface_update_region(mesh, 2, -4, bytes_of(std::vector<float>{ 5 }));
	for (const CapturedError &e : errors->errors) {
		EXPECT_NE(e.error.find("GL_INVALID_VALUE"), std::string::npos) << e.error; // GL's own word only
	}
	errors->clear();
	EXPECT_EQ(GLLoader::gl.GetError(), GLenum(GL_INVALID_VALUE));
	// A handle that names no material counts nothing when set, and its
	// removal with the surface is reported.
	const RID not_material = make_texture(1, 1, { 0, 0, 0, 255 });
	errors->clear();
	storage->mesh_surface_set_material(mesh, 1, not_material);
	EXPECT_TRUE(errors->errors.empty()) << errors->last();
	EXPECT_EQ(storage->mesh_surface_get_material(mesh, 1), not_material);
	storage->mesh_remove_surface(mesh, 1);
	EXPECT_TRUE(errors->has_from("_material_remove_geometry", "Condition \"!material\" is true."));
	storage->free(not_material);
	ASSERT_EQ(storage->mesh_get_surface_count(mesh), 2);
	const PoolVector<uint8_t> back = storage->mesh_surface_get_array(mesh, 1);
	const float *f = (const float *)back.read().ptr();
	EXPECT_EQ(f[0], 2.0f); // the old surface 2 is surface 1 now
	EXPECT_EQ(f[2], 7.0f);
	EXPECT_EQ(f[3], 9.0f);
	EXPECT_EQ(storage->mesh_surface_get_aabb(mesh, 1).position.x, 2.0f);
	EXPECT_EQ(storage->mesh_surface_get_index_array(mesh, 1).size(), 0);
	errors->clear();
	EXPECT_EQ(storage->mesh_surface_get_primitive_type(mesh, 2), RR::PRIMITIVE_MAX);
	EXPECT_TRUE(errors->has("Index p_surface = 2 is out of bounds (mesh->surfaces.size() = 2)."));
	storage->mesh_clear(mesh);
	EXPECT_EQ(storage->info.vertex_memory, 0u);
	storage->free(mesh);
}

TEST_F(GLGeometryTest, BoundsComeFromCustomBoxSkeletonOrSurfaces) {
	const RID mesh = storage->mesh_create();
	// A skinned surface with two bone boxes, the second marked unused.
	Vector<AABB> bones;
	bones.push_back(AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
	bones.push_back(AABB(Vector3(0, 0, 0), Vector3(-1, 1, 1)));
	const uint32_t format = F_VERTEX | RR::ARRAY_FORMAT_BONES | RR::ARRAY_FORMAT_WEIGHTS;
	std::vector<uint8_t> vertex(12 + 4 + 16, 0);
	storage->mesh_add_surface(mesh, format, RR::PRIMITIVE_POINTS, bytes_of(vertex), 1, PoolVector<uint8_t>(), 0, AABB(Vector3(5, 5, 5), Vector3(1, 1, 1)), Vector<PoolVector<uint8_t>>(), bones);
	ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1);
	EXPECT_EQ(storage->mesh_get_aabb(mesh, RID()), AABB(Vector3(5, 5, 5), Vector3(1, 1, 1)));

	const RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 0, false);
	EXPECT_EQ(storage->mesh_get_aabb(mesh, skeleton), AABB(Vector3(5, 5, 5), Vector3(1, 1, 1)));
	storage->skeleton_allocate(skeleton, 2, false);
	Transform moved;
	moved.origin = Vector3(10, 0, 0);
	storage->skeleton_bone_set_transform(skeleton, 0, moved);
	EXPECT_EQ(storage->mesh_get_aabb(mesh, skeleton), AABB(Vector3(10, 0, 0), Vector3(1, 1, 1)));
	// More bone boxes than bones: the surface is skipped with a report.
	storage->skeleton_allocate(skeleton, 1, false);
	errors->clear();
	storage->mesh_get_aabb(mesh, skeleton);
	EXPECT_TRUE(errors->has("Condition \"bs > sbs\" is true. Continuing."));
	// A custom box wins; the all-zero box clears it.
	storage->mesh_set_custom_aabb(mesh, AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	EXPECT_EQ(storage->mesh_get_aabb(mesh, skeleton), AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	storage->mesh_set_custom_aabb(mesh, AABB());
	EXPECT_EQ(storage->mesh_get_aabb(mesh, RID()), AABB(Vector3(5, 5, 5), Vector3(1, 1, 1)));
	storage->free(skeleton);
	storage->free(mesh);
}

TEST_F(GLGeometryTest, InstancesHearOfChangesAndRemovalNewestFirst) {
	const RID mesh = unit_square();
	CountingInstance a, b, c;
	for (CountingInstance *i : { &a, &b, &c }) {
		i->storage = storage;
		i->base_type = RR::INSTANCE_MESH;
		i->base = mesh;
		i->unlink_on_remove = true;
		storage->instance_add_dependency(mesh, i);
	}
	EXPECT_EQ(storage->get_base_type(mesh), RR::INSTANCE_MESH);
	storage->mesh_set_custom_aabb(mesh, AABB(Vector3(), Vector3(2, 2, 2)));
	EXPECT_EQ(a.aabb_changes, 1);
	EXPECT_EQ(a.material_changes, 0);
	const RID material = storage->material_create();
	storage->mesh_surface_set_material(mesh, 0, material);
	storage->mesh_surface_set_material(mesh, 0, material); // the same: nobody hears
	EXPECT_EQ(b.material_changes, 1);
	EXPECT_EQ(storage->mesh_surface_get_material(mesh, 0), material);
	// The newest instance is first in the list.
	EXPECT_EQ(storage->mesh_owner.get_or_null(mesh)->instance_list.first()->self(), &c);

	CountingInstance light;
	light.base_type = RR::INSTANCE_LIGHT;
	errors->clear();
	storage->instance_add_dependency(mesh, &light);
	EXPECT_TRUE(errors->has("Condition \"!inst\" is true."));
	EXPECT_FALSE(light.dependency_item.in_list());
	// A kind that keeps no instances is refused both ways.
	CountingInstance stray;
	stray.base_type = RR::INSTANCE_NONE;
	for (bool add : { true, false }) {
		errors->clear();
		if (add) {
			storage->instance_add_dependency(mesh, &stray);
		} else {
			storage->instance_remove_dependency(mesh, &stray);
		}
		EXPECT_TRUE(errors->has("Method failed.")) << add;
	}
	EXPECT_FALSE(stray.dependency_item.in_list());

	// Freeing tells each instance once, even as each unlinks itself.
	storage->free(mesh);
	EXPECT_EQ(a.removed + b.removed + c.removed, 3);
	EXPECT_FALSE(a.dependency_item.in_list() || b.dependency_item.in_list() || c.dependency_item.in_list());
	storage->free(material);
}

// ---- multimeshes ----

TEST_F(GLGeometryTest, MultimeshLayoutStoresAndReadsBackEveryFormat) {
	const RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 3, RR::MULTIMESH_TRANSFORM_3D, RR::MULTIMESH_COLOR_FLOAT, RR::MULTIMESH_CUSTOM_DATA_8BIT);
	const S::MultiMesh *m = storage->multimesh_owner.get_or_null(mm);
	EXPECT_EQ(m->stride(), 17);
	storage->multimesh_instance_set_color(mm, 2, Color(0.25, 0.5, 0.75, 1));
	storage->multimesh_instance_set_custom_data(mm, 2, Color(1.5, -0.2, 0.5, 1));
	EXPECT_EQ(m->data[46], 0.25f); // the colour of instance 2 starts at float 46
	uint8_t custom[4];
	memcpy(custom, &m->data[50], 4); // its custom data at float 50
	EXPECT_EQ(custom[0], 255);
	EXPECT_EQ(custom[1], 0);
	EXPECT_EQ(custom[2], 127);
	EXPECT_EQ(custom[3], 255);
	EXPECT_EQ(storage->multimesh_instance_get_custom_data(mm, 2), Color(1, 0, 127 / 255.0f, 1));
	Transform t;
	t.basis.elements[0] = Vector3(1, 2, 3);
	t.origin = Vector3(4, 5, 6);
	storage->multimesh_instance_set_transform(mm, 1, t);
	EXPECT_EQ(storage->multimesh_instance_get_transform(mm, 1), t);

	// Wrong kinds and indices are refused with their messages.
	struct Refusal {
		std::function<void()> call;
		const char *message;
	};
	const Refusal refusals[] = {
		{ [&] { storage->multimesh_instance_set_transform_2d(mm, 0, Transform2D()); }, "Condition \"multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_3D\" is true." },
		{ [&] { storage->multimesh_instance_set_color(mm, 3, Color()); }, "Index p_index = 3 is out of bounds (multimesh->size = 3)." },
		{ [&] { storage->multimesh_set_as_bulk_array(mm, PoolVector<float>()); }, "Condition \"dsize != p_array.size()\" is true." },
	};
	for (const Refusal &r : refusals) {
		errors->clear();
		r.call();
		EXPECT_TRUE(errors->has(r.message)) << r.message;
	}
	// The same allocation keeps the values; another resets them.
	storage->multimesh_allocate(mm, 3, RR::MULTIMESH_TRANSFORM_3D, RR::MULTIMESH_COLOR_FLOAT, RR::MULTIMESH_CUSTOM_DATA_8BIT);
	EXPECT_EQ(storage->multimesh_instance_get_transform(mm, 1), t);
	storage->multimesh_allocate(mm, 3, RR::MULTIMESH_TRANSFORM_2D, RR::MULTIMESH_COLOR_8BIT, RR::MULTIMESH_CUSTOM_DATA_NONE);
	EXPECT_EQ(storage->multimesh_instance_get_transform_2d(mm, 1), Transform2D());
	EXPECT_EQ(storage->multimesh_instance_get_color(mm, 1), Color(1, 1, 1, 1));
	errors->clear();
	storage->multimesh_instance_get_custom_data(mm, 0);
	EXPECT_TRUE(errors->has("Condition \"multimesh->custom_data_format == RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE\" is true. Returned: Color()"));
	storage->free(mm);

	const RID fresh = storage->multimesh_create();
	errors->clear();
	storage->multimesh_set_as_bulk_array(fresh, PoolVector<float>());
	EXPECT_TRUE(errors->has("Condition \"!multimesh->data.ptr()\" is true."));
	storage->free(fresh);
}

TEST_F(GLGeometryTest, MultimeshAllocationOfCountsAndFormats) {
	// Counts and formats come from scripts. A count the array cannot hold is
	// refused, reported by the allocation, and leaves the three instances
	// and their values; a negative count is kept with no floats (the array's
	// resize refuses it, reported); a format without a name is kept and laid
	// out as 3D, without colour or without custom data, with no report.
	const struct {
		int instances, transform, color, custom;
		int floats_per_instance; // 0: refused
	} cases[] = {
		{ -1, RR::MULTIMESH_TRANSFORM_3D, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_NONE, 12 },
		{ 200000000, RR::MULTIMESH_TRANSFORM_3D, RR::MULTIMESH_COLOR_FLOAT, RR::MULTIMESH_CUSTOM_DATA_FLOAT, 0 },
		{ 4, 5, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_NONE, 12 },
		{ 4, -1, RR::MULTIMESH_COLOR_8BIT, RR::MULTIMESH_CUSTOM_DATA_NONE, 13 },
		{ 4, RR::MULTIMESH_TRANSFORM_2D, 7, RR::MULTIMESH_CUSTOM_DATA_FLOAT, 12 },
		{ 4, RR::MULTIMESH_TRANSFORM_3D, RR::MULTIMESH_COLOR_8BIT, -1, 13 },
	};
	const Transform moved(Basis(), Vector3(1, 2, 3));
	for (const auto &c : cases) {
		const RID mm = storage->multimesh_create();
		storage->multimesh_allocate(mm, 3, RR::MULTIMESH_TRANSFORM_3D, RR::MULTIMESH_COLOR_8BIT, RR::MULTIMESH_CUSTOM_DATA_NONE);
		storage->multimesh_instance_set_transform(mm, 2, moved);
		errors->clear();
		storage->multimesh_allocate(mm, c.instances, RR::MultimeshTransformFormat(c.transform), RR::MultimeshColorFormat(c.color), RR::MultimeshCustomDataFormat(c.custom));
		const auto *record = storage->multimesh_owner.get_or_null(mm);
		if (!c.floats_per_instance) {
			ASSERT_GT(errors->count(), 0u) << c.instances;
			EXPECT_EQ(errors->errors.back().function, "multimesh_allocate") << c.instances;
			EXPECT_EQ(storage->multimesh_get_instance_count(mm), 3);
			EXPECT_EQ(storage->multimesh_instance_get_transform(mm, 2), moved);
			EXPECT_EQ(record->data.size(), 3u * 13u);
		} else {
			const bool negative = c.instances < 0;
			EXPECT_EQ(errors->count(), negative ? 1u : 0u) << c.instances << " " << c.transform << " " << c.color << " " << c.custom;
			EXPECT_EQ(errors->has_from("resize", "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER"), negative);
			EXPECT_EQ(storage->multimesh_get_instance_count(mm), c.instances);
			EXPECT_EQ(int(record->data.size()), MAX(c.instances, 0) * c.floats_per_instance) << c.transform << " " << c.color << " " << c.custom;
			EXPECT_EQ(int(record->color_format), c.color);
			EXPECT_EQ(int(record->custom_data_format), c.custom);
		}
		storage->multimesh_get_aabb(mm);
		storage->free(mm);
	}
}

TEST_F(GLGeometryTest, MultimeshEightBitNaNChannelStoresAsZero) {
	const RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 1, RR::MULTIMESH_TRANSFORM_2D, RR::MULTIMESH_COLOR_8BIT, RR::MULTIMESH_CUSTOM_DATA_8BIT);
	const float nan = std::numeric_limits<float>::quiet_NaN();
	storage->multimesh_instance_set_color(mm, 0, Color(nan, 1, nan, 1));
	storage->multimesh_instance_set_custom_data(mm, 0, Color(1, nan, 1, nan));
	EXPECT_EQ(storage->multimesh_instance_get_color(mm, 0), Color(0, 1, 0, 1));
	EXPECT_EQ(storage->multimesh_instance_get_custom_data(mm, 0), Color(1, 0, 1, 0));
	storage->free(mm);
}

TEST_F(GLGeometryTest, MultimeshBoundsFollowTheFlushAndTheMesh) {
	const RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 1, RR::MULTIMESH_TRANSFORM_2D, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_NONE);
	// Without a mesh each instance is a tiny box at its origin.
	EXPECT_TRUE(aabb_near(storage->multimesh_get_aabb(mm), AABB(Vector3(), Vector3(0.001, 0.001, 0.001))));
	// A handle that names no mesh has the mesh's box of nothing: said, and
	// the all-zero box.
	const RID not_mesh = storage->multimesh_create();
	storage->multimesh_set_mesh(mm, not_mesh);
	storage->multimesh_instance_set_transform_2d(mm, 0, Transform2D(0, Vector2(3, 4)));
	errors->clear();
	EXPECT_EQ(storage->multimesh_get_aabb(mm), AABB(Vector3(3, 4, 0), Vector3()));
	EXPECT_TRUE(errors->has_from("mesh_get_aabb", "Condition \"!mesh\" is true. Returned: AABB()"));
	storage->multimesh_instance_set_transform_2d(mm, 0, Transform2D());
	storage->free(not_mesh);
	const RID mesh = unit_square();
	storage->multimesh_set_mesh(mm, mesh);
	storage->multimesh_allocate(mm, 2, RR::MULTIMESH_TRANSFORM_2D, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_NONE);
	storage->multimesh_instance_set_transform_2d(mm, 1, Transform2D(0, Vector2(10, 20)));
	// get_aabb flushes first: the edit just made counts.
	EXPECT_EQ(storage->multimesh_get_aabb(mm), AABB(Vector3(), Vector3(11, 21, 0)));
	CountingInstance inst;
	inst.base_type = RR::INSTANCE_MULTIMESH;
	storage->instance_add_dependency(mm, &inst);
	storage->multimesh_set_visible_instances(mm, -7); // stored as given
	EXPECT_EQ(storage->multimesh_get_visible_instances(mm), -7);
	storage->update_dirty_resources();
	EXPECT_EQ(inst.aabb_changes, 0);
	// Freeing the mesh leaves the multimesh without one, queued.
	storage->free(mesh);
	EXPECT_EQ(storage->multimesh_get_mesh(mm), RID());
	storage->update_dirty_resources();
	EXPECT_EQ(inst.aabb_changes, 1);
	EXPECT_TRUE(aabb_near(storage->multimesh_get_aabb(mm), AABB(Vector3(), Vector3(10.001, 20.001, 0.001))));
	storage->instance_remove_dependency(mm, &inst);
	// A 2D instance's padding floats (the third of each row) stay out of
	// its basis.
	PoolVector<float> bulk;
	for (float f : { 1.0f, 0.0f, 500.0f, 0.0f, 0.0f, 1.0f, 600.0f, 0.0f }) {
		bulk.push_back(f);
	}
	storage->multimesh_allocate(mm, 1, RR::MULTIMESH_TRANSFORM_2D, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_NONE);
	storage->multimesh_set_as_bulk_array(mm, bulk);
	EXPECT_TRUE(aabb_near(storage->multimesh_get_aabb(mm), AABB(Vector3(), Vector3(0.001, 0.001, 0.001))));
	storage->free(mm);
}

// ---- immediate geometry ----

TEST_F(GLGeometryTest, ImmediateChunksTakeAttributesSetBeforeEachVertex) {
	const RID x = storage->immediate_create();
	const RID y = storage->immediate_create();
	storage->immediate_begin(x, RR::PRIMITIVE_LINES, RID());
	storage->immediate_vertex(x, Vector3(1, 1, 1));
	storage->immediate_color(x, Color(1, 0, 0, 1));
	storage->immediate_vertex(x, Vector3(-1, 2, 0));
	// The current values are shared by every immediate.
	storage->immediate_begin(y, RR::PRIMITIVE_POINTS, RID());
	storage->immediate_color(y, Color(0, 0, 1, 1));
	storage->immediate_vertex(x, Vector3(0, 0, 3));
	const S::Immediate *im = storage->immediate_owner.get_or_null(x);
	const S::Immediate::Chunk &c = im->chunks.front()->get();
	// A colour first given after a vertex is recorded for the vertices that
	// follow only: the colour array is one shorter than the vertices.
	EXPECT_EQ(c.vertices.size(), 3);
	ASSERT_EQ(c.colors.size(), 2);
	EXPECT_EQ(c.colors[0], Color(1, 0, 0, 1));
	EXPECT_EQ(c.colors[1], Color(0, 0, 1, 1));
	EXPECT_TRUE(c.normals.empty());
	EXPECT_EQ(storage->immediate_get_aabb(x), AABB(Vector3(-1, 0, 0), Vector3(2, 2, 3)));
	errors->clear();
	storage->immediate_clear(x);
	EXPECT_TRUE(errors->has("Condition \"im->building\" is true."));
	EXPECT_EQ(im->chunks.size(), 1);
	storage->immediate_end(x);
	storage->immediate_end(y);
	// After a clear the first vertex starts the box again.
	storage->immediate_clear(x);
	storage->immediate_begin(x, RR::PRIMITIVE_POINTS, RID());
	storage->immediate_vertex(x, Vector3(5, 5, 5));
	storage->immediate_end(x);
	EXPECT_EQ(storage->immediate_get_aabb(x), AABB(Vector3(5, 5, 5), Vector3()));
	errors->clear();
	storage->immediate_begin(RID(), RR::PRIMITIVE_MAX, RID());
	EXPECT_TRUE(errors->has("Index p_primitive = 7 is out of bounds ((int)RedoruRezize::PRIMITIVE_MAX = 7)."));
	EXPECT_FALSE(errors->has("Condition \"!im\" is true."));
	errors->clear();
	storage->immediate_vertex(x, Vector3());
	EXPECT_TRUE(errors->has("Condition \"!im->building\" is true."));
	storage->free(x);
	storage->free(y);
}

// ---- skeletons ----

// The base transform is the frame a 2D skeleton's bones are posed in: a
// skeleton not allocated in 2D refuses it and keeps its own.
TEST_F(GLGeometryTest, SkeletonBaseTransformIsTakenByTwoDimensionalSkeletonsOnly) {
	const Transform2D base(0.5f, Vector2(3, 4));
	const struct {
		int bones; // -1: never allocated
		bool is_2d;
	} cases[] = { { -1, false }, { 2, false }, { 2, true } };
	for (const auto &c : cases) {
		const RID skeleton = storage->skeleton_create();
		if (c.bones >= 0) {
			storage->skeleton_allocate(skeleton, c.bones, c.is_2d);
		}
		errors->clear();
		storage->skeleton_set_base_transform_2d(skeleton, base);
		if (c.is_2d) {
			EXPECT_EQ(errors->count(), 0u) << errors->last();
			EXPECT_EQ(storage->skeleton_owner.get_or_null(skeleton)->base_transform_2d, base);
		} else {
			EXPECT_TRUE(errors->has("Condition \"!skeleton->use_2d\" is true.")) << c.bones << ": " << errors->last();
			EXPECT_EQ(storage->skeleton_owner.get_or_null(skeleton)->base_transform_2d, Transform2D()) << c.bones;
		}
		storage->free(skeleton);
	}
}

// A skeleton whose bone texture is taller than GL holds keeps its bones on
// the CPU (GL refuses the texture and says so); only a bone count whose
// floats 32 bits cannot count is refused.
TEST_F(GLGeometryTest, SkeletonsPastTheTextureLimitKeepTheirBones) {
	const RID skeleton = storage->skeleton_create();
	const int bones = (storage->config.max_texture_size / 2 + 1) * 256; // two texel rows a 256 bones
	storage->skeleton_allocate(skeleton, bones, true);
	for (const CapturedError &e : errors->errors) {
		EXPECT_NE(e.error.find("GL ERROR"), std::string::npos) << e.error; // GL's own word only
	}
	errors->clear();
	while (GLLoader::gl.GetError() != GL_NO_ERROR) {
	}
	EXPECT_EQ(storage->skeleton_get_bone_count(skeleton), bones);
	const Transform2D moved(0, Vector2(5, 6));
	storage->skeleton_bone_set_transform_2d(skeleton, bones - 1, moved);
	EXPECT_EQ(storage->skeleton_bone_get_transform_2d(skeleton, bones - 1), moved);
	storage->skeleton_allocate(skeleton, 0, false);
	while (GLLoader::gl.GetError() != GL_NO_ERROR) {
	}
	errors->clear();
	storage->skeleton_allocate(skeleton, INT32_MAX, false);
	EXPECT_TRUE(errors->has_from("skeleton_allocate", "Condition \"_skeleton_rows(p_bones, p_2d_skeleton) * SKELETON_WIDTH * 4 > BONE_FLOATS_MAX\" is true.")) << errors->last();
	EXPECT_EQ(storage->skeleton_get_bone_count(skeleton), 0);
	storage->free(skeleton);
}

TEST_F(GLGeometryTest, SkeletonBonesLiveInTexelRowsAndUploadAtTheFlush) {
	const RID skeleton = storage->skeleton_create();
	struct Case {
		int bones;
		bool is_2d;
		uint32_t floats;
	};
	const Case cases[] = { { 256, false, 256 * 3 * 4 }, { 256, true, 256 * 2 * 4 }, { 257, false, 256 * 6 * 4 }, { 257, true, 256 * 4 * 4 }, { 0, false, 0 } };
	for (const Case &c : cases) {
		storage->skeleton_allocate(skeleton, c.bones, c.is_2d);
		EXPECT_EQ(storage->skeleton_owner.get_or_null(skeleton)->bones.size(), c.floats) << c.bones << " " << c.is_2d;
	}
	storage->skeleton_allocate(skeleton, 301, false);
	Transform t;
	t.basis.elements[1] = Vector3(4, 5, 6);
	t.origin = Vector3(7, 8, 9);
	storage->skeleton_bone_set_transform(skeleton, 300, t);
	const S::Skeleton *sk = storage->skeleton_owner.get_or_null(skeleton);
	EXPECT_EQ(sk->bones[3248], 1.0f); // bone 300: column 44 of rows 3 to 5
	EXPECT_EQ(sk->bones[3248 + 256 * 4], 4.0f);
	EXPECT_EQ(sk->bones[3248 + 256 * 4 + 3], 8.0f);
	EXPECT_EQ(storage->skeleton_bone_get_transform(skeleton, 300), t);
	// A wrong kind is refused after the index check.
	errors->clear();
	storage->skeleton_bone_set_transform_2d(skeleton, 400, Transform2D());
	EXPECT_TRUE(errors->has("Index p_bone = 400 is out of bounds (skeleton->size = 301)."));
	errors->clear();
	storage->skeleton_bone_set_transform_2d(skeleton, 4, Transform2D());
	EXPECT_TRUE(errors->has("Condition \"!skeleton->use_2d\" is true."));

	// The flush uploads the whole texture and tells the instances once.
	CountingInstance inst;
	storage->instance_add_skeleton(skeleton, &inst);
	storage->instance_add_skeleton(skeleton, &inst);
	storage->update_dirty_resources();
	EXPECT_EQ(inst.aabb_changes, 1);
	std::vector<float> texels(256 * 6 * 4);
	const GLFunctions &gl = GLLoader::gl;
	gl.BindTexture(GL_TEXTURE_2D, sk->texture);
	gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
	gl.BindTexture(GL_TEXTURE_2D, 0);
	EXPECT_EQ(texels[3248 + 256 * 4 + 3], 8.0f);
	storage->update_dirty_resources();
	EXPECT_EQ(inst.aabb_changes, 1); // nothing queued, nobody told
	storage->instance_remove_skeleton(skeleton, &inst);
	storage->skeleton_bone_set_transform(skeleton, 0, t);
	storage->update_dirty_resources();
	EXPECT_EQ(inst.aabb_changes, 1);

	// 2D bones: two texel rows, read back exactly.
	storage->skeleton_allocate(skeleton, 3, true);
	const Transform2D t2(0.5f, Vector2(3, -4));
	storage->skeleton_bone_set_transform_2d(skeleton, 2, t2);
	EXPECT_EQ(storage->skeleton_bone_get_transform_2d(skeleton, 2), t2);
	inst.skeleton = skeleton;
	storage->instance_add_skeleton(skeleton, &inst);
	storage->free(skeleton);
	EXPECT_EQ(inst.skeleton, RID()); // freeing clears the instance's handle
}

// ---- canvas commands ----

TEST_F(GLGeometryTest, CanvasDrawsAMeshWithItsTransformTextureAndModulate) {
	const RID rt = begin_target(16, 16, Color(0, 0, 0, 1));
	const RID mesh = unit_square();
	const RID texture = make_texture(1, 1, { 255, 128, 0, 255 });
	Item *item = new_item();
	item->final_transform = Transform2D(0, Vector2(2, 0));
	item->final_modulate = Color(1, 1, 1, 0.5);
	add_rect(item, Rect2(0, 12, 4, 4), Color(0, 0, 1, 1)); // before the mesh: flushed first
	Item::CommandMesh *cmd = item->alloc_command<Item::CommandMesh>();
	cmd->mesh = mesh;
	cmd->texture = texture;
	cmd->transform.elements[0] = Vector2(6, 0);
	cmd->transform.elements[1] = Vector2(0, 5);
	cmd->transform.elements[2] = Vector2(4, 2);
	cmd->modulate = Color(1, 1, 0.5, 1);
	add_rect(item, Rect2(10, 12, 4, 4), Color(0, 1, 0, 1)); // after: the batch state is back
	draw_items({ item });
	const std::vector<Pixel> px = read_target(rt, 16, 16);
	// The square spans x 6..12, y 2..7 (item offset 2 plus command offset 4).
	// Colour: texel (255, 128, 0) times the command's modulate, at alpha 0.5 over black.
	EXPECT_TRUE(pixel_near(px[4 * 16 + 8], { 128, 64, 0, 255 }));
	EXPECT_TRUE(pixel_near(px[4 * 16 + 5], { 0, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(px[8 * 16 + 8], { 0, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(px[14 * 16 + 3], { 0, 0, 128, 255 }));
	EXPECT_TRUE(pixel_near(px[14 * 16 + 13], { 0, 128, 0, 255 }));
	storage->free(texture);
	storage->free(mesh);
	storage->free(rt);
}

TEST_F(GLGeometryTest, CanvasDrawsVisibleMultimeshInstancesWithTheirColours) {
	const RID rt = begin_target(16, 8, Color(0, 0, 0, 1));
	const RID mesh = mesh_2d({ 0, 0, 3, 0, 3, 3, 0, 0, 3, 3, 0, 3 }, {}, RR::PRIMITIVE_TRIANGLES);
	const RID mm = storage->multimesh_create();
	storage->multimesh_set_mesh(mm, mesh);
	storage->multimesh_allocate(mm, 3, RR::MULTIMESH_TRANSFORM_2D, RR::MULTIMESH_COLOR_8BIT, RR::MULTIMESH_CUSTOM_DATA_FLOAT);
	const Color colors[3] = { Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1) };
	for (int i = 0; i < 3; i++) {
		storage->multimesh_instance_set_transform_2d(mm, i, Transform2D(0, Vector2(1 + i * 5, 2)));
		storage->multimesh_instance_set_color(mm, i, colors[i]);
	}
	storage->multimesh_set_visible_instances(mm, 2);
	Item *item = new_item();
	item->alloc_command<Item::CommandMultiMesh>()->multimesh = mm;
	draw_items({ item });
	const std::vector<Pixel> px = read_target(rt, 16, 8);
	EXPECT_TRUE(pixel_near(px[3 * 16 + 2], { 255, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(px[3 * 16 + 7], { 0, 255, 0, 255 }));
	EXPECT_TRUE(pixel_near(px[3 * 16 + 12], { 0, 0, 0, 255 })); // the third is not visible
	EXPECT_TRUE(pixel_near(px[0 * 16 + 2], { 0, 0, 0, 255 }));

	// -1 draws them all.
	storage->multimesh_set_visible_instances(mm, -1);
	driver->set_current_render_target(rt);
	draw_items({ item });
	EXPECT_TRUE(pixel_near(read_target(rt, 16, 8)[3 * 16 + 12], { 0, 0, 255, 255 }));

	// One draw counted per surface of the mesh, also for no instance shown
	// and for a multimesh of none: of a mesh of two surfaces, two.
	const RID empty = storage->multimesh_create();
	storage->multimesh_set_mesh(empty, mesh);
	storage->multimesh_allocate(empty, 0, RR::MULTIMESH_TRANSFORM_2D, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_NONE);
	const RID two_surfaces = mesh_2d({ 0, 0, 3, 0, 3, 3 }, {}, RR::PRIMITIVE_TRIANGLES);
	const std::vector<float> second = { 0, 0, 3, 3, 0, 3 };
	storage->mesh_add_surface(two_surfaces, F_VERTEX | F_2D, RR::PRIMITIVE_TRIANGLES, bytes_of(second), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	const RID empty_of_two = storage->multimesh_create();
	storage->multimesh_set_mesh(empty_of_two, two_surfaces);
	storage->multimesh_allocate(empty_of_two, 0, RR::MULTIMESH_TRANSFORM_2D, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_NONE);
	const struct {
		RID multimesh;
		int visible;
		uint64_t draws;
	} counted[] = { { mm, 2, 1 }, { mm, -1, 1 }, { mm, 0, 1 }, { empty, -1, 1 }, { empty_of_two, -1, 2 } };
	for (const auto &c : counted) {
		storage->multimesh_set_visible_instances(c.multimesh, c.visible);
		Item *counting = new_item();
		counting->alloc_command<Item::CommandMultiMesh>()->multimesh = c.multimesh;
		driver->set_current_render_target(rt);
		const uint64_t before = storage->info.current_counts.draw_calls_2d;
		draw_items({ counting });
		EXPECT_EQ(storage->info.current_counts.draw_calls_2d - before, c.draws) << (c.multimesh == mm ? "visible " : "no instances ") << c.visible << ", " << c.draws << " surfaces";
	}
	storage->free(empty_of_two);
	storage->free(two_surfaces);
	storage->free(empty);
	storage->free(mm);
	storage->free(mesh);
	storage->free(rt);
}

// ---- material uniform blocks ----

TEST(MaterialUniformPacking, ValuesTakeTheirStd140Form) {
	typedef ShaderLanguage SL;
	typedef SL::ShaderNode::Uniform U;
	struct Case {
		SL::DataType type;
		U::Hint hint;
		Variant value;
		bool linear;
		std::vector<uint32_t> words; // the expected 32-bit words
	};
	auto f = [](float p_value) {
		uint32_t w;
		memcpy(&w, &p_value, 4);
		return w;
	};
	PoolVector<int> two;
	two.push_back(7);
	two.push_back(-2);
	Transform2D t2;
	t2.elements[2] = Vector2(9, 9); // the origin leaves no trace in a mat2
	Transform t4;
	t4.origin = Vector3(1, 2, 3);
	const Case cases[] = {
		{ SL::TYPE_BVEC3, U::HINT_NONE, 5, false, { 1, 0, 1 } },
		{ SL::TYPE_IVEC3, U::HINT_NONE, two, false, { 7, uint32_t(-2), 0 } },
		{ SL::TYPE_BOOL, U::HINT_NONE, 0.5, false, { 1 } },
		{ SL::TYPE_MAT2, U::HINT_NONE, t2, false, { f(1), 0, 0, 0, 0, f(1), 0, 0 } },
		{ SL::TYPE_MAT4, U::HINT_NONE, t4, false, { f(1), 0, 0, 0, 0, f(1), 0, 0, 0, 0, f(1), 0, f(1), f(2), f(3), f(1) } },
		{ SL::TYPE_VEC4, U::HINT_COLOR, Color(0.5, 0.5, 0.5, 0.5), false, { f(0.5), f(0.5), f(0.5), f(0.5) } },
		{ SL::TYPE_VEC4, U::HINT_COLOR, Variant(), false, { 0, 0, 0, f(1) } },
		{ SL::TYPE_VEC4, U::HINT_NONE, Variant(), false, { 0, 0, 0, 0 } },
		{ SL::TYPE_VEC4, U::HINT_NONE, Rect2(1, 2, 3, 4), false, { f(1), f(2), f(3), f(4) } },
	};
	for (const Case &c : cases) {
		uint8_t bytes[80];
		memset(bytes, 0xAB, sizeof(bytes));
		ASSERT_EQ(MaterialUniformsGLES3::type_size(c.type), c.words.size() * 4);
		MaterialUniformsGLES3::pack_value(c.type, c.hint, c.value, c.linear, bytes);
		for (size_t i = 0; i < c.words.size(); i++) {
			uint32_t w;
			memcpy(&w, bytes + i * 4, 4);
			EXPECT_EQ(w, c.words[i]) << "type " << int(c.type) << " word " << i;
		}
		EXPECT_EQ(bytes[c.words.size() * 4], 0xAB); // nothing past the uniform
	}
	// Spatial colours go to linear; alpha never.
	float linear[4];
	MaterialUniformsGLES3::pack_value(SL::TYPE_VEC4, U::HINT_COLOR, Color(0.5, 0.5, 0.5, 0.5), true, (uint8_t *)linear);
	EXPECT_NEAR(linear[0], 0.214041f, 1e-6);
	EXPECT_EQ(linear[3], 0.5f);
	// vec3 aligns to 16 in a block, a float after it packs into its tail.
	EXPECT_EQ(MaterialUniformsGLES3::type_alignment(SL::TYPE_VEC3), 16u);
	EXPECT_EQ(MaterialUniformsGLES3::type_alignment(SL::TYPE_VEC2), 8u);
}

TEST_F(GLGeometryTest, MaterialValuesReachTheProgramThroughTheirBlock) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type canvas_item; uniform float a = 0.25; uniform vec3 b; uniform vec2 c; uniform vec4 d : hint_color; void fragment() { COLOR = vec4(b.y, c.x + a, d.z, 1.0); }");
	const S::Shader *compiled = storage->get_canvas_shader_of_material(RID());
	EXPECT_EQ(compiled, nullptr);
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	const S::Shader *s = storage->get_canvas_shader_of_material(material);
	ASSERT_NE(s, nullptr);
	// a at 0, b at 16 (vec3 aligns to 16), c at 32 (b's tail is 4 bytes), d at 48.
	ASSERT_EQ(s->block_offsets.size(), 4);
	EXPECT_EQ(s->block_offsets[1], 16u);
	EXPECT_EQ(s->block_offsets[2], 32u);
	EXPECT_EQ(s->block_offsets[3], 48u);
	// The members end at 64; the block keeps one row more.
	EXPECT_EQ(s->block_size, 80u);
	storage->material_set_param(material, "b", Vector3(0, 1, 0));
	storage->material_set_param(material, "c", Vector2(0.25, 0));
	storage->material_set_param(material, "d", Color(0, 0, 1, 1));

	const RID rt = begin_target(4, 4, Color(0, 0, 0, 1));
	Item *item = new_item();
	item->material = material;
	add_rect(item, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
	draw_items({ item });
	EXPECT_TRUE(pixel_near(read_target(rt, 4, 4)[5], { 255, 128, 255, 255 }));
	// Nil takes a value away: the default (a = 0.25) and the zero form (b) show.
	storage->material_set_param(material, "a", 0.5);
	storage->material_set_param(material, "a", Variant());
	storage->material_set_param(material, "b", Variant());
	driver->set_current_render_target(rt);
	draw_items({ item });
	EXPECT_TRUE(pixel_near(read_target(rt, 4, 4)[5], { 0, 128, 255, 255 }));

	// A block larger than GL allows still compiles: the shader is valid and
	// its materials take it (its program is GL's to refuse at link).
	String big = "shader_type canvas_item;";
	for (int i = 0; i < 1100; i++) {
		big += " uniform mat4 m" + itos(i) + ";";
	}
	big += " void fragment() { COLOR = m0[0]; }";
	const RID huge = storage->shader_create();
	errors->clear();
	storage->shader_set_code(huge, big);
	storage->update_dirty_resources();
	bool refused = false;
	for (const CapturedError &e : errors->errors) {
		refused = refused || e.error.find("a uniform block may hold here") != std::string::npos;
	}
	EXPECT_FALSE(refused);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
	storage->material_set_shader(material, huge);
	EXPECT_NE(storage->get_canvas_shader_of_material(material), nullptr);
	storage->free(material);
	storage->free(huge);
	storage->free(shader);
	storage->free(rt);
	if (types) {
		memdelete(types);
	}
}

TEST_F(GLGeometryTest, SkinnedPolygonsArePosedByTheirBonesOnTheCpu) {
	const RID rt = begin_target(16, 16, Color(0, 0, 0, 1));
	const RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 1, true);
	storage->skeleton_bone_set_transform_2d(skeleton, 0, Transform2D(0, Vector2(6, 0)));
	Item *item = new_item();
	item->skeleton = skeleton;
	auto add_quad = [&](float p_y, int p_bone, float p_weight, const Color &p_color, int p_weights) {
		Item::CommandPolygon *poly = item->alloc_command<Item::CommandPolygon>();
		const Vector2 corners[4] = { Vector2(0, p_y), Vector2(4, p_y), Vector2(4, p_y + 4), Vector2(0, p_y + 4) };
		for (const Vector2 &c : corners) {
			poly->points.push_back(c);
			for (int k = 0; k < 4; k++) {
				poly->bones.push_back(k == 0 ? p_bone : 0);
			}
		}
		for (int i = 0; i < p_weights; i++) {
			poly->weights.push_back(i % 4 == 0 ? p_weight : 0.0f);
		}
		const int indices[6] = { 0, 1, 2, 0, 2, 3 };
		for (int i : indices) {
			poly->indices.push_back(i);
		}
		poly->count = 6;
		poly->colors.push_back(p_color);
	};
	add_quad(0, 0, 1, Color(1, 0, 0, 1), 16); // moved 6 right by bone 0
	add_quad(5, 7, 1, Color(0, 1, 0, 1), 16); // bone 7 is not there: stays put
	add_quad(10, 0, 1, Color(0, 0, 1, 1), 12); // weights short: drawn degenerate
	draw_items({ item });
	const std::vector<Pixel> px = read_target(rt, 16, 16);
	EXPECT_TRUE(pixel_near(px[2 * 16 + 8], { 255, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(px[2 * 16 + 2], { 0, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(px[7 * 16 + 2], { 0, 255, 0, 255 }));
	EXPECT_TRUE(pixel_near(px[12 * 16 + 2], { 0, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(px[12 * 16 + 8], { 0, 0, 0, 255 }));
	item->skeleton = RID();
	storage->free(skeleton);
	storage->free(rt);
}

// ---- 2D shadow storage ----

TEST_F(GLGeometryTest, ShadowBuffersAndOccluderQuadsLiveInGLObjects) {
	const GLFunctions &gl = GLLoader::gl;
	const RID buffer = storage->canvas_light_shadow_buffer_create(storage->config.max_texture_size * 2);
	const S::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.get_or_null(buffer);
	ASSERT_NE(cls, nullptr);
	EXPECT_EQ(cls->size, storage->config.max_texture_size); // clamped to the GL limit
	EXPECT_EQ(cls->height, 16);
	gl.BindFramebuffer(GL_FRAMEBUFFER, cls->fbo);
	EXPECT_EQ(gl.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
	gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	// Width 0 cannot make a complete framebuffer: reported, no buffer.
	errors->clear();
	EXPECT_FALSE(storage->canvas_light_shadow_buffer_create(0).is_valid());
	EXPECT_TRUE(errors->has_from("canvas_light_shadow_buffer_create", "Condition \"status != 0x8CD5\" is true. Returned: RID()")) << errors->last();
	errors->clear();

	const RID occluder = storage->canvas_light_occluder_create();
	const S::CanvasOccluder *co = storage->canvas_occluder_owner.get_or_null(occluder);
	storage->canvas_light_occluder_set_polylines(occluder, PoolVector<Vector2>());
	EXPECT_EQ(co->vertex_buffer, 0u);
	auto outline = [](int p_points) {
		PoolVector<Vector2> lines;
		for (int i = 0; i < p_points; i++) {
			lines.push_back(Vector2(float(i), float(i * 10)));
		}
		return lines;
	};
	storage->canvas_light_occluder_set_polylines(occluder, outline(3));
	EXPECT_EQ(co->point_count, 3);
	uint16_t indices[9];
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, co->index_buffer);
	gl.GetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof(indices), indices);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	const uint16_t expected[9] = { 0, 1, 2, 2, 3, 0, 0, 0, 0 }; // one quad; the odd point adds nothing
	for (int i = 0; i < 9; i++) {
		EXPECT_EQ(indices[i], expected[i]) << i;
	}
	float vertices[12];
	gl.BindBuffer(GL_ARRAY_BUFFER, co->vertex_buffer);
	gl.GetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	const float quad[12] = { 0, 0, 16384, 1, 10, 16384, 1, 10, -16384, 0, 0, -16384 };
	for (int i = 0; i < 12; i++) {
		EXPECT_EQ(vertices[i], quad[i]) << i;
	}
	// The same point count rewrites the buffers in place; another makes new ones.
	storage->canvas_light_occluder_set_polylines(occluder, outline(4));
	const GLuint first = co->vertex_buffer;
	storage->canvas_light_occluder_set_polylines(occluder, outline(4));
	EXPECT_EQ(co->vertex_buffer, first);
	storage->canvas_light_occluder_set_polylines(occluder, PoolVector<Vector2>());
	EXPECT_EQ(co->vertex_buffer, 0u);
	EXPECT_EQ(co->index_buffer, 0u);
	EXPECT_EQ(co->point_count, 0);
	errors->clear();
	storage->canvas_light_occluder_set_polylines(RID(), outline(2));
	EXPECT_TRUE(errors->has("Condition \"!co\" is true."));
	EXPECT_TRUE(storage->free(occluder));
	EXPECT_TRUE(storage->free(buffer));
}

// What the GL cannot hold is refused whole: a shadow buffer whose framebuffer
// is incomplete leaves no buffer behind, and an outline past what 16-bit
// indices reach makes no geometry.
TEST_F(GLGeometryTest, ShadowBuffersAndOutlinesTheGLCannotHoldLeaveNothing) {
	const uint32_t buffers_before = storage->canvas_light_shadow_owner.get_rid_count();
	errors->clear();
	EXPECT_EQ(storage->canvas_light_shadow_buffer_create(0), RID()); // zero width: incomplete
	EXPECT_EQ(errors->count(), 1u);
	EXPECT_EQ(storage->canvas_light_shadow_owner.get_rid_count(), buffers_before);

	const RID occluder = storage->canvas_light_occluder_create();
	const S::CanvasOccluder *co = storage->canvas_occluder_owner.get_or_null(occluder);
	for (int points : { 65536 / 2 + 1, 65536 / 2 }) {
		PoolVector<Vector2> lines;
		lines.resize(points);
		errors->clear();
		storage->canvas_light_occluder_set_polylines(occluder, lines);
		const bool refused = points * 2 > 65536;
		EXPECT_EQ(errors->count(), refused ? 1u : 0u) << points;
		EXPECT_EQ(co->vertex_buffer == 0, refused) << points;
		EXPECT_EQ(co->point_count, refused ? 0 : points) << points;
	}
	EXPECT_TRUE(storage->free(occluder));
}

TEST_F(GLGeometryTest, InstanceCustomDataReachesTheMaterialVertexStage) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type canvas_item; void vertex() { COLOR = INSTANCE_CUSTOM; }");
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	const RID rt = begin_target(16, 8, Color(0, 0, 0, 1));
	const RID mesh = mesh_2d({ 0, 0, 3, 0, 3, 3, 0, 0, 3, 3, 0, 3 }, {}, RR::PRIMITIVE_TRIANGLES);
	const RID mm = storage->multimesh_create();
	storage->multimesh_set_mesh(mm, mesh);
	storage->multimesh_allocate(mm, 2, RR::MULTIMESH_TRANSFORM_2D, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_FLOAT);
	storage->multimesh_instance_set_transform_2d(mm, 1, Transform2D(0, Vector2(6, 0)));
	storage->multimesh_instance_set_custom_data(mm, 0, Color(1, 0, 1, 1));
	storage->multimesh_instance_set_custom_data(mm, 1, Color(0, 1, 1, 1));
	Item *item = new_item();
	item->material = material;
	item->alloc_command<Item::CommandMultiMesh>()->multimesh = mm;
	// A plain mesh of the same item has no instance data: its custom reads zero.
	Item::CommandMesh *plain = item->alloc_command<Item::CommandMesh>();
	plain->mesh = mesh;
	plain->transform = Transform2D(0, Vector2(12, 4));
	plain->modulate = Color(1, 1, 1, 1);
	draw_items({ item });
	const std::vector<Pixel> px = read_target(rt, 16, 8);
	EXPECT_TRUE(pixel_near(px[1 * 16 + 1], { 255, 0, 255, 255 }));
	EXPECT_TRUE(pixel_near(px[1 * 16 + 7], { 0, 255, 255, 255 }));
	EXPECT_TRUE(pixel_near(px[5 * 16 + 13], { 0, 0, 0, 255 }));
	storage->free(mm);
	storage->free(mesh);
	storage->free(material);
	storage->free(shader);
	storage->free(rt);
	if (types) {
		memdelete(types);
	}
}

} // namespace QV_TEST_UNIT
