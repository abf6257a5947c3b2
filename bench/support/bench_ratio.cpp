// The ratio rows of bench_ratio.h: the declared pairs, and a console reporter
// that keeps every row's time and prints the ratios under the table.

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Pair {
	std::string engine;
	std::string standard;
};

std::vector<Pair> &pairs() {
	static std::vector<Pair> list;
	return list;
}

// The console table, plus the seconds per iteration of every row, kept in
// the order the rows ran; with repetitions, the median stands for the row.
class RatioReporter : public benchmark::ConsoleReporter {
public:
	RatioReporter() :
			ConsoleReporter(isatty(fileno(stdout)) ? OO_Color : OO_None) {}

	void ReportRuns(const std::vector<Run> &p_runs) override {
		ConsoleReporter::ReportRuns(p_runs);
		for (const Run &run : p_runs) {
			if (run.error_occurred) {
				continue;
			}
			if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
				continue;
			}
			const std::string name = one_thread_as_plain(run.run_name.str());
			const bool real = name.find("/real_time") != std::string::npos || name.find("/manual_time") != std::string::npos;
			const double t = (real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) / benchmark::GetTimeUnitMultiplier(run.time_unit);
			if (seconds.find(name) == seconds.end()) {
				order.push_back(name);
			}
			seconds[name] = t;
		}
	}

	void Finalize() override {
		ConsoleReporter::Finalize();
		print_ratios();
	}

private:
	std::map<std::string, double> seconds;
	std::vector<std::string> order;

	// "X/threads:1" is the row "X": a row run on one thread pairs with a plain one.
	static std::string one_thread_as_plain(std::string p_name) {
		const std::string one = "/threads:1";
		const size_t at = p_name.find(one);
		if (at != std::string::npos && (at + one.size() == p_name.size() || p_name[at + one.size()] == '/')) {
			p_name.erase(at, one.size());
		}
		return p_name;
	}

	static bool is_row_of(const std::string &p_name, const std::string &p_family) {
		return p_name == p_family || (p_name.size() > p_family.size() && p_name.compare(0, p_family.size(), p_family) == 0 && p_name[p_family.size()] == '/');
	}

	void print_ratios() const {
		std::map<std::string, bool> paired;
		std::vector<std::pair<std::string, std::string>> rows;
		size_t width = 0;
		for (const std::string &name : order) {
			for (const Pair &p : pairs()) {
				if (!is_row_of(name, p.engine)) {
					continue;
				}
				// The standard row with the same arguments, or its only row.
				std::string standard = p.standard + name.substr(p.engine.size());
				if (seconds.count(standard) == 0) {
					standard = p.standard;
				}
				if (seconds.count(standard) == 0) {
					continue;
				}
				rows.emplace_back(name, standard);
				paired[name] = paired[standard] = true;
				width = std::max(width, name.size());
			}
		}
		if (!rows.empty()) {
			printf("\nEngine / standard (below 1: the engine is faster)\n");
		}
		for (const auto &r : rows) {
			printf("  %-*s %7.3g  vs %s\n", (int)width, r.first.c_str(), seconds.at(r.first) / seconds.at(r.second), r.second.c_str());
		}
		std::string alone;
		for (const std::string &name : order) {
			if (!paired.count(name)) {
				alone += "\n  " + name;
			}
		}
		if (!alone.empty()) {
			printf("\nRows without a ratio:%s\n", alone.c_str());
		}
		fflush(stdout);
	}
};

} // namespace

int qv_bench_ratio(const char *p_engine, const char *p_standard) {
	pairs().push_back({ p_engine, p_standard });
	return 0;
}

void qv_bench_run_with_ratios() {
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
}
