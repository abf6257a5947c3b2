// Spatial and particle material shaders through the compiler: the GLSL each
// built-in, render mode and statement turns into, the defines and flags the
// renderer reads back, the material block's layout as GL itself lays it out,
// and every translated shader linking inside the program it is made for
// (scene or particles) in the variants the renderers draw it with.

#include "tests/drivers/gles3/gl_program_fixture.h"

#include "core/config/project_settings.h"
#include "core/math/transform.h"
#include "drivers/gles3/program_classes_gles3.h"
#include "drivers/gles3/shader_compiler_gles3.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace QV_TEST_UNIT {

// The render state of one spatial shader, as the storage registers it.
struct SpatialState {
	int blend_mode = 0;
	int depth_draw_mode = 0;
	int cull_mode = 1;
	bool unshaded = false, no_depth_test = false, vertex_lighting = false, world_coords = false, correct_normals = false;
	bool uses_alpha = false, uses_alpha_scissor = false, uses_sss = false, uses_discard = false, uses_screen_texture = false;
	bool uses_depth_texture = false, uses_time = false, uses_tangent = false, writes_modelview_or_projection = false, writes_vertex = false;

	void fill(ShaderCompilerGLES3::IdentifierActions &r_actions) {
		const char *const blends[] = { "blend_mix", "blend_add", "blend_sub", "blend_mul" };
		const char *const depths[] = { "depth_draw_opaque", "depth_draw_always", "depth_draw_never", "depth_draw_alpha_prepass" };
		const char *const culls[] = { "cull_front", "cull_back", "cull_disabled" };
		for (int i = 0; i < 4; i++) {
			r_actions.mode_int_targets[blends[i]] = Pair<int *, int>(&blend_mode, i);
			r_actions.mode_int_targets[depths[i]] = Pair<int *, int>(&depth_draw_mode, i);
		}
		for (int i = 0; i < 3; i++) {
			r_actions.mode_int_targets[culls[i]] = Pair<int *, int>(&cull_mode, i);
		}
		r_actions.mode_bool_targets["unshaded"] = &unshaded;
		r_actions.mode_bool_targets["depth_test_disable"] = &no_depth_test;
		r_actions.mode_bool_targets["vertex_lighting"] = &vertex_lighting;
		r_actions.mode_bool_targets["world_vertex_coords"] = &world_coords;
		r_actions.mode_bool_targets["ensure_correct_normals"] = &correct_normals;
		r_actions.use_flag_targets["ALPHA"] = &uses_alpha;
		r_actions.use_flag_targets["ALPHA_SCISSOR"] = &uses_alpha_scissor;
		r_actions.use_flag_targets["SSS_STRENGTH"] = &uses_sss;
		r_actions.use_flag_targets["DISCARD"] = &uses_discard;
		r_actions.use_flag_targets["SCREEN_TEXTURE"] = &uses_screen_texture;
		r_actions.use_flag_targets["DEPTH_TEXTURE"] = &uses_depth_texture;
		r_actions.use_flag_targets["TIME"] = &uses_time;
		r_actions.use_flag_targets["TANGENT"] = &uses_tangent;
		r_actions.use_flag_targets["NORMALMAP"] = &uses_tangent;
		r_actions.write_flag_targets["MODELVIEW_MATRIX"] = &writes_modelview_or_projection;
		r_actions.write_flag_targets["PROJECTION_MATRIX"] = &writes_modelview_or_projection;
		r_actions.write_flag_targets["VERTEX"] = &writes_vertex;
	}
};

struct Translation {
	Error err = FAILED;
	ShaderCompilerGLES3::GeneratedCode gen;
	Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
	SpatialState state;

	std::string defines() const {
		std::string out;
		for (int i = 0; i < gen.defines.size(); i++) {
			out += gen.defines[i].get_data();
		}
		return out;
	}
};

void translate(ShaderCompilerGLES3 &p_compiler, const char *p_code, Translation &r_out) {
	ShaderCompilerGLES3::IdentifierActions actions;
	const String code = String(p_code);
	const bool particles = code.begins_with("shader_type particles");
	if (!particles) {
		r_out.state.fill(actions);
	}
	actions.uniforms = &r_out.uniforms;
	r_out.err = p_compiler.compile(particles ? RedoruRezize::SHADER_PARTICLES : RedoruRezize::SHADER_SPATIAL, code, &actions, "res://probe.shader", r_out.gen);
}

std::string text(const String &p_string) {
	return p_string.utf8().get_data();
}

// Which piece of the result a case looks into.
enum Piece {
	DEFINES,
	VERTEX,
	VERTEX_GLOBALS,
	FRAGMENT,
	FRAGMENT_GLOBALS,
	LIGHT,
	BLOCK,
};

std::string piece(const Translation &p_t, Piece p_piece) {
	switch (p_piece) {
		case DEFINES:
			return p_t.defines();
		case VERTEX:
			return text(p_t.gen.vertex_code);
		case VERTEX_GLOBALS:
			return text(p_t.gen.vertex_globals);
		case FRAGMENT:
			return text(p_t.gen.fragment_code);
		case FRAGMENT_GLOBALS:
			return text(p_t.gen.fragment_globals);
		case LIGHT:
			return text(p_t.gen.light_code);
		case BLOCK:
			return text(p_t.gen.uniform_block_code);
	}
	return std::string();
}

struct Expect {
	Piece piece;
	const char *fragment;
};

struct TranslationCase {
	const char *code;
	std::vector<Expect> present;
	std::vector<Expect> absent;
};

const char *const BASIC = "shader_type spatial;\n"
						  "render_mode unshaded, cull_disabled, diffuse_toon, specular_schlick_ggx;\n"
						  "uniform vec4 tint : hint_color;\n"
						  "uniform sampler2D tex : hint_albedo;\n"
						  "void fragment() {\n"
						  "\tALBEDO = texture(tex, UV).rgb * tint.rgb;\n"
						  "}\n";

