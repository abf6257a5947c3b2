#include "core/io/config_file.h"

#include "core/io/dir_access.h"
#include "core/io/file_swap.h"
#include "core/io/variant_parser_stream_file.h"
#include "core/object/class_db.h"
#include "core/templates/pool_vector.h"

namespace {

// A file stream that also ends when the file reports a read failure (which
// returns zero bytes forever without reaching the end otherwise).
struct CheckedStreamFile : public VariantParser::StreamFile {
	bool is_eof() const override {
		Error err = file->get_error();
		return file->eof_reached() || (err != OK && err != ERR_FILE_EOF);
	}
};

// A section header gives back every character up to its first "]", with
// whitespace stripped at both ends, and an empty one ("[]") does not switch
// sections. Names are written as they are, except where that would read back
// changed and their keys land in another section (lost on the next save):
// those holding "]", those with whitespace at either end, those beginning
// with a quote (taken for quoted ones), non-ASCII ones (a file's header
// text is read a byte at a time) and the empty name after another section
// (only the first is where keys before any header go) are written quoted,
// escaped, with "]" as \u005d to keep the header whole.
String section_header_name(const String &p_name, bool p_first) {
	bool plain = p_name.empty() ? p_first : p_name[0] != '"' && p_name.find("]") == -1 && p_name.strip_edges() == p_name;
	for (int i = 0; plain && i < p_name.length(); i++) {
		plain = p_name[i] < 0x80;
	}
	return plain ? p_name : "\"" + p_name.c_escape().replace("]", "\\u005d") + "\"";
}

// The name of a header as read: a quoted one is the string it spells (its
// bytes decoded as a file's string literal is), any other the text itself;
// so a hand-written ["quoted"] is the same section as [quoted]. Decoded
// because save quotes the names a bare header would give back changed (see
// above): read as their text, a section saved as "a]b", " x" or "" (after
// another) would come back under another name and the game would find none
// of its keys there (the round trip that
// ConfigFile.EverySectionSavedReadsBackAsItself and the program
// config_file_sections.qv check).
String section_from_header(const String &p_text, bool p_utf8) {
	if (p_text.length() < 2 || p_text[0] != '"' || p_text[p_text.length() - 1] != '"') {
		return p_text;
	}
	VariantParser::StreamString stream;
	stream.text = p_text;
	if (p_utf8) {
		CharString bytes;
		bool bytes_only = true;
		for (int i = 0; bytes_only && i < p_text.length(); i++) {
			bytes_only = p_text[i] <= 0xFF;
			bytes += (char)p_text[i];
		}
		String decoded;
		if (bytes_only && !decoded.parse_utf8(bytes.get_data(), bytes.length())) {
			stream.text = decoded;
		}
	}
	VariantParser::Token token;
	int line = 0;
	String error;
	if (VariantParser::get_token(&stream, token, line, error) != OK || token.kind != VariantParser::TOKEN_STRING || stream.position != stream.text.length()) {
		return p_text;
	}
	return token.value;
}

} // namespace

PoolStringArray ConfigFile::_get_sections() const {
	PoolStringArray arr;
	for (OrderedHashMap<String, OrderedHashMap<String, Variant>>::Element E = values.front(); E; E = E.next()) {
		arr.push_back(E.key());
	}
	return arr;
}

PoolStringArray ConfigFile::_get_section_keys(const String &p_section) const {
	List<String> keys;
	get_section_keys(p_section, &keys);
	PoolStringArray arr;
	for (const List<String>::Element *E = keys.front(); E; E = E->next()) {
		arr.push_back(E->get());
	}
	return arr;
}

void ConfigFile::set_value(const String &p_section, const String &p_key, const Variant &p_value) {
	if (p_value.get_type() == Variant::NIL) {
		if (!values.has(p_section)) {
			return;
		}
		values[p_section].erase(p_key);
		if (values[p_section].empty()) {
			values.erase(p_section);
		}
		return;
	}
	if (!values.has(p_section)) {
		values[p_section] = OrderedHashMap<String, Variant>();
	}
	values[p_section][p_key] = p_value;
}

Variant ConfigFile::get_value(const String &p_section, const String &p_key, Variant p_default) const {
	if (!values.has(p_section) || !values[p_section].has(p_key)) {
		ERR_FAIL_COND_V(p_default.get_type() == Variant::NIL, Variant());
		return p_default;
	}
	return values[p_section][p_key];
}

bool ConfigFile::has_section(const String &p_section) const {
	return values.has(p_section);
}

