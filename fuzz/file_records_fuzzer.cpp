// The File object's records read back from arbitrary bytes: stored values
// (a 32-bit length, then the value's encoding), length-prefixed strings and
// delimited lines. A length the file does not hold is refused without
// allocating it; objects are never decoded; every loop ends at the end.

#include "core/bind/file_bind.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

namespace {

// Reads with p_read until the end, or until a read moves nowhere.
template <class F>
void read_all(_File &p_file, F p_read) {
	p_file.seek(0);
	int64_t last = -1;
	while (!p_file.eof_reached() && p_file.get_position() != last) {
		last = p_file.get_position();
		p_read();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20)) {
		return 0;
	}
	static const std::string path = "/tmp/qv_file_records_fuzz_" + std::to_string(getpid());
	FILE *out = fopen(path.c_str(), "wb");
	if (!out) {
		return 0;
	}
	fwrite(data, 1, size, out);
	fclose(out);

	Ref<_File> file = memnew(_File);
	if (file->open(path.c_str(), _File::READ) == OK) {
		read_all(*file, [&] { file->get_var(false); });
		read_all(*file, [&] { file->get_pascal_string(); });
		read_all(*file, [&] { file->get_csv_line(","); });
		file->set_endian_swap(true);
		read_all(*file, [&] { file->get_var(false); });
		file->get_as_text();
	}
	file.unref();
	unlink(path.c_str());
	return 0;
}
