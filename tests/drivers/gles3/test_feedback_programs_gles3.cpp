// The two transform-feedback programs run for real: the blend shape passes
// pack only the enabled outputs in their order and sum the weighted shapes
// (keeping the base's tangent sign and bones), and one particle step
// restarts, resets, runs the process material, moves and writes back each
// 96-byte record as its phase, emission and conditionals say.

#include "tests/drivers/gles3/gl_program_fixture.h"

#include "drivers/gles3/program_classes_gles3.h"
#include "drivers/gles3/shader_compiler_gles3.h"

#include <cstring>

namespace QV_TEST_UNIT {

// Checks programs by what they write: a test uploads inputs with buffer(), points vertex locations
// at them with attribute(), draws through capture() with the program it has bound, and compares
// the bytes read() returns with values worked out on the CPU. All attribute state sits in the one
// vertex array, so it lasts from one capture to the next until clear_attributes(). Every GL call
// in set-up and tear-down depends on errors being set, so objects are deleted only where they
// could be made.
class GLFeedbackProgramsTest : public GLProgramTest {
protected:
	// Each buffer made by buffer() is recorded here and deleted in TearDown, so tests never delete
	// one themselves.
	std::vector<GLuint> buffers;
	GLuint vao = 0;

	void SetUp() override {
		GLProgramTest::SetUp();
		if (errors) {
			GLLoader::gl.GenVertexArrays(1, &vao);
		}
	}
	void TearDown() override {
		if (errors) {
			const GLFunctions &gl = GLLoader::gl;
			gl.BindVertexArray(0);
			gl.DeleteVertexArrays(1, &vao);
			if (!buffers.empty()) {
				gl.DeleteBuffers(GLsizei(buffers.size()), buffers.data());
			}
		}
		GLProgramTest::TearDown();
	}
	// A null p_data reserves p_size bytes without contents, which is how the capture targets are
	// made. GL_ARRAY_BUFFER is only the upload target; the same buffer can later be bound for
	// transform feedback or read as vertex input.
	GLuint buffer(const void *p_data, size_t p_size) {
		const GLFunctions &gl = GLLoader::gl;
		GLuint id = 0;
		gl.GenBuffers(1, &id);
		buffers.push_back(id);
		gl.BindBuffer(GL_ARRAY_BUFFER, id);
		gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(p_size), p_data, GL_STATIC_DRAW);
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		return id;
	}
	// Location p_location reads p_components values per vertex from p_buffer.
	void attribute(int p_location, GLuint p_buffer, int p_components, bool p_integer, int p_stride = 0, size_t p_offset = 0) {
		const GLFunctions &gl = GLLoader::gl;
		gl.BindVertexArray(vao);
		// The pointer calls below store whichever buffer is bound to GL_ARRAY_BUFFER, so this bind
		// has to come before them; unbinding afterwards does not disturb the attribute.
		gl.BindBuffer(GL_ARRAY_BUFFER, p_buffer);
		gl.EnableVertexAttribArray(p_location);
		if (p_integer) {
			gl.VertexAttribIPointer(p_location, p_components, GL_INT, p_stride, (const void *)p_offset);
		} else {
			gl.VertexAttribPointer(p_location, p_components, GL_FLOAT, GL_FALSE, p_stride, (const void *)p_offset);
		}
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	}
	void clear_attributes() {
		const GLFunctions &gl = GLLoader::gl;
		gl.BindVertexArray(vao);
		// Sixteen covers the surface inputs at 0 to 7 and the blend inputs at 8 to 15. Without
		// this, the next base pass would still have the previous blend pass's locations enabled,
		// with their old buffer and stride.
		for (int i = 0; i < 16; i++) {
			gl.DisableVertexAttribArray(i);
		}
	}
	// Draws p_count points with rasterising off, capturing into p_into.
	void capture(GLuint p_into, int p_count) {
		const GLFunctions &gl = GLLoader::gl;
		gl.BindVertexArray(vao);
		gl.Enable(GL_RASTERIZER_DISCARD);
		gl.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, p_into);
		// The mode has to match the draw call's. With points, each vertex yields exactly one
		// record, in vertex order, so record i in the buffer belongs to vertex i.
		gl.BeginTransformFeedback(GL_POINTS);
		gl.DrawArrays(GL_POINTS, 0, p_count);
		gl.EndTransformFeedback();
		// The buffer is released from the feedback slot because a later pass may read it as vertex
		// input, as the blend pass does with the base pass's result.
		gl.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
		gl.Disable(GL_RASTERIZER_DISCARD);
		gl.BindVertexArray(0);
	}
	// p_count counts elements of T, not bytes, and T has to match the captured layout.
	// GetBufferSubData waits for the capture to finish, so no explicit sync is needed.
	template <class T>
	std::vector<T> read(GLuint p_buffer, size_t p_count) {
		std::vector<T> out(p_count);
		const GLFunctions &gl = GLLoader::gl;
		gl.BindBuffer(GL_ARRAY_BUFFER, p_buffer);
		gl.GetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(p_count * sizeof(T)), out.data());
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		return out;
	}
};

