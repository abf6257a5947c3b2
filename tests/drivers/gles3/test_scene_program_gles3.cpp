// The scene program drawn for real with translated materials: unshaded and
// emissive output with fog, the directional light through each light model,
// omni and spot lights by index, the directional shadow, skinning and
// instancing, and the depth passes' bias. Each pixel is compared with what
// the program's equations give for the frame and light blocks filled here.

#include "tests/drivers/gles3/gl_program_fixture.h"

#include "core/math/transform.h"
#include "drivers/gles3/program_classes_gles3.h"
#include "drivers/gles3/shader_compiler_gles3.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace QV_TEST_UNIT {

// The scene program with the limits the 3D renderer appends.
void init_scene(SceneShaderGLES3 &r_scene) {
	// The defines become part of the shader's source, so they have to be appended before the first
	// bind builds a variant.
	r_scene.init();
	r_scene.append_define("#define MAX_LIGHT_DATA_STRUCTS 409\n");
	r_scene.append_define("#define MAX_FORWARD_LIGHTS 8\n");
	r_scene.append_define("#define MAX_REFLECTION_DATA_STRUCTS 455\n");
	r_scene.append_define("#define MAX_SKELETON_BONES 1365\n");
}

// Result of one translation. The error starts as FAILED, so a Translation that was never filled
// cannot pass for a success.
struct Translation {
	Error err = FAILED;
	ShaderCompilerGLES3::GeneratedCode gen;
	Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
};

void translate(ShaderCompilerGLES3 &p_compiler, const char *p_code, Translation &r_out) {
	ShaderCompilerGLES3::IdentifierActions actions;
	// The compiler writes the uniforms it finds through this pointer, straight into the caller's
	// result.
	actions.uniforms = &r_out.uniforms;
	r_out.err = p_compiler.compile(RedoruRezize::SHADER_SPATIAL, String(p_code), &actions, String(), r_out.gen);
}

// The material translated and chosen as the scene program's custom code:
// its code's id, or 0 (with the error in r_out) when it does not translate.
uint32_t use_material(SceneShaderGLES3 &r_scene, ShaderCompilerGLES3 &p_compiler, const char *p_code, Translation &r_out) {
	translate(p_compiler, p_code, r_out);
	if (r_out.err != OK) {
		return 0;
	}
	// The order matters: the id must exist before code can be attached to it, and selecting it
	// makes the next bind use that code. The caller owns the id and may free it once another code
	// is selected.
	const uint32_t id = r_scene.add_custom_code();
	r_scene.set_custom_shader_code(id, r_out.gen.custom_code());
	r_scene.select_custom_code(id);
	return id;
}

class GLSceneProgramTest : public GLProgramTest {};

// A translated material drawn through the scene program with no light or
// ambient: the unshaded variant writes albedo and alpha, the shaded one its
// emission, and depth and height fog (from the frame's block) mix in.
TEST_F(GLSceneProgramTest, ATranslatedMaterialDrawsThroughTheSceneProgramWithFog) {
	const GLFunctions &gl = GLLoader::gl;
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	init_scene(scene);
	ShaderCompilerGLES3 compiler;
	Translation t;
	// Emission gives (u, 0.3, v) and albedo gives (u, v, 0.25). They differ in green and blue, so
	// a variant that writes the wrong one of them is caught.
	ASSERT_NE(use_material(scene, compiler, "shader_type spatial;\nvoid fragment() {\n\tEMISSION = vec3(UV.x, 0.3, UV.y);\n\tALBEDO = vec3(UV, 0.25);\n\tALPHA = 0.5 + 0.25 * UV.x;\n}\n", t), 0u) << t.err;

	// The quad at view depth 0 facing the camera: position, normal, uv.
	static const float QUAD[28] = { -1, -1, 0, 0, 1, 0, 0, 1, -1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 1, 1, -1, 1, 0, 0, 1, 0, 1 };
	GLuint vao = 0, vbo = 0, ubo = 0;
	gl.GenVertexArrays(1, &vao);
	gl.BindVertexArray(vao);
	gl.GenBuffers(1, &vbo);
	gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(QUAD), QUAD, GL_STATIC_DRAW);
	const int attributes[3][3] = { { 0, 2, 0 }, { 1, 3, 2 }, { 4, 2, 5 } }; // location, components, first float
	// Seven floats a vertex make the stride of 28 bytes. The offsets are the first float times 4,
	// so the normal starts at byte 8 and the uv at byte 20.
	for (const auto &a : attributes) {
		gl.EnableVertexAttribArray(a[0]);
		gl.VertexAttribPointer(a[0], a[1], GL_FLOAT, GL_FALSE, 28, (const void *)(size_t(a[2]) * 4));
	}
	gl.BindVertexArray(0);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	const int size = 8;
	// A float target keeps the shader's output unrounded, so the tolerance covers only the
	// difference in arithmetic.
	const Target out = make_target(size, size, GL_RGBA32F);

	struct Fog {
		bool on, depth, height;
	};
	struct Row {
		const char *name;
		uint32_t conditionals;
		Fog fog;
	};
	// The first row is the unshaded variant and the other three the shaded one with no light,
	// where only emission is left. No row enables both kinds of fog at once.
	const Row rows[] = {
		{ "unshaded", 1u << S::SHADELESS, { false, false, false } },
		{ "emission", 0, { false, false, false } },
		{ "emission in depth fog", 0, { true, true, false } },
		{ "emission in height fog", 0, { true, false, true } },
	};
	const float fog_color[3] = { 0.6f, 0.5f, 0.9f };
	for (const Row &row : rows) {
		// Each set of conditionals selects its own linked program, so the bind, the uniforms and
		// the block offsets are all done again for every row.
		set_conditionals(scene, row.conditionals, S::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(scene)) << row.name;
		scene.set_uniform(S::WORLD_TRANSFORM, Transform());
		// The frame's block, filled by name at the offsets GL gives.
		const GLuint program = scene.get_program();
		const GLuint block = gl.GetUniformBlockIndex(program, "SceneData");
		GLint block_size = 0;
		gl.GetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &block_size);
		// Zeroed first, so every member that is not written below reads as 0 or false in the
		// shader.
		std::vector<uint8_t> data(size_t(block_size), 0);
		auto put = [&](const char *p_name, const std::vector<float> &p_values) {
			GLuint index = GL_INVALID_INDEX;
			gl.GetUniformIndices(program, 1, &p_name, &index);
			// ASSERT returns from the lambda only, which is enough to keep the copy below from
			// using an offset that was not found.
			ASSERT_NE(index, GLuint(GL_INVALID_INDEX)) << p_name;
			GLint offset = 0;
			gl.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
			memcpy(&data[size_t(offset)], p_values.data(), p_values.size() * 4);
		};
		// With identity matrices throughout, the quad's corners are already clip coordinates and
		// it covers the whole target at view depth 0.
		const std::vector<float> identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
		for (const char *m : { "projection_matrix", "inv_projection_matrix", "camera_inverse_matrix", "camera_matrix" }) {
			put(m, identity);
		}
		// The fourth component is the switch for fog as a whole; the two booleans further down
		// choose between depth and height.
		put("fog_color_enabled", { fog_color[0], fog_color[1], fog_color[2], row.fog.on ? 1.0f : 0.0f });
		put("z_far", { 100.0f });
		put("fog_depth_begin", { 0.2f });
		put("fog_depth_end", { 1.2f });
		put("fog_density", { 0.8f });
		put("fog_depth_curve", { 2.0f });
		put("fog_height_min", { -1.0f });
		put("fog_height_max", { 1.0f });
		put("fog_height_curve", { 1.0f });
		// Booleans are 32-bit words; any non-zero is true.
		for (const char *flag : { "fog_depth_enabled", "fog_height_enabled" }) {
			GLuint index = GL_INVALID_INDEX;
			gl.GetUniformIndices(program, 1, &flag, &index);
			GLint offset = 0;
			gl.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
			// The fifth character tells the names apart: fog_depth_enabled has a d there and
			// fog_height_enabled an h.
			const uint32_t value = (flag[4] == 'd' ? row.fog.depth : row.fog.height) ? 1u : 0u;
			memcpy(&data[size_t(offset)], &value, 4);
		}
		// Created by the first row and then refilled by the later ones.
		if (!ubo) {
			gl.GenBuffers(1, &ubo);
		}
		gl.BindBuffer(GL_UNIFORM_BUFFER, ubo);
		gl.BufferData(GL_UNIFORM_BUFFER, GLsizeiptr(data.size()), data.data(), GL_STREAM_DRAW);
		gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
		gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, ubo);

		gl.BindFramebuffer(GL_FRAMEBUFFER, out.fbo);
		gl.Viewport(0, 0, size, size);
		gl.BindVertexArray(vao);
		gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
		gl.BindVertexArray(0);
		const std::vector<float> read = read_floats(out);
		for (int py = 0; py < size; py++) {
			for (int px = 0; px < size; px++) {
				// Values are taken at pixel centres. Pixel 0 of 8 has u = 0.0625, which is x =
				// -0.875 in clip space.
				const double u = (px + 0.5) / size, v = (py + 0.5) / size;
				const double x = u * 2 - 1, y = v * 2 - 1;
				// This is the shaded result. The unshaded row replaces green and blue below, while
				// red and alpha are the same in both.
				double expected[4] = { u, 0.3, v, 0.5 + 0.25 * u };
				if (row.conditionals & (1u << S::SHADELESS)) {
					expected[1] = v;
					expected[2] = 0.25;
				}
				double amount = 0;
				if (row.fog.depth) {
					// Depth fog uses the length of the view position, which at depth 0 is sqrt(x *
					// x + y * y). It is smoothed from 0.2 to 1.2, squared by the curve and scaled
					// by the density. The corner pixel at (0.875, 0.875) is 1.24 away and gets the
					// full 0.8, while the one at (0.125, 0.125) is 0.18 away and gets none.
					const double tz = std::min(1.0, std::max(0.0, (std::sqrt(x * x + y * y) - 0.2) / (1.2 - 0.2)));
					amount = std::pow(tz * tz * (3 - 2 * tz), 2.0) * 0.8;
				}
				if (row.fog.height) {
					// Height runs from -1 to 1 with a curve of 1, so only the smoothing remains.
					// Pixel row 6 has y = 0.625, th = 0.8125 and an amount of about 0.91.
					const double th = (y + 1) / 2;
					amount = std::max(amount, th * th * (3 - 2 * th));
				}
				// Fog mixes into the three colour channels only; alpha keeps the material's value.
				for (int c = 0; c < 3 && row.fog.on; c++) {
					expected[c] = expected[c] * (1 - amount) + fog_color[c] * amount;
				}
				for (int c = 0; c < 4; c++) {
					// Two steps of an 8-bit channel, the tolerance shared by the colour checks of
					// these tests.
					EXPECT_NEAR(read[(size_t(py) * size + px) * 4 + c], expected[c], 2.0 / 255.0) << row.name << ": pixel " << px << ", " << py << " channel " << c;
				}
			}
		}
	}
	// The binding is cleared before the buffer is deleted, so that nothing is left attached for
	// later tests.
	gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
	gl.DeleteBuffers(1, &ubo);
	gl.DeleteBuffers(1, &vbo);
	gl.DeleteVertexArrays(1, &vao);
	EXPECT_EQ(engine_reports(), 0u);
	scene.finalize();
}

