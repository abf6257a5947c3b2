#ifndef QV_TEST_TREE_FIXTURE_H
#define QV_TEST_TREE_FIXTURE_H

// TreeFixture: the popup fixture (actions, font, key and click helpers) with
// a Tree of known measures in the root and a tape of its signals with their
// arguments ("multi_selected B 0 True"; an item argument is written as its
// column-0 text). The theme: a font 12 high (ascent 10, every glyph 5
// wide), "bg" with margins 1 on every side, vseparation 2 (rows are 16
// apart), hseparation 4, item_margin 10, button_margin 3, a "button_pressed"
// box with margins 1, 8 x 8 check marks, 6 x 6 fold and select arrows, a
// 6 x 10 "updown", titles of a box with margins 2 (title row 16 high),
// relationship lines and guides off.

#include "core/os/keyboard.h"
#include "scene/gui/tree.h"
#include "tests/scene/gui/popup_fixture.h"

class TreeTape : public Object {
	QVCLASS(TreeTape, Object);

	static std::string text_of(const Variant &p_value) {
		if (TreeItem *item = Object::cast_to<TreeItem>(p_value.operator Object *())) {
			return item->get_text(0).utf8().get_data();
		}
		return String(p_value).utf8().get_data();
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "_on", &TreeTape::_on, MethodInfo("_on"));
	}

public:
	std::vector<std::string> entries;
	std::function<void(const std::string &)> on_record; // runs inside the emission

	// The last argument is the signal's name, bound at the connection.
	Variant _on(const Variant **p_args, int p_argcount, VariantCallError &r_error) {
		std::string entry = text_of(*p_args[p_argcount - 1]);
		for (int i = 0; i < p_argcount - 1; i++) {
			entry += " " + text_of(*p_args[i]);
		}
		entries.push_back(entry);
		if (on_record) {
			on_record(entry);
		}
		return Variant();
	}
	void watch(Object *p_object, const char *p_signal) {
		p_object->connect(p_signal, this, "_on", varray(String(p_signal)));
	}
	std::vector<std::string> take() {
		std::vector<std::string> out;
		out.swap(entries);
		return out;
	}
};

class TreeFixture : public PopupFixture {
protected:
	Tree *t = nullptr;
	TreeTape *tree_tape = nullptr;
	Ref<Theme> tree_theme;
	Ref<RecordingBox> bg;
	Ref<RecordingBox> selected_box;
	Ref<RecordingBox> selected_focus_box;
	Ref<RecordingBox> cursor_box;
	Ref<RecordingBox> title_box;
	Ref<SizedTexture> checked;
	Ref<SizedTexture> unchecked;
	Ref<SizedTexture> arrow;
	Ref<SizedTexture> arrow_collapsed;

