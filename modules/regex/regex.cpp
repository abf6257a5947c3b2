/*
 * Compiles patterns with PCRE2 and runs searches and substitutions over engine strings. search,
 * sub and the pattern queries need a successful compile first; without one they report an error
 * and return an empty result. search makes one match and copies its ranges and names out of the
 * library's memory into a RegExMatch, which then needs neither the RegEx nor PCRE2. search_all
 * repeats search from the end of the match before. sub leaves the matching and the text building
 * to the library and retries once with a larger buffer.
 */
#include "modules/regex/regex.h"

// Must come before pcre2.h: it makes plain names such as pcre2_compile stand for the library's
// 32-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include "core/base/memory.h"
#include "core/object/class_db.h"

namespace {

void *regex_malloc_hook(PCRE2_SIZE p_size, void *p_user) {
	return Memory::alloc_static(p_size, false);
}

// PCRE2 frees null pointers as C's free does (the match data's frame
// vector before any match, for one): nothing to do and nothing to report.
// It does so on every match data it frees, so a report here would print an
// error for each search, sub and search_all step where nothing failed.
void regex_free_hook(void *p_ptr, void *p_user) {
	if (p_ptr) {
		Memory::free_static(p_ptr, false);
	}
}

// An empty String holds no buffer, and PCRE2 refuses a null pattern or
// replacement even of no units: those point at an empty text instead.
inline PCRE2_SPTR regex_units(const String &p_text) {
	static const CharType empty_text[1] = { 0 };
	const CharType *units = p_text.ptr();
	return (PCRE2_SPTR)(units ? units : empty_text);
}

// The search length: the subject's, shortened by an end inside it.
inline PCRE2_SIZE regex_length(const String &p_subject, int p_end) {
	// With a subject of 10 units, an end of 4 gives 4, while -1 and 12 both give 10. The library
	// sees nothing past that length, so $ can match there and a lookahead can't read on.
	int length = p_subject.length();
	if (p_end >= 0 && p_end < length) {
		length = p_end;
	}
	return (PCRE2_SIZE)length;
}

} // namespace

// Numbers are group indices and strings are names, so the string "1" is looked up as a name, not
// as group 1. A name whose groups took no part gives -1, like an unknown one. Callers must test
// for that before they index data.
int RegExMatch::_find(const Variant &p_name) const {
	if (p_name.get_type() == Variant::INT || p_name.get_type() == Variant::REAL) {
		const int i = p_name;
		return (i >= 0 && i < data.size()) ? i : -1;
	}
	if (p_name.get_type() == Variant::STRING) {
		const Map<String, int>::Element *e = names.find(p_name);
		return e ? e->value() : -1;
	}
	return -1;
}

// The whole match at index 0 is not counted: three ranges mean two groups. Without any range, as
// in an object no search has filled, the count stays 0 instead of -1.
int RegExMatch::get_group_count() const {
	return data.size() == 0 ? 0 : data.size() - 1;
}

Dictionary RegExMatch::get_names() const {
	Dictionary result;
	for (const Map<String, int>::Element *e = names.front(); e; e = e->next()) {
		result[e->key()] = e->value();
	}
	return result;
}

Array RegExMatch::get_strings() const {
	Array result;
	// A group that took no part still adds an empty string, so array positions stay equal to group
	// indices.
	for (int i = 0; i < data.size(); i++) {
		const Range &r = data[i];
		result.push_back(r.start == -1 ? String() : subject.substr(r.start, r.end - r.start));
	}
	return result;
}

// An empty result can mean an unknown group, one that took no part or one that matched empty text;
// only in the last case is get_start not -1.
String RegExMatch::get_string(const Variant &p_name) const {
	const int id = _find(p_name);
	if (id < 0) {
		return String();
	}
	const Range &r = data[id];
	if (r.start == -1) {
		return String();
	}
	return subject.substr(r.start, r.end - r.start);
}

int RegExMatch::get_start(const Variant &p_name) const {
	const int id = _find(p_name);
	return id < 0 ? -1 : data[id].start;
}

int RegExMatch::get_end(const Variant &p_name) const {
	const int id = _find(p_name);
	return id < 0 ? -1 : data[id].end;
}

void RegExMatch::_bind_methods() {
	ClassDB::bind_method("get_subject", &RegExMatch::get_subject);
	ClassDB::bind_method("get_group_count", &RegExMatch::get_group_count);
	ClassDB::bind_method("get_names", &RegExMatch::get_names);
	ClassDB::bind_method("get_strings", &RegExMatch::get_strings);
	ClassDB::bind_method("get_string", &RegExMatch::get_string, Variant(0));
	ClassDB::bind_method("get_start", &RegExMatch::get_start, Variant(0));
	ClassDB::bind_method("get_end", &RegExMatch::get_end, Variant(0));

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "subject"), "", "get_subject");
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "names"), "", "get_names");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "strings"), "", "get_strings");
}

