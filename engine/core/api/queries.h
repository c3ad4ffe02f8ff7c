// What is installed, in the records of the public API.
#pragma once

#include "core/api/api_class.h"

namespace kx {

// A language by its name or, without one, by its id.
struct LanguageKey {
  const char* name;
  u16 id;
};

// `count` is the capacity of `records`, which may be null, and becomes the number that there are.
ErrorCode GetLanguageList(const ApiClassRecord& engine, KX_LANGUAGE* records, u16& count);
ErrorCode GetVoiceList(const ApiClassRecord& engine, LanguageKey key, KX_VOICEINFO* records,
                       u16& count);
ErrorCode GetSpeechDBList(const ApiClassRecord& engine, LanguageKey key, const char* voice,
                          KX_SPEECHDBINFO* records, u16& count);

ErrorCode GetXtsInfo(const ApiClassRecord& engine, LanguageKey key, std::span<char> text);
ErrorCode GetClmInfo(const ApiClassRecord& engine, LanguageKey key, KX_CLMINFO& info);

}  // namespace kx
