// The binary resource reader: the header and tables (open), one stage per
// external dependency and per internal resource (poll), and the questions
// the loader table asks without loading (type, dependencies, extensions).

#include "core/io/resource_format_binary.h"

#include "core/io/file_access.h"
#include "core/io/file_access_compressed.h"
#include "core/object/class_db.h"
#include "core/templates/sort_array.h"
#include "core/variant/variant_parser.h"

/* Bounded reads */

uint64_t ResourceInteractiveLoaderBinary::_remaining() const {
	const uint64_t pos = file->get_position();
	return pos < file_length ? file_length - pos : 0;
}

bool ResourceInteractiveLoaderBinary::_fits(uint64_t p_count, uint64_t p_size) {
	if (p_count > _remaining() / MAX(p_size, (uint64_t)1)) {
		broken = true;
		return false;
	}
	return true;
}

// The UTF-8 text of a byte run up to its first zero byte.
static String _text_of(const char *p_bytes, int p_len) {
	int len = 0;
	while (len < p_len && p_bytes[len]) {
		len++;
	}
	String s;
	s.parse_utf8(p_bytes, len);
	return s;
}

String ResourceInteractiveLoaderBinary::get_unicode_string() {
	const int len = (int)file->get_32();
	if (len == 0) {
		return String();
	}
	if (len < 0 || !_fits(len, 1)) {
		broken = true;
		return String();
	}
	if (len > text_buffer.size() && text_buffer.resize(len) != OK) {
		broken = true; // a text the allocator refuses (the buffer reported it)
		return String();
	}
	file->get_buffer((uint8_t *)text_buffer.ptrw(), len);
	return _text_of(text_buffer.ptr(), len);
}

StringName ResourceInteractiveLoaderBinary::_get_string() {
	const uint32_t id = file->get_32();
	if (id & 0x80000000) {
		const uint32_t len = id & 0x7FFFFFFF;
		if (len == 0) {
			return StringName();
		}
		if (!_fits(len, 1)) {
			return StringName();
		}
		if ((int)len > text_buffer.size() && text_buffer.resize(len) != OK) {
			broken = true; // as in get_unicode_string
			return StringName();
		}
		file->get_buffer((uint8_t *)text_buffer.ptrw(), len);
		return _text_of(text_buffer.ptr(), len);
	}
	if (id >= (uint32_t)string_table.size()) {
		broken = true; // read as an empty name, which no property has
		return StringName();
	}
	return string_table[id];
}

bool ResourceInteractiveLoaderBinary::_may_set(const StringName &p_name) const {
	if (trusted) {
		return true;
	}
	// A file from outside the game attaches no code and claims no path.
	static const char *const guarded[] = { "script", "resource_path" };
	for (const char *name : guarded) {
		if (p_name == name) {
			WARN_PRINT("Property '" + String(p_name) + "' of '" + file_path + "' is not set: the file is not one of the game's own.");
			return false;
		}
	}
	return true;
}

// Scripts are code: a file from outside the game that makes or names one
// fails to load, as a text one does, where its scene would otherwise run
// that code once shown (an animation key calling set_script with it, say).
Error ResourceInteractiveLoaderBinary::_refuse(const String &p_why) {
	ERR_PRINT(file_path + ": " + p_why);
	error = ERR_FILE_CORRUPT;
	return error;
}

/* Opening */

