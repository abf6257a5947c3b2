// Finding the project and reading its settings files: the text form
// ("project.quoven", "override.cfg") and the binary form ("project.binary",
// magic "ECFG"), packs, and the conversion between "res://" / "user://"
// paths and file-system paths.
//
// Settings files are outside input: every length in the binary form is
// checked against the bytes left in the file. Values may hold objects (input
// actions hold input events) and are stored as read. The binary decoder
// lets no object get a script; the text reader sets the "script" and
// "resource_path" of an Object() in the game's own files only (a path set
// from elsewhere would place the object in the resource cache, where a
// later load of that path takes it in place of the game's file).

#include "core/config/project_settings.h"
#include "core/config/settings_read_cache.h"

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/io/file_access_network.h"
#include "core/io/file_access_pack.h"
#include "core/io/marshalls.h"
#include "core/io/variant_parser_stream_file.h"
#include "core/os/os.h"

/* Services of the pack registry, the remote file system and the binary value decoder */

// Listings of "res://" show the loaded packs from now on.
static void _use_pack_directories() {
	DirAccess::make_default<DirAccessPack>(DirAccess::ACCESS_RESOURCES);
}

// Whether "res://" files come from a remote file system.
static bool _remote_file_system_connected() {
	return FileAccessNetworkClient::get_singleton() != nullptr;
}

// One value of the binary form; objects are decoded whole (input actions
// hold input events).
static Error _decode_setting_value(Variant &r_value, const uint8_t *p_buffer, int p_len) {
	return decode_variant(r_value, p_buffer, p_len, nullptr, true);
}

/* Readers */

// The bytes of one sized field, and whether the allocator refused them.
struct SizedBytes {
	Vector<uint8_t> bytes;
	bool refused = false;
};

// Reads a 32-bit length and that many bytes; false when either runs past
// the end of the file (nothing larger than the file is allocated). Bytes
// the allocator refuses (the array reported it) are no damage of the file:
// true, with refused set and nothing read.
static bool _read_sized(FileAccess *f, uint64_t p_file_len, SizedBytes &r_field) {
	const uint64_t left = p_file_len - MIN(f->get_position(), p_file_len);
	if (left < 4) {
		return false;
	}
	const uint32_t len = f->get_32();
	if (len > left - 4 || len > (uint32_t)INT32_MAX) {
		return false;
	}
	if (r_field.bytes.resize(len) != OK) {
		r_field.refused = true;
		return true;
	}
	return f->get_buffer(r_field.bytes.ptrw(), len) == (int)len;
}

Error ProjectSettings::_load_settings_binary(const String &p_path) {
	Error err;
	FileAccessRef f(FileAccess::open(p_path, FileAccess::READ, &err));
	if (err != OK) {
		return err;
	}
	return _read_settings_binary(f.get(), p_path);
}

Error ProjectSettings::_read_settings_binary(FileAccess *f, const String &p_path) {
	QV_REPORTS_AS("_load_settings_binary"); // the reading of _load_settings_binary
	Error err;
	uint8_t hdr[4];
	if (f->get_buffer(hdr, 4) != 4 || hdr[0] != 'E' || hdr[1] != 'C' || hdr[2] != 'F' || hdr[3] != 'G') {
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}

	// Lengths come from the file: each is checked against what is left of it.
	const uint64_t file_len = f->get_len();
	uint32_t count = f->get_32();
	SizedBytes key_bytes;
	SizedBytes buffer;
	for (uint32_t i = 0; i < count; i++) {
		ERR_FAIL_COND_V_MSG(!_read_sized(f, file_len, key_bytes), ERR_FILE_CORRUPT, "An entry of the settings file '" + p_path + "' runs past its end.");
		if (key_bytes.refused) {
			return ERR_OUT_OF_MEMORY;
		}
		String key;
		key.parse_utf8((const char *)key_bytes.bytes.ptr(), key_bytes.bytes.size());
		ERR_FAIL_COND_V_MSG(!_read_sized(f, file_len, buffer), ERR_FILE_CORRUPT, "The value of '" + key + "' in the settings file '" + p_path + "' runs past its end.");
		if (buffer.refused) {
			return ERR_OUT_OF_MEMORY;
		}

		Variant value;
		err = _decode_setting_value(value, buffer.bytes.ptr(), buffer.bytes.size());
		ERR_CONTINUE(err != OK);
		set(key, value);
	}
	return OK;
}

