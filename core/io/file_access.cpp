#include "core/io/file_access.h"

#include "core/base/error_macros.h"
#include "core/io/file_access_pack.h"

#include <climits>
#include <cstring>
#include <mbedtls/md5.h>
#include <mbedtls/sha256.h>

FileAccess::CreateFunc FileAccess::create_func[ACCESS_MAX] = {};
bool FileAccess::backup_save = false;
FileAccess::RootFunc FileAccess::resource_path_func = nullptr;
FileAccess::RootFunc FileAccess::user_data_dir_func = nullptr;

/* Creation */

FileAccess *FileAccess::create(AccessType p_access) {
	// A type outside the table would index past it, and a type with no
	// creator registered would be called through null: both crash.
	ERR_FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	ERR_FAIL_COND_V(!create_func[p_access], nullptr);
	FileAccess *ret = create_func[p_access]();
	ret->_set_access_type(p_access);
	return ret;
}

FileAccess *FileAccess::create_for_path(const String &p_path) {
	if (p_path.begins_with("res://")) {
		return create(ACCESS_RESOURCES);
	} else if (p_path.begins_with("user://")) {
		return create(ACCESS_USERDATA);
	}
	return create(ACCESS_FILESYSTEM);
}

FileAccess *FileAccess::open(const String &p_path, int p_mode_flags, Error *r_error) {
	// Packs shadow the disk for reading only.
	PackedData *packs = PackedData::get_singleton();
	if (!(p_mode_flags & WRITE) && packs && !packs->is_disabled()) {
		FileAccess *ret = packs->try_open_path(p_path);
		if (ret) {
			if (r_error) {
				*r_error = OK;
			}
			return ret;
		}
	}

	FileAccess *ret = create_for_path(p_path);
	if (!ret) {
		if (r_error) {
			*r_error = ERR_CANT_CREATE;
		}
		return nullptr;
	}
	Error err = ret->_open(p_path, p_mode_flags);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		memdelete(ret);
		return nullptr;
	}
	return ret;
}

bool FileAccess::exists(const String &p_name) {
	if (PackedData::get_singleton() && PackedData::get_singleton()->has_path(p_name)) {
		return true;
	}
	FileAccess *f = open(p_name, READ);
	if (!f) {
		return false;
	}
	memdelete(f);
	return true;
}

uint64_t FileAccess::get_modified_time(const String &p_file) {
	PackedData *packs = PackedData::get_singleton();
	if (packs && !packs->is_disabled() && packs->has_path(p_file)) {
		return 0;
	}
	FileAccess *fa = create_for_path(p_file);
	ERR_FAIL_COND_V(!fa, 0);
	uint64_t mt = fa->_get_modified_time(p_file);
	memdelete(fa);
	return mt;
}

Error FileAccess::set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	FileAccess *fa = create_for_path(p_file);
	ERR_FAIL_COND_V(!fa, ERR_CANT_CREATE);
	Error err = fa->_set_unix_permissions(p_file, p_permissions);
	memdelete(fa);
	return err;
}

/* Where "res://" and "user://" lead */

String FileAccess::get_resource_path() {
	return resource_path_func ? resource_path_func() : String();
}

String FileAccess::get_user_data_dir() {
	return user_data_dir_func ? user_data_dir_func() : String();
}

bool FileAccess::resolve_below(const String &p_root, const String &p_rest, String &r_path) {
	Vector<String> parts = p_rest.split("/", false);
	int kept = 0;
	for (int i = 0; i < parts.size(); i++) {
		const String &part = parts[i];
		if (part == ".") {
			continue;
		}
		if (part == "..") {
			if (kept == 0) {
				return false; // above the root
			}
			kept--;
			continue;
		}
		parts.set(kept++, part);
	}
	String rest;
	for (int i = 0; i < kept; i++) {
		rest += (i > 0 ? "/" : "") + parts[i];
	}
	if (p_root.empty()) {
		r_path = rest;
	} else if (rest.empty()) {
		r_path = p_root;
	} else {
		r_path = p_root.plus_file(rest);
	}
	return true;
}