std::vector<TranslationCase> spatial_and_particle_cases() {
	return {
		{ BASIC,
				{ { DEFINES, "#define DO_SIDE_CHECK\n#define DIFFUSE_TOON\n#define SPECULAR_SCHLICK_GGX\n#define USE_MATERIAL\n#define ENABLE_UV_INTERP\n" },
						{ FRAGMENT, "\t{\n\t\talbedo=(texture(m_tex, uv_interp).rgb*m_tint.rgb);\n\t}\n" },
						{ VERTEX_GLOBALS, "uniform sampler2D m_tex;\n" }, { FRAGMENT_GLOBALS, "uniform sampler2D m_tex;\n" },
						{ BLOCK, "vec4 m_tint;\n" } },
				{ { DEFINES, "USE_LIGHT_SHADER_CODE" } } },
		// The vertex stage: VERTEX's swizzle passes through, POSITION asks for
		// the override, the matrices keep their program names.
		{ "shader_type spatial;\n"
		  "render_mode skip_vertex_transform, world_vertex_coords, ensure_correct_normals;\n"
		  "void vertex() {\n"
		  "\tVERTEX.y += sin(TIME) * 0.5;\n"
		  "\tPOSITION = PROJECTION_MATRIX * MODELVIEW_MATRIX * vec4(VERTEX, 1.0);\n"
		  "\tNORMAL = (INV_CAMERA_MATRIX * CAMERA_MATRIX * WORLD_MATRIX * vec4(NORMAL, 0.0)).xyz;\n"
		  "\tPOINT_SIZE = float(INSTANCE_ID) + 1.0;\n"
		  "}\n",
				{ { DEFINES, "#define SKIP_TRANSFORM_USED\n#define VERTEX_WORLD_COORDS_USED\n#define ENSURE_CORRECT_NORMALS\n#define OVERRIDE_POSITION\n" },
						{ VERTEX, "\t\tvertex.xyz.y+=(sin(time)*0.5);\n" },
						{ VERTEX, "\t\tposition=((projection_matrix*modelview)*vec4(vertex.xyz, 1.0));\n" },
						{ VERTEX, "\t\tnormal=(((camera_inverse_matrix*camera_matrix)*world_transform)*vec4(normal, 0.0)).xyz;\n" },
						{ VERTEX, "\t\tpoint_size=(float(gl_InstanceID)+1.0);\n" } },
				{ { DEFINES, "USE_MATERIAL" } } },
		// A light function that writes the light terms takes over from the
		// program's own model.
		{ "shader_type spatial;\n"
		  "render_mode diffuse_burley, specular_blinn, shadows_disabled, ambient_light_disabled, shadow_to_opacity;\n"
		  "void light() {\n"
		  "\tDIFFUSE_LIGHT += clamp(dot(NORMAL, LIGHT), 0.0, 1.0) * ATTENUATION * ALBEDO * LIGHT_COLOR;\n"
		  "\tSPECULAR_LIGHT += vec3(ROUGHNESS) * dot(VIEW, NORMAL) * float(OUTPUT_IS_SRGB);\n"
		  "}\n",
				{ { DEFINES, "#define DIFFUSE_BURLEY\n#define SPECULAR_BLINN\n#define SHADOWS_DISABLED\n#define AMBIENT_LIGHT_DISABLED\n#define USE_SHADOW_TO_OPACITY\n#define USE_LIGHT_SHADER_CODE\n#define USE_LIGHT_SHADER_CODE\n" },
						{ LIGHT, "\t\tdiffuse_light+=(((clamp(dot(normal, light), 0.0, 1.0)*attenuation)*albedo)*light_color);\n" },
						{ LIGHT, "specular_light+=((vec3(roughness)*dot(view, normal))*float(SHADER_IS_SRGB));\n" } },
				{} },
		// Varyings, a constant and a user function: out in the vertex stage,
		// in on the fragment side, the function placed only where it is used.
		{ "shader_type spatial;\n"
		  "varying vec3 world_pos;\n"
		  "varying flat float band[4];\n"
		  "const vec3 WARM = vec3(1.0, 0.5, 2.0);\n"
		  "float wave(float x) { return sin(x * 2.0); }\n"
		  "float unused__fn(float x) { return x; }\n"
		  "void vertex() {\n"
		  "\tworld_pos = (WORLD_MATRIX * vec4(VERTEX, 1.0)).xyz;\n"
		  "\tband[0] = 1.0;\n"
		  "}\n"
		  "void fragment() {\n"
		  "\tALBEDO = WARM * wave(world_pos.x) * band[0];\n"
		  "\tEMISSION = vec3(TIME);\n"
		  "}\n",
				{ { VERTEX_GLOBALS, "out vec3 m_world_pos;\n" }, { VERTEX_GLOBALS, "flat out float m_band[4];\n" },
						{ FRAGMENT_GLOBALS, "in vec3 m_world_pos;\n" }, { FRAGMENT_GLOBALS, "flat in float m_band[4];\n" },
						{ VERTEX_GLOBALS, "const vec3 m_WARM=vec3(1.0,0.5,2.0);\n" }, { FRAGMENT_GLOBALS, "const vec3 m_WARM=vec3(1.0,0.5,2.0);\n" },
						{ FRAGMENT_GLOBALS, "\nfloat m_wave(float m_x)\n\t{\nreturn sin((m_x*2.0));\t}\n" },
						{ FRAGMENT, "\t\talbedo=((m_WARM*m_wave(m_world_pos.x))*m_band[0]);\n" },
						{ FRAGMENT, "\t\temission=vec3(time);\n" } },
				{ { VERTEX_GLOBALS, "m_wave" }, { VERTEX_GLOBALS, "m_unused_dus_fn" }, { FRAGMENT_GLOBALS, "m_unused_dus_fn" } } },
		// Surface terms that switch parts of the material on, and discard.
		{ "shader_type spatial;\n"
		  "render_mode depth_draw_alpha_prepass, blend_add;\n"
		  "void fragment() {\n"
		  "\tNORMALMAP = vec3(0.5, 0.5, 1.0);\n"
		  "\tNORMALMAP_DEPTH = 0.5;\n"
		  "\tAO = 0.5;\n"
		  "\tAO_LIGHT_AFFECT = 0.2;\n"
		  "\tALPHA_SCISSOR = 0.5;\n"
		  "\tALPHA = 0.3;\n"
		  "\tif (ALPHA < 0.1) {\n"
		  "\t\tdiscard;\n"
		  "\t} else {\n"
		  "\t\tMETALLIC = 1.0;\n"
		  "\t}\n"
		  "}\n",
				{ { DEFINES, "#define ENABLE_NORMALMAP\n#define ENABLE_NORMALMAP\n#define ENABLE_AO\n#define ENABLE_AO\n#define ALPHA_SCISSOR_USED\n" },
						{ FRAGMENT, "\t\tnormalmap=vec3(0.5,0.5,1.0);\n\t\tnormaldepth=0.5;\n" },
						{ FRAGMENT, "\t\tif ((alpha<0.1))\n\t\t{\n" }, { FRAGMENT, "discard;\t\t}\n" }, { FRAGMENT, "\t\telse\n\t\t{\n" },
						{ FRAGMENT, "\t\t\tmetallic=1.0;\n" } },
				{} },
		// Screen and depth reads, the light extras and the rest of the surface.
		{ "shader_type spatial;\n"
		  "void fragment() {\n"
		  "\tvec3 c = textureLod(SCREEN_TEXTURE, SCREEN_UV, 2.0).rgb;\n"
		  "\tfloat d = texture(DEPTH_TEXTURE, SCREEN_UV).r;\n"
		  "\tALBEDO = c * d * FRAGCOORD.z / VIEWPORT_SIZE.x;\n"
		  "\tRIM = 0.5; RIM_TINT = 0.5;\n"
		  "\tCLEARCOAT = 1.0; CLEARCOAT_GLOSS = 0.5;\n"
		  "\tANISOTROPY = 0.3; ANISOTROPY_FLOW = vec2(1.0, 0.0);\n"
		  "\tSSS_STRENGTH = 0.5; TRANSMISSION = vec3(0.1);\n"
		  "\tSPECULAR = 0.5; ROUGHNESS = FRONT_FACING ? 0.2 : 0.8;\n"
		  "\tDEPTH = 0.5;\n"
		  "}\n",
				{ { DEFINES, "#define SCREEN_TEXTURE_USED\n#define SCREEN_UV_USED\n#define LIGHT_USE_RIM\n#define LIGHT_USE_RIM\n#define LIGHT_USE_CLEARCOAT\n#define LIGHT_USE_CLEARCOAT\n#define LIGHT_USE_ANISOTROPY\n#define LIGHT_USE_ANISOTROPY\n#define ENABLE_SSS\n#define TRANSMISSION_USED\n" },
						{ FRAGMENT, "\t\tvec3 m_c=textureLod(screen_texture, screen_uv, 2.0).rgb;\n" },
						{ FRAGMENT, "\t\tfloat m_d=texture(depth_buffer, screen_uv).r;\n" },
						{ FRAGMENT, "roughness=(gl_FrontFacing?0.2:0.8);\n" }, { FRAGMENT, "\t\tgl_FragDepth=0.5;\n" } },
				{} },
		// Interpolants the vertex stage has to carry.
		{ "shader_type spatial;\n"
		  "void vertex() {\n"
		  "\tCOLOR = INSTANCE_CUSTOM;\n"
		  "\tUV2 = UV * 2.0;\n"
		  "\tTANGENT = normalize(TANGENT);\n"
		  "\tBINORMAL = cross(NORMAL, TANGENT);\n"
		  "}\n"
		  "void fragment() {\n"
		  "\tALBEDO = COLOR.rgb * texture(SCREEN_TEXTURE, UV2).rgb;\n"
		  "}\n",
				{ { DEFINES, "#define ENABLE_INSTANCE_CUSTOM\n#define ENABLE_COLOR_INTERP\n#define ENABLE_UV_INTERP\n#define ENABLE_UV2_INTERP\n#define ENABLE_TANGENT_INTERP\n#define ENABLE_TANGENT_INTERP\n#define SCREEN_TEXTURE_USED\n" },
						{ VERTEX, "\t\tcolor_interp=instance_custom;\n\t\tuv2_interp=(uv_interp*2.0);\n\t\ttangent=normalize(tangent);\n\t\tbinormal=cross(normal, tangent);\n" } },
				{} },
		// Statements: local arrays, loops, switch and the ternary.
		{ "shader_type spatial;\n"
		  "uniform int steps = 3;\n"
		  "void fragment() {\n"
		  "\tfloat k[3] = { 1.0, 2.0, 3.0 };\n"
		  "\tfloat s = 0.0;\n"
		  "\tfor (int i = 0; i < steps; i++) {\n"
		  "\t\ts += k[i % 3];\n"
		  "\t}\n"
		  "\tint m = int(s);\n"
		  "\tswitch (m) {\n"
		  "\t\tcase 6: s = 1.0; break;\n"
		  "\t\tdefault: s = 0.0; break;\n"
		  "\t}\n"
		  "\twhile (s > 2.0) { s -= 1.0; }\n"
		  "\tALBEDO = vec3(s, float(k.length()), 0.0);\n"
		  "}\n",
				{ { FRAGMENT, "\t\tfloat m_k[3]=float[3](1.0, 2.0, 3.0);\n" },
						{ FRAGMENT, "\t\tfor (int m_i=0;(m_i<m_steps);m_i++)\n\t\t{\n" }, { FRAGMENT, "\t\t\tm_s+=m_k[(m_i%3)];\n" },
						{ FRAGMENT, "\t\tswitch (m_m)\n" }, { FRAGMENT, "case 6:\n" }, { FRAGMENT, "default:\n" },
						{ FRAGMENT, "\t\twhile ((m_s>2.0))\n" }, { FRAGMENT, "float(m_k.length())" }, { BLOCK, "int m_steps;\n" } },
				{} },
		// Particles: the built-ins are the program's record fields, the render
		// modes its switches, and no built-in brings a define of its own.
		{ "shader_type particles;\n"
		  "render_mode disable_force, disable_velocity, keep_data;\n"
		  "uniform float speed = 2.0;\n"
		  "void vertex() {\n"
		  "\tif (RESTART) {\n"
		  "\t\tVELOCITY = vec3(0.0, speed, 0.0);\n"
		  "\t\tTRANSFORM = EMISSION_TRANSFORM;\n"
		  "\t\tCUSTOM.x = float(RANDOM_SEED);\n"
		  "\t} else {\n"
		  "\t\tVELOCITY.y -= 9.8 * DELTA * MASS;\n"
		  "\t\tCUSTOM.x += DELTA / LIFETIME + TIME * 0.0;\n"
		  "\t}\n"
		  "\tCOLOR = vec4(float(INDEX) / float(NUMBER), 1.0, 1.0, 1.0);\n"
		  "\tACTIVE = CUSTOM.x < 1.0;\n"
		  "}\n",
				{ { DEFINES, "#define DISABLE_FORCE\n#define DISABLE_VELOCITY\n#define ENABLE_KEEP_DATA\n#define USE_MATERIAL\n" },
						{ VERTEX, "\t\tif (restart)\n" }, { VERTEX, "\t\t\tout_velocity_active.xyz=vec3(0.0, m_speed, 0.0);\n\t\t\txform=emission_transform;\n\t\t\tout_custom.x=float(random_seed);\n" },
						{ VERTEX, "\t\t\tout_velocity_active.xyz.y-=((9.8*local_delta)*mass);\n" },
						{ VERTEX, "\t\t\tout_custom.x+=((local_delta/lifetime)+(time*0.0));\n" },
						{ VERTEX, "\t\tout_color=vec4((float(index)/float(particle_number)), 1.0, 1.0, 1.0);\n\t\tshader_active=(out_custom.x<1.0);\n" },
						{ BLOCK, "float m_speed;\n" } },
				{} },
	};
}

