#include "core/io/file_access_pack.h"

#include "core/base/error_macros.h"

PackedData *PackedData::singleton = nullptr;

static uint64_t _read_le64(const uint8_t *p_bytes) {
	uint64_t v = 0;
	for (int i = 7; i >= 0; i--) {
		v = (v << 8) | p_bytes[i];
	}
	return v;
}

PackedData::PathMD5::PathMD5(const String &p_path) {
	Vector<uint8_t> md5 = p_path.md5_buffer();
	a = _read_le64(md5.ptr());
	b = _read_le64(md5.ptr() + 8);
}

/* Registry */

// Whether a folder of the tree can be entered by its name without leaving
// the folder that holds it. Folders come from splitting at "/" only, so a
// name may hold a backslash, but entering a folder reads a backslash as "/"
// again: "e\..", "e\..\.." or "\d" (the root's d) lead back up and "." or
// ".\" stay, so a recursive listing of the tree would go round them without
// end. A folder named "" would end a listing early (the empty name ends a
// listing).
static bool _folder_enters_below(const String &p_name) {
	const String path = p_name.replace("\\", "/");
	if (path.empty() || path.begins_with("/")) {
		return false;
	}
	const Vector<String> parts = path.split("/", false);
	bool moves = false;
	for (int i = 0; i < parts.size(); i++) {
		if (parts[i] == "..") {
			return false;
		}
		moves = moves || parts[i] != ".";
	}
	return moves;
}

// Whether every folder a tree path makes can be walked into (see above).
// Only the folders are asked: a file's name is never entered, and the
// file name is the text after the last "/" or backslash, as get_file has it.
static bool _is_tree_path_safe(const String &p_tree_path) {
	if (p_tree_path.find("/") == -1) {
		return true; // a file in the root, or nothing
	}
	const Vector<String> folders = p_tree_path.get_base_dir().split("/");
	for (int i = 0; i < folders.size(); i++) {
		if (!_folder_enters_below(folders[i])) {
			return false;
		}
	}
	return true;
}

void PackedData::_add_to_tree(const String &p_tree_path) {
	PackedDir *cd = root;
	if (p_tree_path.find("/") != -1) {
		Vector<String> ds = p_tree_path.get_base_dir().split("/");
		for (int j = 0; j < ds.size(); j++) {
			Map<String, PackedDir *>::Element *E = cd->subdirs.find(ds[j]);
			if (E) {
				cd = E->value();
				continue;
			}
			PackedDir *pd = memnew(PackedDir);
			pd->name = ds[j];
			pd->parent = cd;
			cd->subdirs[pd->name] = pd;
			cd = pd;
		}
	}
	String filename = p_tree_path.get_file();
	if (!filename.empty()) {
		cd->files.insert(filename);
	}
}

void PackedData::add_path(const String &p_pkg_path, const String &p_path, uint64_t p_ofs, uint64_t p_size, const uint8_t *p_md5, PackSource *p_src, bool p_replace_files) {
	PathMD5 key(p_path);
	Map<PathMD5, PackedFile>::Element *E = files.find(key);
	if (E && !p_replace_files) {
		return; // the first registration wins
	}

	PackedFile pf;
	pf.pack = p_pkg_path;
	pf.offset = p_ofs;
	pf.size = p_size;
	for (int i = 0; i < 16; i++) {
		pf.md5[i] = p_md5 ? p_md5[i] : 0;
	}
	pf.src = p_src;
	if (E) {
		E->value() = pf; // a replaced path keeps its place in the tree
		return;
	}
	files.insert(key, pf);
	// A path that would make a folder named "", "." or ".." (or one that
	// leads out of its parent once entered, see _folder_enters_below) is
	// served by its exact text but kept out of the tree: a folder named ""
	// would end listings early and the others would send a recursive
	// listing round without end.
	const String tree_path = p_path.replace_first("res://", "");
	if (_is_tree_path_safe(tree_path)) {
		_add_to_tree(tree_path);
	}
}