// The system resolves "name/.." from where the name leads: past a link to a
// folder outside the root it lands outside too, while the text reads as
// inside. So each ".." is taken out here together with the name it steps
// out of, and the system only goes down from the root. The rest of the text
// goes on unchanged: a trailing "/" or a "." is the system's to judge.
bool FileAccess::map_below(const String &p_root, const String &p_rest, String &r_path) {
	Vector<String> parts = p_rest.split("/");
	int kept = 0;
	for (int i = 0; i < parts.size(); i++) {
		if (parts[i] != "..") {
			parts.set(kept++, parts[i]);
			continue;
		}
		int name = kept - 1;
		while (name >= 0 && (parts[name].empty() || parts[name] == ".")) {
			name--;
		}
		if (name < 0) {
			return false; // above the root
		}
		for (int j = name + 1; j < kept; j++) {
			parts.set(j - 1, parts[j]);
		}
		kept--;
	}
	String rest;
	for (int i = 0; i < kept; i++) {
		rest += (i > 0 ? "/" : "") + parts[i];
	}
	if (p_root.empty()) {
		// Below the working folder: a leading "/" would make it absolute.
		while (rest.begins_with("/")) {
			rest = rest.substr(1);
		}
		r_path = rest;
	} else {
		r_path = p_root + "/" + rest;
	}
	return true;
}

bool FileAccess::is_path_below(const String &p_path, const String &p_root) {
	String root = p_root;
	if (root.length() > 1 && root.ends_with("/")) {
		root = root.left(root.length() - 1);
	}
	if (p_path == root) {
		return true;
	}
	return p_path.begins_with(root.ends_with("/") ? root : root + "/");
}

// Maps a path that begins with p_prefix ("res://", "user://") below p_root:
// every later occurrence of the prefix is replaced too, as the engine always
// did; empty (reported) when the result would leave the root.
static String _map_below_root(const String &p_path, const String &p_prefix, const String &p_root) {
	String rest = p_path.substr(p_prefix.length());
	if (p_root.empty()) {
		rest = rest.replace(p_prefix, "");
	} else {
		rest = rest.replace(p_prefix.left(p_prefix.length() - 1), p_root);
	}
	String mapped;
	if (!FileAccess::map_below(p_root, rest, mapped)) {
		ERR_PRINT("Refused a path that leaves its root: \"" + p_path + "\".");
		return String();
	}
	return mapped;
}

String FileAccess::fix_path(const String &p_path) const {
	String r = p_path.replace("\\", "/");
	switch (_access_type) {
		case ACCESS_RESOURCES:
			if (has_resource_path() && r.begins_with("res://")) {
				return _map_below_root(r, "res://", get_resource_path());
			}
			break;
		case ACCESS_USERDATA:
			if (r.begins_with("user://")) {
				return _map_below_root(r, "user://", get_user_data_dir());
			}
			break;
		default:
			break;
	}
	return r;
}

/* Base behaviour of the virtual operations */

void FileAccess::_set_access_type(AccessType p_access) {
	_access_type = p_access;
}

String FileAccess::get_path() const {
	return String();
}

String FileAccess::get_path_absolute() const {
	return String();
}

Error FileAccess::reopen(const String &p_path, int p_mode_flags) {
	return _open(p_path, p_mode_flags);
}

void FileAccess::set_endian_swap(bool p_swap) {
	endian_swap = p_swap;
}

// Two halves in file order: the low one first unless swapped.
template <class W, class H>
static W _combine(H p_first, H p_second, bool p_swap) {
	const int bits = sizeof(H) * 8;
	return p_swap ? (W(p_first) << bits) | W(p_second) : (W(p_second) << bits) | W(p_first);
}

uint16_t FileAccess::get_16() const {
	uint8_t a = get_8();
	uint8_t b = get_8();
	return _combine<uint16_t>(a, b, endian_swap);
}

uint32_t FileAccess::get_32() const {
	uint16_t a = get_16();
	uint16_t b = get_16();
	return _combine<uint32_t>(a, b, endian_swap);
}

