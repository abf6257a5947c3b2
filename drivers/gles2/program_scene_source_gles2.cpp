#include "drivers/gles2/program_classes_gles2.h"
#include "drivers/gles2/program_prelude_gles2.h"

// The 3D program text. Lighting happens in view space: the renderer hands
// lights, probes and shadow matrices over relative to the camera. One
// draw is one of: the base pass (ambient, sky, probes, lightmaps,
// emission, fog), one additive light pass, or a depth pass; the
// conditionals pick it, the material's macros pick the light model.
// Uniforms both stages declare carry the same precision in both (GLSL ES
// links them only then).

// ---- vertex stage ----

const char *ProgramSourcesGLES2::scene_vertex =
		QV_GLES2_PRECISION_VERTEX
		"#define M_PI 3.14159265359\n"
		"#define SHADER_IS_SRGB true\n"
		QV_GLES2_STDLIB
		R"GLSL(
attribute highp vec4 vertex_attrib; // attrib:0
attribute vec3 normal_attrib; // attrib:1
#if defined(ENABLE_TANGENT_INTERP) || defined(ENABLE_NORMALMAP)
attribute vec4 tangent_attrib; // attrib:2
#endif
#if defined(ENABLE_COLOR_INTERP)
attribute vec4 color_attrib; // attrib:3
#endif
#if defined(ENABLE_UV_INTERP)
attribute vec2 uv_attrib; // attrib:4
#endif
#if defined(ENABLE_UV2_INTERP) || defined(USE_LIGHTMAP)
attribute vec2 uv2_attrib; // attrib:5
#endif

#ifdef USE_SKELETON
#ifdef USE_SKELETON_SOFTWARE
attribute highp vec4 bone_transform_row_0; // attrib:13
attribute highp vec4 bone_transform_row_1; // attrib:14
attribute highp vec4 bone_transform_row_2; // attrib:15
#else
attribute vec4 bone_ids; // attrib:6
attribute highp vec4 bone_weights; // attrib:7
uniform highp sampler2D bone_transforms; // texunit:-1
uniform ivec2 skeleton_texture_size;
#endif
#endif

#ifdef USE_INSTANCING
attribute highp vec4 instance_xform_row_0; // attrib:8
attribute highp vec4 instance_xform_row_1; // attrib:9
attribute highp vec4 instance_xform_row_2; // attrib:10
attribute highp vec4 instance_color; // attrib:11
attribute highp vec4 instance_custom_data; // attrib:12
#endif

uniform highp mat4 camera_matrix;
uniform highp mat4 camera_inverse_matrix;
uniform highp mat4 projection_matrix;
uniform highp mat4 projection_inverse_matrix;
uniform highp mat4 world_transform;
uniform highp float time;
uniform highp vec2 viewport_size;

#ifdef RENDER_DEPTH
uniform highp float light_bias;
uniform highp float light_normal_bias;
#endif
#ifdef RENDER_DEPTH_DUAL_PARABOLOID
uniform highp float shadow_dual_paraboloid_render_zfar;
uniform highp float shadow_dual_paraboloid_render_side;
varying highp float dp_clip;
#endif
#if defined(RENDER_DEPTH) && defined(USE_RGBA_SHADOWS)
varying highp vec4 position_interp;
#endif

varying highp vec3 vertex_interp;
varying highp vec3 normal_interp;
#if defined(ENABLE_TANGENT_INTERP) || defined(ENABLE_NORMALMAP)
varying highp vec3 tangent_interp;
varying highp vec3 binormal_interp;
#endif
#if defined(ENABLE_COLOR_INTERP)
varying highp vec4 color_interp;
#endif
#if defined(ENABLE_UV_INTERP)
varying highp vec2 uv_interp;
#endif
#if defined(ENABLE_UV2_INTERP) || defined(USE_LIGHTMAP)
varying highp vec2 uv2_interp;
#endif

#ifdef USE_LIGHTING
uniform highp vec4 light_color;
uniform highp vec3 light_direction;
uniform highp vec3 light_position;
uniform highp float light_range;
uniform highp float light_attenuation;
uniform highp float light_spot_attenuation;
uniform highp float light_spot_angle;
#ifdef USE_SHADOW
uniform highp mat4 light_shadow_matrix;
varying highp vec4 shadow_coord;
#if defined(LIGHT_USE_PSSM2) || defined(LIGHT_USE_PSSM4)
uniform highp mat4 light_shadow_matrix2;
varying highp vec4 shadow_coord2;
#endif
#if defined(LIGHT_USE_PSSM4)
uniform highp mat4 light_shadow_matrix3;
uniform highp mat4 light_shadow_matrix4;
varying highp vec4 shadow_coord3;
varying highp vec4 shadow_coord4;
#endif
#endif
#ifdef USE_VERTEX_LIGHTING
varying highp vec3 diffuse_interp;
varying highp vec3 specular_interp;
#endif
#endif

#ifdef USE_VERTEX_LIGHTING
#ifdef USE_REFLECTION_PROBE1
uniform highp mat4 refprobe1_local_matrix;
uniform highp vec3 refprobe1_box_extents;
varying highp vec4 refprobe1_reflection_normal_blend;
#ifndef USE_LIGHTMAP
varying highp vec3 refprobe1_normal;
#endif
#endif
#ifdef USE_REFLECTION_PROBE2
uniform highp mat4 refprobe2_local_matrix;
uniform highp vec3 refprobe2_box_extents;
varying highp vec4 refprobe2_reflection_normal_blend;
#ifndef USE_LIGHTMAP
varying highp vec3 refprobe2_normal;
#endif
#endif
#if defined(FOG_DEPTH_ENABLED) || defined(FOG_HEIGHT_ENABLED)
uniform highp vec4 fog_color_base;
#ifdef LIGHT_MODE_DIRECTIONAL
uniform highp vec4 fog_sun_color_amount;
#endif
uniform highp float fog_depth_begin;
uniform highp float fog_depth_curve;
uniform highp float fog_max_distance;
uniform highp float fog_height_min;
uniform highp float fog_height_max;
uniform highp float fog_height_curve;
varying highp vec4 fog_interp;
#endif
#endif

#if defined(USE_VERTEX_LIGHTING) && defined(USE_LIGHTING)
// Lambert or wrapped Lambert (the albedo is applied per fragment, so the
// models that need it fall back to Lambert here) and a Blinn highlight.
void light_compute(vec3 N, vec3 L, vec3 V, vec3 light_color, vec3 attenuation, float roughness, inout vec3 diffuse, inout vec3 specular) {
	float NdotL = dot(N, L);
	float cNdotL = max(NdotL, 0.0);
#if defined(DIFFUSE_LAMBERT_WRAP)
	float diffuse_brdf_NL = max(0.0, (NdotL + roughness) / ((1.0 + roughness) * (1.0 + roughness)));
#else
	float diffuse_brdf_NL = cNdotL * (1.0 / M_PI);
#endif
	diffuse += light_color * diffuse_brdf_NL * attenuation;
#if !defined(SPECULAR_DISABLED)
	if (roughness > 0.0) {
		vec3 H = normalize(V + L);
		float cNdotH = max(dot(N, H), 0.0);
		float shininess = exp2(15.0 * (1.0 - roughness) + 1.0) * 0.25;
		float blinn = pow(cNdotH, shininess) * cNdotL * (shininess + 8.0) / (8.0 * M_PI);
		specular += blinn * light_color * attenuation * (1.0 / M_PI);
	}
#endif
}
#endif

