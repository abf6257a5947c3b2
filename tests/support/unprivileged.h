#ifndef QV_TEST_UNPRIVILEGED_H
#define QV_TEST_UNPRIVILEGED_H

// AsUnprivileged: while alive, the process's effective user and group are
// those of "nobody" (65534) when it runs as root, so a test run as root
// still meets the permission refusals a user meets; the real ids stay
// root, which lets the destructor take the effective ones back. Not root:
// nothing changes, the user's own refusals apply. The test's folders must
// let "nobody" in (open() makes them 0755 when root).

#include "tests/support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

class AsUnprivileged {
	bool switched = false;

public:
	// Lets "nobody" search p_dir, which mkdtemp made private.
	static void open(const TempDir &p_dir) {
		if (geteuid() == 0) {
			chmod(p_dir.path().c_str(), 0755);
		}
	}

	// Whether permissions now hold for this process.
	bool active() const { return geteuid() != 0; }

	AsUnprivileged() {
		if (geteuid() == 0 && setegid(65534) == 0) {
			switched = seteuid(65534) == 0;
			if (!switched) {
				setegid(0);
			}
		}
	}
	~AsUnprivileged() {
		if (switched) {
			seteuid(0);
			setegid(0);
		}
	}
	AsUnprivileged(const AsUnprivileged &) = delete;
	AsUnprivileged &operator=(const AsUnprivileged &) = delete;
};

#endif // QV_TEST_UNPRIVILEGED_H