uint64_t FileAccess::get_64() const {
	uint32_t a = get_32();
	uint32_t b = get_32();
	return _combine<uint64_t>(a, b, endian_swap);
}

float FileAccess::get_float() const {
	uint32_t bits = get_32();
	float f;
	memcpy(&f, &bits, sizeof(f));
	return f;
}

double FileAccess::get_double() const {
	uint64_t bits = get_64();
	double d;
	memcpy(&d, &bits, sizeof(d));
	return d;
}

float FileAccess::get_real() const {
	if (double_precision_reals) {
		return (float)get_double();
	}
	return get_float();
}

int FileAccess::get_buffer(uint8_t *p_dst, int p_length) const {
	int i = 0;
	for (; i < p_length && !eof_reached(); i++) {
		p_dst[i] = get_8();
	}
	return i;
}

bool FileAccess::CharBuffer::grow() {
	if (heap.resize(next_power_of_2(written + 1)) != OK) {
		return false;
	}
	if (buffer == inline_storage) {
		memcpy(heap.ptrw(), inline_storage, written);
	}
	buffer = heap.ptrw();
	capacity = heap.size();
	ERR_FAIL_COND_V(written >= capacity, false);
	return true;
}

String FileAccess::CharBuffer::decode() const {
	String ret;
	ret.parse_utf8(buffer, written);
	return ret;
}

String FileAccess::get_line() const {
	CharBuffer line;
	uint8_t c = get_8();
	while (!eof_reached()) {
		if (c == '\n' || c == 0) {
			break;
		}
		if (c != '\r') {
			line.push_back((char)c);
		}
		c = get_8();
	}
	return line.decode();
}

String FileAccess::get_token() const {
	CharBuffer token;
	uint8_t c = get_8();
	while (!eof_reached() && c <= ' ') {
		c = get_8();
	}
	while (!eof_reached() && c > ' ') {
		token.push_back((char)c);
		c = get_8();
	}
	return token.decode();
}

Vector<String> FileAccess::get_csv_line(const String &p_delim) const {
	ERR_FAIL_COND_V(p_delim.length() != 1, Vector<String>());

	// A record goes on over line breaks while a quoted field is open.
	String line;
	int quotes = 0;
	do {
		if (eof_reached()) {
			break;
		}
		String piece = get_line() + "\n";
		quotes += piece.count("\"");
		line += piece;
	} while (quotes % 2);
	line = line.substr(0, line.length() - 1);

	const CharType delim = p_delim[0];
	Vector<String> values;
	String value;
	bool in_quote = false;
	for (int i = 0; i < line.length(); i++) {
		CharType c = line[i];
		if (!in_quote && c == delim) {
			values.push_back(value);
			value = String();
		} else if (c == '"') {
			if (i + 1 < line.length() && line[i + 1] == '"') {
				value += '"';
				i++;
			} else {
				in_quote = !in_quote;
			}
		} else {
			value += c;
		}
	}
	values.push_back(value);
	return values;
}

String FileAccess::get_as_utf8_string() const {
	uint64_t total = get_len();
	ERR_FAIL_COND_V(total > (uint64_t)INT_MAX, String());
	int len = (int)total;
	Vector<uint8_t> buf;
	buf.resize(len + 1);
	int r = get_buffer(buf.ptrw(), len);
	ERR_FAIL_COND_V(r != len, String());
	buf.set(len, 0);
	String s;
	if (s.parse_utf8((const char *)buf.ptr(), len)) {
		return String();
	}
	return s;
}

