// Translations: the plain message map and its stored form; the compact
// hashed form read from hand-built tables (verbatim and compressed texts,
// misses, damaged tables); the message hash; the text expansion's bounds.

#include "core/config/smaz.h"
#include "core/config/translation.h"
#include "core/object/class_db.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"
#include "tests/support/phash_tables.h"
#include "tests/support/string_text.h"

#include <cstring>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Tests message lookup from the bottom up: the text expander, the message hash, the hashed table
// that uses both, and the plain map with its locale. A hashed lookup goes from a slot in
// hash_table to a bucket in bucket_table, and from the matching entry there to bytes in strings,
// which are copied or expanded. The tests fill those three arrays through a table builder or by
// hand, so damaged indexes and sizes can be put in directly.
String u8(const char *p_utf8) {
	String s;
	s.parse_utf8(p_utf8);
	return s;
}

std::string expand(const std::vector<uint8_t> &p_in, int p_room) {
	// One guard byte follows the room the expander is told about, so a write even one byte too far
	// changes 0xAA.
	std::vector<uint8_t> out(p_room + 1, 0xAA);
	const int written = smaz_decompress(p_in.data(), (int)p_in.size(), out.data(), p_room);
	EXPECT_EQ(out[p_room], 0xAA) << "wrote past its room";
	return std::string((const char *)out.data(), written);
}

TEST(Smaz, ExpansionStopsAtItsRoomAndAtTheInputsEnd) {
	EXPECT_EQ(expand({ 1, 0, 2 }, 16), "the e");
	// Code 254 copies the next byte as it is. Code 255 is followed by the run's length less one,
	// so 2 here takes the three bytes a, b and c.
	EXPECT_EQ(expand({ 254, 'Q', 255, 2, 'a', 'b', 'c' }, 16), "Qabc");
	EXPECT_EQ(expand({ 21 }, 16), "\r\n");
	// Pieces are written whole or not at all: two times "the" needs 6 bytes, and with room for 4
	// the result is "the", not "thet".
	EXPECT_EQ(expand({ 1, 1 }, 4), "the") << "the second piece does not fit";
	EXPECT_EQ(expand({ 1 }, 2), "");
	EXPECT_EQ(expand({ 255, 3, 'a', 'b', 'c', 'd' }, 3), "") << "a verbatim run that does not fit";
	EXPECT_EQ(expand({ 2, 254 }, 16), "e") << "a single byte cut off";
	EXPECT_EQ(expand({ 2, 255 }, 16), "e") << "a run without its length";
	EXPECT_EQ(expand({ 2, 255, 9, 'a' }, 16), "e") << "a run cut short";
	EXPECT_EQ(expand({}, 16), "");

	// The limit of 8 bounds how far a text can grow: n stored bytes never expand to more than 8n.
	for (int i = 0; i < SMAZ_CODEBOOK_SIZE; i++) {
		EXPECT_GE(smaz_codebook[i].length, 1);
		EXPECT_LE(smaz_codebook[i].length, 8);
	}
	EXPECT_EQ(std::string(smaz_codebook[11].text, smaz_codebook[11].length), "e ");
}

TEST(PHashTranslation, MessageHash) {
	EXPECT_EQ(PHashTranslation::hash(0, "abc"), 0x4B3C77EDu);
	EXPECT_EQ(PHashTranslation::hash(1, "abc"), 0xF7D1859Fu);
	// Seed 0 stands for the default 0x01000193, which an empty text returns unchanged. Each byte
	// then multiplies the hash by that same number and XORs itself in.
	EXPECT_EQ(PHashTranslation::hash(0, ""), 0x01000193u);
	// Bytes enter sign-extended.
	EXPECT_EQ(PHashTranslation::hash(0, "\xC3"), (0x01000193u * 0x01000193u) ^ 0xFFFFFFC3u);
}

std::vector<uint8_t> verbatim(const std::string &p_text) {
	return PHashTable::verbatim(p_text);
}

