// Skeletons in the 2.1 driver's storage: bone rows on the CPU and in the
// float texture after the flush, the guards of 2D and 3D bones, and the
// instances told of bone changes.

#include "tests/drivers/gles2/storage_gles2_fixture.h"

#include <vector>

namespace QV_TEST_UNIT {

std::vector<float> skeleton_texture_row(GLuint p_texture, int p_width) {
	const GLFunctions &gl = GLLoader::gl;
	std::vector<float> row(size_t(p_width) * 4);
	gl.BindTexture(GL_TEXTURE_2D, p_texture);
	GLint width = 0;
	gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
	if (width == p_width) {
		gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, row.data());
	} else {
		row.clear();
	}
	gl.BindTexture(GL_TEXTURE_2D, 0);
	return row;
}

TEST_F(GLES2StorageTest, BoneRowsReachTheTextureAtTheFlush) {
	GL2_TEST_REQUIRE_CONTEXT();
	ASSERT_FALSE(storage->caps.skinning_fallback);
	const RID skeleton = storage->skeleton_create();
	S::Skeleton *record = storage->skeleton_owner.get_or_null(skeleton);
	storage->skeleton_allocate(skeleton, 4, false);
	EXPECT_EQ(record->bone_floats.size(), 48);
	EXPECT_EQ(storage->skeleton_get_bone_count(skeleton), 4);
	EXPECT_FALSE(record->update_item.in_list());

	TestInstance instance;
	storage->instance_add_skeleton(skeleton, &instance);
	storage->instance_add_skeleton(skeleton, &instance);
	const Transform t(Basis(Vector3(1, 0, 0), 0.5f), Vector3(5, 6, 7));
	storage->skeleton_bone_set_transform(skeleton, 1, t);
	storage->skeleton_bone_set_transform(skeleton, 2, t);
	EXPECT_FLOAT_EQ(record->bone_floats[15], 5);
	EXPECT_FLOAT_EQ(record->bone_floats[19], 6);
	EXPECT_FLOAT_EQ(record->bone_floats[23], 7);
	EXPECT_TRUE(storage->skeleton_bone_get_transform(skeleton, 1).is_equal_approx(t));
	EXPECT_TRUE(storage->skeleton_bone_get_transform(skeleton, 0).is_equal_approx(Transform()));
	storage->update_dirty_resources();
	EXPECT_EQ(instance.aabb_changes, 1); // one upload for both bones, one instance
	EXPECT_EQ(instance.material_changes, 0);
	const std::vector<float> row = skeleton_texture_row(record->texture, 12);
	ASSERT_EQ(row.size(), 48u);
	for (int i = 0; i < 48; i++) {
		EXPECT_FLOAT_EQ(row[size_t(i)], record->bone_floats[i]) << i;
	}

	// 2D: two rows per bone; a quarter turn stores (0, -1, 0, 0, 1, 0, 0, 0).
	storage->skeleton_allocate(skeleton, 4, true);
	EXPECT_EQ(record->bone_floats.size(), 32);
	storage->skeleton_bone_set_transform_2d(skeleton, 0, Transform2D(Math_PI / 2, Vector2()));
	const float quarter[8] = { 0, -1, 0, 0, 1, 0, 0, 0 };
	for (int i = 0; i < 8; i++) {
		EXPECT_NEAR(record->bone_floats[i], quarter[i], 1e-6) << i;
	}
	storage->update_dirty_resources();
	EXPECT_EQ(skeleton_texture_row(record->texture, 8).size(), 32u);

	// Bones of the other kind, indices out of range, missing skeletons.
	const Transform before = Transform();
	storage->skeleton_bone_set_transform(skeleton, 0, before);
	EXPECT_TRUE(errors->has("Condition \"skeleton->use_2d\" is true."));
	storage->skeleton_allocate(skeleton, 2, false);
	EXPECT_EQ(storage->skeleton_bone_get_transform_2d(skeleton, 0), Transform2D());
	EXPECT_TRUE(errors->has("Condition \"!skeleton->use_2d\" is true. Returned: Transform2D()"));
	storage->skeleton_bone_set_transform(skeleton, 2, before);
	storage->skeleton_allocate(skeleton, -1, false);
	EXPECT_TRUE(errors->has("Condition \"p_bones < 0\" is true."));
	// A bone row wider than the GPU's widest texture is refused.
	const int max_texture_size = storage->caps.max_texture_size;
	storage->caps.max_texture_size = 8;
	storage->skeleton_allocate(skeleton, 3, false); // 9 texels
	storage->caps.max_texture_size = max_texture_size;
	ASSERT_FALSE(errors->errors.empty());
	EXPECT_EQ(errors->errors.back().message, "Too many bones for one bone texture on this GPU.");
	EXPECT_EQ(storage->skeleton_get_bone_count(skeleton), 2);
	EXPECT_EQ(storage->skeleton_get_bone_count(RID()), 0);
	EXPECT_TRUE(errors->has("Condition \"!skeleton\" is true. Returned: 0"));
	errors->clear();

	instance.skeleton = skeleton;
	storage->free(skeleton);
	EXPECT_EQ(instance.skeleton, RID());
}

