#ifndef QV_OPTION_BUTTON_H
#define QV_OPTION_BUTTON_H

// OptionButton: picks one of a list of choices. The choices are radio
// items of its PopupMenu; the button keeps only the selected index and
// mirrors that item's text and icon, with an arrow at its right edge.
// Pressing it opens the list below it; choosing there selects and emits
// "item_selected".

#include "scene/gui/button.h"

class PopupMenu;

class OptionButton : public Button {
	QVCLASS(OptionButton, Button);

	PopupMenu *popup = nullptr; // a child holding the items; never null after construction
	// Index into the popup's items, -1 for none. Only the selection
	// operations change it: after remove_item it may name another item,
	// or lie past the end.
	int selected = -1;

	void _select(int p_which, bool p_emit = false);
	void _selected(int p_which) { _select(p_which, true); }
	void _focused(int p_which);
	void _select_int(int p_which);
	Array _get_items() const;
	void _set_items(const Array &p_items);
	void _update_arrow_margin();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;
	void get_translatable_strings(List<String> *p_strings) const override;
	// Opens the list below the button on every counted press.
	void pressed() override;

	void add_item(const String &p_label, int p_id = -1);
	void add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_id = -1);
	void set_item_text(int p_idx, const String &p_text);
	void set_item_icon(int p_idx, const Ref<Texture> &p_icon);
	void set_item_disabled(int p_idx, bool p_disabled);
	void set_item_id(int p_idx, int p_id);
	void set_item_metadata(int p_idx, const Variant &p_metadata);
	String get_item_text(int p_idx) const;
	Ref<Texture> get_item_icon(int p_idx) const;
	int get_item_id(int p_idx) const;
	int get_item_index(int p_id) const;
	Variant get_item_metadata(int p_idx) const;
	bool is_item_disabled(int p_idx) const;
	int get_item_count() const;
	void add_separator();
	void clear();
	void select(int p_idx) { _select(p_idx, false); }
	int get_selected() const { return selected; }
	int get_selected_id() const;
	Variant get_selected_metadata() const;
	void remove_item(int p_idx);
	PopupMenu *get_popup() const { return popup; }

	OptionButton();
};

#endif // QV_OPTION_BUTTON_H
