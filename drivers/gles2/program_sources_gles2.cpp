/*
 * Holds the GLSL source for copies, cube-map filtering, canvas drawing, canvas shadows and lens
 * distortion as vertex and fragment pairs. Macros carry the shared prefixes and join the
 * neighbouring literals at compile time, while defines inside the GLSL select a variant. In each
 * pair the vertex text hands its results over through varyings, so a change to one under some
 * define has to be mirrored in the other. The canvas shadow pair writes depths that the canvas
 * fragment text samples later, so the two must agree on USE_RGBA_SHADOWS and on how clip depth
 * maps to 0..1.
 */
#include "drivers/gles2/program_classes_gles2.h"

// Every text is valid GLSL 1.20 (desktop, USE_GLES_OVER_GL defined) and
// GLSL ES 1.00. The insertion markers of the canvas text each start a line
// of their own: the program manager cuts the source there.

#define QV_GLES2_PRECISION_VERTEX                       \
	"#ifdef USE_GLES_OVER_GL\n"                         \
	"#define lowp\n"                                    \
	"#define mediump\n"                                 \
	"#define highp\n"                                   \
	"#else\n"                                           \
	"precision highp float;\n"                          \
	"precision highp int;\n"                            \
	"#endif\n"

// GLSL ES gives fragment shaders no default float precision, so the ES branch has to set one
// before the first unqualified float. High precision is optional in ES 1.00 fragment shaders,
// which is why it depends on USE_HIGHP_PRECISION here, while the vertex prefix can ask for it
// outright. On desktop the three qualifiers are defined as nothing, so the texts can use them
// freely.
#define QV_GLES2_PRECISION_FRAGMENT                     \
	"#ifdef USE_GLES_OVER_GL\n"                         \
	"#define lowp\n"                                    \
	"#define mediump\n"                                 \
	"#define highp\n"                                   \
	"#else\n"                                           \
	"#if defined(USE_HIGHP_PRECISION)\n"                \
	"precision highp float;\n"                          \
	"precision highp int;\n"                            \
	"#else\n"                                           \
	"precision mediump float;\n"                        \
	"precision mediump int;\n"                          \
	"#endif\n"                                          \
	"#endif\n"

// Put this macro ahead of the precision prefix: GLSL ES wants #extension lines before any
// non-preprocessor token, and the ES precision statements are such tokens. The EXT branch maps the
// common names to the suffixed functions. The ARB branch needs no mapping, because that extension
// supplies texture2DLod and textureCubeLod under those very names. Testing USE_GLES_OVER_GL keeps
// a desktop driver that also reports the EXT extension out of the first branch.
#define QV_GLES2_TEXTURE_LOD                                                  \
	"#if defined(GL_EXT_shader_texture_lod) && !defined(USE_GLES_OVER_GL)\n" \
	"#extension GL_EXT_shader_texture_lod : enable\n"                        \
	"#define texture2DLod(img, coord, lod) texture2DLodEXT(img, coord, lod)\n" \
	"#define textureCubeLod(img, coord, lod) textureCubeLodEXT(img, coord, lod)\n" \
	"#elif defined(GL_ARB_shader_texture_lod)\n"                             \
	"#extension GL_ARB_shader_texture_lod : enable\n"                        \
	"#else\n"                                                                \
	"#define texture2DLod(img, coord, lod) texture2D(img, coord, lod)\n"     \
	"#define textureCubeLod(img, coord, lod) textureCube(img, coord, lod)\n" \
	"#endif\n"

