// The binary resource writer: a walk that decides what goes into the file
// and what is referred to by path, then one pass that writes the header and
// tables, the blocks, and patches the block offsets at the end. The bytes
// go to "<path>.tmp", which replaces the file only once all is written.

#include "core/io/resource_format_binary.h"

#include "core/io/file_access.h"
#include "core/io/file_access_compressed.h"
#include "core/io/file_swap.h"
#include "core/string/node_path.h"
#include "core/variant/variant.h"

#include <utility>

ResourceFormatSaverBinary *ResourceFormatSaverBinary::singleton = nullptr;

int ResourceFormatSaverBinaryInstance::get_string_index(const String &p_string) {
	const StringName s = p_string;
	const Map<StringName, int>::Element *E = string_map.find(s);
	if (E) {
		return E->value();
	}
	string_map[s] = strings.size();
	strings.push_back(s);
	return strings.size() - 1;
}

void ResourceFormatSaverBinaryInstance::_find_resources(const Variant &p_variant, bool p_main) {
	switch (p_variant.get_type()) {
		case Variant::OBJECT: {
			const RES res = p_variant;
			if (res.is_null() || external_resources.has(res)) {
				return;
			}
			if (!p_main && !bundle_resources && res->get_path().length() && res->get_path().find("::") == -1) {
				if (res->get_path() == target_path) {
					ERR_PRINT("Circular reference to resource being saved found: '" + target_path + "' will be null next time it's loaded.");
					return;
				}
				const int idx = external_resources.size();
				external_resources[res] = idx;
				return;
			}
			if (resource_set.has(res)) {
				return;
			}
			// Built-in resources that hold each other would be walked without
			// end (the stack overflows) and have no writing order: the second
			// visit on the path is cut, and the blocks write it as null.
			ERR_FAIL_COND_MSG(walking.has(res), "Built-in resources refer to each other in a cycle; the reference is saved as null.");
			walking.insert(res);
			// Its values are walked with a trail of their own, as the writer
			// takes each value on its own: counted along a path through
			// several resources, the depth refused values the writer takes,
			// and what lay past it was never collected (written as null,
			// the save answering OK).
			VariantTrail own_trail;
			std::swap(containers, own_trail);

			List<PropertyInfo> property_list;
			res->get_property_list(&property_list);
			for (List<PropertyInfo>::Element *E = property_list.front(); E; E = E->next()) {
				if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
					continue;
				}
				const Variant value = res->get(E->get().name);
				if (E->get().usage & PROPERTY_USAGE_RESOURCE_NOT_PERSISTENT) {
					const RES sres = value;
					if (sres.is_valid()) {
						NonPersistentKey npk;
						npk.base = res;
						npk.property = E->get().name;
						non_persistent_map[npk] = sres;
						resource_set.insert(sres);
						saved_resources.push_back(sres);
					}
				} else {
					_find_resources(value);
				}
			}
			std::swap(containers, own_trail);
			walking.erase(res);
			resource_set.insert(res);
			saved_resources.push_back(res);
		} break;
		case Variant::ARRAY: {
			const Array varray = p_variant;
			// An array that holds itself would be walked without end, and
			// one nested past the loader's depth does not load back:
			// write_variant refuses both (and reports them), which fails
			// the save.
			const VariantRecursionGuard guard(containers, varray._get_identity(), false);
			if (!guard.ok()) {
				return;
			}
			for (int i = 0; i < varray.size(); i++) {
				_find_resources(varray[i]);
			}
		} break;
		case Variant::DICTIONARY: {
			const Dictionary d = p_variant;
			const VariantRecursionGuard guard(containers, d._get_identity(), false);
			if (!guard.ok()) {
				return; // refused by write_variant, as for arrays
			}
			// Every entry as stored: a key changed after it went in is found
			// by no lookup and ends a walk by next().
			const Array keys = d.keys();
			const Array values = d.values();
			for (int i = 0; i < keys.size(); i++) {
				_find_resources(keys[i]);
				_find_resources(values[i]);
			}
		} break;
		case Variant::NODE_PATH: {
			// Node path names go to the string table, so values refer to them by index.
			const NodePath np = p_variant;
			for (int i = 0; i < np.get_name_count(); i++) {
				get_string_index(np.get_name(i));
			}
			for (int i = 0; i < np.get_subname_count(); i++) {
				get_string_index(np.get_subname(i));
			}
		} break;
		default: {
		}
	}
}

