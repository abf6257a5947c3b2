#ifndef QV_STB_VORBIS_REGISTER_TYPES_H
#define QV_STB_VORBIS_REGISTER_TYPES_H

// The Ogg Vorbis module: its stream and playback classes and the stream's
// resource extension; nothing to undo at shutdown.

void register_stb_vorbis_types();

#endif // QV_STB_VORBIS_REGISTER_TYPES_H
