#include "drivers/gles3/program_classes_gles3.h"

#include "drivers/gles3/shaders/canvas.glsl.inc"
#include "drivers/gles3/shaders/canvas_shadow.glsl.inc"
#include "drivers/gles3/shaders/copy.glsl.inc"

static const char *const CANVAS_CONDITIONALS[] = {
	"#define USE_TEXTURE_RECT\n",
	"#define USE_INSTANCING\n",
	"#define USE_INSTANCE_CUSTOM\n",
	"#define USE_ATTRIB_MODULATE\n",
	"#define USE_ATTRIB_LARGE_VERTEX\n",
	"#define USE_LIGHTING\n",
	"#define USE_SHADOWS\n",
	"#define SHADOW_USE_GRADIENT\n",
	"#define SHADOW_FILTER_NEAREST\n",
	"#define SHADOW_FILTER_PCF3\n",
	"#define SHADOW_FILTER_PCF5\n",
	"#define SHADOW_FILTER_PCF7\n",
	"#define SHADOW_FILTER_PCF9\n",
	"#define SHADOW_FILTER_PCF13\n",
	"#define USE_RGBA_SHADOWS\n",
	"#define USE_DISTANCE_FIELD\n",
};
static const char *const CANVAS_UNIFORMS[] = {
	"projection_matrix",
	"modelview_matrix",
	"extra_matrix",
	"final_modulate",
	"color_texpixel_size",
	"screen_pixel_size",
	"time",
	"dst_rect",
	"src_rect",
	"color_texture",
	"use_default_normal",
};
static_assert(sizeof(CANVAS_CONDITIONALS) / sizeof(CANVAS_CONDITIONALS[0]) == CanvasShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
static_assert(sizeof(CANVAS_UNIFORMS) / sizeof(CANVAS_UNIFORMS[0]) == CanvasShaderGLES3::UNIFORM_MAX, "One name per uniform.");

void CanvasShaderGLES3::init(int p_max_texture_units) {
	setup(CANVAS_CONDITIONALS, CONDITIONAL_MAX, CANVAS_UNIFORMS, UNIFORM_MAX, CANVAS_VERTEX_CODE, CANVAS_FRAGMENT_CODE, "CanvasShaderGLES3");
	set_fixed_texture_unit("light_texture", light_texture_unit(p_max_texture_units));
	set_fixed_texture_unit("shadow_texture", shadow_texture_unit(p_max_texture_units));
	set_fixed_texture_unit("screen_texture", screen_texture_unit(p_max_texture_units));
	set_fixed_texture_unit("normal_texture", normal_texture_unit(p_max_texture_units));
}

static const char *const CANVAS_SHADOW_CONDITIONALS[] = {
	"#define USE_RGBA_SHADOWS\n",
};
static const char *const CANVAS_SHADOW_UNIFORMS[] = {
	"projection_matrix",
	"light_matrix",
	"world_matrix",
	"distance_norm",
};
static_assert(sizeof(CANVAS_SHADOW_CONDITIONALS) / sizeof(CANVAS_SHADOW_CONDITIONALS[0]) == CanvasShadowShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
static_assert(sizeof(CANVAS_SHADOW_UNIFORMS) / sizeof(CANVAS_SHADOW_UNIFORMS[0]) == CanvasShadowShaderGLES3::UNIFORM_MAX, "One name per uniform.");

void CanvasShadowShaderGLES3::init() {
	setup(CANVAS_SHADOW_CONDITIONALS, CONDITIONAL_MAX, CANVAS_SHADOW_UNIFORMS, UNIFORM_MAX, CANVAS_SHADOW_VERTEX_CODE, CANVAS_SHADOW_FRAGMENT_CODE, "CanvasShadowShaderGLES3");
}

static const char *const COPY_CONDITIONALS[] = {
	"#define USE_MULTIPLIER\n",
	"#define USE_NO_ALPHA\n",
};
static const char *const COPY_UNIFORMS[] = {
	"dst_rect",
	"src_rect",
	"multiplier",
	"source",
};
static_assert(sizeof(COPY_CONDITIONALS) / sizeof(COPY_CONDITIONALS[0]) == CopyShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
static_assert(sizeof(COPY_UNIFORMS) / sizeof(COPY_UNIFORMS[0]) == CopyShaderGLES3::UNIFORM_MAX, "One name per uniform.");

void CopyShaderGLES3::init() {
	setup(COPY_CONDITIONALS, CONDITIONAL_MAX, COPY_UNIFORMS, UNIFORM_MAX, COPY_VERTEX_CODE, COPY_FRAGMENT_CODE, "CopyShaderGLES3");
}
