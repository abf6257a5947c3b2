#include "core/bind/file_bind.h"

#include "core/io/file_access.h"
#include "core/io/file_access_compressed.h"
#include "core/io/file_access_encrypted.h"
#include "core/io/marshalls.h"
#include "core/object/class_db.h"

/* Opening and closing */

Error _File::open(const String &p_path, ModeFlags p_mode_flags) {
	close();
	Error err;
	f = FileAccess::open(p_path, p_mode_flags, &err);
	if (f) {
		f->set_endian_swap(eswap);
	}
	return err;
}

// Opens the file, then the container over it with p_attach (the key or the
// password); on failure the object ends closed.
template <class Attach>
Error _File::_open_encrypted(const String &p_path, ModeFlags p_mode_flags, Attach p_attach) {
	Error err = open(p_path, p_mode_flags);
	if (err != OK) {
		return err;
	}
	const FileAccessEncrypted::Mode mode = p_mode_flags == WRITE ? FileAccessEncrypted::MODE_ENCRYPT_AES256 : FileAccessEncrypted::MODE_DECRYPT;
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	err = p_attach(fae, f, mode);
	if (err != OK) {
		memdelete(fae);
		close();
		return err;
	}
	f = fae; // it owns the plain file now
	return OK;
}

// Opening for writing and reading would empty the file and then fail to
// read a container from it: refused, once any file open before is closed
// as every open does.
Error _File::open_encrypted(const String &p_path, ModeFlags p_mode_flags, const Vector<uint8_t> &p_key) {
	close();
	ERR_FAIL_COND_V(p_mode_flags == WRITE_READ, ERR_INVALID_PARAMETER);
	return _open_encrypted(p_path, p_mode_flags, [&p_key](FileAccessEncrypted *p_fae, FileAccess *p_base, FileAccessEncrypted::Mode p_mode) {
		return p_fae->open_and_parse(p_base, p_key, p_mode);
	});
}

Error _File::open_encrypted_with_pass(const String &p_path, ModeFlags p_mode_flags, const String &p_pass) {
	close();
	ERR_FAIL_COND_V(p_mode_flags == WRITE_READ, ERR_INVALID_PARAMETER);
	return _open_encrypted(p_path, p_mode_flags, [&p_pass](FileAccessEncrypted *p_fae, FileAccess *p_base, FileAccessEncrypted::Mode p_mode) {
		return p_fae->open_and_parse_password(p_base, p_pass, p_mode);
	});
}

Error _File::open_compressed(const String &p_path, ModeFlags p_mode_flags, CompressionMode p_compress_mode) {
	close();
	FileAccessCompressed *fac = memnew(FileAccessCompressed);
	fac->configure("QCPF", (Compression::Mode)p_compress_mode, 4096);
	const Error err = fac->_open(p_path, p_mode_flags);
	if (err != OK) {
		memdelete(fac);
		return err;
	}
	f = fac;
	return OK;
}

void _File::close() {
	if (f) {
		memdelete(f); // finishes what the accessor writes on close
	}
	f = nullptr;
}

bool _File::is_open() const {
	return f != nullptr;
}

_File::~_File() {
	close();
}

/* Position and state */

String _File::get_path() const {
	ERR_FAIL_COND_V(!f, "");
	return f->get_path();
}

String _File::get_path_absolute() const {
	ERR_FAIL_COND_V(!f, "");
	return f->get_path_absolute();
}

void _File::seek(int64_t p_position) {
	ERR_FAIL_COND(!f);
	f->seek(p_position);
}

void _File::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!f);
	f->seek_end(p_position);
}

int64_t _File::get_position() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_position();
}

int64_t _File::get_len() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_len();
}

bool _File::eof_reached() const {
	ERR_FAIL_COND_V(!f, false);
	return f->eof_reached();
}

Error _File::get_error() const {
	if (!f) {
		return ERR_UNCONFIGURED;
	}
	return f->get_error();
}

/* Typed values */

uint8_t _File::get_8() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_8();
}

uint16_t _File::get_16() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_16();
}

uint32_t _File::get_32() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_32();
}

uint64_t _File::get_64() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_64();
}

float _File::get_float() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_float();
}

double _File::get_double() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_double();
}

float _File::get_real() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_real();
}

void _File::store_8(uint8_t p_dest) {
	ERR_FAIL_COND(!f);
	f->store_8(p_dest);
}

void _File::store_16(uint16_t p_dest) {
	ERR_FAIL_COND(!f);
	f->store_16(p_dest);
}

void _File::store_32(uint32_t p_dest) {
	ERR_FAIL_COND(!f);
	f->store_32(p_dest);
}

void _File::store_64(uint64_t p_dest) {
	ERR_FAIL_COND(!f);
	f->store_64(p_dest);
}

void _File::store_float(float p_dest) {
	ERR_FAIL_COND(!f);
	f->store_float(p_dest);
}

void _File::store_double(double p_dest) {
	ERR_FAIL_COND(!f);
	f->store_double(p_dest);
}

