// The PNG decoder (libpng's simplified API) and the "PNG " unpacker, on arbitrary bytes: never a crash, a hang, a read outside the
// input or an allocation by an unchecked size; whatever it accepts is a
// well-formed image.

#include "fuzz/image_fuzz_support.h"
#include "drivers/png/image_loader_png.h"

IMAGE_LOADER_FUZZER(ImageLoaderPNG, 1.0f, image_fuzz_check(Image::lossless_unpacker(image_fuzz_prefixed("PNG ", data, size))))
