// GI probes, their 3D lighting textures and lightmap captures of the
// GLES3 storage, and the GI probe instance that reads them.

#include "tests/drivers/gles3/gl_test_context.h"

#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <cstring>
#include <vector>

namespace QV_TEST_UNIT {

typedef RedoruRezize RR;
typedef RasterizerStorage::GIProbeCompression Compression;

namespace {

// Stands in for a scene instance that depends on a GI probe. It has to be linked with
// instance_add_dependency before it hears anything, and its storage and base must be set before
// the probe is freed, because base_removed uses both.
struct CountingGIInstance : public RasterizerScene::InstanceBase {
	RasterizerStorage *storage = nullptr;
	int changes = 0;
	// Counts every notice whatever its flags say, so a change of bounds and a change of materials
	// weigh the same here.
	void base_changed(bool p_aabb, bool p_materials) override { changes++; }
	// Unlinking here is what takes dependency_item out of the probe's list when the probe is
	// freed.
	void base_removed() override { storage->instance_remove_dependency(base, this); }
};

// Reads one size of one mipmap level. The texture stays bound to GL_TEXTURE_3D afterwards, and the
// result stays 0 if GL writes nothing.
GLint level_param(GLuint p_texture, int p_level, GLenum p_param) {
	GLint value = 0;
	GLLoader::gl.BindTexture(GL_TEXTURE_3D, p_texture);
	GLLoader::gl.GetTexLevelParameteriv(GL_TEXTURE_3D, p_level, p_param, &value);
	return value;
}

} // namespace

class GLGIStorageTest : public GLDriverTest {};

TEST_F(GLGIStorageTest, LightingTexturesAllocateLevelsDownToTheSmallestSide) {
	GL_TEST_REQUIRE_CONTEXT();
	const struct {
		int w, h, d;
		Compression compression;
		// The smallest side decides the count. Uncompressed, 64 halves through 32, 16, 8, 4 and 2
		// to 1, which is 7 levels; S3TC stops at 4, the side of one DXT block, which is 5. For
		// 128x32x16 the side of 16 reaches 1 after 5 levels, when the others are still 8 and 2.
		int levels;
		int last_w, last_h, last_d;
	} cases[] = {
		{ 64, 64, 64, RasterizerStorage::GI_PROBE_UNCOMPRESSED, 7, 1, 1, 1 },
		{ 64, 64, 64, RasterizerStorage::GI_PROBE_S3TC, 5, 4, 4, 4 },
		{ 128, 32, 16, RasterizerStorage::GI_PROBE_UNCOMPRESSED, 5, 8, 2, 1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.w * 1000 + int(c.compression));
		// S3TC counts as supported only if the storage itself prefers it, so the same table runs
		// on drivers with and without it.
		const bool refused = c.compression == RasterizerStorage::GI_PROBE_S3TC && storage->gi_probe_get_dynamic_data_get_preferred_compression() != RasterizerStorage::GI_PROBE_S3TC;
		const RID data = storage->gi_probe_dynamic_data_create(c.w, c.h, c.d, c.compression);
		if (refused) {
			// DXT in a 3D texture needs the volume-compression extension.
			EXPECT_FALSE(data.is_valid());
			EXPECT_EQ(errors->count(), 1u);
			// The expected error is dropped here so that the count of 0 at the end of the test
			// covers only the other steps.
			errors->clear();
			continue;
		}
		const RasterizerStorageGLES3::GIProbeData *gipd = storage->gi_probe_data_owner.get_or_null(data);
		EXPECT_EQ(gipd->levels, c.levels);
		GLint max_level = 0;
		GLLoader::gl.BindTexture(GL_TEXTURE_3D, gipd->tex_id);
		GLLoader::gl.GetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, &max_level);
		// GL_TEXTURE_MAX_LEVEL is the index of the last level, hence one less than the count.
		// Chains that stop before 1x1x1 need it, since GL would otherwise treat the texture as
		// incomplete when sampling with mipmaps.
		EXPECT_EQ(max_level, c.levels - 1);
		EXPECT_EQ(level_param(gipd->tex_id, c.levels - 1, GL_TEXTURE_WIDTH), c.last_w);
		EXPECT_EQ(level_param(gipd->tex_id, c.levels - 1, GL_TEXTURE_HEIGHT), c.last_h);
		EXPECT_EQ(level_param(gipd->tex_id, c.levels - 1, GL_TEXTURE_DEPTH), c.last_d);
		EXPECT_TRUE(storage->free(data));
	}

