#ifndef QV_REGEX_H
#define QV_REGEX_H

// RegEx: one Perl-compatible pattern compiled by PCRE2 (32-bit code units,
// so the engine's strings go to the library unconverted and every offset
// counts code units), with search, search for all and substitution.
// RegExMatch: what a search found: the subject, each group's range and the
// names of the groups that took part. Every PCRE2 allocation goes through
// the engine's allocator. Searching only reads the compiled pattern; a RegEx
// must not be compiled or cleared while another thread searches with it.

#include "core/object/reference.h"
#include "core/templates/map.h"
#include "core/templates/vector.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"

class RegExMatch : public Reference {
	QVCLASS(RegExMatch, Reference);

	struct Range {
		int start = -1; // code units into the subject; -1: the group took no part
		int end = -1; // exclusive
	};

	String subject; // the whole subject, whatever the search's end
	Vector<Range> data; // index 0: the whole match
	Map<String, int> names; // only groups that took part

	friend class RegEx;

protected:
	static void _bind_methods();
	int _find(const Variant &p_name) const; // the group index, or -1

public:
	String get_subject() const { return subject; }
	int get_group_count() const;
	Dictionary get_names() const;
	Array get_strings() const;
	String get_string(const Variant &p_name) const;
	int get_start(const Variant &p_name) const;
	int get_end(const Variant &p_name) const;
};

class RegEx : public Reference {
	QVCLASS(RegEx, Reference);

	void *general_ctx = nullptr; // pcre2_general_context_32; null only if its allocation failed
	void *code = nullptr; // pcre2_code_32 of the last successful compile
	String pattern; // the text last given to compile

protected:
	static void _bind_methods();

public:
	void clear();
	Error compile(const String &p_pattern);
	Ref<RegExMatch> search(const String &p_subject, int p_offset = 0, int p_end = -1) const;
	Array search_all(const String &p_subject, int p_offset = 0, int p_end = -1) const;
	String sub(const String &p_subject, const String &p_replacement, bool p_all = false, int p_offset = 0, int p_end = -1) const;
	bool is_valid() const { return code != nullptr; }
	String get_pattern() const { return pattern; }
	int get_group_count() const;
	Array get_names() const;

	RegEx();
	~RegEx() override;
};

#endif // QV_REGEX_H
