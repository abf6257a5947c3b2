// The packed mesh surface format, the built-in test resources, the script
// binding's size and the rendering settings.

#include "core/object/class_db.h"
#include "servers/redoru_rezize_test_access.h"
#include "servers/register_server_types.h"
#include "tests/servers/server_fixture.h"
#include "tests/support/error_capture.h"

#include <cstring>
#include <limits>
#include <vector>

// Builds small meshes through the fixture's server and compares the packed bytes, strides, offsets
// and reported errors with values worked out by hand. The helpers assemble a slot array, add it as
// a triangle surface and return its vertex bytes with the layout the server reports, so a test can
// index a single attribute of a single vertex. Other tests go the opposite way, unpacking raw
// bytes through the test access class. The remaining tests check the built-in textures and meshes,
// the names and counts in the class registry, and the settings, where an exact count has to change
// together with the declarations.
int redoru_rezize_setting_count(); // the number of rendering settings the server declares

namespace QV_TEST_UNIT {

namespace {

class Surface : public RecordingServer {
protected:
	// With p_slot equal to ARRAY_VERTEX the value is ignored and only the positions are filled in.
	// Slots that are not assigned stay nil, which is different from holding an empty pool array:
	// an empty one still marks the slot as present.
	Array arrays_with(int p_slot, const Variant &p_value, const Variant &p_vertices) {
		Array arrays;
		arrays.resize(RedoruRezize::ARRAY_MAX);
		arrays[RedoruRezize::ARRAY_VERTEX] = p_vertices;
		if (p_slot != RedoruRezize::ARRAY_VERTEX) {
			arrays[p_slot] = p_value;
		}
		return arrays;
	}
	// A triangle surface's packed vertex bytes with each slot's offset and the
	// stride; the bytes are empty if the surface was refused.
	struct Packed {
		PoolVector<uint8_t> data;
		uint32_t offsets[RedoruRezize::ARRAY_MAX] = {};
		uint32_t stride = 0;
	};
	// Expects a mesh without surfaces, since a surface count of 1 is what tells an accepted
	// surface from a refused one. No compression argument is passed, so the call's default
	// applies, and the layout is read from the stored format rather than assumed. The index length
	// is 0 because the callers supply no indices.
	Packed packed_triangle(RID p_mesh, const Array &p_arrays) {
		Packed packed;
		server->mesh_add_surface_from_arrays(p_mesh, RedoruRezize::PRIMITIVE_TRIANGLES, p_arrays);
		if (server->mesh_get_surface_count(p_mesh) == 1) {
			packed.stride = server->mesh_surface_make_offsets_from_format(server->mesh_surface_get_format(p_mesh, 0), 3, 0, packed.offsets);
			packed.data = server->mesh_surface_get_array(p_mesh, 0);
		}
		return packed;
	}
	// Flat in z and 1 by 2 in x and y, so the bounding box check can tell the axes apart and also
	// meets a zero extent.
	static PoolVector<Vector3> triangle() {
		PoolVector<Vector3> v;
		v.push_back(Vector3(0, 0, 0));
		v.push_back(Vector3(1, 0, 0));
		v.push_back(Vector3(0, 2, 0));
		return v;
	}
};

TEST_F(Surface, OffsetsAndStrides) {
	uint32_t offsets[RedoruRezize::ARRAY_MAX];
	// Uncompressed, these take 12 bytes of position, 12 of normal and 8 of uv: the normal starts
	// at 12, the uv at 24 and the record is 32 long. With the default compression the position
	// keeps its 12 bytes while the normal and uv shrink to 4 each, giving 20.
	const uint32_t vnu = RedoruRezize::ARRAY_FORMAT_VERTEX | RedoruRezize::ARRAY_FORMAT_NORMAL | RedoruRezize::ARRAY_FORMAT_TEX_UV;
	EXPECT_EQ(server->mesh_surface_make_offsets_from_format(vnu, 3, 0, offsets), 32u);
	EXPECT_EQ(offsets[1], 12u);
	EXPECT_EQ(offsets[4], 24u);
	EXPECT_EQ(server->mesh_surface_get_format_stride(vnu | RedoruRezize::ARRAY_COMPRESS_DEFAULT, 3, 0), 20u);
	// One less than the index bit sets every bit below it, which is all the per-vertex slots
	// without the indices. The weights come last: offset 76 plus four floats of 16 bytes makes 92.
	const uint32_t all = (RedoruRezize::ARRAY_FORMAT_INDEX - 1);
	EXPECT_EQ(server->mesh_surface_get_format_stride(all, 3, 0), 92u);
	EXPECT_EQ(server->mesh_surface_get_format_offset(all, 3, 0, RedoruRezize::ARRAY_WEIGHTS), 76u);
	// A compressed 2D position is two half floats, hence 4 bytes. The literal 1 is the vertex
	// format bit.
	EXPECT_EQ(server->mesh_surface_get_format_stride(1 | RedoruRezize::ARRAY_COMPRESS_VERTEX | RedoruRezize::ARRAY_FLAG_USE_2D_VERTICES, 3, 0), 4u);
	// For the index slot the answer is the width of one index, not a place in the record: 2 bytes
	// up to 65535 vertices, 4 from 65536 on.
	EXPECT_EQ(server->mesh_surface_get_format_offset(1 | RedoruRezize::ARRAY_FORMAT_INDEX, 65535, 6, RedoruRezize::ARRAY_INDEX), 2u);
	EXPECT_EQ(server->mesh_surface_get_format_offset(1 | RedoruRezize::ARRAY_FORMAT_INDEX, 65536, 6, RedoruRezize::ARRAY_INDEX), 4u);
	ErrorCapture errors;
	// 9 and -1 lie just outside the slots at either end. Each is answered with 0 and reports one
	// error, so the count must be exactly 2.
	EXPECT_EQ(server->mesh_surface_get_format_offset(all, 3, 0, 9), 0u);
	EXPECT_EQ(server->mesh_surface_get_format_offset(all, 3, 0, -1), 0u);
	EXPECT_EQ(errors.count(), 2u);
}

TEST_F(Surface, PackedValuesAndTheirWayBack) {
	RID mesh = server->mesh_create();
	Array arrays = arrays_with(RedoruRezize::ARRAY_VERTEX, Variant(), triangle());
	PoolVector<Vector3> normals;
	normals.push_back(Vector3(1, 0, 0));
	normals.push_back(Vector3(-1, 0, 0));
	normals.push_back(Vector3(0, 1, 0));
	arrays[RedoruRezize::ARRAY_NORMAL] = normals;
	PoolVector<Color> colors;
	// The first colour leaves the 0 to 1 range on both sides to show clamping: 1.5 is stored as
	// 255 and -0.2 as 0, with no wrap-around.
	colors.push_back(Color(1.5, -0.2, 0.5, 1));
	colors.push_back(Color(0, 0, 0, 0));
	colors.push_back(Color(1, 1, 1, 1));
	arrays[RedoruRezize::ARRAY_COLOR] = colors;
	PoolVector<real_t> weights;
	// Weights and bones come four to a vertex, so three vertices need 12 of each.
	for (int i = 0; i < 12; i++) {
		weights.push_back(0.5);
	}
	arrays[RedoruRezize::ARRAY_WEIGHTS] = weights;
	PoolVector<int> bones;
	for (int i = 0; i < 12; i++) {
		// Only the first influence of vertex 0 names bone 5; the others name bone 0. The highest
		// bone alone decides how many boxes there are.
		bones.push_back(i == 0 ? 5 : 0);
	}
	arrays[RedoruRezize::ARRAY_BONES] = bones;
	const Packed packed = packed_triangle(mesh, arrays);
	// A refused surface leaves the buffer empty, and the byte reads below would then run outside
	// it, so the test has to stop here.
	ASSERT_GT(packed.data.size(), 0);
	PoolVector<uint8_t>::Read r = packed.data.read();
	const uint32_t *offsets = packed.offsets;
	const uint32_t stride = packed.stride;
	// Normals scale by 127 in both directions, so -1 becomes -127 and not -128. That symmetry lets
	// 127 come back as exactly 1.0 further down.
	EXPECT_EQ(int8_t(r[offsets[1]]), 127);
	EXPECT_EQ(int8_t(r[stride + offsets[1]]), -127);
	EXPECT_EQ(r[offsets[3]], 255);
	EXPECT_EQ(r[offsets[3] + 1], 0);
	uint16_t weight;
	// Copied out because a byte buffer should not be read through a uint16_t pointer. The value
	// shows that the conversion truncates: 0.5 * 65535 is 32767.5 and is stored as 32767.
	memcpy(&weight, &r[offsets[7]], 2);
	EXPECT_EQ(weight, 32767);

	const AABB box = server->mesh_surface_get_aabb(mesh, 0);
	// The triangle has no depth, and the box gets a z size of 0.00001 in place of zero.
	EXPECT_EQ(box.size, Vector3(1, 2, 0.00001));
	// A bone value stored at 5 makes six bone boxes, 1..4 and 5 as used.
	EXPECT_EQ(server->mesh_surface_get_skeleton_aabb(mesh, 0).size(), 6);

	const Array back = server->mesh_surface_get_arrays(mesh, 0);
	PoolVector<Vector3> back_normals = back[RedoruRezize::ARRAY_NORMAL];
	EXPECT_NEAR(back_normals[0].x, 1.0, 1e-6);
	PoolVector<Vector3> back_vertices = back[RedoruRezize::ARRAY_VERTEX];
	EXPECT_EQ(back_vertices[2], Vector3(0, 2, 0));
	server->free(mesh);
}

TEST_F(Surface, HalfFloatsAndTwoDimensionalVertices) {
	struct Case {
		float value;
		// 65536 is beyond the largest half float, 65504, and becomes infinity, 0x7C00. -1e-5 is
		// smaller than the least normal half, about 6.1e-5, and is flushed to zero without its
		// sign: a negative zero would be 0x8000. -2 is the sign bit plus exponent 16, 0xC000.
		uint16_t half;
	} cases[] = { { 1.0f, 0x3C00 }, { 65536.0f, 0x7C00 }, { -1e-5f, 0x0000 }, { -2.0f, 0xC000 } };
	RID mesh = server->mesh_create();
	PoolVector<Vector2> points;
	for (const Case &c : cases) {
		points.push_back(Vector2(c.value, 0));
	}
	// The caller does not ask for the 2D flag; passing Vector2 positions is enough for the server
	// to set it in the format.
	server->mesh_add_surface_from_arrays(mesh, RedoruRezize::PRIMITIVE_POINTS, arrays_with(RedoruRezize::ARRAY_VERTEX, Variant(), points), Array(), RedoruRezize::ARRAY_COMPRESS_VERTEX);
	const uint32_t format = server->mesh_surface_get_format(mesh, 0);
	EXPECT_TRUE(format & RedoruRezize::ARRAY_FLAG_USE_2D_VERTICES);
	PoolVector<uint8_t> data = server->mesh_surface_get_array(mesh, 0);
	// Four points of two half floats each. The loop below relies on this 4-byte stride to find
	// each x.
	ASSERT_EQ(data.size(), 4 * 4);
	for (int i = 0; i < 4; i++) {
		uint16_t half;
		memcpy(&half, &data.read()[i * 4], 2);
		EXPECT_EQ(half, cases[i].half) << cases[i].value;
	}
	server->free(mesh);
}

// A stored mesh may carry NaN normals and tangents: their signed bytes pack
// to 0, the conversion never seeing the NaN.
TEST_F(Surface, NotANumberPacksSignedBytesToZero) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	RID mesh = server->mesh_create();
	// The empty normals only fill the slot for now; the NaN ones replace them before the surface
	// is added.
	Array arrays = arrays_with(RedoruRezize::ARRAY_NORMAL, PoolVector<Vector3>(), triangle());
	PoolVector<Vector3> normals;
	PoolVector<real_t> tangents;
	for (int i = 0; i < 3; i++) {
		normals.push_back(Vector3(nan, nan, nan));
		for (int k = 0; k < 4; k++) {
			tangents.push_back(nan);
		}
	}
	arrays[RedoruRezize::ARRAY_NORMAL] = normals;
	arrays[RedoruRezize::ARRAY_TANGENT] = tangents;
	const Packed packed = packed_triangle(mesh, arrays);
	ASSERT_GT(packed.data.size(), 0);
	PoolVector<uint8_t>::Read r = packed.data.read();
	for (uint32_t i = 0; i < 3; i++) {
		for (int slot : { int(RedoruRezize::ARRAY_NORMAL), int(RedoruRezize::ARRAY_TANGENT) }) {
			// A packed normal also takes four bytes. The fourth holds no component and is expected
			// to be 0 as well.
			for (int k = 0; k < 4; k++) {
				EXPECT_EQ(r[i * packed.stride + packed.offsets[slot] + k], 0) << "vertex " << i << " slot " << slot << " byte " << k;
			}
		}
	}
	server->free(mesh);
}

TEST_F(Surface, RefusedSurfacesAddNothing) {
	ErrorCapture errors;
	// All cases share this mesh. That works only while each one is refused: a surface that got in
	// would make the count wrong for every later case too.
	RID mesh = server->mesh_create();
	struct Case {
		Array arrays;
		Array blend_shapes;
		const char *message;
	};
	Array blend;
	// This shape carries an index slot, whereas the surface's format is compared with its index
	// bit masked out, so the two formats cannot be equal.
	blend.push_back(arrays_with(RedoruRezize::ARRAY_INDEX, PoolVector<int>(), triangle()));
	PoolVector<int> bad_bones;
	for (int i = 0; i < 12; i++) {
		// A bone of -1 does not raise the bone count, which stays at 1, so the index is refused
		// for being below the range.
		bad_bones.push_back(-1);
	}
	PoolVector<real_t> some_weight;
	for (int i = 0; i < 12; i++) {
		some_weight.push_back(0.1);
	}
	Array bones_arrays = arrays_with(RedoruRezize::ARRAY_BONES, bad_bones, triangle());
	bones_arrays[RedoruRezize::ARRAY_WEIGHTS] = some_weight;
	const Case cases[] = {
		{ Array(), Array(), "Condition \"p_arrays.size() != RedoruRezize::ARRAY_MAX\" is true." },
		{ arrays_with(RedoruRezize::ARRAY_VERTEX, Variant(), PoolVector<Vector3>()), Array(), "Condition \"array_len == 0\" is true." },
		{ arrays_with(RedoruRezize::ARRAY_NORMAL, PoolVector<Vector2>(), triangle()), Array(), "Condition \"p_arrays[ai].get_type() != Variant::POOL_VECTOR3_ARRAY\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ arrays_with(RedoruRezize::ARRAY_VERTEX, Variant(), triangle()), blend, "Condition \"(bsformat) != (format & (RedoruRezize::ARRAY_FORMAT_INDEX - 1))\" is true." },
		{ bones_arrays, Array(), "Index idx = -1 is out of bounds (total_bones = 1)." },
	};
	for (const Case &c : cases) {
		errors.clear();
		server->mesh_add_surface_from_arrays(mesh, RedoruRezize::PRIMITIVE_TRIANGLES, c.arrays, c.blend_shapes);
		// A refusal may report several errors on its way out, so the expected text may be any of
		// them, not just the last. It is also compared with the message field of each captured
		// error.
		bool said = errors.has(c.message);
		for (const CapturedError &e : errors.errors) {
			said = said || e.message == c.message;
		}
		EXPECT_TRUE(said) << c.message << " / " << errors.last();
		EXPECT_EQ(server->mesh_get_surface_count(mesh), 0) << c.message;
	}
	server->free(mesh);
}

// Index values are stored as given, not compared with the vertices: below
// 65536 vertices each keeps its low 16 bits, read back unsigned (65538 on
// three vertices comes back as vertex 2), from 65536 on all 32 bits.
TEST_F(Surface, IndexValuesAreStoredAsGiven) {
	ErrorCapture errors;
	PoolVector<Vector3> wide; // enough vertices for 32-bit indices
	// 65536 is the smallest vertex count that switches to 32-bit indices. The positions themselves
	// play no part in the test.
	wide.resize(1 << 16);
	const struct {
		std::vector<int> given;
		const PoolVector<Vector3> vertices;
		std::vector<int> read_back;
	} cases[] = {
		{ { 0, 1, 5 }, triangle(), { 0, 1, 5 } },
		{ { 0, -1, 2 }, triangle(), { 0, 65535, 2 } },
		{ { 0, 1, 65538 }, triangle(), { 0, 1, 2 } },
		{ { 0, 1, 1 << 16 }, wide, { 0, 1, 1 << 16 } },
		{ { 0, -1, 70000 }, wide, { 0, -1, 70000 } },
	};
	// On three vertices -1 keeps its low bits 0xFFFF and reads back as 65535, and 65538 - 65536
	// leaves 2. On the wide mesh both kinds of value survive unchanged, including the sign of -1.
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.given));
		PoolVector<int> indices;
		for (int i : c.given) {
			indices.push_back(i);
		}
		RID mesh = server->mesh_create();
		errors.clear();
		server->mesh_add_surface_from_arrays(mesh, RedoruRezize::PRIMITIVE_TRIANGLES, arrays_with(RedoruRezize::ARRAY_INDEX, indices, c.vertices));
		// Index 5 on three vertices, or 70000 on 65536, must not even raise an error.
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		ASSERT_EQ(server->mesh_get_surface_count(mesh), 1);
		EXPECT_EQ(server->mesh_surface_get_array_index_len(mesh, 0), 3);
		const PoolVector<int> back = server->mesh_surface_get_arrays(mesh, 0)[RedoruRezize::ARRAY_INDEX];
		ASSERT_EQ(back.size(), 3);
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(back[i], c.read_back[i]) << i;
		}
		server->free(mesh);
	}
}