void ResourceInteractiveLoaderBinary::open(FileAccess *p_f, const String &p_path, const String &p_local_path) {
	file_path = p_local_path;
	resource_path = p_local_path;
	// The bytes come from p_path: that decides the trust, not the name cached.
	trusted = ResourceLoader::is_path_trusted(ResourceLoader::localize(p_path));
	error = OK;
	file = p_f;
	uint8_t header[4] = {};
	file->get_buffer(header, 4);

	if (header[0] == 'R' && header[1] == 'S' && header[2] == 'C' && header[3] == 'C') {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		error = fac->open_after_magic(file);
		if (error != OK) {
			memdelete(fac); // it did not take the file: the loader still owns it
			file->close();
			ERR_FAIL();
		}
		file = fac;
	} else if (header[0] != 'R' || header[1] != 'S' || header[2] != 'R' || header[3] != 'C') {
		error = ERR_FILE_UNRECOGNIZED;
		file->close();
		ERR_FAIL();
	}
	file_length = file->get_len();

	const bool big_endian = file->get_32();
	file->get_32(); // the real64 flag: values carry their own width
	file->set_endian_swap(big_endian);

	const uint32_t ver_major = file->get_32();
	file->get_32(); // the minor version is never checked
	format_version = file->get_32();
	if (format_version > ResourceFormatSaverBinaryInstance::FORMAT_VERSION || ver_major > 3) {
		error = ERR_FILE_UNRECOGNIZED;
		file->close();
		ERR_FAIL();
	}

	main_type = get_unicode_string();
	metadata_offset = file->get_64();
	for (int i = 0; i < 14; i++) {
		file->get_32();
	}

	// Every entry of a table takes at least 4 bytes per text it holds.
	const uint32_t string_table_size = file->get_32();
	if (_fits(string_table_size, 4)) {
		if (string_table.resize(string_table_size) != OK) {
			// A table the allocator refuses (it reported that): no load.
			error = ERR_OUT_OF_MEMORY;
			file->close();
			return;
		}
		for (uint32_t i = 0; i < string_table_size && !broken; i++) {
			string_table.set(i, get_unicode_string());
		}
	}

	const uint32_t ext_resources_size = broken ? 0 : file->get_32();
	if (!broken && _fits(ext_resources_size, 8)) {
		if (external_resources.resize(ext_resources_size) != OK) {
			error = ERR_OUT_OF_MEMORY;
			file->close();
			return;
		}
		for (uint32_t i = 0; i < ext_resources_size && !broken; i++) {
			ExtResource er;
			er.type = get_unicode_string();
			er.path = get_unicode_string();
			external_resources.set(i, er);
		}
	}

	const uint32_t int_resources_size = broken ? 0 : file->get_32();
	if (!broken && _fits(int_resources_size, 12)) {
		if (internal_resources.resize(int_resources_size) != OK) {
			error = ERR_OUT_OF_MEMORY;
			file->close();
			return;
		}
		for (uint32_t i = 0; i < int_resources_size && !broken; i++) {
			IntResource ir;
			ir.path = get_unicode_string();
			ir.offset = file->get_64();
			internal_resources.set(i, ir);
		}
	}

	if (broken || file->eof_reached()) {
		error = ERR_FILE_CORRUPT;
		file->close();
		ERR_FAIL();
	}
}

/* Stages */

Error ResourceInteractiveLoaderBinary::poll() {
	if (error != OK) {
		return error;
	}

	const int s = stage;
	if (s < external_resources.size()) {
		// A relative path is the saved file's folder's, as the values that
		// name the same entry read it: read from res://, a file saved with
		// relative paths anywhere else would fail to load for a dependency
		// it names rightly, or load another file of the same name.
		String path = _resolve_external(external_resources[s].path);
		const Map<String, String>::Element *remapped = dependency_remaps.find(external_resources[s].path);
		if (remapped) {
			path = remapped->value();
		}
		if (!trusted && ResourceLoader::refers_to_script(path, external_resources[s].type)) {
			return _refuse("A file from outside the game refers to a script: " + path);
		}
		RES res = ResourceLoader::load(path, external_resources[s].type);
		if (res.is_null()) {
			if (!ResourceLoader::get_abort_on_missing_resources()) {
				stage++;
				return error;
			}
			error = ERR_FILE_MISSING_DEPENDENCIES;
			ERR_FAIL_V(error); // reported with its fixed text only
		}
		loaded_resources.push_back(res);
		stage++;
		return error;
	}

	return _load_internal(s - external_resources.size());
}

