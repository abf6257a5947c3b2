/*
 * Turns a loaded document into nodes by moving one cursor, P, through a zero-terminated buffer.
 * open and open_buffer build a new buffer and pass it to _replace_data, which owns it from then on
 * and puts P at its start. Each read notes the offset, then tries text, and otherwise lets the
 * character after '<' pick one of the markup scanners. A scanner fills the shared node fields and
 * leaves P behind what it consumed, so the next read continues there. The getters only look at
 * those fields, so their answers change with the next read, seek or skip_section.
 */
#include "core/io/xml_parser.h"

#include "core/io/file_access.h"
#include "core/object/class_db.h"

namespace {

// The five references: the replacement, then what follows the '&'.
const char *const REFERENCES[5] = { "&amp;", "<lt;", ">gt;", "\"quot;", "'apos;" };

inline bool is_white_space(char c) {
	return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// An empty or reversed range gives an empty string. _parse_comment relies on this: for "<!-->" its
// begin is four bytes after the '<' but its end only two.
String from_utf8(const char *p_begin, const char *p_end) {
	String s;
	if (p_end > p_begin) {
		s.parse_utf8(p_begin, (int)(p_end - p_begin)); // a decoding problem is reported there
	}
	return s;
}

// Whether the text at p_pos begins with p_what (all of it).
bool matches_at(const String &p_text, int p_pos, const char *p_what) {
	// The length is tested before the character is fetched, so a reference cut off by the end of
	// the text simply does not match.
	for (int i = 0; p_what[i]; i++) {
		if (p_pos + i >= p_text.length() || p_text[p_pos + i] != (CharType)p_what[i]) {
			return false;
		}
	}
	return true;
}

} // namespace

// Copies the text in pieces, where last marks the first character not yet copied. For "a&lt;b" the
// '&' is at 1: "a" and '<' are written, last becomes 5, and the tail "b" follows after the loop.
// Replaced text is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
String XMLParser::_replace_special_characters(const String &p_text) {
	int pos = p_text.find("&");
	if (pos == -1) {
		return p_text;
	}
	int last = 0;
	String out;
	// No reference is shorter than four characters, so an '&' among the last two cannot start one
	// and is copied with the tail.
	while (pos != -1 && pos < p_text.length() - 2) {
		int found = -1;
		for (int i = 0; i < 5 && found < 0; i++) {
			found = matches_at(p_text, pos + 1, REFERENCES[i] + 1) ? i : -1;
		}
		if (found >= 0) {
			out += p_text.substr(last, pos - last);
			out += (CharType)REFERENCES[found][0];
			// The replacement character in the table entry stands in for the '&', so the entry's
			// full length is also the reference's length in the text: 4 for "&lt;".
			pos += strlen(REFERENCES[found]);
		} else {
			// An unknown reference is kept as it stands: the '&' is copied too and the search
			// resumes right behind it.
			out += p_text.substr(last, pos - last + 1);
			pos += 1;
		}
		last = pos;
		pos = p_text.find("&", pos);
	}
	if (last < p_text.length()) {
		out += p_text.substr(last, p_text.length() - last);
	}
	return out;
}

// Enters with P on the '/'. Attributes and the empty flag are reset here, so they do not linger
// from the element before.
void XMLParser::_parse_closing_xml_element() {
	node_type = NODE_ELEMENT_END;
	empty_element = false;
	attributes.resize(0);
	++P;
	const char *begin = P;
	while (*P && *P != '>') {
		++P;
	}
	node_string = from_utf8(begin, P);
	if (*P) {
		++P;
	}
}

// For <?xml version="1.0"?> the node string is ?xml version="1.0"?, with both question marks and
// without the angle brackets.
void XMLParser::_ignore_definition() {
	node_type = NODE_UNKNOWN;
	const char *begin = P; // the '?' belongs to the text
	while (*P && *P != '>') {
		++P;
	}
	node_string = from_utf8(begin, P);
	if (*P) {
		++P;
	}
}

bool XMLParser::_parse_cdata() {
	// P still stands on the '!' when this returns false, which is where _parse_comment expects it.
	if (*(P + 1) != '[') {
		return false;
	}
	node_type = NODE_CDATA;
	// The eight bytes of "![CDATA[" are skipped unread.
	for (int count = 0; *P && count < 8; count++) {
		++P;
	}
	if (!*P) {
		return true;
	}
	const char *begin = P;
	const char *end = nullptr;
	while (*P && !end) {
		// Looking back two bytes is in bounds, since the opening has already been skipped. For
		// "<![CDATA[]]>" end equals begin and the text is empty. The content is taken raw, with no
		// references replaced.
		if (*P == '>' && *(P - 1) == ']' && *(P - 2) == ']') {
			end = P - 2;
		}
		++P;
	}
	// A section that is never closed consumes the rest of the document and gives an empty string.
	node_string = end ? from_utf8(begin, end) : String();
	return true;
}

void XMLParser::_parse_comment() {
	node_type = NODE_COMMENT;
	const char *open = P - 1; // the '<'
	++P;
	// Nested declarations belong to the same node.
	int count = 1;
	// Counts open angle brackets. In "<!DOCTYPE a [<!ELEMENT b ANY>]>" the count goes 1, 2, 1, 0,
	// so the inner '>' does not end the node.
	while (*P && count) {
		if (*P == '>') {
			--count;
		} else if (*P == '<') {
			++count;
		}
		++P;
	}
	// Without "<!--" in front and the last three bytes (a comment's "-->").
	node_string = from_utf8(open + 4, P - 3);
}

// Scans the name, then name and value pairs until '>' or '/'. P enters on the first character of
// the name, and the attribute list is rebuilt for this element.
void XMLParser::_parse_opening_xml_element() {
	node_type = NODE_ELEMENT;
	empty_element = false;
	attributes.resize(0);

	const char *start_name = P;
	while (*P && *P != '>' && !is_white_space(*P)) {
		++P;
	}
	const char *end_name = P;

	while (*P && *P != '>') {
		if (is_white_space(*P)) {
			++P;
		} else if (*P != '/') {
			const char *name_begin = P;
			while (*P && !is_white_space(*P) && *P != '=') {
				++P;
			}
			if (!*P) {
				return;
			}
			const char *name_end = P;
			++P;
			// Whatever lies between the name and the opening quote is skipped, so a = "1" reads
			// the same as a="1".
			while (*P && *P != '"' && *P != '\'') {
				++P;
			}
			if (!*P) {
				return; // cut off: the attributes read so far stay
			}
			const char quote = *P;
			++P;
			const char *value_begin = P;
			// Only the quote that opened the value closes it, so a value in single quotes may
			// contain double quotes.
			while (*P && *P != quote) {
				++P;
			}
			if (!*P) {
				return;
			}
			const char *value_end = P;
			++P;
			attributes.push_back({ from_utf8(name_begin, name_end), _replace_special_characters(from_utf8(value_begin, value_end)) });
		} else {
			++P;
			empty_element = true;
			break;
		}
	}

	// A self-closing tag without a space before the slash.
	if (end_name > start_name && *(end_name - 1) == '/') {
		--end_name;
		empty_element = true;
	}
	node_string = from_utf8(start_name, end_name);
	if (*P) {
		++P;
	}
}

void XMLParser::_parse_current_node() {
	++P; // the '<'
	switch (*P) {
		case '/':
			_parse_closing_xml_element();
			break;
		case '?':
			_ignore_definition();
			break;
		case '!':
			// The order matters: _parse_comment takes any declaration, so CDATA has to be tried
			// first.
			if (!_parse_cdata()) {
				_parse_comment();
			}
			break;
		default:
			_parse_opening_xml_element();
	}
}

// Only runs of at most two whitespace bytes are skipped: a newline and one tab give no node, a
// newline and two tabs give a text node. P has moved past the run in either case.
bool XMLParser::_parse_text() {
	const char *start = P;
	while (*P && *P != '<') {
		++P;
	}
	int64_t n = P - start;
	bool blank = n <= 2;
	for (int64_t i = 0; blank && i < n; i++) {
		blank = is_white_space(start[i]);
	}
	if (blank) {
		return false;
	}
	node_string = _replace_special_characters(from_utf8(start, P));
	node_type = NODE_TEXT;
	return true;
}

Error XMLParser::read() {
	// The signed casts matter for a length of 0: the limit becomes -1 and the read ends, where
	// unsigned arithmetic would wrap to a huge limit.
	if (!data || (int64_t)(P - data) >= (int64_t)length - 1 || !*P) {
		return ERR_FILE_EOF;
	}
	// Taken before any whitespace is skipped, so seeking to this offset reads the same node again.
	node_offset = P - data;
	if (*P != '<') {
		if (_parse_text()) {
			return OK;
		}
		if (!*P) {
			return ERR_FILE_EOF; // nothing but a little whitespace before the end
		}
	}
	_parse_current_node();
	return OK;
}

XMLParser::NodeType XMLParser::get_node_type() {
	return node_type;
}

String XMLParser::get_node_data() const {
	ERR_FAIL_COND_V(node_type != NODE_TEXT, "");
	return node_string;
}

// Refuses text nodes only. For comments, CDATA and '?' nodes this getter returns their content,
// which get_node_data refuses.
String XMLParser::get_node_name() const {
	ERR_FAIL_COND_V(node_type == NODE_TEXT, "");
	return node_string;
}

int XMLParser::get_attribute_count() const {
	return attributes.size();
}

String XMLParser::get_attribute_name(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, attributes.size(), "");
	return attributes[p_idx].name;
}

