/*
 * Keeps a fixed table of format savers and offers a resource to them in slot order until one
 * reports success. The default saver methods pass each question on to an attached script, which
 * lets a script class sit in the same table as a native saver. The static half changes the table
 * through the ResourceFormatSlots helpers, which take the slots and saver_count together. A script
 * saver is added by path: the script is loaded, its native base checked, an instance of that base
 * made, the script attached, and the result registered like any other saver.
 */
#include "core/io/resource_saver.h"

#include "core/io/resource_format_registry.h"
#include "core/io/resource_loader.h"
#include "core/object/property_info.h"
#include "core/object/script_language.h"
#include "core/variant/variant.h"
#include "core/templates/pool_vector.h"

Ref<ResourceFormatSaver> ResourceSaver::saver[ResourceSaver::MAX_SAVERS];
int ResourceSaver::saver_count = 0;

/* ResourceFormatSaver */

Error ResourceFormatSaver::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	if (get_script_instance() && get_script_instance()->has_method("save")) {
		return (Error)get_script_instance()->call("save", p_path, p_resource, p_flags).operator int64_t();
	}
	return ERR_METHOD_NOT_FOUND;
}

// Without a script method the answer is no, so ResourceSaver::save passes such a saver over before
// it asks for extensions.
bool ResourceFormatSaver::recognize(const RES &p_resource) const {
	if (get_script_instance() && get_script_instance()->has_method("recognize")) {
		return get_script_instance()->call("recognize", p_resource).booleanize();
	}
	return false;
}

// Appends to the caller's list without clearing it, which lets ResourceSaver gather several
// savers' extensions in one list.
void ResourceFormatSaver::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	if (get_script_instance() && get_script_instance()->has_method("get_recognized_extensions")) {
		PoolVector<String> exts = get_script_instance()->call("get_recognized_extensions", p_resource);
		PoolVector<String>::Read r = exts.read();
		for (int i = 0; i < exts.size(); i++) {
			p_extensions->push_back(r[i]);
		}
	}
}

// Declares what a script may define. The names must match the strings the default methods give to
// has_method, and the return types fit the conversions made there.
void ResourceFormatSaver::_bind_methods() {
	const PropertyInfo resource(Variant::OBJECT, "resource", PROPERTY_HINT_RESOURCE_TYPE, "Resource");
	MethodInfo save_info(Variant::INT, "save", PropertyInfo(Variant::STRING, "path"), resource);
	save_info.arguments.push_back(PropertyInfo(Variant::INT, "flags"));
	ClassDB::add_virtual_method(get_class_static(), save_info);
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::POOL_STRING_ARRAY, "get_recognized_extensions", resource));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::BOOL, "recognize", resource));
}

/* ResourceSaver */

Error ResourceSaver::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	const String extension = p_path.get_extension();
	Error err = ERR_FILE_UNRECOGNIZED;

	for (int i = 0; i < saver_count; i++) {
		if (!saver[i]->recognize(p_resource)) {
			continue;
		}
		// A fresh list for each saver, so that extensions listed by one cannot make another look
		// suitable.
		List<String> extensions;
		bool recognized = false;
		saver[i]->get_recognized_extensions(p_resource, &extensions);
		for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
			// Case is ignored and the dot is not part of the extension: "a.RES" gives "RES", which
			// matches a listed "res".
			if (E->get().nocasecmp_to(extension) == 0) {
				recognized = true;
			}
		}
		if (!recognized) {
			continue;
		}

		const String old_path = p_resource->get_path();
		// Only the path set on the resource is localized; the saver itself receives p_path as the
		// caller gave it.
		const String local_path = ResourceLoader::localize_path(p_path);
		if (p_flags & FLAG_CHANGE_PATH) {
			p_resource->set_path(local_path);
		}
		err = saver[i]->save(p_path, p_resource, p_flags);
		if (err == OK) {
			if (p_flags & FLAG_CHANGE_PATH) {
				p_resource->set_path(old_path);
			}
			return OK;
		}
	}
	return err;
}

// Does not ask recognize first, so a saver's own method has to cope with resources it would not
// accept.
void ResourceSaver::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) {
	for (int i = 0; i < saver_count; i++) {
		saver[i]->get_recognized_extensions(p_resource, p_extensions);
	}
}

void ResourceSaver::add_resource_format_saver(const Ref<ResourceFormatSaver> &p_format_saver, bool p_at_front) {
	ERR_FAIL_COND(p_format_saver.is_null());
	ERR_FAIL_COND(saver_count >= MAX_SAVERS);
	ResourceFormatSlots::insert(saver, saver_count, p_format_saver, p_at_front);
}

void ResourceSaver::remove_resource_format_saver(const Ref<ResourceFormatSaver> &p_format_saver) {
	ERR_FAIL_COND(p_format_saver.is_null());
	int i = ResourceFormatSlots::find(saver, saver_count, p_format_saver);
	// An index at or past saver_count means the saver is not in the table.
	ERR_FAIL_COND(i >= saver_count);
	ResourceFormatSlots::remove_at(saver, saver_count, i);
}

// The index is a position in the order of precedence, so adding or removing a saver can change
// which one it names.
Ref<ResourceFormatSaver> ResourceSaver::get_resource_format_saver(int p_index) {
	ERR_FAIL_INDEX_V(p_index, saver_count, Ref<ResourceFormatSaver>());
	return saver[p_index];
}

void ResourceSaver::register_script_savers() {
	List<String> paths = ResourceFormatSlots::script_classes_of("ResourceFormatSaver");
	for (List<String>::Element *E = paths.front(); E; E = E->next()) {
		add_custom_resource_format_saver(E->get());
	}
}

bool ResourceSaver::add_custom_resource_format_saver(const String &p_path) {
	// Checked before the load, so a script that is already registered is not loaded again.
	if (ResourceFormatSlots::has_script(saver, saver_count, p_path)) {
		return false; // registered already
	}

	RES res = ResourceLoader::load(p_path);
	ERR_FAIL_COND_V(res.is_null(), false);
	ERR_FAIL_COND_V(!res->is_class("Script"), false);

	Ref<Script> s = res;
	StringName ibt = s->get_instance_base_type();
	// The native base decides, and it also ensures that the cast of the new instance below
	// succeeds.
	bool valid_type = ClassDB::is_parent_class(ibt, "ResourceFormatSaver");
	ERR_FAIL_COND_V(!valid_type, false);

	Object *obj = ClassDB::instance(ibt);
	ERR_FAIL_COND_V(obj == NULL, false);

	Ref<ResourceFormatSaver> crl = Object::cast_to<ResourceFormatSaver>(obj);
	// The instance is a bare native saver until now; with the script attached, the default methods
	// find its "save", "recognize" and "get_recognized_extensions".
	crl->set_script(s.ptr());
	const int count_before = saver_count;
	add_resource_format_saver(crl);
	// A full table refused it (reported): the saver is not registered.
	return saver_count > count_before;
}

void ResourceSaver::unregister_script_savers() {
	// Collected before the first removal, since removing savers while walking the table itself
	// would shift the slots underfoot.
	List<Ref<ResourceFormatSaver>> scripted = ResourceFormatSlots::scripted(saver, saver_count);
	for (List<Ref<ResourceFormatSaver>>::Element *E = scripted.front(); E; E = E->next()) {
		remove_resource_format_saver(E->get());
	}
}
