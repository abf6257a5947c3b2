// The blend tree: its edits with their refusals and signals, the stored form
// through the property list and through text and binary files, and the
// simple nodes in a graph: the mixers' input weights and remaining times,
// time scale and one-shot seeks, and the node base's inputs and filters.

#include "scene/animation/animation_blend_tree.h"
#include "tests/scene/animation/animation_tree_fixture.h"
#include "tests/scene/resources/animation_fixture.h"
#include "tests/scene/resources/text_fixture.h"
#include "tests/support/bare_script_instance.h"

namespace QV_TEST_UNIT {

using Names = std::vector<std::string>;

// The names are not sorted here, so comparing the result also checks the order in which the node
// lists its children.
static Names child_names(const Ref<AnimationNode> &p_node) {
	List<AnimationNode::ChildNode> children;
	p_node->get_child_nodes(&children);
	Names out;
	for (const List<AnimationNode::ChildNode>::Element *E = children.front(); E; E = E->next()) {
		out.push_back(String(E->get().name).utf8().get_data());
	}
	return out;
}

// Each call makes a new resource, so entries built with it share nothing unless a test reuses the
// returned reference.
static Ref<AnimationNodeBlend2> blend2() {
	Ref<AnimationNodeBlend2> n;
	n.instance();
	return n;
}

// The graph as "input<-output" pairs, sorted: storage order is not stable.
static Names connections_of(const Ref<AnimationNodeBlendTree> &p_bt) {
	// The property is a flat list of triples: input node, input index, output node. "A", 1, "B"
	// becomes "A/1<-B". The loop bound leaves an incomplete triple at the end unread.
	const Array conns = p_bt->get("node_connections");
	Names out;
	for (int i = 0; i + 2 < conns.size(); i += 3) {
		out.push_back(std::string(String(conns[i]).utf8().get_data()) + "/" + itos(conns[i + 1]).utf8().get_data() + "<-" + String(conns[i + 2]).utf8().get_data());
	}
	std::sort(out.begin(), out.end());
	return out;
}

// For tests that edit a graph without playing it: there is a fresh blend tree for each test and no
// animation tree around it.
class BlendTreeGraph : public SceneFixture {
protected:
	Ref<AnimationNodeBlendTree> bt;
	void SetUp() override {
		SceneFixture::SetUp();
		bt.instance();
	}
};

TEST_F(BlendTreeGraph, ANewTreeHoldsOnlyItsOutput) {
	EXPECT_TRUE(bt->has_node("output"));
	EXPECT_EQ(bt->get_node_position("output"), Vector2(300, 150));
	EXPECT_EQ(child_names(bt), Names({ "output" }));
	// The output's single input exists but is unconnected, and unconnected inputs do not appear in
	// the stored list.
	EXPECT_EQ(Array(bt->get("node_connections")).size(), 0);
	EXPECT_EQ(bt->get_node("output")->get_input_count(), 1);
}

TEST_F(BlendTreeGraph, RefusedEditsChangeNothing) {
	bt->add_node("A", blend2());
	bt->add_node("B", blend2());
	struct Case {
		const char *what;
		// The edit is held as a callable so that it runs inside the loop, after the error log is
		// cleared, and not while the table is built.
		std::function<void()> edit;
		const char *report;
	};
	// A Blend2 has inputs 0 and 1, so index 2 is the first one past the end. Connecting the output
	// to an absent node breaks two rules at once, and the report shows that the missing input node
	// is checked first.
	const Case cases[] = {
		{ "add output", [&]() { bt->add_node("output", blend2()); }, "Condition \"nodes.has(p_name)\" is true." },
		{ "add existing", [&]() { bt->add_node("A", blend2()); }, "Condition \"nodes.has(p_name)\" is true." },
		{ "add null", [&]() { bt->add_node("C", Ref<AnimationNode>()); }, "Condition \"p_node.is_null()\" is true." },
		{ "add slash", [&]() { bt->add_node("C/D", blend2()); }, "Condition \"String(p_name).find(\"/\") != -1\" is true." },
		{ "remove output", [&]() { bt->remove_node("output"); }, "Condition \"p_name == SceneStringNames::get_singleton()->output\" is true." },
		{ "remove absent", [&]() { bt->remove_node("Z"); }, "Condition \"!nodes.has(p_name)\" is true." },
		{ "rename to output", [&]() { bt->rename_node("A", "output"); }, "Condition \"nodes.has(p_new_name)\" is true." },
		{ "rename output", [&]() { bt->rename_node("output", "O"); }, "Condition \"p_name == SceneStringNames::get_singleton()->output\" is true." },
		{ "rename to slash", [&]() { bt->rename_node("A", "x/y"); }, "Condition \"String(p_new_name).find(\"/\") != -1\" is true." },
		{ "connect from output", [&]() { bt->connect_node("A", 0, "output"); }, "Condition \"p_output_node == SceneStringNames::get_singleton()->output\" is true." },
		{ "connect from output to absent", [&]() { bt->connect_node("Z", 0, "output"); }, "Condition \"!nodes.has(p_input_node)\" is true." },
		{ "connect to itself", [&]() { bt->connect_node("A", 0, "A"); }, "Condition \"p_input_node == p_output_node\" is true." },
		{ "connect past the inputs", [&]() { bt->connect_node("A", 2, "B"); }, "Index p_input_index = 2 is out of bounds (nodes[p_input_node].connections.size() = 2)." },
		{ "connect a used output", [&]() { bt->connect_node("output", 0, "B"); }, "Condition \"output == p_output_node\" is true." },
		{ "disconnect absent", [&]() { bt->disconnect_node("Z", 0); }, "Condition \"!nodes.has(p_node)\" is true." },
	};
	// This connection gives each refused edit something it could damage. It also makes B a used
	// output, which the "connect a used output" case depends on.
	bt->connect_node("A", 1, "B");
	for (const Case &c : cases) {
		errors.clear();
		c.edit();
		EXPECT_EQ(errors.last(), c.report) << c.what;
		// The cases share one graph, so an edit that got through would also upset the checks of
		// the cases after it.
		EXPECT_EQ(child_names(bt), Names({ "A", "B", "output" })) << c.what;
		EXPECT_EQ(connections_of(bt), Names({ "A/1<-B" })) << c.what;
	}
}

TEST_F(BlendTreeGraph, EditsKeepConnectionsAndSignalInOrder) {
	// The log is attached before the first edit. take returns what has gathered and empties the
	// log, so each check covers only the edits since the previous take.
	SignalLog signals(bt.ptr(), { "changed", "tree_changed" });
	Ref<AnimationNodeBlend2> a = blend2();
	bt->add_node("A", a);
	bt->add_node("B", blend2());
	EXPECT_EQ(signals.take(), Names({ "changed", "tree_changed", "changed", "tree_changed" }));
	bt->connect_node("output", 0, "B");
	bt->connect_node("A", 0, "B"); // B already feeds the output
	// Two connect calls give one signal: the second is refused, because an output can feed only
	// one input, and a refused connection emits nothing.
	EXPECT_EQ(signals.take(), Names({ "changed" }));
	bt->add_node("C", blend2());
	bt->connect_node("output", 0, "C"); // replaces B silently
	// This works only because C has just displaced B from the output, leaving B free to feed
	// another input.
	bt->connect_node("A", 1, "B");
	signals.take();
	bt->rename_node("B", "D");
	// A rename emits "tree_changed" without "changed". The connection that had B as its source now
	// names D, so it survives under the new name.
	EXPECT_EQ(signals.take(), Names({ "tree_changed" }));
	EXPECT_EQ(connections_of(bt), Names({ "A/1<-D", "output/0<-C" }));
	bt->disconnect_node("output", 0);
	bt->set_node_position("A", Vector2(1, 2));
	EXPECT_EQ(signals.take(), Names({}));

	// A child's inputs change: its connections follow, the last ones are lost.
	a->add_input("third");
	EXPECT_EQ(bt->get_node_connection_array("A").size(), 3);
	// The inputs are removed from the highest index down. Input 1 carried the connection from D,
	// and the output was disconnected earlier, so no connection is left afterwards.
	a->remove_input(2);
	a->remove_input(1);
	EXPECT_EQ(connections_of(bt), Names({}));

	// A child's own structure changes reach the tree; after removal they don't.
	Ref<AnimationNodeBlendTree> inner;
	inner.instance();
	bt->add_node("Inner", inner);
	// The signals from adding the inner tree are discarded, so the next check sees only what an
	// edit inside it sends up. That is "tree_changed" alone; the inner tree's own "changed" is not
	// passed on.
	signals.take();
	inner->add_node("X", blend2());
	EXPECT_EQ(signals.take(), Names({ "tree_changed" }));
	bt->remove_node("Inner");
	signals.take();
	inner->add_node("Y", blend2());
	EXPECT_EQ(signals.take(), Names({}));

	// Names list in text order, whatever the storage order.
	bt->add_node("b", blend2());
	bt->add_node("a", blend2());
	// Text order goes by character code, so capitals come before small letters. D is the entry
	// once added as B, and "b" was added before "a" to make insertion order differ from the
	// expected one.
	EXPECT_EQ(child_names(bt), Names({ "A", "C", "D", "a", "b", "output" }));
}

TEST_F(BlendTreeGraph, TheEmptyNameMarksUnconnectedInputsOnly) {
	// An entry under it would feed every unconnected input, its own included.
	bt->add_node("", blend2());
	EXPECT_FALSE(bt->has_node(""));
	bt->add_node("A", blend2());
	bt->rename_node("A", "");
	// The refused rename must leave the entry under its old name, not drop it halfway.
	EXPECT_TRUE(bt->has_node("A"));
}

TEST_F(BlendTreeGraph, StoredFormLoadsInListOrder) {
	Ref<AnimationNodeAnimation> walk;
	walk.instance();
	walk->set_animation("walk");
	bt->add_node("Walk", walk, Vector2(5, 6));
	bt->add_node("Mix", blend2(), Vector2(7, 8));
	bt->connect_node("output", 0, "Mix");
	bt->connect_node("Mix", 1, "Walk");
	bt->set_graph_offset(Vector2(9, 10));

	Ref<AnimationNodeBlendTree> copy;
	copy.instance();
	List<PropertyInfo> props;
	bt->get_property_list(&props);
	Names stored;
	// The properties are applied in the order listed. Nodes precede their positions and the
	// connection list comes last, so both ends of each connection exist when it is made. The
	// output stores only a position, since a new tree already has that node.
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			copy->set(E->get().name, bt->get(E->get().name));
			if (!String(E->get().name).begins_with("resource_") && E->get().name != "script") {
				stored.push_back(String(E->get().name).utf8().get_data());
			}
		}
	}
	// A blend tree has no filter: those two are neither stored nor listed.
	EXPECT_EQ(stored, Names({ "graph_offset", "nodes/Mix/node", "nodes/Mix/position", "nodes/Walk/node", "nodes/Walk/position", "nodes/output/position", "node_connections" }));
	EXPECT_EQ(connections_of(copy), connections_of(bt));
	EXPECT_EQ(copy->get_node_position("Walk"), Vector2(5, 6));
	EXPECT_EQ(copy->get_graph_offset(), Vector2(9, 10));

	// Damaged values: a short connection list is refused whole; a bad triple alone.
	errors.clear();
	// Starting from true means that a false afterwards can only have come from the set call. The
	// list has four entries, which is not a multiple of three.
	bool valid = true;
	copy->set("node_connections", array_of({ "Mix", 0, "Walk", "Zed" }), &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(errors.has("Condition \"conns.size() % 3 != 0\" is true. Returned: false"));
	// Walk still feeds Mix's input 1 and an output can be used only once. Without this disconnect
	// the good triple in the next list would be refused too.
	copy->disconnect_node("Mix", 1);
	copy->set("node_connections", array_of({ "Zed", 0, "Walk", "Mix", 0, "Walk" }));
	// The triple naming the absent Zed is skipped and the one after it is applied. The link from
	// Mix to the output was not in the list and survives, so loading a list adds to the
	// connections and does not replace them.
	EXPECT_EQ(connections_of(copy), Names({ "Mix/0<-Walk", "output/0<-Mix" }));
	// A position before its node is dropped; unknown kinds are not handled.
	copy->set("nodes/New/position", Vector2(1, 1));
	copy->set("nodes/New/node", blend2());
	// The node arrives after its position was dropped, so it stands at the default position and
	// not at (1, 1).
	EXPECT_EQ(copy->get_node_position("New"), Vector2());
	copy->set("nodes/New/foo", 1, &valid);
	EXPECT_FALSE(valid);
	copy->set("nodes/Bad/node", 5);
	EXPECT_FALSE(copy->has_node("Bad"));
}