bool PackedData::has_path(const String &p_path) const {
	return files.has(PathMD5(p_path));
}

// How deep opens of packed files may nest: a pack read out of another pack
// is one level. A pack that lists its own file (or packs that list each
// other) would otherwise recurse until the stack runs out.
static const int MAX_PACK_NESTING = 8;
static thread_local int pack_nesting = 0;

FileAccess *PackedData::try_open_path(const String &p_path) const {
	const Map<PathMD5, PackedFile>::Element *E = files.find(PathMD5(p_path));
	if (!E || E->value().offset == 0 || !E->value().src) {
		return nullptr;
	}
	if (pack_nesting >= MAX_PACK_NESTING) {
		ERR_PRINT("Packed files nest too deeply (a pack lists its own file?): \"" + p_path + "\".");
		return nullptr;
	}
	PackedFile record = E->value(); // the source gets its own copy
	pack_nesting++;
	FileAccess *f = record.src->get_file(p_path, &record);
	pack_nesting--;
	return f;
}

void PackedData::add_pack_source(PackSource *p_source) {
	// A null source would be called through at every later pack load: a crash.
	ERR_FAIL_NULL(p_source);
	sources.push_back(p_source);
}

bool PackedData::add_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) {
	for (int i = 0; i < sources.size(); i++) {
		if (sources[i]->try_open_pack(p_path, p_replace_files, p_offset)) {
			return true;
		}
	}
	return false;
}

void PackedData::_free_packed_dirs(PackedDir *p_dir) {
	for (Map<String, PackedDir *>::Element *E = p_dir->subdirs.front(); E; E = E->next()) {
		_free_packed_dirs(E->value());
	}
	memdelete(p_dir);
}

PackedData::PackedData() {
	root = memnew(PackedDir);
	singleton = this;
	add_pack_source(memnew(PackedSourcePCK));
}

PackedData::~PackedData() {
	for (int i = 0; i < sources.size(); i++) {
		memdelete(sources[i]);
	}
	_free_packed_dirs(root);
	files.clear();
	if (singleton == this) {
		singleton = nullptr;
	}
}

/* "QVPC" reader */

// Finds an appended pack from the trailer at the end of the file: the
// position of its magic, or false (silently: the next source may know the
// file).
static bool _find_appended_pack(FileAccess *p_file, uint64_t p_file_len, uint64_t &r_pack_start) {
	if (p_file_len < (uint64_t)PackedSourcePCK::TRAILER_SIZE + 4) {
		return false;
	}
	p_file->seek(p_file_len - 4);
	if (p_file->get_32() != PackedSourcePCK::MAGIC) {
		return false;
	}
	p_file->seek(p_file_len - PackedSourcePCK::TRAILER_SIZE);
	const uint64_t pack_size = p_file->get_64();
	if (pack_size > p_file_len - PackedSourcePCK::TRAILER_SIZE) {
		return false;
	}
	r_pack_start = p_file_len - PackedSourcePCK::TRAILER_SIZE - pack_size;
	p_file->seek(r_pack_start);
	return p_file->get_32() == PackedSourcePCK::MAGIC;
}

namespace {

// One entry of the file table, read and checked before any is registered.
struct PackEntry {
	String path;
	uint64_t offset = 0; // of the data in the file
	uint64_t size = 0;
	uint8_t md5[16] = {};
};

} // namespace

DECLARE_RELOCATABLE(PackEntry) // a shared string and plain bytes

