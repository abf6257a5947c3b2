// The XML pull parser on arbitrary bytes: every scan stops at the end of the
// data and reading ends; seeking to each node's offset reads a node again.

#include "core/io/xml_parser.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size == 0 || size > (1 << 20)) {
		return 0;
	}
	Ref<XMLParser> p;
	p.instance();
	Vector<uint8_t> buf;
	buf.resize(size);
	memcpy(buf.ptrw(), data, size);
	p->open_buffer(buf);
	Vector<uint64_t> offsets;
	size_t reads = 0;
	while (p->read() == OK) {
		if (++reads > size + 1) {
			__builtin_trap(); // reading must move forward
		}
		offsets.push_back(p->get_node_offset());
		for (int i = 0; i < p->get_attribute_count(); i++) {
			p->get_attribute_value(p->get_attribute_name(i));
		}
		if (p->get_node_type() == XMLParser::NODE_TEXT) {
			p->get_node_data();
		}
	}
	for (int i = 0; i < offsets.size() && i < 64; i++) {
		p->seek(offsets[i]);
		p->skip_section();
	}
	return 0;
}
