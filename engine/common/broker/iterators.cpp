// Iteration over the tags of one header, and over the headers that match a pattern.
#include "common/broker/broker.h"
#include "common/broker/broker_class.h"

namespace kx {
namespace {

constexpr ErrorCode kBadArgument = kBrokerModule.Error(Reason::kBadArgument);
constexpr ErrorCode kEndOfMatches = kBrokerModule.Error(Reason::kEndOfIteration);
constexpr size_t kMaxPathPart = 127;

std::string_view FixedPrefix(std::string_view pattern) { return TakeField(pattern, '*'); }

// Each block between the stars must be found behind the one before. A block that does not end with
// "/" must also end the name.
bool Matches(std::string_view name, std::string_view pattern) {
  for (const std::string_view block : Tokens(pattern, "*")) {
    const size_t start = name.find(block);
    if (start == name.npos) return false;
    name.remove_prefix(start + block.size());
    if (!block.ends_with('/') && !name.empty()) return false;
  }
  return true;
}

std::string_view TextOrNull(const TagMap& tags, std::string_view name) {
  const mrblstring* text = FindText(tags, name);
  return text != nullptr ? text->view() : std::string_view();
}

}  // namespace

ErrorCode Broker::TagIteratorOpen(std::string_view broker_string, std::string_view query,
                                  TagIterator& iterator, Report report) const {
  iterator.Close();
  if (broker_string.empty() || query.empty()) return kBadArgument;
  KX_LOG(log(), kLogCalls, "brk_TagIteratorOpen BrokerString=%.*s Query=%.*s QueryMode=%d: Begin",
         KX_SV(broker_string), KX_SV(query), int(report));
  const BrokerAddOn* header = nullptr;
  ErrorCode result = class_.registry().Find(broker_string, header);
  if (result.ok()) result = iterator.Start(header->tags, query);

  if (result.ok()) {
    iterator.broker_ = this;
  } else {
    ReportFailure(report, BrokerEvent::kTagIteratorOpen,
                  {"Broker String", broker_string, "Query", query, "qzError", result},
                  "brk_TagIteratorOpen : BrokerString=%.*s Query=%.*s  Failure (%x)",
                  KX_SV(broker_string), KX_SV(query), result.value());
  }
  KX_LOG(log(), kLogCalls, "brk_TagIteratorOpen iterator address = %p: End",
         static_cast<void*>(result.ok() ? &iterator : nullptr));
  return result;
}

ErrorCode TagIterator::Start(const TagMap& header, std::string_view query) {
  for (const TagMap* tags = &header; !tags->empty(); tags = &position_->value.children) {
    const bool is_last = !Contains(query, '/');
    const std::string_view part = TakeField(query, '/');
    if (is_last && part == "*") {
      position_ = tags->begin();
      name_filter_ = {};
      return kOk;
    }
    position_ = tags->LowerBound(part);
    if (part.size() > kMaxPathPart || position_ == tags->end() || position_->key != part) {
      return kUnknownTag;
    }
    name_filter_ = position_->key;
    if (is_last) return kOk;
  }
  return kBrokerModule.Error(Reason::kModuleNotFound);
}

ErrorCode TagIterator::Next(BrokerTag& tag) {
  tag = {};
  if (broker_ == nullptr) return kBadArgument;
  const Log log = broker_->log();
  KX_LOG(log, kLogCalls, "brk_TagIteratorNext iterator=%p: Begin", static_cast<void*>(this));
  const ErrorCode result = Step(tag);
  KX_LOG(log, kLogCalls, "brk_TagIteratorNext Name=%.*s, Value=%.*s, Attrs=%p: End",
         KX_SV(tag.name), KX_SV(tag.text),
         static_cast<const void*>(result.ok() ? &tag.element->attributes : nullptr));
  return result;
}

ErrorCode TagIterator::Step(BrokerTag& tag) {
  if (position_ == TagMap::ConstIterator()) return kMapModule.Error(Reason::kEndOfIteration);
  const auto& [name, element] = *position_;
  if (!name_filter_.empty() && name != name_filter_) return kEndOfMatches;
  tag = {name, element.children.empty() ? element.text.view() : std::string_view(), &element};
  ++position_;
  return kOk;
}

void TagIterator::Close() {
  if (broker_ == nullptr) return;
  const Log log = std::exchange(broker_, nullptr)->log();
  KX_LOG(log, kLogCalls, "brk_TagIteratorClose iterator=%p: Begin", static_cast<void*>(this));
  KX_LOG(log, kLogCalls, "brk_TagIteratorClose: End");
}

ErrorCode Broker::ComponentTableIteratorOpen(std::string_view query,
                                             ComponentTableIterator& iterator) const {
  iterator.Close();
  KX_LOG(log(), kLogCalls, "brk_ComponentTableIteratorOpen Query=%.*s: Begin", KX_SV(query));
  const ErrorCode result = iterator.Start(class_, query);
  if (result.ok()) iterator.broker_ = this;
  KX_LOG(log(), kLogCalls, "brk_ComponentTableIteratorOpen iterator address = %p: End",
         static_cast<void*>(result.ok() ? &iterator : nullptr));
  return result;
}

ErrorCode ComponentTableIterator::Start(const BrokerClass& broker_class, std::string_view query) {
  query_ = mrblstring(broker_class.rsrc().heap);
  KX_TRY(kBrokerModule.Relabel(query_.Assign(query)));
  KX_TRY(broker_class.registry().Seek(FixedPrefix(query), position_));
  is_beyond_last_ = position_ == Registry::Position();
  return kOk;
}

ErrorCode ComponentTableIterator::Next(BrokerComponentRow& row) {
  row = {};
  if (broker_ == nullptr) return kBadArgument;
  const Log log = broker_->log();
  KX_LOG(log, kLogCalls, "brk_ComponentTableIteratorNext iterator=%p: Begin",
         static_cast<void*>(this));
  const ErrorCode result = Step(row);
  KX_LOG(log, kLogCalls, "brk_ComponentTableIteratorNext szBrkString=%.*s: End",
         KX_SV(row.broker_string));
  return result;
}

ErrorCode ComponentTableIterator::Step(BrokerComponentRow& row) {
  if (is_beyond_last_) return kMapModule.Error(Reason::kBadArgument);
  const BrokerAddOn* header = nullptr;
  do {
    KX_TRY(broker_->ObjGetClass().registry().Next(position_, header));
    if (!StartsWithNoCase(header->broker_string, FixedPrefix(query_))) return kEndOfMatches;
  } while (!Matches(header->broker_string, query_));
  row = {header->broker_string, TextOrNull(header->tags, kTagName),
         TextOrNull(header->tags, kTagVersion), TextOrNull(header->tags, kTagLanguage)};
  return kOk;
}

void ComponentTableIterator::Close() {
  if (broker_ == nullptr) return;
  const Log log = std::exchange(broker_, nullptr)->log();
  KX_LOG(log, kLogCalls, "brk_ComponentTableIteratorClose iterator=%p: Begin",
         static_cast<void*>(this));
  KX_LOG(log, kLogCalls, "brk_ComponentTableIteratorClose: End");
}

}  // namespace kx
