/*
 * Keeps one server texture for the object's whole life and relinks it on each base change, so the
 * RID handed out stays the same.
 */
#include "scene/resources/texture_proxy.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

ProxyTexture::ProxyTexture() {
	proxy = RedoruRezize::get_singleton()->texture_create();
}

ProxyTexture::~ProxyTexture() {
	RedoruRezize::get_singleton()->free(proxy);
}

void ProxyTexture::set_base(const Ref<Texture> &p_texture) {
	// Both checks come before the assignment, so a refused base leaves the old base and link in
	// place.
	ERR_FAIL_COND(p_texture == this);
	ERR_FAIL_COND_MSG(p_texture.is_valid() && p_texture->leads_to(this), "The base leads back to this texture.");
	base = p_texture;
	RedoruRezize::get_singleton()->texture_set_proxy(proxy, base.is_valid() ? base->get_rid() : RID());
}

void ProxyTexture::_bind_methods() {
	ClassDB::bind_method("set_base", &ProxyTexture::set_base);
	ClassDB::bind_method("get_base", &ProxyTexture::get_base);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "base", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_base", "get_base");
}
