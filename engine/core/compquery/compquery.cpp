/*
 * Lists the languages, voices, document types and speech databases of a product's installed
 * pipelines, and finds the voice for a request. The list calls share List, which walks the
 * pipelines through a broker opened for that call, with ListQuery choosing the descriptions and
 * the Fill and IsSame overloads shaping each record. A voice search uses the caller's broker or
 * the object's own, and a failed one may be repeated after a rescan. The interface table at the
 * end exposes the methods.
 */
#include "core/compquery/compquery.h"

#include "common/broker/broker_class.h"
#include "common/os/os_services.h"
#include "common/runtime/component.h"
#include "core/compquery/language_info.h"
#include "core/compquery/voice_search.h"

namespace kx {
namespace {

using Event = CompQueryEvent;

constexpr std::string_view kVendor = "Kalimorix";

// For each kind of list record: how it is filled, and what makes two of them the same entry.

void Fill(const VoiceFacts& facts, CompQueryLanguage& record) {
  CopyCut(facts.language, record.language);
  CopyCut(facts.langcode, record.langcode);
  CopyCut(facts.langversion, record.langversion);
  record.langid = facts.langid;
}
// Version and code do not count: of two versions of one language, only the first pipeline met is
// listed, with its langcode and langversion.
bool IsSame(const CompQueryLanguage& a, const CompQueryLanguage& b) {
  return EqualsNoCase(a.language, b.language);
}

void Fill(const VoiceFacts& facts, CompQueryVoice& record) {
  CopyCut(facts.voice, record.voice);
  CopyCut(facts.language, record.language);
  CopyCut(facts.age, record.age);
  CopyCut(facts.gender, record.gender);
  CopyCut(facts.voiceversion, record.voiceversion);
}
bool IsSame(const CompQueryVoice& a, const CompQueryVoice& b) {
  return EqualsNoCase(a.voice, b.voice);
}

void Fill(const VoiceFacts& facts, CompQueryDocType& record) {
  CopyCut("text", record.doc_type);
  CopyCut(facts.language, record.language);
  CopyCut(kVendor, record.vendor);
  CopyCut(facts.langversion, record.langversion);
}
// Fill gives each record the same doc_type, so once one is remembered all later ones are
// duplicates, and the entry carries the language and version of the first.
bool IsSame(const CompQueryDocType& a, const CompQueryDocType& b) {
  return EqualsNoCase(a.doc_type, b.doc_type);
}

void Fill(const VoiceFacts& facts, CompQuerySpeechDB& record) {
  CopyCut(facts.language, record.language);
  CopyCut(facts.voice, record.voice);
  CopyCut(facts.voiceversion, record.voiceversion);
  CopyCut(facts.voicemodel, record.voicemodel);
  // The fraction is dropped, so at 1000 Hz to the kHz 22050 is listed as 22. IsSame compares this
  // cut value, and one model at two frequencies makes two entries only if the whole kHz differ.
  record.frequency_khz = u16(facts.frequency / kHzPerKhz);
}
bool IsSame(const CompQuerySpeechDB& a, const CompQuerySpeechDB& b) {
  return EqualsNoCase(a.voicemodel, b.voicemodel) && a.frequency_khz == b.frequency_khz;
}

struct ListQuery {
  const char* product;
  Event not_listed;
  // The descriptions that contribute; null takes any.
  const char* language = nullptr;
  const char* voice = nullptr;
  // Whether duplicates are recognised only among the records that fit the caller's array.
  bool counts_unstored_duplicates = false;

  bool Selects(const VoiceFacts& facts) const {
    return (language == nullptr || EqualsNoCase(language, facts.language)) &&
           (voice == nullptr || EqualsNoCase(voice, facts.voice));
  }
};

// After ObjOpen the only state of its own that changes is last_rescan_, which is touched under
// lock_.
class CompQueryObject : public Component {
 public:
  static constexpr const ModuleInfo& kModule = kCompQueryModule;
  static constexpr u32 kTag = 348;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit CompQueryObject(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    // Later calls use the broker without checking it again, so the object must not open without
    // one.
    if (rsrc().broker == nullptr || rsrc().paramc == nullptr) {
      return kModule.Error(Reason::kBadArgument);
    }
    rescan_interval_ = params().UIntOr("voice_rescan_interval", 0);
    KX_LOG(log(), kLogCalls, "voice_rescan_interval=%u", rescan_interval_);
    return lock_.ObjOpen(rsrc().critsec);
  }
  ErrorCode ObjClose() { return lock_.ObjClose(); }
  // Reads nothing anew: the rescan interval stays as ObjOpen found it.
  ErrorCode ObjReopen() { return kOk; }

