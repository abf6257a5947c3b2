#ifndef QV_TEST_PROFILED_LANGUAGE_H
#define QV_TEST_PROFILED_LANGUAGE_H

// ProfiledLanguage: a script language that only reports timed functions,
// the ones a test sets for the frame and for the totals.

#include "core/object/script_language.h"

#include <algorithm>
#include <vector>

// Hands out the functions set for a frame and for the totals.
class ProfiledLanguage : public ScriptLanguage {
	static int _copy(const std::vector<ProfilingInfo> &p_from, ProfilingInfo *p_to, int p_max) {
		const int n = MIN(int(p_from.size()), p_max);
		std::copy(p_from.begin(), p_from.begin() + n, p_to);
		return n;
	}

public:
	std::vector<ProfilingInfo> frame, totals;
	int starts = 0, stops = 0;

	String get_name() const override { return "Profiled"; }
	void profiling_start() override { starts++; }
	void profiling_stop() override { stops++; }
	int profiling_get_frame_data(ProfilingInfo *p_info, int p_max) override { return _copy(frame, p_info, p_max); }
	int profiling_get_accumulated_data(ProfilingInfo *p_info, int p_max) override { return _copy(totals, p_info, p_max); }
};

inline ScriptLanguage::ProfilingInfo profiled(const char *p_signature, uint64_t p_calls, uint64_t p_total_usec, uint64_t p_self_usec) {
	ScriptLanguage::ProfilingInfo info;
	info.signature = p_signature;
	info.call_count = p_calls;
	info.total_time = p_total_usec;
	info.self_time = p_self_usec;
	return info;
}

#endif // QV_TEST_PROFILED_LANGUAGE_H
