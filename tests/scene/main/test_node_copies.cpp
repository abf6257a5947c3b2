// Copying and restructuring subtrees: duplicate (flags, connections,
// re-instancing a scene, deep chains), replace_by, remove_and_skip, the
// editable-instance marks and the small descriptive fields.

#include "core/object/class_db.h"
#include "core/object/object_connection.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/timer.h"
#include "scene/resources/packed_scene.h"
#include "tests/scene/resources/text_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using NodeCopies = TextSceneFixture;

// A node that makes a child of its own in its constructor.
class WithBuiltIn : public Node {
	QVCLASS(WithBuiltIn, Node);

public:
	WithBuiltIn() {
		Node *inner = memnew(Node);
		inner->set_name("BuiltIn");
		add_child(inner);
	}
};

// Root "R" (Node, group "g" persistent) > Timer "T" (wait 3) > Node "U";
// T.timeout -> U.queue_free persists; T.timeout -> outside.touch persists;
// T.timeout -> U.get_name does not.
struct Sample {
	Node *r = memnew(Node);
	Timer *t = memnew(Timer);
	Node *u = memnew(Node);
	explicit Sample(Node *p_outside) {
		r->set_name("R");
		r->add_to_group("g", true);
		t->set_name("T");
		t->set_wait_time(3);
		u->set_name("U");
		r->add_child(t);
		t->add_child(u);
		t->connect("timeout", u, "queue_free", Vector<Variant>(), Object::CONNECT_PERSIST);
		t->connect("timeout", p_outside, "touch", Node::make_binds(5), Object::CONNECT_PERSIST);
		t->connect("timeout", u, "get_name");
	}
};

// Records, for each copy, when its stored tag is set ("tag:" and the tag)
// and when it is given a parent (its name and how many children it already
// had then).
std::vector<std::string> parented_log;

class ParentedProbe : public Node {
	QVCLASS(ParentedProbe, Node);
	String tag;

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_PARENTED) {
			parented_log.push_back(std::string(String(get_name()).utf8().get_data()) + ":" + std::to_string(get_child_count()));
		}
	}
	static void _bind_methods() {
		ClassDB::bind_method("set_tag", &ParentedProbe::set_tag);
		ClassDB::bind_method("get_tag", &ParentedProbe::get_tag);
		ADD_PROPERTY(PropertyInfo(Variant::STRING, "tag"), "set_tag", "get_tag");
	}

public:
	void set_tag(const String &p_tag) {
		tag = p_tag;
		parented_log.push_back("tag:" + std::string(p_tag.utf8().get_data()));
	}
	String get_tag() const { return tag; }
};

int _connection_count(Object *p_from, const char *p_signal) {
	List<Object::Connection> conns;
	p_from->get_signal_connection_list(p_signal, &conns);
	return conns.size();
}

} // namespace

TEST_F(NodeCopies, FlagsChooseWhatTravelsWithTheCopy) {
	static bool registered = (ClassDB::register_class<WithBuiltIn>(), true);
	(void)registered;
	LogNode *outside = add(root(), "Outside");
	Sample s(outside);
	WithBuiltIn *wb = memnew(WithBuiltIn);
	wb->set_name("WB");
	s.r->add_child(wb);

	// Flags 0: class, stored values, name and children only.
	Node *plain = s.r->duplicate(0);
	ASSERT_TRUE(plain);
	EXPECT_EQ(plain->get_parent(), nullptr);
	EXPECT_FALSE(plain->is_inside_tree());
	EXPECT_EQ(String(plain->get_name()), "R");
	EXPECT_FALSE(plain->is_in_group("g"));
	Timer *t = Object::cast_to<Timer>(plain->get_node(NodePath("T")));
	ASSERT_TRUE(t);
	EXPECT_EQ(t->get_wait_time(), 3.0);
	EXPECT_TRUE(plain->has_node(NodePath("T/U")));
	EXPECT_EQ(_connection_count(t, "timeout"), 0);
	// The built-in child is made by the copy's own constructor, not copied.
	EXPECT_EQ(plain->get_node(NodePath("WB"))->get_child_count(), 1);
	memdelete(plain);

	// Groups and signals: inner targets map to the copy, outer stay. The
	// path to a target in another tree cannot be made, and says so; a
	// connection of a node the copy lacks (the built-in child, renamed in
	// the original) is skipped with the missing node's report only.
	Node *built_in = wb->get_child(0);
	built_in->set_name("Renamed");
	built_in->connect("ready", s.u, "get_name", Vector<Variant>(), Object::CONNECT_PERSIST);
	errors.clear();
	Node *full = s.r->duplicate(Node::DUPLICATE_GROUPS | Node::DUPLICATE_SIGNALS);
	ASSERT_TRUE(full);
	std::vector<std::string> reports;
	for (const CapturedError &e : errors.errors) {
		reports.push_back(e.function + ": " + e.error);
	}
	EXPECT_EQ(reports, (std::vector<std::string>{ "get_path_to: Condition \"!common_parent\" is true. Returned: NodePath()", "get_node: Condition \"!node\" is true. Returned: __null" }));
	EXPECT_FALSE(full->get_node(NodePath("WB/BuiltIn"))->is_connected("ready", full->get_node(NodePath("T/U")), "get_name"));
	EXPECT_TRUE(full->is_in_group("g"));
	Node *ft = full->get_node(NodePath("T"));
	Node *fu = full->get_node(NodePath("T/U"));
	EXPECT_TRUE(ft->is_connected("timeout", fu, "queue_free"));
	EXPECT_FALSE(ft->is_connected("timeout", s.u, "queue_free"));
	EXPECT_TRUE(ft->is_connected("timeout", outside, "touch"));
	EXPECT_FALSE(ft->is_connected("timeout", fu, "get_name"));
	scene_log().clear();
	ft->emit_signal("timeout");
	EXPECT_EQ(scene_log(), (std::vector<std::string>{ "Outside:touch 5" }));
	memdelete(full);
	memdelete(s.r);
}

