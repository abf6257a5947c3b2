#ifndef QV_POPUP_MENU_H
#define QV_POPUP_MENU_H

// PopupMenu: a popup showing a vertical list of items (plain, check-box,
// radio, multistate, submenu, shortcut items and separators) in a themed
// panel. Activating an item emits "id_pressed" then "index_pressed" and
// hides the menu chain as its hide flags say; the menu's owner toggles
// check, radio and multistate items itself in its handlers.
//
// Sources: popup_menu.cpp (the item list, the stored "items" array, the
// script interface), popup_menu_draw.cpp (construction, sizing, drawing,
// hit testing, notifications), popup_menu_input.cpp (navigation, mouse,
// submenus, search, activation, shortcuts).

#include "core/templates/map.h"
#include "scene/gui/popup.h"
#include "scene/gui/shortcut.h"

class Timer;

class PopupMenu : public Popup {
	QVCLASS(PopupMenu, Popup);

public:
	enum CheckableKind {
		CHECKABLE_NONE,
		CHECKABLE_CHECK_BOX,
		CHECKABLE_RADIO_BUTTON,
	};

	struct Item {
		Ref<Texture> icon;
		String text; // as the caller gave it
		String translated_text; // tr(text) when the text or the language last changed; drawn and measured
		bool checked = false;
		CheckableKind checkable_kind = CHECKABLE_NONE;
		int max_states = 0; // above 0 only for a multistate item
		int state = 0;
		bool separator = false;
		bool disabled = false;
		int id = 0;
		Variant metadata;
		String submenu; // path of the submenu PopupMenu relative to the menu; empty for none
		String tooltip;
		uint32_t accelerator = 0; // key code with modifier bits; 0 for none
		int cached_y_offset = 0; // row top when last drawn; places an opened submenu
		Ref<ShortCut> shortcut;
		bool shortcut_is_global = false;
		bool shortcut_disabled = false;
	};

private:
	Vector<Item> items;
	int current_index = -1; // highlighted item; may lie past the end after remove_item
	Map<Ref<ShortCut>, int> shortcut_refcount; // items using each shortcut; each key connected once
	bool hide_on_item_selection = true;
	bool hide_on_checkable_item_selection = true;
	bool hide_on_multistate_item_selection = false;
	bool hide_on_window_lose_focus = true;
	bool allow_search = false;
	Timer *submenu_timer; // child; one-shot; its wait time is the submenu delay

	// Input state (popup_menu_input.cpp).
	Vector<Rect2> autoclose_areas; // parent menu areas, local: entering one closes this submenu
	int popup_button_mask = 0; // buttons held right after popping up
	bool opened_during_click = false; // popup_button_mask != 0 then
	int submenu_target = -1; // item whose submenu the timer opens
	Rect2 owner_rect; // the opener's area, local; counts as inside
	bool release_guard = false; // the next activating release is swallowed
	Vector2 guard_motion; // motion summed while release_guard is set
	uint64_t search_last_msec = 0;
	String search_text;

	void _ref_shortcut(const Ref<ShortCut> &p_sc);
	void _unref_shortcut(const Ref<ShortCut> &p_sc);
	void _append(Item &p_item, const String &p_text, int p_id);
	void _add_labelled(const Ref<Texture> &p_icon, const String &p_label, CheckableKind p_kind, int p_id, uint32_t p_accel);
	bool _add_shortcut_item(const char *p_function, const Ref<ShortCut> &p_shortcut, const Ref<Texture> &p_icon, CheckableKind p_kind, int p_id, bool p_global);
	void _changed(bool p_size);
	bool _accel_shown(int p_item) const;
	float _check_column_width() const;
	float _row_height(const Item &p_item, float p_font_height) const;
	bool _hide_flag(const Item &p_item) const;
	PopupMenu *_submenu_node(const Item &p_item) const;