// The bytes of one uniform block of a linked program, written by member name
// at the offsets GL reports.
struct BlockBytes {
	GLuint program;
	// The block's contents on the CPU side. They reach GL only through bind.
	std::vector<uint8_t> data;
	BlockBytes(GLuint p_program, const char *p_block) :
			program(p_program) {
		const GLFunctions &gl = GLLoader::gl;
		GLint size = 0;
		// The size comes from the linked program, so the struct needs no copy of the block's
		// layout.
		gl.GetActiveUniformBlockiv(program, gl.GetUniformBlockIndex(program, p_block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
		data.assign(size_t(size), 0);
	}
	// Writes plain 32-bit floats, so a matrix is passed as 16 floats, column after column. The
	// caller has to give no more values than the member holds, because the copy would otherwise
	// run into the members behind it.
	void put(const char *p_name, const std::vector<float> &p_values) {
		const GLFunctions &gl = GLLoader::gl;
		GLuint index = GL_INVALID_INDEX;
		gl.GetUniformIndices(program, 1, &p_name, &index);
		// The name has to be an active member of the program that is bound. On failure only put
		// returns, before an unknown offset can be used.
		ASSERT_NE(index, GLuint(GL_INVALID_INDEX)) << p_name;
		GLint offset = 0;
		gl.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
		memcpy(&data[size_t(offset)], p_values.data(), p_values.size() * 4);
	}
	// Uploads the bytes as they are now, so a put made afterwards needs another bind. These tests
	// use binding 0 for the frame, 3 for the directional light, 4 for omni lights, 5 for spot
	// lights and 6 for reflection probes.
	void bind(GLuint p_buffer, int p_binding) const {
		const GLFunctions &gl = GLLoader::gl;
		gl.BindBuffer(GL_UNIFORM_BUFFER, p_buffer);
		gl.BufferData(GL_UNIFORM_BUFFER, GLsizeiptr(data.size()), data.data(), GL_STREAM_DRAW);
		gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
		gl.BindBufferBase(GL_UNIFORM_BUFFER, p_binding, p_buffer);
	}
};

// The frame block of the facing quad's view: its projection, identity
// camera matrices, reflections at full strength.
BlockBytes facing_frame(GLuint p_program) {
	BlockBytes frame(p_program, "SceneData");
	const std::vector<float> identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	// An orthogonal projection that keeps x and y and scales z by 0.25. The quad at z = -2 lands
	// at -0.5 in clip space, inside the depth range, and still fills the target.
	frame.put("projection_matrix", { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1 });
	for (const char *m : { "inv_projection_matrix", "camera_inverse_matrix", "camera_matrix" }) {
		frame.put(m, identity);
	}
	frame.put("reflection_multiplier", { 1.0f });
	frame.put("z_far", { 100.0f });
	return frame;
}

// A quad filling the view two units in front of the camera, facing it:
// position, normal (+z) and uv at locations 0, 1 and 4.
GLuint facing_quad(GLuint &r_buffer) {
	// Returns the vertex array and hands the vertex buffer back through r_buffer. The caller
	// deletes both.
	const GLFunctions &gl = GLLoader::gl;
	static const float QUAD[32] = { -1, -1, -2, 0, 0, 1, 0, 0, 1, -1, -2, 0, 0, 1, 1, 0, 1, 1, -2, 0, 0, 1, 1, 1, -1, 1, -2, 0, 0, 1, 0, 1 };
	GLuint vao = 0;
	gl.GenVertexArrays(1, &vao);
	gl.BindVertexArray(vao);
	gl.GenBuffers(1, &r_buffer);
	gl.BindBuffer(GL_ARRAY_BUFFER, r_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(QUAD), QUAD, GL_STATIC_DRAW);
	// Eight floats a vertex make the stride of 32 bytes, with the normal at byte 12 and the uv at
	// byte 24.
	const int attributes[3][3] = { { 0, 3, 0 }, { 1, 3, 3 }, { 4, 2, 6 } }; // location, components, first float
	for (const auto &a : attributes) {
		gl.EnableVertexAttribArray(a[0]);
		gl.VertexAttribPointer(a[0], a[1], GL_FLOAT, GL_FALSE, 32, (const void *)(size_t(a[2]) * 4));
	}
	// The attribute pointers have already recorded their buffer in the vertex array, so unbinding
	// both here does not detach them.
	gl.BindVertexArray(0);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	return vao;
}

// One directional light on a flat surface two units in front of the camera:
// each diffuse model and the Blinn and GGX lobes give their equations' light.
TEST_F(GLSceneProgramTest, TheDirectionalLightLightsAMaterialByItsModels) {
	const GLFunctions &gl = GLLoader::gl;
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	init_scene(scene);
	ShaderCompilerGLES3 compiler;

	GLuint vbo = 0, buffers[2] = {};
	const GLuint vao = facing_quad(vbo);
	gl.GenBuffers(2, buffers);
	const int size = 8;
	const Target out = make_target(size, size, GL_RGBA32F);

	// The albedo and the roughness r repeat the constants written in the material's source below,
	// and have to change together with them.
	const double albedo[3] = { 0.5, 0.6, 0.7 }, color[3] = { 1.2, 0.9, 0.6 };
	const double r = 0.6, amount = 0.8;
	// Points from the surface towards the light. It is normalised because the typed components are
	// only nearly of unit length.
	double L[3] = { 0.3, 0.4, 0.866 };
	const double llen = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
	for (double &c : L) {
		c /= llen;
	}
	enum Model {
		LAMBERT,
		WRAP,
		TOON,
		BURLEY,
		BLINN,
		GGX,
	};
	struct Row {
		const char *render_mode;
		Model model;
	};
	const Row rows[] = {
		{ "", LAMBERT },
		{ "render_mode diffuse_lambert_wrap;\n", WRAP },
		{ "render_mode diffuse_toon;\n", TOON },
		{ "render_mode diffuse_burley;\n", BURLEY },
		{ "render_mode specular_blinn;\n", BLINN },
		{ "render_mode specular_schlick_ggx;\n", GGX },
	};
	for (const Row &row : rows) {
		Translation t;
		const std::string code = std::string("shader_type spatial;\n") + row.render_mode + "void fragment() {\n\tALBEDO = vec3(0.5, 0.6, 0.7);\n\tROUGHNESS = 0.6;\n}\n";
		// Every row compiles its own material, which is freed again at the end of the row.
		const uint32_t id = use_material(scene, compiler, code.c_str(), t);
		ASSERT_NE(id, 0u) << code;
		set_conditionals(scene, 1u << S::USE_LIGHT_DIRECTIONAL, S::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(scene)) << code;
		scene.set_uniform(S::WORLD_TRANSFORM, Transform());

		BlockBytes frame = facing_frame(scene.get_program());
		frame.bind(buffers[0], 0);
		BlockBytes light(scene.get_program(), "DirectionalLightData");
		// The block holds the direction in which the light travels, the opposite of L.
		light.put("light_direction_attenuation", { float(-L[0]), float(-L[1]), float(-L[2]), 1.0f });
		light.put("light_color_energy", { float(color[0]), float(color[1]), float(color[2]), 1.0f });
		// The third component scales the specular part and is the amount in the equations below.
		light.put("light_params", { 0.0f, 0.0f, float(amount), 0.0f });
		light.bind(buffers[1], 3);

		gl.BindFramebuffer(GL_FRAMEBUFFER, out.fbo);
		gl.Viewport(0, 0, size, size);
		gl.BindVertexArray(vao);
		gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
		gl.BindVertexArray(0);
		const std::vector<float> read = read_floats(out);
		for (int py = 0; py < size; py++) {
			for (int px = 0; px < size; px++) {
				const double x = (px + 0.5) / size * 2 - 1, y = (py + 0.5) / size * 2 - 1;
				// The surface point is (x, y, -2) and the camera sits at the origin, so the view
				// vector changes from pixel to pixel even though the projection is orthogonal.
				double V[3] = { -x, -y, 2 };
				const double vlen = std::sqrt(x * x + y * y + 4);
				for (double &c : V) {
					c /= vlen;
				}
				double H[3] = { V[0] + L[0], V[1] + L[1], V[2] + L[2] };
				const double hlen = std::sqrt(H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
				for (double &c : H) {
					c /= hlen;
				}
				// The normal is +z.
				const double NdotL = L[2], NdotV = V[2], NdotH = std::max(H[2], 0.0);
				const double LdotH = std::max(L[0] * H[0] + L[1] * H[1] + L[2] * H[2], 0.0);
				// Lambert is the starting value. The Blinn and GGX rows keep it as their diffuse
				// part.
				double f = NdotL / M_PI;
				if (row.model == WRAP) {
					// Wrapped light reaches past the terminator by the roughness and is not
					// divided by pi. With NdotL = 0.866 and r = 0.6 it gives 1.466 / 2.56, about
					// 0.57.
					f = std::max(0.0, (NdotL + r) / ((1 + r) * (1 + r)));
				} else if (row.model == TOON) {
					// A smooth step from -r to r. Here (0.866 + 0.6) / 1.2 is above 1 and clamps,
					// so this surface is fully lit with f = 1.
					const double tt = std::min(1.0, std::max(0.0, (NdotL + r) / (r + r)));
					f = tt * tt * (3 - 2 * tt);
				} else if (row.model == BURLEY) {
					// Burley's grazing term less one, so that the two factors below can be written
					// as 1 + g times a power.
					const double g = 2 * LdotH * LdotH * r - 0.5;
					f = (1 + g * std::pow(1 - NdotV, 5)) * (1 + g * std::pow(1 - NdotL, 5)) * NdotL / M_PI;
				}
				// Stays 0 for the rows that name no specular mode; they expect no highlight at
				// all.
				double spec = 0;
				// A roughness of 0.6 gives 2 to the power 7, times 0.25, which is an exponent of
				// 32.
				const double shininess = std::exp2(15 * (1 - r) + 1) * 0.25;
				if (row.model == BLINN) {
					spec = std::pow(NdotH, shininess) * NdotL * (shininess + 8) / (8 * M_PI) * amount;
				}
				for (int c = 0; c < 3; c++) {
					double s = spec;
					if (row.model == GGX) {
						const double alpha = r * r, q = 1 + (alpha * alpha - 1) * NdotH * NdotH;
						const double D = alpha * alpha / (M_PI * q * q);
						const double k = alpha / 2;
						// Each half carries a factor of 0.5. Their product supplies the 1/4 of the
						// usual microfacet denominator and the form already has the division by
						// both cosines in it, so neither appears again below.
						auto g1 = [&](double u) { return 0.5 / (u * (1 - k) + k); };
						// Comes to 0.04, the reflectance of a non-metal at the default specular of
						// 0.5.
						const double f0 = 0.16 * 0.5 * 0.5;
						const double F = f0 + (1 - f0) * std::pow(1 - LdotH, 5);
						s = NdotL * D * F * g1(NdotL) * g1(NdotV) * amount;
					}
					// The albedo colours only the diffuse part; the highlight has the light's
					// colour alone.
					const double expected = color[c] * albedo[c] * f + color[c] * s;
					EXPECT_NEAR(read[(size_t(py) * size + px) * 4 + c], expected, 2.0 / 255.0) << row.render_mode << "pixel " << px << ", " << py << " channel " << c;
				}
				EXPECT_NEAR(read[(size_t(py) * size + px) * 4 + 3], 1.0, 1e-6);
			}
		}
		// The code is deselected before it is freed, so the program does not keep an id that no
		// longer exists.
		scene.select_custom_code(0);
		scene.free_custom_shader(id);
	}
	gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
	gl.BindBufferBase(GL_UNIFORM_BUFFER, 3, 0);
	gl.DeleteBuffers(2, buffers);
	gl.DeleteBuffers(1, &vbo);
	gl.DeleteVertexArrays(1, &vao);
	EXPECT_EQ(engine_reports(), 0u);
	scene.finalize();
}

// An omni and a spot light picked by index from their arrays: distance
// attenuation by its exponent, the spot's cone, Lambert light on the albedo.
TEST_F(GLSceneProgramTest, OmniAndSpotLightsComeByIndexWithTheirAttenuation) {
	const GLFunctions &gl = GLLoader::gl;
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	init_scene(scene);
	ShaderCompilerGLES3 compiler;
	Translation t;
	ASSERT_NE(use_material(scene, compiler, "shader_type spatial;\nvoid fragment() {\n\tALBEDO = vec3(0.5, 0.6, 0.7);\n}\n", t), 0u) << t.err;

	// One buffer each for the frame, the omni lights, the spot lights and the reflection probes,
	// in that order.
	GLuint vbo = 0, buffers[4] = {};
	const GLuint vao = facing_quad(vbo);
	gl.GenBuffers(4, buffers);
	const int size = 8;
	const Target out = make_target(size, size, GL_RGBA32F);

	const double albedo[3] = { 0.5, 0.6, 0.7 }, color[3] = { 2.0, 1.5, 1.0 };
	// The light hangs one unit in front of the surface at z = -2, off centre, with a radius of
	// 2.5.
	const double light_pos[3] = { 0.3, -0.2, -1.0 }, inv_radius = 1.0 / 2.5, exponent = 1.5;
	// The spot looks down -z, slightly tilted; cut-off at about 40 degrees.
	double dir[3] = { 0.1, 0.0, -1.0 };
	// The y component is 0 and is left out of the length.
	const double dlen = std::sqrt(dir[0] * dir[0] + dir[2] * dir[2]);
	dir[0] /= dlen;
	dir[2] /= dlen;
	const double cutoff = 0.766, spot_exponent = 2.0;

	for (bool is_spot : { false, true }) {
		// Both kinds of light use the same variant. The counts and index lists set below decide
		// which of them is evaluated.
		set_conditionals(scene, 1u << S::USE_FORWARD_LIGHTING, S::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(scene));
		const GLuint program = scene.get_program();
		BlockBytes frame = facing_frame(program);
		frame.bind(buffers[0], 0);
		// The lights sit at index 1 (omni) and 2 (spot) of their arrays.
		BlockBytes lights(program, is_spot ? "SpotLightData" : "OmniLightData");
		// Indices above 0 are used on purpose of the check: entry 0 is all zeros, so a shader that
		// ignored the index list would draw black and fail.
		const std::string entry = is_spot ? "spot_lights[2]." : "omni_lights[1].";
		// The first three components matter to the spot light only, while the fourth is the
		// distance exponent for both kinds.
		const std::vector<float> direction = { is_spot ? float(dir[0]) : 0, is_spot ? float(dir[1]) : 0, is_spot ? float(dir[2]) : 0, float(exponent) };
		// Spot exponent, cosine of the cut-off angle, specular amount. The first two stay 0 for
		// the omni light.
		const std::vector<float> params = { is_spot ? float(spot_exponent) : 0, is_spot ? float(cutoff) : 0, 1, 0 };
		lights.put((entry + "light_pos_inv_radius").c_str(), { float(light_pos[0]), float(light_pos[1]), float(light_pos[2]), float(inv_radius) });
		lights.put((entry + "light_direction_attenuation").c_str(), direction);
		lights.put((entry + "light_color_energy").c_str(), { float(color[0]), float(color[1]), float(color[2]), 1.0f });
		lights.put((entry + "light_params").c_str(), params);
		lights.bind(buffers[is_spot ? 2 : 1], is_spot ? 5 : 4);
		// The other kind's array and the probes' are read by loops that run
		// no times here.
		BlockBytes others(program, is_spot ? "OmniLightData" : "SpotLightData"), probes(program, "ReflectionProbeData");
		others.bind(buffers[is_spot ? 1 : 2], is_spot ? 4 : 5);
		probes.bind(buffers[3], 6);
		scene.set_uniform(S::WORLD_TRANSFORM, Transform());
		scene.set_uniform(S::REFLECTION_COUNT, 0);

		// Two entries are uploaded, but the counts below let the shader read only the first.
		const GLint indices[2] = { is_spot ? 2 : 1, 0 };
		gl.Uniform1iv(scene.get_uniform_location(is_spot ? S::SPOT_LIGHT_INDICES : S::OMNI_LIGHT_INDICES), 2, indices);
		scene.set_uniform(S::OMNI_LIGHT_COUNT, is_spot ? 0 : 1);
		scene.set_uniform(S::SPOT_LIGHT_COUNT, is_spot ? 1 : 0);
		gl.BindFramebuffer(GL_FRAMEBUFFER, out.fbo);
		gl.Viewport(0, 0, size, size);
		gl.BindVertexArray(vao);
		gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
		gl.BindVertexArray(0);
		const std::vector<float> read = read_floats(out);
		int lit = 0;
		for (int py = 0; py < size; py++) {
			for (int px = 0; px < size; px++) {
				const double vertex[3] = { (px + 0.5) / size * 2 - 1, (py + 0.5) / size * 2 - 1, -2 };
				double rel[3] = { light_pos[0] - vertex[0], light_pos[1] - vertex[1], light_pos[2] - vertex[2] };
				const double d = std::sqrt(rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2]);
				for (double &c : rel) {
					c /= d;
				}
				const double nd = d * inv_radius;
				// Falls from 1 at the light to 0 at its radius. Straight below the light d is 1,
				// nd is 0.4 and the attenuation is 0.6 to the power 1.5, about 0.46.
				double a = nd < 1 ? std::pow(1 - nd, exponent) : 0;
				if (is_spot) {
					// Clamping to the cut-off makes the rim exactly 1 outside the cone, and the
					// factor below then becomes 0. On the axis the rim is held at 0.0001 and the
					// factor is practically 1.
					const double scos = std::max(-(rel[0] * dir[0] + rel[1] * dir[1] + rel[2] * dir[2]), cutoff);
					const double rim = std::max(0.0001, (1 - scos) / (1 - cutoff));
					a *= 1 - std::pow(rim, spot_exponent);
				}
				lit += a > 0.01;
				const double f = std::max(rel[2], 0.0) / M_PI; // the normal is +z
				for (int c = 0; c < 3; c++) {
					EXPECT_NEAR(read[(size_t(py) * size + px) * 4 + c], color[c] * albedo[c] * f * a, 2.0 / 255.0) << (is_spot ? "spot" : "omni") << " pixel " << px << ", " << py << " channel " << c;
				}
			}
		}
		// Guards against a comparison of black with black: more than 16 of the 64 pixels must
		// really receive light.
		EXPECT_GT(lit, size * size / 4) << (is_spot ? "spot" : "omni");
	}
	for (int b : { 0, 4, 5, 6 }) {
		gl.BindBufferBase(GL_UNIFORM_BUFFER, b, 0);
	}
	gl.DeleteBuffers(4, buffers);
	gl.DeleteBuffers(1, &vbo);
	gl.DeleteVertexArrays(1, &vao);
	EXPECT_EQ(engine_reports(), 0u);
	scene.finalize();
}

// Where skinning and instancing put a small quad: bones from the skeleton
// texture (bone b in column b mod 256 from row 3 (b div 256)), instances from
// the rows of their transforms, with the instance colour on the vertex colour.
TEST_F(GLSceneProgramTest, SkinnedAndInstancedQuadsLandWhereTheirMatricesSay) {
	const GLFunctions &gl = GLLoader::gl;
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	init_scene(scene);
	ShaderCompilerGLES3 compiler;
	Translation t;
	ASSERT_NE(use_material(scene, compiler, "shader_type spatial;\nrender_mode unshaded;\nvoid fragment() {\n\tALBEDO = COLOR.rgb;\n}\n", t), 0u) << t.err;

	// The bone texture: rows of 3x4 transforms, translations only.
	const int bones_wide = 256, bones_high = 6;
	// Six rows hold two blocks of 256 bones, three rows each. Bones that are not written stay zero
	// matrices.
	std::vector<float> bones(size_t(bones_wide) * bones_high * 4, 0.0f);
	auto put_bone = [&](int p_bone, float p_x, float p_y) {
		// Bone 256 goes to column 0 and bone 511 to column 255, both starting at row 3.
		const int column = p_bone % 256, row = (p_bone / 256) * 3;
		// Each texel is one row of the transform, with the translation in its fourth component.
		const float rows[3][4] = { { 1, 0, 0, p_x }, { 0, 1, 0, p_y }, { 0, 0, 1, 0 } };
		for (int k = 0; k < 3; k++) {
			memcpy(&bones[(size_t(row + k) * bones_wide + column) * 4], rows[k], 16);
		}
	};
	put_bone(0, 0.5f, 0.5f); // what a wrong row would read
	put_bone(256, -0.75f, -0.25f);
	put_bone(511, 0.25f, 0.75f);
	const GLuint skeleton = make_texture(GL_TEXTURE_2D, bones_wide, bones_high, 1, GL_RGBA32F, GL_RGBA, GL_FLOAT, bones.data());
	const int size = 16;
	const Target out = make_target(size, size, GL_RGBA32F);
	// The scene program reads the skeleton from the last texture unit.
	bind_texture(scene.get_max_texture_units() - 1, GL_TEXTURE_2D, skeleton);

	// A quad over [0, 0.5] x [0, 0.5], white, with its bones and weights.
	const float quad[4][2] = { { 0, 0 }, { 0.5f, 0 }, { 0.5f, 0.5f }, { 0, 0.5f } };
	GLuint vao = 0, buffers[5] = {};
	gl.GenVertexArrays(1, &vao);
	gl.GenBuffers(5, buffers);
	gl.BindVertexArray(vao);
	// Fills a buffer and points one attribute at it. The vertex array must be bound by the caller,
	// since that is where the attribute's setup is recorded.
	auto array = [&](GLuint p_buffer, int p_location, int p_components, const void *p_data, size_t p_size, bool p_integer, int p_divisor) {
		gl.BindBuffer(GL_ARRAY_BUFFER, p_buffer);
		gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(p_size), p_data, GL_STATIC_DRAW);
		gl.EnableVertexAttribArray(p_location);
		if (p_integer) {
			// Bone numbers go through the integer variant, so the shader receives them as
			// integers. The other pointer call would turn them into floats.
			gl.VertexAttribIPointer(p_location, p_components, GL_UNSIGNED_INT, 0, nullptr);
		} else {
			gl.VertexAttribPointer(p_location, p_components, GL_FLOAT, GL_FALSE, 0, nullptr);
		}
		gl.VertexAttribDivisor(p_location, p_divisor);
	};
	array(buffers[0], 0, 2, quad, sizeof(quad), false, 0);
	const float normals[4][3] = { { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 1 } };
	array(buffers[1], 1, 3, normals, sizeof(normals), false, 0);
	const float white[4][4] = { { 1, 1, 1, 1 }, { 1, 1, 1, 1 }, { 1, 1, 1, 1 }, { 1, 1, 1, 1 } };
	array(buffers[2], 3, 4, white, sizeof(white), false, 0);
	gl.BindVertexArray(0);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);