#if defined(USE_VERTEX_LIGHTING) && (defined(USE_REFLECTION_PROBE1) || defined(USE_REFLECTION_PROBE2))
void reflection_probe_vectors(mat4 local_matrix, vec3 box_extents, vec3 vertex, vec3 normal, out vec4 reflection_normal_blend, out vec3 probe_normal) {
	vec3 reflected = normalize(reflect(vertex, normal));
	vec3 local_pos = (local_matrix * vec4(vertex, 1.0)).xyz;
	vec3 inner = abs(local_pos / box_extents);
	float blend = max(inner.x, max(inner.y, inner.z));
	reflection_normal_blend = vec4((local_matrix * vec4(reflected, 0.0)).xyz, blend);
	probe_normal = (local_matrix * vec4(normal, 0.0)).xyz;
}
#endif
)GLSL"
		"\nVERTEX_SHADER_GLOBALS\n"
		R"GLSL(
void main() {
	highp vec4 vertex = vertex_attrib;
	highp mat4 world_matrix = world_transform;
#ifdef USE_INSTANCING
	world_matrix = world_matrix * transpose(mat4(instance_xform_row_0, instance_xform_row_1, instance_xform_row_2, vec4(0.0, 0.0, 0.0, 1.0)));
#endif
	vec3 normal = normal_attrib;
#if defined(ENABLE_TANGENT_INTERP) || defined(ENABLE_NORMALMAP)
	vec3 tangent = tangent_attrib.xyz;
	vec3 binormal = normalize(cross(normal, tangent) * tangent_attrib.w);
#endif
#if defined(ENABLE_COLOR_INTERP)
	color_interp = color_attrib;
#ifdef USE_INSTANCING
	color_interp *= instance_color;
#endif
#endif
#if defined(ENABLE_UV_INTERP)
	uv_interp = uv_attrib;
#endif
#if defined(ENABLE_UV2_INTERP) || defined(USE_LIGHTMAP)
	uv2_interp = uv2_attrib;
#endif
#if defined(OVERRIDE_POSITION)
	highp vec4 position = vec4(0.0);
#endif

#if defined(VERTEX_WORLD_COORDS_USED) && !defined(SKIP_TRANSFORM_USED)
	vertex = world_matrix * vertex;
	normal = normalize((world_matrix * vec4(normal, 0.0)).xyz);
#if defined(ENABLE_TANGENT_INTERP) || defined(ENABLE_NORMALMAP)
	tangent = normalize((world_matrix * vec4(tangent, 0.0)).xyz);
	binormal = normalize((world_matrix * vec4(binormal, 0.0)).xyz);
#endif
#endif

#ifdef USE_SKELETON
#ifdef USE_SKELETON_SOFTWARE
	highp mat4 bone_transform = transpose(mat4(bone_transform_row_0, bone_transform_row_1, bone_transform_row_2, vec4(0.0, 0.0, 0.0, 1.0)));
#else
	highp vec4 bone_rows[3];
	bone_rows[0] = vec4(0.0);
	bone_rows[1] = vec4(0.0);
	bone_rows[2] = vec4(0.0);
	for (int i = 0; i < 4; i++) {
		int first = 3 * int(bone_ids[i]);
		for (int k = 0; k < 3; k++) {
			bone_rows[k] += texel2DFetch(bone_transforms, skeleton_texture_size, ivec2(first + k, 0)) * bone_weights[i];
		}
	}
	highp mat4 bone_transform = transpose(mat4(bone_rows[0], bone_rows[1], bone_rows[2], vec4(0.0, 0.0, 0.0, 1.0)));
#endif
	world_matrix = world_matrix * bone_transform;
#endif

#ifdef USE_INSTANCING
	vec4 instance_custom = instance_custom_data;
#else
	vec4 instance_custom = vec4(0.0);
#endif
	highp mat4 local_projection_matrix = projection_matrix;
	highp mat4 modelview = camera_inverse_matrix * world_matrix;
	float roughness = 1.0;
	float point_size = 1.0;

	{
#define projection_matrix local_projection_matrix
#define world_transform world_matrix
)GLSL"
		"\nVERTEX_SHADER_CODE\n"
		R"GLSL(
#undef projection_matrix
#undef world_transform
	}

	gl_PointSize = point_size;

#if !defined(SKIP_TRANSFORM_USED)
#if defined(VERTEX_WORLD_COORDS_USED)
	highp mat4 to_view = camera_inverse_matrix;
#else
	highp mat4 to_view = modelview;
#endif
	vertex = to_view * vertex;
	normal = normalize((to_view * vec4(normal, 0.0)).xyz);
#if defined(ENABLE_TANGENT_INTERP) || defined(ENABLE_NORMALMAP)
	tangent = normalize((to_view * vec4(tangent, 0.0)).xyz);
	binormal = normalize((to_view * vec4(binormal, 0.0)).xyz);
#endif
#endif

	vertex_interp = vertex.xyz;
	normal_interp = normal;
#if defined(ENABLE_TANGENT_INTERP) || defined(ENABLE_NORMALMAP)
	tangent_interp = tangent;
	binormal_interp = binormal;
#endif

#ifdef RENDER_DEPTH
#ifdef RENDER_DEPTH_DUAL_PARABOLOID
	vertex_interp.z *= shadow_dual_paraboloid_render_side;
	normal_interp.z *= shadow_dual_paraboloid_render_side;
	dp_clip = vertex_interp.z;
	highp vec3 vtx = vertex_interp + normalize(vertex_interp) * light_bias;
	highp float dp_distance = length(vtx);
	vtx = normalize(vtx);
	vtx.xy /= 1.0 - vtx.z;
	vtx.z = (dp_distance / shadow_dual_paraboloid_render_zfar) * 2.0 - 1.0;
	vertex_interp = vtx;
#else
	vertex_interp.z -= light_bias + (1.0 - abs(normal_interp.z)) * light_normal_bias;
#endif
#endif

#if defined(USE_VERTEX_LIGHTING) && defined(USE_LIGHTING)
	diffuse_interp = vec3(0.0);
	specular_interp = vec3(0.0);
	vec3 light_att = vec3(1.0);
#ifdef LIGHT_MODE_OMNI
	vec3 light_vec = light_position - vertex_interp;
	float omni_d = length(light_vec) / light_range;
	light_att *= omni_d < 1.0 ? pow(1.0 - omni_d, light_attenuation) : 0.0;
	vec3 L = normalize(light_vec);
