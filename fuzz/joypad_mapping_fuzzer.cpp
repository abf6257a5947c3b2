// Joypad mapping strings as they come from the SDL_GAMECONTROLLERCONFIG
// environment variable (lines of "guid,name,output:input,..."): the input
// singleton parses them at construction and through add_joy_mapping, then a
// device with the first line's GUID connects and every raw button, axis and
// hat is driven through whatever bindings were accepted. Nothing may crash,
// read past the text or hang; bad entries are only reported.
//
// Input bytes become characters 0..255, as the environment's bytes do.

#include "core/os/input_hooks.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"
#include "fuzz/fuzz_support.h"
#include "core/os/input_default.h"

#include <cstddef>
#include <cstdint>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	return 0;
}

static String environment_text;

static String fuzz_environment(const String &p_name) {
	return p_name == "SDL_GAMECONTROLLERCONFIG" ? environment_text : String();
}

static void drive_device(InputDefault *p_input, int p_device) {
	for (int b = -1; b < 40; b++) {
		p_input->joy_button(p_device, b, true);
		p_input->joy_button(p_device, b, false);
	}
	const float values[] = { -1.0f, -0.3f, 0.0f, 0.6f, 1.0f, 0.0f };
	for (int a = 0; a < JOY_AXIS_MAX; a++) {
		for (float v : values) {
			InputDefault::JoyAxis centred = { -1, v };
			p_input->joy_axis(p_device, a, centred);
		}
		for (float v : values) {
			InputDefault::JoyAxis trigger = { 0, v < 0 ? -v : v };
			p_input->joy_axis(p_device, a, trigger);
		}
	}
	for (int h = 0; h < 16; h++) {
		p_input->joy_hat(p_device, h);
	}
	p_input->joy_hat(p_device, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	environment_text = fuzz_units_of(data, size);
	InputHooks::get_environment = fuzz_environment;

	InputDefault *input = memnew(InputDefault);
	const String guid = environment_text.get_slice("\n", 0).get_slice(",", 0);
	input->joy_connection_changed(0, true, "fuzz", guid);
	drive_device(input, 0);

	// The script entry, with the devices re-pointed, then removed again.
	input->add_joy_mapping(environment_text, true);
	drive_device(input, 0);
	input->remove_joy_mapping(guid);
	drive_device(input, 0);
	input->joy_connection_changed(0, false, "", "");

	memdelete(input);
	InputHooks::reset();
	return 0;
}
