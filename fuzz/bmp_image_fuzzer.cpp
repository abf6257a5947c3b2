// The BMP decoder (offsets, bit counts, negative heights), on arbitrary bytes: never a crash, a hang, a read outside the
// input or an allocation by an unchecked size; whatever it accepts is a
// well-formed image.

#include "fuzz/image_fuzz_support.h"
#include "modules/bmp/image_loader_bmp.h"

IMAGE_LOADER_FUZZER(ImageLoaderBMP, 1.0f, (void)0)
