#include "core/io/file_access_zip.h"

#include "core/base/error_macros.h"
#include "core/templates/local_vector.h"

#include <climits>
#include <cstring>
#include <minizip/unzip.h>

ZipArchive *ZipArchive::instance = nullptr;

/* minizip's file functions, over the FileAccess given as the opaque value */

static voidpf quoven_open(voidpf p_opaque, const void *p_filename, int p_mode) {
	if (p_mode & ZLIB_FILEFUNC_MODE_WRITE) {
		return nullptr;
	}
	FileAccess *f = (FileAccess *)p_opaque;
	return f->is_open() ? f : nullptr;
}

static uLong quoven_read(voidpf p_opaque, voidpf p_stream, void *p_buf, uLong p_size) {
	FileAccess *f = (FileAccess *)p_opaque;
	uLong done = 0;
	while (done < p_size) {
		const int chunk = (int)MIN(p_size - done, (uLong)INT_MAX);
		const int got = f->get_buffer((uint8_t *)p_buf + done, chunk);
		if (got <= 0) {
			break;
		}
		done += got;
		if (got < chunk) {
			break;
		}
	}
	return done;
}

static uLong quoven_write(voidpf p_opaque, voidpf p_stream, const void *p_buf, uLong p_size) {
	return 0;
}

static ZPOS64_T quoven_tell(voidpf p_opaque, voidpf p_stream) {
	return ((FileAccess *)p_opaque)->get_position();
}

static long quoven_seek(voidpf p_opaque, voidpf p_stream, ZPOS64_T p_offset, int p_origin) {
	FileAccess *f = (FileAccess *)p_opaque;
	uint64_t target = p_offset;
	switch (p_origin) {
		case ZLIB_FILEFUNC_SEEK_CUR:
			target = f->get_position() + p_offset;
			break;
		case ZLIB_FILEFUNC_SEEK_END:
			target = f->get_len() + p_offset;
			break;
		default:
			break;
	}
	f->seek(target);
	return 0;
}

static int quoven_close(voidpf p_opaque, voidpf p_stream) {
	((FileAccess *)p_opaque)->close(); // the object stays: its owner deletes it
	return 0;
}

static int quoven_testerror(voidpf p_opaque, voidpf p_stream) {
	return ((FileAccess *)p_opaque)->get_error() != OK ? 1 : 0;
}

// Opens a minizip handle reading through p_file (not taken over).
static unzFile _open_handle(const String &p_path, FileAccess *p_file) {
	zlib_filefunc64_def io;
	io.zopen64_file = quoven_open;
	io.zread_file = quoven_read;
	io.zwrite_file = quoven_write;
	io.ztell64_file = quoven_tell;
	io.zseek64_file = quoven_seek;
	io.zclose_file = quoven_close;
	io.zerror_file = quoven_testerror;
	io.opaque = p_file;
	return unzOpen2_64(p_path.utf8().get_data(), &io);
}

/* Positioning */

int64_t unzSeekCurrentFile(unzFile p_file, uint64_t p_pos) {
	if (!p_file) {
		return UNZ_PARAMERROR;
	}
	ZPOS64_T at = unztell64(p_file);
	if (at == (ZPOS64_T)-1) {
		return UNZ_PARAMERROR; // no entry open
	}
	unz_file_info64 info;
	if (unzGetCurrentFileInfo64(p_file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
		return UNZ_PARAMERROR;
	}
	if (info.compression_method == Z_BZIP2ED) {
		return UNZ_INTERNALERROR; // minizip opens these raw: no position to find
	}
	if (p_pos < at) {
		// Backwards: from the start of the entry again.
		unzCloseCurrentFile(p_file);
		const int err = unzOpenCurrentFile(p_file);
		if (err != UNZ_OK) {
			return err;
		}
		at = 0;
	}
	uint8_t scratch[16384];
	while (at < p_pos) {
		const unsigned chunk = (unsigned)MIN(p_pos - at, (uint64_t)sizeof(scratch));
		const int got = unzReadCurrentFile(p_file, scratch, chunk);
		if (got < 0) {
			return got;
		}
		if (got == 0) {
			break; // the entry ends before the position
		}
		at += got;
	}
	// A deflated entry answers the position asked, also past its end where
	// the skip stopped; a stored one answers as its direct jump would.
	return info.compression_method == Z_DEFLATED ? (int64_t)p_pos : UNZ_OK;
}

/* Archive */

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
static bool _is_utf8(const uint8_t *p_bytes, int p_len) {
	for (int i = 0; i < p_len;) {
		const uint8_t c = p_bytes[i];
		int extra = c < 0x80 ? 0 : (c >= 0xC2 && c <= 0xDF) ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : -1;
		if (extra < 0 || (extra > 0 && i + extra >= p_len)) {
			return false;
		}
		uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
		for (int k = 1; k <= extra; k++) {
			if ((p_bytes[i + k] & 0xC0) != 0x80) {
				return false;
			}
			cp = (cp << 6) | (p_bytes[i + k] & 0x3F);
		}
		if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
			return false;
		}
		i += extra + 1;
	}
	return true;
}

