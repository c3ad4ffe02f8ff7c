// The names that a grammar declares, and the tables of the file that they stand for.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "datakit/byte_writer.h"
#include "datakit/grammar/line.h"

namespace kx::datakit::grammar {

struct Symbol {
  enum Kind { kClass, kPaired, kVariable };
  Kind kind;
  std::uint8_t number;  // the row or variable, from 1
};

class Symbols {
 public:
  // Each reads the rest of its declaration.
  void DeclareLayers(Line& line);
  void DeclareClass(Line& line);
  void DeclarePair(Line& line);
  void DeclareVariable(Line& line);

  Symbol Find(const std::string& name) const;
  // Reads a layer's name or its index from 0, and gives its number in the byte code.
  std::uint8_t ReadLayer(Line& line) const;

  std::size_t layer_count() const { return layers_.size(); }
  std::size_t class_rows() const { return classes_.size(); }
  std::size_t paired_rows() const { return paired_.size(); }
  std::size_t variable_count() const { return domains_.size(); }
  // Both feature tables, the partner map and the variables' domains.
  void WriteTables(ByteWriter& out) const;

 private:
  struct Domain {
    std::uint8_t kind = 0;
    std::uint8_t row = 0;
  };

  void Define(const std::string& name, Symbol::Kind kind, std::size_t number);

  std::map<std::string, Symbol> symbols_;
  std::vector<std::string> layers_{1};
  std::vector<std::string> classes_;
  std::vector<std::string> paired_;
  std::vector<Domain> domains_;
};

}  // namespace kx::datakit::grammar
