// Theme and style box resources from files in either resource format
// ("RSRC"/"RSCC" bytes go to the binary reader, anything else to the text
// reader): any bytes load to a resource or a refusal, never a crash or a
// hang; a theme that loads is listed, looked up, copied and cleared, and a
// style box is measured and drawn, so odd item paths and extreme margins,
// radii, details and shadows meet the code that uses them. Seeds: the files
// beside the test's own saves of every kind (tools/gen_theme_seeds.cpp).

#include "core/io/file_access_memory.h"
#include "core/io/resource_format_binary.h"
#include "fuzz/resource_fuzz_support.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

namespace {

void use_style_box(const Ref<StyleBox> &p_box) {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	const RID item = rs->canvas_item_create();
	const Rect2 rects[] = { Rect2(0, 0, 64, 32), Rect2(3, 4, 0, 7), Rect2(10, 10, -20, 5), Rect2(0, 0, 1e9, 1e-9) };
	for (const Rect2 &r : rects) {
		p_box->draw(item, r);
		p_box->get_draw_rect(r);
	}
	p_box->get_minimum_size();
	p_box->get_center_size();
	p_box->get_offset();
	rs->free(item);
}

void use_theme(const Ref<Theme> &p_theme) {
	List<PropertyInfo> props;
	p_theme->get_property_list(&props);
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		p_theme->get(e->get().name);
	}
	List<StringName> types;
	p_theme->get_type_list(&types);
	for (const List<StringName>::Element *t = types.front(); t; t = t->next()) {
		List<StringName> names;
		p_theme->get_stylebox_list(t->get(), &names);
		for (const List<StringName>::Element *n = names.front(); n; n = n->next()) {
			const Ref<StyleBox> box = p_theme->get_stylebox(n->get(), t->get());
			if (box.is_valid()) {
				use_style_box(box);
			}
		}
	}
	Ref<Theme> copy;
	copy.instance();
	copy->copy_theme(p_theme);
	copy->clear();
}

void run(const uint8_t *data, size_t size) {
	const Ref<Resource> res = resource_fuzz::load(data, size);
	if (Theme *theme = Object::cast_to<Theme>(res.ptr())) {
		use_theme(Ref<Theme>(theme));
	} else if (StyleBox *box = Object::cast_to<StyleBox>(res.ptr())) {
		use_style_box(Ref<StyleBox>(box));
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	scene_fuzz::with_kept_scene(run, data, size);
	return 0;
}