// An entry's name as a path: UTF-8 when it is valid UTF-8 (what archivers
// write today), else one character per byte. Taken byte by byte always,
// "é.txt" was listed as "res://Ã©.txt" and the game's own res://é.txt could
// not be opened from its pack. The format's separator is '/'; a '\\' comes
// from Windows archivers that wrote their own, and is read as one: kept as
// written, the pack's folder tree (which splits names at either) would list
// "dir\\sub\\file.txt" as a file.txt that no path opens, and the game's own
// res://dir/sub/file.txt would not open from its pack.
static String _entry_path(const Vector<char> &p_name) {
	const int len = (int)strlen(p_name.ptr());
	String name;
	if (_is_utf8((const uint8_t *)p_name.ptr(), len)) {
		name.parse_utf8(p_name.ptr(), len);
	} else {
		name = String(p_name.ptr());
	}
	return "res://" + name.replace("\\", "/");
}

// Why an entry cannot be read, or null when it can: only stored and
// deflated entries are decoded (minizip would hand out others, bzip2 say,
// as their raw compressed bytes), and there is no password to give.
static const char *_undecodable(const unz_file_info64 &p_info) {
	if (p_info.flag & 1) {
		return "it is encrypted";
	}
	if (p_info.compression_method != 0 && p_info.compression_method != Z_DEFLATED) {
		return "its compression method cannot be decoded";
	}
	return nullptr;
}

// The entry's uncompressed length. Archives with Zip64 sizes (every entry
// of "zip -fz") store 0xFFFFFFFF in the 32-bit field and the length in the
// Zip64 extra field, which this minizip leaves unread.
static uint64_t _uncompressed_size(unzFile p_file, const unz_file_info64 &p_info) {
	if (p_info.uncompressed_size != 0xFFFFFFFFu || p_info.size_file_extra == 0) {
		return p_info.uncompressed_size;
	}
	Vector<uint8_t> extra;
	extra.resize(p_info.size_file_extra);
	unz_file_info64 again;
	if (unzGetCurrentFileInfo64(p_file, &again, nullptr, 0, extra.ptrw(), extra.size(), nullptr, 0) != UNZ_OK) {
		return p_info.uncompressed_size;
	}
	// Blocks of (id, size, data); the Zip64 block (id 1) starts with the
	// uncompressed length when the 32-bit field holds 0xFFFFFFFF.
	const uint8_t *e = extra.ptr();
	for (int at = 0; at + 4 <= extra.size();) {
		const int id = e[at] | (e[at + 1] << 8);
		const int size = e[at + 2] | (e[at + 3] << 8);
		if (id == 1 && size >= 8 && at + 4 + 8 <= extra.size()) {
			uint64_t length = 0;
			for (int i = 7; i >= 0; i--) {
				length = (length << 8) | e[at + 4 + i];
			}
			return length;
		}
		at += 4 + size;
	}
	return p_info.uncompressed_size;
}

ZipArchive *ZipArchive::get_singleton() {
	if (!instance) {
		instance = memnew(ZipArchive);
	}
	return instance;
}

namespace {

// One entry of a central directory, read before any is registered.
struct ListedEntry {
	String path;
	ZipArchive::File entry;
};

} // namespace

DECLARE_RELOCATABLE(ListedEntry) // a shared string and plain numbers