String FileAccess::get_pascal_string() {
	uint32_t len = get_32();
	if (len >= (uint32_t)INT_MAX) {
		return String();
	}
	// Never allocate more than the file can still deliver.
	uint64_t pos = get_position();
	uint64_t total = get_len();
	uint64_t left = total > pos ? total - pos : 0;
	int room = (int)MIN((uint64_t)len, left);
	Vector<uint8_t> buf;
	if (buf.resize(room + 1) != OK) {
		return String(); // refused, and reported, by the buffer
	}
	int got = room > 0 ? get_buffer(buf.ptrw(), room) : 0;
	got = MAX(got, 0);
	// A length past what the file says is left still asks for the rest, a
	// block at a time: the read that meets the end is what sets eof, and a
	// file grown since gives its bytes as well.
	while (got == buf.size() - 1 && (uint32_t)got < len) {
		const int block = (int)MIN(len - (uint32_t)got, (uint32_t)4096);
		if (buf.resize(got + block + 1) != OK) {
			return String(); // refused, and reported, by the buffer
		}
		const int more = get_buffer(buf.ptrw() + got, block);
		if (more <= 0) {
			break;
		}
		got += more;
	}
	buf.set(got, 0);
	String s;
	s.parse_utf8((const char *)buf.ptr());
	return s;
}

void FileAccess::store_16(uint16_t p_dest) {
	uint8_t lo = p_dest & 0xFF;
	uint8_t hi = p_dest >> 8;
	store_8(endian_swap ? hi : lo);
	store_8(endian_swap ? lo : hi);
}

void FileAccess::store_32(uint32_t p_dest) {
	uint16_t lo = p_dest & 0xFFFF;
	uint16_t hi = p_dest >> 16;
	store_16(endian_swap ? hi : lo);
	store_16(endian_swap ? lo : hi);
}

void FileAccess::store_64(uint64_t p_dest) {
	uint32_t lo = p_dest & 0xFFFFFFFF;
	uint32_t hi = p_dest >> 32;
	store_32(endian_swap ? hi : lo);
	store_32(endian_swap ? lo : hi);
}

void FileAccess::store_float(float p_dest) {
	uint32_t bits;
	memcpy(&bits, &p_dest, sizeof(bits));
	store_32(bits);
}

void FileAccess::store_double(double p_dest) {
	uint64_t bits;
	memcpy(&bits, &p_dest, sizeof(bits));
	store_64(bits);
}

void FileAccess::store_real(float p_real) {
	store_float(p_real);
}

// The UTF-8 bytes of p_text in r_bytes; false (reported) when memory
// refused them, the file then told so: a store stores all or nothing.
static bool _store_bytes(FileAccess *p_file, const String &p_text, CharString &r_bytes, const char *p_function) {
	QV_REPORTS_FOR(p_function);
	const bool converted = p_text.utf8_to(r_bytes);
	if (unlikely(!converted)) {
		p_file->store_refused();
	}
	ERR_FAIL_COND_V(!converted, false);
	return true;
}

void FileAccess::store_string(const String &p_string) {
	if (p_string.empty()) {
		return;
	}
	CharString cs;
	if (_store_bytes(this, p_string, cs, "store_string")) {
		store_buffer((const uint8_t *)cs.ptr(), cs.length());
	}
}

Error FileAccess::store_string_whole(void *p_file, const String &p_string) {
	CharString cs;
	if (!p_string.utf8_to(cs)) {
		return ERR_OUT_OF_MEMORY;
	}
	if (cs.length() > 0) { // an empty piece has no bytes to hand over, nor a buffer
		static_cast<FileAccess *>(p_file)->store_buffer((const uint8_t *)cs.ptr(), cs.length());
	}
	return OK;
}

void FileAccess::store_line(const String &p_line) {
	CharString cs;
	if (!_store_bytes(this, p_line, cs, "store_line")) {
		return; // not even the line end: nothing of a refused line
	}
	if (cs.length() > 0) {
		store_buffer((const uint8_t *)cs.ptr(), cs.length());
	}
	store_8('\n');
}

void FileAccess::store_csv_line(const Vector<String> &p_values, const String &p_delim) {
	ERR_FAIL_COND(p_delim.length() != 1);

	String line;
	bool whole = true;
	for (int i = 0; whole && i < p_values.size(); i++) {
		const String &value = p_values[i];
		whole = i == 0 || line.try_append(p_delim);
		if (value.find("\"") != -1 || value.find(p_delim) != -1 || value.find("\n") != -1) {
			// The doubled quotes are refused when the value is, and the value is not empty.
			const String doubled = value.replace("\"", "\"\"");
			whole = whole && !doubled.empty() && line.try_append("\"") && line.try_append(doubled) && line.try_append("\"");
		} else {
			whole = whole && line.try_append(value);
		}
	}
	if (unlikely(!whole)) {
		store_refused();
	}
	ERR_FAIL_COND(!whole); // memory refused a part of the line: none of it is stored
	store_line(line);
}

