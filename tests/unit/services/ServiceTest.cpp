// A service object bound to an element of a document of the test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "ServicesFixture.h"
#include "com/ComPtr.h"
#include "services/CService.h"
#include "xmldom/DOMWrappers.h"

namespace rlu::test {
namespace {

// Exercises one service object without a collection or store: its properties read and write the
// attributes of the XML element it is bound to. put_SetService takes that element as the address
// of a CDOMNode wrapper carried in a 64-bit integer, which AddressOf builds by way of uintptr_t so
// that the pointer is widened without sign extension. The fixture creates the service first and
// then binds it, and Bind can be called again to move it to a new document. Tests check results
// through the service's getters and also directly in the document. The unbound state is tested
// without the fixture, whose SetUp always binds.
ULONGLONG AddressOf(const CDOMNode& node) {
  return static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(&node));
}

class ServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(apartment_.result()));
    // Must come before Bind, which calls put_SetService on this object.
    ASSERT_EQ(CService::Create(nullptr, IID_IService, service_.put_void()), S_OK);
    Bind(L"<SERVICE NAME=\"Weather\"/>");
  }

  // Binds the service to the root element of a new document holding `xml`.
  void Bind(const wchar_t* xml) {
    // The old document goes away while the service is still bound to its element. That is allowed
    // because the service holds on to the element by itself, which a test below checks.
    document_ = std::make_unique<CXMLDOMDocument>();
    ASSERT_TRUE(document_->init());
    ASSERT_TRUE(document_->putXML(xml));
    ASSERT_EQ(service_->put_SetService(AddressOf(document_->get_documentElement())), S_OK);
  }
  // Reads the document directly, so a getter and a setter that are wrong in the same way can't
  // hide each other. Attach takes over the string getAttribute returns.
  std::wstring Attribute(const wchar_t* name) {
    return Text(Bstr::Attach(document_->get_documentElement().getAttribute(name)));
  }

  // Declared first and so destroyed last: the service and the document are released while COM is
  // still initialized.
  ComApartment apartment_;
  ComPtr<IService> service_;
  std::unique_ptr<CXMLDOMDocument> document_;
};

// Only the case may differ. "1", "TRUE " with a trailing space and "TRUEX" are false, and a
// missing attribute is false with S_OK rather than an error.
TEST_F(ServiceTest, BooleanAttributesAreTrueOnlyForTrueInAnyCase) {
  struct Case {
    const wchar_t* xml;
    BOOL expected;
  };
  const Case cases[] = {
      {L"<S HIDDEN=\"TRUE\"/>", 1},  {L"<S HIDDEN=\"true\"/>", 1},  {L"<S HIDDEN=\"TrUe\"/>", 1},
      {L"<S HIDDEN=\"FALSE\"/>", 0}, {L"<S HIDDEN=\"1\"/>", 0},     {L"<S HIDDEN=\"\"/>", 0},
      {L"<S HIDDEN=\"TRUE \"/>", 0}, {L"<S HIDDEN=\"TRUEX\"/>", 0}, {L"<S/>", 0},
  };
  for (const Case& c : cases) {
    Bind(c.xml);
    // 5 is neither answer, so a getter that leaves its parameter alone is noticed.
    BOOL hidden = 5;
    EXPECT_EQ(service_->get_Hidden(&hidden), S_OK);
    EXPECT_EQ(hidden, c.expected) << c.xml;
  }
}

