/*
 * Shares one server shader among the materials with equal keys by counting its users. A caller
 * tries bind_existing first, generates code for bind_new only when that returns false, and gives
 * its use back through release.
 */
#include "scene/resources/material_shader_cache.h"

#include "servers/redoru_rezize.h"

bool MaterialShaderCache::release(uint64_t p_key) {
	Map<uint64_t, MaterialShaderData>::Element *E = entries.find(p_key);
	if (!E) {
		return false;
	}
	E->value().users--;
	if (E->value().users == 0) {
		// Freed before the erase, because the RID is read from the entry.
		RedoruRezize::get_singleton()->free(E->value().shader);
		entries.erase(E);
	}
	return true;
}

bool MaterialShaderCache::bind_existing(RID p_material, uint64_t p_key) {
	Map<uint64_t, MaterialShaderData>::Element *E = entries.find(p_key);
	if (!E) {
		return false;
	}
	RedoruRezize::get_singleton()->material_set_shader(p_material, E->value().shader);
	E->value().users++;
	return true;
}

void MaterialShaderCache::bind_new(RID p_material, uint64_t p_key, const String &p_code) {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	MaterialShaderData data;
	data.shader = rs->shader_create();
	data.users = 1;
	rs->shader_set_code(data.shader, p_code);
	// An entry already under this key would be overwritten, losing its RID and user count, hence
	// the need for bind_existing first.
	entries[p_key] = data;
	rs->material_set_shader(p_material, data.shader);
}

const MaterialShaderData *MaterialShaderCache::find(uint64_t p_key) const {
	const Map<uint64_t, MaterialShaderData>::Element *E = entries.find(p_key);
	return E ? &E->value() : nullptr;
}