class GLShaderCompilerTest : public GLProgramTest {};

// The scene program with the limits the 3D renderer appends.
void init_scene(SceneShaderGLES3 &r_scene) {
	r_scene.init();
	r_scene.append_define("#define MAX_LIGHT_DATA_STRUCTS 409\n");
	r_scene.append_define("#define MAX_FORWARD_LIGHTS 8\n");
	r_scene.append_define("#define MAX_REFLECTION_DATA_STRUCTS 455\n");
	r_scene.append_define("#define MAX_SKELETON_BONES 1365\n");
}

TEST_F(GLShaderCompilerTest, SpatialAndParticleShadersBecomeTheProgramsGLSLAndLinkInThem) {
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	ParticlesShaderGLES3 particles;
	init_scene(scene);
	particles.init();
	// Unlit, depth only, and lit with shadows, lights and the radiance map.
	const std::vector<uint32_t> scene_variants = { 0, 1u << S::RENDER_DEPTH,
		(1u << S::USE_LIGHT_DIRECTIONAL) | (1u << S::USE_FORWARD_LIGHTING) | (1u << S::USE_SHADOW) | (1u << S::LIGHT_DIRECTIONAL_SHADOW) | (1u << S::USE_RADIANCE_MAP) | (1u << S::USE_MULTIPLE_RENDER_TARGETS) };
	const std::vector<uint32_t> particle_variants = { 0, 1u << ParticlesShaderGLES3::USE_FRACTIONAL_DELTA };

	ShaderCompilerGLES3 compiler;
	for (const TranslationCase &c : spatial_and_particle_cases()) {
		Translation t;
		translate(compiler, c.code, t);
		ASSERT_EQ(t.err, OK) << (errors->errors.empty() ? std::string() : errors->errors.back().error) << "\n"
							 << c.code;
		for (const Expect &e : c.present) {
			EXPECT_NE(piece(t, e.piece).find(e.fragment), std::string::npos) << "missing [" << e.fragment << "] in\n"
																			 << piece(t, e.piece) << "\nof\n"
																			 << c.code;
		}
		for (const Expect &e : c.absent) {
			EXPECT_EQ(piece(t, e.piece).find(e.fragment), std::string::npos) << "unexpected [" << e.fragment << "] in\n"
																			 << piece(t, e.piece);
		}

		const bool is_particles = String(c.code).begins_with("shader_type particles");
		ShaderGLES3 &program = is_particles ? static_cast<ShaderGLES3 &>(particles) : static_cast<ShaderGLES3 &>(scene);
		const uint32_t id = program.add_custom_code();
		program.set_custom_shader_code(id, t.gen.custom_code());
		program.select_custom_code(id);
		for (uint32_t mask : is_particles ? particle_variants : scene_variants) {
			set_conditionals(program, mask, is_particles ? int(ParticlesShaderGLES3::CONDITIONAL_MAX) : int(S::CONDITIONAL_MAX));
			EXPECT_TRUE(program.bind()) << "conditionals 0x" << std::hex << mask << " of\n"
										<< c.code;
		}
		program.select_custom_code(0);
		program.free_custom_shader(id);
	}
	EXPECT_EQ(engine_reports(), 0u);
	scene.finalize();
	particles.finalize();
}