TEST(PHashTranslation, LooksUpVerbatimAndCompressedTexts) {
	PHashTable table;
	table.slots = 7;
	// Each entry holds the key, the stored bytes and the expanded size, which counts the closing
	// NUL: "Bonjour" gives 7 + 1 = 8. Equal stored and expanded sizes mark a verbatim text.
	// "Close" stores 5 bytes for a size of 6, so it is expanded, and its final 254, 0 produces the
	// NUL.
	table.entries = {
				{ "Hello", verbatim("Bonjour"), 8 },
				{ "Close", { 1, 0, 2, 254, 0 }, 6 }, // "the e"
				{ "Empty", verbatim(""), 1 },
				{ "Caf\xC3\xA9", verbatim("Caf\xC3\xA9 cr\xC3\xA8me"), 13 },
		};
	Ref<PHashTranslation> t = table.build();
	EXPECT_EQ(text(t->get_message("Hello")), "Bonjour");
	EXPECT_EQ(text(t->get_message("Close")), "the e");
	EXPECT_EQ(text(t->get_message("Empty")), "");
	EXPECT_EQ(String(t->get_message(u8("Caf\xC3\xA9"))), u8("Caf\xC3\xA9 cr\xC3\xA8me"));
	// A miss reads the same as a stored empty text, so callers cannot tell the two apart by the
	// result.
	EXPECT_EQ(text(t->get_message("Missing")), "");

	// The plain message map is not consulted.
	t->add_message("Hello", "Hi");
	EXPECT_EQ(t->get_message_count(), 1);
	EXPECT_EQ(text(t->get_message("Hello")), "Bonjour");

	// Writing "load_from" builds nothing and leaves the arrays.
	t->set("load_from", Ref<Translation>(memnew(Translation)));
	EXPECT_EQ(text(t->get_message("Hello")), "Bonjour");

	Ref<PHashTranslation> empty;
	empty.instance();
	EXPECT_EQ(text(empty->get_message("Hello")), "");
}

TEST(PHashTranslation, DamagedTablesAnswerNothing) {
	const uint32_t key = PHashTranslation::hash(0, "k");
	const uint32_t second = PHashTranslation::hash(0, "k"); // bucket seed 0: the default
	// hash_table has a single slot, so the key must land in it, and its value is an index into
	// buckets. A bucket is its entry count and seed, then four numbers per entry: key hash, offset
	// into strings, stored size and expanded size.
	const struct {
		const char *name;
		std::vector<int> hash_table;
		std::vector<int> buckets;
		std::vector<uint8_t> strings;
	} cases[] = {
		{ "slot past the buckets", { 40 }, { 1, 0, int(second), 0, 2, 2 }, { 'x', 0 } },
		{ "negative slot", { -7 }, { 1, 0, int(second), 0, 2, 2 }, { 'x', 0 } },
		{ "count past the buckets", { 0 }, { 1000, 0, int(second), 0, 2, 2 }, { 'x', 0 } },
		{ "offset past the strings", { 0 }, { 1, 0, int(second), 100, 2, 2 }, { 'x', 0 } },
		{ "size past the strings", { 0 }, { 1, 0, int(second), 0, -1, -1 }, { 'x', 0 } },
		{ "huge compressed text", { 0 }, { 1, 0, int(second), 0, 1, -2 }, { 1 } },
		{ "bucket cut short", { 0 }, { 1 }, {} },
	};
	(void)key;
	for (const auto &c : cases) {
		Ref<PHashTranslation> t;
		t.instance();
		PoolIntArray h, b;
		PoolByteArray s;
		for (int v : c.hash_table) {
			h.push_back(v);
		}
		for (int v : c.buckets) {
			b.push_back(v);
		}
		for (uint8_t v : c.strings) {
			s.push_back(v);
		}
		t->set("hash_table", h);
		t->set("bucket_table", b);
		t->set("strings", s);
		const String found = t->get_message("k");
		if (String(c.name) == "count past the buckets") {
			EXPECT_EQ(text(found), "x") << "the entries that are there still count";
		} else if (String(c.name) == "huge compressed text") {
			// As an unsigned 32-bit number the claimed size of -2 is 4294967294, yet one stored
			// byte can fill 8 bytes at most, and code 1 gives just three.
			EXPECT_EQ(text(found), "the") << "expanded within the bytes it could fill";
		} else {
			EXPECT_EQ(text(found), "") << c.name;
		}
	}
}