// Functions GLSL 1.20 or GLSL ES 1.00 lack; the _USED macros come from the
// usage defines of the generated code.
#define QV_GLES2_STDLIB                                                                          \
	"vec2 select2(vec2 a, vec2 b, bvec2 c) { vec2 r; r.x = c.x ? b.x : a.x; r.y = c.y ? b.y : a.y; return r; }\n" \
	"vec3 select3(vec3 a, vec3 b, bvec3 c) { vec3 r; r.x = c.x ? b.x : a.x; r.y = c.y ? b.y : a.y; r.z = c.z ? b.z : a.z; return r; }\n" \
	"vec4 select4(vec4 a, vec4 b, bvec4 c) { vec4 r; r.x = c.x ? b.x : a.x; r.y = c.y ? b.y : a.y; r.z = c.z ? b.z : a.z; r.w = c.w ? b.w : a.w; return r; }\n" \
	"vec4 texel2DFetch(sampler2D tex, ivec2 size, ivec2 coord) {\n"                            \
	"	float x_coord = float(2 * coord.x + 1) / float(size.x * 2);\n"                         \
	"	float y_coord = float(2 * coord.y + 1) / float(size.y * 2);\n"                         \
	"	return texture2D(tex, vec2(x_coord, y_coord)); // level 0 where it is used: the vertex stage\n"                              \
	"}\n"                                                                                     \
	"#if defined(SINH_USED)\n"                                                                \
	"float sinh(float x) { return 0.5 * (exp(x) - exp(-x)); }\n"                              \
	"vec2 sinh(vec2 x) { return 0.5 * vec2(exp(x.x) - exp(-x.x), exp(x.y) - exp(-x.y)); }\n"   \
	"vec3 sinh(vec3 x) { return 0.5 * (exp(x) - exp(-x)); }\n"                                \
	"vec4 sinh(vec4 x) { return 0.5 * (exp(x) - exp(-x)); }\n"                                \
	"#endif\n"                                                                                \
	"#if defined(COSH_USED)\n"                                                                \
	"float cosh(float x) { return 0.5 * (exp(x) + exp(-x)); }\n"                              \
	"vec2 cosh(vec2 x) { return 0.5 * (exp(x) + exp(-x)); }\n"                                \
	"vec3 cosh(vec3 x) { return 0.5 * (exp(x) + exp(-x)); }\n"                                \
	"vec4 cosh(vec4 x) { return 0.5 * (exp(x) + exp(-x)); }\n"                                \
	"#endif\n"                                                                                \
	"#if defined(TANH_USED)\n"                                                                \
	"float tanh(float x) { float e = exp(2.0 * x); return (e - 1.0) / (e + 1.0); }\n"          \
	"vec2 tanh(vec2 x) { vec2 e = exp(2.0 * x); return (e - 1.0) / (e + 1.0); }\n"             \
	"vec3 tanh(vec3 x) { vec3 e = exp(2.0 * x); return (e - 1.0) / (e + 1.0); }\n"             \
	"vec4 tanh(vec4 x) { vec4 e = exp(2.0 * x); return (e - 1.0) / (e + 1.0); }\n"             \
	"#endif\n"                                                                                \
	"#if defined(ASINH_USED)\n"                                                               \
	"float asinh(float x) { return sign(x) * log(abs(x) + sqrt(1.0 + x * x)); }\n"             \
	"vec2 asinh(vec2 x) { return sign(x) * log(abs(x) + sqrt(1.0 + x * x)); }\n"               \
	"vec3 asinh(vec3 x) { return sign(x) * log(abs(x) + sqrt(1.0 + x * x)); }\n"               \
	"vec4 asinh(vec4 x) { return sign(x) * log(abs(x) + sqrt(1.0 + x * x)); }\n"               \
	"#endif\n"                                                                                \
	"#if defined(ACOSH_USED)\n"                                                               \
	"float acosh(float x) { return log(x + sqrt(x * x - 1.0)); }\n"                           \
	"vec2 acosh(vec2 x) { return log(x + sqrt(x * x - 1.0)); }\n"                             \
	"vec3 acosh(vec3 x) { return log(x + sqrt(x * x - 1.0)); }\n"                             \
	"vec4 acosh(vec4 x) { return log(x + sqrt(x * x - 1.0)); }\n"                             \
	"#endif\n"                                                                                \
	"#if defined(ATANH_USED)\n"                                                               \
	"float atanh(float x) { return 0.5 * log((1.0 + x) / (1.0 - x)); }\n"                     \
	"vec2 atanh(vec2 x) { return 0.5 * log((1.0 + x) / (1.0 - x)); }\n"                       \
	"vec3 atanh(vec3 x) { return 0.5 * log((1.0 + x) / (1.0 - x)); }\n"                       \
	"vec4 atanh(vec4 x) { return 0.5 * log((1.0 + x) / (1.0 - x)); }\n"                       \
	"#endif\n"                                                                                \
	"#if defined(ROUND_USED)\n"                                                               \
	"float round(float x) { return floor(x + 0.5); }\n"                                       \
	"vec2 round(vec2 x) { return floor(x + 0.5); }\n"                                         \
	"vec3 round(vec3 x) { return floor(x + 0.5); }\n"                                         \
	"vec4 round(vec4 x) { return floor(x + 0.5); }\n"                                         \
	"#endif\n"                                                                                \
	"#if defined(ROUND_EVEN_USED)\n"                                                          \
	"float roundEven(float x) { float t = x + 0.5; float f = floor(t); float r;\n"            \
	"	if (t == f) { if (x > 0.0) r = f - mod(f, 2.0); else r = f + mod(f, 2.0); } else r = f; return r; }\n" \
	"vec2 roundEven(vec2 x) { return vec2(roundEven(x.x), roundEven(x.y)); }\n"               \
	"vec3 roundEven(vec3 x) { return vec3(roundEven(x.x), roundEven(x.y), roundEven(x.z)); }\n" \
	"vec4 roundEven(vec4 x) { return vec4(roundEven(x.x), roundEven(x.y), roundEven(x.z), roundEven(x.w)); }\n" \
	"#endif\n"                                                                                \
	"#if defined(IS_INF_USED)\n"                                                              \
	"bool isinf(float x) { return (2.0 * x == x) && (x != 0.0); }\n"                          \
	"bvec2 isinf(vec2 x) { return bvec2(isinf(x.x), isinf(x.y)); }\n"                          \
	"bvec3 isinf(vec3 x) { return bvec3(isinf(x.x), isinf(x.y), isinf(x.z)); }\n"              \
	"bvec4 isinf(vec4 x) { return bvec4(isinf(x.x), isinf(x.y), isinf(x.z), isinf(x.w)); }\n"  \
	"#endif\n"                                                                                \
	"#if defined(IS_NAN_USED)\n"                                                              \
	"bool isnan(float x) { return x != x; }\n"                                                \
	"bvec2 isnan(vec2 x) { return bvec2(x.x != x.x, x.y != x.y); }\n"                         \
	"bvec3 isnan(vec3 x) { return bvec3(x.x != x.x, x.y != x.y, x.z != x.z); }\n"             \
	"bvec4 isnan(vec4 x) { return bvec4(x.x != x.x, x.y != x.y, x.z != x.z, x.w != x.w); }\n" \
	"#endif\n"                                                                                \
	"#if defined(TRUNC_USED)\n"                                                               \
	"float trunc(float x) { return x < 0.0 ? -floor(-x) : floor(x); }\n"                      \
	"vec2 trunc(vec2 x) { return vec2(trunc(x.x), trunc(x.y)); }\n"                           \
	"vec3 trunc(vec3 x) { return vec3(trunc(x.x), trunc(x.y), trunc(x.z)); }\n"               \
	"vec4 trunc(vec4 x) { return vec4(trunc(x.x), trunc(x.y), trunc(x.z), trunc(x.w)); }\n"   \
	"#endif\n"                                                                                \
	"#if defined(DETERMINANT_USED) || defined(INVERSE_USED)\n"                                \
	"float determinant(mat2 m) { return m[0].x * m[1].y - m[1].x * m[0].y; }\n"               \
	"float determinant(mat3 m) { return m[0].x * (m[1].y * m[2].z - m[2].y * m[1].z) - m[1].x * (m[0].y * m[2].z - m[2].y * m[0].z) + m[2].x * (m[0].y * m[1].z - m[1].y * m[0].z); }\n" \
	"float determinant(mat4 m) {\n"                                                           \
	"	float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1]; float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];\n" \
	"	float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3]; float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];\n" \
	"	float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3]; float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];\n" \
	"	float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3]; float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];\n" \
	"	float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2]; float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];\n" \
	"	float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2]; float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];\n" \
	"	return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;\n"                   \
	"}\n"                                                                                     \
	"#endif\n"                                                                                \
	"#if defined(INVERSE_USED)\n"                                                             \
	"mat2 inverse(mat2 m) { float d = 1.0 / determinant(m); return mat2(m[1].y, -m[0].y, -m[1].x, m[0].x) * d; }\n" \
	"mat3 inverse(mat3 m) {\n"                                                                \
	"	float d = 1.0 / determinant(m);\n"                                                    \
	"	return mat3(\n"                                                                       \
	"		vec3(m[1].y * m[2].z - m[2].y * m[1].z, m[2].y * m[0].z - m[0].y * m[2].z, m[0].y * m[1].z - m[1].y * m[0].z),\n" \
	"		vec3(m[2].x * m[1].z - m[1].x * m[2].z, m[0].x * m[2].z - m[2].x * m[0].z, m[1].x * m[0].z - m[0].x * m[1].z),\n" \
	"		vec3(m[1].x * m[2].y - m[2].x * m[1].y, m[2].x * m[0].y - m[0].x * m[2].y, m[0].x * m[1].y - m[1].x * m[0].y)) * d;\n" \
	"}\n"                                                                                     \
	"mat4 inverse(mat4 m) {\n"                                                                \
	"	float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1]; float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];\n" \
	"	float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3]; float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];\n" \
	"	float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3]; float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];\n" \
	"	float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3]; float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];\n" \
	"	float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2]; float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];\n" \
	"	float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2]; float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];\n" \
	"	float d = 1.0 / (s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);\n"        \
	"	mat4 r;\n"                                                                            \
	"	r[0] = vec4(m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3, -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3, m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3, -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3);\n" \
	"	r[1] = vec4(-m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1, m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1, -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1, m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1);\n" \
	"	r[2] = vec4(m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0, -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0, m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0, -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0);\n" \
	"	r[3] = vec4(-m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0, m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0, -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0, m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0);\n" \
	"	return r * d;\n"                                                                      \
	"}\n"                                                                                     \
	"#endif\n"                                                                                \
	"#ifndef USE_GLES_OVER_GL\n"                                                              \
	"#if defined(TRANSPOSE_USED)\n"                                                           \
	"mat2 transpose(mat2 m) { return mat2(m[0].x, m[1].x, m[0].y, m[1].y); }\n"               \
	"mat3 transpose(mat3 m) { return mat3(m[0].x, m[1].x, m[2].x, m[0].y, m[1].y, m[2].y, m[0].z, m[1].z, m[2].z); }\n" \
	"#endif\n"                                                                                \
	"mat4 transpose(mat4 m) { return mat4(m[0].x, m[1].x, m[2].x, m[3].x, m[0].y, m[1].y, m[2].y, m[3].y, m[0].z, m[1].z, m[2].z, m[3].z, m[0].w, m[1].w, m[2].w, m[3].w); }\n" \
	"#if defined(OUTER_PRODUCT_USED)\n"                                                       \
	"mat2 outerProduct(vec2 c, vec2 r) { return mat2(c * r.x, c * r.y); }\n"                  \
	"mat3 outerProduct(vec3 c, vec3 r) { return mat3(c * r.x, c * r.y, c * r.z); }\n"         \
	"mat4 outerProduct(vec4 c, vec4 r) { return mat4(c * r.x, c * r.y, c * r.z, c * r.w); }\n" \
	"#endif\n"                                                                                \
	"#endif\n"

