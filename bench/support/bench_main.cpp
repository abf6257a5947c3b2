// Entry of every benchmark program: the platform core comes up as in the
// run-time, then Google Benchmark runs.

#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
	TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();

	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();

	unregister_core_types();
	os.finalize_core();
	return 0;
}
