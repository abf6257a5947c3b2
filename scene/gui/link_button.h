#ifndef QV_LINK_BUTTON_H
#define QV_LINK_BUTTON_H

// LinkButton: a BaseButton that looks like a hyperlink: its text at the
// top left, in the colour of its draw mode, underlined always, on hover
// (and while pressed) or never, with no background.

#include "scene/gui/base_button.h"

class LinkButton : public BaseButton {
	QVCLASS(LinkButton, BaseButton);

public:
	enum UnderlineMode : int {
		UNDERLINE_MODE_ALWAYS,
		UNDERLINE_MODE_ON_HOVER,
		UNDERLINE_MODE_NEVER,
	};

private:
	String text; // drawn and measured as stored: never translated
	UnderlineMode underline_mode = UNDERLINE_MODE_ALWAYS; // stored unchecked; unknown values act as on-hover

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_text(const String &p_text);
	String get_text() const { return text; }
	void set_underline_mode(UnderlineMode p_mode);
	UnderlineMode get_underline_mode() const { return underline_mode; }

	LinkButton();
};

#endif // QV_LINK_BUTTON_H