using BlendTreeFiles = TextSceneFixture;

TEST_F(BlendTreeFiles, TextAndBinaryFilesRoundTrip) {
	Ref<AnimationNodeBlendTree> bt;
	bt.instance();
	Ref<AnimationNodeAnimation> walk;
	walk.instance();
	walk->set_animation("walk");
	Ref<AnimationNodeAdd2> add;
	// Sync, the filter switch and a filtered path are all set, so the loaded node shows whether
	// settings inside a child survive as well as the graph.
	add.instance();
	add->set_use_sync(true);
	add->set_filter_enabled(true);
	add->set_filter_path(NodePath("Arm:rotation"), true);
	bt->add_node("Walk", walk, Vector2(5, 6));
	bt->add_node("Add", add);
	bt->add_node("Wave", walk); // shared
	bt->connect_node("output", 0, "Add");
	bt->connect_node("Add", 0, "Walk");
	bt->connect_node("Add", 1, "Wave");
	for (const char *path : { "res://tree.tres", "res://tree.res" }) {
		ASSERT_EQ(ResourceSaver::save(path, bt), OK) << path;
		// The last argument bypasses the resource cache, so the comparison is with what was read
		// from the file and not with an object already in memory.
		const Ref<AnimationNodeBlendTree> b = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(b.is_valid()) << path;
		EXPECT_EQ(connections_of(b), connections_of(bt)) << path;
		EXPECT_EQ(b->get_node_position("Walk"), Vector2(5, 6)) << path;
		// The typed reference comes out null if the entry loaded as another class, so it is
		// asserted before use.
		const Ref<AnimationNodeAdd2> add2 = b->get_node("Add");
		ASSERT_TRUE(add2.is_valid()) << path;
		EXPECT_TRUE(add2->is_using_sync());
		EXPECT_TRUE(add2->is_filter_enabled());
		EXPECT_TRUE(add2->is_path_filtered(NodePath("Arm:rotation")));
		// Both names must give the same object after loading; two equal copies would fail this
		// check.
		EXPECT_EQ(b->get_node("Walk"), b->get_node("Wave")) << path;
		EXPECT_EQ(Ref<AnimationNodeAnimation>(b->get_node("Walk"))->get_animation(), StringName("walk"));
	}
	EXPECT_NE(dir.read("tree.tres").find("node_connections = ["), std::string::npos);
}

