// Text typed into a colour picker's field, on Enter and on leaving it: any
// text is taken with byte channels and reported once (text that is no
// hexadecimal colour as opaque black); the field then shows the colour
// again. Alpha editing off keeps the alpha.
//
// The first input byte switches alpha editing (its low bit); the other
// bytes become characters 0..255 of the text.

#include "fuzz/fuzz_support.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/gui/color_picker.h"
#include "scene/gui/line_edit.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

// Counts the reports it hears.
class ColorPickerFuzzListener : public Object {
	QVCLASS(ColorPickerFuzzListener, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("heard", &ColorPickerFuzzListener::heard); }

public:
	int reports = 0;
	void heard(const Color &) { reports++; }
};

static bool byte_channel(float p_c) {
	const float scaled = p_c * 255.0f;
	return p_c >= 0 && p_c <= 1 && std::fabs(scaled - std::round(scaled)) < 0.001f;
}

static void run(const uint8_t *data, size_t size) {
	if (size < 1 || size > 4096) {
		return;
	}
	if (!ClassDB::class_exists("ColorPickerFuzzListener")) {
		ClassDB::register_class<ColorPickerFuzzListener>();
	}
	const bool alpha = data[0] & 1;
	const String text = fuzz_units_of(data + 1, size - 1);
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	ColorPicker *picker = memnew(ColorPicker);
	tree->get_root()->add_child(picker);
	ColorPickerFuzzListener *listener = memnew(ColorPickerFuzzListener);
	picker->connect("color_changed", listener, "heard");
	picker->set_edit_alpha(alpha);
	const Color before(0.2f, 0.4f, 0.6f, 0.8f);

	for (int pass = 0; pass < 2; pass++) {
		picker->set_pick_color(before);
		listener->reports = 0;
		if (pass == 0) {
			picker->_html_entered(text);
		} else {
			picker->get_text_field()->set_text(text);
			picker->_html_focus_exit();
		}
		const Color after = picker->get_pick_color();
		if (listener->reports > 1 || (listener->reports == 0 && after != before)) {
			abort();
		}
		if (listener->reports == 1) {
			if (!byte_channel(after.r) || !byte_channel(after.g) || !byte_channel(after.b)) {
				abort();
			}
			if (!alpha && after.a != before.a) {
				abort();
			}
		}
		if (picker->get_text_field()->get_text() != after.to_html(alpha && after.a < 1)) {
			abort();
		}
	}
	memdelete(listener);
	tree->finish();
	memdelete(tree);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	scene_fuzz::with_kept_scene(run, data, size);
	return 0;
}