// ---- copy ----

const char *ProgramSourcesGLES2::copy_vertex =
		QV_GLES2_PRECISION_VERTEX
		"attribute highp vec4 vertex_attrib; // attrib:0\n"
		"#if defined(USE_CUBEMAP) || defined(USE_PANORAMA)\n"
		"attribute vec3 cube_in; // attrib:4\n"
		"#else\n"
		"attribute vec2 uv_in; // attrib:4\n"
		"#endif\n"
		"attribute vec2 uv2_in; // attrib:5\n"
		"#if defined(USE_CUBEMAP) || defined(USE_PANORAMA)\n"
		"varying vec3 cube_interp;\n"
		"#else\n"
		"varying vec2 uv_interp;\n"
		"#endif\n"
		"varying vec2 uv2_interp;\n"
		"#ifdef USE_COPY_SECTION\n"
		"uniform highp vec4 copy_section;\n"
		"#elif defined(USE_DISPLAY_TRANSFORM)\n"
		"uniform highp mat4 display_transform;\n"
		"#endif\n"
		"void main() {\n"
		"#if defined(USE_CUBEMAP) || defined(USE_PANORAMA)\n"
		"	cube_interp = cube_in;\n"
		"#elif defined(USE_ASYM_PANO)\n"
		"	uv_interp = vertex_attrib.xy;\n"
		"#else\n"
		"	uv_interp = uv_in;\n"
		"#endif\n"
		"	uv2_interp = uv2_in;\n"
		"	gl_Position = vertex_attrib;\n"
		"#ifdef USE_COPY_SECTION\n"
		"	uv_interp = copy_section.xy + uv_interp * copy_section.zw;\n"
		"	gl_Position.xy = (copy_section.xy + (gl_Position.xy * 0.5 + 0.5) * copy_section.zw) * 2.0 - 1.0;\n"
		"#elif defined(USE_DISPLAY_TRANSFORM)\n"
		"	uv_interp = (display_transform * vec4(uv_in, 1.0, 1.0)).xy;\n"
		"#endif\n"
		"}\n";

// The branches in main pick one way of fetching color, tested in a fixed order: panorama by
// direction, panorama by projected screen position, cube map, split luma and chroma, then a plain
// texture. The varyings follow the same defines: USE_CUBEMAP and USE_PANORAMA read the direction
// in cube_interp, the others read uv_interp. A new variant needs matching conditions on the
// varying, the sampler and the fetch, and on the attribute and varying in copy_vertex.
const char *ProgramSourcesGLES2::copy_fragment =
		QV_GLES2_PRECISION_FRAGMENT
		"#if defined(USE_CUBEMAP) || defined(USE_PANORAMA)\n"
		"varying vec3 cube_interp;\n"
		"#else\n"
		"varying vec2 uv_interp;\n"
		"#endif\n"
		"#ifdef USE_ASYM_PANO\n"
		"uniform highp mat4 pano_transform;\n"
		"uniform highp vec4 asym_proj;\n"
		"#endif\n"
		"#ifdef USE_CUBEMAP\n"
		"uniform samplerCube source_cube; // texunit:0\n"
		"#else\n"
		"uniform sampler2D source; // texunit:0\n"
		"#endif\n"
		"#ifdef SEP_CBCR_TEXTURE\n"
		"uniform sampler2D CbCr; //texunit:1\n"
		"#endif\n"
		"varying vec2 uv2_interp;\n"
		"#ifdef USE_MULTIPLIER\n"
		"uniform float multiplier;\n"
		"#endif\n"
		"#ifdef USE_CUSTOM_ALPHA\n"
		"uniform float custom_alpha;\n"
		"#endif\n"
		"#if defined(USE_PANORAMA) || defined(USE_ASYM_PANO)\n"
		"uniform highp mat4 sky_transform;\n"
		"vec4 texturePanorama(sampler2D pano, vec3 normal) {\n"
		"	vec2 st = vec2(atan(normal.x, normal.z), acos(normal.y));\n"
		"	if (st.x < 0.0)\n"
		"		st.x += 3.14159265359 * 2.0;\n"
		"	st /= vec2(3.14159265359 * 2.0, 3.14159265359);\n"
		"	return texture2D(pano, st);\n"
		"}\n"
		"#endif\n"
		"void main() {\n"
		"#ifdef USE_PANORAMA\n"
		"	vec3 cube_normal = normalize(cube_interp);\n"
		"	cube_normal.z = -cube_normal.z;\n"
		"	cube_normal = mat3(sky_transform) * cube_normal;\n"
		"	cube_normal.z = -cube_normal.z;\n"
		"	vec4 color = texturePanorama(source, cube_normal);\n"
		"#elif defined(USE_ASYM_PANO)\n"
		"	vec3 cube_normal;\n"
		"	cube_normal.z = -1.0;\n"
		"	cube_normal.x = (cube_normal.z * (-uv_interp.x - asym_proj.x)) / asym_proj.y;\n"
		"	cube_normal.y = (cube_normal.z * (-uv_interp.y - asym_proj.z)) / asym_proj.w;\n"
		"	cube_normal = mat3(sky_transform) * mat3(pano_transform) * cube_normal;\n"
		"	cube_normal.z = -cube_normal.z;\n"
		"	vec4 color = texturePanorama(source, normalize(cube_normal.xyz));\n"
		"#elif defined(USE_CUBEMAP)\n"
		"	vec4 color = textureCube(source_cube, normalize(cube_interp));\n"
		"#elif defined(SEP_CBCR_TEXTURE)\n"
		"	vec4 color;\n"
		"	color.r = texture2D(source, uv_interp).r;\n"
		"	color.gb = texture2D(CbCr, uv_interp).rg - vec2(0.5, 0.5);\n"
		"	color.a = 1.0;\n"
		"#else\n"
		"	vec4 color = texture2D(source, uv_interp);\n"
		"#endif\n"
		"#ifdef YCBCR_TO_RGB\n"
		"	color.rgb = mat3(vec3(1.00000, 1.00000, 1.00000), vec3(0.00000, -0.34413, 1.77200), vec3(1.40200, -0.71414, 0.00000)) * color.rgb;\n"
		"#endif\n"
		"#ifdef USE_NO_ALPHA\n"
		"	color.a = 1.0;\n"
		"#endif\n"
		"#ifdef USE_CUSTOM_ALPHA\n"
		"	color.a = custom_alpha;\n"
		"#endif\n"
		"#ifdef USE_MULTIPLIER\n"
		"	color.rgb *= multiplier;\n"
		"#endif\n"
		"	gl_FragColor = color;\n"
		"}\n";