#endif
#ifdef LIGHT_MODE_SPOT
	vec3 light_vec = light_position - vertex_interp;
	float spot_d = length(light_vec) / light_range;
	float spot_a = 0.0;
	if (spot_d < 1.0) {
		spot_a = pow(1.0 - spot_d, light_attenuation);
		float spot_c = dot(-normalize(light_vec), light_direction);
		if (spot_c > light_spot_angle) {
			float spot_s = max(spot_c, light_spot_angle);
			float spot_rim = max(0.0001, (1.0 - spot_s) / (1.0 - light_spot_angle));
			spot_a *= 1.0 - pow(spot_rim, light_spot_attenuation);
		} else {
			spot_a = 0.0;
		}
	}
	light_att *= spot_a;
	vec3 L = normalize(light_vec);
#endif
#ifdef LIGHT_MODE_DIRECTIONAL
	vec3 L = normalize(-light_direction);
#endif
	light_compute(normal_interp, L, -normalize(vertex_interp), light_color.rgb, light_att, roughness, diffuse_interp, specular_interp);
#endif

#if defined(USE_SHADOW) && defined(USE_LIGHTING)
	highp vec4 view_pos = vec4(vertex_interp, 1.0);
	shadow_coord = light_shadow_matrix * view_pos;
#if defined(LIGHT_USE_PSSM2) || defined(LIGHT_USE_PSSM4)
	shadow_coord2 = light_shadow_matrix2 * view_pos;
#endif
#if defined(LIGHT_USE_PSSM4)
	shadow_coord3 = light_shadow_matrix3 * view_pos;
	shadow_coord4 = light_shadow_matrix4 * view_pos;
#endif
#endif

#ifdef USE_VERTEX_LIGHTING
	vec3 probe_normal;
#ifdef USE_REFLECTION_PROBE1
	reflection_probe_vectors(refprobe1_local_matrix, refprobe1_box_extents, vertex_interp, normal_interp, refprobe1_reflection_normal_blend, probe_normal);
#ifndef USE_LIGHTMAP
	refprobe1_normal = probe_normal;
#endif
#endif
#ifdef USE_REFLECTION_PROBE2
	reflection_probe_vectors(refprobe2_local_matrix, refprobe2_box_extents, vertex_interp, normal_interp, refprobe2_reflection_normal_blend, probe_normal);
#ifndef USE_LIGHTMAP
	refprobe2_normal = probe_normal;
#endif
#endif

#if defined(FOG_DEPTH_ENABLED) || defined(FOG_HEIGHT_ENABLED)
	vec3 fog_color = fog_color_base.rgb;
	float fog_amount = 0.0;
#ifdef LIGHT_MODE_DIRECTIONAL
	fog_color = mix(fog_color, fog_sun_color_amount.rgb, fog_sun_color_amount.a * pow(max(dot(normalize(vertex_interp), light_direction), 0.0), 8.0));
#endif
#ifdef FOG_DEPTH_ENABLED
	float fog_z = smoothstep(fog_depth_begin, fog_max_distance, length(vertex));
	fog_amount = pow(fog_z, fog_depth_curve) * fog_color_base.a;
#endif
#ifdef FOG_HEIGHT_ENABLED
	float fog_y = (camera_matrix * vec4(vertex_interp, 1.0)).y;
	fog_amount = max(fog_amount, pow(smoothstep(fog_height_min, fog_height_max, fog_y), fog_height_curve));
#endif
	fog_interp = vec4(fog_color, fog_amount);
#endif
#endif

#if defined(OVERRIDE_POSITION)
	gl_Position = position;
#else
	gl_Position = local_projection_matrix * vec4(vertex_interp, 1.0);
#endif
#if defined(RENDER_DEPTH) && defined(USE_RGBA_SHADOWS)
	position_interp = gl_Position;
#endif
}
)GLSL";

// ---- fragment stage ----

const char *ProgramSourcesGLES2::scene_fragment =
		QV_GLES2_TEXTURE_LOD
		QV_GLES2_PRECISION_FRAGMENT
		"#define M_PI 3.14159265359\n"
		"#define SHADER_IS_SRGB true\n"
		QV_GLES2_STDLIB
		R"GLSL(
uniform highp mat4 camera_matrix;
uniform highp mat4 camera_inverse_matrix;
uniform highp mat4 projection_matrix;
uniform highp mat4 projection_inverse_matrix;
uniform highp mat4 world_transform;
uniform highp float time;
uniform highp vec2 viewport_size;

#if defined(SCREEN_UV_USED)
uniform vec2 screen_pixel_size;
#endif
#if defined(SCREEN_TEXTURE_USED)
uniform highp sampler2D screen_texture; // texunit:-4
#endif
#if defined(DEPTH_TEXTURE_USED)
uniform highp sampler2D depth_texture; // texunit:-4
#endif

#ifdef RENDER_DEPTH_DUAL_PARABOLOID
varying highp float dp_clip;
#endif
#if defined(RENDER_DEPTH) && defined(USE_RGBA_SHADOWS)
varying highp vec4 position_interp;
#endif

varying highp vec3 vertex_interp;
varying highp vec3 normal_interp;
#if defined(ENABLE_TANGENT_INTERP) || defined(ENABLE_NORMALMAP)
varying highp vec3 tangent_interp;
varying highp vec3 binormal_interp;
#endif
#if defined(ENABLE_COLOR_INTERP)
varying highp vec4 color_interp;
#endif
#if defined(ENABLE_UV_INTERP)
varying highp vec2 uv_interp;
#endif
#if defined(ENABLE_UV2_INTERP) || defined(USE_LIGHTMAP)
varying highp vec2 uv2_interp;
#endif

#ifdef USE_RADIANCE_MAP
uniform samplerCube radiance_map; // texunit:-2
uniform mat4 radiance_inverse_xform;
#endif
uniform vec4 bg_color;
uniform float bg_energy;
uniform float ambient_sky_contribution;
uniform vec4 ambient_color;
uniform float ambient_energy;

#ifdef USE_LIGHTMAP
uniform highp sampler2D lightmap; // texunit:-4
uniform float lightmap_energy;
#endif
#ifdef USE_LIGHTMAP_CAPTURE
uniform vec4 lightmap_captures[12];
uniform bool lightmap_capture_sky;
#endif

