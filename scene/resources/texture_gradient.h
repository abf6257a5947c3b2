#ifndef QV_TEXTURE_GRADIENT_H
#define QV_TEXTURE_GRADIENT_H

// GradientTexture: a Gradient baked into one row of RGBA8 texels, texel i
// sampling offset i / (width - 1), so both ends are sampled. A gradient
// change bakes at once; width changes are coalesced into one deferred bake
// per flush of the message queue. Without a gradient the last uploaded row
// stays.

#include "scene/resources/texture.h"

class Gradient;

class GradientTexture : public Texture {
	QVCLASS(GradientTexture, Texture);

	Ref<Gradient> gradient; // connected to _update while held
	bool update_pending = false; // a deferred _update is queued and has not run
	RID texture; // made by the constructor (no storage until the first bake), freed by the destructor
	int width = 2048; // not bounded here; a bake refuses what an Image cannot hold

	void _queue_update();

protected:
	static void _bind_methods();

public:
	void set_gradient(const Ref<Gradient> &p_gradient);
	Ref<Gradient> get_gradient() const;
	void set_width(int p_width);
	void _update();

	RID get_rid() const override { return texture; }
	int get_width() const override { return width; }
	int get_height() const override { return 1; }
	bool has_alpha() const override { return true; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return FLAG_FILTER; }
	Ref<Image> get_data() const override;

	GradientTexture();
	~GradientTexture() override;
};

#endif // QV_TEXTURE_GRADIENT_H
