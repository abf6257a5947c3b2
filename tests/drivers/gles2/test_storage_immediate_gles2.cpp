// Immediate geometry in the 2.1 driver's storage: chunks, the attribute
// arrays each records, the box of the vertices and the state guards.

#include "tests/drivers/gles2/storage_gles2_fixture.h"

namespace QV_TEST_UNIT {

typedef RedoruRezize RZ;

TEST_F(GLES2StorageTest, ImmediateChunksAndTheirBox) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID im = storage->immediate_create();
	const S::Immediate *record = storage->immediate_owner.get_or_null(im);
	TestInstance instance;
	instance.base_type = RZ::INSTANCE_IMMEDIATE;
	storage->instance_add_dependency(im, &instance);

	storage->immediate_begin(im, RZ::PRIMITIVE_TRIANGLES, RID());
	storage->immediate_color(im, Color(1, 0, 0, 1));
	storage->immediate_vertex(im, Vector3(1, 2, 3));
	storage->immediate_vertex(im, Vector3(-1, 0, 5));
	storage->immediate_end(im);
	EXPECT_EQ(instance.aabb_changes, 1);
	EXPECT_EQ(storage->immediate_get_aabb(im), AABB(Vector3(-1, 0, 3), Vector3(2, 2, 2)));
	const S::Immediate::Chunk &first = record->chunks.front()->get();
	EXPECT_EQ(first.primitive, RZ::PRIMITIVE_TRIANGLES);
	EXPECT_EQ(first.vertices.size(), 2);
	EXPECT_EQ(first.colors.size(), 2);
	EXPECT_TRUE(first.normals.empty());

	// The mask restarts at every begin; the current values carry on. A value
	// first set after a vertex is recorded for the vertices after it only.
	storage->immediate_begin(im, RZ::PRIMITIVE_LINES, RID());
	storage->immediate_vertex(im, Vector3(10, 0, 0));
	storage->immediate_uv(im, Vector2(0.5f, 0.25f));
	storage->immediate_vertex(im, Vector3(0, 0, 0));
	storage->immediate_vertex(im, Vector3(0, 1, 0));
	storage->immediate_end(im);
	const S::Immediate::Chunk &second = record->chunks.back()->get();
	EXPECT_TRUE(second.colors.empty());
	EXPECT_EQ(second.vertices.size(), 3);
	ASSERT_EQ(second.uvs.size(), 2);
	EXPECT_EQ(second.uvs[0], Vector2(0.5f, 0.25f));
	EXPECT_EQ(second.uvs[1], Vector2(0.5f, 0.25f));
	// A second chunk grows the box instead of resetting it.
	EXPECT_EQ(storage->immediate_get_aabb(im), AABB(Vector3(-1, 0, 0), Vector3(11, 2, 5)));

	// After a clear the first vertex resets the box.
	storage->immediate_clear(im);
	EXPECT_TRUE(record->chunks.empty());
	storage->immediate_begin(im, RZ::PRIMITIVE_POINTS, RID());
	storage->immediate_color(im, Color(0, 1, 0, 1));
	storage->immediate_vertex(im, Vector3(7, 7, 7));
	EXPECT_EQ(storage->immediate_get_aabb(im), AABB(Vector3(7, 7, 7), Vector3()));

	// Calls in the wrong state change nothing.
	storage->immediate_begin(im, RZ::PRIMITIVE_POINTS, RID());
	EXPECT_TRUE(errors->has("Condition \"im->building\" is true."));
	storage->immediate_clear(im);
	EXPECT_EQ(record->chunks.size(), 1);
	storage->immediate_end(im);
	errors->clear();
	storage->immediate_vertex(im, Vector3(100, 0, 0));
	storage->immediate_end(im);
	EXPECT_TRUE(errors->has("Condition \"!im->building\" is true."));
	EXPECT_EQ(record->chunks.front()->get().vertices.size(), 1);
	errors->clear();
	// Any primitive begins a chunk, one without a GL mode too.
	storage->immediate_begin(im, RZ::PRIMITIVE_MAX, RID());
	EXPECT_EQ(errors->count(), 0u) << errors->last();
	ASSERT_EQ(record->chunks.size(), 2);
	EXPECT_EQ(record->chunks.back()->get().primitive, RZ::PRIMITIVE_MAX);
	storage->immediate_vertex(im, Vector3(100, 0, 0));
	storage->immediate_end(im);
	EXPECT_EQ(record->chunks.back()->get().vertices.size(), 1);
	errors->clear();

	const RID material = storage->material_create();
	const int before = instance.material_changes;
	storage->immediate_set_material(im, material);
	EXPECT_EQ(storage->immediate_get_material(im), material);
	EXPECT_EQ(instance.material_changes, before + 1);
	EXPECT_TRUE(material_of(material)->geometry_owners.empty());
	EXPECT_EQ(storage->get_base_type(im), RZ::INSTANCE_IMMEDIATE);

	storage->free(im);
	EXPECT_EQ(instance.removed, 1);
	storage->free(material);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

} // namespace QV_TEST_UNIT
