/* The one translation unit that compiles stb_vorbis (libstb-dev). Built
   with NDEBUG, so that damaged files end in an error instead of an assert
   that aborts the game; everything else includes the header alone. */

#ifndef NDEBUG
#define NDEBUG
#endif
#define STB_VORBIS_NO_STDIO
#include <stb_vorbis.h>
