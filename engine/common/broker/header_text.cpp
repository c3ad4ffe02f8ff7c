// The parser and the writer of component headers.
#include "common/broker/header_text.h"

#include "common/base/strings.h"
#include "common/os/os_file.h"

namespace kx {
namespace {

constexpr const ModuleInfo& kModule = kHeaderParserModule;
constexpr ErrorCode kSyntaxError = kModule.Error(Reason::kBadData);
constexpr ErrorCode kNoMemory = kModule.Error(Reason::kOutOfMemory);

constexpr std::string_view kSpace = "\t\n\r ";
constexpr std::string_view kDeclarationStart = "<?xml";
constexpr std::string_view kCommentStart = "<!--";
constexpr std::string_view kCommentEnd = "-->";

struct Entity {
  std::string_view text;
  char ch;
};
constexpr Entity kEntities[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};

constexpr ErrorCode Require(bool condition) { return condition ? kOk : kSyntaxError; }

constexpr bool StartsAttributeName(char ch) {
  return tts_kx_cstdlib_isalpha(ch) || ch == '_' || ch == ':';
}
constexpr bool IsNameChar(char ch) {
  return StartsAttributeName(ch) || tts_kx_cstdlib_isdigit(ch) || ch == '.' || ch == '-';
}

ErrorCode DecodeEntities(std::string_view text, mrblstring& out) {
  if (text.empty()) return kOk;
  if (out.Reserve(text.size()).failed()) return kNoMemory;
  while (!text.empty()) {
    Entity next{text.substr(0, 1), text.front()};
    if (next.ch == '&') {
      const Entity* entity = std::ranges::find_if(
          kEntities, [&](const Entity& known) { return text.starts_with(known.text); });
      KX_TRY(Require(entity != std::end(kEntities)));
      next = *entity;
    }
    KX_TRY(out.AppendChar(next.ch));
    text.remove_prefix(next.text.size());
  }
  return kOk;
}

class Parser {
 public:
  Parser(std::string_view text, Vector<TagMap>& headers)
      : rest_(text), headers_(headers), heap_(headers.heap()) {}

  ErrorCode ReadAll() {
    SkipFiller();
    do {
      KX_TRY(ReadDeclaration());
      KX_TRY(ReadRoot());
      SkipFiller();
    } while (!rest_.empty());
    return kOk;
  }

 private:
  struct StartTag {
    std::string_view name;
    bool has_content = false;  // not closed by "/>"
  };

  bool Skip(std::string_view expected) {
    if (!rest_.starts_with(expected)) return false;
    rest_.remove_prefix(expected.size());
    return true;
  }

  bool SkipSpace() {
    const size_t before = rest_.size();
    rest_ = TrimLeft(rest_, kSpace);
    return rest_.size() < before;
  }

  // A comment that is not closed, or closed by "--->", stays and fails as markup.
  bool SkipComment() {
    if (!rest_.starts_with(kCommentStart)) return false;
    const std::string_view body = rest_.substr(kCommentStart.size());
    const size_t end = body.find(kCommentEnd);
    if (end == body.npos || body.substr(0, end).ends_with('-')) return false;
    rest_ = body.substr(end + kCommentEnd.size());
    return true;
  }

  void SkipFiller() {
    while (SkipSpace() || SkipComment()) continue;
  }

  std::string_view TakeName() {
    const size_t length = std::ranges::find_if_not(rest_, IsNameChar) - rest_.begin();
    const std::string_view name = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return name;
  }

  bool AtEndTag() const { return rest_.starts_with("</"); }

  ErrorCode ReadDeclaration() {
    if (!Skip(kDeclarationStart)) return kOk;
    KX_TRY(Require(SkipSpace()));
    AttributeMap attributes(heap_);
    KX_TRY(ReadAttributes(attributes));
    const mrblstring* version = attributes.Find("version");
    return Require(Skip("?>") && version != nullptr && *version == "1.0");
  }

  ErrorCode ReadRoot() {
    SkipFiller();
    AttributeMap attributes(heap_);
    StartTag root;
    KX_TRY(ReadStartTag(root, attributes));
    KX_TRY(Require((root.name == "MARBELON" || root.name == "OSTREL") && root.has_content &&
                   attributes.empty()));

    HdrTag version(heap_);
    KX_TRY(ReadFrameElement(kTagVersion, version));
    KX_TRY(Require(version.text == "MRBL_1.0" || version.text == "OSTR_1.0"));
    do {
      HdrTag header(heap_);
      KX_TRY(ReadFrameElement("HEADER", header));
      KX_TRY(Require(!header.children.empty()));
      KX_TRY(kModule.Relabel(headers_.Add(std::move(header.children))));
      SkipFiller();
    } while (!AtEndTag());
    return ReadEndTag(root.name);
  }

  ErrorCode ReadFrameElement(std::string_view expected_name, HdrTag& element) {
    SkipFiller();
    std::string_view name;
    KX_TRY(ReadElement(0, name, element));
    return Require(name == expected_name && element.attributes.empty());
  }

  ErrorCode ReadElement(int depth, std::string_view& name, HdrTag& element) {
    KX_TRY(Require(depth <= kMaxTagDepth));
    StartTag start;
    KX_TRY(ReadStartTag(start, element.attributes));
    name = start.name;
    if (!start.has_content) return kOk;
    SkipFiller();
    KX_TRY(rest_.starts_with('<') ? ReadChildren(depth + 1, element.children)
                                  : ReadText(element.text));
    return ReadEndTag(name);
  }

  ErrorCode ReadChildren(int depth, TagMap& children) {
    for (; !AtEndTag(); SkipFiller()) {
      std::string_view name;
      HdrTag child(heap_);
      KX_TRY(ReadElement(depth, name, child));
      KX_TRY(children.Insert(name, std::move(child)));
    }
    return kOk;
  }

