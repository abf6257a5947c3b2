// Meshes in the 2.1 driver's storage: the GL buffers and the attribute
// table each array format gets, the refusals of bad arrays, unpacked half
// floats, boxes with and without skeletons, and surface materials.

#include "tests/drivers/gles2/storage_gles2_fixture.h"

#include <cstring>
#include <functional>

namespace QV_TEST_UNIT {

// Hands surfaces to the storage as raw bytes and checks what becomes of them, mostly by reading
// the GL buffers back. The fixture keeps one mesh per test; add() puts a triangle surface on it
// and surface() looks up its record. Surfaces are numbered in the order they were added and a
// removal shifts the later ones down, so the indices in a test depend on the steps before them.
// The vertex memory counter serves as the check that refused or cleared surfaces leave nothing
// behind.
typedef RedoruRezize RZ;

// Byte i is seed + 7 * i, cut to eight bits: seed 1 gives 1, 8, 15 and so on. As 7 is odd, the
// pattern repeats only after 256 bytes, so shifted data shows up, and different seeds keep arrays
// apart.
PoolVector<uint8_t> mesh_bytes(int p_size, uint8_t p_seed = 1) {
	PoolVector<uint8_t> bytes;
	bytes.resize(p_size);
	PoolVector<uint8_t>::Write w = bytes.write();
	for (int i = 0; i < p_size; i++) {
		w[i] = uint8_t(p_seed + i * 7);
	}
	return bytes;
}

// Two bytes per index in the machine's own byte order, which is how GL reads unsigned shorts from
// a buffer.
PoolVector<uint8_t> mesh_indices16(const std::vector<uint16_t> &p_indices) {
	PoolVector<uint8_t> bytes;
	bytes.resize(int(p_indices.size() * 2));
	PoolVector<uint8_t>::Write w = bytes.write();
	memcpy(w.ptr(), p_indices.data(), p_indices.size() * 2);
	return bytes;
}

// Leaves the target unbound, so a check in the middle of a test can't change which buffer a later
// step works on. The size must lie within the buffer: otherwise GL raises an error and the result
// keeps its zeros.
std::vector<uint8_t> mesh_read_buffer(GLenum p_target, GLuint p_buffer, int p_size) {
	std::vector<uint8_t> out(static_cast<size_t>(p_size));
	GLLoader::gl.BindBuffer(p_target, p_buffer);
	GLLoader::gl.GetBufferSubData(p_target, 0, p_size, out.data());
	GLLoader::gl.BindBuffer(p_target, 0);
	return out;
}

bool mesh_same(const std::vector<uint8_t> &p_a, const PoolVector<uint8_t> &p_b) {
	PoolVector<uint8_t>::Read r = p_b.read();
	// The sizes are compared first, which keeps memcmp from reading past the shorter of the two.
	return int(p_a.size()) == p_b.size() && memcmp(p_a.data(), r.ptr(), p_a.size()) == 0;
}

class GLES2MeshTest : public GLES2StorageTest {
protected:
	RID mesh;
	void SetUp() override {
		GLES2StorageTest::SetUp();
		// SetUp and TearDown run for a test that ends early too, so both look whether there is a
		// storage before they touch the mesh.
		if (storage) {
			mesh = storage->mesh_create();
		}
	}
	void TearDown() override {
		if (storage) {
			// Has to come before the base class's TearDown, while the storage is still there.
			// Surfaces a test left on the mesh go with it.
			storage->free(mesh);
		}
		GLES2StorageTest::TearDown();
	}
	// Passes no blend shapes, so it only succeeds while the mesh's blend shape count is 0; one
	// test below uses just that to provoke a refusal.
	void add(uint32_t p_format, const PoolVector<uint8_t> &p_array, int p_vertices, const PoolVector<uint8_t> &p_indices = PoolVector<uint8_t>(), int p_index_count = 0, const AABB &p_aabb = AABB(), const Vector<AABB> &p_bones = Vector<AABB>()) {
		storage->mesh_add_surface(mesh, p_format, RZ::PRIMITIVE_TRIANGLES, p_array, p_vertices, p_indices, p_index_count, p_aabb, Vector<PoolVector<uint8_t>>(), p_bones);
	}
	// The index must name an existing surface, as nothing is checked here, and the pointer is good
	// only until that surface is removed. Tests therefore look it up again instead of keeping it.
	S::Surface *surface(int p_index) { return storage->mesh_owner.get_or_null(mesh)->surfaces[p_index]; }
};

TEST_F(GLES2MeshTest, EachArrayFormatGetsItsLayoutAndBuffers) {
	GL2_TEST_REQUIRE_CONTEXT();
	const uint32_t all = RZ::ARRAY_FORMAT_VERTEX | RZ::ARRAY_FORMAT_NORMAL | RZ::ARRAY_FORMAT_TANGENT | RZ::ARRAY_FORMAT_COLOR | RZ::ARRAY_FORMAT_TEX_UV | RZ::ARRAY_FORMAT_TEX_UV2 | RZ::ARRAY_FORMAT_BONES | RZ::ARRAY_FORMAT_WEIGHTS;
	// Bones have no compression bit of their own; the 16 bit flag widens their indices from bytes
	// to shorts instead.
	const uint32_t compressed = RZ::ARRAY_COMPRESS_VERTEX | RZ::ARRAY_COMPRESS_NORMAL | RZ::ARRAY_COMPRESS_TANGENT | RZ::ARRAY_COMPRESS_COLOR | RZ::ARRAY_COMPRESS_TEX_UV | RZ::ARRAY_COMPRESS_TEX_UV2 | RZ::ARRAY_COMPRESS_WEIGHTS | RZ::ARRAY_FLAG_USE_16_BIT_BONES;
	struct Attr {
		GLenum type; // 0: disabled
		int size;
		bool normalized;
		uint32_t offset;
	};
	const struct {
		const char *what;
		uint32_t format;
		// Bytes per vertex, written as the sum of the parts: 92 with everything as floats, 44 with
		// everything compressed. Compressed positions take four halves and normals are padded from
		// three bytes to four, which keeps each part on a four byte boundary.
		int stride;
		// Indexed by array type, with empty entries for arrays the format lacks. Offsets pass over
		// those: in the third row two halves fill 4 bytes, so the UVs start at 4.
		Attr attrs[8];
	} cases[] = {
		{ "every array as floats", all, 12 + 12 + 16 + 16 + 8 + 8 + 4 + 16,
				{ { GL_FLOAT, 3, false, 0 }, { GL_FLOAT, 3, false, 12 }, { GL_FLOAT, 4, false, 24 }, { GL_FLOAT, 4, false, 40 }, { GL_FLOAT, 2, false, 56 }, { GL_FLOAT, 2, false, 64 }, { GL_UNSIGNED_BYTE, 4, false, 72 }, { GL_FLOAT, 4, false, 76 } } },
		{ "every array compressed", all | compressed, 8 + 4 + 4 + 4 + 4 + 4 + 8 + 8,
				{ { GL_HALF_FLOAT, 4, false, 0 }, { GL_BYTE, 3, true, 8 }, { GL_BYTE, 4, true, 12 }, { GL_UNSIGNED_BYTE, 4, true, 16 }, { GL_HALF_FLOAT, 2, false, 20 }, { GL_HALF_FLOAT, 2, false, 24 }, { GL_UNSIGNED_SHORT, 4, false, 28 }, { GL_UNSIGNED_SHORT, 4, true, 36 } } },
		{ "2D positions as halves", RZ::ARRAY_FORMAT_VERTEX | RZ::ARRAY_COMPRESS_VERTEX | RZ::ARRAY_FLAG_USE_2D_VERTICES | RZ::ARRAY_FORMAT_TEX_UV, 4 + 8,
				{ { GL_HALF_FLOAT, 2, false, 0 }, {}, {}, {}, { GL_FLOAT, 2, false, 4 }, {}, {}, {} } },
		{ "2D positions as floats with colours", RZ::ARRAY_FORMAT_VERTEX | RZ::ARRAY_FLAG_USE_2D_VERTICES | RZ::ARRAY_FORMAT_COLOR | RZ::ARRAY_COMPRESS_COLOR, 8 + 4,
				{ { GL_FLOAT, 2, false, 0 }, {}, {}, { GL_UNSIGNED_BYTE, 4, true, 8 }, {}, {}, {}, {} } },
	};
	const uint64_t mem_before = storage->info.vertex_memory;
	uint64_t added = 0;
	for (int c = 0; c < int(sizeof(cases) / sizeof(cases[0])); c++) {
		const auto &k = cases[c];
		// The row number is the seed, so each surface holds different bytes and a buffer that went
		// to the wrong surface would be noticed.
		const PoolVector<uint8_t> array = mesh_bytes(k.stride * 3, uint8_t(c));
		const PoolVector<uint8_t> indices = mesh_indices16({ 0, 1, 2 });
		add(k.format | RZ::ARRAY_FORMAT_INDEX, array, 3, indices, 3);
		// Ends the test on a refusal, because the lookup that follows would otherwise reach past
		// the list.
		ASSERT_EQ(storage->mesh_get_surface_count(mesh), c + 1) << k.what << ": " << errors->last();
		const S::Surface *s = surface(c);
		for (int i = 0; i < 8; i++) {
			const S::Surface::Attribute &a = s->attributes[i];
			EXPECT_EQ(a.enabled, k.attrs[i].type != 0) << k.what << " array " << i;
			// The slot number stays equal to the array type even for disabled arrays; slots don't
			// move up to fill gaps.
			EXPECT_EQ(a.index, GLuint(i));
			// Bone indices are the one array handed to the shader as integers; the rest arrive as
			// floats, normalized or not.
			EXPECT_EQ(a.integer, i == RZ::ARRAY_BONES && a.enabled) << k.what;
			// Only the flag, the slot and the integer mark mean something for a disabled array, so
			// the remaining fields are left unchecked.
			if (!a.enabled) {
				continue;
			}
			EXPECT_EQ(a.type, k.attrs[i].type) << k.what << " array " << i;
			EXPECT_EQ(a.size, k.attrs[i].size) << k.what << " array " << i;
			EXPECT_EQ(a.normalized == GL_TRUE, k.attrs[i].normalized) << k.what << " array " << i;
			EXPECT_EQ(a.offset, k.attrs[i].offset) << k.what << " array " << i;
			EXPECT_EQ(a.stride, k.stride) << k.what;
		}
		EXPECT_EQ(s->attributes[RZ::ARRAY_INDEX].type, GLenum(GL_UNSIGNED_SHORT));
		EXPECT_EQ(s->array_byte_size, k.stride * 3);
		EXPECT_EQ(s->index_array_len, 3);
		EXPECT_TRUE(mesh_same(mesh_read_buffer(GL_ARRAY_BUFFER, s->vertex_buffer, k.stride * 3), array)) << k.what;
		EXPECT_TRUE(mesh_same(mesh_read_buffer(GL_ELEMENT_ARRAY_BUFFER, s->index_buffer, 6), indices)) << k.what;
		EXPECT_EQ(storage->mesh_surface_get_format(mesh, c), k.format | RZ::ARRAY_FORMAT_INDEX);
		EXPECT_EQ(storage->mesh_surface_get_array(mesh, c).size(), k.stride * 3);
		added += uint64_t(k.stride * 3 + 6);
	}
	// Vertex and index bytes both count: the four strides 92, 44, 12 and 12 times three vertices
	// make 480, and four index arrays of 6 bytes bring it to 504.
	EXPECT_EQ(storage->info.vertex_memory, mem_before + added);
	storage->mesh_clear(mesh);
	EXPECT_EQ(storage->info.vertex_memory, mem_before);
}

TEST_F(GLES2MeshTest, IndexWidthFollowsTheVertexCountAndUnindexedSurfacesHaveNone) {
	GL2_TEST_REQUIRE_CONTEXT();
	// The two sides of the switch. At 65536 vertices the highest index, 65535, would still fit in
	// 16 bits, but wide indices are used from there on.
	for (const int vertices : { 65535, 65536 }) {
		// The index bit is set while no indices are given and the count is 0. Both sizes are then
		// zero, so the surface is accepted.
		add(RZ::ARRAY_FORMAT_VERTEX | RZ::ARRAY_FORMAT_INDEX, mesh_bytes(12 * vertices), vertices);
	}
	EXPECT_EQ(surface(0)->attributes[RZ::ARRAY_INDEX].type, GLenum(GL_UNSIGNED_SHORT));
	EXPECT_EQ(surface(1)->attributes[RZ::ARRAY_INDEX].type, GLenum(GL_UNSIGNED_INT));
	EXPECT_EQ(surface(1)->attributes[RZ::ARRAY_INDEX].stride, 4);
	EXPECT_NE(surface(0)->index_buffer, 0u); // an empty one
	// Without the index bit a count is ignored and no buffer made.
	add(RZ::ARRAY_FORMAT_VERTEX, mesh_bytes(36), 3, PoolVector<uint8_t>(), 3);
	// The count of 3 was passed without the index bit, so the surface must not claim indices that
	// it has no buffer for.
	EXPECT_EQ(storage->mesh_surface_get_array_index_len(mesh, 2), 0);
	EXPECT_EQ(surface(2)->index_buffer, 0u);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

// Only the size of the index array is checked: indices past the vertices,
// narrow and wide, reach the index buffer as given.
TEST_F(GLES2MeshTest, IndexValuesReachTheBufferAsGiven) {
	GL2_TEST_REQUIRE_CONTEXT();
	// Built by hand, as the helper above makes 16 bit indices only and this case needs 32 bit
	// ones.
	PoolVector<uint8_t> wide;
	wide.resize(12);
	const uint32_t wide_indices[3] = { 0, 1, 1u << 24 };
	memcpy(wide.write().ptr(), wide_indices, sizeof(wide_indices));
	const struct {
		// Decides the width expected for the indices: three vertices mean 2 bytes each, 65536 mean
		// 4. So 6 bytes and 12 bytes are both the right size for a count of three.
		int vertices;
		PoolVector<uint8_t> indices;
	} cases[] = { { 3, mesh_indices16({ 0, 1, 3 }) }, { 3, mesh_indices16({ 0, 65535, 2 }) }, { 65536, wide } };
	for (int i = 0; i < int(sizeof(cases) / sizeof(cases[0])); i++) {
		add(RZ::ARRAY_FORMAT_VERTEX | RZ::ARRAY_FORMAT_INDEX, mesh_bytes(12 * cases[i].vertices), cases[i].vertices, cases[i].indices, 3);
		ASSERT_EQ(storage->mesh_get_surface_count(mesh), i + 1) << errors->last();
		// Index 3 is one past the last of three vertices, 65535 is the largest narrow index and 1
		// << 24 lies far beyond 65536 vertices. The bytes must come back unchanged all the same.
		EXPECT_TRUE(mesh_same(mesh_read_buffer(GL_ELEMENT_ARRAY_BUFFER, surface(i)->index_buffer, cases[i].indices.size()), cases[i].indices)) << i;
	}
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLES2MeshTest, BadArraysAreRefusedBeforeAnythingIsMade) {
	GL2_TEST_REQUIRE_CONTEXT();
	const uint32_t v = RZ::ARRAY_FORMAT_VERTEX;
	// mesh_add_surface's own checks, reported as its own (it returns nothing);
	// the last row's text is only known to begin so.
	const struct {
		const char *report;
		uint32_t format;
		// Sized to trip one check at a time. Bones without weights get 3 * (12 + 4) = 48 bytes and
		// weights without bones 3 * (12 + 16) = 84, both right for their format, so only the
		// missing partner can be the reason. The 21 bytes for compressed positions match neither
		// four halves per vertex (24) nor three (18).
		int array_size;
		PoolVector<uint8_t> indices;
		// 1073741825 indices of 4 bytes are 4294967300 bytes, which is 4 more than 32 bits can
		// count: wrapped, that would equal the 4 bytes given.
		int index_count;
		bool whole = true;
		// Three unless a row says otherwise. With -3 the expected size is -36, which no array can
		// have. 357913942 vertices of 12 bytes make 4294967304, which would wrap to the 8 bytes
		// given.
		int vertices = 3;
	} cases[] = {
		{ "Condition \"!(p_format & RedoruRezize::ARRAY_FORMAT_VERTEX)\" is true.", RZ::ARRAY_FORMAT_NORMAL, 36, {}, 0 },
		{ "Condition \"(p_format & bones_weight) && (p_format & bones_weight) != bones_weight\" is true.", v | RZ::ARRAY_FORMAT_BONES, 48, {}, 0 },
		{ "Condition \"(p_format & bones_weight) && (p_format & bones_weight) != bones_weight\" is true.", v | RZ::ARRAY_FORMAT_WEIGHTS, 84, {}, 0 },
		{ "Condition \"array.size() != array_size\" is true.", v, 35, {}, 0 },
		{ "Condition \"array.size() != array_size\" is true.", v | RZ::ARRAY_COMPRESS_VERTEX, 24 - 3, {}, 0 },
		{ "Condition \"p_index_array.size() != index_array_size\" is true.", v, 36, mesh_indices16({ 0, 1, 2 }), 3 },
		{ "Condition \"p_index_array.size() != index_array_size\" is true.", v | RZ::ARRAY_FORMAT_INDEX, 36, mesh_indices16({ 0, 1 }), 3 },
		// Negative counts meet the size checks.
		{ "Condition \"array.size() != array_size\" is true.", v, 36, {}, 0, true, -3 },
		{ "Condition \"p_index_array.size() != index_array_size\" is true.", v | RZ::ARRAY_FORMAT_INDEX, 36, {}, -3 },
		// Sizes past the int range, which wrapped to the 8 bytes and the one
		// index given.
		{ "Condition \"array_size_64 > (2147483647)\" is true. Returned: false", v, 8, {}, 0, true, 357913942 },
		{ "Condition \"index_array_size_64 > (2147483647)\" is true. Returned: false", v | RZ::ARRAY_FORMAT_INDEX, 12 * 65536, mesh_indices16({ 0, 0 }), 1073741825, true, 65536 },
	};
	const uint64_t mem = storage->info.vertex_memory;
	for (const auto &c : cases) {
		errors->clear();
		storage->mesh_add_surface(mesh, c.format, RZ::PRIMITIVE_TRIANGLES, mesh_bytes(c.array_size), c.vertices, c.indices, c.index_count, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		EXPECT_EQ(storage->mesh_get_surface_count(mesh), 0) << c.report;
		bool found = false;
		for (const CapturedError &e : errors->errors) {
			// Searching backwards from position 0 can only match at the start, so rfind serves as
			// a test of how the text begins. The function name has to match too, so the same text
			// reported by another function doesn't count.
			found = found || (e.function == "mesh_add_surface" && (c.whole ? e.error == c.report : e.error.rfind(c.report, 0) == 0));
		}
		EXPECT_TRUE(found) << c.report << " / " << errors->last();
	}
	errors->clear();
	// Must be set while the mesh has no surfaces. The surface added next has the right size but
	// brings no shapes, and 0 against 1 is refused.
	storage->mesh_set_blend_shape_count(mesh, 1);
	add(v, mesh_bytes(36), 3);
	EXPECT_TRUE(errors->has("Condition \"p_blend_shapes.size() != mesh->blend_shape_count\" is true."));
	// The counter has not moved over all the refusals, so no vertex or index memory was booked for
	// them.
	EXPECT_EQ(storage->info.vertex_memory, mem);
	errors->clear();
}

TEST_F(GLES2MeshTest, ThreeHalfPositionsAreWidenedAndHalvesUnpackedWhenRefused) {
	GL2_TEST_REQUIRE_CONTEXT();
	// Positions of three halves: two bytes short per vertex, widened with
	// w = 1.0 and the rest of the vertex moved along.
	const uint32_t format = RZ::ARRAY_FORMAT_VERTEX | RZ::ARRAY_COMPRESS_VERTEX | RZ::ARRAY_FORMAT_TEX_UV | RZ::ARRAY_COMPRESS_TEX_UV;
	// One vertex per row: x, y, z, u, v, which is 10 bytes where the format asks for 12. The first
	// is 1, 2, 3 with UV 0.5, 0.25; the second holds -1, the smallest subnormal, infinity and both
	// zeros, to try the hard cases of the conversion.
	const uint16_t packed[2][5] = { { 0x3C00, 0x4000, 0x4200, 0x3800, 0x3400 }, { 0xBC00, 0x0001, 0x7C00, 0x0000, 0x8000 } };
	PoolVector<uint8_t> short_array;
	short_array.resize(sizeof(packed));
	memcpy(short_array.write().ptr(), packed, sizeof(packed));
	add(format, short_array, 2);
	ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1) << errors->last();
	const PoolVector<uint8_t> widened = storage->mesh_surface_get_array(mesh, 0);
	ASSERT_EQ(widened.size(), 24);
	uint16_t words[12];
	memcpy(words, widened.read().ptr(), 24);
	// The added 0x3C00 stands at words 3 and 9, after each vertex's z, and the two UV words follow
	// it. Adding the padding at the end of the array instead would fail from word 3 on.
	const uint16_t expected[12] = { 0x3C00, 0x4000, 0x4200, 0x3C00, 0x3800, 0x3400, 0xBC00, 0x0001, 0x7C00, 0x3C00, 0x0000, 0x8000 };
	for (int i = 0; i < 12; i++) {
		EXPECT_EQ(words[i], expected[i]) << i;
	}

	// A GPU without half-float vertices gets floats: the two compression
	// bits go, positions lose their w, and every value converts exactly
	// (normal, subnormal, infinite, signed zero).
	storage->caps.half_float_vertices = false;
	add(format, widened, 2);
	ASSERT_EQ(storage->mesh_get_surface_count(mesh), 2) << errors->last();
	EXPECT_EQ(storage->mesh_surface_get_format(mesh, 1), uint32_t(RZ::ARRAY_FORMAT_VERTEX | RZ::ARRAY_FORMAT_TEX_UV));
	// Three floats of position and two of UV are 20 bytes per vertex; the w added above isn't
	// carried over.
	EXPECT_EQ(surface(1)->array_byte_size, 2 * 20);
	EXPECT_EQ(surface(1)->attributes[RZ::ARRAY_VERTEX].type, GLenum(GL_FLOAT));
	float floats[10];
	memcpy(floats, storage->mesh_surface_get_array(mesh, 1).read().ptr(), 40);
	const float want[10] = { 1.0f, 2.0f, 3.0f, 0.5f, 0.25f, -1.0f, 5.9604645e-8f, INFINITY, 0.0f, -0.0f };
	for (int i = 0; i < 10; i++) {
		EXPECT_EQ(floats[i], want[i]) << i;
	}
	// -0.0f compares equal to 0.0f, so the loop can't see a lost sign and it is asked for on its
	// own.
	EXPECT_TRUE(std::signbit(floats[9]));
	storage->caps.half_float_vertices = true;
}

TEST_F(GLES2MeshTest, BoxesOfSurfacesCustomBoxesAndPosedBones) {
	GL2_TEST_REQUIRE_CONTEXT();
	const uint32_t skinned = RZ::ARRAY_FORMAT_VERTEX | RZ::ARRAY_FORMAT_BONES | RZ::ARRAY_FORMAT_WEIGHTS;
	// One box per bone, in bone order. A negative size, as in the second box, marks a bone that no
	// vertex uses.
	Vector<AABB> bones;
	bones.push_back(AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
	bones.push_back(AABB(Vector3(5, 5, 5), Vector3(-1, 1, 1))); // used by no vertex
	add(skinned, mesh_bytes(32 * 3), 3, PoolVector<uint8_t>(), 0, AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)), bones);
	add(RZ::ARRAY_FORMAT_VERTEX, mesh_bytes(36), 3, PoolVector<uint8_t>(), 0, AABB(Vector3(-2, 0, 0), Vector3(1, 1, 1)));
	// With no skeleton the surfaces' own boxes are merged: x from 0 to 1 and from -2 to -1 gives a
	// start of -2 and a length of 3.
	EXPECT_EQ(storage->mesh_get_aabb(mesh, RID()), AABB(Vector3(-2, 0, 0), Vector3(3, 1, 1)));

	const RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 2, false);
	storage->skeleton_bone_set_transform(skeleton, 0, Transform(Basis(Vector3(0, 0, 1), Math_PI / 2), Vector3(10, 0, 0)));
	const AABB posed = storage->mesh_get_aabb(mesh, skeleton);
	// Bone 0 turns the unit box to x in [9, 10] and moves it; bone 1 adds nothing.
	EXPECT_NEAR(posed.position.x, -2, 1e-5);
	EXPECT_NEAR(posed.position.x + posed.size.x, 10, 1e-5);
	EXPECT_NEAR(posed.size.y, 1, 1e-5);

