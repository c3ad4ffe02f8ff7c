// The pitch-mark lookup: it maps and unpacks the marks of one unit at a time.
#include "be/synth/font/lookups.h"
#include "be/synth/font/pitch_marks.h"

namespace kx {
namespace {

// The parsed tables in data_ are shared between lookups, while file_ belongs to this object and
// serves to map single records.
class PmkLookup : public Component {
 public:
  static constexpr ModuleInfo kModule = kLookupModule;
  static constexpr u32 kTag = FourCC("PMKL");
  static constexpr LogScope::Lines kLogLines = LogScope::kSilent;

  explicit PmkLookup(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode Open(const ResourceBundle& shared, std::string_view name) {
    // Loading goes through the bundle that owns the shared data, but the file for the records is
    // opened with this component's own broker.
    KX_TRY(data_.Open(shared, name, [&](PitchMarkData& data) { return data.Load(shared, name); }));
    return rsrc().broker->DataOpen(name, file_);
  }

  ErrorCode ObjClose() { return file_.DataClose(); }

  // Finds the unit's extent, maps just those bytes and unpacks them into the caller's record. A
  // unit without a record succeeds with no marks.
  ErrorCode UnitPeriInfo(u32 unit, PitchMarkRecord& record) {
    Clear(record);
    ChunkExtent extent;
    KX_TRY(data_->Locate(unit, extent));
    if (extent.size == 0) return kOk;
    const ErrorCode result = file_.WithRange(extent.position, extent.size, [&](ByteSpan packed) {
      return data_->Unpack(packed, record);
    });
    // Unpack may fail after it has added some marks; the caller must not see half a unit.
    if (result.failed()) Clear(record);
    return result;
  }

  ErrorCode Preamble(std::string_view& text) const {
    // The view points into the shared data, so it must not be used after this lookup has let go of
    // them.
    text = data_->preamble();
    return kOk;
  }

  ErrorCode Deciles(PitchDeciles& deciles) const {
    deciles = data_->deciles();
    return kOk;
  }

  ErrorCode Fingerprint(std::string_view& text) const {
    // The text is set even when there is no fingerprint, so the caller never keeps an old view.
    text = data_->fingerprint() ? data_->fingerprint()->view() : "";
    return data_->fingerprint() ? kOk : kModule.Error(Reason::kNotSupported);
  }

 private:
  // Unpack appends to the marks and counts those already there against the limit, so it needs an
  // empty list.
  static void Clear(PitchMarkRecord& record) {
    record.unit_length = 0;
    record.marks.Clear();
  }

  SharedData<PitchMarkData> data_;
  BrokerData file_;
};

// The opening and closing slots come from MakeLookupInterface; the rest are bound here.
constexpr IPmkLookup kPmkLookupTable = [] {
  auto table = MakeLookupInterface<PmkLookup, IPmkLookup>();
  table.UnitPeriInfo = kSlot<PmkLookup, &PmkLookup::UnitPeriInfo>;
  table.Preamble = kSlot<PmkLookup, &PmkLookup::Preamble>;
  table.Deciles = kSlot<PmkLookup, &PmkLookup::Deciles>;
  table.Fingerprint = kSlot<PmkLookup, &PmkLookup::Fingerprint>;
  return table;
}();

}  // namespace

ErrorCode tts_kx_pmk_lookup_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<PmkLookup>(kPmkLookupTable, version, table);
}

}  // namespace kx