// ---- cube-map filter ----

const char *ProgramSourcesGLES2::cubemap_filter_vertex =
		QV_GLES2_PRECISION_VERTEX
		"attribute highp vec2 vertex; // attrib:0\n"
		"attribute highp vec2 uv; // attrib:4\n"
		"varying highp vec2 uv_interp;\n"
		"void main() {\n"
		"	uv_interp = uv;\n"
		"	gl_Position = vec4(vertex, 0, 1);\n"
		"}\n";

// Every pixel of the target stands for one direction on the cube face face_id. main stretches
// uv_interp from 0..1 to -1..1, and texelCoordToVec combines it with the face's three axes: the
// columns for u, for v and for the face centre. Faces 0 to 5 point to -x, +x, -y, +y, -z and +z,
// so the negative side comes first, unlike in the GL face enums, and face_id has to follow this
// table. The centre of face 0 gives (-1, 0, 0).
const char *ProgramSourcesGLES2::cubemap_filter_fragment =
		QV_GLES2_TEXTURE_LOD
		QV_GLES2_PRECISION_FRAGMENT
		"#define M_PI 3.14159265359\n"
		"#ifdef USE_SOURCE_PANORAMA\n"
		"uniform sampler2D source_panorama; //texunit:0\n"
		"#else\n"
		"uniform samplerCube source_cube; //texunit:0\n"
		"#endif\n"
		"uniform int face_id;\n"
		"uniform float roughness;\n"
		"varying highp vec2 uv_interp;\n"
		"uniform sampler2D radical_inverse_vdc_cache; // texunit:1\n"
		"#ifdef LOW_QUALITY\n"
		"#define SAMPLE_COUNT 64\n"
		"#else\n"
		"#define SAMPLE_COUNT 512\n"
		"#endif\n"
		"#ifdef USE_SOURCE_PANORAMA\n"
		"vec4 texturePanorama(sampler2D pano, vec3 normal) {\n"
		"	vec2 st = vec2(atan(normal.x, normal.z), acos(normal.y));\n"
		"	if (st.x < 0.0)\n"
		"		st.x += M_PI * 2.0;\n"
		"	st /= vec2(M_PI * 2.0, M_PI);\n"
		"	return texture2DLod(pano, st, 0.0);\n"
		"}\n"
		"#endif\n"
		"vec3 texelCoordToVec(vec2 uv, int faceID) {\n"
		"	mat3 faceUvVectors[6];\n"
		"	faceUvVectors[0] = mat3(vec3(0.0, 0.0, 1.0), vec3(0.0, -1.0, 0.0), vec3(-1.0, 0.0, 0.0));\n"
		"	faceUvVectors[1] = mat3(vec3(0.0, 0.0, -1.0), vec3(0.0, -1.0, 0.0), vec3(1.0, 0.0, 0.0));\n"
		"	faceUvVectors[2] = mat3(vec3(1.0, 0.0, 0.0), vec3(0.0, 0.0, -1.0), vec3(0.0, -1.0, 0.0));\n"
		"	faceUvVectors[3] = mat3(vec3(1.0, 0.0, 0.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 1.0, 0.0));\n"
		"	faceUvVectors[4] = mat3(vec3(-1.0, 0.0, 0.0), vec3(0.0, -1.0, 0.0), vec3(0.0, 0.0, -1.0));\n"
		"	faceUvVectors[5] = mat3(vec3(1.0, 0.0, 0.0), vec3(0.0, -1.0, 0.0), vec3(0.0, 0.0, 1.0));\n"
		"	mat3 f = faceUvVectors[0];\n"
		"	for (int i = 0; i < 6; i++) {\n"
		"		if (i == faceID) {\n"
		"			f = faceUvVectors[i];\n"
		"		}\n"
		"	}\n"
		"	return normalize(uv.x * f[0] + uv.y * f[1] + f[2]);\n"
		"}\n"
		"vec3 ImportanceSampleGGX(vec2 xi, float r, vec3 N) {\n"
		"	float a = r * r;\n"
		"	float phi = 2.0 * M_PI * xi.x;\n"
		"	float cosTheta = sqrt((1.0 - xi.y) / (1.0 + (a * a - 1.0) * xi.y));\n"
		"	float sinTheta = sqrt(1.0 - cosTheta * cosTheta);\n"
		"	vec3 H = vec3(sinTheta * cos(phi), sinTheta * sin(phi), cosTheta);\n"
		"	vec3 upVector = abs(N.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);\n"
		"	vec3 tangentX = normalize(cross(upVector, N));\n"
		"	vec3 tangentY = cross(N, tangentX);\n"
		"	return tangentX * H.x + tangentY * H.y + N * H.z;\n"
		"}\n"
		"vec2 Hammersley(int i, int N) {\n"
		"	return vec2(float(i) / float(N), texture2DLod(radical_inverse_vdc_cache, vec2(float(i) / 512.0, 0.0), 0.0).r);\n"
		"}\n"
		"void main() {\n"
		"	vec2 uv = (uv_interp * 2.0) - 1.0;\n"
		"	vec3 N = texelCoordToVec(uv, face_id);\n"
		"#ifdef USE_DIRECT_WRITE\n"
		"#ifdef USE_SOURCE_PANORAMA\n"
		"	gl_FragColor = vec4(texturePanorama(source_panorama, N).rgb, 1.0);\n"
		"#else\n"
		"	gl_FragColor = vec4(textureCube(source_cube, N).rgb, 1.0);\n"
		"#endif\n"
		"#else\n"
		"	vec4 sum = vec4(0.0);\n"
		"	for (int sample_num = 0; sample_num < SAMPLE_COUNT; sample_num++) {\n"
		"		vec2 xi = Hammersley(sample_num, SAMPLE_COUNT);\n"
		"		vec3 H = ImportanceSampleGGX(xi, roughness, N);\n"
		"		vec3 V = N;\n"
		"		vec3 L = (2.0 * dot(V, H) * H - V);\n"
		"		float NdotL = clamp(dot(N, L), 0.0, 1.0);\n"
		"		if (NdotL > 0.0) {\n"
		"#ifdef USE_SOURCE_PANORAMA\n"
		"			vec3 val = texturePanorama(source_panorama, L).rgb;\n"
		"#else\n"
		"			vec3 val = textureCubeLod(source_cube, L, 0.0).rgb;\n"
		"#endif\n"
		"			val = mix(pow((val + vec3(0.055)) * (1.0 / (1.0 + 0.055)), vec3(2.4)), val.rgb * (1.0 / 12.92), vec3(lessThan(val.rgb, vec3(0.04045))));\n"
		"			sum.rgb += val * NdotL;\n"
		"			sum.a += NdotL;\n"
		"		}\n"
		"	}\n"
		"	sum /= sum.a;\n"
		"	vec3 a = vec3(0.055);\n"
		"	sum.rgb = mix((vec3(1.0) + a) * pow(sum.rgb, vec3(1.0 / 2.4)) - a, 12.92 * sum.rgb, vec3(lessThan(sum.rgb, vec3(0.0031308))));\n"
		"	gl_FragColor = vec4(sum.rgb, 1.0);\n"
		"#endif\n"
		"}\n";

