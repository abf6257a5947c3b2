// BBCode from players and mods, as a rich text label reads it: any markup
// parses to OK without a crash or hang, every frame keeps at least one line
// and every item's line lies inside its frame; what it built is laid out,
// drawn, hit-tested and clicked, dragged and copied through the label's
// input, also after lines are removed; removing lines and clearing stay
// safe; the tag parameter reader takes the same bytes as words. Paths in
// the markup reach only the refusal or a failed load.
//
// Input bytes become characters 0..255 of the markup; the first bytes also
// choose the label's width and the size of an image put in front of it.

#include "fuzz/fuzz_support.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/gui/rich_text_label.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/texture_image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

using RTL = RichTextLabel;

static void check_lines(RTL *p_label) {
	struct At {
		RTL::Item *item;
		RTL::ItemFrame *frame;
	};
	std::vector<At> pending = { { p_label->main, p_label->main } };
	while (!pending.empty()) {
		At at = pending.back();
		pending.pop_back();
		RTL::ItemFrame *frame = at.frame;
		if (at.item->type == RTL::ITEM_FRAME) {
			RTL::ItemFrame *own = static_cast<RTL::ItemFrame *>(at.item);
			if (own->lines.empty()) {
				abort();
			}
			// A cell's own line counts in its enclosing frame.
			if (own->cell) {
				frame = own->enclosing_frame;
			}
		}
		if (at.item->line < 0 || at.item->line >= frame->lines.size()) {
			abort();
		}
		RTL::ItemFrame *inner = at.item->type == RTL::ITEM_FRAME ? static_cast<RTL::ItemFrame *>(at.item) : at.frame;
		for (List<RTL::Item *>::Element *e = at.item->child_items.front(); e; e = e->next()) {
			pending.push_back({ e->get(), inner });
		}
	}
}

// Lays out and draws (a frame of the tree), then points, presses, drags
// and copies where the bytes say.
static void draw_and_touch(SceneTree *p_tree, RTL *p_label, const uint8_t *data, size_t size) {
	p_label->update();
	p_tree->idle(0.016f);
	if (p_label->get_content_height() < 0 || p_label->get_minimum_size().y < 0) {
		abort();
	}
	for (size_t i = 0; i + 1 < size && i < 8; i += 2) {
		const Vector2 at(data[i], data[i + 1] / 2);
		RTL::Item *item = nullptr;
		int ch = 0;
		bool outside = false;
		if (p_label->main->first_dirty_line == p_label->main->lines.size()) {
			p_label->_find_click(p_label->main, Point2i(at.x, at.y), &item, &ch, &outside);
		}
		(void)p_label->get_cursor_shape(at);
		Ref<InputEventMouseButton> press;
		press.instance();
		press->set_button_index(BUTTON_LEFT);
		press->set_position(at);
		press->set_pressed(true);
		press->set_doubleclick(i % 4 == 2);
		p_label->_gui_input(press);
		Ref<InputEventMouseMotion> drag;
		drag.instance();
		drag->set_position(Vector2(at.y, at.x));
		drag->set_button_mask(1);
		p_label->_gui_input(drag);
		press->set_pressed(false);
		press->set_doubleclick(false);
		p_label->_gui_input(press);
	}
	Ref<InputEventKey> copy;
	copy.instance();
	copy->set_scancode(KEY_C);
	copy->set_control(true);
	copy->set_pressed(true);
	p_label->_gui_input(copy);
	p_label->notification(Control::NOTIFICATION_MOUSE_EXIT);
}

static void run(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return;
	}
	const String markup = fuzz_units_of(data, size);
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	RTL *label = memnew(RTL);
	Ref<RichTextEffect> scriptless;
	scriptless.instance();
	Vector<Variant> effects;
	effects.push_back(scriptless);
	effects.push_back(Variant());
	label->set_effects(effects);
	label->set_selection_enabled(true);
	label->set_size(Size2(size ? 4 + data[0] * 2 : 100, 120));
	tree->get_root()->add_child(label);

	// Markup cannot load images here: one comes first, of any size.
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create(4, 3, Image::FORMAT_RGBA8);
	label->add_image(texture, size > 1 ? int(data[1]) << (data[1] % 24) : 0, size > 2 ? int(data[2]) * 700 - 90000 : 0);

	if (label->append_bbcode(markup) != OK) {
		abort();
	}
	check_lines(label);
	(void)label->get_text();
	draw_and_touch(tree, label, data, size);
	label->set_fit_content_height(true);
	label->append_bbcode(markup); // scopes left open by the first call
	(void)label->get_text();
	draw_and_touch(tree, label, data, size);
	// Line 0 always exists, so each call succeeds; a draw after the first
	// removal walks what is left. (Each removal moves every later line:
	// a few of them are enough.)
	for (int n = MIN(label->current_frame->lines.size(), 64), first = 1; n > 0; n--, first = 0) {
		if (!label->remove_line(0)) {
			abort();
		}
		if (first) {
			draw_and_touch(tree, label, data, size);
		}
	}
	(void)label->get_text();
	draw_and_touch(tree, label, data, size);
	label->parse_expressions_for_values(markup.split(" ", false));
	label->clear();
	tree->get_root()->remove_child(label);
	memdelete(label);
	tree->finish();
	memdelete(tree);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	scene_fuzz::with_kept_scene(run, data, size);
	return 0;
}
