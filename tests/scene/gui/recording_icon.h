#ifndef QV_TEST_RECORDING_ICON_H
#define QV_TEST_RECORDING_ICON_H

// RecordingIcon: a theme icon of a given size without pixels, which
// records where it was drawn and with which colour.

#include "scene/resources/texture.h"

#include <vector>

class RecordingIcon : public Texture {
	QVCLASS(RecordingIcon, Texture);

public:
	int width = 0;
	int height = 0;
	mutable std::vector<Point2> drawn; // top-left corners, in drawing order
	mutable Color modulate;

	RID get_rid() const override { return RID(); }
	int get_width() const override { return width; }
	int get_height() const override { return height; }
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t) override {}
	uint32_t get_flags() const override { return 0; }
	void draw(RID, const Point2 &p_pos, const Color &p_modulate, bool, const Ref<Texture> &) const override {
		drawn.push_back(p_pos);
		modulate = p_modulate;
	}
	static Ref<RecordingIcon> make(int p_width, int p_height) {
		Ref<RecordingIcon> icon;
		icon.instance();
		icon->width = p_width;
		icon->height = p_height;
		return icon;
	}
};

#endif // QV_TEST_RECORDING_ICON_H