// ---- canvas ----

const char *ProgramSourcesGLES2::canvas_vertex =
		QV_GLES2_PRECISION_VERTEX
		QV_GLES2_STDLIB
		"uniform highp mat4 projection_matrix;\n"
		"uniform highp mat4 modelview_matrix;\n"
		"uniform highp mat4 extra_matrix;\n"
		"attribute highp vec2 vertex; // attrib:0\n"
		"#ifdef USE_ATTRIB_LIGHT_ANGLE\n"
		"attribute highp float light_angle; // attrib:2\n"
		"#endif\n"
		"attribute vec4 color_attrib; // attrib:3\n"
		"attribute vec2 uv_attrib; // attrib:4\n"
		"#ifdef USE_ATTRIB_MODULATE\n"
		"attribute highp vec4 modulate_attrib; // attrib:5\n"
		"#endif\n"
		"#ifdef USE_ATTRIB_LARGE_VERTEX\n"
		"attribute highp vec2 translate_attrib; // attrib:6\n"
		"attribute highp vec4 basis_attrib; // attrib:7\n"
		"#endif\n"
		"#ifdef USE_SKELETON\n"
		"attribute highp vec4 bone_indices; // attrib:6\n"
		"attribute highp vec4 bone_weights; // attrib:7\n"
		"#endif\n"
		"#ifdef USE_INSTANCING\n"
		"attribute highp vec4 instance_xform0; //attrib:8\n"
		"attribute highp vec4 instance_xform1; //attrib:9\n"
		"attribute highp vec4 instance_xform2; //attrib:10\n"
		"attribute lowp vec4 instance_color; //attrib:11\n"
		"#ifdef USE_INSTANCE_CUSTOM\n"
		"attribute highp vec4 instance_custom_data; //attrib:12\n"
		"#endif\n"
		"#endif\n"
		"#ifdef USE_SKELETON\n"
		"uniform highp sampler2D skeleton_texture; // texunit:-3\n"
		"uniform highp ivec2 skeleton_texture_size;\n"
		"uniform highp mat4 skeleton_transform;\n"
		"uniform highp mat4 skeleton_transform_inverse;\n"
		"#endif\n"
		"varying vec2 uv_interp;\n"
		"varying vec4 color_interp;\n"
		"#ifdef USE_ATTRIB_MODULATE\n"
		"varying vec4 modulate_interp;\n"
		"#endif\n"
		"uniform highp vec2 color_texpixel_size;\n"
		"#ifdef USE_TEXTURE_RECT\n"
		"uniform vec4 dst_rect;\n"
		"uniform vec4 src_rect;\n"
		"#endif\n"
		"uniform highp float time;\n"
		"#ifdef USE_LIGHTING\n"
		"uniform highp mat4 light_matrix;\n"
		"uniform highp mat4 light_matrix_inverse;\n"
		"uniform highp mat4 light_local_matrix;\n"
		"uniform highp mat4 shadow_matrix;\n"
		"uniform highp vec4 light_color;\n"
		"uniform highp vec4 light_shadow_color;\n"
		"uniform highp vec2 light_pos;\n"
		"uniform highp float shadowpixel_size;\n"
		"uniform highp float shadow_gradient;\n"
		"uniform highp float light_height;\n"
		"uniform highp float light_outside_alpha;\n"
		"uniform highp float shadow_distance_mult;\n"
		"varying vec4 light_uv_interp;\n"
		"varying vec2 transformed_light_uv;\n"
		"varying vec4 local_rot;\n"
		"#ifdef USE_SHADOWS\n"
		"varying highp vec2 pos;\n"
		"#endif\n"
		"const bool at_light_pass = true;\n"
		"#else\n"
		"const bool at_light_pass = false;\n"
		"#endif\n"
		"\nVERTEX_SHADER_GLOBALS\n"
		"vec2 select(vec2 a, vec2 b, bvec2 c) {\n"
		"	vec2 ret;\n"
		"	ret.x = c.x ? b.x : a.x;\n"
		"	ret.y = c.y ? b.y : a.y;\n"
		"	return ret;\n"
		"}\n"
		"void main() {\n"
		"	vec4 color = color_attrib;\n"
		"	vec2 uv;\n"
		"#ifdef USE_INSTANCING\n"
		"	mat4 extra_matrix_instance = extra_matrix * transpose(mat4(instance_xform0, instance_xform1, instance_xform2, vec4(0.0, 0.0, 0.0, 1.0)));\n"
		"	color *= instance_color;\n"
		"#ifdef USE_INSTANCE_CUSTOM\n"
		"	vec4 instance_custom = instance_custom_data;\n"
		"#else\n"
		"	vec4 instance_custom = vec4(0.0);\n"
		"#endif\n"
		"#else\n"
		"	mat4 extra_matrix_instance = extra_matrix;\n"
		"	vec4 instance_custom = vec4(0.0);\n"
		"#endif\n"
		"#ifdef USE_TEXTURE_RECT\n"
		"	if (dst_rect.z < 0.0) { // a negative width transposes the rectangle\n"
		"		uv = src_rect.xy + abs(src_rect.zw) * vertex.yx;\n"
		"	} else {\n"
		"		uv = src_rect.xy + abs(src_rect.zw) * vertex;\n"
		"	}\n"
		"	vec4 outvec = vec4(0.0, 0.0, 0.0, 1.0);\n"
		"	// a negative source size flips the quad on that axis\n"
		"	outvec.xy = dst_rect.xy + abs(dst_rect.zw) * select(vertex, vec2(1.0, 1.0) - vertex, lessThan(src_rect.zw, vec2(0.0, 0.0)));\n"
		"#else\n"
		"	vec4 outvec = vec4(vertex.xy, 0.0, 1.0);\n"
		"	uv = uv_attrib;\n"
		"#endif\n"
		"	float point_size = 1.0;\n"
		"	{\n"
		"		vec2 src_vtx = outvec.xy;\n"
		"\nVERTEX_SHADER_CODE\n"
		"	}\n"
		"	gl_PointSize = point_size;\n"
		"#ifdef USE_ATTRIB_MODULATE\n"
		"	modulate_interp = modulate_attrib;\n"
		"#endif\n"
		"#ifdef USE_ATTRIB_LARGE_VERTEX\n"
		"	vec2 temp;\n"
		"	temp = outvec.xy;\n"
		"	temp.x = (outvec.x * basis_attrib.x) + (outvec.y * basis_attrib.z);\n"
		"	temp.y = (outvec.x * basis_attrib.y) + (outvec.y * basis_attrib.w);\n"
		"	temp += translate_attrib;\n"
		"	outvec.xy = temp;\n"
		"#endif\n"
		"#if !defined(SKIP_TRANSFORM_USED)\n"
		"	outvec = extra_matrix_instance * outvec;\n"
		"	outvec = modelview_matrix * outvec;\n"
		"#endif\n"
		"	color_interp = color;\n"
		"#ifdef USE_PIXEL_SNAP\n"
		"	outvec.xy = floor(outvec + 0.5).xy;\n"
		"	// a nudge off texel borders, where sampling flickers\n"
		"	uv += 1e-5;\n"
		"#endif\n"
		"#ifdef USE_SKELETON\n"
		"	if (bone_weights != vec4(0.0)) {\n"
		"		ivec2 tex_ofs = ivec2(int(bone_indices.x) * 2, 0);\n"
		"		highp mat4 bone_matrix = mat4(texel2DFetch(skeleton_texture, skeleton_texture_size, tex_ofs + ivec2(0, 0)),\n"
		"				texel2DFetch(skeleton_texture, skeleton_texture_size, tex_ofs + ivec2(1, 0)), vec4(0.0, 0.0, 1.0, 0.0), vec4(0.0, 0.0, 0.0, 1.0)) * bone_weights.x;\n"
		"		tex_ofs = ivec2(int(bone_indices.y) * 2, 0);\n"
		"		bone_matrix += mat4(texel2DFetch(skeleton_texture, skeleton_texture_size, tex_ofs + ivec2(0, 0)),\n"
		"				texel2DFetch(skeleton_texture, skeleton_texture_size, tex_ofs + ivec2(1, 0)), vec4(0.0, 0.0, 1.0, 0.0), vec4(0.0, 0.0, 0.0, 1.0)) * bone_weights.y;\n"
		"		tex_ofs = ivec2(int(bone_indices.z) * 2, 0);\n"
		"		bone_matrix += mat4(texel2DFetch(skeleton_texture, skeleton_texture_size, tex_ofs + ivec2(0, 0)),\n"
		"				texel2DFetch(skeleton_texture, skeleton_texture_size, tex_ofs + ivec2(1, 0)), vec4(0.0, 0.0, 1.0, 0.0), vec4(0.0, 0.0, 0.0, 1.0)) * bone_weights.z;\n"
		"		tex_ofs = ivec2(int(bone_indices.w) * 2, 0);\n"
		"		bone_matrix += mat4(texel2DFetch(skeleton_texture, skeleton_texture_size, tex_ofs + ivec2(0, 0)),\n"
		"				texel2DFetch(skeleton_texture, skeleton_texture_size, tex_ofs + ivec2(1, 0)), vec4(0.0, 0.0, 1.0, 0.0), vec4(0.0, 0.0, 0.0, 1.0)) * bone_weights.w;\n"
		"		// the texels are the matrix's rows\n"
		"		mat4 bone_matrix_rows = transpose(bone_matrix);\n"
		"		outvec = skeleton_transform * (bone_matrix_rows * (skeleton_transform_inverse * outvec));\n"
		"	}\n"
		"#endif\n"
		"	uv_interp = uv;\n"
		"	gl_Position = projection_matrix * outvec;\n"
		"#ifdef USE_LIGHTING\n"
		"	light_uv_interp.xy = (light_matrix * outvec).xy;\n"
		"	light_uv_interp.zw = (light_local_matrix * outvec).xy;\n"
		"	transformed_light_uv = (mat3(light_matrix_inverse) * vec3(light_uv_interp.zw, 0.0)).xy; // for normal mapping\n"
		"#ifdef USE_SHADOWS\n"
		"	pos = outvec.xy;\n"
		"#endif\n"
		"#ifdef USE_ATTRIB_LIGHT_ANGLE\n"
		"	// the sign carries a vertical flip; the offset of 1 keeps it clear of 0\n"
		"	float la = abs(light_angle) - 1.0;\n"
		"	vec2 vertex_light_angle = vec2(cos(la), sin(la));\n"
		"	local_rot.xy = normalize((modelview_matrix * (extra_matrix_instance * vec4(vertex_light_angle, 0.0, 0.0))).xy);\n"
		"	local_rot.zw = normalize((modelview_matrix * (extra_matrix_instance * vec4(-vertex_light_angle.y, vertex_light_angle.x, 0.0, 0.0))).xy);\n"
		"	if (light_angle < 0.0) {\n"
		"		local_rot.zw *= -1.0;\n"
		"	}\n"
		"#else\n"
		"	local_rot.xy = normalize((modelview_matrix * (extra_matrix_instance * vec4(1.0, 0.0, 0.0, 0.0))).xy);\n"
		"	local_rot.zw = normalize((modelview_matrix * (extra_matrix_instance * vec4(0.0, 1.0, 0.0, 0.0))).xy);\n"
		"#ifdef USE_TEXTURE_RECT\n"
		"	local_rot.xy *= sign(src_rect.z);\n"
		"	local_rot.zw *= sign(src_rect.w);\n"
		"#endif\n"
		"#endif\n"
		"#endif\n"
		"}\n";

