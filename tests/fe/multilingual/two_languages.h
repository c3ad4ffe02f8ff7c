// The sample install in which Finch, with a copy of the English data, passes for a French voice.
#pragma once

#include <regex>

#include "tests/support/samples/sample_install.h"

namespace kx::test {

class TwoLanguages : public SampleInstall {
 public:
  // All voices get the stages, behind the word parser, and the parameters.
  TwoLanguages(const std::vector<std::string>& stages,
               const std::map<std::string, std::string>& parameters) {
    for (const std::string& stage : stages)
      Replace(broker_text, "<COMPONENT>fe/fe_unixlit", Element("COMPONENT", stage) + "$&");
    for (const auto& [name, value] : parameters)
      Replace(broker_text, "<PARAMETERS>", "$&" + Element(name, value));

    const size_t start = broker_text.find("pipeline/American English/Finch");
    const size_t length = broker_text.find("</HEADER>", start) - start;
    std::string finch = broker_text.substr(start, length);
    Replace(finch, "American English", "French");
    Replace(finch, "ENU", "FRF");
    broker_text.replace(start, length, finch);
    for (std::string name : FileNames()) {
      if (name.find("/enu") == name.npos) continue;
      const std::string content = FileText(name);
      Replace(name, "/enu", "/frf");
      AddFile(name, content);
    }
  }

 private:
  static std::string Element(const std::string& name, const std::string& text) {
    return "<" + name + ">" + text + "</" + name + ">";
  }
  static void Replace(std::string& text, const char* pattern, const std::string& with) {
    text = std::regex_replace(text, std::regex(pattern), with);
  }
};

}  // namespace kx::test
