// Writes the seed corpus of the settings readers' fuzz targets with the
// settings writer itself, when QV_WRITE_SETTINGS_SEEDS names the source
// tree (python-free, so the seeds are always files this engine writes):
//   QV_WRITE_SETTINGS_SEEDS=$PWD build/test/tests/core_tests --gtest_filter='SettingsSeeds.*'

#include "core/math/color.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/templates/pool_vector.h"
#include "tests/core/config/settings_access.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace QV_TEST_UNIT {

namespace {

// Saves three sets of settings into one folder: untouched defaults, values of several types with
// feature tags, and an input action holding events. The file extension picks the form, so the test
// below calls it once with .quoven for text and once with .binary. A fresh SettingsAccess in each
// block keeps one seed's values out of the next.
void write_seeds(const String &p_folder, const char *p_extension) {
	{
		SettingsAccess ps;
		ps.save_custom(p_folder.plus_file(String("defaults") + p_extension));
	}
	{
		SettingsAccess ps;
		ps.set_setting("application/config/name", "Seed \"game\"");
		ps.set_setting("display/window/size/width", 800);
		// Where the x86_64 feature holds, a variant also decides the plain name's saved value: the
		// writer's test saves a=1 with a.x86_64=2 as a=2.
		ps.set_setting("display/window/size/width.x86_64", 1024);
		ps.set_setting("physics/common/physics_fps", 120.5);
		// A name without a slash has no section, so the text form puts it before the first one.
		ps.set_setting("top level", Vector2(1, 2));
		ps.set_setting("weird=key", Color(0.5, 0.25, 1));
		Array list;
		list.push_back(1);
		list.push_back("two");
		list.push_back(PoolStringArray());
		ps.set_setting("misc/list", list);
		Vector<String> features;
		features.push_back("pc");
		features.push_back("demo");
		ps.save_custom(p_folder.plus_file(String("sections") + p_extension), Map<String, Variant>(), features);
	}
	{
		SettingsAccess ps;
		Dictionary action;
		action["deadzone"] = 0.25f;
		Array events;
		Ref<InputEventKey> key;
		key.instance();
		key->set_scancode(KEY_SPACE);
		key->set_control(true);
		events.push_back(key);
		Ref<InputEventJoypadButton> button;
		button.instance();
		button->set_button_index(2);
		events.push_back(button);
		action["events"] = events;
		ps.set_setting("input/jump", action);
		ps.save_custom(p_folder.plus_file(String("actions") + p_extension));
	}
}

TEST(SettingsSeeds, WrittenByTheWriter) {
	// Without the variable the test skips, so an ordinary run leaves the source tree untouched.
	const char *root = getenv("QV_WRITE_SETTINGS_SEEDS");
	if (!root) {
		GTEST_SKIP() << "set QV_WRITE_SETTINGS_SEEDS to the source tree to write the seeds";
	}
	write_seeds(String(root).plus_file("fuzz/corpus/settings_text_fuzzer"), ".quoven");
	write_seeds(String(root).plus_file("fuzz/corpus/settings_binary_fuzzer"), ".binary");
}

} // namespace

} // namespace QV_TEST_UNIT
