#ifndef QV_TRANSLATION_LOADER_PO_H
#define QV_TRANSLATION_LOADER_PO_H

// STAND-IN until the gettext loader is built: it reads nothing yet.

#include "core/io/resource_loader.h"

class TranslationLoaderPO : public ResourceFormatLoader {
	QVCLASS(TranslationLoaderPO, ResourceFormatLoader);
};

#endif // QV_TRANSLATION_LOADER_PO_H