// Generated code enters at three markers. FRAGMENT_SHADER_GLOBALS sits at file scope, after the
// uniforms and QV_GLES2_STDLIB, so it can use both. FRAGMENT_SHADER_CODE lands inside its own
// braces: its locals vanish at the closing brace, while color, uv, normal and, with
// NORMALMAP_USED, normal_map carry its results out. LIGHT_SHADER_CODE becomes the body of
// light_compute and answers through the inout parameters. Renaming one of these variables breaks
// generated code that refers to it.
const char *ProgramSourcesGLES2::canvas_fragment =
		QV_GLES2_TEXTURE_LOD
		QV_GLES2_PRECISION_FRAGMENT
		QV_GLES2_STDLIB
		"uniform sampler2D color_texture; // texunit:-1\n"
		"uniform highp vec2 color_texpixel_size;\n"
		"uniform mediump sampler2D normal_texture; // texunit:-2\n"
		"varying mediump vec2 uv_interp;\n"
		"varying mediump vec4 color_interp;\n"
		"#ifdef USE_ATTRIB_MODULATE\n"
		"varying mediump vec4 modulate_interp;\n"
		"#endif\n"
		"uniform highp float time;\n"
		"uniform vec4 final_modulate;\n"
		"#ifdef SCREEN_TEXTURE_USED\n"
		"uniform sampler2D screen_texture; // texunit:-4\n"
		"#endif\n"
		"#ifdef SCREEN_UV_USED\n"
		"uniform vec2 screen_pixel_size;\n"
		"#endif\n"
		"#ifdef USE_LIGHTING\n"
		"uniform highp mat4 light_matrix;\n"
		"uniform highp mat4 light_local_matrix;\n"
		"uniform highp mat4 shadow_matrix;\n"
		"uniform highp vec4 light_color;\n"
		"uniform highp vec4 light_shadow_color;\n"
		"uniform highp vec2 light_pos;\n"
		"uniform highp float shadowpixel_size;\n"
		"uniform highp float shadow_gradient;\n"
		"uniform highp float light_height;\n"
		"uniform highp float light_outside_alpha;\n"
		"uniform highp float shadow_distance_mult;\n"
		"uniform lowp sampler2D light_texture; // texunit:-6\n"
		"varying vec4 light_uv_interp;\n"
		"varying vec2 transformed_light_uv;\n"
		"varying vec4 local_rot;\n"
		"#ifdef USE_SHADOWS\n"
		"uniform highp sampler2D shadow_texture; // texunit:-5\n"
		"varying highp vec2 pos;\n"
		"#endif\n"
		"const bool at_light_pass = true;\n"
		"#else\n"
		"const bool at_light_pass = false;\n"
		"#endif\n"
		"uniform bool use_default_normal;\n"
		"\nFRAGMENT_SHADER_GLOBALS\n"
		"void light_compute(\n"
		"		inout vec4 light,\n"
		"		inout vec2 light_vec,\n"
		"		inout float light_height,\n"
		"		inout vec4 light_color,\n"
		"		vec2 light_uv,\n"
		"		inout vec4 shadow_color,\n"
		"		inout vec2 shadow_vec,\n"
		"		vec3 normal,\n"
		"		vec2 uv,\n"
		"#if defined(SCREEN_UV_USED)\n"
		"		vec2 screen_uv,\n"
		"#endif\n"
		"		vec4 color) {\n"
		"#if defined(USE_LIGHT_SHADER_CODE)\n"
		"\nLIGHT_SHADER_CODE\n"
		"#endif\n"
		"}\n"
		"#ifdef USE_SHADOWS\n"
		"highp float shadow_depth_of(highp vec4 tex) {\n"
		"#ifdef USE_RGBA_SHADOWS\n"
		"	return dot(tex, vec4(1.0 / (255.0 * 255.0 * 255.0), 1.0 / (255.0 * 255.0), 1.0 / 255.0, 1.0));\n"
		"#else\n"
		"	return tex.r;\n"
		"#endif\n"
		"}\n"
		"highp float shadow_tap(highp float su, highp float sh, highp float sz) {\n"
		"	highp float d = shadow_depth_of(texture2D(shadow_texture, vec2(su, sh)));\n"
		"#ifdef SHADOW_USE_GRADIENT\n"
		"	return 1.0 - smoothstep(d, d + shadow_gradient, sz);\n"
		"#else\n"
		"	return step(sz, d);\n"
		"#endif\n"
		"}\n"
		"#endif\n"
		"void main() {\n"
		"	vec4 color = color_interp;\n"
		"	vec2 uv = uv_interp;\n"
		"#ifdef USE_FORCE_REPEAT\n"
		"	// repeat for textures the hardware cannot repeat\n"
		"	uv = mod(uv, vec2(1.0, 1.0));\n"
		"#endif\n"
		"#if !defined(COLOR_USED)\n"
		"	color *= texture2D(color_texture, uv);\n"
		"#endif\n"
		"#ifdef SCREEN_UV_USED\n"
		"	vec2 screen_uv = gl_FragCoord.xy * screen_pixel_size;\n"
		"#else\n"
		"	vec2 screen_uv = vec2(0.0);\n"
		"#endif\n"
		"	vec3 normal;\n"
		"#if defined(NORMAL_USED)\n"
		"	bool normal_used = true;\n"
		"#else\n"
		"	bool normal_used = false;\n"
		"#endif\n"
		"	if (use_default_normal) {\n"
		"		normal.xy = texture2D(normal_texture, uv).xy * 2.0 - 1.0;\n"
		"		normal.z = sqrt(1.0 - dot(normal.xy, normal.xy));\n"
		"		normal_used = true;\n"
		"	} else {\n"
		"		normal = vec3(0.0, 0.0, 1.0);\n"
		"	}\n"
		"	{\n"
		"		float normal_depth = 1.0;\n"
		"#if defined(NORMALMAP_USED)\n"
		"		vec3 normal_map = vec3(0.0, 0.0, 1.0);\n"
		"		normal_used = true;\n"
		"#endif\n"
		"\nFRAGMENT_SHADER_CODE\n"
		"#if defined(NORMALMAP_USED)\n"
		"		normal = mix(vec3(0.0, 0.0, 1.0), normal_map * vec3(2.0, -2.0, 1.0) - vec3(1.0, -1.0, 0.0), normal_depth);\n"
		"#endif\n"
		"	}\n"
		"#if !defined(MODULATE_USED)\n"
		"	color *= final_modulate;\n"
		"#endif\n"
		"#ifdef USE_ATTRIB_MODULATE\n"
		"	color *= modulate_interp;\n"
		"#endif\n"
		"#ifdef USE_LIGHTING\n"
		"	vec2 light_vec = transformed_light_uv;\n"
		"	vec2 shadow_vec = transformed_light_uv;\n"
		"	if (normal_used) {\n"
		"		normal.xy = mat2(local_rot.xy, local_rot.zw) * normal.xy;\n"
		"	}\n"
		"	float att = 1.0;\n"
		"	vec2 light_uv = light_uv_interp.xy;\n"
		"	vec4 light = texture2D(light_texture, light_uv);\n"
		"	if (any(lessThan(light_uv_interp.xy, vec2(0.0, 0.0))) || any(greaterThanEqual(light_uv_interp.xy, vec2(1.0, 1.0)))) {\n"
		"		color.a *= light_outside_alpha; // outside the light's texture\n"
		"	} else {\n"
		"		float real_light_height = light_height;\n"
		"		vec4 real_light_color = light_color;\n"
		"		vec4 real_light_shadow_color = light_shadow_color;\n"
		"#if defined(USE_LIGHT_SHADER_CODE)\n"
		"		light_compute(light, light_vec, real_light_height, real_light_color, light_uv, real_light_shadow_color, shadow_vec, normal, uv,\n"
		"#if defined(SCREEN_UV_USED)\n"
		"				screen_uv,\n"
		"#endif\n"
		"				color);\n"
		"#endif\n"
		"		light *= real_light_color;\n"
		"		if (normal_used) {\n"
		"			vec3 light_normal = normalize(vec3(light_vec, -real_light_height));\n"
		"			light *= max(dot(-light_normal, normal), 0.0);\n"
		"		}\n"
		"		color *= light;\n"
		"#ifdef USE_SHADOWS\n"
		"#ifdef SHADOW_VEC_USED\n"
		"		mat3 inverse_light_matrix = mat3(light_matrix);\n"
		"		inverse_light_matrix[0] = normalize(inverse_light_matrix[0]);\n"
		"		inverse_light_matrix[1] = normalize(inverse_light_matrix[1]);\n"
		"		inverse_light_matrix[2] = normalize(inverse_light_matrix[2]);\n"
		"		shadow_vec = (inverse_light_matrix * vec3(shadow_vec, 0.0)).xy;\n"
		"#else\n"
		"		shadow_vec = light_uv_interp.zw;\n"
		"#endif\n"
		"		float angle_to_light = -atan(shadow_vec.x, shadow_vec.y);\n"
		"		float PI = 3.14159265358979323846264;\n"
		"		highp float sh;\n"
		"		highp vec2 point;\n"
		"		if (abs(angle_to_light) < PI * 0.25) {\n"
		"			point = shadow_vec;\n"
		"			sh = 0.0 + (1.0 / 8.0);\n"
		"		} else if (abs(angle_to_light) > PI * 0.75) {\n"
		"			point = -shadow_vec;\n"
		"			sh = 0.5 + (1.0 / 8.0);\n"
		"		} else if (angle_to_light > 0.0) {\n"
		"			point = vec2(shadow_vec.y, -shadow_vec.x);\n"
		"			sh = 0.25 + (1.0 / 8.0);\n"
		"		} else {\n"
		"			point = vec2(-shadow_vec.y, shadow_vec.x);\n"
		"			sh = 0.75 + (1.0 / 8.0);\n"
		"		}\n"
		"		highp vec4 s = shadow_matrix * vec4(point, 0.0, 1.0);\n"
		"		s.xyz /= s.w;\n"
		"		highp float su = s.x * 0.5 + 0.5;\n"
		"		highp float sz = s.z * 0.5 + 0.5;\n"
		"		highp float shadow_attenuation = 0.0;\n"
		"#ifdef SHADOW_FILTER_NEAREST\n"
		"		shadow_attenuation = shadow_tap(su, sh, sz);\n"
		"#endif\n"
		"#ifdef SHADOW_FILTER_PCF3\n"
		"		for (int k = 1; k >= -1; k--) shadow_attenuation += shadow_tap(su + float(k) * shadowpixel_size, sh, sz);\n"
		"		shadow_attenuation /= 3.0;\n"
		"#endif\n"
		"#ifdef SHADOW_FILTER_PCF5\n"
		"		for (int k = 2; k >= -2; k--) shadow_attenuation += shadow_tap(su + float(k) * shadowpixel_size, sh, sz);\n"
		"		shadow_attenuation /= 5.0;\n"
		"#endif\n"
		"#ifdef SHADOW_FILTER_PCF7\n"
		"		for (int k = 3; k >= -3; k--) shadow_attenuation += shadow_tap(su + float(k) * shadowpixel_size, sh, sz);\n"
		"		shadow_attenuation /= 7.0;\n"
		"#endif\n"
		"#ifdef SHADOW_FILTER_PCF9\n"
		"		for (int k = 4; k >= -4; k--) shadow_attenuation += shadow_tap(su + float(k) * shadowpixel_size, sh, sz);\n"
		"		shadow_attenuation /= 9.0;\n"
		"#endif\n"
		"#ifdef SHADOW_FILTER_PCF13\n"
		"		for (int k = 6; k >= -6; k--) shadow_attenuation += shadow_tap(su + float(k) * shadowpixel_size, sh, sz);\n"
		"		shadow_attenuation /= 13.0;\n"
		"#endif\n"
		"		color = mix(real_light_shadow_color, color, shadow_attenuation);\n"
		"#endif\n"
		"	}\n"
		"#endif\n"
		"	gl_FragColor = color;\n"
		"}\n";

