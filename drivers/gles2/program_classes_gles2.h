/*
 * Gives each GLSL program a type of its own, so that the conditionals and uniforms of different
 * programs can't be mixed up. init() hands the program's tables to ShaderGLES2; after that
 * set_conditional() chooses the variant and get_uniform() fetches a location, both by forwarding
 * the enumerator as a number. That number is a position in a table of the .cpp, so the enumerators
 * carry no explicit values, and adding, moving or removing one needs the same change in the table.
 */
#ifndef QV_PROGRAM_CLASSES_GLES2_H
#define QV_PROGRAM_CLASSES_GLES2_H

// The GLSL programs of the OpenGL 2.1 driver that the storage, the 2D
// renderer and the 3D renderer own: each a ShaderGLES2 with its static tables (conditionals,
// uniforms, attribute locations, sampler units) in bit and index order,
// and its sources (program_sources_gles2.cpp). The enumerators are the
// conditional bits and the uniform indices of those tables.

#include "drivers/gles2/shader_gles2.h"
#include "drivers/gles_common/canvas_shadow_conditionals.h"
#include "drivers/gles_common/lens_output.h"

class CopyShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		// First in all nine programs, so it is conditional 0 throughout.
		USE_GLES_OVER_GL,
		USE_DISPLAY_TRANSFORM,
		USE_COPY_SECTION,
		USE_ASYM_PANO,
		USE_CUBEMAP,
		SEP_CBCR_TEXTURE,
		USE_MULTIPLIER,
		USE_CUSTOM_ALPHA,
		USE_PANORAMA,
		YCBCR_TO_RGB,
		USE_NO_ALPHA,
	};
	enum Uniforms {
		COPY_SECTION,
		DISPLAY_TRANSFORM,
		PANO_TRANSFORM,
		ASYM_PROJ,
		MULTIPLIER,
		CUSTOM_ALPHA,
		SKY_TRANSFORM,
	};
	// Takes this class's own enum, to which neither an int nor another program's enumerator
	// converts. As a bare number USE_MULTIPLIER is 6, which the canvas program would read as
	// USE_INSTANCE_CUSTOM.
	void set_conditional(Conditionals p_which, bool p_value) { _set_conditional(p_which, p_value); }
	// GL assigns locations per linked program, and different defines make a different program, so
	// a location fetched for one variant must not be reused after switching to another.
	GLint get_uniform(Uniforms p_which) const { return _get_uniform(p_which); }
	String get_shader_name() const override { return "CopyShaderGLES2"; }
	void init() override;
};

class CubemapFilterShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
		EXT_SHADER_TEXTURE_LOD, // the macro GL_EXT_shader_texture_lod
		ARB_SHADER_TEXTURE_LOD, // the macro GL_ARB_shader_texture_lod (glcorearb.h defines that name)
		USE_SOURCE_PANORAMA,
		LOW_QUALITY,
		USE_DIRECT_WRITE,
	};
	enum Uniforms {
		FACE_ID,
		ROUGHNESS,
		// Index 2 here but 0 in CubeToDpShaderGLES2: a name that two programs share still has a
		// separate index in each.
		Z_FLIP,
	};
	void set_conditional(Conditionals p_which, bool p_value) { _set_conditional(p_which, p_value); }
	GLint get_uniform(Uniforms p_which) const { return _get_uniform(p_which); }
	String get_shader_name() const override { return "CubemapFilterShaderGLES2"; }
	void init() override;
};

class CanvasShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
		USE_ATTRIB_LIGHT_ANGLE,
		USE_ATTRIB_MODULATE,
		USE_ATTRIB_LARGE_VERTEX,
		USE_SKELETON,
		USE_INSTANCING,
		USE_INSTANCE_CUSTOM,
		MODULATE_USED,
		USE_TEXTURE_RECT,
		USE_LIGHTING,
		USE_SHADOWS,
		USE_PIXEL_SNAP,
		EXT_SHADER_TEXTURE_LOD, // the macro GL_EXT_shader_texture_lod
		ARB_SHADER_TEXTURE_LOD, // the macro GL_ARB_shader_texture_lod (glcorearb.h defines that name)
		SCREEN_TEXTURE_USED,
		SCREEN_UV_USED,
		USE_FORCE_REPEAT,
		SHADOW_VEC_USED,
		USE_RGBA_SHADOWS,
		// Continues from 19 with the list that also ends canvas_conditionals, so the enumerators
		// and their defines grow together. Being last in both, it can get longer without moving
		// the 19 fixed entries.
		QV_CANVAS_SHADOW_CONDITIONALS(QV_CONDITIONAL_ENUM_ENTRY)
	};
	enum Uniforms {
		PROJECTION_MATRIX,
		MODELVIEW_MATRIX,
		EXTRA_MATRIX,
		SKELETON_TEXTURE_SIZE,
		SKELETON_TRANSFORM,
		SKELETON_TRANSFORM_INVERSE,
		FINAL_MODULATE,
		COLOR_TEXPIXEL_SIZE,
		DST_RECT,
		SRC_RECT,
		TIME,
		LIGHT_MATRIX,
		LIGHT_MATRIX_INVERSE,
		LIGHT_LOCAL_MATRIX,
		SHADOW_MATRIX,
		LIGHT_COLOR,
		LIGHT_SHADOW_COLOR,
		LIGHT_POS,
		SHADOWPIXEL_SIZE,
		SHADOW_GRADIENT,
		LIGHT_HEIGHT,
		LIGHT_OUTSIDE_ALPHA,
		SHADOW_DISTANCE_MULT,
		SCREEN_PIXEL_SIZE,
		USE_DEFAULT_NORMAL,
	};
	void set_conditional(Conditionals p_which, bool p_value) { _set_conditional(p_which, p_value); }
	GLint get_uniform(Uniforms p_which) const { return _get_uniform(p_which); }
	String get_shader_name() const override { return "CanvasShaderGLES2"; }
	void init() override;
};

class CanvasShadowShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
		// Conditional 1 here but 18 in CanvasShaderGLES2, so each program has to be switched
		// through its own enum.
		USE_RGBA_SHADOWS,
	};
	enum Uniforms {
		PROJECTION_MATRIX,
		LIGHT_MATRIX,
		WORLD_MATRIX,
		DISTANCE_NORM,
	};
	void set_conditional(Conditionals p_which, bool p_value) { _set_conditional(p_which, p_value); }
	GLint get_uniform(Uniforms p_which) const { return _get_uniform(p_which); }
	String get_shader_name() const override { return "CanvasShadowShaderGLES2"; }
	void init() override;
};

// Uniforms is inherited from LensOutputUniforms, and get_uniform() takes that enum. ShaderGLES2
// must not declare a member called Uniforms, or the name would be ambiguous between the two bases.
class LensDistortedShaderGLES2 : public ShaderGLES2, public LensOutputUniforms {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
	};
	void set_conditional(Conditionals p_which, bool p_value) { _set_conditional(p_which, p_value); }
	GLint get_uniform(Uniforms p_which) const { return _get_uniform(p_which); }
	String get_shader_name() const override { return "LensDistortedShaderGLES2"; }
	void init() override;
};

class SceneShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
		USE_SKELETON,
		USE_SKELETON_SOFTWARE,
		USE_INSTANCING,
		RENDER_DEPTH,
		RENDER_DEPTH_DUAL_PARABOLOID,
		USE_VERTEX_LIGHTING,
		USE_REFLECTION_PROBE1,
		USE_REFLECTION_PROBE2,
		// The light modes are separate bits, not one numeric field: directional is 9, omni 12 and
		// spot 13. Changing the mode therefore means clearing the old bit as well as setting the
		// new one.
		LIGHT_MODE_DIRECTIONAL,
		FOG_DEPTH_ENABLED,
		FOG_HEIGHT_ENABLED,
		LIGHT_MODE_OMNI,
		LIGHT_MODE_SPOT,
		EXT_SHADER_TEXTURE_LOD, // the macro GL_EXT_shader_texture_lod
		ARB_SHADER_TEXTURE_LOD, // the macro GL_ARB_shader_texture_lod
		USE_LIGHTMAP,
		USE_LIGHTMAP_CAPTURE,
		USE_RADIANCE_MAP,
		USE_LIGHTING,
		USE_SHADOW,
		USE_SHADOW_TO_OPACITY,
		USE_RGBA_SHADOWS,
		SHADOW_MODE_PCF_13,
		SHADOW_MODE_PCF_5,
		USE_DEPTH_PREPASS,
		BASE_PASS,
		AMBIENT_LIGHT_DISABLED,
		LIGHT_USE_PSSM4,
		LIGHT_USE_PSSM_BLEND,
		LIGHT_USE_PSSM2,
		// Bit 31. A mask for it has to be shifted from an unsigned or wider value, since 1 << 31
		// doesn't fit a signed 32-bit int.
		SHADELESS,
	};
	enum Uniforms {
		SKELETON_TEXTURE_SIZE,
		CAMERA_MATRIX,
		CAMERA_INVERSE_MATRIX,
		PROJECTION_MATRIX,
		PROJECTION_INVERSE_MATRIX,
		WORLD_TRANSFORM,
		TIME,
		VIEWPORT_SIZE,
		LIGHT_BIAS,
		LIGHT_NORMAL_BIAS,
		SHADOW_DUAL_PARABOLOID_RENDER_ZFAR,
		SHADOW_DUAL_PARABOLOID_RENDER_SIDE,
		// The four matrices have consecutive indices, 12 to 15, but they are separate uniforms and
		// not elements of one array, so each needs its own location.
		LIGHT_SHADOW_MATRIX,
		LIGHT_SHADOW_MATRIX2,
		LIGHT_SHADOW_MATRIX3,
		LIGHT_SHADOW_MATRIX4,
		LIGHT_COLOR,
		SHADOW_COLOR,
		LIGHT_SPECULAR,
		LIGHT_DIRECTION,
		LIGHT_POSITION,
		LIGHT_RANGE,
		LIGHT_ATTENUATION,
		LIGHT_SPOT_ATTENUATION,
		LIGHT_SPOT_RANGE,
		LIGHT_SPOT_ANGLE,
		REFPROBE1_LOCAL_MATRIX,
		REFPROBE1_BOX_EXTENTS,
		REFPROBE2_LOCAL_MATRIX,
		REFPROBE2_BOX_EXTENTS,
		FOG_COLOR_BASE,
		FOG_SUN_COLOR_AMOUNT,
		FOG_TRANSMIT_ENABLED,
		FOG_TRANSMIT_CURVE,
		FOG_DEPTH_BEGIN,
		FOG_DEPTH_CURVE,
		FOG_MAX_DISTANCE,
		FOG_HEIGHT_MIN,
		FOG_HEIGHT_MAX,
		FOG_HEIGHT_CURVE,
		SCREEN_PIXEL_SIZE,
		// The five settings from here are 41 to 45, and the second probe repeats them in the same
		// order at 46 to 50, so the two probes lie 5 apart. Their matrices and extents, at 26 to
		// 29, lie only 2 apart.
		REFPROBE1_USE_BOX_PROJECT,
		REFPROBE1_BOX_OFFSET,
		REFPROBE1_EXTERIOR,
		REFPROBE1_INTENSITY,
		REFPROBE1_AMBIENT,
		REFPROBE2_USE_BOX_PROJECT,
		REFPROBE2_BOX_OFFSET,
		REFPROBE2_EXTERIOR,
		REFPROBE2_INTENSITY,
		REFPROBE2_AMBIENT,
		LIGHTMAP_ENERGY,
		LIGHTMAP_CAPTURES,
		LIGHTMAP_CAPTURE_SKY,
		RADIANCE_INVERSE_XFORM,
		BG_COLOR,
		BG_ENERGY,
		AMBIENT_SKY_CONTRIBUTION,
		AMBIENT_COLOR,
		AMBIENT_ENERGY,
		SHADOW_PIXEL_SIZE,
		LIGHT_SPLIT_OFFSETS,
		LIGHT_CLAMP,
	};
	void set_conditional(Conditionals p_which, bool p_value) { _set_conditional(p_which, p_value); }
	GLint get_uniform(Uniforms p_which) const { return _get_uniform(p_which); }
	String get_shader_name() const override { return "SceneShaderGLES2"; }
	void init() override;
};

class TonemapShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
		EXT_SHADER_TEXTURE_LOD, // the macro GL_EXT_shader_texture_lod
		ARB_SHADER_TEXTURE_LOD, // the macro GL_ARB_shader_texture_lod
		EXT_GPU_SHADER4, // the macro GL_EXT_gpu_shader4
		USE_MULTI_TEXTURE_GLOW,
		// Stands apart from the other levels: it is 5, while levels 1 to 6 are 14 to 19. Counting
		// up from USE_GLOW_LEVEL1 fails for level 7, since 14 + 6 is 20, one past the last entry.
		USE_GLOW_LEVEL7,
		USE_BCS,
		USE_FXAA,
		USE_COLOR_CORRECTION,
		USE_GLOW_FILTER_BICUBIC,
		USE_GLOW_REPLACE,
		USE_GLOW_SCREEN,
		USE_GLOW_SOFTLIGHT,
		USING_GLOW,
		USE_GLOW_LEVEL1,
		USE_GLOW_LEVEL2,
		USE_GLOW_LEVEL3,
		USE_GLOW_LEVEL4,
		USE_GLOW_LEVEL5,
		USE_GLOW_LEVEL6,
	};
	enum Uniforms {
		GLOW_INTENSITY,
		BCS,
		PIXEL_SIZE,
		GLOW_TEXTURE_SIZE,
	};
	void set_conditional(Conditionals p_which, bool p_value) { _set_conditional(p_which, p_value); }
	GLint get_uniform(Uniforms p_which) const { return _get_uniform(p_which); }
	String get_shader_name() const override { return "TonemapShaderGLES2"; }
	void init() override;
};

class CubeToDpShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
	};
	enum Uniforms {
		Z_FLIP,
		Z_FAR,
		Z_NEAR,
		BIAS,
	};
	void set_conditional(Conditionals p_which, bool p_value) { _set_conditional(p_which, p_value); }
	GLint get_uniform(Uniforms p_which) const { return _get_uniform(p_which); }
	String get_shader_name() const override { return "CubeToDpShaderGLES2"; }
	void init() override;
};

class EffectBlurShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
		USE_BLUR_SECTION,
		EXT_SHADER_TEXTURE_LOD, // the macro GL_EXT_shader_texture_lod
		ARB_SHADER_TEXTURE_LOD, // the macro GL_ARB_shader_texture_lod
		// The three qualities are bits 4, 5 and 6 and not one value, so a change of quality has to
		// clear the old bit too.
		DOF_QUALITY_LOW,
		DOF_QUALITY_MEDIUM,
		DOF_QUALITY_HIGH,
		GLOW_FIRST_PASS,
		GLOW_GAUSSIAN_HORIZONTAL,
		GLOW_GAUSSIAN_VERTICAL,
		DOF_FAR_BLUR,
		USE_ORTHOGONAL_PROJECTION,
		DOF_NEAR_BLUR,
		DOF_NEAR_FIRST_TAP,
	};
	enum Uniforms {
		BLUR_SECTION,
		LOD,
		PIXEL_SIZE,
		GLOW_STRENGTH,
		DOF_BEGIN,
		DOF_END,
		DOF_DIR,
		DOF_RADIUS,
		LUMINANCE_CAP,
		GLOW_BLOOM,
		GLOW_HDR_THRESHOLD,
		GLOW_HDR_SCALE,
		// Far comes before near, 12 then 13, as in the name table; CubeToDpShaderGLES2 keeps the
		// same order with 1 and 2.
		CAMERA_Z_FAR,
		CAMERA_Z_NEAR,
	};
	void set_conditional(Conditionals p_which, bool p_value) { _set_conditional(p_which, p_value); }
	GLint get_uniform(Uniforms p_which) const { return _get_uniform(p_which); }
	String get_shader_name() const override { return "EffectBlurShaderGLES2"; }
	void init() override;
};

// The program texts (program_sources_gles2.cpp).
struct ProgramSourcesGLES2 {
	// Each init() passes on the value its two pointers have at that moment, so these must be
	// initialised before an init() runs. Only the characters are const; the pointers themselves
	// could be reassigned, which would not change what an earlier init() passed.
	static const char *copy_vertex;
	static const char *copy_fragment;
	static const char *cubemap_filter_vertex;
	static const char *cubemap_filter_fragment;
	static const char *canvas_vertex;
	static const char *canvas_fragment;
	static const char *canvas_shadow_vertex;
	static const char *canvas_shadow_fragment;
	static const char *lens_distorted_vertex;
	static const char *lens_distorted_fragment;
	static const char *scene_vertex; // program_scene_source_gles2.cpp
	static const char *scene_fragment;
	static const char *tonemap_vertex;
	static const char *tonemap_fragment;
	static const char *cube_to_dp_vertex;
	static const char *cube_to_dp_fragment;
	static const char *effect_blur_vertex;
	static const char *effect_blur_fragment;
};

#endif // QV_PROGRAM_CLASSES_GLES2_H
