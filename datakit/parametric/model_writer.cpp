#include "datakit/parametric/model_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

namespace kx::datakit {
namespace {

constexpr int kLinearFormat = 1;
constexpr std::size_t kAlignment = 4;
constexpr std::size_t kWindows = 3;
constexpr double kMeanLimit = 128;
constexpr double kDurationLimit = 3999;
constexpr int kDurationQ = 15;
constexpr int kSpectrumQ = 16;

using Row = std::vector<double>;

double Within(double limit, double value, const char* what) {
  if (std::abs(value) < limit) return value;
  throw std::out_of_range(std::string(what) + " of " + std::to_string(value) + " cannot be stored");
}

double Mean(const WindowDensities& densities, std::size_t window) {
  return Within(kMeanLimit, densities.means[window], "a mean");
}

void WriteCode(ByteWriter& out, std::int64_t code, int bytes) {
  bytes == 1 ? out.U8(code) : out.U16(code);
}

// The linear rules for the columns of a table. The engine decodes them with `q` fractional bits,
// and their offsets, which share one format, are stored as an Offset each.
template <class Offset>
class ColumnCoder {
 public:
  ColumnCoder(const std::vector<Row>& rows, int q, int code_bytes)
      : columns_(rows.at(0).size()), offset_q_(q), code_bytes_(code_bytes) {
    for (const Row& row : rows) {
      for (std::size_t index = 0; index < columns_.size(); ++index) {
        const double value = Within(std::ldexp(1, 31 - q) - 1, row.at(index), "a value");
        columns_[index].low = std::min(columns_[index].low, value);
        columns_[index].high = std::max(columns_[index].high, value);
      }
    }
    for (const Column& column : columns_) {
      while (offset_q_ > 0 && !std::in_range<Offset>(OffsetOf(column))) --offset_q_;
    }
    for (Column& column : columns_) ChooseStep(column, q);
  }

  void WriteRules(ByteWriter& out) const {
    for (const Column& column : columns_) out.U16(column.step_q).U16(column.step);
    out.U16(offset_q_).AlignTo(kAlignment);
    for (const Column& column : columns_) out.Array<Offset>(std::array{OffsetOf(column)});
  }

  Bytes Encode(const Row& row) const {
    ByteWriter out;
    for (std::size_t index = 0; index < columns_.size(); ++index) {
      const Column& column = columns_[index];
      const double steps = std::ldexp(row[index] - BaseOf(column), column.step_q) / column.step;
      WriteCode(out, std::llround(steps), code_bytes_);
    }
    return out.Take();
  }

 private:
  struct Column {
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    int step_q = 0;
    std::int64_t step = 0;
  };

  std::int64_t OffsetOf(const Column& column) const {
    return std::int64_t(std::floor(std::ldexp(column.low, offset_q_)));
  }
  double BaseOf(const Column& column) const { return std::ldexp(OffsetOf(column), -offset_q_); }

  // The finest step that fits its field and reaches the highest value.
  void ChooseStep(Column& column, int q) const {
    const double step = (column.high - BaseOf(column)) / ((1 << 8 * code_bytes_) - 1);
    for (column.step_q = q + 16;; --column.step_q) {
      column.step = std::max<std::int64_t>(std::ceil(std::ldexp(step, column.step_q)), 1);
      if (std::in_range<std::uint16_t>(column.step)) return;
    }
  }

  std::vector<Column> columns_;
  int offset_q_;
  int code_bytes_;
};

// A row for each density of each state.
template <class Pdf>
std::vector<Row> RowsOf(const std::vector<Clusters<Pdf>>& states, auto row_of) {
  std::vector<Row> rows;
  for (const Clusters<Pdf>& state : states) {
    for (const Pdf& pdf : state.pdfs) rows.push_back(row_of(pdf));
  }
  return rows;
}

template <class Pdf>
void WritePdfCounts(ByteWriter& out, const std::vector<Clusters<Pdf>>& states) {
  for (const Clusters<Pdf>& state : states) out.U16(state.pdfs.size());
}

class SpectrumWriter {
 public:
  SpectrumWriter(const std::vector<Clusters<SpectrumPdf>>& states, const SpectrumCoding& coding)
      : states_(states), coding_(coding), order_(states.at(0).pdfs.at(0).size() - 1) {
    do {
      split_starts_.push_back(split_starts_.size() * coding.split_length);
    } while (split_starts_.back() + coding.split_length < order_);
  }

  SpectrumData Write() {
    const std::size_t codebook_count = 2 * kWindows * split_starts_.size();
    pdfs_.U16(coding_.entry_bytes).U16(0).U16(states_.size()).U16(kWindows).U16(order_).U16(1);
    pdfs_.U16(codebook_count).U16(coding_.code_bytes);
    for (std::size_t window = 0; window < kWindows; ++window) {
      for (const bool precisions : {false, true}) AddEnergy(Values(window, precisions, 0, 1));
    }
    pdfs_.U16(split_starts_.size()).AlignTo(kAlignment);
    pdfs_.Array<std::uint16_t>(split_starts_).AlignTo(kAlignment);

    codebooks_.U16(kLinearFormat).U16(0).U16(codebook_count).U16(0).Zeros(4 * codebook_count);
    for (const bool precisions : {false, true}) {
      for (std::size_t window = 0; window < kWindows; ++window) {
        for (const std::size_t start : split_starts_) {
          const std::size_t length = std::min(coding_.split_length, order_ - start);
          AddCodebook(Values(window, precisions, 1 + start, length));
        }
      }
    }
    WriteRecords();
    return {pdfs_.Take(), codebooks_.Take()};
  }

