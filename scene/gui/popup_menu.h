#ifndef QV_POPUP_MENU_H
#define QV_POPUP_MENU_H

// PopupMenu: STAND-IN until the popups land (the menu and option buttons
// are built beside them). It keeps the item list the buttons read and
// write (text, icon, checkable kind, checked, disabled, id, accelerator,
// metadata, submenu name, separator) with its stored "items" array, shows
// itself as a top-level modal, counts the opener's rectangle as its own,
// activates items by index or by accelerator and reports it
// ("id_pressed", "index_pressed"), and says "about_to_show" and
// "popup_hide". No drawing, theme, own input, shortcuts or search.

#include "core/base/relocatable.h"
#include "scene/gui/control.h"

class PopupMenu : public Control {
	QVCLASS(PopupMenu, Control);

public:
	struct Item {
		Ref<Texture> icon;
		String text;
		String translated_text;
		bool checked = false;
		int checkable = 0; // 0 none, 1 check box, 2 radio
		bool separator = false;
		bool disabled = false;
		int id = 0;
		Variant metadata;
		uint32_t accel = 0;
		String submenu;
	};

private:
	Vector<Item> items;
	Rect2 owner_rect; // the opener's area, local; counts as inside
	bool popped_up = false; // between popup() and the hiding that ends it
	bool allow_search = false;

	void _append(const Ref<Texture> &p_icon, const String &p_text, int p_id, uint32_t p_accel, int p_checkable);
	void _ended();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void add_item(const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_radio_check_item(const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_icon_radio_check_item(const Ref<Texture> &p_icon, const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_separator(const String &p_label = String());
	void set_item_text(int p_idx, const String &p_text);
	void set_item_icon(int p_idx, const Ref<Texture> &p_icon);
	void set_item_checked(int p_idx, bool p_checked);
	void set_item_id(int p_idx, int p_id);
	void set_item_metadata(int p_idx, const Variant &p_meta);
	void set_item_disabled(int p_idx, bool p_disabled);
	String get_item_text(int p_idx) const;
	Ref<Texture> get_item_icon(int p_idx) const;
	bool is_item_checked(int p_idx) const;
	int get_item_id(int p_idx) const;
	int get_item_index(int p_id) const;
	Variant get_item_metadata(int p_idx) const;
	bool is_item_disabled(int p_idx) const;
	bool is_item_separator(int p_idx) const;
	int get_item_count() const { return items.size(); }
	void remove_item(int p_idx);
	void clear();
	void get_translatable_strings(List<String> *p_strings) const override;
	Array _get_items() const;
	void _set_items(const Array &p_items);
	void set_allow_search(bool p_allow) { allow_search = p_allow; }
	bool get_allow_search() const { return allow_search; }

	void activate_item(int p_item);
	bool activate_item_by_event(const Ref<InputEvent> &p_event, bool p_global_only = false);
	bool has_point(const Point2 &p_point) const override;
	virtual void popup(const Rect2 &p_bounds = Rect2());
	void set_parent_rect(const Rect2 &p_rect) { owner_rect = p_rect; }

	PopupMenu();
};

// References, strings, a Variant and plain values: all move by memcpy.
template <>
struct is_relocatable<PopupMenu::Item> : std::true_type {};

#endif // QV_POPUP_MENU_H
