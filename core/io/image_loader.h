#ifndef QV_IMAGE_LOADER_H
#define QV_IMAGE_LOADER_H

// STAND-IN until image loading is built: the loader of image files as
// resources, which reads nothing yet.

#include "core/io/resource_loader.h"

class ResourceFormatLoaderImage : public ResourceFormatLoader {
	QVCLASS(ResourceFormatLoaderImage, ResourceFormatLoader);
};

#endif // QV_IMAGE_LOADER_H
