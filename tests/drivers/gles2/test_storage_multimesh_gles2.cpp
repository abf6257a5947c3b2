// Multimeshes in the 2.1 driver's storage: the per-instance block layout
// of each format, 8-bit channels, refusals, and the box over the instances
// that the update list recomputes.

#include "tests/drivers/gles2/storage_gles2_fixture.h"
#include "tests/support/allocation_cap.h"

#include <cstring>

namespace QV_TEST_UNIT {

// Checks the storage's multimesh calls from two sides: what the getters return, and what lies in
// the float array of the record held by multimesh_owner. Setters and reallocations change the
// floats at once but only queue the multimesh for its box; update_dirty_resources, or a query for
// the box, then runs that update. Several checks therefore flush first, so that a later look at
// the update list shows the effect of a single call. The tests also pin down which failed
// allocations leave a multimesh untouched and which one does not.
typedef RedoruRezize RZ;

// The stride is the sum of three parts: 12 floats for a 3D transform or 8 for a 2D one, then 4 for
// a float colour or 1 for an 8-bit one, then the same for custom data. The first case is 12 + 1 +
// 4 = 17 and the third 8 + 0 + 1 = 9.
TEST_F(GLES2StorageTest, MultimeshBlocksByFormat) {
	GL2_TEST_REQUIRE_CONTEXT();
	const struct {
		RZ::MultimeshTransformFormat transform;
		RZ::MultimeshColorFormat color;
		RZ::MultimeshCustomDataFormat custom;
		int stride;
	} cases[] = {
		{ RZ::MULTIMESH_TRANSFORM_3D, RZ::MULTIMESH_COLOR_8BIT, RZ::MULTIMESH_CUSTOM_DATA_FLOAT, 17 },
		{ RZ::MULTIMESH_TRANSFORM_2D, RZ::MULTIMESH_COLOR_FLOAT, RZ::MULTIMESH_CUSTOM_DATA_NONE, 12 },
		{ RZ::MULTIMESH_TRANSFORM_2D, RZ::MULTIMESH_COLOR_NONE, RZ::MULTIMESH_CUSTOM_DATA_8BIT, 9 },
		{ RZ::MULTIMESH_TRANSFORM_2D, RZ::MULTIMESH_COLOR_NONE, RZ::MULTIMESH_CUSTOM_DATA_NONE, 8 },
	};
	for (const auto &c : cases) {
		const RID mm = storage->multimesh_create();
		storage->multimesh_allocate(mm, 3, c.transform, c.color, c.custom);
		const S::MultiMesh *record = storage->multimesh_owner.get_or_null(mm);
		EXPECT_EQ(record->stride(), c.stride);
		EXPECT_EQ(record->data.size(), 3 * c.stride);
		// Every instance is read, not just the first, so defaults written at a wrong stride would
		// show up in instance 1 or 2.
		for (int i = 0; i < 3; i++) {
			if (c.transform == RZ::MULTIMESH_TRANSFORM_3D) {
				EXPECT_EQ(storage->multimesh_instance_get_transform(mm, i), Transform());
			} else {
				EXPECT_EQ(storage->multimesh_instance_get_transform_2d(mm, i), Transform2D());
			}
			if (c.color != RZ::MULTIMESH_COLOR_NONE) {
				EXPECT_EQ(storage->multimesh_instance_get_color(mm, i), Color(1, 1, 1, 1));
			}
			if (c.custom != RZ::MULTIMESH_CUSTOM_DATA_NONE) {
				EXPECT_EQ(storage->multimesh_instance_get_custom_data(mm, i), Color(0, 0, 0, 0));
			}
		}
		storage->free(mm);
	}
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLES2StorageTest, MultimeshValuesRoundTripAndRefusals) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 2, RZ::MULTIMESH_TRANSFORM_3D, RZ::MULTIMESH_COLOR_8BIT, RZ::MULTIMESH_CUSTOM_DATA_FLOAT);
	// This pointer is used until the end of the test, since multimesh_allocate changes the record
	// in place. The floats are always reached again through record->data because a reallocation
	// may move them.
	const S::MultiMesh *record = storage->multimesh_owner.get_or_null(mm);
	storage->update_dirty_resources();

	const Transform t(Basis(Vector3(0, 1, 0), 0.3f), Vector3(1, 2, 3));
	storage->multimesh_instance_set_transform(mm, 1, t);
	EXPECT_TRUE(storage->multimesh_instance_get_transform(mm, 1).is_equal_approx(t));
	// A 3D transform is stored as three rows of four floats, with the origin in the fourth column.
	// Instance 1 starts at float 17, so its x, y and z are at 17 + 3, 17 + 7 and 17 + 11.
	EXPECT_FLOAT_EQ(record->data[17 + 3], 1);
	EXPECT_FLOAT_EQ(record->data[17 + 7], 2);
	EXPECT_FLOAT_EQ(record->data[17 + 11], 3);

	// 8-bit channels: times 255, clamped, truncated.
	storage->multimesh_instance_set_color(mm, 0, Color(0.5, 0.25, 1.0, 2.0));
	// 0.5 * 255 is 127.5 and gives 127, 0.25 * 255 is 63.75 and gives 63, and 2.0 is clamped to
	// 255.
	uint8_t bytes[4];
	// All four channels share the one float slot after the 12 transform floats. Copying the bytes
	// out avoids reading the packed pattern as a number.
	memcpy(bytes, &record->data[12], 4);
	EXPECT_EQ(bytes[0], 127);
	EXPECT_EQ(bytes[1], 63);
	EXPECT_EQ(bytes[2], 255);
	EXPECT_EQ(bytes[3], 255);
	EXPECT_EQ(storage->multimesh_instance_get_color(mm, 0), Color(127 / 255.0f, 63 / 255.0f, 1, 1));
	storage->multimesh_instance_set_color(mm, 0, Color(-1, 0, 0, 0));
	memcpy(bytes, &record->data[12], 4);
	EXPECT_EQ(bytes[0], 0);
	storage->multimesh_instance_set_custom_data(mm, 1, Color(0.1f, -2, 3, 4));
	// Float custom data is neither clamped nor rounded, so values outside 0 to 1 come back
	// exactly.
	EXPECT_EQ(storage->multimesh_instance_get_custom_data(mm, 1), Color(0.1f, -2, 3, 4));

	// Same count and formats keep the values; another count resets them.
	storage->multimesh_allocate(mm, 2, RZ::MULTIMESH_TRANSFORM_3D, RZ::MULTIMESH_COLOR_8BIT, RZ::MULTIMESH_CUSTOM_DATA_FLOAT);
	EXPECT_TRUE(storage->multimesh_instance_get_transform(mm, 1).is_equal_approx(t));

	// Empties the update list, so that the in_list checks below can only see an entry made by a
	// refused call.
	storage->update_dirty_resources();
	const struct {
		// The reports follow the order of the four calls below: a 2D transform on a 3D multimesh,
		// a colour where there is no colour slot, an array of 5 floats where 34 are needed, and an
		// array for a multimesh that was never allocated.
		const char *report;
	} refusals[] = {
		{ "Condition \"multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_3D\" is true." },
		{ "Condition \"multimesh->color_format == RedoruRezize::MULTIMESH_COLOR_NONE\" is true." },
		{ "Condition \"dsize != p_array.size()\" is true." },
		{ "Condition \"!multimesh->data.ptr()\" is true." },
	};
	const RID plain = storage->multimesh_create();
	storage->multimesh_allocate(plain, 1, RZ::MULTIMESH_TRANSFORM_2D, RZ::MULTIMESH_COLOR_NONE, RZ::MULTIMESH_CUSTOM_DATA_NONE);
	storage->update_dirty_resources();
	const RID empty = storage->multimesh_create();
	PoolVector<float> wrong;
	wrong.resize(5);
	storage->multimesh_instance_set_transform_2d(mm, 0, Transform2D());
	storage->multimesh_instance_set_color(plain, 0, Color());
	storage->multimesh_set_as_bulk_array(mm, wrong);
	storage->multimesh_set_as_bulk_array(empty, wrong);
	for (const auto &r : refusals) {
		EXPECT_TRUE(errors->has(r.report)) << r.report;
	}
	// A refused call has to return before it queues the multimesh, or the next flush would do work
	// for a change that never happened.
	EXPECT_FALSE(storage->multimesh_owner.get_or_null(mm)->update_item.in_list());
	EXPECT_FALSE(storage->multimesh_owner.get_or_null(plain)->update_item.in_list());
	errors->clear();

	// The bulk array replaces every float.
	PoolVector<float> bulk;
	// Two instances of 17 floats each.
	bulk.resize(34);
	for (int i = 0; i < 34; i++) {
		bulk.write()[i] = float(i);
	}
	storage->multimesh_set_as_bulk_array(mm, bulk);
	EXPECT_FLOAT_EQ(record->data[33], 33);
	EXPECT_TRUE(record->update_item.in_list());

	// Going from 2 to 3 instances drops the bulk values, so instance 1 is back at the identity.
	storage->multimesh_allocate(mm, 3, RZ::MULTIMESH_TRANSFORM_3D, RZ::MULTIMESH_COLOR_8BIT, RZ::MULTIMESH_CUSTOM_DATA_FLOAT);
	EXPECT_EQ(storage->multimesh_instance_get_transform(mm, 1), Transform());
	// The stride is 12 + 4 + 4 = 20, so this asks for 4,000,000,000 floats, more than a 32-bit int
	// can count. It is refused before the count of 3 is touched.
	storage->multimesh_allocate(mm, 200000000, RZ::MULTIMESH_TRANSFORM_3D, RZ::MULTIMESH_COLOR_FLOAT, RZ::MULTIMESH_CUSTOM_DATA_FLOAT);
	EXPECT_EQ(storage->multimesh_get_instance_count(mm), 3);
	ASSERT_FALSE(errors->errors.empty());
	EXPECT_EQ(errors->errors.back().function, "multimesh_allocate");
	EXPECT_EQ(errors->errors.back().message, "Too many multimesh instances for one array.");
	// A negative count is stored as given, with no floats left: no instance
	// can be reached, and the box stays as it was.
	const AABB kept = storage->multimesh_get_aabb(mm);
	errors->clear();
	storage->multimesh_allocate(mm, -2, RZ::MULTIMESH_TRANSFORM_3D, RZ::MULTIMESH_COLOR_FLOAT, RZ::MULTIMESH_CUSTOM_DATA_NONE);
	EXPECT_EQ(storage->multimesh_get_instance_count(mm), -2);
	EXPECT_EQ(record->data.size(), 0);
	// Unlike the oversized request above, this one has already replaced the formats and the count
	// when the resize fails.
	EXPECT_EQ(record->color_format, RZ::MULTIMESH_COLOR_FLOAT);
	EXPECT_TRUE(errors->has_from("resize", "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER")) << errors->last();
	errors->clear();
	EXPECT_EQ(storage->multimesh_instance_get_transform(mm, 0), Transform());
	EXPECT_TRUE(errors->has("Index p_index = 0 is out of bounds (multimesh->size = -2).")) << errors->last();
	EXPECT_EQ(storage->multimesh_get_aabb(mm), kept);
	errors->clear();
	// The visible count is stored without any clamping, even below zero.
	storage->multimesh_set_visible_instances(mm, -5);
	EXPECT_EQ(storage->multimesh_get_visible_instances(mm), -5);
	storage->free(mm);
	storage->free(plain);
	storage->free(empty);
}

