#ifndef QV_TEXTURE_PROXY_H
#define QV_TEXTURE_PROXY_H

// ProxyTexture: a texture that shows another one (its base). It owns one
// rendering-server texture, the proxy, linked to the base's with
// texture_set_proxy, so whatever draws the proxy draws the base's image;
// size, flags and alpha are the base's.
//
// A base that leads back to this texture (directly or through atlases,
// proxies or animation frames) is refused: the forwarding queries would
// call each other forever.

#include "scene/resources/texture.h"

class ProxyTexture : public Texture {
	QVCLASS(ProxyTexture, Texture);

	RID proxy; // made by the constructor, freed by the destructor
	Ref<Texture> base; // never leads back to this texture

protected:
	static void _bind_methods();

public:
	void set_base(const Ref<Texture> &p_texture);
	Ref<Texture> get_base() const { return base; }

	RID get_rid() const override { return proxy; }
	int get_width() const override { return base.is_valid() ? base->get_width() : 1; }
	int get_height() const override { return base.is_valid() ? base->get_height() : 1; }
	bool has_alpha() const override { return base.is_valid() && base->has_alpha(); }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return base.is_valid() ? base->get_flags() : 0; }
	void get_referenced_textures(Vector<Ref<Texture>> &r_textures) const override { r_textures.push_back(base); }

	ProxyTexture();
	~ProxyTexture() override;
};

#endif // QV_TEXTURE_PROXY_H
