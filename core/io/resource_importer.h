#ifndef QV_RESOURCE_IMPORTER_H
#define QV_RESOURCE_IMPORTER_H

// STAND-IN until import remaps are built: the importer interface and the
// loader of imported resources, which reads nothing yet.

#include "core/io/resource_loader.h"

class ResourceImporter : public Reference {
	QVCLASS(ResourceImporter, Reference);
};

class ResourceFormatImporter : public ResourceFormatLoader {
	QVCLASS(ResourceFormatImporter, ResourceFormatLoader);
};

#endif // QV_RESOURCE_IMPORTER_H
