/*
 * Finds the cross-language rules of the current language and hands them to an ICLM object, which
 * is also registered for others to use. A riff resource is tried first, then a plain data file.
 * rules_ is only a view into whichever of chunk_ and plain_data_ supplied them, so all three are
 * dropped together, after the object has been told to unload.
 */
#include "fe/core/lingdb_stages/cross_language_map.h"

#include "common/broker/broker.h"
#include "fe/support/data_names.h"

namespace kx {
namespace {

constexpr size_t kMaxLanguageList = 256;
constexpr size_t kRuleAlignment = 4;

}  // namespace

ErrorCode CrossLanguageMap::Open() {
  KX_TRY(rsrc_.broker->OpenComponent("fe_clm", rsrc_, object_));
  return registration_.Open(rsrc_, ICLM::kObjectName, {1, object_.table(), object_.handle()});
}

// The rules go first, since unloading them calls the object, and the registration goes before the
// object whose handle it holds.
ErrorCode CrossLanguageMap::Close() {
  UnloadRules();
  registration_.Close().Ignore();
  return object_.Close();
}

void CrossLanguageMap::UnloadRules() {
  if (has_rules()) object_.Call(&ICLM::UnloadSettings).Ignore();
  rules_ = {};
  chunk_ = {};
  plain_data_ = {};
}

ErrorCode CrossLanguageMap::LoadRules() {
  UnloadRules();
  const DataNames names(*rsrc_.paramc);
  KX_TRY(names.Require({kLangCodeParameter}));

  mrblriff_reader riff(rsrc_);
  ErrorCode result =
      riff.ObjOpen(RiffSource::kBrokerQuietly, "clm", FourCC("CLMP"), RiffVersion(5, 2, 4));
  if (result.ok()) {
    // A resource that opens but does not list the language leaves the rules empty; the plain file
    // is not tried then.
    result = ReadChunk(riff, names.language());
  } else if (!result.Is(Reason::kOutOfMemory)) {
    mrblstring name(rsrc_.heap);
    KX_TRY(names.Build(name, {"clm/", names.language()}));
    result = ReadPlainData(name);
  }
  if (result.ok() && has_rules()) result = object_.Call(&ICLM::LoadSettings, rules_);
  if (result.failed()) UnloadRules();
  return result;
}

ErrorCode CrossLanguageMap::ReadChunk(mrblriff_reader& riff, std::string_view language) {
  mrblstring wanted(rsrc_.heap);
  mrblstring listed(rsrc_.heap);
  KX_TRY(wanted.Assign(language));
  MakeLower(wanted.span());
  bool found = false;
  return riff.ForEachChunk([&](const RiffChunk&) {
    if (found) return kOk;
    ByteReader in;
    KX_TRY(riff.GetChunkData(in));
    KX_TRY(riff.ReadStringZ(in, listed));
    MakeLower(listed.span());
    found = Contains(Slice(listed, 0, kMaxLanguageList), wanted);
    if (!found) return kOk;
    in.Align(kRuleAlignment);
    KX_TRY(riff.DetachChunkData(chunk_));
    // The rules are the tail of the chunk: if the list takes 9 of 100 bytes, alignment skips to 12
    // and the last 88 are taken.
    rules_ = chunk_.bytes().last(in.remaining());
    return kOk;
  });
}

ErrorCode CrossLanguageMap::ReadPlainData(std::string_view name) {
  const ErrorCode opened = rsrc_.broker->DataOpen(name, plain_data_, Report::kQuietly);
  if (opened.failed()) return opened.Is(Reason::kOutOfMemory) ? opened : kOk;
  return plain_data_.DataMap(0, kToEnd, rules_);
}

}  // namespace kx
