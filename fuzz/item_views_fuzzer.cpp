// What players, scenes and drags hand the item views: a list's stored
// "items" array of any values, typed characters and clicks, keys and
// wheels in any order against a list whose items and settings change in
// between, and drop data of any shape for a tab row and a tab container.
// Nothing may crash, hang or read outside the items; a list's selection
// only ever names items it holds.
//
// The input is a program of one-byte operations, each taking the bytes it
// needs after it; it is run on a list, a tab row and a tab container in a
// scene tree, drawing between steps when it asks to.

#include "core/io/marshalls.h"
#include "core/os/input_event.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "tests/scene/gui/action_input.h"
#include "scene/gui/item_list.h"
#include "scene/gui/tab_container.h"
#include "scene/gui/tabs.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

namespace {

struct ItemViewsProgram {
	const uint8_t *data;
	size_t size;
	size_t at = 0;

	bool more() const { return at < size; }
	int byte() { return at < size ? data[at++] : 0; }
	String text() {
		const int n = byte() % 12;
		String s;
		for (int i = 0; i < n; i++) {
			s += CharType(byte());
		}
		return s;
	}
	Variant value() {
		const int n = byte() % 64;
		Variant v;
		const int left = int(size - at);
		const int take = MIN(n, left);
		int used = 0;
		decode_variant(v, data + at, take, &used);
		at += take;
		return v;
	}
};

Ref<InputEvent> item_views_mouse(ItemViewsProgram &p) {
	const int kind = p.byte();
	const Vector2 pos(p.byte() - 20, p.byte() - 20);
	if (kind & 1) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(pos);
		return mm;
	}
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_position(pos);
	mb->set_button_index(1 + (kind >> 1) % 5);
	mb->set_pressed(kind & 4);
	mb->set_shift(kind & 8);
	mb->set_control(kind & 16);
	mb->set_doubleclick(kind & 32);
	mb->set_factor(1 + (kind >> 6));
	return mb;
}

Ref<InputEvent> item_views_key(ItemViewsProgram &p) {
	static const char *const actions[] = { "ui_up", "ui_down", "ui_left", "ui_right", "ui_page_up", "ui_page_down", "ui_select", "ui_accept", "ui_cancel" };
	const int kind = p.byte();
	if (kind < 9 * 16) {
		Ref<InputEventAction> a;
		a.instance();
		a->set_action(actions[kind % 9]);
		a->set_pressed(true);
		return a;
	}
	Ref<InputEventKey> k;
	k.instance();
	k->set_pressed(true);
	k->set_unicode(p.byte());
	return k;
}

Dictionary item_views_drop(ItemViewsProgram &p, Node *p_from, const char *p_type) {
	Dictionary d;
	const int shape = p.byte();
	if (shape & 1) {
		d["type"] = (shape & 2) ? p_type : "other";
	}
	if (shape & 4) {
		d[(shape & 8) ? "tab_element" : "tabc_element"] = p.byte() - 8;
	}
	if (shape & 16) {
		d["from_path"] = (shape & 32) ? p_from->get_path() : NodePath(String("/root/") + p.text());
	}
	return d;
}

void item_views_check(const ItemList *p_list) {
	const Vector<int> selected = p_list->get_selected_items();
	for (int i = 0; i < selected.size(); i++) {
		if (selected[i] < 0 || selected[i] >= p_list->get_item_count()) {
			abort();
		}
	}
}