Error ProjectSettings::_load_settings_text(const String &p_path, bool p_own) {
	// Whatever keeps the file from opening, it counts as absent: the binary
	// form is read in its place.
	FileAccessRef f(FileAccess::open(p_path, FileAccess::READ));
	if (!f) {
		return ERR_FILE_NOT_FOUND;
	}
	return _read_settings_text(f.get(), p_path, p_own);
}

Error ProjectSettings::_read_settings_text(FileAccess *f, const String &p_path, bool p_own) {
	QV_REPORTS_AS("_load_settings_text"); // the reading of _load_settings_text
	Error err;
	VariantParser::StreamFile stream;
	stream.file = f;
	VariantParser::ResourceParser objects; // input actions hold input events
	objects.allow_objects = true;
	// The project's own file: a setting may name a resource (the writer
	// stores one as Resource("path")), loaded as the value.
	objects.allow_resource_loading = true;
	objects.allow_scripts = p_own;

	String assign;
	Variant value;
	VariantParser::Tag next_tag;
	int lines = 0;
	String error_text;
	String section;
	int config_version = 0;

	while (true) {
		assign = String();
		next_tag.fields.clear();
		next_tag.name = String();

		err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, &objects, true);
		if (err == ERR_FILE_EOF) {
			break;
		}
		if (err != OK) {
			ERR_PRINT("Error parsing " + p_path + " at line " + itos(lines) + ": " + error_text + " File might be corrupted.");
			return err;
		}

		if (assign != String()) {
			if (section == String() && assign == "config_version") {
				config_version = value;
				if (config_version > CONFIG_VERSION) {
					ERR_FAIL_V(ERR_FILE_CANT_OPEN);
				}
			} else {
				set(section == String() ? assign : section + "/" + assign, value);
			}
		} else if (next_tag.name != String()) {
			section = next_tag.name;
		}
	}

	if (config_version != CONFIG_VERSION) {
		_convert_to_last_version();
	}
	return OK;
}

void ProjectSettings::_convert_to_last_version() {
	// Input actions were bare event arrays before format 4.
	version.store(SettingsReadCache::new_version(), std::memory_order_release);
	for (Map<StringName, VariantContainer>::Element *E = props.front(); E; E = E->next()) {
		Variant value = E->value().variant;
		if (String(E->key()).begins_with("input/") && value.get_type() == Variant::ARRAY) {
			Dictionary action;
			action["deadzone"] = Variant(0.5f);
			action["events"] = value;
			E->value().variant = action;
		}
	}
}

Error ProjectSettings::_load_settings_text_or_binary(const String &p_text_path, const String &p_bin_path) {
	// The text form wins whenever it can be opened.
	Error err = _load_settings_text(p_text_path);
	if (err == OK) {
		return OK;
	}
	if (err != ERR_FILE_NOT_FOUND) {
		ERR_PRINT("Couldn't load file '" + p_text_path + "', error code " + itos(err) + ".");
		return err;
	}
	return _load_settings_binary(p_bin_path);
}

/* Finding the project */

bool ProjectSettings::_load_resource_pack(const String &p_pack, bool p_replace_files, int p_offset) {
	// A disabled registry is bypassed by every open, so no pack may load into it.
	PackedData *packs = PackedData::get_singleton();
	if (!packs || packs->is_disabled() || !packs->add_pack(p_pack, p_replace_files, (uint64_t)p_offset)) {
		return false;
	}
	pack_in_use = true;
	_use_pack_directories();
	return true;
}

