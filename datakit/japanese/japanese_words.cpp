/*
 * Collects words and single characters in UTF-8 and turns them into dictionary lines whose keys
 * are in code page 932. Add and AddChar only store their input; Lines converts the keys and works
 * out the length lists, so text that the code page cannot hold throws there and not when it is
 * added. Derived lengths depend on the whole collection, so Lines and WriteTo belong after the
 * last Add.
 */
#include "datakit/japanese/japanese_words.h"

#include <iconv.h>

#include <set>
#include <stdexcept>

namespace kx::datakit {
namespace {

// Counts code points by skipping UTF-8's continuation bytes, so the three bytes of "猫" count as 1.
size_t Characters(const std::string& utf8) {
  size_t count = 0;
  for (const char byte : utf8) count += (static_cast<unsigned char>(byte) & 0xc0) != 0x80;
  return count;
}

}  // namespace

std::string ToShiftJis(const std::string& utf8) {
  const iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == iconv_t(-1)) throw std::runtime_error("no CP932 converter");
  std::string in = utf8;
  std::string out(2 * in.size() + 4, '\0');
  char* from = in.data();
  size_t from_left = in.size();
  char* to = out.data();
  size_t to_left = out.size();
  const size_t done = iconv(converter, &from, &from_left, &to, &to_left);
  iconv_close(converter);
  if (done == size_t(-1)) throw std::runtime_error("not in CP932: " + utf8);
  out.resize(out.size() - to_left);
  return out;
}

JapaneseWords& JapaneseWords::Add(const std::string& surface, const std::vector<Reading>& readings,
                                  const std::string& domains, const std::string& lengths) {
  words_.push_back({surface, readings, domains, lengths});
  return *this;
}

JapaneseWords& JapaneseWords::AddChar(const std::string& character, const std::string& reading,
                                      const std::string& pos, const std::string& alphanumeric) {
  characters_.push_back({character, {"", alphanumeric, reading, "", pos, reading, "1000"}});
  return *this;
}

std::vector<JapaneseWords::Line> JapaneseWords::Lines() const {
  std::vector<Line> lines;
  for (const Entry& entry : words_) {
    std::string lengths = entry.lengths;
    if (lengths.empty()) {
      // With "猫" and "猫背" stored, the first gets the lengths "2"; the set sorts them and drops
      // repeats.
      std::set<size_t> longer;
      for (const Entry& other : words_) {
        const size_t count = Characters(other.surface);
        if (other.surface.starts_with(entry.surface) && count > Characters(entry.surface)) {
          longer.insert(count);
        }
      }
      for (const size_t count : longer) lengths += char('0' + count);
    }
    std::vector<std::string> fields{entry.domains};
    for (const Reading& reading : entry.readings) {
      // Only the first reading carries the lengths: the size is 1 while the domains are the sole
      // field, so "001" with lengths "2" becomes "001,2".
      fields.push_back(fields.size() == 1 && !lengths.empty() ? reading.pos + "," + lengths
                                                              : reading.pos);
      fields.push_back(reading.pron);
      fields.push_back(std::to_string(reading.cost));
    }
    lines.push_back({"word", ToShiftJis(entry.surface), fields});
  }
  for (const auto& [character, fields] : characters_) {
    lines.push_back({"char", ToShiftJis(character), fields});
  }
  return lines;
}

void JapaneseWords::WriteTo(DictionaryWriter& language) const {
  for (const Line& line : Lines()) language[line.dictionary].AddFields(line.key, line.fields);
}

}  // namespace kx::datakit
