#ifndef QV_BACK_BUFFER_COPY_H
#define QV_BACK_BUFFER_COPY_H

// BackBufferCopy: asks the server to copy part of the screen (a local
// rectangle, or the whole viewport) into the back buffer when drawing
// reaches this item, so later items' shaders can read what came before. It
// records no commands; the request rides on its canvas item.

#include "scene/2d/node_2d.h"

class BackBufferCopy : public Node2D {
	QVCLASS(BackBufferCopy, Node2D);

public:
	enum CopyMode : int {
		COPY_MODE_DISABLED,
		COPY_MODE_RECT,
		COPY_MODE_VIEWPORT,
	};

private:
	Rect2 rect = Rect2(-100, -100, 200, 200); // local; sent in COPY_MODE_RECT
	CopyMode copy_mode = COPY_MODE_RECT; // any integer; outside the enum nothing is sent

	void _update_copy_mode();

protected:
	static void _bind_methods();

public:
	void set_rect(const Rect2 &p_rect);
	Rect2 get_rect() const { return rect; }
	Rect2 get_anchorable_rect() const override { return rect; }
	void set_copy_mode(CopyMode p_mode);
	CopyMode get_copy_mode() const { return copy_mode; }

	BackBufferCopy();
};

#endif // QV_BACK_BUFFER_COPY_H
