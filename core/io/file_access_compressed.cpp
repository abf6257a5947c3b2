#include "core/io/file_access_compressed.h"

#include "core/base/error_macros.h"

void FileAccessCompressed::configure(const String &p_magic, Compression::Mode p_mode, int p_block_size) {
	magic = p_magic.ascii().get_data();
	if (magic.length() > 4) {
		magic = magic.substr(0, 4);
	} else {
		while (magic.length() < 4) {
			magic += " ";
		}
	}
	mode = p_mode;
	block_size = p_block_size;
}

bool FileAccessCompressed::_check_table(uint64_t p_table_pos) const {
	uint64_t file_len = f->get_len();
	uint64_t count = (uint64_t)read_total / block_size + 1;
	return (uint32_t)mode <= Compression::MODE_GZIP && block_size <= MAX_BLOCK_SIZE && count <= INT32_MAX &&
			p_table_pos <= file_len && count * 4 <= file_len - p_table_pos;
}

Error FileAccessCompressed::open_after_magic(FileAccess *p_base) {
	f = p_base;
	mode = (Compression::Mode)f->get_32();
	block_size = f->get_32();
	if (block_size == 0) {
		f = nullptr;
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	read_total = f->get_32();
	if (f->eof_reached() || !_check_table(f->get_position())) {
		f = nullptr;
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "Compressed file header does not match the file.");
	}
	block_count = read_total / block_size + 1;

	// Every offset and size is checked against the file before anything is sized by it.
	uint64_t file_len = f->get_len();
	uint64_t offset = f->get_position() + 4 * (uint64_t)block_count;
	uint32_t largest = 0;
	blocks.resize(0);
	for (int i = 0; i < block_count; i++) {
		uint32_t size = f->get_32();
		if (size > file_len - offset || size > INT32_MAX) {
			blocks.resize(0);
			f = nullptr;
			ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "Compressed file block table runs past the end of the file.");
		}
		if (blocks.push_back({ (int)size, offset })) {
			break; // refused, and reported, by the table: undone below
		}
		offset += size;
		largest = MAX(largest, size);
	}
	// Sizes taken from the file (a table entry for every four of its bytes,
	// a block of up to 2 GiB) the allocator may refuse; nothing is read
	// into what is not there. The arrays report their own refusal.
	// The buffer a block decompresses into is sized by what the file can
	// hold, not by the header's claim alone: a lone block holds read_total
	// bytes, and no block of any mode grows past MAX_EXPANSION times its
	// compressed size (a 4-byte zstd block gives at most 128 KiB; deflate
	// stays near 1032 times, FastLZ near 264). A few damaged header bytes
	// claiming a 1 GiB block must not make the open ask for gigabytes; a
	// block that could not fit is then refused as damaged by _load_block.
	uint64_t room = block_count == 1 ? MIN(block_size, MAX(read_total, (uint32_t)Compression::FASTLZ_MIN_BLOCK)) : block_size;
	room = MIN(room, (uint64_t)largest * MAX_EXPANSION + Compression::FASTLZ_MIN_BLOCK);
	if (blocks.size() != block_count || compressed_block.resize(largest) != OK || data.resize((int)room) != OK) {
		blocks.resize(0);
		compressed_block.resize(0);
		data.resize(0);
		f = nullptr;
		return ERR_OUT_OF_MEMORY;
	}
	read_data = data.ptrw();
	exhausted = false;
	read_past_end = false;
	writing = false;
	// A first block that is damaged or decompresses short is reported and
	// then refused to reads like any other damaged block (see _load_block):
	// the open succeeds, and the other blocks stay readable after a seek.
	_load_block(0);
	exhausted = read_total == 0;
	return OK;
}

bool FileAccessCompressed::_load_block(int p_block) const {
	const ReadBlock &b = blocks[p_block];
	int expected = p_block == block_count - 1 ? read_total % block_size : block_size;
	int room = MIN(block_count == 1 ? (int64_t)read_total : (int64_t)block_size, (int64_t)data.size());
	int got = f->get_buffer(compressed_block.ptrw(), b.compressed_size);
	int ret = got == b.compressed_size ? Compression::decompress(read_data, room, compressed_block.ptr(), b.compressed_size, mode) : -1;
	// A short FastLZ block decodes to its 16 padded bytes.
	bool whole = ret == expected || (mode == Compression::MODE_FASTLZ && expected < Compression::FASTLZ_MIN_BLOCK && ret == Compression::FASTLZ_MIN_BLOCK);
	// A damaged block stays the current one: the position keeps its place and
	// reads stay refused until a seek loads another block.
	corrupt = !whole;
	current_block = p_block;
	current_block_size = expected;
	block_position = 0;
	ERR_FAIL_COND_V_MSG(!whole, false, "Compressed file block " + itos(p_block) + " is damaged.");
	return true;
}

