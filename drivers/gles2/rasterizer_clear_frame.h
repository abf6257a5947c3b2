#ifndef QV_RASTERIZER_CLEAR_FRAME_H
#define QV_RASTERIZER_CLEAR_FRAME_H

// RasterizerClearFrame: the frame the stand-in GLES2 rasterizer draws: the
// window cleared to the server's clear colour, then presented through
// OS::swap_buffers. The resources, 2D and 3D calls go to the recording
// parts (no GPU object is made).
//
// STAND-IN until the renderers are built. Used on the thread that owns the
// GL context, after GLLoader::load succeeded there or on another thread of
// the same process.

#include "servers/visual/rasterizer_recording.h"

class RasterizerClearFrame : public RasterizerRecording {
	void _clear_window(const Color &p_color);

public:
	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter = true) override;
	void begin_frame(double p_frame_step) override;
	void end_frame(bool p_swap_buffers) override;
};

#endif // QV_RASTERIZER_CLEAR_FRAME_H
