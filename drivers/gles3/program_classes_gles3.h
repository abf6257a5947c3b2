#ifndef QV_PROGRAM_CLASSES_GLES3_H
#define QV_PROGRAM_CLASSES_GLES3_H

// The built-in programs of the 2D renderer: their conditionals and uniforms
// by enum (the order is the index the manager uses) and their GLSL.

#include "drivers/gles3/shader_gles3.h"

class CanvasShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		USE_TEXTURE_RECT,
		USE_INSTANCING,
		USE_INSTANCE_CUSTOM,
		USE_ATTRIB_MODULATE,
		USE_ATTRIB_LARGE_VERTEX,
		USE_LIGHTING,
		USE_SHADOWS,
		SHADOW_USE_GRADIENT,
		SHADOW_FILTER_NEAREST,
		SHADOW_FILTER_PCF3,
		SHADOW_FILTER_PCF5,
		SHADOW_FILTER_PCF7,
		SHADOW_FILTER_PCF9,
		SHADOW_FILTER_PCF13,
		USE_RGBA_SHADOWS,
		USE_DISTANCE_FIELD,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		PROJECTION_MATRIX,
		MODELVIEW_MATRIX,
		EXTRA_MATRIX,
		FINAL_MODULATE,
		COLOR_TEXPIXEL_SIZE,
		SCREEN_PIXEL_SIZE,
		TIME,
		DST_RECT,
		SRC_RECT,
		COLOR_TEXTURE,
		USE_DEFAULT_NORMAL,
		UNIFORM_MAX,
	};
	// Fixed units of the built-in samplers, counted down from the top of
	// the range so that material textures keep units 1 and up.
	static int light_texture_unit(int p_max_units) { return p_max_units - 1; }
	static int shadow_texture_unit(int p_max_units) { return p_max_units - 2; }
	static int screen_texture_unit(int p_max_units) { return p_max_units - 3; }
	static int normal_texture_unit(int p_max_units) { return p_max_units - 4; }
	void init(int p_max_texture_units = 16);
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
	void init();
};

class CopyShaderGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		USE_MULTIPLIER,
		USE_NO_ALPHA,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		DST_RECT,
		SRC_RECT,
		MULTIPLIER,
		SOURCE,
		UNIFORM_MAX,
	};
	void init();
};

#endif // QV_PROGRAM_CLASSES_GLES3_H
