// Replays a fuzz target's seed corpus (every file of the folders or files
// named on the command line) without libFuzzer, inside the test build. Fails
// when an input cannot be read or when there is no input at all.

#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static bool run_file(const std::string &path) {
	FILE *f = fopen(path.c_str(), "rb");
	if (!f) {
		fprintf(stderr, "cannot open %s\n", path.c_str());
		return false;
	}
	std::vector<uint8_t> buf;
	uint8_t chunk[4096];
	size_t n;
	while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
		buf.insert(buf.end(), chunk, chunk + n);
	}
	fclose(f);
	LLVMFuzzerTestOneInput(buf.data(), buf.size());
	return true;
}

int main(int argc, char **argv) {
	TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();

	int files = 0;
	bool ok = true;
	for (int i = 1; i < argc; i++) {
		struct stat st;
		if (stat(argv[i], &st) != 0) {
			fprintf(stderr, "missing %s\n", argv[i]);
			ok = false;
			continue;
		}
		if (S_ISDIR(st.st_mode)) {
			DIR *d = opendir(argv[i]);
			struct dirent *e;
			while (d && (e = readdir(d))) {
				if (e->d_name[0] == '.') {
					continue;
				}
				ok = run_file(std::string(argv[i]) + "/" + e->d_name) && ok;
				files++;
			}
			if (d) {
				closedir(d);
			}
		} else {
			ok = run_file(argv[i]) && ok;
			files++;
		}
	}

	unregister_core_types();
	os.finalize_core();
	printf("replayed %d inputs\n", files);
	if (files == 0) {
		fprintf(stderr, "no inputs: a corpus replay must replay something\n");
		ok = false;
	}
	return ok ? 0 : 1;
}
