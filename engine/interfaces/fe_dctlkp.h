// The operations of the dictionary service "fe/fe_dctlkp". Stages use the view of
// fe/support/dictionaries.h; docs/formats/dictionary.md describes the data.
//
// Keys are bytes and case matters. An absent key or sub-dictionary gives no entries and succeeds.
// A damaged sub-dictionary gives kIncompatibleData, and data that do not exist kBadArgument.
#pragma once

#include "common/base/mrblstring.h"
#include "interfaces/component_interface.h"
#include "interfaces/markers.h"

namespace kx {

inline constexpr ModuleInfo kDctLkpModule{"FE_DCTLKP", "5.0", 0x98};

// Which data a look-up searches. Any other value means the language's too.
enum class DctSource : u16 {
  kLanguage = 0,
  // The name followed by "C" in the data of all languages: the language-identification data for
  // "lidcfg", "mertfrq..." and "merwfrq...", else the system data.
  kCommon = 1,
  kVoice = 2,
};

// The entries are NUL-terminated copies, which may be cut in place. They last until the next
// look-up by anybody, whose key they may be.
struct DctLkpResult {
  char* const* entries = nullptr;
  u16 count = 0;  // on entry, the DctSource
  char separator = '\0';
};

struct IFeDctLkp : ObjectInterface {
  static constexpr std::string_view kType = "IFeDctLkp";
  static constexpr std::string_view kObjectName = "FE_DCTLKP";

  // Cuts the sentence text into basic tokens: runs of letters, of digits, of white space and "_",
  // or of one punctuation mark. A run also ends at a SET_TN, SET_LANG or SET_PHON marker; the
  // markers are sorted by position.
  ErrorCode (*Tokenize)(SafeHandle service, SafeHandle lingdb,
                        std::span<const MarkerT> markers) = nullptr;

  // Whether a look-up in any of the data, plain or by parts, could find the sub-dictionary.
  ErrorCode (*QueryDictExists)(SafeHandle service, std::string_view name, bool& exists) = nullptr;
  // The same for the language's data (kLanguage) or the language-identification data (kCommon).
  ErrorCode (*QueryLidDictExists)(SafeHandle service, std::string_view name, DctSource source,
                                  bool& exists) = nullptr;
  // Whether the setting "versioninfo" is present, and names a version before 5.2.5 but not 1.0.0.
  ErrorCode (*CheckVersion)(SafeHandle service, bool& older, bool& present) = nullptr;

  ErrorCode (*LookupUtf)(SafeHandle service, std::string_view name, std::string_view key,
                         DctLkpResult& result) = nullptr;

  // These replace each character by its canonical form: that of the map with this name, else that
  // of the map "normal", else its lower case.
  ErrorCode (*ConvertToCanonicalTokenUtf)(SafeHandle service, std::string_view map,
                                          mrblstring& text) = nullptr;
  ErrorCode (*ConvertToCanonicalWordUtf)(SafeHandle service, std::string_view map,
                                         mrblstring& text) = nullptr;

  // The word counts, in decimal, of the expressions that begin with `word`, as it is written or
  // else in its canonical form for `tag`.
  ErrorCode (*LookupMultiwordUtf)(SafeHandle service, std::string_view word, std::string_view name,
                                  std::string_view tag, DctLkpResult& result) = nullptr;

  // Whether the first character of the text is punctuation in the language.
  bool (*IsPunctUtf)(SafeHandle service, std::string_view text) = nullptr;

  // With one part, a plain look-up; with more, the first of name + "0", name + "1", ... that has
  // the key answers. With none, `result` stays as it is.
  ErrorCode (*PartLookupUtf)(SafeHandle service, std::string_view name, std::string_view key,
                             DctLkpResult& result, u8 parts) = nullptr;
  // The engine loads no add-on dictionaries, so this finds what PartLookupUtf finds.
  ErrorCode (*PartLookupAddonDct)(SafeHandle service, std::string_view name, std::string_view key,
                                  DctLkpResult& result, u8 parts) = nullptr;

  // A part of the language's data, or else the system data, as it is stored: kNotFound without it.
  // It may be unaligned, and lasts until the service is closed or reopened for another language.
  ErrorCode (*GetDataBlock)(SafeHandle service, std::string_view name, ByteSpan& block) = nullptr;
};

}  // namespace kx
