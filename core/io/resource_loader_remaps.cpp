// The three rewrites of a path before the loaders are asked: a translation
// remap picks the file for the current locale, a path remap replaces one
// path by another, and, when neither changed it, a ".remap" redirect file
// beside the path names the file to read (an exported pack points each
// script at its tokenised form this way). The tables come from the pack's
// settings, which are trusted like the rest of the pack.

#include "core/io/resource_loader.h"

#include "core/io/file_access.h"
#include "core/io/variant_parser_stream_file.h"
#include "core/templates/pool_vector.h"
#include "core/variant/variant.h"

HashMap<String, Vector<String>> ResourceLoader::translation_remaps;
HashMap<String, String> ResourceLoader::path_remaps;

static String _language_code(ResourceLoaderHooks &p_hooks, const String &p_locale) {
	return p_hooks.get_language_code ? p_hooks.get_language_code(p_locale) : p_locale;
}

String ResourceLoader::_translation_remap(const String &p_path, bool &r_translation, bool &r_stop) {
	QV_REPORTS_AS("_path_remap"); // a step of _path_remap
	const Vector<String> *entries = translation_remaps.find_value(p_path);
	if (!entries) {
		return p_path;
	}
	const String locale = hooks.get_locale ? hooks.get_locale() : String();
	if (locale.length() < 2) {
		r_stop = true;
	}
	ERR_FAIL_COND_V(locale.length() < 2, p_path);
	r_translation = true;

	// An exact locale wins over the first entry of the same language.
	const String lang = _language_code(hooks, locale);
	String new_path = p_path;
	bool near_match = false;
	for (int i = 0; i < entries->size(); i++) {
		const String &entry = (*entries)[i];
		const int split = entry.find_last(":");
		if (split == -1) {
			continue;
		}
		const String l = entry.right(split + 1).strip_edges();
		if (l == locale) {
			return entry.left(split);
		}
		if (near_match) {
			continue;
		}
		if (_language_code(hooks, l) == lang) {
			new_path = entry.left(split);
			near_match = true;
		}
	}
	return new_path;
}

String ResourceLoader::_redirect_remap(const String &p_path) {
	QV_REPORTS_AS("_path_remap"); // a step of _path_remap
	FileAccess *f = FileAccess::open(p_path + ".remap", FileAccess::READ);
	if (!f) {
		return p_path;
	}
	String new_path = p_path;
	VariantParser::StreamFile stream;
	stream.file = f;
	int lines = 0;
	String error_text;
	while (true) {
		String assign;
		Variant value;
		VariantParser::Tag next_tag;
		Error err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, nullptr, true);
		if (err == ERR_FILE_EOF) {
			break;
		}
		if (err != OK) {
			ERR_PRINT("Parse error: " + p_path + ".remap:" + itos(lines) + " error: " + error_text + ".");
			break;
		}
		if (assign == "path") {
			new_path = value;
			break;
		}
		if (next_tag.name != "remap") {
			break;
		}
	}
	memdelete(f);
	return new_path;
}

String ResourceLoader::_path_remap(const String &p_path, bool *r_translation) {
	bool translation = false;
	bool stop = false;
	String new_path = _translation_remap(p_path, translation, stop);
	if (stop) {
		return p_path;
	}
	if (r_translation) {
		*r_translation = translation;
	}
	const String *remapped = path_remaps.find_value(new_path);
	if (remapped) {
		new_path = *remapped;
	}
	if (new_path == p_path) {
		new_path = _redirect_remap(p_path);
	}
	return new_path;
}

void ResourceLoader::read_translation_remaps() {
	Variant setting;
	if (!hooks.get_setting || !hooks.get_setting("locale/translation_remaps", setting)) {
		return;
	}
	const Dictionary remaps = setting;
	for (const Variant *key = remaps.next(); key; key = remaps.next(key)) {
		const Array list = remaps[*key];
		Vector<String> entries;
		entries.resize(list.size());
		for (int i = 0; i < list.size(); i++) {
			entries.set(i, list[i]);
		}
		translation_remaps[*key] = entries;
	}
}

void ResourceLoader::load_path_remaps() {
	Variant setting;
	if (!hooks.get_setting || !hooks.get_setting("path_remap/remapped_paths", setting)) {
		return;
	}
	const PoolVector<String> remaps = setting;
	const int rc = remaps.size();
	ERR_FAIL_COND(rc & 1); // pairs of a path and its replacement
	PoolVector<String>::Read r = remaps.read();
	for (int i = 0; i < rc; i += 2) {
		path_remaps[r[i]] = r[i + 1];
	}
}

void ResourceLoader::drop_translation_remaps() {
	translation_remaps.clear();
	ResourceCache::clear_translation_remapped();
}

void ResourceLoader::drop_path_remaps() {
	path_remaps.clear();
}

void ResourceLoader::refresh_translation_remapped() {
	// Copied under the cache's read lock; the reloads take its write lock.
	List<Ref<Resource>> remapped;
	ResourceCache::get_translation_remapped(&remapped);
	while (remapped.front()) {
		remapped.front()->get()->reload_from_file();
		remapped.erase(remapped.front());
	}
}
