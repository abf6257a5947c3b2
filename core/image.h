#ifndef QV_IMAGE_H
#define QV_IMAGE_H

// STAND-IN until image data is built: the image resource, registered with
// no behaviour.

#include "core/object/resource.h"

class Image : public Resource {
	QVCLASS(Image, Resource);
};

#endif // QV_IMAGE_H