// Whether the accessor took every byte so far.
static bool _written(FileAccess *f) {
	return f->get_error() == OK || f->get_error() == ERR_FILE_EOF;
}

Error ResourceFormatSaverBinaryInstance::_write(FileAccess *f, const String &p_path, const RES &p_resource, uint32_t p_flags) {
	if (!(p_flags & ResourceSaver::FLAG_COMPRESS)) {
		f->store_buffer((const uint8_t *)"RSRC", 4); // the compressed form writes "RSCC" itself
	}
	if (big_endian) {
		f->store_32(1);
		f->set_endian_swap(true);
	} else {
		f->store_32(0);
	}
	f->store_32(0); // real64: values carry their own width
	f->store_32(3); // the engine's major and minor version
	f->store_32(2);
	f->store_32(FORMAT_VERSION);
	if (!_written(f)) {
		return ERR_CANT_CREATE;
	}
	// A text, a dictionary's entries or a table the allocator refuses
	// (reported there) fail the save and the old file stays: the file was
	// written without them, and the save answered OK.
	bool whole = true;

	whole = whole && save_unicode_string(f, p_resource->get_class());
	f->store_64(0); // metadata offset
	for (int i = 0; i < 14; i++) {
		f->store_32(0); // reserved
	}

	List<ResourceData> resources;
	for (List<RES>::Element *E = saved_resources.front(); E; E = E->next()) {
		ResourceData &rd = resources.push_back(ResourceData())->get();
		rd.type = E->get()->get_class();

		List<PropertyInfo> property_list;
		E->get()->get_property_list(&property_list);
		for (List<PropertyInfo>::Element *F = property_list.front(); F; F = F->next()) {
			if (skip_editor && F->get().name.begins_with("__editor")) {
				continue;
			}
			if (!(F->get().usage & PROPERTY_USAGE_STORAGE)) {
				continue;
			}
			SavedProperty p;
			// Every stored name enters the table, also one left out below as a default.
			p.name_idx = get_string_index(F->get().name);
			if (F->get().usage & PROPERTY_USAGE_RESOURCE_NOT_PERSISTENT) {
				NonPersistentKey npk;
				npk.base = E->get();
				npk.property = F->get().name;
				const Map<NonPersistentKey, RES>::Element *np = non_persistent_map.find(npk);
				if (np) {
					p.value = np->value();
				}
			} else {
				p.value = E->get()->get(F->get().name);
			}
			const Variant default_value = ClassDB::class_get_default_property_value(E->get()->get_class(), F->get().name);
			if (default_value.get_type() != Variant::NIL && Variant::evaluate(Variant::OP_EQUAL, p.value, default_value).booleanize()) {
				continue;
			}
			rd.properties.push_back(p);
		}
	}

	f->store_32(strings.size());
	for (int i = 0; i < strings.size(); i++) {
		whole = whole && save_unicode_string(f, strings[i]);
	}

	Vector<RES> save_order;
	if (save_order.resize(external_resources.size()) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	for (const Map<RES, int>::Element *E = external_resources.front(); E; E = E->next()) {
		save_order.set(E->value(), E->key());
	}
	f->store_32(save_order.size());
	for (int i = 0; i < save_order.size(); i++) {
		whole = whole && save_unicode_string(f, save_order[i]->get_save_class());
		String path = save_order[i]->get_path();
		if (relative_paths) {
			path = base_dir.path_to_file(path);
		}
		whole = whole && save_unicode_string(f, path);
	}

	f->store_32(saved_resources.size());

	// Sub-resource numbers: the first holder of a number keeps it, the
	// others and the unnumbered ones get the next after the largest.
	Set<int> used_indices;
	int largest_used = 0;
	for (List<RES>::Element *E = saved_resources.front(); E; E = E->next()) {
		const RES &r = E->get();
		if (r->get_path() == "" || r->get_path().find("::") != -1) {
			if (r->get_subindex() != 0) {
				if (used_indices.has(r->get_subindex())) {
					r->set_subindex(0);
				} else {
					used_indices.insert(r->get_subindex());
					largest_used = MAX(largest_used, r->get_subindex());
				}
			}
		}
	}

	Vector<uint64_t> ofs_pos;
	for (List<RES>::Element *E = saved_resources.front(); E; E = E->next()) {
		const RES &r = E->get();
		if (r->get_path() == "" || r->get_path().find("::") != -1) {
			if (r->get_subindex() == 0) {
				const int new_subindex = used_indices.empty() ? 1 : largest_used + 1;
				r->set_subindex(new_subindex);
				used_indices.insert(new_subindex);
				largest_used = MAX(largest_used, new_subindex);
			}
			whole = whole && save_unicode_string(f, "local://" + itos(r->get_subindex()));
			if (takeover_paths) {
				r->set_path(p_path + "::" + itos(r->get_subindex()), true);
			}
		} else {
			whole = whole && save_unicode_string(f, r->get_path());
		}
		whole = whole && !ofs_pos.push_back(f->get_position());
		f->store_64(0); // patched below
	}

	// A block refers only to blocks before it; a reference to a later one is
	// what a cut cycle left, and is written as null (reported).
	Set<RES> written;
	Vector<uint64_t> ofs_table;
	const List<RES>::Element *R = saved_resources.front();
	for (List<ResourceData>::Element *E = resources.front(); E && whole; E = E->next(), R = R->next()) {
		const ResourceData &rd = E->get();
		whole = whole && !ofs_table.push_back(f->get_position());
		whole = whole && save_unicode_string(f, rd.type);
		f->store_32(rd.properties.size());
		for (const List<SavedProperty>::Element *F = rd.properties.front(); F && whole; F = F->next()) {
			f->store_32(F->get().name_idx);
			const Error err = write_variant(f, F->get().value, written, external_resources, string_map);
			// A value that holds itself or nests too deep (reported there):
			// the save fails with it, and the old file stays.
			if (err != OK && err != ERR_OUT_OF_MEMORY) {
				return err;
			}
			whole = err == OK;
		}
		written.insert(R->get());
	}

	if (!whole) {
		return ERR_OUT_OF_MEMORY; // the tables may be short of offsets
	}
	for (int i = 0; i < ofs_table.size(); i++) {
		f->seek(ofs_pos[i]);
		f->store_64(ofs_table[i]);
	}
	f->seek_end();
	f->store_buffer((const uint8_t *)"RSRC", 4);

	return _written(f) ? OK : ERR_CANT_CREATE;
}

Error ResourceFormatSaverBinaryInstance::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	ERR_FAIL_COND_V(p_resource.is_null(), ERR_INVALID_PARAMETER);
	FileAccess *writer = nullptr;
	if (p_flags & ResourceSaver::FLAG_COMPRESS) {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		fac->configure("RSCC");
		writer = fac;
	}
	FileSwap swap;
	Error err = swap.open_beside(p_path, writer);
	ERR_FAIL_COND_V(err != OK, err);

	relative_paths = p_flags & ResourceSaver::FLAG_RELATIVE_PATHS;
	skip_editor = p_flags & ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES;
	bundle_resources = p_flags & ResourceSaver::FLAG_BUNDLE_RESOURCES;
	big_endian = p_flags & ResourceSaver::FLAG_SAVE_BIG_ENDIAN;
	takeover_paths = (p_flags & ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS) && p_path.begins_with("res://");
	base_dir = p_path.get_base_dir();
	target_path = ResourceLoader::localize_path(p_path);

	_find_resources(p_resource, true);

	err = _write(swap.get(), p_path, p_resource, p_flags);
	if (err != OK) {
		return err; // the temporary file goes with the swap
	}
	// Closing a compressed writer compresses and writes everything.
	return swap.commit() == OK ? OK : ERR_CANT_CREATE;
}

/* The format saver */

Error ResourceFormatSaverBinary::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	const String local_path = ResourceLoader::localize_path(p_path);
	ResourceFormatSaverBinaryInstance saver;
	return saver.save(local_path, p_resource, p_flags);
}

void ResourceFormatSaverBinary::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	const String base = p_resource->get_base_extension().to_lower();
	p_extensions->push_back(base);
	if (base != "res") {
		p_extensions->push_back("res");
	}
}

ResourceFormatSaverBinary::ResourceFormatSaverBinary() {
	if (!singleton) {
		singleton = this;
	}
}

ResourceFormatSaverBinary::~ResourceFormatSaverBinary() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
