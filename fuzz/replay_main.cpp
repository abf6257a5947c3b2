// Replays a fuzz target's seed corpus without libFuzzer, inside the test
// build: `fuzz_replay TARGET PATH...` runs the named target over every file of
// the folders or files named. Fails for an unknown target, when an input
// cannot be read, or when there is no input at all.

#include "core/register_core_types.h"
#include "fuzz/fuzz_at_exit.h"
#include "fuzz/fuzz_entry.h"
#include "tests/support/test_os.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

static const FuzzEntry *find_target(const char *p_name) {
	for (const FuzzEntry *e = fuzz_entries; e->name; e++) {
		if (strcmp(e->name, p_name) == 0) {
			return e;
		}
	}
	return nullptr;
}

static bool run_file(const FuzzEntry &target, const std::string &path) {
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
	target.run(buf.data(), buf.size());
	return true;
}

int main(int argc, char **argv) {
	const FuzzEntry *target = argc > 1 ? find_target(argv[1]) : nullptr;
	if (!target) {
		fprintf(stderr, "usage: fuzz_replay TARGET PATH...; targets:");
		for (const FuzzEntry *e = fuzz_entries; e->name; e++) {
			fprintf(stderr, " %s", e->name);
		}
		fprintf(stderr, "\n");
		return 1;
	}

	TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();

	int files = 0;
	bool ok = true;
	for (int i = 2; i < argc; i++) {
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
				ok = run_file(*target, std::string(argv[i]) + "/" + e->d_name) && ok;
				files++;
			}
			if (d) {
				closedir(d);
			}
		} else {
			ok = run_file(*target, argv[i]) && ok;
			files++;
		}
	}

	fuzz_exit::run(); // what a target kept goes while the core stands
	unregister_core_types();
	os.finalize_core();
	printf("replayed %d inputs\n", files);
	if (files == 0) {
		fprintf(stderr, "no inputs: a corpus replay must replay something\n");
		ok = false;
	}
	return ok ? 0 : 1;
}
