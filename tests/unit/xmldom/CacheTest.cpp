#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "XmlDomFixture.h"

namespace rlu::test {
namespace {

// The reference count of `object` as AddRef/Release report it.
ULONG Refs(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

using Caches = XmlDomTest;

TEST_F(Caches, CachedTextStaysInOneSlotThatEachCallRefreshes) {
  Load(L"<A>one</A>");
  CDOMNode& text = doc_.get_documentElement().get_firstChild();
  const BSTR& first = text.get_nodeValue();
  EXPECT_EQ(Text(first), L"one");
  text.set_nodeValue(L"two");
  const BSTR& second = text.get_nodeValue();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(Text(first), L"two");
  EXPECT_EQ(&text.get_nodeName(), &text.get_nodeName());

  CDOMCharacterData data;
  data.Attach(text);
  const BSTR& cached = data.get_data();
  data.set_data(L"three");
  EXPECT_EQ(Text(cached), L"three") << "set_data refreshes the cache without another read";
  EXPECT_EQ(Text(text.get_nodeValue()), L"three");
}

TEST_F(Caches, CachedWrapperFollowsMsxmlsAnswerAndKeepsItsPlace) {
  Load(L"<A><B/><C><E/></C></A>");
  CDOMElement& root = doc_.get_documentElement();
  CDOMNode& b = root.get_firstChild();
  EXPECT_EQ(&b, &root.get_firstChild());
  CDOMNode& c = b.get_nextSibling();
  EXPECT_EQ(Text(c.get_nodeName()), L"C");

  CDOMNode& none = b.get_firstChild();
  EXPECT_FALSE(none.IsValid()) << "no child: the cache is made, empty";

  // C loses its place: "no such node" empties the same wrapper, whose own caches stay usable.
  CDOMNode& e = c.get_firstChild();
  std::unique_ptr<CDOMNode>(root.removeChild(c));
  CDOMNode& gone = b.get_nextSibling();
  EXPECT_EQ(&gone, &c);
  EXPECT_FALSE(gone.IsValid());
  EXPECT_EQ(gone.get_nodeName(), nullptr);
  EXPECT_TRUE(e.IsValid()) << "a reference the caller holds into the emptied wrapper";

  std::unique_ptr<CDOMElement> d(doc_.createElement(L"D"));
  ASSERT_NE(d, nullptr);
  std::unique_ptr<CDOMNode>(root.appendChild(*d));
  EXPECT_EQ(Text(b.get_nextSibling().get_nodeName()), L"D");
  EXPECT_EQ(Text(root.get_lastChild().get_nodeName()), L"D");

  // A failing call is no answer: a wrapper now over something that is no node keeps its cache.
  CDOMNode over;
  over.Attach(static_cast<const CDOMBase&>(root));
  ASSERT_TRUE(over.get_firstChild().IsValid());
  std::unique_ptr<CDOMNodeList> list(doc_.getElementsByTagName(L"B"));
  ASSERT_NE(list, nullptr);
  over.Attach(*list);
  EXPECT_EQ(Text(over.get_firstChild().get_nodeName()), L"B");
}

TEST_F(Caches, NewWrappersAreIndependentOfTheirSource) {
  Load(L"<A><B/></A>");
  std::unique_ptr<CDOMNodeList> list(doc_.getElementsByTagName(L"B"));
  ASSERT_NE(list, nullptr);
  std::unique_ptr<CDOMNode> first(list->item(0));
  std::unique_ptr<CDOMNode> second(list->item(0));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  list.reset();
  EXPECT_EQ(Text(first->get_nodeName()), L"B");
  // Both lead to the same node.
  CDOMElement writer, reader;
  writer.Attach(*first);
  reader.Attach(*second);
  writer.setAttribute(L"SEEN", L"1");
  EXPECT_EQ(Take(reader.getAttribute(L"SEEN")), L"1");
}

TEST_F(Caches, WrappersOwnExactlyOneReference) {
  Load(L"<A/>");
  IUnknown* node = doc_.get_documentElement();
  const ULONG base = Refs(node);
  {
    CDOMElement element;
    element.Attach(node);
    EXPECT_EQ(Refs(node), base + 1);
    element.Attach(node);
    EXPECT_EQ(Refs(node), base + 1) << "attaching the same pointer again takes nothing";
    CDOMElement copy(element);
    EXPECT_EQ(Refs(node), base + 2);
    CDOMElement assigned;
    assigned = copy;
    assigned = copy;
    EXPECT_EQ(Refs(node), base + 3);
    assigned.Attach(nullptr);
    EXPECT_FALSE(assigned.IsValid());
    EXPECT_EQ(Refs(node), base + 2);
    // Interface conversions lend the pointer without a reference.
    EXPECT_NE(static_cast<IXMLDOMNode*>(element), nullptr);
    EXPECT_EQ(Refs(node), base + 2);
  }
  EXPECT_EQ(Refs(node), base);
}

TEST_F(Caches, CopiesShareTheNodeAndStartWithEmptyCaches) {
  Load(L"<SERVICE NAME=\"Tax\"><FIRST/></SERVICE>");
  CDOMElement& original = doc_.get_documentElement();
  const BSTR& tag = original.get_tagName();
  {
    CDOMElement copy(original);
    const BSTR& copiedTag = copy.get_tagName();
    EXPECT_NE(&copiedTag, &tag);
    EXPECT_NE(copiedTag, tag) << "each cache holds a text of its own";
    EXPECT_EQ(Text(copiedTag), L"SERVICE");
    copy.setAttribute(L"ACTIVE", L"TRUE");
  }
  EXPECT_EQ(Take(original.getAttribute(L"ACTIVE")), L"TRUE");
  EXPECT_EQ(Text(tag), L"SERVICE");
}

TEST_F(Caches, AssignmentEmptiesTheCachesEvenFromOneOfThem) {
  Load(L"<A><B><C/></B></A>");
  CDOMNode node(doc_.get_documentElement());
  EXPECT_EQ(Text(node.get_nodeName()), L"A");
  // The source lives in the target's own cache.
  node = node.get_firstChild();
  EXPECT_EQ(Text(node.get_nodeName()), L"B");
  EXPECT_EQ(Text(node.get_firstChild().get_nodeName()), L"C");

  CDOMElement target(doc_.get_documentElement());
  EXPECT_EQ(Text(target.get_tagName()), L"A");
  CDOMElement other;
  other.Attach(node);
  target = other;
  EXPECT_EQ(Text(target.get_tagName()), L"B");
  target = target;
  EXPECT_EQ(Text(target.get_tagName()), L"B");

  // Where the new node has no answer, nothing of the old one may show through.
  CDOMNode leaf(node.get_firstChild());
  node = leaf;
  EXPECT_FALSE(node.get_firstChild().IsValid());
  CXMLDOMDocument empty;
  ASSERT_TRUE(empty.init());
  CXMLDOMDocument loaded(doc_);
  ASSERT_TRUE(loaded.get_documentElement().IsValid());
  loaded = empty;
  EXPECT_FALSE(loaded.get_documentElement().IsValid());
}

TEST_F(Caches, LongWalksThroughCachedWrappersAreTakenApartWithoutExhaustingTheStack) {
  // Each step of a walk is cached in the wrapper of the step before, so the nest is as deep as
  // the guide is long; far more nodes than a recursive destruction survives.
  constexpr int kNodes = 50000;
  std::wstring xml = L"<GUIDE>";
  for (int i = 0; i < kNodes; ++i) xml += L"<SERVICE/>";
  Load((xml + L"</GUIDE>").c_str());
  {
    CDOMElement root(doc_.get_documentElement());
    int forward = 0, backward = 0;
    for (CDOMNode* n = &root.get_firstChild(); n->IsValid(); n = &n->get_nextSibling()) ++forward;
    for (CDOMNode* n = &root.get_lastChild(); n->IsValid(); n = &n->get_previousSibling())
      ++backward;
    EXPECT_EQ(forward, kNodes);
    EXPECT_EQ(backward, kNodes);
  }
}

}  // namespace
}  // namespace rlu::test
