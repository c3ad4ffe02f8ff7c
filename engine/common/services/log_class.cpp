// From the header "logging" to parameters and subscribers.
#include "common/services/log_class.h"

#include "common/base/module_ids.h"
#include "common/broker/broker.h"
#include "common/runtime/param_container.h"
#include "common/services/log_parameters.h"

namespace kx {
namespace {

enum class Conversion { kNone, kMegabytesToBytes, kModuleNamesToIds };

struct LoggingTag {
  std::string_view tag;
  std::string_view parameter;
  Conversion conversion = Conversion::kNone;
};

// Any other tag becomes the parameter of its own name.
constexpr LoggingTag kLoggingTags[] = {
    {"LOG.DIAGNOSTIC", kParamLogEnabled},
    {"LOG.DIAGNOSTIC.LEVEL", kParamLogLevel},
    {"LOG.DIAGNOSTIC.DIR", kParamLogDirectory},
    {"LOG.DIAGNOSTIC.FILEMAXSIZEMB", kParamLogMaxSize, Conversion::kMegabytesToBytes},
    {"LOG.DIAGNOSTIC.FILEMIMETYPE", "logfile.filemimetype"},
    {"LOG.DIAGNOSTIC.MODULES", kParamLogModules, Conversion::kModuleNamesToIds},
    {"LOG.TSO", "logtso.enabled"},
    {"LOG.TSO.LEVEL", "logtso.filter.level"},
    {"LOG.TSO.FILENAME", "logtso.filename"},
};

constexpr u32 kSubscriberVersion = 1;

ErrorCode SetFromTag(const ResourceBundle& rsrc, const BrokerTag& tag) {
  const LoggingTag* known = std::ranges::find(kLoggingTags, tag.name, &LoggingTag::tag);
  const LoggingTag rule = known != std::end(kLoggingTags) ? *known : LoggingTag{{}, tag.name};
  ParamContainer& params = *rsrc.paramc;
  if (params.Has(rule.parameter)) return kOk;

  if (rule.conversion == Conversion::kMegabytesToBytes) {
    mrblstring bytes(rsrc.heap);
    KX_TRY(bytes.AssignAll({tag.text, "000000"}));
    return params.ParamSetStr(rule.parameter, bytes);
  }
  if (rule.conversion == Conversion::kModuleNamesToIds) {
    std::array<char, kLogModuleListSize> ids;
    return params.ParamSetStr(rule.parameter, tts_kx_QZ_MapModuleNamesToIds(tag.text, ids));
  }
  return params.ParamSetStr(rule.parameter, tag.text);
}

ErrorCode ApplyLoggingHeader(const ResourceBundle& rsrc) {
  TagIterator tags;
  if (rsrc.broker->TagIteratorOpen("logging", "*", tags, Report::kQuietly).failed()) return kOk;
  for (BrokerTag tag; tags.Next(tag).ok();) {
    if (tag.name == kTagBrokerString || !tag.element->children.empty()) continue;
    const ErrorCode result = SetFromTag(rsrc, tag);
    if (result.Is(Reason::kOutOfMemory)) return kLogModule.Relabel(result);
    if (result.failed()) return kLogModule.Error(Reason::kFailure);
  }
  return kOk;
}

}  // namespace

ErrorCode LogClass::ClassOpen() {
  if (rsrc_.paramc == nullptr || rsrc_.broker == nullptr) {
    return kLogModule.Error(Reason::kBadHandle);
  }
  KX_TRY(ApplyLoggingHeader(rsrc_));
  for (size_t i = 0; i < LOG_SUBSCRIBER_ID.size(); ++i) {
    if (LOG_SUBSCRIBER_ID[i].empty()) continue;
    SafeHandle class_handle;
    const ILogSubscriber* table = nullptr;
    rsrc_.broker
        ->InterfaceQuery(LOG_SUBSCRIBER_ID[i], kSubscriberVersion, &class_handle, table,
                         Report::kQuietly)
        .Ignore();
    subscribers_[i] = {table, class_handle};
  }
  return kOk;
}

ErrorCode LogClass::ClassClose() {
  for (ObjectRef<ILogSubscriber>& subscriber : subscribers_) {
    if (subscriber) KX_TRY(rsrc_.broker->InterfaceRelease(subscriber.table()));
    subscriber = {};
  }
  return kOk;
}

}  // namespace kx