// Attribute c of vertex i of the base surface and of the shape.
float base_value(int i, int c) {
	// Callers pass component + location * 4 as c, so within one vertex no two components share a
	// value and a misplaced field shows up. For example, uv.y of vertex 2 has c = 17 and gives 0.1
	// * 3 * 18 = 5.4.
	return 0.1f * float(i + 1) * float(c + 1);
}
float shape_value(int i, int c) {
	return -0.05f * float(i + 2) * float(c + 1) + 0.3f;
}

TEST_F(GLFeedbackProgramsTest, BlendShapePassesPackTheEnabledOutputsAndSumTheWeightedShapes) {
	typedef BlendShapeShaderGLES3 H;
	BlendShapeShaderGLES3 blend;
	blend.init();
	const int n = 3;
	const float w0 = 0.5f, w1 = 0.25f;

	// One piece of the captured record. The tangent takes two entries because its xyz is summed
	// while its w is copied, so each needs its own expected value.
	struct Field {
		int location; // of the surface input; the blend input is 8 further
		int components;
		bool integer;
		int conditional; // -1: always
		bool blended; // false: carried over from the base
	};
	// Record order; the tangent's sign and the bones are carried over.
	const Field fields[] = {
		{ 0, 3, false, -1, true },
		{ 1, 3, false, H::ENABLE_NORMAL, true },
		{ 2, 3, false, H::ENABLE_TANGENT, true },
		{ 2, 1, false, H::ENABLE_TANGENT, false }, // tangent.w
		{ 3, 4, false, H::ENABLE_COLOR, true },
		{ 4, 2, false, H::ENABLE_UV, true },
		{ 5, 2, false, H::ENABLE_UV2, true },
		{ 6, 4, true, H::ENABLE_SKELETON, false },
		{ 7, 4, false, H::ENABLE_SKELETON, true },
	};
	// Input widths by location. The tangent is a single four-component input here, although the
	// record table splits it in two.
	const int components_of[8] = { 3, 3, 4, 4, 2, 2, 4, 4 };

	struct Row {
		const char *name;
		uint32_t conditionals;
	};
	const Row rows[] = {
		{ "every attribute but the second uv", (1u << H::ENABLE_NORMAL) | (1u << H::ENABLE_TANGENT) | (1u << H::ENABLE_COLOR) | (1u << H::ENABLE_UV) | (1u << H::ENABLE_SKELETON) },
		{ "2D positions, uv2 and no normal", (1u << H::USE_2D_VERTEX) | (1u << H::ENABLE_UV2) },
		{ "normals only", 1u << H::ENABLE_NORMAL },
	};
	for (const Row &row : rows) {
		const bool two_d = row.conditionals & (1u << H::USE_2D_VERTEX);
		// The surface and one shape, one buffer per attribute.
		GLuint base[8], shape[8];
		for (int a = 0; a < 8; a++) {
			const int components = a == 0 && two_d ? 2 : components_of[a];
			// Both lists hold raw 32-bit words, so float attributes and integer bones share one
			// upload path; floats go in by their bits through memcpy.
			std::vector<int32_t> words;
			std::vector<int32_t> shape_words;
			for (int i = 0; i < n; i++) {
				for (int c = 0; c < components; c++) {
					if (a == 6) {
						words.push_back(i * 4 + c);
						// The shape's bones are all 99, a value the base never uses, so bones
						// taken from the wrong input would fail the comparison.
						shape_words.push_back(99);
					} else {
						float b = base_value(i, c + a * 4), s = shape_value(i, c + a * 4);
						if (a == 2 && c == 3) {
							// The base's sign alternates -1, 1, -1 while the shape's is always 1.
							// Weighting or summing it would show: vertex 0 would end at 0.5 * -1 +
							// 0.25 * 1 = -0.25 instead of -1.
							b = i % 2 ? 1.0f : -1.0f;
							s = 1.0f;
						}
						int32_t bw, sw;
						memcpy(&bw, &b, 4);
						memcpy(&sw, &s, 4);
						words.push_back(bw);
						shape_words.push_back(sw);
					}
				}
			}
			base[a] = buffer(words.data(), words.size() * 4);
			shape[a] = buffer(shape_words.data(), shape_words.size() * 4);
		}
		// The packed record: each enabled field's place in it.
		int record = 0;
		std::vector<std::pair<const Field *, int>> layout;
		for (const Field &f : fields) {
			// The test for -1 comes first so that the shift never gets a negative count. A skipped
			// field leaves no gap: in the first row uv starts at byte 56, bones follow at 64 and
			// weights at 80, for a record of 96 bytes.
			if (f.conditional >= 0 && !(row.conditionals & (1u << f.conditional))) {
				continue;
			}
			const int components = f.location == 0 && two_d ? 2 : f.components;
			layout.push_back({ &f, record });
			record += components * 4;
		}
		const GLuint first = buffer(nullptr, size_t(record) * n);
		const GLuint second = buffer(nullptr, size_t(record) * n);

		auto bind_surface = [&](const GLuint *p_buffers) {
			clear_attributes();
			for (int a = 0; a < 8; a++) {
				attribute(a, p_buffers[a], a == 0 && two_d ? 2 : components_of[a], a == 6);
			}
		};
		// Base pass.
		set_conditionals(blend, row.conditionals, H::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(blend)) << row.name;
		blend.set_uniform(H::BLEND_AMOUNT, w0);
		bind_surface(base);
		capture(first, n);
		// Blend pass over the base pass's record.
		set_conditionals(blend, row.conditionals | (1u << H::ENABLE_BLEND), H::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(blend)) << row.name;
		// Uniform values belong to one GL program, so the amount is set after each bind, and the
		// two passes use different weights.
		blend.set_uniform(H::BLEND_AMOUNT, w1);
		bind_surface(shape);
		// This has to follow bind_surface, which disables all locations first. The base pass's
		// record is interleaved, so each input uses the whole record as its stride and the field's
		// place as its offset.
		for (size_t k = 0; k < layout.size(); k++) {
			const Field &f = *layout[k].first;
			if (f.location == 2 && !f.blended) {
				continue; // tangent.w rides with the tangent
			}
			// The tangent's two entries are adjacent in the record, so one four-component input
			// starting at the xyz entry also picks up w.
			const int components = f.location == 2 ? 4 : (f.location == 0 && two_d ? 2 : f.components);
			attribute(f.location + 8, first, components, f.integer, record, size_t(layout[k].second));
		}
		capture(second, n);

		const std::vector<int32_t> words = read<int32_t>(second, size_t(record) * n / 4);
		for (int i = 0; i < n; i++) {
			for (const std::pair<const Field *, int> &place : layout) {
				const Field &f = *place.first;
				const int components = f.location == 0 && two_d ? 2 : f.components;
				for (int c = 0; c < components; c++) {
					// Places are in bytes and the array is in words. In the first row, uv.y of
					// vertex 1 is word (96 + 56) / 4 + 1 = 39.
					const int32_t word = words[(size_t(i) * record + place.second) / 4 + c];
					const int source_c = f.location == 2 && !f.blended ? 3 : c;
					if (f.integer) {
						EXPECT_EQ(word, i * 4 + c) << row.name << ": bones of vertex " << i;
						continue;
					}
					float got;
					memcpy(&got, &word, 4);
					const float b = f.blended ? base_value(i, source_c + f.location * 4) : (i % 2 ? 1.0f : -1.0f);
					// The base pass scales by w0 and the blend pass adds the shape times w1. For x
					// of vertex 0 that is 0.5 * 0.1 + 0.25 * 0.2 = 0.1. Carried fields are
					// expected unscaled by either weight.
					const float expected = f.blended ? w0 * b + w1 * shape_value(i, source_c + f.location * 4) : b;
					EXPECT_NEAR(got, expected, 1e-5) << row.name << ": location " << f.location << " component " << c << " of vertex " << i;
				}
			}
		}
	}
	EXPECT_EQ(engine_reports(), 0u);
	blend.finalize();
}

