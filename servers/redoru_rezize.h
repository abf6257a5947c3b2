#ifndef QV_REDORU_REZIZE_H
#define QV_REDORU_REZIZE_H

// RedoruRezize: the rendering server interface.
//
// STAND-IN until the rendering server is built: only start, stop, the
// clear colour, the boot image, drawing one frame (clear, then present),
// the change and render-loop flags, the frame figures and the vsync
// switch. The platform creates the raster server (servers/visual), wrapped
// in the threaded proxy when the render-thread mode asks for one, and drives
// it through this interface only, so the real server replaces these classes
// without a change to start-up.
//
// The object that is constructed last is the singleton; it is cleared when
// that object dies.

#include "core/math/color.h"
#include "core/object/object.h"
#include "core/object/reference.h"

class Image;

class RedoruRezize : public Object {
	QVCLASS(RedoruRezize, Object);

	static RedoruRezize *singleton;

	bool render_loop_enabled = true; // the frame loop draws only while set

public:
	// The figures of get_render_info.
	enum RenderInfo {
		INFO_OBJECTS_IN_FRAME,
		INFO_VERTICES_IN_FRAME,
		INFO_MATERIAL_CHANGES_IN_FRAME,
		INFO_SHADER_CHANGES_IN_FRAME,
		INFO_SURFACE_CHANGES_IN_FRAME,
		INFO_DRAW_CALLS_IN_FRAME,
		INFO_2D_ITEMS_IN_FRAME,
		INFO_2D_DRAW_CALLS_IN_FRAME,
		INFO_USAGE_VIDEO_MEM_TOTAL,
		INFO_VIDEO_MEM_USED,
		INFO_TEXTURE_MEM_USED,
		INFO_VERTEX_MEM_USED,
	};

	static RedoruRezize *get_singleton() { return singleton; }

	// Starts the server (on its render thread for a threaded proxy).
	virtual void init() = 0;
	// Stops the server before it is deleted.
	virtual void finish() = 0;
	// The colour every frame starts from.
	virtual void set_default_clear_color(const Color &p_color) = 0;
	// Shows p_image on p_color at once (scaled to the window when p_scale).
	virtual void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter = true) = 0;
	// Draws one frame and, when asked, presents it; p_frame_step is the
	// frame's scaled time step in seconds.
	virtual void draw(bool p_swap_buffers = true, double p_frame_step = 0.0) = 0;
	// Whether anything changed since the last draw.
	virtual bool has_changed() const = 0;
	// A figure of the last frame.
	virtual int get_render_info(RenderInfo p_info) = 0;
	// Returns once every call queued before it has run.
	virtual void sync() = 0;
	// Passes a vsync change to the OS on the thread that owns the context.
	virtual void call_set_use_vsync(bool p_enable) = 0;

	void set_render_loop_enabled(bool p_enabled) { render_loop_enabled = p_enabled; }
	bool is_render_loop_enabled() const { return render_loop_enabled; }

	RedoruRezize();
	~RedoruRezize() override;
};

#endif // QV_REDORU_REZIZE_H
