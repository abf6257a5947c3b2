#include "servers/visual/rasterizer.h"

#include "core/base/error_macros.h"

Rasterizer *(*Rasterizer::_create_func)() = nullptr;

Rasterizer *Rasterizer::create() {
	ERR_FAIL_NULL_V(_create_func, nullptr);
	return _create_func();
}
