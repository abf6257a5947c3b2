// Writing the settings: only what differs from the declared defaults, plus
// the values and feature tags the caller adds, in the text form (".quoven")
// or the binary form (".binary"). A file is built whole in memory and then
// written through a temporary file, so a failed save leaves an existing
// file as it was.

#include "core/config/project_settings.h"

#include "core/io/file_access.h"
#include "core/io/file_swap.h"
#include "core/io/marshalls.h"
#include "core/variant/variant_parser.h"

// One value of the binary form.
static Error _encode_setting_value(const Variant &p_value, Vector<uint8_t> &r_bytes, bool p_full_objects) {
	int len = 0;
	Error err = encode_variant(p_value, nullptr, len, p_full_objects);
	if (err != OK) {
		return err;
	}
	if (r_bytes.resize(len) != OK) {
		return ERR_OUT_OF_MEMORY; // refused, and reported, by the buffer: nothing is encoded past it
	}
	return encode_variant(p_value, r_bytes.ptrw(), len, p_full_objects);
}

/* Output */

// Appends p_len bytes; false when the allocator refused the room (the
// resize reported it), and then nothing is appended.
static bool _append(Vector<uint8_t> &r_out, const uint8_t *p_data, int p_len) {
	const int at = r_out.size();
	if (r_out.resize(at + p_len) != OK) {
		return false;
	}
	memcpy(r_out.ptrw() + at, p_data, p_len);
	return true;
}

static bool _append_32(Vector<uint8_t> &r_out, uint32_t p_value) {
	const uint8_t bytes[4] = { uint8_t(p_value), uint8_t(p_value >> 8), uint8_t(p_value >> 16), uint8_t(p_value >> 24) };
	return _append(r_out, bytes, 4);
}

// A key and its encoded value as one binary entry; false as _append.
static bool _append_entry(Vector<uint8_t> &r_out, const String &p_key, const Vector<uint8_t> &p_value) {
	CharString key;
	return p_key.utf8_to(key) && _append_32(r_out, key.length()) && _append(r_out, (const uint8_t *)key.get_data(), key.length()) && _append_32(r_out, p_value.size()) && _append(r_out, p_value.ptr(), p_value.size());
}

// Replaces p_file with p_data through a temporary file beside it, with a
// plain save's results (a file its user may not write is refused; in a
// folder that takes no new files it is written in place); a failure to
// open is reported as p_function's, the writer it serves. Every value was
// written to memory first: a value refused after an open in place would
// leave the file empty.
static Error _write_file(const String &p_file, const uint8_t *p_data, int p_len, const char *p_function) {
	QV_REPORTS_FOR(p_function);
	FileSwap swap;
	Error err = swap.open_beside(p_file);
	ERR_FAIL_COND_V(err != OK, err);
	swap.get()->store_buffer(p_data, p_len);
	// The swap itself (the last flush, the rename) may fail there.
	return swap.commit();
}

Error ProjectSettings::_save_settings_binary(const String &p_file, const Categories &p_categories, const String &p_custom_features) {
	// A file whose bytes the allocator has no room for is not written at
	// all: the old one stays (the refusal was reported by the resize).
	Vector<uint8_t> out;
	if (!_append(out, (const uint8_t *)"ECFG", 4)) {
		return ERR_OUT_OF_MEMORY;
	}

	int count = 0;
	for (const Categories::Element *E = p_categories.front(); E; E = E->next()) {
		count += E->value().size();
	}
	if (p_custom_features != String()) {
		count++;
	}
	if (!_append_32(out, count)) {
		return ERR_OUT_OF_MEMORY;
	}

	Vector<uint8_t> value;
	if (p_custom_features != String()) {
		Error err = _encode_setting_value(p_custom_features, value, false);
		if (err != OK) {
			ERR_FAIL_V(err);
		}
		if (!_append_entry(out, "_custom_features", value)) {
			return ERR_OUT_OF_MEMORY;
		}
	}

	for (const Categories::Element *E = p_categories.front(); E; E = E->next()) {
		for (const List<Pair<String, Variant>>::Element *F = E->value().front(); F; F = F->next()) {
			const String key = E->key() == "" ? F->get().first : E->key() + "/" + F->get().first;
			Error err = _encode_setting_value(F->get().second, value, true);
			if (err == ERR_OUT_OF_MEMORY) {
				return err; // reported by the buffer; the old file stays
			}
			ERR_FAIL_COND_V(err != OK, ERR_INVALID_DATA);
			if (!_append_entry(out, key, value)) {
				return ERR_OUT_OF_MEMORY;
			}
		}
	}
	return _write_file(p_file, out.ptr(), out.size(), FUNCTION_STR);
}

