/*
 * Tells which text-normalisation domain a word lies in and how long the pauses there are.
 * DomainTracker walks the WORD_USER_TN records alongside the words, holding the current region and
 * the one after it, and moves forward only. The pause lookups append the domain to a parameter
 * name and fall back on fixed durations.
 */
#include "fe/prosody/common/tn_domains.h"

namespace kx::prosody {
namespace {

constexpr std::string_view kPauseParameter = "tnpausedur";
constexpr size_t kMaxPauseDomain = 244;  // bytes; a domain with a longer name has no pauses
constexpr u32 kUsualPause = 200;
constexpr u32 kUsualSpellingPause = 100;

// The scan does not stop at a match, so of several markers up to the position the last in the list
// wins.
std::string_view hlp_GetLastTnMarkerUpToPos(std::span<const MarkerT> markers, i32 position) {
  std::string_view domain = kNormalDomain;
  for (const MarkerT& marker : markers) {
    if (marker.type == MARKER_SET_TN && PositionInText(markers, marker) <= position) {
      domain = marker.text();
    }
  }
  return domain;
}

Word RegionFrom(Word record) {
  while (record && !record.Is(WORD_USER_TN)) record = record.Next();
  return record;
}

}  // namespace

std::string_view DomainOfRegion(const Sentence& sentence, Word region) {
  const std::string_view tag = region.Text(LD_W_TNTAG);
  return tag == "phon" ? hlp_GetLastTnMarkerUpToPos(sentence.Markers(), region.From()) : tag;
}

std::optional<u32> FindDomainPause(const ParamContainer& params, std::string_view domain) {
  if (domain.size() > kMaxPauseDomain) return std::nullopt;
  std::array<char, kPauseParameter.size() + kMaxPauseDomain> name;
  size_t length = kPauseParameter.copy(name.data(), name.size());
  length += domain.copy(name.data() + length, name.size() - length);
  u32 pause = 0;
  if (params.ParamGetUInt({name.data(), length}, pause).failed()) return std::nullopt;
  return pause;
}

u32 hlp_GetDomainPauseDur(const ParamContainer& params, std::string_view domain) {
  // A name over the limit gives 0, not the usual pause, so this test must come before the
  // fallback.
  if (domain.size() > kMaxPauseDomain) return 0;
  if (const u32 pause = FindDomainPause(params, domain).value_or(0); pause != 0) return pause;
  return IsSpellingDomain(domain) ? kUsualSpellingPause : kUsualPause;
}

DomainTracker::DomainTracker(const Sentence& sentence) : sentence_(sentence) {
  Enter(RegionFrom(sentence.FirstWord()));
}

void DomainTracker::Enter(Word region) {
  region_ = region;
  if (!region) return;
  next_region_ = RegionFrom(region.Next());
  region_domain_ = DomainOfRegion(sentence_, region);
}

void DomainTracker::MoveTo(Word word) {
  previous_ = std::exchange(current_, kNormalDomain);
  region_end_ = word.To();
  // Regions that end before the word does are left behind. With regions 0-10 and 10-20, a word at
  // 12-15 moves on to the second and takes its domain.
  while (region_ && region_.From() <= word.From()) {
    if (region_.To() >= word.To()) {
      current_ = region_domain_;
      region_end_ = region_.To();
      return;
    }
    if (!next_region_) return;
    Enter(next_region_);
  }
}

}  // namespace kx::prosody
