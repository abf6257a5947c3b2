/*
 * Turns a command line into a pack file, or into a copy of a program with the pack appended.
 * qv_pack_run checks the arguments, starts a packer on the output, feeds it the sources in
 * command-line order and flushes it. With --embed the packer writes to a temporary file beside the
 * output instead, which qv_pack_embed then copies behind the program, shifting the data offsets in
 * its table; the temporary file is removed afterwards whether or not that worked. Failures travel
 * up as Error values and end as exit code 1, while a bad command line gives 2.
 */
#include "tools/qv_pack/pack_tool.h"

#include "core/base/os_core.h"
#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/io/file_access_pack.h"
#include "core/io/file_swap.h"
#include "core/math/math_funcs.h"
#include "core/io/pck_packer.h"
#include "core/templates/list.h"

#include <unistd.h>

static const char *USAGE =
		"usage: qv_pack [--prefix TEXT] [--align BYTES] [--embed PROGRAM] OUTPUT SOURCE...\n"
		"  SOURCE: a folder (its files, named by their paths inside it), a file\n"
		"          (named by its file name) or NAME=FILE (that exact name).\n"
		"  --prefix TEXT    put in front of folder and file names (default \"res://\")\n"
		"  --align BYTES    align every file's data (default 0: no alignment)\n"
		"  --embed PROGRAM  write PROGRAM followed by the pack and its trailer\n";

static void _fail(const String &p_message) {
	OSCore::get_singleton()->printerr("qv_pack: %s\n", p_message.utf8().get_data());
}

static bool _is_dir(const String &p_path) {
	DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	bool ret = da && da->dir_exists(p_path);
	if (da) {
		memdelete(da);
	}
	return ret;
}

// Every file below p_root, by its path relative to p_root (linked folders
// are not entered, so a link cannot make the walk endless).
static Error _list_folder(const String &p_root, const String &p_rel, List<String> &r_files) {
	DirAccessRef da(DirAccess::open(p_rel.empty() ? p_root : p_root.plus_file(p_rel)));
	if (!da) {
		return ERR_FILE_CANT_OPEN;
	}
	// Subfolders are collected first and entered after list_dir_end, so a listing is not left open
	// while deeper ones run.
	List<String> subdirs;
	da->list_dir_begin();
	for (String name = da->get_next(); !name.empty(); name = da->get_next()) {
		if (name == "." || name == "..") {
			continue;
		}
		const String rel = p_rel.empty() ? name : p_rel + "/" + name;
		if (!da->current_is_dir()) {
			r_files.push_back(rel);
		} else if (!da->current_is_link()) {
			subdirs.push_back(rel);
		}
	}
	da->list_dir_end();
	for (List<String>::Element *E = subdirs.front(); E; E = E->next()) {
		Error err = _list_folder(p_root, E->get(), r_files);
		if (err != OK) {
			return err;
		}
	}
	return OK;
}

// Adds one command-line source to the packer.
static Error _add_source(PCKPacker *p_packer, const String &p_source, const String &p_prefix) {
	if (_is_dir(p_source)) {
		List<String> files;
		Error err = _list_folder(p_source, String(), files);
		if (err != OK) {
			_fail("cannot list the folder \"" + p_source + "\"");
			return err;
		}
		// Directory listings come in no fixed order; sorting gives the same pack order for the
		// same tree.
		files.sort();
		for (List<String>::Element *E = files.front(); E; E = E->next()) {
			err = p_packer->add_file(p_prefix + E->get(), p_source.plus_file(E->get()));
			if (err != OK) {
				_fail("cannot read \"" + p_source.plus_file(E->get()) + "\"");
				return err;
			}
		}
		return OK;
	}
	String name = p_prefix + p_source.get_file();
	String file = p_source;
	const int eq = p_source.find("=");
	// An existing file wins over the NAME=FILE reading, so a file whose own name contains = can
	// still be given. Otherwise the first = splits: "data/a.txt=build/b.txt" stores build/b.txt as
	// data/a.txt, without the prefix. With nothing before the = the argument stays a plain file
	// name.
	if (!FileAccess::exists(p_source) && eq > 0) {
		name = p_source.substr(0, eq);
		file = p_source.substr(eq + 1, p_source.length() - eq - 1);
	}
	Error err = p_packer->add_file(name, file);
	if (err != OK) {
		_fail("cannot read \"" + file + "\"");
	}
	return err;
}