Error FileAccessCompressed::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_COND_V(p_mode_flags == READ_WRITE, ERR_UNAVAILABLE);
	if (f) {
		close();
	}
	Error err;
	FileAccess *base = FileAccess::open(p_path, p_mode_flags, &err);
	if (err != OK) {
		if (base) {
			memdelete(base);
		}
		return err;
	}

	write_error = OK;
	store_was_refused = false;
	if (p_mode_flags & WRITE) {
		f = base;
		if (block_size == 0) {
			block_size = 4096; // not configured: the size every writer uses
		}
		data.resize(0);
		writing = true;
		write_position = 0;
		write_capacity = 256;
		data.resize(256);
		write_data = data.ptrw();
		write_max = 0;
		return OK;
	}

	uint8_t rmagic[4];
	bool same = base->get_buffer(rmagic, 4) == 4 && magic.length() == 4;
	for (int i = 0; same && i < 4; i++) {
		same = rmagic[i] == (uint8_t)magic[i];
	}
	if (!same || open_after_magic(base) != OK) {
		base->close();
		memdelete(base);
		return ERR_FILE_UNRECOGNIZED;
	}
	return OK;
}

bool FileAccessCompressed::_compress_blocks(Vector<Vector<uint8_t>> &r_out) const {
	int count = write_max / block_size + 1;
	for (int i = 0; i < count; i++) {
		int len = i == count - 1 ? write_max % block_size : block_size;
		Vector<uint8_t> block;
		int room = Compression::get_max_compressed_buffer_size(len, mode);
		ERR_FAIL_COND_V_MSG(room < 0 || block.resize(room) != OK, false, "No room to compress block " + itos(i) + ".");
		int s = Compression::compress(block.ptrw(), write_data + (uint64_t)i * block_size, len, mode);
		ERR_FAIL_COND_V_MSG(s < 0, false, "Compressing block " + itos(i) + " failed; the file is not written.");
		block.resize(s);
		ERR_FAIL_COND_V(r_out.push_back(block), false); // a container short of its blocks must not be written
	}
	return true;
}

bool FileAccessCompressed::_write_container() {
	// Everything is compressed before the first byte goes out, so a failure
	// leaves no container with a bogus block size behind.
	Vector<Vector<uint8_t>> compressed;
	const bool compressed_ok = _compress_blocks(compressed);
	if (compressed_ok) {
		for (int i = 0; i < 4; i++) {
			f->store_8((uint8_t)magic[i]);
		}
		f->store_32(mode);
		f->store_32(block_size);
		f->store_32(write_max);
		for (int i = 0; i < compressed.size(); i++) {
			f->store_32(compressed[i].size());
		}
		for (int i = 0; i < compressed.size(); i++) {
			f->store_buffer(compressed[i].ptr(), compressed[i].size());
		}
		for (int i = 0; i < 4; i++) {
			f->store_8((uint8_t)magic[i]);
		}
	}
	data.resize(0);
	write_data = nullptr;
	return compressed_ok && f->get_error() == OK;
}

void FileAccessCompressed::close() {
	if (!f) {
		return;
	}
	bool written = true;
	if (writing) {
		written = _write_container();
		writing = false;
	} else {
		compressed_block.resize(0);
		data.resize(0);
		blocks.resize(0);
		read_data = nullptr;
	}
	f->close();
	if (!written || f->get_error() == ERR_FILE_CANT_WRITE) { // also a failure at the file's own close
		write_error = ERR_FILE_CANT_WRITE;
	}
	memdelete(f);
	f = nullptr;
}

uint64_t FileAccessCompressed::_get_modified_time(const String &p_file) {
	return f ? FileAccess::get_modified_time(p_file) : 0;
}

uint32_t FileAccessCompressed::_get_unix_permissions(const String &p_file) {
	return f ? f->_get_unix_permissions(p_file) : 0;
}

