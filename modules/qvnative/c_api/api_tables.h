#ifndef QV_NATIVE_API_TABLES_H
#define QV_NATIVE_API_TABLES_H

// The static C function tables every library receives: the core table with
// its newer versions behind `next`, and the extension tables listed from the
// core table, first versions only. Entry positions are the binary interface.

#include "modules/qvnative/include/quoven_native.h"

extern const quoven_core_api_struct qvnative_api_struct;
extern const quoven_core_api_struct_1_1 qvnative_api_1_1;
extern const quoven_core_api_struct_1_2 qvnative_api_1_2;
extern const quoven_nativescript_api_struct qvnative_api_extension_nativescript;
extern const quoven_nativescript_1_1_api_struct qvnative_api_extension_nativescript_1_1;
extern const quoven_pluginscript_api_struct qvnative_api_extension_pluginscript;
extern const quoven_android_api_struct qvnative_api_extension_android;
extern const quoven_arvr_api_struct qvnative_api_extension_arvr;
extern const quoven_videodecoder_api_struct qvnative_api_extension_videodecoder;
extern const quoven_net_api_struct qvnative_api_extension_net;
extern const quoven_net_3_2_api_struct qvnative_api_extension_net_3_2;

#endif // QV_NATIVE_API_TABLES_H