// Reads p_count table entries; false with the reason at the first whose
// fields or path run past the end of the file. The caller checked that the
// file has room for p_count fixed-size entries, which bounds what is
// allocated here, though not below what the allocator may refuse: then
// false with no reason, the array having reported the refusal. Where an
// entry's data lies is not checked here: the packed file's reads stop at
// the pack file's end.
static bool _read_table(FileAccess *p_file, uint64_t p_file_len, uint64_t p_base, int32_t p_count, Vector<PackEntry> &r_entries, String &r_error) {
	if (r_entries.resize(p_count) != OK) {
		return false;
	}
	for (int32_t i = 0; i < p_count; i++) {
		PackEntry &e = r_entries.write[i];
		const uint64_t left = p_file_len - MIN(p_file->get_position(), p_file_len);
		if (left < (uint64_t)PackedSourcePCK::ENTRY_FIXED_SIZE) {
			r_error = "the pack's file table is cut short";
			return false;
		}
		const int32_t path_len = (int32_t)p_file->get_32();
		if (path_len < 0 || (uint64_t)path_len > left - PackedSourcePCK::ENTRY_FIXED_SIZE) {
			r_error = "a path in the pack's file table is longer than the file";
			return false;
		}
		if (path_len > 0) {
			Vector<uint8_t> bytes;
			if (bytes.resize(path_len) != OK) {
				return false;
			}
			if (p_file->get_buffer(bytes.ptrw(), path_len) != path_len) {
				r_error = "the pack's file table cannot be read";
				return false;
			}
			e.path.parse_utf8((const char *)bytes.ptr(), path_len);
		}
		const uint64_t ofs = p_file->get_64();
		e.size = p_file->get_64();
		if (p_file->get_buffer(e.md5, 16) != 16) {
			r_error = "the pack's file table cannot be read";
			return false;
		}
		e.offset = ofs + p_base;
	}
	return true;
}

// A damaged pack (its file table cut short) is refused with the pack and
// the reason.
static bool _refuse_damaged(const String &p_path, const String &p_why) {
	QV_REPORTS_AS("try_open_pack");
	ERR_FAIL_V_MSG(false, "Cannot load the pack \"" + p_path + "\": " + p_why + ".");
}

bool PackedSourcePCK::try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) {
	// Without a registry every entry would be registered through null.
	ERR_FAIL_COND_V(!PackedData::get_singleton(), false);
	FileAccessRef f(FileAccess::open(p_path, FileAccess::READ));
	if (!f) {
		return false;
	}
	const uint64_t file_len = f->get_len();

	uint64_t pack_start = p_offset; // where the magic stands
	bool magic = false;
	if (file_len >= 4 && p_offset <= file_len - 4) {
		f->seek(p_offset);
		magic = f->get_32() == MAGIC;
	}
	if (!magic) {
		if (p_offset != 0) {
			ERR_FAIL_V(false); // no pack starts there, and a trailer is not looked for
		}
		if (!_find_appended_pack(f.get(), file_len, pack_start)) {
			return false;
		}
	}
	// Data offsets count from the given start offset: 0 for a pack file of
	// its own and for an appended pack, whose offsets are in the whole file.
	const uint64_t base = p_offset;

	// A header cut short reads as zeros past the end: a missing version is
	// refused below, a missing file count lists no entries.
	const uint32_t version = f->get_32();
	const uint32_t ver_major = f->get_32();
	const uint32_t ver_minor = f->get_32();
	f->get_32(); // patch: not checked
	if (version != FORMAT_VERSION) {
		ERR_FAIL_V(false);
	}
	if (ver_major > VERSION_MAJOR || (ver_major == VERSION_MAJOR && ver_minor > VERSION_MINOR)) {
		ERR_FAIL_V(false); // made by a newer engine
	}
	f->seek(pack_start + HEADER_SIZE - 4); // past the reserved words
	const int32_t file_count = (int32_t)f->get_32();

	// Each entry takes at least its fixed fields: a count the file cannot
	// hold is refused before anything is read or allocated.
	// The count is signed in the format: 0 or less lists no entries.
	const int32_t entry_count = MAX(file_count, 0);
	const uint64_t table_room = file_len - MIN(file_len, pack_start + HEADER_SIZE);
	if ((uint64_t)entry_count * ENTRY_FIXED_SIZE > table_room) {
		return _refuse_damaged(p_path, "the pack's file table is longer than the file");
	}
	// The whole table first: a damaged pack registers nothing.
	Vector<PackEntry> entries;
	String why;
	if (!_read_table(f.get(), file_len, base, entry_count, entries, why)) {
		return why.empty() ? false : _refuse_damaged(p_path, why);
	}
	PackedData *packs = PackedData::get_singleton();
	for (int i = 0; i < entries.size(); i++) {
		const PackEntry &e = entries[i];
		packs->add_path(p_path, e.path, e.offset, e.size, e.md5, this, p_replace_files);
	}
	return true;
}

