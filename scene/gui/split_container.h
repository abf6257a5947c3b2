#ifndef QV_SPLIT_CONTAINER_H
#define QV_SPLIT_CONTAINER_H

// SplitContainer: its first two visible child controls side by side
// (HSplitContainer) or one above the other (VSplitContainer), with a strip
// between them carrying the theme's "grabber" icon. Dragging the strip, or
// "split_offset", moves the split from its base position (set by which
// children expand); the layout keeps both children at least at their
// minimum and writes the offset it applied back only when asked.

#include "scene/gui/container.h"

class SplitContainer : public Container {
	QVCLASS(SplitContainer, Container);

public:
	enum DraggerVisibility : int {
		DRAGGER_VISIBLE,
		DRAGGER_HIDDEN,
		DRAGGER_HIDDEN_COLLAPSED
	};

private:
	bool clamp_pending = false; // the next layout writes the offset it applied back
	int split_offset = 0;
	int separator_start = 0; // from the last layout: where the strip starts along the axis
	bool vertical; // the split axis, fixed at construction
	bool dragging = false;
	int drag_start = 0; // pointer along the axis at the press, truncated
	int drag_start_offset = 0; // split_offset at the press
	bool collapsed = false; // the offset is ignored and the strip inert
	DraggerVisibility dragger_visibility = DRAGGER_VISIBLE;
	bool mouse_over_grabber = false;

	Control *_getch(int p_index) const;
	int _layout_gap() const;
	bool _strip_active() const;
	bool _in_strip(float p_pos) const;
	void _resort();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _gui_input(const Ref<InputEvent> &p_event) override;

	void set_split_offset(int p_offset);
	int get_split_offset() const { return split_offset; }
	void clamp_split_offset();
	void set_collapsed(bool p_collapsed);
	bool is_collapsed() const { return collapsed; }
	void set_dragger_visibility(DraggerVisibility p_visibility);
	DraggerVisibility get_dragger_visibility() const { return dragger_visibility; }

	CursorShape get_cursor_shape(const Point2 &p_pos = Point2()) const override;
	Size2 get_minimum_size() const override;

	explicit SplitContainer(bool p_vertical = false);
};

class HSplitContainer : public SplitContainer {
	QVCLASS(HSplitContainer, SplitContainer);

public:
	HSplitContainer() :
			SplitContainer(false) {}
};

class VSplitContainer : public SplitContainer {
	QVCLASS(VSplitContainer, SplitContainer);

public:
	VSplitContainer() :
			SplitContainer(true) {}
};

#endif // QV_SPLIT_CONTAINER_H