#ifdef USE_REFLECTION_PROBE1
uniform samplerCube reflection_probe1; // texunit:-5
uniform highp mat4 refprobe1_local_matrix;
uniform highp vec3 refprobe1_box_extents;
uniform bool refprobe1_use_box_project;
uniform highp vec3 refprobe1_box_offset;
uniform bool refprobe1_exterior;
uniform float refprobe1_intensity;
uniform vec4 refprobe1_ambient;
#ifdef USE_VERTEX_LIGHTING
varying highp vec4 refprobe1_reflection_normal_blend;
#ifndef USE_LIGHTMAP
varying highp vec3 refprobe1_normal;
#endif
#endif
#endif
#ifdef USE_REFLECTION_PROBE2
uniform samplerCube reflection_probe2; // texunit:-6
uniform highp mat4 refprobe2_local_matrix;
uniform highp vec3 refprobe2_box_extents;
uniform bool refprobe2_use_box_project;
uniform highp vec3 refprobe2_box_offset;
uniform bool refprobe2_exterior;
uniform float refprobe2_intensity;
uniform vec4 refprobe2_ambient;
#ifdef USE_VERTEX_LIGHTING
varying highp vec4 refprobe2_reflection_normal_blend;
#ifndef USE_LIGHTMAP
varying highp vec3 refprobe2_normal;
#endif
#endif
#endif

#ifdef USE_LIGHTING
uniform highp vec4 light_color;
uniform highp vec4 shadow_color;
uniform highp float light_specular;
uniform highp vec3 light_direction;
uniform highp vec3 light_position;
uniform highp float light_range;
uniform highp float light_attenuation;
uniform highp float light_spot_attenuation;
uniform highp float light_spot_angle;
uniform highp vec2 shadow_pixel_size;
uniform highp vec4 light_split_offsets;
uniform highp vec4 light_clamp;
#ifdef USE_SHADOW
#ifdef LIGHT_MODE_DIRECTIONAL
uniform highp sampler2D light_directional_shadow; // texunit:-3
#else
uniform highp sampler2D light_shadow_atlas; // texunit:-3
#endif
varying highp vec4 shadow_coord;
#if defined(LIGHT_USE_PSSM2) || defined(LIGHT_USE_PSSM4)
varying highp vec4 shadow_coord2;
#endif
#if defined(LIGHT_USE_PSSM4)
varying highp vec4 shadow_coord3;
varying highp vec4 shadow_coord4;
#endif
#endif
#ifdef USE_VERTEX_LIGHTING
varying highp vec3 diffuse_interp;
varying highp vec3 specular_interp;
#endif
#endif

#if defined(FOG_DEPTH_ENABLED) || defined(FOG_HEIGHT_ENABLED)
#ifdef USE_VERTEX_LIGHTING
varying highp vec4 fog_interp;
#else
uniform highp vec4 fog_color_base;
#ifdef LIGHT_MODE_DIRECTIONAL
uniform highp vec4 fog_sun_color_amount;
#endif
uniform bool fog_transmit_enabled;
uniform highp float fog_transmit_curve;
uniform highp float fog_depth_begin;
uniform highp float fog_depth_curve;
uniform highp float fog_max_distance;
uniform highp float fog_height_min;
uniform highp float fog_height_max;
uniform highp float fog_height_curve;
#endif
#endif

#if defined(USE_SHADOW) && defined(USE_LIGHTING)
// The depth a shadow texel holds: its red channel, or four 8-bit parts.
float shadow_depth(highp vec4 texel) {
#ifdef USE_RGBA_SHADOWS
	return dot(texel, vec4(1.0 / (255.0 * 255.0 * 255.0), 1.0 / (255.0 * 255.0), 1.0 / 255.0, 1.0));
#else
	return texel.r;
#endif
}

float shadow_tap(highp sampler2D shadow, highp vec2 pos, highp float depth) {
	return step(depth, shadow_depth(texture2D(shadow, pos)));
}

// 1 lit, 0 shadowed.
float sample_shadow(highp sampler2D shadow, highp vec4 pos) {
#if defined(SHADOW_MODE_PCF_13)
	pos.xyz /= pos.w;
	vec2 px = shadow_pixel_size;
	float avg = shadow_tap(shadow, pos.xy, pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(px.x, 0.0), pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(-px.x, 0.0), pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(0.0, px.y), pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(0.0, -px.y), pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(px.x, px.y), pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(-px.x, px.y), pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(px.x, -px.y), pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(-px.x, -px.y), pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(px.x * 2.0, 0.0), pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(-px.x * 2.0, 0.0), pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(0.0, px.y * 2.0), pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(0.0, -px.y * 2.0), pos.z);
	return avg * (1.0 / 13.0);
#elif defined(SHADOW_MODE_PCF_5)
	pos.xyz /= pos.w;
	vec2 px = shadow_pixel_size;
	float avg = shadow_tap(shadow, pos.xy, pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(px.x, 0.0), pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(-px.x, 0.0), pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(0.0, px.y), pos.z);
	avg += shadow_tap(shadow, pos.xy + vec2(0.0, -px.y), pos.z);
	return avg * (1.0 / 5.0);
#else
	return step(pos.z, shadow_depth(texture2DProj(shadow, pos)));
#endif
}
#endif

#if defined(USE_REFLECTION_PROBE1) || defined(USE_REFLECTION_PROBE2)
// Adds one probe to the reflection and ambient sums (rgb weighted by the
// probe's blend, a the blend).
void reflection_process(samplerCube reflection_map,
#ifdef USE_VERTEX_LIGHTING
		vec3 ref_normal,
#ifndef USE_LIGHTMAP
		vec3 amb_normal,
#endif
		float ref_blend,
#else
		vec3 normal, vec3 vertex, mat4 local_matrix, bool use_box_project, vec3 box_extents, vec3 box_offset,
#endif
		bool exterior, float intensity, vec4 ref_ambient, float roughness, vec3 ambient, vec3 skybox, inout vec4 reflection_accum, inout vec4 ambient_accum) {
	vec4 reflection;
#ifdef USE_VERTEX_LIGHTING
	reflection.rgb = textureCubeLod(reflection_map, ref_normal, roughness * 6.0).rgb;
	float blend = max(0.0, 1.0 - ref_blend * ref_blend);
#else
	vec3 local_pos = (local_matrix * vec4(vertex, 1.0)).xyz;
	if (any(greaterThan(abs(local_pos), box_extents))) {
		return;
	}
	vec3 inner_pos = abs(local_pos / box_extents);
	float blend = max(inner_pos.x, max(inner_pos.y, inner_pos.z));
	blend = mix(length(inner_pos), blend, blend);
	blend = max(0.0, 1.0 - blend * blend);

	vec3 ref_normal = normalize(reflect(vertex, normal));
	ref_normal = (local_matrix * vec4(ref_normal, 0.0)).xyz;
	if (use_box_project) {
		vec3 nrdir = normalize(ref_normal);
		vec3 rbmax = (box_extents - local_pos) / nrdir;
		vec3 rbmin = (-box_extents - local_pos) / nrdir;
		vec3 rbminmax = select3(rbmin, rbmax, greaterThan(nrdir, vec3(0.0)));
		float fa = min(min(rbminmax.x, rbminmax.y), rbminmax.z);
		ref_normal = local_pos + nrdir * fa - box_offset;
	}
	reflection.rgb = textureCubeLod(reflection_map, ref_normal, roughness * 6.0).rgb;
#endif
	if (exterior) {
		reflection.rgb = mix(skybox, reflection.rgb, blend);
	}
	reflection.rgb *= intensity;
	reflection.a = blend;
	reflection.rgb *= blend;
	reflection_accum += reflection;

#ifndef USE_LIGHTMAP
	vec4 ambient_out;
#ifdef USE_VERTEX_LIGHTING
	vec3 amb_dir = amb_normal;
#else
	vec3 amb_dir = (local_matrix * vec4(normal, 0.0)).xyz;
#endif
	ambient_out.rgb = textureCubeLod(reflection_map, amb_dir, 6.0).rgb;
	ambient_out.rgb = mix(ref_ambient.rgb, ambient_out.rgb, ref_ambient.a);
	if (exterior) {
		ambient_out.rgb = mix(ambient, ambient_out.rgb, blend);
	}
	ambient_out.a = blend;
	ambient_out.rgb *= blend;
	ambient_accum += ambient_out;
#endif
}
#endif

)GLSL"
		"\nFRAGMENT_SHADER_GLOBALS\n"
		R"GLSL(
