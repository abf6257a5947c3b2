/*
 * Defines four string macros that become GLSL only when a program source pastes them in front of
 * its own text. Order matters: the texture-LOD block goes first, since its #extension lines must
 * precede any ordinary GLSL token, and the precision block goes before the function library, whose
 * fragment-stage floats need a default precision on GLES. The _USED, USE_GLES_OVER_GL and
 * USE_HIGHP_PRECISION macros are tested by the GLSL preprocessor, so they must be defined ahead of
 * this text. On GLES the mat4 transpose stays outside TRANSPOSE_USED because the scene vertex
 * stage calls it itself to build instance and bone matrices.
 */
#ifndef QV_PROGRAM_PRELUDE_GLES2_H
#define QV_PROGRAM_PRELUDE_GLES2_H

// The text every 2.1 program text starts with: precision, texture-LOD
// mapping and the function library GLSL 1.20 / GLSL ES 1.00 lack. String
// literals, concatenated into the program sources.


#define QV_GLES2_PRECISION_VERTEX                       \
	"#ifdef USE_GLES_OVER_GL\n"                         \
	"#define lowp\n"                                    \
	"#define mediump\n"                                 \
	"#define highp\n"                                   \
	"#else\n"                                           \
	"precision highp float;\n"                          \
	"precision highp int;\n"                            \
	"#endif\n"

// On desktop GL the three qualifiers are defined to nothing, so declarations such as "uniform
// highp mat4" still parse. On GLES a fragment stage has no built-in default precision for floats,
// and an unqualified float would not compile without these statements. The default is mediump
// unless USE_HIGHP_PRECISION is set, while the vertex block picks highp. An unqualified "uniform
// float" declared in both stages would thus be highp in one and mediump in the other and fail to
// link, so shared uniforms must spell out their precision. Mediump floats are only guaranteed a
// range of about 16384 and 10 bits of precision, so positions and depths need an explicit highp.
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

// Lets fragment code call texture2DLod and textureCubeLod under one name. The GLES extension
// suffixes its functions with EXT, hence the defines; the ARB one supplies the plain names, so
// enabling it is enough. With neither, the third argument turns from an absolute mip level into a
// bias added to the automatically chosen one: roughness 0.5 times 6.0 asks for level 3, but where
// the hardware would pick level 2 the fallback reads level 5. The bias form exists only in the
// fragment stage, so this block does not belong in a vertex source.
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
	/* inverse, below, calls determinant: a shader using inverse alone gets it too */         \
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


#endif // QV_PROGRAM_PRELUDE_GLES2_H