TEST_F(NodeCopies, InstancingCopiesReinstanceTheSceneAndKeepHandAddedNodes) {
	dir.write("part.tscn",
			"[qv_scene format=2]\n\n"
			"[node name=\"Part\" type=\"Node\"]\n\n"
			"[node name=\"Clock\" type=\"Timer\" parent=\".\"]\n"
			"wait_time = 4.0\n");
	Ref<PackedScene> part = ResourceLoader::load("res://part.tscn");
	ASSERT_TRUE(part.is_valid());
	Node *holder = memnew(Node);
	Node *inst = part->instance();
	holder->add_child(inst);
	Timer *clock = Object::cast_to<Timer>(inst->get_node(NodePath("Clock")));
	ASSERT_TRUE(clock);
	clock->set_wait_time(9); // a stored value of the instance's own node travels
	Node *extra = memnew(Node);
	extra->set_name("Extra");
	clock->add_child(extra); // by hand below the instanced part

	Node *copy = inst->duplicate(Node::DUPLICATE_USE_INSTANCING);
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->get_filename(), String("res://part.tscn"));
	ASSERT_EQ(copy->get_child_count(), 1);
	Timer *cc = Object::cast_to<Timer>(copy->get_node(NodePath("Clock")));
	ASSERT_TRUE(cc);
	EXPECT_EQ(cc->get_wait_time(), 9.0);
	EXPECT_EQ(cc->get_owner(), copy);
	ASSERT_TRUE(copy->has_node(NodePath("Clock/Extra")));
	EXPECT_EQ(copy->get_node(NodePath("Clock/Extra"))->get_owner(), nullptr);
	memdelete(copy);

	// A scene file that no longer loads fails the copy, leaving nothing; the
	// copying step reports it.
	inst->set_filename("res://gone.tscn");
	const int orphans = Node::orphan_node_count;
	{
		ErrorCapture errors;
		EXPECT_EQ(inst->duplicate(Node::DUPLICATE_USE_INSTANCING), nullptr);
		EXPECT_TRUE(errors.has_from("_duplicate", "Condition \"res.is_null()\" is true. Returned: __null")) << errors.last();
	}
	EXPECT_EQ(Node::orphan_node_count, orphans);
	memdelete(holder);
}

// Each child is copied whole, its own children first, before the next
// child's copy is begun; a copy is given to its parent once its own subtree
// is complete.
TEST_F(NodeCopies, ChildrenAreCopiedOneWholeSubtreeAfterAnother) {
	static bool registered = (ClassDB::register_class<ParentedProbe>(), true);
	(void)registered;
	ParentedProbe *top = memnew(ParentedProbe);
	top->set_name("Top");
	top->set_tag("Top");
	const char *names[] = { "A", "B" };
	for (const char *name : names) {
		ParentedProbe *c = memnew(ParentedProbe);
		c->set_name(name);
		c->set_tag(name);
		top->add_child(c);
		for (int i = 0; i < 2; i++) {
			ParentedProbe *g = memnew(ParentedProbe);
			g->set_name(String(name) + itos(i));
			g->set_tag(String(name) + itos(i));
			c->add_child(g);
		}
	}
	parented_log.clear();
	Node *copy = top->duplicate(0);
	ASSERT_TRUE(copy);
	EXPECT_EQ(parented_log, (std::vector<std::string>{ "tag:Top", "tag:A", "tag:A0", "A0:0", "tag:A1", "A1:0", "A:2", "tag:B", "tag:B0", "B0:0", "tag:B1", "B1:0", "B:2" }));
	memdelete(copy);
	memdelete(top);
}