Error FileAccessCompressed::_set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	return f ? f->_set_unix_permissions(p_file, p_permissions) : FAILED;
}

void FileAccessCompressed::seek(uint64_t p_position) {
	ERR_FAIL_COND(!f);
	if (writing) {
		ERR_FAIL_COND(p_position > write_max);
		write_position = p_position;
		return;
	}
	ERR_FAIL_COND(p_position > read_total);
	if (p_position == read_total) {
		exhausted = true;
		return;
	}
	exhausted = false;
	read_past_end = false;
	int block_idx = p_position / block_size;
	if (block_idx != current_block) {
		f->seek(blocks[block_idx].offset);
		_load_block(block_idx);
	}
	block_position = p_position % block_size;
}

void FileAccessCompressed::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!f);
	seek((writing ? write_max : read_total) + p_position);
}

uint64_t FileAccessCompressed::get_position() const {
	ERR_FAIL_COND_V(!f, 0);
	if (writing) {
		return write_position;
	}
	return exhausted ? read_total : (uint64_t)current_block * block_size + block_position;
}

uint64_t FileAccessCompressed::get_len() const {
	ERR_FAIL_COND_V(!f, 0);
	return writing ? write_max : read_total;
}

bool FileAccessCompressed::eof_reached() const {
	ERR_FAIL_COND_V(!f, false);
	return writing ? false : read_past_end;
}

uint8_t FileAccessCompressed::get_8() const {
	ERR_FAIL_COND_V(!f, 0);
	ERR_FAIL_COND_V(writing, 0);
	uint8_t byte = 0;
	get_buffer(&byte, 1);
	return byte;
}

int FileAccessCompressed::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(!f, 0);
	ERR_FAIL_COND_V(writing, 0);
	if (exhausted || corrupt) {
		read_past_end = true;
		return 0;
	}
	if (p_length <= 0) {
		return p_length; // nothing delivered, nothing moved
	}
	int done = 0;
	while (done < p_length) {
		if (exhausted || corrupt) {
			read_past_end = true;
			return done;
		}
		int chunk = MIN(p_length - done, current_block_size - block_position);
		memcpy(p_dst + done, read_data + block_position, chunk);
		block_position += chunk;
		done += chunk;
		if (block_position == current_block_size) {
			if ((uint64_t)current_block * block_size + block_position < read_total) {
				_load_block(current_block + 1);
			} else {
				exhausted = true;
			}
		}
	}
	return p_length;
}

Error FileAccessCompressed::get_error() const {
	if (write_error != OK) {
		return write_error;
	}
	if (store_was_refused) {
		return ERR_FILE_CANT_WRITE;
	}
	if (corrupt) {
		return ERR_FILE_CORRUPT;
	}
	return read_past_end ? ERR_FILE_EOF : OK;
}

void FileAccessCompressed::flush() {
	ERR_FAIL_COND(!f);
	ERR_FAIL_COND(!writing);
	// Nothing reaches the file before close.
}

void FileAccessCompressed::store_8(uint8_t p_dest) {
	ERR_FAIL_COND(!f);
	ERR_FAIL_COND(!writing);
	ERR_FAIL_COND_MSG(write_position >= MAX_WRITE_SIZE, "Compressed files hold at most 1 GiB.");
	if (write_error == ERR_OUT_OF_MEMORY) {
		return; // data was already lost: the rest of a buffer is not tried and reported byte by byte
	}
	if (write_position + 1 > write_max) {
		write_max = write_position + 1;
	}
	if (write_max > write_capacity) {
		if (data.resize(next_power_of_2(write_max)) != OK) {
			// Refused, and reported, by the buffer: the byte is not stored and
			// the length stays, and the file's error says that data was lost.
			write_max = write_position; // the full buffer's end, as it was
			write_error = ERR_OUT_OF_MEMORY;
			return;
		}
		write_capacity = data.size();
		write_data = data.ptrw();
	}
	write_data[write_position++] = p_dest;
}

bool FileAccessCompressed::file_exists(const String &p_name) {
	FileAccess *fa = FileAccess::open(p_name, FileAccess::READ);
	if (!fa) {
		return false;
	}
	memdelete(fa);
	return true;
}

FileAccessCompressed::~FileAccessCompressed() {
	if (f) {
		close();
	}
}
