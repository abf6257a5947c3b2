#include "modules/qvscript/register_types.h"

// The tokenizer and parser hold no global state: nothing is created until
// the language and its resource loader join them.
void register_qvscript_types() {
}

void unregister_qvscript_types() {
}
