#ifndef QV_FUZZ_TEMP_FILE_H
#define QV_FUZZ_TEMP_FILE_H

// FuzzTempFile: for readers that take a path, not bytes: each input is
// written to one file in a folder of the run's own (under $TMPDIR), which
// goes when the run ends.

#include "core/string/ustring.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

class FuzzTempFile {
	std::string dir;
	std::string path;

public:
	// The file's name inside the folder (its extension picks the reader).
	explicit FuzzTempFile(const char *p_name) {
		const char *tmp = getenv("TMPDIR");
		std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv_fuzz_XXXXXX";
		if (mkdtemp(&templ[0])) {
			dir = templ;
			path = dir + "/" + p_name;
		}
	}
	~FuzzTempFile() {
		if (!dir.empty()) {
			unlink(path.c_str());
			rmdir(dir.c_str());
		}
	}
	// Writes the input; an empty String when that failed.
	String write(const uint8_t *p_data, size_t p_size) const {
		FILE *f = dir.empty() ? nullptr : fopen(path.c_str(), "wb");
		if (!f) {
			return String();
		}
		const bool whole = fwrite(p_data, 1, p_size, f) == p_size;
		fclose(f);
		return whole ? String(path.c_str()) : String();
	}
};

#endif // QV_FUZZ_TEMP_FILE_H