	// Draws the quad into the cleared target with the given conditionals on top of the unshaded
	// one. The identity matrices make the positions after skinning or instancing clip coordinates
	// directly.
	auto draw = [&](uint32_t p_conditionals, int p_instances) {
		set_conditionals(scene, (1u << S::SHADELESS) | p_conditionals, S::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(scene));
		scene.set_uniform(S::WORLD_TRANSFORM, Transform());
		BlockBytes block(scene.get_program(), "SceneData");
		const std::vector<float> identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
		for (const char *m : { "projection_matrix", "inv_projection_matrix", "camera_inverse_matrix", "camera_matrix" }) {
			block.put(m, identity);
		}
		block.bind(buffers[4], 0);
		gl.BindFramebuffer(GL_FRAMEBUFFER, out.fbo);
		gl.Viewport(0, 0, size, size);
		// Cleared to zero in all channels, because expect_boxes also checks that pixels outside
		// the boxes were not touched.
		gl.ClearColor(0, 0, 0, 0);
		gl.Clear(GL_COLOR_BUFFER_BIT);
		gl.BindVertexArray(vao);
		gl.DrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, p_instances);
		gl.BindVertexArray(0);
	};
	// Pixels inside [x0, x0 + w] x [y0, y0 + h] of clip space have the colour, the rest none.
	struct Box {
		double x, y, w, h;
		std::array<double, 4> color;
	};
	auto expect_boxes = [&](const std::vector<Box> &p_boxes, const char *p_what) {
		const std::vector<float> read = read_floats(out);
		for (int py = 0; py < size; py++) {
			for (int px = 0; px < size; px++) {
				const double x = (px + 0.5) / size * 2 - 1, y = (py + 0.5) / size * 2 - 1;
				std::array<double, 4> want = { 0, 0, 0, 0 };
				for (const Box &b : p_boxes) {
					// No pixel centre falls on an edge: centres are odd multiples of 0.0625, while
					// the edges of the boxes used here are multiples of 0.25. Where boxes overlap
					// the later one would win.
					if (x > b.x && x < b.x + b.w && y > b.y && y < b.y + b.h) {
						want = b.color;
					}
				}
				for (int c = 0; c < 4; c++) {
					EXPECT_NEAR(read[(size_t(py) * size + px) * 4 + c], want[c], 2.0 / 255.0) << p_what << ": pixel " << px << ", " << py << " channel " << c;
				}
			}
		}
	};

	const std::array<double, 4> lit = { 1, 1, 1, 1 };
	struct Skin {
		uint32_t bones[4];
		float weights[4];
		double x, y;
		const char *what;
	};
	// The second row blends two bones equally: x = (-0.75 + 0.25) / 2 = -0.25 and y = (-0.25 +
	// 0.75) / 2 = 0.25.
	const Skin skins[] = {
		{ { 256, 0, 0, 0 }, { 1, 0, 0, 0 }, -0.75, -0.25, "bone 256" },
		{ { 256, 511, 0, 0 }, { 0.5f, 0.5f, 0, 0 }, -0.25, 0.25, "bones 256 and 511 halved" },
	};
	for (const Skin &skin : skins) {
		uint32_t indices[4][4];
		float weights[4][4];
		// All four corners get the same bones and weights, so the quad moves without changing
		// shape.
		for (int v = 0; v < 4; v++) {
			memcpy(indices[v], skin.bones, 16);
			memcpy(weights[v], skin.weights, 16);
		}
		gl.BindVertexArray(vao);
		array(buffers[3], 6, 4, indices, sizeof(indices), true, 0);
		// Lives for one row only. Attribute 7 is pointed at a new buffer by the next row and
		// switched off after the loop.
		GLuint weight_buffer = 0;
		gl.GenBuffers(1, &weight_buffer);
		array(weight_buffer, 7, 4, weights, sizeof(weights), false, 0);
		gl.BindVertexArray(0);
		draw(1u << S::USE_SKELETON, 1);
		expect_boxes({ { skin.x, skin.y, 0.5, 0.5, lit } }, skin.what);
		gl.DeleteBuffers(1, &weight_buffer);
	}

	// Two instances: rows of their transforms (the second scaled by half)
	// and their colours.
	const float instances[2][16] = {
		{ 1, 0, 0, -0.75f, 0, 1, 0, 0.25f, 0, 0, 1, 0, 1, 0, 0, 1 },
		{ 0.5f, 0, 0, 0.25f, 0, 0.5f, 0, -0.75f, 0, 0, 1, 0, 0, 0.5f, 1, 1 },
	};
	gl.BindVertexArray(vao);
	// The bone and weight arrays go off first, because one buffer is about to be refilled with
	// instance data and the other has been deleted.
	gl.DisableVertexAttribArray(6);
	gl.DisableVertexAttribArray(7);
	gl.BindBuffer(GL_ARRAY_BUFFER, buffers[3]);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(instances), instances, GL_STATIC_DRAW);
	// Attributes 8 to 10 take the three rows of the transform and 11 the colour, 16 bytes each out
	// of 64. The divisor of 1 advances them per instance instead of per vertex.
	for (int l = 0; l < 4; l++) {
		gl.EnableVertexAttribArray(8 + l);
		gl.VertexAttribPointer(8 + l, 4, GL_FLOAT, GL_FALSE, 64, (const void *)(size_t(l) * 16));
		gl.VertexAttribDivisor(8 + l, 1);
	}
	gl.BindVertexArray(0);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	draw(1u << S::USE_INSTANCING, 2);
	// The second instance is scaled by half, so its box is 0.25 wide. The vertex colour is white,
	// which leaves the instance colours as they are.
	expect_boxes({ { -0.75, 0.25, 0.5, 0.5, { 1, 0, 0, 1 } }, { 0.25, -0.75, 0.25, 0.25, { 0, 0.5, 1, 1 } } }, "instances");

	gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
	gl.DeleteBuffers(5, buffers);
	gl.DeleteVertexArrays(1, &vao);
	bind_texture(scene.get_max_texture_units() - 1, GL_TEXTURE_2D, 0);
	EXPECT_EQ(engine_reports(), 0u);
	scene.finalize();
}