FileAccess *PackedSourcePCK::get_file(const String &p_path, PackedData::PackedFile *p_file) {
	FileAccessPack *fa = memnew(FileAccessPack(p_path, *p_file));
	if (!fa->is_open()) {
		// Reported by the accessor; the open falls through to the platform.
		memdelete(fa);
		return nullptr;
	}
	return fa;
}

/* Packed file */

FileAccessPack::FileAccessPack(const String &p_path, const PackedData::PackedFile &p_file) :
		pf(p_file) {
	f = FileAccess::open(pf.pack, FileAccess::READ);
	ERR_FAIL_COND(!f);
	// A record is read only as far as the pack file holds it: a table entry
	// whose data runs past the file's end would otherwise return bytes never
	// read as data and never meet its end (a read loop spinning up to the
	// recorded size), and an offset that wraps would read other files' bytes.
	const uint64_t file_len = f->get_len();
	start = MIN(pf.offset, file_len);
	held = MIN(pf.size, file_len - start);
	f->seek(start);
}

FileAccessPack::~FileAccessPack() {
	if (f) {
		memdelete(f);
	}
}

Error FileAccessPack::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_V(ERR_UNAVAILABLE);
}

void FileAccessPack::close() {
	if (f) {
		f->close();
	}
}

bool FileAccessPack::is_open() const {
	return f && f->is_open();
}

void FileAccessPack::seek(uint64_t p_position) {
	ERR_FAIL_COND(!f);
	eof = p_position > pf.size;
	// Past the end nothing is read until the next seek: the underlying
	// accessor waits at the end of what it holds, within the pack file.
	f->seek(start + MIN(p_position, held));
	pos = p_position;
}

void FileAccessPack::seek_end(int64_t p_position) {
	// Unsigned: a target before the start lies past the end.
	seek(pf.size + (uint64_t)p_position);
}

uint8_t FileAccessPack::get_8() const {
	ERR_FAIL_COND_V(!f, 0);
	if (pos >= held) { // held is at most the size
		eof = true;
		return 0;
	}
	pos++;
	return f->get_8();
}

int FileAccessPack::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(!f, -1);
	ERR_FAIL_COND_V(p_length < 0, -1);
	if (eof) {
		return 0;
	}
	const uint64_t avail = pos < held ? held - pos : 0;
	int64_t to_read = p_length;
	if ((uint64_t)p_length > avail) {
		eof = true;
		to_read = (int64_t)avail;
	}
	pos += p_length;
	if (to_read == 0) {
		return 0;
	}
	const int got = f->get_buffer(p_dst, (int)to_read);
	if (got < to_read) {
		eof = true; // the pack file has shrunk since
	}
	return got;
}

void FileAccessPack::set_endian_swap(bool p_swap) {
	FileAccess::set_endian_swap(p_swap);
	if (f) {
		f->set_endian_swap(p_swap);
	}
}

void FileAccessPack::flush() {
	ERR_FAIL();
}

void FileAccessPack::store_8(uint8_t p_dest) {
	ERR_FAIL();
}

void FileAccessPack::store_buffer(const uint8_t *p_src, int p_length) {
	ERR_FAIL();
}

/* Pack directory */

DirAccessPack::DirAccessPack() {
	current = PackedData::get_singleton() ? PackedData::get_singleton()->get_root() : nullptr;
}

DirAccessPack::~DirAccessPack() {
	list_dirs.clear();
	list_files.clear();
}