TEST(AnimationNodeBase, InputsAndFilters) {
	ErrorCapture errors;
	Ref<AnimationNodeOutput> out;
	out.instance();
	out->add_input("x");
	out->add_input("x"); // repeats are kept
	out->add_input("a.b");
	out->add_input("a/b");
	// An output node starts with one input and the two "x" make three. Names containing a dot or a
	// slash are refused.
	EXPECT_EQ(out->get_input_count(), 3);
	// With three inputs the valid indices are 0 to 2, so -1 and 3 lie just outside and remove
	// nothing.
	out->remove_input(-1);
	out->remove_input(3);
	EXPECT_EQ(out->get_input_count(), 3);
	Ref<AnimationNodeAnimation> leaf;
	leaf.instance();
	errors.clear();
	leaf->add_input("x"); // root nodes take no inputs
	EXPECT_EQ(leaf->get_input_count(), 0);
	EXPECT_EQ(errors.last(), "Condition \"Object::cast_to<AnimationRootNode>(this) != __null\" is true.");
	EXPECT_EQ(leaf->get_caption(), "Animation");
	{
		// A script node's caption is what its script answers; one that
		// defines no "get_caption" has none.
		struct CaptionScript : public BareScriptInstance {
			// While this is nil the script claims not to have the method; giving it a value makes
			// "get_caption" exist from then on.
			Variant caption;
			bool has_method(const StringName &p_method) const override { return p_method == StringName("get_caption") && caption.get_type() != Variant::NIL; }
			Variant call(const StringName &p_method, const Variant **, int, Variant::CallError &r_error) override {
				r_error.error = has_method(p_method) ? Variant::CallError::CALL_OK : Variant::CallError::CALL_METHOD_NOT_FOUND;
				return has_method(p_method) ? caption : Variant();
			}
		};
		Ref<AnimationNode> scripted;
		scripted.instance();
		EXPECT_EQ(scripted->get_caption(), "Node");
		// The node takes ownership of the script instance, so the test does not delete it. The raw
		// pointer stays usable for as long as the node lives.
		CaptionScript *script = memnew(CaptionScript);
		scripted->set_script_instance(script);
		// With a script attached, the missing method yields an empty caption and not the built-in
		// "Node" of an unscripted one.
		EXPECT_EQ(scripted->get_caption(), "");
		script->caption = 7;
		EXPECT_EQ(scripted->get_caption(), "7");
	}

	out->set("filters", array_of({ "b:z", NodePath("a:y"), 5 }));
	// Strings and node paths are both taken as paths. The number 5 becomes an empty path, which
	// sorts first and prints as nothing before the first comma.
	EXPECT_EQ(text_of(out->get("filters")), "Array [, a:y, b:z]");
	EXPECT_TRUE(out->is_path_filtered(NodePath("a:y")));
	// Switching off a path that was not filtered changes nothing, so the three entries remain.
	out->set_filter_path(NodePath("c"), false);
	EXPECT_EQ(Array(out->get("filters")).size(), 3);
	// Outside a pass there are no parameters to reach.
	errors.clear();
	EXPECT_EQ(out->get_parameter("x"), Variant());
	EXPECT_EQ(errors.last(), "Condition \"!state\" is true. Returned: Variant()");
}

