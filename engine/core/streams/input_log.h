// Writing a request's input text to the log, as the parameter "loginputtext" asks.
#pragma once

#include "common/runtime/log.h"

namespace kx {

// Whether a stream of this type, in lower case, can hold a request's input.
bool IsInputContentType(std::string_view content_type);

// `text` with its control characters spelled out.
ErrorCode MakePrintable(std::string_view text, mrblstring& printable);

// `rule_result` is what the rewriting rules made of the text, or empty.
void LogInputText(const ResourceBundle& rsrc, const Log& log, const mrblstring& content_type,
                  ByteSpan text, std::string_view rule_result);

}  // namespace kx
