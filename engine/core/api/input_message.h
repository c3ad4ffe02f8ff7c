// The input of a request: a stream service of its own, into which the caller's text is written.
#pragma once

#include "core/api/api_instance.h"

namespace kx {

using InputMessage = OwnedObject<ISynthStream>;

// The text of a record that a request accepts.
ErrorCode CheckInput(const KX_INTEXT* input, std::string_view& text);

// Makes the character type that the application chose that of the input.
ErrorCode SetMimeTypeAccordingToTextFormat(ApiInstanceRecord& instance);

// Writes the text, and ahead of it the escape sequence that the kind or the text mode calls for.
ErrorCode CreateMessageWithText(ApiInstanceRecord& instance, std::string_view text,
                                RequestKind kind, InputMessage& message);

}  // namespace kx
