#ifndef QV_RESOURCE_FORMAT_BINARY_H
#define QV_RESOURCE_FORMAT_BINARY_H

// STAND-IN until binary resources are built: their loader and saver, which
// read and write nothing yet.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

class ResourceFormatLoaderBinary : public ResourceFormatLoader {
	QVCLASS(ResourceFormatLoaderBinary, ResourceFormatLoader);
};

class ResourceFormatSaverBinary : public ResourceFormatSaver {
	QVCLASS(ResourceFormatSaverBinary, ResourceFormatSaver);
};

#endif // QV_RESOURCE_FORMAT_BINARY_H
