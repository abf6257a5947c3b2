#include "drivers/gles2/rasterizer_storage_gles2.h"

void RasterizerStorageGLES2::Instantiable::instance_change_notify(bool p_aabb, bool p_materials) {
	for (SelfList<RasterizerScene::InstanceBase> *e = instance_list.first(); e; e = e->next()) {
		e->self()->base_changed(p_aabb, p_materials);
	}
}