	// Slices land at their depth of the level given.
	const RID data = storage->gi_probe_dynamic_data_create(2, 2, 4, RasterizerStorage::GI_PROBE_UNCOMPRESSED);
	// Two slices of 2x2 texels at 4 bytes each, 32 bytes in all.
	std::vector<uint8_t> slices(2 * 2 * 2 * 4);
	for (size_t i = 0; i < slices.size(); i++) {
		// Values run from 1 to 32, so they match neither zeroed memory nor the 0xEE filler below.
		slices[i] = uint8_t(i + 1);
	}
	// Writes two slices starting at depth 1 of level 0, which leaves slices 0 and 3 alone.
	storage->gi_probe_dynamic_data_update(data, 1, 2, 0, slices.data());
	std::vector<uint8_t> level0(2 * 2 * 4 * 4, 0xEE);
	GLLoader::gl.BindTexture(GL_TEXTURE_3D, storage->gi_probe_data_owner.get_or_null(data)->tex_id);
	GLLoader::gl.GetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
	// One slice is 2 * 2 * 4 = 16 bytes, so depth 1 starts at byte 16. Rows of 8 bytes fit GL's
	// default pack alignment of 4, so there is no padding to skip.
	EXPECT_EQ(memcmp(level0.data() + 16, slices.data(), slices.size()), 0);
	storage->free(data);
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLGIStorageTest, BoundsCellSizeAndDataGrowTheVersionAndTellInstances) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID probe = storage->gi_probe_create();
	CountingGIInstance instance;
	instance.storage = storage;
	instance.base_type = RR::INSTANCE_GI_PROBE;
	instance.base = probe;
	storage->instance_add_dependency(probe, &instance);
	// A new probe starts at version 1, which keeps it apart from the 0 that a wrong handle gets
	// further down.
	EXPECT_EQ(storage->gi_probe_get_version(probe), 1u);
	EXPECT_EQ(storage->gi_probe_get_bounds(probe), AABB(Vector3(), Vector3(1, 1, 1)));
	storage->gi_probe_set_cell_size(probe, 1); // the same value still counts
	EXPECT_EQ(storage->gi_probe_get_version(probe), 2u);
	// Energy and interior are stored without raising the version or sending a notice.
	storage->gi_probe_set_energy(probe, 3);
	storage->gi_probe_set_interior(probe, true);
	EXPECT_EQ(storage->gi_probe_get_version(probe), 2u);
	// The single notice comes from the cell size call.
	EXPECT_EQ(instance.changes, 1);
	PoolVector<int> cells;
	cells.push_back(7);
	storage->gi_probe_set_dynamic_data(probe, cells);
	EXPECT_EQ(storage->gi_probe_get_version(probe), 3u);
	EXPECT_EQ(storage->gi_probe_get_dynamic_data(probe)[0], 7);
	EXPECT_TRUE(storage->gi_probe_is_interior(probe));
	EXPECT_FLOAT_EQ(storage->gi_probe_get_bias(probe), 0.4f);
	// The instance is still linked on purpose: freeing the probe must call base_removed, which
	// unlinks it.
	storage->free(probe);
	EXPECT_FALSE(instance.dependency_item.in_list());

	// A probe handle is no capture and a capture no probe.
	const RID capture = storage->lightmap_capture_create();
	EXPECT_EQ(storage->get_base_type(capture), RR::INSTANCE_LIGHTMAP_CAPTURE);
	EXPECT_EQ(storage->gi_probe_get_version(capture), 0u);
	EXPECT_EQ(errors->last(), "Condition \"!gip\" is true. Returned: 0");
	EXPECT_EQ(storage->gi_probe_get_to_cell_xform(capture), Transform());
	EXPECT_EQ(errors->last(), "Condition \"!gip\" is true. Returned: Transform()");
	// Null is passed as the data of one slice, so the handle has to be refused before the pointer
	// is read.
	storage->gi_probe_dynamic_data_update(capture, 0, 1, 0, nullptr);
	EXPECT_EQ(errors->last(), "Condition \"!gipd\" is true.");
	storage->free(capture);
}