Error ResourceInteractiveLoaderBinary::_load_internal(int s) {
	QV_REPORTS_AS("poll"); // the internal stages of poll
	if (s >= internal_resources.size()) {
		error = ERR_BUG;
		ERR_FAIL_COND_V(s >= internal_resources.size(), error);
	}

	const bool main = s == internal_resources.size() - 1;
	String path;
	int subindex = 0;
	if (!main) {
		path = internal_resources[s].path;
		if (path.begins_with("local://")) {
			const String number = path.replace_first("local://", "");
			subindex = number.to_int();
			path = resource_path + "::" + number;
		}
		if (ResourceCache::has(path)) {
			// Made by an earlier load that is still alive: the values find it there.
			stage++;
			error = OK;
			return error;
		}
	} else if (!ResourceCache::has(resource_path)) {
		path = resource_path;
	}

	const uint64_t offset = internal_resources[s].offset;
	file->seek(offset);
	// A compressed file refuses a seek past its end and stays where it was:
	// the block read from there would be another resource's, loaded as this one.
	if (file->get_position() != offset) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}

	const String t = get_unicode_string();
	if (broken) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	// A file names the classes it makes: no constructor of a class that is
	// not a resource runs on its say-so. A former name is judged by the
	// class that replaced it; an unknown one, and one the registry makes no
	// object of (no constructor runs then either), are left to the registry
	// to report.
	const StringName made = VariantParser::instanced_class(t);
	if (ClassDB::class_exists(made) && ClassDB::can_instance(made) && !ClassDB::is_parent_class(made, "Resource")) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	if (!trusted && VariantParser::names_script(made)) {
		return _refuse("A file from outside the game makes a script: " + t);
	}
	Object *obj = ClassDB::instance(t);
	if (!obj) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	Resource *r = Object::cast_to<Resource>(obj);
	if (!r) {
		memdelete(obj);
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}

	RES res = RES(r);
	r->set_subindex(subindex);
	// Told before its properties: the path it gets below may be none (read
	// past the cache) or the game's name remapped to a file from outside.
	r->set_read_in_safe_mode(!trusted);

	// A count beyond the file costs nothing: past the end the reads give
	// zeros, a value tag that does not exist, so the first property that is
	// not there fails the load.
	const int pc = (int)file->get_32();
	for (int i = 0; i < pc; i++) {
		const StringName name = _get_string();
		if (name == StringName()) {
			error = ERR_FILE_CORRUPT;
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
		Variant value;
		error = parse_variant(value);
		if (error) {
			return error;
		}
		if (_may_set(name)) {
			res->set(name, value);
		}
	}

	// Cached only once whole. A load of this path on another thread answers
	// from the cache without waiting for this one, so a path given before
	// the properties would hand that thread this object with its later
	// properties unset, as a successful load. Until here a setter sees no
	// path. A main resource another load cached meanwhile keeps the path.
	if (main && ResourceCache::has(resource_path)) {
		path = String();
	}
	if (res->get_path() == String()) {
		res->set_path(path);
	}

	stage++;
	loaded_resources.push_back(res);
	if (main) {
		file->close();
		main_resource = res;
		main_resource->set_as_translation_remapped(remapped_for_translation);
		error = ERR_FILE_EOF;
	} else {
		error = OK;
	}
	return OK;
}

String ResourceInteractiveLoaderBinary::_resolve_external(const String &p_path) const {
	if (p_path.find("://") == -1 && p_path.is_rel_path()) {
		return ResourceLoader::localize_path(resource_path.get_base_dir().plus_file(p_path));
	}
	return p_path;
}

ResourceInteractiveLoaderBinary::~ResourceInteractiveLoaderBinary() {
	if (file) {
		memdelete(file);
	}
}

/* The format loader */

// A loader over the open file p_f (taken over) read from p_path, with the
// header and the tables read.
static Ref<ResourceInteractiveLoaderBinary> _open_binary(FileAccess *p_f, const String &p_path, const String &p_local_path) {
	Ref<ResourceInteractiveLoaderBinary> ria = memnew(ResourceInteractiveLoaderBinary);
	ria->open(p_f, p_path, p_local_path);
	return ria;
}