RegEx::RegEx() {
	general_ctx = pcre2_general_context_create(&regex_malloc_hook, &regex_free_hook, nullptr);
}

RegEx::~RegEx() {
	if (code) {
		pcre2_code_free((pcre2_code *)code);
	}
	pcre2_general_context_free((pcre2_general_context *)general_ctx);
}

void RegEx::clear() {
	if (code) {
		pcre2_code_free((pcre2_code *)code);
		code = nullptr;
	}
}

// The old code is freed before the new pattern is tried, so after a failure is_valid is false
// while get_pattern returns the rejected text.
Error RegEx::compile(const String &p_pattern) {
	pattern = p_pattern;
	clear();

	pcre2_general_context *gctx = (pcre2_general_context *)general_ctx;
	pcre2_compile_context *cctx = pcre2_compile_context_create(gctx);
	int err = 0;
	PCRE2_SIZE offset = 0;
	code = pcre2_compile(regex_units(pattern), pattern.length(), PCRE2_DUPNAMES, &err, &offset, cctx);
	pcre2_compile_context_free(cctx);
	if (!code) {
		PCRE2_UCHAR buf[256];
		pcre2_get_error_message(err, buf, 256);
		const String message = itos((int64_t)offset) + ": " + String((const CharType *)buf);
		ERR_PRINT(message.utf8().get_data());
		return FAILED;
	}
	return OK;
}