TEST_F(ServiceTest, BooleanWritesStoreTrueForAnyNonZeroValue) {
  using Put = HRESULT (STDMETHODCALLTYPE IService::*)(BOOL);
  using Get = HRESULT (STDMETHODCALLTYPE IService::*)(BOOL*);
  // Ties each attribute name to its setter and getter, so a property that writes to the wrong
  // attribute fails.
  struct Property {
    const wchar_t* attribute;
    Put put;
    Get get;
  };
  // The download setters write FOREGROUNDENABLED and BACKGROUNDENABLED, not the ENABLEFOREGROUND
  // spelling that the guides in the collection's tests use.
  const Property properties[] = {
      {L"ACTIVE", &IService::put_Active, &IService::get_Active},
      {L"HIDDEN", &IService::put_Hidden, &IService::get_Hidden},
      {L"FOREGROUNDENABLED", &IService::put_ForegroundDownloadEnabled,
       &IService::get_ForegroundDownloadEnabled},
      {L"BACKGROUNDENABLED", &IService::put_BackgroundDownloadEnabled,
       &IService::get_BackgroundDownloadEnabled},
  };
  for (const Property& p : properties) {
    // 2 and -1 must both come back as 1. Zero comes last, so "FALSE" has to replace a "TRUE" that
    // is already there.
    for (const BOOL value : {2, -1, 1, 0}) {
      EXPECT_EQ((service_.get()->*p.put)(value), S_OK);
      EXPECT_EQ(Attribute(p.attribute), value ? L"TRUE" : L"FALSE") << p.attribute;
      BOOL read = 5;
      EXPECT_EQ((service_.get()->*p.get)(&read), S_OK);
      EXPECT_EQ(read, value ? 1 : 0) << p.attribute << " " << value;
    }
  }
  // Kept out of the table because this property is a long, not a BOOL. It is normalized all the
  // same: -7 reads back as 1.
  EXPECT_EQ(service_->put_AlwaysUpdate(-7), S_OK);
  long always = 0;
  EXPECT_EQ(service_->get_AlwaysUpdate(&always), S_OK);
  EXPECT_EQ(always, 1);
  EXPECT_EQ(Attribute(L"ALWAYSUPDATE"), L"TRUE");
}

// The flag given when writing picks the word GetHTMLPath returns. Values outside 0 to 2 are not
// refused: they store the text and give "NOTSET".
TEST_F(ServiceTest, HtmlDescriptionFileStoresTheTextAndTheKindOfPath) {
  const std::pair<int, const wchar_t*> cases[] = {
      {0, L"DIR_PATH_CHANNEL_0"},
      {1, L"DIR_PATH_CHANNEL"},
      {2, L"DIR_PATH_FULL"},
      {7, L"NOTSET"},
      {-1, L"NOTSET"},
  };
  for (const auto& [flag, kind] : cases) {
    const Bstr file(L"info.htm");
    EXPECT_EQ(service_->put_HTMLDescriptionFile(flag, file.get()), S_OK);
    Bstr path;
    EXPECT_EQ(service_->GetHTMLPath(path.put()), S_OK);
    EXPECT_EQ(Text(path), kind) << flag;
    // The flag has no influence on reading, not even an unknown one such as 9.
    for (const int readFlag : {0, 2, 9}) {
      Bstr read;
      EXPECT_EQ(service_->get_HTMLDescriptionFile(readFlag, read.put()), S_OK);
      EXPECT_EQ(Text(read), L"info.htm") << flag << " read with " << readFlag;
    }
  }
  // A null text is COM's empty text: the old description does not stay behind.
  EXPECT_EQ(service_->put_HTMLDescriptionFile(2, nullptr), S_OK);
  Bstr read;
  EXPECT_EQ(service_->get_HTMLDescriptionFile(0, read.put()), S_OK);
  EXPECT_EQ(Text(read), L"");
}

// A missing attribute is S_OK with a null string; only a null out pointer is an error.
TEST_F(ServiceTest, TextPropertiesHandOutTheAttributeOrNull) {
  Bind(L"<SERVICE NAME=\"Weather\" LASTUPDATE=\"2024_01_02_03_04_05\"/>");
  Bstr name;
  EXPECT_EQ(service_->get_Name(name.put()), S_OK);
  EXPECT_EQ(Text(name), L"Weather");
  Bstr last;
  EXPECT_EQ(service_->get_LastUpdate(last.put()), S_OK);
  EXPECT_EQ(Text(last), L"2024_01_02_03_04_05");
  Bind(L"<SERVICE/>");
  EXPECT_EQ(service_->get_Name(name.put()), S_OK);
  EXPECT_TRUE(name.null());
  EXPECT_EQ(service_->get_Name(nullptr), E_POINTER);
}