void _File::store_real(float p_real) {
	ERR_FAIL_COND(!f);
	f->store_real(p_real);
}

/* Bytes, text and values */

PoolVector<uint8_t> _File::get_buffer(int p_length) const {
	PoolVector<uint8_t> data;
	ERR_FAIL_COND_V(!f, data);
	ERR_FAIL_COND_V(p_length < 0, data);
	if (p_length == 0) {
		return data;
	}
	// A length taken from a file (get_var's) may be anything, so the room is
	// never much more than the bytes that came: first what the file says it
	// still holds, one byte more so that a read past the end is still seen
	// as one, and at least a block, since a file of the system or a pipe says
	// it holds nothing; past that, room grows with the bytes read.
	const int block = 64 * 1024;
	const uint64_t file_len = f->get_len();
	const uint64_t pos = f->get_position();
	const uint64_t left = file_len > pos ? file_len - pos : 0;
	int room = (int)MIN((uint64_t)p_length, MAX(left + 1, (uint64_t)block));
	Error err = data.resize(room);
	ERR_FAIL_COND_V(err != OK, data);

	int got = 0;
	while (true) {
		int len;
		{
			PoolVector<uint8_t>::Write w = data.write();
			len = f->get_buffer(&w[got], room - got);
		}
		ERR_FAIL_COND_V(len < 0, PoolVector<uint8_t>());
		got += len;
		if (got < room || room == p_length) {
			break; // the end, or all that was asked for
		}
		// Doubling keeps the reads and the copies few for a long stream.
		room += (int)MIN((int64_t)p_length - room, (int64_t)MAX(room, block));
		err = data.resize(room);
		if (err != OK) {
			data = PoolVector<uint8_t>(); // no part of a read: empty, as when the first room is refused
			ERR_FAIL_COND_V(err != OK, data);
		}
	}
	if (got < room) {
		data.resize(got);
	}
	return data;
}

void _File::store_buffer(const PoolVector<uint8_t> &p_buffer) {
	ERR_FAIL_COND(!f);
	const int len = p_buffer.size();
	if (len == 0) {
		return;
	}
	PoolVector<uint8_t>::Read r = p_buffer.read();
	f->store_buffer(&r[0], len);
}

String _File::get_line() const {
	ERR_FAIL_COND_V(!f, String());
	return f->get_line();
}

void _File::store_line(const String &p_string) {
	ERR_FAIL_COND(!f);
	f->store_line(p_string);
}

void _File::store_string(const String &p_string) {
	ERR_FAIL_COND(!f);
	f->store_string(p_string);
}

Vector<String> _File::get_csv_line(const String &p_delim) const {
	ERR_FAIL_COND_V(!f, Vector<String>());
	return f->get_csv_line(p_delim);
}

void _File::store_csv_line(const Vector<String> &p_values, const String &p_delim) {
	ERR_FAIL_COND(!f);
	f->store_csv_line(p_values, p_delim);
}

void _File::store_pascal_string(const String &p_string) {
	ERR_FAIL_COND(!f);
	f->store_pascal_string(p_string);
}

String _File::get_pascal_string() {
	ERR_FAIL_COND_V(!f, "");
	return f->get_pascal_string();
}

String _File::get_as_text() const {
	ERR_FAIL_COND_V(!f, String());
	// Line by line, so every line end (CR LF, a zero byte) reads as one LF.
	String text;
	const uint64_t original_pos = f->get_position();
	f->seek(0);
	String line = f->get_line();
	while (!f->eof_reached()) {
		text += line + "\n";
		line = f->get_line();
	}
	text += line;
	f->seek(original_pos);
	return text;
}

void _File::store_var(const Variant &p_var, bool p_full_objects) {
	ERR_FAIL_COND(!f);
	int len;
	// A value the encoder refuses is not stored, and the file is told so:
	// what is stored before and after it is kept, but the save must not
	// answer OK, and a save through a temporary file keeps the target's
	// previous content rather than one lacking the value.
	Error err = encode_variant(p_var, nullptr, len, p_full_objects);
	if (err != OK) {
		f->store_refused();
	}
	ERR_FAIL_COND(err != OK);

	PoolVector<uint8_t> buff;
	if (buff.resize(len) != OK) {
		f->store_refused();
		return; // refused, and reported, by the buffer: nothing is stored, and the file says so
	}
	PoolVector<uint8_t>::Write w = buff.write();
	err = encode_variant(p_var, &w[0], len, p_full_objects);
	if (err != OK) {
		f->store_refused();
	}
	ERR_FAIL_COND(err != OK);
	w.release();

	store_32(len);
	store_buffer(buff);
}

Variant _File::get_var(bool p_allow_objects) const {
	ERR_FAIL_COND_V(!f, Variant());
	const uint32_t len = get_32();
	// get_buffer's room grows only with the bytes read, so a length beyond
	// what the file holds comes back short and is refused here.
	PoolVector<uint8_t> buff = get_buffer(len);
	ERR_FAIL_COND_V((uint32_t)buff.size() != len, Variant());

	PoolVector<uint8_t>::Read r = buff.read();
	Variant v;
	Error err = decode_variant(v, len ? &r[0] : nullptr, len, nullptr, p_allow_objects);
	ERR_FAIL_COND_V(err != OK, Variant());
	return v;
}