  ErrorCode GetProductList(std::span<CompQueryProduct> records, u32* count) {
    KX_TRY(Require(count != nullptr, Event::kProductListArgument));
    if (!records.empty()) records.front() = kEngineProduct;
    *count = 1;
    return kOk;
  }

  ErrorCode GetLanguageList(const char* product, std::span<CompQueryLanguage> records, u32* count) {
    // Has to precede List, which takes the count by reference and writes to it at once.
    KX_TRY(Require(product && count, Event::kLanguageListArgument));
    return List({product, Event::kLanguagesNotListed}, records, *count);
  }

  ErrorCode GetVoiceList(const char* product, const char* language,
                         std::span<CompQueryVoice> records, u32* count) {
    KX_TRY(Require(product && language && count, Event::kMissingArgument));
    return List({product, Event::kVoicesNotListed, language}, records, *count);
  }

  ErrorCode GetDocTypeList(const char* product, const char* language,
                           std::span<CompQueryDocType> records, u32* count) {
    KX_TRY(Require(product && language && count, Event::kDocTypeListArgument));
    return List({product, Event::kDocTypesNotListed, language, nullptr, true}, records, *count);
  }

  ErrorCode GetSpeechDBList(const char* product, const char* language, const char* voice,
                            std::span<CompQuerySpeechDB> records, u32* count) {
    KX_TRY(Require(product && language && voice && count, Event::kSpeechDBListArgument));
    return List({product, Event::kVoicesNotListed, language, voice, true}, records, *count);
  }

  // Adds the report of an unsatisfied request to FindVoiceEx; the result is the same.
  ErrorCode FindVoice(const Broker* broker, const ParamContainer* setting, VoiceRequest& request) {
    const ErrorCode result = FindVoiceEx(broker, setting, request);
    if (result.failed()) ReportUnsatisfied(log(), request);
    return result;
  }

  ErrorCode FindVoiceEx(const Broker* broker, const ParamContainer* setting,
                        VoiceRequest& request) {
    // Broker and settings fall back to the object's own independently of each other. The search is
    // a lambda because it may run twice on the same request.
    const auto search = [&] {
      return SearchVoice(log(), broker != nullptr ? *broker : *rsrc().broker,
                         setting != nullptr ? *setting : params(), request);
    };
    const ErrorCode result = search();
    if (result.ok() || rescan_interval_ == 0) return result;
    // The first search runs without the lock; only the rescan and the search after it are
    // serialised. If no rescan takes place, the first failure is returned.
    return lock_.Locked([&] { return Rescan() ? search() : result; });
  }

  ErrorCode GetPipelineName(const VoiceRequest& request, std::span<char> name) {
    return ComposePipelineName(request, name);
  }

  ErrorCode GetXTSInfo(const char* product, const CompQueryLanguage* language,
                       std::span<char> text) {
    return ReadLanguageInfo(product, language, ReadXtsInfo, text);
  }

  ErrorCode GetCLMInfo(const char* product, const CompQueryLanguage* language,
                       CompQueryClmInfo& info) {
    return ReadLanguageInfo(product, language, ReadClmInfo, info);
  }

 private:
  ErrorCode Require(bool arguments_given, Event event) const {
    return arguments_given ? kOk : log().Fail(event, Reason::kBadArgument);
  }

  ErrorCode OpenProduct(const char* product, Owned<Broker>& broker) const {
    const ErrorCode result = Broker::ObjOpen(product, rsrc().broker->ObjGetClass(), broker);
    return log().Report(result, Event::kProductNotOpened, {"product", product, "qzerror", result});
  }