	// A skeleton with fewer bones than a surface has boxes skips that surface.
	const RID small = storage->skeleton_create();
	// One bone against the first surface's two boxes.
	storage->skeleton_allocate(small, 1, false);
	const AABB skipped = storage->mesh_get_aabb(mesh, small);
	EXPECT_TRUE(errors->has("Condition \"bs > sbs\" is true. Continuing."));
	EXPECT_EQ(skipped, AABB(Vector3(-2, 0, 0), Vector3(2, 1, 1))); // the zero box merged with surface 1
	errors->clear();

	// A 2D bone turns in the plane and leaves z alone: a quarter turn and a
	// move to (3, 4) put the unit box at x in [2, 3], y in [4, 5].
	const RID flat = storage->skeleton_create();
	storage->skeleton_allocate(flat, 2, true);
	storage->skeleton_bone_set_transform_2d(flat, 0, Transform2D(Math_PI / 2, Vector2(3, 4)));
	const AABB flat_posed = storage->mesh_get_aabb(mesh, flat);
	// The posed box, with z still 0 to 1, is merged with the second surface's: x from -2 to 3, y
	// from 0 to 5 and z from 0 to 1.
	EXPECT_TRUE(flat_posed.position.is_equal_approx(Vector3(-2, 0, 0))) << String(flat_posed.position).utf8().get_data();
	EXPECT_TRUE(flat_posed.size.is_equal_approx(Vector3(5, 5, 1))) << String(flat_posed.size).utf8().get_data();
	storage->free(flat);

