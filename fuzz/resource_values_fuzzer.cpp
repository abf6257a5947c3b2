// The value decoder of binary resources on arbitrary bytes: each input is
// the value of one property of a resource in an otherwise valid file (a
// string table, one external entry, one internal entry). It never crashes,
// overreads, recurses past its nesting cap or allocates by a count the
// bytes cannot hold. Seeds are values the engine's own writer encodes at
// test time (tools/gen_resource_seeds.cpp).

#include "core/io/file_access_memory.h"
#include "core/io/resource_format_binary.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	return 0;
}

static void put32(std::string &r_out, uint32_t p_v) {
	for (int i = 0; i < 4; i++) {
		r_out += (char)(p_v >> (8 * i));
	}
}

static void put_text(std::string &r_out, const char *p_text) {
	const std::string t(p_text);
	put32(r_out, (uint32_t)t.size() + 1);
	r_out += t;
	r_out += '\0';
}

// The file up to the value of the main resource's one property "value".
static std::string value_file_head() {
	std::string h = "RSRC";
	for (uint32_t v : { 0u, 0u, 3u, 2u, 3u }) {
		put32(h, v);
	}
	put_text(h, "Resource");
	h.append(8 + 56, '\0');
	put32(h, 3);
	for (const char *s : { "value", "a", "b" }) {
		put_text(h, s);
	}
	put32(h, 1);
	put_text(h, "Resource");
	put_text(h, "res://fuzz/missing.res");
	put32(h, 1);
	put_text(h, "local://1");
	const uint64_t block = h.size() + 8;
	for (int i = 0; i < 8; i++) {
		h += (char)(block >> (8 * i));
	}
	put_text(h, "Resource");
	put32(h, 1); // one property
	put32(h, 0); // "value"
	return h;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20)) {
		return 0;
	}
	static const std::string head = value_file_head();
	std::string file = head + std::string((const char *)data, size) + "RSRC";
	FileAccessMemory *f = memnew(FileAccessMemory);
	f->open_custom((const uint8_t *)file.data(), (int)file.size());
	Ref<ResourceInteractiveLoaderBinary> loader = memnew(ResourceInteractiveLoaderBinary);
	loader->open(f, "res://fuzz/value.res", "res://fuzz/value.res");
	while (loader->poll() == OK) {
	}
	return 0;
}
