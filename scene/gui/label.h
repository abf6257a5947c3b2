#ifndef QV_LABEL_H
#define QV_LABEL_H

// Label: text drawn with its theme's font and colours, line by line, over
// its "normal" style box; a shadow (colour "font_color_shadow", when not
// transparent) is drawn first at ("shadow_offset_x", "shadow_offset_y").
//
// STAND-IN until the display controls are built: no alignment, wrapping,
// clipping, visible-character count, line spacing or outline; the lines
// start at the style box's content offset.

#include "scene/gui/control.h"

class Label : public Control {
	QVCLASS(Label, Control);

	String text;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_text(const String &p_text);
	String get_text() const { return text; }
	// The widest line by the number of lines, plus the style box's margins.
	Size2 get_minimum_size() const override;

	Label();
};

#endif // QV_LABEL_H