  template <class Record>
  ErrorCode List(const ListQuery& query, std::span<Record> records, u32& count) const {
    // Set before anything can fail, so a product that cannot be opened leaves a count of 0.
    count = 0;
    Owned<Broker> broker;
    KX_TRY(OpenProduct(query.product, broker));
    InstalledPipelines pipelines(*broker);
    const ErrorCode opened = pipelines.Open();
    KX_TRY(log().Report(opened, query.not_listed, {"product", query.product, "qzerror", opened}));

    // Holds the records counted so far apart from the caller's array, since duplicates may also
    // turn up among those that did not fit.
    Vector<Record> seen(heap());
    KX_TRY(pipelines.ForEach([&](std::string_view, const VoiceFacts& facts) {
      if (!query.Selects(facts)) return kOk;
      Record record;
      Fill(facts, record);
      const auto is_same = [&](const Record& other) { return IsSame(record, other); };
      if (std::any_of(seen.begin(), seen.end(), is_same)) return kOk;
      const bool fits = count < records.size();
      if (fits) records[count] = record;
      ++count;
      // Say the array holds 2 and the pipelines give A, B, a, C, C. A and B are stored, a is
      // dropped as A, and the first C is counted but not stored. The second C is dropped too, for
      // a count of 3, unless counts_unstored_duplicates is set: then C was not remembered and the
      // count is 4. With an empty array and that flag, each selected pipeline counts.
      return fits || !query.counts_unstored_duplicates ? seen.Add(record) : kOk;
    }));
    // An empty array only asks for the count and succeeds. One that is too small is filled as far
    // as it goes, and the call fails with the full count set.
    return records.empty() || count <= records.size() ? kOk : kModule.Error(Reason::kNoRoom);
  }

  template <class Read, class Info>
  ErrorCode ReadLanguageInfo(const char* product, const CompQueryLanguage* language, Read read,
                             Info& info) const {
    KX_TRY(Require(product && language, Event::kMissingArgument));
    Owned<Broker> broker;
    KX_TRY(OpenProduct(product, broker));
    // Works on a copy of the bundle, so that the reader sees the product's broker while the object
    // keeps its own. The broker lives until the read has returned.
    ResourceBundle product_rsrc = rsrc();
    product_rsrc.broker = broker.get();
    return read(product_rsrc, FieldText(language->langcode), info);
  }

  // Has the broker look for new headers, if it is time for that. Returns whether it did.
  bool Rescan() {
    // Without an OS service the time stays 0, as does last_rescan_, so no rescan ever falls due.
    const i64 now = rsrc().osspi != nullptr ? rsrc().osspi->Time() : 0;
    // The interval must be exceeded: with 60 seconds and a last rescan at 1000, 1060 is too early
    // and 1061 is not. Since last_rescan_ starts at 0, the first failed search rescans as soon as
    // the clock reads more than the interval.
    if (now - last_rescan_ <= rescan_interval_) return false;
    KX_LOG(log(), kLogNotice, "Find Voice : Time for a rescan. Delta (%ld) seconds",
           now - last_rescan_);
    // A failed update leaves last_rescan_ alone, so the next failed search tries again without
    // waiting.
    if (rsrc().broker->ObjGetClass().ClassUpdate().failed()) return false;
    last_rescan_ = now;
    return true;
  }

  u32 rescan_interval_ = 0;  // seconds; 0 is never
  i64 last_rescan_ = 0;
  CritSec lock_;
};

// KX_BIND uses one name for the table's slot, the method and the text given to kSlot, so a method
// must be spelled like its slot. A new slot needs its own line here, or it keeps what
// MakeObjectInterface put there.
constexpr ICompQuery kCompQueryTable = [] {
  auto table = MakeObjectInterface<CompQueryObject, ICompQuery>();
#define KX_BIND(name) table.name = kSlot<CompQueryObject, &CompQueryObject::name, #name>
  KX_BIND(GetProductList);
  KX_BIND(GetLanguageList);
  KX_BIND(GetVoiceList);
  KX_BIND(GetDocTypeList);
  KX_BIND(GetSpeechDBList);
  KX_BIND(FindVoice);
  KX_BIND(GetPipelineName);
  KX_BIND(FindVoiceEx);
  KX_BIND(GetXTSInfo);
  KX_BIND(GetCLMInfo);
#undef KX_BIND
  return table;
}();

}  // namespace

ErrorCode tts_kx_compquery_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<CompQueryObject>(kCompQueryTable, version, table);
}

}  // namespace kx