Ref<ResourceInteractiveLoader> ResourceFormatLoaderBinary::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err != OK, Ref<ResourceInteractiveLoader>());
	return _open_binary(f, p_path, ResourceLoader::localize_path(p_original_path != "" ? p_original_path : p_path));
}

void ResourceFormatLoaderBinary::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND(!f);
	Ref<ResourceInteractiveLoaderBinary> ria = _open_binary(f, p_path, ResourceLoader::localize_path(p_path));
	if (ria->get_error() != OK) {
		return;
	}
	const Vector<ResourceInteractiveLoaderBinary::ExtResource> &ext = ria->get_external_resources();
	for (int i = 0; i < ext.size(); i++) {
		String dep = ext[i].path;
		if (p_add_types && ext[i].type != String()) {
			dep += "::" + ext[i].type;
		}
		p_dependencies->push_back(dep);
	}
}

String ResourceFormatLoaderBinary::get_resource_type(const String &p_path) const {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return String();
	}
	uint8_t header[4] = {};
	f->get_buffer(header, 4);
	if (header[0] == 'R' && header[1] == 'S' && header[2] == 'C' && header[3] == 'C') {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		if (fac->open_after_magic(f) != OK) {
			memdelete(fac);
			memdelete(f);
			return String();
		}
		f = fac;
	} else if (header[0] != 'R' || header[1] != 'S' || header[2] != 'R' || header[3] != 'C') {
		memdelete(f);
		return String();
	}

	const uint64_t len = f->get_len();
	const bool big_endian = f->get_32();
	f->get_32(); // real64
	f->set_endian_swap(big_endian);
	const uint32_t ver_major = f->get_32();
	f->get_32(); // minor
	const uint32_t ver_format = f->get_32();
	String type;
	if (ver_format <= ResourceFormatSaverBinaryInstance::FORMAT_VERSION && ver_major <= 3) {
		const uint32_t type_len = f->get_32();
		const uint64_t pos = f->get_position();
		if (type_len > 0 && pos <= len && type_len <= len - pos) {
			Vector<char> bytes;
			if (bytes.resize(type_len) == OK) { // else refused, and reported: no type
				f->get_buffer((uint8_t *)bytes.ptrw(), type_len);
				type = _text_of(bytes.ptr(), type_len);
			}
		}
	}
	memdelete(f);
	return type;
}

// Whether a file of the base extension of p_class may hold a resource of
// p_type: p_type itself, the classes derived from it, and the bases it
// derives from ("res" for every type). The saver stores a resource under its
// own base extension or "res", and a scene loads each dependency with the
// type it stored as the hint ("Texture" for an image texture), as does
// load(path, type): without the bases a texture saved as .res would be
// recognised by no loader, and a saved scene that uses it would not load
// back. Any class for an empty type.
static bool _extension_class_fits(const StringName &p_class, const String &p_type) {
	return p_type == String() || ClassDB::is_parent_class(p_class, p_type) || ClassDB::is_parent_class(p_type, p_class);
}

// Those base extensions, sorted, lower case.
static void _base_extensions(const String &p_type, List<String> *p_extensions) {
	Vector<String> extensions;
	for (auto E : ClassDB::resource_base_extensions) {
		if (_extension_class_fits(E.second, p_type)) {
			extensions.push_back(String(E.first));
		}
	}
	extensions.sort();
	for (int i = 0; i < extensions.size(); i++) {
		p_extensions->push_back(extensions[i].to_lower());
	}
}

void ResourceFormatLoaderBinary::get_recognized_extensions(List<String> *p_extensions) const {
	_base_extensions(String(), p_extensions);
}

void ResourceFormatLoaderBinary::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	_base_extensions(p_type, p_extensions);
}

bool ResourceFormatLoaderBinary::recognize_path(const String &p_path, const String &p_for_type) const {
	const String extension = p_path.get_extension();
	for (auto E : ClassDB::resource_base_extensions) {
		if (extension.nocasecmp_to(E.first) == 0 && _extension_class_fits(E.second, p_for_type)) {
			return true;
		}
	}
	return false;
}
