#include "core/config/settings_read_cache.h"

#include "core/templates/hash_map.h"

#include <atomic>

namespace {

std::atomic<uint64_t> last_version{ 0 };

struct Entry {
	Variant value;
	uint64_t version = 0; // 0: no value (versions start at 1)
};

// One entry per recently used key text, chosen by the text's address.
struct AddressSlot {
	String key; // pins the text whose address the slot is found by
	Entry entry;
};

struct ThreadCache {
	static const int SLOTS = 64;
	AddressSlot by_address[SLOTS];
	HashMap<String, Entry, HashMapHasherDefault, HashMapComparatorDefault<String>, 3, 1> by_text;

	static int slot_of(const CharType *p_text) {
		const uintptr_t a = (uintptr_t)p_text;
		return (int)((a >> 4) ^ (a >> 10)) & (SLOTS - 1);
	}
};

ThreadCache &thread_cache() {
	static thread_local ThreadCache cache;
	return cache;
}

} // namespace

namespace SettingsReadCache {

uint64_t new_version() {
	return last_version.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool can_hold(const Variant &p_value) {
	// Plain values and text only: objects, containers and pool arrays belong
	// to tables that are torn down before a thread's cache is.
	switch (p_value.get_type()) {
		case Variant::BOOL:
		case Variant::INT:
		case Variant::REAL:
		case Variant::STRING:
		case Variant::VECTOR2:
		case Variant::RECT2:
		case Variant::VECTOR3:
		case Variant::TRANSFORM2D:
		case Variant::PLANE:
		case Variant::QUAT:
		case Variant::AABB:
		case Variant::BASIS:
		case Variant::TRANSFORM:
		case Variant::COLOR:
			return true;
		default:
			return false;
	}
}

const Variant *find(const String &p_key, uint64_t p_version) {
	const CharType *text = p_key.ptr();
	if (!text) {
		return nullptr;
	}
	ThreadCache &cache = thread_cache();
	AddressSlot &slot = cache.by_address[ThreadCache::slot_of(text)];
	if (slot.key.ptr() == text && slot.entry.version == p_version) {
		return &slot.entry.value;
	}
	const Entry *e = cache.by_text.find_value(p_key);
	if (!e || e->version != p_version) {
		return nullptr;
	}
	slot.key = p_key;
	slot.entry = *e;
	return &slot.entry.value;
}

void store(const String &p_key, uint64_t p_version, const Variant &p_value) {
	const CharType *text = p_key.ptr();
	if (!text) {
		return;
	}
	ThreadCache &cache = thread_cache();
	Entry &e = cache.by_text[p_key];
	e.value = p_value;
	e.version = p_version;
	AddressSlot &slot = cache.by_address[ThreadCache::slot_of(text)];
	slot.key = p_key;
	slot.entry = e;
}

} // namespace SettingsReadCache