	storage->mesh_set_custom_aabb(mesh, AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	// A custom box replaces the computed one altogether, so even the posed bones no longer count.
	EXPECT_EQ(storage->mesh_get_aabb(mesh, skeleton), AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	storage->free(skeleton);
	storage->free(small);
}

TEST_F(GLES2MeshTest, SurfaceMaterialsRegionsAndRemovals) {
	GL2_TEST_REQUIRE_CONTEXT();
	TestInstance instance;
	instance.base_type = RZ::INSTANCE_MESH;
	storage->instance_add_dependency(mesh, &instance);
	add(RZ::ARRAY_FORMAT_VERTEX, mesh_bytes(36), 3);
	add(RZ::ARRAY_FORMAT_VERTEX, mesh_bytes(36, 9), 3);
	// Each added surface sends a box notice, even though both boxes are empty.
	EXPECT_EQ(instance.aabb_changes, 2);

	const RID material = storage->material_create();
	const int before = instance.material_changes;
	storage->mesh_surface_set_material(mesh, 0, material);
	storage->mesh_surface_set_material(mesh, 0, material);
	// Setting the same material twice counts as one change: the second call neither tells the
	// instance again nor adds a second use, which the count of 1 below confirms.
	EXPECT_EQ(instance.material_changes, before + 1);
	EXPECT_EQ(storage->mesh_surface_get_material(mesh, 0), material);
	S::Material *m = material_of(material);
	ASSERT_TRUE(m->geometry_owners.has(surface(0)));
	EXPECT_EQ(m->geometry_owners[surface(0)], 1);
	storage->mesh_surface_set_material(mesh, 1, material);
	EXPECT_EQ(m->geometry_owners.size(), 2);

	// Region updates reach the GL buffer only; past the end they are refused.
	const PoolVector<uint8_t> patch = mesh_bytes(4, 200);
	// Four bytes at offset 32 end exactly at byte 36, the last place where the patch fits.
	storage->mesh_surface_update_region(mesh, 0, 32, patch);
	const std::vector<uint8_t> gpu = mesh_read_buffer(GL_ARRAY_BUFFER, surface(0)->vertex_buffer, 36);
	EXPECT_EQ(gpu[32], patch.read()[0]);
	// The array handed back is the one given when the surface was added, so after a region update
	// it no longer matches the GL buffer.
	EXPECT_EQ(storage->mesh_surface_get_array(mesh, 0).read()[32], mesh_bytes(36).read()[32]);
	// 33 + 4 = 37 is one byte too far. 2147483646 + 4 is past the int range and must be refused as
	// too large instead of wrapping to a negative sum that would pass.
	for (const int offset : { 33, 2147483647 - 1 }) {
		errors->clear();
		storage->mesh_surface_update_region(mesh, 0, offset, patch);
		EXPECT_TRUE(errors->has("Condition \"p_offset + total_size > mesh->surfaces[p_surface]->array_byte_size\" is true.")) << offset;
	}
	// A negative offset is GL's to refuse (only GL tells of it), and
	// nothing is written.
	errors->clear();
	storage->mesh_surface_update_region(mesh, 0, -4, patch);
	// The debug callback may speak up or stay silent, depending on the context, so any number of
	// reports is fine as long as they all come from it.
	for (const CapturedError &e : errors->errors) {
		EXPECT_EQ(e.function, "_gl_debug_print") << e.error;
	}
	// Reading the error also takes it off GL, so it doesn't linger into later steps.
	EXPECT_EQ(GLLoader::gl.GetError(), GLenum(GL_INVALID_VALUE));
	EXPECT_EQ(mesh_read_buffer(GL_ARRAY_BUFFER, surface(0)->vertex_buffer, 36), gpu);
	errors->clear();

	storage->mesh_surface_get_blend_shapes(mesh, 0);
	EXPECT_TRUE(errors->has("OpenGL ES 2.0 does not allow retrieving blend shape data"));
	storage->mesh_set_blend_shape_count(mesh, 2);
	// The count can't change once the mesh has surfaces, so it stays 0.
	EXPECT_EQ(storage->mesh_get_blend_shape_count(mesh), 0);
	storage->mesh_surface_get_aabb(mesh, 5);
	errors->clear();

	// Removing surface 0 renumbers the rest and gives its material use back;
	// freeing the material empties the other surface's.
	storage->mesh_remove_surface(mesh, 0);
	// The old surface 1 answers to index 0 from here on and is the one remaining user of the
	// material.
	EXPECT_EQ(m->geometry_owners.size(), 1);
	// The material's list of users is what leads the free to the surface. The record pointer m is
	// dead after this and must not be read again.
	storage->free(material);
	EXPECT_EQ(storage->mesh_surface_get_material(mesh, 0), RID());

	// A handle that is no material is kept as the surface's; removing the
	// surface reports it as setting it did.
	add(RZ::ARRAY_FORMAT_VERTEX, mesh_bytes(36), 3);
	errors->clear();
	// The mesh's own handle: valid, but of the wrong kind, so it gets as far as the material
	// lookup.
	storage->mesh_surface_set_material(mesh, 1, mesh);
	EXPECT_TRUE(errors->has_from("_material_add_geometry", "Condition \"!material\" is true.")) << errors->last();
	EXPECT_EQ(storage->mesh_surface_get_material(mesh, 1), mesh);
	errors->clear();
	storage->mesh_remove_surface(mesh, 1);
	// Exactly one report: the surface is still removed, and the failed lookup is the single
	// complaint.
	EXPECT_EQ(errors->count(), 1u);
	EXPECT_TRUE(errors->has_from("_material_remove_geometry", "Condition \"!material\" is true.")) << errors->last();
	EXPECT_EQ(storage->mesh_get_surface_count(mesh), 1);

	// Every operation on one surface names the index and the surface list.
	const std::pair<const char *, std::function<void()>> past_the_end[] = {
		{ "update_region", [&] { storage->mesh_surface_update_region(mesh, 3, 0, patch); } },
		{ "set_material", [&] { storage->mesh_surface_set_material(mesh, 3, RID()); } },
		{ "get_material", [&] { storage->mesh_surface_get_material(mesh, 3); } },
		{ "get_array_len", [&] { storage->mesh_surface_get_array_len(mesh, 3); } },
		{ "get_array_index_len", [&] { storage->mesh_surface_get_array_index_len(mesh, 3); } },
		{ "get_format", [&] { storage->mesh_surface_get_format(mesh, 3); } },
		{ "get_primitive_type", [&] { storage->mesh_surface_get_primitive_type(mesh, 3); } },
		{ "get_aabb", [&] { storage->mesh_surface_get_aabb(mesh, 3); } },
		{ "get_skeleton_aabb", [&] { storage->mesh_surface_get_skeleton_aabb(mesh, 3); } },
		{ "get_array", [&] { storage->mesh_surface_get_array(mesh, 3); } },
		{ "get_index_array", [&] { storage->mesh_surface_get_index_array(mesh, 3); } },
		{ "get_blend_shapes", [&] { storage->mesh_surface_get_blend_shapes(mesh, 3); } },
		{ "remove_surface", [&] { storage->mesh_remove_surface(mesh, 3); } },
	};
	for (const auto &c : past_the_end) {
		errors->clear();
		c.second();
		// One report means that the index guard returned at once. A second one would show that the
		// call went on with a surface that isn't there.
		EXPECT_EQ(errors->count(), 1u) << c.first;
		EXPECT_TRUE(errors->has("Index p_surface = 3 is out of bounds (mesh->surfaces.size() = 1).")) << c.first << ": " << errors->last();
	}
	EXPECT_EQ(storage->mesh_get_surface_count(mesh), 1);
	errors->clear();

	// Freeing the mesh drops it from its instances.
	const RID other = storage->mesh_create();
	TestInstance user;
	user.base_type = RZ::INSTANCE_MESH;
	storage->instance_add_dependency(other, &user);
	// An instance hangs in its list by a single link, so adding it twice is refused, and the free
	// below tells it once.
	storage->instance_add_dependency(other, &user);
	EXPECT_TRUE(errors->has("Condition \"p_elem->_root\" is true."));
	errors->clear();
	storage->free(other);
	EXPECT_EQ(user.removed, 1);
	EXPECT_FALSE(user.dependency_item.in_list());
	// The instance is a local of this test while the mesh lives until TearDown. Left in the list,
	// it would be told of the mesh's end after it is gone.
	storage->instance_remove_dependency(mesh, &instance);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLES2MeshTest, BlendShapesGetBuffersOfTheirOwn) {
	GL2_TEST_REQUIRE_CONTEXT();
	// Comes before the first surface, as the count is fixed from then on, and each surface must
	// bring exactly this many shapes.
	storage->mesh_set_blend_shape_count(mesh, 2);
	EXPECT_EQ(storage->mesh_get_blend_shape_count(mesh), 2);
	Vector<PoolVector<uint8_t>> shapes;
	// Each shape has the size of the base array, 3 vertices of 12 bytes. Seeds 50 and 90 keep the
	// two apart when the buffers are read back.
	shapes.push_back(mesh_bytes(36, 50));
	shapes.push_back(mesh_bytes(36, 90));
	const uint64_t mem = storage->info.vertex_memory;
	storage->mesh_add_surface(mesh, RZ::ARRAY_FORMAT_VERTEX, RZ::PRIMITIVE_TRIANGLES, mesh_bytes(36), 3, PoolVector<uint8_t>(), 0, AABB(), shapes, Vector<AABB>());
	ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1) << errors->last();
	const S::Surface *s = surface(0);
	ASSERT_EQ(s->blend_shapes.size(), 2);
	for (int i = 0; i < 2; i++) {
		EXPECT_TRUE(mesh_same(mesh_read_buffer(GL_ARRAY_BUFFER, s->blend_shapes[i].vertex_buffer, 36), shapes[i])) << i;
	}
	// The base array and two shapes of 36 bytes each, 108 in all, and the memory counter rises by
	// the same amount.
	EXPECT_EQ(s->gpu_data_size, 36 * 3);
	EXPECT_EQ(storage->info.vertex_memory, mem + 36 * 3);
	// A shape of the wrong size is refused.
	shapes.write[1] = mesh_bytes(24);
	// The first shape still fits and only the second is short, so checking the first alone would
	// let this surface through.
	storage->mesh_add_surface(mesh, RZ::ARRAY_FORMAT_VERTEX, RZ::PRIMITIVE_TRIANGLES, mesh_bytes(36), 3, PoolVector<uint8_t>(), 0, AABB(), shapes, Vector<AABB>());
	EXPECT_TRUE(errors->has("Condition \"p_blend_shapes[i].size() != array_size\" is true."));
	EXPECT_EQ(storage->mesh_get_surface_count(mesh), 1);
	errors->clear();
	storage->mesh_clear(mesh);
	// Clearing gives back the shapes' buffers as well as the base one; a forgotten shape would
	// leave 36 bytes on the counter.
	EXPECT_EQ(storage->info.vertex_memory, mem);
}

} // namespace QV_TEST_UNIT
