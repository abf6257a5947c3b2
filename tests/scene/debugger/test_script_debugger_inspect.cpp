// The remote debugger's object inspection and editing, against a loopback
// tool: what a snapshot of a live object holds (head entry, categories,
// resources by path, values too large to send) and which names a property
// write from the tool reaches.

#include "core/object/class_db.h"
#include "core/object/resource.h"
#include "scene/debugger/script_debugger_remote.h"
#include "tests/scene/debugger/loopback_tool.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/temp_dir.h"

#include <utility>

namespace QV_TEST_UNIT {

namespace {

// A resource with an editor-visible byte array and resource, and an int
// that is stored but not shown.
class InspectProbe : public Resource {
	QVCLASS(InspectProbe, Resource);

public:
	PoolVector<uint8_t> blob;
	Ref<Resource> linked;
	int hidden = 0;

	void set_blob(const PoolVector<uint8_t> &p_blob) { blob = p_blob; }
	PoolVector<uint8_t> get_blob() const { return blob; }
	void set_linked(const Ref<Resource> &p_linked) { linked = p_linked; }
	Ref<Resource> get_linked() const { return linked; }
	void set_hidden(int p_hidden) { hidden = p_hidden; }
	int get_hidden() const { return hidden; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_blob", &InspectProbe::set_blob);
		ClassDB::bind_method("get_blob", &InspectProbe::get_blob);
		ClassDB::bind_method("set_linked", &InspectProbe::set_linked);
		ClassDB::bind_method("get_linked", &InspectProbe::get_linked);
		ClassDB::bind_method("set_hidden", &InspectProbe::set_hidden);
		ClassDB::bind_method("get_hidden", &InspectProbe::get_hidden);
		ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "blob"), "set_blob", "get_blob");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "linked", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_linked", "get_linked");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "hidden", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE), "set_hidden", "get_hidden");
	}
};

// A resource whose one member the test can make an array holding itself.
class LoopProbe : public Resource {
	QVCLASS(LoopProbe, Resource);

public:
	Array looped;

	void set_looped(const Array &p_looped) { looped = p_looped; }
	Array get_looped() const { return looped; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_looped", &LoopProbe::set_looped);
		ClassDB::bind_method("get_looped", &LoopProbe::get_looped);
		ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "looped"), "set_looped", "get_looped");
	}
};

// A stopped frame whose locals the test sets.
class FrameLanguage : public ScriptLanguage {
public:
	List<String> names;
	List<Variant> values;

	String get_name() const override { return "Frame"; }
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {
		*p_locals = names;
		*p_values = values;
	}
};

class DebuggerInspect : public SceneFixture {
protected:
	LoopbackTool tool;
	ScriptDebuggerRemote *debugger = nullptr;

	void SetUp() override {
		SceneFixture::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<InspectProbe>();
			ClassDB::register_class<LoopProbe>();
			registered = true;
		}
		debugger = memnew(ScriptDebuggerRemote);
		ASSERT_EQ(debugger->connect_to_host("127.0.0.1", tool.port), OK);
		tool.accept_game();
	}
	void TearDown() override {
		memdelete(debugger);
		SceneFixture::TearDown();
	}

	// Sends the command and polls until the game answers it.
	Array inspect(Object *p_object) {
		Array cmd;
		cmd.push_back("inspect_object");
		cmd.push_back(int64_t(p_object->get_instance_id()));
		tool.send(cmd);
		EXPECT_TRUE(poll_debugger_until(debugger, [&]() { return tool.has_more(); })) << "no answer to inspect_object in 20 s";
		const Array values = tool.message("message:inspect_object");
		EXPECT_EQ(values.size(), 3);
		EXPECT_EQ(uint64_t(values[0]), p_object->get_instance_id());
		EXPECT_EQ(String(values[1]), p_object->get_class());
		return values.size() == 3 ? Array(values[2]) : Array();
	}
	static Array entry_named(const Array &p_entries, const String &p_name) {
		for (int i = 0; i < p_entries.size(); i++) {
			if (String(Array(p_entries[i])[0]) == p_name) {
				return p_entries[i];
			}
		}
		return Array();
	}
	static Array command_for(const char *p_name) {
		Array cmd;
		cmd.push_back(p_name);
		return cmd;
	}
	static std::string text(const Variant &p_value) { return String(p_value).utf8().get_data(); }
	// Equal values of equal types, element by element.
	static void expect_same(const Array &p_actual, const Array &p_expected) {
		bool same = p_actual.size() == p_expected.size();
		for (int i = 0; same && i < p_actual.size(); i++) {
			same = p_actual[i].get_type() == p_expected[i].get_type() && p_actual[i] == p_expected[i];
		}
		EXPECT_TRUE(same) << text(p_actual) << " instead of " << text(p_expected);
	}
	static Array entry(const String &p_name, Variant::Type p_type, int p_hint, const String &p_hint_string, int p_usage, const Variant &p_value) {
		Array e;
		for (const Variant &v : { Variant(p_name), Variant(int(p_type)), Variant(p_hint), Variant(p_hint_string), Variant(p_usage), p_value }) {
			e.push_back(v);
		}
		return e;
	}
};

} // namespace