// A depth pass pushes the surface away from the light by the constant
// bias plus the slope bias of its normal.
TEST_F(GLSceneProgramTest, DepthPassesBiasBySlopeAwayFromTheLight) {
	const GLFunctions &gl = GLLoader::gl;
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	init_scene(scene);
	GLuint vbo = 0, ubo = 0;
	const GLuint vao = facing_quad(vbo);
	gl.GenBuffers(1, &ubo);
	const int size = 4;
	const Target out = make_target(size, size, GL_DEPTH_COMPONENT32F);
	const double z_offset = 0.3, slope = 0.5;
	// No material is selected here; the depth variant runs with the program's own default code.
	set_conditionals(scene, 1u << S::RENDER_DEPTH, S::CONDITIONAL_MAX);
	ASSERT_TRUE(bind_usable(scene));
	BlockBytes frame(scene.get_program(), "SceneData");
	const std::vector<float> identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	frame.put("projection_matrix", { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1 });
	frame.put("camera_inverse_matrix", identity);
	frame.put("z_offset", { float(z_offset) });
	frame.put("z_slope_scale", { float(slope) });
	frame.bind(ubo, 0);
	// Facing the light, then tilted by a world transform turning it about y.
	for (double angle : { 0.0, 0.6435 }) {
		Transform turn;
		turn.basis = Basis(Vector3(0, 1, 0), angle);
		// Rotates about the quad's centre at (0, 0, -2) instead of the origin: the origin is
		// chosen so that the centre maps to itself.
		turn.origin = Vector3(0, 0, -2) - turn.basis.xform(Vector3(0, 0, -2)); // about the quad's centre
		scene.set_uniform(S::WORLD_TRANSFORM, turn);
		gl.BindFramebuffer(GL_FRAMEBUFFER, out.fbo);
		gl.Viewport(0, 0, size, size);
		gl.ClearDepth(1.0);
		gl.Clear(GL_DEPTH_BUFFER_BIT);
		// Depth is written only while the depth test is enabled, so it is switched on with a
		// function that lets everything pass.
		gl.Enable(GL_DEPTH_TEST);
		gl.DepthFunc(GL_ALWAYS);
		gl.BindVertexArray(vao);
		gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
		gl.BindVertexArray(0);
		// Test and function are put back, as they are context state that later draws would
		// inherit.
		gl.Disable(GL_DEPTH_TEST);
		gl.DepthFunc(GL_LESS);
		const std::vector<float> depth = read_floats(out, GL_DEPTH_COMPONENT);
		// The turned quad's view depth runs along x; the normal's z is cos(angle).
		const double nz = std::cos(angle), nx = std::sin(angle);
		for (int py = 0; py < size; py++) {
			for (int px = 0; px < size; px++) {
				const double x = (px + 0.5) / size * 2 - 1;
				// On the turned plane through (0, 0, -2): z = -2 - x tan(angle).
				const double z = -2 - x * nx / nz - (z_offset + (1 - nz) * slope);
				// View z is scaled by the projection's 0.25 and then mapped from [-1, 1] to [0,
				// 1]. Facing the light z is -2.3 and the depth 0.2125. When tilted the slope adds
				// (1 - 0.8) * 0.5 = 0.1 to the bias.
				EXPECT_NEAR(depth[size_t(py) * size + px], 0.25 * z * 0.5 + 0.5, 1e-4) << "angle " << angle << ", pixel " << px << ", " << py;
			}
		}
	}
	gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
	gl.DeleteBuffers(1, &ubo);
	gl.DeleteBuffers(1, &vbo);
	gl.DeleteVertexArrays(1, &vao);
	EXPECT_EQ(engine_reports(), 0u);
	scene.finalize();
}

