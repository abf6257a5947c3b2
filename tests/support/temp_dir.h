#ifndef QV_TEST_TEMP_DIR_H
#define QV_TEST_TEMP_DIR_H

// TempDir: a fresh folder of the test's own (mkdtemp), removed with all it
// holds when the object goes. Removal never follows symbolic links, so a
// fixture may point links anywhere. Helpers make files, folders and links
// by paths relative to the folder.

#include "core/string/ustring.h"
#include "tests/support/stdio_read.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class TempDir {
	std::string root;
	bool owned = false; // made here: removed with all it holds

	static int _remove_entry(const char *p_path, const struct stat *, int, struct FTW *) {
		::remove(p_path);
		return 0;
	}

public:
	// The absolute path of p_rel inside the folder (the folder itself for "").
	std::string path(const std::string &p_rel = "") const { return p_rel.empty() ? root : root + "/" + p_rel; }
	// The same as an engine String.
	String str(const std::string &p_rel = "") const { return String(path(p_rel).c_str()); }

	void write(const std::string &p_rel, const std::string &p_bytes) const {
		FILE *f = fopen(path(p_rel).c_str(), "wb");
		if (f) {
			fwrite(p_bytes.data(), 1, p_bytes.size(), f);
			fclose(f);
		}
	}
	// p_head, p_count copies of p_unit, then p_tail, written in small pieces:
	// a large file for a test that cannot make a block of its size (one under
	// an allocation cap).
	void write_large(const std::string &p_rel, const std::string &p_head, const std::string &p_unit, int p_count, const std::string &p_tail = "") const {
		FILE *f = fopen(path(p_rel).c_str(), "wb");
		if (!f) {
			return;
		}
		fwrite(p_head.data(), 1, p_head.size(), f);
		std::string piece;
		for (int i = 0; i < 1024; i++) {
			piece += p_unit;
		}
		for (int left = p_count; left > 0; left -= 1024) {
			fwrite(piece.data(), p_unit.size(), left < 1024 ? left : 1024, f);
		}
		fwrite(p_tail.data(), 1, p_tail.size(), f);
		fclose(f);
	}
	// The file's bytes; "<missing>" when it cannot be read.
	std::string read(const std::string &p_rel) const {
		FILE *f = fopen(path(p_rel).c_str(), "rb");
		if (!f) {
			return "<missing>";
		}
		std::string out = read_stream(f);
		fclose(f);
		return out;
	}
	bool exists(const std::string &p_rel) const {
		struct stat st;
		return lstat(path(p_rel).c_str(), &st) == 0;
	}
	void mkdir(const std::string &p_rel) const { ::mkdir(path(p_rel).c_str(), 0755); }
	// A link at p_rel pointing at p_target (taken as it is).
	void link(const std::string &p_target, const std::string &p_rel) const { ::symlink(p_target.c_str(), path(p_rel).c_str()); }
	// Copies what the folder p_from holds, folders and all, into this one
	// (links stay links); false when any entry could not be copied.
	bool copy_from(const std::string &p_from) const {
		std::error_code ec;
		std::filesystem::copy(p_from, root, std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
		return !ec;
	}

	// p_base: where to make the folder (TMPDIR or /tmp when empty).
	explicit TempDir(const std::string &p_base = "") {
		std::string base = p_base;
		if (base.empty()) {
			const char *tmp = getenv("TMPDIR");
			base = tmp && *tmp ? tmp : "/tmp";
		}
		std::string templ = base + "/qv-test-XXXXXX";
		char *made = mkdtemp(&templ[0]);
		// Unmade (a full disk): a folder that cannot exist, so the test's
		// writes fail instead of landing in the file system's root.
		root = made ? made : "/nonexistent/qv-test-unmade";
		owned = made != nullptr;
	}
	~TempDir() {
		if (owned) {
			nftw(root.c_str(), _remove_entry, 16, FTW_DEPTH | FTW_PHYS);
		}
	}
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;
};

// Sets an environment variable for a scope (null: unsets it), then restores it.
class ScopedEnv {
	std::string name;
	std::string old_value;
	bool had_value;

public:
	ScopedEnv(const char *p_name, const char *p_value) :
			name(p_name) {
		const char *old = getenv(p_name);
		had_value = old != nullptr;
		old_value = old ? old : "";
		if (p_value) {
			setenv(p_name, p_value, 1);
		} else {
			unsetenv(p_name);
		}
	}
	~ScopedEnv() {
		if (had_value) {
			setenv(name.c_str(), old_value.c_str(), 1);
		} else {
			unsetenv(name.c_str());
		}
	}
	ScopedEnv(const ScopedEnv &) = delete;
	ScopedEnv &operator=(const ScopedEnv &) = delete;
};

#endif // QV_TEST_TEMP_DIR_H