void FileAccess::store_pascal_string(const String &p_string) {
	CharString cs;
	if (!_store_bytes(this, p_string, cs, "store_pascal_string")) {
		return; // not even the length: nothing of a refused string
	}
	store_32(cs.length());
	if (cs.length() > 0) {
		store_buffer((const uint8_t *)cs.ptr(), cs.length());
	}
}

void FileAccess::store_buffer(const uint8_t *p_src, int p_length) {
	for (int i = 0; i < p_length; i++) {
		store_8(p_src[i]);
	}
}

/* Whole-file operations */

namespace {
// The two digests behind one interface, so the file loop is written once.
struct MD5Digest {
	mbedtls_md5_context ctx;
	static const int SIZE = 16;
	MD5Digest() {
		mbedtls_md5_init(&ctx);
		mbedtls_md5_starts_ret(&ctx);
	}
	void update(const uint8_t *p_data, int p_len) { mbedtls_md5_update_ret(&ctx, p_data, p_len); }
	void finish(uint8_t *r_hash) { mbedtls_md5_finish_ret(&ctx, r_hash); }
	~MD5Digest() { mbedtls_md5_free(&ctx); } // wipes the context
};

struct SHA256Digest {
	mbedtls_sha256_context ctx;
	static const int SIZE = 32;
	SHA256Digest() {
		mbedtls_sha256_init(&ctx);
		mbedtls_sha256_starts_ret(&ctx, 0);
	}
	void update(const uint8_t *p_data, int p_len) { mbedtls_sha256_update_ret(&ctx, p_data, p_len); }
	void finish(uint8_t *r_hash) { mbedtls_sha256_finish_ret(&ctx, r_hash); }
	~SHA256Digest() { mbedtls_sha256_free(&ctx); }
};
} // namespace

template <class D>
static String _file_digest(const String &p_file) {
	FileAccess *f = FileAccess::open(p_file, FileAccess::READ);
	if (!f) {
		return String();
	}
	D digest;
	const int CHUNK = 32768;
	uint8_t buf[CHUNK];
	while (true) {
		int got = f->get_buffer(buf, CHUNK);
		if (got > 0) {
			digest.update(buf, got);
		}
		if (got < 4096) {
			break;
		}
	}
	memdelete(f);
	uint8_t hash[D::SIZE];
	digest.finish(hash);
	return String::hex_encode_buffer(hash, D::SIZE);
}

String FileAccess::get_md5(const String &p_file) {
	return _file_digest<MD5Digest>(p_file);
}

String FileAccess::get_sha256(const String &p_file) {
	return _file_digest<SHA256Digest>(p_file);
}

Vector<uint8_t> FileAccess::get_file_as_array(const String &p_path, Error *r_error) {
	FileAccess *f = FileAccess::open(p_path, READ, r_error);
	if (!f) {
		ERR_FAIL_V(Vector<uint8_t>());
	}
	uint64_t len = f->get_len();
	if (len > (uint64_t)INT_MAX) {
		memdelete(f);
		ERR_FAIL_V_MSG(Vector<uint8_t>(), "File too large to hold in memory: \"" + p_path + "\".");
	}
	Vector<uint8_t> data;
	if (data.resize((int)len) != OK) {
		// Refused, and reported, by the vector: the caller sees a failure,
		// not an empty file.
		memdelete(f);
		if (r_error) {
			*r_error = ERR_OUT_OF_MEMORY;
		}
		return Vector<uint8_t>();
	}
	f->get_buffer(data.ptrw(), (int)len);
	memdelete(f);
	return data;
}

FileAccessRef::~FileAccessRef() {
	if (f) {
		memdelete(f);
	}
}
