#ifndef QV_TEST_PHASH_TABLES_H
#define QV_TEST_PHASH_TABLES_H

// Builds the three arrays of a compact hashed translation by hand: one
// bucket per used slot, every bucket with seed 1, texts stored as given
// (verbatim with their zero, or compressed). For tests and benchmarks.

#include "core/config/translation.h"

#include <string>
#include <vector>

struct PHashTable {
	struct Entry {
		std::string key;
		std::vector<uint8_t> stored; // the bytes kept in "strings"
		uint32_t text_size; // the text's UTF-8 bytes with its zero
	};
	int slots = 1;
	std::vector<Entry> entries;

	static std::vector<uint8_t> verbatim(const std::string &p_text) {
		std::vector<uint8_t> bytes(p_text.begin(), p_text.end());
		bytes.push_back(0);
		return bytes;
	}
	void add_verbatim(const std::string &p_key, const std::string &p_text) {
		entries.push_back(Entry{ p_key, verbatim(p_text), uint32_t(p_text.size() + 1) });
	}

	Ref<PHashTranslation> build() const {
		std::vector<std::vector<const Entry *>> by_slot(slots);
		for (const Entry &e : entries) {
			by_slot[PHashTranslation::hash(0, e.key.c_str()) % slots].push_back(&e);
		}
		PoolIntArray hash_table, bucket_table;
		PoolByteArray strings;
		for (int s = 0; s < slots; s++) {
			if (by_slot[s].empty()) {
				hash_table.push_back(-1);
				continue;
			}
			hash_table.push_back(bucket_table.size());
			bucket_table.push_back(by_slot[s].size());
			bucket_table.push_back(1);
			for (const Entry *e : by_slot[s]) {
				bucket_table.push_back(PHashTranslation::hash(1, e->key.c_str()));
				bucket_table.push_back(strings.size());
				bucket_table.push_back(e->stored.size());
				bucket_table.push_back(e->text_size);
				for (uint8_t b : e->stored) {
					strings.push_back(b);
				}
			}
		}
		Ref<PHashTranslation> t;
		t.instance();
		t->set("hash_table", hash_table);
		t->set("bucket_table", bucket_table);
		t->set("strings", strings);
		return t;
	}
};

#endif // QV_TEST_PHASH_TABLES_H