using BlendTreeMixers = BlendTreeFixture;

TEST_F(BlendTreeMixers, WeightsOfTheInputsAndTheRemainingTimeReported) {
	// weights holds room for three inputs; for a mixer with two, the last element is not checked.
	// The inputs have 1, 2 and 4 left to play, so remaining shows whose time the mixer reported.
	struct Case {
		const char *cls;
		float amount;
		float weights[3];
		float remaining;
	};
	// Amounts are not clamped: Blend2 at 1.5 gives 1 - 1.5 = -0.5 and 1.5, and Blend3 at 2 gives
	// its middle input 1 - 2 = -1. Blend2 reports the second input's time above 0.5 and the
	// first's otherwise. Blend3 switches away from its middle input only beyond 0.5 either way.
	// The adders report their main input: the first for Add2, the middle for Add3.
	const Case cases[] = {
		{ "AnimationNodeBlend2", 0, { 1, 0 }, 1 },
		{ "AnimationNodeBlend2", 0.5f, { 0.5f, 0.5f }, 1 },
		{ "AnimationNodeBlend2", 0.75f, { 0.25f, 0.75f }, 2 },
		{ "AnimationNodeBlend2", 1.5f, { -0.5f, 1.5f }, 2 },
		{ "AnimationNodeBlend3", -1, { 1, 0, 0 }, 1 },
		{ "AnimationNodeBlend3", 0.5f, { 0, 0.5f, 0.5f }, 2 },
		{ "AnimationNodeBlend3", -0.5f, { 0.5f, 0.5f, 0 }, 2 },
		{ "AnimationNodeBlend3", 2, { 0, -1, 2 }, 4 },
		{ "AnimationNodeAdd2", 0.5f, { 1, 0.5f }, 1 },
		{ "AnimationNodeAdd2", -0.5f, { 1, -0.5f }, 1 },
		{ "AnimationNodeAdd3", -0.5f, { 0.5f, 1, 0 }, 2 },
		{ "AnimationNodeAdd3", 0.5f, { 0, 1, 0.5f }, 2 },
	};
	bool first = true;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.cls << " at " << c.amount);
		// Each case gets a new blend tree in the root's first slot, so the name "Mix" is free
		// again. The root's signal follows the swap and comes before any parameter is written.
		bt.instance();
		top->children[0].node = bt;
		top->emit_signal("tree_changed");
		Ref<AnimationNode> mixer = Object::cast_to<AnimationNode>(ClassDB::instance(c.cls));
		ASSERT_TRUE(mixer.is_valid());
		use(mixer);
		if (first) {
			// Never set, the amount is the integer 0.
			EXPECT_EQ(tree->get("parameters/BT/Mix/blend_amount"), Variant(0));
			first = false;
		}
		// "AnimationNode" has 13 letters, so index 13 is the first letter after it: A for the
		// adders, B for the blends. That picks the parameter name.
		tree->set("parameters/BT/Mix/" + String(c.cls[13] == 'A' ? "add_amount" : "blend_amount"), c.amount);
		for (int i = 0; i < 3; i++) {
			// Positions are put back to 0 and the pass below advances by 0, so each input still
			// has its whole length left, whatever earlier cases played.
			tree->set("parameters/BT/In" + itos(i) + "/time", 0.0f);
		}
		tree->advance(0);
		for (int i = 0; i < mixer->get_input_count(); i++) {
			EXPECT_FLOAT_EQ(inputs[i]->get_track_weights()[0], c.weights[i]) << "input " << i;
		}
		EXPECT_FLOAT_EQ(top->results[0], c.remaining);
	}
}

