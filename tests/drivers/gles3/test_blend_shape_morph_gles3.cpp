// Blend-shape morphing by transform feedback: the morphed positions read
// back from the result buffer for both blend modes and the weight
// threshold, and a surface too large for the buffers refused.

#include "tests/drivers/gles3/gl_test_context.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace QV_TEST_UNIT {

// Builds small meshes from float arrays packed into bytes, hands their surface and a weight array
// straight to the storage's morph call, and then inspects the two feedback buffers through GL. The
// expected values are worked out on the CPU from the same arrays, so no picture is drawn or
// compared. The tests share the storage's recorded buffer size, which one of them lowers and must
// put back. Each test needs a GL context before it touches the storage.
typedef RedoruRezize RR;

namespace {

// Copies the floats bit for bit, four bytes each, so a vertex of three floats takes 12 bytes and
// the triangle's nine floats take 36.
PoolVector<uint8_t> morph_bytes(const std::vector<float> &p_values) {
	PoolVector<uint8_t> out;
	out.resize(int(p_values.size() * 4));
	memcpy(out.write().ptr(), p_values.data(), p_values.size() * 4);
	return out;
}

} // namespace

class GLBlendShapeMorphTest : public GLDriverTest {
protected:
	// A mesh of one triangle whose one blend shape is the triangle itself.
	RID one_triangle_one_shape() {
		const RID mesh = storage->mesh_create();
		storage->mesh_set_blend_shape_count(mesh, 1);
		const std::vector<float> base = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
		Vector<PoolVector<uint8_t>> shapes;
		shapes.push_back(morph_bytes(base));
		// Three vertices with no indices; the single shape pushed matches the count set on the
		// mesh.
		storage->mesh_add_surface(mesh, RR::ARRAY_FORMAT_VERTEX, RR::PRIMITIVE_TRIANGLES, morph_bytes(base), 3, PoolVector<uint8_t>(), 0, AABB(), shapes, Vector<AABB>());
		return mesh;
	}
};

TEST_F(GLBlendShapeMorphTest, TheResultIsTheBaseAtItsWeightPlusEveryShapeWorthDrawing) {
	GL_TEST_REQUIRE_CONTEXT();
	const std::vector<float> base = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	std::vector<float> near_shape, far_shape;
	for (float v : base) {
		near_shape.push_back(v + 10);
		far_shape.push_back(1e6f); // makes even a tiny weight visible
	}
	struct Case {
		const char *name;
		RR::BlendShapeMode mode;
		float weights[2];
		// The share of the base in the sum: normalized, it is what the shapes leave, 1 - (0.25 +
		// 0.5) = 0.25; relative, it stays 1.
		float base_weight;
		bool applied[2];
	};
	// The last case puts the second weight exactly on the threshold: if that shape were drawn it
	// would add 1e6 x 0.00001 = 10 to every component. The first weight lies just above, adding 11
	// x 0.000011 = 0.000121 to component 0, barely more than the tolerance there.
	const Case cases[] = {
		{ "no weights", RR::BLEND_SHAPE_MODE_NORMALIZED, { 0, 0 }, 1, { false, false } },
		{ "normalized", RR::BLEND_SHAPE_MODE_NORMALIZED, { 0.25f, 0.5f }, 0.25f, { true, true } },
		{ "relative", RR::BLEND_SHAPE_MODE_RELATIVE, { 0.25f, 0.5f }, 1, { true, true } },
		{ "one odd shape", RR::BLEND_SHAPE_MODE_RELATIVE, { 0.5f, 0 }, 1, { true, false } },
		{ "at the threshold", RR::BLEND_SHAPE_MODE_RELATIVE, { 0.000011f, 0.00001f }, 1, { true, false } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const RID mesh = storage->mesh_create();
		storage->mesh_set_blend_shape_count(mesh, 2);
		storage->mesh_set_blend_shape_mode(mesh, c.mode);
		Vector<PoolVector<uint8_t>> shapes;
		shapes.push_back(morph_bytes(near_shape));
		shapes.push_back(morph_bytes(far_shape));
		storage->mesh_add_surface(mesh, RR::ARRAY_FORMAT_VERTEX, RR::PRIMITIVE_TRIANGLES, morph_bytes(base), 3, PoolVector<uint8_t>(), 0, AABB(Vector3(), Vector3(9, 9, 9)), shapes, Vector<AABB>());
		RasterizerStorageGLES3::Surface *surface = storage->mesh_owner.get_or_null(mesh)->surfaces[0];
		ASSERT_TRUE(storage->mesh_render_blend_shapes(surface, c.weights));

		std::vector<float> result(9);
		// The result is expected in buffer 0 whether none, one or both shapes were drawn.
		GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, storage->resources.blend_shape_feedback_buffers[0]);
		GLLoader::gl.GetBufferSubData(GL_ARRAY_BUFFER, 0, 36, result.data());
		GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		GLLoader::gl.BindVertexArray(0);
		for (int i = 0; i < 9; i++) {
			double expected = double(base[i]) * c.base_weight;
			expected += c.applied[0] ? double(near_shape[i]) * c.weights[0] : 0;
			expected += c.applied[1] ? double(far_shape[i]) * c.weights[1] : 0;
			// The relative part covers float rounding in large sums: component 0 of the normalized
			// case is 0.25 + 2.75 + 500000 = 500003, which allows about 5. The absolute part
			// serves small values.
			EXPECT_NEAR(result[i], expected, std::fabs(expected) * 1e-5 + 1e-4) << i;
		}
		storage->free(mesh);
	}
	EXPECT_EQ(errors->count(), 0u);
}