Error ProjectSettings::_save_settings_text(const String &p_file, const Categories &p_categories, const String &p_custom_features) {
	String text = "; Engine configuration file.\n"
				  "; It's best edited using the editor UI and not directly,\n"
				  "; since the parameters that go here are not all obvious.\n"
				  ";\n"
				  "; Format:\n"
				  ";   [section] ; section goes between []\n"
				  ";   param=value ; assign values to parameters\n"
				  "\n";
	// A piece or a value whose text the allocator refuses (reported there)
	// fails the save and the old file stays: the file was written without
	// it, and the save answered OK.
	bool whole = text.try_append("config_version=" + itos(CONFIG_VERSION) + "\n");
	if (p_custom_features != String()) {
		whole = whole && text.try_append("custom_features=\"" + p_custom_features + "\"\n");
	}
	whole = whole && text.try_append("\n");

	// A value the writer refuses (one that holds itself or nests too deep,
	// reported there) fails the save with the writer's error, and the old
	// file stays as well.
	Error value_err = OK;
	for (const Categories::Element *E = p_categories.front(); E && whole && value_err == OK; E = E->next()) {
		if (E != p_categories.front()) {
			whole = text.try_append("\n");
		}
		if (E->key() != "") {
			whole = whole && text.try_append("[" + E->key() + "]\n\n");
		}
		for (const List<Pair<String, Variant>>::Element *F = E->value().front(); F && whole && value_err == OK; F = F->next()) {
			String vstr;
			value_err = VariantWriter::write_to_string(F->get().second, vstr);
			whole = value_err == OK && text.try_append(F->get().first.property_name_encode() + "=") && text.try_append(vstr) && text.try_append("\n");
		}
	}
	if (value_err != OK) {
		return value_err;
	}
	CharString utf8;
	if (!whole || !text.utf8_to(utf8)) {
		return ERR_OUT_OF_MEMORY;
	}
	return _write_file(p_file, (const uint8_t *)utf8.get_data(), utf8.length(), FUNCTION_STR);
}

Error ProjectSettings::save_custom(const String &p_path, const Map<String, Variant> &p_custom, const Vector<String> &p_custom_features) {
	ERR_FAIL_COND_V(p_path == "", ERR_INVALID_PARAMETER);

	// The changed settings (a never-declared one always counts as changed),
	// then the caller's values, sorted by order and name.
	Set<_VCSort> vclist;
	for (Map<StringName, VariantContainer>::Element *G = props.front(); G; G = G->next()) {
		const VariantContainer &v = G->value();
		if (p_custom.has(G->key())) {
			continue;
		}
		if (v.variant.get_type() == v.initial.get_type() && v.variant == v.initial) {
			continue;
		}
		_VCSort vc;
		vc.name = G->key();
		vc.order = v.order;
		vc.type = v.variant.get_type();
		vc.flags = PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_STORAGE;
		vclist.insert(vc);
	}
	for (const Map<String, Variant>::Element *E = p_custom.front(); E; E = E->next()) {
		_VCSort vc;
		vc.name = E->key();
		vc.order = props.has(E->key()) ? props[E->key()].order : NO_BUILTIN_ORDER_BASE;
		vc.type = E->value().get_type();
		vc.flags = PROPERTY_USAGE_STORAGE;
		vclist.insert(vc);
	}

	// Grouped by the text before the first "/"; each value taken under the
	// setting's full name (a feature variant that applies answers for its base).
	Categories categories;
	for (Set<_VCSort>::Element *E = vclist.front(); E; E = E->next()) {
		const String &name = E->get().name;
		const int div = name.find("/");
		const String category = div < 0 ? String() : name.substr(0, div);
		const String name_in_category = div < 0 ? name : name.substr(div + 1, name.length());
		const Map<String, Variant>::Element *custom = p_custom.find(name);
		const Variant value = custom ? custom->value() : get(name);
		categories[category].push_back(Pair<String, Variant>(name_in_category, value));
	}

	String custom_features;
	for (int i = 0; i < p_custom_features.size(); i++) {
		if (i > 0) {
			custom_features += ",";
		}
		custom_features += p_custom_features[i].strip_edges().replace("\"", "");
	}

	if (p_path.ends_with(".quoven")) {
		return _save_settings_text(p_path, categories, custom_features);
	} else if (p_path.ends_with(".binary")) {
		return _save_settings_binary(p_path, categories, custom_features);
	}
	ERR_FAIL_V(ERR_FILE_UNRECOGNIZED);
}

Error ProjectSettings::save() {
	return save_custom(resource_dir.plus_file("project.quoven"));
}

Error ProjectSettings::_save_custom_bnd(const String &p_file) {
	return save_custom(p_file);
}
