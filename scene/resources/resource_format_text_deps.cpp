// The text format's queries that read references without loading them:
// the type of a file, its dependencies, and renaming them. Renaming writes
// the new file beside the old one and swaps it in only once it is complete.

#include "scene/resources/resource_format_text.h"

#include "core/io/file_access.h"
#include "core/io/file_swap.h"
#include "core/string/print_string.h"

String ResourceInteractiveLoaderText::recognize(FileAccess *p_f) {
	error = OK;
	line = 1;
	skip_resource_references = true;
	_take_file(p_f);
	VariantParser::Tag tag;
	error = VariantParser::parse_tag(&stream, line, parse_error_text, tag);
	if (error) {
		_printerr();
		return "";
	}
	if (tag.fields.has("format") && int(tag.fields["format"]) > 2) {
		parse_error_text = "Saved with newer format version";
		_printerr();
		return "";
	}
	if (tag.name == "qv_scene") {
		return "PackedScene";
	}
	if (tag.name != "qv_resource") {
		return "";
	}
	if (!tag.fields.has("type")) {
		parse_error_text = "Missing 'type' field in 'qv_resource' tag";
		_printerr();
		return "";
	}
	return tag.fields["type"];
}

void ResourceInteractiveLoaderText::get_dependencies(FileAccess *p_f, List<String> *p_dependencies, bool p_add_types) {
	// The first tag is read with its references looked up, so that one
	// naming nothing fails the listing as it fails a load; read as null, a
	// file that cannot load was listed as sound. The lookup loads nothing:
	// no external reference is known before the first tag, a sub-resource
	// is looked up in the cache, and a path reference reads as null.
	loads_nothing = true;
	open(p_f);
	skip_resource_references = true;
	ERR_FAIL_COND(error != OK);
	while (pending_tag.name == "ext_resource") {
		if (!pending_tag.fields.has("type")) {
			error = ERR_FILE_CORRUPT;
			parse_error_text = "Missing 'type' in external resource tag";
			_printerr();
			return;
		}
		if (!pending_tag.fields.has("id")) {
			error = ERR_FILE_CORRUPT;
			parse_error_text = "Missing 'id' in external resource tag";
			_printerr();
			return;
		}
		String path = pending_tag.fields.has("path") ? String(pending_tag.fields["path"]) : String();
		const String type = pending_tag.fields["type"];
		if (path.find("://") == -1 && path.is_rel_path()) {
			path = ResourceLoader::localize_path(source_path.get_base_dir().plus_file(path));
		}
		if (p_add_types) {
			path += "::" + type;
		}
		p_dependencies->push_back(path);
		if (_next_tag() != OK) {
			print_line(parse_error_text + " - " + itos(line));
			parse_error_text = "Unexpected end of file";
			_printerr();
			error = ERR_FILE_CORRUPT;
			return;
		}
	}
}

namespace {

// A renaming that fails part-way leaves what it wrote so far beside the
// file, as "<file>.depren"; the file itself stays as it was.
void _leave_partial(const String &p_path, const String &p_lines) {
	FileAccessRef fw(FileAccess::open(p_path + ".depren", FileAccess::WRITE));
	if (fw) {
		fw->store_string(p_lines);
	}
}

} // namespace

Error ResourceInteractiveLoaderText::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	skip_resource_references = true;
	const String base = source_path.get_base_dir();
	uint64_t tag_end = stream.consumed();
	String lines; // the new heading and ext_resource lines
	// A line the allocator refuses room for (reported there) fails the
	// rename, and the file stays as it was: it was written without the line.
	bool whole = true;
	bool any = false;

	while (true) {
		if (_next_tag() != OK) {
			if (any) {
				_leave_partial(p_path, lines);
			}
			error = ERR_FILE_CORRUPT;
			ERR_FAIL_V(error);
		}
		if (pending_tag.name != "ext_resource") {
			break;
		}
		if (!any) {
			whole = whole && lines.try_append(is_scene_file ? "[qv_scene load_steps=" + itos(stage_count) + " format=2]\n\n" : "[qv_resource type=\"" + header_type + "\" load_steps=" + itos(stage_count) + " format=2]\n\n");
			any = true;
		}
		if (!pending_tag.fields.has("path") || !pending_tag.fields.has("id") || !pending_tag.fields.has("type")) {
			_leave_partial(p_path, lines);
			error = ERR_FILE_CORRUPT;
			ERR_FAIL_V(error);
		}
		String path = pending_tag.fields["path"];
		const int id = pending_tag.fields["id"];
		const String type = pending_tag.fields["type"];
		bool relative = false;
		if (!path.begins_with("res://")) {
			path = base.plus_file(path).simplify_path();
			relative = true;
		}
		if (p_map.has(path)) {
			path = p_map[path];
		}
		if (relative) {
			path = base.path_to_file(path);
		}
		// A path that would end the field early is not written.
		if (path.find("\"") != -1) {
			_leave_partial(p_path, lines);
			ERR_FAIL_V_MSG(ERR_INVALID_DATA, "An external resource path holds a double quote: " + path);
		}
		whole = whole && lines.try_append("[ext_resource path=\"" + path + "\" type=\"" + type + "\" id=" + itos(id) + "]\n");
		tag_end = stream.consumed();
	}
	if (!any) {
		return OK;
	}

	// Written beside the file and swapped in only once complete: a failure
	// leaves the original as it was.
	FileSwap swap;
	Error err = swap.open(p_path, p_path + ".depren");
	ERR_FAIL_COND_V(err != OK, ERR_CANT_CREATE);
	FileAccess *fw = swap.get();
	if (!whole || FileAccess::store_string_whole(fw, lines) != OK) {
		return ERR_OUT_OF_MEMORY; // the temporary file goes with the swap
	}
	// The rest of the file, from after the last tag, copied from the open
	// source a block at a time; the source is closed before the new file
	// takes its place.
	file->seek(tag_end);
	int got;
	while ((got = file->get_buffer(stream.block, TextFileStream::BLOCK_SIZE)) > 0) {
		fw->store_buffer(stream.block, got);
	}
	_close_file();
	return swap.commit() == OK ? OK : ERR_CANT_CREATE;
}

String ResourceFormatLoaderText::get_resource_type(const String &p_path) const {
	const String ext = p_path.get_extension().to_lower();
	if (ext == "tscn") {
		return "PackedScene";
	}
	if (ext != "tres") {
		return "";
	}
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return "";
	}
	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	ria->source_path = ResourceLoader::localize_path(p_path);
	ria->resource_path = ria->source_path;
	return ria->recognize(f);
}

void ResourceFormatLoaderText::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		ERR_FAIL();
	}
	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	ria->source_path = ResourceLoader::localize_path(p_path);
	ria->resource_path = ria->source_path;
	ria->get_dependencies(f, p_dependencies, p_add_types);
}

Error ResourceFormatLoaderText::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	ria->source_path = ResourceLoader::localize_path(p_path);
	ria->resource_path = ria->source_path;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		ERR_FAIL_V(ERR_CANT_OPEN);
	}
	// The loader holds the source open while it writes the new file, and
	// closes it before the new file is swapped in.
	ria->open(f, true);
	const Error error = ria->error;
	ERR_FAIL_COND_V(error != OK, error);
	return ria->rename_dependencies(p_path, p_map);
}
