// Spatial and particle material shaders through the compiler: the GLSL each
// built-in, render mode and statement turns into, the defines and flags the
// renderer reads back, the material block's layout as GL itself lays it out,
// and every translated shader linking inside the program it is made for
// (scene or particles; canvas items too for the one that reads every
// built-in) in the variants the renderers draw it with.

#include "tests/drivers/gles3/gl_program_fixture.h"

#include "core/config/project_settings.h"
#include "drivers/gles3/program_classes_gles3.h"
#include "drivers/gles3/shader_compiler_gles3.h"

#include <string>

namespace QV_TEST_UNIT {

// The render state of one spatial shader, as the storage registers it.
struct SpatialState {
	// Holds the position of the named mode in fill()'s blends table: 0 blend_mix, 1 blend_add, 2
	// blend_sub, 3 blend_mul. A shader that names no blend mode leaves the 0.
	int blend_mode = 0;
	// Same scheme over the depths table: 0 opaque, 1 always, 2 never, 3 alpha prepass.
	int depth_draw_mode = 0;
	// 0 culls front, 1 culls back, 2 culls nothing. It starts at 1 and not 0, so a shader without
	// a cull mode reads as cull_back; the tests below check that value after a compile that names
	// none and after one that fails.
	int cull_mode = 1;
	bool unshaded = false, no_depth_test = false, vertex_lighting = false, world_coords = false, correct_normals = false;
	// These are raised through use_flag_targets, by the shader mentioning the built-in (or
	// discard), not by a render mode.
	bool uses_alpha = false, uses_alpha_scissor = false, uses_sss = false, uses_discard = false, uses_screen_texture = false;
	// The writes_ flags go through write_flag_targets instead, so reading VERTEX or a matrix
	// leaves them false.
	bool uses_depth_texture = false, uses_time = false, uses_tangent = false, writes_modelview_or_projection = false, writes_vertex = false;

	// Hands the compiler the addresses of this object's own fields, so the object must stay where
	// it is until the compile is over. Nothing is reset here: a flag raised by an earlier compile
	// would stay raised, which is why each compile below gets a fresh Translation.
	void fill(ShaderCompilerGLES3::IdentifierActions &r_actions) {
		const char *const blends[] = { "blend_mix", "blend_add", "blend_sub", "blend_mul" };
		const char *const depths[] = { "depth_draw_opaque", "depth_draw_always", "depth_draw_never", "depth_draw_alpha_prepass" };
		const char *const culls[] = { "cull_front", "cull_back", "cull_disabled" };
		for (int i = 0; i < 4; i++) {
			// The pair is the field to set and the value to put there: meeting blend_mul stores 3
			// in blend_mode. The order of the three tables is therefore the meaning of the
			// numbers, and the tests compare against those numbers.
			r_actions.mode_int_targets[blends[i]] = Pair<int *, int>(&blend_mode, i);
			r_actions.mode_int_targets[depths[i]] = Pair<int *, int>(&depth_draw_mode, i);
		}
		// A loop of its own because the cull table has three entries, one fewer than the other
		// two.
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
		// NORMALMAP raises the same flag as TANGENT, so a shader that sets only a normal map still
		// counts as using tangents.
		r_actions.use_flag_targets["NORMALMAP"] = &uses_tangent;
		// Both matrices share one flag: writing either one is enough to raise it, and the flag
		// does not tell which it was.
		r_actions.write_flag_targets["MODELVIEW_MATRIX"] = &writes_modelview_or_projection;
		r_actions.write_flag_targets["PROJECTION_MATRIX"] = &writes_modelview_or_projection;
		r_actions.write_flag_targets["VERTEX"] = &writes_vertex;
	}
};

// Everything one compile yields. During the compile the actions point into uniforms and state, so
// a Translation is filled in place by reference and is not returned by value from translate().
struct Translation {
	// Starts as a failure, so a Translation that was never compiled cannot pass for a good one.
	Error err = FAILED;
	ShaderCompilerGLES3::GeneratedCode gen;
	Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
	SpatialState state;

