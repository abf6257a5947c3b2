// The WebP decoder and the "WEBP" lossy unpacker, on arbitrary bytes: never a crash, a hang, a read outside the
// input or an allocation by an unchecked size; whatever it accepts is a
// well-formed image.

#include "fuzz/image_fuzz_support.h"
#include "modules/webp/image_loader_webp.h"

IMAGE_LOADER_FUZZER(ImageLoaderWEBP, 1.0f, image_fuzz_check(Image::lossy_unpacker(image_fuzz_prefixed("WEBP", data, size))))
