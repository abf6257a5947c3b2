#ifndef QV_SLIDER_H
#define QV_SLIDER_H

// Slider: a Range drawn as a track with a grabber icon, a fill from the
// track's start to the grabber's centre and optional evenly spaced ticks
// (HSlider left to right, VSlider bottom to top). A press jumps the
// grabber's centre to the pointer and drags from there; the wheel and the
// ui_* actions step it. It takes the keyboard focus.

#include "scene/gui/orientation.h"
#include "scene/gui/range.h"

class Slider : public Range {
	QVCLASS(Slider, Range);

	int grab_pos = 0; // pointer along the axis at the left press, truncated
	float grab_ratio = 0; // the ratio right after the press moved the value
	bool grab_active = false; // the grabber is being dragged
	int ticks = 0; // tick marks; fewer than 2 draws none
	bool mouse_inside = false;
	Orientation orientation; // fixed for the slider's life
	bool editable = true; // input is handled and the normal grabber drawn
	bool scrollable = true; // the wheel steps the value
	bool ticks_on_borders = false; // ticks at both ends too

	bool _is_highlighted() const { return mouse_inside || has_focus(); }
	void _draw();
	void _mouse_button(const Ref<InputEvent> &p_event);
	void _grab_motion(const Ref<InputEvent> &p_event);
	void _action(const Ref<InputEvent> &p_event);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _gui_input(const Ref<InputEvent> &p_event) override;
	Size2 get_minimum_size() const override;

	void set_ticks(int p_count);
	int get_ticks() const { return ticks; }
	void set_ticks_on_borders(bool p_enable);
	bool get_ticks_on_borders() const { return ticks_on_borders; }
	void set_editable(bool p_editable);
	bool is_editable() const { return editable; }
	void set_scrollable(bool p_scrollable) { scrollable = p_scrollable; }
	bool is_scrollable() const { return scrollable; }

	explicit Slider(Orientation p_orientation = VERTICAL);
};

class HSlider : public Slider {
	QVCLASS(HSlider, Slider);

public:
	HSlider();
};

class VSlider : public Slider {
	QVCLASS(VSlider, Slider);

public:
	VSlider();
};

#endif // QV_SLIDER_H