// An index slot without indices is reported by the operation that lays the
// surface out, under its own name, and adding then fails on the packing.
TEST_F(Surface, AnIndexSlotWithoutIndicesIsReportedByTheOperationThatMeetsIt) {
	ErrorCapture errors;
	// Gives the function named by the first matching report. The text is compared exactly, and the
	// errors have to be cleared between operations, or an earlier operation's name would be
	// returned again.
	const auto reported_by = [&errors]() {
		for (const CapturedError &e : errors.errors) {
			if (e.error == "index_array_len==NO_INDEX_ARRAY") {
				return e.function;
			}
		}
		return std::string("(no report)");
	};
	RID mesh = server->mesh_create();
	// The empty pool array is not nil, so the surface is laid out as an indexed one even though
	// there is nothing to index.
	server->mesh_add_surface_from_arrays(mesh, RedoruRezize::PRIMITIVE_TRIANGLES, arrays_with(RedoruRezize::ARRAY_INDEX, PoolVector<int>(), triangle()));
	EXPECT_EQ(reported_by(), "mesh_add_surface_from_arrays");
	EXPECT_TRUE(errors.has("Condition \"p_index_array_len <= 0\" is true. Returned: ERR_INVALID_DATA")) << errors.last();
	EXPECT_EQ(server->mesh_get_surface_count(mesh), 0);
	server->free(mesh);

	const uint32_t indexed = RedoruRezize::ARRAY_FORMAT_VERTEX | RedoruRezize::ARRAY_FORMAT_INDEX;
	errors.clear();
	PoolVector<uint8_t> vertices;
	// Three vertices at 12 bytes each: the vertex data is complete, so the missing indices are the
	// only thing wrong.
	vertices.resize(36);
	RedoruRezizeTestAccess::unpack(server, indexed, vertices, 3, PoolVector<uint8_t>(), 0);
	EXPECT_EQ(reported_by(), "_get_array_from_surface");

	errors.clear();
	uint32_t offsets[RedoruRezize::ARRAY_MAX];
	// The layout is still returned after the report. The index slot then holds 12, the size of the
	// position before it, and not an index width of 2 or 4; callers cannot take it as a width.
	EXPECT_EQ(server->mesh_surface_make_offsets_from_format(indexed, 3, 0, offsets), 12u);
	EXPECT_EQ(offsets[RedoruRezize::ARRAY_INDEX], 12u);
	EXPECT_EQ(reported_by(), "mesh_surface_make_offsets_from_format");
}