// One shader per mode that reads every built-in of every stage the language
// offers and writes back each one it may write, so every rename must name a
// variable the program has in scope, of a type the language agrees with.
std::string every_builtin_shader(RedoruRezize::ShaderMode p_mode) {
	std::string code = p_mode == RedoruRezize::SHADER_PARTICLES ? "shader_type particles;\n" : "shader_type spatial;\n";
	const Map<StringName, ShaderLanguage::FunctionInfo> &stages = ShaderTypes::get_singleton()->get_stage_functions(p_mode);
	for (const Map<StringName, ShaderLanguage::FunctionInfo>::Element *stage = stages.front(); stage; stage = stage->next()) {
		code += "void " + text(stage->key()) + "() {\n\tfloat acc = 0.0;\n";
		for (const Map<StringName, ShaderLanguage::BuiltInInfo>::Element *b = stage->value().built_ins.front(); b; b = b->next()) {
			const std::string name = text(b->key());
			const std::string type = text(ShaderLanguage::get_datatype_name(b->value().type));
			std::string read;
			if (type == "float") {
				read = name;
			} else if (type == "bool") {
				read = "(" + name + " ? 1.0 : 0.0)";
			} else if (type == "int" || type == "uint") {
				read = "float(" + name + ")";
			} else if (type.compare(0, 3, "vec") == 0) {
				read = name + ".x";
			} else if (type.compare(0, 3, "mat") == 0) {
				read = name + "[0].x";
			} else if (type == "sampler2D") {
				read = "texture(" + name + ", vec2(0.5)).x";
			} else {
				read = "float(" + name + ".x)";
			}
			code += "\tacc += " + read + ";\n";
			if (!b->value().constant && type.compare(0, 7, "sampler") != 0) {
				code += "\t" + name + " = " + name + ";\n";
			}
		}
		code += "}\n";
	}
	return code;
}

TEST_F(GLShaderCompilerTest, EveryBuiltInOfEveryStageIsInScopeInItsProgram) {
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	ParticlesShaderGLES3 particles;
	init_scene(scene);
	particles.init();
	const uint32_t lit = (1u << S::USE_LIGHT_DIRECTIONAL) | (1u << S::USE_FORWARD_LIGHTING) | (1u << S::USE_SHADOW) | (1u << S::LIGHT_DIRECTIONAL_SHADOW) | (1u << S::USE_RADIANCE_MAP);
	const std::vector<uint32_t> scene_variants = { 0, 1u << S::RENDER_DEPTH, (1u << S::RENDER_DEPTH) | (1u << S::RENDER_DEPTH_DUAL_PARABOLOID), lit | (1u << S::USE_MULTIPLE_RENDER_TARGETS),
		lit | (1u << S::USE_VERTEX_LIGHTING), (1u << S::USE_INSTANCING) | (1u << S::USE_SKELETON) | (1u << S::USE_LIGHTMAP), 1u << S::SHADELESS };
	ShaderCompilerGLES3 compiler;
	const RedoruRezize::ShaderMode modes[] = { RedoruRezize::SHADER_SPATIAL, RedoruRezize::SHADER_PARTICLES };
	for (RedoruRezize::ShaderMode mode : modes) {
		const std::string code = every_builtin_shader(mode);
		Translation t;
		translate(compiler, code.c_str(), t);
		ASSERT_EQ(t.err, OK) << (errors->errors.empty() ? std::string() : errors->errors.back().error) << "\n"
							 << code;
		const bool is_particles = mode == RedoruRezize::SHADER_PARTICLES;
		ShaderGLES3 &program = is_particles ? static_cast<ShaderGLES3 &>(particles) : static_cast<ShaderGLES3 &>(scene);
		const uint32_t id = program.add_custom_code();
		program.set_custom_shader_code(id, t.gen.custom_code());
		program.select_custom_code(id);
		for (uint32_t mask : is_particles ? std::vector<uint32_t>{ 0 } : scene_variants) {
			set_conditionals(program, mask, is_particles ? int(ParticlesShaderGLES3::CONDITIONAL_MAX) : int(S::CONDITIONAL_MAX));
			EXPECT_TRUE(program.bind()) << "conditionals 0x" << std::hex << mask << " of\n"
										<< code;
		}
		program.select_custom_code(0);
		program.free_custom_shader(id);
	}
	EXPECT_EQ(engine_reports(), 0u);
	scene.finalize();
	particles.finalize();
}

TEST_F(GLShaderCompilerTest, RenderModesAndBuiltInsReachTheShadersState) {
	ShaderCompilerGLES3 compiler;
	{
		Translation t;
		translate(compiler, "shader_type spatial;\nrender_mode blend_mul, depth_draw_never, cull_front, unshaded, depth_test_disable, vertex_lighting, world_vertex_coords, ensure_correct_normals;\n"
							"void vertex() { VERTEX = vec3(1.0); MODELVIEW_MATRIX = mat4(1.0); }\n"
							"void fragment() { ALPHA = 0.5; ALPHA_SCISSOR = 0.5; SSS_STRENGTH = 1.0; NORMALMAP = vec3(0.0); ALBEDO = texture(DEPTH_TEXTURE, SCREEN_UV).rgb * TIME; if (ALPHA > 0.0) { discard; } }\n",
				t);
		ASSERT_EQ(t.err, OK);
		const SpatialState &s = t.state;
		EXPECT_EQ(s.blend_mode, 3);
		EXPECT_EQ(s.depth_draw_mode, 2);
		EXPECT_EQ(s.cull_mode, 0);
		const bool all[] = { s.unshaded, s.no_depth_test, s.vertex_lighting, s.world_coords, s.correct_normals, s.uses_alpha, s.uses_alpha_scissor, s.uses_sss, s.uses_discard,
			s.uses_depth_texture, s.uses_time, s.uses_tangent, s.writes_modelview_or_projection, s.writes_vertex };
		for (size_t i = 0; i < sizeof(all) / sizeof(all[0]); i++) {
			EXPECT_TRUE(all[i]) << "flag " << i;
		}
		EXPECT_FALSE(s.uses_screen_texture);
		EXPECT_FALSE(t.gen.uses_vertex_time);
		EXPECT_TRUE(t.gen.uses_fragment_time);
	}
	{
		// Reading VERTEX is not writing it; TIME read by light is a fragment-side use.
		Translation t;
		translate(compiler, "shader_type spatial;\nfloat twice(float x) { return x * 2.0; }\nvoid vertex() { NORMAL = VERTEX * twice(1.0); }\nvoid light() { DIFFUSE_LIGHT = vec3(TIME); }\n", t);
		ASSERT_EQ(t.err, OK) << (errors->errors.empty() ? std::string() : errors->errors.back().error);
		EXPECT_FALSE(t.state.writes_vertex);
		EXPECT_EQ(t.state.cull_mode, 1);
		EXPECT_TRUE(t.state.uses_time);
		EXPECT_FALSE(t.gen.uses_vertex_time);
		EXPECT_TRUE(t.gen.uses_fragment_time);
	}
	{
		// A parse error leaves the record as it was and names the line.
		Translation t;
		t.gen.vertex_code = "kept";
		translate(compiler, "shader_type spatial;\nvoid fragment() {\n\tALBEDO = undefined_thing;\n}\n", t);
		EXPECT_NE(t.err, OK);
		EXPECT_EQ(text(t.gen.vertex_code), "kept");
		EXPECT_EQ(t.state.cull_mode, 1);
		ASSERT_FALSE(errors->errors.empty());
		EXPECT_EQ(errors->errors.back().line, 3);
		errors->errors.clear();
	}
}

