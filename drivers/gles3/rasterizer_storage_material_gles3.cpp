// Materials' links: the next pass drawn after a material, and the scene
// instances that use it, counted so each use can be given back alone.

#include "drivers/gles3/rasterizer_storage_gles3.h"

void RasterizerStorageGLES3::material_set_next_pass(RID p_material, RID p_next_pass) {
	const Resource *material = _get(p_material, KIND_MATERIAL);
	ERR_FAIL_COND(!material);
	RasterizerStorageRecording::material_set_next_pass(p_material, p_next_pass);
	material_links[p_material].next_pass = p_next_pass;
}

RID RasterizerStorageGLES3::material_get_next_pass(RID p_material) const {
	const Map<RID, MaterialLinks>::Element *e = material_links.find(p_material);
	return e ? e->value().next_pass : RID();
}

bool RasterizerStorageGLES3::_material_chain_any(RID p_material, bool (*p_test)(const RasterizerStorageGLES3 *, RID)) const {
	RID material = p_material;
	for (int depth = 0; depth < MAX_NEXT_PASS_DEPTH; depth++) {
		if (p_test(this, material)) {
			return true;
		}
		material = material_get_next_pass(material);
		if (!material.is_valid()) {
			return false;
		}
	}
	ERR_PRINT(vformat("A material's next-pass chain is longer than %d materials or loops; the rest of it is not followed.", int(MAX_NEXT_PASS_DEPTH)));
	return false;
}

bool RasterizerStorageGLES3::material_is_animated(RID p_material) {
	const Resource *material = _get(p_material, KIND_MATERIAL);
	ERR_FAIL_COND_V(!material, false);
	// Animated: its shader reads the time, so it changes every frame.
	return _material_chain_any(p_material, [](const RasterizerStorageGLES3 *p_storage, RID p_pass) {
		const Shader *shader = p_storage->get_canvas_shader_of_material(p_pass);
		return shader && shader->uses_time;
	});
}

bool RasterizerStorageGLES3::material_casts_shadows(RID p_material) {
	const Resource *material = _get(p_material, KIND_MATERIAL);
	ERR_FAIL_COND_V(!material, false);
	// Only spatial shaders cast shadows, and none has a program here yet;
	// the chain is still walked (and capped) as it will be then.
	return _material_chain_any(p_material, [](const RasterizerStorageGLES3 *, RID) {
		return false;
	});
}

void RasterizerStorageGLES3::material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) {
	const Resource *material = _get(p_material, KIND_MATERIAL);
	ERR_FAIL_COND(!material);
	Map<RasterizerScene::InstanceBase *, int> &owners = material_links[p_material].instance_owners;
	Map<RasterizerScene::InstanceBase *, int>::Element *e = owners.find(p_instance);
	if (e) {
		e->value()++;
	} else {
		owners.insert(p_instance, 1);
	}
}

void RasterizerStorageGLES3::material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) {
	const Resource *material = _get(p_material, KIND_MATERIAL);
	ERR_FAIL_COND(!material);
	Map<RID, MaterialLinks>::Element *links = material_links.find(p_material);
	Map<RasterizerScene::InstanceBase *, int>::Element *E = links ? links->value().instance_owners.find(p_instance) : nullptr;
	ERR_FAIL_COND(!E);
	E->value()--;
	if (E->value() == 0) {
		links->value().instance_owners.erase(E);
	}
}

int RasterizerStorageGLES3::material_get_instance_owner_count(RID p_material, RasterizerScene::InstanceBase *p_instance) const {
	const Map<RID, MaterialLinks>::Element *links = material_links.find(p_material);
	const Map<RasterizerScene::InstanceBase *, int>::Element *e = links ? links->value().instance_owners.find(p_instance) : nullptr;
	return e ? e->value() : 0;
}

void RasterizerStorageGLES3::_free_material_links(RID p_rid) {
	Map<RID, MaterialLinks>::Element *links = material_links.find(p_rid);
	if (!links) {
		return;
	}
	// Instances still using the material stop naming it.
	for (Map<RasterizerScene::InstanceBase *, int>::Element *e = links->value().instance_owners.front(); e; e = e->next()) {
		RasterizerScene::InstanceBase *instance = e->key();
		if (instance->material_override == p_rid) {
			instance->material_override = RID();
		}
		for (int i = 0; i < instance->materials.size(); i++) {
			if (instance->materials[i] == p_rid) {
				instance->materials.write[i] = RID();
			}
		}
	}
	material_links.erase(links);
}
