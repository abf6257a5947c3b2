// Settings reads, translation lookups and the start-up cost of registering
// the core classes.
//  - ProjectSettings::get_setting of a key whose feature variant applies
//    (a redirect, then the record) beside std::unordered_map.
//  - Translation and PHashTranslation lookups among 10,000 messages beside
//    std::unordered_map.
//  - register_core_types and register_core_singletons, in fresh processes.

#include "core/config/project_settings.h"
#include "core/config/translation.h"
#include "core/os/os.h"
#include "bench/support/bench_ratio.h"
#include "tests/support/phash_tables.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

/* Settings */

void BM_ProjectSettings_GetWithFeatureOverride(benchmark::State &state) {
	ProjectSettings settings;
	settings.set_setting("display/window/size/width", 800);
	settings.set_setting("display/window/size/width.x86_64", 1024);
	const String key = "display/window/size/width";
	for (auto _ : state) {
		benchmark::DoNotOptimize(settings.get_setting(key));
	}
}
BENCHMARK(BM_ProjectSettings_GetWithFeatureOverride);

void BM_ProjectSettings_GetWithFeatureOverride_UnorderedMap(benchmark::State &state) {
	std::unordered_map<std::string, Variant> settings;
	settings["display/window/size/width"] = 1024;
	const std::string key = "display/window/size/width";
	for (auto _ : state) {
		benchmark::DoNotOptimize(settings.find(key)->second);
	}
}
BENCHMARK(BM_ProjectSettings_GetWithFeatureOverride_UnorderedMap);

/* Translations */

const int MESSAGES = 10000;

std::string message(int p_i) {
	return "Message number " + std::to_string(p_i) + " of the game";
}
std::string translated(int p_i) {
	return "Nachricht Nummer " + std::to_string(p_i) + " des Spiels";
}

void BM_Translation_Lookup(benchmark::State &state) {
	Ref<Translation> t;
	t.instance();
	std::vector<StringName> keys;
	for (int i = 0; i < MESSAGES; i++) {
		keys.push_back(StringName(message(i).c_str()));
		t->add_message(keys.back(), StringName(translated(i).c_str()));
	}
	int i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(t->get_message(keys[i]));
		i = (i + 7919) % MESSAGES;
	}
}
BENCHMARK(BM_Translation_Lookup);

void BM_PHashTranslation_Lookup(benchmark::State &state) {
	PHashTable table;
	table.slots = MESSAGES;
	std::vector<StringName> keys;
	for (int i = 0; i < MESSAGES; i++) {
		table.add_verbatim(message(i), translated(i));
		keys.push_back(StringName(message(i).c_str()));
	}
	Ref<PHashTranslation> t = table.build();
	int i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(t->get_message(keys[i]));
		i = (i + 7919) % MESSAGES;
	}
}
BENCHMARK(BM_PHashTranslation_Lookup);

void BM_Translation_Lookup_UnorderedMap(benchmark::State &state) {
	std::unordered_map<std::string, std::string> map;
	std::vector<std::string> keys;
	for (int i = 0; i < MESSAGES; i++) {
		keys.push_back(message(i));
		map[keys.back()] = translated(i);
	}
	int i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(map.find(keys[i])->second);
		i = (i + 7919) % MESSAGES;
	}
}
BENCHMARK(BM_Translation_Lookup_UnorderedMap);

/* Registration */

// Classes register once per process, so each measurement is a fresh run of
// this program: it notes when it started, lets the common start-up
// register the core, and reports the time from the start to this point
// (which includes bringing up the platform core, a small part).
const char *const REGISTRATION_CHILD = "QV_BENCH_REGISTRATION_CHILD";
const std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();

void BM_RegisterCoreTypes(benchmark::State &state) {
	if (getenv(REGISTRATION_CHILD)) {
		const auto now = std::chrono::steady_clock::now();
		printf("%lld\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(now - process_start).count());
		fflush(stdout);
		_exit(0);
	}
	const std::string command = std::string(REGISTRATION_CHILD) + "=1 " + OS::get_singleton()->get_executable_path().utf8().get_data() + " --benchmark_filter=BM_RegisterCoreTypes/ 2>/dev/null";
	for (auto _ : state) {
		FILE *child = popen(command.c_str(), "r");
		long long usec = -1;
		if (!child || fscanf(child, "%lld", &usec) != 1) {
			state.SkipWithError("the child did not report");
		}
		if (child) {
			pclose(child);
		}
		state.SetIterationTime(usec / 1e6);
	}
}
BENCHMARK(BM_RegisterCoreTypes)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

} // namespace

QV_BENCH_RATIO("BM_ProjectSettings_GetWithFeatureOverride", "BM_ProjectSettings_GetWithFeatureOverride_UnorderedMap");
QV_BENCH_RATIO("BM_Translation_Lookup", "BM_Translation_Lookup_UnorderedMap");
QV_BENCH_RATIO("BM_PHashTranslation_Lookup", "BM_Translation_Lookup_UnorderedMap");
