/*
 * Stores and looks up the messages of one locale in two forms. The plain form keeps a map, which
 * is saved and loaded as one flat array of alternating source texts and translations. The compact
 * form hashes the UTF-8 key to a slot, follows the slot to a bucket, hashes again with the
 * bucket's seed and compares the result with the bucket's entries. The matching entry says where
 * the text lies and whether it must be expanded. The compact arrays are set and read through the
 * dynamic property hooks.
 */
#include "core/config/translation.h"

#include "core/config/smaz.h"
#include "core/config/translation_server.h"
#include "core/object/class_db.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"

// Stored in files, kept out of property editors.
static const uint32_t MESSAGES_USAGE = PROPERTY_USAGE_NOEDITOR | (1 << 20);

void Translation::set_locale(const String &p_locale) {
	String trimmed_locale = TranslationServer::standardize_locale(p_locale);
	if (!TranslationServer::is_locale_valid(trimmed_locale)) {
		trimmed_locale = TranslationServer::get_language_code(trimmed_locale);
		// Leaving here keeps the previous locale and sends no notification.
		ERR_FAIL_COND(!TranslationServer::is_locale_valid(trimmed_locale));
	}
	locale = trimmed_locale;
	// Without an OS object or a main loop there is nobody to notify; the locale is set all the
	// same.
	MainLoop *main_loop = OS::get_singleton() ? OS::get_singleton()->get_main_loop() : nullptr;
	if (main_loop) {
		main_loop->notification(MainLoop::NOTIFICATION_TRANSLATION_CHANGED);
	}
}

void Translation::add_message(const StringName &p_src_text, const StringName &p_xlated_text) {
	message_map[p_src_text] = p_xlated_text;
}

StringName Translation::get_message(const StringName &p_src_text) const {
	const Map<StringName, StringName>::Element *E = message_map.find(p_src_text);
	return E ? E->value() : StringName();
}

void Translation::erase_message(const StringName &p_src_text) {
	message_map.erase(p_src_text);
}

PoolStringArray Translation::get_message_list() const {
	PoolStringArray list;
	for (const Map<StringName, StringName>::Element *E = message_map.front(); E; E = E->next()) {
		list.push_back(E->key());
	}
	return list;
}

PoolStringArray Translation::_get_messages() const {
	PoolStringArray messages;
	// Two strings per message, so three messages fill indices 0 to 5. Sizing the array first lets
	// the loop write by index.
	messages.resize(message_map.size() * 2);
	PoolStringArray::Write w = messages.write();
	int i = 0;
	for (const Map<StringName, StringName>::Element *E = message_map.front(); E; E = E->next()) {
		w[i++] = E->key();
		w[i++] = E->value();
	}
	return messages;
}

void Translation::_set_messages(const PoolStringArray &p_messages) {
	const int msg_count = p_messages.size();
	// An odd count means a source text without its translation; the array is refused before
	// anything is added.
	ERR_FAIL_COND(msg_count % 2);
	PoolStringArray::Read r = p_messages.read();
	for (int i = 0; i < msg_count; i += 2) {
		// Pairs are merged into the map: messages already there stay, and when a key comes again
		// the later value wins.
		add_message(r[i], r[i + 1]);
	}
}

void Translation::_bind_methods() {
	ClassDB::bind_method("set_locale", &Translation::set_locale);
	ClassDB::bind_method("get_locale", &Translation::get_locale);
	ClassDB::bind_method("add_message", &Translation::add_message);
	ClassDB::bind_method("get_message", &Translation::get_message);
	ClassDB::bind_method("erase_message", &Translation::erase_message);
	ClassDB::bind_method("get_message_list", &Translation::get_message_list);
	ClassDB::bind_method("get_message_count", &Translation::get_message_count);
	ClassDB::bind_method("_set_messages", &Translation::_set_messages);
	ClassDB::bind_method("_get_messages", &Translation::_get_messages);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_STRING_ARRAY, "messages", PROPERTY_HINT_NONE, "", MESSAGES_USAGE), "_set_messages", "_get_messages");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "locale"), "set_locale", "get_locale");
}

/* PHashTranslation */

