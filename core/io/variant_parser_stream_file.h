#ifndef QV_VARIANT_PARSER_STREAM_FILE_H
#define QV_VARIANT_PARSER_STREAM_FILE_H

// VariantParser::StreamFile: the value text reader's stream over an open
// FileAccess. Every byte is one character (0-255); string literals are
// decoded from UTF-8. The stream reads the file but does not own it: the
// caller opens it, sets it here and closes it after.

#include "core/io/file_access.h"
#include "core/variant/variant_parser.h"

struct VariantParser::StreamFile : public VariantParser::Stream {
	FileAccess *file = nullptr; // read, not owned

	CharType get_char() override { return file->get_8(); }
	bool is_utf8() const override { return true; }
	bool is_eof() const override { return file->eof_reached(); }
};

#endif // QV_VARIANT_PARSER_STREAM_FILE_H
