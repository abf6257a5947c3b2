#ifndef QV_RASTERIZER_CANVAS_GLES2_H
#define QV_RASTERIZER_CANVAS_GLES2_H

// RasterizerCanvasGLES2: the OpenGL 2.1 driver's 2D renderer as the
// rendering server sees it. Starting and ending 2D drawing, the window
// margins and the screen copy are real; canvas items, lights and 2D
// shadows are still handed to the recording part (counted, not drawn).

#include "drivers/gles2/rasterizer_canvas_base_gles2.h"

class RasterizerCanvasGLES2 : public RasterizerCanvasBaseGLES2 {
public:
	void canvas_begin() override { RasterizerCanvasBaseGLES2::canvas_begin(); }
	void canvas_end() override { RasterizerCanvasBaseGLES2::canvas_end(); }
};

#endif // QV_RASTERIZER_CANVAS_GLES2_H
