#ifndef QV_VORBIS_COMMENT_CHECK_H
#define QV_VORBIS_COMMENT_CHECK_H

// Whether the decoder may be handed an Ogg Vorbis file's comment header.
//
// The decoder sizes the vendor text, the comment table and each comment
// from the 32-bit lengths it reads, in int arithmetic that overflows for
// lengths near 2^31 or past the packet's end (where every byte reads as
// -1): the size comes out negative or zero and the text is written outside
// its work area. This reads the comment packet the way the decoder does
// (the same pages, segments and end-of-packet bytes) and refuses a file
// whose lengths it could not size; honest files, whose lengths fit inside
// the file, always pass. Files the decoder stops reading before the
// comments (not Ogg Vorbis at all) pass too: they come to no harm there.

#include <cstdint>

bool vorbis_comment_header_is_safe(const uint8_t *p_data, int p_size);

#endif // QV_VORBIS_COMMENT_CHECK_H