// ---- canvas shadow ----

const char *ProgramSourcesGLES2::canvas_shadow_vertex =
		QV_GLES2_PRECISION_VERTEX
		"attribute highp vec3 vertex; // attrib:0\n"
		"uniform highp mat4 projection_matrix;\n"
		"uniform highp mat4 light_matrix;\n"
		"uniform highp mat4 world_matrix;\n"
		"uniform highp float distance_norm;\n"
		"varying highp vec4 position_interp;\n"
		"void main() {\n"
		"	gl_Position = projection_matrix * (light_matrix * (world_matrix * vec4(vertex, 1.0)));\n"
		"	position_interp = gl_Position;\n"
		"}\n";

// The depth is divided by w here, per fragment, and moved from -1..1 to 0..1, so -0.2 is stored as
// 0.4. canvas_fragment applies the same divide and the same scale to its own point before
// comparing, so a change to one mapping must be made in the other too. Without USE_RGBA_SHADOWS
// the value goes into all four channels, and the reader takes red.
const char *ProgramSourcesGLES2::canvas_shadow_fragment =
		QV_GLES2_PRECISION_FRAGMENT
		"varying highp vec4 position_interp;\n"
		"void main() {\n"
		"	highp float depth = ((position_interp.z / position_interp.w) + 1.0) * 0.5;\n"
		"#ifdef USE_RGBA_SHADOWS\n"
		"	highp vec4 comp = fract(depth * vec4(255.0 * 255.0 * 255.0, 255.0 * 255.0, 255.0, 1.0));\n"
		"	comp -= comp.xxyz * vec4(0.0, 1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0);\n"
		"	gl_FragColor = comp;\n"
		"#else\n"
		"	gl_FragColor = vec4(depth);\n"
		"#endif\n"
		"}\n";

