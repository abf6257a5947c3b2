#ifndef QV_TEST_ITEM_VIEWS_FIXTURE_H
#define QV_TEST_ITEM_VIEWS_FIXTURE_H

// ItemViewsFixture: the popup fixture (a signal tape, the "ui_*" actions,
// a font whose every glyph is 5 wide, 14.6 high with ascent 11) with a
// theme of known measures for the item views:
// - ItemList: "bg" with margins 2, 3, 4, 5 (so content starts at (2, 3)
//   and the box takes 6 by 8), recording boxes for the focus frame, the
//   selection and the cursor, "hseparation" 4, "vseparation" 2,
//   "icon_margin" 3, "line_separation" 1; its scroll bar is 10 wide.
// - Tabs: "tab_fg" margins 4, 2, 4, 2 (8 by 4), "tab_bg" 3 all round (6 by
//   6), "tab_disabled" 2 all round, "button" 1 all round; icons "close"
//   8 by 8 and arrows 10 by 12; "hseparation" 4.
// - TabContainer: "panel" margins 2, 3, 4, 5, the same tab boxes, arrows
//   10 by 10, "menu" 12 by 12, "side_margin" 8, "hseparation" 4.
// The clock can be frozen (the fake clock of the test platform) for
// type-to-search.

#include "scene/gui/item_list.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/tab_container.h"
#include "scene/gui/tabs.h"
#include "tests/scene/gui/popup_fixture.h"
#include "tests/support/test_os.h"

// Records signals of up to two arguments in order, as "signal", "signal a"
// or "signal a b"; on_record runs inside the emission (a handler that
// changes or frees the emitter).
class ViewsTape : public Object {
	QVCLASS(ViewsTape, Object);

	void _push(std::string p_entry) {
		entries.push_back(p_entry);
		if (on_record) {
			on_record(p_entry);
		}
	}
	static std::string text(const Variant &p_value) { return String(p_value).utf8().get_data(); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("_on0", &ViewsTape::_on0);
		ClassDB::bind_method("_on1", &ViewsTape::_on1);
		ClassDB::bind_method("_on2", &ViewsTape::_on2);
	}

public:
	std::vector<std::string> entries;
	std::function<void(const std::string &)> on_record;

	void _on0(const String &p_name) { _push(text(p_name)); }
	void _on1(const Variant &p_a, const String &p_name) { _push(text(p_name) + " " + text(p_a)); }
	void _on2(const Variant &p_a, const Variant &p_b, const String &p_name) { _push(text(p_name) + " " + text(p_a) + " " + text(p_b)); }
	void watch(Object *p_object, const char *p_signal, int p_args) {
		static const char *const methods[] = { "_on0", "_on1", "_on2" };
		p_object->connect(p_signal, this, methods[p_args], varray(p_signal));
	}
	std::vector<std::string> take() {
		std::vector<std::string> out;
		out.swap(entries);
		return out;
	}
};

class ItemViewsFixture : public PopupFixture {
protected:
	ViewsTape *signals = nullptr;
	Ref<Theme> views;
	Ref<RecordingBox> list_bg;
	Ref<RecordingBox> list_focus;
	Ref<RecordingBox> selected;
	Ref<RecordingBox> selected_focus;
	Ref<RecordingBox> cursor;
	Ref<RecordingBox> cursor_unfocused;
	Ref<RecordingBox> tab_fg;
	Ref<RecordingBox> tab_bg;
	Ref<RecordingBox> tab_disabled;
	Ref<RecordingBox> close_button;
	Ref<RecordingBox> close_pressed;
	Ref<RecordingBox> panel_box;
	Ref<SizedTexture> close_icon;
	Ref<SizedTexture> tabs_arrows[4]; // decrement, increment and their highlights
	Ref<SizedTexture> tabc_arrows[4];
	Ref<SizedTexture> menu_icons[2]; // normal, highlighted