// Copies p_count bytes; false when the source ran short or a write failed.
static bool _copy_bytes(FileAccess *p_from, FileAccess *p_to, uint64_t p_count) {
	uint8_t buf[65536];
	while (p_count > 0) {
		// Bounded by the buffer before the cast, so a count above the int range still gives a
		// chunk of at most 65536.
		const int chunk = (int)MIN(p_count, (uint64_t)sizeof(buf));
		const int got = p_from->get_buffer(buf, chunk);
		if (got <= 0) {
			return false;
		}
		p_to->store_buffer(buf, got);
		p_count -= got;
	}
	return p_to->get_error() == OK;
}

// Copies the pack's table, adding p_base to every data offset.
static bool _copy_table(FileAccess *p_pack, FileAccess *p_out, uint64_t p_base) {
	// Everything in the header but its last four bytes, the file count, which is read separately
	// because it drives the loop.
	if (!_copy_bytes(p_pack, p_out, PackedSourcePCK::HEADER_SIZE - 4)) {
		return false;
	}
	const uint32_t count = p_pack->get_32();
	p_out->store_32(count);
	for (uint32_t i = 0; i < count; i++) {
		const uint32_t path_len = p_pack->get_32();
		p_out->store_32(path_len);
		// A length larger than what is left in the pack is refused before any path bytes are
		// copied.
		if (path_len > p_pack->get_len() - p_pack->get_position() || !_copy_bytes(p_pack, p_out, path_len)) {
			return false;
		}
		// With a base of 1008, an entry at 256 in the pack is stored as 1264, its place in the
		// combined file.
		p_out->store_64(p_pack->get_64() + p_base);
		if (!_copy_bytes(p_pack, p_out, 8 + 16)) { // size and digest
			return false;
		}
	}
	return true;
}

Error qv_pack_embed(const String &p_program, const String &p_pack, const String &p_output, int p_alignment) {
	FileAccessRef program(FileAccess::open(p_program, FileAccess::READ));
	FileAccessRef pack(FileAccess::open(p_pack, FileAccess::READ));
	ERR_FAIL_COND_V_MSG(!program || !pack, ERR_FILE_CANT_OPEN, "Cannot read \"" + p_program + "\" or \"" + p_pack + "\".");
	// Written beside the output under a name no file there has, and renamed
	// onto it once whole: a failure leaves what stood there before, and a
	// file of the user's own is never overwritten on the way.
	FileSwap swap;
	ERR_FAIL_COND_V_MSG(swap.open_beside(p_output) != OK, ERR_CANT_CREATE, "Cannot write beside \"" + p_output + "\".");
	FileAccess *out = swap.get();

	bool ok = _copy_bytes(program.get(), out, program->get_len());
	// Zero bytes up to a multiple of the alignment: a 1000-byte program with alignment 16 puts the
	// pack at 1008. Offsets that were aligned inside the pack stay aligned after base is added. An
	// alignment of 0 skips the loop and so the division.
	while (ok && p_alignment > 0 && out->get_position() % p_alignment) {
		out->store_8(0);
	}
	const uint64_t base = out->get_position();
	ok = ok && _copy_table(pack.get(), out, base);
	// _copy_table leaves pack just past its table, so this is the rest, copied unchanged.
	ok = ok && _copy_bytes(pack.get(), out, pack->get_len() - pack->get_position());
	// The length is taken before the trailer is written and so leaves it out: 8 bytes of pack
	// length, then the 4-byte magic. After a failure these bytes go too, as the swap is abandoned
	// below.
	out->store_64(out->get_position() - base);
	out->store_32(PackedSourcePCK::MAGIC);
	if (!ok) {
		swap.abandon();
		ERR_FAIL_V_MSG(ERR_FILE_CANT_WRITE, "Writing \"" + p_output + "\" failed.");
	}
	ERR_FAIL_COND_V_MSG(swap.commit() != OK, ERR_FILE_CANT_WRITE, "Writing \"" + p_output + "\" failed.");

	// The copy runs as the program did.
	FileAccess *probe = FileAccess::create(FileAccess::ACCESS_FILESYSTEM);
	const uint32_t mode = probe->_get_unix_permissions(p_program);
	memdelete(probe);
	FileAccess::set_unix_permissions(p_output, mode);
	return OK;
}

