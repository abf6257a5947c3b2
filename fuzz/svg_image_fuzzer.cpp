// The SVG rasterising loader (librsvg), on arbitrary bytes: never a crash, a hang, a read outside the
// input or an allocation by an unchecked size; whatever it accepts is a
// well-formed image.

#include "fuzz/image_fuzz_support.h"
#include "modules/svg/image_loader_svg.h"

IMAGE_LOADER_FUZZER(ImageLoaderSVG, 0.25f, (void)0)
