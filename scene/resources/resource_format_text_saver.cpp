// The text format's writer. Discovery walks the stored values once and
// decides what becomes an ext_resource (a resource with a file of its own)
// and what a sub_resource (everything else, each after what it refers to,
// the main resource last); then the file is written in one pass. The text
// goes to a temporary file that replaces the target only once complete.

#include "scene/resources/resource_format_text.h"

#include "core/io/file_access.h"
#include "core/io/file_swap.h"
#include "core/templates/sort_array.h"
#include "core/variant/variant_writer.h"
#include "scene/resources/packed_scene.h"

#include <utility>

ResourceFormatSaverText *ResourceFormatSaverText::singleton = nullptr;

namespace {

// An object property written even when null.
const uint32_t USAGE_KEEP_NULL = 16384;

struct ResourceSort {
	RES resource;
	int id;
	bool operator<(const ResourceSort &p_r) const { return id < p_r.id; }
};

struct PropertyNameOrder {
	bool operator()(const PropertyInfo &p_a, const PropertyInfo &p_b) const { return p_a.name < p_b.name; }
};

} // namespace

void ResourceFormatSaverTextInstance::_find_resources(const Variant &p_variant, bool p_main) {
	switch (p_variant.get_type()) {
		case Variant::OBJECT: {
			RES res = p_variant;
			if (res.is_null() || external_resources.has(res)) {
				return;
			}
			if (!p_main && !bundle_resources && res->get_path().length() && res->get_path().find("::") == -1) {
				if (res->get_path() == local_path) {
					ERR_PRINT("Circular reference to resource being saved found: '" + local_path + "' will be null next time it's loaded.");
					return;
				}
				const int index = external_resources.size();
				external_resources[res] = index;
				return;
			}
			if (resource_set.has(res)) {
				return;
			}
			// Built-in resources that hold each other have no writing
			// order: the second visit on the path is cut.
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
			property_list.sort_custom<PropertyNameOrder>();
			for (List<PropertyInfo>::Element *E = property_list.front(); E; E = E->next()) {
				if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
					continue;
				}
				const Variant v = res->get(E->get().name);
				if (E->get().usage & PROPERTY_USAGE_RESOURCE_NOT_PERSISTENT) {
					RES sres = v;
					if (sres.is_valid()) {
						NonPersistentKey npk;
						npk.base = res;
						npk.property = E->get().name;
						non_persistent_map[npk] = sres;
						// Listed at each owner that holds it, so each owner's
						// block follows one of its own; written twice, a
						// shared value keeps its id and the reader takes the
						// first block.
						resource_set.insert(sres);
						saved_resources.push_back(sres);
						continue;
					}
				}
				_find_resources(v);
			}
			std::swap(containers, own_trail);
			walking.erase(res);
			resource_set.insert(res);
			saved_resources.push_back(res);
		} break;
		case Variant::ARRAY: {
			const Array varray = p_variant;
			// An array that holds itself would be walked without end, and
			// one nested past the writer's depth is deeper than the loader
			// takes back: the writer refuses both (and reports them), which
			// fails the save.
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
				return; // refused by the writer, as for arrays
			}
			List<Variant> keys;
			d.get_key_list(&keys);
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				_find_resources(d[E->get()]);
			}
		} break;
		default:
			break;
	}
}

String ResourceFormatSaverTextInstance::_write_resources(void *ud, const RES &p_resource) {
	ResourceFormatSaverTextInstance *self = static_cast<ResourceFormatSaverTextInstance *>(ud);
	if (self->external_resources.has(p_resource)) {
		return "ExtResource( " + itos(self->external_resources[p_resource]) + " )";
	}
	if (self->internal_resources.has(p_resource)) {
		return "SubResource( " + itos(self->internal_resources[p_resource]) + " )";
	}
	if (p_resource->get_path().length() && p_resource->get_path().find("::") == -1) {
		if (p_resource->get_path() == self->local_path) {
			return "null";
		}
		// Relative to the file's folder, as the loader reads it.
		const String path = self->relative_paths ? self->local_path.get_base_dir().path_to_file(p_resource->get_path()) : p_resource->get_path();
		return "Resource( \"" + path + "\" )";
	}
	ERR_FAIL_V("null");
}