TEST_F(NodeCopies, DeepChainsCopyWithoutRecursion) {
	Node *top = memnew(Node);
	Node *n = top;
	for (int i = 0; i < 10000; i++) {
		Node *c = memnew(Node);
		n->add_child(c);
		n = c;
	}
	Node *copy = top->duplicate();
	ASSERT_TRUE(copy);
	int depth = 0;
	for (Node *c = copy; c->get_child_count(); c = c->get_child(0)) {
		depth++;
	}
	EXPECT_EQ(depth, 10000);
	memdelete(copy);
	memdelete(top);
}

TEST_F(NodeCopies, ReplaceByMovesChildrenOwnersConnectionsAndData) {
	LogNode *emitter = add(root(), "Emitter");
	Node *scene = memnew(Node);
	scene->set_name("Scene");
	root()->add_child(scene);
	Timer *old = memnew(Timer);
	old->set_name("Old");
	old->set_wait_time(7);
	old->add_to_group("kept", true);
	scene->add_child(old);
	old->set_owner(scene);
	Node *child = memnew(Node);
	child->set_name("Child");
	old->add_child(child);
	child->set_owner(scene);
	Node *sibling = memnew(Node);
	scene->add_child(sibling);
	emitter->add_user_signal(MethodInfo("ping"));
	emitter->connect("ping", old, "start", Vector<Variant>(), Object::CONNECT_PERSIST);

	Timer *fresh = memnew(Timer);
	fresh->set_name("Fresh");
	old->replace_by(fresh, true);
	EXPECT_EQ(old->get_parent(), nullptr);
	EXPECT_EQ(old->get_child_count(), 0);
	EXPECT_EQ(fresh->get_parent(), scene);
	EXPECT_EQ(fresh->get_index(), 0);
	EXPECT_EQ(fresh->get_owner(), scene);
	EXPECT_EQ(child->get_parent(), fresh);
	EXPECT_EQ(child->get_owner(), scene);
	EXPECT_EQ(fresh->get_wait_time(), 7.0);
	EXPECT_TRUE(fresh->is_in_group("kept"));
	EXPECT_TRUE(emitter->is_connected("ping", fresh, "start"));
	EXPECT_FALSE(emitter->is_connected("ping", old, "start"));

	// Guards: a null node, a node that has a parent.
	errors.clear();
	fresh->replace_by(nullptr);
	fresh->replace_by(sibling);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(sibling->get_parent(), scene);
	memdelete(old);
}

TEST_F(NodeCopies, RemoveAndSkipLiftsOwnedChildrenOnly) {
	Node *scene = memnew(Node);
	root()->add_child(scene);
	Node *mid = memnew(Node);
	mid->set_name("Mid");
	Node *other = memnew(Node);
	other->set_name("Other");
	scene->add_child(mid);
	scene->add_child(other);
	mid->set_owner(scene);
	Node *a = memnew(Node);
	a->set_name("A");
	Node *loose = memnew(Node);
	loose->set_name("Loose");
	Node *b = memnew(Node);
	b->set_name("B");
	mid->add_child(a);
	mid->add_child(loose);
	mid->add_child(b);
	a->set_owner(scene);
	b->set_owner(scene);

	mid->remove_and_skip();
	EXPECT_EQ(mid->get_parent(), nullptr);
	ASSERT_EQ(scene->get_child_count(), 3);
	EXPECT_EQ(scene->get_child(1), a);
	EXPECT_EQ(scene->get_child(2), b);
	EXPECT_EQ(a->get_owner(), scene);
	EXPECT_EQ(loose->get_parent(), mid);
	errors.clear();
	mid->remove_and_skip();
	EXPECT_EQ(errors.last(), "Condition \"!data.parent\" is true.");
	memdelete(mid);
}

TEST_F(NodeCopies, DescriptiveFieldsAndEditableMarks) {
	Node *n = add(root(), "N");
	EXPECT_EQ(n->get_editor_description(), String());
	n->set_editor_description("notes");
	EXPECT_EQ(n->get_editor_description(), String("notes"));
	EXPECT_EQ(n->get("editor_description"), Variant("notes"));
	n->set("_import_path", NodePath("x/y"));
	EXPECT_EQ(n->get_import_path(), NodePath());
	EXPECT_EQ(n->get_configuration_warning(), String());

	Node *inner = add(n, "Inner");
	EXPECT_FALSE(n->is_editable_instance(nullptr));
	n->set_editable_instance(inner, true);
	EXPECT_TRUE(n->is_editable_instance(inner));
	errors.clear();
	EXPECT_FALSE(n->is_editable_instance(root()));
	EXPECT_EQ(errors.last(), "Condition \"!is_a_parent_of(p_node)\" is true. Returned: false");
	n->set_editable_instance(inner, false);
	EXPECT_FALSE(n->is_editable_instance(inner));
}

} // namespace QV_TEST_UNIT
