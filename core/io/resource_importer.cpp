/*
 * Answers questions about a source asset by parsing the text file beside it, its path plus
 * ".import", and sends loads on to the converted file named there. _get_path_and_type does the
 * reading for loads and for the queries on type, metadata, group file, dependencies and remapped
 * path; each caller passes an empty record and keeps the part it needs. _importer_for settles
 * which importer a path belongs to, by the name in that file or, where there is no such file, by
 * extension and priority. The extension lists come from the registered importers alone and open no
 * file.
 */
#include "core/io/resource_importer.h"

#include "core/io/file_access.h"
#include "core/io/variant_parser_stream_file.h"
#include "core/templates/set.h"

ResourceFormatImporter *ResourceFormatImporter::singleton = nullptr;

// The loop has three ways out: end of file gives OK whatever was found, a parse error gives that
// error, and a section other than "remap" leads to the test for path and type at the end. OK alone
// therefore does not promise a path. The opened file is owned here, so each way out has to delete
// it.
Error ResourceFormatImporter::_get_path_and_type(const String &p_path, PathAndType &r_path_and_type, bool *r_valid) const {
	Error err;
	FileAccess *f = FileAccess::open(p_path + ".import", FileAccess::READ, &err);
	if (!f) {
		if (r_valid) {
			*r_valid = false;
		}
		return err;
	}
	if (r_valid) {
		*r_valid = true;
	}

	VariantParser::StreamFile stream;
	stream.file = f;
	String assign;
	Variant value;
	VariantParser::Tag next_tag;
	int lines = 0;
	String error_text;
	bool path_found = false; // first match only: a feature path must come before the plain one

	while (true) {
		// Cleared on each turn because an empty assign is how the code below tells a section
		// header from a key; a key left over from the turn before would hide the header.
		assign = Variant();
		next_tag.fields.clear();
		next_tag.name = String();

		err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, nullptr, true);
		if (err == ERR_FILE_EOF) {
			memdelete(f);
			return OK;
		}
		if (err != OK) {
			ERR_PRINT("ResourceFormatImporter::load - " + p_path + ".import:" + itos(lines) + " error: " + error_text);
			memdelete(f);
			return err;
		}

		if (assign != String()) {
			// With path.a first and path.b second, where only feature b is present, "a" is refused
			// and path.b is taken; path_found then shuts out any later path line, the plain one
			// included.
			if (!path_found && assign.begins_with("path.") && r_path_and_type.path == String()) {
				const String feature = assign.get_slicec('.', 1);
				if (ResourceLoader::has_feature(feature)) {
					r_path_and_type.path = value;
					path_found = true;
				}
			} else if (!path_found && assign == "path") {
				r_path_and_type.path = value;
				path_found = true;
			} else if (assign == "type") {
				r_path_and_type.type = value;
			} else if (assign == "importer") {
				r_path_and_type.importer = value;
			} else if (assign == "group_file") {
				r_path_and_type.group_file = value;
			} else if (assign == "metadata") {
				r_path_and_type.metadata = value;
			} else if (assign == "valid") {
				// Replaces the true that was set when the file opened.
				if (r_valid) {
					*r_valid = value;
				}
			}
		} else if (next_tag.name != "remap") {
			break;
		}
	}

	memdelete(f);
	if (r_path_and_type.path == String() || r_path_and_type.type == String()) {
		return ERR_FILE_CORRUPT;
	}
	return OK;
}

RES ResourceFormatImporter::load(const String &p_path, const String &p_original_path, Error *r_error) {
	PathAndType pat;
	Error err = _get_path_and_type(p_path, pat);
	if (err != OK) {
		if (r_error) {
			*r_error = err;
		}
		return RES();
	}
	// The converted file is what gets read, while the source path goes along as the original path.
	// The loader table is walked again for it, with the recorded class as the type hint.
	return ResourceLoader::_load(pat.path, p_path, pat.type, false, r_error);
}

bool ResourceFormatImporter::exists(const String &p_path) const {
	return FileAccess::exists(p_path + ".import");
}

bool ResourceFormatImporter::recognize_path(const String &p_path, const String &p_for_type) const {
	return FileAccess::exists(p_path + ".import");
}

