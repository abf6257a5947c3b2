#ifndef QV_PROGRAM_CLASSES_GLES3_H
#define QV_PROGRAM_CLASSES_GLES3_H

// The eighteen built-in program families of the GLES3 driver. Each class
// numbers its conditionals and uniforms by enum (the order is the bit of
// the variant key and the index of the location array), and init() hands
// its tables and its GLSL (drivers/gles3/shaders/) to the manager.
//
// Owners: the storage (copy, blend shape, cubemap filter, particles), the
// canvas renderer (canvas, canvas shadow, lens distortion) and the 3D
// renderer (scene, cube to dual paraboloid and the nine effect programs).

#include "drivers/gles3/shader_gles3.h"
#include "drivers/gles_common/canvas_shadow_conditionals.h"
#include "drivers/gles_common/lens_output.h"

// The typed setters every class offers over its own enums.
#define QV_PROGRAM_CLASS(m_class)                                                                                        \
public:                                                                                                                  \
	String get_shader_name() const override { return #m_class; }                                                      \
	void init() override;                                                                                                \
	void set_conditional(Conditionals p_conditional, bool p_enable) { _set_conditional(int(p_conditional), p_enable); } \
	GLint get_uniform(Uniforms p_uniform) const { return _get_uniform(int(p_uniform)); }                                \
	template <typename T>                                                                                                \
	void set_uniform(Uniforms p_uniform, const T &p_value) const { ShaderGLES3::set_uniform(int(p_uniform), p_value); }

class SceneShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		USE_SKELETON,
		USE_INSTANCING,
		USE_LIGHT_DIRECTIONAL,
		USE_VERTEX_LIGHTING,
		USE_FORWARD_LIGHTING,
		RENDER_DEPTH_DUAL_PARABOLOID,
		OVERRIDE_POSITION,
		RENDER_DEPTH,
		USE_RADIANCE_MAP,
		USE_RADIANCE_MAP_ARRAY,
		USE_MULTIPLE_RENDER_TARGETS,
		USE_CONTACT_SHADOWS,
		USE_SHADOW_TO_OPACITY,
		SHADOW_MODE_PCF_13,
		SHADOW_MODE_PCF_5,
		USE_SHADOW,
		USE_LIGHTMAP,
		USE_LIGHTMAP_CAPTURE,
		USE_GI_PROBES,
		VCT_QUALITY_HIGH,
		USE_OPAQUE_PREPASS,
		ENABLE_CLIP_ALPHA,
		AMBIENT_LIGHT_DISABLED,
		LIGHT_DIRECTIONAL_SHADOW,
		LIGHT_USE_PSSM4,
		LIGHT_USE_PSSM_BLEND,
		LIGHT_USE_PSSM2,
		SHADELESS,
		CONDITIONAL_MAX, // the variant key holds 32
	};
	enum Uniforms {
		WORLD_TRANSFORM,
		OMNI_LIGHT_INDICES,
		OMNI_LIGHT_COUNT,
		SPOT_LIGHT_INDICES,
		SPOT_LIGHT_COUNT,
		REFLECTION_INDICES,
		REFLECTION_COUNT,
		LIGHTMAP_ENERGY,
		LIGHTMAP_CAPTURES,
		LIGHTMAP_CAPTURE_SKY,
		GI_PROBE_XFORM1,
		GI_PROBE_BOUNDS1,
		GI_PROBE_CELL_SIZE1,
		GI_PROBE_MULTIPLIER1,
		GI_PROBE_BIAS1,
		GI_PROBE_NORMAL_BIAS1,
		GI_PROBE_BLEND_AMBIENT1,
		GI_PROBE_XFORM2,
		GI_PROBE_BOUNDS2,
		GI_PROBE_CELL_SIZE2,
		GI_PROBE_MULTIPLIER2,
		GI_PROBE_BIAS2,
		GI_PROBE_NORMAL_BIAS2,
		GI_PROBE2_ENABLED,
		GI_PROBE_BLEND_AMBIENT2,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(SceneShaderGLES3)
};