TEST_F(BlendTreeMixers, SyncKeepsASilentInputPlaying) {
	Ref<AnimationNodeAdd2> add;
	add.instance();
	use(add);
	// The tree's first pass is a seek, so it is spent here before steps are measured.
	tree->advance(0);
	for (bool sync : { false, true }) {
		add->set_use_sync(sync);
		tree->set("parameters/BT/In1/time", 0.0f);
		tree->advance(0.25f);
		// The amount was never set and counts as 0, which makes the second input silent. Without
		// sync it stays at 0; with sync it moves by the full step of 0.25.
		EXPECT_FLOAT_EQ(float(tree->get("parameters/BT/In1/time")), sync ? 0.25f : 0.0f) << sync;
	}
	// A filter with nothing in it: "add" contributes nothing.
	add->set_filter_enabled(true);
	tree->set("parameters/BT/Mix/add_amount", 1.0f);
	tree->advance(0.25f);
	// Even at an amount of 1 the weight is 0, because the enabled filter lists no path to let
	// through.
	EXPECT_FLOAT_EQ(inputs[1]->get_track_weights()[0], 0);
	// Blend3 has no filter support: an enabled filter changes nothing.
	Ref<AnimationNodeBlend3> b3;
	b3.instance();
	b3->set_filter_enabled(true);
	// Removing the old mixer also drops its connections, which frees In0, In1 and the output's
	// input for the new one.
	bt->remove_node("Mix");
	bt->add_node("B3", b3);
	bt->connect_node("output", 0, "B3");
	bt->connect_node("B3", 0, "In0");
	bt->connect_node("B3", 1, "In1");
	top->emit_signal("tree_changed");
	tree->set("parameters/BT/B3/blend_amount", 0.25f);
	tree->advance(0);
	// The middle input gets 1 - 0.25 = 0.75, the same as without a filter. The third input is left
	// unconnected and does not affect this.
	EXPECT_FLOAT_EQ(inputs[1]->get_track_weights()[0], 0.75f);
}