	void _draw();
	void _navigate(const Ref<InputEvent> &p_event);
	void _mouse_button(const InputEventMouseButton *p_mb);
	void _mouse_motion(const InputEventMouseMotion *p_mm);
	void _search(const Ref<InputEvent> &p_event);
	bool _search_matches(int p_index) const;
	void _move_current(int p_index);
	void _scroll(float p_factor, const Vector2 &p_over);
	void _activate_submenu(int p_index);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Appending.
	void add_item(const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_check_item(const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_icon_check_item(const Ref<Texture> &p_icon, const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_radio_check_item(const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_icon_radio_check_item(const Ref<Texture> &p_icon, const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_multistate_item(const String &p_label, int p_max_states, int p_default_state = 0, int p_id = -1, uint32_t p_accel = 0);
	void add_shortcut(const Ref<ShortCut> &p_shortcut, int p_id = -1, bool p_global = false);
	void add_icon_shortcut(const Ref<Texture> &p_icon, const Ref<ShortCut> &p_shortcut, int p_id = -1, bool p_global = false);
	void add_check_shortcut(const Ref<ShortCut> &p_shortcut, int p_id = -1, bool p_global = false);
	void add_icon_check_shortcut(const Ref<Texture> &p_icon, const Ref<ShortCut> &p_shortcut, int p_id = -1, bool p_global = false);
	void add_radio_check_shortcut(const Ref<ShortCut> &p_shortcut, int p_id = -1, bool p_global = false);
	void add_icon_radio_check_shortcut(const Ref<Texture> &p_icon, const Ref<ShortCut> &p_shortcut, int p_id = -1, bool p_global = false);
	void add_submenu_item(const String &p_label, const String &p_submenu, int p_id = -1);
	void add_separator(const String &p_label = String());

	// One item, by index.
	void set_item_text(int p_idx, const String &p_text);
	void set_item_icon(int p_idx, const Ref<Texture> &p_icon);
	void set_item_checked(int p_idx, bool p_checked);
	void set_item_id(int p_idx, int p_id);
	void set_item_accelerator(int p_idx, uint32_t p_accel);
	void set_item_metadata(int p_idx, const Variant &p_meta);
	void set_item_disabled(int p_idx, bool p_disabled);
	void set_item_submenu(int p_idx, const String &p_submenu);
	void set_item_as_separator(int p_idx, bool p_separator);
	void set_item_as_checkable(int p_idx, bool p_checkable);
	void set_item_as_radio_checkable(int p_idx, bool p_radio);
	void set_item_tooltip(int p_idx, const String &p_tooltip);
	void set_item_shortcut(int p_idx, const Ref<ShortCut> &p_shortcut, bool p_global = false);
	void set_item_multistate(int p_idx, int p_state);
	void set_item_shortcut_disabled(int p_idx, bool p_disabled);
	void toggle_item_checked(int p_idx);
	void toggle_item_multistate(int p_idx);

	String get_item_text(int p_idx) const;
	Ref<Texture> get_item_icon(int p_idx) const;
	bool is_item_checked(int p_idx) const;
	int get_item_id(int p_idx) const;
	int get_item_index(int p_id) const;
	uint32_t get_item_accelerator(int p_idx) const;
	Variant get_item_metadata(int p_idx) const;
	bool is_item_disabled(int p_idx) const;
	String get_item_submenu(int p_idx) const;
	bool is_item_separator(int p_idx) const;
	bool is_item_checkable(int p_idx) const;
	bool is_item_radio_checkable(int p_idx) const;
	bool is_item_shortcut_disabled(int p_idx) const;
	String get_item_tooltip(int p_idx) const;
	Ref<ShortCut> get_item_shortcut(int p_idx) const;
	const Item &get_item(int p_idx) const { return items[p_idx]; } // for drawing tests; p_idx must be valid

	int get_current_index() const { return current_index; }
	int get_item_count() const { return items.size(); }
	void remove_item(int p_idx);
	void clear();
	void get_translatable_strings(List<String> *p_strings) const override;

	Array _get_items() const;
	void _set_items(const Array &p_items);

	void set_hide_on_item_selection(bool p_enabled) { hide_on_item_selection = p_enabled; }
	bool is_hide_on_item_selection() const { return hide_on_item_selection; }
	void set_hide_on_checkable_item_selection(bool p_enabled) { hide_on_checkable_item_selection = p_enabled; }
	bool is_hide_on_checkable_item_selection() const { return hide_on_checkable_item_selection; }
	void set_hide_on_multistate_item_selection(bool p_enabled) { hide_on_multistate_item_selection = p_enabled; }
	bool is_hide_on_multistate_item_selection() const { return hide_on_multistate_item_selection; }
	void set_hide_on_window_lose_focus(bool p_enabled) { hide_on_window_lose_focus = p_enabled; }
	bool is_hide_on_window_lose_focus() const { return hide_on_window_lose_focus; }
	void set_allow_search(bool p_allow) { allow_search = p_allow; }
	bool get_allow_search() const { return allow_search; }
	void set_submenu_popup_delay(float p_seconds);
	float get_submenu_popup_delay() const;

	// Layout and drawing (popup_menu_draw.cpp).
	Size2 get_minimum_size() const override;
	String get_tooltip(const Point2 &p_pos) const override;
	int _get_mouse_over(const Point2 &p_pos) const;
	String _get_accel_text(int p_item) const;

	// Input and activation (popup_menu_input.cpp).
	void _gui_input(const Ref<InputEvent> &p_event) override;
	void _submenu_timeout();
	void activate_item(int p_item);
	bool activate_item_by_event(const Ref<InputEvent> &p_event, bool p_global_only = false);
	bool has_point(const Point2 &p_point) const override;
	void popup(const Rect2 &p_bounds = Rect2()) override;
	void set_parent_rect(const Rect2 &p_rect) { owner_rect = p_rect; }

	PopupMenu();
	~PopupMenu() override;
};

// References, strings, a Variant and plain values: all move by memcpy.
template <>
struct is_relocatable<PopupMenu::Item> : std::true_type {};

#endif // QV_POPUP_MENU_H