	// Joins the defines in the order the compiler emitted them, repeats included. The cases rely
	// on that: one expected fragment can span several defines and so checks their order and that
	// nothing stands between them.
	std::string defines() const {
		std::string out;
		for (int i = 0; i < gen.defines.size(); i++) {
			out += gen.defines[i].get_data();
		}
		return out;
	}
};

// Compiles p_code into r_out with a fresh set of actions. The actions die with this call, but what
// they point at belongs to r_out, so the results outlive them.
void translate(ShaderCompilerGLES3 &p_compiler, const char *p_code, Translation &r_out) {
	ShaderCompilerGLES3::IdentifierActions actions;
	const String code = String(p_code);
	// The mode comes from the first characters of the code, so shader_type has to open the string,
	// with no blank or comment before it and one space inside. Code that matches neither prefix is
	// compiled as spatial.
	const RedoruRezize::ShaderMode mode = code.begins_with("shader_type particles") ? RedoruRezize::SHADER_PARTICLES : code.begins_with("shader_type canvas_item") ? RedoruRezize::SHADER_CANVAS_ITEM : RedoruRezize::SHADER_SPATIAL;
	// The fields describe spatial render modes and built-ins, so for particles and canvas items
	// state keeps its starting values and says nothing about the shader.
	if (mode == RedoruRezize::SHADER_SPATIAL) {
		r_out.state.fill(actions);
	}
	actions.uniforms = &r_out.uniforms;
	r_out.err = p_compiler.compile(mode, code, &actions, "res://probe.shader", r_out.gen);
}

std::string text(const String &p_string) {
	// The buffer made by utf8() is a temporary that lasts until the end of this statement;
	// returning std::string copies the characters out before it goes.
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

// Turns a Piece into searchable text. A new Piece needs its own case here, since the switch has no
// default branch.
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
	// Reached only by a value outside the enum. The empty text fails any present check, but an
	// absent check would pass on it without having looked at anything.
	return std::string();
}

// A fragment is matched as a plain substring, so its tabs, line breaks and spaces count. Leading
// tabs also pin down how deeply the statement is nested.
struct Expect {
	Piece piece;
	const char *fragment;
};

// The cases are written as brace lists, so the field order is part of their meaning: swapping
// present and absent would still compile and turn the checks around.
struct TranslationCase {
	const char *code;
	std::vector<Expect> present;
	std::vector<Expect> absent;
};

// Covers the common path in one shader: cull_disabled gives DO_SIDE_CHECK, the two uniforms bring
// USE_MATERIAL, and reading UV brings ENABLE_UV_INTERP. The vec4 goes into the material block,
// while the sampler is declared on its own in the globals of both stages.
const char *const BASIC = "shader_type spatial;\n"
						  "render_mode unshaded, cull_disabled, diffuse_toon, specular_schlick_ggx;\n"
						  "uniform vec4 tint : hint_color;\n"
						  "uniform sampler2D tex : hint_albedo;\n"
						  "void fragment() {\n"
						  "\tALBEDO = texture(tex, UV).rgb * tint.rgb;\n"
						  "}\n";

// The expected text follows a few regular changes. User names gain m_, built-ins take the
// program's own variable names (UV becomes uv_interp), and binary operations are wrapped in
// parentheses, so a * b * c comes out as ((a*b)*c). A double underscore, which GLSL reserves, is
// replaced: unused__fn would appear as m_unused_dus_fn.
std::vector<TranslationCase> spatial_and_particle_cases() {
	// Spacing separates two paths. A constructor of literals alone is printed as one constant
	// without spaces, vec3(1.0,0.5,2.0), while one with an expression inside keeps them, vec3(0.0,
	// m_speed, 0.0). A define may come out twice when two built-ins ask for it, as NORMALMAP and
	// NORMALMAP_DEPTH both do for ENABLE_NORMALMAP.
	return {
		{ BASIC,
				{ { DEFINES, "#define DO_SIDE_CHECK\n#define DIFFUSE_TOON\n#define SPECULAR_SCHLICK_GGX\n#define USE_MATERIAL\n#define ENABLE_UV_INTERP\n" },
						{ FRAGMENT, "\t{\n\t\talbedo=(texture(m_tex, uv_interp).rgb*m_tint.rgb);\n\t}\n" },
						{ VERTEX_GLOBALS, "uniform sampler2D m_tex;\n" }, { FRAGMENT_GLOBALS, "uniform sampler2D m_tex;\n" },
						{ BLOCK, "vec4 m_tint;\n" } },
				{ { DEFINES, "USE_LIGHT_SHADER_CODE" } } },
		// An assignment used as a value keeps its parentheses.
		{ "shader_type spatial;\n"
		  "void fragment() {\n"
		  "\tfloat a = 1.0;\n"
		  "\tfloat x = (a = 2.0) + 1.0;\n"
		  "\tALBEDO = vec3(x, a, 0.0);\n"
		  "}\n",
				{ { FRAGMENT, "m_x=((m_a=2.0)+1.0);" } },
				{ { FRAGMENT, "m_x=(m_a=2.0+1.0)" } } },
		// A chained assignment keeps its target bare, so both are set.
		{ "shader_type spatial;\n"
		  "void fragment() {\n"
		  "\tfloat x = 1.0;\n"
		  "\tfloat y = 1.0;\n"
		  "\tx = y = 0.0;\n"
		  "\tALBEDO = vec3(x, y, 0.0);\n"
		  "}\n",
				{ { FRAGMENT, "m_x=m_y=0.0;" } },
				{ { FRAGMENT, "(m_x=m_y)" } } },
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
	// The defines are appended after init() and before a caller binds any variant, so every
	// variant built in these tests is compiled with the same limits.
	r_scene.init();
	r_scene.append_define("#define MAX_LIGHT_DATA_STRUCTS 409\n");
	r_scene.append_define("#define MAX_FORWARD_LIGHTS 8\n");
	r_scene.append_define("#define MAX_REFLECTION_DATA_STRUCTS 455\n");
	r_scene.append_define("#define MAX_SKELETON_BONES 1365\n");
}

// Each case is checked twice: first the translated text, then the same code installed as custom
// code and linked in several variants. The text check pins the exact output, and the link check
// catches output that looks right but does not fit the program around it.
TEST_F(GLShaderCompilerTest, SpatialAndParticleShadersBecomeTheProgramsGLSLAndLinkInThem) {
	typedef SceneShaderGLES3 S;
	SceneShaderGLES3 scene;
	ParticlesShaderGLES3 particles;
	init_scene(scene);
	particles.init();
	// Unlit, depth only, and lit with shadows, lights and the radiance map.
	const std::vector<uint32_t> scene_variants = { 0, 1u << S::RENDER_DEPTH,
		(1u << S::USE_LIGHT_DIRECTIONAL) | (1u << S::USE_FORWARD_LIGHTING) | (1u << S::USE_SHADOW) | (1u << S::LIGHT_DIRECTIONAL_SHADOW) | (1u << S::USE_RADIANCE_MAP) | (1u << S::USE_MULTIPLE_RENDER_TARGETS) };
	// In a mask, bit n switches on the conditional numbered n in the program's own enum, and 0
	// leaves all of them off. Masks are therefore not interchangeable between programs.
	const std::vector<uint32_t> particle_variants = { 0, 1u << ParticlesShaderGLES3::USE_FRACTIONAL_DELTA };

	// One compiler serves all the cases in turn, so anything a compile left behind in it could
	// surface in the text of the next case.
	ShaderCompilerGLES3 compiler;
	for (const TranslationCase &c : spatial_and_particle_cases()) {
		Translation t;
		translate(compiler, c.code, t);
		// An assertion, because there is nothing to search or link after a failed compile. The
		// captured error is read only if there is one, as back() on an empty vector is undefined.
		ASSERT_EQ(t.err, OK) << (errors->errors.empty() ? std::string() : errors->errors.back().error) << "\n"
							 << c.code;
		for (const Expect &e : c.present) {
			EXPECT_NE(piece(t, e.piece).find(e.fragment), std::string::npos) << "missing [" << e.fragment << "] in\n"
																			 << piece(t, e.piece) << "\nof\n"
																			 << c.code;
		}
		// These fragments are the wrong forms of the same output, such as m_x=(m_a=2.0+1.0), which
		// GLSL would read as assigning 3.0 to m_a instead of 2.0.
		for (const Expect &e : c.absent) {
			EXPECT_EQ(piece(t, e.piece).find(e.fragment), std::string::npos) << "unexpected [" << e.fragment << "] in\n"
																			 << piece(t, e.piece);
		}

		const bool is_particles = String(c.code).begins_with("shader_type particles");
		// Both branches are cast to the base class because the conditional operator needs one
		// common type; without the casts two unrelated derived classes would not compile here.
		ShaderGLES3 &program = is_particles ? static_cast<ShaderGLES3 &>(particles) : static_cast<ShaderGLES3 &>(scene);
		// The order matters: get an id, attach the code to it, select it, and only then bind, so
		// that the variant bound is the one holding this case's code.
		const uint32_t id = program.add_custom_code();
		program.set_custom_shader_code(id, t.gen.custom_code());
		program.select_custom_code(id);
		for (uint32_t mask : is_particles ? particle_variants : scene_variants) {
			// The count has to come from the same enum as the mask, hence the choice by program
			// here as well.
			set_conditionals(program, mask, is_particles ? int(ParticlesShaderGLES3::CONDITIONAL_MAX) : int(S::CONDITIONAL_MAX));
			EXPECT_TRUE(bind_usable(program)) << "conditionals 0x" << std::hex << mask << " of\n"
										<< c.code;
		}
		// Goes back to code 0 before the id is freed, so the program does not keep a freed id
		// selected when the next case starts.
		program.select_custom_code(0);
		program.free_custom_shader(id);
	}
	// Linking may succeed and still leave complaints behind, so the error count is checked apart
	// from bind_usable(), over all cases together and before the programs are torn down.
	EXPECT_EQ(engine_reports(), 0u);
	scene.finalize();
	particles.finalize();
}

// One shader per mode that reads every built-in of every stage the language
// offers and writes back each one it may write, so every rename must name a
// variable the program has in scope, of a type the language agrees with.
std::string every_builtin_shader(RedoruRezize::ShaderMode p_mode) {
	std::string code = p_mode == RedoruRezize::SHADER_PARTICLES ? "shader_type particles;\n" : p_mode == RedoruRezize::SHADER_CANVAS_ITEM ? "shader_type canvas_item;\n" : "shader_type spatial;\n";
	// The built-ins are taken from the language's own tables, so one added there is tested with no
	// change here, as long as its type fits a branch below.
	const Map<StringName, ShaderLanguage::FunctionInfo> &stages = ShaderTypes::get_singleton()->get_stage_functions(p_mode);
	for (const Map<StringName, ShaderLanguage::FunctionInfo>::Element *stage = stages.front(); stage; stage = stage->next()) {
		// Each stage is a function of its own with its own accumulator. Adding every read to acc
		// gives each built-in a real use in an expression, whatever its type.
		code += "void " + text(stage->key()) + "() {\n\tfloat acc = 0.0;\n";
		for (const Map<StringName, ShaderLanguage::BuiltInInfo>::Element *b = stage->value().built_ins.front(); b; b = b->next()) {
			const std::string name = text(b->key());
			const std::string type = text(ShaderLanguage::get_datatype_name(b->value().type));
			std::string read;
			// The chain reduces a built-in to one float by the name of its type. A vec3 NORMAL
			// gives acc += NORMAL.x, a mat4 WORLD_MATRIX gives acc += WORLD_MATRIX[0].x, and a
			// bool goes through a ternary because the shader language is strict about mixing
			// types.
			if (type == "float") {
				read = name;
			} else if (type == "bool") {
				read = "(" + name + " ? 1.0 : 0.0)";
			} else if (type == "int" || type == "uint") {
				read = "float(" + name + ")";
			} else if (type.compare(0, 3, "vec") == 0) {
				// The prefix is compared from the first character, so vec2, vec3 and vec4 match
				// but ivec and bvec names do not; those fall through to the last branch, which
				// converts their x to float.
				read = name + ".x";
			} else if (type.compare(0, 3, "mat") == 0) {
				read = name + "[0].x";
			} else if (type == "sampler2D") {
				read = "texture(" + name + ", vec2(0.5)).x";
			} else {
				read = "float(" + name + ".x)";
			}
			code += "\tacc += " + read + ";\n";
			// Constant built-ins may only be read, and a sampler can never be assigned. For the
			// rest, assigning the name to itself makes the GLSL compiler check that the renamed
			// variable is writable and has a matching type, with no need to invent a value per
			// type.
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
	typedef CanvasShaderGLES3 C;
	SceneShaderGLES3 scene;
	ParticlesShaderGLES3 particles;
	CanvasShaderGLES3 canvas;
	init_scene(scene);
	particles.init();
	canvas.init();
	// Without USE_MULTIPLE_RENDER_TARGETS, which is added to just one of the variants below, so
	// the lit code is built both with and without that output layout.
	const uint32_t lit = (1u << S::USE_LIGHT_DIRECTIONAL) | (1u << S::USE_FORWARD_LIGHTING) | (1u << S::USE_SHADOW) | (1u << S::LIGHT_DIRECTIONAL_SHADOW) | (1u << S::USE_RADIANCE_MAP);
	// A canvas shader that reads VERTEX and MODULATE takes the wide vertex
	// with the modulate; the light passes, shadows, lone rects, multimeshes
	// and particles add theirs.
	const uint32_t wide = (1u << C::USE_ATTRIB_MODULATE) | (1u << C::USE_ATTRIB_LARGE_VERTEX);
	// Built on top of wide, since the generated canvas shader reads the same vertex built-ins in a
	// lit pass as in an unlit one.
	const uint32_t canvas_lit = wide | (1u << C::USE_LIGHTING);
	// Ties a program to its mode and to masks numbered by its own enum. The pointer is borrowed:
	// the three programs are declared earlier in this function and outlive the table.
	struct Program {
		RedoruRezize::ShaderMode mode;
		ShaderGLES3 *program;
		int conditional_count;
		std::vector<uint32_t> variants;
	};
	// Variants are chosen to change which variables are in scope: a built-in may resolve in the
	// plain variant and be missing once instancing, vertex lighting or depth-only drawing compiles
	// out its declaration. The canvas row has no 0 mask, because every one of its variants carries
	// wide.
	const Program programs[] = {
		{ RedoruRezize::SHADER_SPATIAL, &scene, S::CONDITIONAL_MAX,
				{ 0, 1u << S::RENDER_DEPTH, (1u << S::RENDER_DEPTH) | (1u << S::RENDER_DEPTH_DUAL_PARABOLOID), lit | (1u << S::USE_MULTIPLE_RENDER_TARGETS),
						lit | (1u << S::USE_VERTEX_LIGHTING), (1u << S::USE_INSTANCING) | (1u << S::USE_SKELETON) | (1u << S::USE_LIGHTMAP), 1u << S::SHADELESS } },
		{ RedoruRezize::SHADER_PARTICLES, &particles, ParticlesShaderGLES3::CONDITIONAL_MAX, { 0 } },
		{ RedoruRezize::SHADER_CANVAS_ITEM, &canvas, C::CONDITIONAL_MAX,
				{ wide, canvas_lit, canvas_lit | (1u << C::USE_SHADOWS) | (1u << C::SHADOW_FILTER_PCF5) | (1u << C::USE_RGBA_SHADOWS) | (1u << C::SHADOW_USE_GRADIENT),
						wide | (1u << C::USE_TEXTURE_RECT) | (1u << C::USE_PIXEL_SNAP), wide | (1u << C::USE_INSTANCING) | (1u << C::USE_INSTANCE_CUSTOM),
						wide | (1u << C::USE_INSTANCING) | (1u << C::USE_PARTICLES) } },
	};
	ShaderCompilerGLES3 compiler;
	for (const Program &p : programs) {
		// Kept in a named string because translate() takes a bare pointer and the failure messages
		// below print the source again.
		const std::string code = every_builtin_shader(p.mode);
		Translation t;
		translate(compiler, code.c_str(), t);
		ASSERT_EQ(t.err, OK) << (errors->errors.empty() ? std::string() : errors->errors.back().error) << "\n"
							 << code;
		ShaderGLES3 &program = *p.program;
		const uint32_t id = program.add_custom_code();
		program.set_custom_shader_code(id, t.gen.custom_code());
		program.select_custom_code(id);
		// All variants of one mode share the same custom code, so a failure in only some of them
		// points at the conditionals printed in the message and not at the translation as a whole.
		for (uint32_t mask : p.variants) {
			set_conditionals(program, mask, p.conditional_count);
			EXPECT_TRUE(bind_usable(program)) << "conditionals 0x" << std::hex << mask << " of\n"
										<< code;
		}
		program.select_custom_code(0);
		program.free_custom_shader(id);
	}
	EXPECT_EQ(engine_reports(), 0u);
	scene.finalize();
	particles.finalize();
	canvas.finalize();
}

// Each block below uses a new Translation, because the compiler only raises flags and stores
// modes; reusing one would let the first block's values answer for the second.
TEST_F(GLShaderCompilerTest, RenderModesAndBuiltInsReachTheShadersState) {
	ShaderCompilerGLES3 compiler;
	{
		Translation t;
		// The three modes are picked to differ from their starting values (3, 2 and 0 against 0, 0
		// and 1), so fields the compiler never touched cannot pass.
		translate(compiler, "shader_type spatial;\nrender_mode blend_mul, depth_draw_never, cull_front, unshaded, depth_test_disable, vertex_lighting, world_vertex_coords, ensure_correct_normals;\n"
							"void vertex() { VERTEX = vec3(1.0); MODELVIEW_MATRIX = mat4(1.0); }\n"
							"void fragment() { ALPHA = 0.5; ALPHA_SCISSOR = 0.5; SSS_STRENGTH = 1.0; NORMALMAP = vec3(0.0); ALBEDO = texture(DEPTH_TEXTURE, SCREEN_UV).rgb * TIME; if (ALPHA > 0.0) { discard; } }\n",
				t);
		ASSERT_EQ(t.err, OK);
		const SpatialState &s = t.state;
		EXPECT_EQ(s.blend_mode, 3);
		EXPECT_EQ(s.depth_draw_mode, 2);
		EXPECT_EQ(s.cull_mode, 0);
		// Gathered in one array so that a failure names the flag by its position, counted from 0.
		// uses_tangent is raised through NORMALMAP here, as the source does not mention TANGENT.
		const bool all[] = { s.unshaded, s.no_depth_test, s.vertex_lighting, s.world_coords, s.correct_normals, s.uses_alpha, s.uses_alpha_scissor, s.uses_sss, s.uses_discard,
			s.uses_depth_texture, s.uses_time, s.uses_tangent, s.writes_modelview_or_projection, s.writes_vertex };
		for (size_t i = 0; i < sizeof(all) / sizeof(all[0]); i++) {
			EXPECT_TRUE(all[i]) << "flag " << i;
		}
		// The shader reads SCREEN_UV and DEPTH_TEXTURE but not SCREEN_TEXTURE, so neither of the
		// related names may raise this flag.
		EXPECT_FALSE(s.uses_screen_texture);
		// TIME appears only in fragment(). The two flags are kept per stage, unlike uses_time,
		// which any stage raises.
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
		// A marker: if the compiler cleared or partly filled the record before finding the error,
		// this text would be gone.
		t.gen.vertex_code = "kept";
		translate(compiler, "shader_type spatial;\nvoid fragment() {\n\tALBEDO = undefined_thing;\n}\n", t);
		EXPECT_NE(t.err, OK);
		EXPECT_EQ(text(t.gen.vertex_code), "kept");
		EXPECT_EQ(t.state.cull_mode, 1);
		ASSERT_FALSE(errors->errors.empty());
		EXPECT_EQ(errors->errors.back().line, 3);
		// The error was expected, so it is dropped from the capture once it has been checked.
		errors->errors.clear();
	}
}

// Two settings, read when a compiler is made, pick the defines of two render modes.
TEST_F(GLShaderCompilerTest, ShadingSettingsChooseTheDiffuseAndSpecularDefines) {
	// Settings are created only when no singleton exists yet. made stays null otherwise, and it
	// alone decides at the end whether this test has anything to delete.
	ProjectSettings *made = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const char *const lambert = "rendering/quality/shading/force_lambert_over_burley";
	const char *const blinn = "rendering/quality/shading/force_blinn_over_ggx";
	// Both values are saved before the first row changes them; a setting that did not exist is
	// remembered as an empty Variant.
	const Variant before[2] = { ps->has_setting(lambert) ? ps->get(lambert) : Variant(), ps->has_setting(blinn) ? ps->get(blinn) : Variant() };
	struct Row {
		bool force_lambert, force_blinn;
		const char *defines;
	};
	// The four rows cover every combination, which shows the settings act independently. They also
	// differ in effect: forcing Lambert drops DIFFUSE_BURLEY and puts nothing in its place, while
	// forcing Blinn swaps SPECULAR_SCHLICK_GGX for SPECULAR_BLINN.
	const Row rows[] = {
		{ false, false, "#define DIFFUSE_BURLEY\n#define SPECULAR_SCHLICK_GGX\n" },
		{ true, false, "#define SPECULAR_SCHLICK_GGX\n" },
		{ false, true, "#define DIFFUSE_BURLEY\n#define SPECULAR_BLINN\n" },
		{ true, true, "#define SPECULAR_BLINN\n" },
	};
	for (const Row &row : rows) {
		ps->set_setting(lambert, row.force_lambert);
		ps->set_setting(blinn, row.force_blinn);
		// Has to be made inside the loop and after both settings are stored; a compiler shared by
		// the rows would keep the choice of the first one.
		ShaderCompilerGLES3 compiler;
		Translation t;
		translate(compiler, "shader_type spatial;\nrender_mode diffuse_burley, specular_schlick_ggx;\nvoid fragment() { ALBEDO = vec3(1.0); }\n", t);
		ASSERT_EQ(t.err, OK);
		// Compares the whole text and not a substring, so an extra define fails too. The shader
		// has no uniforms and writes only ALBEDO, which keeps other defines out of the result.
		EXPECT_EQ(t.defines(), row.defines) << "lambert " << row.force_lambert << ", blinn " << row.force_blinn;
	}
	// Put back before the possible delete. Other cases in this file expect DIFFUSE_BURLEY in their
	// output, and a Lambert override left on would remove it.
	ps->set_setting(lambert, before[0]);
	ps->set_setting(blinn, before[1]);
	if (made) {
		memdelete(made);
	}
}

// Compares three accounts of one block: the offsets worked out by hand, those the compiler
// reports, and those GL gives for the linked program. If the last two disagreed, material values
// written at the compiler's offsets would land in the wrong uniforms.
TEST_F(GLShaderCompilerTest, TheMaterialBlockIsLaidOutAsGLLaysItOut) {
	const GLFunctions &gl = GLLoader::gl;
	ShaderCompilerGLES3 compiler;
	Translation t;
	// The types are ordered to force padding between them, and fragment() reads every uniform so
	// that the samplers stay active and can be queried after linking.
	translate(compiler, "shader_type spatial;\n"
						"uniform float a;\nuniform vec3 b;\nuniform mat4 c;\nuniform vec2 d;\nuniform bool e;\nuniform mat3 f;\nuniform ivec4 g;\nuniform sampler2D tex;\nuniform samplerCube cube;\n"
						"void fragment() { ALBEDO = vec3(a) + b + c[0].xyz + vec3(d, float(e)) + f[1] + vec3(g.xyz) + texture(tex, UV).rgb + texture(cube, NORMAL).rgb; }\n",
			t);
	ASSERT_EQ(t.err, OK);
	// These follow the std140 rules. The float takes 0 to 4, the vec3 aligns to 16 and ends at 28,
	// the mat4 starts at 32 and fills 64 bytes, the vec2 sits at 96 and the bool at 104, ending at
	// 108. The mat3 aligns up to 112 and takes three columns of 16 bytes, so the ivec4 starts at
	// 160.
	const uint32_t expected[] = { 0, 16, 32, 96, 104, 112, 160 };
	// Nine uniforms are declared but only seven have offsets, since samplers live outside the
	// block. Asserted because the loop below indexes up to 6.
	ASSERT_EQ(t.gen.uniform_offsets.size(), 7);
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ(t.gen.uniform_offsets[i], expected[i]) << i;
	}
	// g ends at 176: rounded to 176, then one row more.
	EXPECT_EQ(t.gen.uniform_block_size, 192u);
	// Samplers are listed separately in the order of their declaration, under their renamed form.
	// That order matters again at the end of this test, where it must equal their texture units.
	ASSERT_EQ(t.gen.texture_uniform_names.size(), 2);
	EXPECT_EQ(String(t.gen.texture_uniform_names[0]), "m_tex");
	EXPECT_EQ(String(t.gen.texture_uniform_names[1]), "m_cube");
	EXPECT_EQ(t.gen.texture_types[1], ShaderLanguage::TYPE_SAMPLERCUBE);
	// A type past the table has neither size nor alignment.
	errors->clear();
	const ShaderLanguage::DataType unknown = ShaderLanguage::DataType(ShaderLanguage::TYPE_SAMPLEREXT + 1);
	EXPECT_EQ(ShaderCompilerGLES3::_get_datatype_size(unknown), 0u);
	EXPECT_EQ(ShaderCompilerGLES3::_get_datatype_alignment(unknown), 0u);
	// One report from each of the two calls above; asserted before the entries are indexed.
	ASSERT_EQ(errors->count(), 2u);
	EXPECT_EQ(errors->errors[0].error, "Method failed. Returning: 0");
	EXPECT_EQ(errors->errors[1].error, "Method failed. Returning: 0");
	errors->clear();

	SceneShaderGLES3 scene;
	init_scene(scene);
	const uint32_t id = scene.add_custom_code();
	scene.set_custom_shader_code(id, t.gen.custom_code());
	scene.select_custom_code(id);
	// Asserted, since every query below needs a linked program.
	ASSERT_TRUE(bind_usable(scene));
	// Fetched after the bind, so that the handle is that of the variant just built with the custom
	// code.
	const GLuint program = scene.get_program();
	// In the same order as expected, so one index serves both arrays.
	const char *const names[] = { "m_a", "m_b", "m_c", "m_d", "m_e", "m_f", "m_g" };
	for (int i = 0; i < 7; i++) {
		// GL also returns this value for a name that is not an active uniform, so the assertion
		// below catches both a missing uniform and a query that wrote nothing.
		GLuint index = GL_INVALID_INDEX;
		gl.GetUniformIndices(program, 1, &names[i], &index);
		ASSERT_NE(index, GLuint(GL_INVALID_INDEX)) << names[i];
		// GL reports -1 for a uniform outside any block; cast to unsigned it becomes a huge number
		// that cannot equal an expected offset.
		GLint offset = -1;
		gl.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
		EXPECT_EQ(uint32_t(offset), expected[i]) << names[i];
	}
	const GLuint block = gl.GetUniformBlockIndex(program, "UniformData");
	ASSERT_NE(block, GLuint(GL_INVALID_INDEX));
	GLint size = 0;
	gl.GetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
	// Not an equality: the compiler's 192 has a row to spare past the 176 bytes the members need.
	// What must hold is that a buffer of the compiler's size covers the whole block as GL sees it.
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
		// The integer value of a sampler uniform is its texture unit, so this reads back what was
		// assigned when the program was set up: 0 for m_tex and 1 for m_cube.
		gl.GetUniformiv(program, location, &unit);
		EXPECT_EQ(unit, i);
	}
	scene.finalize();
}

} // namespace QV_TEST_UNIT