void item_views_step(ItemViewsProgram &p, ItemList *l, Tabs *t, TabContainer *c, Tabs *peer, TabContainer *peer_c) {
	switch (p.byte() % 20) {
		case 0:
			if (l->get_item_count() < 64) {
				l->add_item(p.text());
			}
			break;
		case 1:
			l->remove_item(p.byte() - 2);
			break;
		case 2:
			l->move_item(p.byte() % 16, p.byte() % 16);
			break;
		case 3:
			l->select(p.byte() - 2, p.byte() & 1);
			break;
		case 4:
			l->set_select_mode(ItemList::SelectMode(p.byte() % 3));
			break;
		case 5:
			l->set_max_columns(p.byte() % 6);
			l->set_same_column_width(p.byte() & 1);
			l->set_fixed_column_width(p.byte() % 40);
			break;
		case 6:
			l->set_icon_mode(ItemList::IconMode(p.byte() % 3));
			l->set_max_text_lines(p.byte() % 4);
			break;
		case 7:
			l->_gui_input(item_views_mouse(p));
			break;
		case 8:
			l->_gui_input(item_views_key(p));
			break;
		case 9: {
			const Variant v = p.value();
			if (v.get_type() == Variant::ARRAY && Array(v).size() <= 192) {
				l->_set_items(v);
			}
		} break;
		case 10:
			l->sort_items_by_text();
			break;
		case 11:
			l->set_size(Size2(p.byte(), p.byte()));
			break;
		case 12:
			if (t->get_tab_count() < 32) {
				t->add_tab(p.text());
			}
			t->set_tab_close_display_policy(Tabs::CloseButtonDisplayPolicy(p.byte() % 3));
			break;
		case 13:
			t->remove_tab(p.byte() - 2);
			t->move_tab(p.byte() % 8, p.byte() % 8);
			break;
		case 14:
			t->_gui_input(item_views_mouse(p));
			break;
		case 15: {
			const Vector2 at(p.byte(), p.byte() % 40);
			const Dictionary d = item_views_drop(p, (p.byte() & 1) ? Object::cast_to<Node>(peer) : Object::cast_to<Node>(t), "tab_element");
			if (t->can_drop_data(at, d) || (p.byte() & 1)) {
				t->drop_data(at, d);
			}
		} break;
		case 16:
			if (c->get_tab_count() < 16) {
				Control *page = memnew(Control);
				page->set_name("p" + itos(c->get_tab_count()));
				c->add_child(page);
			} else {
				memdelete(c->get_tab_control(p.byte() % 16));
			}
			break;
		case 17:
			c->set_current_tab(p.byte() - 2);
			c->_gui_input(item_views_mouse(p));
			break;
		case 18: {
			const Vector2 at(p.byte(), p.byte() % 40);
			const Dictionary d = item_views_drop(p, (p.byte() & 1) ? Object::cast_to<Node>(peer_c) : Object::cast_to<Node>(c), "tabc_element");
			if (c->can_drop_data(at, d) || (p.byte() & 1)) {
				c->drop_data(at, d);
			}
		} break;
		default:
			MessageQueue::get_singleton()->flush(); // draws, lays out, runs the deferred clamps
			break;
	}
}

void item_views_run(const uint8_t *data, size_t size) {
	ActionInput input; // the pointer the right-click signals report, the "ui_*" keys
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Node *root = tree->get_root();
	ItemList *l = memnew(ItemList);
	l->set_size(Size2(120, 80));
	root->add_child(l);
	Tabs *t = memnew(Tabs);
	t->set_name("Tabs");
	t->set_size(Size2(120, 30));
	t->set_drag_to_rearrange_enabled(true);
	t->set_tabs_rearrange_group(1);
	root->add_child(t);
	Tabs *peer = memnew(Tabs);
	peer->set_name("Peer");
	peer->set_tabs_rearrange_group(1);
	root->add_child(peer);
	peer->add_tab("p");
	TabContainer *c = memnew(TabContainer);
	c->set_name("Pages");
	c->set_size(Size2(120, 90));
	c->set_drag_to_rearrange_enabled(true);
	c->set_tabs_rearrange_group(1);
	root->add_child(c);
	TabContainer *peer_c = memnew(TabContainer);
	peer_c->set_name("PeerPages");
	peer_c->set_tabs_rearrange_group(1);
	root->add_child(peer_c);
	peer_c->add_child(memnew(Control));

	ItemViewsProgram p = { data, size };
	for (int steps = 0; p.more() && steps < 512; steps++) {
		item_views_step(p, l, t, c, peer, peer_c);
		item_views_check(l);
	}
	MessageQueue::get_singleton()->flush();
	item_views_check(l);
	tree->finish();
	memdelete(tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 4096) {
		return 0;
	}
	scene_fuzz::with_kept_scene(item_views_run, data, size);
	return 0;
}
