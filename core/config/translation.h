#ifndef QV_TRANSLATION_H
#define QV_TRANSLATION_H

// Translation: a resource holding the translated texts of one locale, a map
// from source message to translated message.
//
// PHashTranslation: its compact read-only form. Messages are found through
// two hash levels over three arrays (slots, buckets, stored texts); source
// texts are not stored, so a message that hashes like a stored one gets its
// text. Stored texts are verbatim (with their terminating zero) or
// compressed against the Smaz codebook. The lookup trusts nothing in the
// arrays: an index, offset or size outside them answers "no translation".
//
// Neither class locks: a translation is filled on one thread (loading) and
// only read afterwards. The locale is always a code of the locale table.

#include "core/object/resource.h"
#include "core/templates/map.h"
#include "core/templates/pool_vector.h"

class Translation : public Resource {
	QVCLASS(Translation, Resource);

	String locale = "en"; // a code of the locale table
	Map<StringName, StringName> message_map; // source message to translation

	PoolStringArray _get_messages() const;
	void _set_messages(const PoolStringArray &p_messages);

protected:
	static void _bind_methods();

public:
	// Both translation classes are saved as, and load from, ".translation" files.
	String get_save_class() const override { return "Translation"; }
	QV_RESOURCE_BASE_EXTENSION("translation")

	// Takes the code (or, failing that, its language) when the table has it.
	void set_locale(const String &p_locale);
	String get_locale() const { return locale; }

	void add_message(const StringName &p_src_text, const StringName &p_xlated_text);
	// The translated message; an empty name when there is none.
	virtual StringName get_message(const StringName &p_src_text) const;
	void erase_message(const StringName &p_src_text);
	// The source messages in map order.
	PoolStringArray get_message_list() const;
	int get_message_count() const { return message_map.size(); }

	Translation() {}
};

class PHashTranslation : public Translation {
	QVCLASS(PHashTranslation, Translation);

	PoolIntArray hash_table; // per slot: word index of its bucket, -1 for none
	PoolIntArray bucket_table; // buckets: count, seed, then (key hash, offset, stored size, text size) per entry
	PoolByteArray strings; // stored texts, one after another

	// The text of one bucket entry (key hash, offset, stored size, text
	// size); empty when the stored bytes lie outside the strings array.
	String _read_entry(const uint32_t *p_entry) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	// The hash of a UTF-8 text under a seed (0: the default seed); bytes
	// enter sign-extended.
	static uint32_t hash(uint32_t p_seed, const char *p_text);

	StringName get_message(const StringName &p_src_text) const override;
	// Building the compact form from a plain translation is not offered:
	// the arrays stay as they are.
	void generate(const Ref<Translation> &p_from) {}

	PHashTranslation() {}
};

#endif // QV_TRANSLATION_H