#if defined(USE_LIGHTING) && !defined(USE_VERTEX_LIGHTING)
float schlick_fresnel(float u) {
	float m = 1.0 - u;
	float m2 = m * m;
	return m2 * m2 * m;
}

float GTR1(float NdotH, float a) {
	if (a >= 1.0) {
		return 1.0 / M_PI;
	}
	float a2 = a * a;
	float t = 1.0 + (a2 - 1.0) * NdotH * NdotH;
	return (a2 - 1.0) / (M_PI * log(a2) * t);
}

void light_compute(vec3 N, vec3 L, vec3 V, vec3 B, vec3 T, vec3 light_color, vec3 attenuation, vec3 diffuse_color, vec3 transmission, float specular_blob_intensity, float roughness, float metallic, float specular, float rim, float rim_tint, float clearcoat, float clearcoat_gloss, float anisotropy, inout vec3 diffuse_light, inout vec3 specular_light, inout float alpha) {
	// The names the material's light code reads.
	vec3 normal = N;
	vec3 albedo = diffuse_color;
	vec3 light = L;
	vec3 view = V;
#if defined(USE_LIGHT_SHADER_CODE)
	{
)GLSL"
		"\nLIGHT_SHADER_CODE\n"
		R"GLSL(
	}
#else
	float NdotL = dot(N, L);
	float cNdotL = max(NdotL, 0.0);
	float NdotV = dot(N, V);
	float cNdotV = max(abs(NdotV), 1e-6);
	vec3 H = normalize(V + L);
	float cNdotH = max(dot(N, H), 0.0);
	float cLdotH = max(dot(L, H), 0.0);

	if (metallic < 1.0) {
#if defined(DIFFUSE_LAMBERT_WRAP)
		vec3 diffuse_brdf_NL = vec3(max(0.0, (NdotL + roughness) / ((1.0 + roughness) * (1.0 + roughness))));
#elif defined(DIFFUSE_OREN_NAYAR)
		float LdotV = dot(L, V);
		float s = LdotV - NdotL * NdotV;
		float t = mix(1.0, max(NdotL, NdotV), step(0.0, s));
		float sigma2 = roughness * roughness;
		vec3 A = 1.0 + sigma2 * (-0.5 / (sigma2 + 0.33) + 0.17 * diffuse_color / (sigma2 + 0.13));
		float B_on = 0.45 * sigma2 / (sigma2 + 0.09);
		vec3 diffuse_brdf_NL = cNdotL * (A + vec3(B_on) * s / t) * (1.0 / M_PI);
#elif defined(DIFFUSE_TOON)
		vec3 diffuse_brdf_NL = vec3(smoothstep(-roughness, max(roughness, 0.01), NdotL));
#elif defined(DIFFUSE_BURLEY)
		float FD90_minus_1 = 2.0 * cLdotH * cLdotH * roughness - 0.5;
		float FdV = 1.0 + FD90_minus_1 * schlick_fresnel(cNdotV);
		float FdL = 1.0 + FD90_minus_1 * schlick_fresnel(cNdotL);
		vec3 diffuse_brdf_NL = vec3((1.0 / M_PI) * FdV * FdL * cNdotL);
#else
		vec3 diffuse_brdf_NL = vec3(cNdotL * (1.0 / M_PI));
#endif
		diffuse_light += light_color * diffuse_color * diffuse_brdf_NL * attenuation;
#if defined(TRANSMISSION_USED)
		diffuse_light += light_color * diffuse_color * (vec3(1.0 / M_PI) - diffuse_brdf_NL) * transmission * attenuation;
#endif
#if defined(LIGHT_USE_RIM)
		float rim_light = pow(max(0.0, 1.0 - cNdotV), max(0.0, (1.0 - roughness) * 16.0));
		diffuse_light += rim_light * rim * mix(vec3(1.0), diffuse_color, rim_tint) * light_color;
#endif
	}

	if (roughness > 0.0) {
#if defined(SPECULAR_BLINN)
		float shininess = exp2(15.0 * (1.0 - roughness) + 1.0) * 0.25;
		vec3 specular_brdf_NL = vec3(pow(cNdotH, shininess) * cNdotL * (shininess + 8.0) / (8.0 * M_PI));
#elif defined(SPECULAR_PHONG)
		vec3 R = normalize(-reflect(L, N));
		float shininess = exp2(15.0 * (1.0 - roughness) + 1.0) * 0.25;
		vec3 specular_brdf_NL = vec3(pow(max(0.0, dot(R, V)), shininess) * (shininess + 8.0) / (8.0 * M_PI) / max(4.0 * cNdotV * cNdotL, 0.75));
#elif defined(SPECULAR_TOON)
		vec3 R = normalize(-reflect(L, N));
		float mid = (1.0 - roughness) * (1.0 - roughness);
		vec3 specular_brdf_NL = vec3(smoothstep(mid - roughness * 0.5, mid + roughness * 0.5, dot(R, V)) * mid);
#elif defined(SPECULAR_SCHLICK_GGX) && !defined(SPECULAR_DISABLED)
		float alpha_ggx = roughness * roughness;
#if defined(LIGHT_USE_ANISOTROPY)
		float aspect = sqrt(1.0 - anisotropy * 0.9);
		float ax = alpha_ggx / aspect;
		float ay = alpha_ggx * aspect;
		float a2 = ax * ay;
		vec3 dv = vec3(ay * dot(T, H), ax * dot(B, H), a2 * cNdotH);
		float dv_w = a2 / dot(dv, dv);
		float D = a2 * dv_w * dv_w * (1.0 / M_PI);
		float G = 0.5 / (cNdotL * length(vec3(ax * dot(T, V), ay * dot(B, V), cNdotV)) + cNdotV * length(vec3(ax * dot(T, L), ay * dot(B, L), cNdotL)));
#else
		float alpha2 = alpha_ggx * alpha_ggx;
		float dt = 1.0 + (alpha2 - 1.0) * cNdotH * cNdotH;
		float D = alpha2 / (M_PI * dt * dt);
		float G = 0.5 / mix(2.0 * cNdotL * cNdotV, cNdotL + cNdotV, alpha_ggx);
#endif
		vec3 f0 = mix(vec3(0.16 * specular * specular), diffuse_color, metallic);
		vec3 F = mix(vec3(schlick_fresnel(cLdotH)), vec3(1.0), f0);
		vec3 specular_brdf_NL = cNdotL * D * F * G;
#else
		vec3 specular_brdf_NL = vec3(0.0);
#endif
		specular_light += specular_brdf_NL * light_color * specular_blob_intensity * attenuation;
#if defined(LIGHT_USE_CLEARCOAT)
		float Dr = GTR1(cNdotH, mix(0.1, 0.001, clearcoat_gloss));
		float Fr = mix(0.04, 1.0, schlick_fresnel(cLdotH));
		float Gr = 0.5 / mix(2.0 * cNdotL * cNdotV, cNdotL + cNdotV, 0.25);
		specular_light += 0.25 * clearcoat * Gr * Fr * Dr * cNdotL * light_color * specular_blob_intensity * attenuation;
#endif
	}