TEST_F(BlendTreeMixers, TimeScaleAndTimeSeek) {
	Ref<AnimationNodeTimeScale> scale;
	scale.instance();
	use(scale);
	tree->advance(0);
	struct Case {
		float scale, step, position;
	};
	// The expected position is step times scale, as in 0.25 * 2 = 0.5. A scale of -1 would lead to
	// -0.25, but the position holds at the start of the animation.
	const Case cases[] = { { 1, 0.25f, 0.25f }, { 2, 0.25f, 0.5f }, { 0, 0.25f, 0 }, { -1, 0.25f, 0 } };
	for (const Case &c : cases) {
		tree->set("parameters/BT/Mix/scale", c.scale);
		tree->set("parameters/BT/In0/time", 0.0f);
		tree->advance(c.step);
		EXPECT_FLOAT_EQ(float(tree->get("parameters/BT/In0/time")), c.position) << c.scale;
		EXPECT_FLOAT_EQ(inputs[0]->get_track_weights()[0], 1) << c.scale;
	}
	// A seek pass hands the position on unscaled.
	tree->set("parameters/BT/Mix/scale", 2.0f);
	// The scale is still 2, so a scaled seek would end at 1 and not at the expected 0.5.
	top->seek_next = true;
	top->seek_to = 0.5f;
	tree->advance(0);
	EXPECT_FLOAT_EQ(float(tree->get("parameters/BT/In0/time")), 0.5f);

	Ref<AnimationNodeTimeSeek> seek;
	seek.instance();
	bt.instance();
	top->children[0].node = bt;
	top->emit_signal("tree_changed");
	bt->add_node("Seek", seek);
	// The longest input is used because the later steps go to 1.25 and 3, which an animation of
	// length 1 or 2 could not reach.
	bt->add_node("In", inputs[2]);
	bt->connect_node("output", 0, "Seek");
	bt->connect_node("Seek", 0, "In");
	// Never set, the request is 1.0: the first ordinary pass seeks there.
	EXPECT_EQ(tree->get("parameters/BT/Seek/seek_position"), Variant(1.0));
	tree->advance(0.25f);
	// The pass that carries out the request lands exactly on 1; its own step of 0.25 is not added.
	// The request then turns to -1, meaning none, so the next pass plays on from there.
	EXPECT_FLOAT_EQ(float(tree->get("parameters/BT/In/time")), 1);
	EXPECT_EQ(tree->get("parameters/BT/Seek/seek_position"), Variant(-1.0));
	tree->advance(0.25f);
	EXPECT_FLOAT_EQ(float(tree->get("parameters/BT/In/time")), 1.25f);
	// A request written before a seek pass waits for the next ordinary one.
	tree->set("parameters/BT/Seek/seek_position", 0.0f);
	top->seek_next = true;
	top->seek_to = 3;
	tree->advance(0);
	EXPECT_FLOAT_EQ(float(tree->get("parameters/BT/In/time")), 3);
	tree->advance(0.25f);
	// The request for 0 outlived the seek to 3 and is carried out now. Zero is a real request; it
	// is the negative value that stands for none.
	EXPECT_FLOAT_EQ(float(tree->get("parameters/BT/In/time")), 0);
}

