#include "fe/input/blocks/external_data.h"

#include "fe/input/blocks/parser_setup.h"
#include "fe/support/data_names.h"

namespace kx {
namespace {

enum class Event { kLoadFailed = 1800 };

constexpr ModuleInfo kLoaderModule{"PP_EXTDATA", "5.0", kTextParserModule.id};
constexpr u32 kNewestVersion = RiffVersion(5, 2, 4);
constexpr size_t kLanguageSuffixLength = 4;  // a slash and three letters

}  // namespace

ErrorCode ExternalData::GetIndex(size_t& index) const {
  index = std::max<size_t>(registrations_.size(), 1) - 1;
  return registrations_.empty() ? kTextParserModule.Error(Reason::kBadArgument) : kOk;
}

ErrorCode ExternalData::UnregisterModule(size_t index) {
  if (index >= registrations_.size()) return kTextParserModule.Error(Reason::kBadArgument);
  registrations_[index].reader = nullptr;
  return kOk;
}

void ExternalData::FreeData() {
  for (const Registration& registration : registrations_) {
    if (registration.reader != nullptr) registration.free(registration.reader);
  }
  registrations_.Clear();
}

ErrorCode ExternalData::LoadSpecificData(u32 form, std::optional<u32> only_chunk,
                                         std::string_view module_path) {
  const DataNames names(*rsrc_.paramc);
  KX_TRY(names.Require({kLangCodeParameter}));
  if (names.packaged()) KX_TRY(names.Require({kFeCfgParameter}));
  mrblstring name(rsrc_.heap);
  KX_TRY(module_.Relabel(names.Build(name, {module_path, "/", names.language()},
                                     {.prefix = DataPrefix::kByConfiguration})));

  const ErrorCode code = ReadDataFile(form, name, only_chunk);
  if (code.ok() || code.Is(Reason::kOutOfMemory) || code.Is(Reason::kBadData) || names.packaged())
    return code;
  // A file without a language code serves all languages, but does not stand in for a damaged one.
  name.Truncate(name.size() - kLanguageSuffixLength);
  return ReadDataFile(form, name, only_chunk);
}

ErrorCode ExternalData::ReadDataFile(u32 form, std::string_view name,
                                     std::optional<u32> only_chunk) {
  mrblriff_reader riff(rsrc_);
  KX_TRY(riff.ObjOpen(RiffSource::kBrokerQuietly, name, form, kNewestVersion));
  KX_TRY(riff.RequireWholeForm());
  KX_TRY(riff.ForEachChunk([&](const RiffChunk& chunk) {
    return only_chunk.value_or(chunk.id) == chunk.id ? LoadChunk(riff, chunk.id) : kOk;
  }));
  return riff.ObjClose();
}

ErrorCode ExternalData::LoadChunk(mrblriff_reader& riff, u32 chunk_id) {
  for (const Registration& registration : registrations_) {
    if (registration.chunk_id != chunk_id || registration.reader == nullptr) continue;
    return Log(rsrc_, kLoaderModule)
        .Report(registration.load(registration.reader, riff), Event::kLoadFailed,
                {"loading_type", FourCCText(chunk_id).CStr()});
  }
  return kOk;
}

}  // namespace kx
