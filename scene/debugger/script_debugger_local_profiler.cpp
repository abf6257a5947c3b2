// The console debugger's profiler ("--profiling" with "-d"): about once a
// second the functions the languages timed in the last frame, and at the
// end the totals of the whole run, as text on standard output.

#include "scene/debugger/script_debugger_local.h"

#include "core/os/os.h"
#include "core/string/print_string.h"
#include "core/templates/sort_array.h"

struct _ScriptDebuggerLocalProfileInfoSort {
	bool operator()(const ScriptLanguage::ProfilingInfo &p_a, const ScriptLanguage::ProfilingInfo &p_b) const {
		return p_a.total_time > p_b.total_time;
	}
};

// Seconds as the reports print them.
static float _local_profile_seconds(uint64_t p_usec) {
	return float(p_usec / 1000000.0);
}

// The share of p_part in p_whole, truncated; 0 when there is no whole to
// measure against (no frame time yet, or no self time at all).
static String _local_profile_percent(float p_part, float p_whole) {
	if (!(p_whole > 0)) {
		return "0";
	}
	return itos(int64_t(p_part * 100 / p_whole));
}

void ScriptDebuggerLocal::profiling_start() {
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->profiling_start();
	}
	print_line("BEGIN PROFILING");
	profiler_on = true;
	profile_records.resize(PROFILE_RECORDS);
	frame_seconds = idle_seconds = physics_seconds = physics_step_seconds = 0;
}

void ScriptDebuggerLocal::profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) {
	frame_seconds = p_frame_time;
	idle_seconds = p_idle_time;
	physics_seconds = p_physics_time;
	physics_step_seconds = p_physics_frame_time;
}

int ScriptDebuggerLocal::_gather_profile(bool p_frame, float &r_script_seconds) {
	// Each language writes after the last one's records; a full store asks
	// no further language.
	const int capacity = int(profile_records.size());
	int count = 0;
	for (int i = 0; i < ScriptServer::get_language_count() && count < capacity; i++) {
		ScriptLanguage *lang = ScriptServer::get_language(i);
		ScriptLanguage::ProfilingInfo *free_at = profile_records.data() + count;
		const int got = p_frame ? lang->profiling_get_frame_data(free_at, capacity - count) : lang->profiling_get_accumulated_data(free_at, capacity - count);
		count += CLAMP(got, 0, capacity - count);
	}
	SortArray<ScriptLanguage::ProfilingInfo, _ScriptDebuggerLocalProfileInfoSort> sorter;
	sorter.sort(profile_records.data(), count);
	uint64_t self_usec = 0;
	for (int i = 0; i < count; i++) {
		self_usec += profile_records[i].self_time;
	}
	r_script_seconds = _local_profile_seconds(self_usec);
	return count;
}

void ScriptDebuggerLocal::idle_poll() {
	if (!profiler_on) {
		return;
	}
	const uint64_t now = OS::get_singleton()->get_ticks_usec();
	if (now - last_profile_report_usec < 1000000) {
		return;
	}
	last_profile_report_usec = now;
	float script_seconds = 0;
	const int count = _gather_profile(true, script_seconds);
	print_line("FRAME: total: " + String::num(frame_seconds) + " script: " + String::num(script_seconds) + "/" + _local_profile_percent(script_seconds, frame_seconds) + " %");
	for (int i = 0; i < count; i++) {
		const ScriptLanguage::ProfilingInfo &info = profile_records[i];
		const float total = _local_profile_seconds(info.total_time);
		const float self = _local_profile_seconds(info.self_time);
		print_line(itos(i) + ":" + String(info.signature));
		print_line("\ttotal: " + String::num(total) + "/" + _local_profile_percent(total, frame_seconds) + " % \tself: " + String::num(self) + "/" + _local_profile_percent(self, frame_seconds) + " % tcalls: " + itos(info.call_count));
	}
}

void ScriptDebuggerLocal::profiling_end() {
	float script_seconds = 0;
	const int count = _gather_profile(false, script_seconds);
	for (int i = 0; i < count; i++) {
		const ScriptLanguage::ProfilingInfo &info = profile_records[i];
		const float total = _local_profile_seconds(info.total_time);
		const float self = _local_profile_seconds(info.self_time);
		print_line(itos(i) + ":" + String(info.signature));
		print_line("\ttotal_ms: " + String::num(total) + "\tself_ms: " + String::num(self) + "total%: " + _local_profile_percent(total, script_seconds) + "\tself%: " + _local_profile_percent(self, script_seconds) + "\tcalls: " + itos(info.call_count));
	}
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->profiling_stop();
	}
	profiler_on = false;
}
