// The 2.1 canvas's batch vertex buffer: sized for the batcher's regular
// format (16 bytes a vertex), as on the 3.3 driver.

#include "tests/drivers/gles2/gl2_test_context.h"

namespace QV_TEST_UNIT {

TEST_F(GLES2DriverTest, BatchVertexBufferHoldsTheRegularFormat) {
	const GLFunctions &gl = GLLoader::gl;
	GLint bytes = -1;
	gl.BindBuffer(GL_ARRAY_BUFFER, canvas->batch_vertex_buffer);
	gl.GetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	// The default 16384 of rendering/batching/parameters/batch_buffer_size:
	// 4096 quads of 4 vertices.
	EXPECT_EQ(canvas->bdata.settings.quad_capacity, 4096u);
	EXPECT_EQ(bytes, 4096 * 4 * 16);
}

} // namespace QV_TEST_UNIT
