#ifndef QV_TEST_POPUP_FIXTURE_H
#define QV_TEST_POPUP_FIXTURE_H

// PopupFixture: the GUI fixture with the "ui_*" actions bound, a tape that
// records signals in order (as "signal" or "signal value"), and a menu theme
// of known measures: a panel with margins 4, 6, 8, 10, a hover box,
// separators, a font 14.6 high (ascent 11) whose every glyph is 5 wide,
// 10-pixel check marks and "vseparation"/"hseparation" 4.

#include "core/object/class_db.h"
#include "scene/gui/popup_menu.h"
#include "scene/resources/font.h"
#include "scene/resources/theme.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/gui_fixture.h"

#include <functional>
#include <string>
#include <vector>

class SignalTape : public Object {
	QVCLASS(SignalTape, Object);

	void _push(const std::string &p_entry) {
		entries.push_back(p_entry);
		if (on_record) {
			on_record(p_entry);
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("_on0", &SignalTape::_on0);
		ClassDB::bind_method("_on1", &SignalTape::_on1);
	}

public:
	std::vector<std::string> entries;
	std::function<void(const std::string &)> on_record; // runs inside the emission

	void _on0(const String &p_name) { _push(p_name.utf8().get_data()); }
	void _on1(const Variant &p_value, const String &p_name) { _push(std::string(p_name.utf8().get_data()) + " " + String(p_value).utf8().get_data()); }
	// Records p_signal of p_object, which carries p_args (0 or 1) arguments,
	// under p_label when given.
	void watch(Object *p_object, const char *p_signal, int p_args, const String &p_label = String()) {
		Vector<Variant> binds;
		binds.push_back(p_label.empty() ? String(p_signal) : p_label);
		p_object->connect(p_signal, this, p_args ? "_on1" : "_on0", binds);
	}
	std::vector<std::string> take() {
		std::vector<std::string> out;
		out.swap(entries);
		return out;
	}
};

// A translation of two words for the tests of language changes.
inline StringName popup_test_translate(const StringName &p_message) {
	const String m = p_message;
	return m == "Open" ? StringName("Ouvrir") : m == "Title" ? StringName("Titre long") : p_message;
}

// Installs popup_test_translate while alive.
struct TestTranslation {
	StringName (*saved)(const StringName &) = Object::translate_func;
	TestTranslation() { Object::translate_func = &popup_test_translate; }
	~TestTranslation() { Object::translate_func = saved; }
};

class PopupFixture : public GuiFixture {
protected:
	ActionInput actions;
	SignalTape *tape = nullptr;
	Ref<Theme> menu_theme;
	Ref<RecordingBox> panel;
	Ref<RecordingBox> hover;
	Ref<RecordingBox> separator;
	Ref<RecordingBox> sep_left;
	Ref<RecordingBox> sep_right;
	Ref<SizedTexture> glyphs; // the font's atlas
	Ref<SizedTexture> marks[4]; // unchecked, checked, radio_unchecked, radio_checked
	Ref<SizedTexture> arrow; // "submenu"

	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<SignalTape>();
		ActionInput::bind("ui_accept", KEY_ENTER, false);
		tape = memnew(SignalTape);
		panel = RecordingBox::make(4, 6, 8, 10);
		hover = RecordingBox::make(0, 0, 0, 0);
		separator = RecordingBox::make(0, 1, 0, 1);
		sep_left = RecordingBox::make(0, 1, 0, 1);
		sep_right = RecordingBox::make(0, 1, 0, 1);
		menu_theme.instance();
		menu_theme->set_stylebox("panel", "PopupMenu", panel);
		menu_theme->set_stylebox("hover", "PopupMenu", hover);
		menu_theme->set_stylebox("separator", "PopupMenu", separator);
		menu_theme->set_stylebox("labeled_separator_left", "PopupMenu", sep_left);
		menu_theme->set_stylebox("labeled_separator_right", "PopupMenu", sep_right);
		menu_theme->set_font("font", "PopupMenu", font());
		const char *mark_names[] = { "unchecked", "checked", "radio_unchecked", "radio_checked" };
		for (int i = 0; i < 4; i++) {
			marks[i] = texture(10, 10);
			menu_theme->set_icon(mark_names[i], "PopupMenu", marks[i]);
		}
		arrow = texture(6, 8);
		menu_theme->set_icon("submenu", "PopupMenu", arrow);
		menu_theme->set_constant("vseparation", "PopupMenu", 4);
		menu_theme->set_constant("hseparation", "PopupMenu", 4);
	}
	void TearDown() override {
		GuiFixture::TearDown(); // the popups still report while the tree goes
		memdelete(tape);
	}
	// Every printable glyph 5 wide; 14.6 high with ascent 11 unless told.
	Ref<BitmapFont> font(float p_height = 14.6f, float p_ascent = 11) {
		Ref<BitmapFont> f;
		f.instance();
		f->set_height(p_height);
		f->set_ascent(p_ascent);
		if (glyphs.is_null()) {
			glyphs = texture(8, 16);
		}
		f->add_texture(glyphs);
		for (CharType c = 32; c < 127; c++) {
			f->add_char(c, 0, Rect2(0, 0, 5, 14), Vector2(), 5);
		}
		return f;
	}
	// A themed menu in the root, at (p_pos) with p_width.
	PopupMenu *menu(const Vector2 &p_pos = Vector2(100, 50), float p_width = 120, Node *p_parent = nullptr) {
		PopupMenu *m = memnew(PopupMenu);
		m->set_theme(menu_theme);
		m->set_position(p_pos);
		m->set_size(Size2(p_width, 10));
		(p_parent ? p_parent : root())->add_child(m);
		return m;
	}
	void key(int p_scancode, uint32_t p_unicode = 0) {
		Ref<InputEventKey> k = ActionInput::key(p_scancode, true);
		k->set_unicode(p_unicode);
		tree->input_event(k);
		k = ActionInput::key(p_scancode, false);
		k->set_unicode(p_unicode);
		tree->input_event(k);
	}
	// The rects a canvas item drew with p_texture, in order, with their modulates.
	std::vector<std::pair<Rect2, Color>> drawn_with(const CanvasItem *p_item, const Ref<SizedTexture> &p_texture) const {
		std::vector<std::pair<Rect2, Color>> out;
		for (int i = 0; i < command_count(p_item); i++) {
			const auto *r = command<RedoruRezizeCanvas::Item::CommandRect>(p_item, i);
			if (r->type == RedoruRezizeCanvas::Item::Command::TYPE_RECT && r->texture == p_texture->rid) {
				out.push_back({ r->rect, r->modulate });
			}
		}
		return out;
	}
	// A call by name, as a script makes it.
	static Variant invoke(Object *p_object, const char *p_method, std::initializer_list<Variant> p_args = {}) {
		Array args;
		for (const Variant &v : p_args) {
			args.push_back(v);
		}
		return p_object->callv(p_method, args);
	}
	void click(const Vector2 &p_pos, int p_button = BUTTON_LEFT) {
		button(p_pos, p_button, true);
		button(p_pos, p_button, false);
	}
};

#endif // QV_TEST_POPUP_FIXTURE_H
