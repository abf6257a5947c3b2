#include "core/io/resource_saver.h"

ResourceFormatRegistry<ResourceFormatSaver, ResourceSaver::MAX_SAVERS> ResourceSaver::savers;
