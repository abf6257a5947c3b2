#ifndef QV_PACK_FUZZ_SUPPORT_H
#define QV_PACK_FUZZ_SUPPORT_H

// Shared by the pack and ZIP fuzz targets: the input goes to a file of this
// process's own (the readers open packs by path), and after loading, every
// registered file is opened and read, forwards and after seeks, so damaged
// sizes and offsets are exercised, not only the directory.

#include "core/io/file_access_pack.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

// A path in the temporary folder with the given extension, unique to this process.
inline std::string fuzz_input_path(const char *p_extension) {
	const char *tmp = getenv("TMPDIR");
	return std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-fuzz-" + std::to_string(getpid()) + "." + p_extension;
}

inline bool fuzz_write_input(const std::string &p_path, const uint8_t *p_data, size_t p_size) {
	FILE *f = fopen(p_path.c_str(), "wb");
	if (!f) {
		return false;
	}
	bool ok = fwrite(p_data, 1, p_size, f) == p_size;
	return fclose(f) == 0 && ok;
}

// Reads one packed file: all of it, then again after seeks back and forth.
inline void fuzz_read_file(const String &p_path) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return;
	}
	uint8_t buf[4096];
	const uint64_t len = f->get_len();
	for (int i = 0; i < 64 && f->get_buffer(buf, sizeof(buf)) > 0; i++) {
	}
	f->seek(len / 2);
	f->get_buffer(buf, 16);
	f->seek(0);
	f->get_32();
	f->seek_end(-3);
	f->get_buffer(buf, 8);
	memdelete(f);
}

// Opens every file of the pack tree (at most p_budget of them).
inline void fuzz_read_tree(DirAccessPack &p_dir, const String &p_path, int &r_budget) {
	List<String> dirs;
	p_dir.list_dir_begin();
	for (String name = p_dir.get_next(); !name.empty() && r_budget > 0; name = p_dir.get_next()) {
		if (p_dir.current_is_dir()) {
			dirs.push_back(name);
		} else {
			r_budget--;
			fuzz_read_file(p_path + name);
		}
	}
	p_dir.list_dir_end();
	for (List<String>::Element *E = dirs.front(); E && r_budget > 0; E = E->next()) {
		if (p_dir.change_dir(E->get()) == OK) {
			fuzz_read_tree(p_dir, p_path + E->get() + "/", r_budget);
			p_dir.change_dir("..");
		}
	}
}

// Writes the input to a file with the extension, lets p_load register it
// with a fresh registry, and reads every file it registered.
template <class F>
void fuzz_load_and_read(const uint8_t *p_data, size_t p_size, const char *p_extension, F p_load) {
	if (p_size > (1 << 20)) {
		return;
	}
	const std::string path = fuzz_input_path(p_extension);
	if (!fuzz_write_input(path, p_data, p_size)) {
		return;
	}
	{
		PackedData packs;
		p_load(packs, String(path.c_str()));
		DirAccessPack dir;
		int budget = 64;
		fuzz_read_tree(dir, "res://", budget);
	}
	remove(path.c_str());
}

#endif // QV_PACK_FUZZ_SUPPORT_H
