/*
 * Drives the DOM wrappers over MSXML through loading, navigation, search, edits, serialising and
 * failed loads, mostly on one small guide. The tests that share the fixture's doc_ parse their
 * text first, because wrappers reached afterwards belong to that tree. Two kinds of result need
 * different handling: navigation calls such as get_firstChild return references that live inside
 * the wrapper they were asked on, while searches, item and the create and edit calls return new
 * wrappers the caller must delete, null when there is no result. Edits made through one wrapper
 * are then checked through another or in the serialised XML.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TempDir.h"
#include "XmlDomFixture.h"
#include "com/ComPtr.h"

namespace rlu::test {
namespace {

// A guide in the shape of the product's service guide, with one service nested deeper.
constexpr wchar_t kGuide[] =
    L"<SERVICEGUIDE VERSION=\"3\">"
    L"<SERVICE NAME=\"Patch\" ACTIVE=\"TRUE\" SOURCE_FG=\"http://updates.example/patch\"/>"
    L"<SERVICE NAME=\"Weather\" FREQUENCY=\"12\" ACTIVE=\"FALSE\"><NOTE>rain &amp; sun</NOTE>"
    L"</SERVICE>"
    L"<GROUP><SERVICE NAME=\"Tax\" ACTIVE=\"TRUE\"/></GROUP>"
    L"</SERVICEGUIDE>";

// Converts from the ANSI code page. One wide unit per byte is room enough, since no character
// needs more units than it has bytes; the text is then cut to the length really written. Empty
// input or a failed conversion makes the call return 0 and gives an empty string.
std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                      wide.data(), static_cast<int>(wide.size()));
  wide.resize(n > 0 ? n : 0);
  return wide;
}

// The reverse of Wide. Two bytes per wide unit suffice for single-byte and double-byte code pages;
// a text that needs more does not fit, the call returns 0 and the result is empty. The guide
// written through it is plain ASCII.
std::string Narrow(const std::wstring& text) {
  std::string narrow(text.size() * 2, '\0');
  const int n =
      ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                            static_cast<int>(narrow.size()), nullptr, nullptr);
  narrow.resize(n > 0 ? n : 0);
  return narrow;
}

// The names of the nodes of a list, in order, joined by spaces.
std::wstring Names(CDOMNodeList& list) {
  std::wstring names;
  for (unsigned long i = 0; i < list.get_length(); ++i) {
    std::unique_ptr<CDOMNode> node(list.item(static_cast<long>(i)));
    // The marker makes a list whose length promises more than item delivers fail the comparison
    // with readable text, where skipping the entry could hide it.
    if (!node) return names + L" <missing>";
    CDOMElement element;
    // Attributes are read through the element interface, so the plain node is attached to an
    // element wrapper first; both then refer to the same node.
    element.Attach(*node);
    if (!names.empty()) names += L' ';
    names += Take(element.getAttribute(L"NAME"));
  }
  return names;
}

using Document = XmlDomTest;

TEST_F(Document, LoadsTheSameTreeFromTextAndFromAFile) {
  Load(kGuide);
  const std::wstring fromText = Compact(Take(doc_.getXML()));
  EXPECT_EQ(doc_.get_parseError().get_errorCode(), 0);

  TempDir dir;
  // The guide has no XML declaration, so a parser reads the file as UTF-8. ASCII bytes are the
  // same in both encodings; other characters in kGuide could make the two trees differ.
  ASSERT_TRUE(WriteFileText(dir.file("ServiceGuide.xml"), Narrow(kGuide)));
  CXMLDOMDocument fromFile;
  ASSERT_TRUE(fromFile.init());
  ASSERT_TRUE(fromFile.load(Wide(dir.file("ServiceGuide.xml")).c_str()));
  EXPECT_EQ(Compact(Take(fromFile.getXML())), fromText);
  // kGuide doubles as the expected output, so it has to stay in the form MSXML writes: empty
  // elements closed with a slash, the ampersand escaped, no white space between elements.
  EXPECT_EQ(fromText, kGuide);
  EXPECT_EQ(fromFile.get_parseError().get_errorCode(), 0);
}

TEST_F(Document, NavigatesElementsSiblingsAttributesAndParents) {
  Load(kGuide);
  CDOMElement& root = doc_.get_documentElement();
  ASSERT_TRUE(root.IsValid());
  EXPECT_EQ(Text(root.get_tagName()), L"SERVICEGUIDE");
  EXPECT_EQ(root.get_nodeType(), NODE_ELEMENT);
  EXPECT_EQ(root.get_nodeValue(), nullptr) << "an element has no text value";
  EXPECT_TRUE(root.hasChildNodes());
  // Two SERVICE elements and the GROUP; the service inside GROUP is a grandchild and does not
  // count.
  EXPECT_EQ(root.get_childNodes().get_length(), 3u);

  CDOMNode& patch = root.get_firstChild();
  EXPECT_EQ(Text(patch.get_nodeName()), L"SERVICE");
  EXPECT_FALSE(patch.hasChildNodes());
  CDOMNode& weather = patch.get_nextSibling();
  // Weather's first child is NOTE, and the text is a node of its own below that. Its value comes
  // back with the entity decoded, while the serialised form keeps it escaped.
  EXPECT_EQ(Text(weather.get_firstChild().get_firstChild().get_nodeValue()), L"rain & sun");
  EXPECT_EQ(weather.get_firstChild().get_firstChild().get_nodeType(), NODE_TEXT);
  std::unique_ptr<CDOMNode> patchName(weather.get_previousSibling().get_attributes().item(0));
  ASSERT_NE(patchName, nullptr);
  EXPECT_EQ(Text(patchName->get_nodeName()), L"NAME");
  CDOMNode& group = root.get_lastChild();
  EXPECT_EQ(Text(group.get_nodeName()), L"GROUP");
  // Goes down to the Tax service and up twice: first to GROUP, then to the root.
  EXPECT_EQ(Text(group.get_firstChild().get_parentNode().get_parentNode().get_nodeName()),
            L"SERVICEGUIDE");

  CDOMNamedNodeMap& attributes = weather.get_attributes();
  EXPECT_EQ(attributes.get_length(), 3u);
  std::unique_ptr<CDOMNode> frequency(attributes.getNamedItem(L"FREQUENCY"));
  ASSERT_NE(frequency, nullptr);
  EXPECT_EQ(frequency->get_nodeType(), NODE_ATTRIBUTE);
  EXPECT_EQ(Text(frequency->get_nodeValue()), L"12");
  // Wrapping the result in a unique_ptr frees it even when the expectation fails and a node does
  // come back.
  EXPECT_EQ(std::unique_ptr<CDOMNode>(attributes.getNamedItem(L"TARGET")), nullptr);
  // Weather has NAME, FREQUENCY and ACTIVE at indexes 0 to 2, so 3 is the first index past the
  // end.
  EXPECT_EQ(std::unique_ptr<CDOMNode>(attributes.item(3)), nullptr);

  CDOMDocument& owner = weather.get_ownerDocument();
  EXPECT_EQ(owner.get_nodeType(), NODE_DOCUMENT);
  EXPECT_EQ(Text(owner.get_documentElement().get_tagName()), L"SERVICEGUIDE");
  // A missing relative reached by navigation is an empty wrapper and not null, because the call
  // returns a reference; test it with IsValid.
  EXPECT_FALSE(doc_.get_parentNode().IsValid());
  EXPECT_TRUE(doc_.get_implementation().IsValid());
}

TEST_F(Document, FindsNodesByXPathAndByTagName) {
  Load(kGuide);
  std::unique_ptr<CDOMNodeList> all(doc_.getElementsByTagName(L"SERVICE"));
  ASSERT_NE(all, nullptr);
  // The search goes through the whole tree in document order, so Tax is found inside GROUP and
  // comes last.
  EXPECT_EQ(Names(*all), L"Patch Weather Tax");
  EXPECT_EQ(std::unique_ptr<CDOMNode>(all->item(3)), nullptr);
  EXPECT_EQ(std::unique_ptr<CDOMNode>(all->item(-1)), nullptr);

  std::unique_ptr<CDOMNodeList> active(doc_.selectNodes(L"//SERVICE[@ACTIVE='TRUE']"));
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(Names(*active), L"Patch Tax");

  std::unique_ptr<CDOMNode> tax(doc_.selectSingleNode(L"/SERVICEGUIDE/GROUP/SERVICE"));
  ASSERT_NE(tax, nullptr);
  // A relative path starts at the node it is called on, here the Tax service found just before.
  std::unique_ptr<CDOMNode> name(tax->selectSingleNode(L"@NAME"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(Text(name->get_nodeValue()), L"Tax");
  EXPECT_EQ(std::unique_ptr<CDOMNode>(doc_.selectSingleNode(L"//CHANNEL")), nullptr);
  // The bracket is left open: an expression that does not parse gives null, where a valid one
  // without matches may give an empty list.
  EXPECT_EQ(std::unique_ptr<CDOMNodeList>(doc_.selectNodes(L"//SERVICE[")), nullptr);

  std::unique_ptr<CDOMNodeList> inGroup(doc_.get_documentElement().getElementsByTagName(L"*"));
  ASSERT_NE(inGroup, nullptr);
  EXPECT_EQ(inGroup->get_length(), 5u);  // three services, NOTE and GROUP
}

TEST_F(Document, ReadsAndChangesAttributes) {
  Load(kGuide);
  // The first match in document order is Patch, the service with the SOURCE_FG attribute that is
  // removed below.
  std::unique_ptr<CDOMNode> found(doc_.selectSingleNode(L"//SERVICE"));
  ASSERT_NE(found, nullptr);
  CDOMElement service;
  service.Attach(*found);

  EXPECT_EQ(Take(service.getAttribute(L"ACTIVE")), L"TRUE");
  // Null means that the attribute is absent; an attribute with an empty value returns a string
  // that is not null.
  EXPECT_EQ(service.getAttribute(L"HIDDEN"), nullptr);
  service.setAttribute(L"HIDDEN", L"FALSE");
  BSTR first = service.getAttribute(L"HIDDEN");
  BSTR second = service.getAttribute(L"HIDDEN");
  EXPECT_NE(first, second) << "each read is a copy of its own";
  EXPECT_EQ(Take(first), L"FALSE");
  EXPECT_EQ(Take(second), L"FALSE");
  service.setAttribute(L"ACTIVE", L"FALSE");
  service.removeAttribute(L"SOURCE_FG");
  EXPECT_EQ(service.getAttribute(L"SOURCE_FG"), nullptr);

  std::unique_ptr<CDOMAttribute> active(service.getAttributeNode(L"ACTIVE"));
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(Text(active->get_name()), L"ACTIVE");
  EXPECT_EQ(Text(active->get_value()), L"FALSE");
  EXPECT_TRUE(active->get_specified());
  // The attribute node is live: setting its value changes the element it came from, with no call
  // to setAttributeNode.
  active->set_value(L"TRUE");
  EXPECT_EQ(Take(service.getAttribute(L"ACTIVE")), L"TRUE");

  std::unique_ptr<CDOMAttribute> target(doc_.createAttribute(L"TARGET"));
  ASSERT_NE(target, nullptr);
  target->set_value(L"C:\\Ravenledge");
  // The return value is the attribute that was displaced, so adding a new name gives null even
  // though the call succeeded.
  EXPECT_EQ(std::unique_ptr<CDOMAttribute>(service.setAttributeNode(*target)), nullptr)
      << "nothing was replaced";
  EXPECT_EQ(Take(service.getAttribute(L"TARGET")), L"C:\\Ravenledge");
  // Wine's MSXML does not implement removeAttributeNode; the attribute map does the same.
  std::unique_ptr<CDOMNode> removed(service.get_attributes().removeNamedItem(L"TARGET"));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(Text(removed->get_nodeName()), L"TARGET");
  EXPECT_EQ(service.getAttribute(L"TARGET"), nullptr);

  std::wstring expected = kGuide;
  const std::wstring source = L"SOURCE_FG=\"http://updates.example/patch\"";
  // HIDDEN can simply take the place of SOURCE_FG in the text because SOURCE_FG was the last
  // attribute of Patch and new attributes are written at the end. ACTIVE went to FALSE and back,
  // and TARGET was added and removed, so neither leaves a trace.
  expected.replace(expected.find(source), source.size(), L"HIDDEN=\"FALSE\"");
  EXPECT_EQ(Compact(Take(doc_.getXML())), expected);
}

TEST_F(Document, PassesNamesAndValuesOfEveryLengthWhole) {
  // Short texts and long ones reach MSXML by different roads; both must arrive exactly.
  Load(kGuide);
  std::unique_ptr<CDOMNode> found(doc_.selectSingleNode(L"//SERVICE"));
  ASSERT_NE(found, nullptr);
  CDOMElement service;
  service.Attach(*found);
  for (const size_t length : {size_t{1}, size_t{62}, size_t{63}, size_t{64}, size_t{300}}) {
    SCOPED_TRACE(length);
    // Length 1 gives "A" and length 3 would give "Abb". The lengths differ, so the names do too,
    // and no round overwrites the attribute of an earlier one on the same element.
    const std::wstring name = L"A" + std::wstring(length - 1, L'b');
    const std::wstring value(length, L'v');
    service.setAttribute(name.c_str(), value.c_str());
    EXPECT_EQ(Take(service.getAttribute(name.c_str())), value);
    std::unique_ptr<CDOMAttribute> node(service.getAttributeNode(name.c_str()));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Text(node->get_name()), name);
    node->set_value(L"");
    BSTR empty = service.getAttribute(name.c_str());
    ASSERT_NE(empty, nullptr) << "an empty value is a value";
    EXPECT_EQ(Take(empty), L"");
  }
}

TEST_F(Document, EditsTheTreeAndSerialisesTheResult) {
  Load(L"<GUIDE><A/><B/><C/></GUIDE>");
  CDOMElement& root = doc_.get_documentElement();
  std::unique_ptr<CDOMNode> a(root.selectSingleNode(L"A"));
  std::unique_ptr<CDOMNode> b(root.selectSingleNode(L"B"));
  std::unique_ptr<CDOMNode> c(root.selectSingleNode(L"C"));
  ASSERT_TRUE(a && b && c);

  std::unique_ptr<CDOMElement> first(doc_.createElement(L"FIRST"));
  std::unique_ptr<CDOMElement> last(doc_.createElement(L"LAST"));
  std::unique_ptr<CDOMElement> swapped(doc_.createElement(L"NEWB"));
  ASSERT_TRUE(first && last && swapped);
  // The returned wrapper is destroyed at once, which gives up only its reference; the node itself
  // stays in the tree. The same holds for the other unnamed results below.
  std::unique_ptr<CDOMNode>(root.insertBefore(*first, *a));
  std::unique_ptr<CDOMNode>(root.insertBefore(*last, CDOMNode()));  // empty reference: append
  std::unique_ptr<CDOMNode> oldB(root.replaceChild(*swapped, *b));
  ASSERT_NE(oldB, nullptr);
  EXPECT_EQ(Text(oldB->get_nodeName()), L"B");
  std::unique_ptr<CDOMNode> oldC(root.removeChild(*c));
  ASSERT_NE(oldC, nullptr);
  // C is no longer a child of the root, so the second removal fails and returns null. Apart from
  // what is added later, the root now holds FIRST, A, NEWB and LAST.
  EXPECT_EQ(std::unique_ptr<CDOMNode>(root.removeChild(*c)), nullptr) << "already removed";

  std::unique_ptr<CDOMText> text(doc_.createTextNode(L"Ravenledge"));
  ASSERT_NE(text, nullptr);
  std::unique_ptr<CDOMNode>(swapped->appendChild(*text));
  // Offsets count from 0 and apply to the text as the previous call left it: "Raven", "Ravens",
  // "<Ravens", "<ravens", and then "<raens" once the v at offset 3 is gone. Changing the order
  // changes the result.
  text->deleteData(5, 5);
  text->appendData(L"s");
  text->insertData(0, L"<");
  text->replaceData(1, 1, L"r");
  text->deleteData(3, 1);
  EXPECT_EQ(Text(text->get_data()), L"<raens");
  EXPECT_EQ(text->get_length(), 6u);
  // The result is a pointer to a BSTR on the heap, so the cell itself has to be deleted after its
  // string is taken.
  BSTR* cell = text->substringData(1, 3);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(Take(*cell), L"rae");
  delete cell;

  std::unique_ptr<CDOMComment> comment(doc_.createComment(L"note"));
  std::unique_ptr<CDOMCDATASection> cdata(doc_.createCDATASection(L"a<b"));
  std::unique_ptr<CDOMProcessingInstruction> pi(doc_.createProcessingInstruction(L"app", L"x"));
  std::unique_ptr<CDOMDocumentFragment> fragment(doc_.createDocumentFragment());
  ASSERT_TRUE(comment && cdata && pi && fragment);
  EXPECT_EQ(Text(pi->get_target()), L"app");
  pi->set_data(L"y=1");
  EXPECT_EQ(Text(pi->get_data()), L"y=1");
  EXPECT_EQ(Text(cdata->get_data()), L"a<b");
  std::unique_ptr<CDOMNode>(fragment->appendChild(*comment));
  std::unique_ptr<CDOMNode>(fragment->appendChild(*cdata));
  std::unique_ptr<CDOMNode>(fragment->appendChild(*pi));
  // Appending a fragment moves its children into LAST in their order; the fragment itself does not
  // appear in the tree.
  std::unique_ptr<CDOMNode>(last->appendChild(*fragment));

  std::unique_ptr<CDOMNode> deep(swapped->cloneNode(true));
  // LAST has three children by now, so an empty clone shows that the flag is honoured. This clone
  // becomes the final empty LAST in the output; the deep one is never attached and does not appear
  // there.
  std::unique_ptr<CDOMNode> shallow(last->cloneNode(false));
  ASSERT_TRUE(deep && shallow);
  EXPECT_EQ(Text(deep->get_firstChild().get_nodeValue()), L"<raens");
  EXPECT_FALSE(shallow->hasChildNodes());
  std::unique_ptr<CDOMNode>(root.appendChild(*shallow));

  // The same character is written in two ways: escaped in the text node, unchanged in the CDATA
  // section.
  EXPECT_EQ(Compact(Take(doc_.getXML())),
            L"<GUIDE><FIRST/><A/><NEWB>&lt;raens</NEWB>"
            L"<LAST><!--note--><![CDATA[a<b]]><?app y=1?></LAST><LAST/></GUIDE>");
}

// Each failure is compared with what the raw MSXML interface of the same document reports, so no
// error codes or messages are fixed here and the test does not depend on their wording or
// language.
TEST_F(Document, MalformedTextAndMissingFilesFailWithTheParseErrorOfMsxml) {
  TempDir dir;
  ASSERT_TRUE(WriteFileText(dir.file("broken.xml"), "<GUIDE><SERVICE></GUIDE>"));
  const std::wstring broken = Wide(dir.file("broken.xml"));
  const std::wstring missing = Wide(dir.file("missing.xml"));
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. The cases that parse
    // text or pass null ignore the path.
    bool (*run)(CXMLDOMDocument&, const std::wstring&);
    // Points at the locals above, which outlive the table; null where the case uses no path.
    const std::wstring* path;
    bool malformed;  // MSXML itself reports an error code (an absent input need not)
  };
  const Case cases[] = {
      {"unclosed text", [](CXMLDOMDocument& d, const std::wstring&) { return d.putXML(L"<a><b>"); },
       nullptr, true},
      {"empty text", [](CXMLDOMDocument& d, const std::wstring&) { return d.putXML(L""); }, nullptr,
       true},
      {"null text", [](CXMLDOMDocument& d, const std::wstring&) { return d.putXML(nullptr); },
       nullptr, false},
      {"malformed file",
       [](CXMLDOMDocument& d, const std::wstring& p) { return d.load(p.c_str()); }, &broken, true},
      {"missing file", [](CXMLDOMDocument& d, const std::wstring& p) { return d.load(p.c_str()); },
       &missing, true},
      {"null path", [](CXMLDOMDocument& d, const std::wstring&) { return d.load(nullptr); },
       nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new document for each case keeps the error of one from being taken for that of the next.
    CXMLDOMDocument doc;
    ASSERT_TRUE(doc.init());
    EXPECT_FALSE(c.run(doc, c.path ? *c.path : std::wstring()));

    ComPtr<IXMLDOMDocument> raw;
    // Asks the wrapped object itself for its interface, so the expected error comes from the very
    // document that just failed.
    ASSERT_EQ(static_cast<IUnknown*>(doc)->QueryInterface(IID_IXMLDOMDocument, raw.put_void()),
              S_OK);
    ComPtr<IXMLDOMParseError> expected;
    ASSERT_EQ(raw->get_parseError(expected.put()), S_OK);
    long code = 0, line = 0, linePos = 0, filePos = 0;
    Bstr reason, url, source;
    expected->get_errorCode(&code);
    expected->get_line(&line);
    expected->get_linepos(&linePos);
    expected->get_filepos(&filePos);
    expected->get_reason(reason.put());
    expected->get_url(url.put());
    expected->get_srcText(source.put());

    CXMLParseError& error = doc.get_parseError();
    ASSERT_TRUE(error.IsValid());
    // For null input only agreement with MSXML is checked, since it may report no error code
    // there.
    if (c.malformed) {
      EXPECT_NE(error.get_errorCode(), 0);
    }
    EXPECT_EQ(error.get_errorCode(), code);
    EXPECT_EQ(error.get_line(), line);
    EXPECT_EQ(error.get_linePos(), linePos);
    EXPECT_EQ(error.get_filePos(), filePos);
    EXPECT_EQ(Text(error.get_reason()), Text(reason.get()));
    EXPECT_EQ(Text(error.get_url()), Text(url.get()));
    EXPECT_EQ(Text(error.get_srcText()), Text(source.get()));

    EXPECT_TRUE(doc.putXML(L"<ok/>")) << "a failed load leaves the document usable";
    // The parse error has to be fetched again after the new load; it now describes the successful
    // parse and no longer the failure.
    EXPECT_EQ(doc.get_parseError().get_errorCode(), 0);
  }
}

TEST_F(Document, KeepsExternalResolutionOffAndLoadsSynchronously) {
  ComPtr<IXMLDOMDocument> raw;
  ASSERT_EQ(static_cast<IUnknown*>(doc_)->QueryInterface(IID_IXMLDOMDocument, raw.put_void()),
            S_OK);
  // All three start as true, the opposite of what is expected, so a getter that left its output
  // untouched could not pass.
  VARIANT_BOOL resolves = VARIANT_TRUE, async = VARIANT_TRUE, validates = VARIANT_TRUE;
  ASSERT_EQ(raw->get_resolveExternals(&resolves), S_OK);
  ASSERT_EQ(raw->get_async(&async), S_OK);
  ASSERT_EQ(raw->get_validateOnParse(&validates), S_OK);
  EXPECT_EQ(resolves, VARIANT_FALSE);
  EXPECT_EQ(validates, VARIANT_FALSE);
  // MSXML documents load asynchronously by default, so this setting has to be switched off before
  // the first load; otherwise load could return while the tree is still being built.
  EXPECT_EQ(async, VARIANT_FALSE) << "load() must return with the tree complete";
}

// Whatever the installed MSXML does with a DTD, a document that comes with one is refused, from
// a file and from text, and nothing of it stays in the document.
TEST_F(Document, RefusesADocumentWithADocumentTypeDeclaration) {
  TempDir dir;
  // The file must exist for the external entity below: if it were missing, its content could not
  // turn up in the document and that case would prove nothing.
  ASSERT_TRUE(WriteFileText(dir.file("secret.txt"), "SECRET-CONTENT"));
  // In turn: a default attribute value, an internal entity, an external entity that names a file,
  // and a bare declaration with no subset after an XML declaration. Each would leave the word
  // SECRET in the serialised tree if its content were kept, so one search serves all four.
  const std::string kinds[] = {
      "<!DOCTYPE GUIDE [<!ATTLIST SERVICE ACTIVE CDATA \"SECRET-DEFAULT\">]>"
      "<GUIDE><SERVICE NAME=\"Weather\"/></GUIDE>",
      "<!DOCTYPE GUIDE [<!ENTITY inner \"SECRET-ENTITY\">]><GUIDE>&inner;</GUIDE>",
      "<!DOCTYPE GUIDE [<!ENTITY leak SYSTEM \"" + dir.file("secret.txt") +
          "\">]><GUIDE>&leak;</GUIDE>",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE GUIDE><GUIDE SECRET=\"no\"/>",
  };
  for (const std::string& text : kinds) {
    ASSERT_TRUE(WriteFileText(dir.file("guide.xml"), text));
    for (const bool fromFile : {true, false}) {
      CXMLDOMDocument doc;
      ASSERT_TRUE(doc.init());
      // The same text goes in by both routes, since load and putXML are separate entry points and
      // each has to refuse it.
      const bool loaded =
          fromFile ? doc.load(Wide(dir.file("guide.xml")).c_str()) : doc.putXML(Wide(text).c_str());
      EXPECT_FALSE(loaded) << text << (fromFile ? " (file)" : " (text)");
      EXPECT_EQ(Take(doc.getXML()).find(L"SECRET"), std::wstring::npos) << text;
      std::unique_ptr<CDOMNodeList> services(doc.getElementsByTagName(L"SERVICE"));
      // No list at all is accepted as well as an empty one. Only the first text contains a SERVICE
      // element, so it is the one that can fail here.
      EXPECT_TRUE(!services || services->get_length() == 0) << text;
      EXPECT_TRUE(doc.putXML(L"<ok/>")) << "a refused load leaves the document usable";
    }
  }
}

}  // namespace
}  // namespace rlu::test