TEST_F(ServiceTest, KeepsItsElementWhenTheCallersWrappersAreGone) {
  Bind(L"<ROOT><SERVICE NAME=\"Weather\"/></ROOT>");
  {
    // The list and the node wrapper end with this block, so the address passed is soon stale. The
    // service must take its own hold on the element instead of remembering the address.
    const std::unique_ptr<CDOMNodeList> list(document_->getElementsByTagName(L"SERVICE"));
    const std::unique_ptr<CDOMNode> node(list->item(0));
    ASSERT_EQ(service_->put_SetService(AddressOf(*node)), S_OK);
  }
  document_.reset();
  Bstr name;
  EXPECT_EQ(service_->get_Name(name.put()), S_OK);
  EXPECT_EQ(Text(name), L"Weather");
  // Writing has to work as well, though nothing but the service holds the element now.
  EXPECT_EQ(service_->put_Active(TRUE), S_OK);
}

TEST_F(ServiceTest, RefusesWhatIsNotAnElementAndKeepsItsBinding) {
  Bind(L"<SERVICE NAME=\"Weather\">text</SERVICE>");
  // A wrapper with no node in it. Zero, a text node and the document node are tried as well.
  CDOMNode empty;
  CDOMNode& text = document_->get_documentElement().get_firstChild();
  EXPECT_EQ(service_->put_SetService(0), E_INVALIDARG);
  EXPECT_EQ(service_->put_SetService(AddressOf(empty)), E_INVALIDARG);
  EXPECT_EQ(service_->put_SetService(AddressOf(text)), E_INVALIDARG);
  EXPECT_EQ(service_->put_SetService(AddressOf(*document_)), E_INVALIDARG);
  Bstr name;
  // After four refusals the service still answers from the element it had before.
  EXPECT_EQ(service_->get_Name(name.put()), S_OK);
  EXPECT_EQ(Text(name), L"Weather");
}

TEST(UnboundService, AnswersBlankAndClearsItsOutParameters) {
  ComApartment apartment;
  ComPtr<IService> service;
  ASSERT_EQ(CService::Create(nullptr, IID_IService, service.put_void()), S_OK);
  // The getter overwrites the pointer without freeing what it held, as COM does with out
  // parameters. The second pointer keeps the string so that the test can free it.
  BSTR text = ::SysAllocString(L"stale");
  BSTR const stale = text;
  EXPECT_EQ(service->get_Name(&text), OLE_E_BLANK);
  EXPECT_EQ(text, nullptr);
  ::SysFreeString(stale);
  BOOL flag = 5;
  EXPECT_EQ(service->get_Active(&flag), OLE_E_BLANK);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(service->put_Active(TRUE), OLE_E_BLANK);
  EXPECT_EQ(service->put_HTMLDescriptionFile(0, nullptr), OLE_E_BLANK);
  // The collection makes its services itself; they are never aggregated.
  ComPtr<IUnknown> outer;
  // Serves only as a non-null outer object. IID_IUnknown is the one interface COM lets an
  // aggregating caller ask for, so the refusal can't be due to the interface.
  ASSERT_EQ(CService::Create(nullptr, IID_IUnknown, outer.put_void()), S_OK);
  // Any non-null value will do; it is never dereferenced, and it must be null after the refusal.
  void* inner = reinterpret_cast<void*>(1);
  EXPECT_EQ(CService::Create(outer.get(), IID_IUnknown, &inner), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(inner, nullptr);
}

}  // namespace
}  // namespace rlu::test
