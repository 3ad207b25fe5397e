/*
 * Uses the exported lock and DOM classes as a client program linked to their import library would.
 * The lock tests work on a real folder and check that a held lock refuses a second one, and that a
 * removed lock leaves no file. The DOM tests load XML, edit it and read it back. They keep their
 * wrappers in an inner block, so that every COM reference is released before CoUninitialize.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "DOMWrappers.h"
#include "PkLockDirectory.h"
#include "PkLockDirectoryList.h"

namespace {

// A folder of its own under the temporary folder.
class Folder {
 public:
  // The process id keeps test programs running side by side apart. Tests within one process reuse
  // the name, one after another.
  Folder() {
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its answer with a backslash, so none is added.
    path_ = std::string(temp) + "rlu-exports-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(path_.c_str(), nullptr);
  }
  // RemoveDirectoryA removes only an empty folder, so a lock file left behind has to go first.
  ~Folder() {
    ::DeleteFileA((path_ + "\\.RLLock.lck").c_str());
    ::RemoveDirectoryA(path_.c_str());
  }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

TEST(ExportedLocks, LockThroughTheImportLibrary) {
  // Declared before the locks, so it is destroyed after them, when they no longer hold the file.
  Folder folder;
  PkLockDirectory lock;
  ASSERT_EQ(lock.LockDirectory(folder.path()), 1);
  PkLockDirectory other;
  other.SetLockDirectory(folder.path());
  EXPECT_EQ(other.IsLocked(), 1);
  // The lock also excludes a second object in the same process, not just other processes.
  EXPECT_EQ(other.LockDirectory(), 0);
  lock.UnlockDirectory();
  EXPECT_EQ(other.LockDirectory(), 1);
}

TEST(ExportedLocks, ListNumbersItsLocks) {
  Folder folder;
  PkLockDirectoryList list;
  EXPECT_EQ(list.SetDeleteAfterUnlock(1), 1);
  EXPECT_EQ(list.GetDeleteAfterUnlock(), 1);
  const int number = list.Add(folder.path());
  // Numbers start at 1, which leaves 0 to mean that the folder was not locked.
  EXPECT_EQ(number, 1);
  EXPECT_EQ(list.Add(folder.path()), 0) << "already locked by the list itself";
  list.Remove(number);
  EXPECT_EQ(::GetFileAttributesA((std::string(folder.path()) + "\\.RLLock.lck").c_str()),
            INVALID_FILE_ATTRIBUTES);
}

TEST(ExportedDom, LoadAndEditThroughTheImportLibrary) {
  ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    CXMLDOMDocument document;
    ASSERT_TRUE(document.init());
    ASSERT_TRUE(document.putXML(L"<GUIDE><SERVICE NAME='Payroll'/><SERVICE NAME='Tax'/></GUIDE>"));
    // The caller owns the returned list, while the document element below comes as a reference and
    // is not deleted here.
    std::unique_ptr<CDOMNodeList> services(document.getElementsByTagName(L"SERVICE"));
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->get_length(), 2u);

    CDOMElement& root = document.get_documentElement();
    ASSERT_TRUE(root.IsValid());
    EXPECT_STREQ(root.get_tagName(), L"GUIDE");
    std::unique_ptr<CDOMNode> first(services->item(0));
    ASSERT_NE(first, nullptr);
    CDOMElement element;
    element.Attach(static_cast<IXMLDOMNode*>(*first));
    BSTR name = element.getAttribute(L"NAME");
    EXPECT_STREQ(name, L"Payroll");
    ::SysFreeString(name);
    element.setAttribute(L"ACTIVE", L"TRUE");
    BSTR xml = document.getXML();
    // The attribute was set through the element, so finding it in the document's text shows that
    // both refer to the same node.
    EXPECT_NE(std::wstring(xml).find(L"ACTIVE=\"TRUE\""), std::wstring::npos);
    ::SysFreeString(xml);
  }
  ::CoUninitialize();
}

// The usual way to empty an element: take its first child away while there is one.
TEST(ExportedDom, RemovingTheFirstChildUntilThereIsNoneEnds) {
  ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    CXMLDOMDocument document;
    ASSERT_TRUE(document.init());
    ASSERT_TRUE(document.putXML(L"<r><a/><b>text</b><!--c--></r>"));
    CDOMElement& root = document.get_documentElement();
    ASSERT_TRUE(root.IsValid());
    int removed = 0;
    // Bounded, so that a wrapper still showing a removed child fails here instead of hanging.
    for (; removed < 10 && root.get_firstChild().IsValid(); ++removed) {
      // The removed child comes back as a new wrapper that the caller has to delete.
      std::unique_ptr<CDOMNode> child(root.removeChild(root.get_firstChild()));
      ASSERT_NE(child, nullptr) << removed;
    }
    // The element a, the element b and the comment. The text inside b leaves with b and is not
    // counted.
    EXPECT_EQ(removed, 3);
    EXPECT_FALSE(root.hasChildNodes());
    EXPECT_FALSE(root.get_firstChild().IsValid());
    // Without a child the wrapper is still there but invalid, and it answers null for the name.
    EXPECT_EQ(root.get_firstChild().get_nodeName(), nullptr);
  }
  ::CoUninitialize();
}

}  // namespace
