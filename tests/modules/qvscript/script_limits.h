#ifndef QV_TEST_SCRIPT_LIMITS_H
#define QV_TEST_SCRIPT_LIMITS_H

// Runs a script of a test's project with memory running out, two ways:
//  - under the address sanitizer, its allocator refusing every block over a
//    cap (an address-space limit cannot be set under its shadow): a size
//    the refusal is certain for;
//  - in the program built without sanitizers, with little memory left: a
//    limit on its address space, which the script fills first
//    (leave_little_memory below), for copies no larger than what they copy,
//    which a cap on one block cannot refuse.

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// A fixed name (not the file's own unit name): two files of one batch share it.
namespace script_limits {

#ifdef __SANITIZE_ADDRESS__
// Runs p_script in p_dir with the sanitizer's allocator refusing every
// block over p_cap_mb MiB, as a process with little memory left meets refusals.
inline QuovenRun run_with_allocation_cap(const TempDir &p_dir, const std::string &p_script, int p_cap_mb) {
	QuovenRunOptions options;
	options.cwd = p_dir.path();
	options.home = p_dir.path("home");
	const char *asan = getenv("ASAN_OPTIONS");
	options.extra_env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "allocator_may_return_null=1:max_allocation_size_mb=" + std::to_string(p_cap_mb));
	options.time_limit_s = 120; // work that goes on after a refusal, piece after piece, takes minutes
	return run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", p_script }, options);
}

inline void expect_no_sanitizer_report(const QuovenRun &p_run) {
	for (const char *bad : { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error" }) {
		EXPECT_EQ(p_run.err.find(bad), std::string::npos) << p_run.err.substr(0, 3000);
	}
}
#endif

// The program that can run under an address-space limit: the sanitizers'
// shadow is larger than any, so under them it is the one built without
// (scripts/test.sh names it in QV_UNSANITIZED_BARE); empty when there is none.
inline std::string little_memory_exe() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	const char *plain = getenv("QV_UNSANITIZED_BARE");
	return plain ? plain : "";
#else
	return quoven_bare_exe();
#endif
}

// A script base (res://little_memory.qv) whose leave_little_memory() takes
// blocks of 32 MiB until one is refused and gives one back: less than
// 64 MiB is left, so one block of 64 MiB or more is always refused.
inline void write_little_memory_base(TempDir &p_dir) {
	p_dir.write("little_memory.qv",
			"extends SceneTree\n"
			"var _held = []\n"
			"func leave_little_memory():\n"
			"\twhile true:\n"
			"\t\tvar block = PoolByteArray()\n"
			"\t\tblock.resize(32 << 20)\n"
			"\t\tif block.size() != 32 << 20:\n"
			"\t\t\tbreak\n"
			"\t\t_held.append(block)\n"
			"\t_held.pop_back()\n");
}

// Runs p_script in p_dir under 2,000,000 KiB of address space.
inline QuovenRun run_with_little_memory_left(const std::string &p_exe, const TempDir &p_dir, const std::string &p_script) {
	QuovenRunOptions options;
	options.cwd = p_dir.path();
	options.home = p_dir.path("home");
	options.address_space = rlim_t(2000000) << 10;
	options.time_limit_s = 120;
	return run_quoven(p_exe.c_str(), { "--audio-driver", "Dummy", "--script", p_script }, options);
}

} // namespace script_limits

#endif // QV_TEST_SCRIPT_LIMITS_H
