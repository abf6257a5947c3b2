// The HTTP client's response reader on a stranger's bytes: status line,
// headers (capped), sized, chunked and close-delimited bodies. Never a
// crash, a hang or a read beyond what arrived; a body never exceeds the
// bytes received.

#include "core/io/http_client.h"
#include "core/register_core_types.h"
#include "core/variant/variant.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// A stream that swallows writes and hands out the input in small pieces.
class FuzzStream : public StreamPeer {
public:
	const uint8_t *data = nullptr;
	int size = 0;
	int pos = 0;

	Error put_data(const uint8_t *p_data, int p_bytes) override { return OK; }
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return OK;
	}
	Error get_data(uint8_t *p_buffer, int p_bytes) override {
		int got;
		get_partial_data(p_buffer, p_bytes, got);
		return got == p_bytes ? OK : ERR_FILE_EOF;
	}
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		if (pos >= size) {
			r_received = 0;
			return ERR_FILE_EOF;
		}
		r_received = MIN(MIN(p_bytes, size - pos), 7);
		memcpy(p_buffer, data + pos, r_received);
		pos += r_received;
		return OK;
	}
	int get_available_bytes() const override { return size - pos; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20)) {
		return 0;
	}
	Ref<FuzzStream> stream;
	stream.instance();
	stream->data = data;
	stream->size = int(size);
	Ref<HTTPClient> client;
	client.instance();
	client->set_connection(stream);
	if (client->request(HTTPClient::METHOD_GET, "/", Vector<String>()) != OK) {
		__builtin_trap();
	}
	int body = 0;
	// Each round consumes input or ends the exchange, so the loop is bounded.
	for (int round = 0; round < int(size) + 8; round++) {
		HTTPClient::Status status = client->get_status();
		if (status == HTTPClient::STATUS_REQUESTING) {
			client->poll();
			// A head the client takes begins with "HTTP" (past a byte order
			// mark, which the text decoding drops); any other would pass
			// for an answer with the code left at 200.
			const HTTPClient::Status taken = client->get_status();
			const size_t bom = size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
			const bool status_line = size >= bom + 4 && memcmp(data + bom, "HTTP", 4) == 0;
			if ((taken == HTTPClient::STATUS_BODY || taken == HTTPClient::STATUS_CONNECTED) && !status_line) {
				__builtin_trap();
			}
		} else if (status == HTTPClient::STATUS_BODY) {
			body += client->read_response_body_chunk().size();
		} else {
			break;
		}
	}
	if (body > int(size)) {
		__builtin_trap();
	}
	return 0;
}
