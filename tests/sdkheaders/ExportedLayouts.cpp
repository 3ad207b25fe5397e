// The exported classes' shapes, as modules built against the SDK rely on them: a module that
// allocates a wrapper or a lock, or derives from one, has its size and its bases compiled in, so
// a change here is a change of the SDK's binary interface, never an accident.
#include <type_traits>

#include "DOMWrappers.h"
#include "PkLockDirectory.h"
#include "PkLockDirectoryList.h"

namespace {

template <typename T>
constexpr bool kOwnsItsResources =
    std::has_virtual_destructor<T>::value && !std::is_copy_constructible<T>::value &&
    !std::is_copy_assignable<T>::value;

// The locks: a path, the locked flag, the file handle, delete-after-unlock; the list: the last
// number, 128 lock slots (slot 0 unused), delete-after-unlock. Each after its vtable pointer.
static_assert(sizeof(PkLockDirectory) == 40, "PkLockDirectory's layout");
static_assert(sizeof(PkLockDirectoryList) == 1048, "PkLockDirectoryList's layout");
static_assert(kOwnsItsResources<PkLockDirectory>, "a lock is not copied");
static_assert(kOwnsItsResources<PkLockDirectoryList>, "a list of locks is not copied");

// The DOM wrappers: the base holds one interface pointer; each class adds its caches (texts as
// BSTRs, wrappers by pointer).
static_assert(sizeof(CDOMBase) == 16, "CDOMBase's layout");
static_assert(sizeof(CDOMNode) == 104, "CDOMNode's layout");
static_assert(sizeof(CDOMElement) == 112, "CDOMElement's layout");
static_assert(sizeof(CDOMAttribute) == 120, "CDOMAttribute's layout");
static_assert(sizeof(CDOMCharacterData) == 112, "CDOMCharacterData's layout");
static_assert(sizeof(CDOMText) == 112, "CDOMText's layout");
static_assert(sizeof(CDOMCDATASection) == 112, "CDOMCDATASection's layout");
static_assert(sizeof(CDOMComment) == 112, "CDOMComment's layout");
static_assert(sizeof(CDOMDocument) == 128, "CDOMDocument's layout");
static_assert(sizeof(CXMLDOMDocument) == 136, "CXMLDOMDocument's layout");
static_assert(sizeof(CDOMDocumentFragment) == 104, "CDOMDocumentFragment's layout");
static_assert(sizeof(CDOMDocumentType) == 128, "CDOMDocumentType's layout");
static_assert(sizeof(CDOMEntityReference) == 104, "CDOMEntityReference's layout");
static_assert(sizeof(CDOMProcessingInstruction) == 120, "CDOMProcessingInstruction's layout");
static_assert(sizeof(CDOMNodeList) == 16, "CDOMNodeList's layout");
static_assert(sizeof(CDOMNamedNodeMap) == 16, "CDOMNamedNodeMap's layout");
static_assert(sizeof(CDOMImplementation) == 16, "CDOMImplementation's layout");
static_assert(sizeof(CXMLParseError) == 40, "CXMLParseError's layout");
static_assert(std::has_virtual_destructor<CDOMBase>::value, "wrappers are deleted by base");

template <typename Base, typename Derived>
constexpr bool kDerives = std::is_base_of<Base, Derived>::value;

static_assert(kDerives<CDOMBase, CDOMNode> && kDerives<CDOMBase, CDOMNodeList> &&
                  kDerives<CDOMBase, CDOMNamedNodeMap> && kDerives<CDOMBase, CDOMImplementation> &&
                  kDerives<CDOMBase, CXMLParseError>,
              "the wrappers of non-node interfaces derive from CDOMBase");
static_assert(!kDerives<CDOMNode, CDOMNodeList> && !kDerives<CDOMNode, CDOMNamedNodeMap> &&
                  !kDerives<CDOMNode, CDOMImplementation> && !kDerives<CDOMNode, CXMLParseError>,
              "the wrappers of non-node interfaces are not nodes");
static_assert(kDerives<CDOMNode, CDOMElement> && kDerives<CDOMNode, CDOMAttribute> &&
                  kDerives<CDOMNode, CDOMCharacterData> && kDerives<CDOMNode, CDOMDocument> &&
                  kDerives<CDOMNode, CDOMDocumentFragment> &&
                  kDerives<CDOMNode, CDOMDocumentType> && kDerives<CDOMNode, CDOMEntityReference> &&
                  kDerives<CDOMNode, CDOMProcessingInstruction>,
              "every node kind is a CDOMNode");
static_assert(kDerives<CDOMCharacterData, CDOMText> && kDerives<CDOMCharacterData, CDOMComment> &&
                  kDerives<CDOMText, CDOMCDATASection> && kDerives<CDOMDocument, CXMLDOMDocument>,
              "character data, text and document kinds");

}  // namespace
