#ifndef QV_REDORU_REZIZE_RASTER_H
#define QV_REDORU_REZIZE_RASTER_H

// RedoruRezizeRaster: the working rendering server. It owns the canvas,
// viewport and scene servers and the driver's rasterizer (with its storage,
// 2D and 3D renderers), publishes them through RedoruRezizeGlobals, passes
// every operation to the part that owns that kind of object and runs the
// frame in draw.
//
// Every forwarded operation that changes something counts as a change (also
// when the part's guard then refuses it); has_changed tells the frame loop
// whether anything did since the last frame began. All calls on one thread:
// the main thread, or the render thread behind the threaded proxy.

#include "core/templates/list.h"
#include "servers/redoru_rezize.h"

class RedoruRezizeRaster : public RedoruRezize {
	// No class of its own: scripts see the working server as the one class RedoruRezize.

	// A one-shot callback after the next frame: held by instance id, so an
	// object freed before the frame is skipped instead of called.
	struct FrameDrawnCallbacks {
		ObjectID object = 0;
		StringName method;
		Variant param;
		int depth = 0; // callbacks between it and a request made outside the frame's callbacks
	};

	RID test_cube;
	int black_margin[4] = { 0, 0, 0, 0 }; // left, top, right, bottom
	RID black_image[4];
	List<FrameDrawnCallbacks> frame_drawn_callbacks;
	int running_callback_depth = -1; // depth of the callback running now; -1 outside them

	static int changes; // modifying requests since the last frame began

	// Set on a thread whose frames the threaded proxy queues: the proxy sends
	// "frame_pre_draw" and "frame_post_draw" and runs the frame-drawn
	// callbacks on the thread that asks for the frames.
	static thread_local bool frame_signals_sent_by_proxy;

public:
	// Callbacks asked for by callbacks run in the same frame, but a chain of
	// them that never ends (a callback asking for itself) would hold the
	// frame for good: past this depth they wait for the next frame. The
	// threaded proxy, which runs them itself in its model 2, holds the same.
	enum {
		FRAME_DRAWN_MAX_DEPTH = 64,
	};
	static void report_frame_drawn_chain_held();

	// A redraw asked for by the server's own parts (items that update while visible).
	static void redraw_request() { changes++; }
	// The requests counted since the last frame began (what has_changed reads).
	static int change_count() { return changes; }
	// Called on the threaded proxy's render thread as it starts.
	static void set_frame_signals_sent_by_proxy() { frame_signals_sent_by_proxy = true; }
	// Calls one frame-drawn callback, reporting a failed call; an object
	// freed since the request is skipped.
	static void call_frame_drawn(ObjectID p_object, const StringName &p_method, const Variant &p_param);

#define QV_RS_RASTER_X(f, t, c, R, n, P, A, T) QV_RS_RASTER_DECL_##t(R, n, P, QV_RS_CONST(c))
#define QV_RS_RASTER_DECL_ST(R, n, P, c) R n P c override;
#define QV_RS_RASTER_DECL_CV QV_RS_RASTER_DECL_ST
#define QV_RS_RASTER_DECL_VP QV_RS_RASTER_DECL_ST
#define QV_RS_RASTER_DECL_SC QV_RS_RASTER_DECL_ST
#define QV_RS_RASTER_DECL_SR QV_RS_RASTER_DECL_ST
#define QV_RS_RASTER_DECL_F QV_RS_RASTER_DECL_ST
#define QV_RS_RASTER_DECL_I(R, n, P, c)
#define QV_RS_X QV_RS_RASTER_X
	QV_RS_OPS
#undef QV_RS_X

	// One change, one item look-up for the whole run.
	void canvas_item_add_glyph_run(RID p_item, RID p_texture, const GlyphRect *p_glyphs, int p_count, const Color &p_modulate) override;

	RedoruRezizeRaster();
	~RedoruRezizeRaster() override;
};

#endif // QV_REDORU_REZIZE_RASTER_H
