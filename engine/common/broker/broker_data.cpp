// From a broker string to an open data file, and the operations on that file.
#include "common/broker/broker.h"
#include "common/broker/broker_class.h"
#include "common/broker/surrogate.h"

namespace kx {
namespace {

constexpr ErrorCode kNotOpen = kBrokerModule.Error(Reason::kBadArgument);

// Data under the first name are installed under the second.
constexpr std::string_view kShortAlias = "zolmarml";
constexpr std::string_view kAliasMeaning = "zolmartarml";

// Turns `form` into its surrogate and looks that up.
bool FindSurrogate(const Registry& registry, mrblstring& form, const BrokerAddOn*& header) {
  MakeSurrogate(form.span());
  return registry.Find(form, header).ok();
}

// Finds the header of data under its name or, failing that, under the first of its other forms that
// is registered: its surrogate, then for a name with the short alias, the alias's meaning and the
// surrogate of that. `header` stays null when there is none.
ErrorCode FindDataHeader(const Broker& broker, std::string_view name, const BrokerAddOn*& header) {
  const BrokerClass& broker_class = broker.ObjGetClass();
  const Registry& registry = broker_class.registry();
  if (registry.Find(name, header).ok()) {
    KX_LOG(broker.log(), kLogNotice, "brk_DataOpen : match on broker string %.*s", KX_SV(name));
    return kOk;
  }

  mrblstring form(broker_class.rsrc().heap);
  KX_TRY(form.Assign(name));
  bool found = FindSurrogate(registry, form, header);
  if (const size_t alias = name.find(kShortAlias); !found && alias != name.npos) {
    KX_TRY(form.AssignAll({name.substr(0, alias), kAliasMeaning}));
    found = registry.Find(form, header).ok() || FindSurrogate(registry, form, header);
  }
  if (found) {
    KX_LOG(broker.log(), kLogNotice, "brk_DataOpen : match on Surrogate broker string %s",
           form.CStr());
  }
  return kOk;
}

// Without a path in a header, the platform is asked for the name in lower case.
ErrorCode FindDataPath(const Broker& broker, std::string_view name, mrblstring& path) {
  const BrokerAddOn* header = nullptr;
  KX_TRY(FindDataHeader(broker, name, header));
  const mrblstring* full_path = header != nullptr ? FindText(header->tags, kTagFullPath) : nullptr;
  if (full_path != nullptr) return path.Assign(*full_path);
  KX_TRY(path.Assign(name));
  MakeLower(path.span());
  return kOk;
}

ErrorCode OpenDataFile(const Broker& broker, std::string_view name, Report report, OsData& file) {
  const ResourceBundle& rsrc = broker.ObjGetClass().rsrc();
  mrblstring path(rsrc.heap);
  KX_TRY(kBrokerModule.Relabel(FindDataPath(broker, name, path)));

  const Log log = broker.log();
  const ErrorCode result = file.DataOpen(rsrc.osspi, rsrc.heap, path.CStr());
  if (result.ok()) {
    KX_LOG(log, kLogNotice, "brk_DataOpen : osspi_DataOpen %s, %p", path.CStr(),
           static_cast<void*>(&file));
    return result;
  }
  // The event names the file only where it is not the broker string itself.
  const auto report_failure = [&](LogArguments arguments) {
    broker.ReportFailure(report, BrokerEvent::kDataOpen, arguments,
                         "brk_DataOpen : osspi_DataOpen failed: %s, %x", path.CStr(),
                         result.value());
  };
  if (path == name) {
    report_failure({"BrokerString", name, "qzerror", result});
  } else {
    report_failure({"BrokerString", name, "file", path, "qzerror", result});
  }
  return result;
}

// An archive that no header names gets one, with just its broker string.
ErrorCode RegisterArchive(const Broker& broker, std::string_view name, const BrokerAddOn*& header) {
  KX_TRY(FindDataHeader(broker, name, header));
  if (header != nullptr) return kOk;
  Registry& registry = broker.ObjGetClass().registry();
  TagMap tags = MakeTagMap(broker.ObjGetClass().rsrc().heap);
  KX_TRY(AddTextTag(tags, kTagBrokerString, name));
  KX_TRY(registry.Register(name, std::move(tags)));
  return registry.Find(name, header);
}

// Opens "archive:member". A string that begins with the colon is the archive's name as a whole.
ErrorCode OpenArchiveMember(const Broker& broker, std::string_view broker_string, Report report,
                            ArchiveMember& member) {
  constexpr size_t kMaxMemberName = 127;
  const size_t colon = broker_string.find(':');
  const std::string_view archive = colon > 0 ? broker_string.substr(0, colon) : broker_string;
  const std::string_view name = broker_string.substr(colon + 1);
  char surrogate[kMaxMemberName + 1];
  const std::string_view stored_name =
      CopyCut(name.size() <= kMaxMemberName ? name : "", surrogate);
  MakeSurrogate({surrogate, stored_name.size()});

  const BrokerAddOn* header = nullptr;
  KX_TRY(kBrokerModule.Relabel(RegisterArchive(broker, archive, header)));
  ArchiveCache& archives = broker.ObjGetClass().archives();
  const ErrorCode result = archives.OpenMember(
      header, archive, stored_name, member,
      [&](OsData& file) { return OpenDataFile(broker, archive, report, file); });
  if (result != kUnknownBrokerString) return result;
  broker.ReportFailure(report, BrokerEvent::kUnknownMember, {"archive", archive, "data", name},
                       "brk_DataOpen : SearchClcArchive failed: %.*s:%.*s", KX_SV(archive),
                       KX_SV(name));
  return result;
}

ErrorCode ReplaceDataFile(const Broker& broker, std::string_view name, const char* new_path,
                          u32 flags) {
  const Log log = broker.log();
  std::string_view path;
  const ErrorCode found = broker.ObjGetClass().registry().FindTag(name, kTagFullPath, path);
  KX_TRY(log.Report(
      found,
      found == kUnknownTag ? BrokerEvent::kReplaceWithoutPath : BrokerEvent::kReplaceUnknownData,
      {"brokerString", name}));
  const OsServices* os = broker.ObjGetClass().rsrc().osspi;
  const ErrorCode result = os != nullptr ? os->DataReplace(path.data(), new_path, flags)
                                         : kOsModule.Error(Reason::kBadArgument);
  return log.Report(result, BrokerEvent::kReplace, {"brokerString", name, "qzError", result});
}

Hex Address(const void* pointer) { return {reinterpret_cast<std::uintptr_t>(pointer)}; }

}  // namespace

ErrorCode Broker::DataOpen(std::string_view broker_string, BrokerData& data, Report report) const {
  KX_TRY(data.DataClose());
  KX_LOG(log(), kLogCalls, "brk_DataOpen : BrokerString=%.*s : Begin", KX_SV(broker_string));
  const ErrorCode result = Contains(broker_string, ':')
                               ? OpenArchiveMember(*this, broker_string, report, data.member_)
                               : OpenDataFile(*this, broker_string, report, data.file_);
  if (result.ok()) data.broker_ = this;
  KX_LOG(log(), kLogCalls, "brk_DataOpen : End %x", result.value());
  return result;
}

ErrorCode Broker::DataLoad(std::string_view broker_string, BrokerData& data, Report report) const {
  BrokerData loaded;
  ByteSpan bytes;
  KX_TRY(DataOpen(broker_string, loaded, report));
  KX_TRY(loaded.DataMap(0, kToEnd, bytes));
  loaded.DataFreeze().Ignore();  // at worst the file stays open
  data = std::move(loaded);
  return kOk;
}

bool Broker::DataExists(std::string_view broker_string) const {
  BrokerData data;
  return DataOpen(broker_string, data, Report::kQuietly).ok();
}

ErrorCode Broker::DataReplace(std::string_view broker_string, const char* new_path,
                              u32 flags) const {
  if (new_path == nullptr) return kBrokerModule.Error(Reason::kBadArgument);
  KX_LOG(log(), kLogCalls, "brk_DataReplace BrokerString=%.*s : Begin", KX_SV(broker_string));
  const ErrorCode result = ReplaceDataFile(*this, broker_string, new_path, flags);
  KX_LOG(log(), kLogCalls, "brk_DataReplace : End");
  return result;
}

ErrorCode BrokerData::DataMap(u32 offset, u32 size, ByteSpan& bytes) {
  KX_TRY(DataMapEx(offset, size, bytes));
  if (bytes.size() >= size) return kOk;
  bytes = {};
  DataUnmap().Ignore();
  return kBrokerModule.Error(Reason::kBadData);
}

ErrorCode BrokerData::DataMapEx(u32 offset, u32 size, ByteSpan& bytes) {
  bytes = {};
  if (!is_open()) return kNotOpen;
  const Log log = broker_->log();
  KX_LOG(log, kLogCalls, "brk_DataMap : hData=%p Map Offset=%u Size=%u Data=%p : Begin",
         static_cast<void*>(this), offset, size, static_cast<void*>(&bytes));
  const ErrorCode result =
      member_.is_open() ? member_.DataMap(offset, size, bytes) : file_.DataMap(offset, size, bytes);
  if (result.failed()) {
    log.OutPublic(BrokerEvent::kDataMap,
                  {"hData", Address(this), "offset", offset, "size", size, "qzError", result});
  }
  KX_LOG(log, kLogCalls, "brk_DataMap : End (%x, %p, %zu)", result.value(),
         static_cast<const void*>(bytes.data()), bytes.size());
  return result;
}

ErrorCode BrokerData::DataUnmap() {
  if (!is_open()) return kNotOpen;
  const Log log = broker_->log();
  const void* bytes = mapped().data();
  KX_LOG(log, kLogCalls, "brk_DataUnmap : hData=%p pData=%p : Begin", static_cast<void*>(this),
         bytes);
  const ErrorCode result = member_.is_open() ? member_.DataUnmap() : file_.DataUnmap();
  if (result.failed()) {
    log.OutPublic(BrokerEvent::kDataUnmap,
                  {"hData", Address(this), "pData", Address(bytes), "qzError", result});
  }
  KX_LOG(log, kLogCalls, "brk_DataUnmap : End %x", result.value());
  return result;
}

ErrorCode BrokerData::DataFreeze() {
  if (!is_open()) return kNotOpen;
  const Log log = broker_->log();
  KX_LOG(log, kLogCalls, "brk_DataFreeze : hData=%p : Begin", static_cast<void*>(this));
  const ErrorCode result = member_.is_open() ? kOk : file_.DataFreeze();
  if (result.failed() && !result.Is(Reason::kNotSupported)) {
    log.OutPublic(BrokerEvent::kDataFreeze, {"hData", Address(this), "qzError", result});
  }
  KX_LOG(log, kLogCalls, "brk_DataFreeze : End %x", result.value());
  return result;
}

ErrorCode BrokerData::DataClose() {
  if (!is_open()) return kOk;
  const Log log = std::exchange(broker_, nullptr)->log();
  KX_LOG(log, kLogCalls, "brk_DataClose : hData=%p : Begin", static_cast<void*>(this));
  member_.DataClose();
  const ErrorCode result = file_.DataClose();
  if (result.failed()) {
    log.OutPublic(BrokerEvent::kDataClose, {"hData", Address(this), "qzError", result});
  }
  KX_LOG(log, kLogCalls, "brk_DataClose : End %x", result.value());
  return result;
}

}  // namespace kx
