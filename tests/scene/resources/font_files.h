#ifndef QV_TEST_FONT_FILES_H
#define QV_TEST_FONT_FILES_H

// The font files the font tests measure (fonts-dejavu-core, through
// FreeType 2.12): DejaVu Sans at 16 pixels has ascent 15 and descent 4;
// its 'A' is an 11 x 12 bitmap, 12 above the baseline, advancing 11.
// DejaVu Sans Mono has U+2312, which Sans lacks. FontChangeCounter counts
// "changed" signals.

#include "core/object/class_db.h"
#include "core/string/ustring.h"
#include "scene/resources/dynamic_font_data.h"

#define QV_DEJAVU_DIR "/usr/share/fonts/truetype/dejavu/"

inline Ref<DynamicFontData> font_data(const String &p_path = QV_DEJAVU_DIR "DejaVuSans.ttf") {
	Ref<DynamicFontData> data;
	data.instance();
	data->set_font_path(p_path);
	return data;
}

inline DynamicFontData::CacheID font_key(int p_size, int p_outline = 0, bool p_filter = false) {
	DynamicFontData::CacheID id;
	id.size = p_size;
	id.outline_size = p_outline;
	id.filter = p_filter;
	return id;
}

// Counts the "changed" signals of the resources it watches.
class FontChangeCounter : public Object {
	QVCLASS(FontChangeCounter, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("_font_changed", &FontChangeCounter::_font_changed); }

public:
	int count = 0;
	void _font_changed() { count++; }
	void watch(Object *p_resource) {
		ClassDB::register_class<FontChangeCounter>();
		p_resource->connect("changed", this, "_font_changed");
	}
};

#endif // QV_TEST_FONT_FILES_H
