// A loaded rule set: rewriting rules for some languages, which apply to the whole text or, if the
// set has a type, to the text-normalisation regions of that type.
#pragma once

#include "fe/normalise/rewrite/rule_reader.h"
#include "fe/normalise/rewrite/substitution.h"

namespace kx::rewrite {

inline constexpr std::string_view kTextContentType = "application/x-kalimorix-rettt+text";
inline constexpr std::string_view kBinaryContentType = "application/x-kalimorix-rettt+bin";
inline constexpr std::string_view kBrokerLoader = ";loader=broker";

// The passes over a text, in their order.
enum class Pass { kAlternativeEscape, kTyped, kUntyped };

class RuleSet {
 public:
  static constexpr u32 kTag = 300;

  RuleSet(const ResourceBundle& rsrc, Substitution& substitution)
      : rsrc_(rsrc),
        substitution_(substitution),
        name_(rsrc.heap),
        absolute_name_(rsrc.heap),
        rules_(rsrc.heap) {}

  // Only a set that was fetched by its URI has an absolute name. The data are not kept.
  ErrorCode LoadRules(std::string_view name, std::string_view absolute_name,
                      std::string_view content_type, ByteSpan data);
  void UnloadRules();

  // Whether loading `name` would load this set a second time.
  bool IsLoadedAs(std::string_view name) const;
  Pass pass() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool GetEnabledForLng(std::string_view language_code) const;

  // Applies each rule in turn. After a failure `text` is as the last whole rule has left it.
  ErrorCode Rewrite(mrblstring& text, mrblstring& scratch) const;

 private:
  bool is_loaded() const { return !name_.empty(); }
  ErrorCode Read(std::string_view content_type, ByteSpan data);
  ErrorCode RewriteTnRegions(const Rule& rule, std::string_view text, mrblstring& out) const;
  ErrorCode Apply(const Rule& rule, std::string_view text, mrblstring& out) const;

  const ResourceBundle& rsrc_;
  Substitution& substitution_;
  mrblstring name_;
  mrblstring absolute_name_;
  bool enabled_ = true;
  bool is_alternative_escape_ = false;
  Rules rules_;
};

}  // namespace kx::rewrite