String XMLParser::get_attribute_value(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, attributes.size(), "");
	return attributes[p_idx].value;
}

bool XMLParser::has_attribute(const String &p_name) const {
	for (int i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name) {
			return true;
		}
	}
	return false;
}

// With duplicate names the first one wins. A missing name is reported as an error, unlike in
// get_attribute_value_safe.
String XMLParser::get_attribute_value(const String &p_name) const {
	int idx = -1;
	for (int i = 0; i < attributes.size() && idx < 0; i++) {
		idx = attributes[i].name == p_name ? i : -1;
	}
	ERR_FAIL_COND_V(idx < 0, "");
	return attributes[idx].value;
}

String XMLParser::get_attribute_value_safe(const String &p_name) const {
	for (int i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name) {
			return attributes[i].value;
		}
	}
	return "";
}

bool XMLParser::is_empty() const {
	return empty_element;
}

uint64_t XMLParser::get_node_offset() const {
	return node_offset;
}

int XMLParser::get_current_line() const {
	return 0;
}

void XMLParser::skip_section() {
	if (empty_element) {
		return;
	}
	// Counts elements still open, starting with the current one. From <a> in "<a><b/><c></c></a>"
	// the count stays 1 at b, rises to 2 at c, and falls to 1 and then 0 at the two end tags. The
	// end of the document also stops the loop.
	int tagcount = 1;
	while (tagcount && read() == OK) {
		if (get_node_type() == NODE_ELEMENT && !is_empty()) {
			++tagcount;
		} else if (get_node_type() == NODE_ELEMENT_END) {
			--tagcount;
		}
	}
}