  // White space and comments belong to the text only where more text follows them.
  ErrorCode ReadText(mrblstring& text) {
    const std::string_view start = rest_;
    size_t length = 0;
    for (; !rest_.empty() && rest_.front() != '<'; SkipFiller()) {
      rest_.remove_prefix(1);
      length = start.size() - rest_.size();
    }
    return DecodeEntities(start.substr(0, length), text);
  }

  ErrorCode ReadStartTag(StartTag& tag, AttributeMap& attributes) {
    KX_TRY(Require(Skip("<")));
    tag.name = TakeName();
    KX_TRY(Require(!tag.name.empty()));
    if (SkipSpace()) KX_TRY(ReadAttributes(attributes));
    tag.has_content = Skip(">");
    return Require(tag.has_content || Skip("/>"));
  }

  ErrorCode ReadEndTag(std::string_view name) {
    KX_TRY(Require(Skip("</") && TakeName() == name));
    SkipSpace();
    return Require(Skip(">"));
  }

  ErrorCode ReadAttributes(AttributeMap& attributes) {
    for (; StartsAttributeName(CharAt(rest_, 0)); SkipSpace()) {
      const std::string_view name = TakeName();
      SkipSpace();
      KX_TRY(Require(Skip("=")));
      SkipSpace();
      mrblstring value(heap_);
      KX_TRY(ReadQuoted(value));
      KX_TRY(attributes.Insert(name, std::move(value)));
    }
    return kOk;
  }

  ErrorCode ReadQuoted(mrblstring& value) {
    const char quote = CharAt(rest_, 0);
    KX_TRY(Require(quote == '"' || quote == '\''));
    const size_t end = rest_.find(quote, 1);
    KX_TRY(Require(end != rest_.npos));
    const std::string_view text = rest_.substr(1, end - 1);
    KX_TRY(Require(!Contains(text, '<')));
    rest_.remove_prefix(end + 1);
    return DecodeEntities(text, value);
  }

  std::string_view rest_;
  Vector<TagMap>& headers_;
  Heap heap_;
};

ErrorCode Parse(std::string_view text, std::string_view file_name, Vector<TagMap>& headers) {
  Vector<TagMap> parsed(headers.heap());
  KX_TRY(Parser(UpToNul(text), parsed).ReadAll());
  if (!file_name.empty()) {
    for (TagMap& tags : parsed) KX_TRY(AddTextTag(tags, kTagHeaderFile, file_name));
  }
  headers.Swap(parsed);
  return kOk;
}

ErrorCode ReadWholeFile(const OsServices* os, const char* name, Vector<u8>& content) {
  OsFile file;
  if (file.Open(os, name, "rb").failed()) return kModule.Error(Reason::kOpenFailed);
  u32 size = 0;
  if (file.GetFileSize(size).failed()) return kModule.Error(Reason::kBadData);
  if (content.Resize(size).failed()) return kNoMemory;
  if (file.Read(content, size).failed() || size == 0) return kModule.Error(Reason::kBadData);
  content.Truncate(size);
  return kOk;
}

ErrorCode AppendEncoded(std::string_view text, mrblstring& out) {
  for (const char ch : text) {
    const Entity* entity = std::ranges::find(kEntities, ch, &Entity::ch);
    KX_TRY(entity != std::end(kEntities) ? out.Append(entity->text) : out.AppendChar(ch));
  }
  return kOk;
}

ErrorCode AppendTags(const TagMap& tags, mrblstring& out) {
  for (const auto& [name, tag] : tags) {
    KX_TRY(out.AppendAll({"<", name}));
    for (const auto& [attribute, value] : tag.attributes) {
      KX_TRY(out.AppendAll({" ", attribute, "=\""}));
      KX_TRY(AppendEncoded(value, out));
      KX_TRY(out.AppendChar('"'));
    }
    KX_TRY(out.Append(tag.children.empty() ? ">" : ">\n"));
    KX_TRY(AppendEncoded(tag.text, out));
    KX_TRY(AppendTags(tag.children, out));
    KX_TRY(out.AppendAll({"</", name, ">\n"}));
  }
  return kOk;
}

}  // namespace

ErrorCode tts_kx_hdrpars_ReadHeader(std::string_view text, Vector<TagMap>& headers) {
  headers.Clear();
  if (CharAt(text, 0) == '\0') return kModule.Error(Reason::kBadArgument);
  return Parse(text, {}, headers);
}

ErrorCode tts_kx_hdrpars_ReadHeader(const OsServices* os, const char* file_name,
                                    Vector<TagMap>& headers) {
  headers.Clear();
  if (ViewOf(file_name).empty()) return kModule.Error(Reason::kBadArgument);
  Vector<u8> content(headers.heap());
  KX_TRY(ReadWholeFile(os, file_name, content));
  return Parse(AsText(content), file_name, headers);
}

ErrorCode tts_kx_hdrpars_CreateSurrogateTagMap(std::string_view broker_string,
                                               std::string_view path, TagMap& tags) {
  TagMap made = MakeTagMap(tags.heap());
  KX_TRY(AddTextTag(made, kTagBrokerString, broker_string));
  KX_TRY(AddTextTag(made, kTagFullPath, path));
  tags.Swap(made);
  return kOk;
}

ErrorCode AppendHeaderText(const TagMap& tags, mrblstring& out) {
  KX_TRY(out.Append("<?xml version=\"1.0\"?>\n<OSTREL>\n<VERSION>OSTR_1.0</VERSION>\n<HEADER>\n"));
  KX_TRY(AppendTags(tags, out));
  return out.Append("</HEADER>\n</OSTREL>\n");
}

}  // namespace kx
