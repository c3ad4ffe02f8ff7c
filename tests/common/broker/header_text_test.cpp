// The syntax of component headers.
#include "common/broker/header_text.h"

#include "tests/support/test_install.h"

namespace kx::test {
namespace {

std::string Root(const std::string& content) {
  return "<OSTREL><VERSION>OSTR_1.0</VERSION>" + content + "</OSTREL>";
}
std::string Framed(const std::string& tags) { return Root("<HEADER>" + tags + "</HEADER>"); }

// name[attribute=value](text) or name{children}
std::string Outline(const TagMap& tags) {
  std::string text;
  for (const auto& [name, tag] : tags) {
    text += name;
    for (const auto& [key, value] : tag.attributes) {
      text += std::string("[") + key.CStr() + "=" + value.CStr() + "]";
    }
    text += tag.children.empty() ? "(" + std::string(tag.text) + ")"
                                 : "{" + Outline(tag.children) + "}";
  }
  return text;
}

class HeaderTextTest : public testing::Test {
 protected:
  ErrorCode Read(std::string_view text) { return tts_kx_hdrpars_ReadHeader(text, headers); }
  ErrorCode ReadFile(const char* name) {
    return tts_kx_hdrpars_ReadHeader(install.rsrc().osspi, name, headers);
  }
  std::string Outlines() const {
    std::string text;
    for (const TagMap& tags : headers) text += (text.empty() ? "" : " | ") + Outline(tags);
    return text;
  }

