// JSON-RPC requests from outside: any text through process_string, which
// parses it and dispatches requests and batches to the dispatcher itself;
// never a crash, and the dispatcher survives whatever a request names. The
// deferred calls a request queues run before the dispatcher goes, as the
// frame would run them.

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/register_core_types.h"
#include "fuzz/fuzz_at_exit.h"
#include "fuzz/fuzz_support.h"
#include "modules/jsonrpc/jsonrpc.h"
#include "tests/support/test_os.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

// Made at the first input, not in the initializer, which the corpus replay
// does not call: it sets up the core alone.
static MessageQueue *fuzz_queue = nullptr;

static void put_away() {
	memdelete(fuzz_queue);
	fuzz_queue = nullptr;
}

static void set_up() {
	ClassDB::register_class<JSONRPC>();
	if (!MessageQueue::get_singleton()) {
		fuzz_queue = memnew(MessageQueue);
		fuzz_exit::add(put_away);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const bool ready = (set_up(), true);
	(void)ready;
	if (size > 16384) {
		return 0;
	}
	String text;
	if (text.parse_utf8((const char *)data, (int)size)) {
		text = fuzz_units_of(data, size);
	}
	JSONRPC *rpc = memnew(JSONRPC);
	rpc->set_scope("self", rpc);
	rpc->process_string(text);
	MessageQueue::get_singleton()->flush();
	memdelete(rpc);
	return 0;
}
