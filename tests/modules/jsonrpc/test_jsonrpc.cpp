#include "modules/jsonrpc/jsonrpc.h"
#include "tests/support/error_capture.h"

#include "core/io/json.h"
#include "core/object/class_db.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

// A scope target: counts its calls and echoes its arguments.
class RpcTarget : public Object {
	QVCLASS(RpcTarget, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("run", &RpcTarget::run);
		ClassDB::bind_method("echo", &RpcTarget::echo);
	}

public:
	int runs = 0;
	void run() { runs++; }
	Variant echo(const Variant &p_value) { return p_value; }
};

// A dispatcher whose own methods requests can name.
class RpcDispatcher : public JSONRPC {
	QVCLASS(RpcDispatcher, JSONRPC);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("sum", &RpcDispatcher::sum);
		ClassDB::bind_method("count", &RpcDispatcher::count);
	}

public:
	int counted = 0;
	int sum(int p_a, int p_b, int p_c) { return p_a + p_b + p_c; }
	int count(const Variant &p_any) {
		counted++;
		return p_any.get_type();
	}
};

class JSONRPCTest : public testing::Test {
protected:
	RpcDispatcher *rpc = nullptr;
	RpcTarget *target = nullptr;

	void SetUp() override {
		rpc = memnew(RpcDispatcher);
		target = memnew(RpcTarget);
	}
	void TearDown() override {
		memdelete(target);
		memdelete(rpc);
	}
	String call(const char *p_json) { return rpc->process_string(p_json); }
};

TEST_F(JSONRPCTest, BuildersKeepTheirKeyOrder) {
	Array params;
	params.push_back(1);
	params.push_back(2);
	const struct {
		Dictionary message;
		std::vector<const char *> keys;
	} cases[] = {
		{ rpc->make_request("m", params, 7), { "jsonrpc", "method", "params", "id" } },
		{ rpc->make_notification("m", params), { "jsonrpc", "method", "params" } },
		{ rpc->make_response(5, 7), { "jsonrpc", "id", "result" } },
		{ rpc->make_response_error(-32601, "gone"), { "jsonrpc", "error", "id" } },
	};
	for (const auto &c : cases) {
		const Array keys = c.message.keys();
		ASSERT_EQ((size_t)keys.size(), c.keys.size());
		for (int i = 0; i < keys.size(); i++) {
			EXPECT_EQ(String(keys[i]), c.keys[i]);
		}
		EXPECT_EQ(String(c.message["jsonrpc"]), "2.0");
	}
	EXPECT_EQ(cases[3].message["id"].get_type(), Variant::NIL);
	EXPECT_EQ(int(Dictionary(cases[3].message["error"])["code"]), -32601);
}