Error DirAccessPack::list_dir_begin() {
	list_dirs.clear();
	list_files.clear();
	// No registry, no tree: walking it would dereference null.
	ERR_FAIL_COND_V(!current, ERR_UNCONFIGURED);
	for (Map<String, PackedData::PackedDir *>::Element *E = current->subdirs.front(); E; E = E->next()) {
		list_dirs.push_back(E->key());
	}
	for (Set<String>::Element *E = current->files.front(); E; E = E->next()) {
		list_files.push_back(E->get());
	}
	return OK;
}

String DirAccessPack::get_next() {
	if (list_dirs.size()) {
		cdir = true;
		String d = list_dirs.front()->get();
		list_dirs.erase(list_dirs.front());
		return d;
	}
	if (list_files.size()) {
		cdir = false;
		String f = list_files.front()->get();
		list_files.erase(list_files.front());
		return f;
	}
	return String();
}

void DirAccessPack::list_dir_end() {
	list_dirs.clear();
	list_files.clear();
}

// Normal form of a path: "." and empty components dropped, each ".."
// taking the name before it; a ".." with nothing before it stays in front.
static String _normalize_pack_path(const String &p_path) {
	const bool absolute = p_path.begins_with("/");
	Vector<String> parts = p_path.split("/", false);
	Vector<String> kept;
	for (int i = 0; i < parts.size(); i++) {
		const String &part = parts[i];
		if (part == ".") {
			continue;
		}
		if (part == ".." && kept.size() && kept[kept.size() - 1] != "..") {
			kept.remove(kept.size() - 1);
			continue;
		}
		kept.push_back(part);
	}
	String joined = absolute ? "/" : "";
	for (int i = 0; i < kept.size(); i++) {
		joined += (i > 0 ? "/" : "") + kept[i];
	}
	return joined;
}

Error DirAccessPack::change_dir(String p_dir) {
	// No registry, no tree: walking it would dereference null.
	ERR_FAIL_COND_V(!current, ERR_UNCONFIGURED);
	String nd = p_dir.replace("\\", "/");
	bool absolute = false;
	if (nd.begins_with("res://")) {
		nd = nd.replace_first("res://", "");
		absolute = true;
	}
	nd = _normalize_pack_path(nd);
	if (nd.empty()) {
		nd = ".";
	}
	if (nd.begins_with("/")) {
		nd = nd.substr(1, nd.length() - 1);
		absolute = true;
	}

	PackedData::PackedDir *pd = absolute ? PackedData::get_singleton()->get_root() : current;
	if (nd.empty()) {
		current = pd; // a lone "/" is the root
		return OK;
	}
	Vector<String> paths = nd.split("/");
	for (int i = 0; i < paths.size(); i++) {
		const String &p = paths[i];
		if (p == ".") {
			continue;
		}
		if (p == "..") {
			if (pd->parent) {
				pd = pd->parent;
			}
			continue;
		}
		Map<String, PackedData::PackedDir *>::Element *E = pd->subdirs.find(p);
		if (!E) {
			return ERR_INVALID_PARAMETER;
		}
		pd = E->value();
	}
	current = pd;
	return OK;
}

String DirAccessPack::get_current_dir() {
	List<String> names; // root first
	for (PackedData::PackedDir *pd = current; pd && pd->parent; pd = pd->parent) {
		names.push_front(pd->name);
	}
	String p;
	for (List<String>::Element *E = names.front(); E; E = E->next()) {
		p = p.plus_file(E->get());
	}
	return "res://" + p;
}

bool DirAccessPack::file_exists(String p_file) {
	// No registry, no tree: walking it would dereference null.
	ERR_FAIL_COND_V(!current, false);
	return current->files.has(fix_path(p_file));
}

bool DirAccessPack::dir_exists(String p_dir) {
	// No registry, no tree: walking it would dereference null.
	ERR_FAIL_COND_V(!current, false);
	return current->subdirs.has(fix_path(p_dir));
}
