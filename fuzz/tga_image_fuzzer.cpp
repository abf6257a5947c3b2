// The TGA decoder (RLE runs, colour maps, origins), on arbitrary bytes: never a crash, a hang, a read outside the
// input or an allocation by an unchecked size; whatever it accepts is a
// well-formed image.

#include "fuzz/image_fuzz_support.h"
#include "modules/tga/image_loader_tga.h"

IMAGE_LOADER_FUZZER(ImageLoaderTGA, 1.0f, (void)0)