// The directional light's shadow from one orthogonal map: half of it holds
// an occluder, so that half takes the shadow colour, with one tap or the
// five-tap filter at the edge.
TEST_F(GLSceneProgramTest, TheDirectionalShadowTintsWhatTheMapHides) {
	const GLFunctions &gl = GLLoader::gl;
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	init_scene(scene);
	ShaderCompilerGLES3 compiler;
	Translation t;
	ASSERT_NE(use_material(scene, compiler, "shader_type spatial;\nvoid fragment() {\n\tALBEDO = vec3(0.5, 0.6, 0.7);\n}\n", t), 0u) << t.err;

	// The map: 16 texels wide, the left half at depth 0.2 (in front of the
	// surface at 0.5), the right half at 0.8.
	const int map_w = 16, map_h = 4;
	std::vector<float> map(size_t(map_w) * map_h);
	for (int i = 0; i < map_w * map_h; i++) {
		map[i] = (i % map_w) < 8 ? 0.2f : 0.8f;
	}
	const GLuint shadow = make_texture(GL_TEXTURE_2D, map_w, map_h, 1, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, map.data());
	gl.BindTexture(GL_TEXTURE_2D, shadow);
	// Turns lookups into comparisons that pass when the reference is at most the stored depth. The
	// surface at 0.5 fails against 0.2 and is shadowed, and passes against 0.8 and is lit.
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	const int size = 8;
	const Target out = make_target(size, size, GL_RGBA32F);
	GLuint vbo = 0, buffers[2] = {};
	const GLuint vao = facing_quad(vbo);
	gl.GenBuffers(2, buffers);
	// The directional shadow map is read from the fourth unit counted from the end.
	bind_texture(scene.get_max_texture_units() - 4, GL_TEXTURE_2D, shadow);

	const double albedo[3] = { 0.5, 0.6, 0.7 }, color[3] = { 1.2, 0.9, 0.6 }, tint[3] = { 0.2, 0.1, 0.3 };
	const double L[3] = { 0, 0, 1 }; // straight at the surface
	for (bool pcf5 : { false, true }) {
		set_conditionals(scene, (1u << S::USE_LIGHT_DIRECTIONAL) | (1u << S::LIGHT_DIRECTIONAL_SHADOW) | (pcf5 ? 1u << S::SHADOW_MODE_PCF_5 : 0), S::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(scene));
		scene.set_uniform(S::WORLD_TRANSFORM, Transform());
		BlockBytes frame = facing_frame(scene.get_program());
		// The size of one texel, the step between the taps of the five-tap filter.
		frame.put("directional_shadow_pixel_size", { 1.0f / map_w, 1.0f / map_h });
		frame.bind(buffers[0], 0);
		BlockBytes light(scene.get_program(), "DirectionalLightData");
		light.put("light_direction_attenuation", { float(-L[0]), float(-L[1]), float(-L[2]), 1.0f });
		light.put("light_color_energy", { float(color[0]), float(color[1]), float(color[2]), 1.0f });
		// The fourth component is for contact shadows and is 0 here, so the map alone decides.
		light.put("shadow_color_contact", { float(tint[0]), float(tint[1]), float(tint[2]), 0.0f });
		// View space to the map: xy from [-1, 1] to [0, 1], every point at depth 0.5.
		light.put("shadow_matrix1", { 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1 });
		// All splits end at 10, well behind the surface two units away, so the first matrix serves
		// every pixel.
		light.put("shadow_split_offsets", { 10, 10, 10, 10 });
		light.bind(buffers[1], 3);

		gl.BindFramebuffer(GL_FRAMEBUFFER, out.fbo);
		gl.Viewport(0, 0, size, size);
		gl.BindVertexArray(vao);
		gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
		gl.BindVertexArray(0);
		const std::vector<float> read = read_floats(out);
		for (int py = 0; py < size; py++) {
			for (int px = 0; px < size; px++) {
				// Texel column of the pixel in the map, and the lit share of its taps.
				const int column = int(((px + 0.5) / size) * map_w);
				double lit = 0;
				// Horizontal steps only. The two vertical taps stay in the same column, and since
				// the map does not change along y they count as the centre once more.
				const int offsets[5] = { 0, 1, -1, 0, 0 };
				const int taps = pcf5 ? 5 : 1;
				for (int k = 0; k < taps; k++) {
					// Taps beyond the map's border repeat its outer column.
					const int c = std::min(map_w - 1, std::max(0, column + offsets[k]));
					lit += c >= 8 ? 1.0 : 0.0;
				}
				// Pixel 3 sits in column 7, so its five taps read columns 7, 8, 6, 7 and 7 and it
				// is one fifth lit. Pixel 4 sits in column 9 and all its taps are lit.
				lit /= taps;
				for (int c = 0; c < 3; c++) {
					// Shadow blends towards the tint instead of black. At one fifth lit the red
					// channel keeps 0.2 + 0.8 * 0.2 = 0.36.
					const double attenuation = tint[c] + (1 - tint[c]) * lit;
					const double expected = color[c] * albedo[c] * (L[2] / M_PI) * attenuation;
					EXPECT_NEAR(read[(size_t(py) * size + px) * 4 + c], expected, 2.0 / 255.0) << (pcf5 ? "five taps" : "one tap") << ", pixel " << px << ", " << py << " channel " << c;
				}
			}
		}
	}
	bind_texture(scene.get_max_texture_units() - 4, GL_TEXTURE_2D, 0);
	gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
	gl.BindBufferBase(GL_UNIFORM_BUFFER, 3, 0);
	gl.DeleteBuffers(2, buffers);
	gl.DeleteBuffers(1, &vbo);
	gl.DeleteVertexArrays(1, &vao);
	EXPECT_EQ(engine_reports(), 0u);
	scene.finalize();
}

