#ifndef QV_SETTINGS_READ_CACHE_H
#define QV_SETTINGS_READ_CACHE_H

// SettingsReadCache: the values one thread has read from settings stores, so
// that reading an unchanged store takes neither the store's lock nor the
// string name table's (interning the key cost more than the read itself).
//
// Each store carries a version that every change replaces with a fresh one
// from a counter shared by all stores (new_version), so a version names one
// state of one store: an entry made at version V answers only while its
// store still has version V, and a store made at the address of a dead one
// never matches the dead one's entries.
//
// The cache belongs to the calling thread (thread_local), so it needs no
// lock and frees nothing another thread may be reading. Keys are matched
// first by the address of their text (a copy kept in the entry pins that
// text, so the address cannot be reused for other text), then by content.
// Only plain values and text are cached: objects, containers and pool
// arrays would outlive the object database and the pool allocator in the
// thread's copies.

#include "core/string/ustring.h"
#include "core/variant/variant.h"

#include <cstdint>

namespace SettingsReadCache {

// A version no store has had before.
uint64_t new_version();

// Whether p_value may be cached.
bool can_hold(const Variant &p_value);

// The value this thread read for p_key at p_version, or null.
const Variant *find(const String &p_key, uint64_t p_version);

// Notes p_value as p_key's value at p_version.
void store(const String &p_key, uint64_t p_version, const Variant &p_value);

} // namespace SettingsReadCache

#endif // QV_SETTINGS_READ_CACHE_H
