#ifndef QV_POPUP_H
#define QV_POPUP_H

// Popup: a top-level control that stays hidden until code shows it. A
// showing runs one fixed sequence (about_to_show, modal push, placement,
// _fix_size, focus, _post_popup, NOTIFICATION_POST_POPUP) and ends once,
// with NOTIFICATION_POPUP_HIDE then "popup_hide", when the popup stops being
// visible in the tree or leaves it. The viewport, not the popup, closes a
// non-exclusive popup on an outside click or "ui_cancel".
//
// PopupPanel draws its "panel" box and fits every non-top-level child into
// the box's content area; PopupDialog only draws the box.

#include "scene/gui/control.h"

class Popup : public Control {
	QVCLASS(Popup, Control);

	bool exclusive = false; // handed to show_modal at each showing
	bool popup_active = false; // from the end of a showing's sequence until it ends

	void _end_showing();

protected:
	virtual void _post_popup() {}
	void _notification(int p_what);
	static void _bind_methods();

public:
	enum {
		NOTIFICATION_POST_POPUP = 80,
		NOTIFICATION_POPUP_HIDE = 81
	};

	void set_exclusive(bool p_exclusive) { exclusive = p_exclusive; }
	bool is_exclusive() const { return exclusive; }

	// The common showing sequence; with p_centered a popup that came out
	// larger than p_bounds stays centred on them.
	void _popup(const Rect2 &p_bounds = Rect2(), bool p_centered = false);
	virtual void _fix_size();
	virtual void popup(const Rect2 &p_bounds = Rect2());
	void popup_centered(const Size2 &p_size = Size2());
	void popup_centered_ratio(float p_ratio = 0.75);
	void popup_centered_minsize(const Size2 &p_minsize = Size2());
	void popup_centered_clamped(const Size2 &p_size = Size2(), float p_fallback_ratio = 0.75);
	void set_as_minsize();

	String get_configuration_warning() const override;

	Popup();
};

class PopupPanel : public Popup {
	QVCLASS(PopupPanel, Popup);

protected:
	void _notification(int p_what);

public:
	void _update_child_rects();
	Size2 get_minimum_size() const override;
};

class PopupDialog : public Popup {
	QVCLASS(PopupDialog, Popup);

protected:
	void _notification(int p_what);
};

#endif // QV_POPUP_H
