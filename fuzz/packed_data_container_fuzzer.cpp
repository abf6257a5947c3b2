// A packed data buffer as a resource file hands it over: the root and every
// nested container are walked as a script would (size, iteration, lookup of
// each key found and of a few made-up ones). Nothing read may overrun the
// buffer or crash; a damaged item reads as a failed lookup.

#include "core/io/packed_data_container.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

namespace {

// Items shared by several containers are reached once per path: the walk
// stops after a fixed number of visits, as a script's own loop would.
struct Walk {
	int visits_left = 2048;

	template <class T>
	void container(T *p_container, int p_depth) {
		if (p_depth > 16 || --visits_left < 0) {
			return;
		}
		p_container->size();
		static const Variant probes[] = { Variant(0), Variant(1), Variant(-1), Variant(1e9), Variant("a"), Variant() };
		for (const Variant &probe : probes) {
			bool valid = false;
			p_container->getvar(probe, &valid);
		}
		Array iter;
		iter.push_back(Variant());
		bool more = p_container->_iter_init(iter);
		while (more && visits_left-- > 0) {
			Variant item = p_container->_iter_get(iter[0]);
			value(item, p_container, p_depth);
			more = p_container->_iter_next(iter);
		}
	}

	template <class T>
	void value(const Variant &p_item, T *p_container, int p_depth) {
		Ref<PackedDataContainerRef> nested = p_item;
		if (nested.is_valid()) {
			container(nested.ptr(), p_depth + 1);
			return;
		}
		// A dictionary's iteration gives its keys: each is looked up too.
		bool valid = false;
		Variant found = p_container->getvar(p_item, &valid);
		Ref<PackedDataContainerRef> inner = found;
		if (inner.is_valid()) {
			container(inner.ptr(), p_depth + 1);
		}
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 16)) {
		return 0;
	}
	PoolVector<uint8_t> bytes;
	bytes.resize((int)size);
	if (size) {
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), data, size);
	}
	Ref<PackedDataContainer> packed;
	packed.instance();
	packed->_set_data(bytes);
	Walk walk;
	walk.container(packed.ptr(), 0);
	return 0;
}