	void SetUp() override {
		PopupFixture::SetUp();
		register_classes<ViewsTape>();
		signals = memnew(ViewsTape);
		actions.input->set_mouse_position(Vector2(-1000, -1000)); // away from every test's controls
		ActionInput::bind("ui_page_up", KEY_PAGEUP, false);
		ActionInput::bind("ui_page_down", KEY_PAGEDOWN, false);
		ActionInput::bind("ui_select", KEY_SPACE, false);
		views.instance();
		_list_theme();
		_tab_theme("Tabs", tabs_arrows, 12);
		_tab_theme("TabContainer", tabc_arrows, 10);
		close_icon = texture(8, 8);
		views->set_icon("close", "Tabs", close_icon);
		close_button = RecordingBox::make(1, 1, 1, 1);
		close_pressed = RecordingBox::make(1, 1, 1, 1);
		views->set_stylebox("button", "Tabs", close_button);
		views->set_stylebox("button_pressed", "Tabs", close_pressed);
		panel_box = RecordingBox::make(2, 3, 4, 5);
		views->set_stylebox("panel", "TabContainer", panel_box);
		menu_icons[0] = texture(12, 12);
		menu_icons[1] = texture(12, 12);
		views->set_icon("menu", "TabContainer", menu_icons[0]);
		views->set_icon("menu_highlight", "TabContainer", menu_icons[1]);
		views->set_constant("side_margin", "TabContainer", 8);
	}
	void TearDown() override {
		static_cast<TestOS *>(OS::get_singleton())->fake_time = false;
		PopupFixture::TearDown();
		memdelete(signals);
	}
	void _list_theme() {
		list_bg = RecordingBox::make(2, 3, 4, 5);
		list_focus = RecordingBox::make(0, 0, 0, 0);
		selected = RecordingBox::make(0, 0, 0, 0);
		selected_focus = RecordingBox::make(0, 0, 0, 0);
		cursor = RecordingBox::make(0, 0, 0, 0);
		cursor_unfocused = RecordingBox::make(0, 0, 0, 0);
		views->set_stylebox("bg", "ItemList", list_bg);
		views->set_stylebox("bg_focus", "ItemList", list_focus);
		views->set_stylebox("selected", "ItemList", selected);
		views->set_stylebox("selected_focus", "ItemList", selected_focus);
		views->set_stylebox("cursor", "ItemList", cursor);
		views->set_stylebox("cursor_unfocused", "ItemList", cursor_unfocused);
		views->set_constant("hseparation", "ItemList", 4);
		views->set_constant("vseparation", "ItemList", 2);
		views->set_constant("icon_margin", "ItemList", 3);
		views->set_constant("line_separation", "ItemList", 1);
		views->set_font("font", "ItemList", font());
		views->set_color("font_color", "ItemList", Color(0, 1, 0));
		views->set_color("font_color_selected", "ItemList", Color(1, 1, 1));
		views->set_color("guide_color", "ItemList", Color(0, 0, 1));
		views->set_stylebox("scroll", "VScrollBar", RecordingBox::make(0, 0, 0, 0, Size2(10, 0)));
		views->set_icon("increment", "VScrollBar", texture(10, 10));
		views->set_icon("decrement", "VScrollBar", texture(10, 10));
	}
	// Both tab controls share the tab boxes.
	void _tab_theme(const char *p_type, Ref<SizedTexture> *r_arrows, int p_arrow_height) {
		if (tab_fg.is_null()) {
			tab_fg = RecordingBox::make(4, 2, 4, 2);
			tab_bg = RecordingBox::make(3, 3, 3, 3);
			tab_disabled = RecordingBox::make(2, 2, 2, 2);
		}
		views->set_stylebox("tab_fg", p_type, tab_fg);
		views->set_stylebox("tab_bg", p_type, tab_bg);
		views->set_stylebox("tab_disabled", p_type, tab_disabled);
		views->set_font("font", p_type, font());
		views->set_color("font_color_fg", p_type, Color(1, 1, 1));
		views->set_color("font_color_bg", p_type, Color(0.5, 0.5, 0.5));
		views->set_color("font_color_disabled", p_type, Color(0.2, 0.2, 0.2));
		views->set_constant("hseparation", p_type, 4);
		const char *names[] = { "decrement", "increment", "decrement_highlight", "increment_highlight" };
		for (int i = 0; i < 4; i++) {
			r_arrows[i] = texture(10, p_arrow_height);
			views->set_icon(names[i], p_type, r_arrows[i]);
		}
	}
	template <class T>
	T *themed(const Rect2 &p_rect, Node *p_parent = nullptr) {
		T *c = placed<T>(p_parent ? p_parent : root(), p_rect);
		c->set_theme(views);
		return c;
	}
	// A themed list at p_rect holding p_texts.
	ItemList *list(std::initializer_list<const char *> p_texts = {}, const Rect2 &p_rect = Rect2(0, 0, 200, 100)) {
		ItemList *l = themed<ItemList>(p_rect);
		for (const char *t : p_texts) {
			l->add_item(t);
		}
		return l;
	}
	// Runs the pending work, then draws p_item once more: the first draw
	// of a list shows its scroll bar as it was before that draw's layout.
	void redraw(CanvasItem *p_item) {
		flush();
		p_item->update();
		flush();
	}
	void freeze_clock(uint64_t p_msec) {
		TestOS *os = static_cast<TestOS *>(OS::get_singleton());
		os->fake_time = true;
		os->fake_ticks = p_msec * 1000;
	}
	void press(const Vector2 &p_pos, int p_button = BUTTON_LEFT, bool p_shift = false, bool p_command = false, bool p_double = false) {
		Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		mb->set_button_index(p_button);
		mb->set_pressed(true);
		mb->set_shift(p_shift);
		mb->set_control(p_command);
		mb->set_doubleclick(p_double);
		mb->set_factor(1);
		tree->input_event(mb);
	}
	void release(const Vector2 &p_pos, int p_button = BUTTON_LEFT) { button(p_pos, p_button, false); }
};

#endif // QV_TEST_ITEM_VIEWS_FIXTURE_H
