#ifndef QV_CONFIG_FILE_H
#define QV_CONFIG_FILE_H

// ConfigFile: named sections of keys with values, in insertion order, kept
// as a UTF-8 text file ("[section]" headers, "key=value" lines in the value
// text syntax), optionally inside the encrypted container. Loading adds to
// what is held; a Nil value is never stored (setting Nil erases the key).
//
// Object(...) values of any class are made again from their class and
// properties, as save writes them, with no script; a script written as a
// value (or inside one) reads as null, so code never comes from the file.
// A plain object (a Node, say) is the caller's to free. Files are often
// user-editable (settings in user://), so a "Resource(path)" value loads only a game file (res://);
// any other path fails to parse unless the caller allows resource loading
// from anywhere; values nest at most as deep as the text reader allows. save reports a write or close that failed,
// so settings are never lost silently. No file stays open between calls and
// no key or password is kept. One thread at a time.

#include "core/io/file_access_encrypted.h"
#include "core/object/reference.h"
#include "core/templates/ordered_hash_map.h"
#include "core/variant/variant_parser.h"

class FileSwap;

class ConfigFile : public Reference {
	QVCLASS(ConfigFile, Reference);

	OrderedHashMap<String, OrderedHashMap<String, Variant>> values; // section -> key -> value
	bool allow_resource_loading = false; // "Resource(path)" values load from outside res:// too (trusted files only)

	PoolStringArray _get_sections() const;
	PoolStringArray _get_section_keys(const String &p_section) const;
	// Writes the text through p_swap and commits it; the first failure
	// (a write, a value whose text the allocator refused, the close), and
	// then the file at the path keeps what it held.
	Error _internal_save(FileSwap &p_swap);
	// Parses an open file; a read failure that cut the text short is an error.
	Error _parse_file(const String &p_path, FileAccess *p_file);
	// Save and load through the encrypted container, keyed by bytes or a password.
	template <class K>
	Error _save_encrypted(const String &p_path, const K &p_key);
	template <class K>
	Error _load_encrypted(const String &p_path, const K &p_key);

protected:
	static void _bind_methods();

public:
	void set_value(const String &p_section, const String &p_key, const Variant &p_value);
	Variant get_value(const String &p_section, const String &p_key, Variant p_default = Variant()) const;

	bool has_section(const String &p_section) const;
	bool has_section_key(const String &p_section, const String &p_key) const;

	// Appends the keys of p_section in order (reported when it is missing).
	void get_section_keys(const String &p_section, List<String> *r_keys) const;

	void erase_section(const String &p_section);
	void erase_section_key(const String &p_section, const String &p_key);

	Error save(const String &p_path);
	Error load(const String &p_path);
	// Reads the text form from a string; errors name the path "<string>".
	Error parse(const String &p_data);

	Error load_encrypted(const String &p_path, const Vector<uint8_t> &p_key);
	Error load_encrypted_pass(const String &p_path, const String &p_pass);
	Error save_encrypted(const String &p_path, const Vector<uint8_t> &p_key);
	Error save_encrypted_pass(const String &p_path, const String &p_pass);

	// Reads entries from p_stream until its end; p_path only names the source in errors.
	Error _parse(const String &p_path, VariantParser::Stream *p_stream);

	// Lets "Resource(path)" values load from any path; for files of the game's own pack only.
	void set_allow_resource_loading(bool p_allow) { allow_resource_loading = p_allow; }
};

#endif // QV_CONFIG_FILE_H
