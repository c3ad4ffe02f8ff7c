// The component query: what is installed, as the pipeline descriptions tell it, and which pipeline
// best serves a wanted voice. Texts are NUL-terminated; a value too long for its field is cut.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

class Broker;
class ParamContainer;

inline constexpr std::string_view kCompQueryObjectName = "COMPQUERY";
inline constexpr std::string_view kCompQueryComponentName = "compquery";

// In a request, an empty text or a frequency of 0 means "any".
struct VoiceRequest {
  char language[64]{};  // a name, or an IETF tag such as "en-us"
  char langcode[8]{};
  char langietf[64]{};
  char voice[32]{};
  char gender[16]{};
  u32 frequency = 0;  // Hz
  char voicemodel[32]{};
  char logged_only[2][12]{};
  char doc_type[16]{};
  char output_type[16]{};
  char age[12]{};
  char langgroup[8]{};
};

struct CompQueryProduct {
  char name[64]{};
  char id[32]{};  // what the lists take as `product`
  char version[12]{};
};

inline constexpr CompQueryProduct kEngineProduct{"Kalimorix v5.2", "eng/kalimorix", "5.2.4"};

struct CompQueryLanguage {
  char language[64]{};
  char langcode[8]{};
  char langversion[12]{};
  u16 langid = 0;
};

struct CompQueryVoice {
  char voice[32]{};
  char language[64]{};
  char age[12]{};
  char gender[16]{};
  char voiceversion[12]{};
};

struct CompQueryDocType {
  char doc_type[32]{};
  char language[64]{};
  char unused[12]{};
  char vendor[64]{};
  char langversion[12]{};
};

struct CompQuerySpeechDB {
  char language[64]{};
  char voice[32]{};
  char voiceversion[12]{};
  char voicemodel[32]{};
  u16 frequency_khz = 0;
};

struct CompQueryClmInfo {
  char file_version[64]{};
  char source_version[2048]{};
  char language_entry[2048]{};
};

// What GetXTSInfo answers for a language without an entry. It is no failure, but has the reason.
inline constexpr ErrorCode kNoXtsEntry{u32(Reason::kNotFound)};

// A list fills `records` and sets `count` to the number that there are. With more than fit it
// answers kNoRoom; without any room it only counts.
struct ICompQuery : ObjectInterface {
  static constexpr std::string_view kType = "ICompQuery";

  ErrorCode (*GetProductList)(SafeHandle query, std::span<CompQueryProduct> records,
                              u32* count) = nullptr;
  ErrorCode (*GetLanguageList)(SafeHandle query, const char* product,
                               std::span<CompQueryLanguage> records, u32* count) = nullptr;
  ErrorCode (*GetVoiceList)(SafeHandle query, const char* product, const char* language,
                            std::span<CompQueryVoice> records, u32* count) = nullptr;
  ErrorCode (*GetDocTypeList)(SafeHandle query, const char* product, const char* language,
                              std::span<CompQueryDocType> records, u32* count) = nullptr;
  ErrorCode (*GetSpeechDBList)(SafeHandle query, const char* product, const char* language,
                               const char* voice, std::span<CompQuerySpeechDB> records,
                               u32* count) = nullptr;

  // Completes the request with the pipeline that satisfies it and keeps most of the setting in
  // `params`; kModuleNotFound without one. A null broker or container means the query's own.
  ErrorCode (*FindVoice)(SafeHandle query, const Broker* broker, const ParamContainer* params,
                         VoiceRequest& request) = nullptr;
  // "pipeline/language/voice/kHz/model/document type/output type"
  ErrorCode (*GetPipelineName)(SafeHandle query, const VoiceRequest& request,
                               std::span<char> name) = nullptr;
  // FindVoice without the public event for a failure.
  ErrorCode (*FindVoiceEx)(SafeHandle query, const Broker* broker, const ParamContainer* params,
                           VoiceRequest& request) = nullptr;

  // These two use only the language's code.
  ErrorCode (*GetXTSInfo)(SafeHandle query, const char* product, const CompQueryLanguage* language,
                          std::span<char> text) = nullptr;
  ErrorCode (*GetCLMInfo)(SafeHandle query, const char* product, const CompQueryLanguage* language,
                          CompQueryClmInfo& info) = nullptr;
};

}  // namespace kx
