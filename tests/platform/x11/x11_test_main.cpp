// Entry of the X11 tests: as every test program's (tests/support/
// test_main.cpp, which this replaces when linking), but the platform object
// is the real X11 one, project settings exist for the driver fall-back, and
// the image decoders are registered after the core types as the executable
// does, so that the built-in theme's images decode.

#include "core/base/thread.h"
#include "core/config/project_settings.h"
#include "core/register_core_types.h"
#include "drivers/register_driver_types.h"
#include "core/object/class_db.h"
#include "scene/register_scene_types.h"
#include "tests/platform/x11/x11_test_support.h"

int main(int argc, char **argv) {
	testing::InitGoogleTest(&argc, argv);
	GTEST_FLAG_SET(death_test_style, "threadsafe");

	X11TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_driver_types();
	register_core_singletons();
	Thread::_set_main_id(Thread::get_caller_id());
	int result;
	{
		ProjectSettings settings;
		result = RUN_ALL_TESTS();
	}
	// Scene suites register the scene classes on first use and leave them
	// for the rest of the run; their resource loaders and savers are
	// references that must go before the object database does.
	if (ClassDB::class_exists("Viewport")) {
		unregister_scene_types();
	}
	// Tests that start the platform and finalize it themselves leave the
	// audio driver they started running on this OS object.
	finish_audio_drivers();
	unregister_core_driver_types();
	unregister_core_types();
	os.finalize_core();
	return result;
}