// A name beside p_path that no file or folder has, ending in p_suffix;
// empty when none is found.
static String _unused_name_beside(const String &p_path, const String &p_suffix) {
	DirAccessRef da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	// The process id goes into the upper half (<< binds tighter than ^), so two processes at the
	// same tick start from different seeds.
	uint64_t seed = OSCore::get_singleton()->get_ticks_usec() ^ (uint64_t)getpid() << 32;
	for (int i = 0; i < 64; i++) {
		const String candidate = p_path + "." + String::num_uint64(Math::rand_from_seed(&seed), 36) + p_suffix;
		if (!da->file_exists(candidate) && !da->dir_exists(candidate)) {
			return candidate;
		}
	}
	return String();
}

// The value of an option at p_index + 1, or false (usage error).
static bool _option_value(const Vector<String> &p_args, int &r_index, String &r_value) {
	if (r_index + 1 >= p_args.size()) {
		_fail(p_args[r_index] + " needs a value");
		return false;
	}
	// Moves the caller's index onto the value, so its loop does not take the value for an argument
	// of its own.
	r_value = p_args[++r_index];
	return true;
}

int qv_pack_run(const Vector<String> &p_args) {
	String prefix = "res://";
	String align_text = "0";
	String embed;
	Vector<String> positional;
	for (int i = 0; i < p_args.size(); i++) {
		const String &arg = p_args[i];
		bool ok = true;
		if (arg == "--help") {
			OSCore::get_singleton()->print("%s", USAGE);
			return 0;
		} else if (arg == "--prefix") {
			ok = _option_value(p_args, i, prefix);
		} else if (arg == "--align") {
			ok = _option_value(p_args, i, align_text);
		} else if (arg == "--embed") {
			ok = _option_value(p_args, i, embed);
		} else if (arg.begins_with("--")) {
			_fail("unknown option " + arg);
			ok = false;
		} else {
			positional.push_back(arg);
		}
		if (!ok) {
			OSCore::get_singleton()->printerr("%s", USAGE);
			return 2;
		}
	}
	// At most seven digits, so to_int below yields no more than 9999999 and fits an int.
	const bool align_ok = align_text.is_valid_integer() && !align_text.begins_with("-") && align_text.length() <= 7;
	if (positional.size() < 2 || !align_ok) {
		if (!align_ok) {
			_fail("--align takes a number of bytes");
		}
		OSCore::get_singleton()->printerr("%s", USAGE);
		return 2;
	}
	const int alignment = align_text.to_int();
	const String output = positional[0];
	const String pack_path = embed.empty() ? output : _unused_name_beside(output, ".pack-tmp");
	if (pack_path.empty()) {
		_fail("cannot write beside \"" + output + "\"");
		return 1;
	}

	Ref<PCKPacker> packer;
	packer.instance();
	Error err = packer->pck_start(pack_path, alignment);
	if (err != OK) {
		_fail("cannot write \"" + pack_path + "\"");
		return 1;
	}
	for (int i = 1; i < positional.size() && err == OK; i++) {
		err = _add_source(packer.ptr(), positional[i], prefix);
	}
	if (err == OK) {
		// Must come before qv_pack_embed, which reads the pack back from disk.
		err = packer->flush();
		if (err != OK) {
			_fail("writing \"" + pack_path + "\" failed");
		}
	}
	if (err == OK && !embed.empty()) {
		err = qv_pack_embed(embed, pack_path, output, alignment);
		if (err != OK) {
			_fail("cannot append the pack to a copy of \"" + embed + "\"");
		}
	}
	// Runs after failures too. Without --embed, pack_path is the output itself and must stay.
	if (!embed.empty()) {
		DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
		da->remove(pack_path);
		memdelete(da);
	}
	return err == OK ? 0 : 1;
}
