#ifndef QV_DIALOGS_H
#define QV_DIALOGS_H

// WindowDialog: a popup framed like a small window. The control's rect is
// the client area; the title bar ("title_height" high) lies above it and
// the frame is the "panel" box's expand margins. The title bar moves the
// dialog; when resizable, a "scaleborder_size" border resizes it.
//
// AcceptDialog: a window dialog with a message label and a button row (OK,
// then any custom and cancel buttons); content children share the area
// between them. ConfirmationDialog adds a Cancel button, placed left of the
// others unless "gui/common/swap_ok_cancel" is on.

#include "scene/gui/popup.h"
#include "scene/gui/button.h"
#include "scene/gui/texture_button.h"

class HBoxContainer;
class Label;

class WindowDialog : public Popup {
	QVCLASS(WindowDialog, Popup);

public:
	enum DragZone {
		ZONE_NONE = 0,
		ZONE_MOVE = 1,
		ZONE_TOP = 2,
		ZONE_RIGHT = 4,
		ZONE_BOTTOM = 8,
		ZONE_LEFT = 16,
	};

private:
	TextureButton *close_button; // child; never null
	String title; // as set
	String title_translated; // tr(title): drawn and measured
	int drag_zone = ZONE_NONE; // bit set: what the held left button drags
	Vector2 grab_offset; // at the press: pointer (global) - position
	Vector2 far_corner_offset; // at the press: position + size - pointer (global)
	bool resizable = false;

	void _drag(const Point2 &p_global);
	void _update_close_button();

protected:
	void _post_popup() override;
	virtual void _close_pressed() {}
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _gui_input(const Ref<InputEvent> &p_event) override;
	void _closed();
	int _drag_hit_test(const Point2 &p_pos) const;
	void _fix_size() override;
	bool has_point(const Point2 &p_point) const override;
	Size2 get_minimum_size() const override;

	void set_title(const String &p_title);
	String get_title() const { return title; }
	void set_resizable(bool p_resizable) { resizable = p_resizable; }
	bool get_resizable() const { return resizable; }
	TextureButton *get_close_button() const { return close_button; }

	WindowDialog();
};

class AcceptDialog : public WindowDialog {
	QVCLASS(AcceptDialog, WindowDialog);

	HBoxContainer *button_row; // child; never null
	Label *label; // child; never null
	Button *ok_button; // child of button_row; never null
	bool hide_on_ok = true;
	static bool swap_ok_cancel; // process-wide; read when a cancel button is added

	bool _is_content(const Node *p_child) const;

protected:
	void _post_popup() override;
	void _close_pressed() override;
	virtual void ok_pressed() {}
	virtual void cancel_pressed() {}
	virtual void custom_action(const String &p_action) {}
	void _notification(int p_what);
	static void _bind_methods();

public:
	static void set_swap_ok_cancel(bool p_swap) { swap_ok_cancel = p_swap; }

	void _ok_pressed();
	void _builtin_text_entered(const String &p_text);
	void _custom_action(const String &p_action);
	void _update_child_rects();
	Size2 get_minimum_size() const override;

	Button *get_ok() { return ok_button; }
	Label *get_label() { return label; }
	void set_hide_on_ok(bool p_hide) { hide_on_ok = p_hide; }
	bool get_hide_on_ok() const { return hide_on_ok; }
	Button *add_button(const String &p_text, bool p_right = false, const String &p_action = String());
	Button *add_cancel(const String &p_cancel = String());
	void register_text_enter(Node *p_line_edit);
	void set_text(const String &p_text);
	String get_text() const;
	void set_autowrap(bool p_autowrap);
	bool has_autowrap();

	AcceptDialog();
};

class ConfirmationDialog : public AcceptDialog {
	QVCLASS(ConfirmationDialog, AcceptDialog);

	Button *cancel; // made by add_cancel; never null

protected:
	static void _bind_methods();

public:
	Button *get_cancel() { return cancel; }

	ConfirmationDialog();
};

#endif // QV_DIALOGS_H
