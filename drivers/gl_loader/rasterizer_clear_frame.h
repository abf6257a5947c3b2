#ifndef QV_RASTERIZER_CLEAR_FRAME_H
#define QV_RASTERIZER_CLEAR_FRAME_H

// RasterizerClearFrame: the frame both stand-in GL rasterizers draw: the
// window cleared to one colour, then presented through OS::swap_buffers.
//
// STAND-IN until the renderers are built. Used on the thread that owns the
// GL context, after GLLoader::load succeeded there or on another thread of
// the same process.

#include "servers/visual/rasterizer.h"

class RasterizerClearFrame : public Rasterizer {
public:
	void initialize() override {}
	void begin_frame(const Color &p_clear_color) override;
	void end_frame(bool p_swap_buffers) override;
	void finalize() override {}
};

#endif // QV_RASTERIZER_CLEAR_FRAME_H