TEST_F(Surface, ShortBuffersAreNotReadPastTheirEnd) {
	ErrorCapture errors;
	PoolVector<uint8_t> vertices;
	vertices.resize(10); // a 12-byte stride needs 36 for three vertices
	PoolVector<uint8_t> indices;
	// Both buffers are too short: the empty index buffer would need 12 bytes for six 2-byte
	// indices. The vertex slot must come back nil rather than partly filled.
	const Array arrays = RedoruRezizeTestAccess::unpack(server, RedoruRezize::ARRAY_FORMAT_VERTEX | RedoruRezize::ARRAY_FORMAT_INDEX, vertices, 3, indices, 6);
	EXPECT_EQ(arrays[RedoruRezize::ARRAY_VERTEX].get_type(), Variant::NIL);
	EXPECT_GE(errors.count(), 1u);
}

TEST_F(Surface, BuiltInResources) {
	RID white = server->get_white_texture();
	// A second request returns the same handle, so the server makes each of these resources once
	// and keeps it.
	EXPECT_EQ(server->get_white_texture(), white);
	RID test = server->get_test_texture();
	EXPECT_EQ(server->get_test_texture(), test);
	Ref<Image> image = server->texture_get_data(test);
	ASSERT_TRUE(image.is_valid());
	PoolVector<uint8_t> px = image->get_data();
	// Away from the grid lines the channels are 255 - (x + y) / 2, x and y: (100, 50) gives 180,
	// 100, 50. On a line, such as x = 32, the order changes to y, the falling ramp, x: (32, 100)
	// gives 100, 189, 32.
	struct Pixel {
		int x, y, r, g, b;
	} pixels[] = { { 0, 0, 0, 255, 0 }, { 100, 50, 180, 100, 50 }, { 32, 100, 100, 189, 32 }, { 255, 255, 0, 255, 255 } };
	for (const Pixel &p : pixels) {
		// Rows are 256 pixels wide with three bytes to a pixel and no alpha.
		const int at = (p.y * 256 + p.x) * 3;
		EXPECT_EQ(px[at], p.r);
		EXPECT_EQ(px[at + 1], p.g);
		EXPECT_EQ(px[at + 2], p.b);
	}

	RID cube = server->get_test_cube();
	EXPECT_EQ(server->get_test_cube(), cube);
	// Six faces of two triangles, with no vertices shared: 6 * 2 * 3 = 36, and as many indices.
	EXPECT_EQ(server->mesh_surface_get_array_len(cube, 0), 36);
	EXPECT_EQ(server->mesh_surface_get_array_index_len(cube, 0), 36);

	RID sphere = server->make_sphere_mesh(2, 4, 1);
	// 2 * 4 patches of two triangles each give 8 * 6 = 48 vertices; the patches that touch a pole
	// are not reduced to one triangle.
	EXPECT_EQ(server->mesh_surface_get_array_len(sphere, 0), 48);

	RID box = server->mesh_create();
	PoolVector<Plane> planes;
	for (int axis = 0; axis < 3; axis++) {
		// Opposite normals at distance 1 on each axis enclose a cube of side 2. Its six square
		// faces are split into two triangles each, which again gives 36 vertices.
		for (float sign : { 1.0f, -1.0f }) {
			Vector3 n;
			n[axis] = sign;
			planes.push_back(Plane(n, 1));
		}
	}
	server->mesh_add_surface_from_planes(box, planes);
	EXPECT_EQ(server->mesh_surface_get_array_len(box, 0), 36);

	// A face corner past the vertex list drops its triangle only.
	Geometry::MeshData data;
	data.vertices.push_back(Vector3(0, 0, 0));
	data.vertices.push_back(Vector3(1, 0, 0));
	data.vertices.push_back(Vector3(0, 1, 0));
	data.vertices.push_back(Vector3(0, 0, 1));
	Geometry::MeshData::Face face;
	// The face is cut into a fan around its first corner: (0, 1, 2), (0, 2, 9) and (0, 9, 3).
	// Corner 9 does not exist, so the last two go and three vertices remain.
	face.indices.push_back(0);
	face.indices.push_back(1);
	face.indices.push_back(2);
	face.indices.push_back(9);
	face.indices.push_back(3);
	data.faces.push_back(face);
	RID faces = server->mesh_create();
	{
		ErrorCapture quiet;
		server->mesh_add_surface_from_mesh_data(faces, data);
	}
	EXPECT_EQ(server->mesh_surface_get_array_len(faces, 0), 3);
	// Only the meshes made for this test are freed. The textures and the cube belong to the
	// server, which would go on handing out their handles.
	server->free(faces);
	server->free(sphere);
	server->free(box);

	ErrorCapture errors;
	EXPECT_FALSE(server->texture_create_from_image(Ref<Image>()).is_valid());
	EXPECT_EQ(errors.last(), "Condition \"!p_image.is_valid()\" is true. Returned: RID()");
}