#ifdef USE_SHADOW_TO_OPACITY
	alpha = min(alpha, clamp(1.0 - length(attenuation), 0.0, 1.0));
#endif
#endif
}
#endif

void main() {
#ifdef RENDER_DEPTH_DUAL_PARABOLOID
	if (dp_clip > 0.0) {
		discard;
	}
#endif
	highp vec3 vertex = vertex_interp;
	vec3 view = -normalize(vertex_interp);
	vec3 albedo = vec3(1.0);
	vec3 transmission = vec3(0.0);
	float metallic = 0.0;
	float specular = 0.5;
	vec3 emission = vec3(0.0);
	float roughness = 1.0;
	float rim = 0.0;
	float rim_tint = 0.0;
	float clearcoat = 0.0;
	float clearcoat_gloss = 0.0;
	float anisotropy = 0.0;
	vec2 anisotropy_flow = vec2(1.0, 0.0);
	float sss_strength = 0.0; // read by nothing on this driver
	float m_DEPTH = 0.0; // depth output has no effect here
	float alpha = 1.0;
	float side = 1.0;
#if defined(ENABLE_AO)
	float ao = 1.0;
	float ao_light_affect = 0.0;
#endif
#if defined(ENABLE_TANGENT_INTERP) || defined(ENABLE_NORMALMAP)
	vec3 binormal = normalize(binormal_interp) * side;
	vec3 tangent = normalize(tangent_interp) * side;
#else
	vec3 binormal = vec3(0.0);
	vec3 tangent = vec3(0.0);
#endif
	vec3 normal = normalize(normal_interp) * side;
#if defined(ENABLE_NORMALMAP)
	vec3 normalmap = vec3(0.5);
#endif
	float normaldepth = 1.0;
#if defined(ALPHA_SCISSOR_USED)
	float alpha_scissor = 0.5;
#endif
#if defined(SCREEN_UV_USED)
	vec2 screen_uv = gl_FragCoord.xy * screen_pixel_size;
#endif

	{
)GLSL"
		"\nFRAGMENT_SHADER_CODE\n"
		R"GLSL(
	}

#if defined(ENABLE_NORMALMAP)
	normalmap.xy = normalmap.xy * 2.0 - 1.0;
	normalmap.z = sqrt(max(0.0, 1.0 - dot(normalmap.xy, normalmap.xy)));
	normal = normalize(mix(normal_interp, tangent * normalmap.x + binormal * normalmap.y + normal * normalmap.z, normaldepth)) * side;
#endif
	normal = normalize(normal);

#if !defined(USE_SHADOW_TO_OPACITY)
#if defined(ALPHA_SCISSOR_USED)
	if (alpha < alpha_scissor) {
		discard;
	}
#endif
#ifdef USE_DEPTH_PREPASS
	if (alpha < 0.1) {
		discard;
	}
#endif
#endif

	vec3 ambient_light = vec3(0.0);
	vec3 diffuse_light = vec3(0.0);
	vec3 specular_light = vec3(0.0);

#ifdef BASE_PASS
	float ndotv = clamp(dot(normal, view), 0.0, 1.0);
	vec3 f0 = mix(vec3(0.16 * specular * specular), albedo, metallic);
	vec3 F = f0 + (max(vec3(1.0 - roughness), f0) - f0) * pow(1.0 - ndotv, 5.0);

#ifndef AMBIENT_LIGHT_DISABLED
#ifdef USE_RADIANCE_MAP
	vec3 ref_vec = normalize((radiance_inverse_xform * vec4(reflect(-view, normal), 0.0)).xyz);
	ref_vec.z = -ref_vec.z;
	specular_light = textureCubeLod(radiance_map, ref_vec, roughness * 6.0).rgb * bg_energy;
#ifndef USE_LIGHTMAP
	vec3 ambient_dir = normalize((radiance_inverse_xform * vec4(normal, 0.0)).xyz);
	vec3 sky_ambient = textureCubeLod(radiance_map, ambient_dir, 4.0).rgb * bg_energy * (1.0 - F);
	ambient_light = mix(ambient_color.rgb, sky_ambient, ambient_sky_contribution);
#endif
#else
	ambient_light = ambient_color.rgb;
	specular_light = bg_color.rgb * bg_energy;
#endif
	ambient_light *= ambient_energy;
#endif

#if defined(USE_REFLECTION_PROBE1) || defined(USE_REFLECTION_PROBE2)
	vec4 ambient_accum = vec4(0.0);
	vec4 reflection_accum = vec4(0.0);
#ifdef USE_REFLECTION_PROBE1
	reflection_process(reflection_probe1,
#ifdef USE_VERTEX_LIGHTING
			refprobe1_reflection_normal_blend.rgb,
#ifndef USE_LIGHTMAP
			refprobe1_normal,
#endif
			refprobe1_reflection_normal_blend.a,
#else
			normal_interp, vertex_interp, refprobe1_local_matrix, refprobe1_use_box_project, refprobe1_box_extents, refprobe1_box_offset,
#endif
			refprobe1_exterior, refprobe1_intensity, refprobe1_ambient, roughness, ambient_light, specular_light, reflection_accum, ambient_accum);
#endif
#ifdef USE_REFLECTION_PROBE2
	reflection_process(reflection_probe2,
#ifdef USE_VERTEX_LIGHTING
			refprobe2_reflection_normal_blend.rgb,
#ifndef USE_LIGHTMAP
			refprobe2_normal,
#endif
			refprobe2_reflection_normal_blend.a,
#else
			normal_interp, vertex_interp, refprobe2_local_matrix, refprobe2_use_box_project, refprobe2_box_extents, refprobe2_box_offset,
#endif
			refprobe2_exterior, refprobe2_intensity, refprobe2_ambient, roughness, ambient_light, specular_light, reflection_accum, ambient_accum);
