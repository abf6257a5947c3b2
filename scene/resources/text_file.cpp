#include "scene/resources/text_file.h"

#include "core/io/file_access.h"

Error TextFile::load_text(const String &p_path) {
	Error err = OK;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err, err);
	// Sized in 64 bits: a file too large for a String is refused, not wrapped
	// (a 32-bit length would load a file of 4 GiB + 5 bytes as its first five
	// and answer OK).
	const uint64_t flen = f->get_len();
	if (flen >= uint64_t(INT32_MAX)) {
		memdelete(f);
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}
	const int len = int(flen);
	Vector<uint8_t> w;
	w.resize(len + 1);
	const int r = f->get_buffer(w.ptrw(), len);
	f->close();
	memdelete(f);
	ERR_FAIL_COND_V(r != len, ERR_CANT_OPEN);
	w.write[len] = 0;
	String s;
	ERR_FAIL_COND_V(s.parse_utf8((const char *)w.ptr()), ERR_INVALID_DATA);
	text = s;
	path = p_path;
	return OK;
}

void TextFile::reload_from_file() {
	load_text(path);
}
