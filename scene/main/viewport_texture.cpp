/*
 * Points a proxy texture at a viewport's render target and answers size and pixel queries from
 * that viewport while the link lasts. A viewport links its default texture directly, while a
 * texture in a scene resolves its path in setup_local_to_scene(), again whenever the path changes
 * there. Both routes store the pointer and register with the viewport; _unbind() undoes the two
 * together.
 */
#include "scene/main/viewport_texture.h"

#include "core/object/class_db.h"
#include "scene/main/viewport.h"
#include "servers/redoru_rezize.h"

ViewportTexture::ViewportTexture() {
	proxy = _rs()->texture_create();
	set_local_to_scene(true);
}

ViewportTexture::~ViewportTexture() {
	// Must come before this object goes, or the viewport would still list a destroyed texture.
	_unbind();
	_rs()->free(proxy);
}

void ViewportTexture::_unbind() {
	if (bound_viewport) {
		bound_viewport->_texture_unbind(this);
		bound_viewport = nullptr;
	}
}

void ViewportTexture::_bind_default(Viewport *p_viewport) {
	bound_viewport = p_viewport;
	p_viewport->_texture_bind(this);
	_rs()->texture_set_proxy(proxy, p_viewport->_get_texture_rid());
}

void ViewportTexture::set_viewport_path_in_scene(const NodePath &p_path) {
	if (viewport_path == p_path) {
		return;
	}
	viewport_path = p_path;
	// Without a local scene the path has no root to resolve from, so it is only stored.
	if (get_local_scene()) {
		setup_local_to_scene();
	}
}

void ViewportTexture::setup_local_to_scene() {
	// Dropping the old link first means a path that fails below leaves the texture unbound, not
	// tied to the previous viewport.
	_unbind();
	Node *local_scene = get_local_scene();
	if (!local_scene) {
		return;
	}
	Node *vpn = local_scene->get_node(viewport_path);
	ERR_FAIL_COND(!vpn);
	Viewport *vp = Object::cast_to<Viewport>(vpn);
	ERR_FAIL_COND(!vp);
	bound_viewport = vp;
	vp->_texture_bind(this);
	_rs()->texture_set_proxy(proxy, vp->_get_texture_rid());
	// Flags set while unbound reach the render target here.
	_rs()->texture_set_flags(vp->_get_texture_rid(), flags);
}

int ViewportTexture::get_width() const {
	const Viewport *vp = bound_viewport;
	ERR_FAIL_COND_V(!vp, 0);
	// Drops any fraction: 300.5 gives 300, while get_size() keeps 300.5.
	return int(vp->get_size().x);
}

int ViewportTexture::get_height() const {
	const Viewport *vp = bound_viewport;
	ERR_FAIL_COND_V(!vp, 0);
	return int(vp->get_size().y);
}

Size2 ViewportTexture::get_size() const {
	const Viewport *vp = bound_viewport;
	ERR_FAIL_COND_V(!vp, Size2());
	return vp->get_size();
}

void ViewportTexture::set_flags(uint32_t p_flags) {
	flags = p_flags;
	if (bound_viewport) {
		_rs()->texture_set_flags(bound_viewport->_get_texture_rid(), flags);
	}
}

Ref<Image> ViewportTexture::get_data() const {
	const Viewport *vp = bound_viewport;
	ERR_FAIL_COND_V(!vp, Ref<Image>());
	return _rs()->texture_get_data(vp->_get_texture_rid());
}

void ViewportTexture::_bind_methods() {
	ClassDB::bind_method("set_viewport_path_in_scene", &ViewportTexture::set_viewport_path_in_scene);
	ClassDB::bind_method("get_viewport_path_in_scene", &ViewportTexture::get_viewport_path_in_scene);
	// Usage bit 23 asks
	// that the path be kept relative to the scene when it is saved.
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "viewport_path", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "Viewport", PROPERTY_USAGE_DEFAULT | (1u << 23)), "set_viewport_path_in_scene", "get_viewport_path_in_scene");
}