// Two settings, read when a compiler is made, pick the defines of two render modes.
TEST_F(GLShaderCompilerTest, ShadingSettingsChooseTheDiffuseAndSpecularDefines) {
	ProjectSettings *made = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const char *const lambert = "rendering/quality/shading/force_lambert_over_burley";
	const char *const blinn = "rendering/quality/shading/force_blinn_over_ggx";
	const Variant before[2] = { ps->has_setting(lambert) ? ps->get(lambert) : Variant(), ps->has_setting(blinn) ? ps->get(blinn) : Variant() };
	struct Row {
		bool force_lambert, force_blinn;
		const char *defines;
	};
	const Row rows[] = {
		{ false, false, "#define DIFFUSE_BURLEY\n#define SPECULAR_SCHLICK_GGX\n" },
		{ true, false, "#define SPECULAR_SCHLICK_GGX\n" },
		{ false, true, "#define DIFFUSE_BURLEY\n#define SPECULAR_BLINN\n" },
		{ true, true, "#define SPECULAR_BLINN\n" },
	};
	for (const Row &row : rows) {
		ps->set_setting(lambert, row.force_lambert);
		ps->set_setting(blinn, row.force_blinn);
		ShaderCompilerGLES3 compiler;
		Translation t;
		translate(compiler, "shader_type spatial;\nrender_mode diffuse_burley, specular_schlick_ggx;\nvoid fragment() { ALBEDO = vec3(1.0); }\n", t);
		ASSERT_EQ(t.err, OK);
		EXPECT_EQ(t.defines(), row.defines) << "lambert " << row.force_lambert << ", blinn " << row.force_blinn;
	}
	ps->set_setting(lambert, before[0]);
	ps->set_setting(blinn, before[1]);
	if (made) {
		memdelete(made);
	}
}

TEST_F(GLShaderCompilerTest, TheMaterialBlockIsLaidOutAsGLLaysItOut) {
	const GLFunctions &gl = GLLoader::gl;
	ShaderCompilerGLES3 compiler;
	Translation t;
	translate(compiler, "shader_type spatial;\n"
						"uniform float a;\nuniform vec3 b;\nuniform mat4 c;\nuniform vec2 d;\nuniform bool e;\nuniform mat3 f;\nuniform ivec4 g;\nuniform sampler2D tex;\nuniform samplerCube cube;\n"
						"void fragment() { ALBEDO = vec3(a) + b + c[0].xyz + vec3(d, float(e)) + f[1] + vec3(g.xyz) + texture(tex, UV).rgb + texture(cube, NORMAL).rgb; }\n",
			t);
	ASSERT_EQ(t.err, OK);
	const uint32_t expected[] = { 0, 16, 32, 96, 104, 112, 160 };
	ASSERT_EQ(t.gen.uniform_offsets.size(), 7);
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ(t.gen.uniform_offsets[i], expected[i]) << i;
	}
	// g ends at 176: rounded to 176, then one row more.
	EXPECT_EQ(t.gen.uniform_block_size, 192u);
	ASSERT_EQ(t.gen.texture_uniform_names.size(), 2);
	EXPECT_EQ(String(t.gen.texture_uniform_names[0]), "m_tex");
	EXPECT_EQ(String(t.gen.texture_uniform_names[1]), "m_cube");
	EXPECT_EQ(t.gen.texture_types[1], ShaderLanguage::TYPE_SAMPLERCUBE);

	SceneShaderGLES3 scene;
	init_scene(scene);
	const uint32_t id = scene.add_custom_code();
	scene.set_custom_shader_code(id, t.gen.custom_code());
	scene.select_custom_code(id);
	ASSERT_TRUE(scene.bind());
	const GLuint program = scene.get_program();
	const char *const names[] = { "m_a", "m_b", "m_c", "m_d", "m_e", "m_f", "m_g" };
	for (int i = 0; i < 7; i++) {
		GLuint index = GL_INVALID_INDEX;
		gl.GetUniformIndices(program, 1, &names[i], &index);
		ASSERT_NE(index, GLuint(GL_INVALID_INDEX)) << names[i];
		GLint offset = -1;
		gl.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
		EXPECT_EQ(uint32_t(offset), expected[i]) << names[i];
	}
	const GLuint block = gl.GetUniformBlockIndex(program, "UniformData");
	ASSERT_NE(block, GLuint(GL_INVALID_INDEX));
	GLint size = 0;
	gl.GetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
	EXPECT_LE(uint32_t(size), t.gen.uniform_block_size);
	GLint binding = -1;
	gl.GetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_BINDING, &binding);
	EXPECT_EQ(binding, 1);
	// Material samplers count up from unit 0.
	const char *const samplers[] = { "m_tex", "m_cube" };
	for (int i = 0; i < 2; i++) {
		const GLint location = gl.GetUniformLocation(program, samplers[i]);
		ASSERT_NE(location, -1) << samplers[i];
		GLint unit = -1;
		gl.GetUniformiv(program, location, &unit);
		EXPECT_EQ(unit, i);
	}
	scene.finalize();
}

