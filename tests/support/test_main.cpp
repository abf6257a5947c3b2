// Entry of every test executable: brings up the platform core the way the
// run-time does (OS object, factories, core types) around the test run.
//
// Exit status: 0 when every test that ran passed or was skipped, 1 on a
// failure, 77 when every test that ran was skipped (CTest shows the entry as
// skipped). Each skipped test is named with its reason on a line of its own,
// "skipped: Suite.Test: reason", so a skip shows in the log of a passing run.

#include "core/base/thread.h"
#include "core/register_core_types.h"
#include "tests/support/inherited_threads.h"
#include "tests/support/test_os.h"

#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

void report_skips(const testing::UnitTest &p_unit) {
	for (int i = 0; i < p_unit.total_test_suite_count(); i++) {
		const testing::TestSuite *suite = p_unit.GetTestSuite(i);
		for (int j = 0; j < suite->total_test_count(); j++) {
			const testing::TestInfo *info = suite->GetTestInfo(j);
			const testing::TestResult *result = info->result();
			if (!info->should_run() || !result->Skipped()) {
				continue;
			}
			const char *reason = "";
			for (int k = 0; k < result->total_part_count(); k++) {
				if (result->GetTestPartResult(k).skipped()) {
					reason = result->GetTestPartResult(k).message();
				}
			}
			printf("skipped: %s.%s: %s\n", suite->name(), info->name(), reason);
		}
	}
}

} // namespace

int main(int argc, char **argv) {
	testing::InitGoogleTest(&argc, argv);
	// Death tests re-run the binary, so they are safe with our threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");

	TestOS os;
	os.initialize_core();
	join_only_threads_of_this_process();
	register_core_types();
	register_core_singletons();
	Thread::_set_main_id(Thread::get_caller_id());

	int result = RUN_ALL_TESTS();
	const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
	report_skips(unit);
	if (result == 0 && unit.skipped_test_count() > 0 && unit.skipped_test_count() == unit.test_to_run_count()) {
		result = 77;
	}

	unregister_core_types();
	os.finalize_core();
	return result;
}
