#ifndef QV_VIEWPORT_TEXTURE_H
#define QV_VIEWPORT_TEXTURE_H

// ViewportTexture: a texture whose pixels are a viewport's render target.
// It owns a proxy texture on the rendering server, pointed at the render
// target of the viewport it is bound to, so its RID stays the same bound or
// not. A viewport's default texture is bound at the viewport's
// construction; a texture stored in a scene names its viewport by a path
// relative to the scene's root and binds when the scene is instanced (it is
// local to scene by default).
//
// Invariant: bound_viewport is V exactly when V lists this texture; the
// viewport clears the link when it goes, and the texture leaves the list
// when it goes or rebinds.

#include "core/string/node_path.h"
#include "scene/resources/texture.h"

class Viewport;

class ViewportTexture : public Texture {
	QVCLASS(ViewportTexture, Texture);

	NodePath viewport_path; // relative to the local scene's root
	Viewport *bound_viewport = nullptr; // not owned; see the invariant
	uint32_t flags = 0; // last flags set; applied to the render target when bound
	RID proxy; // owned

	void _unbind();

protected:
	static void _bind_methods();

public:
	void set_viewport_path_in_scene(const NodePath &p_path);
	NodePath get_viewport_path_in_scene() const { return viewport_path; }
	void setup_local_to_scene() override;

	// The viewport side: binding of the default texture, and the link
	// cleared when the viewport goes.
	void _bind_default(Viewport *p_viewport);
	void _unbind_by_viewport() { bound_viewport = nullptr; }
	Viewport *get_bound_viewport() const { return bound_viewport; }

	RID get_rid() const override { return proxy; }
	int get_width() const override;
	int get_height() const override;
	Size2 get_size() const override;
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override { return flags; }
	Ref<Image> get_data() const override;

	ViewportTexture();
	~ViewportTexture() override;
};

#endif // QV_VIEWPORT_TEXTURE_H
