// The text of an e-mail message, parsed by GMime from memory: the transfer encodings and
// charsets of its text parts are decoded; of alternatives, one part is read.
#include <gmime/gmime.h>

#include <memory>
#include <mutex>
#include <vector>

#include "engine/documents/Converters.h"
#include "engine/documents/MailHeaders.h"

namespace tarnwell::documents {
namespace {

template <class T>
struct Unref {
    void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using Ref = std::unique_ptr<T, Unref<T>>;

bool IsType(GMimeObject* part, const char* type, const char* subtype) {
    GMimeContentType* contentType = g_mime_object_get_content_type(part);
    return contentType && g_mime_content_type_is_type(contentType, type, subtype);
}

bool IsPlain(GMimeObject* part) {
    return GMIME_IS_TEXT_PART(part) && IsType(part, "text", "plain");
}
bool IsHtml(GMimeObject* part) {
    return GMIME_IS_TEXT_PART(part) && IsType(part, "text", "html");
}

// Of the alternatives, the plain text; else the HTML; else the first that holds parts.
GMimeObject* ChooseAlternative(GMimeMultipart* alternatives) {
    const int count = g_mime_multipart_get_count(alternatives);
    for (auto wanted : {IsPlain, IsHtml}) {
        for (int i = 0; i < count; ++i) {
            GMimeObject* part = g_mime_multipart_get_part(alternatives, i);
            if (wanted(part)) return part;
        }
    }
    for (int i = 0; i < count; ++i) {
        GMimeObject* part = g_mime_multipart_get_part(alternatives, i);
        if (GMIME_IS_MULTIPART(part) || GMIME_IS_MESSAGE_PART(part)) return part;
    }
    return nullptr;
}

void AppendPart(GMimeObject* part, TextBuilder& out) {
    std::unique_ptr<char, void (*)(gpointer)> text(g_mime_text_part_get_text(GMIME_TEXT_PART(part)),
                                                   g_free);
    if (!text) return;
    out.BlankLines(1);  // parts are set apart by a blank line
    if (IsHtml(part)) {
        HtmlToText(text.get(), out);
    } else {
        out.Append(std::string_view(text.get()));
    }
    out.EndLineIfAny();
}

}  // namespace

std::optional<std::string> EmailToText(std::string_view bytes, std::size_t budgetBytes) {
    // No field of a message at the start (a saved digest, notes): a text, read as such.
    const std::optional<HeaderBlock> block = FindHeaderBlock(bytes);
    if (!block || !block->messageField) return std::nullopt;

    static std::once_flag initialised;
    std::call_once(initialised, [] { g_mime_init(); });

    Budget budget(budgetBytes);
    // The parser wants the fields at the very start and an empty line after them: what
    // lies before the first field goes, and a body that follows the fields directly gets
    // its empty line, so that its parts are parsed rather than read as lines of text.
    std::string repaired;
    std::string_view message = bytes;
    if (block->begin > 0 || !block->emptyLineEnds) {
        budget.Take(bytes.size() + 2);
        const std::string_view fields = bytes.substr(block->begin, block->end - block->begin);
        repaired.reserve(bytes.size() + 2);
        repaired.append(fields);
        if (!block->emptyLineEnds) {
            if (!fields.empty() && fields.back() != '\n') repaired += '\n';
            const bool crlf = fields.size() >= 2 && fields[fields.size() - 2] == '\r';
            repaired += crlf ? "\r\n" : "\n";
        }
        repaired.append(bytes.substr(block->end));
        message = repaired;
    }

    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(message.data(), message.size()));
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    // GMime stops following parts past a nesting depth of its own and says so only through
    // its warnings: what lies deeper would be lost without a word.
    std::unique_ptr<GMimeParserOptions, void (*)(GMimeParserOptions*)> options(
        g_mime_parser_options_new(), g_mime_parser_options_free);
    bool tooDeep = false;
    g_mime_parser_options_set_warning_callback(
        options.get(),
        [](gint64, GMimeParserWarning code, const gchar*, gpointer flag) {
            if (code == GMIME_CRIT_NESTING_OVERFLOW) *static_cast<bool*>(flag) = true;
        },
        &tooDeep);
    Ref<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), options.get()));
    if (tooDeep) throw DocumentError(failures::kEmailTooDeep);
    if (!parsed) throw DocumentError(failures::kDamagedEmail);

    TextBuilder out(budget);
    // The parts in message order, without recursion: a stack of those still to read.
    std::vector<GMimeObject*> pending;
    if (GMimeObject* body = g_mime_message_get_mime_part(parsed.get())) pending.push_back(body);
    while (!pending.empty()) {
        GMimeObject* part = pending.back();
        pending.pop_back();
        if (GMIME_IS_MULTIPART(part)) {
            auto* multipart = GMIME_MULTIPART(part);
            if (IsType(part, "multipart", "alternative")) {
                if (GMimeObject* chosen = ChooseAlternative(multipart)) pending.push_back(chosen);
                continue;
            }
            for (int i = g_mime_multipart_get_count(multipart) - 1; i >= 0; --i) {
                pending.push_back(g_mime_multipart_get_part(multipart, i));
            }
        } else if (GMIME_IS_MESSAGE_PART(part)) {
            // A message forwarded as an attachment: its body in its place.
            GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
            if (GMimeObject* body = inner ? g_mime_message_get_mime_part(inner) : nullptr) {
                pending.push_back(body);
            }
        } else if (IsPlain(part) || IsHtml(part)) {
            AppendPart(part, out);
        }
    }
    return out.Take();
}

}  // namespace tarnwell::documents
