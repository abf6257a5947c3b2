#ifndef QV_IMAGE_LOADER_H
#define QV_IMAGE_LOADER_H

// STAND-IN until image loading is built: the loader of image files as
// resources, which reads nothing yet, and ImageLoader, the list of image
// format loaders, which holds none: every image file fails to load, with
// the report of a file that cannot be opened or of one that cannot be read.

#include "core/classes/image.h"
#include "core/io/resource_loader.h"

class ResourceFormatLoaderImage : public ResourceFormatLoader {
	QVCLASS(ResourceFormatLoaderImage, ResourceFormatLoader);
};

class ImageLoader {
public:
	// Loads the file into p_image by its extension; an error (reported) when
	// the file does not open or no loader reads it.
	static Error load_image(const String &p_file, Ref<Image> p_image);
	// Removes every image format loader (shutdown).
	static void cleanup() {}
};

#endif // QV_IMAGE_LOADER_H