// One particle record: color, velocity and active flag, custom, three rows of the transform.
struct Particle {
	float color[4];
	float velocity_active[4];
	float custom[4];
	// The fourth float of each row is the translation, so the origin's y is rows[1][3].
	float rows[3][4];
};

TEST_F(GLFeedbackProgramsTest, AParticleStepRestartsResetsProcessesMovesAndWritesBackEachRecord) {
	typedef ParticlesShaderGLES3 P;
	// The attribute stride and the 16-byte steps between locations rely on this struct having no
	// padding.
	static_assert(sizeof(Particle) == 96, "one record is 96 bytes");
	ParticlesShaderGLES3 particles;
	particles.init();
	// The process material: a restarting particle rises and records its number.
	ShaderCompilerGLES3 compiler;
	ShaderCompilerGLES3::IdentifierActions actions;
	Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
	actions.uniforms = &uniforms;
	ShaderCompilerGLES3::GeneratedCode gen;
	// The material writes only under RESTART, so a particle that merely carries on has to keep its
	// own velocity and custom values.
	ASSERT_EQ(compiler.compile(RedoruRezize::SHADER_PARTICLES, "shader_type particles;\nvoid vertex() {\n\tif (RESTART) {\n\t\tVELOCITY = vec3(0.0, 2.0, 0.0);\n\t\tCUSTOM = vec4(float(NUMBER), float(INDEX), 0.0, 0.0);\n\t}\n}\n", &actions, String(), gen), OK);
	const uint32_t code = particles.add_custom_code();
	particles.set_custom_shader_code(code, gen.custom_code());
	particles.select_custom_code(code);

	const int n = 4;
	// Particle 3 is alive and moving, at (1, 2, 3); the others are spent.
	std::vector<Particle> input(n);
	for (int i = 0; i < n; i++) {
		// The 5s, 7s and 9s are leftovers that a restart has to wipe; any that survive into a
		// restarted record fail the comparison.
		input[i] = { { 0.2f, 0.3f, 0.4f, 0.5f }, { 5, 5, 5, 0 }, { 7, 7, 7, 7 }, { { 1, 0, 0, 9 }, { 0, 1, 0, 9 }, { 0, 0, 1, 9 } } };
	}
	input[3].velocity_active[0] = 1;
	input[3].velocity_active[1] = input[3].velocity_active[2] = 0;
	input[3].velocity_active[3] = 1;
	input[3].rows[0][3] = 1;
	input[3].rows[1][3] = 2;
	input[3].rows[2][3] = 3;
	const GLuint in = buffer(input.data(), sizeof(Particle) * n);
	const GLuint out = buffer(nullptr, sizeof(Particle) * n);
	// The record is fed as six vec4 inputs at locations 0 to 5. The input buffer is never captured
	// into, so every row below starts from the same particles.
	for (int l = 0; l < 6; l++) {
		attribute(l, in, 4, false, sizeof(Particle), size_t(l) * 16);
	}

	const float phase = 0.6f, delta = 0.5f, lifetime = 2.0f;
	const uint32_t cycle = 3;
	struct Row {
		const char *name;
		uint32_t conditionals;
		bool emitting;
	};
	const Row rows[] = {
		{ "emitting", 0, true },
		{ "not emitting", 0, false },
		{ "fractional steps", 1u << P::USE_FRACTIONAL_DELTA, true },
		{ "copy", 1u << P::PARTICLES_COPY, true },
	};
	for (const Row &row : rows) {
		set_conditionals(particles, row.conditionals, P::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(particles)) << row.name;
		particles.set_uniform(P::EMITTING, row.emitting);
		particles.set_uniform(P::SYSTEM_PHASE, phase);
		particles.set_uniform(P::PREV_SYSTEM_PHASE, 0.0f);
		particles.set_uniform(P::TOTAL_PARTICLES, n);
		particles.set_uniform(P::EXPLOSIVENESS, 0.0f);
		// With explosiveness and randomness at zero, the expected restart phase of particle i is
		// plainly i / n, as the check below assumes.
		particles.set_uniform(P::RANDOMNESS, 0.0f);
		particles.set_uniform(P::TIME, 0.0f);
		particles.set_uniform(P::DELTA, delta);
		particles.set_uniform(P::CLEAR, false);
		particles.set_uniform(P::CYCLE, cycle);
		particles.set_uniform(P::LIFETIME, lifetime);
		particles.set_uniform(P::EMISSION_TRANSFORM, Transform());
		particles.set_uniform(P::RANDOM_SEED, uint32_t(0));
		capture(out, n);
		const std::vector<Particle> result = read<Particle>(out, n);

		const bool copy = row.conditionals & (1u << P::PARTICLES_COPY);
		for (int i = 0; i < n; i++) {
			Particle e = input[i];
			// The phases are 0, 0.25, 0.5 and 0.75, so with a system phase of 0.6 particles 0 to 2
			// restart and particle 3 does not. A copy restarts none and has to return the input
			// unchanged.
			const bool restarts = !copy && float(i) / n < phase;
			if (restarts) {
				// With fractional steps a particle moves only for the time since its own phase
				// passed: particle 1 gets (0.6 - 0.25) * 2 = 0.7 instead of 0.5, and so rises 1.4
				// instead of 1.
				const float step = row.conditionals & (1u << P::USE_FRACTIONAL_DELTA) ? (phase - float(i) / n) * lifetime : delta;
				e = { { 1, 1, 1, 1 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 } } };
				if (row.emitting) {
					e.velocity_active[1] = 2;
					e.velocity_active[3] = 1;
					// NUMBER counts particles across cycles: particle 1 in cycle 3 gets 3 * 4 + 1
					// = 13.
					e.custom[0] = float(cycle * n + i);
					e.custom[1] = float(i);
					e.rows[1][3] = 2 * step;
				} else {
					// Without emission the record is still reset, to white with zero velocity and
					// custom, but it stays inactive and its transform is all zeros.
					memset(e.rows, 0, sizeof(e.rows));
				}
			} else if (!copy && i == 3) {
				// Velocity (1, 0, 0) over 0.5 moves x from 1 to 1.5. The full delta applies even
				// with fractional steps, since this particle did not restart.
				e.rows[0][3] += delta; // moved by its velocity
			} else if (!copy) {
				memset(e.rows, 0, sizeof(e.rows)); // spent: no transform
			}
			const float *want = &e.color[0];
			const float *got = &result[i].color[0];
			// All 24 floats are compared, so values the step should leave alone, such as particle
			// 3's colour and custom, are checked too.
			for (int k = 0; k < 24; k++) {
				EXPECT_NEAR(got[k], want[k], 1e-5) << row.name << ": particle " << i << " float " << k;
			}
		}
	}
	EXPECT_EQ(engine_reports(), 0u);
	particles.finalize();
}

} // namespace QV_TEST_UNIT