TEST_F(Surface, ScriptBindingAndSettings) {
	List<MethodInfo> methods;
	// The last argument leaves out what is inherited, so the count covers the methods bound by
	// this class alone; the constants below are counted the same way.
	ClassDB::get_method_list("RedoruRezize", &methods, true);
	EXPECT_EQ(methods.size(), 370);
	List<String> constants;
	ClassDB::get_integer_constant_list("RedoruRezize", &constants, true);
	EXPECT_EQ(constants.size(), 222);
	bool found = false;
	EXPECT_EQ(ClassDB::get_integer_constant("RedoruRezize", "TEXTURE_TYPE_CUBEMAP", &found), 2);
	// The found flag is what matters here: the returned number alone could not tell a missing
	// constant from one with that value.
	ClassDB::get_integer_constant("RedoruRezize", "TEXTURE_TYPE_EXTERNAL", &found);
	EXPECT_FALSE(found);
	EXPECT_EQ(ClassDB::get_integer_constant("RedoruRezize", "ARRAY_COMPRESS_DEFAULT"), 97280);
	EXPECT_EQ(ClassDB::get_integer_constant("RedoruRezize", "CANVAS_ITEM_Z_MIN"), -4096);

	ProjectSettings *ps = ProjectSettings::get_singleton();
	EXPECT_EQ(int(ps->get("rendering/quality/shadows/filter_mode")), 1);
	EXPECT_EQ(String(ps->get("rendering/quality/depth_prepass/disable_for_vendors")), "PowerVR,Mali,Adreno,Apple");
	// The platform override is a setting of its own, with the feature name as a suffix to the key.
	EXPECT_TRUE(ps->has_setting("rendering/gles2/compatibility/enable_high_float.Android"));
	EXPECT_EQ(redoru_rezize_setting_count(), 50);
}

// The server classes a script may make by name: the audio, XR and camera
// servers (the one start-up made stays the engine's); not the rendering and
// physics servers.
TEST(ServerRegistration, OnlyTheAudioXRAndCameraServersAreMadeByName) {
	// Made only when no settings exist yet, and null otherwise, so that the end of the test never
	// deletes settings owned by someone else.
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	register_server_types();
	for (const char *name : { "AudioServer", "ARVRServer", "CameraServer", "AudioEffectEQ", "AudioBusLayout", "Physics2DTestMotionResult" }) {
		EXPECT_TRUE(ClassDB::can_instance(name)) << name;
	}
	for (const char *name : { "RedoruRezize", "PhysicsServer", "Physics2DServer", "AudioStream", "ARVRInterface" }) {
		// Checked first because a name that was never registered could not be instanced either;
		// the class has to be known and still refuse.
		EXPECT_TRUE(ClassDB::class_exists(name)) << name;
		EXPECT_FALSE(ClassDB::can_instance(name)) << name;
	}
	// The types are unregistered while the settings still exist; the settings made here go last.
	unregister_server_types();
	if (settings) {
		memdelete(settings);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