void _File::set_endian_swap(bool p_swap) {
	eswap = p_swap;
	if (f) {
		f->set_endian_swap(p_swap);
	}
}

bool _File::get_endian_swap() {
	return eswap;
}

String _File::get_md5(const String &p_path) const {
	return FileAccess::get_md5(p_path);
}

String _File::get_sha256(const String &p_path) const {
	return FileAccess::get_sha256(p_path);
}

bool _File::file_exists(const String &p_name) const {
	return FileAccess::exists(p_name);
}

uint64_t _File::get_modified_time(const String &p_file) const {
	return FileAccess::get_modified_time(p_file);
}

void _File::_bind_methods() {
	ClassDB::bind_method("open_encrypted", &_File::open_encrypted);
	ClassDB::bind_method("open_encrypted_with_pass", &_File::open_encrypted_with_pass);
	ClassDB::bind_method("open_compressed", &_File::open_compressed, 0);

	ClassDB::bind_method("open", &_File::open);
	ClassDB::bind_method("close", &_File::close);
	ClassDB::bind_method("get_path", &_File::get_path);
	ClassDB::bind_method("get_path_absolute", &_File::get_path_absolute);
	ClassDB::bind_method("is_open", &_File::is_open);
	ClassDB::bind_method("seek", &_File::seek);
	ClassDB::bind_method("seek_end", &_File::seek_end, 0);
	ClassDB::bind_method("get_position", &_File::get_position);
	ClassDB::bind_method("get_len", &_File::get_len);
	ClassDB::bind_method("eof_reached", &_File::eof_reached);
	ClassDB::bind_method("get_8", &_File::get_8);
	ClassDB::bind_method("get_16", &_File::get_16);
	ClassDB::bind_method("get_32", &_File::get_32);
	ClassDB::bind_method("get_64", &_File::get_64);
	ClassDB::bind_method("get_float", &_File::get_float);
	ClassDB::bind_method("get_double", &_File::get_double);
	ClassDB::bind_method("get_real", &_File::get_real);
	ClassDB::bind_method("get_buffer", &_File::get_buffer);
	ClassDB::bind_method("get_line", &_File::get_line);
	ClassDB::bind_method("get_csv_line", &_File::get_csv_line, ",");
	ClassDB::bind_method("get_as_text", &_File::get_as_text);
	ClassDB::bind_method("get_md5", &_File::get_md5);
	ClassDB::bind_method("get_sha256", &_File::get_sha256);
	ClassDB::bind_method("get_endian_swap", &_File::get_endian_swap);
	ClassDB::bind_method("set_endian_swap", &_File::set_endian_swap);
	ClassDB::bind_method("get_error", &_File::get_error);
	ClassDB::bind_method("get_var", &_File::get_var, false);
	ClassDB::bind_method("store_8", &_File::store_8);
	ClassDB::bind_method("store_16", &_File::store_16);
	ClassDB::bind_method("store_32", &_File::store_32);
	ClassDB::bind_method("store_64", &_File::store_64);
	ClassDB::bind_method("store_float", &_File::store_float);
	ClassDB::bind_method("store_double", &_File::store_double);
	ClassDB::bind_method("store_real", &_File::store_real);
	ClassDB::bind_method("store_buffer", &_File::store_buffer);
	ClassDB::bind_method("store_line", &_File::store_line);
	ClassDB::bind_method("store_csv_line", &_File::store_csv_line, ",");
	ClassDB::bind_method("store_string", &_File::store_string);
	ClassDB::bind_method("store_var", &_File::store_var, false);
	ClassDB::bind_method("store_pascal_string", &_File::store_pascal_string);
	ClassDB::bind_method("get_pascal_string", &_File::get_pascal_string);
	ClassDB::bind_method("file_exists", &_File::file_exists);
	ClassDB::bind_method("get_modified_time", &_File::get_modified_time);

	ClassDB::add_property("_File", PropertyInfo(Variant::BOOL, "endian_swap"), "set_endian_swap", "get_endian_swap");

	static const struct {
		const char *name;
		int value;
	} constants[] = {
		{ "READ", READ },
		{ "WRITE", WRITE },
		{ "READ_WRITE", READ_WRITE },
		{ "WRITE_READ", WRITE_READ },
		{ "COMPRESSION_FASTLZ", COMPRESSION_FASTLZ },
		{ "COMPRESSION_DEFLATE", COMPRESSION_DEFLATE },
		{ "COMPRESSION_ZSTD", COMPRESSION_ZSTD },
		{ "COMPRESSION_GZIP", COMPRESSION_GZIP },
	};
	for (const auto &constant : constants) {
		ClassDB::bind_integer_constant("_File", "", constant.name, constant.value);
	}
}