TEST_F(BlendTreeMixers, ANodeSharedByTwoEntriesOfAChainBlendsAsTwoCopiesWould) {
	// P's first input is Q; with one resource under both names it runs
	// inside its own processing and must still finish P's second input.
	float result[2];
	// The first round uses two separate resources and sets the reference value; the second puts
	// one resource under both names.
	for (int shared = 0; shared < 2; shared++) {
		bt.instance();
		top->children[0].node = bt;
		const Ref<AnimationNodeBlend2> p = blend2();
		const Ref<AnimationNodeBlend2> q = shared ? p : blend2();
		bt->add_node("P", p);
		bt->add_node("Q", q);
		const char *names[] = { "In0", "In1", "In2" };
		for (int i = 0; i < 3; i++) {
			bt->add_node(names[i], inputs[i]);
		}
		bt->connect_node("output", 0, "P");
		bt->connect_node("P", 0, "Q");
		bt->connect_node("P", 1, "In2");
		bt->connect_node("Q", 0, "In0");
		bt->connect_node("Q", 1, "In1");
		top->emit_signal("tree_changed");
		// Amounts belong to the entry's name, not to the resource, so a shared node still has two.
		// P at 0.5 and Q at 0.25 should weigh In0 by 0.5 * 0.75 = 0.375, In1 by 0.5 * 0.25 = 0.125
		// and In2 by 0.5.
		tree->set("parameters/BT/P/blend_amount", 0.5f);
		tree->set("parameters/BT/Q/blend_amount", 0.25f);
		errors.clear();
		tree->advance(0); // the tree's first pass (a seek), made in each case alike
		for (int i = 0; i < 3; i++) {
			tree->set("parameters/BT/" + String(names[i]) + "/time", 0.0f);
		}
		tree->advance(0.5f);
		EXPECT_EQ(errors.count(), 0u) << (shared ? "shared" : "two copies");
		result[shared] = x();
	}
	EXPECT_FLOAT_EQ(result[1], result[0]);
	// Equal results would prove nothing if both rounds had played nothing, so the value must also
	// be above 0.
	EXPECT_GT(result[0], 0);
	// A blend tree holding itself: its parameters stop at a bounded depth.
	Ref<AnimationNodeBlendTree> self;
	self.instance();
	self->add_node("Self", self);
	tree->set_tree_root(self);
	// The log is cleared after the root is set, so the errors counted below come from the pass
	// itself.
	errors.clear();
	tree->advance(0);
	EXPECT_TRUE(errors.count() >= 1u);
	// The entry makes the tree hold a reference to itself. Unless it is removed, the count could
	// never reach zero and the tree would outlive the test.
	self->remove_node("Self");
}

// A tree whose only owner is its own entry: removing that entry frees the
// tree, but only once its signals are out.
TEST(BlendTreeSelf, RemovingTheEntryThatLastHoldsTheTreeFreesItAfterItsSignals) {
	Ref<AnimationNodeBlendTree> self;
	self.instance();
	self->add_node("Self", self);
	AnimationNodeBlendTree *raw = self.ptr();
	// The id lets the test ask whether the object still exists without touching memory that may be
	// freed.
	const ObjectID id = raw->get_instance_id();
	self.unref(); // the entry is the last owner now
	ASSERT_NE(ObjectDB::get_instance(id), nullptr);
	// The object is destroyed in the course of its own method call, so raw must not be used after
	// this line.
	raw->remove_node("Self");
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

} // namespace QV_TEST_UNIT
