#ifndef QV_TEST_IMAGE_FIXTURES_H
#define QV_TEST_IMAGE_FIXTURES_H

// Image files made inside a test by Debian's own tools: a Python program
// run with the system interpreter (which has Pillow) writes files into a
// TempDir. Nothing made here is committed. A PoolVector of a file's bytes
// for the memory entry points.

#include "core/templates/pool_vector.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <string>

// Runs p_program with the folder as its working directory; true on success.
inline bool make_image_fixtures(const TempDir &p_dir, const std::string &p_program) {
	p_dir.write("make_fixtures.py", "from PIL import Image\nimport struct, os\n" + p_program);
	const std::string cmd = "cd '" + p_dir.path() + "' && /usr/bin/python3 make_fixtures.py";
	return system(cmd.c_str()) == 0;
}

// Runs a shell command in the folder; true on success.
inline bool run_in_dir(const TempDir &p_dir, const std::string &p_command) {
	const std::string cmd = "cd '" + p_dir.path() + "' && " + p_command + " > /dev/null 2>&1";
	return system(cmd.c_str()) == 0;
}

inline PoolVector<uint8_t> pool_of(const std::string &p_bytes) {
	PoolVector<uint8_t> out;
	out.resize(int(p_bytes.size()));
	PoolVector<uint8_t>::Write w = out.write();
	for (size_t i = 0; i < p_bytes.size(); i++) {
		w[int(i)] = uint8_t(p_bytes[i]);
	}
	return out;
}

#endif // QV_TEST_IMAGE_FIXTURES_H