TEST_F(GLGIStorageTest, CaptureOctreesTakeWholeCellsOnly) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID capture = storage->lightmap_capture_create();
	EXPECT_EQ(storage->lightmap_capture_get_octree(capture).size(), 0);
	// 144 bytes make two cells, so one LightmapCaptureOctree takes 72 bytes.
	PoolVector<uint8_t> two_cells;
	two_cells.resize(144);
	for (int i = 0; i < 144; i++) {
		// Each byte gets its own value, 0 to 143, so swapped or lost bytes show up in the
		// comparison.
		two_cells.set(i, uint8_t(i));
	}
	storage->lightmap_capture_set_octree(capture, two_cells);
	EXPECT_EQ(storage->lightmap_capture_get_octree_ptr(capture)->size(), 2);
	const PoolVector<uint8_t> back = storage->lightmap_capture_get_octree(capture);
	ASSERT_EQ(back.size(), 144);
	EXPECT_EQ(memcmp(back.read().ptr(), two_cells.read().ptr(), 144), 0);
	EXPECT_EQ(errors->count(), 0u);
	// 100 leaves a remainder of 28 after one cell of 72. 0 leaves none, which is why the condition
	// tests for empty data separately.
	for (int size : { 100, 0 }) {
		PoolVector<uint8_t> bad;
		bad.resize(size);
		// Both sizes give the same message, so without clearing, the second check could pass on
		// the report of the first.
		errors->clear();
		storage->lightmap_capture_set_octree(capture, bad);
		EXPECT_EQ(errors->last(), "Condition \"p_octree.size() == 0 || (p_octree.size() % sizeof(LightmapCaptureOctree)) != 0\" is true.");
		// A refused octree leaves the two cells stored earlier in place.
		EXPECT_EQ(storage->lightmap_capture_get_octree_ptr(capture)->size(), 2);
	}
	const RID probe = storage->gi_probe_create();
	errors->clear();
	EXPECT_EQ(storage->lightmap_capture_get_octree_ptr(probe), nullptr);
	// The message holds the fallback as the preprocessor expanded it; __null is what NULL becomes
	// with GCC and Clang.
	EXPECT_EQ(errors->last(), "Condition \"!capture\" is true. Returned: __null");
	storage->free(probe);
	storage->free(capture);
}

TEST_F(GLGIStorageTest, ProbeInstancesTakeTheTextureAndCellSizeOfTheirData) {
	GL_TEST_REQUIRE_CONTEXT();
	RasterizerSceneGLES3 scene;
	// The scene looks up the probe and data handles through this pointer, so it must be set before
	// any light data is given.
	scene.storage = storage;
	const RID probe = storage->gi_probe_create();
	const RID data = storage->gi_probe_dynamic_data_create(16, 8, 4, RasterizerStorage::GI_PROBE_UNCOMPRESSED);
	const RID gipi = scene.gi_probe_instance_create();
	scene.gi_probe_instance_set_light_data(gipi, probe, data);
	const RasterizerSceneGLES3::GIProbeInstance *instance = scene.gi_probe_instance_owner.get_or_null(gipi);
	EXPECT_EQ(instance->probe, storage->gi_probe_owner.get_or_null(probe));
	// The instance caches the GL texture name itself, not the handle of the data.
	EXPECT_EQ(instance->tex_cache, storage->gi_probe_data_owner.get_or_null(data)->tex_id);
	// The cell size is one over each side of the data: 0.0625, 0.125 and 0.25. These are exact in
	// binary, so plain equality works.
	EXPECT_EQ(instance->cell_size_cache, Vector3(1.0f / 16, 1.0f / 8, 1.0f / 4));
	// Without data the probe keeps the texture it had.
	scene.gi_probe_instance_set_light_data(gipi, probe, RID());
	EXPECT_EQ(instance->tex_cache, storage->gi_probe_data_owner.get_or_null(data)->tex_id);
	// The instance goes first because it still holds a pointer to the probe and the name of the
	// data's texture.
	scene.free(gipi);
	storage->free(data);
	storage->free(probe);
	EXPECT_EQ(errors->count(), 0u);
}

} // namespace QV_TEST_UNIT