bool ZipArchive::try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) {
	// An archive is read from its start only; asked before the name, so
	// every pack at an offset that reaches this source is reported.
	ERR_FAIL_COND_V(p_offset != 0, false);
	const String ext = p_path.get_extension().to_lower();
	if (ext != "zip" && ext != "pcz") {
		return false;
	}
	// Without a registry every entry would be registered through null.
	ERR_FAIL_COND_V(!PackedData::get_singleton(), false);

	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return false;
	}
	unzFile zfile = _open_handle(p_path, f);
	if (!zfile) {
		memdelete(f);
	}
	ERR_FAIL_COND_V(!zfile, false);

	// The entries are registered in directory order once the listing ends;
	// one whose record cannot be read ends it, and those before it stay.
	LocalVector<ListedEntry> listed;
	unz_global_info64 gi;
	if (unzGetGlobalInfo64(zfile, &gi) != UNZ_OK) {
		gi.number_entry = 0;
	}
	Vector<char> name;
	for (uint64_t i = 0; i < gi.number_entry; i++) {
		// The name's length first: names of any length fit.
		unz_file_info64 info;
		int err = unzGetCurrentFileInfo64(zfile, &info, nullptr, 0, nullptr, 0, nullptr, 0);
		if (err == UNZ_OK) {
			name.resize(info.size_filename + 1);
			err = unzGetCurrentFileInfo64(zfile, &info, name.ptrw(), info.size_filename + 1, nullptr, 0, nullptr, 0);
		}
		if (err != UNZ_OK) {
			// Reported once, and the rest of the count is not tried: the
			// count comes from the damaged directory itself (a Zip64 one
			// may be 2^64), and every try would read the same bad record.
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"err != (0)\" is true. Continuing.");
			break;
		}
		name.write[info.size_filename] = 0;

		unz64_file_pos pos;
		unzGetFilePos64(zfile, &pos);
		ListedEntry l;
		l.path = _entry_path(name);
		l.entry.package = archives.size();
		l.entry.pos_in_zip_directory = pos.pos_in_zip_directory;
		l.entry.num_of_file = pos.num_of_file;
		listed.push_back(l);
		if (i + 1 < gi.number_entry) {
			unzGoToNextFile(zfile); // a failure shows as the next record's
		}
	}

	ZipPackage pkg;
	pkg.filename = p_path;
	pkg.zfile = zfile;
	pkg.f = f;
	archives.push_back(pkg);

	static const uint8_t no_md5[16] = {};
	for (uint32_t i = 0; i < listed.size(); i++) {
		// Offset 1 makes the registry serve the path; entries are found here by path.
		PackedData::get_singleton()->add_path(p_path, listed[i].path, 1, 0, no_md5, this, p_replace_files);
		entries[listed[i].path] = listed[i].entry;
	}
	return true;
}

