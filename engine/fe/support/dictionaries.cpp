#include "fe/support/dictionaries.h"

namespace kx {
namespace {

// Runs `look_up(DctLkpResult&)` on the given data.
template <class LookUp>
ErrorCode Fetch(DctSource source, DctEntries& entries, LookUp look_up) {
  DctLkpResult result{.count = u16(source)};
  const ErrorCode code = look_up(result);
  entries = code.ok() && result.entries != nullptr ? DctEntries(result)
                                                   : DctEntries({.separator = result.separator});
  return code;
}

}  // namespace

ErrorCode Dictionaries::Lookup(std::string_view name, std::string_view key, DctEntries& entries,
                               DctSource source) const {
  return Fetch(source, entries, [&](DctLkpResult& result) {
    return object_.Call(&IFeDctLkp::LookupUtf, name, key, result);
  });
}

ErrorCode Dictionaries::PartLookup(std::string_view name, std::string_view key, u8 parts,
                                   DctEntries& entries, DctSource source) const {
  return Fetch(source, entries, [&](DctLkpResult& result) {
    return object_.Call(&IFeDctLkp::PartLookupUtf, name, key, result, parts);
  });
}

ErrorCode Dictionaries::PartLookupAddon(std::string_view name, std::string_view key, u8 parts,
                                        DctEntries& entries) const {
  return Fetch(DctSource::kLanguage, entries, [&](DctLkpResult& result) {
    return object_.Call(&IFeDctLkp::PartLookupAddonDct, name, key, result, parts);
  });
}

ErrorCode Dictionaries::LookupMultiword(std::string_view name, std::string_view word,
                                        std::string_view tag, DctEntries& entries) const {
  return Fetch(DctSource::kLanguage, entries, [&](DctLkpResult& result) {
    return object_.Call(&IFeDctLkp::LookupMultiwordUtf, word, name, tag, result);
  });
}

bool Dictionaries::Exists(std::string_view name) const {
  bool exists = false;
  return object_.Call(&IFeDctLkp::QueryDictExists, name, exists).ok() && exists;
}

bool Dictionaries::ExistsForLid(std::string_view name, DctSource source) const {
  bool exists = false;
  return object_.Call(&IFeDctLkp::QueryLidDictExists, name, source, exists).ok() && exists;
}

ErrorCode Dictionaries::HasOldData(bool& old) const {
  bool older = false;
  bool present = false;
  const ErrorCode code = object_.Call(&IFeDctLkp::CheckVersion, older, present);
  old = code.ok() && older && present;
  return code;
}

}  // namespace kx
