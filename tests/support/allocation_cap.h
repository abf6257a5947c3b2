#ifndef QV_TEST_ALLOCATION_CAP_H
#define QV_TEST_ALLOCATION_CAP_H

// Runs a test's body again in a child process whose allocator refuses every
// block over 1 MiB: the address sanitizer's own cap, which the test build
// has. A container then meets a refusal after a few megabytes, so the paths
// that handle an allocation failure run without taking gigabytes. Without
// the sanitizer the test is skipped. Pool arrays need a larger cap: their
// table of records, made at start-up, is one block of some megabytes.
//
//   TEST(Area, Case) {
//       if (!in_allocation_capped_child("Area.Case")) {
//           return; // the parent: the child's verdict is checked
//       }
//       ... the body, under the cap ...
//       end_allocation_capped_body();
//   }

#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

// The code a passing body ends its child with.
const int ALLOCATION_CAP_PASSED = 42;

// True in the child (run the body); in the parent, runs the child (the test
// p_test_name only, blocks capped at p_cap_mb MiB) and checks that it
// passed, then false.
inline bool in_allocation_capped_child(const char *p_test_name, int p_cap_mb = 1) {
#ifndef __SANITIZE_ADDRESS__
	(void)p_test_name;
	(void)p_cap_mb;
	[]() { GTEST_SKIP() << "needs the address sanitizer's allocation cap"; }();
	return false;
#else
	if (getenv("QV_TEST_ALLOCATION_CAP")) {
		return true;
	}
	const char *asan = getenv("ASAN_OPTIONS");
	const std::string options = std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "allocator_may_return_null=1:max_allocation_size_mb=" + std::to_string(p_cap_mb);
	const std::string filter = std::string("--gtest_filter=") + p_test_name;
	const int status = run_in_child([&]() {
		// The sanitizer's warning for each refused block is no news here.
		const int null_fd = open("/dev/null", O_WRONLY);
		dup2(null_fd, 1);
		dup2(null_fd, 2);
		putenv((char *)options.c_str());
		setenv("QV_TEST_ALLOCATION_CAP", "1", 1);
		execl("/proc/self/exe", "test", filter.c_str(), (char *)nullptr);
		return 127;
	});
	// Only that code says the body ran in the child and passed there.
	EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == ALLOCATION_CAP_PASSED) << "child status " << status;
	return false;
#endif
}

// Ends a body that passed in its child, before the rest of the run.
inline void end_allocation_capped_body() {
	if (!::testing::Test::HasFailure()) {
		_exit(ALLOCATION_CAP_PASSED);
	}
}

// A call made under the cap, and whether it gave its failure result.
struct RefusedCall {
	const char *call;
	std::function<bool()> refused; // true: the failure result came back
};

// Each call gives its failure result, with at least one report (the
// container's refusal).
inline void expect_refused_calls(const std::vector<RefusedCall> &p_calls) {
	for (const RefusedCall &c : p_calls) {
		SCOPED_TRACE(c.call);
		ErrorCapture capture;
		EXPECT_TRUE(c.refused());
		EXPECT_GE(capture.count(), 1u);
	}
}

// Bytes of address space the process has mapped (VmSize).
inline rlim_t mapped_bytes() {
	FILE *f = fopen("/proc/self/status", "r");
	char line[256];
	rlim_t kb = 0;
	while (f && fgets(line, sizeof(line), f)) {
		if (sscanf(line, "VmSize: %lu kB", &kb) == 1) {
			break;
		}
	}
	if (f) {
		fclose(f);
	}
	return kb * 1024;
}

// While alive, the address space may grow by p_room bytes only: a block
// larger than that cannot be mapped and the allocator refuses it, while the
// small blocks of reports still find room. For blocks the allocation cap
// lets through, made before the limit (run under a cap that allows them).
class AddressSpaceRoom {
	struct rlimit old_limit;
	bool set = false;

public:
	explicit AddressSpaceRoom(rlim_t p_room = 2 << 20) {
		if (getrlimit(RLIMIT_AS, &old_limit) == 0) {
			struct rlimit limit = old_limit;
			limit.rlim_cur = mapped_bytes() + p_room;
			set = setrlimit(RLIMIT_AS, &limit) == 0;
		}
		EXPECT_TRUE(set);
	}
	~AddressSpaceRoom() {
		if (set) {
			setrlimit(RLIMIT_AS, &old_limit);
		}
	}
	AddressSpaceRoom(const AddressSpaceRoom &) = delete;
	AddressSpaceRoom &operator=(const AddressSpaceRoom &) = delete;
};

#ifdef __SANITIZE_ADDRESS__
extern "C" void __sanitizer_purge_allocator();
#endif

// An address-space room counted from the live blocks: the sanitizer keeps
// freed blocks mapped for a while and unmaps them when its quarantine
// fills, which would give a room made before that much more space than it
// says.
inline AddressSpaceRoom room_from_live_blocks(rlim_t p_room = 2 << 20) {
#ifdef __SANITIZE_ADDRESS__
	__sanitizer_purge_allocator();
#endif
	return AddressSpaceRoom(p_room);
}

#endif // QV_TEST_ALLOCATION_CAP_H
