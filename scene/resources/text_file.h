#ifndef QV_TEXT_FILE_H
#define QV_TEXT_FILE_H

// TextFile: the whole text of one file and the path it was last read from.
// A failed load changes neither. No script interface of its own.

#include "core/object/resource.h"

class TextFile : public Resource {
	QVCLASS(TextFile, Resource);

	String text; // the file's text, or what set_text stored
	String path; // the file last read successfully; not the resource path

public:
	virtual bool has_text() const { return text != ""; }
	virtual String get_text() const { return text; }
	virtual void set_text(const String &p_code) { text = p_code; }
	// Reads the file as UTF-8 (a leading byte-order mark dropped, a zero byte ends it).
	Error load_text(const String &p_path);
	void reload_from_file() override;
};

#endif // QV_TEXT_FILE_H