// Baked light: the lightmap replaces the ambient light by its texel at uv2
// times the energy; a capture weighs its twelve directions by the world
// normal, over the sky or alone. Both reach the output through the albedo.
TEST_F(GLSceneProgramTest, LightmapsAndCapturesBecomeTheAmbientLight) {
	const GLFunctions &gl = GLLoader::gl;
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	init_scene(scene);
	ShaderCompilerGLES3 compiler;
	Translation t;
	ASSERT_NE(use_material(scene, compiler, "shader_type spatial;\nvoid fragment() {\n\tALBEDO = vec3(0.5, 0.6, 0.7);\n}\n", t), 0u) << t.err;

	std::vector<float> baked;
	for (int i = 0; i < 16; i++) {
		// Red rises and green falls from texel to texel, so every texel is distinct and reading a
		// wrong one shows up.
		baked.insert(baked.end(), { 0.1f + 0.05f * i, 0.9f - 0.04f * i, 0.3f + 0.02f * (i % 3), 1.0f });
	}
	const GLuint lightmap = make_texture(GL_TEXTURE_2D, 4, 4, 1, GL_RGBA32F, GL_RGBA, GL_FLOAT, baked.data());
	const int size = 8;
	const Target out = make_target(size, size, GL_RGBA32F);
	GLuint vbo = 0, ubo = 0;
	const GLuint vao = facing_quad(vbo);
	// uv2 is the same corner coordinate.
	gl.BindVertexArray(vao);
	gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
	// The vertex array from facing_quad has no second uv, so attribute 5 is added to it, reading
	// the same two floats at byte 24 as the first uv.
	gl.EnableVertexAttribArray(5);
	gl.VertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, 32, (const void *)24);
	gl.BindVertexArray(0);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.GenBuffers(1, &ubo);
	// The lightmap is read from the ninth unit counted from the end.
	bind_texture(scene.get_max_texture_units() - 9, GL_TEXTURE_2D, lightmap);

	const double albedo[3] = { 0.5, 0.6, 0.7 }, energy = 1.5;
	// The camera turned about x and y, so the world normal has every component.
	const Basis turn = Basis(Vector3(1, 0, 0), 0.5) * Basis(Vector3(0, 1, 0), 0.35);
	// The quad's view normal is +z. Turned by the camera's basis it becomes the world normal that
	// weighs the captures.
	const Vector3 world_normal = turn.xform(Vector3(0, 0, 1)).normalized();
	// Unit vectors: the two poles of z, and five around each pole at a z of 0.5 or -0.5. Their
	// order ties each one to its capture, so it has to match the order the shader uses.
	const double directions[12][3] = { { 0, 0, 1 }, { 0.866025, 0, 0.5 }, { 0.267617, 0.823639, 0.5 }, { -0.700629, 0.509037, 0.5 }, { -0.700629, -0.509037, 0.5 }, { 0.267617, -0.823639, 0.5 },
		{ 0, 0, -1 }, { 0.866025, 0, -0.5 }, { 0.267617, 0.823639, -0.5 }, { -0.700629, 0.509037, -0.5 }, { -0.700629, -0.509037, -0.5 }, { 0.267617, -0.823639, -0.5 } };
	float captures[12][4];
	for (int i = 0; i < 12; i++) {
		// The fourth component is how far the capture covers the sky, used only in the row that
		// has one.
		const float c[4] = { 0.05f * i, 1.0f - 0.07f * i, 0.5f, 0.3f + 0.05f * i };
		memcpy(captures[i], c, 16);
	}
	double captured[4] = {}, weights = 0;
	for (int i = 0; i < 12; i++) {
		// Directions facing away from the normal count for nothing.
		const double w = std::max(0.0, world_normal.x * directions[i][0] + world_normal.y * directions[i][1] + world_normal.z * directions[i][2]);
		for (int c = 0; c < 4; c++) {
			captured[c] += w * captures[i][c];
		}
		// The sum normalises the result below. It cannot be 0 here, because the table holds both
		// +z and -z and the world normal has a z component.
		weights += w;
	}
	for (double &c : captured) {
		c /= weights;
	}

	struct Row {
		const char *name;
		uint32_t conditionals;
		bool sky;
	};
	const Row rows[] = {
		{ "lightmap", 1u << S::USE_LIGHTMAP, false },
		{ "capture", 1u << S::USE_LIGHTMAP_CAPTURE, false },
		{ "capture over the sky", 1u << S::USE_LIGHTMAP_CAPTURE, true },
	};
	const double sky[3] = { 0.2, 0.25, 0.3 };
	for (const Row &row : rows) {
		set_conditionals(scene, row.conditionals, S::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(scene)) << row.name;
		scene.set_uniform(S::WORLD_TRANSFORM, Transform());
		scene.set_uniform(S::LIGHTMAP_ENERGY, float(energy));
		scene.set_uniform(S::LIGHTMAP_CAPTURE_SKY, row.sky);
		// All twelve captures go up in one call, as consecutive groups of four floats.
		gl.Uniform4fv(scene.get_uniform_location(S::LIGHTMAP_CAPTURES), 12, &captures[0][0]);
		BlockBytes frame(scene.get_program(), "SceneData");
		const std::vector<float> identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
		frame.put("projection_matrix", { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1 });
		frame.put("inv_projection_matrix", identity);
		frame.put("camera_inverse_matrix", identity);
		std::vector<float> camera_columns;
		for (int c = 0; c < 3; c++) {
			// The matrix is stored by columns, so each axis of the basis becomes one column,
			// filled up with a 0 in the fourth place.
			const Vector3 column = turn.get_axis(c);
			camera_columns.insert(camera_columns.end(), { float(column.x), float(column.y), float(column.z), 0.0f });
		}
		camera_columns.insert(camera_columns.end(), { 0, 0, 0, 1 });
		frame.put("camera_matrix", camera_columns);
		// Present in every row, so the lightmap row and the capture without sky also show that
		// this light is replaced and not added to.
		frame.put("ambient_light_color", { float(sky[0]), float(sky[1]), float(sky[2]), 1.0f });
		frame.put("ambient_energy", { 1.0f });
		frame.put("reflection_multiplier", { 1.0f });
		frame.put("z_far", { 100.0f });
		frame.bind(ubo, 0);
		gl.BindFramebuffer(GL_FRAMEBUFFER, out.fbo);
		gl.Viewport(0, 0, size, size);
		gl.BindVertexArray(vao);
		gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
		gl.BindVertexArray(0);
		const std::vector<float> read = read_floats(out);
		for (int py = 0; py < size; py++) {
			for (int px = 0; px < size; px++) {
				// The 8 by 8 pixels map two to a texel in each direction. Pixel (3, 5) falls in
				// column 1 of row 2, which is texel 9.
				const int texel = int((py + 0.5) / size * 4) * 4 + int((px + 0.5) / size * 4);
				for (int c = 0; c < 3; c++) {
					double ambient;
					if (row.conditionals & (1u << S::USE_LIGHTMAP)) {
						ambient = baked[size_t(texel) * 4 + c] * energy;
					} else {
						// Over the sky, the capture's fourth component blends from the sky's
						// colour to the captured one. The energy applies to the lightmap only,
						// although it is set for every row.
						ambient = row.sky ? sky[c] + (captured[c] - sky[c]) * captured[3] : captured[c];
					}
					EXPECT_NEAR(read[(size_t(py) * size + px) * 4 + c], ambient * albedo[c], 2.0 / 255.0) << row.name << ", pixel " << px << ", " << py << " channel " << c;
				}
			}
		}
	}
	bind_texture(scene.get_max_texture_units() - 9, GL_TEXTURE_2D, 0);
	gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
	gl.DeleteBuffers(1, &ubo);
	gl.DeleteBuffers(1, &vbo);
	gl.DeleteVertexArrays(1, &vao);
	EXPECT_EQ(engine_reports(), 0u);
	scene.finalize();
}