unzFile ZipArchive::get_file_handle(const String &p_file, FileAccess **r_file) const {
	ERR_FAIL_COND_V(!file_exists(p_file), NULL);
	const File &entry = entries.find(p_file)->value();
	const ZipPackage &package = archives[entry.package];

	FileAccess *f = FileAccess::open(package.filename, FileAccess::READ);
	ERR_FAIL_COND_V(!f, NULL);
	unzFile pkg = _open_handle(package.filename, f);
	if (!pkg) {
		memdelete(f);
	}
	ERR_FAIL_COND_V(!pkg, NULL);

	unz64_file_pos pos;
	pos.pos_in_zip_directory = entry.pos_in_zip_directory;
	pos.num_of_file = entry.num_of_file;
	unz_file_info64 info;
	bool reached = unzGoToFilePos64(pkg, &pos) == UNZ_OK && unzGetCurrentFileInfo64(pkg, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
	const char *why = reached ? _undecodable(info) : nullptr;
	if (why) {
		// Opened as it is, such an entry would read as its raw stored bytes.
		unzClose(pkg);
		memdelete(f);
		ERR_FAIL_V_MSG(NULL, "Cannot open \"" + p_file + "\" in \"" + package.filename + "\": " + why + ".");
	}
	if (!reached || unzOpenCurrentFile(pkg) != UNZ_OK) {
		unzClose(pkg);
		memdelete(f);
		ERR_FAIL_V(NULL);
	}
	*r_file = f;
	return pkg;
}

void ZipArchive::close_handle(unzFile p_file, FileAccess *p_access) {
	ERR_FAIL_COND(!p_file);
	unzCloseCurrentFile(p_file);
	unzClose(p_file);
	if (p_access) {
		memdelete(p_access);
	}
}

FileAccess *ZipArchive::get_file(const String &p_path, PackedData::PackedFile *p_file) {
	FileAccessZip *f = memnew(FileAccessZip(p_path, *p_file));
	// Handed back closed, the accessor reached its caller with OK and every
	// read then failed: a failed open reported as success. Refused (and
	// reported), the open goes on to the platform, as for any pack source.
	if (!f->is_open()) {
		memdelete(f);
		return nullptr;
	}
	return f;
}

ZipArchive::ZipArchive() {
	instance = this;
}

ZipArchive::~ZipArchive() {
	for (int i = 0; i < archives.size(); i++) {
		unzClose(archives[i].zfile);
		memdelete(archives[i].f);
	}
	if (instance == this) {
		instance = nullptr;
	}
}

/* Entry */

FileAccessZip::FileAccessZip(const String &p_path, const PackedData::PackedFile &p_file) {
	_open(p_path, FileAccess::READ);
}

FileAccessZip::~FileAccessZip() {
	close();
}

Error FileAccessZip::_open(const String &p_path, int p_mode_flags) {
	close();
	ERR_FAIL_COND_V(p_mode_flags & FileAccess::WRITE, FAILED);
	zfile = ZipArchive::get_singleton()->get_file_handle(p_path, &zfile_access);
	ERR_FAIL_COND_V(!zfile, FAILED);
	unz_file_info64 info;
	int err = unzGetCurrentFileInfo64(zfile, &info, nullptr, 0, nullptr, 0, nullptr, 0);
	ERR_FAIL_COND_V(err != UNZ_OK, FAILED);
	entry_size = _uncompressed_size(zfile, info);
	stored = info.compression_method == 0;
	past_end = 0;
	reached_end = false;
	return OK;
}

void FileAccessZip::close() {
	if (!zfile) {
		return;
	}
	ZipArchive::close_handle(zfile, zfile_access);
	zfile = nullptr;
	zfile_access = nullptr;
}

void FileAccessZip::seek(uint64_t p_position) {
	ERR_FAIL_COND(!zfile);
	// The position is taken whole: cut to 32 bits, seek(2^32 + 2) landed at
	// 2 and served the entry's bytes from there as those asked for.
	unzSeekCurrentFile(zfile, p_position);
	// A stored entry is placed at the position itself, as a plain file is
	// (reads there give nothing); a deflated one stops where its data ends.
	past_end = stored && p_position > entry_size ? p_position : 0;
}

void FileAccessZip::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!zfile);
	const int64_t target = (int64_t)entry_size + p_position; // entry sizes stay far below 2^63
	// Before the start is past the end, where a deflated entry's skip stops:
	// taken as a position wrapped to near 2^64, a stored entry would be
	// placed that far into the archive and read bytes from outside itself.
	seek(target < 0 ? entry_size : (uint64_t)target);
}

uint64_t FileAccessZip::get_position() const {
	ERR_FAIL_COND_V(!zfile, 0);
	return past_end ? past_end : unztell64(zfile);
}

uint64_t FileAccessZip::get_len() const {
	ERR_FAIL_COND_V(!zfile, 0);
	return entry_size;
}

bool FileAccessZip::eof_reached() const {
	ERR_FAIL_COND_V(!zfile, true);
	return reached_end;
}

int FileAccessZip::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(!zfile, -1);
	ERR_FAIL_COND_V(p_length < 0, -1);
	if (unzeof(zfile)) {
		reached_end = true;
		return 0;
	}
	// Never past the entry's length: a stored entry whose compressed length
	// is only in the Zip64 field would otherwise run on into the archive.
	const uint64_t left = entry_size - MIN(unztell64(zfile), entry_size);
	const int wanted = (int)MIN((uint64_t)p_length, left);
	reached_end = false;
	const int read = wanted > 0 ? unzReadCurrentFile(zfile, p_dst, wanted) : 0;
	ERR_FAIL_COND_V(read < 0, read);
	if (read < p_length) {
		reached_end = true;
	}
	return read;
}

uint8_t FileAccessZip::get_8() const {
	uint8_t ret = 0;
	get_buffer(&ret, 1);
	return ret;
}

Error FileAccessZip::get_error() const {
	if (!zfile) {
		return ERR_UNCONFIGURED;
	}
	return eof_reached() ? ERR_FILE_EOF : OK;
}

void FileAccessZip::flush() {
	ERR_FAIL();
}

void FileAccessZip::store_8(uint8_t p_dest) {
	ERR_FAIL();
}