// ---- lens distortion ----

const char *ProgramSourcesGLES2::lens_distorted_vertex =
		QV_GLES2_PRECISION_VERTEX
		"attribute highp vec2 vertex; // attrib:0\n"
		"uniform vec2 offset;\n"
		"uniform vec2 scale;\n"
		"varying vec2 uv_interp;\n"
		"void main() {\n"
		"	uv_interp = vertex.xy * 2.0 - 1.0;\n"
		"	vec2 v = vertex.xy * scale + offset;\n"
		"	gl_Position = vec4(v, 0.0, 1.0);\n"
		"}\n";

const char *ProgramSourcesGLES2::lens_distorted_fragment =
		QV_GLES2_PRECISION_FRAGMENT
		"uniform sampler2D source; //texunit:0\n"
		"uniform vec2 eye_center;\n"
		"uniform float k1;\n"
		"uniform float k2;\n"
		"uniform float upscale;\n"
		"uniform float aspect_ratio;\n"
		"varying vec2 uv_interp;\n"
		"void main() {\n"
		"	vec2 coords = uv_interp;\n"
		"	vec2 offset = coords - eye_center;\n"
		"	offset.y /= aspect_ratio;\n"
		"	vec2 offset_sq = offset * offset;\n"
		"	float radius_sq = offset_sq.x + offset_sq.y;\n"
		"	float radius_s4 = radius_sq * radius_sq;\n"
		"	float distortion_scale = 1.0 + (k1 * radius_sq) + (k2 * radius_s4);\n"
		"	offset *= distortion_scale;\n"
		"	offset.y *= aspect_ratio;\n"
		"	coords = offset + eye_center;\n"
		"	coords /= upscale;\n"
		"	if (coords.x < -1.0 || coords.y < -1.0 || coords.x > 1.0 || coords.y > 1.0) {\n"
		"		gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);\n"
		"	} else {\n"
		"		coords = (coords + vec2(1.0)) / vec2(2.0);\n"
		"		gl_FragColor = texture2D(source, coords);\n"
		"	}\n"
		"}\n";