namespace {

// The file's text as it is built. A piece the allocator refuses (reported
// there) fails the save, and the old file stays: the file was written
// without it, or empty, and the save answered OK.
struct SavedText {
	String text;
	bool whole = true;
	// A value the writer refused (one that holds itself or nests too deep,
	// reported there): the save fails with it, and the old file stays.
	Error value_error = OK;

	static Error _append(void *p_text, const String &p_piece) {
		return static_cast<String *>(p_text)->try_append(p_piece) ? OK : ERR_OUT_OF_MEMORY;
	}
	void add(const String &p_piece) {
		whole = whole && text.try_append(p_piece);
	}
	// The text of a value, resources through the instance's references.
	void add_value(const Variant &p_value, VariantWriter::ResourceEncoderFunc p_func, void *p_ud) {
		if (!whole) {
			return;
		}
		const Error err = VariantWriter::write(p_value, _append, &text, p_func, p_ud);
		whole = err == OK;
		if (err != OK && err != ERR_OUT_OF_MEMORY) {
			value_error = err;
		}
	}
};

} // namespace

Error ResourceFormatSaverTextInstance::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	ERR_FAIL_COND_V(p_resource.is_null(), ERR_INVALID_PARAMETER);
	if (p_path.ends_with(".tscn")) {
		packed_scene = p_resource;
	}
	FileSwap swap;
	Error err = swap.open_beside(p_path);
	ERR_FAIL_COND_V(err, ERR_CANT_OPEN);
	local_path = ResourceLoader::localize_path(p_path);
	relative_paths = p_flags & ResourceSaver::FLAG_RELATIVE_PATHS;
	skip_editor = p_flags & ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES;
	bundle_resources = p_flags & ResourceSaver::FLAG_BUNDLE_RESOURCES;
	takeover_paths = (p_flags & ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS) && p_path.begins_with("res://");

	_find_resources(p_resource, true);

	Ref<SceneState> state = packed_scene.is_valid() ? packed_scene->get_state() : Ref<SceneState>();
	if (state.is_valid()) {
		for (int i = 0; i < state->get_node_count(); i++) {
			if (state->is_node_instance_placeholder(i)) {
				continue;
			}
			Ref<PackedScene> instance = state->get_node_instance(i);
			if (instance.is_valid() && !external_resources.has(instance)) {
				const int index = external_resources.size();
				external_resources[instance] = index;
			}
		}
	}

	SavedText out;
	{
		String title = state.is_valid() ? "[qv_scene " : "[qv_resource type=\"" + p_resource->get_class() + "\" ";
		const int load_steps = saved_resources.size() + external_resources.size();
		if (load_steps > 1) {
			title += "load_steps=" + itos(load_steps) + " ";
		}
		out.add(title + "format=2]\n\n");
	}

	for (Map<RES, int>::Element *E = external_resources.front(); E; E = E->next()) {
		E->value() += 1;
	}
	List<ResourceSort> sorted_er;
	for (Map<RES, int>::Element *E = external_resources.front(); E; E = E->next()) {
		sorted_er.push_back({ E->key(), E->value() });
	}
	sorted_er.sort();
	for (List<ResourceSort>::Element *E = sorted_er.front(); E; E = E->next()) {
		const String p = E->get().resource->get_path();
		// The path is written unescaped: one holding a quote cannot be read back.
		ERR_FAIL_COND_V_MSG(p.find("\"") != -1, ERR_INVALID_DATA, "An external resource path holds a double quote: " + p);
		out.add("[ext_resource path=\"" + p + "\" type=\"" + E->get().resource->get_save_class() + "\" id=" + itos(E->get().id) + "]\n");
	}
	if (external_resources.size()) {
		out.add("\n");
	}

	// The sub-resources' ids, and with the flag their paths, are given to
	// them only once the file is in place: a save that fails would
	// otherwise leave them renumbered, or named after a file that was never
	// written (or that still holds other resources).
	Map<RES, int> ids; // the id each sub-resource is written under
	List<RES> written; // the sub-resources in writing order
	Set<int> used_indices; // every id a block is written under so far
	int max_used = 0; // the largest id of a path-less block, kept or given
	Set<int> file_ids; // the ids bundled file resources were last written under
	for (List<RES>::Element *E = saved_resources.front(); E; E = E->next()) {
		const RES &res = E->get();
		if (E->next() && res->get_subindex() > 0 && res->get_path() != "" && res->get_path().find("::") == -1) {
			file_ids.insert(res->get_subindex());
		}
		if (E->next() && (res->get_path() == "" || res->get_path().find("::") != -1)) {
			// A repeated id is dropped, the resource's own included (a
			// transient value listed at each of its owners): it gets a new
			// one below, the same for all its blocks.
			if (res->get_subindex() != 0) {
				if (used_indices.has(res->get_subindex())) {
					ids.erase(res);
				} else {
					used_indices.insert(res->get_subindex());
					max_used = MAX(max_used, res->get_subindex());
					ids[res] = res->get_subindex();
				}
			}
		}
	}

	for (List<RES>::Element *E = saved_resources.front(); E; E = E->next()) {
		RES res = E->get();
		ERR_CONTINUE(!resource_set.has(res));
		const bool main = E->next() == nullptr;
		if (main && state.is_valid()) {
			break; // a scene's own properties are its nodes
		}
		if (main) {
			out.add("[resource]\n");
		} else {
			if (!ids.has(res)) {
				// A bundled file resource keeps the id it was last written
				// under, so a second save gives the same file; the path-less
				// ones number on from their own largest id. Neither takes an
				// id another block holds: two blocks would share it and a load
				// would keep one of them.
				const int stored = res->get_subindex();
				const bool file = res->get_path() != "" && res->get_path().find("::") == -1;
				int new_subindex = stored;
				if (!file || stored <= 0 || used_indices.has(stored)) {
					new_subindex = max_used + 1;
					while (used_indices.has(new_subindex) || file_ids.has(new_subindex)) {
						new_subindex++;
					}
					max_used = new_subindex;
				}
				ids[res] = new_subindex;
				used_indices.insert(new_subindex);
			}
			const int idx = ids[res];
			out.add("[sub_resource type=\"" + res->get_class() + "\" id=" + itos(idx) + "]\n");
			if (!internal_resources.has(res)) {
				written.push_back(res);
			}
			internal_resources[res] = idx;
		}

		List<PropertyInfo> property_list;
		res->get_property_list(&property_list);
		for (List<PropertyInfo>::Element *PE = property_list.front(); PE; PE = PE->next()) {
			const PropertyInfo &pi = PE->get();
			if (skip_editor && pi.name.begins_with("__editor")) {
				continue;
			}
			if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
				continue;
			}
			const StringName name = pi.name;
			Variant value;
			if (pi.usage & PROPERTY_USAGE_RESOURCE_NOT_PERSISTENT) {
				NonPersistentKey npk;
				npk.base = res;
				npk.property = name;
				if (non_persistent_map.has(npk)) {
					value = non_persistent_map[npk];
				}
			} else {
				value = res->get(name);
			}
			const Variant default_value = ClassDB::class_get_default_property_value(res->get_class(), name);
			if (default_value.get_type() != Variant::NIL && Variant::evaluate(Variant::OP_EQUAL, value, default_value).booleanize()) {
				continue;
			}
			if (pi.type == Variant::OBJECT && value.is_zero() && !(pi.usage & USAGE_KEEP_NULL)) {
				continue;
			}
			out.add(pi.name.property_name_encode() + " = ");
			out.add_value(value, _write_resources, this);
			out.add("\n");
		}
		if (E->next()) {
			out.add("\n");
		}
	}

	if (state.is_valid()) {
		for (int i = 0; i < state->get_node_count(); i++) {
			const StringName type = state->get_node_type(i);
			const StringName name = state->get_node_name(i);
			const int index = state->get_node_index(i);
			const NodePath path = state->get_node_path(i, true);
			const NodePath owner = state->get_node_owner_path(i);
			Ref<PackedScene> instance = state->get_node_instance(i);
			const String instance_placeholder = state->get_node_instance_placeholder(i);
			Vector<StringName> groups = state->get_node_groups(i);

			String header = "[node name=\"" + String(name).c_escape() + "\"";
			if (type != StringName()) {
				header += " type=\"" + String(type) + "\"";
			}
			if (path != NodePath()) {
				header += " parent=\"" + String(path.simplified()).c_escape() + "\"";
			}
			if (owner != NodePath() && owner != NodePath(".")) {
				header += " owner=\"" + String(owner.simplified()).c_escape() + "\"";
			}
			if (index >= 0) {
				header += " index=\"" + itos(index) + "\"";
			}
			if (groups.size()) {
				groups.sort_custom<StringName::AlphCompare>();
				String sgroups = " groups=[\n";
				for (int j = 0; j < groups.size(); j++) {
					sgroups += "\"" + String(groups[j]).c_escape() + "\",\n";
				}
				sgroups += "]";
				header += sgroups;
			}
			out.add(header);
			if (instance_placeholder != String()) {
				out.add(" instance_placeholder=");
				out.add_value(instance_placeholder, _write_resources, this);
			}
			if (instance.is_valid()) {
				out.add(" instance=");
				out.add_value(instance, _write_resources, this);
			}
			out.add("]\n");
			for (int j = 0; j < state->get_node_property_count(i); j++) {
				out.add(String(state->get_node_property_name(i, j)).property_name_encode() + " = ");
				out.add_value(state->get_node_property_value(i, j), _write_resources, this);
				out.add("\n");
			}
			if (i < state->get_node_count() - 1) {
				out.add("\n");
			}
		}
		for (int i = 0; i < state->get_connection_count(); i++) {
			if (i == 0) {
				out.add("\n");
			}
			String connstr = "[connection signal=\"" + String(state->get_connection_signal(i)) + "\" from=\"" + String(state->get_connection_source(i).simplified()) + "\" to=\"" + String(state->get_connection_target(i).simplified()) + "\" method=\"" + String(state->get_connection_method(i)) + "\"";
			const int flags = state->get_connection_flags(i);
			if (flags != Object::CONNECT_PERSIST) {
				connstr += " flags=" + itos(flags);
			}
			const Array binds = state->get_connection_binds(i);
			out.add(connstr);
			if (binds.size()) {
				out.add(" binds= ");
				out.add_value(binds, _write_resources, this);
			}
			out.add("]\n");
		}
		const Vector<NodePath> editable_instances = state->get_editable_instances();
		for (int i = 0; i < editable_instances.size(); i++) {
			if (i == 0) {
				out.add("\n");
			}
			out.add("[editable path=\"" + String(editable_instances[i]) + "\"]\n");
		}
	}

	if (out.value_error != OK) {
		return out.value_error;
	}
	CharString bytes;
	if (!out.whole || !out.text.utf8_to(bytes)) {
		return ERR_OUT_OF_MEMORY;
	}
	swap.get()->store_buffer((const uint8_t *)bytes.get_data(), bytes.length());
	if (swap.commit() != OK) {
		return ERR_CANT_CREATE;
	}
	for (List<RES>::Element *E = written.front(); E; E = E->next()) {
		const int idx = ids[E->get()];
		E->get()->set_subindex(idx);
		if (takeover_paths) {
			E->get()->set_path(p_path + "::" + itos(idx), true);
		}
	}
	return OK;
}

Error ResourceFormatSaverText::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	if (p_path.ends_with(".sct") && p_resource->get_class() != "PackedScene") {
		return ERR_FILE_UNRECOGNIZED;
	}
	ResourceFormatSaverTextInstance saver;
	return saver.save(p_path, p_resource, p_flags);
}

void ResourceFormatSaverText::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	p_extensions->push_back(p_resource->get_class() == "PackedScene" ? "tscn" : "tres");
}
