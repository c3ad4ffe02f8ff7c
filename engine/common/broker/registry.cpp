// Registering, finding and writing out component headers.
#include "common/broker/registry.h"

#include "common/broker/header_text.h"
#include "common/runtime/log.h"

namespace kx {
namespace {

constexpr size_t kTypicalHeaderSize = 500;

// Whatever stands before the first declaration, a byte-order mark for one, goes with its line.
std::string_view SkipLeadingLine(std::string_view text) {
  constexpr std::string_view kLineEnds = "\r\n";
  const size_t line_end = text.find_first_of(kLineEnds);
  if (text.starts_with("<?xml") || line_end == text.npos) return text;
  return TrimLeft(text.substr(line_end), kLineEnds);
}

}  // namespace

ErrorCode Registry::Register(std::string_view source, TagMap tags) {
  const mrblstring* name = FindText(tags, kTagBrokerString);
  if (name == nullptr) return kUnknownTag;
  const Log log(rsrc_, kBrokerModule);
  KX_LOG(log, kLogCalls, "brkhlp_AddNewAddOn: detect= %s", name->CStr());

  const std::string_view key = *name;
  const ErrorCode result = lock_.Locked([&] {
    return headers_.Insert(key, {std::move(tags), key});
  });
  if (result.Is(Reason::kAlreadyPresent)) return kOk;
  return log.Report(result, BrokerEvent::kRegistration, {"file", source});
}

ErrorCode Registry::Load(std::string_view text) {
  Vector<TagMap> parsed(rsrc_.heap);
  KX_TRY(Log(rsrc_, kBrokerModule)
             .Report(tts_kx_hdrpars_ReadHeader(SkipLeadingLine(text), parsed),
                     BrokerEvent::kHeaderParse));
  for (TagMap& tags : parsed) KX_TRY(Register("BINBROKER", std::move(tags)));
  return lock_.Locked(
      [&] { return headers_.empty() ? kBrokerModule.Error(Reason::kNoResult) : kOk; });
}

ErrorCode Registry::Write(mrblstring& text) const {
  text.Clear();
  return lock_.Locked([&] {
    ErrorCode result = text.Reserve(headers_.size() * kTypicalHeaderSize);
    for (const auto& [name, header] : headers_) {
      if (result.ok()) result = AppendHeaderText(header.tags, text);
    }
    if (result.failed()) text.Clear();
    return kBrokerModule.Relabel(result);
  });
}

ErrorCode Registry::Find(std::string_view broker_string, const BrokerAddOn*& header) const {
  header = nullptr;
  return lock_.Locked([&] {
    header = headers_.Find(broker_string);
    return header != nullptr ? kOk : kUnknownBrokerString;
  });
}

ErrorCode Registry::FindTag(std::string_view broker_string, std::string_view tag,
                            std::string_view& text) const {
  text = "";
  const BrokerAddOn* header = nullptr;
  KX_TRY(Find(broker_string, header));
  const mrblstring* found = FindText(header->tags, tag);
  if (found == nullptr) return kUnknownTag;
  text = *found;
  return kOk;
}

ErrorCode Registry::Seek(std::string_view prefix, Position& position) const {
  // Not LowerBound: a name that goes on with a byte from 0x80 sorts before its own prefix.
  return lock_.Locked([&] {
    position = headers_.begin();
    while (position != headers_.end() &&
           tts_kx_QZ_strnicmp(position->key, prefix, prefix.size()) < 0) {
      ++position;
    }
    return kOk;
  });
}

ErrorCode Registry::Next(Position& position, const BrokerAddOn*& header) const {
  header = nullptr;
  return lock_.Locked([&] {
    if (position == headers_.end()) return kMapModule.Error(Reason::kEndOfIteration);
    header = &position->value;
    ++position;
    return kOk;
  });
}

}  // namespace kx
