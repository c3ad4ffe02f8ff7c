// Runs the grams of one module: moves each rule over the text and performs the action of every
// match. An interpreter lasts for one run.
#pragma once

#include "fe/core/depes/matcher.h"
#include "fe/support/dictionaries.h"

namespace kx::depes {

class Interpreter {
 public:
  Interpreter(const DepesGrammar& grammar, Columns& columns, const Dictionaries& dictionaries,
              const Log& log, Heap heap)
      : grammar_(grammar),
        columns_(columns),
        dictionaries_(dictionaries),
        log_(log),
        scratch_(heap) {}

  // kFailure when the text outgrows the layers or the code is damaged. After any failure the texts
  // are as the last good gram left them, with length 0.
  ErrorCode RunModule(ByteSpan grams, LayerTexts& texts);

 private:
  using Gram = DepesGrammar::Gram;
  using Focus = Matcher::Focus;

  // How often each byte occurs in layer 0, by which most rules are passed over without a scan.
  class Histogram {
   public:
    void Count(std::u32string_view text, int change);
    bool Has(u8 byte) const { return counts_[byte] != 0 || byte == kBoundary; }

   private:
    std::array<u16, 256> counts_{};
  };

  // One run of a gram, on the positions `start` to `end` - 1 between two boundaries.
  struct Frame {
    const Gram& gram;
    int start;
    int end;
    size_t match_layer = 0;
    size_t write_layer = 0;
    Histogram histogram = {};
    bool result = false;
    bool stopped = false;
  };

  // Where the scan goes on behind a rule that applied; nothing when it did not.
  using NextPosition = std::optional<int>;

  bool RunGram(size_t number, int from, int& end);
  void RunRules(Frame& frame);
  size_t RunRule(Frame& frame, size_t rule);
  bool Scan(Frame& frame, size_t rule, ScanType type);
  int Margin(const Frame& frame, int position, int step, size_t bytes) const;
  NextPosition TryGroup(Frame& frame, size_t first, ScanType type, int position);
  NextPosition TryFiltered(Frame& frame, size_t rule, int position);
  NextPosition TryRule(Frame& frame, size_t rule, int position, bool filtered);

  int Act(Frame& frame, size_t rule, Focus focus);
  int Replace(Frame& frame, Focus focus, ByteReader ops, int fillers);
  template <class Write>
  void ReadReplacement(ByteReader ops, size_t own_layer, int fillers, Write write);
  int Call(Frame& frame, Focus focus, u8 number);
  bool CallGram(u8 number, int start, int& end);
  bool LookUp(std::string_view dictionary, int start, int& end);
  void Trace(const Frame& frame, size_t rule);

  // Unless `condition` holds, the run fails as on an overflow. Says whether the run goes on.
  bool Require(bool condition);
  bool Running(const Frame& frame) const { return error_.ok() && !frame.stopped; }

  const DepesGrammar& grammar_;
  Columns& columns_;
  const Dictionaries& dictionaries_;
  const Log& log_;
  Matcher matcher_{grammar_, columns_, log_};
  mrblstring scratch_;

  ErrorCode error_;
  bool changed_ = false;  // the columns differ from the texts
  size_t depth_ = 0;
  size_t calls_left_ = 0;
};

}  // namespace kx::depes