Ref<RegExMatch> RegEx::search(const String &p_subject, int p_offset, int p_end) const {
	ERR_FAIL_COND_V(!is_valid(), NULL);
	const PCRE2_SIZE length = regex_length(p_subject, p_end);
	pcre2_general_context *gctx = (pcre2_general_context *)general_ctx;
	pcre2_match_context *mctx = pcre2_match_context_create(gctx);
	pcre2_match_data *match = pcre2_match_data_create_from_pattern((pcre2_code *)code, gctx);
	// The offset is passed on rather than cut off the subject, so ^ still means the subject's
	// start and a lookbehind sees the text before the offset. A negative offset becomes a huge
	// unsigned value, and PCRE2 refuses one past the length; such errors return null just as a
	// missing match does.
	const int res = pcre2_match((pcre2_code *)code, regex_units(p_subject), length, (PCRE2_SIZE)p_offset, 0, match, mctx);
	if (res < 0) {
		pcre2_match_data_free(match);
		pcre2_match_context_free(mctx);
		return nullptr;
	}

	Ref<RegExMatch> result = memnew(RegExMatch);
	// Match data made from the pattern has one pair for the whole match and one per group. The
	// pairs live inside it, so they are copied before it is freed.
	const uint32_t size = pcre2_get_ovector_count(match);
	const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(match);
	result->data.resize(size);
	for (uint32_t i = 0; i < size; i++) {
		// Unset pairs hold all bits set: -1 once truncated.
		result->data.write[i].start = (int)(uint32_t)ovector[i * 2];
		result->data.write[i].end = (int)(uint32_t)ovector[i * 2 + 1];
	}
	pcre2_match_data_free(match);
	pcre2_match_context_free(mctx);
	result->subject = p_subject;

	uint32_t count = 0;
	const char32_t *table = nullptr;
	uint32_t entry_size = 0;
	pcre2_pattern_info((pcre2_code *)code, PCRE2_INFO_NAMECOUNT, &count);
	pcre2_pattern_info((pcre2_code *)code, PCRE2_INFO_NAMETABLE, &table);
	// An entry is the group number, then the name and a zero, padded to the longest name. For
	// (?<y>.)(?<mo>.) the entry size is 4: "mo" with group 2 starts at unit 0, "y" with group 1 at
	// unit 4.
	pcre2_pattern_info((pcre2_code *)code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
	// Sorted by name, the groups of one name in pattern order: the first of
	// them that took part is the one kept.
	for (uint32_t i = 0; i < count; i++) {
		const char32_t *entry = table + (size_t)i * entry_size;
		const int id = (int)entry[0];
		// For (?<a>x)|(?<a>y) on "y", group 1 is unset and skipped, so "a" maps to group 2.
		if (id >= result->data.size() || result->data[id].start == -1) {
			continue;
		}
		const String name((const CharType *)&entry[1]);
		if (result->names.has(name)) {
			continue;
		}
		result->names.insert(name, id);
	}
	return result;
}

Array RegEx::search_all(const String &p_subject, int p_offset, int p_end) const {
	// No real end is -1, so an empty first match is kept. [0-9]+ on "a12b3" finds "12" ending at 3
	// and "3" ending at 5, then nothing from 5.
	int last_end = -1;
	Array result;
	Ref<RegExMatch> match = search(p_subject, p_offset, p_end);
	while (match.is_valid()) {
		const int e = match->get_end(0);
		if (e == last_end) {
			break; // an empty match where the last one ended: nothing further
		}
		result.push_back(match);
		last_end = e;
		match = search(p_subject, e, p_end);
	}
	return result;
}

String RegEx::sub(const String &p_subject, const String &p_replacement, bool p_all, int p_offset, int p_end) const {
	ERR_FAIL_COND_V(!is_valid(), String());
	// Capacity in units, with room for the final zero. Replacing every "a" of "aaa" by "bbb"
	// starts with 4, gets 10 back as the size needed, and the second call sets it to the 9 units
	// written, without the zero.
	PCRE2_SIZE olength = p_subject.length() + 1;
	Vector<CharType> output;
	// An output buffer the allocator refuses (reported there) gives the
	// empty result of a failed substitution: the library was handed the
	// capacity the buffer lacked and wrote past it.
	if (output.resize(olength + 1) != OK) {
		return String();
	}
	uint32_t flags = PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
	if (p_all) {
		flags |= PCRE2_SUBSTITUTE_GLOBAL;
	}
	const PCRE2_SIZE length = regex_length(p_subject, p_end);
	pcre2_general_context *gctx = (pcre2_general_context *)general_ctx;
	pcre2_match_context *mctx = pcre2_match_context_create(gctx);
	pcre2_match_data *match = pcre2_match_data_create_from_pattern((pcre2_code *)code, gctx);
	int res = pcre2_substitute((pcre2_code *)code, regex_units(p_subject), length, (PCRE2_SIZE)p_offset, flags, match, mctx,
			regex_units(p_replacement), p_replacement.length(), (PCRE2_UCHAR *)output.ptrw(), &olength);
	if (res == PCRE2_ERROR_NOMEMORY) {
		// The library wrote the size it needs.
		if (output.resize(olength + 1) != OK) {
			pcre2_match_data_free(match);
			pcre2_match_context_free(mctx);
			return String();
		}
		res = pcre2_substitute((pcre2_code *)code, regex_units(p_subject), length, (PCRE2_SIZE)p_offset, flags, match, mctx,
				regex_units(p_replacement), p_replacement.length(), (PCRE2_UCHAR *)output.ptrw(), &olength);
	}
	pcre2_match_data_free(match);
	pcre2_match_context_free(mctx);
	// No match is not an error: the result is 0 and the text comes back unreplaced. A replacement
	// naming a group the pattern lacks does fail.
	if (res < 0) {
		return String();
	}
	return String(output.ptr(), olength);
}

int RegEx::get_group_count() const {
	ERR_FAIL_COND_V(!is_valid(), 0);
	uint32_t count = 0;
	pcre2_pattern_info((pcre2_code *)code, PCRE2_INFO_CAPTURECOUNT, &count);
	return count;
}

// Reads the pattern, not a match, so names of groups that may take no part are listed too, in the
// table's sorted order and once each.
Array RegEx::get_names() const {
	Array result;
	ERR_FAIL_COND_V(!is_valid(), result);
	uint32_t count = 0;
	const char32_t *table = nullptr;
	uint32_t entry_size = 0;
	pcre2_pattern_info((pcre2_code *)code, PCRE2_INFO_NAMECOUNT, &count);
	pcre2_pattern_info((pcre2_code *)code, PCRE2_INFO_NAMETABLE, &table);
	pcre2_pattern_info((pcre2_code *)code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
	for (uint32_t i = 0; i < count; i++) {
		const String name((const CharType *)&table[(size_t)i * entry_size + 1]);
		if (!result.has(name)) {
			result.push_back(name);
		}
	}
	return result;
}

void RegEx::_bind_methods() {
	ClassDB::bind_method("clear", &RegEx::clear);
	ClassDB::bind_method("compile", &RegEx::compile);
	// The trailing values are the defaults for the last parameters and must agree with those in
	// the header.
	ClassDB::bind_method("search", &RegEx::search, 0, -1);
	ClassDB::bind_method("search_all", &RegEx::search_all, 0, -1);
	ClassDB::bind_method("sub", &RegEx::sub, false, 0, -1);
	ClassDB::bind_method("is_valid", &RegEx::is_valid);
	ClassDB::bind_method("get_pattern", &RegEx::get_pattern);
	ClassDB::bind_method("get_group_count", &RegEx::get_group_count);
	ClassDB::bind_method("get_names", &RegEx::get_names);
}