// Under an allocation cap of 8 MiB: 1.2 MB of compressed text whose size
// says 9.6 MB (what those bytes can expand to) asks for a block past it.
// The refusal (the buffer reports it) reads as no text; nothing is expanded
// into the block that was not given, and the process goes on.
TEST(PHashTranslation, ACompressedTextTheAllocatorRefusesReadsAsNone) {
	if (!in_allocation_capped_child("PHashTranslation.ACompressedTextTheAllocatorRefusesReadsAsNone", 8)) {
		return;
	}
	// The stored bytes fit under the cap of 8,388,608 bytes, but the 9,600,000 claimed for the
	// expanded text do not, so it is the expansion buffer that is refused.
	const int stored = 1200000;
	PoolIntArray h, b;
	h.push_back(0);
	// The bucket's seed is 1, so the entry's key must be hashed with 1 as well or the lookup would
	// miss before reaching the text.
	for (int v : { 1, 1, int(PHashTranslation::hash(1, "k")), 0, stored, stored * 8 }) {
		b.push_back(v);
	}
	PoolByteArray s;
	ASSERT_EQ(s.resize(stored), OK);
	// The object write() returns lives until the end of this statement, so the pointer must not be
	// kept beyond it.
	memset(s.write().ptr(), 0, stored); // every byte a codebook entry
	Ref<PHashTranslation> t;
	t.instance();
	t->set("hash_table", h);
	t->set("bucket_table", b);
	t->set("strings", s);
	ErrorCapture capture;
	EXPECT_EQ(text(t->get_message("k")), "");
	EXPECT_GE(capture.count(), 1u);
	end_allocation_capped_body();
}

TEST(Translation, MessagesAndLocale) {
	Ref<Translation> t;
	t.instance();
	EXPECT_EQ(text(t->get_locale()), "en");
	t->set_locale("en-US");
	EXPECT_EQ(text(t->get_locale()), "en_US");
	// An unknown region falls back to the language alone.
	t->set_locale("de_XX");
	EXPECT_EQ(text(t->get_locale()), "de");
	{
		ErrorCapture capture;
		// Here the language is not accepted either, so the setter reports it and keeps the
		// previous locale.
		t->set_locale("iw-IL");
		EXPECT_EQ(capture.last(), "Condition \"!TranslationServer::is_locale_valid(trimmed_locale)\" is true.");
		EXPECT_EQ(text(t->get_locale()), "de");
	}

	t->add_message("a", "A");
	t->add_message("b", "B");
	EXPECT_EQ(text(t->get_message("a")), "A");
	t->erase_message("a");
	EXPECT_EQ(text(t->get_message("a")), "");

	ErrorCapture capture;
	// Stored messages alternate key and text, so three strings cannot pair up. The list is refused
	// before the map is touched, and "b" is still there.
	PoolStringArray odd;
	odd.push_back("x");
	odd.push_back("X");
	odd.push_back("y");
	t->set("messages", odd);
	EXPECT_EQ(capture.last(), "Condition \"msg_count % 2\" is true.");
	EXPECT_EQ(t->get_message_count(), 1);

	PoolStringArray pairs;
	pairs.push_back("b");
	pairs.push_back("B2");
	pairs.push_back("c");
	pairs.push_back("C");
	t->set("messages", pairs);
	// "b" was already in the map and takes its new text instead of counting twice. The two
	// messages read back as 2 * 2 = 4 strings.
	EXPECT_EQ(t->get_message_count(), 2);
	EXPECT_EQ(text(t->get_message("b")), "B2");
	EXPECT_EQ(PoolStringArray(t->get("messages")).size(), 4);

	EXPECT_EQ(text(t->get_save_class()), "Translation");
	Ref<PHashTranslation> compact;
	compact.instance();
	// The compact form is saved under the base class's name although its own class name differs.
	EXPECT_EQ(text(compact->get_save_class()), "Translation");
	EXPECT_EQ(text(compact->get_class()), "PHashTranslation");
	EXPECT_EQ(text(compact->get_base_extension()), "translation");
}

} // namespace

} // namespace QV_TEST_UNIT
