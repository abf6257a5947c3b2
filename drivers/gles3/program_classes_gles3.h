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