// The 2D renderer's program. Locations 6 and 7 carry either the large
// vertex format's transform or the skeleton's bones, never both.
class CanvasShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		USE_ATTRIB_LIGHT_ANGLE,
		USE_ATTRIB_MODULATE,
		USE_ATTRIB_LARGE_VERTEX,
		USE_SKELETON,
		USE_TEXTURE_RECT,
		USE_INSTANCING,
		USE_INSTANCE_CUSTOM,
		MODULATE_USED,
		USE_NINEPATCH,
		USE_LIGHTING,
		USE_SHADOWS,
		USE_PARTICLES,
		USE_PIXEL_SNAP, // positions rounded to whole pixels ("rendering/quality/2d/use_pixel_snap")
		USE_DISTANCE_FIELD,
		DEBUG_ENCODED_32,
		SHADOW_VEC_USED,
		USE_RGBA_SHADOWS,
		QV_CANVAS_SHADOW_CONDITIONALS(QV_CONDITIONAL_ENUM_ENTRY)
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		DST_RECT,
		SRC_RECT,
		COLOR_TEXPIXEL_SIZE,
		MODELVIEW_MATRIX,
		EXTRA_MATRIX,
		FINAL_MODULATE,
		SKELETON_TRANSFORM,
		SKELETON_TRANSFORM_INVERSE,
		SCREEN_PIXEL_SIZE,
		CLIP_RECT_UV,
		NP_REPEAT_V,
		NP_REPEAT_H,
		NP_DRAW_CENTER,
		NP_MARGINS,
		USE_DEFAULT_NORMAL,
		UNIFORM_MAX,
	};
	// Units of the built-in samplers: the item's texture 0, its normal map
	// 1, material textures from MATERIAL_TEXTURE_BASE up, the light pass's
	// samplers, the screen copy and the skeleton counted down from the top
	// of the range.
	enum {
		NORMAL_TEXTURE_UNIT = 1,
		MATERIAL_TEXTURE_BASE = 2,
	};
	// Uniform block bindings: the pass's values, a light's, the material's.
	enum {
		CANVAS_ITEM_BLOCK_BINDING = 0,
	};
	static int light_texture_unit(int p_max_units) { return p_max_units - 1; }
	static int shadow_texture_unit(int p_max_units) { return p_max_units - 2; }
	static int screen_texture_unit(int p_max_units) { return p_max_units - 3; }
	static int skeleton_texture_unit(int p_max_units) { return p_max_units - 4; }
	QV_PROGRAM_CLASS(CanvasShaderGLES3)
};

class CanvasShadowShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		USE_RGBA_SHADOWS,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		PROJECTION_MATRIX,
		LIGHT_MATRIX,
		WORLD_MATRIX,
		DISTANCE_NORM,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(CanvasShadowShaderGLES3)
};

class LensDistortedShaderGLES3 : public ShaderGLES3, public LensOutputUniforms {
public:
	enum Conditionals {
		CONDITIONAL_MAX,
	};
	QV_PROGRAM_CLASS(LensDistortedShaderGLES3)
};

class ParticlesShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		PARTICLES_COPY,
		USE_FRACTIONAL_DELTA,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		EMITTING,
		SYSTEM_PHASE,
		PREV_SYSTEM_PHASE,
		TOTAL_PARTICLES,
		EXPLOSIVENESS,
		RANDOMNESS,
		TIME,
		DELTA,
		ATTRACTOR_COUNT,
		ATTRACTORS,
		CLEAR,
		CYCLE,
		LIFETIME,
		EMISSION_TRANSFORM,
		RANDOM_SEED,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(ParticlesShaderGLES3)
};

class BlendShapeShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		USE_2D_VERTEX,
		ENABLE_TANGENT,
		ENABLE_COLOR,
		ENABLE_UV,
		ENABLE_UV2,
		ENABLE_SKELETON,
		ENABLE_BLEND,
		ENABLE_NORMAL,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		BLEND_AMOUNT,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(BlendShapeShaderGLES3)
};

class CopyShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		USE_DISPLAY_TRANSFORM,
		USE_COPY_SECTION,
		V_FLIP,
		USE_ASYM_PANO,
		USE_TEXTURE3D,
		USE_TEXTURE2DARRAY,
		YCBCR_TO_SRGB,
		USE_CUBEMAP,
		SEP_CBCR_TEXTURE,
		USE_LOD,
		USE_MULTIPLIER,
		USE_BCS,
		USE_COLOR_CORRECTION,
		USE_PANORAMA,
		LINEAR_TO_SRGB,
		SRGB_TO_LINEAR,
		DEBUG_GRADIENT,
		DISABLE_ALPHA,
		GAUSSIAN_HORIZONTAL,
		GAUSSIAN_VERTICAL,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		COPY_SECTION,
		DISPLAY_TRANSFORM,
		PANO_TRANSFORM,
		ASYM_PROJ,
		MIP_LEVEL,
		LAYER,
		MULTIPLIER,
		SKY_TRANSFORM,
		PIXEL_SIZE,
		BCS,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(CopyShaderGLES3)
};

class CubemapFilterShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		USE_SOURCE_PANORAMA,
		USE_SOURCE_DUAL_PARABOLOID_ARRAY,
		USE_SOURCE_DUAL_PARABOLOID,
		LOW_QUALITY,
		USE_DUAL_PARABOLOID,
		USE_DIRECT_WRITE,
		COMPUTE_IRRADIANCE,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		SOURCE_RESOLUTION,
		SOURCE_ARRAY_INDEX,
		SOURCE_MIP_LEVEL,
		FACE_ID,
		ROUGHNESS,
		Z_FLIP,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(CubemapFilterShaderGLES3)
};

class CubeToDpShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		Z_FLIP,
		Z_FAR,
		Z_NEAR,
		BIAS,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(CubeToDpShaderGLES3)
};

class EffectBlurShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		USE_BLUR_SECTION,
		SSAO_MERGE,
		DOF_QUALITY_LOW,
		DOF_QUALITY_MEDIUM,
		DOF_QUALITY_HIGH,
		DOF_NEAR_BLUR_MERGE,
		GLOW_FIRST_PASS,
		GLOW_USE_AUTO_EXPOSURE,
		GAUSSIAN_HORIZONTAL,
		GAUSSIAN_VERTICAL,
		GLOW_GAUSSIAN_HORIZONTAL,
		GLOW_GAUSSIAN_VERTICAL,
		DOF_FAR_BLUR,
		USE_ORTHOGONAL_PROJECTION,
		DOF_NEAR_BLUR,
		DOF_NEAR_FIRST_TAP,
		SIMPLE_COPY,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		BLUR_SECTION,
		LOD,
		PIXEL_SIZE,
		SSAO_COLOR,
		GLOW_STRENGTH,
		DOF_BEGIN,
		DOF_END,
		DOF_DIR,
		DOF_RADIUS,
		EXPOSURE,
		WHITE,
		LUMINANCE_CAP,
		AUTO_EXPOSURE_GREY,
		GLOW_BLOOM,
		GLOW_HDR_THRESHOLD,
		GLOW_HDR_SCALE,
		CAMERA_Z_FAR,
		CAMERA_Z_NEAR,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(EffectBlurShaderGLES3)
};

class SsaoMinifyShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		MINIFY_START,
		USE_ORTHOGONAL_PROJECTION,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		CAMERA_Z_FAR,
		CAMERA_Z_NEAR,
		FROM_SIZE,
		SOURCE_MIPMAP,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(SsaoMinifyShaderGLES3)
};

class SsaoShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		SSAO_QUALITY_HIGH,
		SSAO_QUALITY_LOW,
		ENABLE_RADIUS2,
		USE_ORTHOGONAL_PROJECTION,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		SCREEN_SIZE,
		CAMERA_Z_FAR,
		CAMERA_Z_NEAR,
		INTENSITY_DIV_R6,
		RADIUS,
		INTENSITY_DIV_R62,
		RADIUS2,
		BIAS,
		PROJ_SCALE,
		PROJ_INFO,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(SsaoShaderGLES3)
};

class SsaoBlurShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		EDGE_SHARPNESS,
		FILTER_SCALE,
		AXIS,
		CAMERA_Z_FAR,
		CAMERA_Z_NEAR,
		SCREEN_SIZE,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(SsaoBlurShaderGLES3)
};

class ScreenSpaceReflectionShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		USE_ORTHOGONAL_PROJECTION,
		REFLECT_ROUGHNESS,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		CAMERA_Z_NEAR,
		CAMERA_Z_FAR,
		VIEWPORT_SIZE,
		PIXEL_SIZE,
		FILTER_MIPMAP_LEVELS,
		INVERSE_PROJECTION,
		PROJECTION,
		NUM_STEPS,
		DEPTH_TOLERANCE,
		DISTANCE_FADE,
		CURVE_FADE_IN,
		MARGIN, // listed for the numbering; the program declares no such uniform
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(ScreenSpaceReflectionShaderGLES3)
};

class ResolveShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		USE_SSR,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		PIXEL_SIZE,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(ResolveShaderGLES3)
};

class SubsurfScatteringShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		USE_25_SAMPLES,
		USE_17_SAMPLES,
		USE_11_SAMPLES,
		USE_ORTHOGONAL_PROJECTION,
		ENABLE_STRENGTH_WEIGHTING,
		ENABLE_FOLLOW_SURFACE,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		MAX_RADIUS,
		CAMERA_Z_FAR,
		CAMERA_Z_NEAR,
		UNIT_SIZE,
		DIR,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(SubsurfScatteringShaderGLES3)
};

class ExposureShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		EXPOSURE_BEGIN,
		EXPOSURE_END,
		EXPOSURE_FORCE_SET,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		SOURCE_RENDER_SIZE,
		TARGET_SIZE,
		EXPOSURE_ADJUST,
		MIN_LUMINANCE,
		MAX_LUMINANCE,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(ExposureShaderGLES3)
};

class TonemapShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		V_FLIP,
		USE_AUTO_EXPOSURE,
		USE_BCS,
		USE_FXAA,
		USE_COLOR_CORRECTION,
		USE_GLOW_FILTER_BICUBIC,
		USE_REINHARD_TONEMAPPER,
		USE_FILMIC_TONEMAPPER,
		USE_ACES_TONEMAPPER,
		USE_GLOW_LEVEL1,
		USE_GLOW_LEVEL2,
		USE_GLOW_LEVEL3,
		USE_GLOW_LEVEL4,
		USE_GLOW_LEVEL5,
		USE_GLOW_LEVEL6,
		USE_GLOW_LEVEL7,
		USE_GLOW_REPLACE,
		USE_GLOW_SCREEN,
		USE_GLOW_SOFTLIGHT,
		KEEP_3D_LINEAR,
		USING_GLOW,
		// The texel under the pixel where the pass is 1:1 (see the fragment
		// stage: a filtered read there lets a neighbour into the picture).
		READ_SOURCE_TEXEL,
		// The source's alpha goes out with the colour, for a transparent
		// target; otherwise the output is opaque.
		KEEP_SOURCE_ALPHA,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		EXPOSURE,
		WHITE,
		AUTO_EXPOSURE_GREY,
		GLOW_INTENSITY,
		BCS,
		PIXEL_SIZE,
		GLOW_TEXTURE_SIZE,
		UNIFORM_MAX,
	};
	QV_PROGRAM_CLASS(TonemapShaderGLES3)
};

#endif // QV_PROGRAM_CLASSES_GLES3_H