// The base transform is kept by any skeleton, 2D or not (yet): one given
// it before its bones are allocated in 2D still has it after. Nothing is
// reported or queued.
TEST_F(GLES2StorageTest, SkeletonBaseTransformIsKeptWhateverTheSkeletonsKind) {
	GL2_TEST_REQUIRE_CONTEXT();
	const Transform2D base(0.5f, Vector2(3, 4));
	const struct {
		int bones; // -1: not allocated when the base is set
		bool is_2d;
	} cases[] = { { -1, false }, { 2, false }, { 2, true } };
	for (const auto &c : cases) {
		const RID skeleton = storage->skeleton_create();
		const S::Skeleton *record = storage->skeleton_owner.get_or_null(skeleton);
		if (c.bones >= 0) {
			storage->skeleton_allocate(skeleton, c.bones, c.is_2d);
			storage->update_dirty_resources();
		}
		errors->clear();
		storage->skeleton_set_base_transform_2d(skeleton, base);
		EXPECT_EQ(errors->count(), 0u) << c.bones << ": " << errors->last();
		EXPECT_FALSE(record->update_item.in_list()) << c.bones;
		EXPECT_EQ(record->base_transform_2d, base) << c.bones << ", 2D " << c.is_2d;
		if (c.bones < 0) {
			storage->skeleton_allocate(skeleton, 2, true);
			EXPECT_EQ(record->base_transform_2d, base);
		}
		storage->free(skeleton);
	}
}

TEST_F(GLES2StorageTest, SkinningOnTheCpuLeavesTheTextureAlone) {
	GL2_TEST_REQUIRE_CONTEXT();
	storage->caps.skinning_fallback = true;
	const RID skeleton = storage->skeleton_create();
	S::Skeleton *record = storage->skeleton_owner.get_or_null(skeleton);
	storage->skeleton_allocate(skeleton, 3, false);
	TestInstance instance;
	storage->instance_add_skeleton(skeleton, &instance);
	storage->skeleton_bone_set_transform(skeleton, 0, Transform(Basis(), Vector3(1, 2, 3)));
	storage->update_dirty_resources();
	EXPECT_EQ(instance.aabb_changes, 0);
	EXPECT_TRUE(record->update_item.in_list());
	EXPECT_TRUE(skeleton_texture_row(record->texture, 9).empty()); // never given storage
	EXPECT_EQ(storage->skeleton_bone_get_transform(skeleton, 0).origin, Vector3(1, 2, 3));
	// A count whose floats pass the int range is refused, texture or not:
	// wrapped, 357913942 bones would have rows for less than one bone.
	errors->clear();
	storage->skeleton_allocate(skeleton, 357913942, false);
	ASSERT_FALSE(errors->errors.empty());
	EXPECT_EQ(errors->errors.back().message, "Too many bones for one skeleton.");
	EXPECT_EQ(storage->skeleton_get_bone_count(skeleton), 3);
	EXPECT_EQ(storage->skeleton_bone_get_transform(skeleton, 0).origin, Vector3(1, 2, 3));
	errors->clear();
	storage->instance_remove_skeleton(skeleton, &instance);
	storage->free(skeleton);
	storage->caps.skinning_fallback = false;
}

} // namespace QV_TEST_UNIT
