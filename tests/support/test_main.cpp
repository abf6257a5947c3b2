// Entry of every test executable: brings up the platform core the way the
// run-time does (OS object, factories, core types) around the test run.

#include "core/base/thread.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
	testing::InitGoogleTest(&argc, argv);
	// Death tests re-run the binary, so they are safe with our threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");

	TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	Thread::_set_main_id(Thread::get_caller_id());

	int result = RUN_ALL_TESTS();

	unregister_core_types();
	os.finalize_core();
	return result;
}