// An array within the size limit that the allocator refuses (80 MB under a
// 64 MiB cap) leaves the instances, their values and formats as they were.
TEST_F(GLES2StorageTest, MultimeshArrayTheAllocatorRefusesLeavesTheInstances) {
	GL2_TEST_REQUIRE_CONTEXT();
	if (!in_allocation_capped_child("GLES2StorageTest.MultimeshArrayTheAllocatorRefusesLeavesTheInstances", 64)) {
		return;
	}
	const RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 2, RZ::MULTIMESH_TRANSFORM_2D, RZ::MULTIMESH_COLOR_NONE, RZ::MULTIMESH_CUSTOM_DATA_NONE);
	const Transform2D t(0.5f, Vector2(3, 4));
	storage->multimesh_instance_set_transform_2d(mm, 1, t);
	errors->clear();
	// 1,000,000 instances of 20 floats need 80,000,000 bytes, against a cap of 67,108,864. The
	// 20,000,000 floats still fit an int, so it is the resize that fails and not the check on the
	// count.
	storage->multimesh_allocate(mm, 1000000, RZ::MULTIMESH_TRANSFORM_3D, RZ::MULTIMESH_COLOR_FLOAT, RZ::MULTIMESH_CUSTOM_DATA_FLOAT);
	EXPECT_TRUE(errors->has_from("resize", "Condition \"!ptr\" is true. Returned: ERR_OUT_OF_MEMORY"));
	EXPECT_EQ(storage->multimesh_get_instance_count(mm), 2);
	// The old format must survive along with the old floats: reading 8-float blocks as 20-float
	// ones would run past the array.
	EXPECT_EQ(storage->multimesh_owner.get_or_null(mm)->transform_format, RZ::MULTIMESH_TRANSFORM_2D);
	EXPECT_TRUE(storage->multimesh_instance_get_transform_2d(mm, 1).is_equal_approx(t));
	storage->free(mm);
	end_allocation_capped_body();
}