	void SetUp() override {
		PopupFixture::SetUp();
		register_classes<TreeTape>();
		root()->set_size(Size2(1024, 600));
		for (const char *a : { "ui_page_up", "ui_page_down", "ui_select" }) {
			ActionInput::bind(a, a[3] == 's' ? KEY_SPACE : a[8] == 'u' ? KEY_PAGEUP : KEY_PAGEDOWN, false);
		}
		tree_tape = memnew(TreeTape);
		tree_theme.instance();
		const char *T = "Tree";
		bg = RecordingBox::make(1, 1, 1, 1);
		selected_box = RecordingBox::make(0, 0, 0, 0);
		selected_focus_box = RecordingBox::make(0, 0, 0, 0);
		cursor_box = RecordingBox::make(0, 0, 0, 0);
		title_box = RecordingBox::make(2, 2, 2, 2);
		tree_theme->set_stylebox("bg", T, bg);
		tree_theme->set_stylebox("bg_focus", T, RecordingBox::make(0, 0, 0, 0));
		tree_theme->set_stylebox("selected", T, selected_box);
		tree_theme->set_stylebox("selected_focus", T, selected_focus_box);
		tree_theme->set_stylebox("cursor", T, cursor_box);
		tree_theme->set_stylebox("cursor_unfocused", T, cursor_box);
		tree_theme->set_stylebox("button_pressed", T, RecordingBox::make(1, 1, 1, 1));
		for (const char *name : { "title_button_normal", "title_button_pressed", "title_button_hover" }) {
			tree_theme->set_stylebox(name, T, title_box);
		}
		for (const char *name : { "custom_button", "custom_button_hover", "custom_button_pressed" }) {
			tree_theme->set_stylebox(name, T, RecordingBox::make(0, 0, 0, 0));
		}
		const Ref<BitmapFont> f = font(12, 10);
		tree_theme->set_font("font", T, f);
		tree_theme->set_font("title_button_font", T, f);
		checked = texture(8, 8, Color(1, 0, 0));
		unchecked = texture(8, 8, Color(0, 0, 1));
		arrow = texture(6, 6);
		arrow_collapsed = texture(6, 6);
		tree_theme->set_icon("checked", T, checked);
		tree_theme->set_icon("unchecked", T, unchecked);
		tree_theme->set_icon("arrow", T, arrow);
		tree_theme->set_icon("arrow_collapsed", T, arrow_collapsed);
		tree_theme->set_icon("select_arrow", T, texture(6, 6));
		tree_theme->set_icon("updown", T, texture(6, 10));
		tree_theme->set_constant("hseparation", T, 4);
		tree_theme->set_constant("vseparation", T, 2);
		tree_theme->set_constant("item_margin", T, 10);
		tree_theme->set_constant("button_margin", T, 3);
		tree_theme->set_constant("draw_relationship_lines", T, 0);
		tree_theme->set_constant("draw_guides", T, 0);
		tree_theme->set_constant("scroll_border", T, 4);
		tree_theme->set_constant("scroll_speed", T, 12);
		t = make_tree();
	}
	void TearDown() override {
		PopupFixture::TearDown();
		memdelete(tree_tape);
	}
	Tree *make_tree(const Rect2 &p_rect = Rect2(0, 0, 200, 200)) {
		Tree *tr = memnew(Tree);
		tr->set_theme(tree_theme);
		tr->set_position(p_rect.position);
		tr->set_size(p_rect.size);
		root()->add_child(tr);
		return tr;
	}
	void watch_all(Tree *p_tree = nullptr) {
		for (const char *s : { "item_selected", "cell_selected", "multi_selected", "item_rmb_selected", "empty_rmb", "empty_tree_rmb_selected",
					 "item_edited", "item_rmb_edited", "item_double_clicked", "item_collapsed", "button_pressed", "custom_popup_edited",
					 "item_activated", "column_title_pressed", "nothing_selected" }) {
			tree_tape->watch(p_tree ? p_tree : t, s);
		}
	}
	// A row under p_parent (the root when null) with column 0 text.
	TreeItem *row(const char *p_text, TreeItem *p_parent = nullptr, Tree *p_tree = nullptr) {
		TreeItem *it = (p_tree ? p_tree : t)->create_item(p_parent);
		it->set_text(0, p_text);
		return it;
	}
	// The usual tree: a root "R" with A (children A1, A2), B (child B1, collapsed) and C.
	void standard_rows() {
		TreeItem *r = row("R");
		TreeItem *a = row("A", r);
		row("A1", a);
		row("A2", a);
		TreeItem *b = row("B", r);
		row("B1", b);
		b->set_collapsed(true);
		row("C", r);
		tree_tape->take();
	}
	TreeItem *find(const char *p_text, Tree *p_tree = nullptr) {
		Tree *tr = p_tree ? p_tree : t;
		TreeItem *it = tr->get_root();
		while (it) {
			if (it->get_text(0) == p_text) {
				return it;
			}
			if (it->get_children()) {
				it = it->get_children();
				continue;
			}
			while (it && !it->get_next()) {
				it = it->get_parent();
			}
			it = it ? it->get_next() : nullptr;
		}
		return nullptr;
	}
	std::string cursor() const {
		return t->get_selected() ? std::string(t->get_selected()->get_text(0).utf8().get_data()) : std::string("-");
	}
	// Presses and releases a key through the viewport, with modifiers.
	void tree_key(int p_scancode, uint32_t p_unicode = 0, bool p_shift = false, bool p_control = false, bool p_alt = false) {
		for (bool pressed : { true, false }) {
			Ref<InputEventKey> k = ActionInput::key(p_scancode, pressed, p_shift);
			k->set_unicode(p_unicode);
			k->set_control(p_control);
			k->set_alt(p_alt);
			actions.input->parse_input_event(k); // the key state some steps read
			tree->input_event(k);
		}
	}
	void draw_now() {
		MessageQueue::get_singleton()->flush();
	}
	// A mouse button at p_pos (tree-local: the tree sits at the origin) with modifiers.
	void mouse(const Vector2 &p_pos, int p_button, bool p_pressed, bool p_shift = false, bool p_control = false, bool p_double = false) {
		Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		mb->set_button_index(p_button);
		mb->set_pressed(p_pressed);
		mb->set_shift(p_shift);
		mb->set_control(p_control);
		mb->set_doubleclick(p_double);
		mb->set_factor(1);
		actions.input->parse_input_event(mb); // the pointer position and buttons some steps read
		tree->input_event(mb);
	}
	void pointer(const Vector2 &p_pos, const Vector2 &p_relative = Vector2(), int p_mask = 0) {
		Ref<InputEventMouseMotion> mm = new_event<InputEventMouseMotion>();
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		mm->set_relative(p_relative);
		mm->set_button_mask(p_mask);
		actions.input->parse_input_event(mm);
		tree->input_event(mm);
	}
	void mouse_click(const Vector2 &p_pos, int p_button = BUTTON_LEFT, bool p_shift = false, bool p_control = false) {
		mouse(p_pos, p_button, true, p_shift, p_control);
		mouse(p_pos, p_button, false, p_shift, p_control);
	}
	// The middle of the visible row p_index (from 0) at x p_x, without titles.
	static Vector2 at_row(int p_index, float p_x = 60) { return Vector2(p_x, 1 + 16 * p_index + 8); }
};

#endif // QV_TEST_TREE_FIXTURE_H