#endif
	if (reflection_accum.a > 0.0) {
		specular_light = reflection_accum.rgb / reflection_accum.a;
	}
#ifndef USE_LIGHTMAP
	if (ambient_accum.a > 0.0) {
		ambient_light = ambient_accum.rgb / ambient_accum.a;
	}
#endif
#endif

#if defined(DIFFUSE_TOON)
	specular_light *= specular * metallic * albedo * 2.0;
#else
	{
		const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
		const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
		vec4 r = roughness * c0 + c1;
		float a004 = min(r.x * r.x, exp2(-9.28 * ndotv)) * r.x + r.y;
		vec2 env = vec2(-1.04, 1.04) * a004 + r.zw;
		specular_light *= env.x * F + env.y;
	}
#endif

#ifdef USE_LIGHTMAP
	ambient_light = texture2D(lightmap, uv2_interp).rgb * lightmap_energy;
#endif

#ifdef USE_LIGHTMAP_CAPTURE
	{
		vec3 cone_normal = normalize((camera_matrix * vec4(normal, 0.0)).xyz);
		// The twelve cone directions of a capture, in its colour order.
		vec3 cone_dirs[12];
		cone_dirs[0] = vec3(0.0, 0.0, 1.0);
		cone_dirs[1] = vec3(0.866025, 0.0, 0.5);
		cone_dirs[2] = vec3(0.267617, 0.823639, 0.5);
		cone_dirs[3] = vec3(-0.700629, 0.509037, 0.5);
		cone_dirs[4] = vec3(-0.700629, -0.509037, 0.5);
		cone_dirs[5] = vec3(0.267617, -0.823639, 0.5);
		cone_dirs[6] = vec3(0.0, 0.0, -1.0);
		cone_dirs[7] = vec3(0.866025, 0.0, -0.5);
		cone_dirs[8] = vec3(0.267617, 0.823639, -0.5);
		cone_dirs[9] = vec3(-0.700629, 0.509037, -0.5);
		cone_dirs[10] = vec3(-0.700629, -0.509037, -0.5);
		cone_dirs[11] = vec3(0.267617, -0.823639, -0.5);
		vec4 captured = vec4(0.0);
		float weight_sum = 0.0;
		// Indexed by the loop counter only: what GLSL ES allows in a fragment stage.
		for (int i = 0; i < 12; i++) {
			float w = max(0.0, dot(cone_normal, cone_dirs[i]));
			captured += lightmap_captures[i] * w;
			weight_sum += w;
		}
		captured /= weight_sum;
		if (lightmap_capture_sky) {
			ambient_light = mix(ambient_light, captured.rgb, captured.a);
		} else {
			ambient_light = captured.rgb;
		}
	}
#endif
#endif // BASE_PASS

#ifdef USE_LIGHTING
	vec3 light_att = vec3(1.0);

#ifdef LIGHT_MODE_OMNI
#ifndef USE_VERTEX_LIGHTING
	vec3 light_vec = light_position - vertex;
	float omni_d = length(light_vec) / light_range;
	light_att *= omni_d < 1.0 ? pow(1.0 - omni_d, light_attenuation) : 0.0;
	vec3 L = normalize(light_vec);
#endif
#if defined(USE_SHADOW) && !defined(SHADOWS_DISABLED)
	{
		highp vec4 splane = shadow_coord;
		float shadow_len = length(splane.xyz);
		splane.xyz = normalize(splane.xyz);
		// light_clamp is the z < 0 half; the z >= 0 half lies next to it
		// across its short side, where the shadow pass drew it. Stepping a
		// whole rectangle height down instead would, for the vertical
		// detail, sample outside this light's slot: another light's shadow
		// or an unused part of the atlas.
		vec4 clamp_rect = light_clamp;
		if (splane.z >= 0.0) {
			splane.z += 1.0;
			clamp_rect.xy += clamp_rect.z < clamp_rect.w ? vec2(clamp_rect.z, 0.0) : vec2(0.0, clamp_rect.w);
		} else {
			splane.z = 1.0 - splane.z;
		}
		splane.xy /= splane.z;
		splane.xy = splane.xy * 0.5 + 0.5;
		splane.z = shadow_len / light_range;
		splane.xy = clamp_rect.xy + splane.xy * clamp_rect.zw;
		splane.w = 1.0;
		float shadow = sample_shadow(light_shadow_atlas, splane);
		light_att *= mix(shadow_color.rgb, vec3(1.0), shadow);
	}
#endif
#endif

#ifdef LIGHT_MODE_DIRECTIONAL
#ifndef USE_VERTEX_LIGHTING
	vec3 L = normalize(-light_direction);
#endif
	float depth_z = -vertex.z;
#if defined(USE_SHADOW) && !defined(SHADOWS_DISABLED)
	{
		float shadow = 1.0;
#ifdef USE_VERTEX_LIGHTING
		// Every split is sampled, then one is chosen.
		float shadow1 = sample_shadow(light_directional_shadow, shadow_coord);
#if defined(LIGHT_USE_PSSM2) || defined(LIGHT_USE_PSSM4)
		float shadow2 = sample_shadow(light_directional_shadow, shadow_coord2);
#endif
#if defined(LIGHT_USE_PSSM4)
		float shadow3 = sample_shadow(light_directional_shadow, shadow_coord3);
		float shadow4 = sample_shadow(light_directional_shadow, shadow_coord4);
#endif
#if defined(LIGHT_USE_PSSM4)
		if (depth_z < light_split_offsets.x) {
#ifdef LIGHT_USE_PSSM_BLEND
			shadow = mix(shadow1, shadow2, smoothstep(0.0, light_split_offsets.x, depth_z));
#else
			shadow = shadow1;
#endif
		} else if (depth_z < light_split_offsets.y) {
#ifdef LIGHT_USE_PSSM_BLEND
			shadow = mix(shadow2, shadow3, smoothstep(light_split_offsets.x, light_split_offsets.y, depth_z));
#else
			shadow = shadow2;
#endif
		} else if (depth_z < light_split_offsets.z) {
#ifdef LIGHT_USE_PSSM_BLEND
			shadow = mix(shadow3, shadow4, smoothstep(light_split_offsets.y, light_split_offsets.z, depth_z));
#else
			shadow = shadow3;
#endif
		} else if (depth_z < light_split_offsets.w) {
			shadow = shadow4;
		}
#elif defined(LIGHT_USE_PSSM2)
		if (depth_z < light_split_offsets.x) {
#ifdef LIGHT_USE_PSSM_BLEND
			shadow = mix(shadow1, shadow2, smoothstep(0.0, light_split_offsets.x, depth_z));
#else
			shadow = shadow1;
#endif
		} else if (depth_z < light_split_offsets.y) {
			shadow = shadow2;
		}
#else
		shadow = shadow1;
#endif
#else // fragment lighting: only the chosen splits are sampled
#if defined(LIGHT_USE_PSSM4)
		if (depth_z < light_split_offsets.x) {
			shadow = sample_shadow(light_directional_shadow, shadow_coord);
#ifdef LIGHT_USE_PSSM_BLEND
			shadow = mix(shadow, sample_shadow(light_directional_shadow, shadow_coord2), smoothstep(0.0, light_split_offsets.x, depth_z));
#endif
		} else if (depth_z < light_split_offsets.y) {
			shadow = sample_shadow(light_directional_shadow, shadow_coord2);
#ifdef LIGHT_USE_PSSM_BLEND
			shadow = mix(shadow, sample_shadow(light_directional_shadow, shadow_coord3), smoothstep(light_split_offsets.x, light_split_offsets.y, depth_z));
#endif
		} else if (depth_z < light_split_offsets.z) {
			shadow = sample_shadow(light_directional_shadow, shadow_coord3);
#ifdef LIGHT_USE_PSSM_BLEND
			shadow = mix(shadow, sample_shadow(light_directional_shadow, shadow_coord4), smoothstep(light_split_offsets.y, light_split_offsets.z, depth_z));
#endif
		} else if (depth_z < light_split_offsets.w) {
			shadow = sample_shadow(light_directional_shadow, shadow_coord4);
		}
#elif defined(LIGHT_USE_PSSM2)
		if (depth_z < light_split_offsets.x) {
			shadow = sample_shadow(light_directional_shadow, shadow_coord);
#ifdef LIGHT_USE_PSSM_BLEND
			shadow = mix(shadow, sample_shadow(light_directional_shadow, shadow_coord2), smoothstep(0.0, light_split_offsets.x, depth_z));
#endif
		} else if (depth_z < light_split_offsets.y) {
			shadow = sample_shadow(light_directional_shadow, shadow_coord2);
		}
#else
		if (depth_z < light_split_offsets.x) {
			shadow = sample_shadow(light_directional_shadow, shadow_coord);
		}
#endif
#endif
		light_att *= mix(shadow_color.rgb, vec3(1.0), shadow);
	}