// The two morph buffers have the setting's size from the first morph on;
// before it they hold no storage (a driver that never morphs clears none).
TEST_F(GLBlendShapeMorphTest, TheMorphBuffersTakeTheirSizeAtTheFirstMorph) {
	GL_TEST_REQUIRE_CONTEXT();
	const auto sizes = [&]() {
		std::vector<GLint> out;
		for (GLuint buffer : storage->resources.blend_shape_feedback_buffers) {
			// Starts at -1 so that a query that writes nothing is not mistaken for an empty
			// buffer.
			GLint size = -1;
			GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
			GLLoader::gl.GetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
			out.push_back(size);
		}
		GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		return out;
	};
	// Has to run before the morph below, which gives the buffers their storage.
	EXPECT_EQ(sizes(), std::vector<GLint>({ 0, 0 }));
	const RID mesh = one_triangle_one_shape();
	const float weight = 0.5f;
	ASSERT_TRUE(storage->mesh_render_blend_shapes(storage->mesh_owner.get_or_null(mesh)->surfaces[0], &weight));
	GLLoader::gl.BindVertexArray(0);
	const GLint bytes = GLint(storage->resources.blend_shape_feedback_size);
	EXPECT_EQ(bytes, 4096 * 1024);
	EXPECT_EQ(sizes(), std::vector<GLint>({ bytes, bytes }));
	storage->free(mesh);
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLBlendShapeMorphTest, ASurfaceLargerThanTheBuffersIsRefused) {
	GL_TEST_REQUIRE_CONTEXT();
	const uint32_t saved = storage->resources.blend_shape_feedback_size;
	storage->resources.blend_shape_feedback_size = 24; // two vertices
	const RID mesh = one_triangle_one_shape();
	const float weight = 0.5f;
	// The triangle needs 36 bytes against the 24 now recorded. A failed EXPECT lets the test run
	// on, so the saved size is still restored.
	EXPECT_FALSE(storage->mesh_render_blend_shapes(storage->mesh_owner.get_or_null(mesh)->surfaces[0], &weight));
	EXPECT_EQ(errors->count(), 1u);
	storage->resources.blend_shape_feedback_size = saved;
	storage->free(mesh);
}

} // namespace QV_TEST_UNIT
