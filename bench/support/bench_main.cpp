// Entry of every benchmark program: the platform core comes up as in the
// run-time, then Google Benchmark runs, with the ratio rows (bench_ratio.h)
// printed under the console table.

#include "bench/support/bench_ratio.h"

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
	qv_bench_run_with_ratios();
	benchmark::Shutdown();

	unregister_core_types();
	os.finalize_core();
	return 0;
}