// Malformed requests get the protocol's error objects, printed compact with sorted keys.
TEST_F(JSONRPCTest, ProcessStringAnswers) {
	const struct {
		const char *request, *response;
	} cases[] = {
		{ "", "" },
		{ "{", "{\"error\":{\"code\":-32700,\"message\":\"Parse error\"},\"id\":null,\"jsonrpc\":\"2.0\"}" },
		{ "[]", "{\"error\":{\"code\":-32600,\"message\":\"Invalid Request\"},\"id\":null,\"jsonrpc\":\"2.0\"}" },
		{ "42", "{\"error\":{\"code\":-32600,\"message\":\"Invalid Request\"},\"id\":null,\"jsonrpc\":\"2.0\"}" },
		{ "{\"method\":\"sum\",\"params\":[1,2,3],\"id\":1}", "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":6}" },
		{ "{\"method\":\"sum\",\"params\":[1,2,3]}", "" },
		{ "{\"method\":\"sum\",\"params\":[1,2,3],\"id\":null}", "" },
		{ "{\"method\":\"nope\"}", "{\"error\":{\"code\":-32601,\"message\":\"Method not found: nope\"},\"id\":null,\"jsonrpc\":\"2.0\"}" },
		{ "{\"id\":3}", "{\"error\":{\"code\":-32601,\"message\":\"Method not found: \"},\"id\":3,\"jsonrpc\":\"2.0\"}" },
		{ "{\"method\":\"$/cancel\",\"id\":4}", "" },
		{ "[{\"method\":\"sum\",\"params\":[1,1,1],\"id\":\"a\"},{\"method\":\"count\",\"params\":1}]", "[{\"id\":\"a\",\"jsonrpc\":\"2.0\",\"result\":3},null]" },
		{ "[{\"method\":\"count\"},{\"method\":\"$/x\"}]", "[null,null]" },
		{ "[[1]]", "[{\"error\":{\"code\":-32600,\"message\":\"Invalid Request\"},\"id\":null,\"jsonrpc\":\"2.0\"}]" },
		// The methods every object has answer like the target's own...
		{ "{\"method\":\"get_class\",\"id\":5}", "{\"id\":5,\"jsonrpc\":\"2.0\",\"result\":\"RpcDispatcher\"}" },
		{ "{\"method\":\"has_method\",\"params\":\"sum\",\"id\":5}", "{\"id\":5,\"jsonrpc\":\"2.0\",\"result\":true}" },
		{ "{\"method\":\"call\",\"params\":[\"sum\",1,2,4],\"id\":5}", "{\"id\":5,\"jsonrpc\":\"2.0\",\"result\":7}" },
		{ "{\"method\":\"set_meta\",\"params\":[\"k\",3],\"id\":5}", "{\"id\":5,\"jsonrpc\":\"2.0\",\"result\":null}" },
		{ "{\"method\":\"get_meta\",\"params\":\"k\",\"id\":5}", "{\"id\":5,\"jsonrpc\":\"2.0\",\"result\":3}" },
	};
	// ...but those that would free what is still in use (the target, a
	// node's children) are not found, also when reached through another of
	// them.
	const char *refused[] = {
		"{\"method\":\"free\",\"id\":6}",
		"{\"method\":\"notification\",\"params\":1,\"id\":6}",
		"{\"method\":\"call\",\"params\":[\"free\"],\"id\":6}",
		"{\"method\":\"call_deferred\",\"params\":[\"call\",\"free\"],\"id\":6}",
		"{\"method\":\"callv\",\"params\":[\"notification\",[1]],\"id\":6}",
	};
	ErrorCapture errors;
	for (const auto &c : cases) {
		EXPECT_EQ(call(c.request), c.response) << c.request;
	}
	for (const char *request : refused) {
		EXPECT_TRUE(call(request).begins_with("{\"error\":{\"code\":-32601,\"message\":\"Method not found: ")) << request;
	}
	// Both notifications of "count" ran, answering nothing.
	EXPECT_EQ(rpc->counted, 2);
}

TEST_F(JSONRPCTest, ParamsAndScopes) {
	// An object, a number or a missing "params" make one argument or none.
	Dictionary action;
	action["method"] = "count";
	action["id"] = 1;
	const Variant object_param = Dictionary();
	const Variant cases[] = { object_param, Variant(7) };
	for (const Variant &p : cases) {
		action["params"] = p;
		const Dictionary response = rpc->process_action(action);
		EXPECT_EQ(int(response["result"]), p.get_type());
	}

	rpc->set_scope("tools", target);
	EXPECT_EQ(call("{\"method\":\"tools/run\"}"), "");
	EXPECT_EQ(target->runs, 1);
	EXPECT_EQ(call("{\"method\":\"tools/echo\",\"params\":[\"hi\"],\"id\":2}"), "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":\"hi\"}");
	EXPECT_EQ(call("{\"method\":\"tools/sum\",\"id\":3}"), "{\"error\":{\"code\":-32601,\"message\":\"Method not found: sum\"},\"id\":3,\"jsonrpc\":\"2.0\"}");
	rpc->set_scope("tools", nullptr);
	EXPECT_EQ(call("{\"method\":\"tools/run\",\"id\":4}"), "{\"error\":{\"code\":-32601,\"message\":\"Method not found: run\"},\"id\":4,\"jsonrpc\":\"2.0\"}");
	EXPECT_EQ(target->runs, 1);

	// An array is a batch only for process_string (or with the flag).
	Array batch;
	batch.push_back(action);
	const Dictionary refused = rpc->process_action(batch, false);
	EXPECT_EQ(int(Dictionary(refused["error"])["code"]), JSONRPC::INVALID_REQUEST);
	EXPECT_EQ(Array(rpc->process_action(batch, true)).size(), 1);
}

} // namespace QV_TEST_UNIT