TEST_F(DebuggerInspect, AnIdOfNoObjectGetsNoReply) {
	Array cmd;
	cmd.push_back("inspect_object");
	cmd.push_back(int64_t(0x7FFFFFFFFFFF));
	tool.send(cmd);
	// The marker after it is answered; nothing stands before its reply.
	Ref<InspectProbe> marker = memnew(InspectProbe);
	inspect(marker.ptr());
	EXPECT_FALSE(tool.has_more());
}

TEST_F(DebuggerInspect, AnObjectShowsItsEditorPropertiesWithResourcesByPath) {
	Ref<InspectProbe> probe = memnew(InspectProbe);
	probe->set_meta("note", 1);
	probe->hidden = 5;
	Ref<InspectProbe> saved = memnew(InspectProbe);
	saved->set_path("res://linked.tres");
	probe->linked = saved;
	const Array entries = inspect(probe.ptr());
	ASSERT_FALSE(entries.empty());
	// No script, no node: the most-derived class's category comes first.
	expect_same(Array(entries[0]), entry("InspectProbe", Variant::NIL, 0, "", PROPERTY_USAGE_CATEGORY, Variant()));
	expect_same(entry_named(entries, "linked"), entry("linked", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Resource", PROPERTY_USAGE_DEFAULT, "res://linked.tres"));
	EXPECT_TRUE(entry_named(entries, "hidden").empty());
	EXPECT_TRUE(entry_named(entries, "__meta__").empty());
	EXPECT_FALSE(entry_named(entries, "Resource").empty());

	// A resource that was never saved shows an empty path.
	saved->set_path("");
	const Variant path = Array(entry_named(inspect(probe.ptr()), "linked"))[5];
	EXPECT_EQ(path.get_type(), Variant::STRING);
	EXPECT_EQ(text(path), "");
}

TEST_F(DebuggerInspect, AValueTooLargeToSendGoesAsNilWithItsHint) {
	Ref<InspectProbe> probe = memnew(InspectProbe);
	// Its encoding (type, count, bytes) is one packet's limit plus 4.
	probe->blob.resize(ScriptDebuggerRemote::OUTPUT_BUFFER_SIZE - 4);
	const Array entries = inspect(probe.ptr());
	expect_same(entry_named(entries, "blob"), entry("blob", Variant::POOL_BYTE_ARRAY, 34, "", PROPERTY_USAGE_DEFAULT, Variant()));
}

// A value the encoder cannot measure (an array holding itself) cannot
// travel either: it goes as Nil with the too-large hint, and the rest of
// the reply still arrives (encoded as it is, it would sink the whole reply).
TEST_F(DebuggerInspect, AValueTheEncoderRefusesGoesAsNilAndTheRestArrives) {
	Ref<LoopProbe> probe = memnew(LoopProbe);
	probe->set_name("kept");
	Array loop;
	loop.push_back(1);
	loop.push_back(loop);
	probe->looped = loop;
	const Array entries = inspect(probe.ptr());
	expect_same(entry_named(entries, "looped"), entry("looped", Variant::ARRAY, 34, "", PROPERTY_USAGE_DEFAULT, Variant()));
	const Array name = entry_named(entries, "resource_name");
	ASSERT_EQ(name.size(), 6);
	EXPECT_EQ(text(name[5]), "kept");
	probe->looped = Array();
	loop.clear(); // the cycle holds itself
}

TEST_F(DebuggerInspect, FrameVariablesTooLargeOrFreedGoAsNil) {
	FrameLanguage frame;
	const int too_long = ScriptDebuggerRemote::OUTPUT_BUFFER_SIZE - 4;
	PoolVector<uint8_t> blob;
	blob.resize(too_long);
	// Its id alone would fit, but it is measured whole, blob and all.
	Ref<InspectProbe> heavy = memnew(InspectProbe);
	heavy->blob = blob;
	Object *gone = memnew(Object);
	const Variant gone_value = gone;
	memdelete(gone);
	for (const auto &local : { std::make_pair("blob", Variant(blob)), std::make_pair("heavy", Variant(heavy)), std::make_pair("gone", gone_value), std::make_pair("small", Variant(5)) }) {
		frame.names.push_back(local.first);
		frame.values.push_back(local.second);
	}
	Array vars = command_for("get_stack_frame_vars");
	vars.push_back(0);
	tool.send(vars);
	tool.send(command_for("continue"));
	debugger->debug(&frame);
	tool.message("debug_enter");
	const Array values = tool.message("stack_frame_vars");
	Array expected;
	for (const Variant &v : { Variant(4), Variant("blob"), Variant(), Variant("heavy"), Variant(), Variant("gone"), Variant(), Variant("small"), Variant(5), Variant(0), Variant(0) }) {
		expected.push_back(v);
	}
	expect_same(values, expected);
	tool.message("debug_exit");
}

// The tool names the file a stopped game saves a node into: a path outside
// the project's folders is refused and nothing is written there.
TEST_F(DebuggerInspect, AStoppedGameSavesNoNodeOutsideTheProjectsFolders) {
	TempDir dir;
	Node *node = memnew(Node);
	node->set_name("probe");
	root()->add_child(node);
	const String outside = dir.str("probe.tscn");
	Array save = command_for("save_node");
	save.push_back(int64_t(node->get_instance_id()));
	save.push_back(outside);
	tool.send(save);
	tool.send(command_for("continue"));
	FrameLanguage frame;
	errors.clear();
	debugger->debug(&frame);
	tool.message("debug_enter");
	tool.message("debug_exit", "error"); // the refusal is shown to the tool too
	EXPECT_FALSE(dir.exists("probe.tscn"));
	ASSERT_FALSE(errors.errors.empty());
	EXPECT_EQ(errors.errors.back().message, "Refusing to save a node outside res:// and user://: '" + std::string(outside.utf8().get_data()) + "'.");
}

TEST_F(DebuggerInspect, ANodeLeadsWithItsPathOrOrphanMark) {
	Node *node = memnew(Node);
	node->set_name("probe");
	const Array orphan = inspect(node);
	ASSERT_FALSE(orphan.empty());
	expect_same(Array(orphan[0]), entry("Node/path", Variant::STRING, 0, "", PROPERTY_USAGE_DEFAULT, "[Orphan]"));
	EXPECT_EQ(String(Array(orphan[1])[0]), "Node");

	root()->add_child(node);
	const Array inside = inspect(node);
	ASSERT_FALSE(inside.empty());
	expect_same(Array(inside[0]), entry("Node/path", Variant::NODE_PATH, 0, "", PROPERTY_USAGE_DEFAULT, NodePath("/root/probe")));
}

TEST_F(DebuggerInspect, APropertyWriteReachesThePlainMemberName) {
	static const struct {
		const char *name;
		int hidden; // what the probe holds after the write of 9
	} cases[] = {
		{ "hidden", 9 },
		{ "Members/hidden", 9 },
		{ "Members/base.qv/hidden", 9 },
		{ "Constants/hidden", 1 },
		{ "Node/path", 1 },
	};
	for (const auto &c : cases) {
		Ref<InspectProbe> probe = memnew(InspectProbe);
		probe->hidden = 1;
		Array cmd;
		cmd.push_back("set_object_property");
		cmd.push_back(int64_t(probe->get_instance_id()));
		cmd.push_back(c.name);
		cmd.push_back(9);
		tool.send(cmd);
		inspect(probe.ptr()); // served after the write
		EXPECT_EQ(probe->hidden, c.hidden) << c.name;
	}
}

} // namespace QV_TEST_UNIT