Error ProjectSettings::_setup(const String &p_path, const String &p_main_pack, bool p_upwards) {
	if (_remote_file_system_connected()) {
		Error err = _load_settings_text_or_binary("res://project.quoven", "res://project.binary");
		if (err == OK) {
			_load_settings_text("res://override.cfg");
		}
		return err;
	}

	if (p_main_pack != "") {
		bool ok = _load_resource_pack(p_main_pack);
		ERR_FAIL_COND_V(!ok, ERR_CANT_OPEN);

		Error err = _load_settings_text_or_binary("res://project.quoven", "res://project.binary");
		if (err == OK) {
			_load_settings_text(p_main_pack.get_base_dir().plus_file("override.cfg"));
		}
		return err;
	}

	const String exec_path = OS::get_singleton()->get_executable_path();
	if (exec_path != "") {
		// A pack appended to the executable, then one beside it, then one in
		// the working directory.
		const String exec_dir = exec_path.get_base_dir();
		const String exec_filename = exec_path.get_file();
		const String exec_basename = exec_filename.get_basename();
		const String candidates[] = {
			exec_path,
			exec_dir.plus_file(exec_basename + ".pck"),
			exec_dir.plus_file(exec_filename + ".pck"),
			exec_basename + ".pck",
			exec_filename + ".pck",
		};
		for (const String &candidate : candidates) {
			if (_load_resource_pack(candidate)) {
				Error err = _load_settings_text_or_binary("res://project.quoven", "res://project.binary");
				if (err == OK) {
					_load_settings_text(exec_dir.plus_file("override.cfg"));
				}
				return err;
			}
		}
	}

	DirAccess *d = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	ERR_FAIL_COND_V(!d, ERR_CANT_CREATE);
	DirAccessRef dir(d);

	// A folder that cannot be entered leaves the search in the working folder.
	dir->change_dir(p_path);
	String current_dir = dir->get_current_dir();
	String candidate = current_dir;
	bool found = false;
	Error err;

	while (true) {
		err = _load_settings_text_or_binary(candidate.plus_file("project.quoven"), candidate.plus_file("project.binary"));
		if (err == OK) {
			_load_settings_text(candidate.plus_file("override.cfg"));
			resource_dir = candidate;
			found = true;
			break;
		}
		if (!p_upwards) {
			break;
		}
		dir->change_dir("..");
		if (dir->get_current_dir() == candidate) {
			break; // the root
		}
		candidate = dir->get_current_dir();
	}

	if (!found) {
		resource_dir = current_dir;
	}
	resource_dir = resource_dir.replace("\\", "/");
	if (!found) {
		return err;
	}
	if (resource_dir.ends_with("/")) {
		resource_dir = resource_dir.substr(0, resource_dir.length() - 1);
	}
	return OK;
}

/* Paths */

String ProjectSettings::localize_path(const String &p_path) const {
	if (resource_dir == "") {
		return p_path;
	}
	if (p_path.begins_with("res://") || p_path.begins_with("user://") ||
			(p_path.is_abs_path() && !p_path.begins_with(resource_dir))) {
		return p_path.simplify_path();
	}

	DirAccessRef dir(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	const String path = p_path.replace("\\", "/").simplify_path();

	if (dir && dir->change_dir(path) == OK) {
		String cwd = dir->get_current_dir().replace("\\", "/");
		if (!cwd.ends_with("/")) {
			cwd += "/";
		}
		const String res_path = resource_dir.ends_with("/") ? resource_dir : resource_dir + "/";
		if (!cwd.begins_with(res_path)) {
			return p_path;
		}
		return cwd.replace_first(res_path, "res://");
	}

	const int sep = path.find_last("/");
	if (sep == -1) {
		return "res://" + path;
	}
	const String parent = localize_path(path.substr(0, sep));
	if (parent == "") {
		return "";
	}
	if (parent.ends_with("/")) {
		return parent + path.substr(sep + 1, path.length());
	}
	return parent + path.substr(sep, path.length());
}

String ProjectSettings::globalize_path(const String &p_path) const {
	if (p_path.begins_with("res://")) {
		if (resource_dir != "") {
			return p_path.replace("res:/", resource_dir);
		}
		return p_path.replace("res://", "");
	}
	if (p_path.begins_with("user://")) {
		const String data_dir = OS::get_singleton()->get_user_data_dir();
		if (data_dir != "") {
			return p_path.replace("user:/", data_dir);
		}
		return p_path.replace("user://", "");
	}
	return p_path;
}
