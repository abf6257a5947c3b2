// The JPEG decoder over libjpeg-turbo (baseline and progressive), on arbitrary bytes: never a crash, a hang, a read outside the
// input or an allocation by an unchecked size; whatever it accepts is a
// well-formed image.

#include "fuzz/image_fuzz_support.h"
#include "modules/jpg/image_loader_jpegd.h"

IMAGE_LOADER_FUZZER(ImageLoaderJPG, 1.0f, (void)0)