bool ConfigFile::has_section_key(const String &p_section, const String &p_key) const {
	if (!values.has(p_section)) {
		return false;
	}
	return values[p_section].has(p_key);
}

void ConfigFile::get_section_keys(const String &p_section, List<String> *r_keys) const {
	ERR_FAIL_COND(!values.has(p_section));
	const OrderedHashMap<String, Variant> &keys = values[p_section];
	for (OrderedHashMap<String, Variant>::Element E = keys.front(); E; E = E.next()) {
		r_keys->push_back(E.key());
	}
}

void ConfigFile::erase_section(const String &p_section) {
	ERR_FAIL_COND(!values.has(p_section));
	values.erase(p_section);
}

void ConfigFile::erase_section_key(const String &p_section, const String &p_key) {
	ERR_FAIL_COND(!values.has(p_section));
	ERR_FAIL_COND(!values[p_section].has(p_key));
	values[p_section].erase(p_key);
}

namespace {

// Attaches the container to p_base with a key of bytes or a password.
template <class K>
Error attach_encrypted(FileAccessEncrypted *p_container, FileAccess *p_base, const K &p_key, FileAccessEncrypted::Mode p_mode) {
	if constexpr (std::is_same<K, String>::value) {
		return p_container->open_and_parse_password(p_base, p_key, p_mode);
	} else {
		return p_container->open_and_parse(p_base, p_key, p_mode);
	}
}

// Opens p_path for reading inside an encrypted container keyed by bytes or
// a password; null with r_err set when either open fails.
template <class K>
FileAccessEncrypted *open_encrypted(const String &p_path, const K &p_key, Error &r_err) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &r_err);
	if (r_err) {
		if (f) {
			memdelete(f);
		}
		return nullptr;
	}
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	r_err = attach_encrypted(fae, f, p_key, FileAccessEncrypted::MODE_DECRYPT);
	if (r_err) {
		memdelete(fae);
		memdelete(f);
		return nullptr;
	}
	return fae;
}

} // namespace

Error ConfigFile::save(const String &p_path) {
	// Through a temporary file: a save that cannot write everything keeps
	// the old file, where writing over it lost it.
	FileSwap swap;
	Error err = swap.open_beside(p_path);
	if (err != OK) {
		return err;
	}
	return _internal_save(swap);
}

Error ConfigFile::_internal_save(FileSwap &p_swap) {
	FileAccess *file = p_swap.get();
	Error err = OK;
	auto put = [&](const String &p_text) {
		if (err == OK) {
			err = FileAccess::store_string_whole(file, p_text);
		}
	};
	for (OrderedHashMap<String, OrderedHashMap<String, Variant>>::Element E = values.front(); E && err == OK; E = E.next()) {
		if (E != values.front()) {
			put("\n");
		}
		put("[" + section_header_name(E.key(), E == values.front()) + "]\n\n");
		for (OrderedHashMap<String, Variant>::Element F = E.value().front(); F && err == OK; F = F.next()) {
			// Quoted where needed: a bare name with whitespace, '=', ';', a
			// quote or a leading '[' would read back as another key (or none),
			// and its value would be lost on the next load.
			put(F.key().property_name_encode() + "=");
			if (err == OK) {
				err = VariantWriter::write(F.value(), FileAccess::store_string_whole, file, nullptr, nullptr);
			}
			put("\n");
		}
	}
	// A value whose text could not be held (the allocator reported it) is
	// a save that failed: the old file stays, and the temporary goes.
	ERR_FAIL_COND_V_MSG(err != OK, err, "Saving the configuration file failed.");
	// Closing is where buffered writes succeed or fail; the old file stays then too.
	err = p_swap.commit();
	ERR_FAIL_COND_V_MSG(err != OK, err, "Saving the configuration file failed.");
	return OK;
}

template <class K>
Error ConfigFile::_save_encrypted(const String &p_path, const K &p_key) {
	if constexpr (!std::is_same<K, String>::value) {
		// A key the container refuses fails the save before the file is
		// opened: in a folder that takes no new files the swap opens the file
		// itself for writing, which empties it, its settings lost. The
		// container reports the refusal as it would attached to the file.
		if (p_key.size() != 32) {
			FileAccessEncrypted refused;
			return refused.open_and_parse(nullptr, p_key, FileAccessEncrypted::MODE_ENCRYPT_AES256);
		}
	}
	FileSwap swap;
	Error err = swap.open_beside(p_path);
	if (err != OK) {
		return err;
	}
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	err = attach_encrypted(fae, swap.get(), p_key, FileAccessEncrypted::MODE_ENCRYPT_AES256);
	if (err != OK) {
		// The swap keeps the plain file, and removes it: an existing file
		// stays as it was and no empty one is made.
		memdelete(fae);
		return err;
	}
	swap.wrap(fae);
	return _internal_save(swap);
}

