#ifndef QV_TEXTURE_CURVE_H
#define QV_TEXTURE_CURVE_H

// CurveTexture: a Curve baked into one row of 32-bit float texels (values
// as the curve gives them, neither normalised nor clamped), for shaders
// that sample the curve along x. Texel i samples offset i / width, so
// offset 1 is never sampled. Bakes at once, inside the call that causes
// it: a width or curve change, and every "changed" of the curve.

#include "scene/resources/texture.h"

class Curve;

class CurveTexture : public Texture {
	QVCLASS(CurveTexture, Texture);

	RID texture; // made by the constructor (no storage until the first bake), freed by the destructor
	Ref<Curve> curve; // connected to _update while held
	int width = 2048; // 32..4096

protected:
	static void _bind_methods();

public:
	void set_width(int p_width);
	void set_curve(const Ref<Curve> &p_curve);
	Ref<Curve> get_curve() const;
	// Gives a texture without a curve a flat curve at 1 in the range given.
	void ensure_default_setup(float p_min = 0, float p_max = 1);
	void _update();

	RID get_rid() const override { return texture; }
	int get_width() const override { return width; }
	int get_height() const override { return 1; }
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return FLAG_FILTER; }
	QV_RESOURCE_BASE_EXTENSION("curvetex")

	CurveTexture();
	~CurveTexture() override;
};

#endif // QV_TEXTURE_CURVE_H
