#include "core/io/file_access_encrypted.h"

#include "core/base/error_macros.h"
#include "core/crypto/crypto_core.h"

#include <cstring>

namespace {

const uint64_t CIPHER_BLOCK = 16;
// Content beyond this does not fit the in-memory buffer (a signed 32-bit size).
const uint64_t MAX_CONTENT = (uint64_t)INT32_MAX - CIPHER_BLOCK;

uint64_t padded(uint64_t p_len) {
	return (p_len + CIPHER_BLOCK - 1) / CIPHER_BLOCK * CIPHER_BLOCK;
}

// ECB over a buffer that is a whole number of blocks, in place.
Error aes_ecb(uint8_t *p_data, uint64_t p_len, const Vector<uint8_t> &p_key, bool p_encrypt) {
	CryptoCore::AESContext ctx;
	Error err = p_encrypt ? ctx.set_encrypt_key(p_key.ptr(), 256) : ctx.set_decrypt_key(p_key.ptr(), 256);
	for (uint64_t i = 0; err == OK && i < p_len; i += CIPHER_BLOCK) {
		err = p_encrypt ? ctx.encrypt_block(p_data + i, p_data + i) : ctx.decrypt_block(p_data + i, p_data + i);
	}
	return err;
}

} // namespace

Error FileAccessEncrypted::open_and_parse(FileAccess *p_base, const Vector<uint8_t> &p_key, Mode p_mode) {
	ERR_FAIL_COND_V(file != NULL, ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(p_key.size() != 32, ERR_INVALID_PARAMETER);

	pos = 0;
	at_eof = false;
	write_error = OK;
	store_was_refused = false;

	if (p_mode == MODE_ENCRYPT_AES256) {
		data.resize(0);
		writing = true;
		file = p_base;
		mode = p_mode;
		key = p_key;
		return OK;
	}
	writing = false;
	key = p_key;
	Error err = _read_container(p_base);
	if (err != OK) {
		data.resize(0);
		return err;
	}
	file = p_base;
	return OK;
}

Error FileAccessEncrypted::_read_container(FileAccess *p_base) {
	QV_REPORTS_AS("open_and_parse"); // the read-mode attach of open_and_parse
	uint32_t magic = p_base->get_32();
	ERR_FAIL_COND_V(magic != 0x43455651, ERR_FILE_UNRECOGNIZED); // "QVEC"

	mode = Mode(p_base->get_32());
	ERR_FAIL_INDEX_V(mode, MODE_MAX, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(mode == 0, ERR_FILE_CORRUPT);

	uint8_t md5d[16];
	p_base->get_buffer(md5d, 16);
	length = p_base->get_64();
	base = p_base->get_position();
	// Compared without forming base + length, which a hostile length wraps.
	uint64_t file_len = p_base->get_len();
	if (base > file_len || length > file_len - base) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"p_base->get_len() < base + length\" is true. Returned: ERR_FILE_CORRUPT");
		return ERR_FILE_CORRUPT;
	}
	ERR_FAIL_COND_V_MSG(length > MAX_CONTENT, ERR_FILE_CORRUPT, "Encrypted file content is larger than 2 GiB.");

	int ds = (int)padded(length);
	// A refused buffer would be read into: a crash.
	ERR_FAIL_COND_V(data.resize(ds) != OK, ERR_OUT_OF_MEMORY);
	int blen = ds ? p_base->get_buffer(data.ptrw(), ds) : 0;
	ERR_FAIL_COND_V(blen != ds, ERR_FILE_CORRUPT);

	// Content that failed to decrypt fails the digest comparison below.
	aes_ecb(data.ptrw(), ds, key, false);
	data.resize(length);

	uint8_t hash[16];
	ERR_FAIL_COND_V(CryptoCore::md5(data.ptr(), data.size(), hash) != OK, ERR_BUG);
	// A wrong key shows here.
	if (memcmp(hash, md5d, 16) != 0) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"String::md5(hash) != String::md5(md5d)\" is true. Returned: ERR_FILE_CORRUPT");
		return ERR_FILE_CORRUPT;
	}
	return OK;
}

Error FileAccessEncrypted::open_and_parse_password(FileAccess *p_base, const String &p_key, Mode p_mode) {
	String cs = p_key.md5_text();
	ERR_FAIL_COND_V(cs.length() != 32, ERR_INVALID_PARAMETER);
	// The key is the hex text itself, not the digest bytes.
	Vector<uint8_t> key_text;
	key_text.resize(32);
	for (int i = 0; i < 32; i++) {
		key_text.write[i] = (uint8_t)cs[i];
	}
	return open_and_parse(p_base, key_text, p_mode);
}

Error FileAccessEncrypted::_set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	ERR_PRINT("Setting UNIX permissions on encrypted files is not implemented yet.");
	return ERR_UNAVAILABLE;
}