// A translated material drawn through the scene program with no light or
// ambient: the unshaded variant writes albedo and alpha, the shaded one its
// emission, and depth and height fog (from the frame's block) mix in.
TEST_F(GLShaderCompilerTest, ATranslatedMaterialDrawsThroughTheSceneProgramWithFog) {
	const GLFunctions &gl = GLLoader::gl;
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	init_scene(scene);
	ShaderCompilerGLES3 compiler;
	Translation t;
	translate(compiler, "shader_type spatial;\nvoid fragment() {\n\tEMISSION = vec3(UV.x, 0.3, UV.y);\n\tALBEDO = vec3(UV, 0.25);\n\tALPHA = 0.5 + 0.25 * UV.x;\n}\n", t);
	ASSERT_EQ(t.err, OK);
	const uint32_t id = scene.add_custom_code();
	scene.set_custom_shader_code(id, t.gen.custom_code());
	scene.select_custom_code(id);

	// The quad at view depth 0 facing the camera: position, normal, uv.
	static const float QUAD[28] = { -1, -1, 0, 0, 1, 0, 0, 1, -1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 1, 1, -1, 1, 0, 0, 1, 0, 1 };
	GLuint vao = 0, vbo = 0, ubo = 0;
	gl.GenVertexArrays(1, &vao);
	gl.BindVertexArray(vao);
	gl.GenBuffers(1, &vbo);
	gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(QUAD), QUAD, GL_STATIC_DRAW);
	const int attributes[3][3] = { { 0, 2, 0 }, { 1, 3, 2 }, { 4, 2, 5 } }; // location, components, first float
	for (const auto &a : attributes) {
		gl.EnableVertexAttribArray(a[0]);
		gl.VertexAttribPointer(a[0], a[1], GL_FLOAT, GL_FALSE, 28, (const void *)(size_t(a[2]) * 4));
	}
	gl.BindVertexArray(0);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	const int size = 8;
	const Target out = make_target(size, size, GL_RGBA32F);

	struct Fog {
		bool on, depth, height;
	};
	struct Row {
		const char *name;
		uint32_t conditionals;
		Fog fog;
	};
	const Row rows[] = {
		{ "unshaded", 1u << S::SHADELESS, { false, false, false } },
		{ "emission", 0, { false, false, false } },
		{ "emission in depth fog", 0, { true, true, false } },
		{ "emission in height fog", 0, { true, false, true } },
	};
	const float fog_color[3] = { 0.6f, 0.5f, 0.9f };
	for (const Row &row : rows) {
		set_conditionals(scene, row.conditionals, S::CONDITIONAL_MAX);
		ASSERT_TRUE(scene.bind()) << row.name;
		scene.set_uniform(S::WORLD_TRANSFORM, Transform());
		// The frame's block, filled by name at the offsets GL gives.
		const GLuint program = scene.get_program();
		const GLuint block = gl.GetUniformBlockIndex(program, "SceneData");
		GLint block_size = 0;
		gl.GetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &block_size);
		std::vector<uint8_t> data(size_t(block_size), 0);
		auto put = [&](const char *p_name, const std::vector<float> &p_values) {
			GLuint index = GL_INVALID_INDEX;
			gl.GetUniformIndices(program, 1, &p_name, &index);
			ASSERT_NE(index, GLuint(GL_INVALID_INDEX)) << p_name;
			GLint offset = 0;
			gl.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
			memcpy(&data[size_t(offset)], p_values.data(), p_values.size() * 4);
		};
		const std::vector<float> identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
		for (const char *m : { "projection_matrix", "inv_projection_matrix", "camera_inverse_matrix", "camera_matrix" }) {
			put(m, identity);
		}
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
			const uint32_t value = (flag[4] == 'd' ? row.fog.depth : row.fog.height) ? 1u : 0u;
			memcpy(&data[size_t(offset)], &value, 4);
		}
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
				const double u = (px + 0.5) / size, v = (py + 0.5) / size;
				const double x = u * 2 - 1, y = v * 2 - 1;
				double expected[4] = { u, 0.3, v, 0.5 + 0.25 * u };
				if (row.conditionals & (1u << S::SHADELESS)) {
					expected[1] = v;
					expected[2] = 0.25;
				}
				double amount = 0;
				if (row.fog.depth) {
					const double tz = std::min(1.0, std::max(0.0, (std::sqrt(x * x + y * y) - 0.2) / (1.2 - 0.2)));
					amount = std::pow(tz * tz * (3 - 2 * tz), 2.0) * 0.8;
				}
				if (row.fog.height) {
					const double th = (y + 1) / 2;
					amount = std::max(amount, th * th * (3 - 2 * th));
				}
				for (int c = 0; c < 3 && row.fog.on; c++) {
					expected[c] = expected[c] * (1 - amount) + fog_color[c] * amount;
				}
				for (int c = 0; c < 4; c++) {
					EXPECT_NEAR(read[(size_t(py) * size + px) * 4 + c], expected[c], 2.0 / 255.0) << row.name << ": pixel " << px << ", " << py << " channel " << c;
				}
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

