// The text of a generated spatial shader: one table of fragments, each
// appended when its condition on the key holds, in table order. Nothing is
// inserted between fragments (a few deliberately end without a line feed,
// so the next statement follows on the same line, as the shaders that
// stored projects were made with). The conditions read only the key and
// the server's low-end answer, so equal keys give equal text.

#include "scene/resources/spatial_material.h"

#include "scene/resources/shader_fragments.h"

namespace {

using SM = SpatialMaterial;

// A key taken apart for the row conditions.
struct KeyShape {
	// The whole material state that the conditions can see, packed into one integer and unpacked a
	// field at a time by v(). A setting that changes the text has to be part of this value, since
	// two materials that differ only in something outside it get the same shader. Values such as
	// the albedo colour or the grow amount stay out: the text declares them as uniforms, so
	// changing them needs no new text. This member must come first, because generate_code() fills
	// the struct by position; in the other order the braces would narrow a uint64_t to bool, which
	// C++ rejects.
	uint64_t key;
	// Not part of the key, so one key can give two texts, one for each value. Only parallax() and
	// dither() read it, and it removes just the statements in fragment() that they guard. The
	// uniform rows don't look at it: depth_scale is still declared when the depth mapping bit is
	// set, and distance_fade_min and distance_fade_max whenever distance fade isn't disabled. On
	// low end the parallax block is missing, so base_uv keeps its plain value, and a dithered
	// material is drawn without the discard at whatever distance.
	bool low_end;

