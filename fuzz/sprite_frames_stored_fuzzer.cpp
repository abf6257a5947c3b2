// The stored forms of a frame set ("animations", and the older "frames") on
// any value the binary value decoder makes of the input: arrays of anything,
// dictionaries with missing or mistyped keys, odd speeds and flags. Loading
// must keep what is well formed and skip the rest without a crash, every
// query must answer, and writing the result and loading it again must give
// the same animations.
//
// Seeds are binary-encoded values (header word: type | flags << 16; strings
// as length and UTF-8 padded to 4 bytes; arrays and dictionaries as a count
// and their elements).

#include "core/io/marshalls.h"
#include "core/register_core_types.h"
#include "scene/2d/animated_sprite.h"
#include "tests/support/test_os.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 4096) {
		return 0;
	}
	Variant value;
	if (decode_variant(value, data, int(size)) != OK) {
		return 0;
	}
	Ref<SpriteFrames> frames = memnew(SpriteFrames);
	frames->set((size & 1) ? "frames" : "animations", value);

	const Vector<String> names = frames->get_animation_names();
	for (int i = 0; i < names.size(); i++) {
		const StringName anim = names[i];
		(void)frames->get_animation_speed(anim);
		(void)frames->get_animation_loop(anim);
		const int count = frames->get_frame_count(anim);
		for (int j = -1; j <= count; j++) {
			(void)frames->get_frame(anim, j);
			(void)frames->get_normal_frame(anim, j);
		}
	}

	Ref<SpriteFrames> again = memnew(SpriteFrames);
	again->set("animations", frames->get("animations"));
	const Vector<String> names_again = again->get_animation_names();
	if (names_again.size() != names.size()) {
		__builtin_trap();
	}
	for (int i = 0; i < names.size(); i++) {
		if (names_again[i] != names[i] || again->get_frame_count(names[i]) != frames->get_frame_count(names[i])) {
			__builtin_trap();
		}
	}
	return 0;
}
