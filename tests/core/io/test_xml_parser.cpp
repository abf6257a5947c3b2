// XMLParser: the nodes a document gives, its references and offsets, and
// documents cut off anywhere.

#include "core/io/xml_parser.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

Ref<XMLParser> open_text(const std::string &p_text) {
	Ref<XMLParser> p;
	p.instance();
	Vector<uint8_t> buf;
	for (char c : p_text) {
		buf.push_back((uint8_t)c);
	}
	EXPECT_EQ(p->open_buffer(buf), OK);
	return p;
}

// Every node as "type:name-or-text[attr=value,...]/" and its offset, until the end.
std::string walk(const Ref<XMLParser> &p, std::vector<uint64_t> *r_offsets = nullptr) {
	std::string out;
	for (int guard = 0; guard < 100 && p->read() == OK; guard++) {
		XMLParser::NodeType t = p->get_node_type();
		String name = t == XMLParser::NODE_TEXT ? p->get_node_data() : p->get_node_name();
		out += std::to_string(t) + ":" + name.utf8().get_data();
		if (t == XMLParser::NODE_ELEMENT) {
			for (int i = 0; i < p->get_attribute_count(); i++) {
				out += std::string(i ? "," : "[") + p->get_attribute_name(i).utf8().get_data() + "=" + p->get_attribute_value(i).utf8().get_data();
			}
			out += p->get_attribute_count() ? "]" : "";
			out += p->is_empty() ? "/" : "";
		}
		out += "|";
		if (r_offsets) {
			r_offsets->push_back(p->get_node_offset());
		}
	}
	return out;
}

} // namespace

TEST(XMLParser, NodesOfADocument) {
	Ref<XMLParser> p = open_text("<?xml version=\"1.0\"?><!DOCTYPE d [<!ELEMENT a ANY>]><root a = \"1\" b='x\"y'>"
								 "<c/><d /> <e>1 &lt; 2</e>   <!--note--><![CDATA[<raw>]]></root >x");
	EXPECT_EQ(walk(p), "6:?xml version=\"1.0\"?|4:CTYPE d [<!ELEMENT a ANY|1:root[a=1,b=x\"y]|1:c/|1:d/|1:e|3:1 < 2|2:e|"
					   "3:   |4:note|5:<raw>|2:root |");
	// The last byte of a document never starts a node.
	EXPECT_EQ(p->read(), ERR_FILE_EOF);
	EXPECT_EQ(walk(open_text("x")), "");
	EXPECT_EQ(p->get_current_line(), 0);
}