#endif
#endif

#ifdef LIGHT_MODE_SPOT
#ifndef USE_VERTEX_LIGHTING
	vec3 light_vec = light_position - vertex;
	float spot_d = length(light_vec) / light_range;
	float spot_a = 0.0;
	if (spot_d < 1.0) {
		spot_a = pow(1.0 - spot_d, light_attenuation);
		float spot_c = dot(-normalize(light_vec), light_direction);
		if (spot_c > light_spot_angle) {
			float spot_s = max(spot_c, light_spot_angle);
			float spot_rim = max(0.0001, (1.0 - spot_s) / (1.0 - light_spot_angle));
			spot_a *= 1.0 - pow(spot_rim, light_spot_attenuation);
		} else {
			spot_a = 0.0;
		}
	}
	light_att *= spot_a;
	vec3 L = normalize(light_vec);
#endif
#if defined(USE_SHADOW) && !defined(SHADOWS_DISABLED)
	light_att *= mix(shadow_color.rgb, vec3(1.0), sample_shadow(light_shadow_atlas, shadow_coord));
#endif
#endif

#ifdef USE_VERTEX_LIGHTING
	specular_light += specular_interp * 1.0 * light_att;
	diffuse_light += diffuse_interp * albedo * light_att;
#else
	light_compute(normal, L, view, binormal, tangent, light_color.xyz, light_att, albedo, transmission, light_specular, roughness, metallic, specular, rim, rim_tint, clearcoat, clearcoat_gloss, anisotropy, diffuse_light, specular_light, alpha);
#endif
#endif // USE_LIGHTING

#ifdef USE_SHADOW_TO_OPACITY
	alpha = min(alpha, clamp(length(ambient_light), 0.0, 1.0));
#if defined(ALPHA_SCISSOR_USED)
	if (alpha < alpha_scissor) {
		discard;
	}
#endif
#ifdef USE_DEPTH_PREPASS
	if (alpha < 0.1) {
		discard;
	}
#endif
#endif

#ifndef RENDER_DEPTH
#ifdef SHADELESS
	gl_FragColor = vec4(albedo, alpha);
#else
	ambient_light *= albedo;
#if defined(ENABLE_AO)
	ambient_light *= ao;
	float ao_k = mix(1.0, ao, ao_light_affect);
	specular_light *= ao_k;
	diffuse_light *= ao_k;
#endif
	diffuse_light *= 1.0 - metallic;
	ambient_light *= 1.0 - metallic;
	gl_FragColor = vec4(ambient_light + diffuse_light + specular_light, alpha);
#ifdef BASE_PASS
	gl_FragColor.rgb += emission;
#endif

#if defined(FOG_DEPTH_ENABLED) || defined(FOG_HEIGHT_ENABLED)
#ifdef USE_VERTEX_LIGHTING
#ifdef BASE_PASS
	gl_FragColor.rgb = mix(gl_FragColor.rgb, fog_interp.rgb, fog_interp.a);
#else
	gl_FragColor.rgb *= 1.0 - fog_interp.a;
#endif
#else
	{
		vec3 fog_color = fog_color_base.rgb;
		float fog_amount = 0.0;
#ifdef LIGHT_MODE_DIRECTIONAL
		fog_color = mix(fog_color, fog_sun_color_amount.rgb, fog_sun_color_amount.a * pow(max(dot(view, light_direction), 0.0), 8.0));
#endif
#ifdef FOG_DEPTH_ENABLED
		float fog_z = smoothstep(fog_depth_begin, fog_max_distance, length(vertex));
		fog_amount = pow(fog_z, fog_depth_curve) * fog_color_base.a;
		if (fog_transmit_enabled) {
			vec3 total_light = gl_FragColor.rgb;
			float transmit = pow(fog_z, fog_transmit_curve);
			fog_color = mix(max(total_light, fog_color), fog_color, transmit);
		}
#endif
#ifdef FOG_HEIGHT_ENABLED
		float fog_y = (camera_matrix * vec4(vertex, 1.0)).y;
		fog_amount = max(fog_amount, pow(smoothstep(fog_height_min, fog_height_max, fog_y), fog_height_curve));
#endif
#ifdef BASE_PASS
		gl_FragColor.rgb = mix(gl_FragColor.rgb, fog_color, fog_amount);
#else
		gl_FragColor.rgb *= 1.0 - fog_amount;
#endif
	}
#endif
#endif
#endif // SHADELESS
#endif // !RENDER_DEPTH

#if defined(RENDER_DEPTH) && defined(USE_RGBA_SHADOWS)
	highp float depth = (position_interp.z / position_interp.w + 1.0) * 0.5;
	highp vec4 comp = fract(depth * vec4(255.0 * 255.0 * 255.0, 255.0 * 255.0, 255.0, 1.0));
	comp -= comp.xxyz * vec4(0.0, 1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0);
	gl_FragColor = comp;
#endif
}
)GLSL";