void FileAccessEncrypted::_write_container() {
	// Content a refused store left incomplete is not written: the wrapped
	// file stays as empty as its open left it, and the error stays.
	if (write_error == OK) {
		write_error = _encrypt_and_store();
	}
	file->close();
	Error err = file->get_error();
	if (write_error == OK) {
		write_error = err == ERR_FILE_EOF ? OK : err;
	}
	memdelete(file);
	file = nullptr;
	data.resize(0);
}

Error FileAccessEncrypted::_encrypt_and_store() {
	QV_REPORTS_AS("close"); // the writing step of close
	uint8_t hash[16];
	ERR_FAIL_COND_V(CryptoCore::md5(data.ptr(), data.size(), hash) != OK, ERR_BUG);

	Vector<uint8_t> compressed;
	uint64_t len = padded(data.size());
	// A copy the allocator refuses (reported there) writes no file, as a
	// failed encryption does.
	ERR_FAIL_COND_V(compressed.resize(len) != OK, ERR_OUT_OF_MEMORY);
	if (len) {
		memset(compressed.ptrw(), 0, len);
		if (data.size()) {
			memcpy(compressed.ptrw(), data.ptr(), data.size());
		}
	}
	ERR_FAIL_COND_V_MSG(aes_ecb(compressed.ptrw(), len, key, true) != OK, ERR_BUG, "AES encryption failed; the file is not written.");

	file->store_32(MAGIC);
	file->store_32(mode);
	file->store_buffer(hash, 16);
	file->store_64(data.size());
	if (len) {
		file->store_buffer(compressed.ptr(), len);
	}
	return OK;
}

void FileAccessEncrypted::close() {
	if (!file) {
		return;
	}
	if (writing) {
		_write_container();
		return;
	}
	file->close();
	memdelete(file);
	data.resize(0);
	file = nullptr;
}

String FileAccessEncrypted::get_path() const {
	return file ? file->get_path() : String();
}

String FileAccessEncrypted::get_path_absolute() const {
	return file ? file->get_path_absolute() : String();
}

void FileAccessEncrypted::seek(uint64_t p_position) {
	if (p_position > (uint64_t)data.size()) {
		p_position = data.size();
	}
	pos = (int)p_position;
	at_eof = false;
}

void FileAccessEncrypted::seek_end(int64_t p_position) {
	seek(data.size() + p_position);
}

uint8_t FileAccessEncrypted::get_8() const {
	ERR_FAIL_COND_V(writing, 0);
	if (pos >= data.size()) {
		at_eof = true;
		return 0;
	}
	return data[pos++];
}

int FileAccessEncrypted::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(writing, 0);
	int to_copy = MIN(p_length, data.size() - pos);
	if (to_copy > 0) {
		memcpy(p_dst, data.ptr() + pos, to_copy);
		pos += to_copy;
	} else {
		to_copy = 0;
	}
	if (to_copy < p_length) {
		at_eof = true;
	}
	return to_copy;
}

void FileAccessEncrypted::flush() {
	ERR_FAIL_COND(!writing);
	// Nothing reaches the wrapped file before close.
}

void FileAccessEncrypted::store_8(uint8_t p_dest) {
	ERR_FAIL_COND(!writing);
	if (pos < data.size()) {
		data.write[pos] = p_dest;
	} else {
		ERR_FAIL_COND_MSG((uint64_t)data.size() >= MAX_CONTENT, "Encrypted files hold at most 2 GiB.");
		if (data.push_back(p_dest)) {
			// Refused, and reported, by the buffer: the position stays at
			// the end of what is stored, and the error fails the close.
			write_error = ERR_OUT_OF_MEMORY;
			return;
		}
	}
	pos++;
}

void FileAccessEncrypted::store_buffer(const uint8_t *p_src, int p_length) {
	ERR_FAIL_COND(!writing);
	if (pos < data.size()) {
		for (int i = 0; i < p_length; i++) {
			store_8(p_src[i]);
		}
		return;
	}
	if (p_length <= 0) {
		return;
	}
	ERR_FAIL_COND_MSG((uint64_t)data.size() + p_length > MAX_CONTENT, "Encrypted files hold at most 2 GiB.");
	int old = data.size();
	if (data.resize(old + p_length) != OK) {
		// Refused, and reported, by the buffer: nothing is stored, and the
		// error fails the close.
		write_error = ERR_OUT_OF_MEMORY;
		return;
	}
	memcpy(data.ptrw() + old, p_src, p_length);
	pos += p_length;
}

bool FileAccessEncrypted::file_exists(const String &p_name) {
	FileAccess *fa = FileAccess::open(p_name, FileAccess::READ);
	if (!fa) {
		return false;
	}
	memdelete(fa);
	return true;
}

FileAccessEncrypted::~FileAccessEncrypted() {
	if (file) {
		close();
	}
}
