// Decodes single units of a polyphone voice, with the speech around them.
#include "be/synth/font/voice_font.h"
#include "be/synth/polyphone/components.h"
#include "be/synth/polyphone/polyphone_decoder.h"

namespace kx::synth {
namespace {

// Limits the context behind a unit that is not the last of its polyphone, where the following
// units can supply it.
constexpr u32 kMaxRightContext = 1300;

// Joins a font and a decoder to serve one unit per call. Open must succeed first, since the
// decoder takes its tables from the loaded font.
class Rhelp2Lookup : public Component {
 public:
  static constexpr ModuleInfo kModule{"RHELP2_LOOKUP", "5.0", kSynthModule.id};
  static constexpr u32 kTag = FourCC("RHLP");
  static constexpr LogScope::Lines kLogLines = LogScope::kSilent;

  explicit Rhelp2Lookup(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode Open(const ResourceBundle& /*shared*/, std::string_view name) {
    KX_TRY(name_.Assign(name));
    KX_TRY(font_.Load(name));
    return decoder_.Create();
  }

  // The context holds the wanted samples on entry and the granted ones on return. Both it and the
  // total are set before the room is checked, so a caller that gets kNoRoom can see the size it
  // needs.
  ErrorCode LoadUnitData(u32 id, UnitContext& context, std::span<i16> out, u32& total) {
    DemiUnit unit;
    KX_TRY(font_.GetDemiUnit(id, unit));
    const u32 start = kPolyphoneLeadIn + unit.offset;
    // The decoded context is at least the lead-in and lead-out, even if less is wanted. For a unit
    // of 500 samples at offset 1000 with 200 and 100 wanted, start is 1860 and 860 + 500 + 440
    // samples are set up from 1000 on. Decode drops the first 660, and the total is 800.
    const UnitContext found{std::clamp(context.left, kPolyphoneLeadIn, start),
                            std::clamp(context.right, kPolyphoneLeadOut,
                                       unit.is_last ? kPolyphoneLeadOut : kMaxRightContext)};
    context = {std::min(context.left, found.left), std::min(context.right, found.right)};
    total = context.left + unit.samples + context.right;
    if (total > out.size()) return kModule.Error(Reason::kNoRoom);

    KX_TRY(
        decoder_.InitPoly(unit.coded, start - found.left, found.left + unit.samples + found.right));
    ErrorCode result = Decode(found.left - context.left, out.first(total), context.right);
    // The polyphone is released even when decoding failed, and the decoding error is the one
    // reported.
    result.KeepFirstFailure(Deinit());
    return result;
  }

  ErrorCode Deinit() { return decoder_.DeinitPoly(); }

  ErrorCode NrUnits(u32& count) const {
    count = font_.unit_count();
    return count != 0 ? kOk : kModule.Error(Reason::kNotSupported);
  }

  ErrorCode Fingerprint(std::span<char> text) const {
    return MakeFontFingerprint(name_, font_.unit_count(), text);
  }

 private:
  // The right context may reach beyond the polyphone, and is silent there.
  ErrorCode Decode(u32 unwanted, std::span<i16> out, u32 right_context) {
    // Large enough, because samples are dropped only if less than the lead-in was wanted, and then
    // at most the whole lead-in.
    std::array<i16, kPolyphoneLeadIn> dropped;
    KX_TRY(decoder_.Read(std::span(dropped).first(unwanted)));
    // The left context and the unit itself must be complete, so this uses the strict Read.
    KX_TRY(decoder_.Read(out.first(out.size() - right_context)));
    std::ranges::fill(out.last(right_context), 0);
    size_t delivered = 0;
    return decoder_.SmpRequested(out.last(right_context), delivered);
  }

  // The decoder keeps a reference to the font, so the font must be declared first to outlive it.
  mrblstring name_{heap()};
  PolyphoneFont font_{rsrc()};
  PolyphoneDecoder decoder_{font_};
};

constexpr IRhelp2Lookup kRhelp2LookupTable = [] {
  auto table = MakeLookupInterface<Rhelp2Lookup, IRhelp2Lookup>();
  table.LoadUnitData = kSlot<Rhelp2Lookup, &Rhelp2Lookup::LoadUnitData>;
  table.Deinit = kSlot<Rhelp2Lookup, &Rhelp2Lookup::Deinit>;
  table.NrUnits = kSlot<Rhelp2Lookup, &Rhelp2Lookup::NrUnits>;
  table.Fingerprint = kSlot<Rhelp2Lookup, &Rhelp2Lookup::Fingerprint>;
  return table;
}();

}  // namespace
}  // namespace kx::synth

kx::ErrorCode kx::tts_kx_rhelp2_lookup_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<synth::Rhelp2Lookup>(synth::kRhelp2LookupTable, version, table);
}