// The four targets of the opaque pass: lit colour with the share the
// occlusion may darken, specular with metallic, the view normal with
// roughness, and the scattering strength.
TEST_F(GLSceneProgramTest, MultipleTargetsCarryColourSpecularNormalAndScattering) {
	const GLFunctions &gl = GLLoader::gl;
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	init_scene(scene);
	ShaderCompilerGLES3 compiler;
	Translation t;
	ASSERT_NE(use_material(scene, compiler, "shader_type spatial;\nvoid fragment() {\n\tALBEDO = vec3(0.5, 0.6, 0.7);\n\tEMISSION = vec3(0.1, 0.2, 0.05);\n\tMETALLIC = 0.25;\n\tROUGHNESS = 0.7;\n\tSSS_STRENGTH = 0.4;\n\tAO = 0.5;\n}\n", t), 0u) << t.err;

	const int size = 4;
	const Target diffuse = make_target(size, size, GL_RGBA32F), specular = make_target(size, size, GL_RGBA32F), normal = make_target(size, size, GL_RGBA32F);
	const Target sss = make_target(size, size, GL_R32F);
	// Collects the four textures in one framebuffer for the draw. They still belong to their own
	// targets, through which they are read back one by one.
	GLuint fbo = 0;
	gl.GenFramebuffers(1, &fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
	const GLuint attachments[4] = { diffuse.texture, specular.texture, normal.texture, sss.texture };
	for (int i = 0; i < 4; i++) {
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, attachments[i], 0);
	}
	const GLenum draw[4] = { GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3 };
	// Routes the shader's outputs 0 to 3 to the four attachments. Without this call a framebuffer
	// object writes only its first attachment.
	gl.DrawBuffers(4, draw);
	ASSERT_EQ(gl.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
	GLuint vbo = 0, ubo = 0;
	const GLuint vao = facing_quad(vbo);
	gl.GenBuffers(1, &ubo);

	set_conditionals(scene, 1u << S::USE_MULTIPLE_RENDER_TARGETS, S::CONDITIONAL_MAX);
	ASSERT_TRUE(bind_usable(scene));
	scene.set_uniform(S::WORLD_TRANSFORM, Transform());
	BlockBytes frame(scene.get_program(), "SceneData");
	const std::vector<float> identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	frame.put("projection_matrix", { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1 });
	for (const char *m : { "inv_projection_matrix", "camera_inverse_matrix", "camera_matrix" }) {
		frame.put(m, identity);
	}
	const double sky[3] = { 0.2, 0.25, 0.3 }, albedo[3] = { 0.5, 0.6, 0.7 }, emission[3] = { 0.1, 0.2, 0.05 };
	// The metallic and ao values repeat the material's source. The light share is uploaded but
	// plays no part in the expected values, since no direct light falls on the surface.
	const double metallic = 0.25, ao = 0.5, ao_channel = 0.5, affect_light = 0.3;
	frame.put("ambient_light_color", { float(sky[0]), float(sky[1]), float(sky[2]), 1.0f });
	frame.put("ambient_energy", { 1.0f });
	frame.put("reflection_multiplier", { 1.0f });
	frame.put("ambient_occlusion_affect_light", { float(affect_light) });
	frame.put("ambient_occlusion_affect_ao_channel", { float(ao_channel) });
	frame.put("z_far", { 100.0f });
	frame.bind(ubo, 0);
	gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
	gl.Viewport(0, 0, size, size);
	gl.BindVertexArray(vao);
	gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
	gl.BindVertexArray(0);

	// No light: the ambient light on the albedo, occluded, less the metal.
	double ambient[3], max_ambient = 0, max_emission = 0;
	for (int c = 0; c < 3; c++) {
		// For blue this is 0.3 * 0.7 * 0.5 * 0.75 = 0.07875, the largest of the three.
		ambient[c] = sky[c] * albedo[c] * ao * (1 - metallic);
		max_ambient = std::max(max_ambient, ambient[c]);
		max_emission = std::max(max_emission, emission[c]);
	}
	// Only the ambient part may be darkened by occlusion, so its share is taken by the largest
	// channels: 0.5 * 0.07875 / (0.07875 + 0.2), about 0.14.
	const double scale = ao_channel * max_ambient / (max_ambient + max_emission);
	// With no light there is no specular colour, only the metallic value in alpha. The normal (0,
	// 0, 1) is stored as half of itself plus 0.5, which gives (0.5, 0.5, 1), with the roughness
	// behind it.
	const double expected[3][4] = {
		{ emission[0] + ambient[0], emission[1] + ambient[1], emission[2] + ambient[2], scale },
		{ 0, 0, 0, metallic },
		{ 0.5, 0.5, 1.0, 0.7 },
	};
	const Target *targets[3] = { &diffuse, &specular, &normal };
	const char *const names[3] = { "diffuse", "specular", "normal and roughness" };
	for (int k = 0; k < 3; k++) {
		const std::vector<float> read = read_floats(*targets[k]);
		for (int p = 0; p < size * size; p++) {
			for (int c = 0; c < 4; c++) {
				EXPECT_NEAR(read[size_t(p) * 4 + c], expected[k][c], 2.0 / 255.0) << names[k] << ", pixel " << p << " channel " << c;
			}
		}
	}
	// Read apart from the others because this target has a single channel.
	const std::vector<float> strength = read_floats(sss, GL_RED);
	for (float v : strength) {
		EXPECT_NEAR(v, 0.4, 1e-5);
	}
	// The framebuffer is unbound before it is deleted, and its textures stay with the targets that
	// own them.
	gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	gl.DeleteFramebuffers(1, &fbo);
	gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
	gl.DeleteBuffers(1, &ubo);
	gl.DeleteBuffers(1, &vbo);
	gl.DeleteVertexArrays(1, &vao);
	EXPECT_EQ(engine_reports(), 0u);
	scene.finalize();
}

} // namespace QV_TEST_UNIT