	// Rows use the number in two ways. Mode fields are compared with an enumerator, while fields
	// such as KEY_GROW or KEY_DEEP_PARALLAX stand alone as a condition, where a nonzero value
	// counts as true. A mode value that no row compares against adds no text, so a new enumerator
	// needs its own row. For the blend mode this matters twice, as that word is the one without a
	// leading comma in the render_mode list. The emission operator differs: its second row tests
	// for "not add", so each value other than add multiplies.
	uint32_t v(SM::KeyField p_field) const { return SM::key_field(key, p_field); }
	// The enumerators are bit positions, not masks: with a features field of 8 (binary 1000),
	// position 3 gives (8 >> 3) & 1 = 1 and position 2 gives 2 & 1 = 0. A position must stay below
	// 32, since shifting a uint32_t by its width or more is undefined, and the key field must be
	// wide enough to hold it. The bit that declares a feature's uniforms also guards the
	// statements using them, so both rows must change together or the shader names something
	// undeclared.
	bool f(SM::Feature p_feature) const { return (v(SM::KEY_FEATURES) >> p_feature) & 1; }
	// Same bit test as f() but on a separate field, so equal positions in the two enums mean
	// unrelated bits. With flags of 5 (binary 101), position 2 gives 1 and position 1 gives 0.
	// Many rows come in pairs that test a flag and its negation, so exactly one of them declares a
	// local such as rim_tex and a later row can use it either way. FLAG_UV1_USE_TRIPLANAR also
	// decides whether base_uv exists at all: a row that samples along base_uv has to test that the
	// flag is off.
	bool fl(SM::Flags p_flag) const { return (v(SM::KEY_FLAGS) >> p_flag) & 1; }
	// Guards what both UV sets share: the tangent and binormal derived from the normal, the
	// world_vertex_coords mode, and the triplanar_texture() function. The varyings and blend
	// weights test their own flag instead, so with only UV2 set the function is there but the uv1_
	// varyings aren't, and rows on UV1 still sample base_uv. The weights are divided by their sum
	// so brightness holds: a normal of (0.6, 0.8, 0) with sharpness 1 gives about (0.43, 0.57, 0),
	// and x weighs the zy plane, y the xz plane, z the xy plane.
	bool triplanar() const { return fl(SM::FLAG_UV1_USE_TRIPLANAR) || fl(SM::FLAG_UV2_USE_TRIPLANAR); }
	// Depth mapping samples along UV1, so triplanar UV1 has no parallax.
	bool parallax() const { return f(SM::FEATURE_DEPTH_MAPPING) && !fl(SM::FLAG_UV1_USE_TRIPLANAR) && !low_end; }
	// Guards the braced block in fragment() that drops pixels by a 4x4 pattern. Several rows build
	// that block: one opens it, one of two declares fade_distance, and the last compares and
	// closes it. They all have to agree on this answer, or the braces no longer match. The pattern
	// holds each multiple of 1/16 from 0.0625 to 1.0 once. With a fade range of 10 to 20, a
	// distance of 15 gives smoothstep 0.5, and the pixels with a limit up to 0.5 stay, 8 of 16. A
	// fade of 0 discards all of them, a fade of 1 none.
	bool dither() const {
		// The two dither modes differ only in the distance they measure. Object dither takes the
		// view depth of the object's origin, so the whole object thins out evenly; pixel dither
		// takes the depth of each fragment, so a long object can be solid at one end and gone at
		// the other. The third fade mode, DISTANCE_FADE_PIXEL_ALPHA, is left out here on purpose
		// of the table: it scales ALPHA in its own row and needs no block.
		const uint32_t fade = v(SM::KEY_DISTANCE_FADE);
		// The parentheses carry meaning: && binds tighter than ||, so without them low_end would
		// switch off object dither alone and leave pixel dither on. A further dither mode belongs
		// inside them and also needs a row that declares fade_distance, which the shared
		// comparison reads. For example, the fragment at (5, 2) has x = 1, y = 2 and index 1 + 2 *
		// 4 = 9, whose limit is 0.75, so a fade of 0.6 discards it, while its neighbour at (6, 2)
		// has index 10 and limit 0.125 and stays.
		return (fade == SM::DISTANCE_FADE_PIXEL_DITHER || fade == SM::DISTANCE_FADE_OBJECT_DITHER) && !low_end;
	}
	// Decides whether the text sets ALPHA from the albedo alpha. The row that asks also requires
	// refraction to be off, because refraction blends the screen texture in by itself and writes
	// ALPHA = 1.0. An opaque material gets no ALPHA statement, which matters because Godot can
	// treat a spatial shader that writes ALPHA as transparent. The assignment stands before the
	// fade rows, which only multiply: an albedo alpha of 0.5 and a texture alpha of 0.8 give 0.4,
	// and a distance fade of 0.5 then brings it to 0.2.
	bool alpha_needed() const {
		// Each term stands for something that consumes ALPHA: blending, the scissor threshold,
		// shadow to opacity, or one of the two fades that multiply it. A new row that reads or
		// scales ALPHA needs its condition added here, or it would work on a value the text hasn't
		// set. The dither modes are absent since they discard pixels and leave ALPHA alone.
		// low_end isn't consulted, so the alpha fades stay on low-end hardware. KEY_PROXIMITY_FADE
		// is a bare number, and nonzero means on.
		return f(SM::FEATURE_TRANSPARENT) || fl(SM::FLAG_USE_ALPHA_SCISSOR) || fl(SM::FLAG_USE_SHADOW_TO_OPACITY) ||
				v(SM::KEY_DISTANCE_FADE) == SM::DISTANCE_FADE_PIXEL_ALPHA || v(SM::KEY_PROXIMITY_FADE);
	}
};

// Turns a condition and a text into one table row. The condition becomes the body of a lambda
// whose parameter is called s, the name the rows below rely on. The lambda captures nothing, so a
// row can't pick up local state, and its bool return type turns a bare field such as
// s.v(SM::KEY_GROW) into true or false. Neighbouring string literals merge into one, so a text may
// span many lines but is still a single argument. A comma between literals, or one outside
// parentheses in a condition, would split it into an extra macro argument.
#define QV_ROW(m_condition, m_text) \
	FragmentRow<KeyShape> { [](const KeyShape &s) -> bool { return (m_condition); }, m_text }

// Render modes, uniforms, vertex(), the triplanar sampler, fragment().
const FragmentRow<KeyShape> rows[] = {
	QV_ROW(true,
			"shader_type spatial;\nrender_mode "),
	QV_ROW(s.v(SM::KEY_BLEND_MODE) == SM::BLEND_MODE_MIX,
			"blend_mix"),
	QV_ROW(s.v(SM::KEY_BLEND_MODE) == SM::BLEND_MODE_ADD,
			"blend_add"),
	QV_ROW(s.v(SM::KEY_BLEND_MODE) == SM::BLEND_MODE_SUB,
			"blend_sub"),
	QV_ROW(s.v(SM::KEY_BLEND_MODE) == SM::BLEND_MODE_MUL,
			"blend_mul"),
	QV_ROW(s.f(SM::FEATURE_REFRACTION),
			",depth_draw_always"),
	QV_ROW(!s.f(SM::FEATURE_REFRACTION) && s.v(SM::KEY_DEPTH_DRAW_MODE) == SM::DEPTH_DRAW_OPAQUE_ONLY,
			",depth_draw_opaque"),
	QV_ROW(!s.f(SM::FEATURE_REFRACTION) && s.v(SM::KEY_DEPTH_DRAW_MODE) == SM::DEPTH_DRAW_ALWAYS,
			",depth_draw_always"),
	QV_ROW(!s.f(SM::FEATURE_REFRACTION) && s.v(SM::KEY_DEPTH_DRAW_MODE) == SM::DEPTH_DRAW_DISABLED,
			",depth_draw_never"),
	QV_ROW(!s.f(SM::FEATURE_REFRACTION) && s.v(SM::KEY_DEPTH_DRAW_MODE) == SM::DEPTH_DRAW_ALPHA_OPAQUE_PREPASS,
			",depth_draw_alpha_prepass"),
	QV_ROW(s.v(SM::KEY_CULL_MODE) == SM::CULL_BACK,
			",cull_back"),
	QV_ROW(s.v(SM::KEY_CULL_MODE) == SM::CULL_FRONT,
			",cull_front"),
	QV_ROW(s.v(SM::KEY_CULL_MODE) == SM::CULL_DISABLED,
			",cull_disabled"),
	QV_ROW(s.v(SM::KEY_DIFFUSE_MODE) == SM::DIFFUSE_BURLEY,
			",diffuse_burley"),
	QV_ROW(s.v(SM::KEY_DIFFUSE_MODE) == SM::DIFFUSE_LAMBERT,
			",diffuse_lambert"),
	QV_ROW(s.v(SM::KEY_DIFFUSE_MODE) == SM::DIFFUSE_LAMBERT_WRAP,
			",diffuse_lambert_wrap"),
	QV_ROW(s.v(SM::KEY_DIFFUSE_MODE) == SM::DIFFUSE_OREN_NAYAR,
			",diffuse_oren_nayar"),
	QV_ROW(s.v(SM::KEY_DIFFUSE_MODE) == SM::DIFFUSE_TOON,
			",diffuse_toon"),
	QV_ROW(s.v(SM::KEY_SPECULAR_MODE) == SM::SPECULAR_SCHLICK_GGX,
			",specular_schlick_ggx"),
	QV_ROW(s.v(SM::KEY_SPECULAR_MODE) == SM::SPECULAR_BLINN,
			",specular_blinn"),
	QV_ROW(s.v(SM::KEY_SPECULAR_MODE) == SM::SPECULAR_PHONG,
			",specular_phong"),
	QV_ROW(s.v(SM::KEY_SPECULAR_MODE) == SM::SPECULAR_TOON,
			",specular_toon"),
	QV_ROW(s.v(SM::KEY_SPECULAR_MODE) == SM::SPECULAR_DISABLED,
			",specular_disabled"),
	QV_ROW(s.fl(SM::FLAG_UNSHADED),
			",unshaded"),
	QV_ROW(s.fl(SM::FLAG_DISABLE_DEPTH_TEST),
			",depth_test_disable"),
	QV_ROW(s.fl(SM::FLAG_USE_VERTEX_LIGHTING),
			",vertex_lighting"),
	QV_ROW(s.fl(SM::FLAG_TRIPLANAR_USE_WORLD) && s.triplanar(),
			",world_vertex_coords"),
	QV_ROW(s.fl(SM::FLAG_DONT_RECEIVE_SHADOWS),
			",shadows_disabled"),
	QV_ROW(s.fl(SM::FLAG_DISABLE_AMBIENT_LIGHT),
			",ambient_light_disabled"),
	QV_ROW(s.fl(SM::FLAG_ENSURE_CORRECT_NORMALS),
			",ensure_correct_normals"),
	QV_ROW(s.fl(SM::FLAG_USE_SHADOW_TO_OPACITY),
			",shadow_to_opacity"),
	QV_ROW(true,
			";\n"),
	QV_ROW(true,
			"uniform vec4 albedo : hint_color;\n"
			"uniform sampler2D texture_albedo : hint_albedo;\n"
			"uniform float specular;\n"
			"uniform float metallic;\n"),
	QV_ROW(s.v(SM::KEY_GROW),
			"uniform float grow;\n"),
	QV_ROW(s.v(SM::KEY_PROXIMITY_FADE),
			"uniform float proximity_fade_distance;\n"),
	QV_ROW(s.v(SM::KEY_DISTANCE_FADE) != SM::DISTANCE_FADE_DISABLED,
			"uniform float distance_fade_min;\n"
			"uniform float distance_fade_max;\n"),
	QV_ROW(s.fl(SM::FLAG_USE_ALPHA_SCISSOR),
			"uniform float alpha_scissor_threshold;\n"),
	QV_ROW(true,
			"uniform float roughness : hint_range(0,1);\n"
			"uniform float point_size : hint_range(0,128);\n"),
	QV_ROW(s.v(SM::KEY_METALLIC_TEXTURE),
			"uniform sampler2D texture_metallic : hint_white;\n"
			"uniform vec4 metallic_texture_channel;\n"),
	QV_ROW(s.v(SM::KEY_ROUGHNESS_TEXTURE),
			"uniform sampler2D texture_roughness : hint_white;\n"
			"uniform vec4 roughness_texture_channel;\n"),
	QV_ROW(s.v(SM::KEY_BILLBOARD_MODE) == SM::BILLBOARD_PARTICLES,
			"uniform int particles_anim_h_frames;\n"
			"uniform int particles_anim_v_frames;\n"
			"uniform bool particles_anim_loop;\n"),
	QV_ROW(s.f(SM::FEATURE_EMISSION),
			"uniform sampler2D texture_emission : hint_black_albedo;\n"
			"uniform vec4 emission : hint_color;\n"
			"uniform float emission_energy;\n"),
	QV_ROW(s.f(SM::FEATURE_REFRACTION),
			"uniform sampler2D texture_refraction;\n"
			"uniform float refraction : hint_range(-16,16);\n"
			"uniform vec4 refraction_texture_channel;\n"),
	QV_ROW(s.f(SM::FEATURE_NORMAL_MAPPING),
			"uniform sampler2D texture_normal : hint_normal;\n"
			"uniform float normal_scale : hint_range(-16,16);\n"),
	QV_ROW(s.f(SM::FEATURE_RIM),
			"uniform float rim : hint_range(0,1);\n"
			"uniform float rim_tint : hint_range(0,1);\n"
			"uniform sampler2D texture_rim : hint_white;\n"),
	QV_ROW(s.f(SM::FEATURE_CLEARCOAT),
			"uniform float clearcoat : hint_range(0,1);\n"
			"uniform float clearcoat_gloss : hint_range(0,1);\n"
			"uniform sampler2D texture_clearcoat : hint_white;\n"),
	QV_ROW(s.f(SM::FEATURE_ANISOTROPY),
			"uniform float anisotropy_ratio : hint_range(0,256);\n"
			"uniform sampler2D texture_flowmap : hint_aniso;\n"),
	QV_ROW(s.f(SM::FEATURE_AMBIENT_OCCLUSION),
			"uniform sampler2D texture_ambient_occlusion : hint_white;\n"
			"uniform vec4 ao_texture_channel;\n"
			"uniform float ao_light_affect;\n"),
	QV_ROW(s.f(SM::FEATURE_DETAIL),
			"uniform sampler2D texture_detail_albedo : hint_albedo;\n"
			"uniform sampler2D texture_detail_normal : hint_normal;\n"
			"uniform sampler2D texture_detail_mask : hint_white;\n"),
	QV_ROW(s.f(SM::FEATURE_SUBSURACE_SCATTERING),
			"uniform float subsurface_scattering_strength : hint_range(0,1);\n"
			"uniform sampler2D texture_subsurface_scattering : hint_white;\n"),
	QV_ROW(s.f(SM::FEATURE_TRANSMISSION),
			"uniform vec4 transmission : hint_color;\n"
			"uniform sampler2D texture_transmission : hint_black;\n"),
	QV_ROW(s.f(SM::FEATURE_DEPTH_MAPPING),
			"uniform sampler2D texture_depth : hint_black;\n"
			"uniform float depth_scale;\n"
			"uniform int depth_min_layers;\n"
			"uniform int depth_max_layers;\n"
			"uniform vec2 depth_flip;\n"),
	QV_ROW(s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"varying vec3 uv1_triplanar_pos;\n"),
	QV_ROW(s.fl(SM::FLAG_UV2_USE_TRIPLANAR),
			"varying vec3 uv2_triplanar_pos;\n"),
	QV_ROW(s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"uniform float uv1_blend_sharpness;\n"
			"varying vec3 uv1_power_normal;\n"),
	QV_ROW(s.fl(SM::FLAG_UV2_USE_TRIPLANAR),
			"uniform float uv2_blend_sharpness;\n"
			"varying vec3 uv2_power_normal;\n"),
	QV_ROW(true,
			"uniform vec3 uv1_scale;\n"
			"uniform vec3 uv1_offset;\n"
			"uniform vec3 uv2_scale;\n"
			"uniform vec3 uv2_offset;\n"
			"\n\n"),
	QV_ROW(true,
			"void vertex() {\n"),
	QV_ROW(s.fl(SM::FLAG_SRGB_VERTEX_COLOR),
			"\tif (!OUTPUT_IS_SRGB) {\n"
			"\t\tCOLOR.rgb = mix( pow((COLOR.rgb + vec3(0.055)) * (1.0 / (1.0 + 0.055)), vec3(2.4)), COLOR.rgb* (1.0 / 12.92), lessThan(COLOR.rgb,vec3(0.04045)) );\n"
			"\t}\n"),
	QV_ROW(s.fl(SM::FLAG_USE_POINT_SIZE),
			"\tPOINT_SIZE=point_size;\n"),
	QV_ROW(s.fl(SM::FLAG_USE_VERTEX_LIGHTING),
			"\tROUGHNESS=roughness;\n"),
	QV_ROW(!s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tUV=UV*uv1_scale.xy+uv1_offset.xy;\n"),
	QV_ROW(s.v(SM::KEY_BILLBOARD_MODE) == SM::BILLBOARD_ENABLED,
			"\tMODELVIEW_MATRIX = INV_CAMERA_MATRIX * mat4(CAMERA_MATRIX[0],CAMERA_MATRIX[1],CAMERA_MATRIX[2],WORLD_MATRIX[3]);\n"),
	QV_ROW(s.v(SM::KEY_BILLBOARD_MODE) == SM::BILLBOARD_ENABLED && s.fl(SM::FLAG_BILLBOARD_KEEP_SCALE),
			"\tMODELVIEW_MATRIX = MODELVIEW_MATRIX * mat4(vec4(length(WORLD_MATRIX[0].xyz), 0.0, 0.0, 0.0),vec4(0.0, length(WORLD_MATRIX[1].xyz), 0.0, 0.0),vec4(0.0, 0.0, length(WORLD_MATRIX[2].xyz), 0.0),vec4(0.0, 0.0, 0.0, 1.0));\n"),
	QV_ROW(s.v(SM::KEY_BILLBOARD_MODE) == SM::BILLBOARD_FIXED_Y,
			"\tMODELVIEW_MATRIX = INV_CAMERA_MATRIX * mat4(CAMERA_MATRIX[0],WORLD_MATRIX[1],vec4(normalize(cross(CAMERA_MATRIX[0].xyz,WORLD_MATRIX[1].xyz)), 0.0),WORLD_MATRIX[3]);\n"),
	QV_ROW(s.v(SM::KEY_BILLBOARD_MODE) == SM::BILLBOARD_FIXED_Y && s.fl(SM::FLAG_BILLBOARD_KEEP_SCALE),
			"\tMODELVIEW_MATRIX = MODELVIEW_MATRIX * mat4(vec4(length(WORLD_MATRIX[0].xyz), 0.0, 0.0, 0.0),vec4(0.0, 1.0, 0.0, 0.0),vec4(0.0, 0.0, length(WORLD_MATRIX[2].xyz), 0.0), vec4(0.0, 0.0, 0.0, 1.0));\n"),
	QV_ROW(s.v(SM::KEY_BILLBOARD_MODE) == SM::BILLBOARD_FIXED_Y && !s.fl(SM::FLAG_BILLBOARD_KEEP_SCALE),
			"\tMODELVIEW_MATRIX = MODELVIEW_MATRIX * mat4(vec4(1.0, 0.0, 0.0, 0.0),vec4(0.0, 1.0/length(WORLD_MATRIX[1].xyz), 0.0, 0.0), vec4(0.0, 0.0, 1.0, 0.0),vec4(0.0, 0.0, 0.0 ,1.0));\n"),
	QV_ROW(s.v(SM::KEY_BILLBOARD_MODE) == SM::BILLBOARD_PARTICLES,
			"\tmat4 mat_world = mat4(normalize(CAMERA_MATRIX[0])*length(WORLD_MATRIX[0]),normalize(CAMERA_MATRIX[1])*length(WORLD_MATRIX[0]),normalize(CAMERA_MATRIX[2])*length(WORLD_MATRIX[2]),WORLD_MATRIX[3]);\n"
			"\tmat_world = mat_world * mat4( vec4(cos(INSTANCE_CUSTOM.x),-sin(INSTANCE_CUSTOM.x), 0.0, 0.0), vec4(sin(INSTANCE_CUSTOM.x), cos(INSTANCE_CUSTOM.x), 0.0, 0.0),vec4(0.0, 0.0, 1.0, 0.0),vec4(0.0, 0.0, 0.0, 1.0));\n"
			"\tMODELVIEW_MATRIX = INV_CAMERA_MATRIX * mat_world;\n"
			"\tfloat h_frames = float(particles_anim_h_frames);\n"
			"\tfloat v_frames = float(particles_anim_v_frames);\n"
			"\tfloat particle_total_frames = float(particles_anim_h_frames * particles_anim_v_frames);\n"
			"\tfloat particle_frame = floor(INSTANCE_CUSTOM.z * float(particle_total_frames));\n"
			"\tif (!particles_anim_loop) {\n"
			"\t\tparticle_frame = clamp(particle_frame, 0.0, particle_total_frames - 1.0);\n"
			"\t} else {\n"
			"\t\tparticle_frame = mod(particle_frame, particle_total_frames);\n"
			"\t}"
			"\tUV /= vec2(h_frames, v_frames);\n"
			"\tUV += vec2(mod(particle_frame, h_frames) / h_frames, floor(particle_frame / h_frames) / v_frames);\n"),
	QV_ROW(s.fl(SM::FLAG_FIXED_SIZE),
			"\tif (PROJECTION_MATRIX[3][3] != 0.0) {\n"
			"\t\tfloat h = abs(1.0 / (2.0 * PROJECTION_MATRIX[1][1]));\n"
			"\t\tfloat sc = (h * 2.0); //consistent with Y-fov\n"
			"\t\tMODELVIEW_MATRIX[0]*=sc;\n"
			"\t\tMODELVIEW_MATRIX[1]*=sc;\n"
			"\t\tMODELVIEW_MATRIX[2]*=sc;\n"
			"\t} else {\n"
			"\t\tfloat sc = -(MODELVIEW_MATRIX)[3].z;\n"
			"\t\tMODELVIEW_MATRIX[0]*=sc;\n"
			"\t\tMODELVIEW_MATRIX[1]*=sc;\n"
			"\t\tMODELVIEW_MATRIX[2]*=sc;\n"
			"\t}\n"),
	QV_ROW(s.v(SM::KEY_DETAIL_UV) == SM::DETAIL_UV_2 && !s.fl(SM::FLAG_UV2_USE_TRIPLANAR),
			"\tUV2=UV2*uv2_scale.xy+uv2_offset.xy;\n"),
	QV_ROW(s.triplanar(),
			"\tTANGENT = vec3(0.0,0.0,-1.0) * abs(NORMAL.x);\n"
			"\tTANGENT+= vec3(1.0,0.0,0.0) * abs(NORMAL.y);\n"
			"\tTANGENT+= vec3(1.0,0.0,0.0) * abs(NORMAL.z);\n"
			"\tTANGENT = normalize(TANGENT);\n"
			"\tBINORMAL = vec3(0.0,-1.0,0.0) * abs(NORMAL.x);\n"
			"\tBINORMAL+= vec3(0.0,0.0,1.0) * abs(NORMAL.y);\n"
			"\tBINORMAL+= vec3(0.0,-1.0,0.0) * abs(NORMAL.z);\n"
			"\tBINORMAL = normalize(BINORMAL);\n"),
	QV_ROW(s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tuv1_power_normal=pow(abs(NORMAL),vec3(uv1_blend_sharpness));\n"
			"\tuv1_power_normal/=dot(uv1_power_normal,vec3(1.0));\n"
			"\tuv1_triplanar_pos = VERTEX * uv1_scale + uv1_offset;\n"
			"\tuv1_triplanar_pos *= vec3(1.0,-1.0, 1.0);\n"),
	QV_ROW(s.fl(SM::FLAG_UV2_USE_TRIPLANAR),
			"\tuv2_power_normal=pow(abs(NORMAL), vec3(uv2_blend_sharpness));\n"
			"\tuv2_power_normal/=dot(uv2_power_normal,vec3(1.0));\n"
			"\tuv2_triplanar_pos = VERTEX * uv2_scale + uv2_offset;\n"
			"\tuv2_triplanar_pos *= vec3(1.0,-1.0, 1.0);\n"),
	QV_ROW(s.v(SM::KEY_GROW),
			"\tVERTEX+=NORMAL*grow;\n"),
	QV_ROW(true,
			"}\n"
			"\n\n"),
	QV_ROW(s.triplanar(),
			"vec4 triplanar_texture(sampler2D p_sampler,vec3 p_weights,vec3 p_triplanar_pos) {\n"
			"\tvec4 samp=vec4(0.0);\n"
			"\tsamp+= texture(p_sampler,p_triplanar_pos.xy) * p_weights.z;\n"
			"\tsamp+= texture(p_sampler,p_triplanar_pos.xz) * p_weights.y;\n"
			"\tsamp+= texture(p_sampler,p_triplanar_pos.zy * vec2(-1.0,1.0)) * p_weights.x;\n"
			"\treturn samp;\n"
			"}\n"),
	QV_ROW(true,
			"\n\n"),
	QV_ROW(true,
			"void fragment() {\n"),
	QV_ROW(!s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec2 base_uv = UV;\n"),
	QV_ROW((s.f(SM::FEATURE_DETAIL) && s.v(SM::KEY_DETAIL_UV) == SM::DETAIL_UV_2) || (s.f(SM::FEATURE_AMBIENT_OCCLUSION) && s.fl(SM::FLAG_AO_ON_UV2)) || (s.f(SM::FEATURE_EMISSION) && s.fl(SM::FLAG_EMISSION_ON_UV2)),
			"\tvec2 base_uv2 = UV2;\n"),
	QV_ROW(s.parallax(),
			"\t{\n"
			"\t\tvec3 view_dir = normalize(normalize(-VERTEX)*mat3(TANGENT*depth_flip.x,-BINORMAL*depth_flip.y,NORMAL));\n"),
	QV_ROW(s.parallax() && s.v(SM::KEY_DEEP_PARALLAX),
			"\t\tfloat num_layers = mix(float(depth_max_layers),float(depth_min_layers), abs(dot(vec3(0.0, 0.0, 1.0), view_dir)));\n"
			"\t\tfloat layer_depth = 1.0 / num_layers;\n"
			"\t\tfloat current_layer_depth = 0.0;\n"
			"\t\tvec2 P = view_dir.xy * depth_scale;\n"
			"\t\tvec2 delta = P / num_layers;\n"
			"\t\tvec2  ofs = base_uv;\n"
			"\t\tfloat depth = textureLod(texture_depth, ofs,0.0).r;\n"
			"\t\tfloat current_depth = 0.0;\n"
			"\t\twhile(current_depth < depth) {\n"
			"\t\t\tofs -= delta;\n"
			"\t\t\tdepth = textureLod(texture_depth, ofs,0.0).r;\n"
			"\t\t\tcurrent_depth += layer_depth;\n"
			"\t\t}\n"
			"\t\tvec2 prev_ofs = ofs + delta;\n"
			"\t\tfloat after_depth  = depth - current_depth;\n"
			"\t\tfloat before_depth = textureLod(texture_depth, prev_ofs, 0.0).r - current_depth + layer_depth;\n"
			"\t\tfloat weight = after_depth / (after_depth - before_depth);\n"
			"\t\tofs = mix(ofs,prev_ofs,weight);\n"),
	QV_ROW(s.parallax() && !s.v(SM::KEY_DEEP_PARALLAX),
			"\t\tfloat depth = texture(texture_depth, base_uv).r;\n"
			"\t\tvec2 ofs = base_uv - view_dir.xy / view_dir.z * (depth * depth_scale);\n"),
	QV_ROW(s.parallax(),
			"\t\tbase_uv=ofs;\n"),
	QV_ROW(s.parallax() && s.f(SM::FEATURE_DETAIL) && s.v(SM::KEY_DETAIL_UV) == SM::DETAIL_UV_2,
			"\t\tbase_uv2-=ofs;\n"),
	QV_ROW(s.parallax(),
			"\t}\n"),
	QV_ROW(s.fl(SM::FLAG_USE_POINT_SIZE),
			"\tvec4 albedo_tex = texture(texture_albedo,POINT_COORD);\n"),
	QV_ROW(!s.fl(SM::FLAG_USE_POINT_SIZE) && s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec4 albedo_tex = triplanar_texture(texture_albedo,uv1_power_normal,uv1_triplanar_pos);\n"),
	QV_ROW(!s.fl(SM::FLAG_USE_POINT_SIZE) && !s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec4 albedo_tex = texture(texture_albedo,base_uv);\n"),
	QV_ROW(s.fl(SM::FLAG_ALBEDO_TEXTURE_FORCE_SRGB),
			"\talbedo_tex.rgb = mix(pow((albedo_tex.rgb + vec3(0.055)) * (1.0 / (1.0 + 0.055)),vec3(2.4)),albedo_tex.rgb.rgb * (1.0 / 12.92),lessThan(albedo_tex.rgb,vec3(0.04045)));\n"),
	QV_ROW(s.fl(SM::FLAG_ALBEDO_FROM_VERTEX_COLOR),
			"\talbedo_tex *= COLOR;\n"),
	QV_ROW(true,
			"\tALBEDO = albedo.rgb * albedo_tex.rgb;\n"),
	QV_ROW(s.v(SM::KEY_METALLIC_TEXTURE) && s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tfloat metallic_tex = dot(triplanar_texture(texture_metallic,uv1_power_normal,uv1_triplanar_pos),metallic_texture_channel);\n"),
	QV_ROW(s.v(SM::KEY_METALLIC_TEXTURE) && !s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tfloat metallic_tex = dot(texture(texture_metallic,base_uv),metallic_texture_channel);\n"),
	QV_ROW(s.v(SM::KEY_METALLIC_TEXTURE),
			"\tMETALLIC = metallic_tex * metallic;\n"),
	QV_ROW(!s.v(SM::KEY_METALLIC_TEXTURE),
			"\tMETALLIC = metallic;\n"),
	QV_ROW(s.v(SM::KEY_ROUGHNESS_TEXTURE) && s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tfloat roughness_tex = dot(triplanar_texture(texture_roughness,uv1_power_normal,uv1_triplanar_pos),roughness_texture_channel);\n"),
	QV_ROW(s.v(SM::KEY_ROUGHNESS_TEXTURE) && !s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tfloat roughness_tex = dot(texture(texture_roughness,base_uv),roughness_texture_channel);\n"),
	QV_ROW(s.v(SM::KEY_ROUGHNESS_TEXTURE),
			"\tROUGHNESS = roughness_tex * roughness;\n"),
	QV_ROW(!s.v(SM::KEY_ROUGHNESS_TEXTURE),
			"\tROUGHNESS = roughness;\n"),
	QV_ROW(true,
			"\tSPECULAR = specular;\n"),
	QV_ROW(s.f(SM::FEATURE_NORMAL_MAPPING) && s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tNORMALMAP = triplanar_texture(texture_normal,uv1_power_normal,uv1_triplanar_pos).rgb;\n"),
	QV_ROW(s.f(SM::FEATURE_NORMAL_MAPPING) && !s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tNORMALMAP = texture(texture_normal,base_uv).rgb;\n"),
	QV_ROW(s.f(SM::FEATURE_NORMAL_MAPPING),
			"\tNORMALMAP_DEPTH = normal_scale;\n"),
	QV_ROW(s.f(SM::FEATURE_EMISSION) && s.fl(SM::FLAG_EMISSION_ON_UV2) && s.fl(SM::FLAG_UV2_USE_TRIPLANAR),
			"\tvec3 emission_tex = triplanar_texture(texture_emission,uv2_power_normal,uv2_triplanar_pos).rgb;\n"),
	QV_ROW(s.f(SM::FEATURE_EMISSION) && s.fl(SM::FLAG_EMISSION_ON_UV2) && !s.fl(SM::FLAG_UV2_USE_TRIPLANAR),
			"\tvec3 emission_tex = texture(texture_emission,base_uv2).rgb;\n"),
	QV_ROW(s.f(SM::FEATURE_EMISSION) && !s.fl(SM::FLAG_EMISSION_ON_UV2) && s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec3 emission_tex = triplanar_texture(texture_emission,uv1_power_normal,uv1_triplanar_pos).rgb;\n"),
	QV_ROW(s.f(SM::FEATURE_EMISSION) && !s.fl(SM::FLAG_EMISSION_ON_UV2) && !s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec3 emission_tex = texture(texture_emission,base_uv).rgb;\n"),
	QV_ROW(s.f(SM::FEATURE_EMISSION) && s.v(SM::KEY_EMISSION_OPERATOR) == SM::EMISSION_OP_ADD,
			"\tEMISSION = (emission.rgb+emission_tex)*emission_energy;\n"),
	QV_ROW(s.f(SM::FEATURE_EMISSION) && s.v(SM::KEY_EMISSION_OPERATOR) != SM::EMISSION_OP_ADD,
			"\tEMISSION = (emission.rgb*emission_tex)*emission_energy;\n"),
	QV_ROW(s.f(SM::FEATURE_REFRACTION) && s.f(SM::FEATURE_NORMAL_MAPPING),
			"\tvec3 ref_normal = normalize( mix(NORMAL,TANGENT * NORMALMAP.x + BINORMAL * NORMALMAP.y + NORMAL * NORMALMAP.z,NORMALMAP_DEPTH) );\n"),
	QV_ROW(s.f(SM::FEATURE_REFRACTION) && !s.f(SM::FEATURE_NORMAL_MAPPING),
			"\tvec3 ref_normal = NORMAL;\n"),
	QV_ROW(s.f(SM::FEATURE_REFRACTION) && s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec2 ref_ofs = SCREEN_UV - ref_normal.xy * dot(triplanar_texture(texture_refraction,uv1_power_normal,uv1_triplanar_pos),refraction_texture_channel) * refraction;\n"),
	QV_ROW(s.f(SM::FEATURE_REFRACTION) && !s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec2 ref_ofs = SCREEN_UV - ref_normal.xy * dot(texture(texture_refraction,base_uv),refraction_texture_channel) * refraction;\n"),
	QV_ROW(s.f(SM::FEATURE_REFRACTION),
			"\tfloat ref_amount = 1.0 - albedo.a * albedo_tex.a;\n"
			"\tEMISSION += textureLod(SCREEN_TEXTURE,ref_ofs,ROUGHNESS * 8.0).rgb * ref_amount;\n"
			"\tALBEDO *= 1.0 - ref_amount;\n"
			"\tALPHA = 1.0;\n"),
	QV_ROW(!s.f(SM::FEATURE_REFRACTION) && s.alpha_needed(),
			"\tALPHA = albedo.a * albedo_tex.a;\n"),
	QV_ROW(s.v(SM::KEY_PROXIMITY_FADE),
			"\tfloat depth_tex = textureLod(DEPTH_TEXTURE,SCREEN_UV,0.0).r;\n"
			"\tvec4 world_pos = INV_PROJECTION_MATRIX * vec4(SCREEN_UV*2.0-1.0,depth_tex*2.0-1.0,1.0);\n"
			"\tworld_pos.xyz/=world_pos.w;\n"
			"\tALPHA*=clamp(1.0-smoothstep(world_pos.z+proximity_fade_distance,world_pos.z,VERTEX.z),0.0,1.0);\n"),
	QV_ROW(s.v(SM::KEY_DISTANCE_FADE) == SM::DISTANCE_FADE_PIXEL_ALPHA,
			"\tALPHA*=clamp(smoothstep(distance_fade_min,distance_fade_max,-VERTEX.z),0.0,1.0);\n"),
	QV_ROW(s.dither(),
			"\t{\n"),
	QV_ROW(s.dither() && s.v(SM::KEY_DISTANCE_FADE) == SM::DISTANCE_FADE_OBJECT_DITHER,
			"\t\tfloat fade_distance = abs((INV_CAMERA_MATRIX * WORLD_MATRIX[3]).z);\n"),
	QV_ROW(s.dither() && s.v(SM::KEY_DISTANCE_FADE) == SM::DISTANCE_FADE_PIXEL_DITHER,
			"\t\tfloat fade_distance=-VERTEX.z;\n"),
	QV_ROW(s.dither(),
			"\t\tfloat fade=clamp(smoothstep(distance_fade_min,distance_fade_max,fade_distance),0.0,1.0);\n"
			"\t\tint x = int(FRAGCOORD.x) % 4;\n"
			"\t\tint y = int(FRAGCOORD.y) % 4;\n"
			"\t\tint index = x + y * 4;\n"
			"\t\tfloat limit = 0.0;\n\n"
			"\t\tif (x < 8) {\n"
			"\t\t\tif (index == 0) limit = 0.0625;\n"
			"\t\t\tif (index == 1) limit = 0.5625;\n"
			"\t\t\tif (index == 2) limit = 0.1875;\n"
			"\t\t\tif (index == 3) limit = 0.6875;\n"
			"\t\t\tif (index == 4) limit = 0.8125;\n"
			"\t\t\tif (index == 5) limit = 0.3125;\n"
			"\t\t\tif (index == 6) limit = 0.9375;\n"
			"\t\t\tif (index == 7) limit = 0.4375;\n"
			"\t\t\tif (index == 8) limit = 0.25;\n"
			"\t\t\tif (index == 9) limit = 0.75;\n"
			"\t\t\tif (index == 10) limit = 0.125;\n"
			"\t\t\tif (index == 11) limit = 0.625;\n"
			"\t\t\tif (index == 12) limit = 1.0;\n"
			"\t\t\tif (index == 13) limit = 0.5;\n"
			"\t\t\tif (index == 14) limit = 0.875;\n"
			"\t\t\tif (index == 15) limit = 0.375;\n"
			"\t\t}\n\n"
			"\tif (fade < limit)\n"
			"\t\tdiscard;\n"
			"\t}\n\n"),
	QV_ROW(s.f(SM::FEATURE_RIM) && s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec2 rim_tex = triplanar_texture(texture_rim,uv1_power_normal,uv1_triplanar_pos).xy;\n"),
	QV_ROW(s.f(SM::FEATURE_RIM) && !s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec2 rim_tex = texture(texture_rim,base_uv).xy;\n"),
	QV_ROW(s.f(SM::FEATURE_RIM),
			"\tRIM = rim*rim_tex.x;"
			"\tRIM_TINT = rim_tint*rim_tex.y;\n"),
	QV_ROW(s.f(SM::FEATURE_CLEARCOAT) && s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec2 clearcoat_tex = triplanar_texture(texture_clearcoat,uv1_power_normal,uv1_triplanar_pos).xy;\n"),
	QV_ROW(s.f(SM::FEATURE_CLEARCOAT) && !s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec2 clearcoat_tex = texture(texture_clearcoat,base_uv).xy;\n"),
	QV_ROW(s.f(SM::FEATURE_CLEARCOAT),
			"\tCLEARCOAT = clearcoat*clearcoat_tex.x;"
			"\tCLEARCOAT_GLOSS = clearcoat_gloss*clearcoat_tex.y;\n"),
	QV_ROW(s.f(SM::FEATURE_ANISOTROPY) && s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec3 anisotropy_tex = triplanar_texture(texture_flowmap,uv1_power_normal,uv1_triplanar_pos).rga;\n"),
	QV_ROW(s.f(SM::FEATURE_ANISOTROPY) && !s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec3 anisotropy_tex = texture(texture_flowmap,base_uv).rga;\n"),
	QV_ROW(s.f(SM::FEATURE_ANISOTROPY),
			"\tANISOTROPY = anisotropy_ratio*anisotropy_tex.b;\n"
			"\tANISOTROPY_FLOW = anisotropy_tex.rg*2.0-1.0;\n"),
	QV_ROW(s.f(SM::FEATURE_AMBIENT_OCCLUSION) && s.fl(SM::FLAG_AO_ON_UV2) && s.fl(SM::FLAG_UV2_USE_TRIPLANAR),
			"\tAO = dot(triplanar_texture(texture_ambient_occlusion,uv2_power_normal,uv2_triplanar_pos),ao_texture_channel);\n"),
	QV_ROW(s.f(SM::FEATURE_AMBIENT_OCCLUSION) && s.fl(SM::FLAG_AO_ON_UV2) && !s.fl(SM::FLAG_UV2_USE_TRIPLANAR),
			"\tAO = dot(texture(texture_ambient_occlusion,base_uv2),ao_texture_channel);\n"),
	QV_ROW(s.f(SM::FEATURE_AMBIENT_OCCLUSION) && !s.fl(SM::FLAG_AO_ON_UV2) && s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tAO = dot(triplanar_texture(texture_ambient_occlusion,uv1_power_normal,uv1_triplanar_pos),ao_texture_channel);\n"),
	QV_ROW(s.f(SM::FEATURE_AMBIENT_OCCLUSION) && !s.fl(SM::FLAG_AO_ON_UV2) && !s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tAO = dot(texture(texture_ambient_occlusion,base_uv),ao_texture_channel);\n"),
	QV_ROW(s.f(SM::FEATURE_AMBIENT_OCCLUSION),
			"\tAO_LIGHT_AFFECT = ao_light_affect;\n"),
	QV_ROW(s.f(SM::FEATURE_SUBSURACE_SCATTERING) && s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tfloat sss_tex = triplanar_texture(texture_subsurface_scattering,uv1_power_normal,uv1_triplanar_pos).r;\n"),
	QV_ROW(s.f(SM::FEATURE_SUBSURACE_SCATTERING) && !s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tfloat sss_tex = texture(texture_subsurface_scattering,base_uv).r;\n"),
	QV_ROW(s.f(SM::FEATURE_SUBSURACE_SCATTERING),
			"\tSSS_STRENGTH=subsurface_scattering_strength*sss_tex;\n"),
	QV_ROW(s.f(SM::FEATURE_TRANSMISSION) && s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec3 transmission_tex = triplanar_texture(texture_transmission,uv1_power_normal,uv1_triplanar_pos).rgb;\n"),
	QV_ROW(s.f(SM::FEATURE_TRANSMISSION) && !s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec3 transmission_tex = texture(texture_transmission,base_uv).rgb;\n"),
	QV_ROW(s.f(SM::FEATURE_TRANSMISSION),
			"\tTRANSMISSION = (transmission.rgb+transmission_tex);\n"),
	QV_ROW(s.f(SM::FEATURE_DETAIL) && s.v(SM::KEY_DETAIL_UV) == SM::DETAIL_UV_1 && s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec4 detail_tex = triplanar_texture(texture_detail_albedo,uv1_power_normal,uv1_triplanar_pos);\n" "\tvec4 detail_norm_tex = triplanar_texture(texture_detail_normal,uv1_power_normal,uv1_triplanar_pos);\n"),
	QV_ROW(s.f(SM::FEATURE_DETAIL) && s.v(SM::KEY_DETAIL_UV) == SM::DETAIL_UV_1 && !s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec4 detail_tex = texture(texture_detail_albedo,base_uv);\n" "\tvec4 detail_norm_tex = texture(texture_detail_normal,base_uv);\n"),
	QV_ROW(s.f(SM::FEATURE_DETAIL) && s.v(SM::KEY_DETAIL_UV) == SM::DETAIL_UV_2 && s.fl(SM::FLAG_UV2_USE_TRIPLANAR),
			"\tvec4 detail_tex = triplanar_texture(texture_detail_albedo,uv2_power_normal,uv2_triplanar_pos);\n" "\tvec4 detail_norm_tex = triplanar_texture(texture_detail_normal,uv2_power_normal,uv2_triplanar_pos);\n"),
	QV_ROW(s.f(SM::FEATURE_DETAIL) && s.v(SM::KEY_DETAIL_UV) == SM::DETAIL_UV_2 && !s.fl(SM::FLAG_UV2_USE_TRIPLANAR),
			"\tvec4 detail_tex = texture(texture_detail_albedo,base_uv2);\n" "\tvec4 detail_norm_tex = texture(texture_detail_normal,base_uv2);\n"),
	QV_ROW(s.f(SM::FEATURE_DETAIL) && s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec4 detail_mask_tex = triplanar_texture(texture_detail_mask,uv1_power_normal,uv1_triplanar_pos);\n"),
	QV_ROW(s.f(SM::FEATURE_DETAIL) && !s.fl(SM::FLAG_UV1_USE_TRIPLANAR),
			"\tvec4 detail_mask_tex = texture(texture_detail_mask,base_uv);\n"),
	QV_ROW(s.f(SM::FEATURE_DETAIL) && s.v(SM::KEY_DETAIL_BLEND_MODE) == SM::BLEND_MODE_MIX,
			"\tvec3 detail = mix(ALBEDO.rgb,detail_tex.rgb,detail_tex.a);\n"),
	QV_ROW(s.f(SM::FEATURE_DETAIL) && s.v(SM::KEY_DETAIL_BLEND_MODE) == SM::BLEND_MODE_ADD,
			"\tvec3 detail = mix(ALBEDO.rgb,ALBEDO.rgb+detail_tex.rgb,detail_tex.a);\n"),
	QV_ROW(s.f(SM::FEATURE_DETAIL) && s.v(SM::KEY_DETAIL_BLEND_MODE) == SM::BLEND_MODE_SUB,
			"\tvec3 detail = mix(ALBEDO.rgb,ALBEDO.rgb-detail_tex.rgb,detail_tex.a);\n"),
	QV_ROW(s.f(SM::FEATURE_DETAIL) && s.v(SM::KEY_DETAIL_BLEND_MODE) == SM::BLEND_MODE_MUL,
			"\tvec3 detail = mix(ALBEDO.rgb,ALBEDO.rgb*detail_tex.rgb,detail_tex.a);\n"),
	QV_ROW(s.f(SM::FEATURE_DETAIL),
			"\tvec3 detail_norm = mix(NORMALMAP,detail_norm_tex.rgb,detail_tex.a);\n"
			"\tNORMALMAP = mix(NORMALMAP,detail_norm,detail_mask_tex.r);\n"
			"\tALBEDO.rgb = mix(ALBEDO.rgb,detail,detail_mask_tex.r);\n"),
	QV_ROW(s.fl(SM::FLAG_USE_ALPHA_SCISSOR),
			"\tALPHA_SCISSOR=alpha_scissor_threshold;\n"),
	QV_ROW(true,
			"}\n"),
};

#undef QV_ROW

} // namespace

// Reads no member of a material, so the arguments alone decide the result. Row order is part of
// the shader's logic. In vertex(), the billboard rows set MODELVIEW_MATRIX before the fixed size
// row scales it, and grow moves VERTEX after the triplanar positions are taken, so growing doesn't
// shift the texture. In fragment(), parallax replaces base_uv before the first texture is sampled
// along it, ROUGHNESS is set before refraction picks its blur level from it, and NORMALMAP and
// ALBEDO are set before the detail rows mix into them.
String SpatialMaterial::generate_code(uint64_t p_key, bool p_low_end) {
	// One KeyShape serves the whole walk over the table, so the conditions all judge the same key
	// and low-end answer. The blend word opens the render mode list and the later modes bring
	// their own comma, as in "blend_mix,depth_draw_opaque,cull_back", until an unconditional row
	// adds the semicolon. The numbers are worked out in the shader, not here: for particles with 4
	// by 2 frames, INSTANCE_CUSTOM.z = 0.7 gives frame floor(0.7 * 8) = 5, and UV moves by (1/4,
	// 1/2), the second column of the second row.
	return join_fragments(rows, KeyShape{ p_key, p_low_end });
}
