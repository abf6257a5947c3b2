#ifndef QV_FONT_BMFONT_H
#define QV_FONT_BMFONT_H

// BMFont text files (".fnt") as bitmap fonts: the reader behind
// BitmapFont::create_from_fnt and the loader that makes such files
// resources of type BitmapFont. A file is lines of a type word and
// key=value pairs ("info", "common", "page", "char", "kerning" are read;
// anything else is skipped). Page images load through the resource loader
// from the font's own folder; a page path that climbs out of it (or, for a
// font in res://, out of res://) is refused and its page left out, as a page
// that fails to load is.
//
// The loader is stateless; one instance lives in the registry for the run.

#include "core/io/resource_loader.h"
#include "core/templates/hash_map.h"

class FileAccess;

// One line of a BMFont text file: its type and its pairs (the last value
// of a repeated key counts).
struct BMFontLine {
	String type;
	HashMap<String, String> keys;

	static BMFontLine parse(const String &p_line);
};

class ResourceFormatLoaderBMFont : public ResourceFormatLoader {
public:
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // QV_FONT_BMFONT_H