Error XMLParser::seek(uint64_t p_pos) {
	ERR_FAIL_COND_V(!data, ERR_FILE_EOF);
	ERR_FAIL_COND_V(p_pos >= length, ERR_FILE_EOF);
	P = data + p_pos;
	return read();
}

// Takes ownership of p_data, which must have room for p_length + 1 bytes because the terminator is
// written here. The node fields keep their old values until the next read.
void XMLParser::_replace_data(char *p_data, uint64_t p_length) {
	if (data) {
		Memory::free_static(data);
	}
	data = p_data;
	length = p_length;
	data[length] = 0;
	P = data;
}

Error XMLParser::open_buffer(const Vector<uint8_t> &p_buffer) {
	ERR_FAIL_COND_V(p_buffer.size() == 0, ERR_INVALID_DATA);
	char *copy = (char *)Memory::alloc_static(p_buffer.size() + 1);
	// A refused copy would be written through null: a crash.
	ERR_FAIL_COND_V(!copy, ERR_OUT_OF_MEMORY);
	memcpy(copy, p_buffer.ptr(), p_buffer.size());
	_replace_data(copy, p_buffer.size());
	return OK;
}

Error XMLParser::open(const String &p_path) {
	Error err;
	FileAccess *file = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err != OK, err);

	uint64_t file_len = file->get_len();
	if (file_len < 1) {
		// With a length of 0, read reports the end and seek refuses any offset, even if an earlier
		// document is still in the buffer.
		length = 0;
		memdelete(file);
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"length < 1\" is true. Returned: ERR_FILE_CORRUPT");
		return ERR_FILE_CORRUPT;
	}
	// The document is read with one call whose count is an int: a longer
	// file would wrap the count and be taken in part.
	if (file_len > (uint64_t)INT32_MAX) {
		memdelete(file);
		ERR_FAIL_V_MSG(ERR_FILE_CANT_READ, "XML documents of 2 GiB or more are not supported.");
	}
	char *buffer = (char *)Memory::alloc_static(file_len + 1);
	if (!buffer) {
		memdelete(file);
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}
	// A file that shrank since its length was read keeps what arrived.
	int got = file->get_buffer((uint8_t *)buffer, (int)file_len);
	memdelete(file);
	// The old document is freed only here, after the new one has been read. A negative count is
	// treated as an empty document.
	_replace_data(buffer, got > 0 ? got : 0);
	return OK;
}

