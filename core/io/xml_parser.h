#ifndef QV_XML_PARSER_H
#define QV_XML_PARSER_H

// XMLParser: a small non-validating pull parser for scripts. A whole
// document is loaded into one buffer (with a zero byte after it, which no
// scan passes); read() then steps forward one node at a time and exposes its
// type, name or text, attributes and start offset. No namespaces, document
// types or entities beyond amp, lt, gt, quot and apos. Malformed markup is no
// error: a node is whatever the scan makes of it. Text that runs to the end
// of the document is reported as a text node. One thread at a time.

#include "core/object/reference.h"
#include "core/templates/vector.h"

// One attribute of an element.
struct XMLParserAttribute {
	String name;
	String value; // references already replaced
};
DECLARE_RELOCATABLE(XMLParserAttribute)

class XMLParser : public Reference {
	QVCLASS(XMLParser, Reference);

public:
	enum NodeType {
		NODE_NONE,
		NODE_ELEMENT,
		NODE_ELEMENT_END,
		NODE_TEXT,
		NODE_COMMENT,
		NODE_CDATA,
		NODE_UNKNOWN
	};

	typedef XMLParserAttribute Attribute;

private:

	char *data = nullptr; // the document and one zero byte; null until loaded
	char *P = nullptr; // where the next read starts
	uint64_t length = 0; // document bytes, the zero byte not counted
	String node_string; // name of elements and end elements, text of the others
	bool empty_element = false; // the current element closed itself
	NodeType node_type = NODE_NONE;
	uint64_t node_offset = 0; // where the read that made the current node began
	Vector<Attribute> attributes; // of the last element, in document order

	void _parse_closing_xml_element();
	void _ignore_definition();
	bool _parse_cdata();
	void _parse_comment();
	void _parse_opening_xml_element();
	void _parse_current_node();
	// Reads the text before the next '<' (or the end) as a node; false when it is skippable whitespace.
	bool _parse_text();
	void _replace_data(char *p_data, uint64_t p_length);

protected:
	static void _bind_methods();

public:
	// The text with the five character references replaced, in one pass.
	static String _replace_special_characters(const String &p_text);

	Error read();
	NodeType get_node_type();
	String get_node_name() const;
	String get_node_data() const;
	uint64_t get_node_offset() const;
	int get_attribute_count() const;
	String get_attribute_name(int p_idx) const;
	String get_attribute_value(int p_idx) const;
	bool has_attribute(const String &p_name) const;
	String get_attribute_value(const String &p_name) const;
	// The value, or "" without a report when there is no such attribute.
	String get_attribute_value_safe(const String &p_name) const;
	bool is_empty() const;
	// Always 0: lines are not counted.
	int get_current_line() const;

	// Moves to the end element that closes the current element.
	void skip_section();
	// Reads the node at byte offset p_pos.
	Error seek(uint64_t p_pos);

	Error open(const String &p_path);
	Error open_buffer(const Vector<uint8_t> &p_buffer);

	~XMLParser() override;
};

#endif // QV_XML_PARSER_H
