// From what the application asks for to an installed language and to the name of a pipeline.
#pragma once

#include "common/broker/broker.h"
#include "interfaces/ttseg.h"

namespace kx {

// As a pipeline description names it. The texts are NUL-terminated and last as long as the class.
struct InstalledLanguage {
  std::string_view name;
  std::string_view code;
  u16 id = 0;
};

// The first pipeline description that fits answers; kNotFound without one. Case does not count.
ErrorCode FindLanguageByName(const Broker& broker, std::string_view name, InstalledLanguage& found);
ErrorCode FindLanguageByCode(const Broker& broker, std::string_view code, InstalledLanguage& found);
ErrorCode FindLanguageById(const Broker& broker, u16 id, InstalledLanguage& found);

// An instance's voice. Until it is resolved, an empty text and a frequency of 0 mean "any".
struct VoiceRecord {
  // Replaces the selection by the installed voice that fits it best, and names the pipeline.
  ErrorCode Resolve(ObjectRef<ICompQuery> query, const ResourceBundle& rsrc);
  // Names the pipeline for the selection and the kind; kFailure when no description has that name.
  ErrorCode ComposePipelineName(const Broker& broker);

  bool has_pipeline() const { return pipeline[0] != '\0'; }

  char language[sizeof(VoiceRequest::language)]{};
  char voice[sizeof(VoiceRequest::voice)]{};
  u16 frequency_khz = 0;
  char voice_model[sizeof(VoiceRequest::voicemodel)]{};
  char document_type[sizeof(VoiceRequest::doc_type)]{};
  char pipeline[130]{};
  RequestKind kind = RequestKind::kText;
};

}  // namespace kx
