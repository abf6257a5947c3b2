/*
 * Parses a gettext catalogue line by line as a small state machine. A msgid line closes the pair
 * before it and a msgstr line switches to the translation; quoted text, on those lines or on lines
 * after them, is appended to the current one. The text of the empty id is kept aside as the header
 * and is read for the locale once the whole input has been parsed.
 */
#include "core/config/translation_loader_po.h"

#include "core/config/translation.h"
#include "core/io/file_access.h"

// Where the closing quote of a quoted PO text lies (-1: none); a backslash
// makes the next character part of the text.
static int _closing_quote(const String &p_text) {
	for (int i = 0; i < p_text.length(); i++) {
		if (p_text[i] == '\\') {
			// Stepping over the escaped character keeps \" inside the text, while in \\" the quote
			// does close it.
			i++;
		} else if (p_text[i] == '"') {
			return i;
		}
	}
	return -1;
}

RES TranslationLoaderPO::load_translation(FileAccess *p_f, Error *r_error) {
	enum Status {
		STATUS_NONE,
		STATUS_READING_ID,
		STATUS_READING_STRING,
	};

	Status status = STATUS_NONE;
	String msg_id;
	String msg_str;
	String config;
	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}
	Ref<Translation> translation;
	translation.instance();
	bool skip_this = false;
	bool skip_next = false;

	// Runs at each msgid for the pair before it, and once after the loop for the last pair. The
	// header is kept even when it is marked fuzzy, as skip_this is checked only for a non-empty
	// id.
	auto finish_entry = [&]() {
		if (msg_id != "") {
			if (!skip_this) {
				translation->add_message(msg_id, msg_str);
			}
		} else if (config == "") {
			config = msg_str;
		}
	};
	// A line the catalogue cannot hold ends the load here, so its report
	// names this function (a helper would report under its own name).
	bool failed = false;
	while (true) {
		String l = p_f->get_line().strip_edges();
		const bool is_eof = p_f->eof_reached();

		if (is_eof && l.empty()) {
			failed = status == STATUS_READING_ID;
			break;
		}

		if (l.begins_with("msgid")) {
			// Also catches "msgid_plural", which begins with "msgid" and follows one directly.
			if (status == STATUS_READING_ID) {
				failed = true;
				break;
			}
			finish_entry();
			l = l.substr(5, l.length()).strip_edges();
			status = STATUS_READING_ID;
			msg_id = "";
			msg_str = "";
			// The fuzzy mark stands in a comment above its msgid, so it is noted for the next
			// entry and takes effect here.
			skip_this = skip_next;
			skip_next = false;
		}

		if (l.begins_with("msgstr")) {
			if (status != STATUS_READING_ID) {
				failed = true;
				break;
			}
			l = l.substr(6, l.length()).strip_edges();
			status = STATUS_READING_STRING;
		}

		if (l == "" || l.begins_with("#")) {
			if (l.find("fuzzy") != -1) {
				skip_next = true;
			}
			if (is_eof) {
				break;
			}
			continue;
		}

		if (!l.begins_with("\"") || status == STATUS_NONE) {
			failed = true;
			break;
		}
		l = l.substr(1, l.length());
		const int end_pos = _closing_quote(l);
		if (end_pos == -1) {
			failed = true;
			break;
		}
		l = l.substr(0, end_pos).c_unescape();
		if (status == STATUS_READING_ID) {
			msg_id += l;
		} else {
			msg_str += l;
		}
		// A last line without a line break has been handled by now, so the loop can end.
		if (is_eof) {
			break;
		}
	}

	memdelete(p_f);
	if (failed) {
		ERR_FAIL_V(RES());
	}
	if (status == STATUS_READING_STRING) {
		finish_entry();
	}
	ERR_FAIL_COND_V(config == "", RES());

	const Vector<String> configs = config.split("\n");
	for (int i = 0; i < configs.size(); i++) {
		const String c = configs[i].strip_edges();
		// Split at the first colon: "Language: pt_BR" gives the property "Language" and the value
		// "pt_BR".
		const int p = c.find(":");
		if (p == -1) {
			continue;
		}
		const String prop = c.substr(0, p).strip_edges();
		const String value = c.substr(p + 1, c.length()).strip_edges();
		if (prop == "X-Language" || prop == "Language") {
			translation->set_locale(value);
		}
	}
	if (r_error) {
		*r_error = OK;
	}
	return translation;
}

RES TranslationLoaderPO::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND_V(!f, RES());
	return load_translation(f, r_error);
}

void TranslationLoaderPO::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("po");
}

bool TranslationLoaderPO::handles_type(const String &p_type) const {
	return p_type == "Translation";
}

String TranslationLoaderPO::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == "po" ? "Translation" : String();
}
