#include "core/streams/input_log.h"

#include "common/runtime/param_container.h"
#include "interfaces/synth_stream.h"

namespace kx {
namespace {

enum class Event { kInputText = 17, kRewrittenText = 20 };

constexpr std::string_view kCharset = ";charset=";

bool IsMarkup(std::string_view type) {
  return type == kSsmlContentType || type == "text/html" || type == "text/email" ||
         type == "text/xml";
}

std::string_view PrintableForm(const char& ch) {
  constexpr std::string_view kEscapes[] = {"\\a", "\\b", "\\t", "\\n", "\\v", "\\f", "\\r"};
  if (ch == '\x1b') return "<ESC>";
  if (InRange(u8(ch), '\a', '\r')) return kEscapes[ch - '\a'];
  if (ch != '\0' && u8(ch) < ' ') return "<SPC>";
  return {&ch, 1};
}

std::string_view MimeTypeOf(std::string_view content_type, const ParamContainer& params) {
  if (IsMarkup(content_type)) return content_type;
  const std::string_view declared = params.TextOr("inputmimetype");
  return declared.empty() ? content_type.substr(0, content_type.find(kCharset)) : declared;
}

}  // namespace

bool IsInputContentType(std::string_view content_type) {
  return content_type == kUtf8TextContentType || content_type == kUtf16TextContentType ||
         IsMarkup(content_type);
}

ErrorCode MakePrintable(std::string_view text, mrblstring& printable) {
  printable.Clear();
  for (const char& ch : text) KX_TRY(printable.Append(PrintableForm(ch)));
  return kOk;
}

void LogInputText(const ResourceBundle& rsrc, const Log& log, const mrblstring& content_type,
                  ByteSpan text, std::string_view rule_result) {
  const std::string_view encoding = rsrc.paramc->TextOr("ssmldocumentencoding");
  mrblstring with_charset(rsrc.heap);
  if (IsMarkup(content_type) && !encoding.empty()) {
    with_charset.AssignAll({content_type, kCharset, encoding}).Ignore();
  }
  mrblstring text_id(rsrc.heap);
  log.OutBinary(kLogError, "input text",
                (with_charset.empty() ? content_type : with_charset).CStr(), text, &text_id);

  const std::string_view mime = MimeTypeOf(content_type, *rsrc.paramc);
  if (text_id.empty()) return log.OutEvent(Event::kInputText, {"MIME", mime, "TXSZ", text.size()});
  log.OutEvent(Event::kInputText, {"MIME", mime, "TXID", text_id, "TXSZ", text.size()});
  if (!rule_result.empty()) {
    log.OutEvent(Event::kRewrittenText, {"TXID", text_id, "P_TEXT", rule_result});
  }
}

}  // namespace kx
