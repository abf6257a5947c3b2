// The Radiance HDR decoder (header lines, run-length scanlines), on arbitrary bytes: never a crash, a hang, a read outside the
// input or an allocation by an unchecked size; whatever it accepts is a
// well-formed image.

#include "fuzz/image_fuzz_support.h"
#include "modules/hdr/image_loader_hdr.h"

IMAGE_LOADER_FUZZER(ImageLoaderHDR, 1.0f, (void)0)