// Appends each importer's extensions that are not yet out, in first-seen order.
static void _append_importer_extensions(const Vector<Ref<ResourceImporter>> &p_importers, const String &p_type, List<String> *p_extensions) {
	// Covers this call only: entries already in p_extensions are not looked at. Importers listing
	// png, jpg and then jpg, webp add png, jpg, webp.
	Set<String> found;
	for (int i = 0; i < p_importers.size(); i++) {
		const String res_type = p_importers[i]->get_resource_type();
		// With a type asked for, an importer that names no resource type is left out; without one,
		// every importer counts.
		if (p_type != String() && (res_type == String() || !ClassDB::is_parent_class(res_type, p_type))) {
			continue;
		}
		List<String> local_exts;
		p_importers[i]->get_recognized_extensions(&local_exts);
		for (List<String>::Element *F = local_exts.front(); F; F = F->next()) {
			if (!found.has(F->get())) {
				p_extensions->push_back(F->get());
				found.insert(F->get());
			}
		}
	}
}

void ResourceFormatImporter::get_recognized_extensions(List<String> *p_extensions) const {
	_append_importer_extensions(importers, String(), p_extensions);
}

void ResourceFormatImporter::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type == String()) {
		get_recognized_extensions(p_extensions);
		return;
	}
	_append_importer_extensions(importers, p_type, p_extensions);
}

String ResourceFormatImporter::get_resource_type(const String &p_path) const {
	PathAndType pat;
	return _get_path_and_type(p_path, pat) == OK ? pat.type : String();
}

Variant ResourceFormatImporter::get_resource_metadata(const String &p_path) const {
	PathAndType pat;
	return _get_path_and_type(p_path, pat) == OK ? pat.metadata : Variant();
}

void ResourceFormatImporter::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	PathAndType pat;
	if (_get_path_and_type(p_path, pat) == OK) {
		ResourceLoader::get_dependencies(pat.path, p_dependencies, p_add_types);
	}
}

bool ResourceFormatImporter::is_import_valid(const String &p_path) const {
	bool valid = true;
	PathAndType pat;
	// The returned error is ignored on purpose of the flag: a file that opens but fails to parse
	// keeps the last value of valid, which is true unless a "valid" key was read before the
	// failure.
	_get_path_and_type(p_path, pat, &valid);
	return valid;
}

String ResourceFormatImporter::get_import_group_file(const String &p_path) const {
	bool valid = true;
	PathAndType pat;
	_get_path_and_type(p_path, pat, &valid);
	return valid ? pat.group_file : String();
}

Ref<ResourceImporter> ResourceFormatImporter::_importer_for(const String &p_path) const {
	// Once the companion exists, its importer name decides alone: an unreadable file or an
	// unregistered name gives null, with no fallback to the extension.
	if (FileAccess::exists(p_path + ".import")) {
		PathAndType pat;
		if (_get_path_and_type(p_path, pat) != OK) {
			return Ref<ResourceImporter>();
		}
		for (int i = 0; i < importers.size(); i++) {
			if (importers[i]->get_importer_name() == pat.importer) {
				return importers[i];
			}
		}
		return Ref<ResourceImporter>();
	}

	const String extension = p_path.get_extension().to_lower();
	Ref<ResourceImporter> best;
	// Starting at 0 with a strict comparison, an importer of priority 0 or less is not chosen, and
	// the earlier one wins a tie: priorities 1, 1, 2 pick the third, 1, 1 the first.
	float priority = 0;
	for (int i = 0; i < importers.size(); i++) {
		List<String> local_exts;
		importers[i]->get_recognized_extensions(&local_exts);
		for (List<String>::Element *F = local_exts.front(); F; F = F->next()) {
			if (F->get() == extension && importers[i]->get_priority() > priority) {
				best = importers[i];
				priority = importers[i]->get_priority();
			}
		}
	}
	return best;
}

int ResourceFormatImporter::get_import_order(const String &p_path) const {
	Ref<ResourceImporter> importer = _importer_for(p_path);
	return importer.is_valid() ? importer->get_import_order() : 0;
}

bool ResourceFormatImporter::can_be_imported(const String &p_path) const {
	// Names the base class so that the extension test runs; the override in this class would ask
	// for a companion file instead.
	return ResourceFormatLoader::recognize_path(p_path);
}

String ResourceFormatImporter::get_remapped_path(const String &p_path) const {
	PathAndType pat;
	return _get_path_and_type(p_path, pat) == OK ? pat.path : String();
}

ResourceFormatImporter::ResourceFormatImporter() {
	singleton = this;
}

ResourceFormatImporter::~ResourceFormatImporter() {
	// Compared first, so that destroying an older instance leaves the pointer to a newer one
	// alone.
	if (singleton == this) {
		singleton = nullptr; // never left pointing at a freed loader
	}
}
