// BBCode from players and mods, as a rich text label reads it: any markup
// parses to OK without a crash or hang, every frame keeps at least one line
// and every item's line lies inside its frame; removing lines and clearing
// afterwards stay safe; the tag parameter reader takes the same bytes as
// words. Paths in the markup reach only the refusal or a failed load.
//
// Input bytes become characters 0..255 of the markup.

#include "fuzz/fuzz_support.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/gui/rich_text_label.h"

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

static void run(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return;
	}
	const String markup = fuzz_units_of(data, size);
	RTL *label = memnew(RTL);
	Ref<RichTextEffect> scriptless;
	scriptless.instance();
	Vector<Variant> effects;
	effects.push_back(scriptless);
	effects.push_back(Variant());
	label->set_effects(effects);

	if (label->append_bbcode(markup) != OK) {
		abort();
	}
	check_lines(label);
	(void)label->get_text();
	label->append_bbcode(markup); // scopes left open by the first call
	(void)label->get_text();
	// Line 0 always exists, so each call succeeds: once per line is enough.
	for (int n = label->current_frame->lines.size(); n > 0; n--) {
		if (!label->remove_line(0)) {
			abort();
		}
	}
	(void)label->get_text();
	label->parse_expressions_for_values(markup.split(" ", false));
	label->clear();
	memdelete(label);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	scene_fuzz::with_scene(run, data, size);
	return 0;
}
