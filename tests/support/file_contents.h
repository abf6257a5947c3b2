#ifndef QV_TEST_FILE_CONTENTS_H
#define QV_TEST_FILE_CONTENTS_H

// Reading whole files through the engine's file access (so packs serve the
// paths they hold), for comparing bytes in assertions.

#include "core/io/file_access.h"

#include <string>

// get_len() bytes from the current position (fewer when the file has fewer).
inline std::string read_len(FileAccess *p_f) {
	std::string out(p_f->get_len(), '\0');
	int got = out.empty() ? 0 : p_f->get_buffer((uint8_t *)&out[0], (int)out.size());
	out.resize(got < 0 ? 0 : got);
	return out;
}

// The file's bytes, or "<not open>" when FileAccess::open fails.
inline std::string read_file(const String &p_path) {
	FileAccessRef f(FileAccess::open(p_path, FileAccess::READ));
	return f ? read_len(f.get()) : "<not open>";
}

#endif // QV_TEST_FILE_CONTENTS_H