TEST(XMLParser, References) {
	struct Case {
		const char *in;
		const char *out;
	};
	const Case cases[] = {
		{ "1 &lt; 2", "1 < 2" }, { "5&gt;3", "5>3" }, { "&amp;lt;", "&lt;" }, { "&#65;", "&#65;" },
		{ "&nbsp;", "&nbsp;" }, { "&lt", "&lt" }, { "&quot;&apos;", "\"'" }, { "ab&", "ab&" }, { "plain", "plain" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(XMLParser::_replace_special_characters(c.in), c.out) << c.in;
	}
}

TEST(XMLParser, OffsetsSeekAndSkip) {
	std::string doc = "<a>\n<b x='1'><c/><b2></b2></b>\n<d/></a>";
	Ref<XMLParser> p = open_text(doc);
	std::vector<uint64_t> offsets;
	walk(p, &offsets);
	EXPECT_EQ(offsets[1], 3u); // skipped whitespace belongs to the next tag's read
	// Seeking to a recorded offset reads the same node again.
	ASSERT_EQ(p->seek(offsets[1]), OK);
	EXPECT_EQ(p->get_node_name(), "b");
	EXPECT_EQ(p->get_attribute_value("x"), "1");
	p->skip_section();
	EXPECT_EQ(p->get_node_type(), XMLParser::NODE_ELEMENT_END);
	EXPECT_EQ(p->get_node_name(), "b");

	ErrorCapture capture;
	EXPECT_EQ(p->seek(doc.size()), ERR_FILE_EOF);
	EXPECT_EQ(capture.last(), "Condition \"p_pos >= length\" is true. Returned: ERR_FILE_EOF");
	EXPECT_EQ(p->get_node_data(), "");
	EXPECT_EQ(capture.last(), "Condition \"node_type != NODE_TEXT\" is true. Returned: \"\"");
	EXPECT_EQ(p->get_attribute_value("nope"), "");
	EXPECT_EQ(capture.last(), "Condition \"idx < 0\" is true. Returned: \"\"");
	EXPECT_EQ(p->get_attribute_value_safe("nope"), "");
	EXPECT_EQ(p->get_attribute_name(5), "");
	Ref<XMLParser> fresh;
	fresh.instance();
	EXPECT_EQ(fresh->seek(0), ERR_FILE_EOF);
	EXPECT_EQ(capture.last(), "Condition \"!data\" is true. Returned: ERR_FILE_EOF");
	EXPECT_EQ(fresh->open_buffer(Vector<uint8_t>()), ERR_INVALID_DATA);
}

TEST(XMLParser, CutOffDocumentsEndCleanly) {
	// Every prefix of a document with each kind of construct: the scans stop
	// at the end, and reading always reaches ERR_FILE_EOF.
	std::string doc = "<?pi x?><!-- c --><![CDATA[d]]><e a=\"1\" b='2'>t &amp; u</e><f/>tail";
	for (size_t n = 1; n <= doc.size(); n++) {
		Ref<XMLParser> p = open_text(doc.substr(0, n));
		int reads = 0;
		while (p->read() == OK) {
			ASSERT_LT(++reads, 50) << n;
		}
	}
	// A CDATA section without its end is empty text, then the end.
	Ref<XMLParser> p = open_text("<![CDATA[never closed");
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(p->get_node_type(), XMLParser::NODE_CDATA);
	EXPECT_EQ(p->get_node_name(), "");
	EXPECT_EQ(p->read(), ERR_FILE_EOF);
}

TEST(XMLParser, OpensFiles) {
	TempDir dir;
	dir.write("d.xml", "<a>b</a>");
	dir.write("empty.xml", "");
	Ref<XMLParser> p;
	p.instance();
	ASSERT_EQ(p->open(dir.str("d.xml")), OK);
	EXPECT_EQ(walk(p), "1:a|3:b|2:a|");
	ErrorCapture capture;
	EXPECT_EQ(p->open(dir.str("empty.xml")), ERR_FILE_CORRUPT);
	EXPECT_EQ(capture.last(), "Condition \"length < 1\" is true. Returned: ERR_FILE_CORRUPT");
	EXPECT_EQ(p->read(), ERR_FILE_EOF);
	EXPECT_EQ(p->open(dir.str("missing.xml")), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(capture.last(), "Condition \"err != OK\" is true. Returned: err");
}

// With little address space left, the parser's own copy of a 4 MiB buffer
// is refused: the open fails and nothing is copied into the missing block.
TEST(XMLParser, ACopyTheAllocatorRefuses) {
	if (!in_allocation_capped_child("XMLParser.ACopyTheAllocatorRefuses", 8)) {
		return;
	}
	Vector<uint8_t> buf;
	ASSERT_EQ(buf.resize(4 << 20), OK);
	memset(buf.ptrw(), ' ', buf.size());
	Ref<XMLParser> p;
	p.instance();
	expect_refused_calls({
			{ "open_buffer", [&]() {
				 AddressSpaceRoom room(1 << 20);
				 return p->open_buffer(buf) == ERR_OUT_OF_MEMORY;
			 } },
	});
	end_allocation_capped_body();
}

// The whole document is read with one call whose count is an int: a file of
// 2^31 - 1 bytes still fits it and goes on to its copy (refused here, under
// the cap), one byte more is refused before anything is allocated. Sparse
// files: no gigabytes are written.
TEST(XMLParser, DocumentsUpToTheLargestReadCount) {
	if (!in_allocation_capped_child("XMLParser.DocumentsUpToTheLargestReadCount")) {
		return;
	}
	TempDir dir;
	const std::pair<const char *, off_t> files[] = { { "fits.xml", off_t(INT32_MAX) }, { "over.xml", off_t(INT32_MAX) + 1 } };
	for (const auto &f : files) {
		dir.write(f.first, "<a/>");
		ASSERT_EQ(truncate(dir.path(f.first).c_str(), f.second), 0);
	}
	Ref<XMLParser> p;
	p.instance();
	ErrorCapture capture;
	EXPECT_EQ(p->open(dir.str("fits.xml")), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(p->open(dir.str("over.xml")), ERR_FILE_CANT_READ);
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ(capture.errors.back().message, "XML documents of 2 GiB or more are not supported.");
	end_allocation_capped_body();
}

} // namespace QV_TEST_UNIT
