#include "modules/register_module_types.h"

#include "modules/qvscript/register_types.h"

void register_module_types() {
	register_qvscript_types();
}

void unregister_module_types() {
	unregister_qvscript_types();
}
