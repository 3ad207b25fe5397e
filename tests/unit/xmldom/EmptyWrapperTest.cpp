/*
 * Runs a table of wrapper operations twice each, over a null pointer and over an object that
 * answers only for IUnknown, and checks that each gives the empty result of its kind and leaves
 * the object's reference count as it was. Cases builds the rows, On supplies the attach step, and
 * None and Unchanged judge returned pointers and references. Two further tests work on a loaded
 * document: one attaches wrappers to nodes of another kind, the other passes arguments without a
 * node to tree operations and compares the serialised document afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "XmlDomFixture.h"

namespace rlu::test {
namespace {

// An object with no DOM interface at all: every wrapper over it lacks its interface. It counts
// its references, so a wrapper that forgets to give one back shows.
class Stranger final : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override {
    // Without a place for the result nothing can be written, so this check has to precede the
    // store below it.
    if (!out) return E_POINTER;
    *out = nullptr;
    // Any other interface, IXMLDOMNode included, is refused with *out already null, as COM
    // requires of a failed query.
    if (iid != IID_IUnknown) return E_NOINTERFACE;
    *out = this;
    // The pointer handed out carries a reference of its own: refs goes from 1 to 2 here and
    // returns to 1 when the caller releases it.
    AddRef();
    return S_OK;
  }
  // A plain increment rather than an interlocked one, so the object must stay on one thread.
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++refs; }
  // Does not delete at zero, because the object lives on the test's stack. One Release too many
  // therefore shows as a count of 0 where 1 is expected.
  STDMETHODIMP_(ULONG) Release() noexcept override { return --refs; }
  // Starts at 1 for the test's own reference, the value the count has to return to after each
  // case.
  ULONG refs = 1;
};

// One operation on a wrapper of class W over `pointer`; true when it gave its empty result.
struct Case {
  // Only the pointer is kept, so the text must outlive the case; the table passes string literals.
  const char* what;
  std::function<bool(IUnknown* pointer)> givesEmpty;
};

// Turns a check on a W into a Case that accepts any IUnknown. W is named by the row while Check is
// deduced from the lambda, which is why W comes first in the template list.
template <typename W, typename Check>
Case On(const char* what, Check check) {
  return {what, [check](IUnknown* pointer) {
            // Each call gets a fresh wrapper, so nothing cached during the run over null can reach
            // the run over the Stranger. It is destroyed when this lambda returns, before the test
            // reads the reference count.
            W wrapper;
            // Attach must leave the caller's reference alone: the same Stranger serves the whole
            // table and is expected back at 1 after each row.
            wrapper.Attach(pointer);
            return check(wrapper);
          }};
}

// For operations that return a new wrapper owned by the caller. Ownership is taken before the
// test, so an unexpected result fails the check without leaking.
template <typename T>
bool None(T* made) {
  std::unique_ptr<T> owned(made);
  return owned == nullptr;
}

// For getters that return a reference to a wrapper kept inside the object. A row passes the same
// getter twice: equal addresses show that the second call gave the same object again, and that
// object must hold no interface.
template <typename W>
bool Unchanged(W& first, W& second) {
  return &first == &second && !first.IsValid();
}

// Rows are grouped by the kind of empty result they expect. A lambda that needs an argument
// wrapper captures it by copy, because `node` and `attribute` are gone by the time the rows run.
std::vector<Case> Cases() {
  // Nothing is attached to these two, so in the rows that use them both the object and its
  // arguments are empty.
  const CDOMNode node;
  const CDOMAttribute attribute;
  return {
      // new wrappers
      On<CDOMNode>("insertBefore", [=](CDOMNode& w) { return None(w.insertBefore(node, node)); }),
      On<CDOMNode>("replaceChild", [=](CDOMNode& w) { return None(w.replaceChild(node, node)); }),
      On<CDOMNode>("removeChild", [=](CDOMNode& w) { return None(w.removeChild(node)); }),
      On<CDOMNode>("appendChild", [=](CDOMNode& w) { return None(w.appendChild(node)); }),
      On<CDOMNode>("cloneNode", [](CDOMNode& w) { return None(w.cloneNode(true)); }),
      On<CDOMNode>("selectNodes", [](CDOMNode& w) { return None(w.selectNodes(L"*")); }),
      On<CDOMNode>("selectSingleNode", [](CDOMNode& w) { return None(w.selectSingleNode(L"*")); }),
      On<CDOMElement>("getAttributeNode",
                      [](CDOMElement& w) { return None(w.getAttributeNode(L"A")); }),
      On<CDOMElement>("setAttributeNode",
                      [=](CDOMElement& w) { return None(w.setAttributeNode(attribute)); }),
      On<CDOMElement>("removeAttributeNode",
                      [=](CDOMElement& w) { return None(w.removeAttributeNode(attribute)); }),
      On<CDOMElement>("element getElementsByTagName",
                      [](CDOMElement& w) { return None(w.getElementsByTagName(L"*")); }),
      On<CDOMDocument>("createElement",
                       [](CDOMDocument& w) { return None(w.createElement(L"E")); }),
      On<CDOMDocument>("createTextNode",
                       [](CDOMDocument& w) { return None(w.createTextNode(L"t")); }),
      On<CDOMDocument>(
          "createProcessingInstruction",
          [](CDOMDocument& w) { return None(w.createProcessingInstruction(L"t", L"d")); }),
      On<CDOMDocument>("document getElementsByTagName",
                       [](CDOMDocument& w) { return None(w.getElementsByTagName(L"*")); }),
      On<CDOMText>("splitText", [](CDOMText& w) { return None(w.splitText(0)); }),
      On<CDOMNodeList>("node list item", [](CDOMNodeList& w) { return None(w.item(0)); }),
      On<CDOMNamedNodeMap>("getNamedItem",
                           [](CDOMNamedNodeMap& w) { return None(w.getNamedItem(L"A")); }),
      On<CDOMNamedNodeMap>("setNamedItem",
                           [=](CDOMNamedNodeMap& w) { return None(w.setNamedItem(node)); }),
      On<CDOMNamedNodeMap>("removeNamedItem",
                           [](CDOMNamedNodeMap& w) { return None(w.removeNamedItem(L"A")); }),
      On<CDOMNamedNodeMap>("map item", [](CDOMNamedNodeMap& w) { return None(w.item(0)); }),
      // cached wrappers
      On<CDOMNode>("get_parentNode",
                   [](CDOMNode& w) { return Unchanged(w.get_parentNode(), w.get_parentNode()); }),
      On<CDOMNode>("get_childNodes",
                   [](CDOMNode& w) { return Unchanged(w.get_childNodes(), w.get_childNodes()); }),
      On<CDOMNode>("get_nextSibling",
                   [](CDOMNode& w) { return Unchanged(w.get_nextSibling(), w.get_nextSibling()); }),
      On<CDOMNode>("get_attributes",
                   [](CDOMNode& w) { return Unchanged(w.get_attributes(), w.get_attributes()); }),
      On<CDOMNode>(
          "get_ownerDocument",
          [](CDOMNode& w) { return Unchanged(w.get_ownerDocument(), w.get_ownerDocument()); }),
      On<CDOMDocument>("get_documentElement",
                       [](CDOMDocument& w) {
                         return Unchanged(w.get_documentElement(), w.get_documentElement());
                       }),
      On<CDOMDocument>("get_doctype",
                       [](CDOMDocument& w) { return Unchanged(w.get_doctype(), w.get_doctype()); }),
      On<CDOMDocumentType>(
          "get_entities",
          [](CDOMDocumentType& w) { return Unchanged(w.get_entities(), w.get_entities()); }),
      On<CXMLDOMDocument>(
          "get_parseError",
          [](CXMLDOMDocument& w) { return Unchanged(w.get_parseError(), w.get_parseError()); }),
      // cached texts
      On<CDOMNode>("get_nodeName", [](CDOMNode& w) { return w.get_nodeName() == nullptr; }),
      On<CDOMNode>("get_nodeValue", [](CDOMNode& w) { return w.get_nodeValue() == nullptr; }),
      On<CDOMElement>("get_tagName", [](CDOMElement& w) { return w.get_tagName() == nullptr; }),
      On<CDOMAttribute>("attribute get_value",
                        [](CDOMAttribute& w) { return w.get_value() == nullptr; }),
      On<CDOMCharacterData>("get_data",
                            [](CDOMCharacterData& w) { return w.get_data() == nullptr; }),
      On<CDOMProcessingInstruction>(
          "get_target", [](CDOMProcessingInstruction& w) { return w.get_target() == nullptr; }),
      On<CXMLParseError>("get_reason", [](CXMLParseError& w) { return w.get_reason() == nullptr; }),
      // caller-owned texts
      On<CDOMElement>("getAttribute",
                      [](CDOMElement& w) { return w.getAttribute(L"A") == nullptr; }),
      On<CXMLDOMDocument>("getXML", [](CXMLDOMDocument& w) { return w.getXML() == nullptr; }),
      On<CDOMCharacterData>("substringData",
                            [](CDOMCharacterData& w) {
                              // The result is a heap cell that holds a BSTR, so empty means a cell
                              // with a null text in it, not a null pointer as in the rows above.
                              // The unique_ptr frees the cell, and a null BSTR needs no freeing.
                              std::unique_ptr<BSTR> cell(w.substringData(0, 1));
                              return cell && *cell == nullptr;
                            }),
      // plain values
      On<CDOMNode>("get_nodeType", [](CDOMNode& w) { return w.get_nodeType() == NODE_INVALID; }),
      On<CDOMNode>("hasChildNodes", [](CDOMNode& w) { return !w.hasChildNodes(); }),
      On<CDOMAttribute>("get_specified", [](CDOMAttribute& w) { return !w.get_specified(); }),
      On<CDOMCharacterData>("character data get_length",
                            [](CDOMCharacterData& w) { return w.get_length() == 0; }),
      On<CDOMNodeList>("node list get_length", [](CDOMNodeList& w) { return w.get_length() == 0; }),
      On<CDOMImplementation>("hasFeature",
                             [](CDOMImplementation& w) { return !w.hasFeature(L"XML", L"1.0"); }),
      On<CXMLParseError>("get_errorCode", [](CXMLParseError& w) { return w.get_errorCode() == 0; }),
      On<CXMLParseError>("get_line", [](CXMLParseError& w) { return w.get_line() == 0; }),
      // actions, and the document operations that report
      On<CDOMElement>("setAttribute",
                      [](CDOMElement& w) {
                        // The outcome of these four calls is not looked at. The row passes when
                        // they return normally and the attribute still reads as null.
                        w.setAttribute(L"A", L"1");
                        w.removeAttribute(L"A");
                        w.normalize();
                        w.set_nodeValue(L"v");
                        return w.getAttribute(L"A") == nullptr;
                      }),
      On<CDOMCharacterData>("set_data",
                            [](CDOMCharacterData& w) {
                              // A reference to the wrapper's own text, not a copy: if set_data
                              // stored its argument there, `cached` would show it without another
                              // get_data call that might refresh the value.
                              const BSTR& cached = w.get_data();
                              w.set_data(L"d");
                              if (cached) return false;  // refused text must not be cached
                              // The remaining edits run only once set_data is known to have left
                              // the text null; the last get_data then covers the four of them
                              // together.
                              w.appendData(L"d");
                              w.insertData(0, L"d");
                              w.deleteData(0, 1);
                              w.replaceData(0, 1, L"d");
                              return w.get_data() == nullptr;
                            }),
      On<CXMLDOMDocument>("putXML", [](CXMLDOMDocument& w) { return !w.putXML(L"<A/>"); }),
      On<CXMLDOMDocument>("load", [](CXMLDOMDocument& w) { return !w.load(L"C:\\none.xml"); }),
  };
}

using EmptyWrappers = XmlDomTest;

// One Stranger serves the whole table, so a reference kept by one row would also fail the count in
// the rows after it: the first failure reported is the one to look at.
TEST_F(EmptyWrappers, EmptyAndForeignWrappersGiveTheEmptyResultOfEachKind) {
  Stranger stranger;
  for (const Case& c : Cases()) {
    // Adds the row's name to failures in this pass, since the expectations below are the same
    // lines for each row.
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.givesEmpty(nullptr)) << "empty wrapper";
    EXPECT_TRUE(c.givesEmpty(&stranger)) << "wrapper over an object without the interface";
    // Read after the wrapper inside givesEmpty is destroyed, so references it held for its
    // lifetime do not count.
    EXPECT_EQ(stranger.refs, 1u) << "every reference taken was given back";
  }
}

// The attached objects are real nodes here, so the general node interface is present and only the
// specific one is missing. Each wrapper is expected to fail in its own operations alone.
TEST_F(EmptyWrappers, NodeOfTheWrongKindGivesEmptyResultsForTheMissingInterface) {
  Load(L"<A B=\"1\">text</A>");
  // The text is the first child of A, because the attribute B is not among an element's children.
  CDOMNode& text = doc_.get_documentElement().get_firstChild();
  // Stops the test if the sample gave another node, since the checks below rely on a text node.
  ASSERT_EQ(text.get_nodeType(), NODE_TEXT);

  CDOMElement notAnElement;
  notAnElement.Attach(text);
  EXPECT_EQ(notAnElement.get_tagName(), nullptr);
  EXPECT_EQ(notAnElement.getAttribute(L"B"), nullptr);
  // A text node does have the node interface, so its value comes through even under an element
  // wrapper.
  EXPECT_EQ(Text(notAnElement.get_nodeValue()), L"text") << "node operations still work";

  CDOMAttribute notAnAttribute;
  // An element under an attribute wrapper, the second mismatch.
  notAnAttribute.Attach(doc_.get_documentElement());
  EXPECT_FALSE(notAnAttribute.get_specified());
  // The conversion exposes the interface pointer itself; null shows that the specific interface
  // was not obtained, rather than obtained and then failing.
  EXPECT_EQ(static_cast<IXMLDOMAttribute*>(notAnAttribute), nullptr);

  CXMLDOMDocument notADocument;
  notADocument.Attach(text);
  EXPECT_EQ(notADocument.getXML(), nullptr);
  // The refused parse must not touch the node underneath either, so its value is read again below.
  EXPECT_FALSE(notADocument.putXML(L"<A/>"));
  EXPECT_EQ(Text(text.get_nodeValue()), L"text");
}

// Each tree operation gets at least one argument with no node behind it and must return null. The
// document is compared once at the end, so a change made by any of them shows there.
TEST_F(EmptyWrappers, EmptyArgumentsChangeNothing) {
  Load(L"<A><B/></A>");
  CDOMElement& root = doc_.get_documentElement();
  const CDOMNode empty;
  // A real child of the root, so that the refusals of insertBefore and replaceChild below can only
  // come from the empty argument beside it.
  std::unique_ptr<CDOMNode> b(root.selectSingleNode(L"B"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::unique_ptr<CDOMNode>(root.appendChild(empty)), nullptr);
  EXPECT_EQ(std::unique_ptr<CDOMNode>(root.insertBefore(empty, *b)), nullptr);
  // A valid node that is not yet in the tree, so the insertBefore that uses it can only be refused
  // because of its reference argument.
  std::unique_ptr<CDOMElement> c(doc_.createElement(L"C"));
  ASSERT_NE(c, nullptr);
  CDOMNode notANode;
  // An attribute map is a COM object but not a node. In the DOM a null reference child means
  // "append", so taking this one for null would add C after B and give <A><B/><C/></A>.
  notANode.Attach(root.get_attributes());
  EXPECT_EQ(std::unique_ptr<CDOMNode>(root.insertBefore(*c, notANode)), nullptr)
      << "a reference that is not a node is not the end of the list";
  EXPECT_EQ(std::unique_ptr<CDOMNode>(root.replaceChild(empty, *b)), nullptr);
  EXPECT_EQ(std::unique_ptr<CDOMNode>(root.removeChild(empty)), nullptr);
  EXPECT_EQ(std::unique_ptr<CDOMAttribute>(root.setAttributeNode(CDOMAttribute())), nullptr);
  EXPECT_EQ(std::unique_ptr<CDOMNode>(root.get_attributes().setNamedItem(empty)), nullptr);
  // A stray C, a lost B or a new attribute would each make this text differ from the sample.
  EXPECT_EQ(Compact(Take(doc_.getXML())), L"<A><B/></A>");
}

}  // namespace
}  // namespace rlu::test