// The bytes of one uniform block of a linked program, written by member name
// at the offsets GL reports.
struct BlockBytes {
	GLuint program;
	std::vector<uint8_t> data;
	BlockBytes(GLuint p_program, const char *p_block) :
			program(p_program) {
		const GLFunctions &gl = GLLoader::gl;
		GLint size = 0;
		gl.GetActiveUniformBlockiv(program, gl.GetUniformBlockIndex(program, p_block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
		data.assign(size_t(size), 0);
	}
	void put(const char *p_name, const std::vector<float> &p_values) {
		const GLFunctions &gl = GLLoader::gl;
		GLuint index = GL_INVALID_INDEX;
		gl.GetUniformIndices(program, 1, &p_name, &index);
		ASSERT_NE(index, GLuint(GL_INVALID_INDEX)) << p_name;
		GLint offset = 0;
		gl.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
		memcpy(&data[size_t(offset)], p_values.data(), p_values.size() * 4);
	}
	void bind(GLuint p_buffer, int p_binding) const {
		const GLFunctions &gl = GLLoader::gl;
		gl.BindBuffer(GL_UNIFORM_BUFFER, p_buffer);
		gl.BufferData(GL_UNIFORM_BUFFER, GLsizeiptr(data.size()), data.data(), GL_STREAM_DRAW);
		gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
		gl.BindBufferBase(GL_UNIFORM_BUFFER, p_binding, p_buffer);
	}
};

// A quad filling the view two units in front of the camera, facing it:
// position, normal (+z) and uv at locations 0, 1 and 4.
GLuint facing_quad(GLuint &r_buffer) {
	const GLFunctions &gl = GLLoader::gl;
	static const float QUAD[32] = { -1, -1, -2, 0, 0, 1, 0, 0, 1, -1, -2, 0, 0, 1, 1, 0, 1, 1, -2, 0, 0, 1, 1, 1, -1, 1, -2, 0, 0, 1, 0, 1 };
	GLuint vao = 0;
	gl.GenVertexArrays(1, &vao);
	gl.BindVertexArray(vao);
	gl.GenBuffers(1, &r_buffer);
	gl.BindBuffer(GL_ARRAY_BUFFER, r_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(QUAD), QUAD, GL_STATIC_DRAW);
	const int attributes[3][3] = { { 0, 3, 0 }, { 1, 3, 3 }, { 4, 2, 6 } }; // location, components, first float
	for (const auto &a : attributes) {
		gl.EnableVertexAttribArray(a[0]);
		gl.VertexAttribPointer(a[0], a[1], GL_FLOAT, GL_FALSE, 32, (const void *)(size_t(a[2]) * 4));
	}
	gl.BindVertexArray(0);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	return vao;
}

// One directional light on a flat surface two units in front of the camera:
// each diffuse model and the Blinn and GGX lobes give their equations' light.
TEST_F(GLShaderCompilerTest, TheDirectionalLightLightsAMaterialByItsModels) {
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

	const double albedo[3] = { 0.5, 0.6, 0.7 }, color[3] = { 1.2, 0.9, 0.6 };
	const double r = 0.6, amount = 0.8;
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
		translate(compiler, code.c_str(), t);
		ASSERT_EQ(t.err, OK) << code;
		const uint32_t id = scene.add_custom_code();
		scene.set_custom_shader_code(id, t.gen.custom_code());
		scene.select_custom_code(id);
		set_conditionals(scene, 1u << S::USE_LIGHT_DIRECTIONAL, S::CONDITIONAL_MAX);
		ASSERT_TRUE(scene.bind()) << code;
		scene.set_uniform(S::WORLD_TRANSFORM, Transform());

		BlockBytes frame(scene.get_program(), "SceneData");
		const std::vector<float> identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
		frame.put("projection_matrix", { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1 });
		for (const char *m : { "inv_projection_matrix", "camera_inverse_matrix", "camera_matrix" }) {
			frame.put(m, identity);
		}
		frame.put("reflection_multiplier", { 1.0f });
		frame.put("z_far", { 100.0f });
		frame.bind(buffers[0], 0);
		BlockBytes light(scene.get_program(), "DirectionalLightData");
		light.put("light_direction_attenuation", { float(-L[0]), float(-L[1]), float(-L[2]), 1.0f });
		light.put("light_color_energy", { float(color[0]), float(color[1]), float(color[2]), 1.0f });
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
				double f = NdotL / M_PI;
				if (row.model == WRAP) {
					f = std::max(0.0, (NdotL + r) / ((1 + r) * (1 + r)));
				} else if (row.model == TOON) {
					const double tt = std::min(1.0, std::max(0.0, (NdotL + r) / (r + r)));
					f = tt * tt * (3 - 2 * tt);
				} else if (row.model == BURLEY) {
					const double g = 2 * LdotH * LdotH * r - 0.5;
					f = (1 + g * std::pow(1 - NdotV, 5)) * (1 + g * std::pow(1 - NdotL, 5)) * NdotL / M_PI;
				}
				double spec = 0;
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
						auto g1 = [&](double u) { return 0.5 / (u * (1 - k) + k); };
						const double f0 = 0.16 * 0.5 * 0.5;
						const double F = f0 + (1 - f0) * std::pow(1 - LdotH, 5);
						s = NdotL * D * F * g1(NdotL) * g1(NdotV) * amount;
					}
					const double expected = color[c] * albedo[c] * f + color[c] * s;
					EXPECT_NEAR(read[(size_t(py) * size + px) * 4 + c], expected, 2.0 / 255.0) << row.render_mode << "pixel " << px << ", " << py << " channel " << c;
				}
				EXPECT_NEAR(read[(size_t(py) * size + px) * 4 + 3], 1.0, 1e-6);
			}
		}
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
TEST_F(GLShaderCompilerTest, OmniAndSpotLightsComeByIndexWithTheirAttenuation) {
	const GLFunctions &gl = GLLoader::gl;
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	init_scene(scene);
	ShaderCompilerGLES3 compiler;
	Translation t;
	translate(compiler, "shader_type spatial;\nvoid fragment() {\n\tALBEDO = vec3(0.5, 0.6, 0.7);\n}\n", t);
	ASSERT_EQ(t.err, OK);
	const uint32_t id = scene.add_custom_code();
	scene.set_custom_shader_code(id, t.gen.custom_code());
	scene.select_custom_code(id);

	GLuint vbo = 0, buffers[4] = {};
	const GLuint vao = facing_quad(vbo);
	gl.GenBuffers(4, buffers);
	const int size = 8;
	const Target out = make_target(size, size, GL_RGBA32F);

	const double albedo[3] = { 0.5, 0.6, 0.7 }, color[3] = { 2.0, 1.5, 1.0 };
	const double light_pos[3] = { 0.3, -0.2, -1.0 }, inv_radius = 1.0 / 2.5, exponent = 1.5;
	// The spot looks down -z, slightly tilted; cut-off at about 40 degrees.
	double dir[3] = { 0.1, 0.0, -1.0 };
	const double dlen = std::sqrt(dir[0] * dir[0] + dir[2] * dir[2]);
	dir[0] /= dlen;
	dir[2] /= dlen;
	const double cutoff = 0.766, spot_exponent = 2.0;

	set_conditionals(scene, 1u << S::USE_FORWARD_LIGHTING, S::CONDITIONAL_MAX);
	ASSERT_TRUE(scene.bind());
	const GLuint program = scene.get_program();
	BlockBytes frame(program, "SceneData");
	const std::vector<float> identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	frame.put("projection_matrix", { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1 });
	for (const char *m : { "inv_projection_matrix", "camera_inverse_matrix", "camera_matrix" }) {
		frame.put(m, identity);
	}
	frame.put("reflection_multiplier", { 1.0f });
	frame.put("z_far", { 100.0f });
	frame.bind(buffers[0], 0);
	// The lights sit at index 1 (omni) and 2 (spot) of their arrays.
	BlockBytes omni(program, "OmniLightData"), spot(program, "SpotLightData"), probes(program, "ReflectionProbeData");
	const std::vector<float> position = { float(light_pos[0]), float(light_pos[1]), float(light_pos[2]), float(inv_radius) };
	const std::vector<float> energy = { float(color[0]), float(color[1]), float(color[2]), 1.0f };
	omni.put("omni_lights[1].light_pos_inv_radius", position);
	omni.put("omni_lights[1].light_direction_attenuation", { 0, 0, 0, float(exponent) });
	omni.put("omni_lights[1].light_color_energy", energy);
	omni.put("omni_lights[1].light_params", { 0, 0, 1, 0 });
	spot.put("spot_lights[2].light_pos_inv_radius", position);
	spot.put("spot_lights[2].light_direction_attenuation", { float(dir[0]), float(dir[1]), float(dir[2]), float(exponent) });
	spot.put("spot_lights[2].light_color_energy", energy);
	spot.put("spot_lights[2].light_params", { float(spot_exponent), float(cutoff), 1, 0 });
	omni.bind(buffers[1], 4);
	spot.bind(buffers[2], 5);
	probes.bind(buffers[3], 6);
	scene.set_uniform(S::WORLD_TRANSFORM, Transform());
	scene.set_uniform(S::REFLECTION_COUNT, 0);

	for (bool is_spot : { false, true }) {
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
				double a = nd < 1 ? std::pow(1 - nd, exponent) : 0;
				if (is_spot) {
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
TEST_F(GLShaderCompilerTest, SkinnedAndInstancedQuadsLandWhereTheirMatricesSay) {
	const GLFunctions &gl = GLLoader::gl;
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	init_scene(scene);
	ShaderCompilerGLES3 compiler;
	Translation t;
	translate(compiler, "shader_type spatial;\nrender_mode unshaded;\nvoid fragment() {\n\tALBEDO = COLOR.rgb;\n}\n", t);
	ASSERT_EQ(t.err, OK);
	const uint32_t id = scene.add_custom_code();
	scene.set_custom_shader_code(id, t.gen.custom_code());
	scene.select_custom_code(id);

	// The bone texture: rows of 3x4 transforms, translations only.
	const int bones_wide = 256, bones_high = 6;
	std::vector<float> bones(size_t(bones_wide) * bones_high * 4, 0.0f);
	auto put_bone = [&](int p_bone, float p_x, float p_y) {
		const int column = p_bone % 256, row = (p_bone / 256) * 3;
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
	bind_texture(scene.get_max_texture_units() - 1, GL_TEXTURE_2D, skeleton);

	// A quad over [0, 0.5] x [0, 0.5], white, with its bones and weights.
	const float quad[4][2] = { { 0, 0 }, { 0.5f, 0 }, { 0.5f, 0.5f }, { 0, 0.5f } };
	GLuint vao = 0, buffers[5] = {};
	gl.GenVertexArrays(1, &vao);
	gl.GenBuffers(5, buffers);
	gl.BindVertexArray(vao);
	auto array = [&](GLuint p_buffer, int p_location, int p_components, const void *p_data, size_t p_size, bool p_integer, int p_divisor) {
		gl.BindBuffer(GL_ARRAY_BUFFER, p_buffer);
		gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(p_size), p_data, GL_STATIC_DRAW);
		gl.EnableVertexAttribArray(p_location);
		if (p_integer) {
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

	auto draw = [&](uint32_t p_conditionals, int p_instances) {
		set_conditionals(scene, (1u << S::SHADELESS) | p_conditionals, S::CONDITIONAL_MAX);
		ASSERT_TRUE(scene.bind());
		scene.set_uniform(S::WORLD_TRANSFORM, Transform());
		BlockBytes block(scene.get_program(), "SceneData");
		const std::vector<float> identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
		for (const char *m : { "projection_matrix", "inv_projection_matrix", "camera_inverse_matrix", "camera_matrix" }) {
			block.put(m, identity);
		}
		block.bind(buffers[4], 0);
		gl.BindFramebuffer(GL_FRAMEBUFFER, out.fbo);
		gl.Viewport(0, 0, size, size);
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
	const Skin skins[] = {
		{ { 256, 0, 0, 0 }, { 1, 0, 0, 0 }, -0.75, -0.25, "bone 256" },
		{ { 256, 511, 0, 0 }, { 0.5f, 0.5f, 0, 0 }, -0.25, 0.25, "bones 256 and 511 halved" },
	};
	for (const Skin &skin : skins) {
		uint32_t indices[4][4];
		float weights[4][4];
		for (int v = 0; v < 4; v++) {
			memcpy(indices[v], skin.bones, 16);
			memcpy(weights[v], skin.weights, 16);
		}
		gl.BindVertexArray(vao);
		array(buffers[3], 6, 4, indices, sizeof(indices), true, 0);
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
	gl.DisableVertexAttribArray(6);
	gl.DisableVertexAttribArray(7);
	gl.BindBuffer(GL_ARRAY_BUFFER, buffers[3]);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(instances), instances, GL_STATIC_DRAW);
	for (int l = 0; l < 4; l++) {
		gl.EnableVertexAttribArray(8 + l);
		gl.VertexAttribPointer(8 + l, 4, GL_FLOAT, GL_FALSE, 64, (const void *)(size_t(l) * 16));
		gl.VertexAttribDivisor(8 + l, 1);
	}
	gl.BindVertexArray(0);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	draw(1u << S::USE_INSTANCING, 2);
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
TEST_F(GLShaderCompilerTest, DepthPassesBiasBySlopeAwayFromTheLight) {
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
	set_conditionals(scene, 1u << S::RENDER_DEPTH, S::CONDITIONAL_MAX);
	ASSERT_TRUE(scene.bind());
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
		turn.origin = Vector3(0, 0, -2) - turn.basis.xform(Vector3(0, 0, -2)); // about the quad's centre
		scene.set_uniform(S::WORLD_TRANSFORM, turn);
		gl.BindFramebuffer(GL_FRAMEBUFFER, out.fbo);
		gl.Viewport(0, 0, size, size);
		gl.ClearDepth(1.0);
		gl.Clear(GL_DEPTH_BUFFER_BIT);
		gl.Enable(GL_DEPTH_TEST);
		gl.DepthFunc(GL_ALWAYS);
		gl.BindVertexArray(vao);
		gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
		gl.BindVertexArray(0);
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
TEST_F(GLShaderCompilerTest, TheDirectionalShadowTintsWhatTheMapHides) {
	const GLFunctions &gl = GLLoader::gl;
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	init_scene(scene);
	ShaderCompilerGLES3 compiler;
	Translation t;
	translate(compiler, "shader_type spatial;\nvoid fragment() {\n\tALBEDO = vec3(0.5, 0.6, 0.7);\n}\n", t);
	ASSERT_EQ(t.err, OK);
	const uint32_t id = scene.add_custom_code();
	scene.set_custom_shader_code(id, t.gen.custom_code());
	scene.select_custom_code(id);

	// The map: 16 texels wide, the left half at depth 0.2 (in front of the
	// surface at 0.5), the right half at 0.8.
	const int map_w = 16, map_h = 4;
	std::vector<float> map(size_t(map_w) * map_h);
	for (int i = 0; i < map_w * map_h; i++) {
		map[i] = (i % map_w) < 8 ? 0.2f : 0.8f;
	}
	const GLuint shadow = make_texture(GL_TEXTURE_2D, map_w, map_h, 1, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, map.data());
	gl.BindTexture(GL_TEXTURE_2D, shadow);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	const int size = 8;
	const Target out = make_target(size, size, GL_RGBA32F);
	GLuint vbo = 0, buffers[2] = {};
	const GLuint vao = facing_quad(vbo);
	gl.GenBuffers(2, buffers);
	bind_texture(scene.get_max_texture_units() - 4, GL_TEXTURE_2D, shadow);

	const double albedo[3] = { 0.5, 0.6, 0.7 }, color[3] = { 1.2, 0.9, 0.6 }, tint[3] = { 0.2, 0.1, 0.3 };
	const double L[3] = { 0, 0, 1 }; // straight at the surface
	for (bool pcf5 : { false, true }) {
		set_conditionals(scene, (1u << S::USE_LIGHT_DIRECTIONAL) | (1u << S::LIGHT_DIRECTIONAL_SHADOW) | (pcf5 ? 1u << S::SHADOW_MODE_PCF_5 : 0), S::CONDITIONAL_MAX);
		ASSERT_TRUE(scene.bind());
		scene.set_uniform(S::WORLD_TRANSFORM, Transform());
		BlockBytes frame(scene.get_program(), "SceneData");
		const std::vector<float> identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
		frame.put("projection_matrix", { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1 });
		for (const char *m : { "inv_projection_matrix", "camera_inverse_matrix", "camera_matrix" }) {
			frame.put(m, identity);
		}
		frame.put("reflection_multiplier", { 1.0f });
		frame.put("z_far", { 100.0f });
		frame.put("directional_shadow_pixel_size", { 1.0f / map_w, 1.0f / map_h });
		frame.bind(buffers[0], 0);
		BlockBytes light(scene.get_program(), "DirectionalLightData");
		light.put("light_direction_attenuation", { float(-L[0]), float(-L[1]), float(-L[2]), 1.0f });
		light.put("light_color_energy", { float(color[0]), float(color[1]), float(color[2]), 1.0f });
		light.put("shadow_color_contact", { float(tint[0]), float(tint[1]), float(tint[2]), 0.0f });
		// View space to the map: xy from [-1, 1] to [0, 1], every point at depth 0.5.
		light.put("shadow_matrix1", { 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1 });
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
				const int offsets[5] = { 0, 1, -1, 0, 0 };
				const int taps = pcf5 ? 5 : 1;
				for (int k = 0; k < taps; k++) {
					const int c = std::min(map_w - 1, std::max(0, column + offsets[k]));
					lit += c >= 8 ? 1.0 : 0.0;
				}
				lit /= taps;
				for (int c = 0; c < 3; c++) {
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

} // namespace QV_TEST_UNIT