template <class K>
Error ConfigFile::_load_encrypted(const String &p_path, const K &p_key) {
	Error err;
	FileAccessEncrypted *fae = open_encrypted(p_path, p_key, err);
	if (!fae) {
		return err;
	}
	err = _parse_file(p_path, fae);
	memdelete(fae);
	return err;
}

Error ConfigFile::save_encrypted(const String &p_path, const Vector<uint8_t> &p_key) {
	return _save_encrypted(p_path, p_key);
}

Error ConfigFile::save_encrypted_pass(const String &p_path, const String &p_pass) {
	return _save_encrypted(p_path, p_pass);
}

Error ConfigFile::load_encrypted(const String &p_path, const Vector<uint8_t> &p_key) {
	return _load_encrypted(p_path, p_key);
}

Error ConfigFile::load_encrypted_pass(const String &p_path, const String &p_pass) {
	return _load_encrypted(p_path, p_pass);
}

Error ConfigFile::load(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return err;
	}
	err = _parse_file(p_path, f);
	memdelete(f);
	return err;
}

Error ConfigFile::_parse_file(const String &p_path, FileAccess *p_file) {
	CheckedStreamFile stream;
	stream.file = p_file;
	Error err = _parse(p_path, &stream);
	if (err != OK) {
		return err;
	}
	// A file whose reads failed ended early: that is no clean end.
	err = p_file->get_error();
	ERR_FAIL_COND_V_MSG(err != OK && err != ERR_FILE_EOF, err, "Reading " + p_path + " failed.");
	return OK;
}

Error ConfigFile::parse(const String &p_data) {
	VariantParser::StreamString stream;
	stream.text = p_data;
	return _parse("<string>", &stream);
}

Error ConfigFile::_parse(const String &p_path, VariantParser::Stream *p_stream) {
	String assign;
	Variant value;
	VariantParser::Tag next_tag;
	VariantParser::ResourceParser rp;
	VariantParser::set_up_outside_text(rp);
	// Any object save writes reads back, a Node as well as a counted class:
	// refusing one ended the load at its line and lost every key after it.
	// A plain object is then the caller's to free; its "script" entry is
	// still dropped, so a file attaches no code.
	rp.counted_objects_only = false;
	if (allow_resource_loading) {
		rp.resource_path_check = nullptr;
	}

	int lines = 0;
	String error_text;
	String section;

	while (true) {
		assign = String();
		next_tag.fields.clear();
		next_tag.name = String();

		Error err = VariantParser::parse_tag_assign_eof(p_stream, lines, error_text, next_tag, assign, value, &rp, true);
		if (err == ERR_FILE_EOF) {
			break;
		} else if (err != OK) {
			ERR_PRINT(vformat("ConfigFile parse error at %s:%d: %s.", p_path, lines, error_text));
			return err;
		}

		if (!assign.empty()) {
			set_value(section, assign, value);
		} else if (!next_tag.name.empty()) {
			section = section_from_header(next_tag.name, p_stream->is_utf8());
		}
	}
	return OK;
}

void ConfigFile::_bind_methods() {
	ClassDB::bind_method("set_value", &ConfigFile::set_value);
	ClassDB::bind_method("get_value", &ConfigFile::get_value, Variant());

	ClassDB::bind_method("has_section", &ConfigFile::has_section);
	ClassDB::bind_method("has_section_key", &ConfigFile::has_section_key);

	ClassDB::bind_method("get_sections", &ConfigFile::_get_sections);
	ClassDB::bind_method("get_section_keys", &ConfigFile::_get_section_keys);

	ClassDB::bind_method("erase_section", &ConfigFile::erase_section);
	ClassDB::bind_method("erase_section_key", &ConfigFile::erase_section_key);

	ClassDB::bind_method("load", &ConfigFile::load);
	ClassDB::bind_method("parse", &ConfigFile::parse);
	ClassDB::bind_method("save", &ConfigFile::save);

	ClassDB::bind_method("load_encrypted", &ConfigFile::load_encrypted);
	ClassDB::bind_method("load_encrypted_pass", &ConfigFile::load_encrypted_pass);

	ClassDB::bind_method("save_encrypted", &ConfigFile::save_encrypted);
	ClassDB::bind_method("save_encrypted_pass", &ConfigFile::save_encrypted_pass);
}