TEST_F(GLES2StorageTest, MultimeshBoxCoversEveryInstance) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID mm = storage->multimesh_create();
	TestInstance instance;
	instance.base_type = RZ::INSTANCE_MULTIMESH;
	// The storage keeps a link to this stack object, so the multimesh has to be freed before the
	// function ends.
	storage->instance_add_dependency(mm, &instance);
	storage->multimesh_allocate(mm, 2, RZ::MULTIMESH_TRANSFORM_2D, RZ::MULTIMESH_COLOR_NONE, RZ::MULTIMESH_CUSTOM_DATA_NONE);
	storage->multimesh_instance_set_transform_2d(mm, 1, Transform2D(0, Vector2(4, 5)));
	EXPECT_EQ(instance.aabb_changes, 0); // told at the update only
	// No mesh: tiny boxes at the instance origins.
	const AABB box = storage->multimesh_get_aabb(mm);
	// Asking for the box ran the pending update, and that update told the instance.
	EXPECT_EQ(instance.aabb_changes, 1);
	EXPECT_TRUE(box.position.is_equal_approx(Vector3(0, 0, 0)));
	// Each instance adds a box of 0.001 per side. Instance 0 sits at the origin and instance 1 at
	// (4, 5, 0), so the union ends at 4.001, 5.001 and 0.001.
	EXPECT_TRUE(box.size.is_equal_approx(Vector3(4.001f, 5.001f, 0.001f)));

	// With a mesh, its box goes to every instance.
	const RID mesh = storage->mesh_create();
	PoolVector<uint8_t> vertices;
	// Three vertices of three 4-byte floats. Their contents don't matter, as the box is passed in
	// with the surface.
	vertices.resize(36);
	storage->mesh_add_surface(mesh, RZ::ARRAY_FORMAT_VERTEX, RZ::PRIMITIVE_TRIANGLES, vertices, 3, PoolVector<uint8_t>(), 0, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	storage->multimesh_set_mesh(mm, mesh);
	EXPECT_EQ(storage->multimesh_get_mesh(mm), mesh);
	const AABB with_mesh = storage->multimesh_get_aabb(mm);
	EXPECT_TRUE(with_mesh.position.is_equal_approx(Vector3(-1, -1, -1)));
	// The mesh box covers -1 to 1 around instance 0, and 3 to 5 by 4 to 6 around instance 1. The
	// union is 6 by 7 by 2, plus the same 0.001 as without a mesh.
	EXPECT_TRUE(with_mesh.size.is_equal_approx(Vector3(6.001f, 7.001f, 2.001f)));

	// No instances: the box stays, the instances still hear of the update.
	storage->multimesh_allocate(mm, 0, RZ::MULTIMESH_TRANSFORM_2D, RZ::MULTIMESH_COLOR_NONE, RZ::MULTIMESH_CUSTOM_DATA_NONE);
	// Read after the reallocation, so the one extra notice can only come from the update that the
	// box query runs.
	const int told = instance.aabb_changes;
	EXPECT_EQ(storage->multimesh_get_aabb(mm), with_mesh);
	EXPECT_EQ(instance.aabb_changes, told + 1);

	// Freeing the mesh leaves the multimesh without one.
	storage->free(mesh);
	EXPECT_EQ(storage->multimesh_get_mesh(mm), RID());
	// The box query above had emptied the list, so this entry comes from freeing the mesh.
	EXPECT_TRUE(storage->multimesh_owner.get_or_null(mm)->update_item.in_list());
	storage->free(mm);
	EXPECT_EQ(instance.removed, 1);
	// Freeing the multimesh unlinks the instance, which can then go out of scope with no list
	// pointing at it.
	EXPECT_FALSE(instance.dependency_item.in_list());
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

} // namespace QV_TEST_UNIT