  TestInstall install;
  Vector<TagMap> headers{install.heap};
  const std::string plain = Framed("<A/>");
  const std::string rich =
      "<?xml version='1.0'?>\n" + Framed("<A k='&lt;'><B>x &amp; y</B><!-- c --><B/></A>") + plain;
};

TEST_F(HeaderTextTest, AcceptedTexts) {
  const std::pair<std::string, const char*> kCases[] = {
      {"<?xml version=\"1.0\"?>" + plain, "A()"},
      {"<?xml version='1.0'?>\r\n<!-- c -->" + plain + "\n", "A()"},
      {"<?xml  encoding=\"UTF-8\" version=\"1.0\" ?>" + plain, "A()"},
      {"<MARBELON ><VERSION> MRBL_1.0 </VERSION><HEADER><A/></HEADER\n></MARBELON>", "A()"},
      {Framed("<B>2</B><A>z</A><B>1</B><a.0-_:/>"), "A(z)B(2)B(1)a.0-_:()"},
      {Framed("<A> \t\r\n</A><B\n/>"), "A()B()"},
      {Framed("<A>  x &amp; y\n z </A>"), "A(x & y\n z)"},
      {Framed("<A>&lt;&gt;&apos;&quot;&amp;amp;></A>"), "A(<>'\"&amp;>)"},
      {Framed("<A><!-- a -->x<!-- b -->y <!-- c --> </A>"), "A(x<!-- b -->y)"},
      {Framed("<!----><A><!-- <X> --><B><C>1</C></B></A>"), "A{B{C(1)}}"},
      {Framed("<A z = '\"/>' _b=\"&amp;'\" :c=''/>"), "A[:c=][_b=&'][z=\"/>]()"},
      {Framed("<HEADER><VERSION>2</VERSION></HEADER>"), "HEADER{VERSION(2)}"},
      {Framed("<B/>") + " <?xml version='1.0'?>" + plain, "B() | A()"},
      {Root("<HEADER><C/></HEADER> <HEADER><B/></HEADER>") + plain, "C() | B() | A()"},
      {plain + std::string("\0junk", 5), "A()"},
  };
  for (const auto& [text, outline] : kCases) {
    EXPECT_OK(Read(text)) << text;
    EXPECT_EQ(Outlines(), outline) << text;
  }
}

TEST_F(HeaderTextTest, RefusedTexts) {
  const std::string kTexts[] = {
      " \n",
      "<?xml version='1.1'?>" + plain,
      "<?xml encoding='UTF-8'?>" + plain,
      "<?xmlversion='1.0'?>" + plain,
      "<?xml version='1.0'>" + plain,
      "<OTHER><VERSION>OSTR_1.0</VERSION><HEADER><A/></HEADER></OTHER>",
      "<OSTREL a='1'><VERSION>OSTR_1.0</VERSION><HEADER><A/></HEADER></OSTREL>",
      "<OSTREL><VERSION>OSTR_2.0</VERSION><HEADER><A/></HEADER></OSTREL>",
      "<OSTREL><VERSION a='1'>OSTR_1.0</VERSION><HEADER><A/></HEADER></OSTREL>",
      "<OSTREL><HEADER><A/></HEADER></OSTREL>",
      "<OSTREL/>",
      Root(""),
      Root("<HEADER a='1'><A/></HEADER>"),
      Root("<HEADER><A/></HEADER><B><A/></B>"),
      Framed(""),
      Framed("text"),
      Framed("<A>x<B/></A>"),
      Framed("<A><B/>x</A>"),
      Framed("<A></a>"),
      Framed("<A></AB>"),
      Framed("<></>"),
      Framed("<A>&nbsp;</A>"),
      Framed("<A>&</A>"),
      Framed("<A b='&'/>"),
      Framed("<A b='<'/>"),
      Framed("<A b=1/>"),
      Framed("<A b/>"),
      Framed("<A 1='1'/>"),
      Framed("<A/><!-- c --->"),
      plain + "x",
  };
  for (const std::string& text : kTexts) {
    EXPECT_EQ(Read(text), 0x82206004) << text;
    EXPECT_TRUE(headers.empty());
  }
  EXPECT_EQ(Read(Framed("<A b='1' b='2'/>")), 0x89002002);
  EXPECT_EQ(Read(""), 0x82206007);
}

TEST_F(HeaderTextTest, NestingIsBounded) {
  const auto nested = [](int depth) {
    std::string opening, closing;
    for (int i = 0; i < depth; ++i) opening += "<A>", closing += "</A>";
    return Framed(opening + closing);
  };
  EXPECT_OK(Read(nested(kMaxTagDepth)));
  EXPECT_EQ(Read(nested(kMaxTagDepth + 1)), 0x82206004);
  EXPECT_EQ(Read(nested(200'000)), 0x82206004);
}

TEST_F(HeaderTextTest, ATextCutAtAnyByteIsRefused) {
  for (size_t size = 1; size < rich.size(); ++size) {
    const std::vector<char> cut(rich.begin(), rich.begin() + size);  // without a NUL behind it
    EXPECT_EQ(Read({cut.data(), size}).ok(), size == rich.size() - plain.size()) << size;
  }
}

TEST_F(HeaderTextTest, Files) {
  install.AddFile("two.hdr", plain + plain);
  install.AddFile("empty.hdr", "");
  ASSERT_OK(ReadFile("two.hdr"));
  EXPECT_EQ(Outlines(), "A()HDRFILE(two.hdr) | A()HDRFILE(two.hdr)");
  EXPECT_EQ(ReadFile("empty.hdr"), 0x82206004);
  EXPECT_EQ(ReadFile("missing.hdr"), 0x82206003);
  EXPECT_EQ(ReadFile(""), 0x82206007);
  install.fail_reads = true;
  EXPECT_EQ(ReadFile("two.hdr"), 0x82206004);
}

TEST_F(HeaderTextTest, SurvivesEachRefusedAllocation) {
  install.AddFile("a.hdr", rich);
  install.rsrc();
  install.heap.FailEachAllocation([&] { return ReadFile("a.hdr"); });
  EXPECT_EQ(Outlines(), "A[k=<]{B(x & y)B()}HDRFILE(a.hdr) | A()HDRFILE(a.hdr)");
}

}  // namespace
}  // namespace kx::test