uint32_t PHashTranslation::hash(uint32_t p_seed, const char *p_text) {
	uint32_t h = p_seed ? p_seed : 0x01000193;
	for (const char *c = p_text; *c; c++) {
		// Arithmetic wraps at 32 bits. A byte from 0x80 up also flips the upper 24 bits, as 0xC3
		// enters as 0xFFFFFFC3, so stored hashes match only if they were computed the same way.
		// With seed 0, "A" gives 0x26027A28.
		h = (h * 0x01000193) ^ (uint32_t)(int32_t)(int8_t)*c;
	}
	return h;
}

String PHashTranslation::_read_entry(const uint32_t *p_entry) const {
	// Widened to 64 bits so that the sum below cannot wrap: in 32 bits, 0xFFFFFFFF + 2 would give
	// 1 and pass the check.
	const uint64_t offset = p_entry[1];
	const uint64_t stored_size = p_entry[2];
	const uint64_t text_size = p_entry[3];
	if (offset + stored_size > (uint64_t)strings.size()) {
		return String();
	}
	PoolByteArray::Read r = strings.read();
	const uint8_t *stored = r.ptr() + offset;

	String text;
	// Equal sizes mark a verbatim text. Its size counts the terminating zero, so the loop finds
	// the real length first.
	if (stored_size == text_size) {
		int length = 0;
		while (length < (int)text_size && stored[length]) {
			length++;
		}
		text.parse_utf8((const char *)stored, length);
		return text;
	}
	// Each compressed byte expands to at most 8: a larger text size cannot
	// be honest, and must not size the buffer.
	const int room = (int)MIN(MIN(text_size, stored_size * 8), (uint64_t)INT32_MAX - 1);
	Vector<uint8_t> expanded;
	if (expanded.resize(room + 1) != OK) {
		return String(); // refused, and reported, by the buffer: no text
	}
	uint8_t *out = expanded.ptrw();
	const int written = smaz_decompress(stored, (int)stored_size, out, room);
	// The expansion adds no terminator; the extra byte allocated above holds it even when all the
	// room was used.
	out[written] = 0;
	text.parse_utf8((const char *)out);
	return text;
}

StringName PHashTranslation::get_message(const StringName &p_src_text) const {
	const int slots = hash_table.size();
	if (slots == 0) {
		return StringName();
	}
	const CharString key = String(p_src_text).utf8();
	const uint32_t first = hash(0, key.get_data());
	const int32_t bucket_start = hash_table.read()[first % (uint32_t)slots];
	const int words = bucket_table.size();
	// A bucket needs at least its count and seed words: with 12 words in the table, the last start
	// accepted is 10.
	if (bucket_start < 0 || bucket_start > words - 2) {
		return StringName();
	}

	PoolIntArray::Read buckets = bucket_table.read();
	const uint32_t *bucket = (const uint32_t *)buckets.ptr() + bucket_start;
	const int count = (int32_t)bucket[0];
	const uint32_t second = hash(bucket[1], key.get_data());
	// The whole entries that fit behind the two header words: a bucket at word 2 of 12 has room
	// for (12 - 2 - 2) / 4 = 2, whatever its count says. A negative count runs no iteration.
	const int64_t entries_room = (words - bucket_start - 2) / 4;
	for (int64_t i = 0; i < count && i < entries_room; i++) {
		const uint32_t *entry = bucket + 2 + i * 4;
		if (entry[0] == second) {
			return StringName(_read_entry(entry));
		}
	}
	return StringName();
}

bool PHashTranslation::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "hash_table") {
		hash_table = p_value;
	} else if (name == "bucket_table") {
		bucket_table = p_value;
	} else if (name == "strings") {
		strings = p_value;
	} else if (name == "load_from") {
		generate(p_value);
	} else {
		return false;
	}
	return true;
}

// "load_from" can be set but not read back, since no source translation is kept.
bool PHashTranslation::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "hash_table") {
		r_ret = hash_table;
	} else if (name == "bucket_table") {
		r_ret = bucket_table;
	} else if (name == "strings") {
		r_ret = strings;
	} else {
		return false;
	}
	return true;
}

void PHashTranslation::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "hash_table"));
	p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "bucket_table"));
	p_list->push_back(PropertyInfo(Variant::POOL_BYTE_ARRAY, "strings"));
	p_list->push_back(PropertyInfo(Variant::OBJECT, "load_from", PROPERTY_HINT_RESOURCE_TYPE, "Translation", PROPERTY_USAGE_EDITOR));
}

void PHashTranslation::_bind_methods() {
	ClassDB::bind_method("generate", &PHashTranslation::generate);
}