 private:
  std::vector<Row> Values(std::size_t window, bool precisions, std::size_t first,
                          std::size_t count) const {
    return RowsOf(states_, [&](const SpectrumPdf& pdf) {
      Row row;
      for (std::size_t index = first; index < first + count; ++index) {
        row.push_back(precisions ? pdf.at(index).precisions[window] : Mean(pdf.at(index), window));
      }
      return row;
    });
  }

  void AddEnergy(const std::vector<Row>& rows) {
    const ColumnCoder<std::int32_t> coder(rows, kSpectrumQ, coding_.code_bytes);
    coder.WriteRules(pdfs_.U16(1).AlignTo(kAlignment));
    records_.resize(rows.size());
    for (std::size_t pdf = 0; pdf < rows.size(); ++pdf)
      records_[pdf].Append(coder.Encode(rows[pdf]));
  }

  void AddCodebook(const std::vector<Row>& rows) {
    const ColumnCoder<std::int16_t> coder(rows, kSpectrumQ, coding_.code_bytes);
    std::map<Bytes, std::size_t> numbers;
    ByteWriter entries;
    for (std::size_t pdf = 0; pdf < rows.size(); ++pdf) {
      const auto [entry, is_new] = numbers.emplace(coder.Encode(rows[pdf]), numbers.size());
      if (is_new) entries.Append(entry->first);
      WriteCode(records_[pdf], entry->second, coding_.entry_bytes);
    }
    codebooks_.U16(rows[0].size()).U16(numbers.size()).U16(coding_.code_bytes).AlignTo(kAlignment);
    coder.WriteRules(codebooks_);
    codebooks_.AlignTo(kAlignment).Append(entries.bytes());
  }

  void WriteRecords() {
    WritePdfCounts(pdfs_, states_);
    auto record = records_.begin();
    for (const Clusters<SpectrumPdf>& state : states_) {
      pdfs_.AlignTo(kAlignment);
      for (std::size_t left = state.pdfs.size(); left > 0; --left) pdfs_.Append(record++->bytes());
    }
  }

  const std::vector<Clusters<SpectrumPdf>>& states_;
  const SpectrumCoding coding_;
  const std::size_t order_;
  std::vector<std::size_t> split_starts_;
  std::vector<ByteWriter> records_;  // of all states
  ByteWriter pdfs_;
  ByteWriter codebooks_;
};

}  // namespace

Bytes WriteDurationPdfs(const std::vector<DurationPdf>& pdfs, int code_bytes) {
  const std::size_t state_count = pdfs.at(0).means.size();
  std::vector<Row> rows;
  for (const DurationPdf& pdf : pdfs) {
    Row& row = rows.emplace_back(2 * state_count);
    for (std::size_t state = 0; state < state_count; ++state) {
      row[state] = Within(kDurationLimit, pdf.means.at(state), "a duration");
      if (!pdf.variances.empty()) row[state_count + state] = pdf.variances.at(state);
    }
  }
  const ColumnCoder<std::uint16_t> coder(rows, kDurationQ, code_bytes);
  ByteWriter out;
  coder.WriteRules(out.U16(kLinearFormat).U16(0).U16(code_bytes).U16(state_count));
  out.U16(rows.size()).AlignTo(kAlignment);
  for (const Row& row : rows) out.Append(coder.Encode(row));
  return out.Take();
}

Bytes WriteMsdPdfs(const std::vector<Clusters<MsdPdf>>& states, TrackKind kind, int code_bytes) {
  const std::vector<Row> rows = RowsOf(states, [](const MsdPdf& pdf) {
    Row row;
    for (std::size_t window = 0; window < kWindows; ++window) {
      row.insert(row.end(),
                 {Mean(pdf.value, window), pdf.value.precisions[window], pdf.voiced_weight});
    }
    return row;
  });
  const ColumnCoder<std::int16_t> coder(rows, kind == TrackKind::kLogF0 ? 20 : 18, code_bytes);
  ByteWriter out;
  WritePdfCounts(out.U16(kLinearFormat).U16(0).U16(kWindows).U16(code_bytes), states);
  coder.WriteRules(out.AlignTo(kAlignment));
  for (const Row& row : rows) out.AlignTo(kAlignment).Append(coder.Encode(row));
  return out.AlignTo(kAlignment).Take();
}

SpectrumData WriteSpectrumPdfs(const std::vector<Clusters<SpectrumPdf>>& states,
                               const SpectrumCoding& coding) {
  return SpectrumWriter(states, coding).Write();
}

}  // namespace kx::datakit
