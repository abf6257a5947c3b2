#ifndef QVSCRIPT_REGISTER_TYPES_H
#define QVSCRIPT_REGISTER_TYPES_H

// Start-up and shut-down hooks of the script language module, called by
// register_module_types in that order.

void register_qvscript_types();
void unregister_qvscript_types();

#endif // QVSCRIPT_REGISTER_TYPES_H