XMLParser::~XMLParser() {
	if (data) {
		Memory::free_static(data);
	}
}

void XMLParser::_bind_methods() {
	ClassDB::bind_method("read", &XMLParser::read);
	ClassDB::bind_method("get_node_type", &XMLParser::get_node_type);
	ClassDB::bind_method("get_node_name", &XMLParser::get_node_name);
	ClassDB::bind_method("get_node_data", &XMLParser::get_node_data);
	ClassDB::bind_method("get_node_offset", &XMLParser::get_node_offset);
	ClassDB::bind_method("get_attribute_count", &XMLParser::get_attribute_count);
	ClassDB::bind_method("get_attribute_name", &XMLParser::get_attribute_name);
	// The cast picks one of the two overloads. They are bound under different names, the one
	// taking a string as get_named_attribute_value.
	ClassDB::bind_method("get_attribute_value", (String(XMLParser::*)(int) const) & XMLParser::get_attribute_value);
	ClassDB::bind_method("has_attribute", &XMLParser::has_attribute);
	ClassDB::bind_method("get_named_attribute_value", (String(XMLParser::*)(const String &) const) & XMLParser::get_attribute_value);
	ClassDB::bind_method("get_named_attribute_value_safe", &XMLParser::get_attribute_value_safe);
	ClassDB::bind_method("is_empty", &XMLParser::is_empty);
	ClassDB::bind_method("get_current_line", &XMLParser::get_current_line);
	ClassDB::bind_method("skip_section", &XMLParser::skip_section);
	ClassDB::bind_method("seek", &XMLParser::seek);
	ClassDB::bind_method("open", &XMLParser::open);
	ClassDB::bind_method("open_buffer", &XMLParser::open_buffer);

	// Must stay in the order of NodeType, since the index is bound as the constant's value.
	// NODE_UNKNOWN has to remain the last entry for the loop to cover them all.
	static const char *const NAMES[] = { "NODE_NONE", "NODE_ELEMENT", "NODE_ELEMENT_END", "NODE_TEXT", "NODE_COMMENT", "NODE_CDATA", "NODE_UNKNOWN" };
	for (int i = 0; i <= NODE_UNKNOWN; i++) {
		ClassDB::bind_integer_constant(get_class_static(), "NodeType", NAMES[i], i);
	}
}
